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
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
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
int stepped_basin(const ScratchDir& dir, int nsteps, bool three_level = false) {
  // The number of levels is set before the fields are sized: the leapfrog's
  // older turbulence level exists only on three levels.
  I2TLMODE = three_level ? 0 : 1;
  testing::set_basin_at_rest({"...", "...", "..."}, 2, nsteps, 4);
  IGVC = 1;
  const int status = testing::gvc_layers(dir, [](int i, int j) { return i == 2 && j == 2 ? 1 : 2; });
  testing::install_member_doubles();
  return status;
}

// The same basin on three time levels with a correction pass every second
// step.
int stepped_basin_three_level(const ScratchDir& dir, int nsteps) {
  const int status = stepped_basin(dir, nsteps, true);
  I2TLMODE = 0;
  NCORPER = 2;
  NCORCNT = 1;
  IBUDGET = IBALSW = 0;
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
    ASSERT_EQ(stepped_basin_three_level(dir, 4), 0);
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

// The velocity member of pass N writes a new level of its own (layer K of
// the face fields holding 10 N + K, W only at the interfaces from each
// cell's bottom active layer below the surface, as the real member does).
// At its next call the previous level holds exactly that (and on three
// levels the level two back the one before), W keeps its starting values
// below each cell's active layers and at the surface, and in a two-level
// pass U and V hold the previous level in each face's bottom active layer,
// which the bottom friction reads.
struct LevelsSeen {
  int checked = 0, mismatches = 0;
};
LevelsSeen levels_seen;

void check_layer_levels(bool three) {
  ScratchDir dir("gvc-levels");
  ASSERT_EQ(three ? stepped_basin_three_level(dir, 4) : stepped_basin(dir, 4), 0);
  NCORPER = 100;  // leapfrog passes only
  ASSERT_EQ(KGVCP(LIJMAP(2, 2)), 2);
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      W(L, K) = 50.0f + static_cast<float>(K);
      W1(L, K) = 60.0f + static_cast<float>(K);
      W2(L, K) = 70.0f + static_cast<float>(K);
    }
  levels_seen = {};
  members().CALUVWGVC = [](int istl, int) {
    auto stamp = [](int n, int K) { return 10.0f * static_cast<float>(n) + static_cast<float>(K); };
    LevelsSeen& s = levels_seen;
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) {
        const bool active = K >= KGVCP(L) && K < KC;
        if (N > 1) {
          ++s.checked;
          for (const RArr2* a : {&U1, &V1, &UHDY1, &VHDX1}) s.mismatches += (*a)(L, K) != stamp(N - 1, K);
          s.mismatches += W1(L, K) != (active ? stamp(N - 1, K) : 50.0f + static_cast<float>(K));
          if (!active) s.mismatches += W(L, K) != 50.0f + static_cast<float>(K);
          if (istl == 2 && K == KGVCU(L)) s.mismatches += U(L, K) != stamp(N - 1, K);
          if (istl == 2 && K == KGVCV(L)) s.mismatches += V(L, K) != stamp(N - 1, K);
        }
        if (N > 2 && istl == 3)
          for (const RArr2* a : {&U2, &V2, &UHDY2, &VHDX2}) s.mismatches += (*a)(L, K) != stamp(N - 2, K);
        for (RArr2* a : {&U, &V, &UHDY, &VHDX}) (*a)(L, K) = stamp(N, K);
        if (active) W(L, K) = stamp(N, K);
      }
  };
  ASSERT_EQ(testing::run_driver(dir, nullptr, three ? &HDMTGVC : &HDMT2TGVC), 0);
  EXPECT_EQ(levels_seen.checked, 3 * 9 * 2);
  EXPECT_EQ(levels_seen.mismatches, 0);
}

TEST_F(GvcDriverTest, TheTwoLevelPassShiftsTheLayerLevelsAndKeepsWhatTheVelocityMemberReadsOrKeeps) {
  check_layer_levels(false);
}

TEST_F(GvcDriverTest, TheLeapfrogPassShiftsTheLayerLevelsAndKeepsWhatTheVelocityMemberReadsOrKeeps) {
  check_layer_levels(true);
}

// The water quality of the three-level driver on generalized layers: on the
// leapfrog pass of each even step (not in a correction pass) the
// water-quality step sees the two-back layer fields as they stand, the
// depth two levels back as its start and the new depth as its end; with
// IGVCDIAG = 3 "DIV3GVC.OUT" is made afresh with one line (2I6,E15.7) per
// cell, which for layer flows alike in every layer of a column is the
// vertical transport below the top layer.
struct SeenByWaterQuality {
  int calls = 0;
  bool depth = true, flows = true, bed = true;
};
SeenByWaterQuality seen;

TEST_F(GvcDriverTest, EvenLeapfrogStepsGiveTheWaterQualityStepTheTwoBackFields) {
  ScratchDir dir("gvc3-wq");
  ASSERT_EQ(stepped_basin_three_level(dir, 4), 0);
  TRANSW(8) = 1;
  IGVCDIAG = 3;
  const int Ls = LIJMAP(2, 2);
  // Flows alike in every layer of a column (none at the stepped cell's
  // faces), the same at every level so that the shifts keep them; vertical
  // transports by cell, and a new depth apart from the old ones.
  for (int L = 2; L <= LA; ++L) {
    HP(L) = 2.0f + 0.01f * L;
    H2P(L) = 2.0f - 0.01f * L;
    for (int K = 1; K <= KC; ++K) {
      const bool stepped = L == Ls || L == Ls + 1 || L == LNCELL(Ls);
      for (RArr2* f : {&UHDY, &UHDY1, &UHDY2}) (*f)(L, K) = stepped ? 0.0f : 0.1f * L;
      for (RArr2* f : {&VHDX, &VHDX1, &VHDX2}) (*f)(L, K) = stepped ? 0.0f : -0.05f * L;
      for (RArr2* f : {&W, &W1, &W2}) (*f)(L, K) = K < KC ? 1e-3f * L : 0.0f;
      for (RArr2* f : {&U, &U1, &U2}) (*f)(L, K) = 0.2f;
    }
  }
  dir.write("DIV3GVC.OUT", std::string(40, 'x') + "\n" + std::string(40, 'x') + "\n");
  seen = {};
  members().WQ3D = [] {
    ++seen.calls;
    for (int L = 2; L <= LA; ++L) {
      seen.depth = seen.depth && HPWQ(L) == HP(L) && HPWQ1(L) == H2P(L);
      seen.bed = seen.bed && WWQ(L, 0) == 0.0f;
      for (int K = 1; K <= KC; ++K)
        seen.flows = seen.flows && UHDYWQ(L, K) == UHDY2(L, K) && VHDXWQ(L, K) == VHDX2(L, K) &&
                     UWQ(L, K) == U2(L, K) && VWQ(L, K) == V2(L, K) && WWQ(L, K) == W2(L, K);
    }
  };
  const int status = testing::run_driver(dir, nullptr, &HDMTGVC);
  TRANSW(8) = 0;
  IGVCDIAG = 0;
  ASSERT_EQ(status, 0);
  EXPECT_EQ(seen.calls, 2);  // steps 2 and 4, leapfrog passes only
  EXPECT_TRUE(seen.depth);
  EXPECT_TRUE(seen.bed);
  EXPECT_TRUE(seen.flows);
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(HPWQ1(L), HP(L));
  const auto lines = dir.lines("DIV3GVC.OUT");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(LA - 1));
  for (int L = 2; L <= LA; ++L) {
    const std::string& line = lines[L - 2];
    SCOPED_TRACE(line);
    ASSERT_EQ(line.size(), 27u);
    EXPECT_EQ(std::stoi(line.substr(0, 6)), IL(L));
    EXPECT_EQ(std::stoi(line.substr(6, 6)), JL(L));
    EXPECT_EQ(line.substr(12, 4), "  0.");
    EXPECT_EQ(line[23], 'E');
    if (KGVCP(L) == 1) EXPECT_NEAR(std::stod(line.substr(12)), 1e-3 * L, 1e-8);
  }
}

}  // namespace
}  // namespace tamo
