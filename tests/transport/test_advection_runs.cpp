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

// The same channel through the other time loops: generalized vertical
// layers on two and on three time levels, and sigma layers on three, where
// the upwind step starts from the level before last (ADVOPT 0) or from the
// mid-level field (ADVOPT 2). On the generalized layers the cells of every
// third column hold two active layers of three, so that the dead layer, the
// stretched layers and faces and the switched-off interfaces all show.
struct RoadCase {
  bool gvc, three;
  int advopt, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
};

TEST(AdvectionRuns, GeneralizedLayersAndThreeLevelsKeepTheRestartBytes) {
  const RoadCase cases[] = {
#include "advection_roads_expected.inc"
  };
  for (const RoadCase& c : cases) {
    const std::string name = std::string(c.gvc ? "generalized" : "sigma") + (c.three ? " three" : " two") +
                             " levels ADVOPT " + std::to_string(c.advopt) + " " + std::to_string(c.advopt2) + " " +
                             std::to_string(c.advopt3);
    SCOPED_TRACE(name);
    ScratchDir dir("advroads");
    testing::ChannelCase channel{3, 30.0, 0.0, 15.0, 0};
    channel.three_level = c.three;
    testing::write_channel(dir, channel);
    const std::string row = "1 1 " + std::to_string(c.advopt) + " " + std::to_string(c.advopt2) + " " +
                            std::to_string(c.advopt3) + " 0 0 0 0 0";
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
    if (c.gvc) {
      testing::replace_deck_line(dir, "C CARD 1 COMMENT", c.three ? "0 0 0 0 0 0 1 1 0" : "0 0 0 1 0 0 1 1 0",
                                 c.three ? "0 0 1 0 0 0 1 1 0" : "0 0 1 1 0 0 1 1 0");
      testing::write_gvc_files(dir, 10, 4, [](int i, int) { return i % 3 == 0 ? 2 : 3; });
    }
    const testing::RunResult run = testing::run_tamo(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(dir.exists("RESTART.OUT"));
    EXPECT_EQ(checksum(dir.read("RESTART.OUT")), c.restart)
        << "{" << c.gvc << ", " << c.three << ", " << c.advopt << ", " << c.advopt2 << ", " << c.advopt3 << ", "
        << checksum(dir.read("RESTART.OUT")) << "ull},";
  }
}

}  // namespace
}  // namespace tamo
