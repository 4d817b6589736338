// A basin larger than the grids the cell loops keep serial, run by the real
// executable serially and on several threads: every file the runs write is
// the same, byte for byte, apart from the wall-clock times of the time line
// and the run log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/basin_deck.hpp"
#include "support/scratch.hpp"
#include "state/limits.hpp"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// 70 x 60 cells (above the parallel cell count) in three layers over a bed
// sloping to the east, salt water of 30 PSU west of the middle against 25
// PSU east of it (a lock exchange, so the buoyancy and its force are not
// zero), salinity and dye transported, 12 steps of 10 s with the restart
// file written at the end; under two or under three time levels.
void lock_exchange(const ScratchDir& dir, bool three_level = false) {
  const int nx = 70, ny = 60, kc = 3;
  static_assert(nx * ny > NPARCELLS);
  testing::Deck d = testing::common_deck(nx, ny, kc, 12, 10.0, 12, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  if (three_level) d.card_number(1, "0 0 0 0 0 0 1 1 0");  // leapfrog steps, corrected every fourth
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int) { return -6.0 - 0.05 * i; }, [](int, int) { return 0.0; },
      [](int i, int j, double z) { return (i <= 36 ? 30.0 : 25.0) + 0.01 * j - 0.5 * z; });
}

TEST(ThreadedRun, ALargeBasinWritesTheSameFilesOnAnyNumberOfThreads) {
  for (bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three time levels" : "two time levels");
    ScratchDir serial("threadrun1");
    lock_exchange(serial, three_level);
    const testing::RunResult one = testing::run_tamo(serial, 300, 1);
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    ASSERT_TRUE(serial.exists("RESTART.OUT"));
    for (int threads : {3, 4}) {
      ScratchDir dir("threadrun" + std::to_string(threads));
      lock_exchange(dir, three_level);
      const testing::RunResult run = testing::run_tamo(dir, 300, threads);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      int files = 0;
      for (const fs::directory_entry& e : fs::directory_iterator(serial.path())) {
        const std::string name = e.path().filename().string();
        if (name == "TIME.LOG" || name == "TAMOLOG.OUT") continue;
        ++files;
        ASSERT_TRUE(dir.exists(name)) << name << " on " << threads << " threads";
        EXPECT_TRUE(serial.read(name) == dir.read(name)) << name << " differs on " << threads << " threads";
      }
      EXPECT_GT(files, 8);
    }
  }
}

}  // namespace
}  // namespace tamo
