// A state that stops being finite ends the run: a dye concentration, a
// salinity or a depth that is a NaN or an infinity stops the run of either
// driver with its message, the crash dump and a failing exit, never a
// normal end with the value in the run's files.
#include <gtest/gtest.h>

#include <cstddef>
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
// On generalized layers (gvc) the basin has three layers, the bottom one
// below every cell's active layers.
void basin(const ScratchDir& dir, bool three_level, const char* decay, bool gvc = false) {
  const int nx = 8, ny = 6, kc = gvc ? 3 : 2, steps = 20;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, std::string("0 0 ") + (gvc ? "1 " : "0 ") + (three_level ? "0" : "1") + " 0 0 1 1 0");
  if (gvc) testing::write_gvc_files(dir, nx, ny, [](int, int) { return 2; });
  d.card_number(46, std::string("1. 20. 0. 0 0 ") + decay + " 0 0 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
      [](int i, int, double z) { return 10.0 + 0.1 * i + z; });
}

// On generalized layers the layer below a cell's active ones holds no
// water, and its dye of 0 times the infinite decay factor is a NaN in the
// same sweep as the overflow of the water above: the stop names the first
// cell in its bottom active layer, 2, not the dead layer 1 that the check
// reads first.
TEST(FiniteState, ADyeThatIsNotFiniteStopsEitherDriverWithTheCrashDump) {
  for (bool gvc : {false, true})
    for (bool three_level : {false, true}) {
      SCOPED_TRACE(std::string(three_level ? "three time levels" : "two time levels") +
                   (gvc ? ", generalized layers" : ""));
      ScratchDir dir("finite");
      basin(dir, three_level, "-0.1", gvc);
      const testing::RunResult run = testing::run_tamo(dir, 120, 1);
      EXPECT_NE(run.status, 0) << run.out;
      const std::size_t at = run.out.find(" NON-FINITE DYE AT N,L,I,J,K = ");
      ASSERT_NE(at, std::string::npos) << run.out << run.err;
      const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
      if (gvc) EXPECT_NE(line.find("     2     2     2     2"), std::string::npos) << line;  // L, I, J, K
      EXPECT_NE(dir.read("TAMOLOG.OUT").find(line), std::string::npos);
      testing::expect_crash_dump(dir);
    }
}

// A basin whose dye (decay -0.0999 /s: the factor 1/(1 + DT decay) of a
// step of 10 s is 1000) grows by a thousand a step in two cells and stays
// zero elsewhere until the water carries it: a cell far along the cell
// order starts at 1 and overflows first; the cell (10, 5) starts at 0.001
// and overflows a step later. On any number of threads the run stops at
// the first of them in the check's order, with the same message and the
// same crash dump: on a grid above the parallel cell count, and on one
// below it whose many layers open the team all the same.
struct FiniteBasin {
  int nx, ny, kc;
  int far_i, far_j;  // the far cell
  const char* far_place;  // its I, J and first layer as the message gives them
};

const FiniteBasin kFiniteBasins[] = {
    {70, 60, 2, 60, 50, "    61    51     1"},
    {30, 25, 48, 25, 20, "    26    21     1"},
};

TEST(FiniteState, TheStopNamesTheSameCellAndWritesTheSameDumpOnFourThreads) {
  for (const FiniteBasin& b : kFiniteBasins) {
    SCOPED_TRACE(std::to_string(b.nx) + " x " + std::to_string(b.ny) + " cells, " + std::to_string(b.kc) +
                 " layers");
    const int steps = 30;
    auto deck = [&](const ScratchDir& dir) {
      testing::Deck d = testing::common_deck(b.nx, b.ny, b.kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
      d.card_number(1, "0 0 0 1 0 0 1 1 0");
      d.card_number(46, "1. 20. 0. 0 0 -0.0999 0 0 0 0");
      d.write(dir);
      testing::write_cells(
          dir, b.nx, b.ny, b.kc, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
          [&b](int i, int j, double) {
            return i == b.far_i + 1 && j == b.far_j + 1 ? 1.0 : i == 11 && j == 6 ? 0.001 : 0.0;
          });
    };
    std::string message, dump;
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      ScratchDir dir("finite_wide");
      deck(dir);
      const testing::RunResult run = testing::run_tamo(dir, 120, threads);
      EXPECT_NE(run.status, 0) << run.out;
      const std::size_t at = run.out.find(" NON-FINITE DYE AT N,L,I,J,K = ");
      ASSERT_NE(at, std::string::npos) << run.out << run.err;
      const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
      EXPECT_NE(dir.read("TAMOLOG.OUT").find(line), std::string::npos);
      testing::expect_crash_dump(dir);
      if (threads == 1) {
        // The far cell, in the first layer the check reads.
        EXPECT_NE(line.find(b.far_place), std::string::npos) << line;
        message = line;
        dump = dir.read("CRASHST.OUT");
      } else {
        EXPECT_EQ(line, message);
        EXPECT_TRUE(dir.read("CRASHST.OUT") == dump) << "the crash dump differs";
      }
    }
  }
}

}  // namespace
}  // namespace tamo
