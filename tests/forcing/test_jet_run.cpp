// The example estuary with two jets, run by the real executable for one
// tidal cycle: a river-water outfall near the bed in mid-channel (a source
// jet) and a cooling-water return drawn from the surface layer further up
// (a withdrawal-return jet), with a third jet switched off. And the jet
// inputs the start-up refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/jet_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::lines_starting;
using testing::ScratchDir;

// Card rows of the two jets, by card number; a change replaces a row.
std::map<std::string, std::vector<std::string>> jet_cards() {
  return {
      // number, kind, I, J, port layer, ports, x, y, port elevation, vertical and
      // horizontal angle, diameter, Froude factor, tolerance
      {"27",
       {"1 1 30 5 1 1 0. 0. -6.0 90. 0. 0.2 3. 0.01", "2 2 40 5 1 1 0. 0. -5.0 45. 90. 0.1 3. 0.01",
        "3 0 30 5 9 1 0. 0. -6.0 90. 0. 0. 0. 0.01"}},  // switched off, with numbers an active jet may not have
      // number, elements, iterations, entrainment, penetration, update period,
      // output option, output levels, log option, withdrawal cell and layer
      {"28", {"1 5000 20 1 1 50 3 12 0 0 0 0", "2 5000 20 1 1 50 1 12 0 45 5 3", "3 5000 0 1 1 50 0 2 0 0 0 0"}},
      // number, flow, flow series, withdrawal series, concentration series
      {"29", {"1 0.5 0 0 0 0 0 0 0 0 0", "2 0.3 0 0 0 0 0 0 0 0 0", "3 0.1 0 0 0 0 0 0 0 0 0"}},
      // fresh water with dye; cooling water 5 deg C warmer than withdrawn
      {"30", {"0. 20. 1. 0.", "0. 5. 0. 0.", "0. 0. 0. 0."}},
      {"31", std::vector<std::string>(3, "NO SEDIMENT CLASSES: LINE PASSED OVER")},
  };
}

// The estuary for one tidal cycle, no harmonic analysis, with the jets.
void write_jet_estuary(const ScratchDir& dir, const std::map<std::string, std::vector<std::string>>& cards) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  const std::map<std::string, std::pair<std::string, std::string>> edits = {
      {"7", {"4 744 0 1 0 8 0 1 744 1 0", "1 744 0 1 0 8 0 1 744 1 0"}},
      {"23", {"1 0 1 0 0 0 0 0", "1 3 1 0 0 0 0 0"}},
      {"82", {"1 3 2 0 0", "0 3 2 0 0"}},
  };
  std::string text, card;
  int edited = 0;
  for (std::string line : dir.lines("TAMO.INP")) {
    if (line.rfind("C CARD ", 0) == 0) {
      if (cards.count(card))
        for (const std::string& row : cards.at(card)) text += row + "\n";
      card = line.substr(7, line.find(':') - 7);
    }
    const auto e = edits.find(card);
    if (e != edits.end() && line == e->second.first) {
      line = e->second.second;
      ++edited;
    }
    text += line + "\n";
  }
  ASSERT_EQ(edited, 3);
  dir.write("TAMO.INP", text);
}

TEST(JetRun, EstuaryWithTwoJetsAndOneSwitchedOffRunsToItsEnd) {
  ScratchDir dir("jetestuary");
  write_jet_estuary(dir, jet_cards());
  const testing::RunResult run = testing::run_tamo(dir, 300, 2);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The jet model runs at the first step and every 50 steps: 15 times in
  // 744 steps, each jet logging its turn.
  for (const char* log : {"JPLOG01.OUT", "JPLOG02.OUT"}) {
    SCOPED_TRACE(log);
    const std::string text = dir.read(log);
    EXPECT_EQ(lines_starting(text, " BEGIN JET/PLUME").size(), 15u);
    EXPECT_EQ(lines_starting(text, " END JET/PLUME").size(), 15u);
  }
  EXPECT_EQ(lines_starting(dir.read("TAMOLOG.OUT"), " BEGIN JET/PLUME").size(), 45u);
  // The switched-off jet passes the start-up checks and logs its begin
  // lines only; the two others a momentum block each per call.
  EXPECT_EQ(dir.lines("JPLOG03.OUT").size(), 15u);
  EXPECT_EQ(lines_starting(dir.read("JPMOMENT.OUT"), "NJP,N = ").size(), 30u);
  // Jet 1 writes the record files and the formatted table, jet 2 the
  // record files only.
  for (const char* f : {"JPGEO01.OUT", "JPVEL01.OUT", "JPCON01.OUT", "NRFLD01.OUT", "JPGEO02.OUT", "JPCON02.OUT"})
    EXPECT_TRUE(dir.exists(f)) << f;
  for (const char* f : {"NRFLD02.OUT", "NRFLD01.BIN", "JPTOX01.OUT"}) EXPECT_FALSE(dir.exists(f)) << f;
  EXPECT_EQ(dir.lines("JPBUG").size(), 6u);  // three layers of the two active jets, the last call
  EXPECT_EQ(run.out.find("NOT BUILT"), std::string::npos);
}

// Jet numbers the plume cannot be followed with stop the start-up with the
// card, the item and the jet named.
TEST(JetRun, UnusableJetInputsStopTheStartUp) {
  struct Case {
    const char* card;
    int row;
    const char* to;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"27", 0, "1 1 30 5 4 1 0. 0. -6.0 90. 0. 0.2 3. 0.01",
       " THE PORT LAYER KQJP (ITEM 5 OF CARD 27) OF JET 1 IS 4: IT MUST BE A LAYER OF THE MODEL (1..3)"},
      {"27", 1, "2 2 40 5 1 1 0. 0. -5.0 45. 90. 0. 3. 0.01",
       " THE PORT DIAMETER JPDIAM (ITEM 12 OF CARD 27) OF JET 2 IS   0.0000E+00: IT MUST BE POSITIVE"},
      {"27", 0, "1 1 30 5 1 1 0. 0. -6.0 90. 0. 0.2 0. 0.01",
       " THE FROUDE FACTOR JPFRFAC (ITEM 13 OF CARD 27) OF JET 1 IS   0.0000E+00: IT MUST NOT BE ZERO"},
      {"27", 0, "1 3 30 5 1 1 0. 0. -6.0 90. 0. 0.2 3. 0.01",
       " THE JET KIND JPTYPE (ITEM 2 OF CARD 27) OF JET 1 IS 3: AN ACTIVE JET TAKES 1 OR 2"},
      {"28", 1, "2 5000 0 1 1 50 1 12 0 45 5 3",
       " THE ITERATION LIMIT JPMAXIT (ITEM 3 OF CARD 28) OF JET 2 IS 0: IT MUST BE AT LEAST 1"},
      {"28", 0, "1 5000 20 1 1 50 3 2 0 0 0 0",
       " THE OUTPUT LEVEL COUNT JPNOUTLV (ITEM 8 OF CARD 28) OF JET 1 IS 2: IT MUST EXCEED 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto cards = jet_cards();
    cards[c.card][static_cast<std::size_t>(c.row)] = c.to;
    ScratchDir dir("jetbad");
    write_jet_estuary(dir, cards);
    const testing::RunResult run = testing::run_tamo(dir, 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos);
    EXPECT_FALSE(dir.exists("JPLOG01.OUT"));
  }
}

}  // namespace
}  // namespace tamo
