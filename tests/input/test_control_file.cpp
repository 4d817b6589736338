// The frame of the control file: comment lines, one read per card or row,
// the echo, the read-error stop and the final copy, on synthetic card tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/control_file.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

// Fields of the synthetic cards.
int A1, A2, A3;
float B1;
int NROWS;
int ROWK[4];
float ROWV[4];
std::string NAME;

void card_one(ControlFile& cf) { cf.read(1, [](CardRead& r) { r(A1)(A2)(A3)(B1); }); }
void card_rows(ControlFile& cf) {
  for (int k = 1; k <= NROWS; ++k) cf.read(25, [&](CardRead& r) { r(ROWK[k])(ROWV[k]); });
}
void card_name(ControlFile& cf) { cf.read(901, [](CardRead& r) { r.text(NAME, 8); }); }

const CardEntry kTable[] = {
    {2, 1, 2, card_one},
    {3, 25, 3, card_rows},
    {4, 901, 1, card_name},
};

void reset_fields() {
  A1 = A2 = A3 = 0;
  B1 = 0.0f;
  NROWS = 2;
  for (int k = 0; k < 4; ++k) ROWK[k] = 0, ROWV[k] = 0.0f;
  NAME = "UNSET";
}

std::string g_title;

// Opens the run's listing channels and the deck, as the main program and
// INREAD do, and reads the deck through the synthetic table.
void read_deck() {
  testing::open_deck_channels();
  read_control_file(kTable, g_title);
}

struct DeckRun {
  int status;
  std::vector<std::string> out;
  std::string log;
};

DeckRun run(const Deck& deck) {
  ScratchDir dir("frame");
  deck.write(dir);
  reset_fields();
  DeckRun r;
  r.status = testing::run_in_dir(dir, read_deck);
  r.out = dir.lines("TAMO.OUT");
  r.log = dir.read("TAMOLOG.OUT");
  return r;
}

TEST(ControlFile, EchoesEveryReadAndCopiesTheFile) {
  Deck deck(kTable);
  deck.title("A SHORT TITLE")
      .card(2, "1 2 3 4.5")
      .card(3, "7 0.25\n8 0.75")
      .card(4, "'ESTUARY'")
      .tail("LINE AFTER THE LAST CARD 1 2 3");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(A1, 1);
  EXPECT_EQ(A3, 3);
  EXPECT_FLOAT_EQ(B1, 4.5f);
  EXPECT_EQ(ROWK[2], 8);
  EXPECT_EQ(NAME, "ESTUARY ");
  EXPECT_EQ(g_title, "A SHORT TITLE" + std::string(67, ' '));
  ASSERT_GE(r.out.size(), 12u);
  const std::vector<std::string> head = {
      " INPUT ECHO NCARD =     1", g_title,
      " INPUT ECHO NCARD =     1", " 1 2 3 4.5",
      " INPUT ECHO NCARD =    25", " 7 0.25",
      " INPUT ECHO NCARD =    25", " 8 0.75",
      " INPUT ECHO NCARD =   901", " ESTUARY ",
  };
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(r.out[i], head[i]) << i;
  // The copy: every line of the file as a blank and its first 80 columns.
  const std::vector<std::string> src = testing::split_lines(deck.text());
  ASSERT_EQ(r.out.size(), head.size() + src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::string want = " " + src[i].substr(0, 80);
    want.resize(81, ' ');
    EXPECT_EQ(r.out[head.size() + i], want) << i;
  }
}

TEST(ControlFile, TitleIsCutAtColumnEighty) {
  Deck deck(kTable);
  const std::string long_title = std::string(79, 'T') + "XYZ";
  deck.title(long_title).card(2, "1 2 3 4").card(3, "1 1\n2 2").card(4, "N");
  const DeckRun r = run(deck);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(g_title, std::string(79, 'T') + "X");
  EXPECT_EQ(r.out[1], g_title);
  int copies = 0;
  for (const std::string& line : r.out) copies += line == " " + g_title;
  EXPECT_EQ(copies, 1);  // the final copy cuts the title line at column 80 too
}

TEST(ControlFile, SpreadValuesRemarksAndSlashReadAsTheSyntaxSays) {
  struct Case {
    const char* card1;
    int a1, a2, a3;
    float b1;
  };
  const Case cases[] = {
      {"1 2 3 4.5", 1, 2, 3, 4.5f},
      {"1\n2\n\n3 4.5", 1, 2, 3, 4.5f},
      {"1,2, 3 ,4.5 REMARKS AFTER THE VALUES", 1, 2, 3, 4.5f},
      {"1 2 3 /", 1, 2, 3, 0.0f},
      {"2*7 ,, 4E1", 7, 7, 0, 40.0f},
  };
  for (const Case& c : cases) {
    Deck deck(kTable);
    deck.card(2, c.card1).card(3, "5 5\n6 6").card(4, "X");
    const DeckRun r = run(deck);
    SCOPED_TRACE(c.card1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(A1, c.a1);
    EXPECT_EQ(A2, c.a2);
    EXPECT_EQ(A3, c.a3);
    EXPECT_FLOAT_EQ(B1, c.b1);
    EXPECT_EQ(ROWK[1], 5);  // the next card reads normally
  }
}

TEST(ControlFile, RowCardWithNoRowsStillConsumesItsComments) {
  Deck deck(kTable);
  deck.card(2, "1 2 3 4").card(3, "").card(4, "NAME");
  ScratchDir dir("rows0");
  deck.write(dir);
  reset_fields();
  NROWS = 0;
  int status = testing::run_in_dir(dir, [] {
    NROWS = 0;
    read_deck();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(NAME, "NAME    ");
}

TEST(ControlFile, LetterInIntegerItemStopsAfterTheEchoOnThreeChannels) {
  Deck deck(kTable);
  deck.card(2, "1 2 3 4").card(3, "1 0.5\n2X 0.5").card(4, "N");
  const DeckRun r = run(deck);
  EXPECT_NE(r.status, 0);
  const std::string msg = " READ ERROR FROM FILE TAMO.INP ON CARD    25";
  ASSERT_GE(r.out.size(), 9u);
  EXPECT_EQ(r.out[6], " INPUT ECHO NCARD =    25");  // echoed before the stop
  EXPECT_EQ(r.out[8], msg);
  EXPECT_EQ(r.out.size(), 9u);  // nothing after the message, no final copy
  EXPECT_NE(r.log.find(msg), std::string::npos);
}

TEST(ControlFile, EndOfFileInCommentLinesNamesFileAndCard) {
  Deck deck(kTable);
  deck.card(2, "1 2 3 4").stop_after(2);
  const DeckRun r = run(deck);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.log.find("TAMO.INP"), std::string::npos);
  EXPECT_NE(r.log.find("CARD    25"), std::string::npos) << r.log;
}

TEST(ControlFile, EndOfFileDuringValuesKeepsEarlierValues) {
  Deck deck(kTable);
  deck.card(2, "1 2 3 4").card(3, "5 0.5\n6 0.6").card(4, "");
  const DeckRun r = run(deck);
  // The last card's read meets the end of the file: its item keeps its value.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(NAME, "UNSET");
}

}  // namespace
}  // namespace tamo
