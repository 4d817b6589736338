// Vertical mixing and turbulence transport on generalized vertical layers:
// on a grid whose cells use every layer they equal the sigma members, a
// stretched column of two active layers out of four equals a two-layer
// sigma column, and cells with fewer active layers keep their bed values,
// start their column at the bottom active layer and report a negative
// viscosity product; the three-level turbulence transport likewise, with
// and without breaking waves, and its correction pass keeps the previous
// level; every pass keeps what it does not advance on any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "internal/turbulence.hpp"
#include "platform/console.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::water_column;
using testing::water_column_gvc;

// A stratified, sheared, unevenly turbulent state over layers k0..KC of
// every cell, layer k0 taken as the bottom: the same values at layer k0 + m
// whatever k0 is, so that a stretched column and a sigma column of the
// same active layers see the same state. The stored mixing of the previous
// step is divided by the layer scale s of the column.
void stirred_state(int k0, float s = 1.0f) {
  for (int l = 2; l <= LA; ++l) {
    const float x = static_cast<float>(l - 2);
    testing::set_depth(l, 2.0f + 0.25f * x);
    H1P(l) = HP(l) * 0.98f;
    for (int k = k0; k <= KC; ++k) {
      const float m = static_cast<float>(k - k0);
      BUOY(l, k) = 0.002f - 0.0004f * m + 1e-5f * x;
      U(l, k) = U1(l, k) = 0.1f + 0.05f * m + 0.01f * x;
      V(l, k) = V1(l, k) = -0.02f * m;
    }
    for (int k = k0 - 1; k <= KC; ++k) {
      const float m = static_cast<float>(k - k0 + 1);
      QQ(l, k) = QQ1(l, k) = 1e-4f * (1.0f + 0.3f * m) + 1e-6f * x;
      const float tl = k == k0 - 1 || k == KC ? 0.0f : 0.1f + 0.02f * m;
      TURBLEN(l, k) = tl;
      QQLEN(l, k) = QQLEN1(l, k) = QQ(l, k) * tl;
    }
    for (int k = 1; k <= KC; ++k) {
      const float m = static_cast<float>(k - k0);
      const float on = k >= k0 ? 1.0f : 0.0f;
      if (k < KC) {
        AV(l, k) = on * (3e-4f + 1e-4f * m) * RHP(l) / s;
        AB(l, k) = on * (2e-5f + 1e-5f * m) * RHP(l) / s;
      }
      QQDIF(l, k) = on * (6e-5f + 2e-5f * m) * RHP(l) / s;
    }
  }
  for (int k = 1; k <= KC; ++k) {
    U(LC, k) = U(1, k) = 0.0f;
    V(LC, k) = V(1, k) = 0.0f;
  }
}

struct Mixing {
  std::vector<float> av, ab, ravu, ravv, qqdif, qq, qqlen, turblen;
};

Mixing take() {
  Mixing m;
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k <= KS; ++k) {
      m.av.push_back(AV(l, k));
      m.ab.push_back(AB(l, k));
      m.ravu.push_back(SUB(l) > 0.5f ? RAVU(l, k) : 0.0f);
      m.ravv.push_back(SVB(l) > 0.5f ? RAVV(l, k) : 0.0f);
      m.qq.push_back(QQ(l, k));
      m.qqlen.push_back(QQLEN(l, k));
      m.turblen.push_back(TURBLEN(l, k));
    }
    for (int k = 1; k <= KC; ++k) m.qqdif.push_back(QQDIF(l, k));
  }
  return m;
}

struct Options {
  const char* what;
  int n, blend, floors, qqdif, classopt, limit, izgrid;
};

void apply(const Options& o) {
  N = o.n;
  IAVBOPT3 = o.blend;
  IAVBOPT2 = o.floors;
  IAVBOPT1 = o.qqdif;
  CLASSOPT(0) = o.classopt;
  ITURBOPT2 = o.limit;
  IZGRID = o.izgrid;
  AVMINF = 2e-4f;
  ABMINF = 1e-5f;
  set_layer_constants();
}

void expect_bitwise(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << what << " entry " << i;
}

void expect_close(const std::vector<float>& a, const std::vector<float>& b, float rel, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_NEAR(a[i], b[i], rel * std::fabs(b[i]) + 1e-30f) << what << " entry " << i;
}

const Options kOptions[] = {
    {"first step, form A", 1, 1, 0, 0, 1, 0, 0},
    {"arithmetic blend, form B replacing", 2, 1, 0, 1, 2, 0, 1},
    {"geometric blend with floors, form B averaging", 2, 2, 1, 1, 1, 2, 2},
};

TEST(GeneralizedColumns, AllActiveGridEqualsTheSigmaMembers) {
  for (const Options& o : kOptions) {
    SCOPED_TRACE(o.what);
    ASSERT_EQ(water_column_gvc(3, 2, 4, [](int, int) { return 4; }, o.izgrid), 0);
    apply(o);
    stirred_state(1);
    CALAVB(1);
    const Mixing sigma_mix = take();
    CALQQ2T(1);
    const Mixing sigma = take();

    stirred_state(1);
    CALAVBGVC(1);
    const Mixing gvc_mix = take();
    CALQQ2TGVC(1);
    const Mixing gvc = take();
    // The mixing is the same to the bit, the transport to round-off (its
    // boundary terms are grouped differently).
    expect_bitwise(gvc_mix.av, sigma_mix.av, "AV");
    expect_bitwise(gvc_mix.ab, sigma_mix.ab, "AB");
    expect_bitwise(gvc_mix.ravu, sigma_mix.ravu, "RAVU");
    expect_bitwise(gvc_mix.ravv, sigma_mix.ravv, "RAVV");
    expect_bitwise(gvc_mix.qqdif, sigma_mix.qqdif, "QQDIF");
    expect_close(gvc.qq, sigma.qq, 1e-6f, "QQ");
    expect_close(gvc.turblen, sigma.turblen, 1e-6f, "TURBLEN");
    if (o.limit != 2) expect_close(gvc.qqlen, sigma.qqlen, 1e-6f, "QQLEN");
  }
}

// Two active layers of four, stretched twice, against two sigma layers of
// the same depth and state: the physical mixing (stored value times the
// layer scale) and the turbulence are equal. (The lower bounds and the
// closure form of QQDIF are taken per unit depth unstretched, so they stay
// off here.)
TEST(GeneralizedColumns, StretchedColumnEqualsTheSigmaColumnOfItsActiveLayers) {
  const Options stretched[] = {
      {"first step", 1, 1, 0, 0, 1, 0, 0},
      {"arithmetic blend, wall proximity 1", 2, 1, 0, 0, 2, 0, 1},
      {"geometric blend, length-scale limit, wall proximity 2", 2, 2, 0, 0, 1, 2, 2},
  };
  for (const Options& o : stretched) {
    SCOPED_TRACE(o.what);
    water_column(3, 2, 2);
    apply(o);
    stirred_state(1);
    CALAVB(1);
    CALQQ2T(1);
    const Mixing sigma = take();

    ASSERT_EQ(water_column_gvc(3, 2, 4, [](int, int) { return 2; }, o.izgrid), 0);
    apply(o);
    stirred_state(3, 2.0f);
    CALAVBGVC(1);
    CALQQ2TGVC(1);
    for (int l = 2; l <= LA; ++l) {
      const std::size_t i = static_cast<std::size_t>(l - 2);
      EXPECT_NEAR(AV(l, 3) * GVCSCL(l), sigma.av[i], 1e-6f * sigma.av[i]) << l;
      EXPECT_NEAR(AB(l, 3) * GVCSCL(l), sigma.ab[i], 1e-6f * sigma.ab[i]) << l;
      EXPECT_NEAR(QQ(l, 3), sigma.qq[i], 2e-6f * sigma.qq[i]) << l;
      EXPECT_NEAR(TURBLEN(l, 3), sigma.turblen[i], 2e-6f * sigma.turblen[i]) << l;
      if (o.limit != 2) EXPECT_NEAR(QQLEN(l, 3), sigma.qqlen[i], 2e-6f * sigma.qqlen[i]) << l;
      // Below the active column: no mixing, the floors.
      EXPECT_EQ(AV(l, 1), 0.0f);
      EXPECT_EQ(AB(l, 2), 0.0f);
      EXPECT_EQ(QQ(l, 1), QQMIN);
    }
  }
}

TEST(GeneralizedColumns, OneActiveLayerHasNoInteriorMixing) {
  ASSERT_EQ(water_column_gvc(2, 1, 3, [](int i, int) { return i == 1 ? 1 : 3; }), 0);
  apply(kOptions[0]);
  stirred_state(1);
  const int l = cell(1, 1);
  CALAVBGVC(1);
  EXPECT_EQ(AV(l, 1), 0.0f);
  EXPECT_EQ(AV(l, 2), 0.0f);
  EXPECT_EQ(AB(l, 2), 0.0f);
  EXPECT_EQ(QQDIF(l, 3), 0.0f);  // the top value from an inactive interface
  // The face to the full column carries no layer below the surface layer.
  const int e = cell(2, 1);
  EXPECT_EQ(RAVU(e, 1), 0.0f);
  EXPECT_EQ(RAVU(e, 2), 0.0f);
  EXPECT_GT(AV(e, 1), 0.0f);
}

// KC 4 with the bottom active layer 3: interface 2 is the bed of the active
// column and keeps the value the driver set, interface 1 below it takes the
// floor, and the column starts at interface 3 with the bed value in it.
TEST(GeneralizedColumns, TurbulenceKeepsTheBedValueAndStartsAtTheActiveBottom) {
  ASSERT_EQ(water_column_gvc(1, 1, 4, [](int, int) { return 2; }), 0);
  apply(kOptions[0]);
  stirred_state(3);
  const int l = cell(1, 1);
  QQ(l, 1) = 7e-3f;  // stale value below the bed
  QQ(l, 2) = 3e-3f;  // the bed value
  CALAVBGVC(1);
  CALQQ2TGVC(1);
  EXPECT_EQ(QQ(l, 2), 3e-3f);
  EXPECT_EQ(QQ(l, 1), QQMIN);
  // Interface 3 feels the bed value: with a weaker bed value it ends lower.
  const float with_strong_bed = QQ(l, 3);
  stirred_state(3);
  QQ(l, 2) = 1e-5f;
  CALAVBGVC(1);
  CALQQ2TGVC(1);
  EXPECT_LT(QQ(l, 3), with_strong_bed);
  EXPECT_TRUE(std::isfinite(QQLEN(l, 3)));
}

TEST(GeneralizedColumns, NegativeViscosityProductIsReportedAndAveraged) {
  ASSERT_EQ(water_column_gvc(1, 1, 2, [](int, int) { return 2; }), 0);
  apply(kOptions[0]);
  stirred_state(1);
  N = 2;
  IAVBOPT3 = 2;
  ABDAMP = 0.0f;  // only the background: AVN = AVBKG
  const int l = cell(1, 1);
  AV(l, 1) = -1e-3f;
  testing::ScratchDir dir("negvis");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALAVBGVC(1); }, &console), 0);
  EXPECT_NE(console.find("NEG VIS     1    1    1 -0.100000E-02  0.100000E-03  0.100000E+01  0.500000E+00  0.200000E+01"),
            std::string::npos)
      << console;
  EXPECT_FLOAT_EQ(AV(l, 1), 0.5f * (1e-4f * 0.5f - 1e-3f));
}

// The older levels of a leapfrog pass on top of stirred_state: the depth
// two levels back, a previous turbulence level apart from the present one.
void three_level_state() {
  for (int l = 2; l <= LA; ++l) {
    H2P(l) = 0.96f * HP(l);
    for (int k = 0; k <= KC; ++k) {
      QQ1(l, k) = 0.9f * QQ(l, k);
      QQLEN1(l, k) = QQ1(l, k) * TURBLEN(l, k);
      QQ2(l, k) = 2.0f * QQ1(l, k);
      QQLEN2(l, k) = 2.0f * QQLEN1(l, k);
    }
  }
  DT2 = 2.0f * DT;
}

// Breaking waves dissipating in every layer (IWAVEOPT = 2, the ramp done).
void breaking_waves(float dissipation) {
  IWAVEOPT = 2;
  NWVRAMP = 0;
  for (int k = 1; k <= KC; ++k) {
    WVDSFDN(k) = WVDSFUP(k) = 0.5f;
    for (int l = 2; l <= LA; ++l) WVDISS(l, k) = dissipation * (1.0f + 0.5f * static_cast<float>(k));
  }
}

// The three-level member on a grid whose cells use every layer gives the
// sigma member's turbulence, leapfrog and correction pass, both length-scale
// updates, with and without breaking waves, which add turbulence.
TEST(GeneralizedColumns, AllActiveThreeLevelTurbulenceEqualsTheSigmaMember) {
  for (int istl : {3, 2})
    for (int classopt : {1, 2}) {
      std::vector<float> calm;
      for (float waves : {0.0f, 2e-5f}) {
        SCOPED_TRACE(std::to_string(istl) + " " + std::to_string(classopt) + " " + std::to_string(waves));
        ASSERT_EQ(water_column_gvc(3, 2, 4, [](int, int) { return 4; }), 0);
        Options o = kOptions[0];
        o.classopt = classopt;
        apply(o);
        auto start = [waves] {
          stirred_state(1);
          three_level_state();
          if (waves > 0.0f) breaking_waves(waves);
        };
        start();
        CALAVB(1);
        CALQQ1(istl);
        const Mixing sigma = take();
        start();
        CALAVBGVC(1);
        CALQQ1GVC(istl);
        const Mixing gvc = take();
        expect_close(gvc.qq, sigma.qq, 1e-6f, "QQ");
        expect_close(gvc.qqlen, sigma.qqlen, 1e-6f, "QQLEN");
        expect_close(gvc.turblen, sigma.turblen, 1e-6f, "TURBLEN");
        if (waves == 0.0f) {
          calm = gvc.qq;
          continue;
        }
        for (std::size_t i = 0; i < calm.size(); ++i) EXPECT_GT(gvc.qq[i], calm[i]) << "entry " << i;
      }
    }
}

// Two active layers of four, stretched twice, against two sigma layers of
// the same depth and stably stratified state, on three time levels with the
// wave field on and no dissipation: the buoyancy production of a stretched
// layer is that of the sigma layer it stands for with waves as without, so
// the turbulence is equal.
TEST(GeneralizedColumns, StretchedThreeLevelColumnWithWavesEqualsTheSigmaColumn) {
  for (int istl : {3, 2}) {
    SCOPED_TRACE(istl);
    water_column(3, 2, 2);
    apply(kOptions[0]);
    stirred_state(1);
    three_level_state();
    breaking_waves(0.0f);
    CALAVB(1);
    CALQQ1(istl);
    const Mixing sigma = take();

    ASSERT_EQ(water_column_gvc(3, 2, 4, [](int, int) { return 2; }), 0);
    apply(kOptions[0]);
    stirred_state(3, 2.0f);
    three_level_state();
    breaking_waves(0.0f);
    CALAVBGVC(1);
    CALQQ1GVC(istl);
    for (int l = 2; l <= LA; ++l) {
      const std::size_t i = static_cast<std::size_t>(l - 2);
      ASSERT_LT(BUOY(l, 4), BUOY(l, 3));
      EXPECT_NEAR(QQ(l, 3), sigma.qq[i], 2e-6f * sigma.qq[i]) << l;
      EXPECT_NEAR(QQLEN(l, 3), sigma.qqlen[i], 2e-6f * sigma.qqlen[i]) << l;
      EXPECT_TRUE(std::isfinite(TURBLEN(l, 3))) << l;
    }
  }
}

// A correction pass leaves the previous level as it was, to the bit, and a
// leapfrog pass moves the entry values into it, on columns of one to four
// active layers.
TEST(GeneralizedColumns, TheCorrectionPassKeepsThePreviousTurbulenceLevel) {
  for (int istl : {2, 3}) {
    ASSERT_EQ(water_column_gvc(4, 3, 4, [](int i, int j) { return 1 + (i + j) % 4; }), 0);
    apply(kOptions[0]);
    stirred_state(1);
    three_level_state();
    const RArr2 qq = QQ, qq1 = QQ1, ql = QQLEN, ql1 = QQLEN1;
    CALAVBGVC(1);
    CALQQ1GVC(istl);
    for (int l = 2; l <= LA; ++l)
      for (int k = KGVCP(l); k <= KS; ++k) {
        EXPECT_EQ(QQ1(l, k), istl == 2 ? qq1(l, k) : qq(l, k)) << istl << " " << l << " " << k;
        EXPECT_EQ(QQLEN1(l, k), istl == 2 ? ql1(l, k) : ql(l, k)) << istl << " " << l << " " << k;
      }
  }
}

// Bottom active layer 2 of 4 in a leapfrog pass: interface 1 is the bed of
// the active column and keeps the driver's value, and the elimination
// starts at interface 2, which feels that value.
TEST(GeneralizedColumns, ThreeLevelTurbulenceKeepsTheBedValueAtTheActiveBottom) {
  float strong = 0.0f;
  for (float bed : {3e-3f, 1e-5f}) {
    ASSERT_EQ(water_column_gvc(1, 1, 4, [](int, int) { return 3; }), 0);
    apply(kOptions[0]);
    stirred_state(2);
    three_level_state();
    const int l = cell(1, 1);
    ASSERT_EQ(KGVCP(l), 2);
    QQ(l, 1) = bed;
    CALAVBGVC(1);
    CALQQ1GVC(3);
    EXPECT_EQ(QQ(l, 1), bed);
    EXPECT_TRUE(std::isfinite(QQLEN(l, 2)));
    if (bed > 1e-4f)
      strong = QQ(l, 2);
    else
      EXPECT_LT(QQ(l, 2), strong);
  }
}

// More than one block of cells: the threaded mixing and turbulence give
// the serial result to the bit.
TEST(GeneralizedColumns, ThreadCountLeavesTheResultBitIdentical) {
  std::vector<float> serial;
  for (int threads : {1, 4}) {
    ASSERT_EQ(water_column_gvc(40, 30, 4, [](int i, int j) { return 1 + (i + j) % 4; }), 0);
    apply(kOptions[2]);
    stirred_state(1);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    CALAVBGVC(1);
    CALQQ2TGVC(1);
    omp_set_num_threads(before);
    const Mixing m = take();
    std::vector<float> all = m.av;
    for (const std::vector<float>* v : {&m.ab, &m.ravu, &m.qqdif, &m.qq, &m.qqlen, &m.turblen})
      all.insert(all.end(), v->begin(), v->end());
    if (threads == 1)
      serial = all;
    else
      EXPECT_TRUE(all == serial);
  }
}

// Many blocks of cells with one to four active layers of four, flows
// through every active face and a cell without depth, in each pass of the
// two- and three-level members: the bed interface of an active column keeps
// QQ, QQLEN and TURBLEN (its previous QQ taking the entry value where the
// pass shifts), the interfaces at the bed and the surface keep every level
// (the leapfrog pass's advected level too), the cell without depth keeps
// all its values, and four threads give the serial result to the bit.
TEST(GeneralizedColumns, EveryPassKeepsWhatItDoesNotAdvanceOnAnyThreadCount) {
  struct Pass {
    const char* what;
    void (*run)();
    bool shift, leapfrog;
  };
  const Pass passes[] = {
      {"two-level", [] { CALQQ2TGVC(1); }, true, false},
      {"leapfrog", [] { CALQQ1GVC(3); }, true, true},
      {"correction", [] { CALQQ1GVC(2); }, false, false},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.what);
    std::vector<float> serial;
    for (int threads : {1, 4}) {
      ASSERT_EQ(water_column_gvc(40, 30, 4, [](int i, int j) { return 1 + (i + j) % 4; }), 0);
      apply(kOptions[2]);
      stirred_state(1);
      three_level_state();
      for (int l = 2; l <= LA; ++l)
        for (int k = 1; k <= KC; ++k) {
          UHDY2(l, k) = 0.2f * static_cast<float>(l % 7) - 0.5f;
          VHDX2(l, k) = 0.3f - 0.1f * static_cast<float>(l % 5);
        }
      const int none = cell(17, 11);
      HP(none) = 0.0f;
      const RArr2 q = QQ, q1 = QQ1, q2 = QQ2, ql = QQLEN, ql1 = QQLEN1, ql2 = QQLEN2, tl = TURBLEN;
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      p.run();
      omp_set_num_threads(before);
      int bed = 0;
      for (int l = 2; l <= LA; ++l) {
        const int kb = KGVCP(l) - 1;
        for (int k = 0; k <= KC; ++k) {
          const bool edge = k == 0 || k == KC || l == none;
          if (k == kb && !edge) {
            ASSERT_EQ(QQ(l, k), q(l, k)) << l << " " << k;
            ASSERT_EQ(QQ1(l, k), p.shift ? q(l, k) : q1(l, k)) << l << " " << k;
            ASSERT_EQ(QQLEN(l, k), ql(l, k)) << l << " " << k;
            ASSERT_EQ(QQLEN1(l, k), ql1(l, k)) << l << " " << k;
            ASSERT_EQ(TURBLEN(l, k), tl(l, k)) << l << " " << k;
            ++bed;
          }
          if (!edge) continue;
          ASSERT_EQ(QQ(l, k), q(l, k)) << l << " " << k;
          ASSERT_EQ(QQ1(l, k), q1(l, k)) << l << " " << k;
          ASSERT_EQ(QQLEN(l, k), ql(l, k)) << l << " " << k;
          ASSERT_EQ(QQLEN1(l, k), ql1(l, k)) << l << " " << k;
          if (p.leapfrog && l != none) {
            ASSERT_EQ(QQ2(l, k), q2(l, k)) << l << " " << k;
            ASSERT_EQ(QQLEN2(l, k), ql2(l, k)) << l << " " << k;
          }
        }
      }
      EXPECT_GT(bed, (LA - 1) / 2);
      std::vector<float> all;
      for (const RArr2* a : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN})
        for (int l = 2; l <= LA; ++l)
          for (int k = 0; k <= KC; ++k) all.push_back((*a)(l, k));
      if (threads == 1)
        serial = all;
      else
        expect_bitwise(all, serial, p.what);
    }
  }
}

}  // namespace
}  // namespace tamo
