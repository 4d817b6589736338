// Whole runs of the executable with the half-implicit momentum forcing
// (I2TLMODE = 2) and with the non-hydrostatic pressure on a stratified
// basin in one and in several layers.
#include <gtest/gtest.h>

#include <string>

#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// 12 x 8 cells in kc layers over a bed sloping to the east, 30 PSU west of
// the middle against 25 PSU east of it: a lock exchange of steps of 10 s.
void lock_exchange(const ScratchDir& dir, int kc, int steps, int mode = 2, int nonhydrostatic = 0) {
  const int nx = 12, ny = 8;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, "0 0 0 " + std::to_string(mode) + " 0 0 1 1 0");
  d.card_number(14, "0 0 0 0 0 0 0 0 0 " + std::to_string(nonhydrostatic));
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int) { return -6.0 - 0.05 * i; }, [](int, int) { return 0.0; },
      [](int i, int j, double z) { return (i <= 7 ? 30.0 : 25.0) + 0.01 * j - 0.5 * z; });
}

TEST(HalfImplicitRun, AStratifiedBasinInLayersRunsToItsEnd) {
  for (int kc : {1, 3}) {
    SCOPED_TRACE(kc);
    ScratchDir dir("imp2trun" + std::to_string(kc));
    lock_exchange(dir, kc, 360);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
}

TEST(NonHydrostaticRun, AStratifiedBasinInLayersRunsToItsEndInBothTwoLevelModes) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    ScratchDir dir("pnhsrun" + std::to_string(mode));
    lock_exchange(dir, 3, 120, mode, 1);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
}

}  // namespace
}  // namespace tamo
