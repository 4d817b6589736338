// The flux-corrected advection of whole runs through every combination of
// its correction and limiter options: a channel open to a tide at its mouth
// (concentration boundary cells with their outflow memory) and fed by a
// river at its head (a point source), salinity and dye advected, on one
// layer and on three. The restart file each run writes at its end must keep
// the bytes of the model these cases were first run with, so that a
// reordered sum, a lost clear of a work row or a lost boundary reset in the
// advection shows as a changed checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// FNV-1a checksum of a file's bytes.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct OptionCase {
  int kc, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
};

TEST(AdvectionRuns, EveryCorrectionAndLimiterOptionKeepsTheRestartBytes) {
  const OptionCase cases[] = {
#include "advection_runs_expected.inc"
  };
  for (const OptionCase& c : cases) {
    const std::string name =
        "KC " + std::to_string(c.kc) + " ADVOPT2 " + std::to_string(c.advopt2) + " ADVOPT3 " + std::to_string(c.advopt3);
    SCOPED_TRACE(name);
    ScratchDir dir("advruns");
    testing::write_channel(dir, {c.kc, 30.0, 0.0, 15.0, 0});
    // Salinity and dye with the options of the case; the restart file at
    // the end of the run.
    const std::string row = "1 1 0 " + std::to_string(c.advopt2) + " " + std::to_string(c.advopt3) + " 0 0 0 0 0";
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
    const testing::RunResult run = testing::run_tamo(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(dir.exists("RESTART.OUT"));
    EXPECT_EQ(checksum(dir.read("RESTART.OUT")), c.restart) << "{" << c.kc << ", " << c.advopt2 << ", "
                                                            << c.advopt3 << ", " << checksum(dir.read("RESTART.OUT"))
                                                            << "ull},";
  }
}

// The same channel 60 cells long and 12 wide in three layers, cells enough
// for the advection's sweeps to run on the OpenMP team: on every correction
// and limiter option a run on four threads leaves the restart bytes of the
// serial run, so that a sweep that starts before the boundary cells, the
// boundary faces or the source fluxes of the step before it are done shows.
TEST(AdvectionRuns, FourThreadsKeepTheSerialRestartBytesOnEveryOption) {
  for (int advopt2 : {0, 1, 2})
    for (int advopt3 : {0, 1, 2, 3}) {
      const std::string name = "ADVOPT2 " + std::to_string(advopt2) + " ADVOPT3 " + std::to_string(advopt3);
      SCOPED_TRACE(name);
      std::string restart[2];
      for (int run : {0, 1}) {
        ScratchDir dir("advthreads");
        testing::ChannelCase c{3, 30.0, 0.0, 15.0, 0};
        c.len = 60;
        c.wid = 12;
        c.steps = 50;
        testing::write_channel(dir, c);
        const std::string row = "1 1 0 " + std::to_string(advopt2) + " " + std::to_string(advopt3) + " 0 0 0 0 0";
        testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
        testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
        testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
        if (run == 1) testing::replace_deck_line(dir, "C CARD 1 COMMENT", "0 0 0 1 0 0 1 1 0", "0 0 0 1 0 0 4 1 0");
        const testing::RunResult r = testing::run_tamo(dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_TRUE(dir.exists("RESTART.OUT"));
        restart[run] = dir.read("RESTART.OUT");
      }
      EXPECT_TRUE(restart[0] == restart[1]);
    }
}

}  // namespace
}  // namespace tamo
