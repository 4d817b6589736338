// Basins run by the real executable serially and on several threads, and
// with the transport serial and as parallel jobs: every file the runs write
// is the same, byte for byte, apart from the wall-clock times of the time
// line and the run log (and the deck and its echo where the runs' own
// controls differ).
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/basin_deck.hpp"
#include "support/scratch.hpp"
#include "state/limits.hpp"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// nx x ny cells in three layers over a bed sloping to the east, salt water
// of 30 PSU west of the middle against 25 PSU east of it (a lock exchange,
// so the buoyancy and its force are not zero), salinity and dye transported
// (ICONCSW = iconcsw), steps of 10 s with the restart file written at the
// end; under two or under three time levels (leapfrog steps, corrected
// every fourth), on nthrq threads (card 1).
void lock_exchange(const ScratchDir& dir, int nx, int ny, int steps, int iconcsw = 1, bool three_level = false,
                   int nthrq = 1) {
  const int kc = 3;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, std::string("0 0 0 ") + (three_level ? "0" : "1") + " 0 0 " + std::to_string(nthrq) + " " +
                       std::to_string(iconcsw) + " 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int) { return -6.0 - 0.05 * i; }, [](int, int) { return 0.0; },
      [nx](int i, int j, double z) { return (i <= nx / 2 + 1 ? 30.0 : 25.0) + 0.01 * j - 0.5 * z; });
}

// Every file of the reference run is in dir with the same bytes.
void expect_same_files(const ScratchDir& reference, const ScratchDir& dir, const std::string& what,
                       bool same_deck) {
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(reference.path())) {
    const std::string name = e.path().filename().string();
    if (name == "TIME.LOG" || name == "TAMOLOG.OUT") continue;
    if (!same_deck && (name == "TAMO.INP" || name == "TAMO.OUT")) continue;
    ++files;
    ASSERT_TRUE(dir.exists(name)) << name << " " << what;
    EXPECT_TRUE(reference.read(name) == dir.read(name)) << name << " differs " << what;
  }
  EXPECT_GT(files, 8);
}

// 70 x 60 cells, above the parallel cell count: the deck's thread count
// (card 1) changes no byte of any file.
TEST(ThreadedRun, ALargeBasinWritesTheSameFilesOnAnyNumberOfThreads) {
  static_assert(70 * 60 > NPARCELLS);
  for (bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three time levels" : "two time levels");
    ScratchDir serial("threadrun1");
    lock_exchange(serial, 70, 60, 12, 1, three_level, 1);
    const testing::RunResult one = testing::run_tamo(serial, 300);
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    ASSERT_TRUE(serial.exists("RESTART.OUT"));
    for (int threads : {3, 4}) {
      ScratchDir dir("threadrun" + std::to_string(threads));
      lock_exchange(dir, 70, 60, 12, 1, three_level, threads);
      const testing::RunResult run = testing::run_tamo(dir, 300);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      expect_same_files(serial, dir, "on " + std::to_string(threads) + " threads", false);
    }
  }
}

// The deck's thread count is the run's, whatever OMP_NUM_THREADS says: a
// one-thread deck starts no worker thread and takes no more processor time
// than its wall time; a four-thread deck runs on four threads.
TEST(ThreadedRun, TheRunTakesTheDecksThreadCountWhateverTheEnvironment) {
  const int procs = omp_get_num_procs();
  for (int nthrq : {1, 4}) {
    if (nthrq > procs) continue;
    SCOPED_TRACE("NTHRQ " + std::to_string(nthrq));
    ScratchDir dir("threadcount" + std::to_string(nthrq));
    lock_exchange(dir, 70, 60, 40, 1, false, nthrq);
    const testing::RunResult run = testing::run_tamo(dir, 300, 0, std::max(procs, 8));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(" nthreads =  " + std::to_string(nthrq) + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.max_threads, nthrq);
    if (nthrq == 1) EXPECT_LE(run.cpu_s, 1.1 * run.elapsed_s + 0.05);
  }
}

// A closed basin of 40 x 30 cells of 100 m in six layers, 4 to 6 m deep,
// set up by a wind of 10 m/s from the south-west over 120 steps of 60 s of
// the three-time-level driver (a correction pass every fourth step),
// salinity transported, the restart file written at the end; nthrq is
// card 1's thread request.
void wind_basin(const ScratchDir& dir, int nthrq) {
  const int nx = 40, ny = 30, kc = 6, steps = 120;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 60.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, "0 0 0 0 0 0 " + std::to_string(nthrq) + " 1 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.card_number(14, "0 1 0 0 0 0 0 0 0 0");
  d.write(dir);
  std::string wser;
  for (int n = 0; n < 17; ++n) wser += "C\n";
  dir.write("WSER.INP", wser + "2 1. 0. 1. 0\n0. 10. 225.\n86400. 10. 225.\n");
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int j) { return -4.0 - 0.05 * i - 0.02 * j; }, [](int, int) { return 0.0; },
      [](int i, int j, double) { return 20.0 + 0.1 * i + 0.05 * j; });
}

// The three-level road on one, two and four threads, each asked for by
// card 1 as well: one restart file, and every other file the same.
TEST(ThreadedRun, AWindDrivenThreeLevelBasinGivesOneRestartFileOnAnyThreadCount) {
  ScratchDir serial("windrun1");
  wind_basin(serial, 1);
  const testing::RunResult one = testing::run_tamo(serial, 300, 1);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  ASSERT_TRUE(serial.exists("RESTART.OUT"));
  for (int threads : {2, 4}) {
    ScratchDir dir("windrun" + std::to_string(threads));
    wind_basin(dir, threads);
    const testing::RunResult run = testing::run_tamo(dir, 300, threads);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(serial.read("RESTART.OUT") == dir.read("RESTART.OUT")) << threads << " threads";
    expect_same_files(serial, dir, "on " + std::to_string(threads) + " threads", false);
  }
}

// 12 x 6 cells for 20 steps: the transport as jobs on four threads and on
// one (ICONCSW = 4, -1) against the serial transport (ICONCSW = 1).
TEST(ThreadedRun, TransportJobsWriteTheFilesOfTheSerialTransport) {
  ScratchDir serial("jobsrun1");
  lock_exchange(serial, 12, 6, 20);
  const testing::RunResult one = testing::run_tamo(serial, 120, 4);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  for (int iconcsw : {4, -1}) {
    ScratchDir dir("jobsrun" + std::to_string(iconcsw));
    lock_exchange(dir, 12, 6, 20, iconcsw);
    const testing::RunResult run = testing::run_tamo(dir, 120, 4);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_same_files(serial, dir, "with ICONCSW " + std::to_string(iconcsw), false);
  }
}

}  // namespace
}  // namespace tamo
