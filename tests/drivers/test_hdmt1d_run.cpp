// Whole runs of the channel-network driver: a main channel along I open to
// a tide at its mouth, with a branch along J meeting it at a junction and
// a river entering at the head of the branch, carries salt from the sea
// into the network and runs to its end; a run of no steps writes its
// start-up and ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

TEST(ChannelNetworkRun, TidalNetworkWithARiverBranchRunsToItsEnd) {
  ScratchDir dir("network");
  testing::write_channel_network(dir, 200);
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
  EXPECT_TRUE(dir.exists("CALAREA.DIA"));
  // One Courant line a step along the channels, no layer named, over the
  // last log period of 10 steps (each period starts the file afresh).
  const auto cfl = dir.lines("CFL.OUT");
  ASSERT_EQ(cfl.size(), 10u);
  EXPECT_EQ(cfl.back().substr(0, 16), " MAX TIME STEP =");
  const std::string& line = cfl.back();
  EXPECT_EQ(line.substr(line.size() - 23, 8), "     200") << line;
  EXPECT_EQ(line.substr(line.size() - 5), "    0") << line;
  // Sea water (30) has come in at the mouth and the river (0) freshens the
  // head of the branch, from the start value 10, within the range of the
  // sources: the last extremes of the run.
  auto last = [&](const std::string& key) {
    const auto at = r.out.rfind(key);
    return at == std::string::npos ? -1.0f : std::strtof(r.out.c_str() + at + key.size(), nullptr);
  };
  const float smax = last("SALMAX="), smin = last("SALMIN=");
  EXPECT_GT(smax, 12.0f);
  EXPECT_LE(smax, 30.0f);
  EXPECT_LT(smin, 8.0f);
  EXPECT_GE(smin, 0.0f);
  // The freshest cell is the river's, at the head of the branch.
  const std::string tail = r.out.substr(r.out.rfind("SALMIN="));
  EXPECT_EQ(tail.substr(tail.find("I,J,K="), 36), "I,J,K=         6         6         1");
}

// The behaving tracer steps with the network every step on the transports
// of the channel sections: the river's tracer enters the network and the
// run ends with every concentration non-negative.
TEST(ChannelNetworkRun, BehavingTracerRunsWithTheNetworkToItsEnd) {
  ScratchDir dir("network_tracer");
  testing::write_channel_network(dir, 200, true);
  const testing::RunResult r = testing::run_tamo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
  const auto at = r.out.rfind("SFLMAX=");
  ASSERT_NE(at, std::string::npos) << r.out;
  const float smax = std::strtof(r.out.c_str() + at + 7, nullptr);
  const float smin = std::strtof(r.out.c_str() + r.out.rfind("SFLMIN=") + 7, nullptr);
  EXPECT_GT(smax, 1.0f);
  EXPECT_GE(smin, 0.0f);
}

TEST(ChannelNetworkRun, NoStepsRunsTheSetUpAndEnds) {
  ScratchDir dir("network");
  testing::write_channel_network(dir, 0);
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("CALAREA.DIA"));  // no depth update ran
}

}  // namespace
}  // namespace tamo
