// Explicit momentum forcing of a two-level pass on prepared basins: rest
// states that must give no force, conservation of the advective fluxes,
// the Coriolis force of a uniform current, jet momentum and the
// baroclinic force against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Closed basin of 7 x 5 water cells inside a ring of closed cells.
const std::vector<std::string> kBasin = {"999999999", "9.......9", "9.......9", "9.......9",
                                         "9.......9", "9.......9", "999999999"};

// Bed sloping down to the east by 0.5 m per column, surface flat at 0.
void sloping_bed() {
  for (int l = 2; l <= LA; ++l) {
    HSTATIC(l) = 2.0f + 0.5f * static_cast<float>(IL(l));
    BELV(l) = -HSTATIC(l);
  }
}

float shear_u(int l, int k) { return thread_scratch().TPSCR1(l, shear_u_base() + k); }
float shear_v(int l, int k) { return thread_scratch().TPSCR1(l, shear_v_base() + k); }

TEST(MomentumForcing, BasinAtRestOnASlopingBedWithUniformDensityFeelsNoForce) {
  for (int kc : {1, 3, 10}) {
    ScratchDir dir("exp2t");
    for (int form : {0, 1, 2}) {
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         if (form == 0) testing::flow_basin(kBasin, kc, sloping_bed);
                                         IMOMALT = form;
                                         IAB2T = 1;
                                         BUOY.fill(0.02f);
                                         if (form == 0) CALTAUB(2, 1);
                                         CALEXP2T();
                                         CALUVW(2, 1);
                                       }),
                0);
      // The whole pass keeps the basin at rest: no flow, no vertical
      // velocity, the depth of the level surface.
      for (int l = 2; l <= LA; ++l) {
        EXPECT_EQ(EXFUE(l), 0.0f);
        EXPECT_EQ(EXFVE(l), 0.0f);
        EXPECT_NEAR(HP(l) + BELV(l), 0.0f, 1e-6f);
        for (int k = 1; k <= KC; ++k) {
          EXPECT_NEAR(U(l, k), 0.0f, 1e-8f) << kc << " form " << form;
          EXPECT_NEAR(V(l, k), 0.0f, 1e-8f) << kc << " form " << form;
          EXPECT_NEAR(W(l, k), 0.0f, 1e-10f) << kc << " form " << form;
        }
        for (int k = 1; k <= KS && kc > 1; ++k) {
          EXPECT_NEAR(BCFU(l, k), 0.0f, 1e-4f) << kc << " form " << form;
          EXPECT_NEAR(BCFV(l, k), 0.0f, 1e-4f) << kc << " form " << form;
          EXPECT_NEAR(shear_u(l, k), 0.0f, 1e-7f);  // the interface jumps of the pass
          EXPECT_NEAR(shear_v(l, k), 0.0f, 1e-7f);
        }
      }
    }
  }
}

TEST(MomentumForcing, LevelStratificationOverAFlatBedFeelsNoBaroclinicForce) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 4);
                                     for (int k = 1; k <= KC; ++k)
                                       for (int l = 1; l <= LC; ++l) BUOY(l, k) = 0.01f * (4 - k);
                                     for (int form : {0, 1, 2}) {
                                       IMOMALT = form;
                                       baroclinic_forcing();
                                       for (int k = 1; k <= KS; ++k)
                                         for (int l = 2; l <= LA; ++l) {
                                           EXPECT_EQ(BCFU(l, k), 0.0f) << form;
                                           EXPECT_EQ(BCFV(l, k), 0.0f) << form;
                                         }
                                     }
                                   }),
            0);
}

// Two columns on a bed stepping from 2 m to 3 m, surface flat, buoyancy
// 0.002 below and 0.001 above the mid-depth interface in both: across the
// face the interface drops by 0.5 m, so the force is
// (DY/2) g HU [-(2 (b2 - b1)) (dBELV + dHP / 2)] = 50 9.81 2.5 (-0.001).
TEST(MomentumForcing, StratifiedColumnsOnASlopeGiveTheHandValueAndItsExtrapolation) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin({"9999", "9..9", "9999"}, 2, [] {
                                       HSTATIC(2) = 2.0f;
                                       HSTATIC(3) = 3.0f;
                                       BELV(2) = -2.0f;
                                       BELV(3) = -3.0f;
                                     });
                                     for (int l = 1; l <= LC; ++l) {
                                       BUOY(l, 1) = 0.002f;
                                       BUOY(l, 2) = 0.001f;
                                     }
                                     const float expect = 50.0f * 9.81f * 2.5f * -0.001f;
                                     IAB2T = 1;
                                     baroclinic_forcing();
                                     EXPECT_NEAR(BCFU(3, 1), 1.5f * expect, 1e-4f);
                                     // Then 1.5 new - 0.5 kept, the kept value being 1.5 new.
                                     baroclinic_forcing();
                                     EXPECT_NEAR(BCFU(3, 1), 0.75f * expect, 1e-4f);
                                     IAB2T = 0;
                                     IMOMALT = 1;
                                     baroclinic_forcing();
                                     EXPECT_NEAR(BCFU(3, 1), expect, 1e-4f);
                                     IMOMALT = 5;
                                     BCFU(3, 1) = 7.0f;
                                     baroclinic_forcing();
                                     EXPECT_EQ(BCFU(3, 1), 7.0f);
                                   }),
            0);
}

// A pass without extrapolation in time forms the baroclinic force afresh:
// whatever a previous pass left in BCFU, BCFV (here NaN and stale values)
// the pass gives, bit for bit, the force formed from cleared forces, and a
// form of none leaves +0; on sigma and on generalized layers.
TEST(MomentumForcing, APassWithoutExtrapolationFormsTheBaroclinicForceAfresh) {
  struct Case {
    const char* name;
    int form;
    bool gvc;
  };
  const Case cases[] = {{"basic", 0, false},         {"higher order", 1, false},
                        {"depth weighted", 2, false}, {"none", 5, false},
                        {"stretched basic", 0, true}, {"stretched higher order", 1, true},
                        {"stretched none", 5, true}};
  for (const Case& c : cases) {
    ScratchDir dir("exp2tfresh");
    ASSERT_EQ(testing::run_with_logs(dir, [] { testing::flow_basin(kBasin, 3, sloping_bed); }), 0);
    if (c.gvc) {
      IGVC = 1;
      ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return 2 + i % 2; }), 0);
    }
    std::vector<float> fresh;
    bool forced = false;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       IMOMALT = c.form;
                                       IAB2T = 0;
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 1; l <= LC; ++l)
                                           BUOY(l, k) = 0.01f * static_cast<float>(KC - k) +
                                                        0.002f * static_cast<float>(IL(l) * k) -
                                                        0.001f * static_cast<float>(JL(l));
                                       BCFU.fill(0.0f);
                                       BCFV.fill(0.0f);
                                       BCFZERO = false;
                                       if (c.gvc)
                                         baroclinic_forcing_gvc();
                                       else
                                         baroclinic_forcing();
                                       for (const RArr2* f : {&BCFU, &BCFV})
                                         for (int k = 1; k <= KS; ++k)
                                           for (int l = 1; l <= LC; ++l) {
                                             fresh.push_back((*f)(l, k));
                                             forced |= (*f)(l, k) != 0.0f;
                                           }
                                       for (RArr2* f : {&BCFU, &BCFV})
                                         for (int k = 1; k <= KS; ++k)
                                           for (int l = 1; l <= LC; ++l)
                                             (*f)(l, k) = l % 2 == 0 ? std::nanf("") : -3.0f;
                                       BCFZERO = false;
                                       if (c.gvc)
                                         CALEXP2TGVC();
                                       else
                                         CALEXP2T();
                                     }),
              0);
    IGVC = 0;
    EXPECT_EQ(forced, c.form != 5) << c.name;
    std::size_t at = 0;
    for (const RArr2* f : {&BCFU, &BCFV})
      for (int k = 1; k <= KS; ++k)
        for (int l = 1; l <= LC; ++l, ++at) {
          const float got = (*f)(l, k), want = fresh[at];
          EXPECT_TRUE(got == want && std::signbit(got) == std::signbit(want))
              << c.name << " cell " << l << " interface " << k << ": " << got << " against " << want;
        }
  }
}

// A basin at rest feels the horizontal diffusion the viscosity routine
// left and the body forces alone, in every layer (IFBODY 1) or in the top
// layer over its thickness (2), face by face, whether they join the column
// sweep or run on their own (with the non-hydrostatic gradient of a zero
// pressure beside them), and their depth integrals reach the free surface.
TEST(MomentumForcing, ABasinAtRestFeelsTheDiffusionAndBodyForcesAlone) {
  struct Case {
    const char* name;
    int ifbody, inonhyd;
  };
  const Case cases[] = {{"diffusion", 0, 0},
                        {"diffusion, body force in every layer", 1, 0},
                        {"diffusion, body force at the top", 2, 0},
                        {"diffusion apart", 0, 1},
                        {"diffusion, body force at the top, apart", 2, 1}};
  for (const Case& c : cases) {
    ScratchDir dir("exp2tdiff");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 3);
                                       IHDIFF = 1;
                                       IFBODY = c.ifbody;
                                       INONHYD = c.inonhyd;
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 2; l <= LA; ++l) {
                                           const float x = static_cast<float>(l + 3 * k);
                                           HDFUX(l, k) = 1e-3f * std::sin(0.3f * x);
                                           HDFUY(l, k) = 2e-4f * std::cos(0.7f * x);
                                           HDFVX(l, k) = 5e-4f * std::sin(0.2f * x + 1.0f);
                                           HDFVY(l, k) = 1e-4f * std::cos(0.9f * x);
                                           FBODYX(l, k) = 1e-6f * std::cos(0.5f * x);
                                           FBODYY(l, k) = 2e-6f * std::sin(0.4f * x);
                                         }
                                       CALEXP2T();
                                     }),
              0);
    for (int l = 2; l <= LA; ++l) {
      float su = 0.0f, sv = 0.0f;
      for (int k = 1; k <= KC; ++k) {
        float eu = -(SMOMU3(l) * (HDFUX(l, k) + HDFUY(l, k)));
        float ev = -(SMOMV3(l) * (HDFVX(l, k) + HDFVY(l, k)));
        if (c.ifbody == 1) eu -= AREAU(l) * FBODYX(l, k), ev -= AREAV(l) * FBODYY(l, k);
        if (c.ifbody == 2 && k == KC)
          eu -= AREAU(l) * FBODYX(l, k) / DZC(k), ev -= AREAV(l) * FBODYY(l, k) / DZC(k);
        EXPECT_NEAR(EXFU(l, k), eu, 1e-9f) << c.name << " cell " << l << " layer " << k;
        EXPECT_NEAR(EXFV(l, k), ev, 1e-9f) << c.name << " cell " << l << " layer " << k;
        su += DZC(k) * eu;
        sv += DZC(k) * ev;
      }
      EXPECT_NEAR(EXFUE(l), SUB(l) * su, 1e-9f) << c.name << " cell " << l;
      EXPECT_NEAR(EXFVE(l), SVB(l) * sv, 1e-9f) << c.name << " cell " << l;
    }
  }
}

// A blob of velocity inside the basin: the horizontal flux divergence sums
// to zero over all faces, and the vertical advection to zero over each
// column (the layer terms add up to the depth integral formed before it).
TEST(MomentumForcing, AdvectionOfABlobConservesMomentum) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 3);
                                     CORCON = 0.0f;
                                     for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 0.0f;
                                     for (int l = 2; l <= LA; ++l) {
                                       const int i = IL(l), j = JL(l);
                                       if (i < 4 || i > 6 || j < 4 || j > 5) continue;  // well inside the walls
                                       for (int k = 1; k <= KC; ++k) {
                                         UHDY(l, k) = 30.0f * std::sin(1.3f * i + k) + 10.0f;
                                         VHDX(l, k) = 25.0f * std::cos(0.7f * j - k);
                                       }
                                       W(l, 1) = 1e-3f * (i - 4.5f);
                                       W(l, 2) = -2e-3f * (j - 3.7f);
                                     }
                                     testing::layer_flows_to_velocities();
                                     CALEXP2T();
                                   }),
            0);
  double scale = 0.0;
  for (int l = 2; l <= LA; ++l) {
    double eu = 0.0, ev = 0.0;
    for (int k = 1; k <= KC; ++k) {
      eu += DZC(k) * EXFU(l, k);
      ev += DZC(k) * EXFV(l, k);
    }
    scale = std::max(scale, std::fabs(eu) + std::fabs(ev));
    EXPECT_NEAR(eu, EXFUE(l), 1e-4 * (1.0 + std::fabs(EXFUE(l)))) << l;
    EXPECT_NEAR(ev, EXFVE(l), 1e-4 * (1.0 + std::fabs(EXFVE(l)))) << l;
  }
  double total = 0.0;
  for (int l = 2; l <= LA; ++l) total += EXFUE(l) + EXFVE(l);
  EXPECT_NEAR(total, 0.0, 1e-5 * scale);
}

// The upwind scheme treats the two grid directions alike: a ragged basin
// of several blocks of cells (a stepped coast, islands) and its mirror
// image across the diagonal, with the flows mirrored too (U and V
// exchanged), give mirrored forces. The two numberings differ everywhere,
// so every neighbour is found along other runs of cells and through other
// table entries; only the order of additions differs, so the forces agree
// to rounding away from land.
TEST(MomentumForcing, ARaggedBasinAndItsMirrorImageFeelMirroredForces) {
  constexpr int n = 44, kc = 3;
  // Water cell (i, j) of the unmirrored basin, 2 <= i, j <= n + 1.
  auto water = [](int i, int j) {
    if (i < 2 || j < 2 || i > n + 1 || j > n + 1) return false;
    const bool coast = i + 2 * j > 2 * n + 20 || (j < 8 && i > n - 6 + j);
    const bool island = (i >= 12 && i <= 15 && j >= 9 && j <= 11) || (i == 30 && j == 20) ||
                        (i >= 20 && i <= 21 && j >= 30 && j <= 36);
    return !coast && !island;
  };
  auto picture = [&](bool mirrored) {
    std::vector<std::string> rows(n + 2, std::string(n + 2, '9'));
    for (int j = 2; j <= n + 1; ++j)
      for (int i = 2; i <= n + 1; ++i)
        if (mirrored ? water(j, i) : water(i, j)) rows[n + 2 - j][i - 1] = '.';  // row 0 is J = JROWS
    return rows;
  };
  auto flow = [](int i, int j, int k) { return 30.0f * std::sin(0.37f * i + 0.5f * j + k) + 5.0f; };
  auto cross = [](int i, int j, int k) { return 25.0f * std::cos(0.23f * j - 0.4f * i - k); };
  auto rise = [](int i, int j, int k) { return 1e-3f * std::sin(0.3f * i - 0.2f * j + 0.7f * k); };
  struct Forces {
    RArr2 eu, ev, su, sv, cu, cv;
    RArr1 eue, eve;
    IArr2 cell;  // (i, j) -> cell
  };
  // Without the Coriolis force, or with it alone compared (the mirror
  // reverses its sense of turning, which the shear equations see).
  auto forces = [&](bool mirrored, bool coriolis) {
    ScratchDir dir("exp2t");
    Forces f;
    EXPECT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(picture(mirrored), kc);
                                       CORCON = 0.0f;
                                       for (int l = 1; l <= LC; ++l) CORIOLIS(l) = coriolis ? 1e-4f : 0.0f;
                                       for (int l = 2; l <= LA; ++l) {
                                         // The unmirrored cell's indices, and the flows mirrored.
                                         const int i = mirrored ? JL(l) : IL(l), j = mirrored ? IL(l) : JL(l);
                                         for (int k = 1; k <= KC; ++k) {
                                           UHDY(l, k) = SUB(l) * (mirrored ? cross(i, j, k) : flow(i, j, k));
                                           VHDX(l, k) = SVB(l) * (mirrored ? flow(i, j, k) : cross(i, j, k));
                                           W(l, k) = k < KC ? rise(i, j, k) : 0.0f;
                                         }
                                       }
                                       testing::layer_flows_to_velocities();
                                       CALEXP2T();
                                       f.eu = EXFU, f.ev = EXFV, f.eue = EXFUE, f.eve = EXFVE, f.cu = CORFU, f.cv = CORFV;
                                       f.su.allocate(LC, KS), f.sv.allocate(LC, KS);
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= KS; ++k) f.su(l, k) = shear_u(l, k), f.sv(l, k) = shear_v(l, k);
                                       f.cell = LIJMAP;
                                       EXPECT_GT(LA, 4 * 256);  // several blocks of cells
                                     }),
              0);
    return f;
  };
  const Forces a = forces(false, false), b = forces(true, false);
  const Forces ac = forces(false, true), bc = forces(true, true);
  double scale = 0.0;
  for (int l = 2; l < a.eue.extent(1); ++l) scale = std::max(scale, static_cast<double>(std::fabs(a.eue(l))));
  ASSERT_GT(scale, 0.0);
  const double tol = 1e-5 * scale;
  int cells = 0;
  for (int j = 2; j <= n + 1; ++j)
    for (int i = 2; i <= n + 1; ++i) {
      // Beside land a face's west or south neighbour is the cell before it
      // in the numbering, which the mirror does not map: compare the cells
      // two cells or more from land.
      bool inside = true;
      for (int dj = -2; dj <= 2; ++dj)
        for (int di = -2; di <= 2; ++di) inside = inside && water(i + di, j + dj);
      if (!inside) continue;
      const int la = a.cell(i, j), lb = b.cell(j, i);
      ++cells;
      EXPECT_NEAR(a.eue(la), b.eve(lb), tol) << i << " " << j;
      EXPECT_NEAR(a.eve(la), b.eue(lb), tol) << i << " " << j;
      for (int k = 1; k <= kc; ++k) {
        EXPECT_NEAR(a.eu(la, k), b.ev(lb, k), tol) << i << " " << j << " " << k;
        EXPECT_NEAR(a.ev(la, k), b.eu(lb, k), tol) << i << " " << j << " " << k;
        EXPECT_NEAR(ac.cu(la, k), bc.cv(lb, k), tol) << i << " " << j << " " << k;
        EXPECT_NEAR(ac.cv(la, k), bc.cu(lb, k), tol) << i << " " << j << " " << k;
      }
      for (int k = 1; k < kc; ++k) {
        EXPECT_NEAR(a.su(la, k), b.sv(lb, k), tol) << i << " " << j << " " << k;
        EXPECT_NEAR(a.sv(la, k), b.su(lb, k), tol) << i << " " << j << " " << k;
      }
    }
  EXPECT_GT(cells, 800);
}

// On a ragged coast with islands and dry cells, over several blocks of
// cells, every face reads its north, north-west, south and south-east
// neighbours through the cell tables: the corner Coriolis-curvature forces
// and the basic baroclinic force equal, bit for bit, the face formulas
// written with the tables cell by cell.
TEST(MomentumForcing, ARaggedCoastReadsEveryNeighbourFromTheCellTables) {
  constexpr int ni = 48, nj = 34, kc = 3;
  auto water = [](int i, int j) {
    const bool coast = i < 2 + (j * 7) % 5 || i > ni - (j * 3) % 4 || (j > 25 && i < 2 * (j - 25));
    const bool island = (i >= 10 && i <= 14 && j >= 8 && j <= 10) || (i == 30 && j == 20) ||
                        (i >= 20 && i <= 21 && j >= 14 && j <= 24);
    return !coast && !island;
  };
  std::vector<std::string> rows(nj + 2, std::string(ni + 2, '9'));
  for (int j = 2; j <= nj + 1; ++j)
    for (int i = 2; i <= ni + 1; ++i)
      if (water(i, j)) rows[nj + 2 - j][i - 1] = '.';
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(rows, kc);
                                     for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 1e-4f;
                                     for (int l = 2; l <= LA; ++l) {
                                       const float i = static_cast<float>(IL(l)), j = static_cast<float>(JL(l));
                                       BELV(l) -= 0.01f * i + 0.02f * std::sin(j);
                                       HP(l) += 0.03f * std::cos(0.5f * i + j);
                                       WETMASK(l) = (IL(l) + 3 * JL(l)) % 11 != 0;
                                       for (int k = 1; k <= KC; ++k) {
                                         UHDY(l, k) = SUB(l) * (30.0f * std::sin(0.37f * i + 0.5f * j + k) + 5.0f);
                                         VHDX(l, k) = SVB(l) * 25.0f * std::cos(0.23f * j - 0.4f * i - k);
                                         BUOY(l, k) = 1e-3f * (static_cast<float>(KC - k) + std::sin(0.3f * i - 0.2f * j));
                                       }
                                     }
                                     testing::layer_flows_to_velocities();
                                     CALEXP2T();
                                     EXPECT_GT(LA, 2 * 512);
                                     const float g = GBUOYNOW;
                                     // The basic form's force on the face of cell l towards lb.
                                     auto baroclinic = [&](int l, int lb, int k, float h, float sw) {
                                       const float db1 = BUOY(l, k + 1) - BUOY(lb, k + 1), db0 = BUOY(l, k) - BUOY(lb, k);
                                       const float vv = (BUOY(l, k + 1) - BUOY(l, k)) + (BUOY(lb, k + 1) - BUOY(lb, k));
                                       const float slope = (BELV(l) - BELV(lb)) + (HP(l) - HP(lb)) * Z(k);
                                       return 0.0f * 0.0f + 1.0f * (sw * g * h * (h * (DZC(k + 1) * db1 + DZC(k) * db0) - vv * slope));
                                     };
                                     int faces = 0;
                                     for (int l = 2; l <= LA; ++l) {
                                       const int ln = LNCELL(l), ls = LSCELL(l), lnw = LNWCELL(l), lse = LSECELL(l);
                                       const float wet = WETMASK(l) ? 1.0f : 0.0f;
                                       for (int k = 1; k <= KC; ++k) {
                                         const float fu = wet * 0.25f * SMOMU1(l) *
                                                          (CORCUR(l, k) * (V(l, k) + V(ln, k)) + CORCUR(l - 1, k) * (V(l - 1, k) + V(lnw, k)));
                                         const float fv = wet * 0.25f * SMOMV1(l) *
                                                          (CORCUR(l, k) * (U(l, k) + U(l + 1, k)) + CORCUR(ls, k) * (U(ls, k) + U(lse, k)));
                                         EXPECT_EQ(CORFU(l, k), fu) << IL(l) << " " << JL(l) << " " << k;
                                         EXPECT_EQ(CORFV(l, k), fv) << IL(l) << " " << JL(l) << " " << k;
                                       }
                                       for (int k = 1; k < KC; ++k) {
                                         EXPECT_EQ(BCFU(l, k), baroclinic(l, l - 1, k, HU(l), HWFACU(l) * SUB(l))) << IL(l) << " " << JL(l);
                                         EXPECT_EQ(BCFV(l, k), baroclinic(l, ls, k, HV(l), HWFACV(l) * SVB(l))) << IL(l) << " " << JL(l);
                                       }
                                       faces += WETMASK(l) && (CORFU(l, 1) != 0.0f) && (BCFV(l, 1) != 0.0f);
                                     }
                                     EXPECT_GT(faces, LA / 2);
                                   }),
            0);
}

// Two-layer correction: every upwind product gains c du dq, the same term in
// both layers, so the layer difference of the advective terms is that of
// the plain scheme, and zero coefficients give the plain scheme itself.
TEST(MomentumForcing, TwoLayerCorrectionAddsTheSameTermToBothLayers) {
  ScratchDir dir("exp2t");
  RArr2 plain_u, plain_v;
  RArr1 plain_e;
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 2);
                                       CORCON = 0.0f;
                                       for (int l = 1; l <= LC; ++l) {
                                         CORIOLIS(l) = 0.0f;
                                         for (int k = 1; k <= 2; ++k) {
                                           UHDY(l, k) = 40.0f + 20.0f * std::sin(0.7f * l + 2.1f * k);
                                           VHDX(l, k) = -30.0f + 25.0f * std::cos(1.3f * l - k);
                                         }
                                       }
                                       testing::layer_flows_to_velocities();
                                       IEX2TFLG = run == 0 ? 0 : 1;
                                       for (int p = 1; p <= 8; ++p) EX2TPAR(p) = run == 2 ? 0.3f : 0.0f;
                                       CALEXP2T();
                                       IEX2TFLG = 0;
                                       for (int p = 1; p <= 8; ++p) EX2TPAR(p) = 0.0f;
                                     }),
              0);
    if (run == 0) {
      plain_u = EXFU;
      plain_v = EXFV;
      plain_e = EXFUE;
      continue;
    }
    bool changed = false;
    for (int l = 2; l <= LA; ++l) {
      const float du = EXFU(l, 2) - EXFU(l, 1), dv = EXFV(l, 2) - EXFV(l, 1);
      EXPECT_NEAR(du, plain_u(l, 2) - plain_u(l, 1), 1e-3f * (1.0f + std::fabs(du))) << l;
      EXPECT_NEAR(dv, plain_v(l, 2) - plain_v(l, 1), 1e-3f * (1.0f + std::fabs(dv))) << l;
      if (run == 1) EXPECT_EQ(EXFUE(l), plain_e(l)) << l;
      changed = changed || std::fabs(EXFUE(l) - plain_e(l)) > 1e-3f * (1.0f + std::fabs(plain_e(l)));
    }
    EXPECT_EQ(changed, run == 2);
  }
}

// Vegetation drag of a sheared column, coefficient c on every face: each
// layer feels c A u|u| less the depth-summed c A |q| times its own u, and
// the external solve gets the depth-mean rate c (dz|q|)-sum / H, q the
// face speed with the cross velocity.
TEST(MomentumForcing, VegetationDragSplitsIntoLayerAndDepthMeanParts) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 2);
                                     IVEGSW = 1;
                                     CORCON = 0.0f;
                                     for (int l = 1; l <= LC; ++l) {
                                       CORIOLIS(l) = 0.0f;
                                       UHDY(l, 1) = 0.2f * 2.0f * 100.0f;
                                       UHDY(l, 2) = 0.6f * 2.0f * 100.0f;
                                       for (int k = 1; k <= 2; ++k) VEGFU(l, k) = VEGFV(l, k) = 0.01f;
                                     }
                                     testing::layer_flows_to_velocities();
                                     CALEXP2T();
                                   }),
            0);
  const int l = LIJMAP(4, 4);
  const float ca = 0.01f * 1e4f;
  EXPECT_NEAR(EXFU(l, 1), ca * (0.04f - 0.4f * 0.2f), 1e-3f);
  EXPECT_NEAR(EXFU(l, 2), ca * (0.36f - 0.4f * 0.6f), 1e-3f);
  EXPECT_NEAR(VEGFU(l, 2), ca * 0.36f, 1e-3f);
  EXPECT_NEAR(VEGFUE(l), 0.01f * 0.4f / 2.0f, 1e-6f);
  // The V faces: the same speed (U interpolated to them), no drag of their own.
  EXPECT_NEAR(VEGFVE(l), 0.01f * 0.4f / 2.0f, 1e-6f);
  EXPECT_NEAR(EXFV(l, 1), 0.0f, 1e-6f);
  IVEGSW = 0;
}

// At the last step with ICORFORM = 1 the Coriolis-curvature dumps hold one
// line per cell (two blocks in the fourth), in their fixed layouts.
TEST(MomentumForcing, CoriolisDumpsOfTheLastStep) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin({"99999", "9...9", "99999"}, 2);
                                     ICORFORM = 1;
                                     N = NSTEPS = 5;
                                     CALEXP2T();
                                     ICORFORM = 0;
                                   }),
            0);
  const std::vector<std::string> c1 = dir.lines("CORC1.DIA");
  ASSERT_EQ(c1.size(), 3u);
  EXPECT_EQ(c1[0].size(), 15u + 10u * 13u);
  EXPECT_EQ(c1[0].substr(0, 15), "    2    2    5");  // I, J and the north neighbour (closed: LC)
  EXPECT_EQ(dir.lines("CORC2.DIA").size(), 3u);
  EXPECT_EQ(dir.lines("CORC3.DIA").size(), 3u);
  const std::vector<std::string> c4 = dir.lines("CORC4.DIA");
  ASSERT_EQ(c4.size(), 6u);
  EXPECT_EQ(c4[3].size(), 10u + 2u * 13u);
}

// A uniform northward current: the x-force is f A H v on every face away
// from the walls, the y-force vanishes, and the frequency of the log line
// is f.
TEST(MomentumForcing, UniformCurrentFeelsTheCoriolisForce) {
  ScratchDir dir("exp2t");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 2);
                                     ICORFORM = 2;
                                     CORCON = 1e-5f;
                                     for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 1e-4f;
                                     for (int l = 2; l <= LA; ++l)
                                       for (int k = 1; k <= KC; ++k) V(l, k) = VHDX(l, k) = 0.1f;
                                     CALEXP2T();
                                   }),
            0);
  const int l = LIJMAP(4, 4);
  for (int k = 1; k <= KC; ++k) {
    EXPECT_NEAR(CORFU(l, k), 1e-4f * 1e4f * 2.0f * 0.1f, 1e-6f);
    EXPECT_EQ(CORFV(l, k), 0.0f);
  }
  EXPECT_NEAR(CORFUE(l), 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(CFMAX, 1e-4f);
}

// On generalized vertical layers the east part of the basin keeps only its
// top layer of two (GVCSCL 2): its Coriolis-curvature coefficient doubles,
// and a face whose bottom active layer is 2 has no force in layer 1, even
// with a current left in it.
TEST(MomentumForcing, StretchedLayersDoubleTheCoriolisCoefficientAndMaskTheLayersBelow) {
  ScratchDir dir("exp2tgvc");
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::flow_basin(kBasin, 2); }), 0);
  IGVC = 1;
  ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return i >= 6 ? 1 : 2; }), 0);
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     ICORFORM = 2;
                                     CORCON = 1e-5f;
                                     for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 1e-4f;
                                     for (int l = 2; l <= LA; ++l)
                                       for (int k = 1; k <= KC; ++k) V(l, k) = VHDX(l, k) = 0.1f;
                                     CALEXP2TGVC();
                                   }),
            0);
  IGVC = 0;
  const int west = LIJMAP(3, 4), east = LIJMAP(7, 4);
  ASSERT_EQ(KGVCU(east), 2);
  EXPECT_FLOAT_EQ(CORCUR(east, 2), 2.0f * CORCUR(west, 2));
  EXPECT_NEAR(CORFU(west, 1), 0.2f, 1e-6f);
  EXPECT_NEAR(CORFU(east, 2), 0.4f, 1e-6f);
  EXPECT_EQ(CORFU(east, 1), 0.0f);
  EXPECT_EQ(EXFU(east, 1), 0.0f);
  EXPECT_EQ(EXFV(east, 1), 0.0f);
}

// Withdrawal-return pair: the withdrawal end takes Q^2/(w H dz^2) out of
// its face, the return end puts cos(angle) times it into its own, and two
// ends on one face add up.
TEST(MomentumForcing, JetEndsTakeAndGiveMomentumAndAddOnOneFace) {
  struct Case {
    const char* what;
    int code_up, code_dn;
    float angle;
    float west_face, east_face;  // expected QMOM-driven EXFU at (3,4) west face and (5,4) east face
  };
  // Q = 2 m3/s, w = 4 m, H = 2 m, dz = 1: m = 4/8 = 0.5.
  const Case cases[] = {
      {"withdrawal on the west face, return on the east face", 1, 3, 60.0f, -0.5f, 0.25f},
      {"no faces", 0, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ScratchDir dir("exp2t");
    float west = 0.0f, east = 0.0f, both = 0.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 1);
                                       testing::one_withdrawal_return_pair();
                                       IWRUP(1) = 3, JWRUP(1) = 4, KWRUP(1) = 1;
                                       IWRDN(1) = 5, JWRDN(1) = 4, KWRDN(1) = 1;
                                       QWR(1) = 2.0f;
                                       WRMOMFU(1) = WRMOMFD(1) = 4.0f;
                                       WRANGD(1) = c.angle;
                                       IWRMOMU(1) = c.code_up;
                                       IWRMOMD(1) = c.code_dn;
                                       CALEXP2T();
                                       west = EXFU(LIJMAP(3, 4), 1);
                                       east = EXFU(LIJMAP(5, 4) + 1, 1);
                                       // Both ends on the same face.
                                       IWRDN(1) = 2, IWRMOMD(1) = 3, WRANGD(1) = 0.0f;
                                       CALEXP2T();
                                       both = EXFU(LIJMAP(3, 4), 1);
                                       NQWR = 0;
                                     }),
              0);
    EXPECT_NEAR(west, c.west_face, 1e-4f) << c.what;
    EXPECT_NEAR(east, c.east_face, 1e-4f) << c.what;
    EXPECT_NEAR(both, (c.code_up > 0 ? -0.5f : 0.0f) + 0.5f, 1e-4f) << c.what;
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// A basin at rest with a uniform wave forcing: the face terms and their
// depth integral carry the forcing times the ramp, 0 at the start, one
// half at NWVRAMP / 2 and the whole from NWVRAMP on.
TEST(MomentumForcing, WaveForcingIsRampedIn) {
  struct Case {
    int n;
    float ramp;
  };
  for (const Case c : {Case{0, 0.0f}, Case{50, 0.5f}, Case{100, 1.0f}, Case{150, 1.0f}}) {
    ScratchDir dir("exp2twave");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 2);
                                       IWAVEOPT = 2;
                                       NWVRAMP = 100;
                                       N = c.n;
                                       WVFX.fill(3.0f);
                                       WVFY.fill(-1.0f);
                                       CALEXP2T();
                                       IWAVEOPT = 0;
                                     }),
              0);
    const int l = LIJMAP(4, 3);
    EXPECT_NEAR(EXFU(l, 1), 3.0f * c.ramp * SMOMU2(l), 1e-6f) << c.n;
    EXPECT_NEAR(EXFV(l, 2), -1.0f * c.ramp * SMOMV2(l), 1e-6f) << c.n;
    EXPECT_NEAR(EXFUE(l), 3.0f * c.ramp * SMOMU2(l), 1e-6f) << c.n;
  }
}

}  // namespace
}  // namespace tamo
