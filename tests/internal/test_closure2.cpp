// Turbulence closure 2: its stability functions, the closure constants B1,
// B2 adjusted by the Richardson number, the viscosity of wet and dry cells,
// its blends and lower bounds, and its turbulence transport (the surface
// switch, the buoyancy variance, the two-level sequence), with threaded
// runs and any cell decomposition against serial ones.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "internal/turbulence.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::water_column;

// Whether two fields hold the same bits.
bool same(const RArr2& a, const RArr2& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ClosureTwo, StabilityFunctionsMatchHandValues) {
  struct Case {
    float b1, b2, gh, sv, sb;
  };
  const Case cases[] = {{16.6f, 10.1f, 0.0f, 0.39327f, 0.49393f}, {16.6f, 10.1f, 0.05f, 0.15708f, 0.18067f}};
  for (const Case& c : cases) {
    const Closure2Stability s = closure2_stability(c.b1, c.b2, c.gh);
    EXPECT_NEAR(s.sv, c.sv, 2e-5f) << c.gh;
    EXPECT_NEAR(s.sb, c.sb, 2e-5f) << c.gh;
  }
  // GH has no upper bound here: with B2 lowered to 3 the viscosity's
  // function changes sign near GH = 0.12.
  EXPECT_GT(closure2_stability(16.6f, 3.0f, 0.11f).sv, 0.0f);
  EXPECT_LT(closure2_stability(16.6f, 3.0f, 0.13f).sv, 0.0f);
}

// A column of two layers whose buoyancy falls by drop towards the surface,
// in the still, uniformly turbulent state of the fixture, closure 2 chosen.
void stratified_column(float drop) {
  water_column(1, 1, 2);
  ITURBOPT = 2;
  BUOY(2, 1) = 0.001f;
  BUOY(2, 2) = 0.001f - drop;
  for (int k = 1; k <= KS; ++k) TURBB1(2, k) = TURBB2(2, k) = 1.0f;  // the last step's, to be reset
}

TEST(ClosureTwo, TheRichardsonNumberRaisesB1AndLowersB2OnlyInStableWater) {
  struct Case {
    const char* what;
    float drop, buoyvar;
    bool b1_raised, b2_lowered;
  };
  const Case cases[] = {{"neutral", 0.0f, 1e-11f, false, false},
                        {"unstable", -2e-6f, 1e-11f, false, false},
                        {"stable, no variance", 2e-6f, 0.0f, true, false},
                        {"stable, negative variance", 2e-6f, -1e-11f, true, false},
                        {"stable with variance", 2e-6f, 1e-11f, true, true}};
  for (const Case& c : cases) {
    stratified_column(c.drop);
    BUOYVAR(2, 1) = c.buoyvar;
    CALAVB2(1);
    // RI = -HP g (dB/dsigma) / QQ, E = exp(-3.11 TURBLEN^2 RI).
    const double nb = -c.drop / 0.5, ri = -(2.0 * 9.81 * nb) / 1e-4;
    const double e = std::exp(-3.11 * 0.2 * 0.2 * ri);
    const double b1 = c.b1_raised ? 16.6 / (e + 1e-16) : 16.6;
    const double b2 = c.b2_lowered ? 10.1 / (1.0 + 0.61 * (1.0 - e) * nb * nb / (ri * c.buoyvar)) : 10.1;
    EXPECT_NEAR(TURBB1(2, 1), b1, 1e-5 * b1) << c.what;
    EXPECT_NEAR(TURBB2(2, 1), b2, 1e-5 * b2) << c.what;
    if (c.b1_raised) EXPECT_GT(TURBB1(2, 1), 16.6f) << c.what;
    if (c.b2_lowered) EXPECT_LT(TURBB2(2, 1), 10.1f) << c.what;
  }
}

TEST(ClosureTwo, ViscosityFollowsTheAdjustedConstantsAndTheLowerBoundOfItsRun) {
  // AV = SV l q / HP and AB = SB l q / HP plus the background, l = TURBLEN HP.
  auto stored = [](float gh, float b1, float b2) {
    const Closure2Stability s = closure2_stability(b1, b2, gh);
    const float lq = 0.2f * 2.0f * 0.01f;
    return std::pair{(s.sv * lq + AVBKG) / 2.0f, (s.sb * lq + ABBKG) / 2.0f};
  };
  // Stable water: GH from the stratification, the constants of this step.
  stratified_column(2e-6f);
  GHLOWER = 0.0f;
  CALAVB2(1);
  const float gh = 9.81f * 2.0f * 0.04f * 4e-6f / 1e-4f;
  const auto stable = stored(gh, TURBB1(2, 1), TURBB2(2, 1));
  EXPECT_NEAR(AV(2, 1), stable.first, 1e-5f * stable.first);
  EXPECT_NEAR(AB(2, 1), stable.second, 1e-5f * stable.second);
  EXPECT_EQ(QQDIF(2, 1), 0.205f * AV(2, 1)) << "the turbulence diffusivity follows the viscosity";
  // Unstable water: a run of closure 2 alone (GHLOWER 0) treats it as
  // neutral; after a closure-1 call its lower bound applies.
  for (float ghlower : {0.0f, -0.028809184f}) {
    stratified_column(-0.002f);
    GHLOWER = ghlower;
    CALAVB2(1);
    EXPECT_EQ(GHLOWER, ghlower) << "closure 2 leaves the bound as it is";
    const auto want = stored(ghlower, 16.6f, 10.1f);
    EXPECT_NEAR(AV(2, 1), want.first, 1e-5f * want.first) << ghlower;
    EXPECT_NEAR(AB(2, 1), want.second, 1e-5f * want.second) << ghlower;
  }
}

TEST(ClosureTwo, DryCellsAreComputedAndCellsWithoutDepthKeepTheirValues) {
  water_column(3, 1, 3);
  ITURBOPT = 2;
  const int dry = cell(1, 1), wet = cell(2, 1), empty = cell(3, 1);
  WETMASK(dry) = false;
  IDRYST(dry) = 1;
  testing::set_depth(empty, -0.1f);
  for (int k = 1; k <= KS; ++k) AV(empty, k) = AB(empty, k) = 7.0f;
  CALAVB2(1);
  for (int k = 1; k <= KS; ++k) {
    EXPECT_EQ(AV(dry, k), AV(wet, k));
    EXPECT_EQ(AB(dry, k), AB(wet, k));
    EXPECT_EQ(AV(empty, k), 7.0f);
    EXPECT_EQ(AB(empty, k), 7.0f);
  }
  const RArr2 qq = QQ, ql = QQLEN, tl = TURBLEN;
  CALQQ2(2, 1);
  for (int k = 1; k <= KS; ++k) {
    EXPECT_EQ(QQ(dry, k), QQ(wet, k));
    EXPECT_EQ(QQ(empty, k), qq(empty, k));
    EXPECT_EQ(QQLEN(empty, k), ql(empty, k));
    EXPECT_EQ(TURBLEN(empty, k), tl(empty, k));
  }
  // The extremes come from the cells of positive depth.
  EXPECT_EQ(AVMA, AV(wet, 1) * 2.0f);
}

TEST(ClosureTwo, BlendsApplyFromTheFirstStepAndTheBoundsAsCardSaid) {
  struct Case {
    int blend, floors;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{0, 1}}) {
    water_column(1, 1, 2);
    ITURBOPT = 2;
    IAVBOPT3 = c.blend;
    IAVBOPT2 = c.floors;
    AVMINF = 1.0f;
    ABMINF = 0.5f;
    N = 1;
    const float av0 = 3e-4f, ab0 = 2e-6f;
    AV(2, 1) = av0;
    AB(2, 1) = ab0;
    CALAVB2(1);
    const Closure2Stability s = closure2_stability(16.6f, 10.1f, 0.0f);
    const float bkg = c.floors ? 0.0f : 1.0f;
    const float avn = (s.sv * 0.004f + bkg * AVBKG) / 2.0f, abn = (s.sb * 0.004f + bkg * ABBKG) / 2.0f;
    float av = avn, ab = abn;
    if (c.blend == 1) av = 0.5f * (avn + av0), ab = 0.5f * (abn + ab0);
    if (c.blend == 2) av = std::sqrt(av0 * avn), ab = std::sqrt(ab0 * abn);
    if (c.blend == 3) av = av0, ab = ab0;
    if (c.floors) av = 0.5f, ab = 0.25f;
    EXPECT_NEAR(AV(2, 1), av, 1e-5f * av) << c.blend << " " << c.floors;
    EXPECT_NEAR(AB(2, 1), ab, 1e-5f * ab) << c.blend << " " << c.floors;
    EXPECT_EQ(RAVU(2, 1), 2.0f / (AV(2, 1) + AV(1, 1)));
  }
}

TEST(ClosureTwo, PrescribedSurfaceCellsEndAtTheFloorsAndTheVarianceNeedsVariant2) {
  for (int classopt : {1, 2}) {
    water_column(2, 1, 3);
    ITURBOPT = 2;
    CLASSOPT(0) = classopt;
    testing::uniform_shear(0.0f, 0.05f);
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) BUOY(l, k) = 0.001f * (1.0f - 0.1f * static_cast<float>(k));
    const int open = cell(2, 1), inner = cell(1, 1);
    PBMASK(open) = 0.0f;
    const RArr2 uhdy = UHDY2, vhdx = VHDX2, u = U, w = W2;
    CALAVB2(1);
    CALQQ2(2, 1);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_EQ(QQ(open, k), QQMIN);
      EXPECT_EQ(QQLEN(open, k), QQLMIN);
      EXPECT_EQ(TURBLEN(open, k), TLENMIN);
      EXPECT_GT(QQ(inner, k), QQMIN);
      // B2 l AB (dB/dsigma)^2 / q from the new level.
      const double db = -0.0001 * KC;
      const double want = TURBB2(inner, k) * TURBLEN(inner, k) * AB(inner, k) * db * db / std::sqrt(QQ(inner, k));
      EXPECT_NEAR(BUOYVAR(inner, k), classopt >= 2 ? want : 0.0, 1e-5 * want) << classopt;
    }
    EXPECT_TRUE(same(uhdy, UHDY2) && same(vhdx, VHDX2) && same(u, U) && same(w, W2))
        << "the transport flows stay as they were";
    // The next step's B2 falls in this stable column only where the variance is.
    CALAVB2(1);
    if (classopt >= 2)
      EXPECT_LT(TURBB2(inner, 1), 10.1f);
    else
      EXPECT_EQ(TURBB2(inner, 1), 10.1f);
  }
}

TEST(ClosureTwo, ATwoLevelSequenceCarriesTheLengthScaleFromStepToStep) {
  // Each two-level step starts QQLEN from the level the step before left,
  // never again from the start value kept in QQLEN1: what QQLEN1 holds does
  // not matter to the second step.
  auto second_step = [](float previous_scale) {
    water_column(1, 1, 3);
    ITURBOPT = 2;
    testing::uniform_shear(0.0f, 0.1f);
    const RArr2 start = QQLEN;
    CALAVB2(1);
    CALQQ2(2, 1);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_NE(QQLEN(2, k), start(2, k));
      EXPECT_EQ(QQLEN1(2, k), start(2, k)) << "the previous level stays in a two-level pass";
      QQLEN1(2, k) *= previous_scale;
    }
    CALAVB2(1);
    CALQQ2(2, 1);
    return QQLEN;
  };
  EXPECT_TRUE(same(second_step(1.0f), second_step(10.0f)));
  // Under dynamic stepping the two-level pass spans DTDYN; a three-level
  // driver's correction pass spans DT whatever the switch.
  auto after = [](int flag, int idtdyn, float dtdyn) {
    water_column(1, 1, 3);
    ITURBOPT = 2;
    QQ1 = QQ, QQLEN1 = QQLEN;
    testing::uniform_shear(0.0f, 0.1f);
    IDTDYN = idtdyn;
    DTDYN = dtdyn;
    CALAVB2(1);
    CALQQ2(2, flag);
    return QQ(2, 1);
  };
  EXPECT_NE(after(1, 1, 3.0f), after(1, 0, 3.0f));
  EXPECT_EQ(after(0, 1, 3.0f), after(0, 0, 3.0f));
}

TEST(ClosureTwo, TheViscosityOfAShearedColumnFallsWithTheRichardsonNumber) {
  // A column of two layers in a steady shear S = 0.1 1/s over the 1 m
  // between the layer centres, no background mixing, stratified to the
  // gradient Richardson number Ri = N^2 / S^2; the bed and surface values of
  // QQ held at the interface value.
  struct Settled {
    float av, av_least, qq;
  };
  auto settle = [](double ri) {
    water_column(1, 1, 2);
    ITURBOPT = 2;
    CLASSOPT(0) = 2;
    AVBKG = ABBKG = 0.0f;
    DT = 20.0f;
    testing::uniform_shear(0.0f, 0.1f);
    BUOY(2, 1) = 0.001f;
    BUOY(2, 2) = 0.001f - static_cast<float>(ri * 0.01 / 9.81);
    float least = 1.0f;
    for (int n = 1; n <= 3000; ++n) {
      N = n;
      QQ(2, 0) = QQ(2, 2) = QQ(2, 1);
      CALAVB2(1);
      least = std::min(least, AV(2, 1));
      CALQQ2(2, 1);
    }
    CALAVB2(1);
    return Settled{AV(2, 1) * 2.0f, least, QQ(2, 1)};
  };
  const Settled neutral = settle(0.0), weak = settle(0.005), stronger = settle(0.01);
  EXPECT_GT(neutral.av, 0.01f);
  EXPECT_LT(weak.av, neutral.av);
  EXPECT_LT(stronger.av, weak.av);
  EXPECT_GT(stronger.av, 0.5f * neutral.av);
  // GH has no upper bound and the buoyancy variance lowers B2 (here to about
  // 2 in the second step): the viscosity's stability function turns
  // negative, shear then destroys turbulence, and the column falls to the
  // floor of QQ already at Ri = 0.02.
  const Settled collapsed = settle(0.02);
  EXPECT_LT(collapsed.av_least, 0.0f);
  EXPECT_EQ(collapsed.qq, QQMIN);
}

TEST(ClosureTwo, ThreadsAndCellDomainsLeaveTheFieldsBitwiseTheSame) {
  auto run = [](int threads, int ndm) {
    water_column(60, 60, 5);
    ITURBOPT = 2;
    CLASSOPT(0) = 2;
    NDM = ndm;
    LDW = ndm > 0 ? (LA - 1) / ndm : 0;
    testing::varied_state();
    // Unstable water in part of the basin as well.
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) BUOY(l, k) += 0.0003f * static_cast<float>(k) * (l % 3 == 0 ? 1.0f : 0.0f);
    ITURBOPT2 = 2;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int n = 1; n <= 3; ++n) {
      N = n;
      CALAVB2(1);
      CALQQ2(2, 1);
    }
    omp_set_num_threads(saved);
    NDM = LDW = 0;
    return std::pair{std::vector<RArr2>{AV, AB, TURBB1, TURBB2, QQ, QQLEN, TURBLEN, BUOYVAR},
                     std::pair{AVMA, ABMI}};
  };
  const auto serial = run(1, 1);
  for (auto [threads, ndm] : {std::pair{4, 1}, std::pair{1, 0}, std::pair{4, 2}}) {
    const auto other = run(threads, ndm);
    for (std::size_t i = 0; i < serial.first.size(); ++i)
      EXPECT_TRUE(same(serial.first[i], other.first[i])) << "field " << i << ", " << threads << " threads, " << ndm << " domains";
    EXPECT_EQ(serial.second, other.second) << threads << " threads, " << ndm << " domains";
  }
}

}  // namespace
}  // namespace tamo
