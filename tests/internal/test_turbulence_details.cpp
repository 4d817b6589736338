// Details of the two-level turbulence transport: floors, the length-scale
// limit, dry cells and cells without depth, the dynamic step, the wave
// source ramp, the clipping of the older form, open boundaries, threaded
// runs against serial ones, and what every pass of either driver keeps.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "internal/turbulence.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::water_column;

void transport(bool old) { old ? CALQQ2TOLD(1) : CALQQ2T(1); }

TEST(TurbulenceDetails, FloorsAreExactAndTheLengthScaleLimitNeedsStableWaterAndOption2) {
  for (bool old : {false, true}) {
    // A length scale so short that dissipation removes nearly everything.
    water_column(1, 1, 3);
    QQMIN = 1e-5f;
    QQLMIN = 1e-6f;
    for (int k = 1; k <= KS; ++k) TURBLEN(2, k) = 1e-4f;
    transport(old);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_EQ(QQ(2, k), 1e-5f) << old;
      EXPECT_EQ(QQLEN(2, k), 1e-6f) << old;
      EXPECT_FLOAT_EQ(TURBLEN(2, k), 0.1f) << old;
    }
  }
  struct Case {
    int option;
    float drop;  // buoyancy decrease from a layer to the one above
    bool limited;
  };
  const Case cases[] = {{2, 0.01f, true}, {1, 0.01f, false}, {0, 0.01f, false},
                        {2, 0.0f, false}, {2, -0.01f, false}};
  for (bool old : {false, true})
    for (const Case& c : cases) {
      water_column(1, 1, 3);
      ITURBOPT2 = c.option;
      for (int k = 1; k <= KC; ++k) BUOY(2, k) = -c.drop * static_cast<float>(k);
      transport(old);
      for (int k = 1; k <= KS; ++k) {
        const float q = QQ(2, k), tl = TURBLEN(2, k);
        if (c.limited) {
          // sqrt(CTURBG) sqrt(QQ) / N with N^2 = g dB / (HP dsigma), plain g.
          const float lim = std::sqrt(0.0233f) * std::sqrt(q / (9.81f * 2.0f * 3.0f * c.drop));
          EXPECT_NEAR(tl, lim, 1e-5f * lim) << old << " " << c.option;
          EXPECT_LT(tl, 0.1f);
          EXPECT_FLOAT_EQ(QQLEN(2, k), q * tl) << old;
        } else {
          EXPECT_FLOAT_EQ(tl, QQLEN(2, k) / q) << old << " " << c.option << " " << c.drop;
        }
      }
    }
  // Raised to its floor, the length scale leaves QQLEN as solved.
  for (bool old : {false, true}) {
    water_column(1, 1, 3);
    TLENMIN = 0.5f;
    transport(old);
    EXPECT_EQ(TURBLEN(2, 1), 0.5f);
    EXPECT_LT(QQLEN(2, 1) / QQ(2, 1), 0.4f);
  }
}

TEST(TurbulenceDetails, DryCellsAndCellsWithoutDepthKeepAllTheirValues) {
  for (bool old : {false, true}) {
    for (int mode = 0; mode < 2; ++mode) {
      water_column(3, 1, 3);
      testing::uniform_shear(0.0f, 0.05f);
      const int kept = cell(2, 1);
      if (mode == 0) {
        IDTDHDT = 1;
        WETMASK(kept) = false;
      } else {
        testing::set_depth(kept, -0.3f);
      }
      for (int k = 1; k <= KS; ++k) {
        QQ1(kept, k) = 7e-4f;
        QQLEN1(kept, k) = 8e-5f;
      }
      const RArr2 qq = QQ, ql = QQLEN, tl = TURBLEN;
      transport(old);
      for (int k = 1; k <= KS; ++k) {
        EXPECT_EQ(QQ(kept, k), qq(kept, k));
        EXPECT_EQ(QQLEN(kept, k), ql(kept, k));
        EXPECT_EQ(TURBLEN(kept, k), tl(kept, k));
        EXPECT_EQ(QQ1(kept, k), 7e-4f);
        EXPECT_EQ(QQLEN1(kept, k), 8e-5f);
        EXPECT_NE(QQ(cell(1, 1), k), qq(cell(1, 1), k)) << "a computed neighbour moves on";
      }
      for (int l = 1; l <= LC; ++l)
        for (int k = 0; k <= KC; ++k)
          EXPECT_TRUE(std::isfinite(QQ(l, k)) && std::isfinite(QQLEN(l, k)) &&
                      std::isfinite(TURBLEN(l, k)))
              << old << " mode " << mode << " cell " << l;
    }
  }
}

TEST(TurbulenceDetails, TheDynamicStepReplacesTheBaseStep) {
  for (bool old : {false, true}) {
    water_column(2, 1, 4);
    testing::uniform_shear(0.0f, 0.05f);
    DT = 20.0f;
    transport(old);
    const RArr2 base = QQ, basel = QQLEN;
    water_column(2, 1, 4);
    testing::uniform_shear(0.0f, 0.05f);
    DT = 10.0f;
    IDTDYN = 1;
    DTDYN = 20.0f;
    transport(old);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_EQ(QQ(2, k), base(2, k)) << old;
      EXPECT_EQ(QQLEN(2, k), basel(2, k)) << old;
    }
  }
}

TEST(TurbulenceDetails, TheWaveSourceRisesAlongHalfACosine) {
  // The column equations are linear in the source: the rise of QQ over the
  // run without wave dissipation scales with the ramp factor.
  auto rise = [](bool old, int n) {
    water_column(1, 1, 3);
    IWAVEOPT = 2;
    NWVRAMP = 10;
    N = n;
    RArr2 none;
    transport(old);
    none = QQ;
    water_column(1, 1, 3);
    IWAVEOPT = 2;
    NWVRAMP = 10;
    N = n;
    for (int k = 1; k <= KC; ++k) {
      WVDISS(2, k) = 1e-6f * static_cast<float>(k);
      WVDSFDN(k) = WVDSFUP(k) = 0.5f;
    }
    transport(old);
    return QQ(2, 1) - none(2, 1);
  };
  for (bool old : {false, true}) {
    const float full = rise(old, 10);
    EXPECT_GT(full, 0.0f);
    EXPECT_EQ(rise(old, 0), 0.0f);
    EXPECT_NEAR(rise(old, 5), 0.5f * full, 1e-3f * full);
    EXPECT_NEAR(rise(old, 40), full, 1e-6f * full);
  }
  // Wave option 1 has no wave source.
  water_column(1, 1, 3);
  IWAVEOPT = 1;
  for (int k = 1; k <= KC; ++k) WVDISS(2, k) = 1.0f;
  CALQQ2T(1);
  const float q = QQ(2, 1);
  water_column(1, 1, 3);
  CALQQ2T(1);
  EXPECT_EQ(QQ(2, 1), q);
}

TEST(TurbulenceDetails, TheOlderFormClipsTheAdvectedValuesBeforeProduction) {
  // A cell emptied of turbulence faster than it holds it: its west-face
  // outflow of 3000 or 6000 m3/s per unit layer fraction would leave a
  // negative explicit value; shear production follows.
  auto after = [](bool old, float outflow, int waves) {
    water_column(2, 1, 3);
    testing::uniform_shear(0.0f, 0.2f);
    IWAVEOPT = waves;
    const int l = cell(2, 1);
    for (int k = 1; k <= KC; ++k) UHDY2(l, k) = -outflow;
    transport(old);
    return QQ(l, 1);
  };
  EXPECT_EQ(after(true, 3000.0f, 0), after(true, 6000.0f, 0));
  EXPECT_GT(after(true, 3000.0f, 0), after(true, 3000.0f, 2)) << "no clip with waves";
  EXPECT_GT(after(false, 3000.0f, 0), after(false, 6000.0f, 0)) << "no clip in the newer form";
}

// Three by three cells; the open boundaries of the constituents on the west
// and south sides.
void basin() {
  water_column(3, 3, 3);
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k < KC; ++k) {
      QQ(l, k) = 1e-4f * (1.0f + 0.1f * static_cast<float>(l));
      TURBLEN(l, k) = 0.1f + 0.01f * static_cast<float>(l);
      QQLEN(l, k) = QQ(l, k) * TURBLEN(l, k);
    }
}

TEST(TurbulenceDetails, OpenBoundariesLetTurbulenceOutButNotIn) {
  const int edge = cell(1, 2), inner = cell(2, 2);
  for (bool old : {false, true})
    for (float flow : {50.0f, -50.0f}) {
      auto inner_after = [&](bool listed, float edge_qq) {
        basin();
        for (int l = 2; l <= LA; ++l)
          for (int k = 1; k <= KC; ++k) UHDY2(l, k) = flow;
        NOBW = listed ? 1 : 0;
        LOBW(1) = edge;
        for (int k = 1; k < KC; ++k) QQ(edge, k) = edge_qq;
        transport(old);
        return QQ(inner, 1);
      };
      if (flow > 0.0f) {
        // Inflow from the boundary cell: the inner cell sees none of its turbulence.
        EXPECT_EQ(inner_after(true, 1e-4f), inner_after(true, 9e-4f)) << old;
        EXPECT_NE(inner_after(false, 1e-4f), inner_after(false, 9e-4f)) << old;
      } else {
        EXPECT_EQ(inner_after(true, 1e-4f), inner_after(false, 1e-4f)) << old;
      }
    }
  // Listed cells take the values of their inner neighbour; the corner cell
  // of the south and west lists ends with the copy of the west list.
  for (bool old : {false, true}) {
    basin();
    NOBS = 2;
    LOBS(1) = cell(1, 1);
    LOBS(2) = cell(2, 1);
    NOBW = 1;
    LOBW(1) = cell(1, 1);
    NOBN = 1;
    LOBN(1) = cell(3, 3);
    const RArr2 entry = QQ;
    transport(old);
    for (int k = 1; k < KC; ++k) {
      for (auto [to, from] : {std::pair{cell(1, 1), cell(2, 1)}, std::pair{cell(2, 1), cell(2, 2)},
                              std::pair{cell(3, 3), cell(3, 2)}}) {
        EXPECT_EQ(QQ(to, k), QQ(from, k)) << old << " " << to;
        EXPECT_EQ(QQLEN(to, k), QQLEN(from, k)) << old << " " << to;
        EXPECT_EQ(TURBLEN(to, k), TURBLEN(from, k)) << old << " " << to;
        EXPECT_EQ(QQ1(to, k), entry(to, k)) << "the previous level is its own";
      }
    }
  }
  // The diffusivity vanishes only where the surface is prescribed.
  basin();
  PBMASK(cell(3, 2)) = 0.0f;
  NOBW = 1;
  LOBW(1) = cell(1, 2);
  CALAVB(1);
  for (int k = 1; k < KC; ++k) {
    EXPECT_EQ(AB(cell(3, 2), k), 0.0f);
    EXPECT_GT(AB(cell(1, 2), k), 0.0f);
    EXPECT_GT(AV(cell(3, 2), k), 0.0f);
  }
}

TEST(TurbulenceDetails, ThreadedStepsEqualSerialOnes) {
  auto run = [](int threads) {
    water_column(60, 60, 5);
    testing::varied_state();
    NOBE = 1;
    LOBE(1) = cell(60, 30);
    ITURBOPT2 = 2;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int n = 1; n <= 3; ++n) {
      N = n;
      CALAVB(1);
      CALQQ2T(1);
    }
    omp_set_num_threads(saved);
    return std::tuple{AV, AB, QQDIF, QQ, QQLEN, TURBLEN, AVMA, ABMI};
  };
  const auto serial = run(1);
  const auto threaded = run(4);
  auto same = [](const RArr2& a, const RArr2& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a.data()[i] != b.data()[i]) return false;
    return a.size() == b.size();
  };
  EXPECT_TRUE(same(std::get<0>(serial), std::get<0>(threaded)));
  EXPECT_TRUE(same(std::get<1>(serial), std::get<1>(threaded)));
  EXPECT_TRUE(same(std::get<2>(serial), std::get<2>(threaded)));
  EXPECT_TRUE(same(std::get<3>(serial), std::get<3>(threaded)));
  EXPECT_TRUE(same(std::get<4>(serial), std::get<4>(threaded)));
  EXPECT_TRUE(same(std::get<5>(serial), std::get<5>(threaded)));
  EXPECT_EQ(std::get<6>(serial), std::get<6>(threaded));
  EXPECT_EQ(std::get<7>(serial), std::get<7>(threaded));
}

// The kernels keep a block that is wet throughout without per-cell
// choices and mask a block that holds a dry cell: the wet cells of such a
// block away from the dry one must come out bit for bit as in the block
// that is wet throughout, serial or threaded.
// Over a basin of several blocks of cells, swept by a team, in each pass
// of the two- and three-level members: a shifting pass hands the entry
// values to the previous level, a correction pass leaves that level as it
// was, and what the pass does not compute (a dry cell where the pass
// computes wet cells only, a cell without depth, the bed and surface
// interfaces, the dummy cells) keeps every level, the leapfrog pass's
// advected level at the bed and the surface too.
TEST(TurbulenceDetails, TheShiftKeepsTheEntryValuesAndWhatIsNotComputedKeepsBothLevels) {
  struct Pass {
    const char* what;
    void (*run)();
    bool wet_only, shift, leapfrog;
  };
  const Pass passes[] = {
      {"two-level", [] { CALQQ2T(1); }, true, true, false},
      {"two-level, older form", [] { CALQQ2TOLD(1); }, true, true, false},
      {"leapfrog", [] { CALQQ1(3); }, false, true, true},
      {"leapfrog, older form", [] { CALQQ1OLD(3); }, false, true, true},
      {"correction", [] { CALQQ1(2); }, false, false, false},
  };
  for (const Pass& p : passes)
    for (int advopt : {0, 2}) {
      SCOPED_TRACE(std::string(p.what) + ", ADVOPT " + std::to_string(advopt));
      water_column(60, 50, 5);
      testing::varied_state();
      ADVOPT(0) = advopt;
      DT2 = 2.0f * DT;
      for (int l = 1; l <= LC; ++l)
        for (int k = 0; k <= KC; ++k) {
          QQ1(l, k) = 1e-3f * static_cast<float>(1 + (7 * l + k) % 17);
          QQLEN1(l, k) = 2e-4f * static_cast<float>(1 + (3 * l + k) % 11);
          QQ2(l, k) = 1e-3f * static_cast<float>(1 + (5 * l + k) % 13);
          QQLEN2(l, k) = 2e-4f * static_cast<float>(1 + (2 * l + k) % 7);
        }
      IDTDHDT = 1;
      for (int l : {cell(1, 1), cell(30, 9), cell(60, 50)}) WETMASK(l) = false;
      testing::set_depth(cell(41, 17), 0.0f);
      const RArr2 q = QQ, q1 = QQ1, q2 = QQ2, ql = QQLEN, ql1 = QQLEN1, ql2 = QQLEN2;
      const int saved = omp_get_max_threads();
      omp_set_num_threads(4);
      p.run();
      omp_set_num_threads(saved);
      auto computed = [&](int l) { return l >= 2 && l <= LA && (!p.wet_only || WETMASK(l)) && HP(l) > 0.0f; };
      int moved = 0;
      for (int l = 1; l <= LC; ++l)
        for (int k = 0; k <= KC; ++k) {
          if (computed(l) && k >= 1 && k <= KS) {
            ASSERT_EQ(QQ1(l, k), p.shift ? q(l, k) : q1(l, k)) << "cell " << l << " interface " << k;
            ASSERT_EQ(QQLEN1(l, k), p.shift ? ql(l, k) : ql1(l, k)) << "cell " << l << " interface " << k;
            moved += QQ(l, k) != q(l, k);
          } else {
            ASSERT_EQ(QQ(l, k), q(l, k)) << "cell " << l << " interface " << k;
            ASSERT_EQ(QQ1(l, k), q1(l, k)) << "cell " << l << " interface " << k;
            ASSERT_EQ(QQLEN(l, k), ql(l, k)) << "cell " << l << " interface " << k;
            ASSERT_EQ(QQLEN1(l, k), ql1(l, k)) << "cell " << l << " interface " << k;
            if (p.leapfrog && (k == 0 || k == KC)) {
              ASSERT_EQ(QQ2(l, k), q2(l, k)) << "cell " << l << " interface " << k;
              ASSERT_EQ(QQLEN2(l, k), ql2(l, k)) << "cell " << l << " interface " << k;
            }
          }
        }
      EXPECT_GT(moved, (LA - 4) * KS / 2) << "the computed cells move on";
    }
}

TEST(TurbulenceDetails, ADryCellLeavesTheOtherCellsOfItsBlockAsInAWetBlock) {
  const int di = 5, dj = 5;
  auto run = [&](bool dry, int threads) {
    water_column(60, 60, 5);
    testing::varied_state();
    IDTDHDT = 1;
    ITURBOPT2 = 2;
    if (dry) WETMASK(cell(di, dj)) = false;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int n = 1; n <= 2; ++n) {
      N = n;
      CALAVB(1);
      CALQQ2T(1);
    }
    omp_set_num_threads(saved);
    return std::tuple{AV, AB, QQDIF, QQ, QQLEN, TURBLEN};
  };
  const auto wet = run(false, 1);
  for (int threads : {1, 4}) {
    const auto masked = run(true, threads);
    int compared = 0;
    for (int j = 1; j <= 60; ++j)
      for (int i = 1; i <= 60; ++i) {
        // Two steps carry the dry cell's influence two cells away.
        if (std::abs(i - di) <= 2 && std::abs(j - dj) <= 2) continue;
        const int l = cell(i, j);
        for (int k = 1; k <= KS; ++k) {
          EXPECT_EQ(std::get<0>(masked)(l, k), std::get<0>(wet)(l, k)) << i << " " << j << " " << k;
          EXPECT_EQ(std::get<1>(masked)(l, k), std::get<1>(wet)(l, k)) << i << " " << j << " " << k;
          EXPECT_EQ(std::get<2>(masked)(l, k), std::get<2>(wet)(l, k)) << i << " " << j << " " << k;
          EXPECT_EQ(std::get<3>(masked)(l, k), std::get<3>(wet)(l, k)) << i << " " << j << " " << k;
          EXPECT_EQ(std::get<4>(masked)(l, k), std::get<4>(wet)(l, k)) << i << " " << j << " " << k;
          EXPECT_EQ(std::get<5>(masked)(l, k), std::get<5>(wet)(l, k)) << i << " " << j << " " << k;
          ++compared;
        }
        if (::testing::Test::HasFailure()) return;
      }
    EXPECT_GT(compared, 3000 * KS);
    // The dry cell itself keeps its turbulence.
    const int l = cell(di, dj);
    EXPECT_NE(std::get<3>(masked)(l, 1), std::get<3>(wet)(l, 1));
  }
}

}  // namespace
}  // namespace tamo
