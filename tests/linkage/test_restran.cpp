// Stored residual transport: the time lines of "RESTRAN.OUT", the records
// of "RESTRAN.BIN" with their value counts, the first period replacing an
// earlier run's files and the flush after every period.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "linkage/averaging_fixture.hpp"
#include "linkage/linkage.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

std::vector<float> floats_of(const std::string& bytes) {
  std::vector<float> v(bytes.size() / sizeof(float));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

// A basin of nwater cells in a row, kc layers, kb bed layers and the class
// counts; periods of one step, stored at every period end.
void stored_basin(int nwater, int kc, int kb, int nsed, int nsnd) {
  static int counts[3];
  counts[0] = kb;
  counts[1] = nsed;
  counts[2] = nsnd;
  ASSERT_EQ(testing::averaging_basin({std::string(nwater + 2, '9'), "9" + std::string(nwater, '.') + "9",
                                      std::string(nwater + 2, '9')},
                                     kc, 1, 100,
                                     [] {
                                       KB = counts[0];
                                       NSED = counts[1];
                                       NSND = counts[2];
                                       NTOX = 0;
                                       NCMAX = 4 + NSED + NSND;
                                     }),
            0);
  NCSED.allocate(std::max(nsed, 1));
  NCSND.allocate(std::max(nsnd, 1));
  for (int ns = 1; ns <= nsed; ++ns) NCSED(ns) = 4 + ns;
  for (int nx = 1; nx <= nsnd; ++nx) NCSND(nx) = 4 + nsed + nx;
  IRESTROUT = 1;
  IRESTR1ST = 1;
  DT = 10.0f;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  TSOUTFAC = 86400.0f;
}

// Runs one pass per step 1..steps in dir.
void run_steps(const ScratchDir& dir, int steps) {
  static int last;
  last = steps;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     for (N = 1; N <= last; ++N) CALMMT();
                                     N = last;
                                   }),
            0);
}

// Two periods of two cells with two layers, one bed layer and no classes:
// 2 x (1 + 2 x 7 + 2 x 2 x 5 + 1 x 2 x 1) = 74 values, replacing the files
// of an earlier run.
TEST(StoredResidualTransport, TwoPeriodsOfTheSmallExampleHold74Values) {
  stored_basin(2, 2, 1, 0, 0);
  NSTEPS = 2;
  HBED.allocate(LC, 1);  // the one bed layer of a run with a bed
  for (int l = 2; l <= LA; ++l) {
    HP(l) = 2.5f;
    BELV(l) = -2.0f;
    HBED(l, 1) = 0.3f;
    for (int k = 1; k <= KC; ++k) UHDY2(l, k) = 10.0f * k;
    W2(l, 1) = 1e-4f;
    W2(l, 2) = 5.0f;  // the surface: no vertical flow is stored there
  }
  ScratchDir dir("restran");
  dir.write("RESTRAN.OUT", "an earlier run\nand more\nand more\n");
  dir.write("RESTRAN.BIN", std::string(1000, 'x'));
  run_steps(dir, 2);
  EXPECT_FALSE(io::is_open(101));  // closed at the end of the period at NSTEPS
  EXPECT_EQ(dir.lines("RESTRAN.OUT"), (std::vector<std::string>{"      1.0001", "      1.0002"}));
  const std::vector<float> v = floats_of(dir.read("RESTRAN.BIN"));
  ASSERT_EQ(v.size(), 74u);
  EXPECT_EQ(IRESTR1ST, 0);
  for (int period = 0; period < 2; ++period) {
    const float* p = v.data() + 37 * period;
    EXPECT_FLOAT_EQ(p[0], (static_cast<float>(period + 1) * 10.0f + 86400.0f) / 86400.0f);
    // Cell 2: depth, bottom, the face flows (0.5 x 10 + 0.5 x 20 m3/s
    // through the west face).
    EXPECT_FLOAT_EQ(p[1], 2.5f);
    EXPECT_FLOAT_EQ(p[2], -2.0f);
    EXPECT_FLOAT_EQ(p[3], 15.0f);
    // Layer 1 of cell 2 after the 14 cell values: transport per unit width
    // and the vertical velocity; layer 2 (from value 25) has none at the top.
    EXPECT_FLOAT_EQ(p[15], 10.0f / DYFACU(2));
    EXPECT_FLOAT_EQ(p[17], 1e-4f);
    EXPECT_FLOAT_EQ(p[25], 20.0f / DYFACU(2));
    EXPECT_EQ(p[27], 0.0f);
    // The bed layer of both cells closes the record.
    EXPECT_FLOAT_EQ(p[35], 0.3f);
    EXPECT_FLOAT_EQ(p[36], 0.3f);
  }
}

TEST(StoredResidualTransport, RecordLengthFollowsTheCellLayerBedAndClassCounts) {
  struct Case {
    int nwater, kc, kb, nsed, nsnd, nlogper, iresavg, steps, periods;
  };
  const Case cases[] = {
      {2, 2, 1, 0, 0, 1, 0, 3, 3}, {3, 3, 2, 1, 2, 1, 0, 2, 2}, {4, 1, 0, 2, 1, 1, 0, 1, 1},
      {3, 2, 1, 1, 1, 1, 1, 4, 1},  // only the period that ends at the last step
      {3, 2, 1, 1, 1, 2, 1, 3, 0},  // the run ends inside a period: nothing
      {3, 2, 1, 1, 1, 2, 0, 3, 1},  // the unfinished period is not stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cells " + std::to_string(c.nwater) + " KC " + std::to_string(c.kc) + " KB " +
                 std::to_string(c.kb) + " NSED " + std::to_string(c.nsed) + " NSND " + std::to_string(c.nsnd));
    stored_basin(c.nwater, c.kc, c.kb, c.nsed, c.nsnd);
    NLOGPER = c.nlogper;
    IRESAVG = c.iresavg;
    NSTEPS = c.steps;
    ScratchDir dir("restran-count");
    run_steps(dir, c.steps);
    if (c.periods == 0) {
      EXPECT_FALSE(dir.exists("RESTRAN.BIN"));
      continue;
    }
    const long long cells = LA - 1;
    const long long per_period = 1 + cells * (7 + 2 * c.nsed + 4 * c.nsnd) +
                                 c.kc * cells * (5 + 4 * c.nsed + 4 * c.nsnd) + c.kb * cells * (1 + c.nsed + c.nsnd);
    EXPECT_EQ(static_cast<long long>(dir.read("RESTRAN.BIN").size()), 4 * per_period * c.periods);
    EXPECT_EQ(static_cast<int>(dir.lines("RESTRAN.OUT").size()), c.periods);
  }
}

TEST(StoredResidualTransport, EveryPeriodReachesTheDiskBeforeTheRunGoesOn) {
  stored_basin(2, 2, 1, 0, 0);
  NSTEPS = 10;
  IDTDYN = 1;
  TIMESEC = 172800.0;  // with dynamic steps the time is the model clock
  ScratchDir dir("restran-flush");
  static std::uintmax_t size_after_first;
  static const ScratchDir* where;
  where = &dir;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     N = 1;
                                     CALMMT();
                                     size_after_first = std::filesystem::file_size(where->file("RESTRAN.BIN"));
                                   }),
            0);
  EXPECT_EQ(size_after_first, 37u * 4u);
  EXPECT_EQ(dir.lines("RESTRAN.OUT"), (std::vector<std::string>{"      2.0000"}));
}

}  // namespace
}  // namespace tamo
