// The three-level free-surface pass with wetting and drying and sub-grid
// channel links, on basins set in the model state, the test playing the
// driver: a lake with an island stays at rest, a beach follows the tide and
// the two-level step, two basins joined by a link keep their volume, the
// drying and link rules at their thresholds, negative depths reported or
// fatal, and the same bits on one thread and on four.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "drivers/pass_pieces.hpp"
#include "external/step_stages.hpp"
#include "internal/internal.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

using external_detail::last_call_passes;

void pass(int istl) { three_level_pass(istl, CALPUVDRY); }

// The passes of a run with a correction pass after every third leapfrog
// pass.
int istl_of_call(int k) { return k % 4 == 3 ? 2 : 3; }

float open_faces(int L) { return SUB(L) + SUB(L + 1) + SVB(L) + SVB(LNCELL(L)); }

using ThreeLevelWetDry = SurfaceTest;

// A 10 x 10 lake 2 m deep around a 2 x 2 island whose bed stands 1 m above
// the surface under a 4.5 cm film, through leapfrog and correction passes:
// every call closes the island in its first solve and solves once more;
// the lake stays level to 1e-6 m, no face moves water, and the island's
// faces are closed after every call.
TEST_F(ThreeLevelWetDry, LakeWithAnIslandStaysAtRest) {
  build_island_lake(1);
  for (int k = 0; k < 24; ++k) {
    pass(istl_of_call(k));
    ASSERT_EQ(last_call_passes(), 2) << "call " << k;
    for (int L = 2; L <= LA; ++L) {
      if (BELV(L) > 0.0f) {
        ASSERT_EQ(IDRY(L), 1);
        ASSERT_EQ(open_faces(L), 0.0f);
        continue;
      }
      ASSERT_EQ(IDRY(L), 0);
      ASSERT_NEAR(elevation(L), 0.0f, 1e-6f) << IL(L) << "," << JL(L);
      ASSERT_LT(std::fabs(UHE(L)), 1e-6f);
      ASSERT_LT(std::fabs(VHE(L)), 1e-6f);
    }
  }
  EXPECT_TRUE(std::filesystem::exists("DRYWET.LOG"));
  EXPECT_EQ(std::filesystem::file_size("DRYWET.LOG"), 0u);
}

// The beach of the two-level tests (80 cells of 50 m, bed from 4 m below to
// 2 m above the mean level, a 1 m tide of 12.42 h at its deep end), a
// cycle of leapfrog passes with a correction pass every third step. In
// every pass the beach volume changes by the flow through its seaward face
// (to 1e-6 of the volume); the last wet cell stays within two and a half
// cells of where the bed meets the tide level, and within four of the
// two-level step's (on the ebb each keeps a pool of a cell or two behind a
// dried cell, the two on either side of the shore line); no closed face
// carries water, no depth goes negative.
TEST_F(ThreeLevelWetDry, BeachFollowsTheTideAndTheTwoLevelStep) {
  const int l3 = 3;  // the first beach cell (the boundary cell is L = 2)
  auto beach_volume = [&](const RArr1& h) {
    double v = 0.0;
    for (int L = l3; L <= LA; ++L) v += static_cast<double>(CELLAREA(L)) * h(L);
    return v;
  };
  auto last_wet = [&] {
    int last = 2;
    for (int L = l3; L <= LA && HP(L) > HDRYTH; ++L) last = IL(L);
    return last;
  };
  const int steps = static_cast<int>(kBeachTidePeriod / 30.0f);

  // The two-level step's shoreline every 20 steps.
  build_tidal_beach(1);
  I2TLMODE = 1;
  std::vector<int> two_level;
  for (int k = 1; k <= steps; ++k) {
    N = k;
    TIMESEC = static_cast<double>(N) * DT;
    CALPUV2TDRY();
    for (int L = 2; L <= LA; ++L) U(L, 1) = UHE(L) * RHU(L);
    if (k % 20 == 0) two_level.push_back(last_wet());
  }

  build_tidal_beach(1);
  I2TLMODE = 0;
  double v0 = beach_volume(HP), worst_balance = 0.0, worst_shore = 0.0;
  int worst_lag = 0;
  for (int k = 0; N < steps; ++k) {
    const int istl = istl_of_call(k);
    pass(istl);
    for (int L = 2; L <= LA; ++L) U(L, 1) = UHE(L) * RHU(L);
    const bool three = istl == 3;
    const double inflow =
        (three ? DT2 : DT) * 0.5 * (UHDYE(l3) + (three ? UHDY2E(l3) : UHDY1E(l3)));
    worst_balance = std::max(worst_balance, std::fabs(beach_volume(HP) - beach_volume(three ? H2P : H1P) - inflow));
    for (int L = 2; L <= LA; ++L)
      if (SUB(L) == 0.0f) ASSERT_EQ(UHDYE(L), 0.0f) << "step " << N << " face " << IL(L);
    if (!three || N % 20 != 0) continue;
    const float eta = elevation(2);
    const double shore = beach_shore(eta);
    if (shore >= 3.0 && shore <= kBeachColumns + 1) worst_shore = std::max(worst_shore, std::fabs(last_wet() - shore));
    worst_lag = std::max(worst_lag, std::abs(last_wet() - two_level[static_cast<std::size_t>(N / 20 - 1)]));
  }
  EXPECT_LE(worst_balance, 1e-6 * v0);
  EXPECT_LE(worst_shore, 2.5);
  EXPECT_LE(worst_lag, 4);
  EXPECT_EQ(flushed_run_log(dir_).find("NEG DEPTH"), std::string::npos);
}

// Two closed basins of 100 m cells joined by one link from the deeper
// corner of the west basin (host) to the east basin (channel cell), the
// west surface 30 cm higher: with and without drying passes the water
// runs through the link towards the east basin, the levels approach each
// other, and the total volume stays within 1e-6. Without drying no
// drying log is written and every call solves once.
TEST_F(ThreeLevelWetDry, TwoBasinsJoinedByALinkKeepTheirVolume) {
  for (int iwetdry : {0, 1}) {
    SCOPED_TRACE(iwetdry);
    std::filesystem::remove("DRYWET.LOG");
    build_linked_basins(iwetdry);
    const double v0 = basin_volume();
    const int lh = LCHNH(1), lch = LCHNU(1);
    double worst = 0.0;
    for (int k = 0; k < 40; ++k) {
      pass(istl_of_call(k));
      worst = std::max(worst, std::fabs(basin_volume() - v0));
      if (iwetdry == 0) ASSERT_EQ(last_call_passes(), 1);
      if (k > 0) continue;
      EXPECT_LT(QCHNU(1), 0.0f);  // from the host into the channel cell
      EXPECT_LT(elevation(lh), 0.3f);
      EXPECT_GT(elevation(lch), 0.0f);
    }
    EXPECT_LE(worst, 1e-6 * v0);
    EXPECT_EQ(std::filesystem::exists("DRYWET.LOG"), iwetdry > 0);
  }
}

// The drying test at its threshold and what a dry cell's faces carry, on a
// lake of 100 m cells 2 m deep at rest with one bank cell (5, 3):
// - a bank at exactly the drying depth dries (its four faces closed, a
//   second solve); 1 mm deeper it stays wet in one solve;
// - a prescribed boundary cell at the drying depth dries like any other;
// - a bank cell fed through its west face by an old flow of 1 m3/s dries,
//   its faces carry no new flow, and its depth still rises by the old half
//   of the inflow over the pass.
TEST_F(ThreeLevelWetDry, DryingAtTheThresholdAndTheFacesOfADryCell) {
  const float hd = 0.0625f;  // exact in binary, as the depths below
  struct Case {
    const char* name;
    float bank_depth;
    bool boundary;
    float inflow;  // old flow into the bank cell through its west face (m3/s)
    int dry, passes;
  };
  const Case cases[] = {
      {"exactly the drying depth", hd, false, 0.0f, 1, 2},
      {"a millimetre deeper", hd + 0.001f, false, 0.0f, 0, 1},
      {"a prescribed boundary cell at the drying depth", hd, true, 0.0f, 1, 2},
      {"fed by an old flow", 0.015625f, false, 1.0f, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSpec s;
    s.map = ringed_map(6, 5);
    s.dx = 100.0f;
    s.dt = 10.0f;
    s.bed_at = [&c](int i, int j) { return i == 5 && j == 3 ? -c.bank_depth : -2.0f; };
    if (c.boundary) {
      BoundaryCell b;
      b.i = 5;
      b.j = 3;
      s.west = {b};
    }
    build_wet_dry_basin(s);
    wet_dry_controls(1, hd);
    set_surface([](int) { return 0.0f; });
    const int l = LIJMAP(5, 3);
    UHDY1E(l) = c.inflow;
    UHDY1E(l - 1) = c.inflow;  // the same flow leaves the deep cell to its west
    pass(3);
    EXPECT_EQ(IDRY(l), c.dry);
    EXPECT_EQ(last_call_passes(), c.passes);
    EXPECT_EQ(open_faces(l), c.dry ? 0.0f : 4.0f);
    if (c.dry) {
      EXPECT_EQ(UHDYE(l), 0.0f);
      EXPECT_EQ(UHDYE(l + 1), 0.0f);
      EXPECT_EQ(VHDXE(l), 0.0f);
      EXPECT_EQ(VHDXE(LNCELL(l)), 0.0f);
    }
    if (c.inflow > 0.0f) EXPECT_FLOAT_EQ(HP(l), c.bank_depth + DT2 * RCELLAREA(l) * 0.5f * c.inflow);
    for (int L = 2; L <= LA; ++L)
      if (L != l) EXPECT_EQ(IDRY(L), 0);
  }
}

// A face the previous call closed enters this call's explicit transport
// with its old flow alone and no buoyancy force, under a surface slope and
// a density gradient, and is open for this call's solve.
TEST_F(ThreeLevelWetDry, AFaceClosedByThePreviousCallTakesItsOldFlowAlone) {
  SurfaceSpec s;
  s.map = closed_channel(6);
  s.dx = 100.0f;
  s.dt = 10.0f;
  s.kc = 2;
  build_wet_dry_basin(s);
  wet_dry_controls(1, 0.05f);
  set_surface([](int L) { return 0.01f * static_cast<float>(IL(L)); });
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) BUOY(L, K) = 0.001f * static_cast<float>(IL(L));
  const int f = LIJMAP(4, 2);
  for (int L = 2; L <= LC; ++L) UHDY1E(L) = 0.5f;
  SUB(f) = 0.0f;
  HWFACU1(f) = 0.0f;
  BAROEXU.fill(0.0f);
  pass(3);
  EXPECT_EQ(FBUOYU(f), 0.0f);
  EXPECT_NE(FBUOYU(f + 1), 0.0f);
  EXPECT_EQ(FUHDYE(f), RFRICU(f) * 0.5f);
  EXPECT_NE(FUHDYE(f + 1), RFRICU(f + 1) * 0.5f);
  EXPECT_EQ(SUB(f), 1.0f);
  EXPECT_NE(UHDYE(f), FUHDYE(f));  // the solve's surface gradient acts on it
  BSC = 0.0f;
}

// The link terms of a pass at their thresholds, on prepared fields: a
// type-1 link from the host (2, 2) to the channel cell (5, 2) of a closed
// channel of 100 m cells, a pass of 20 s, drying depth 0.05 m, wetting
// depth 0.1 m, drag 0.1 and an old flow of 2 m3/s.
TEST_F(ThreeLevelWetDry, LinkTermsOpenOnlyFromAWetUpstreamCell) {
  const float hd = 0.05f, hw = 0.1f, delt = 20.0f, cd = 0.1f;
  const float len = 100.0f, half = 50.0f, wid = 100.0f;
  struct Case {
    const char* name;
    int type;
    float p_host, p_chan;      // surface potentials as the pass begins (m2/s2)
    float h_host, h_chan;      // old depths (m)
    int dry_host, dry_chan;    // dry flags
    float qt;                  // old flow (m3/s)
    bool open;
    float hmin;                // the depth the conveyance is taken above
  };
  const Case cases[] = {
      {"equal potentials", 1, 1.0f, 1.0f, 2.0f, 2.0f, 0, 0, 2.0f, false, 0.0f},
      {"towards the host, channel at the wetting depth", 1, 1.0f, 2.0f, 2.0f, hw, 0, 0, 2.0f, false, 0.0f},
      {"towards the host, channel just above it", 1, 1.0f, 2.0f, 2.0f, hw + 0.01f, 0, 0, 2.0f, true, hw},
      {"towards the channel, link depth below the drying depth", 1, 2.0f, 1.0f, 0.06f, 0.0f, 0, 0, 2.0f, true, hd},
      {"a reversed old flow", 1, 2.0f, 1.0f, 0.06f, 0.0f, 0, 0, -2.0f, true, hd},
      {"type 2, towards the channel", 2, 2.0f, 1.0f, 1.0f, 2.0f, 0, 0, 2.0f, true, hd},
      {"upstream host dried in an earlier pass", 1, 2.0f, 1.0f, 1.0f, 2.0f, 1, 0, 2.0f, false, 0.0f},
      {"upstream channel cell dried", 1, 1.0f, 2.0f, 1.0f, 2.0f, 0, 1, 2.0f, false, 0.0f},
      {"a dry downstream cell does not close it", 1, 2.0f, 1.0f, 1.0f, 2.0f, 0, 1, 2.0f, true, hd},
      {"an inert type", 3, 2.0f, 1.0f, 1.0f, 2.0f, 0, 0, 2.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSpec s;
    s.map = closed_channel(4);
    s.dx = 100.0f;
    build_wet_dry_basin(s);
    wet_dry_controls(1, hd);
    HWETTH = hw;
    one_link(c.type == 2 ? 2 : 1, 2, 2, 5, 2, len, cd, 1.0f);
    ICHNTYP(1) = c.type;
    const int lh = LIJMAP(2, 2), lch = LIJMAP(5, 2);
    P(lh) = c.p_host;
    P(lch) = c.p_chan;
    H1P(lh) = c.h_host;
    H1P(lch) = c.h_chan;
    IDRY(lh) = c.dry_host;
    IDRY(lch) = c.dry_chan;
    QCHNU1(1) = QCHNV1(1) = c.qt;
    QCHNU(1) = QCHNV(1) = 7.0f;
    CC.fill(1.0f);
    FP.fill(0.0f);
    external_detail::link_entry(2);
    EXPECT_EQ(QCHNU1(1), c.qt);  // a correction pass shifts nothing
    external_detail::link_terms(delt, H1P);
    if (!c.open) {
      EXPECT_EQ(CCCCHU(1) + CCCCHV(1) + CCCCHUV(1), 0.0f);
      EXPECT_EQ(CC(lh), 1.0f);
      EXPECT_EQ(CC(lch), 1.0f);
      EXPECT_EQ(FP(lh) + FP(lch), 0.0f);
      continue;
    }
    const float hm = (len * c.h_host + half * c.h_chan) / (len + half);
    EXPECT_FLOAT_EQ(CCCCHU(1), 1.0f / (1.0f + cd * delt * 2.0f / (hm * hm * wid)));
    EXPECT_FLOAT_EQ(CCCCHV(1), wid * std::max(hm - c.hmin, 0.0f) * delt / (len + half));
    if (hm < hd) EXPECT_EQ(CCCCHV(1), 0.0f);
    EXPECT_FLOAT_EQ(CCCCHUV(1), G * CCCCHU(1) * CCCCHV(1));
    EXPECT_FLOAT_EQ(CC(lh), 1.0f + CCCCHUV(1));
    EXPECT_FLOAT_EQ(CC(lch), 1.0f + CCCCHUV(1));
    EXPECT_FLOAT_EQ(FP(lh), G * CCCCHU(1) * c.qt);
    EXPECT_FLOAT_EQ(FP(lch), -G * CCCCHU(1) * c.qt);
    // The new flow from the potentials; the other direction's flow is 0.
    external_detail::link_flows_from_solve();
    const float q = CCCCHU(1) * (c.qt - CCCCHV(1) * (c.p_host - c.p_chan));
    EXPECT_FLOAT_EQ(c.type == 1 ? QCHNU(1) : QCHNV(1), q);
    EXPECT_EQ(c.type == 1 ? QCHNV(1) : QCHNU(1), 0.0f);
  }
}

// A leapfrog pass moves the link flows down one level and balances the
// link from the flow one level further back.
TEST_F(ThreeLevelWetDry, ALeapfrogPassShiftsTheLinkFlows) {
  SurfaceSpec s;
  s.map = closed_channel(4);
  build_wet_dry_basin(s);
  wet_dry_controls(1, 0.05f);
  one_link(1, 2, 2, 5, 2, 100.0f, 0.1f, 1.0f);
  QCHNU(1) = 3.0f;
  QCHNU1(1) = 1.0f;
  const int lh = LIJMAP(2, 2), lch = LIJMAP(5, 2);
  P(lh) = 2.0f;
  P(lch) = 1.0f;
  FP.fill(0.0f);
  external_detail::link_entry(3);
  EXPECT_EQ(QCHNU1(1), 3.0f);
  external_detail::link_terms(20.0f, H1P);
  EXPECT_FLOAT_EQ(FP(lh), G * CCCCHU(1) * 1.0f);
}

// A closed channel of 5 cells of 100 m, 2 m deep but for a bank 1 m above
// the datum in column 4 under 1 cm of water, steps of 10 s, drying at
// 5 cm, the negative-depth check inegdchk and with link one link.
void bank_channel(int inegdchk, bool link) {
  SurfaceSpec s;
  s.map = closed_channel(5);
  s.dx = 100.0f;
  s.dt = 10.0f;
  s.bed_at = [](int i, int) { return i == 4 ? 1.0f : -2.0f; };
  build_wet_dry_basin(s);
  wet_dry_controls(1, 0.05f);
  INEGDCHK = inegdchk;
  if (link) one_link(1, 2, 2, 6, 2, 100.0f, 0.1f, 1.0f);
  set_surface([](int L) { return std::max(0.0f, BELV(L) + 0.01f); });
}

// A bank cell of 1 cm (100 m3) with an older outflow of 60 m3/s through
// its east face, 600 m3 over the leapfrog pass, and the same flow out of
// its east neighbour: the drying closes the bank cell's faces, and its
// older outflow through them is cut to the water it has above a film of a
// hundredth of its depth, so that it is emptied to that film and no
// further; what it no longer gives its neighbour stays with it, and the
// channel keeps its volume.
TEST_F(ThreeLevelWetDry, ADryCellsOldOutflowEmptiesItAndNoFurther) {
  bank_channel(1, false);
  const int l = LIJMAP(4, 2);
  UHDY1E(l + 1) = 60.0f;
  UHDY1E(l + 2) = 60.0f;
  double before = 0.0, after = 0.0;
  for (int L = 2; L <= LA; ++L) before += static_cast<double>(CELLAREA(L)) * HP(L);
  std::string console;
  EXPECT_EQ(stop_status([] { pass(3); }, console), 0);
  for (int L = 2; L <= LA; ++L) after += static_cast<double>(CELLAREA(L)) * HP(L);
  EXPECT_EQ(IDRY(l), 1);
  EXPECT_NEAR(HP(l), 1e-4f, 1e-6f);
  for (int L = 2; L <= LA; ++L) EXPECT_GE(HP(L), 0.0f) << IL(L);
  EXPECT_NEAR(after, before, 1e-6 * before);
  EXPECT_EQ(occurrences(console, "  NEG DEPTH AT I,J ="), 0) << console;
}

// A bank cell whose older level an earlier pass left below zero stays
// below zero: with INEGDCHK = 1 five lines on the console and five in the
// run log, the dry flag of the cell and of each neighbour in them, and the
// run goes on; with INEGDCHK = 2 and one link, the link table goes to the
// run log before the crash dump, the solver copy, its face terms and the
// Courant maxima, and the run stops.
TEST_F(ThreeLevelWetDry, NegativeDepthsAreReportedOrEndTheRun) {
  for (int check : {1, 2}) {
    SCOPED_TRACE(check);
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "CRASHST.OUT"}) std::filesystem::remove(f);
    bank_channel(check, check == 2);
    const int l = LIJMAP(4, 2);
    H1P(l) = -0.01f;  // the older level of the leapfrog pass
    const std::size_t log_before = flushed_run_log(dir_).size();
    std::string console;
    const int status = stop_status([] { pass(3); }, console);
    const std::string log = flushed_run_log(dir_).substr(log_before);
    EXPECT_LT(HP(l), 0.0f);
    EXPECT_EQ(occurrences(console, "  NEG DEPTH AT I,J ="), 5);
    EXPECT_EQ(occurrences(log, "  NEG DEPTH AT I,J ="), 5);
    EXPECT_NE(console.find("  NEG DEPTH AT I,J =   4   2   1  HP,H1P,H2P ="), std::string::npos) << console;
    EXPECT_NE(console.find("  NEG DEPTH AT I,J =   4   2   0  HUW,H1UW ="), std::string::npos);
    if (check == 1) {
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(std::filesystem::exists("CRASHST.OUT"));
      continue;
    }
    EXPECT_NE(status, 0);
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "CRASHST.OUT"})
      EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists("NEGDEPDIA.OUT"));
    const std::size_t table = log.find(" NMD MTYP   I    J   IDRY      P         H            Q");
    ASSERT_NE(table, std::string::npos) << log;
    EXPECT_NE(log.find("    1    1    6    2    0", table), std::string::npos) << log;
    EXPECT_NE(log.find("\n              2    2    0", table), std::string::npos) << log;
  }
}

// The layer step of a leapfrog pass moves the link volume as the surface
// pass did when the link is taken implicitly (MDCHWT = 1): two basins of
// two layers joined by a link, levels 0.5 m apart; the depths the layer
// velocities recompute by continuity equal the surface pass's to rounding,
// pass after pass.
TEST(ThreeLevelWetDryLayers, LayerStepMovesTheLinkVolumeOfTheSurfacePass) {
  ScratchDir dir("linkuvw3");
  float worst = 0.0f;
  ASSERT_EQ(run_with_logs(dir,
                          [&] {
                            flow_basin({"99999999999", "9....9....9", "99999999999"}, 2);
                            surface_step_on_flow_basin();
                            wet_dry_controls(0, 0.05f);
                            one_link(1, 3, 2, 8, 2, 100.0f, 0.5f, 1.0f);
                            IMDCHAN = 1;
                            I2TLMODE = 0;
                            set_surface([](int L) { return IL(L) < 6 ? 0.25f : -0.25f; });
                            for (int k = 1; k <= 20; ++k) {
                              three_level_pass(3, CALPUVDRY);
                              std::vector<float> solved(HP.ptr(2), HP.ptr(2) + (LA - 1));
                              pass::shift_layer_levels(true);
                              CALUVW(3, 0);
                              for (int L = 2; L <= LA; ++L)
                                worst = std::max(worst, std::fabs(HP(L) - solved[L - 2]));
                            }
                          }),
            0);
  EXPECT_LT(worst, 1e-5f);
  EXPECT_NE(QCHNU(1), 0.0f);
}

// The equation dump carries one record per link after the cells: number,
// type, coupling as solved, friction and conveyance factors.
TEST_F(ThreeLevelWetDry, TheEquationDumpEndsWithTheLinkRecords) {
  SurfaceSpec s;
  s.map = {"99999999", "9...9..9", "99999999"};
  s.dx = 100.0f;
  s.dt = 5.0f;
  build_wet_dry_basin(s);
  wet_dry_controls(0, 0.05f);
  one_link(1, 4, 2, 6, 2, 100.0f, 0.1f, 1.0f);
  set_surface([](int L) { return IL(L) <= 4 ? 0.3f : 0.0f; });
  IEQDUMP = 1;
  pass(3);
  IEQDUMP = 0;
  const std::vector<std::string> lines = dir_.lines("EQCOEF.OUT");
  ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(LA - 1) + 1u);
  EXPECT_EQ(lines.back(), io::fstring("(2I5,10(1X,E12.4))", {1, 1, CCCCHUV(1), CCCCHU(1), CCCCHV(1)}));
  EXPECT_GT(CCCCHUV(1), 0.0f);
  EXPECT_LT(CCCCHUV(1), 1.0f);  // divided by the smallest diagonal
}

// The cell sweeps thread on a large basin with a shoal that dries and give
// the same surface, bit for bit, on one thread and on four.
TEST_F(ThreeLevelWetDry, ThreadsDoNotChangeTheSurface) {
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    SurfaceSpec s;
    s.map = threading_basin();
    s.bed_at = [](int i, int j) { return std::abs(i - 30) + std::abs(j - 30) < 6 ? 0.2f : -10.0f; };
    build_wet_dry_basin(s);
    wet_dry_controls(1, 0.05f);
    set_surface([](int L) { return std::max(threading_mode(L), BELV(L) + 0.04f); });
    for (int k = 0; k < 4; ++k) pass(istl_of_call(k));
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      out.push_back(HP(L));
      out.push_back(UHDYE(L));
      out.push_back(VHDXE(L));
      out.push_back(static_cast<float>(IDRY(L)));
    }
    return out;
  });
}

}  // namespace
}  // namespace tamo::testing
