// Residual particles on prepared flows: uniform flow gives the particles of
// the upper layers exactly the flow speed and the bed layer three quarters
// of it, with either step; still water moves nothing; random
// divergence-free flows in a closed basin keep every particle in the water
// with all four options and give the same positions on one and four
// threads; particles carried through an open boundary leave the model; the release log follows the schedule; the second method's
// filling joins its data linearly along a channel and keeps the data; and
// the mean-velocity files select, rotate and cut their sections as asked.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/tracker_fixture.hpp"
#include "analysis/tracking.hpp"
#include "state/forcing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::TrackerRun;

std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream s(line);
  double x;
  while (s >> x) v.push_back(x);
  return v;
}

// Calls the tracker of the run's option at steps N = from..to.
void track(int from, int to) {
  for (N = from; N <= to; ++N) {
    if (ILRPD <= 2)
      LRPDTRK();
    else
      GLMRES();
  }
}

// 0.5 m/s over 100 m cells and 10 s steps: 0.05 cells per move, 11 moves
// of one release over a reference period of 10 steps.
TEST(Particles, UniformFlowMovesUpperLayersAtTheFlowSpeedAndTheBedLayerAtThreeQuarters) {
  for (const bool north : {false, true})
    for (const int ilrpd : {1, 2}) {
      SCOPED_TRACE(std::string(north ? "north" : "east") + " ILRPD " + std::to_string(ilrpd));
      ScratchDir dir("particles");
      const float u0 = 0.5f, mean = u0 * 11.0f / 10.0f;
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         testing::flow_basin(testing::channel(12, north), 4);
                                         const int i = north ? 2 : 6, j = north ? 6 : 2;
                                         testing::prepare_trackers(testing::particles_in(ilrpd, i, i, j, j, 11));
                                         testing::uniform_flow(north ? 0.0f : u0, north ? u0 : 0.0f);
                                         track(1, 11);
                                         ASSERT_EQ(NLRPD, 1);
                                         for (int nr : {1, 2})
                                           for (int k = 1; k <= KC; ++k) {
                                             const float along = k == 1 ? 0.75f * mean : mean;
                                             EXPECT_NEAR(north ? YLA(1, k, nr) : XLA(1, k, nr), along, 1e-5f) << k;
                                             EXPECT_EQ(north ? XLA(1, k, nr) : YLA(1, k, nr), 0.0f);
                                             EXPECT_EQ(ZLA(1, k, nr), 0.0f);
                                           }
                                         testing::trackers_off();
                                       }),
                0);
      // The vector file: the surface then the bed layer, east and north in
      // cm/s.
      const std::vector<double> row = numbers(dir.lines("LMVVECH.OUT")[4]);
      ASSERT_EQ(row.size(), 8u);
      EXPECT_NEAR(row[north ? 5 : 4], 100.0 * mean, 1e-3);
      EXPECT_NEAR(row[north ? 7 : 6], 75.0 * mean, 1e-3);
      EXPECT_EQ(row[north ? 4 : 5], 0.0);
    }
}

// A current of 2 m/s (a fifth of a cell a step) towards a
// prescribed-elevation boundary at the east end of a channel of 12 cells,
// whose outer face the model keeps closed: the particles released next to
// the boundary cell cross it and leave through the outer face, and then
// rest beyond it, outside the water, unmoved for the rest of the period.
TEST(Particles, ThoseCarriedThroughAnOpenBoundaryLeaveTheModel) {
  for (const int ilrpd : {1, 2}) {
    SCOPED_TRACE("ILRPD " + std::to_string(ilrpd));
    ScratchDir dir("particles");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(12), 3);
                                       NELE = 1;
                                       LELE.allocate(1);
                                       LELE(1) = LIJMAP(13, 2);
                                       TrackerRun r = testing::particles_in(ilrpd, 12, 12, 2, 2, 40);
                                       r.nstepref = 40;
                                       testing::prepare_trackers(r);
                                       testing::uniform_flow(2.0f, 0.0f);
                                       track(1, 20);
                                       std::vector<float> x(KC + 1);
                                       for (int k = 1; k <= KC; ++k) {
                                         x[k] = XLA(1, k, 1);
                                         EXPECT_GT(x[k], 13.5f) << k;
                                         EXPECT_LE(x[k], 13.7f) << k;
                                         EXPECT_EQ(tracking::water_cell_of(x[k], YLA(1, k, 1)), 0) << k;
                                       }
                                       track(21, 30);
                                       for (int k = 1; k <= KC; ++k) EXPECT_EQ(XLA(1, k, 1), x[k]) << k;
                                       NELE = 0;
                                       testing::trackers_off();
                                     }),
              0);
  }
}

TEST(Particles, StillWaterMovesNothingAndGivesZeroMeanVelocities) {
  for (const int ilrpd : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(ilrpd);
    ScratchDir dir("particles");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::ringed_map(4, 3), 3);
                                       testing::prepare_trackers(testing::particles_in(ilrpd, 1, 6, 1, 5, 11));
                                       testing::uniform_flow(0.0f, 0.0f);
                                       track(1, 10);
                                       ASSERT_EQ(NLRPD, 12);
                                       for (int k = 1; k <= KC; ++k)
                                         for (int np = 1; np <= NLRPD; ++np) {
                                           EXPECT_EQ(XLA(np, k, 1), IPD(np));
                                           EXPECT_EQ(YLA(np, k, 1), JPD(np));
                                           EXPECT_EQ(ZLA(np, k, 1), k);
                                         }
                                       track(11, 11);
                                       for (int nr : {1, 2})
                                         for (int k = 1; k <= KC; ++k)
                                           for (int np = 1; np <= NLRPD; ++np) {
                                             EXPECT_EQ(XLA(np, k, nr), 0.0f);
                                             EXPECT_EQ(YLA(np, k, nr), 0.0f);
                                             EXPECT_EQ(ZLA(np, k, nr), 0.0f);
                                             // The second method's time-mean position is the
                                             // start when the particles are moved, 0 when not.
                                             if (ilrpd == 3 || ilrpd == 4) {
                                               EXPECT_EQ(XSLA(np, k, 1), IPD(np));
                                               EXPECT_EQ(YSLA(np, k, 1), JPD(np));
                                               EXPECT_EQ(ZSLA(np, k, 1), k);
                                             }
                                             if (ilrpd == 5) {
                                               EXPECT_EQ(XSLA(np, k, 1), 0.0f);
                                             }
                                           }
                                       testing::trackers_off();
                                     }),
              0);
  }
}

// Random divergence-free layer flows, changing every step, in a closed
// basin of 24 x 24 cells and 8 layers: 4608 particles, enough for a team
// of threads.
TEST(Particles, RandomFlowsInAClosedBasinKeepEveryParticleInTheWaterOnAnyThreadCount) {
  for (const int ilrpd : {1, 2, 3, 4}) {
    SCOPED_TRACE(ilrpd);
    std::vector<std::vector<float>> result;
    for (const int threads : {1, 4}) {
      ScratchDir dir("particles");
      std::vector<float> positions;
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [&] {
                                         testing::flow_basin(testing::ringed_map(24, 24), 8);
                                         TrackerRun r = testing::particles_in(ilrpd, 1, 26, 1, 26, 1000);
                                         r.nstepref = 100;
                                         testing::prepare_trackers(r);
                                         std::mt19937 gen(11);
                                         const int saved = omp_get_max_threads();
                                         omp_set_num_threads(threads);
                                         for (N = 1; N <= 20; ++N) {
                                           testing::random_flow(gen, 3.0f, 0.02f);
                                           track(N, N);
                                           for (int k = 1; k <= KC; ++k)
                                             for (int np = 1; np <= NLRPD; ++np) {
                                               ASSERT_NE(tracking::water_cell_of(XLA(np, k, 1), YLA(np, k, 1)), 0);
                                               ASSERT_TRUE(tracking::in_layers(ZLA(np, k, 1)));
                                             }
                                         }
                                         omp_set_num_threads(saved);
                                         for (RArr3* a : {&XLA, &YLA, &ZLA})
                                           for (int k = 1; k <= KC; ++k)
                                             for (int np = 1; np <= NLRPD; ++np) positions.push_back((*a)(np, k, 1));
                                         if (ilrpd >= 3)
                                           for (int np = 1; np <= NLRPD; ++np) positions.push_back(XSLA(np, KC, 1));
                                         testing::trackers_off();
                                       }),
                0);
      result.push_back(positions);
    }
    EXPECT_EQ(result[0], result[1]);
    // The particles did move.
    EXPECT_NE(result[0][0], 2.0f);
  }
}

TEST(Particles, LogRecordsEachReleaseStartingAndEnding) {
  struct Case {
    int releases, nstepref, first, nsteps;
    std::string log;
  };
  const Case cases[] = {
      {1, 6, 7, 13,
       "  LRPDRT     1  ACTIVATED AT TIME STEP     7\n"},
      // Starts 8, 10, 12; the first two end NSTEPREF steps after they start,
      // logged one call after their last move; the last runs to the end.
      {3, 6, 8, 18,
       "  LRPDRT     1  ACTIVATED AT TIME STEP     8\n"
       "  LRPDRT     2  ACTIVATED AT TIME STEP    10\n"
       "  LRPDRT     3  ACTIVATED AT TIME STEP    12\n"
       "  LRPDRT     1  DEACTIVATED AT TIME STEP    14\n"
       "  LRPDRT     2  DEACTIVATED AT TIME STEP    16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releases);
    ScratchDir dir("particles");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(testing::channel(4), 2);
                                       TrackerRun r = testing::particles_in(1, 2, 5, 2, 2, c.nsteps);
                                       r.releases = c.releases;
                                       r.nstepref = c.nstepref;
                                       r.first = c.first;
                                       testing::prepare_trackers(r);
                                       testing::uniform_flow(0.1f, 0.0f);
                                       track(c.first, c.nsteps);
                                       EXPECT_EQ(LRPDSTAT(c.releases), 2);
                                       testing::trackers_off();
                                     }),
              0);
    EXPECT_EQ(dir.read("LRPD.LOG"), c.log);
  }
}

// The second method at its last step on a channel of 9 cells in 2 layers,
// one release over one step: in layer 1 only the particles of the end
// columns are binned, in their own cells, with 1 and 5 cells per period;
// in layer 2 no particle is binned. The filling joins the ends linearly.
TEST(Particles, FillingJoinsTheBinnedEndsLinearlyAndKeepsTheirData) {
  ScratchDir dir("particles");
  std::vector<float> layer1, layer2;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(testing::channel(9), 2);
                                     TrackerRun r = testing::particles_in(3, 2, 10, 2, 2, 2);
                                     r.nstepref = 1;
                                     testing::prepare_trackers(r);
                                     testing::uniform_flow(0.0f, 0.0f);
                                     track(1, 1);
                                     ASSERT_EQ(NLRPD, 9);
                                     // Final positions and sums such that, after the last
                                     // (still) move, the time-mean (S + x/2) / 2 of the end
                                     // columns is their own cell and every other one lies
                                     // west of the rectangle.
                                     for (int k = 1; k <= 2; ++k)
                                       for (int np = 1; np <= NLRPD; ++np) {
                                         const bool end = k == 1 && (np == 1 || np == NLRPD);
                                         const float d = np == 1 ? 1.0f : 5.0f;
                                         XLA(np, k, 1) = static_cast<float>(IPD(np)) + (end ? d : 0.0f);
                                         const float m = end ? static_cast<float>(IPD(np)) : 0.0f;
                                         XSLA(np, k, 1) = 2.0f * m - 0.5f * XLA(np, k, 1);
                                       }
                                     N = 2;
                                     GLMRES();
                                     for (int np = 1; np <= NLRPD; ++np) {
                                       layer1.push_back(XLA(np, 1, 1));
                                       layer2.push_back(XLA(np, 2, 1));
                                     }
                                     testing::trackers_off();
                                   }),
            0);
  // Cells per period over TREFPER = 10 s times the 100 m cells.
  const float west = 1.0f / 10.0f * 100.0f, east = 5.0f / 10.0f * 100.0f;
  EXPECT_EQ(layer1.front(), west);
  EXPECT_EQ(layer1.back(), east);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(layer1[i], west + (east - west) * i / 8.0f, 1e-3f) << i;
    EXPECT_EQ(layer2[i], 0.0f);
  }
}

// Mean-velocity files after a uniform eastward flow of 0.5 m/s in a
// 3 x 3 basin: the red and the black cells together are every column once;
// rotated grid axes turn the written vectors and a cell whose vertical
// switch is off writes zeros; a section at 0 degrees has the flow as its
// normal, one at 90 degrees as its negative tangential; ten sections give
// nine file sets and a log line.
TEST(Particles, MeanVelocityFilesSelectColumnsRotateSectionsAndStopAtNine) {
  ScratchDir dir("particles");
  std::vector<std::vector<std::string>> vectors;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(testing::ringed_map(3, 3), 2);
                                     testing::prepare_trackers(testing::particles_in(1, 2, 4, 2, 4, 11));
                                     NVCNVSEC = 10;
                                     NVCNVCELL.allocate(10);
                                     VCNVANG.allocate(10);
                                     VCNVSECNM.assign(10, "");
                                     IVCNVSEC.allocate(1, 10);
                                     JVCNVSEC.allocate(1, 10);
                                     for (int s = 1; s <= 10; ++s) {
                                       NVCNVCELL(s) = 1;
                                       VCNVANG(s) = s == 2 ? 90.0f : 0.0f;
                                       VCNVSECNM[s - 1] = "SECTION " + std::to_string(s);
                                       IVCNVSEC(1, s) = 3;
                                       JVCNVSEC(1, s) = 3;
                                     }
                                     testing::uniform_flow(0.5f, 0.0f);
                                     track(1, 11);
                                     for (int opt : {2, 3}) {
                                       ILMVOUT = opt;
                                       LMVVECH();
                                       vectors.push_back(dir.lines("LMVVECH.OUT"));
                                     }
                                     // Grid axes turned a quarter east of north: east is
                                     // minus the grid's v, north its u. The centre cell's
                                     // vertical-velocity switch is off: it writes zeros.
                                     for (int L = 1; L <= LC; ++L) {
                                       ROTEU(L) = ROTNV(L) = 0.0f;
                                       ROTEV(L) = -1.0f;
                                       ROTNU(L) = 1.0f;
                                     }
                                     SWVEL(LIJMAP(3, 3)) = 0.0f;
                                     ILMVOUT = 1;
                                     LMVVECH();
                                     vectors.push_back(dir.lines("LMVVECH.OUT"));
                                     testing::trackers_off();
                                   }),
            0);
  // Columns in cell order: (3, 2) has the flow of the centre row's west
  // half, (3, 3) its switch off.
  const std::vector<double> turned = numbers(vectors[2][5]), off = numbers(vectors[2][8]);
  ASSERT_EQ(vectors[2].size(), 4u + 9u);
  EXPECT_EQ(turned[0], 3.0);
  EXPECT_EQ(turned[4], 0.0);
  EXPECT_GT(turned[5], 10.0);  // north = u, cm/s
  EXPECT_EQ(off[0], 3.0);
  EXPECT_EQ(off[1], 3.0);
  for (int v = 4; v < 8; ++v) EXPECT_EQ(off[v], 0.0);
  vectors.pop_back();
  std::multiset<std::string> columns;
  for (const auto& lines : vectors)
    for (std::size_t i = 4; i < lines.size(); ++i) columns.insert(lines[i].substr(0, 10));
  EXPECT_EQ(columns.size(), 9u);
  EXPECT_EQ(std::set<std::string>(columns.begin(), columns.end()).size(), 9u);
  EXPECT_EQ(vectors[0].size() + vectors[1].size(), 2u * 4u + 9u);

  // The centre column (3, 3) moves with the flow in both layers.
  const std::vector<std::string> normal0 = dir.lines("LMVCNV1.OUT");
  ASSERT_EQ(normal0.size(), 6u);
  EXPECT_EQ(normal0[0], "NORMAL LAG MEAN VEL CONTOURS            " + std::string("  ") + "SECTION 1           ");
  EXPECT_EQ(normal0[1], "         1         2");
  EXPECT_EQ(normal0[3], "         1");
  const std::vector<double> n0 = numbers(normal0[5]);
  const std::vector<double> t0 = numbers(dir.lines("LMVCVT1.OUT")[5]);
  const std::vector<double> n90 = numbers(dir.lines("LMVCNV2.OUT")[5]);
  const std::vector<double> t90 = numbers(dir.lines("LMVCVT2.OUT")[5]);
  const std::vector<std::string> vec90 = dir.lines("LMVVCV2.OUT");
  ASSERT_EQ(vec90.size(), 7u);
  ASSERT_EQ(n0.size(), 2u);
  EXPECT_GT(n0[1], 40.0);  // surface layer, cm/s
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(t0[k], 0.0, 1e-6);
    EXPECT_NEAR(n90[k], 0.0, 1e-4 * n0[k]);
    EXPECT_NEAR(t90[k], -n0[k], 1e-4 * n0[k]);
  }
  EXPECT_EQ(numbers(vec90[6]), (std::vector<double>{0.0, 0.0}));  // no vertical motion
  EXPECT_EQ(dir.lines("ALVCNV9.OUT").size(), 6u);
  EXPECT_FALSE(dir.exists("LMVCNV10.OUT"));
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(" LMVCNV: ONLY SECTIONS 1 TO 9 OF CARD 77 ARE WRITTEN"), std::string::npos);
}

}  // namespace
}  // namespace tamo
