// Explicit momentum forcing of the three-level passes on prepared basins:
// a uniform current feels no advective force away from the walls, the two
// upwind members agree where their schemes are the same, level density
// feels no baroclinic force, a transposed basin gives the transposed
// baroclinic force, the correction pass adds the surface stress to the top
// interface, and "MFLUX.DIA" is left empty; the corner-transport forcing
// does not depend on how distant cells are numbered; on generalized vertical
// layers the forcing of an all-active grid is the sigma forcing, a
// stretched column feels the forces of its active layers, and the
// correction pass adds the lower layer's share of the surface stress; the
// wave forcing of every member (both time schemes, both layer grids) is
// ramped in, enters the depth integrals once and every layer unmasked, and
// comes from the full wave field only in the reduced and corner upwind
// members.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <functional>
#include <map>
#include <tuple>

#include "control/setup.hpp"
#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/drivers.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"
#include "state/work.hpp"
#include "support/flow_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

float shear_u(int l, int k) { return thread_scratch().TPSCR1(l, shear_u_base() + k); }
float shear_v(int l, int k) { return thread_scratch().TPSCR1(l, shear_v_base() + k); }

// A basin of the picture at rest, prepared for a three-level pass: the
// previous level equal to the present one, WTL1 = 1, WTL2 = 0.
void three_level_basin(const std::vector<std::string>& rows, int kc,
                       const std::function<void()>& bed = {}) {
  testing::flow_basin(rows, kc, bed);
  WTL1 = 1.0f;
  WTL2 = 0.0f;
  for (int l = 1; l <= LC; ++l) {
    H1P(l) = HP(l);
    H1U(l) = HU(l);
    H1V(l) = HV(l);
  }
}

// The previous level copied from the present one.
void copy_levels() {
  U1 = U;
  V1 = V;
  UHDY1 = UHDY;
  VHDX1 = VHDX;
  W1 = W;
}

// A 12 x 9 basin in a ring of closed cells.
std::vector<std::string> wide_basin() { return testing::ringed_map(12, 9); }

struct Member {
  const char* name;
  int istl, option;
  void (*run)(int);
};
const Member kMembers[] = {{"CALEXP 0", 3, 0, CALEXP},  {"CALEXP 1", 3, 1, CALEXP},
                           {"CALEXP 2", 3, 2, CALEXP},  {"CALEXP corr", 2, 0, CALEXP},
                           {"CALEXP2 5", 3, 5, CALEXP2}, {"CALEXP2 6", 3, 6, CALEXP2},
                           {"CALEXP2 corr", 2, 5, CALEXP2}, {"CALEXP9", 3, 9, CALEXP9},
                           {"CALEXP9 corr", 2, 9, CALEXP9}, {"CALEXP1 0", 3, 0, CALEXP1},
                           {"CALEXP1 1", 3, 1, CALEXP1},   {"CALEXP1 2", 3, 2, CALEXP1},
                           {"CALEXP1 corr", 2, 1, CALEXP1}, {"COSEXP 0", 3, 0, COSEXP},
                           {"COSEXP 1", 3, 1, COSEXP},     {"COSEXP 2", 3, 2, COSEXP},
                           {"COSEXP corr", 2, 0, COSEXP}};

// The wide basin of three layers with a uniform current of 30 m3/s per
// layer through every open U face and -20 through every open V face, the
// level one back the same.
void uniform_current() {
  three_level_basin(wide_basin(), 3);
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      UHDY(l, k) = SUBINI(l) * 30.0f;
      VHDX(l, k) = SVBINI(l) * -20.0f;
    }
  testing::layer_flows_to_velocities();
  copy_levels();
}

TEST(ThreeLevelMomentum, UniformCurrentFeelsNoAdvectiveForceAwayFromTheWalls) {
  for (const Member& m : kMembers) {
    ScratchDir dir("exp3");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       uniform_current();
                                       IMOMOPT = m.option;
                                       m.run(m.istl);
                                     }),
              0);
    int seen = 0;
    for (int l = 2; l <= LA; ++l) {
      if (IL(l) < 4 || IL(l) > ICOLS - 3 || JL(l) < 4 || JL(l) > JROWS - 3) continue;
      ++seen;
      for (int k = 1; k <= KC; ++k) {
        EXPECT_NEAR(EXFU(l, k), 0.0f, 1e-3f) << m.name << " cell " << l;
        EXPECT_NEAR(EXFV(l, k), 0.0f, 1e-3f) << m.name << " cell " << l;
      }
    }
    EXPECT_GT(seen, 0);
  }
}

// An uneven flow, stratification and bed: every field the forcing reads
// varies from cell to cell and layer to layer, the previous level differs.
void uneven_state() {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const float a = 0.37f * static_cast<float>(l) + 0.9f * static_cast<float>(k);
      UHDY(l, k) = SUBINI(l) * 40.0f * std::sin(a);
      VHDX(l, k) = SVBINI(l) * 30.0f * std::cos(1.3f * a);
      BUOY(l, k) = 0.002f * static_cast<float>(KC - k) + 0.0004f * std::sin(0.5f * a);
    }
  testing::layer_flows_to_velocities();
  copy_levels();
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      U(l, k) *= 1.1f;
      V(l, k) *= 0.8f;
      UHDY(l, k) *= 0.9f;
    }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      W(l, k) = 1e-4f * std::sin(0.21f * static_cast<float>(l * k));
      W1(l, k) = 0.7f * W(l, k);
    }
  CORCON = 1e-4f;
  for (int l = 1; l <= LC; ++l) CORIOLIS(l) = CORCON;
}

void bumpy_bed() {
  for (int l = 2; l <= LA; ++l) {
    HSTATIC(l) = 3.0f + 0.3f * static_cast<float>(IL(l)) + 0.1f * static_cast<float>(JL(l) % 3);
    BELV(l) = -HSTATIC(l);
  }
}

// The fields the external and layer steps read, per face (open faces only).
struct Forcing {
  std::map<std::tuple<char, int, int>, float> v;
  void take() {
    for (int l = 2; l <= LA; ++l) {
      if (SUB(l) > 0.5f) {
        v[{'E', l, 0}] = EXFUE(l);
        v[{'C', l, 0}] = CORFUE(l);
        for (int k = 1; k <= KC; ++k) v[{'x', l, k}] = EXFU(l, k);
        for (int k = 1; k <= KS; ++k) {
          v[{'b', l, k}] = BCFU(l, k);
          v[{'s', l, k}] = shear_u(l, k);
        }
      }
      if (SVB(l) > 0.5f) {
        v[{'F', l, 0}] = EXFVE(l);
        v[{'D', l, 0}] = CORFVE(l);
        for (int k = 1; k <= KC; ++k) v[{'y', l, k}] = EXFV(l, k);
        for (int k = 1; k <= KS; ++k) {
          v[{'c', l, k}] = BCFV(l, k);
          v[{'t', l, k}] = shear_v(l, k);
        }
      }
    }
  }
};

// The forcing one member forms for one pass and option on the uneven
// state over the bumpy bed (with horizontal diffusion when asked).
// Before the member runs, prepare may change the state further.
Forcing forcing_of(void (*member)(int), int istl, int option, bool diffusion = false,
                   const std::function<void()>& prepare = {}) {
  Forcing f;
  ScratchDir dir("exp3");
  EXPECT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     three_level_basin(wide_basin(), 4, bumpy_bed);
                                     uneven_state();
                                     IHDIFF = diffusion ? 1 : 0;
                                     IMOMOPT = option;
                                     if (prepare) prepare();
                                     member(istl);
                                     f.take();
                                     IHDIFF = 0;
                                   }),
            0);
  return f;
}

// Every value of a, against b: bit for bit (tol 0), or within tol of the
// largest magnitude of a; fields limits the check to the fields named.
void expect_same_forcing(const Forcing& a, const Forcing& b, float tol, const std::string& what,
                         const std::string& fields = "") {
  ASSERT_EQ(a.v.size(), b.v.size()) << what;
  float scale = 0.0f;
  for (const auto& [key, x] : a.v) scale = std::max(scale, std::fabs(x));
  ASSERT_GT(scale, 0.0f) << what;
  for (const auto& [key, x] : a.v) {
    if (!fields.empty() && fields.find(std::get<0>(key)) == std::string::npos) continue;
    EXPECT_NEAR(x, b.v.at(key), tol * scale) << what << " field " << std::get<0>(key) << " cell "
                                             << std::get<1>(key) << " k " << std::get<2>(key);
  }
}

// CALEXP2 with option 5 carries what CALEXP carries with option 0, with 6
// what CALEXP carries with 2, and their correction passes agree; on open
// faces of a uniform grid with the bed at minus the static depth their
// forcing is the same.
TEST(ThreeLevelMomentum, TheReducedUpwindMemberMatchesTheFullOneOnItsOptions) {
  const struct {
    int istl, full, reduced;
  } pairs[] = {{3, 0, 5}, {3, 2, 6}, {2, 0, 6}};
  for (const auto& p : pairs)
    expect_same_forcing(forcing_of(CALEXP, p.istl, p.full), forcing_of(CALEXP2, p.istl, p.reduced), 2e-5f,
                        "pass " + std::to_string(p.istl) + " options " + std::to_string(p.full));
}

// CALEXP1 is CALEXP2 with CALEXP's option numbers: its options 0 and 2 and
// every correction pass give CALEXP2's forcing bit for bit; its centred
// option carries the present velocity with the present transports as
// CALEXP's option 1 does (the same layer forces on the open faces of a
// uniform grid with the bed at minus the static depth). Without jets or
// vegetation the alternative member COSEXP forms what CALEXP1 forms, bit
// for bit, for every option and the correction pass.
TEST(ThreeLevelMomentum, TheUnselectedMembersShareTheSchemesOfTheSelectedOnes) {
  const struct {
    void (*a)(int);
    int istl, option_a;
    void (*b)(int);
    int option_b;
    float tol;
    bool diffusion;
    const char* fields;
  } rows[] = {{CALEXP1, 3, 0, CALEXP2, 5, 0.0f, false, ""},  {CALEXP1, 3, 2, CALEXP2, 6, 0.0f, false, ""},
              {CALEXP1, 2, 1, CALEXP2, 5, 0.0f, false, ""},  {CALEXP1, 3, 1, CALEXP, 1, 2e-5f, false, "xy"},
              {COSEXP, 3, 0, CALEXP1, 0, 0.0f, true, ""},    {COSEXP, 3, 1, CALEXP1, 1, 0.0f, true, ""},
              {COSEXP, 3, 2, CALEXP1, 2, 0.0f, true, ""},    {COSEXP, 2, 0, CALEXP1, 0, 0.0f, true, ""}};
  int row = 0;
  for (const auto& r : rows)
    expect_same_forcing(forcing_of(r.a, r.istl, r.option_a, r.diffusion),
                        forcing_of(r.b, r.istl, r.option_b, r.diffusion), r.tol, "row " + std::to_string(row++),
                        r.fields);
}

// A pass that carries the mean transports of the two levels (every
// correction pass, and the leapfrog pass of a negative option) forms them
// from both levels as it reads them: whatever the level two back holds,
// the forcing is the same bit for bit.
TEST(ThreeLevelMomentum, TheMeanTransportsComeFromBothLevelsNotFromTheLevelTwoBack) {
  const struct {
    void (*member)(int);
    int istl, option;
    const char* name;
  } rows[] = {{CALEXP, 2, 0, "CALEXP corr"}, {CALEXP, 2, 2, "CALEXP 2 corr"}, {CALEXP, 3, -1, "CALEXP -1"},
              {CALEXP2, 2, 5, "CALEXP2 corr"}, {CALEXP1, 2, 1, "CALEXP1 corr"}, {COSEXP, 2, 0, "COSEXP corr"}};
  const auto stale = [] {
    for (int k = 0; k <= KC; ++k)
      for (int l = 1; l <= LC; ++l) {
        const float a = 1.7f * static_cast<float>(l) - 0.6f * static_cast<float>(k);
        W2(l, k) = 0.05f * std::sin(2.0f * a);
        if (k == 0) continue;
        UHDY2(l, k) = 500.0f * std::sin(a);
        VHDX2(l, k) = -300.0f * std::cos(a);
      }
  };
  for (const auto& r : rows)
    expect_same_forcing(forcing_of(r.member, r.istl, r.option), forcing_of(r.member, r.istl, r.option, false, stale),
                        0.0f, r.name);
}

// Level stratification over a flat bed, or uniform density over an uneven
// one, feels no baroclinic force in any form of either member.
TEST(ThreeLevelMomentum, LevelStratificationOrUniformDensityFeelsNoBaroclinicForce) {
  for (bool uniform : {false, true})
  for (int form : {0, 1, 2}) {
    for (bool reduced : {false, true}) {
      ScratchDir dir("exp3");
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         three_level_basin(wide_basin(), 4, uniform ? bumpy_bed : std::function<void()>{});
                                         for (int k = 1; k <= KC; ++k)
                                           for (int l = 1; l <= LC; ++l)
                                             BUOY(l, k) = uniform ? 0.02f : 0.003f * static_cast<float>(KC - k);
                                         IMOMALT = form;
                                         IMOMOPT = reduced ? 5 : 0;
                                         for (int istl : {3, 2}) {
                                           WTL1 = WTL2 = istl == 2 ? 0.5f : 1.0f;
                                           if (istl == 3) WTL2 = 0.0f;
                                           reduced ? CALEXP2(istl) : CALEXP(istl);
                                         }
                                       }),
                0);
      // Rounding of the differences of the uneven bed only.
      const float tol = uniform ? 1e-4f : 0.0f;
      for (int k = 1; k <= KS; ++k)
        for (int l = 2; l <= LA; ++l) {
          EXPECT_NEAR(BCFU(l, k), 0.0f, tol) << form << reduced << uniform;
          EXPECT_NEAR(BCFV(l, k), 0.0f, tol) << form << reduced << uniform;
          EXPECT_NEAR(shear_u(l, k), 0.0f, 1e-9f + 1e-7f * tol * 1e4f);
          EXPECT_NEAR(shear_v(l, k), 0.0f, 1e-9f + 1e-7f * tol * 1e4f);
        }
    }
  }
}

// The wide baroclinic stencil of four layers on a basin and on its mirror
// across the diagonal: the force on the V faces of the mirror is the force
// on the U faces of the original, interface by interface.
TEST(ThreeLevelMomentum, ATransposedBasinGivesTheTransposedBaroclinicForce) {
  const int nx = 7, ny = 5;
  auto depth = [](int i, int j) { return 2.0f + 0.4f * static_cast<float>(i) + 0.15f * static_cast<float>(j * j); };
  auto buoy = [](int i, int j, int k) {
    return 0.002f * static_cast<float>(5 - k) + 0.0003f * static_cast<float>(i * j) +
           0.0002f * static_cast<float>(i * k);
  };
  std::map<std::tuple<int, int, int>, float> u_force;
  for (bool mirror : {false, true}) {
    ScratchDir dir("exp3");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       three_level_basin(
                                           mirror ? testing::ringed_map(ny, nx) : testing::ringed_map(nx, ny), 4,
                                           [&] {
                                             for (int l = 2; l <= LA; ++l) {
                                               const int i = mirror ? JL(l) : IL(l), j = mirror ? IL(l) : JL(l);
                                               HSTATIC(l) = depth(i, j);
                                               BELV(l) = -HSTATIC(l);
                                             }
                                           });
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 2; l <= LA; ++l) {
                                           const int i = mirror ? JL(l) : IL(l), j = mirror ? IL(l) : JL(l);
                                           BUOY(l, k) = buoy(i, j, k);
                                         }
                                       IMOMALT = 1;
                                       CALEXP(3);
                                     }),
              0);
    int compared = 0;
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KS; ++k) {
        if (!mirror) {
          if (SUB(l) > 0.5f) u_force[{IL(l), JL(l), k}] = BCFU(l, k);
        } else if (SVB(l) > 0.5f) {
          const auto it = u_force.find({JL(l), IL(l), k});
          ASSERT_NE(it, u_force.end());
          EXPECT_NEAR(BCFV(l, k), it->second, 1e-5f * std::fabs(it->second) + 1e-7f)
              << "I,J " << JL(l) << "," << IL(l) << " interface " << k;
          ++compared;
        }
      }
    if (mirror) EXPECT_EQ(compared, static_cast<int>(u_force.size()));
  }
}

// Only the correction pass adds the surface stress to the top interface:
// DZC(KS)/(DZC(KS) + DZC(KC)) of it.
TEST(ThreeLevelMomentum, TheCorrectionPassAddsTheSurfaceStressToTheTopInterface) {
  for (int istl : {3, 2}) {
    ScratchDir dir("exp3");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       three_level_basin(wide_basin(), 2);
                                       for (int l = 1; l <= LC; ++l) {
                                         TAUSX(l) = 2e-4f;
                                         TAUSY(l) = -1e-4f;
                                       }
                                       CALEXP(istl);
                                     }),
              0);
    const float f = istl == 2 ? 0.5f : 0.0f;
    for (int l = 2; l <= LA; ++l) {
      EXPECT_NEAR(shear_u(l, 1), f * 2e-4f, 1e-9f) << istl;
      EXPECT_NEAR(shear_v(l, 1), f * -1e-4f, 1e-9f) << istl;
    }
  }
}

// One layer: no interface terms; the Coriolis frequency of still water is
// the Coriolis parameter; "MFLUX.DIA" is recreated empty at the first step.
TEST(ThreeLevelMomentum, OneLayerStillWaterLeavesNoShearAndAnEmptyFluxFile) {
  ScratchDir dir("exp3");
  {
    std::FILE* f = std::fopen(dir.file("MFLUX.DIA").c_str(), "w");
    std::fputs("old\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     three_level_basin(wide_basin(), 1);
                                     CORCON = 5e-5f;
                                     for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 1.2e-4f;
                                     ICORFORM = 1;
                                     CFMAX = 0.0f;
                                     BCFU.fill(3.0f);
                                     CALEXP(3);
                                   }),
            0);
  EXPECT_NEAR(CFMAX, 1.2e-4f, 1e-9f);
  for (int l = 2; l <= LA; ++l) {
    EXPECT_EQ(shear_u(l, 1), 0.0f);
    EXPECT_EQ(shear_v(l, 1), 0.0f);
    EXPECT_EQ(BCFU(l, 1), 3.0f);
    EXPECT_EQ(EXFUE(l), 0.0f);
  }
  ASSERT_TRUE(dir.exists("MFLUX.DIA"));
  EXPECT_EQ(dir.read("MFLUX.DIA"), "");
}

// A withdrawal-return pair, withdrawal on the west face of (3,4), return on
// the east face of (5,4) at 60 degrees: Q = 2 m3/s, width 4 m, depth 2 m,
// one layer, m = Q^2/(w H) = 0.5 taken out at one face, cos(60) m put in
// at the other, in the leapfrog pass of option 0 and in every correction
// pass; the other leapfrog options carry no jet momentum.
TEST(ThreeLevelMomentum, JetMomentumEntersTheLeapfrogPassOfOptionZeroAndEveryCorrectionPass) {
  const struct {
    int istl, option;
    bool jets;
  } rows[] = {{3, 0, true}, {3, 1, false}, {3, 2, false}, {2, 1, true}, {2, 2, true}};
  for (void (*member)(int) : {CALEXP, COSEXP})
  for (const auto& r : rows) {
    ScratchDir dir("exp3");
    float west = 0.0f, east = 0.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       three_level_basin(wide_basin(), 1);
                                       NQWR = 1;
                                       for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN,
                                                        &NSERWR, &IWRMOMU, &IWRMOMD})
                                         a->allocate(1);
                                       for (RArr1* a : {&QWR, &WRMOMFU, &WRMOMFD, &WRANGD}) a->allocate(1);
                                       IWRUP(1) = 3, JWRUP(1) = 4, KWRUP(1) = 1, IWRMOMU(1) = 1;
                                       IWRDN(1) = 5, JWRDN(1) = 4, KWRDN(1) = 1, IWRMOMD(1) = 3;
                                       QWR(1) = 2.0f;
                                       WRMOMFU(1) = WRMOMFD(1) = 4.0f;
                                       WRANGD(1) = 60.0f;
                                       IMOMOPT = r.option;
                                       member(r.istl);
                                       west = EXFU(LIJMAP(3, 4), 1);
                                       east = EXFU(LIJMAP(5, 4) + 1, 1);
                                       NQWR = 0;
                                     }),
              0);
    EXPECT_NEAR(west, r.jets ? -0.5f : 0.0f, 1e-4f) << r.istl << " " << r.option;
    EXPECT_NEAR(east, r.jets ? 0.25f : 0.0f, 1e-4f) << r.istl << " " << r.option;
  }
}

// The layer-transport predictor on a uniform current without friction,
// slope, buoyancy or rotation: away from the walls nothing changes the
// transports, so the explicit face flow is the depth sum of the layer flows,
// with and without the antidiffusive sweep, in both passes; the layers stay
// alike, so the shear right-hand sides vanish.
TEST(LayerTransportPredictor, AUniformCurrentKeepsItsFlowAwayFromTheWalls) {
  for (int option : {0, 4})
    for (int istl : {3, 2}) {
      ScratchDir dir("exp3p");
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         uniform_current();
                                         for (int l = 1; l <= LC; ++l) CORIOLIS(l) = 0.0f;
                                         IMOMOPT = option;
                                         CALEXP3(istl);
                                       }),
                0);
      int seen = 0;
      for (int l = 2; l <= LA; ++l) {
        if (IL(l) < 5 || IL(l) > ICOLS - 4 || JL(l) < 5 || JL(l) > JROWS - 4) continue;
        ++seen;
        EXPECT_NEAR(EXFUE(l), 30.0f, 1e-4f) << option << " " << istl << " cell " << l;
        EXPECT_NEAR(EXFVE(l), -20.0f, 1e-4f) << option << " " << istl << " cell " << l;
        for (int k = 1; k <= KS; ++k) {
          EXPECT_NEAR(shear_u(l, k), 0.0f, 1e-6f);
          EXPECT_NEAR(shear_v(l, k), 0.0f, 1e-6f);
        }
      }
      EXPECT_GT(seen, 0);
    }
}

// Wave option 2 adds the wave force in two halves of half a pass each (the
// first on open faces only), option 1 none; the ramp scales both halves.
TEST(LayerTransportPredictor, TheWaveForceEntersInTwoHalves) {
  const struct {
    int option, nwvramp, n;
    float expected;  // share of the full force over the pass
  } rows[] = {{1, 0, 1, 0.0f}, {2, 0, 1, 1.0f}, {2, 10, 10, 1.0f}, {2, 10, 5, 0.5f}};
  for (const auto& r : rows) {
    ScratchDir dir("exp3w");
    float flow = 0.0f, expect = 0.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       three_level_basin(wide_basin(), 3);
                                       WVFX.ensure(LC, KC);
                                       WVFY.ensure(LC, KC);
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 1; l <= LC; ++l) WVFX(l, k) = 0.5f, WVFY(l, k) = 0.0f;
                                       IWAVEOPT = r.option, NWVRAMP = r.nwvramp, N = r.n;
                                       CALEXP3(3);
                                       const int l = LIJMAP(6, 5);
                                       flow = EXFUE(l);
                                       // Two halves of DT each over the face area, times the width.
                                       expect = r.expected * 2.0f * DT * RAREAU(l) * SMOMU2(l) * 0.5f * DYFACU(l);
                                       IWAVEOPT = 0, NWVRAMP = 0, N = 1;
                                     }),
              0);
    EXPECT_NEAR(flow, expect, 1e-6f * std::max(1.0f, std::fabs(expect))) << r.option << " " << r.n;
    if (r.option == 2) EXPECT_GT(flow, 0.0f);
  }
}

// A leapfrog pass keeps its Coriolis-curvature forces for the next call, a
// correction pass leaves the kept ones alone; with the ramp at 0 the
// advection changes nothing, so the antidiffusive sweep makes no
// difference, while with the ramp on it does.
TEST(LayerTransportPredictor, KeptCoriolisForcesAndTheRampOfTheAdvection) {
  ScratchDir dir("exp3c");
  std::vector<float> kept, after, rampless[2], ramped[2];
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     for (int option : {0, 4}) {
                                       three_level_basin(wide_basin(), 4, bumpy_bed);
                                       uneven_state();
                                       IMOMOPT = option;
                                       for (float ramp : {0.0f, 1.0f}) {
                                         RAMPFAC = ramp;
                                         CALEXP3(3);
                                         auto& out = ramp == 0.0f ? rampless[option / 4] : ramped[option / 4];
                                         for (int l = 2; l <= LA; ++l) out.push_back(EXFUE(l)), out.push_back(EXFVE(l));
                                       }
                                       if (option != 0) continue;
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 2; l <= LA; ++l) {
                                           EXPECT_EQ(CORFU1(l, k), CORFU(l, k));
                                           kept.push_back(CORFU1(l, k));
                                         }
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 2; l <= LA; ++l) V(l, k) *= 1.5f;
                                       CALEXP3(2);
                                       for (int k = 1; k <= KC; ++k)
                                         for (int l = 2; l <= LA; ++l) after.push_back(CORFU1(l, k));
                                     }
                                     IMOMOPT = 0;
                                   }),
            0);
  EXPECT_EQ(kept, after);
  float scale = 0.0f;
  for (float x : kept) scale = std::max(scale, std::fabs(x));
  EXPECT_GT(scale, 0.0f);
  EXPECT_EQ(rampless[0], rampless[1]);
  EXPECT_NE(ramped[0], ramped[1]);
  for (float x : ramped[1]) EXPECT_TRUE(std::isfinite(x));
}

// On a basin above the threading threshold, and on one of fewer cells in
// as many layers as open the team all the same, one and four threads give
// the same forcing, bit for bit, for every member, with a wave field on,
// with the horizontal diffusion added between the layer forces and the
// column sweep and without it (the column sweep inside the layer sweep).
TEST(ThreeLevelMomentum, ThreadsDoNotChangeTheForcing) {
  struct Basin {
    int nx, ny, kc;
  };
  for (const Basin& b : {Basin{70, 70, 3}, Basin{30, 25, 48}}) {
    std::vector<std::string> map(b.ny + 2, "9" + std::string(b.nx, '.') + "9");
    map.front() = map.back() = std::string(b.nx + 2, '9');
    const int before = omp_get_max_threads();
    for (const int diffusion : {1, 0}) {
      for (const Member& m : kMembers) {
        SCOPED_TRACE(std::to_string(b.kc) + " layers, diffusion " + std::to_string(diffusion));
        std::vector<float> runs[2];
        for (int t = 0; t < 2; ++t) {
          ScratchDir dir("exp3");
          ASSERT_EQ(testing::run_with_logs(dir,
                                           [&] {
                                             omp_set_num_threads(t == 0 ? 1 : 4);
                                             three_level_basin(map, b.kc, bumpy_bed);
                                             uneven_state();
                                             ASSERT_TRUE(layered_team());
                                             IHDIFF = diffusion;
                                             IWAVEOPT = 2;
                                             NWVRAMP = 0;
                                             for (int k = 1; k <= KC; ++k)
                                               for (int l = 1; l <= LC; ++l) {
                                                 WVFX(l, k) = 1e-3f * std::cos(0.3f * l + k);
                                                 WVFY(l, k) = 1e-3f * std::sin(0.2f * l - k);
                                               }
                                             IMOMOPT = m.option;
                                             m.run(m.istl);
                                             IWAVEOPT = 0;
                                           }),
                    0);
          for (int l = 2; l <= LA; ++l) {
            runs[t].insert(runs[t].end(), {EXFUE(l), EXFVE(l), CORFUE(l), CORFVE(l)});
            for (int k = 1; k <= KS; ++k) runs[t].insert(runs[t].end(), {shear_u(l, k), shear_v(l, k)});
          }
        }
        omp_set_num_threads(before);
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (std::size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << m.name << " " << i;
      }
    }
  }
}

// The corner-transport forcing of a cell depends on its neighbours, not on
// how the cells are numbered: the western part (away from the west wall)
// of a basin whose rows are
// all 40 cells long (every stencil on a regular mesh) and of one whose rows
// are alternately 40 and 44 long (no stencil on a regular mesh) feel the
// same forcing, bit for bit, in both passes, from a state given by
// position alone with currents of every sign.
TEST(ThreeLevelMomentum, CornerUpwindForcingDoesNotDependOnTheNumberingOfDistantCells) {
  auto basin = [](bool staggered) {
    std::vector<std::string> map = testing::ringed_map(44, 12);
    for (std::size_t j = 1; j + 1 < map.size(); ++j)
      if (!staggered || j % 2 == 1) map[j].replace(41, 4, "9999");
    return map;
  };
  auto state = [] {
    auto at = [](int l, int k, float a, float b, float c) {
      return std::sin(a * static_cast<float>(IL(l)) + b * static_cast<float>(JL(l)) + c * static_cast<float>(k));
    };
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        UHDY(l, k) = SUBINI(l) * 60.0f * at(l, k, 0.7f, 1.3f, 1.0f);
        VHDX(l, k) = SVBINI(l) * 50.0f * at(l, k, 0.9f, -0.4f, 2.0f);
      }
    testing::layer_flows_to_velocities();
    copy_levels();
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        UHDY(l, k) = SUBINI(l) * 55.0f * at(l, k, 0.5f, -1.1f, 0.3f);
        VHDX(l, k) = SVBINI(l) * 45.0f * at(l, k, -0.8f, 0.6f, 1.7f);
      }
    testing::layer_flows_to_velocities();
    for (int k = 1; k < KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        W(l, k) = 2e-3f * at(l, k, 1.1f, 0.7f, 0.5f);
        W1(l, k) = 2e-3f * at(l, k, -0.6f, 1.9f, 0.2f);
      }
  };
  // Per pass, every layer force and shear right-hand side of the cells in
  // columns 3..30, by column, row and layer. (The forces of the closed west
  // faces of column 2, which this member does not switch off, read the
  // cell before them, the end of the row below.)
  using Forces = std::map<std::tuple<int, int, int, int>, std::vector<float>>;
  auto forcing = [&](bool staggered) {
    Forces f;
    ScratchDir dir("exp9");
    EXPECT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       three_level_basin(basin(staggered), 3, bumpy_bed);
                                       state();
                                       DT = 20.0f;
                                       DT2 = 40.0f;
                                       IMOMOPT = 9;
                                       N = 1;
                                       for (int istl : {3, 2}) {
                                         CALEXP9(istl);
                                         for (int l = 2; l <= LA; ++l)
                                           for (int k = 1; k <= KC; ++k) {
                                             if (IL(l) < 3 || IL(l) > 30) continue;
                                             std::vector<float>& v = f[{istl, IL(l), JL(l), k}];
                                             v = {EXFU(l, k), EXFV(l, k), CORFU(l, k), CORFV(l, k)};
                                             if (k < KC) v.insert(v.end(), {shear_u(l, k), shear_v(l, k)});
                                             if (k == 1) v.insert(v.end(), {EXFUE(l), EXFVE(l)});
                                           }
                                       }
                                     }),
              0);
    return f;
  };
  const Forces regular = forcing(false), staggered = forcing(true);
  ASSERT_EQ(regular.size(), 2u * 28u * 12u * 3u);
  ASSERT_EQ(regular.size(), staggered.size());
  int moving = 0;
  for (const auto& [key, v] : regular) {
    const auto& [istl, i, j, k] = key;
    const std::vector<float>& w = staggered.at(key);
    ASSERT_EQ(v.size(), w.size());
    for (std::size_t q = 0; q < v.size(); ++q)
      ASSERT_EQ(v[q], w[q]) << "pass " << istl << " cell " << i << "," << j << " layer " << k << " term " << q;
    moving += v[0] != 0.0f;
  }
  // The advection acts: most faces feel a force.
  EXPECT_GT(moving, static_cast<int>(regular.size()) / 2);
}

// Momentum Courant numbers: U = 1.2 m/s on faces 100 m apart over a
// leapfrog pass of 100 s is 1.20 at the cell centre and is listed, over a
// correction pass of 50 s it is 0.60 and is not; exactly 1 is not listed;
// -1.5 is listed as -1.50. The file is recreated at step 1 and appended to
// after it.
TEST(ThreeLevelMomentum, CourantNumbersAboveOneAreListedInTheMomentumCourantFile) {
  ScratchDir dir("exp3");
  auto uniform = [](float u) {
    for (int l = 2; l <= LA; ++l) {
      U(l, 1) = U1(l, 1) = SUBINI(l) * u;
      UHDY(l, 1) = UHDY1(l, 1) = U(l, 1) * HU(l) * DYFACU(l);
    }
  };
  auto lines_of = [&dir](const std::string& label, int i, int j) {
    int n = 0;
    const std::string key = "CRN: N,I,J,K," + label + " = ";
    for (const std::string& s : dir.lines("CFLMOM.OUT"))
      if (s.rfind(key, 0) == 0 && std::stoi(s.substr(30, 5)) == i && std::stoi(s.substr(35, 5)) == j) ++n;
    return n;
  };
  std::vector<std::string> step1, step1b, step2;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     three_level_basin(testing::ringed_map(6, 4), 1);
                                     DT = 50.0f;
                                     DT2 = 100.0f;
                                     IMOMOPT = 9;
                                     N = 1;
                                     uniform(1.2f);
                                     CALEXP9(3);
                                     step1 = dir.lines("CFLMOM.OUT");
                                     EXPECT_EQ(lines_of("UCTR", 4, 3), 1);
                                     CALEXP9(2);
                                     step1b = dir.lines("CFLMOM.OUT");
                                     N = 2;
                                     uniform(1.0f);
                                     CALEXP9(3);
                                     EXPECT_EQ(dir.lines("CFLMOM.OUT"), step1b);
                                     uniform(-1.5f);
                                     CALEXP9(3);
                                     step2 = dir.lines("CFLMOM.OUT");
                                   }),
            0);
  ASSERT_FALSE(step1.empty());
  const std::string want = "CRN: N,I,J,K,UCTR =          1    4    3    1      1.20";
  EXPECT_NE(std::find(step1.begin(), step1.end(), want), step1.end());
  for (const std::string& s : step1b) EXPECT_EQ(s.find("UCTR"), std::string::npos) << s;
  ASSERT_GT(step2.size(), step1b.size());
  EXPECT_TRUE(std::equal(step1b.begin(), step1b.end(), step2.begin()));
  const std::string neg = "CRN: N,I,J,K,UCTR =          2    4    3    1     -1.50";
  EXPECT_NE(std::find(step2.begin(), step2.end(), neg), step2.end());
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

using testing::ScratchDir;

// The basin of three_level_basin on generalized vertical layers, count(i, j)
// active layers in cell (i, j), the layer fractions dz (equal when empty);
// state, when given, runs after the basin and before the layer set-up.
void gvc_basin(const ScratchDir& dir, const std::vector<std::string>& rows, int kc,
               const std::function<int(int, int)>& count, const std::vector<float>& dz = {},
               const std::function<void()>& bed = {}) {
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     three_level_basin(rows, kc, bed);
                                     if (!dz.empty()) {
                                       for (int k = 1; k <= kc; ++k) DZC(k) = dz[static_cast<std::size_t>(k - 1)];
                                       set_layer_constants();
                                     }
                                     IGVC = 1;
                                   }),
            0);
  ASSERT_EQ(testing::gvc_layers(dir, count), 0);
}

// A withdrawal-return pair in layer 2: withdrawal on the west face of
// (4,5), return on the north face of (8,3).
void one_jet() {
  testing::one_withdrawal_return_pair();
  IWRUP(1) = 4, JWRUP(1) = 5, KWRUP(1) = 2, IWRMOMU(1) = 1;
  IWRDN(1) = 8, JWRDN(1) = 3, KWRDN(1) = 2, IWRMOMD(1) = 4;
  QWR(1) = 3.0f;
  WRMOMFU(1) = WRMOMFD(1) = 5.0f;
  WRANGD(1) = 0.0f;
}

// On a grid whose cells use every layer the generalized member gives the
// sigma member's forcing at every open face, in each scheme of pass and
// option (with a jet where the scheme carries one) and each baroclinic form.
TEST(ThreeLevelMomentum, AllActiveGeneralizedForcingEqualsTheSigmaMember) {
  const struct {
    int istl, option, form;
    bool waves;
  } rows[] = {{3, 0, 0, false}, {3, 1, 0, false}, {3, 2, 0, false}, {2, 0, 0, false},
              {2, 2, 1, false}, {3, 0, 2, false},  {3, 1, 0, true},  {2, 0, 0, true}};
  for (const auto& r : rows) {
    Forcing f[2];
    for (int g = 0; g < 2; ++g) {
      ScratchDir dir("expgvc");
      if (g == 1)
        gvc_basin(dir, wide_basin(), 4, [](int, int) { return 4; }, {}, bumpy_bed);
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         if (g == 0) three_level_basin(wide_basin(), 4, bumpy_bed);
                                         uneven_state();
                                         one_jet();
                                         IHDIFF = 1;
                                         for (int k = 1; k <= KC; ++k)
                                           for (int l = 2; l <= LA; ++l) HDFUX(l, k) = 1e-3f * std::sin(0.3f * l + k);
                                         IMOMOPT = r.option;
                                         IMOMALT = r.form;
                                         for (int l = 1; l <= LC; ++l) TAUSX(l) = 1e-4f;
                                         if (r.waves) {
                                           IWAVEOPT = 2;
                                           NWVRAMP = 4;
                                           for (int k = 1; k <= KC; ++k)
                                             for (int l = 1; l <= LC; ++l) {
                                               WVFX(l, k) = 2e-3f * std::cos(0.7f * l - k);
                                               WVFY(l, k) = 1e-3f * std::sin(0.4f * l + k);
                                             }
                                         }
                                         g == 0 ? CALEXP(r.istl) : CALEXPGVC(r.istl);
                                         f[g].take();
                                         NQWR = 0;
                                         IHDIFF = IMOMALT = IGVC = IWAVEOPT = 0;
                                       }),
                0);
    }
    ASSERT_EQ(f[0].v.size(), f[1].v.size());
    float scale = 0.0f;
    for (const auto& [key, x] : f[0].v) scale = std::max(scale, std::fabs(x));
    ASSERT_GT(scale, 0.0f);
    for (const auto& [key, x] : f[0].v)
      EXPECT_NEAR(f[1].v[key], x, 2e-5f * scale)
          << "pass " << r.istl << " option " << r.option << " form " << r.form << " waves " << r.waves
          << " field "
          << std::get<0>(key) << " cell " << std::get<1>(key) << " k " << std::get<2>(key);
  }
}

// Still water of uniform buoyancy over active layers of different counts
// (uneven layers on all-active grids):
// a leapfrog pass leaves no shear forcing at any interface; a correction
// pass adds DZC(KS)/(DZC(KS) + DZC(KC)) of the surface stress at the top
// interface only.
TEST(ThreeLevelMomentum, GeneralizedCorrectionPassAddsTheLowerLayerShareOfTheStress) {
  const struct {
    std::vector<float> dz;
    int alternate;  // active layers of every other column (others all)
  } rows[] = {{{0.3f, 0.7f}, 2},
              {{0.7f, 0.3f}, 2},
              {{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, 2},
              {{0.25f, 0.25f, 0.25f, 0.25f}, 1}};
  for (const auto& r : rows)
    for (int istl : {3, 2}) {
      ScratchDir dir("expgvc");
      const int kc = static_cast<int>(r.dz.size());
      gvc_basin(dir, wide_basin(), kc, [&](int i, int) { return i % 2 ? r.alternate : kc; }, r.dz);
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         for (int k = 1; k <= KC; ++k)
                                           for (int l = 1; l <= LC; ++l) BUOY(l, k) = 0.01f;
                                         for (int l = 1; l <= LC; ++l) {
                                           TAUSX(l) = 2e-4f;
                                           TAUSY(l) = -1e-4f;
                                         }
                                         WTL1 = istl == 2 ? 0.5f : 1.0f;
                                         WTL2 = istl == 2 ? 0.5f : 0.0f;
                                         CALEXPGVC(istl);
                                         IGVC = 0;
                                       }),
                0);
      const float share = istl == 2 ? r.dz[kc - 2] / (r.dz[kc - 2] + r.dz[kc - 1]) : 0.0f;
      for (int l = 2; l <= LA; ++l)
        for (int k = 1; k <= KS; ++k) {
          const float f = k == KS ? share : 0.0f;
          EXPECT_NEAR(shear_u(l, k), f * 2e-4f, 1e-10f) << istl << " cell " << l << " k " << k;
          EXPECT_NEAR(shear_v(l, k), f * -1e-4f, 1e-10f) << istl << " cell " << l << " k " << k;
        }
    }
}

// With the curvature ramped out the Coriolis-curvature factor is the
// Coriolis parameter times the plan area and the stretched depth of the
// active layers, whatever the currents.
TEST(ThreeLevelMomentum, GeneralizedCoriolisFactorIsTheStretchedColumnsWithoutRamp) {
  ScratchDir dir("expgvc");
  gvc_basin(dir, wide_basin(), 4, [](int i, int j) { return 1 + (i + j) % 4; }, {}, bumpy_bed);
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     uneven_state();
                                     RAMPFAC = 0.0f;
                                     CALEXPGVC(3);
                                     RAMPFAC = 1.0f;
                                     IGVC = 0;
                                   }),
            0);
  int stretched = 0;
  for (int l = 2; l <= LA; ++l) {
    stretched += GVCSCL(l) > 1.0f;
    for (int k = 1; k <= KC; ++k)
      EXPECT_FLOAT_EQ(CORCUR(l, k), GVCSCL(l) * HP(l) * CORIOLIS(l) * CELLAREA(l)) << l << " " << k;
  }
  EXPECT_GT(stretched, 0);
}

// Two active layers of four, stretched twice, over a sloping bed with a
// stratification that varies from cell to cell, against two sigma layers
// of the same water: the baroclinic force at the interface of the active
// layers is the stretch times the sigma force, and the shear forcing there
// is the sigma shear forcing.
TEST(ThreeLevelMomentum, StretchedColumnFeelsTheBaroclinicForceOfItsActiveLayers) {
  auto buoy = [](int l, int m) {
    return 0.003f * static_cast<float>(2 - m) + 0.0004f * static_cast<float>(IL(l)) +
           0.0002f * static_cast<float>(JL(l) * m);
  };
  std::map<std::pair<int, char>, std::pair<float, float>> sigma;
  for (int g = 0; g < 2; ++g) {
    ScratchDir dir("expgvc");
    if (g == 1) gvc_basin(dir, wide_basin(), 4, [](int, int) { return 2; }, {}, bumpy_bed);
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       if (g == 0) three_level_basin(wide_basin(), 2, bumpy_bed);
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= KC; ++k)
                                           BUOY(l, k) = buoy(l, g == 0 ? k : std::max(k - 2, 1));
                                       IMOMALT = 0;
                                       g == 0 ? CALEXP(3) : CALEXPGVC(3);
                                       IGVC = 0;
                                     }),
              0);
    int compared = 0;
    for (int l = 2; l <= LA; ++l) {
      const int k = g == 0 ? 1 : 3;
      for (char face : {'u', 'v'}) {
        if ((face == 'u' ? SUB(l) : SVB(l)) < 0.5f) continue;
        const float b = face == 'u' ? BCFU(l, k) : BCFV(l, k);
        const float s = face == 'u' ? shear_u(l, k) : shear_v(l, k);
        if (g == 0) {
          sigma[{l, face}] = {b, s};
          continue;
        }
        const auto [bs, ss] = sigma.at({l, face});
        EXPECT_NEAR(b, 2.0f * bs, 1e-5f * std::fabs(bs) + 1e-9f) << face << " cell " << l;
        EXPECT_NEAR(s, ss, 1e-5f * std::fabs(ss) + 1e-12f) << face << " cell " << l;
        ++compared;
      }
    }
    if (g == 1) {
      EXPECT_EQ(compared, static_cast<int>(sigma.size()));
    }
  }
}

// Above the threading threshold, on columns of one to four active layers,
// one and four threads give the same generalized forcing, bit for bit.
TEST(ThreeLevelMomentum, ThreadsDoNotChangeTheGeneralizedForcing) {
  std::vector<std::string> map(72, "9" + std::string(70, '.') + "9");
  map.front() = map.back() = std::string(72, '9');
  const int before = omp_get_max_threads();
  for (int istl : {3, 2}) {
    std::vector<float> runs[2];
    for (int t = 0; t < 2; ++t) {
      ScratchDir dir("expgvc");
      gvc_basin(dir, map, 4, [](int i, int j) { return 1 + (i + 2 * j) % 4; }, {}, bumpy_bed);
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         omp_set_num_threads(t == 0 ? 1 : 4);
                                         uneven_state();
                                         ASSERT_GT(LA - 1, NPARCELLS);
                                         IHDIFF = 1;
                                         IMOMOPT = 0;
                                         CALEXPGVC(istl);
                                         IHDIFF = IGVC = 0;
                                       }),
                0);
      for (int l = 2; l <= LA; ++l) {
        runs[t].insert(runs[t].end(), {EXFUE(l), EXFVE(l), CORFUE(l), CORFVE(l)});
        for (int k = 1; k <= KS; ++k) runs[t].insert(runs[t].end(), {shear_u(l, k), shear_v(l, k), BCFU(l, k)});
      }
    }
    omp_set_num_threads(before);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << istl << " " << i;
  }
}


// ---- Wave forcing ---------------------------------------------------------

// The layer shares of a uniform wave force (m4/s2): x-force 2 + K, y-force
// 1 - K in layer K, the same in every cell.
float wave_x(int k) { return 2.0f + static_cast<float>(k); }
float wave_y(int k) { return 1.0f - static_cast<float>(k); }

// An explicit momentum member on a basin at rest in three layers: the
// three-level ones (leapfrog or correction pass, ISTL 3 or 2) or the
// two-level ones (istl 0), on sigma layers or on generalized layers of two
// or three active layers in alternate columns; least is the smallest wave
// option that forces it.
struct WaveMember {
  const char* name;
  int istl, option, least;
  bool gvc;
  void (*run)(int);
};
const WaveMember kWaveMembers[] = {
    {"CALEXP", 3, 0, 1, false, CALEXP},
    {"CALEXP corr", 2, 1, 1, false, CALEXP},
    {"CALEXP2", 3, 5, 2, false, CALEXP2},
    {"CALEXP2 corr", 2, 6, 2, false, CALEXP2},
    {"CALEXP9", 3, 9, 2, false, CALEXP9},
    {"CALEXP9 corr", 2, 9, 2, false, CALEXP9},
    {"CALEXP1", 3, 1, 2, false, CALEXP1},
    {"COSEXP", 3, 0, 1, false, COSEXP},
    {"COSEXP corr", 2, 2, 1, false, COSEXP},
    {"CALEXPGVC", 3, 0, 1, true, CALEXPGVC},
    {"CALEXPGVC corr", 2, 2, 1, true, CALEXPGVC},
    {"CALEXP2T", 0, 0, 2, false, [](int) { CALEXP2T(); }},
    {"CALEXP2TGVC", 0, 0, 2, true, [](int) { CALEXP2TGVC(); }},
};

// Runs member m at rest with the uniform wave force under wave option
// option, ramp length nwvramp, at step n.
void run_with_waves(const WaveMember& m, int option, int nwvramp, int n) {
  ScratchDir dir("expwave");
  const auto stretched = [](int i, int) { return 2 + i % 2; };
  const auto basin = [&] {
    if (m.istl == 0)
      testing::flow_basin(wide_basin(), 3);
    else
      three_level_basin(wide_basin(), 3);
  };
  if (m.gvc) {
    ASSERT_EQ(testing::run_with_logs(dir, basin), 0);
    IGVC = 1;
    ASSERT_EQ(testing::gvc_layers(dir, stretched), 0);
  }
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     if (!m.gvc) basin();
                                     IWAVEOPT = option;
                                     NWVRAMP = nwvramp;
                                     N = n;
                                     for (int k = 1; k <= KC; ++k)
                                       for (int l = 1; l <= LC; ++l) {
                                         WVFX(l, k) = wave_x(k);
                                         WVFY(l, k) = wave_y(k);
                                       }
                                     IMOMOPT = m.option;
                                     m.run(m.istl);
                                     IWAVEOPT = IGVC = 0;
                                   }),
            0);
}

// At rest the forcing is the wave force alone, times r: each layer's share
// at the advection switches of the faces (in every layer, active or not),
// its sum weighted by the layer fractions in the depth integrals, and the
// differences of the layer shares in the shear right-hand sides of the
// open faces.
void expect_wave_share(float r, const std::string& what) {
  float ex = 0.0f, ey = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    ex += DZC(k) * wave_x(k);
    ey += DZC(k) * wave_y(k);
  }
  int open = 0;
  for (int l = 2; l <= LA; ++l) {
    EXPECT_NEAR(EXFUE(l), r * SMOMU2(l) * ex, 1e-5f) << what << " cell " << l;
    EXPECT_NEAR(EXFVE(l), r * SMOMV2(l) * ey, 1e-5f) << what << " cell " << l;
    for (int k = 1; k <= KC; ++k) {
      EXPECT_NEAR(EXFU(l, k), r * SMOMU2(l) * wave_x(k), 1e-5f) << what << " cell " << l << " k " << k;
      EXPECT_NEAR(EXFV(l, k), r * SMOMV2(l) * wave_y(k), 1e-5f) << what << " cell " << l << " k " << k;
    }
    if (SUB(l) < 0.5f || SVB(l) < 0.5f) continue;
    ++open;
    for (int k = 1; k <= KS; ++k) {
      const float du = r * SMOMU2(l) * (wave_x(k) - wave_x(k + 1));
      const float dv = r * SMOMV2(l) * (wave_y(k) - wave_y(k + 1));
      EXPECT_NEAR(shear_u(l, k), CDZHM(k) * RAREAU(l) * RAMPFAC * du, 1e-9f) << what << " cell " << l;
      EXPECT_NEAR(shear_v(l, k), CDZHM(k) * RAREAV(l) * RAMPFAC * dv, 1e-9f) << what << " cell " << l;
    }
  }
  EXPECT_GT(open, 0) << what;
}

// The start-up ramp 0.5 - 0.5 cos(pi N / NWVRAMP): nothing at N = 0, half
// at NWVRAMP / 2, the whole from NWVRAMP on and with no ramp at all, in
// every member and pass that the full wave field forces. The basins declare
// no cell domains (NDM = 0): their water cells are walked as one block.
TEST(WaveMomentum, AUniformWaveForceIsRampedIntoTheDepthIntegralsAndEveryLayer) {
  const struct {
    int nwvramp, n;
    float r;
  } ramps[] = {{0, 1, 1.0f}, {100, 0, 0.0f}, {100, 50, 0.5f}, {100, 100, 1.0f}, {100, 150, 1.0f}};
  for (const WaveMember& m : kWaveMembers)
    for (const auto& c : ramps) {
      const std::string what = std::string(m.name) + " NWVRAMP " + std::to_string(c.nwvramp) + " N " +
                               std::to_string(c.n);
      run_with_waves(m, 2, c.nwvramp, c.n);
      expect_wave_share(c.r, what);
    }
}

// The wave boundary layer alone (IWAVEOPT 1) forces the three-level members
// of options 0 to 2 on either grid, and neither the reduced nor the corner
// upwind member.
TEST(WaveMomentum, OnlyTheFullWaveFieldForcesTheReducedAndCornerUpwindMembers) {
  for (const WaveMember& m : kWaveMembers) {
    if (m.istl == 0) continue;
    run_with_waves(m, 1, 0, 1);
    expect_wave_share(m.least <= 1 ? 1.0f : 0.0f, std::string(m.name) + " IWAVEOPT 1");
  }
}

}  // namespace
}  // namespace tamo
