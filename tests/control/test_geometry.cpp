// Layer constants, grid metrics, derived cell and face geometry and the
// initial free-surface coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "input/cellmap.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kPool = {"999999", "9....9", "9....9", "9....9", "999999"};

// The set-up through the free-surface coefficients, as the main program
// runs it (no restart, no generalized layers).
int build(const ScratchDir& dir, const std::vector<std::string>& map, int kc = 1,
          const std::function<void()>& after_sizes = {}) {
  testing::set_cell_map(map, kc);
  static std::function<void()> hook;
  hook = after_sizes;
  return testing::run_with_logs(dir, [] {
    testing::build_grid_through_setbc(hook);
    set_layer_constants();
    set_grid_metrics();
    set_cell_face_geometry();
    set_initial_surface_system();
  });
}

void two_layers(float a, float b) {
  KC = 2;
  KS = 1;
  DZC.allocate(2);
  DZC(1) = a;
  DZC(2) = b;
}

TEST(LayerConstants, TwoLayersOfFourAndSixTenths) {
  testing::reset_grid_controls();
  testing::set_cell_map({"9.9"}, 2);
  two_layers(0.4f, 0.6f);
  CTE1 = 0.4f;
  ScratchDir dir("layers");
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              CELLMAP();
              set_layer_constants();
            }),
            0);
  EXPECT_FLOAT_EQ(DZIC(1), 2.5f);
  EXPECT_NEAR(DZIC(2), 1.6667f, 1e-4f);
  EXPECT_FLOAT_EQ(DZG(1), 0.5f);
  EXPECT_FLOAT_EQ(DZIG(0), 0.0f);
  EXPECT_FLOAT_EQ(DZIG(1), 2.0f);
  EXPECT_FLOAT_EQ(DZIG(2), 0.0f);
  EXPECT_FLOAT_EQ(Z(1), 0.4f);
  EXPECT_FLOAT_EQ(Z(2), 1.0f);
  EXPECT_FLOAT_EQ(ZZ(1), 0.2f);
  EXPECT_FLOAT_EQ(ZZ(2), 0.7f);
  for (int l = 1; l <= LC; ++l) {
    EXPECT_FLOAT_EQ(TURBLEN(l, 1), 0.096f);
    EXPECT_FLOAT_EQ(TURBLEN(l, 0), 0.0f);
    EXPECT_NEAR(TURBLEN(l, 2), 0.0f, 1e-7f);
  }
}

TEST(LayerConstants, CoefficientsOfThreeAndSevenTenthsAndTheProximityForms) {
  for (int izgrid : {0, 1, 3}) {
    testing::reset_grid_controls();
    testing::set_cell_map({"9.9"}, 2);
    two_layers(0.3f, 0.7f);
    CTE1 = 0.4f;
    IZGRID = izgrid;
    IRSTIN = 1;  // a restart leaves the length scale alone
    ScratchDir dir("layers");
    ASSERT_EQ(testing::run_with_logs(dir, [] {
                CELLMAP();
                TURBLEN.fill(7.0f);
                PROXW.allocate(1);
                set_layer_constants();
              }),
              0);
    EXPECT_NEAR(CDZHM(1), 0.21f, 1e-6f);
    EXPECT_NEAR(CDZFL(1), -0.3f, 1e-6f);
    EXPECT_NEAR(CDZFU(1), -0.7f, 1e-6f);
    EXPECT_NEAR(CDZPR(1), 0.105f, 1e-6f);
    EXPECT_NEAR(CDZZM(1), 0.245f, 1e-6f);
    EXPECT_NEAR(DZIGSQ(1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(CDZLB(1), 0.0f);
    EXPECT_NEAR(CDZLB(2), 2.857143f, 1e-5f);
    EXPECT_NEAR(CDZLT(1), 6.666667f, 1e-5f);
    EXPECT_FLOAT_EQ(CDZLT(2), 0.0f);
    EXPECT_NEAR(CDZIU(1), 2.857143f, 1e-5f);
    EXPECT_FLOAT_EQ(ZINTB(1), 0.3f);
    const float expect = izgrid == 1 ? 141.72f : 0.0f;
    EXPECT_NEAR(PROXW(1), expect, 0.01f) << izgrid;
    EXPECT_EQ(TURBLEN(2, 1), 7.0f);
  }
}

// The bed-stress slope weight at every interface uses the bottom layer's
// weight CDZFU(1): (Z - 1) CDZFU(1) DZG, which differs from the interface's
// own CDZFU once the layers are unequal.
TEST(LayerConstants, SlopeWeightOfUnequalLayersUsesTheBottomInterface) {
  testing::reset_grid_controls();
  testing::set_cell_map({"9.9"}, 3);
  KC = 3;
  KS = 2;
  DZC.allocate(3);
  DZC(1) = 0.2f;
  DZC(2) = 0.3f;
  DZC(3) = 0.5f;
  ScratchDir dir("layers");
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              CELLMAP();
              set_layer_constants();
            }),
            0);
  // CDZFU(1) = -0.3/0.5; interface 1 at 0.2 (gap 0.25), interface 2 at 0.5 (gap 0.4).
  EXPECT_NEAR(CDZZM(1), (0.2f - 1.0f) * -0.6f * 0.25f, 1e-6f);
  EXPECT_NEAR(CDZZM(2), (0.5f - 1.0f) * -0.6f * 0.4f, 1e-6f);
}

TEST(LayerConstants, OneLayerRunsTheInterfaceFormulasOnce) {
  testing::reset_grid_controls();
  testing::set_cell_map({"9.9"}, 1);
  ScratchDir dir("layers");
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              CELLMAP();
              set_layer_constants();
            }),
            0);
  EXPECT_FLOAT_EQ(DZG(1), 0.5f);
  EXPECT_FLOAT_EQ(DZIG(1), 2.0f);
  EXPECT_FLOAT_EQ(CDZFL(1), -1.0f);
  EXPECT_FLOAT_EQ(CDZFU(1), 0.0f);
  EXPECT_FLOAT_EQ(CDZHM(1), 0.0f);
  EXPECT_FLOAT_EQ(CDZPR(1), 0.0f);
  EXPECT_FLOAT_EQ(CDZZM(1), 0.0f);
  EXPECT_FLOAT_EQ(CDZLT(1), 0.0f);
  EXPECT_FLOAT_EQ(CDZIU(1), 0.0f);
  EXPECT_FLOAT_EQ(Z(1), 1.0f);
}

TEST(GridMetrics, UniformGridHasNoMetricTermsAndOneSidedFormsSeeTheWidthChange) {
  testing::reset_grid_controls();
  ScratchDir dir("metrics");
  ASSERT_EQ(build(dir, kPool), 0);
  for (int l = 1; l <= LC; ++l) {
    EXPECT_FLOAT_EQ(DYDI(l), 0.0f) << l;
    EXPECT_FLOAT_EQ(DXDJ(l), 0.0f) << l;
  }
  // Cells widening along I: interior cells take the face-width change.
  ASSERT_EQ(build(dir, kPool, 1, [] {
              for (int l = 2; l <= LA; ++l) DYCELL(l) = 100.0f + 20.0f * static_cast<float>(IL(l));
            }),
            0);
  const int mid = LIJMAP(3, 3), west = LIJMAP(2, 3), east = LIJMAP(5, 3);
  EXPECT_FLOAT_EQ(DYDI(mid), DYFACU(mid + 1) - DYFACU(mid));
  EXPECT_FLOAT_EQ(DYDI(mid), 20.0f);
  // The west end has water only to the east: its east face width less its
  // west face width, both from the cells' widths.
  EXPECT_FLOAT_EQ(DYDI(west), DYFACU(west) - DYCELL(west) + 0.5f * 100.0f * 2.0f * 20.0f / 200.0f);
  EXPECT_FLOAT_EQ(DYDI(east), DYCELL(east) + 10.0f - DYFACU(east));
}

TEST(CellGeometry, AreasReciprocalsAndConductances) {
  testing::reset_grid_controls();
  ScratchDir dir("geometry");
  // A corner cell of type 2 at (4,3) in an open pool.
  ASSERT_EQ(build(dir, {"999999", "9....9", "9..2.9", "9....9", "999999"}), 0);
  const int corner = LIJMAP(4, 3), full = LIJMAP(3, 3);
  EXPECT_FLOAT_EQ(CELLAREA(full), 10000.0f);
  EXPECT_FLOAT_EQ(CELLAREA(corner), 5000.0f);
  EXPECT_FLOAT_EQ(RCELLAREA(corner), 2.0f * RCELLAREA(full));
  EXPECT_FLOAT_EQ(HWFACU(full), 50.0f);
  EXPECT_FLOAT_EQ(HWFACU1(full), 50.0f);
  EXPECT_FLOAT_EQ(GFACU(full), (0.5f / G) * 100.0f);
  EXPECT_FLOAT_EQ(AREAU(full), 10000.0f);
  EXPECT_FLOAT_EQ(RAREAV(full), 1e-4f);
  EXPECT_FLOAT_EQ(FCONDU(full), 2.0f);  // static depth 2 m, width over distance 1
  EXPECT_FLOAT_EQ(GCONDU(full), 1.0f);
  // The cell east of a corner of type 2 has a closed west face.
  EXPECT_EQ(SUB(corner + 1), 0.0f);
  EXPECT_FLOAT_EQ(FCONDU(corner + 1), 0.0f);
  EXPECT_FLOAT_EQ(GCONDU(corner + 1), 0.0f);
}

// The free-surface matrix of a uniform grid is symmetric, and its centre
// coefficient is one minus the sum of the neighbour coefficients.
TEST(SurfaceSystem, UniformGridGivesASymmetricSystem) {
  testing::reset_grid_controls();
  ScratchDir dir("surface");
  DT = 10.0f;
  ASSERT_EQ(build(dir, kPool), 0);
  const float c = G * DT * DT * 2.0f / 10000.0f;  // G DT**2 H / area, unit width over distance
  for (int l = 2; l <= LA; ++l) {
    EXPECT_FLOAT_EQ(CC(l), 1.0f - CS(l) - CW(l) - CE(l) - CN(l));
    EXPECT_FLOAT_EQ(CCI(l), 1.0f / CC(l));
    EXPECT_FLOAT_EQ(CGCC(l), 1.0f - CGCS(l) - CGCW(l) - CGCE(l) - CGCN(l));
    EXPECT_FLOAT_EQ(CGCN(l), 0.25f * CN(l));
    if (SUB(l + 1) > 0.5f) EXPECT_FLOAT_EQ(CE(l), CW(l + 1));
    if (SVB(LNCELL(l)) > 0.5f) EXPECT_FLOAT_EQ(CN(l), CS(LNCELL(l)));
    for (float k : {CS(l), CW(l), CE(l), CN(l)}) EXPECT_TRUE(k == 0.0f || std::fabs(k + c) < 1e-6f) << k;
  }
  // Interior cell: four open faces.
  EXPECT_FLOAT_EQ(CC(LIJMAP(3, 3)), 1.0f + 4.0f * c);
  // The compact tables hold the coefficients over the centre coefficient.
  for (int n = 1; n <= NRED; ++n) {
    const int l = LRED(n);
    EXPECT_FLOAT_EQ(CER(n), CE(l) * CCI(l));
    EXPECT_FLOAT_EQ(CGNR(n), CGCN(l) * CGCCI(l));
  }
  for (int m = 1; m <= NBLACK; ++m) EXPECT_FLOAT_EQ(CSB(m), CS(LBLACK(m)) * CCI(LBLACK(m)));
}

void west_entry(int i, int j, int flag) {
  NELW = 1;
  for (IArr1* a : {&ICOLELW, &JROWELW, &IELW}) a->allocate(1);
  ICOLELW(1) = i;
  JROWELW(1) = j;
  IELW(1) = flag;
}

TEST(SurfaceSystem, PrescribedElevationCellsAndTheBoundaryCut) {
  for (int flag : {0, 1}) {
    testing::reset_grid_controls();
    ScratchDir dir("surface");
    west_entry(2, 3, flag);
    ASSERT_EQ(build(dir, kPool), 0);
    const int l = LIJMAP(2, 3);
    EXPECT_FLOAT_EQ(CC(l), 1.0f);
    EXPECT_FLOAT_EQ(CS(l) + CW(l) + CE(l) + CN(l), 0.0f);
    const bool red = ISRED(l) == 1;
    const float cut = red ? CER(IREDOF(l)) + CGER(IREDOF(l)) : CEB(IBLKOF(l)) + CGEB(IBLKOF(l));
    EXPECT_FLOAT_EQ(cut, 0.0f);  // zero either way: the cell's coefficients are zero
    // The interior neighbour keeps its link to the boundary cell.
    EXPECT_LT(CW(l + 1), 0.0f);
  }
}

TEST(SurfaceSystem, AlternativeWettingLeavesOnlyTheNeighbourTerms) {
  testing::reset_grid_controls();
  ScratchDir dir("surface");
  IWDALT = 1;
  west_entry(2, 3, 1);
  ASSERT_EQ(build(dir, kPool), 0);
  const int mid = LIJMAP(3, 3);
  EXPECT_FLOAT_EQ(CC(mid), -(CS(mid) + CW(mid) + CE(mid) + CN(mid)));
  EXPECT_FLOAT_EQ(CC(LIJMAP(2, 3)), 1.0f);
}

TEST(SurfaceSystem, SolverNineKeepsTheDefaults) {
  testing::reset_grid_controls();
  ScratchDir dir("surface");
  ISOLVER = 9;
  ASSERT_EQ(build(dir, kPool), 0);
  for (int l = 2; l <= LA; ++l) {
    EXPECT_EQ(CC(l), 1.0f);
    EXPECT_EQ(CGCC(l), 1.0f);
    EXPECT_EQ(CS(l) + CW(l) + CE(l) + CN(l), 0.0f);
  }
}

TEST(SurfaceSystem, TransportOnlyStartIsANormalisedLaplacian) {
  testing::reset_grid_controls();
  ScratchDir dir("surface");
  IRESTRAN = 1;
  west_entry(2, 3, 2);
  ASSERT_EQ(build(dir, kPool), 0);
  const int b = LIJMAP(2, 3), m = b + 1, mid = LIJMAP(4, 3);
  EXPECT_FLOAT_EQ(CC(b), 0.0f);
  // Interior cell: CC = -1/(sum of four conductances of 2).
  EXPECT_FLOAT_EQ(CC(mid), -1.0f / 8.0f);
  EXPECT_FLOAT_EQ(CN(mid), 2.0f * CC(mid));
  // The boundary cell's neighbour is rebuilt without its link to it.
  EXPECT_FLOAT_EQ(CW(m), 0.0f);
  EXPECT_FLOAT_EQ(CC(m), -1.0f / 6.0f);
  EXPECT_FLOAT_EQ(CE(m), 2.0f * CC(m));
  // A single closed cell: every face closed, the divisor taken as 1.
  testing::reset_grid_controls();
  IRESTRAN = 1;
  ASSERT_EQ(build(dir, {"999", "9.9", "999"}), 0);
  EXPECT_FLOAT_EQ(CC(2), -1.0f);
  EXPECT_FLOAT_EQ(CS(2) + CW(2) + CE(2) + CN(2), 0.0f);
}

}  // namespace
}  // namespace tamo
