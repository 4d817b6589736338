// Layer and vertical velocities of a pass on prepared basins: the shear
// solve of two layers against its closed form, the layer flows adding up to
// the external flows, continuity closing at the surface, the recomputed
// depth matching the solved one, and the Courant report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"
#include "support/flow_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kStrip = {"99999", "9...9", "99999"};
const std::vector<std::string> kBasin = {"9999999", "9.....9", "9.....9", "9.....9", "9.....9",
                                         "9999999"};

ScratchSlabs shear_u() { return {&thread_scratch().TPSCR1, shear_u_base()}; }
ScratchSlabs shear_v() { return {&thread_scratch().TPSCR1, shear_v_base()}; }

// Velocities and depth-integrated flows of both levels from the layer flows
// UHDY1, VHDX1 (old) and UHDY, VHDX (new), by to_velocities.
void both_levels(void (*to_velocities)()) {
  std::swap(UHDY, UHDY1);
  std::swap(VHDX, VHDX1);
  to_velocities();
  std::swap(UHDY, UHDY1);
  std::swap(VHDX, VHDX1);
  std::swap(U, U1);
  std::swap(V, V1);
  std::swap(UHDYE, UHDY1E);
  std::swap(VHDXE, VHDX1E);
  to_velocities();
}

// Uneven shear forcing of the interfaces, bottom drag and a viscosity that
// grows upward.
void shear_forcing_and_drag() {
  for (int l = 2; l <= LA; ++l) {
    STBX(l) = STBY(l) = 0.003f;
    for (int k = 1; k <= KS; ++k) {
      shear_u()(l, k) = 1e-4f * std::sin(3.0f * l + k);
      shear_v()(l, k) = -1e-4f * std::cos(2.0f * l - k);
      RAVU(l, k) = RAVV(l, k) = 1.0f / (1e-3f * (1 + k));
    }
  }
}

// Two equal layers: the one interface jump X solves
// (1 + dt^-1 CDZKM H A) X = D - CDZKK F (ubar + (Z1 - 1) DZG A X),
// so X = (D - CDZKK F ubar) / (1 + dt^-1 CDZKM H A + F CDZBOT A), and the
// layer velocities are ubar -/+ DZG A X / 2.
TEST(LayerVelocities, TwoLayerShearSolveMatchesItsClosedForm) {
  struct Case {
    float forcing, drag;
  };
  const Case cases[] = {{0.0f, 0.01f}, {1e-4f, 0.0f}, {-2e-4f, 0.02f}};
  for (const Case& c : cases) {
    ScratchDir dir("uvw");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kStrip, 2);
                                       const int l = 3;  // the face between the first two cells
                                       for (int k = 1; k <= 2; ++k) UHDY(l, k) = UHDY1(l, k) = 100.0f;
                                       testing::layer_flows_to_velocities();
                                       for (int m = 1; m <= LC; ++m) {
                                         U1(m, 1) = U(m, 1);
                                         STBX(m) = c.drag;
                                       }
                                       shear_u()(l, 1) = c.forcing;
                                       CALUVW(2, 1);
                                     }),
              0);
    const int l = 3;
    const float a = 1000.0f, h = 2.0f, ubar = 0.5f, f = c.drag * 0.5f;
    const float x = (c.forcing + 0.5f * f * ubar) / (1.0f + 0.1f * 0.125f * h * a + f * 0.125f * a);
    const float jump = 0.5f * a * x;
    EXPECT_NEAR(FRICU(l), f, 1e-7f);
    EXPECT_NEAR(U(l, 2) - U(l, 1), jump, 1e-5f) << c.forcing << " " << c.drag;
    EXPECT_NEAR(0.5f * (U(l, 1) + U(l, 2)), ubar, 1e-6f);
    EXPECT_NEAR(UHE(l), 1.0f, 1e-6f);
  }
}

// Unequal layers, arbitrary shear forcing, old level and sources: the layer
// flows add up to the external flows, the upward continuity integration
// closes at the surface, and the depth recomputed from the advecting flows
// is the depth the two-level surface solve gives: on four uneven layers,
// then on 60 even ones (the shear solve's column buffers grow for them).
TEST(LayerVelocities, LayerFlowsContinuityAndDepthAgreeWithTheExternalSolve) {
  for (const int layers : {4, 60}) {
    SCOPED_TRACE(layers);
    ScratchDir dir("uvw");
    RArr1 solved;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, layers, [layers] {
                                         for (int k = 1; k <= layers; ++k)
                                           DZC(k) = layers == 4 ? 0.1f * k : 1.0f / layers;
                                       });
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= KC; ++k) {
                                           const float s = std::sin(0.9f * l + 1.7f * k);
                                           UHDY(l, k) = SUB(l) * (40.0f + 30.0f * s);
                                           VHDX(l, k) = SVB(l) * (-20.0f + 25.0f * std::cos(1.1f * l - k));
                                           UHDY1(l, k) = SUB(l) * (35.0f + 20.0f * std::cos(0.4f * l + k));
                                           VHDX1(l, k) = SVB(l) * (10.0f * s);
                                         }
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= KS; ++k) W1(l, k) = 1e-4f * std::sin(2.0f * l + k);
                                       // Old level first, then the new one on top.
                                       both_levels(testing::layer_flows_to_velocities);
                                       const int ls = LIJMAP(3, 3);
                                       QSUME(ls) = 5.0f;
                                       for (int k = 1; k <= KC; ++k) QSUM(ls, k) = 5.0f * (k == 2 ? 1.0f : 0.0f);
                                       solved.allocate(LC);
                                       for (int l = 2; l <= LA; ++l) {
                                         const int ln = LNCELL(l);
                                         const float div = 0.5f * (UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l) +
                                                                   UHDY1E(l + 1) - UHDY1E(l) + VHDX1E(ln) - VHDX1E(l));
                                         solved(l) = H1P(l) + DT * RCELLAREA(l) * (QSUME(l) - div);
                                         HP(l) = solved(l);
                                         RHP(l) = 1.0f / HP(l);
                                       }
                                       shear_forcing_and_drag();
                                       CALUVW(2, 1);
                                     }),
              0);
    for (int l = 2; l <= LA; ++l) {
      double su = 0.0, sv = 0.0;
      for (int k = 1; k <= KC; ++k) {
        su += DZC(k) * UHDY(l, k);
        sv += DZC(k) * VHDX(l, k);
      }
      EXPECT_NEAR(su, UHDYE(l), 1e-4 * (1.0 + std::fabs(UHDYE(l)))) << l;
      EXPECT_NEAR(sv, VHDXE(l), 1e-4 * (1.0 + std::fabs(VHDXE(l)))) << l;
      // The top layer's continuity would give the surface interface zero.
      const int ln = LNCELL(l), kc = KC;
      const double dive = UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l);
      const double diveo = UHDY1E(l + 1) - UHDY1E(l) + VHDX1E(ln) - VHDX1E(l);
      const double divn = (UHDY(l + 1, kc) - UHDY(l, kc) + VHDX(ln, kc) - VHDX(l, kc)) - dive;
      const double divo = (UHDY1(l + 1, kc) - UHDY1(l, kc) + VHDX1(ln, kc) - VHDX1(l, kc)) - diveo;
      const double top = W(l, KS) + W1(l, KS) +
                         RCELLAREA(l) * (2.0 * (QSUM(l, kc) - DZC(kc) * QSUME(l)) - DZC(kc) * (divn + divo));
      EXPECT_NEAR(top, 0.0, 1e-8) << l;
      EXPECT_NEAR(HP(l), solved(l), 2e-6f) << l;
      EXPECT_FLOAT_EQ(RHP(l), 1.0f / HP(l));
    }
    // The layers carry shear: the forcing and the bottom stress were felt.
    const int l = LIJMAP(3, 3);
    EXPECT_GT(std::fabs(U(l, KC) - U(l, 1)), 1e-4f);
  }
}

// The face inside a west open boundary takes the layer structure of the
// next face inward, shifted to its own depth-integrated flow, unless the
// elevation entry at the same list position has flag 2; a position past
// the elevation list counts as an unused entry.
// In a two-level pass the advecting means take the previous level, in a
// three-level pass the level two steps back that they hold on entry.
TEST(LayerVelocities, OpenBoundaryFaceCopiesTheInnerLayerStructure) {
  struct Case {
    int nel, flag;
    bool copied;
    int istl;
  };
  for (const Case c : {Case{0, 0, true, 2}, Case{1, 1, true, 2}, Case{1, 2, false, 2}, Case{0, 0, true, 3},
                       Case{1, 2, false, 3}}) {
    SCOPED_TRACE(c.istl);
    ScratchDir dir("uvw");
    RArr2 uhdy2, u2, vhdx2, v2, w2;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin({"999999", "9....9", "999999"}, 2);
                                       NOBW = 1;
                                       LOBW.allocate(1);
                                       LOBW(1) = 2;
                                       NELW = c.nel;
                                       IELW.allocate(1);
                                       IELW(1) = c.flag;
                                       for (int k = 1; k <= 2; ++k) {
                                         UHDY(3, k) = 40.0f;
                                         UHDY(4, k) = 50.0f;
                                       }
                                       testing::layer_flows_to_velocities();
                                       // Shear forcing on the inner face only.
                                       shear_u()(4, 1) = 2e-4f;
                                       // The means held from two steps back.
                                       for (int l = 2; l <= LA; ++l) {
                                         H2P(l) = H1P(l);
                                         UHDY2E(l) = UHDY1E(l);
                                         VHDX2E(l) = VHDX1E(l);
                                         for (int k = 1; k <= KC; ++k) {
                                           UHDY2(l, k) = 30.0f + l + k;
                                           U2(l, k) = 0.1f * k;
                                           VHDX2(l, k) = 2.0f - l;
                                           V2(l, k) = -0.05f * l;
                                           W2(l, k) = k < KC ? 1e-4f * l : 0.0f;
                                         }
                                       }
                                       uhdy2 = c.istl == 3 ? UHDY2 : UHDY1, u2 = c.istl == 3 ? U2 : U1;
                                       vhdx2 = c.istl == 3 ? VHDX2 : VHDX1, v2 = c.istl == 3 ? V2 : V1;
                                       w2 = c.istl == 3 ? W2 : W1;
                                       CALUVW(c.istl, 1);
                                     }),
              0);
    const float inner = UHDY(4, 2) - UHDY(4, 1);
    ASSERT_GT(std::fabs(inner), 0.5f);
    const float outer = UHDY(3, 2) - UHDY(3, 1);
    if (c.copied) {
      EXPECT_NEAR(outer, inner, 1e-4f) << c.nel << " " << c.flag;
      EXPECT_NEAR(U(3, 1), UHDY(3, 1) / (HU(3) * DYFACU(3)), 1e-6f);
    } else {
      EXPECT_NEAR(outer, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(0.5f * (UHDY(3, 1) + UHDY(3, 2)), 40.0f, 1e-3f);
    // The advecting means are those of the final layer fields, the
    // boundary face's included.
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        EXPECT_EQ(UHDY2(l, k), 0.5f * (UHDY(l, k) + uhdy2(l, k))) << l << " " << k;
        EXPECT_EQ(U2(l, k), 0.5f * (U(l, k) + u2(l, k))) << l << " " << k;
        EXPECT_EQ(VHDX2(l, k), 0.5f * (VHDX(l, k) + vhdx2(l, k))) << l << " " << k;
        EXPECT_EQ(V2(l, k), 0.5f * (V(l, k) + v2(l, k))) << l << " " << k;
        EXPECT_EQ(W2(l, k), 0.5f * (W(l, k) + w2(l, k))) << l << " " << k;
      }
  }
  NOBW = NELW = 0;
}

// Three-level passes without open boundaries: W reads the layer flows of
// two steps back that UHDY2, VHDX2 hold on entry, and each pass leaves there
// the mean of the new and the held level at every water face, pass after
// pass, while the dummy cells keep what they held.
TEST(LayerVelocities, ThreeLevelPassesLeaveTheMeansWithTheHeldLevel) {
  ScratchDir dir("uvw3");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 3);
                                     for (int k = 1; k <= KC; ++k)
                                       for (int l : {1, LC}) {
                                         UHDY2(l, k) = 7.0f + k;
                                         VHDX2(l, k) = -3.0f - k;
                                       }
                                     for (int pass = 1; pass <= 3; ++pass) {
                                       SCOPED_TRACE(pass);
                                       for (int l = 2; l <= LA; ++l) {
                                         H2P(l) = H1P(l);
                                         for (int k = 1; k <= KC; ++k) {
                                           const float s = std::sin(0.7f * l + k + pass);
                                           UHDY(l, k) = SUB(l) * (40.0f + 10.0f * s);
                                           VHDX(l, k) = SVB(l) * (-15.0f + 5.0f * s);
                                           UHDY2(l, k) = SUB(l) * (30.0f + k + pass);
                                           VHDX2(l, k) = SVB(l) * (2.0f - l + pass);
                                           W2(l, k) = k < KC ? 1e-4f * std::cos(0.3f * l + pass) : 0.0f;
                                         }
                                       }
                                       testing::layer_flows_to_velocities();
                                       const RArr2 held_u = UHDY2, held_v = VHDX2;
                                       CALUVW(3, 0);
                                       for (int k = 1; k <= KC; ++k) {
                                         for (int l = 2; l <= LA; ++l) {
                                           EXPECT_EQ(UHDY2(l, k), 0.5f * (UHDY(l, k) + held_u(l, k))) << l << " " << k;
                                           EXPECT_EQ(VHDX2(l, k), 0.5f * (VHDX(l, k) + held_v(l, k))) << l << " " << k;
                                         }
                                         for (int l : {1, LC}) {
                                           EXPECT_EQ(UHDY2(l, k), 7.0f + k) << l << " " << k;
                                           EXPECT_EQ(VHDX2(l, k), -3.0f - k) << l << " " << k;
                                         }
                                       }
                                     }
                                   }),
            0);
}

// On each side of the basin the face inside the open boundary takes the
// layer structure of the next face inward (the inner face alone forced to
// shear), shifted to its own depth-integrated flow: the north face of a
// south boundary cell, the east face of a west one, the cell's own west
// face on the east side and its own south face on the north side.
TEST(LayerVelocities, OpenBoundaryFaceOfEverySideCopiesTheInnerLayerStructure) {
  struct Case {
    const char* side;
    int& nob;
    IArr1& lob;
    int cell_i, cell_j, face_i, face_j, inner_i, inner_j;
    bool u;
  };
  for (const Case c : {Case{"south", NOBS, LOBS, 4, 2, 4, 3, 4, 4, false},
                       Case{"west", NOBW, LOBW, 2, 3, 3, 3, 4, 3, true},
                       Case{"east", NOBE, LOBE, 6, 3, 6, 3, 5, 3, true},
                       Case{"north", NOBN, LOBN, 4, 5, 4, 5, 4, 4, false}}) {
    SCOPED_TRACE(c.side);
    ScratchDir dir("uvw-sides");
    int face = 0, inner = 0;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 2);
                                       face = LIJMAP(c.face_i, c.face_j);
                                       inner = LIJMAP(c.inner_i, c.inner_j);
                                       c.nob = 1;
                                       c.lob.allocate(1);
                                       c.lob(1) = LIJMAP(c.cell_i, c.cell_j);
                                       RArr2& q = c.u ? UHDY : VHDX;
                                       for (int k = 1; k <= 2; ++k) {
                                         q(face, k) = 40.0f;
                                         q(inner, k) = 50.0f;
                                       }
                                       testing::layer_flows_to_velocities();
                                       (c.u ? shear_u() : shear_v())(inner, 1) = 2e-4f;
                                       CALUVW(2, 1);
                                     }),
              0);
    c.nob = 0;
    const RArr2& q = c.u ? UHDY : VHDX;
    const float structure = q(inner, 2) - q(inner, 1);
    ASSERT_GT(std::fabs(structure), 0.5f);
    EXPECT_NEAR(q(face, 2) - q(face, 1), structure, 1e-4f);
    EXPECT_NEAR(0.5f * (q(face, 1) + q(face, 2)), 40.0f, 1e-3f);
    for (int k = 1; k <= 2; ++k)
      if (c.u)
        EXPECT_NEAR(U(face, k), UHDY(face, k) / (HU(face) * DYFACU(face)), 1e-6f);
      else
        EXPECT_NEAR(V(face, k), VHDX(face, k) / (HV(face) * DXFACV(face)), 1e-6f);
  }
}

TEST(LayerVelocities, OneLayerKeepsTheDriversFlowsAndTheSolvedDepth) {
  ScratchDir dir("uvw");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kStrip, 1);
                                     UHDY(3, 1) = 80.0f;
                                     UHDY1(3, 1) = 40.0f;
                                     testing::layer_flows_to_velocities();
                                     HP(2) = 2.5f;
                                     FRICU(3) = 7.0f;
                                     W1(2, 1) = 0.2f;
                                     CALUVW(2, 1);
                                   }),
            0);
  EXPECT_EQ(HP(2), 2.5f);
  EXPECT_EQ(FRICU(3), 7.0f);
  EXPECT_FLOAT_EQ(UHDY2(3, 1), 60.0f);
  EXPECT_FLOAT_EQ(W2(2, 1), 0.1f);
  EXPECT_FLOAT_EQ(CFLU(3, 1), 10.0f * 0.4f / 100.0f);
}

TEST(CourantReport, TwoLevelRunLogsOnceAndWritesNoFile) {
  ScratchDir dir("uvw");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kStrip, 2);
                                     ICFLOUT = 1;
                                     ICFLMAX = 1;
                                     CALUVW(2, 1);
                                     CALUVW(2, 1);
                                   }),
            0);
  const std::string log = dir.read("TAMOLOG.OUT");
  const auto first = log.find("A TWO-TIME-LEVEL RUN MAKES NONE");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("A TWO-TIME-LEVEL RUN MAKES NONE", first + 1), std::string::npos);
  EXPECT_FALSE(dir.exists("CFL.OUT"));
  EXPECT_FALSE(dir.exists("CFLMP.OUT"));
}

// Three-level passes: one cell with north-south velocity v on both V faces
// limits the step to 0.5 / (v / dy); so does its south neighbour, through
// the shared face, and being met first it is the one reported and counted.
TEST(CourantReport, ThreeLevelPassReportsTheLimitingCell) {
  ScratchDir dir("uvw");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 2);
                                     ICFLOUT = 1;
                                     ICFLMAX = 1;
                                     NSTEPS = 1;
                                     const int l = LIJMAP(4, 3);
                                     for (int k = 1; k <= 2; ++k) {
                                       V(l, k) = V(LNCELL(l), k) = 0.25f;
                                       VHDX(l, k) = VHDX(LNCELL(l), k) = 0.25f * HV(l) * 100.0f;
                                     }
                                     testing::layer_flows_to_velocities();
                                     for (int k = 1; k <= 2; ++k) V2(l, k) = V2(LNCELL(l), k) = 0.25f;
                                     CALUVW(3, 1);
                                   }),
            0);
  EXPECT_EQ(dir.read("CFL.OUT"), " MAX TIME STEP =    200.00 SEC FOR N,I,J,K =       1    4    2    1\n");
  const std::string map = dir.read("CFLMP.OUT");
  EXPECT_NE(map.find("    4    2           1      1.00"), std::string::npos) << map;
}

// ---- Generalized vertical layers ----------------------------------------

// Depth-integrated flows, velocities and flows per unit width of every face
// from the layer flows over the face's stretched active layers.
void stretched_flows_to_velocities() {
  for (int l = 1; l <= LC; ++l) {
    float su = 0.0f, sv = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      su += GVCSCU(l) * DZC(k) * UHDY(l, k);
      sv += GVCSCV(l) * DZC(k) * VHDX(l, k);
      U(l, k) = UHDY(l, k) / (HU(l) * DYFACU(l));
      V(l, k) = VHDX(l, k) / (HV(l) * DXFACV(l));
    }
    UHDYE(l) = su;
    VHDXE(l) = sv;
    UHE(l) = su / DYFACU(l);
    VHE(l) = sv / DXFACV(l);
  }
}

// The basin of four layers with count(i, j) active layers, an uneven old
// and new flow on the open active face layers, sources, shear forcing and
// drag; the depth set to the one the surface solve would give. before_layers
// runs on the basin before its generalized layers are set up.
void stretched_pass(const std::function<int(int, int)>& count, const std::function<void()>& before_layers = {}) {
  ScratchDir dir("uvw_gvc");
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::flow_basin(kBasin, 4); }), 0);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  if (before_layers) before_layers();
  ASSERT_EQ(testing::gvc_layers(dir, count), 0);
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k <= KC; ++k) {
      const float s = std::sin(0.9f * l + 1.7f * k);
      UHDY(l, k) = SUBK1(l, k) * (40.0f + 30.0f * s);
      VHDX(l, k) = SVBK1(l, k) * (-20.0f + 25.0f * std::cos(1.1f * l - k));
      UHDY1(l, k) = SUBK1(l, k) * (35.0f + 20.0f * std::cos(0.4f * l + k));
      VHDX1(l, k) = SVBK1(l, k) * (10.0f * s);
    }
  for (int l = 2; l <= LA; ++l)
    for (int k = KGVCP(l); k <= KS; ++k) W1(l, k) = SWBK1(l, k) * 1e-4f * std::sin(2.0f * l + k);
  both_levels(stretched_flows_to_velocities);
  const int ls = LIJMAP(3, 3);
  QSUME(ls) = 5.0f;
  for (int k = 1; k <= KC; ++k) QSUM(ls, k) = k == KC ? 5.0f : 0.0f;
  for (int l = 2; l <= LA; ++l) {
    const int ln = LNCELL(l);
    const float div = 0.5f * (UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l) + UHDY1E(l + 1) - UHDY1E(l) +
                              VHDX1E(ln) - VHDX1E(l));
    HP(l) = H1P(l) + DT * RCELLAREA(l) * (QSUME(l) - div);
    RHP(l) = 1.0f / HP(l);
  }
  shear_forcing_and_drag();
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k <= KS; ++k) {
      if (!LGVCU(l, k)) RAVU(l, k) = 0.0f;
      if (!LGVCV(l, k)) RAVV(l, k) = 0.0f;
    }
}

struct Flow {
  std::vector<float> uhdy, vhdx, u, w, hp;
};

Flow take_flow() {
  Flow f;
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k <= KC; ++k) {
      f.uhdy.push_back(UHDY(l, k));
      f.vhdx.push_back(VHDX(l, k));
      f.u.push_back(U(l, k));
      f.w.push_back(W(l, k));
    }
    f.hp.push_back(HP(l));
  }
  return f;
}

void expect_relative(const std::vector<float>& a, const std::vector<float>& b, float rel, float floor,
                     const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], rel * std::fabs(b[i]) + floor) << what << " entry " << i;
}

TEST(LayerVelocitiesGvc, AllActiveGridEqualsTheSigmaPass) {
  ScratchDir dir("uvw_all");
  stretched_pass([](int, int) { return 4; });
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALUVW(2, 1); }), 0);
  const Flow sigma = take_flow();
  stretched_pass([](int, int) { return 4; });
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALUVWGVC(2, 1); }), 0);
  const Flow gvc = take_flow();
  expect_relative(gvc.uhdy, sigma.uhdy, 1e-6f, 1e-4f, "UHDY");
  expect_relative(gvc.vhdx, sigma.vhdx, 1e-6f, 1e-4f, "VHDX");
  expect_relative(gvc.u, sigma.u, 1e-6f, 1e-7f, "U");
  expect_relative(gvc.w, sigma.w, 1e-5f, 1e-10f, "W");
  expect_relative(gvc.hp, sigma.hp, 1e-6f, 0.0f, "HP");
}

// A bed sloping from four active layers in the west to one in the east,
// with a layer of one face closed by a layer mask.
TEST(LayerVelocitiesGvc, StretchedLayersCarryTheExternalFlowAndCloseContinuity) {
  ScratchDir dir("uvw_slope");
  auto count = [](int i, int) { return i <= 3 ? 4 : 7 - i; };
  stretched_pass(count);
  const int masked = LIJMAP(3, 3);  // the face between columns 2 and 3: four active layers
  ASSERT_EQ(KGVCU(masked), 1);
  SUBK1(masked, 2) = 0.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALUVWGVC(2, 1); }), 0);
  for (int l = 2; l <= LA; ++l) {
    double su = 0.0, sv = 0.0;
    for (int k = 1; k <= KC; ++k) {
      su += GVCSCU(l) * DZC(k) * UHDY(l, k);
      sv += GVCSCV(l) * DZC(k) * VHDX(l, k);
      if (!LGVCU(l, k)) {
        EXPECT_EQ(UHDY(l, k), 0.0f) << l << " " << k;
      }
      if (!LGVCV(l, k)) {
        EXPECT_EQ(VHDX(l, k), 0.0f) << l << " " << k;
      }
    }
    EXPECT_NEAR(su, UHDYE(l), 1e-4 * (1.0 + std::fabs(UHDYE(l)))) << l;
    EXPECT_NEAR(sv, VHDXE(l), 1e-4 * (1.0 + std::fabs(VHDXE(l)))) << l;
    // Below the active column no vertical velocity; the top layer's
    // continuity closes at the surface.
    for (int k = 1; k < KGVCP(l); ++k) EXPECT_EQ(W(l, k), 0.0f) << l << " " << k;
    const int ln = LNCELL(l), kc = KC;
    auto face_u = [](int m, const RArr2& q, int k) { return GVCSCU(m) * q(m, k); };
    auto face_v = [](int m, const RArr2& q, int k) { return GVCSCV(m) * q(m, k); };
    const double t = face_u(l + 1, UHDY, kc) + face_u(l + 1, UHDY1, kc) - face_u(l, UHDY, kc) -
                     face_u(l, UHDY1, kc) + face_v(ln, VHDX, kc) + face_v(ln, VHDX1, kc) - face_v(l, VHDX, kc) -
                     face_v(l, VHDX1, kc) -
                     GVCSCL(l) * (UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l) + UHDY1E(l + 1) - UHDY1E(l) +
                                  VHDX1E(ln) - VHDX1E(l));
    const double below = KS >= KGVCP(l) ? W(l, KS) + W1(l, KS) : 0.0;
    const double top =
        below + RCELLAREA(l) * (2.0 * (QSUM(l, kc) - DZC(kc) * GVCSCL(l) * QSUME(l)) - DZC(kc) * t);
    EXPECT_NEAR(top, 0.0, 1e-8) << l;
  }
  // The layer closed by its mask carries no flow.
  EXPECT_EQ(UHDY(masked, 2), 0.0f);
  EXPECT_NE(UHDY(masked, 3), 0.0f);
  // A face of one active layer carries the external flow in it.
  const int one = LIJMAP(6, 3);
  ASSERT_EQ(KGVCU(one), KC);
  EXPECT_NEAR(UHDY(one, KC), UHDYE(one) / (GVCSCU(one) * DZC(KC)), 1e-5f * std::fabs(UHDY(one, KC)));
}

// A basin whose every column has its bed layers inactive (two or three
// active of four): the faces' shear solve starts at the lowest bottom
// active interface of the faces, and each face's layer flows, velocities,
// the vertical velocity and the depth are those of the solve over every
// interface, which a wall face with its bottom active layer at the bed
// forces.
TEST(LayerVelocitiesGvc, RaisedBedSolveGivesEveryFaceTheValuesOfTheFullSolve) {
  ScratchDir dir("uvw_raised");
  auto count = [](int i, int) { return i <= 3 ? 3 : 2; };
  auto run = [&](bool from_the_bed) {
    stretched_pass(count);
    const int wall = LIJMAP(2, 3);  // the west face of column 2, on the land
    EXPECT_LT(SUB(wall), 0.5f);
    for (int l = 2; l <= LA; ++l) {
      EXPECT_GT(KGVCU(l), 1) << l;
    }
    if (from_the_bed) KGVCU(wall) = 1;
    EXPECT_EQ(testing::run_with_logs(dir, [] { CALUVWGVC(2, 1); }), 0);
    return take_flow();
  };
  const Flow raised = run(false), full = run(true);
  const int wall = LIJMAP(2, 3);
  for (std::size_t i = 0; i < raised.uhdy.size(); ++i) {
    const int l = 2 + static_cast<int>(i) / KC;
    if (l == wall) continue;
    EXPECT_EQ(raised.uhdy[i], full.uhdy[i]) << "UHDY entry " << i;
    EXPECT_EQ(raised.u[i], full.u[i]) << "U entry " << i;
  }
  EXPECT_EQ(raised.vhdx, full.vhdx);
  EXPECT_EQ(raised.w, full.w);
  EXPECT_EQ(raised.hp, full.hp);
  // The raised bed carries the external flow in the active layers alone.
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k < KGVCU(l); ++k) EXPECT_EQ(UHDY(l, k), 0.0f) << l << " " << k;
  }
}

// Cells whose vertical velocity is switched off (SWVEL 0, as on an open
// boundary), one with all four layers active and one with two, keep W at
// zero at every interface of their active columns, while a cell beside
// them with the switch on carries a vertical velocity.
TEST(LayerVelocitiesGvc, SwitchedOffCellsKeepNoVerticalVelocity) {
  ScratchDir dir("uvw_sww");
  auto count = [](int i, int) { return i <= 3 ? 4 : 2; };
  int off[2] = {};
  stretched_pass(count, [&] {
    off[0] = LIJMAP(2, 3), off[1] = LIJMAP(5, 4);
    for (const int l : off) SWVEL(l) = 0.0f;
  });
  ASSERT_EQ(KGVCP(off[0]), 1);
  ASSERT_EQ(KGVCP(off[1]), 3);
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALUVWGVC(2, 1); }), 0);
  for (const int l : off)
    for (int k = 0; k <= KC; ++k) EXPECT_EQ(W(l, k), 0.0f) << l << " " << k;
  float beside = 0.0f;
  for (int k = 1; k <= KS; ++k) beside = std::max(beside, std::fabs(W(off[0] + 1, k)));
  EXPECT_GT(beside, 0.0f);
}

// A west open boundary on the slope: the boundary face takes the layer
// structure of the face inward, whose layer scale differs, and the new
// depths of the cells on either side of it are the continuity of the final
// advecting means, the boundary face's included.
TEST(LayerVelocitiesGvc, OpenBoundaryFaceEntersTheNewDepth) {
  ScratchDir dir("uvw_open");
  stretched_pass([](int i, int) { return i <= 3 ? 4 : 7 - i; });
  NOBW = 1;
  LOBW.allocate(1);
  LOBW(1) = LIJMAP(2, 3);
  NELW = 0;
  const int le = LOBW(1) + 1;
  ASSERT_NE(GVCSCU(le), GVCSCU(le + 1));
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALUVWGVC(2, 1); }), 0);
  NOBW = 0;
  EXPECT_EQ(UHDY2(le, 2), 0.5f * (UHDY(le, 2) + UHDY1(le, 2)));
  auto sum = [](const RArr2& q, const RArr1& scale, int l) {
    double s = 0.0;
    for (int k = 1; k <= KC; ++k) s += scale(l) * DZC(k) * q(l, k);
    return s;
  };
  for (const int l : {le - 1, le}) {
    const double net = QSUME(l) + sum(UHDY2, GVCSCU, l) - sum(UHDY2, GVCSCU, l + 1) + sum(VHDX2, GVCSCV, l) -
                       sum(VHDX2, GVCSCV, LNCELL(l));
    EXPECT_NEAR(HP(l), H1P(l) + DT * RCELLAREA(l) * net, 1e-6 * H1P(l)) << l;
  }
}

}  // namespace
}  // namespace tamo
