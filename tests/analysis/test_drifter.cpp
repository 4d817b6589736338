// Drifters on prepared flows: uniform flow carries a drifter exactly U DT
// per step through its face crossings, a linear field in one cell is
// followed to third order of the exponential solution, a drifter that meets
// a closed face or the surface is held inside its last cell, one carried
// through an open boundary leaves the model and is reported, random
// divergence-free flows in a closed basin keep every drifter in the water
// and give the same positions on one and four threads, and the drifter file
// has its header and write blocks at the chosen period.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/tracking.hpp"
#include "analysis/tracker_fixture.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/forcing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::TrackerRun;

TEST(Drifter, UniformFlowCarriesItExactlyThroughFaceCrossings) {
  struct Case {
    const char* name;
    bool north_south;
    float u, v;  // m/s
    float x0, y0;
    float dx, dy;  // index units per step
  };
  // 2 m/s over 100 m cells and 10 s steps: a fifth of a cell per step.
  const Case cases[] = {{"east", false, 2.0f, 0.0f, 4.3f, 2.0f, 0.2f, 0.0f},
                        {"west", false, -2.0f, 0.0f, 10.3f, 2.0f, -0.2f, 0.0f},
                        {"north", true, 0.0f, 2.0f, 2.0f, 4.3f, 0.0f, 0.2f},
                        {"south", true, 0.0f, -2.0f, 2.0f, 10.3f, 0.0f, -0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("drifter");
    std::vector<float> xs, ys;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(12, c.north_south), 3);
                                       TrackerRun r;
                                       r.x = {c.x0, c.x0};
                                       r.y = {c.y0, c.y0};
                                       r.z = {1.2f, 2.7f};
                                       testing::prepare_trackers(r);
                                       testing::uniform_flow(c.u, c.v);
                                       for (N = 1; N <= 25; ++N) {
                                         DRIFTER();
                                         xs.push_back(XDRIFTP(1));
                                         ys.push_back(YDRIFTP(1));
                                         EXPECT_EQ(XDRIFTP(2), XDRIFTP(1));
                                         EXPECT_EQ(ZDRIFTP(1), 1.2f);
                                         EXPECT_EQ(ZDRIFTP(2), 2.7f);
                                       }
                                       testing::trackers_off();
                                     }),
              0);
    for (int n = 1; n <= 25; ++n) {
      EXPECT_NEAR(xs[n - 1], c.x0 + n * c.dx, 2e-5f) << n;
      EXPECT_NEAR(ys[n - 1], c.y0 + n * c.dy, 2e-5f) << n;
    }
  }
}

// A steady field rising linearly across one cell, u = u0 + s (x - xW):
// exactly x(t) - xW + u0/s = (x0 - xW + u0/s) exp(s t). The trapezoidal
// step is second order: its error is of the order (s R)^3 times the scale.
TEST(Drifter, LinearFieldInOneCellFollowsTheExponentialSolution) {
  for (const float s : {0.002f, -0.002f, 0.01f}) {
    SCOPED_TRACE(s);
    ScratchDir dir("drifter");
    float x = 0.0f;
    const float u0 = 0.01f, x0 = 5.6f, xw = 5.5f, R = 10.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(12), 2);
                                       testing::prepare_trackers(TrackerRun{{x0}, {2.0f}, {1.0f}});
                                       testing::uniform_flow(0.0f, 0.0f);
                                       const int L = LIJMAP(6, 2);  // spans 5.5 .. 6.5
                                       for (int k = 1; k <= KC; ++k) {
                                         U(L, k) = U1(L, k) = u0 / RDXFACU(L);
                                         U(L + 1, k) = U1(L + 1, k) = (u0 + s) / RDXFACU(L + 1);
                                       }
                                       N = 1;
                                       DRIFTER();
                                       x = XDRIFTP(1);
                                       testing::trackers_off();
                                     }),
              0);
    const double scale = x0 - xw + u0 / s;
    const double exact = xw - u0 / s + scale * std::exp(s * R);
    EXPECT_NEAR(x, exact, std::fabs(scale) * std::pow(std::fabs(s) * R, 3) + 2e-6);
    EXPECT_GT(std::fabs(x - x0), 0.05f);
  }
}

// Flows that push a drifter through the closed east end of a basin's first
// row and out through the surface: it stops on the face, inside its last
// cell. (The east face of the row's last cell is the west face of the next
// row's first cell in the cell numbering.)
TEST(Drifter, IsHeldInsideItsLastCellAtAClosedFaceAndAtTheSurface) {
  ScratchDir dir("drifter");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(testing::ringed_map(6, 2), 2);
                                     testing::prepare_trackers(TrackerRun{{6.8f, 3.0f}, {2.0f, 2.0f}, {1.0f, 1.8f}});
                                     testing::uniform_flow(2.0f, 0.0f);
                                     // Flow through the closed east face, and up through the
                                     // surface of the second drifter's column.
                                     const int east = LIJMAP(7, 2) + 1;
                                     for (int k = 1; k <= KC; ++k) U(east, k) = U1(east, k) = 2.0f;
                                     const int L = LIJMAP(3, 2);
                                     W(L, 1) = W1(L, 1) = W(L, 2) = W1(L, 2) = 0.1f;
                                     for (N = 1; N <= 10; ++N) {
                                       DRIFTER();
                                       EXPECT_NE(LIJMAP(tracking::nint(XDRIFTP(1)), 2), 0);
                                     }
                                     const float below_face = std::nextafter(7.5f, 0.0f);
                                     EXPECT_EQ(XDRIFTP(1), below_face);
                                     EXPECT_EQ(ZDRIFTP(1), 1.0f);
                                     EXPECT_EQ(ZDRIFTP(2), std::nextafter(2.5f, 0.0f));
                                     EXPECT_GT(XDRIFTP(2), 4.0f);
                                     testing::trackers_off();
                                   }),
            0);
}

// Makes cell (i, j) a prescribed-elevation boundary cell of the given side
// (0 west, 1 east, 2 south, 3 north) for the trackers; with i = 0 clears
// every side again.
void open_boundary(int side, int i, int j) {
  int* counts[4] = {&NELW, &NELE, &NELS, &NELN};
  IArr1* cells[4] = {&LELW, &LELE, &LELS, &LELN};
  for (int s = 0; s < 4; ++s) *counts[s] = 0;
  if (i == 0) return;
  *counts[side] = 1;
  cells[side]->allocate(1);
  (*cells[side])(1) = LIJMAP(i, j);
}

// A channel of 12 cells with a current of 2 m/s (a fifth of a cell a step)
// towards a prescribed-elevation boundary at its end, whose outer face the
// model keeps closed: the drifter crosses the boundary cell at the current's
// speed and leaves through the outer face in step 17 (3.25 cells from its
// start), then rests just outside, unmoved; the run log says when it left,
// and its records give the column and row beyond the boundary with a depth
// of 0.
TEST(Drifter, OneCarriedThroughAnOpenBoundaryLeavesTheModelAndIsReported) {
  struct Case {
    const char* name;
    int side;
    bool north_south;
    float u, v, x0, y0;
    int i, j;         // the boundary cell
    float face;       // its outer face
    int i_out, j_out;  // the grid cell beyond it
  };
  const Case cases[] = {{"east", 1, false, 2.0f, 0.0f, 10.25f, 2.0f, 13, 2, 13.5f, 14, 2},
                        {"west", 0, false, -2.0f, 0.0f, 4.75f, 2.0f, 2, 2, 1.5f, 1, 2},
                        {"north", 3, true, 0.0f, 2.0f, 2.0f, 10.25f, 2, 13, 13.5f, 2, 14},
                        {"south", 2, true, 0.0f, -2.0f, 2.0f, 4.75f, 2, 2, 1.5f, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("drifter");
    std::vector<float> along;
    float across = 0.0f, z = 0.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(12, c.north_south), 3);
                                       open_boundary(c.side, c.i, c.j);
                                       testing::prepare_trackers(TrackerRun{{c.x0}, {c.y0}, {1.2f}});
                                       testing::uniform_flow(c.u, c.v);
                                       for (N = 1; N <= 25; ++N) {
                                         DRIFTER();
                                         along.push_back(c.north_south ? YDRIFTP(1) : XDRIFTP(1));
                                       }
                                       across = c.north_south ? XDRIFTP(1) : YDRIFTP(1);
                                       z = ZDRIFTP(1);
                                       open_boundary(0, 0, 0);
                                       testing::trackers_off();
                                     }),
              0);
    const float start = c.north_south ? c.y0 : c.x0, step = c.north_south ? c.v / 10.0f : c.u / 10.0f;
    for (int n = 1; n <= 16; ++n) EXPECT_NEAR(along[n - 1], start + n * step, 2e-5f) << n;
    const float outside = std::nextafter(c.face, step > 0.0f ? 100.0f : 0.0f);
    for (int n = 17; n <= 25; ++n) EXPECT_EQ(along[n - 1], outside) << n;
    EXPECT_EQ(across, c.north_south ? c.x0 : c.y0);
    EXPECT_EQ(z, 1.2f);
    const std::string log = dir.read("TAMOLOG.OUT");
    EXPECT_NE(log.find(" DRIFTER 1 LEFT THE MODEL THROUGH AN OPEN BOUNDARY AT STEP 17\n"), std::string::npos);
    EXPECT_EQ(log.find("LEFT THE MODEL", log.find("LEFT THE MODEL") + 1), std::string::npos) << "reported once";
    // The last block: the grid cell beyond the boundary, which holds no
    // water, and a depth of 0; the block of step 16 is still in the water.
    const std::vector<std::string> lines = dir.lines("DRIFTER.OUT");
    ASSERT_EQ(lines.size(), 4u + 2u * 25u);
    std::istringstream last(lines.back()), before(lines[lines.size() - 1 - 2 * 9]);
    int i = 0, j = 0;
    double x = 0, y = 0, fraction = 0, depth = -1;
    last >> i >> j >> x >> y >> fraction >> depth;
    EXPECT_EQ(i, c.i_out);
    EXPECT_EQ(j, c.j_out);
    EXPECT_EQ(depth, 0.0);
    before >> i >> j >> x >> y >> fraction >> depth;
    EXPECT_EQ(depth, 2.0);
  }
}

// A dynamic step twice the base step: the face speeds, rising from 0 at the
// old level to U at the new one, are extrapolated to 2 U at its end, so the
// drifter covers the integral 2 DT U.
TEST(Drifter, DynamicStepTakesItsOwnLengthAndExtrapolatesTheFaceSpeeds) {
  ScratchDir dir("drifter");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(testing::channel(12), 2);
                                     testing::prepare_trackers(TrackerRun{{4.3f}, {2.0f}, {1.0f}});
                                     testing::uniform_flow(2.0f, 0.0f);
                                     for (int L = 1; L <= LC; ++L)
                                       for (int k = 1; k <= KC; ++k) U1(L, k) = 0.0f;
                                     IDTDYN = 1;
                                     DTDYN = 2.0f * DT;
                                     N = 1;
                                     DRIFTER();
                                     EXPECT_NEAR(XDRIFTP(1), 4.3f + 2.0f * DT * 2.0f * 0.01f, 2e-5f);
                                     IDTDYN = 0;
                                     testing::trackers_off();
                                   }),
            0);
}

// Two diagonal cell-layers whose flows both lead to their shared edge: in
// column 3, layer 3 the drifter goes east and down, in column 4, layer 2
// west and up, so on the edge every sub-step is a tiny hop back across it.
// After 1000 of them the drifter keeps its position for the step and the
// run log says so.
TEST(Drifter, ADrifterThatMakesNoProgressIsHeldAndLogged) {
  ScratchDir dir("drifter");
  const float x0 = std::nextafter(3.5f, 0.0f);
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(testing::channel(6), 3);
                                     testing::prepare_trackers(TrackerRun{{x0}, {2.0f}, {2.5f}});
                                     testing::uniform_flow(0.0f, 0.0f);
                                     const int L3 = LIJMAP(3, 2), L4 = LIJMAP(4, 2);
                                     U(L4, 3) = U1(L4, 3) = 1.0f;
                                     U(L4, 2) = U1(L4, 2) = -1.0f;
                                     W(L3, 2) = W1(L3, 2) = -0.01f;
                                     W(L4, 2) = W1(L4, 2) = 0.01f;
                                     N = 1;
                                     DRIFTER();
                                     EXPECT_EQ(XDRIFTP(1), x0);
                                     EXPECT_EQ(ZDRIFTP(1), 2.5f);
                                     testing::trackers_off();
                                   }),
            0);
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(" DRIFTER 1 HELD AT STEP 1: NO PROGRESS IN 1000 SUB-STEPS\n"),
            std::string::npos);
}

// Random divergence-free layer flows, changing every step, in a closed
// basin of 24 x 24 cells and 3 layers with 5000 drifters (enough for a
// team of threads): every drifter stays in a water cell and a layer, and
// one and four threads move them alike. (A drifter caught where the flows
// of two faces converge on one edge may be held for a step.)
TEST(Drifter, RandomFlowsInAClosedBasinKeepEveryDrifterInTheWaterOnAnyThreadCount) {
  std::vector<std::vector<float>> result;
  for (const int threads : {1, 4}) {
    ScratchDir dir("drifter");
    std::vector<float> positions;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::ringed_map(24, 24), 3);
                                       std::mt19937 gen(7);
                                       std::uniform_real_distribution<float> where(1.5f, 25.5f), layer(0.5f, 3.5f);
                                       TrackerRun r;
                                       for (int n = 0; n < 5000; ++n) {
                                         r.x.push_back(where(gen));
                                         r.y.push_back(where(gen));
                                         r.z.push_back(layer(gen));
                                       }
                                       testing::prepare_trackers(r);
                                       NDRIFOUT = 1000;  // no write blocks
                                       const int saved = omp_get_max_threads();
                                       omp_set_num_threads(threads);
                                       for (N = 1; N <= 30; ++N) {
                                         testing::random_flow(gen, 3.0f, 0.02f);
                                         DRIFTER();
                                         for (int n = 1; n <= NDRIFT; ++n) {
                                           ASSERT_NE(tracking::water_cell_of(XDRIFTP(n), YDRIFTP(n)), 0) << n;
                                           ASSERT_TRUE(tracking::in_layers(ZDRIFTP(n))) << n;
                                         }
                                       }
                                       omp_set_num_threads(saved);
                                       for (int n = 1; n <= NDRIFT; ++n)
                                         positions.insert(positions.end(), {XDRIFTP(n), YDRIFTP(n), ZDRIFTP(n)});
                                       testing::trackers_off();
                                     }),
              0);
    result.push_back(positions);
  }
  EXPECT_EQ(result[0], result[1]);
}

// The drifter file at write periods 1 and 3 and with no drifters, still
// water keeping the positions exactly; a start on x = I + 0.5 is in column
// I + 1. A kept-open bed file on unit 96 is left alone.
TEST(Drifter, FileHoldsTheHeaderAndABlockEveryPeriodAndLeavesOtherFilesAlone) {
  struct Case {
    int drifters, period;
    std::vector<std::string> lines;
  };
  const std::string title = "DRIFTER DATA" + std::string(68, ' ');
  const std::string row = "   5   2   4.500000  2.000000  0.750000  2.000000";
  const Case cases[] = {
      {1, 1, {title, "         1         2", "         1", row, "         1", row, "         2", row, "         3", row}},
      {1, 3, {title, "         1         2", "         1", row, "         3", row}},
      {0, 1, {title, "         0         2", "         1", "         1", "         2", "         3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    ScratchDir dir("drifter");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(6), 2);
                                       TrackerRun r;
                                       if (c.drifters > 0) r = TrackerRun{{4.5f}, {2.0f}, {2.0f}};
                                       testing::prepare_trackers(r);
                                       IDRIFT = 1;
                                       NDRIFOUT = c.period;
                                       testing::uniform_flow(0.0f, 0.0f);
                                       io::open(96, "BED_LAY.OUT");
                                       io::fwrite(96, "(A)", {"BEFORE"});
                                       for (N = 1; N <= 3; ++N) DRIFTER();
                                       io::fwrite(96, "(A)", {"AFTER"});
                                       io::close(96);
                                       testing::trackers_off();
                                     }),
              0);
    EXPECT_EQ(dir.lines("DRIFTER.OUT"), c.lines);
    EXPECT_EQ(dir.lines("BED_LAY.OUT"), (std::vector<std::string>{"BEFORE", "AFTER"}));
  }
}

}  // namespace
}  // namespace tamo
