// A two-level run of the real executable with the transport as parallel
// jobs (ICONCSW = 4) writes the files of the serial transport (ICONCSW = 1),
// byte for byte apart from the wall-clock times of the time line and the
// run log (and the deck and its echo).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// A small lock exchange: 12 x 6 cells in three layers over a bed sloping to
// the east, 30 PSU west of the middle against 25 east, salinity and dye
// transported for 20 steps of 10 s, the restart file written at the end.
void lock_exchange(const ScratchDir& dir, int iconcsw) {
  const int nx = 12, ny = 6, kc = 3;
  testing::Deck d = testing::common_deck(nx, ny, kc, 20, 10.0, 20, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, "0 0 0 1 0 0 1 " + std::to_string(iconcsw) + " 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int) { return -6.0 - 0.05 * i; }, [](int, int) { return 0.0; },
      [](int i, int j, double z) { return (i <= 6 ? 30.0 : 25.0) + 0.01 * j - 0.5 * z; });
}

TEST(ThreadedTransportRun, JobsWriteTheFilesOfTheSerialTransport) {
  ScratchDir serial("jobsrun1");
  lock_exchange(serial, 1);
  const testing::RunResult one = testing::run_tamo(serial, 120, 4);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  for (int iconcsw : {4, -1}) {
    ScratchDir dir("jobsrun" + std::to_string(iconcsw));
    lock_exchange(dir, iconcsw);
    const testing::RunResult run = testing::run_tamo(dir, 120, 4);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(serial.path())) {
      const std::string name = e.path().filename().string();
      // The deck and its echo differ in ICONCSW itself.
      if (name == "TIME.LOG" || name == "TAMOLOG.OUT" || name == "TAMO.INP" || name == "TAMO.OUT") continue;
      ++files;
      ASSERT_TRUE(dir.exists(name)) << name;
      EXPECT_TRUE(serial.read(name) == dir.read(name)) << name << " differs with ICONCSW " << iconcsw;
    }
    EXPECT_GT(files, 8);
  }
}

}  // namespace
}  // namespace tamo
