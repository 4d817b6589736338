// A state that stops being finite ends the run: a dye concentration, a
// salinity or a depth that is a NaN or an infinity stops the run of either
// driver with its message, the crash dump and a failing exit, never a
// normal end with the value in the run's files.
#include <gtest/gtest.h>

#include <string>

#include "support/basin_deck.hpp"
#include "support/crash_dump.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A closed basin of 8 x 6 cells in two layers, 4 m deep, with salinity and
// dye, 20 steps of 10 s, its dye decaying at the rate decay (1/s, card 46):
// at -0.1 the decay factor 1/(1 + DT decay) of a step of DT is infinite.
void basin(const ScratchDir& dir, bool three_level, const char* decay) {
  const int nx = 8, ny = 6, kc = 2, steps = 20;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, std::string("0 0 0 ") + (three_level ? "0" : "1") + " 0 0 1 1 0");
  d.card_number(46, std::string("1. 20. 0. 0 0 ") + decay + " 0 0 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
      [](int i, int, double z) { return 10.0 + 0.1 * i + z; });
}

TEST(FiniteState, ADyeThatIsNotFiniteStopsEitherDriverWithTheCrashDump) {
  for (bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three time levels" : "two time levels");
    ScratchDir dir("finite");
    basin(dir, three_level, "-0.1");
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    EXPECT_NE(run.status, 0) << run.out;
    const std::string message = " NON-FINITE DYE AT N,L,I,J,K = ";
    EXPECT_NE(run.out.find(message), std::string::npos) << run.out << run.err;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(message), std::string::npos);
    testing::expect_crash_dump(dir);
  }
}

}  // namespace
}  // namespace tamo
