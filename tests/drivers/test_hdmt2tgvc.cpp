// The two-level driver on generalized vertical layers with doubles for its
// members: the members of a pass, the bed values at each cell's bottom
// active layer, the profiles, the three-dimensional dump, the third console
// layout, and the wet/dry step; the three-level driver's passes and the
// steps it lacks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/driver_fixture.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "state/drivers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "support/gvc_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::calls_at;
using testing::steps_of;

struct GvcDriverTest : ::testing::Test {
  void TearDown() override {
    reset_members();
    IGVC = 0;
    IVSFP = I3DOUT = ISHOWSW = 0;
  }
};

// A 3 x 3 basin in two layers whose south-west cell keeps only its top
// layer; a run of nsteps steps of 1 s.
int stepped_basin(const ScratchDir& dir, int nsteps) {
  testing::set_basin_at_rest({"...", "...", "..."}, 2, nsteps, 4);
  IGVC = 1;
  const int status = testing::gvc_layers(dir, [](int i, int j) { return i == 2 && j == 2 ? 1 : 2; });
  testing::install_member_doubles();
  return status;
}

TEST_F(GvcDriverTest, APassCallsTheGeneralizedMembersAndSetsTheBedValueAtTheBottomActiveLayer) {
  ScratchDir dir("gvc-pass");
  ASSERT_EQ(stepped_basin(dir, 6), 0);
  const int Lc = LIJMAP(2, 2);
  ASSERT_EQ(KGVCP(Lc), 2);
  // Marks on the bed interfaces: interface 0 of the one-layer cell is below
  // its water and stays untouched; interface 1 is its bed.
  QQ(Lc, 0) = QQ1(Lc, 0) = 7.0f;
  QQ(Lc, 1) = QQ1(Lc, 1) = 5.0f;
  ICONCSW = 0;  // the transport runs all the same
  IVSFP = 1;
  NVSFPMIN = 2;
  NVSFPMAX = 4;
  ISHOWSW = 3;
  ASSERT_EQ(testing::run_driver(dir, nullptr, &HDMT2TGVC), 0);

  const std::vector<std::string> pass = {"CALAVBGVC", "CALEXP2TGVC", "CSERTUPD",   "CALVEGTS",
                                         "CALQSRC",   "CALPUV2TGVC", "CALTSWIND",  "CALUVWGVC",
                                         "CALCONCGVC", "CALTAUB",    "CALQQ2TGVC", "SHOWOUT3"};
  EXPECT_EQ(calls_at(1), pass);
  EXPECT_EQ(steps_of("CALCONCGVC"), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(steps_of("VSFPOUT"), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(QQ(Lc, 0), 7.0f);
  EXPECT_EQ(QQ1(Lc, 0), 7.0f);
  // At rest the bed stress is 0, and so is the bed value of every cell.
  EXPECT_EQ(QQ(Lc, 1), 0.0f);
  EXPECT_EQ(QQ1(Lc, 1), 0.0f);
  EXPECT_EQ(BSTRCOH(Lc), 0.0f);
}

// The dump comes in the pass that reaches its first step, then every
// NSTEPREF / N3DWPP steps.
TEST_F(GvcDriverTest, TheThreeDimensionalDumpComesFromItsFirstStepAtItsShareOfThePeriod) {
  ScratchDir dir("gvc-dump");
  ASSERT_EQ(stepped_basin(dir, 12), 0);
  I3DOUT = 1;
  N3DWPP = 2;  // every 2 steps of the reference period of 4
  N3DNXT = 5;
  ASSERT_EQ(testing::run_driver(dir, nullptr, &HDMT2TGVC), 0);
  EXPECT_EQ(steps_of("OUT3D"), (std::vector<int>{5, 7, 9, 11}));
}

// Wetting and drying takes the wet/dry step of the stretched layers, with
// any channel-link switch; a negative IWETDRY never reaches the driver.
TEST_F(GvcDriverTest, WettingAndDryingTakesTheGeneralizedWetDryStep) {
  ScratchDir dir("gvc-dry");
  ASSERT_EQ(stepped_basin(dir, 3), 0);
  IWETDRY = 1;
  IMDCHAN = 1;
  ASSERT_EQ(testing::run_driver(dir, nullptr, &HDMT2TGVC), 0);
  IMDCHAN = 0;
  EXPECT_EQ(steps_of("CALPUV2TGDRY"), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(steps_of("CALPUV2TGVC").empty());
  EXPECT_TRUE(steps_of("CALPUV2TDRY").empty());
}

// The three-level driver on the same basin with a correction pass every
// second step: both passes call the generalized members (the wet/dry
// free-surface pass with wetting and drying or channel links), interface 0
// below the one-layer cell's water stays untouched and its bed interface 1
// takes the bed value.
TEST_F(GvcDriverTest, TheThreeLevelPassesCallTheGeneralizedMembers) {
  for (const auto [iwetdry, imdchan] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
    SCOPED_TRACE(std::to_string(iwetdry) + " " + std::to_string(imdchan));
    ScratchDir dir("gvc3-pass");
    ASSERT_EQ(stepped_basin(dir, 4), 0);
    I2TLMODE = 0;
    NCORPER = 2;
    NCORCNT = 1;
    IBUDGET = IBALSW = 0;
    IWETDRY = iwetdry;
    IMDCHAN = imdchan;
    const int Lc = LIJMAP(2, 2);
    QQ(Lc, 0) = QQ1(Lc, 0) = QQ2(Lc, 0) = 7.0f;
    QQ(Lc, 1) = QQ1(Lc, 1) = 5.0f;
    ICONCSW = 0;  // the transport runs all the same
    ASSERT_EQ(testing::run_driver(dir, nullptr, &HDMTGVC), 0);
    IWETDRY = IMDCHAN = 0;
    const bool dry = iwetdry > 0 || imdchan > 0;
    const char* surface = dry ? "CALPUVGVCDRY" : "CALPUVGVC";
    for (const char* m : {"CALAVBGVC", "CALEXPGVC", surface, "CALUVWGVC", "CALCONCGVC", "CALQQ1GVC"}) {
      EXPECT_EQ(steps_of(m), (std::vector<int>{1, 2, 2, 3, 4, 4})) << m;
    }
    for (const char* m : {"CALAVB", "CALEXP", "CALPUV", "CALPUVDRY", dry ? "CALPUVGVC" : "CALPUVGVCDRY", "CALUVW",
                          "CALCONC", "CALQQ1"}) {
      EXPECT_TRUE(steps_of(m).empty()) << m;
    }
    EXPECT_EQ(QQ(Lc, 0), 7.0f);
    EXPECT_EQ(QQ1(Lc, 0), 7.0f);
    EXPECT_EQ(QQ2(Lc, 0), 7.0f);
    EXPECT_EQ(QQ(Lc, 1), 0.0f);
    EXPECT_EQ(QQ1(Lc, 1), 0.0f);
  }
}

// What the three-level driver on generalized layers lacks stops the run at
// entry with its name: the water-quality transports of stretched layers.
TEST_F(GvcDriverTest, TheThreeLevelDriverStopsOnTheStepsItLacks) {
  const struct {
    int iwetdry, transw8;
    const char* name;
  } rows[] = {{0, 1, "HDMTGVC WATER-QUALITY TRANSPORTS"}};
  for (const auto& r : rows) {
    ScratchDir dir("gvc3-stop");
    ASSERT_EQ(stepped_basin(dir, 2), 0);
    I2TLMODE = 0;
    IWETDRY = r.iwetdry;
    TRANSW(8) = r.transw8;
    std::string console;
    EXPECT_EQ(testing::run_driver(dir, &console, &HDMTGVC), 1) << r.name;
    EXPECT_NE(console.find(std::string(" ") + r.name + ": THIS PART OF THE MODEL IS NOT BUILT YET"), std::string::npos)
        << console;
    IWETDRY = 0;
    TRANSW(8) = 0;
  }
}

}  // namespace
}  // namespace tamo
