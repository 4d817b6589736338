// The sediment bed of a small two-level model of three cells in a row, run
// by the real executable: the start-up builds the bed, writes its check and
// echo files and the first binary bed snapshot, and the run
// then runs its sediment steps to the end; bed inputs it cannot build a bed
// from stop the start-up with a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/deck.hpp"
#include "support/scratch.hpp"
#include "support/toxic_cards.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

const std::string kHead8 = "C\nC\nC\nC\nC\nC\nC\nC\n";

struct BedDeck {
  std::string card36 = "2 0 0 0 0 1 0 2 0";                  // bed from "SEDB.INP", two bed layers
  std::string card362 = "0 1 0 0 0 0 0 0";                    // standard layering
  std::string card37 = "1 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0";  // one step per sediment step, porosity 0.4
  std::string card40 = "4 0 0.001 0.2 0.3 1.5 2.0 0.7";       // given critical stress, no mass erosion
  std::string card1 = "0 0 0 1 0 0 1 1 0";                    // two time levels
  std::string card2 = "0 0 0 0 0 0 0 0 1 0 0";                // cold start, no restart file
  std::string cohesive_row = "1 0 0 0 0 0 0 0 0 0";           // card 6 row of the cohesive class
};

// One cohesive class whose bed holds 2650 g/m2 in layer 1 (class masses per
// unit area); three water cells 2 m deep.
void write_model(const ScratchDir& dir, const BedDeck& b, const std::string& sedb = "0 0 2\n2650. 0.\n2650. 0.\n2650. 1325.\n",
                 const std::function<void(Deck&)>& more = {}) {
  Deck d;
  d.card_number(1, b.card1)
      .card_number(2, b.card2)
      .card_number(3, "1.8 1E-12 500 9 1.8 1E-12 500 0 0 0 0.")
      .card_number(6,
                   "1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                   "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n" +
                       b.cohesive_row + "\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0")
      .card_number(22, "0 1 0 0 0 0 0 0 0 0 0 0 0")
      .card(44, b.card36)
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, b.card362)
      .card(47, b.card37)
      .card(48, "0 0 0 0 0 0 0")
      .card(49, "10 1000 3.77358E-7 2.65 1E-4 0 0 0.1 1 2")
      .card(50, b.card40)
      .card_number(71, "0 1 1 0 0 0 0 0 0 0 0", 2);  // binary bed snapshots
  if (more) more(d);
  d.write(dir);
  dir.write("CELL.INP", "C\nC\nC\nC\n  4  99999\n  3  95559\n  2  99999\n  1  00000\n");
  dir.write("DXDY.INP",
            "C\nC\nC\nC\n2 3 100. 100. 2.0 -2.0 0.0\n3 3 100. 100. 2.0 -2.0 0.0\n4 3 100. 100. 2.0 -2.0 0.0\n");
  dir.write("SEDB.INP", kHead8 + sedb);
}

TEST(BedRuns, ColdStartBuildsTheBedThenRunsTheSedimentStep) {
  ScratchDir dir("bedrun");
  write_model(dir, BedDeck{});
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(has(run.out, "NOT BUILT")) << run.out << run.err;
  // 2650 g/m2 of solids of 2650 kg/m3 at porosity 0.4: 1.6667 mm of bed and
  // 400 + 1590 kg/m3; the third cell's upper layer holds half as much.
  EXPECT_EQ(dir.lines("BEDFRACHK.OUT"),
            (std::vector<std::string>{"     2     3     2650.000000        0.000000",
                                      "     3     3     2650.000000        0.000000",
                                      "     4     3     2650.000000     1325.000000"}));
  EXPECT_EQ(dir.lines("BEDINIT.ZHB"),
            (std::vector<std::string>{"   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)",
                                      "    2    3 -0.20017E+01  0.16667E-02  0.16667E-02  0.00000E+00",
                                      "    3    3 -0.20017E+01  0.16667E-02  0.16667E-02  0.00000E+00",
                                      "    4    3 -0.20025E+01  0.25000E-02  0.16667E-02  0.83333E-03"}));
  EXPECT_EQ(dir.lines("BEDINIT.BDN")[3], "    4    3  0.19900E+04  0.19900E+04");
  for (const char* f : {"BEDINIT.SED", "BEDINIT.SAN", "BEDINIT.VDR", "BEDINIT.POR", "BEDINIT.ELV", "BEDINIT.TOX",
                        "BEDINIT.VRS", "BEDINITC.VVF", "BEDINITF.VVF", "WATINIT.SED", "WATRINIT.SAN"})
    EXPECT_TRUE(dir.exists(f)) << f;
  // The first binary bed snapshot holds the initial bed: after the header
  // (code, seven switches, five counts, one diameter: 14 words) the time,
  // the cell count, the top layer of each cell, and for each occupied layer
  // its thickness, bulk density, porosity, class mass and volume fraction.
  const std::string lay = dir.read("BED_LAY.OUT");
  ASSERT_GT(lay.size(), 4u * (14 + 1 + 1 + 3 + 4 * 5));  // and a later snapshot
  auto real = [&](std::size_t i) {
    float v;
    std::memcpy(&v, lay.data() + 4 * i, 4);
    return v;
  };
  auto integer = [&](std::size_t i) {
    std::int32_t v;
    std::memcpy(&v, lay.data() + 4 * i, 4);
    return v;
  };
  EXPECT_EQ(integer(15), 3);
  EXPECT_EQ((std::vector<int>{integer(16), integer(17), integer(18)}), (std::vector<int>{1, 1, 2}));
  const std::vector<float> first{real(19), real(20), real(21), real(22), real(23)};
  EXPECT_NEAR(first[0], 0.0016667f, 1e-7f);
  EXPECT_NEAR(first[1], 1990.0f, 0.05f);
  EXPECT_NEAR(first[2], 0.4f, 1e-6f);
  EXPECT_EQ(first[3], 2650.0f);
  EXPECT_EQ(first[4], 1.0f);
  EXPECT_NEAR(real(34), 0.00083333f, 1e-8f);  // the third cell's upper layer
  EXPECT_EQ(real(37), 1325.0f);
}

// A sediment step that never comes due (NSEDPER = 0, or more transport
// steps than the run has) does not stop the run at its entry; the run goes
// through its steps with the bed as built.
TEST(BedRuns, ASedimentStepThatCannotComeDueLetsTheRunGo) {
  for (const char* card37 : {"0 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0", "999999 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0"}) {
    SCOPED_TRACE(card37);
    ScratchDir dir("bedrun");
    BedDeck b;
    b.card37 = card37;
    write_model(dir, b);
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_FALSE(has(run.out, "SSEDTOX")) << run.out;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(dir.exists("BEDINIT.SED"));
  }
}

// A run whose sediment step never comes due writes its restart file and the
// bed tables at its last step; a restart from that file builds the same bed.
TEST(BedRuns, RestartRebuildsTheBedTheRunEndedWith) {
  ScratchDir dir("bedrun");
  BedDeck b;
  b.card37 = "0 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0";
  b.card2 = "0 -1 0 0 0 0 0 0 1 0 0";          // restart file at the end of the run
  b.cohesive_row = "1 0 0 0 0 0 0 0 1 1";      // the cohesive class read from and written to it
  write_model(dir, b);
  const testing::RunResult first = testing::run_tamo(dir);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto built = dir.lines("BEDINIT.ZHB");
  // The bed tables of the last step have the layout of the echo files.
  EXPECT_EQ(dir.lines("BEDRST_ZHB.OUT"), built);
  EXPECT_EQ(dir.lines("BEDRST_SED.OUT"), dir.lines("BEDINIT.SED"));
  ASSERT_TRUE(dir.exists("RESTART.OUT"));
  std::filesystem::copy_file(dir.file("RESTART.OUT"), dir.file("RESTART.INP"));
  for (const char* f : {"BEDINIT.ZHB", "BEDINIT.BDN", "BEDINIT.POR"}) std::filesystem::remove(dir.file(f));
  const auto bdn = dir.lines("BEDRST_BDN.OUT");
  b.card2 = "1 0 0 0 0 0 0 0 1 0 0";
  write_model(dir, b);
  std::filesystem::remove(dir.file("SEDB.INP"));  // a bed restart reads no bed file
  const testing::RunResult again = testing::run_tamo(dir);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(dir.lines("BEDINIT.ZHB"), built);
  EXPECT_EQ(dir.lines("BEDINIT.BDN"), bdn);
  EXPECT_EQ(dir.lines("BEDINIT.POR")[1], "    2    3  0.40000E+00  0.40000E+00");
}

TEST(BedRuns, BedInputsWithoutABedStopTheStartUp) {
  struct Case {
    const char* what;
    BedDeck deck;
    std::string sedb, bedlay, bedbdn, bedddn;  // the bed files (empty: not written)
    std::vector<std::string> message;
  };
  const std::string fractions = "0 1 2\n1. 0.\n1. 0.\n1. 0.\n";
  auto layers = [](const std::string& flags) { return kHead8 + flags + "\n5. 0.\n5. 0.\n5. 0.\n"; };
  std::vector<Case> cases(3);
  cases[0] = {"mass fractions without layer thicknesses", {}, fractions, "", "", "",
              {" THE BED CLASS INPUTS ARE MASS FRACTIONS (IBEDTHK = 1, CARD 36 ITEM 2), WHICH NEED THE BED-LAYER",
               " BUT BEDLAY.INP IS READ ONLY FOR A CONSOLIDATING BED (ICONSOL = 0, CARD 37 ITEM 3):"}};
  cases[0].deck.card36 = "2 1 0 0 0 1 0 2 0";
  cases[1] = {"a thickness unit beyond metres", {}, fractions, layers("4 0 2"), layers("1 0 2"), layers("0 0 2"),
              {" THE UNIT FLAG 4 OF BEDLAY.INP HAS NO THICKNESS UNIT: GIVE 0 (AS READ), 1 (MM), 2 (CM) OR 3 (M)"}};
  cases[2] = {"fractions from porosities without bulk densities", {}, fractions, layers("3 0 2"), layers("0 0 2"),
              layers("2 0 2"),
              {" A BED CLASS IS GIVEN AS MASS FRACTIONS AND BEDDDN.INP HOLDS POROSITIES (FLAG 2):",
               " ITS DRY DENSITY NEEDS THE BULK DENSITIES OF BEDBDN.INP, WHICH ARE NOT GIVEN"}};
  for (int i = 1; i <= 2; ++i) cases[i].deck.card37 = "1 1 1 0 0.05 0.4 0 0 0.6667 0.6667 0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("bedrun");
    write_model(dir, c.deck, c.sedb);
    for (auto [name, text] : {std::pair{"BEDLAY.INP", &c.bedlay}, std::pair{"BEDBDN.INP", &c.bedbdn},
                              std::pair{"BEDDDN.INP", &c.bedddn}})
      if (!text->empty()) dir.write(name, *text);
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_EQ(run.status, 1);
    for (const std::string& m : c.message) EXPECT_TRUE(has(run.out, m)) << run.out << run.err;
    EXPECT_FALSE(dir.exists("BEDFRACHK.OUT"));
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// Relative error of the water book in every period of "BAL2T.OUT": the
// first value two lines below each " R VOL/END ER" heading.
std::vector<double> volume_errors(const testing::ScratchDir& dir) {
  const std::vector<std::string> lines = dir.lines("BAL2T.OUT");
  std::vector<double> e;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].rfind(" R VOL/END ER", 0) == 0) e.push_back(std::strtod(lines[i + 2].c_str(), nullptr));
  return e;
}

// The bed moves the depth (IPWFLOW = 1): the run goes through its sediment
// steps to its end and the volume book, with the morphology term, closes.
TEST(BedRuns, MovingBedRunsToItsEndAndClosesTheVolumeBook) {
  ScratchDir dir("bedrun");
  BedDeck b;
  b.card37 = "1 1 0 1 0.05 0.4 0 0 0.6667 0.6667 0";
  write_model(dir, b);
  const testing::RunResult run = testing::run_tamo(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<double> e = volume_errors(dir);
  ASSERT_FALSE(e.empty()) << dir.read("BAL2T.OUT");
  for (double x : e) EXPECT_LT(std::fabs(x), 1e-6) << dir.read("BAL2T.OUT");
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// The toxic of the shared cards on the cohesive class, transported with it
// (card 6 rows of the toxic and the cohesive class, one toxic on card 22).
void with_the_toxic(Deck& d) {
  d.card_number(6,
                "1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0")
      .card_number(22, "1 1 0 0 0 0 0 0 0 0 0 0 0");
  testing::one_toxic_on_the_mud(d);
}

// One toxic on the cohesive class (uniform 1.5 in the water, 2.5 in the
// bed, sorbing to the mud and to both carbon phases, no decay): the run
// moves it between water and bed in every sediment step, solves the bed
// toxic every step and goes to its end, and the toxic book of the balance
// closes with the exchange terms filled.
TEST(BedRuns, ToxicRunsThroughTheExchangeAndTheBedStep) {
  ScratchDir dir("bedrun");
  BedDeck b;
  b.cohesive_row = "1 0 0 0 0 0 0 0 0 0";
  write_model(dir, b, "0 0 2\n2650. 0.\n2650. 0.\n2650. 1325.\n", [](Deck& d) {
    with_the_toxic(d);
  });
  const testing::RunResult run = testing::run_tamo(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(has(run.out, "CALLED CALTOXB N =")) << run.out;
  // The toxic book of "BAL2T.OUT": the row under its heading holds the
  // relative error of the water-plus-bed toxic and the exchange sums.
  const std::vector<std::string> lines = dir.lines("BAL2T.OUT");
  int rows = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("   NT  TOXBEG2T", 0) != 0) continue;
    std::istringstream in(lines[i + 2]);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    // NT, then BEG, OUT, BMO, END, ERR, the two relative errors, and the
    // water-bed, bed-water and bed-solve fluxes.
    ASSERT_EQ(v.size(), 11u) << dir.read("BAL2T.OUT");
    EXPECT_LT(std::fabs(v[6]), 1e-4) << dir.read("BAL2T.OUT");
    EXPECT_NE(v[8], 0.0) << dir.read("BAL2T.OUT");
    EXPECT_NE(v[10], 0.0) << dir.read("BAL2T.OUT");
    ++rows;
  }
  EXPECT_GT(rows, 0) << dir.read("BAL2T.OUT");
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// A bed of no layers (KB of 0 or less on card 36) has nowhere to hold the
// cohesive class or the toxic sorbed to it: the start-up stops at the card,
// naming the item, before any bed table is sized by it.
TEST(BedRuns, ABedWithoutLayersStopsAtItsCard) {
  struct Case {
    const char* what;
    const char* card36;
    bool toxic;
    const char* message;
  };
  const Case cases[] = {
      {"no bed layer under a toxic", "2 0 0 0 0 1 0 0 0", true,
       " KB (CARD 36 ITEM 8) IS 0: A BED OF SEDIMENT CLASSES NEEDS AT LEAST ONE BED LAYER"},
      {"a negative bed-layer count", "2 0 0 0 0 1 0 -1 0", false,
       " KB (CARD 36 ITEM 8) IS -1: A BED OF SEDIMENT CLASSES NEEDS AT LEAST ONE BED LAYER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("bedrun");
    BedDeck b;
    b.card36 = c.card36;
    write_model(dir, b, "0 0 2\n2650. 0.\n2650. 0.\n2650. 1325.\n", [&c](Deck& d) {
      if (!c.toxic) return;
      with_the_toxic(d);
    });
    const testing::RunResult run = testing::run_tamo(dir, 30);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, c.message)) << run.out;
    EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), c.message));
  }
}

}  // namespace
}  // namespace tamo
