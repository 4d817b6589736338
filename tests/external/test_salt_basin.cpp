// A basin of salt water at rest stays at rest. The part of the baroclinic
// force that is a slope of the free surface is taken with the surface
// gradient in the implicit solve: over a sloping bed and for a small density
// bump nothing grows, salt-free water steps exactly as with the buoyancy
// off, and the solved system stays symmetric to the last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

// Largest surface elevation and layer velocity (absolute) over the cells of
// the restart file written at the end of a run: per cell a record of the
// depths and bed elevation, one of the face flows, then U, U1, V, V1 and
// five turbulence records.
struct Motion {
  double eta = 0.0, u = 0.0;
};

Motion motion_at_end(const ScratchDir& dir, int cells) {
  const std::vector<std::string> lines = dir.lines("RESTART.OUT");
  const int per_cell = 11;
  Motion m;
  EXPECT_GE(lines.size(), static_cast<std::size_t>(1 + cells * per_cell));
  if (lines.size() < static_cast<std::size_t>(1 + cells * per_cell)) return {1e30, 1e30};
  auto numbers = [](const std::string& l) {
    std::vector<double> v;
    std::istringstream s(l);
    std::string w;
    while (s >> w) v.push_back(std::strtod(w.c_str(), nullptr));
    return v;
  };
  for (int n = 0; n < cells; ++n) {
    const std::vector<double> depth = numbers(lines[1 + n * per_cell]);
    if (depth.size() == 5) m.eta = std::max(m.eta, std::fabs(depth[0] + depth[4]));
    for (double u : numbers(lines[1 + n * per_cell + 2])) m.u = std::max(m.u, std::fabs(u));
  }
  return m;
}

// A closed channel of nx cells of dx metres in ten layers at one salinity
// (salinity(i, z) per column and height in the column), density on, the
// surface flat, run for the given steps of dt seconds with the restart file
// written at the end.
void write_channel(const ScratchDir& dir, int nx, double dx, int steps, double dt,
                   const std::function<double(int)>& belv, const std::function<double(int, double)>& salinity) {
  const int kc = 10;
  Deck d = common_deck(nx, 1, kc, steps, dt, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.write(dir);
  write_cells(
      dir, nx, 1, kc, [&](int i, int) { return belv(i); }, [](int, int) { return 0.0; },
      [&](int i, int, double z) { return salinity(i, z); }, dx);
}

// 60 cells of 100 m whose bed rises from 12 m to 8 m below the surface,
// salinity 30 throughout, 12 hours of 10 s steps. The density excess is the
// same in every column and exerts no force: the surface stays flat within
// 0.1 mm. (Taken explicitly, the surface part of the force grew a two-cell
// oscillation e-fold every 16 minutes, to 1.6 m and 2.3 m/s.) What moves is
// an internal circulation of about 1 cm/s driven by the salinity's own
// single-precision drift in the transport, a few thousandths of a psu over
// the run.
TEST(SaltBasinAtRest, StaysAtRestOverASlopingBed) {
  ScratchDir dir("saltrest");
  const int nx = 60;
  write_channel(
      dir, nx, 100.0, 4320, 10.0, [&](int i) { return -12.0 + 4.0 * (i - 2) / (nx - 1); },
      [](int, double) { return 30.0; });
  const RunResult run = run_tamo(dir, 600);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Motion m = motion_at_end(dir, nx);
  EXPECT_LT(m.eta, 1e-4);
  EXPECT_LT(m.u, 0.03);
}

// A flat bed 10 m deep in cells of 12.5 m, salinity 30 but 31 in one
// column, an hour of 2 s steps. The bump slumps into a pair of gravity
// currents of at most about half the long internal wave speed,
// 0.5 sqrt(g' H) = 0.14 m/s with g' = 0.0074 m/s2, that decay, and lifts the
// surface by under a millimetre; with the surface part of the force explicit
// it grew to metres within 20 minutes and the surface solve then failed.
TEST(SaltBasinAtRest, AOneColumnBumpOnAFlatBedStaysBounded) {
  ScratchDir dir("saltbump");
  const int nx = 60;
  write_channel(
      dir, nx, 12.5, 1800, 2.0, [](int) { return -10.0; },
      [](int i, double) { return i == 31 ? 31.0 : 30.0; });
  const RunResult run = run_tamo(dir, 600);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Motion m = motion_at_end(dir, nx);
  EXPECT_LT(m.eta, 0.01);
  EXPECT_LT(m.u, 0.3);
}

using BuoyancySlope = SurfaceTest;

// A closed 4 x 3 basin over a bed that varies in both directions, released
// from a tilted surface.
void tilted_basin() {
  SurfaceSpec spec;
  spec.map = {"999999", "9....9", "9....9", "9....9", "999999"};
  spec.kc = 3;
  build_basin(spec);
  for (int L = 2; L <= LA; ++L) BELV(L) = -10.0f - 0.7f * static_cast<float>(IL(L)) - 0.3f * JL(L) * JL(L);
  set_surface([](int L) { return 0.01f * static_cast<float>(IL(L) - JL(L)); });
}

// Fresh water has no buoyancy: the step with density on computes the same
// bits as the step with density off, over a few steps of a seiche.
TEST_F(BuoyancySlope, SaltFreeWaterStepsExactlyAsWithTheBuoyancyOff) {
  auto run = [](float bsc) {
    tilted_basin();
    BUOY.fill(0.0f);
    BSC = bsc;
    GBUOYNOW = 9.81f * bsc;
    for (int n = 0; n < 5; ++n) step_surface();
    std::vector<float> state;
    for (int L = 2; L <= LA; ++L)
      for (float v : {HP(L), P(L), UHDYE(L), VHDXE(L), HU(L), HV(L)}) state.push_back(v);
    return state;
  };
  const std::vector<float> off = run(0.0f);
  const std::vector<float> on = run(1.0f);
  ASSERT_EQ(off.size(), on.size());
  for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(off[i], on[i]) << "value " << i;
}

// With a stratified, laterally varying buoyancy the couplings of each face,
// seen from its two cells, are the same numbers, so the conjugate-gradient
// solvers keep their symmetric path; the buoyancy raises each conductance
// by the depth-weighted buoyancy of its two cells as a fraction of gravity.
TEST_F(BuoyancySlope, KeepsTheSolvedSystemSymmetric) {
  tilted_basin();
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) BUOY(L, K) = 0.02f + 0.001f * IL(L) - 0.002f * K;
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  step_surface();
  int pairs = 0;
  for (int L = 2; L <= LA; ++L) {
    const int LE = L + 1, LN = LNCELL(L);
    if (LE <= LA && SUB(LE) > 0.5f) {
      EXPECT_EQ(CGCE(L), CGCW(LE)) << "cell " << L;
      ++pairs;
    }
    if (LN <= LA && SVB(LN) > 0.5f) {
      EXPECT_EQ(CGCN(L), CGCS(LN)) << "cell " << L;
      ++pairs;
    }
    if (SUB(L) > 0.5f) {
      const float b = BDEP(L - 1) + BDEP(L);
      EXPECT_NEAR(GCONDBU(L) / GCONDU(L) - 1.0f, b / (2.0f * G), 1e-6f);
      EXPECT_GT(GCONDBU(L), GCONDU(L));
    }
  }
  EXPECT_EQ(pairs, 17);  // 3 x 3 east-west and 4 x 2 north-south faces
}

}  // namespace
}  // namespace tamo::testing
