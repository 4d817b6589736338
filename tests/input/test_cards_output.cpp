// Cards 67 to 90 of "TAMO.INP", the version-2 closing cards, "BKWTR.INP",
// the closing checks and the head of "WETDRYCHG.OUT": read in-process
// through the card table's own entries for these cards, with the values of
// the earlier cards set directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "input/cards_output.hpp"
#include "input/control_file.hpp"
#include "input/inread.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "control/setup.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/sediment_v2.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

constexpr int kFirstOrder = 86;  // card 67

const std::vector<CardEntry>& output_table() {
  static const std::vector<CardEntry> table = [] {
    std::vector<CardEntry> t;
    for (const CardEntry& c : control_card_table())
      if (c.order >= kFirstOrder) t.push_back(c);
    return t;
  }();
  return table;
}

// A deck of these cards only, with the default value lines of the test decks.
Deck output_deck() {
  Deck d(output_table());
  for (const auto& [order, lines] : testing::deck_defaults())
    if (order >= kFirstOrder) d.card(order, lines);
  return d;
}

// The values of earlier cards that these cards use: a two-layer model of
// 300 water cells, 10 reference periods of 100 steps of 86.4 s, the
// conjugate gradient on the diagonally scaled surface system.
void set_earlier_cards() {
  KC = 2;
  ISOLVER = 99;
  LC = 302;
  NREFPER = 10;
  NSTEPREF = 100;
  NDTMULT = 1;
  TREFPER = 8640.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  IMODEV2 = 0;
  IWETDRY = 0;
  LWETCNT = LWETCNT1 = 300;
}

std::string g_title;
std::string g_reason;

// Opens the listing channels and the deck, as the main program and INREAD
// do, and reads the deck to its end with the closing steps.
void read_deck() {
  testing::open_deck_channels();
  try {
    read_control_file(output_table(), g_title, finish_control_cards);
  } catch (const RunStop& s) {
    g_reason = s.reason;
    throw;
  }
}

// Reads the deck, then derives the run constants as the main program does
// next: the output triggers are derived there, and so are their divisors
// checked.
void read_deck_and_derive() {
  read_deck();
  try {
    derive_run_constants();
  } catch (const RunStop& s) {
    g_reason = s.reason;
    throw;
  }
}

struct DeckRun {
  int status = 0;
  std::vector<std::string> out;  // "TAMO.OUT"
  std::string reason;            // first line of the stop message
};

struct File {
  std::string name, text;
};

DeckRun run(const Deck& deck, const std::vector<File>& files = {}, ScratchDir* keep = nullptr,
           void (*steps)() = read_deck) {
  ScratchDir own("cards67");
  ScratchDir& dir = keep ? *keep : own;
  deck.write(dir);
  for (const File& f : files) dir.write(f.name, f.text);
  g_reason.clear();
  DeckRun r;
  r.status = testing::run_in_dir(dir, steps);
  r.out = dir.lines("TAMO.OUT");
  r.reason = g_reason;
  return r;
}

// The echo numbers of "TAMO.OUT" in order, and the value lines of one card.
std::vector<int> echo_numbers(const DeckRun& r) {
  std::vector<int> n;
  const std::string head = " INPUT ECHO NCARD = ";
  for (const std::string& line : r.out)
    if (line.rfind(head, 0) == 0) n.push_back(std::stoi(line.substr(head.size())));
  return n;
}

std::vector<std::string> echo_values(const DeckRun& r, int ncard) {
  std::vector<std::string> v;
  const std::string head = card_echo_head(ncard);
  for (std::size_t i = 0; i + 1 < r.out.size(); ++i)
    if (r.out[i] == head) v.push_back(r.out[i + 1]);
  return v;
}

std::string rows(int count, const std::string& row) {
  std::string s;
  for (int i = 0; i < count; ++i) s += row + "\n";
  return s;
}

TEST(OutputCards, DefaultDeckEchoesEveryReadAndCopiesTheFile) {
  set_earlier_cards();
  N3DCNT = NR3DCNT = 5;
  const Deck deck = output_deck();
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0) << r.reason;
  std::vector<int> want = {1, 67, 69, 70};
  want.insert(want.end(), 7, 71);
  want.insert(want.end(), {71, 71, 72, 73});
  want.insert(want.end(), 7, 74);
  want.insert(want.end(), {77, 80});
  want.insert(want.end(), 9, 81);
  want.insert(want.end(), {82, 84, 88});
  EXPECT_EQ(echo_numbers(r), want);
  EXPECT_EQ(echo_values(r, 81)[0], " U          0 0 0. 0.");
  // Counters and first-call flags set by the cards.
  EXPECT_EQ(NDUMPC, 1);
  EXPECT_EQ(IDUMP1ST, 1);
  EXPECT_EQ(IBED1ST, 1);
  EXPECT_EQ(IFC1ST, 1);
  EXPECT_EQ(N3DCNT, 0);
  EXPECT_EQ(NR3DCNT, 0);
  EXPECT_EQ(ITS1ST + NTSOUTC + ISBH1ST + NSBHCNT, 4);
  EXPECT_EQ(IVSFP1ST, 1);
  EXPECT_EQ(NVSFPMIN, 1000);  // no requests: an empty range
  EXPECT_EQ(NVSFPMAX, 0);
  // The final copy: every line of the file as a blank and its first 80 columns.
  const std::vector<std::string> src = testing::split_lines(deck.text());
  ASSERT_EQ(r.out.size(), 2 * want.size() + src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::string line = " " + src[i].substr(0, 80);
    line.resize(81, ' ');
    EXPECT_EQ(r.out[2 * want.size() + i], line) << i;
  }
}

TEST(OutputCards, DrifterRowsAndMapCoordinates) {
  set_earlier_cards();
  Deck deck = output_deck();
  deck.card(86, "1 2 5 10 0 1 4 1 3 2 1")
      .card(87, "3.5 2.0 1.5\n4.0 2.5, 2.5")
      .card(88, "-76. 60. 0. 38. 30. 1.5");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0) << r.reason;
  EXPECT_EQ(NDRIFT, 2);
  EXPECT_EQ(NLRPDREL, 2);
  EXPECT_FLOAT_EQ(XDRIFT(2), 4.0f);
  EXPECT_FLOAT_EQ(ZDRIFT(2), 2.5f);
  EXPECT_EQ(echo_values(r, 68).size(), 2u);
  EXPECT_FLOAT_EQ(CDLON2, 60.0f);
  EXPECT_FLOAT_EQ(CDLAT3, 1.5f);
}

TEST(OutputCards, FormThreeContoursAndBinaryBedSetTheBedContourFamily) {
  struct Case {
    const char* contour_rows;
    const char* bed_card;
    int on, wpp;
  };
  const std::string mixed = "0 2 0 1\n0 4 0 1\n0 12 0 0\n1 6 0 3\n0 0 0 0\n0 0 0 0\n0 0 0 0\n";
  // Counts that are all negative: the bed family takes the largest of them.
  const std::string negative = "1 -4 0 3\n0 -2 0 0\n" + rows(5, "0 -9 0 0");
  const Case cases[] = {
      {"", "0 0 0 0 0 0 0 0 0 0 0", 0, 0},
      {"mixed", "0 0 0 0 0 0 0 0 0 0 0", 1, 12},
      {"mixed", "0 1 24 0 0 0 0 0 0 0 0", 1, 24},
      {"mixed", "0 0 24 0 0 0 0 0 0 0 0", 1, 12},
      {"", "0 1 24 0 0 0 0 0 0 0 0", 0, 24},
      {"negative", "0 0 0 0 0 0 0 0 0 0 0", 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contour_rows) + " / " + c.bed_card);
    set_earlier_cards();
    Deck deck = output_deck();
    const std::string which = c.contour_rows;
    deck.card(90, which == "mixed" ? mixed : which == "negative" ? negative : rows(7, "0 0 0 0"))
        .card(91, c.bed_card);
    const DeckRun r = run(deck);
    ASSERT_EQ(r.status, 0) << r.reason;
    EXPECT_EQ(ICONHOUT(8), c.on);
    EXPECT_EQ(NCONHWPP(8), c.wpp);
  }
}

TEST(OutputCards, SectionRowsFollowTheirCountsAndNamesAreTwentyColumns) {
  set_earlier_cards();
  Deck deck = output_deck();
  deck.card(95, "2 4 1 0 1\n" + rows(6, "9 0 0 0 0"))
      .card(96, "0. 0 'EMPTY'\n0. 2 'A NAME LONGER THAN TWENTY CHARACTERS'")
      .card(97, "0. 5 3\n0. 6 3")
      .card(98, "1 2 1 1")
      .card(99, "0. 3 90. ACROSS")
      .card(100, "0. 7 2\n0. 7 3\n0. 7 4");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0) << r.reason;
  EXPECT_EQ(NCNVSEC, 2);  // the first values of rows 2 to 7 are not kept
  EXPECT_EQ(NCNVCELL(1), 0);
  EXPECT_EQ(NCNVCELL(2), 2);
  EXPECT_EQ(ICNVSEC(1, 2), 5);
  EXPECT_EQ(ICNVSEC(2, 2), 6);
  EXPECT_EQ(JCNVSEC(2, 2), 3);
  EXPECT_EQ(CNVSECNM[0], "EMPTY" + std::string(15, ' '));
  EXPECT_EQ(CNVSECNM[1], "A NAME LONGER THAN T");
  EXPECT_FLOAT_EQ(CNVZFAC(1), 0.0f);  // ICNVZREF = 1: the free-surface level itself
  EXPECT_FLOAT_EQ(CNVZFAC(2), 1.0f);
  EXPECT_EQ(NVCNVCELL(1), 3);
  EXPECT_FLOAT_EQ(VCNVANG(1), 90.0f);
  EXPECT_EQ(VCNVSECNM[0], "ACROSS" + std::string(14, ' '));
  EXPECT_EQ(JVCNVSEC(3, 1), 4);
  EXPECT_EQ(echo_values(r, 76).size(), 2u);
}

TEST(OutputCards, ThreeDimensionalAndHarmonicCards) {
  set_earlier_cards();
  Deck deck = output_deck();
  deck.card(101, "0 1 4 10 0 1 60 1 9 0 2.5 -12.")
      .card(102, "'U' 1 0 0. 0.\n'V' 1 1 0. 0.\n'W' 1 2 5. -5.\n" + rows(6, "'X' 0 0 0. 0."))
      .card(103, "0 3 2 1 0")
      .card(104, "5 3 1 1 0 0 'MOUTH'\n20 3 1 0 1 1 'MIDDLE'\n40 3 0 0 0 0 HEAD");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0) << r.reason;
  EXPECT_EQ(N3DLEV, 10);
  EXPECT_FLOAT_EQ(ELV3DMIN, -12.0f);
  EXPECT_EQ(I3DSCL(3), 2);
  EXPECT_FLOAT_EQ(S3DMIN(3), -5.0f);
  EXPECT_EQ(NLSHALOC, 3);  // ILSHA = 0: the rows are still read
  EXPECT_EQ(LSHAUV(2), 1);
  EXPECT_EQ(LSHANAME[2], "HEAD" + std::string(16, ' '));
  EXPECT_EQ(echo_values(r, 83).size(), 3u);
}

TEST(OutputCards, EveryTimeSeriesRowIsReadAndTheFirst999Kept) {
  set_earlier_cards();
  std::string locations;
  for (int n = 1; n <= 1000; ++n)
    locations += std::to_string(n) + " 3 1 1 1 0 0 0 0 0 0 'LOC" + std::to_string(n) + "'\n";
  Deck deck = output_deck();
  deck.card(105, "0 1000 0 0 10 2 3600.")
      .card(106, "0 1\n0 2")
      .card(107, "0 0 0. 24.\n0 0 1. 2.\n0 0 1.5 3.")
      .card(108, locations)
      .card(109, "0 0 0 123. 0.");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0) << r.reason;  // the output is off: the deck reads through
  EXPECT_EQ(MLTMSR, 1000);
  EXPECT_EQ(echo_values(r, 87).size(), 1000u);
  EXPECT_EQ(ILTMSR.size(), 999u);
  EXPECT_EQ(ILTMSR(999), 999);
  EXPECT_EQ(TSLABEL[998], "LOC999" + std::string(14, ' '));
  EXPECT_FLOAT_EQ(VSFPTFAC, 123.0f);  // the card after the 1000 rows
  EXPECT_EQ(NTSWIN(2), 2);
  EXPECT_FLOAT_EQ(TSWBEG(2, 2), 1.5f);
  EXPECT_FLOAT_EQ(TSWEND(1, 1), 24.0f);

  // The time-series writer refuses the count at its first call.
  try {
    check_time_series_count();
    ADD_FAILURE() << "1000 locations accepted";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.reason, " NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM");
  }
  MLTMSR = 999;
  EXPECT_NO_THROW(check_time_series_count());
}

TEST(OutputCards, ProfileTimesBecomeStepsWithAWideningRange) {
  struct Case {
    const char* name;
    int nstepref;
    float trefper, tfac, tadd;
    const char* requests;
    std::vector<int> steps;
    int vmin, vmax;
  };
  // DT = 60 s in every case: NSTEPREF steps of 60 s per reference period.
  const Case cases[] = {
      {"half a day in days", 1440, 86400.0f, 86400.0f, 0.0f, "1 0.5 3 3", {720}, 719, 721},
      {"halves away from zero", 1440, 86400.0f, 1.0f, 0.0f, "1 150. 3 3\n2 -150. 3 3", {3, -3}, -4, 5},
      {"two requests", 1440, 86400.0f, 1.0f, 0.0f, "1 6000. 3 3\n2 12000. 3 3", {100, 200}, 98, 201},
      {"offset before the factor", 1440, 86400.0f, 60.0f, 10.0f, "1 90. 3 3", {100}, 99, 101},
      {"beyond the end", 1440, 86400.0f, 1.0f, 0.0f, "1 1.E9 3 3", {1440}, 1439, 1441},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_earlier_cards();
    NREFPER = 1;
    NSTEPREF = c.nstepref;
    TREFPER = c.trefper;
    Deck deck = output_deck();
    const int n = static_cast<int>(c.steps.size());
    deck.card(109, testing::values(0, 0, n, c.tfac, c.tadd)).card(111, c.requests);
    const DeckRun r = run(deck);
    ASSERT_EQ(r.status, 0) << r.reason;
    EXPECT_FLOAT_EQ(DT, 60.0f);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(NVSFPSTEP(i), c.steps[i - 1]) << i;
    EXPECT_EQ(NVSFPMIN, c.vmin);
    EXPECT_EQ(NVSFPMAX, c.vmax);
  }
  // The listed times are restored after the conversion.
  EXPECT_FLOAT_EQ(VSFPTIME(1), 1.0E9f);
}

TEST(OutputCards, VersionTwoCardsAreReadOnlyInVersionTwoMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    set_earlier_cards();
    IMODEV2 = mode;
    CREFWS = TSSMINBW = CRESUS4 = FCDEPTH3 = -1.0f;
    Deck deck = output_deck();
    deck.card(92, "1 2 0. 3600.")
        .card(112, "10. 8.64 86.4")
        .card(113, "0 5.")
        .card(114, "1. 2. 3. 4.")
        .card(115, "0.5 1. 2.");
    const DeckRun r = run(deck);
    ASSERT_EQ(r.status, 0) << r.reason;
    const bool read = mode == 1;
    EXPECT_FLOAT_EQ(CREFWS, read ? 10.0f : -1.0f);
    EXPECT_FLOAT_EQ(TSSMINBW, read ? 5.0f : -1.0f);
    EXPECT_FLOAT_EQ(CRESUS4, read ? 4.0f : -1.0f);
    EXPECT_FLOAT_EQ(FCDEPTH3, read ? 2.0f : -1.0f);
    EXPECT_EQ(echo_numbers(r).back(), 88);  // the version-2 cards are not echoed
  }
  // Outside version-2 mode the file may end after card 90.
  set_earlier_cards();
  Deck short_deck = output_deck();
  short_deck.stop_after(111);
  ASSERT_EQ(run(short_deck).status, 0);

  // Without food-chain output the fourth card's values are not read.
  set_earlier_cards();
  IMODEV2 = 1;
  FCDEPTH1 = -1.0f;
  Deck deck = output_deck();
  deck.card(115, "0.5 1. 2.");
  ASSERT_EQ(run(deck).status, 0);
  EXPECT_FLOAT_EQ(FCDEPTH1, -1.0f);
}

TEST(OutputCards, VersionTwoReadFaultsStopWithTheirOwnConsoleLine) {
  struct Case {
    int order;
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {112, "X 1. 2.", " Reference settling velocity not input"},
      {113, "1.5 2.", " Min TSS in backwaters not input"},
      {114, "1. A", " Cohesive resuspension parameters not input"},
      {115, "B", " Foodchain exposure depths not input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    set_earlier_cards();
    IMODEV2 = 1;
    Deck deck = output_deck();
    deck.card(92, "1 2 0. 3600.").card(c.order, c.line);
    const DeckRun r = run(deck);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.reason, c.message);
    for (const std::string& line : r.out) EXPECT_EQ(line.find(c.message + 1), std::string::npos);
  }
}

TEST(OutputCards, BackwaterCellsAreCheckedAgainstTheWaterCells) {
  struct Case {
    const char* name;
    int count;
    const char* file;  // nullptr: no file
    bool ok;
    const char* reason_part;
  };
  const Case cases[] = {
      {"two cells", 2, "BACKWATER CELLS\n5\n301 LAST WATER CELL\n", true, ""},
      {"no cells, no file", 0, nullptr, true, ""},
      {"missing file", 2, nullptr, false, "BKWTR.INP WAS NOT FOUND"},
      {"closed-cell index", 1, "HEAD\n302\n", false, "NOT A WATER CELL"},
      {"land-cell index", 1, "HEAD\n1\n", false, "NOT A WATER CELL"},
      {"short file", 3, "HEAD\n5\n6\n", false, "BKWTR.INP ENDS BEFORE CELL       3"},
      {"not an integer", 2, "HEAD\n5.5\n6\n", false, "  READ ERROR FOR FILE BKWTR.INP "},
      {"empty file", 1, "", false, "HEAD LINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_earlier_cards();
    IMODEV2 = 1;
    Deck deck = output_deck();
    deck.card(113, testing::values(c.count, 0.5));
    std::vector<File> files;
    if (c.file) files.push_back({"BKWTR.INP", c.file});
    const DeckRun r = run(deck, files);
    if (c.ok) {
      ASSERT_EQ(r.status, 0) << r.reason;
      EXPECT_FLOAT_EQ(TSSMINBW, 0.5f);
      if (c.count == 2) {
        EXPECT_EQ(LBKWTR(1), 5);
        EXPECT_EQ(LBKWTR(2), 301);
      }
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.reason.find(c.reason_part), std::string::npos) << r.reason;
    }
  }
}

TEST(OutputCards, WetDryChangeLogStartsWithTheStartTimeAndCounters) {
  set_earlier_cards();
  IWETDRY = 1;
  ISOLVER = 9;  // the one option of the wet/dry solve
  TSTART = 2.5f;
  LWETCNT = 300;
  LWETCNT1 = 299;
  ScratchDir dir("wetdry");
  dir.write("WETDRYCHG.OUT", "LINES OF AN EARLIER RUN\n");
  ASSERT_EQ(run(output_deck(), {}, &dir).status, 0);
  EXPECT_EQ(dir.read("WETDRYCHG.OUT"), "      2.5000     300     299\n");

  set_earlier_cards();  // IWETDRY = 0: an existing file is not touched
  ScratchDir dry("wetdry0");
  dry.write("WETDRYCHG.OUT", "LINES OF AN EARLIER RUN\n");
  ASSERT_EQ(run(output_deck(), {}, &dry).status, 0);
  EXPECT_EQ(dry.read("WETDRYCHG.OUT"), "LINES OF AN EARLIER RUN\n");
}

TEST(OutputCards, ZeroDivisorsOfSwitchedOnOutputsStopNamingTheCard) {
  struct Case {
    int order;
    std::string lines;
    int card;  // 0: the deck reads through
  };
  const Case cases[] = {
      {90, "1 0 0 0\n" + rows(6, "0 0 0 0"), 71},
      {90, "0 0 0 0\n" + rows(6, "0 0 0 0"), 0},
      {91, "1 0 0 0 0 0 0 0 0 0 0", 71},
      {91, "0 1 0 0 0 0 0 0 0 0 0", 71},
      {93, "1 0 0 0", 72},
      {93, "0 0 0 0", 0},
      {94, "2 0 0 0", 73},
      {95, "0 0 1 0 0\n" + rows(6, "0 0 0 0 0"), 74},
      {98, "0 0 1 0", 77},
      {101, "1 0 0 1 0 0 0 0 0 0 0. 0.", 80},
      {101, "0 1 4 0 0 0 0 0 0 0 0. 0.", 80},
      {101, "1 0 4 0 0 0 0 0 0 0 0. 0.", 80},
      {101, "0 0 0 0 0 0 0 0 0 0 0. 0.", 0},
      {86, "0 0 0 0 3 1 2 1 2 0 0", 67},
      {109, "1 0 1 0. 0.", 88},
      {109, "0 0 1 0. 0.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    set_earlier_cards();
    Deck deck = output_deck();
    deck.card(c.order, c.lines);
    if (c.order == 109) deck.card(111, "1 0.5 3 3");
    const DeckRun r = run(deck, {}, nullptr, read_deck_and_derive);
    if (c.card == 0) {
      EXPECT_EQ(r.status, 0) << r.reason;
    } else {
      EXPECT_NE(r.status, 0);
      const std::string on_card = " ON CARD " + std::string(card_echo_head(c.card).substr(20));
      EXPECT_NE(r.reason.find(on_card), std::string::npos) << r.reason;
    }
  }
}

TEST(OutputCards, ReadFaultInARowAndImpossibleRowCountsNameTheCard) {
  set_earlier_cards();
  Deck deck = output_deck();
  deck.card(105, "1 2 0 0 10 0 3600.").card(108, "1 3 1 1 1 0 0 0 0 0 0 A\n1 X 1 1 1 0 0 0 0 0 0 B");
  DeckRun r = run(deck);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.reason, " READ ERROR FROM FILE TAMO.INP ON CARD    87");
  EXPECT_EQ(echo_values(r, 87).size(), 2u);  // the faulty row is echoed first

  set_earlier_cards();
  Deck huge = output_deck();
  huge.card(86, "1 100000000 0 0 0 0 0 0 0 0 0");
  r = run(huge);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.reason.find("CARD    68 OF TAMO.INP ASKS FOR MORE ROWS"), std::string::npos) << r.reason;
}

// The example model of examples/estuary, read by the reader of the model
// itself: every card and the satellite files that exist so far.
void read_example() {
  testing::open_listing_channels();
  IMODEV2 = 0;
  INREAD(g_title);
  derive_run_constants();
}

TEST(OutputCards, ExampleEstuaryReadsToItsEndAndIsCopiedVerbatim) {
  ScratchDir dir("estuary");
  dir.copy_from(std::string(TAMO_SOURCE_DIR) + "/examples/estuary");
  ASSERT_EQ(testing::run_in_dir(dir, read_example), 0);
  const std::vector<std::string> out = dir.lines("TAMO.OUT");
  const std::vector<std::string> src = dir.lines("TAMO.INP");
  // The echoes of the output cards, as many as their rows.
  DeckRun r;
  r.out = out;
  EXPECT_EQ(echo_values(r, 76).size(), 60u);  // the section along the channel
  EXPECT_EQ(echo_values(r, 79).size(), 7u);   // the section across the mouth
  EXPECT_EQ(echo_values(r, 87).size(), 3u);   // three time-series locations
  // The final copy follows the last echo: the file line by line, a blank and
  // its first 80 columns.
  const std::vector<int> numbers = echo_numbers(r);
  const std::size_t copy = 2 * numbers.size();
  ASSERT_GE(out.size(), copy + src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::string line = " " + src[i].substr(0, 80);
    line.resize(81, ' ');
    ASSERT_EQ(out[copy + i], line) << i;
  }
  EXPECT_EQ(CNVSECNM[0], "ALONG THE CHANNEL   ");
  EXPECT_EQ(VCNVSECNM[0], "ACROSS THE MOUTH    ");
  EXPECT_EQ(TSLABEL[2], "HEAD                ");
  // Four M2 cycles of 744 steps; the triggers of the outputs in use.
  EXPECT_EQ(NSTEPS, 2976);
  EXPECT_NEAR(DT, 44712.0f / 744.0f, 1.0E-4f);
  EXPECT_EQ(NSURFNXT, 62);                     // twelve surface maps per cycle
  EXPECT_EQ(NCONHNXT(1), 186);                 // four salinity maps per cycle
  EXPECT_EQ(NCNVNXT(1), 2976 - (744 - 186));   // sections in the last cycle
  EXPECT_EQ(NLSHANXT, 2976 - 2 * 744);         // the last two cycles analysed
  EXPECT_EQ(ICONH1ST(1) + ISURF1ST + IVECH1ST + ICNV1ST(1) + IVCNV1ST, 5);
}

// ---------------------------------------------------------------------------
// End to end: the real program on full decks (cards 1 to 66 from the test
// defaults). Later stages of the start-up may stop the run; what these tests
// pin down is that the control file reads to its end.

// The position of the final copy of the deck in "TAMO.OUT", or npos.
std::size_t final_copy_at(const std::vector<std::string>& out, const std::string& text) {
  std::vector<std::string> want;
  for (const std::string& l : testing::split_lines(text)) {
    std::string line = " " + l.substr(0, 80);
    line.resize(81, ' ');
    want.push_back(line);
  }
  for (std::size_t i = 0; i + want.size() <= out.size(); ++i)
    if (std::equal(want.begin(), want.end(), out.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  return std::string::npos;
}

TEST(OutputCardsEndToEnd, DeckWithEveryOutputCardInUseReadsThrough) {
  Deck deck;
  deck.card(86, "1 2 1 10 3 1 4 1 3 2 1")
      .card(87, "2.5 2.5 1.5\n3.5 2.5 2.0")
      .card(88, "-76. 60. 0. 38. 30. 0.")
      .card(89, "1 0 12 0. 1. 1 1 1 1 0 0")
      .card(90, "1 4 1 1\n2 2 0 3\n0 0 0 0\n1 4 0 3\n0 0 0 0\n0 0 0 0\n0 0 0 0")
      .card(91, "1 1 4 0 1 1 1 1 1 1 1")
      .card(92, "1 1 0. 3600.")
      .card(93, "1 12 1 1")
      .card(94, "2 4 1 1")
      .card(95, "1 4 1 1 0\n" + rows(6, "0 2 0 0 1"))
      .card(96, "0. 2 'ALONG'")
      .card(97, "0. 2 2\n0. 3 2")
      .card(98, "1 4 2 1")
      .card(99, "0. 2 90. 'ACROSS'")
      .card(100, "0. 2 2\n0. 2 3")
      .card(101, "1 1 4 5 0 1 5 1 4 0 1. -5.")
      .card(102, "'U' 1 0 0. 0.\n'V' 1 1 0. 0.\n'W' 1 2 1. -1.\n" + rows(6, "'X' 1 0 0. 0."))
      .card(103, "1 2 1 1 1")
      .card(104, "2 2 1 1 1 1 'A'\n3 2 1 1 1 1 'B'")
      .card(105, "1 2 1 12 2 1 60.")
      .card(106, "0 2")
      .card(107, "0 0 0. 10.\n0 0 20. 30.")
      .card(108, "2 2 1 1 2 1 1 1 1 1 1 'FIRST'\n3 2 1 1 1 1 1 1 2 1 1 'SECOND'")
      .card(109, "1 2 2 3600. 0.")
      .card(110, "1 -1.\n2 -2.")
      .card(111, "1 0.5 2 2\n2 0.75 3 2");
  ScratchDir dir("alloutputs");
  deck.write(dir);
  const testing::RunResult run = testing::run_tamo(dir);
  const std::vector<std::string> out = dir.lines("TAMO.OUT");
  EXPECT_NE(final_copy_at(out, deck.text()), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("TAMO.INP ON CARD"), std::string::npos) << run.out;
  DeckRun r;
  r.out = out;
  const std::pair<int, std::size_t> echoes[] = {{67, 1}, {68, 2}, {69, 1}, {70, 1}, {71, 9}, {72, 1},
                                                {73, 1}, {74, 7}, {75, 1}, {76, 2}, {77, 1}, {78, 1},
                                                {79, 2}, {80, 1}, {81, 9}, {82, 1}, {83, 2}, {84, 1},
                                                {85, 1}, {86, 2}, {87, 2}, {88, 1}, {89, 2}, {90, 2}};
  for (const auto& [card, count] : echoes) EXPECT_EQ(echo_values(r, card).size(), count) << card;
}

TEST(OutputCardsEndToEnd, VersionTwoCardsAndTheirConsoleMessages) {
  // IMODEV2 = 1 (card 1, item 5): the four closing cards are read.
  Deck deck;
  deck.card(2, "0 0 0 0 1 0 1 1 0").card(112, "10. 8.64 86.4").card(113, "0 5.");
  ScratchDir dir("v2");
  deck.write(dir);
  testing::RunResult run = testing::run_tamo(dir);
  EXPECT_NE(final_copy_at(dir.lines("TAMO.OUT"), deck.text()), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("not input"), std::string::npos) << run.out;

  // A fault in the first of them: its own line on the console only, and the
  // run stops before the final copy.
  deck.card(112, "10. X 86.4");
  ScratchDir bad("v2fault");
  deck.write(bad);
  run = testing::run_tamo(bad);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("\n Reference settling velocity not input\n"), std::string::npos) << run.out;
  EXPECT_EQ(bad.read("TAMO.OUT").find("not input"), std::string::npos);
  EXPECT_EQ(bad.read("TAMOLOG.OUT").find("not input"), std::string::npos);
  EXPECT_EQ(final_copy_at(bad.lines("TAMO.OUT"), deck.text()), std::string::npos);
}

}  // namespace
}  // namespace tamo
