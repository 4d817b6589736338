// The free-surface step with wetting and drying and sub-grid channel links,
// run on small basins set in the model state: a lake with an island stays
// at rest, a beach follows the tide, two basins joined by a link exchange
// water and keep it, an isolated cell is drained with its salt kept, and
// the step gives the same bits on one thread and on four.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "internal/internal.hpp"
#include "support/flow_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

void dry_step() {
  N = N + 1;
  TIMESEC = static_cast<double>(N) * DT;
  CALPUV2TDRY();
}

// Still water at level eta over cells below it; a cell whose bed stands
// above eta holds the given thin film.
void set_still_water(float eta, float film) {
  set_surface([&](int L) { return std::max(eta, BELV(L) + film); });
}

class WetDrySurface : public SurfaceTest {
 protected:
  void fresh_log() {
    io::close(8, io::CloseMode::Delete);
    io::open(8, "TAMOLOG.OUT");
  }
};

// A 10 x 10 lake 2 m deep around a 2 x 2 island whose bed stands 1 m above
// the surface under a 4.5 cm film. Each step closes the island in its first
// pass and solves once more (" NCORDRY =    1"); the lake stays level to
// 1e-6 m and no face moves water.
TEST_F(WetDrySurface, LakeWithAnIslandStaysAtRest) {
  for (int option : {1, 99}) {
    SCOPED_TRACE(option);
    build_island_lake(option);
    const int steps = 20;
    for (int n = 0; n < steps; ++n) dry_step();
    for (int L = 2; L <= LA; ++L) {
      if (BELV(L) > 0.0f) {
        EXPECT_EQ(IDRY(L), 1);
        EXPECT_EQ(SUB(L) + SUB(L + 1) + SVB(L) + SVB(LNCELL(L)), 0.0f);
        continue;
      }
      EXPECT_NEAR(elevation(L), 0.0f, 1e-6f) << IL(L) << "," << JL(L);
      // Flows within the tolerance of the solve: below 1e-6 m2/s.
      EXPECT_LT(std::fabs(UHE(L)), 1e-6f);
      EXPECT_LT(std::fabs(VHE(L)), 1e-6f);
    }
    const std::string log = flushed_run_log(dir_);
    EXPECT_EQ(occurrences(log, " NCORDRY ="), steps);
    EXPECT_EQ(occurrences(log, " NCORDRY =    1"), steps);
    fresh_log();
  }
}

// The number of passes of a step at rest: none beyond the first when no cell
// is at or below the drying depth; one more when a cell holds exactly the
// drying depth (it counts as dry and its faces close).
TEST_F(WetDrySurface, PassCountFollowsTheCellsAtTheDryingDepth) {
  struct Case {
    const char* name;
    float pit_bed;  // bed of cell (4, 4) (m), the rest -2 m
    int ncordry;
    int dry;
  };
  const Case cases[] = {
      {"no cell dry", -2.0f, 0, 0},
      {"one cell exactly at the drying depth", -0.05f, 1, 1},
      {"one cell above the surface", 0.3f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSpec s;
    s.map = ringed_map(6, 6);
    s.dx = 100.0f;
    s.dt = 10.0f;
    s.bed_at = [&c](int i, int j) { return i == 4 && j == 4 ? c.pit_bed : -2.0f; };
    build_wet_dry_basin(s);
    wet_dry_controls(1, 0.05f);
    set_still_water(0.0f, 0.04f);
    dry_step();
    int dry = 0;
    for (int L = 2; L <= LA; ++L) dry += IDRY(L);
    EXPECT_EQ(dry, c.dry);
    const std::string log = flushed_run_log(dir_);
    EXPECT_NE(log.find(" NCORDRY =    " + std::to_string(c.ncordry)), std::string::npos) << log;
    // Every dry cell is dry in the count of wet cells and its change log
    // gets a line only when the count changed.
    EXPECT_EQ(LWETCNT, LA - 1);
    fresh_log();
  }
}

// Rewetting passes in a closed channel: a dry cell 2 cm deep, fed from a
// deep neighbour on its west 1 cm higher, rises: it reopens only its west
// face and counts as wet; its east neighbour, a 4 cm film on a bank, falls
// and keeps its faces closed. One repeated pass.
TEST_F(WetDrySurface, RisingDryCellReopensOnlyTheFaceItIsFedThrough) {
  build_fed_dry_cell();
  dry_step();
  const int l = LIJMAP(5, 2), le = LIJMAP(6, 2);
  EXPECT_GT(HP(l), H1P(l));
  EXPECT_LE(HP(l), HDRYTH);
  EXPECT_EQ(SUB(l), 1.0f);
  EXPECT_EQ(SUB(le), 0.0f);
  EXPECT_EQ(IDRY(l), 0);
  EXPECT_EQ(IDRY(le), 1);
  EXPECT_EQ(SUB(le + 1) + SVB(le) + SVB(LNCELL(le)), 0.0f);
  EXPECT_NE(flushed_run_log(dir_).find(" NCORDRY =    1"), std::string::npos);
}

// Which links carry flow in a step, and their factors: a link is active
// when the higher of its two surfaces stands over more than the drying
// depth; equal levels, or a higher side at the drying depth, leave it
// inactive and the system as it was; a type-2 link drawing from a shallow
// host takes at most the host's depth.
TEST_F(WetDrySurface, LinkIsActiveOnlyFromAWetHigherSide) {
  struct Case {
    const char* name;
    int type;
    float host_bed, host_depth, partner_bed, partner_depth;
    int active;
    float link_depth;  // expected depth of an active link (m)
  };
  const float len = 100.0f, half = 50.0f, width = 100.0f;
  const Case cases[] = {
      {"equal levels", 1, -2.0f, 2.0f, -3.0f, 3.0f, 0, 0.0f},
      {"host higher and wet", 1, -2.0f, 2.2f, -3.0f, 3.0f, 1, (len * 2.2f + half * 3.0f) / (len + half)},
      {"host higher at the drying depth", 1, 0.5f, 0.05f, -3.0f, 3.0f, 0, 0.0f},
      {"partner higher and wet", 2, -2.0f, 2.0f, -3.0f, 3.2f, 1, (len * 2.0f + half * 3.2f) / (len + half)},
      {"type 2 from a shallow host", 2, -0.5f, 0.7f, -6.0f, 6.0f, 1, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSpec s;
    s.map = closed_channel(4);
    s.dx = 100.0f;
    build_wet_dry_basin(s);
    wet_dry_controls(0, 0.05f);
    one_link(c.type, 2, 2, 5, 2, len, 0.0f, 1.0f);
    const int lh = LCHNH(1), lp = c.type == 1 ? LCHNU(1) : LCHNV(1);
    BELV(lh) = c.host_bed;
    BELV(lp) = c.partner_bed;
    HP(lh) = H1P(lh) = c.host_depth;
    HP(lp) = H1P(lp) = c.partner_depth;
    for (int l : {lh, lp}) P1(l) = G * (H1P(l) + BELV(l));
    CC.fill(1.0f);
    FP.fill(0.0f);
    RArr1 q0(1);
    IArr1 act(1);
    int nact = -1;
    CAL2GRIDQ(q0, q0, act, 1.0f, 0.0f, 10.0f, nact);
    EXPECT_EQ(act(1), c.active);
    EXPECT_EQ(nact, c.active);
    if (c.active) {
      EXPECT_NEAR(CCCCHV(1), c.link_depth * 10.0f * width / (len + half), 1e-3f);
      EXPECT_FLOAT_EQ(CC(lh), 1.0f + CCCCHUV(1));
      EXPECT_FLOAT_EQ(FP(lh), -FP(lp));
    } else {
      EXPECT_EQ(CCCCHU(1) + CCCCHV(1) + CCCCHUV(1), 0.0f);
      EXPECT_EQ(CC(lh), 1.0f);
      EXPECT_EQ(FP(lh), 0.0f);
      EXPECT_EQ(FP(lp), 0.0f);
    }
    EXPECT_NE(flushed_run_log(dir_).find(" N, # ACTIVE 2 GRID FLOWS = "), std::string::npos);
  }
}

// A beach of 80 cells of 50 m whose bed rises from 4 m below to 2 m above
// the mean level, under a 1 m tide of 12.42 h at its deep end, over two
// cycles: the last wet cell stays within two and a half cells (15 cm of
// bed) of where the bed meets the tide level, the volume of the beach
// follows the flow through its seaward face to 1e-6, no depth goes negative
// and no closed face carries water. (On the ebb a pool a cell or two above
// the sea is kept behind a cell that has dried, whose closed faces hold it;
// on the flood the front lags by as much.)
TEST_F(WetDrySurface, BeachFollowsTheTide) {
  const float period = kBeachTidePeriod;
  for (int option : {1, 99}) {
    SCOPED_TRACE(option);
    const int n = kBeachColumns;
    build_tidal_beach(option);
    const int l3 = LIJMAP(3, 2);
    auto beach_volume = [&] {
      double v = 0.0;
      for (int L = l3; L <= LA; ++L) v += static_cast<double>(CELLAREA(L)) * HP(L);
      return v;
    };
    const double v0 = beach_volume();
    double inflow = 0.0;
    const int steps = static_cast<int>(2.0f * period / DT);
    double worst_shore = 0.0;
    for (int k = 0; k < steps; ++k) {
      dry_step();
      // The one-layer velocity the layer step would leave, for the bottom
      // friction of the next step.
      for (int L = 2; L <= LA; ++L) U(L, 1) = UHE(L) * RHU(L);
      inflow += static_cast<double>(DT) * 0.5 * (UHDYE(l3) + UHDY1E(l3));
      for (int L = 2; L <= LA; ++L) {
        if (SUB(L) == 0.0f) {
          ASSERT_EQ(UHDYE(L), 0.0f) << "step " << N << " face " << IL(L);
        }
      }
      if (N % 20 != 0) continue;
      const float eta = elevation(2);
      int last_wet = 2;
      for (int L = l3; L <= LA && HP(L) > HDRYTH; ++L) last_wet = IL(L);
      const double shore = beach_shore(eta);
      if (shore < 3.0 || shore > n + 1) continue;
      worst_shore = std::max(worst_shore, std::fabs(last_wet - shore));
    }
    EXPECT_LE(worst_shore, 2.5);
    EXPECT_NEAR(beach_volume() - v0, inflow, 1e-6 * v0);
    EXPECT_EQ(flushed_run_log(dir_).find("NEG DEPTH"), std::string::npos);
    fresh_log();
  }
}

// Two closed basins of four cells joined only by one link, their levels
// 0.5 m apart: the link carries water from the higher to the lower until
// the levels meet, and the water of both together is kept to 1e-6.
TEST_F(WetDrySurface, LinkedBasinsShareTheirWaterAndKeepIt) {
  // The implicit link (weight 1) damps the exchange within a few periods;
  // the centred one (0.5) only through the link friction.
  struct Case {
    int type;
    float weight;
    double left;  // largest part of the difference left after 4 hours
  };
  for (const Case& c : {Case{1, 1.0f, 0.01}, Case{1, 0.5f, 0.1}, Case{2, 1.0f, 0.01},
                        Case{2, 0.5f, 0.1}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.weight));
    SurfaceSpec s;
    s.map = {"99999999999", "9....9....9", "99999999999"};
    s.dx = 100.0f;
    s.dt = 10.0f;
    s.depth = 10.0f;
    s.bed = -10.0f;
    build_wet_dry_basin(s);
    wet_dry_controls(0, 0.05f);
    one_link(c.type, 3, 2, 8, 2, 100.0f, 0.5f, c.weight);
    set_surface([](int L) { return IL(L) < 6 ? 0.25f : -0.25f; });
    const double v0 = basin_volume();
    double late = 0.0;  // largest level difference of the last 100 steps (m)
    for (int k = 0; k < 1500; ++k) {
      dry_step();
      if (k >= 1400)
        late = std::max(late, double(std::fabs(elevation(LIJMAP(2, 2)) - elevation(LIJMAP(10, 2)))));
    }
    EXPECT_NEAR(basin_volume(), v0, 1e-6 * v0);
    EXPECT_LT(late, c.left * 0.5);
    const std::string log = flushed_run_log(dir_);
    EXPECT_NE(log.find(" N, # ACTIVE 2 GRID FLOWS =        1       1"), std::string::npos);
    EXPECT_NE(log.find(" NCORDRY =    0"), std::string::npos);
    EXPECT_FALSE(dir_.read("MODCHAN.OUT").empty());
    fresh_log();
  }
}

// A single water cell walled in on all four faces, its bed 0.5 m above the
// datum under 0.5 m of water of salinity 10, with the drain after three
// closed steps: on its fourth step it is drained to 0.9 of the drying
// depth, the lost volume booked, its salt concentrated by the depth ratio
// in every layer, and the " QDW " line written.
TEST_F(WetDrySurface, IsolatedCellIsDrainedOnItsFourthClosedStep) {
  SurfaceSpec s;
  s.map = {"9999999", "9.9...9", "9999999"};
  s.dx = 100.0f;
  s.dt = 10.0f;
  s.kc = 2;
  s.bed_at = [](int i, int) { return i == 2 ? 0.5f : -2.0f; };
  build_wet_dry_basin(s);
  wet_dry_controls(1, 0.05f);
  IDRYOPT = -3;
  NFCLOSED.allocate(LC);
  DRYLOSSV.allocate(LC);
  set_surface([](int L) { return IL(L) == 2 ? 1.0f : 0.0f; });
  const int l = LIJMAP(2, 2);
  for (int K = 1; K <= KC; ++K) SAL(l, K) = 10.0f;
  for (int k = 1; k <= 3; ++k) {
    dry_step();
    EXPECT_EQ(HP(l), 0.5f) << k;
    EXPECT_EQ(NFCLOSED(l), k);
  }
  dry_step();
  const float h = 0.9f * 0.05f;
  EXPECT_FLOAT_EQ(HP(l), h);
  for (int K = 1; K <= KC; ++K) EXPECT_NEAR(SAL(l, K), 10.0f * 0.5f / h, 1e-3f);
  EXPECT_NEAR(DRYLOSSV(l), CELLAREA(l) * (0.5f - h), 1e-2f);
  EXPECT_NEAR(QDRYLOSS(l), CELLAREA(l) * (0.5f - h) / 10.0f, 1e-3f);
  EXPECT_EQ(NFCLOSED(l), 0);
  EXPECT_NE(flushed_run_log(dir_).find(" QDW      2     2"), std::string::npos);
  dry_step();
  EXPECT_EQ(QDRYLOSS(l), 0.0f);
}

// A sloping 70 x 70 basin whose shallow fifth dries while its surface
// sways: the step gives the same bits on one thread and on four.
TEST_F(WetDrySurface, DryingStepIsFreeOfTheThreadCount) {
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    SurfaceSpec s;
    s.map = threading_basin();
    s.dx = 100.0f;
    s.dt = 20.0f;
    s.bed_at = [](int i, int) { return -2.0f + 2.3f * static_cast<float>(i - 2) / 69.0f; };
    build_wet_dry_basin(s);
    wet_dry_controls(1, 0.05f);
    set_still_water(0.0f, 0.04f);
    for (int L = 2; L <= LA; ++L)
      if (HP(L) > 0.1f) {
        HP(L) = H1P(L) = HP(L) + threading_mode(L);
        P(L) = P1(L) = G * (HP(L) + BELV(L));
      }
    for (int k = 0; k < 3; ++k) dry_step();
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L)
      for (float v : {HP(L), UHDYE(L), VHDXE(L), SUB(L), SVB(L), HU(L), RHP(L)}) out.push_back(v);
    return out;
  });
}

// The drained volume stays out through the layer step: the drained cell of
// two layers keeps 0.9 of the drying depth after the layer velocities
// recompute its depth by continuity (to rounding), in the step it is
// drained and after.
TEST(WetDryLayers, DrainedCellKeepsItsDepthThroughTheLayerStep) {
  ScratchDir dir("drainuvw");
  float after_drain = 0.0f, next = 0.0f, salt = 0.0f;
  ASSERT_EQ(run_with_logs(dir,
                          [&] {
                            flow_basin({"9999999", "9.9...9", "9999999"}, 2, [] { IWETDRY = 1; });
                            const int l = LIJMAP(2, 2);
                            BELV(l) = 0.5f;
                            HP(l) = H1P(l) = H2P(l) = 0.5f;
                            P(l) = P1(l) = G * (HP(l) + BELV(l));
                            for (int K = 1; K <= KC; ++K) SAL(l, K) = 10.0f;
                            surface_step_on_flow_basin();
                            IWETDRY = 1;
                            HDRYTH = HWETTH = 0.05f;
                            IDRYOPT = -3;
                            NFCLOSED.allocate(LC);
                            DRYLOSSV.allocate(LC);
                            QDRYLOSS.allocate(LC);
                            N = 0;
                            for (int k = 1; k <= 5; ++k) {
                              N = k;
                              CALPUV2TDRY();
                              CALUVW(2, 1);
                              if (k == 4) after_drain = HP(l);
                            }
                            next = HP(l);
                            salt = SAL(l, 1);
                          }),
            0);
  EXPECT_NEAR(after_drain, 0.9f * 0.05f, 1e-6f);
  EXPECT_NEAR(next, 0.9f * 0.05f, 1e-6f);
  EXPECT_NEAR(salt, 10.0f * 0.5f / (0.9f * 0.05f), 1e-3f);
}

// The layer step moves the link volume as the surface step did: two basins
// of two layers joined by a link, levels 0.5 m apart, weights 1 and 0.5:
// the depths the layer velocities recompute by continuity equal the
// surface step's to rounding, step after step.
TEST(WetDryLayers, LayerStepMovesTheLinkVolumeOfTheSurfaceStep) {
  for (float weight : {1.0f, 0.5f}) {
    SCOPED_TRACE(weight);
    ScratchDir dir("linkuvw");
    float worst = 0.0f;
    ASSERT_EQ(run_with_logs(dir,
                            [&] {
                              flow_basin({"99999999999", "9....9....9", "99999999999"}, 2);
                              surface_step_on_flow_basin();
                              one_link(1, 3, 2, 8, 2, 100.0f, 0.5f, weight);
                              IMDCHAN = 1;
                              set_surface([](int L) { return IL(L) < 6 ? 0.25f : -0.25f; });
                              for (int k = 1; k <= 20; ++k) {
                                N = k;
                                CALPUV2TDRY();
                                std::vector<float> solved(HP.ptr(2), HP.ptr(2) + (LA - 1));
                                // The driver's shift of the layer levels.
                                for (int K = 1; K <= KC; ++K)
                                  for (int L = 1; L <= LC; ++L) {
                                    UHDY1(L, K) = UHDY(L, K);
                                    VHDX1(L, K) = VHDX(L, K);
                                    U1(L, K) = U(L, K);
                                    V1(L, K) = V(L, K);
                                    W1(L, K) = W(L, K);
                                  }
                                CALUVW(2, 1);
                                for (int L = 2; L <= LA; ++L)
                                  worst = std::max(worst, std::fabs(HP(L) - solved[L - 2]));
                              }
                            }),
              0);
    EXPECT_LT(worst, 1e-5f);
  }
}

}  // namespace
}  // namespace tamo::testing
