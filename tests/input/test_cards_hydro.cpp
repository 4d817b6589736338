// Cards 1 to 35 of "TAMO.INP": every item lands in its field and is echoed,
// the derived controls and tables follow the card rules, the harmonic
// open-boundary forcing and "TIDALBC.OUT", and the stops on inconsistent or
// faulty cards.
//
// Decks are read in-process through the real card table, up to the last of
// these cards (order 43), so that the fields can be inspected; the stops
// that print to the console run the real executable.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "input/control_file.hpp"
#include "platform/units.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::split_lines;

constexpr int kLastOrder = 43;  // card 35

// Opens the listing channels and the deck as the main program and INREAD
// do, and reads the cards up to card 35.
void read_hydro_cards() {
  testing::open_deck_channels();
  std::span<const CardEntry> table = control_card_table();
  std::size_t n = 0;
  while (n < table.size() && table[n].order <= kLastOrder) ++n;
  std::string title;
  read_control_file(table.first(n), title);
}

struct Reading {
  int status = -1;
  std::vector<std::string> out;  // "TAMO.OUT"
  std::string log;               // "TAMOLOG.OUT"
  std::vector<std::string> tidal;  // "TIDALBC.OUT"
  bool tidal_exists = false;
};

Reading read_deck(const Deck& deck) {
  ScratchDir dir("cards1");
  deck.write(dir);
  Reading r;
  r.status = testing::run_in_dir(dir, read_hydro_cards);
  r.out = dir.lines("TAMO.OUT");
  r.log = dir.read("TAMOLOG.OUT");
  r.tidal_exists = dir.exists("TIDALBC.OUT");
  if (r.tidal_exists) r.tidal = dir.lines("TIDALBC.OUT");
  return r;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> t;
  std::istringstream s(line);
  std::string w;
  while (s >> w) {
    if (w.size() >= 2 && (w.front() == '\'' || w.front() == '"')) w = w.substr(1, w.size() - 2);
    t.push_back(w);
  }
  return t;
}

// One echoed read: the card number of its head and the values of its line.
struct EchoRow {
  int ncard;
  std::vector<std::string> values;
};

// The echo rows of a listing, up to the final copy of the file; heads
// counts the heads of each card number.
std::vector<EchoRow> echo_rows(const std::vector<std::string>& out, std::map<int, int>* heads) {
  const std::string head = " INPUT ECHO NCARD = ";
  std::vector<EchoRow> rows;
  int ncard = 0;
  for (std::size_t i = 2; i < out.size(); ++i) {
    const std::string& line = out[i];
    if (line.rfind(" C  TEST DECK HEADER LINE 1", 0) == 0) break;  // the final copy
    if (line.rfind(" READ ERROR", 0) == 0) break;                  // a stop
    if (line.rfind(head, 0) == 0) {
      ncard = std::stoi(line.substr(head.size()));
      if (heads) ++(*heads)[ncard];
      continue;
    }
    rows.push_back({ncard, tokens(line)});
  }
  return rows;
}

bool same_value(const std::string& a, const std::string& b) {
  char* ea = nullptr;
  char* eb = nullptr;
  const double x = std::strtod(a.c_str(), &ea);
  const double y = std::strtod(b.c_str(), &eb);
  if (*ea == '\0' && *eb == '\0' && ea != a.c_str() && eb != b.c_str())
    return static_cast<float>(x) == static_cast<float>(y);
  return a == b;
}

// A model with every card of 1 to 35 away from zero: two layers, two
// harmonic constituents with quadratic boundary interpolation, entries on
// every side, both assimilation kinds, one toxic, two cohesive and one sand
// class, and two of each source, jet, structure and withdrawal-return pair.
std::map<int, std::string> full_cards() {
  std::string card6;
  for (int c = 0; c <= 8; ++c) {
    const int advopt = c == 8 ? 5 : c % 4;
    card6 += testing::values(1, c, advopt, c + 1, c + 2, 6, 7, 8, c % 2, 1 - c % 2) + "\n";
  }
  return {
      {2, "7 8 1 1 2 9 4 2 1"},
      {3, "1 -1 1 5 1 1 1 2 1 3 2"},
      {4, "1.5 1E-9 300 3 1.7 1E-7 150 2 3 1 0.75"},
      {5, "1 2 3 4 0.5 0.25 7 1"},
      {6, "10 1 2 99 -3 1 0 1 2 3 4 1"},
      {7, card6},
      {8, "2 24 1 2 1 3 1 1 48 2 -1"},
      {9, "3600. 0.5 43200. 1.2E-4 1 1 1 1 0.5 0.3 9.9"},
      {10, "6 5 12 10 1 1 7 1 1 2 3 0.25 0.5"},
      {11, "2 2 1 1.5 -2.5 1"},
      {12, "5 0.4\n9 0.6"},
      {13, "50. 60. 2. 1 0.02 1.5 0.2 0.1 1.1 0.04 0.08 0.3 0.9"},
      {14, "2 1. 2. 3. 4. 5. 6. 7. 8."},
      {15, "2 1 0.35"},
      {16, "2. 0.3 2E-4 3E-6 4E-7 5E-8 0.5 0.4 0.7"},
      {17, "2 1 2 3 4 5 1 6 0.5"},
      {18, "1.7 1.1 1.9 1.3 0.2 0.26 0.13 0.61 0.39 2E-8 3E-12 2E-4"},
      {19, "2 1 1 1 1 2 9 8 1 1"},
      {20, "'M2' 44712.\n'K1' 86164."},
      {21, "1 2 1 1 2 2 1 0.5"},
      // Descriptions 1 and 2, constituents M2 and K1: first, second and
      // middle rows (the middle rows are not echoed).
      {22,
       "1 'SOUTH' 0.5 0. 0.\n2 'NORTH' 0.7 3600. 0.\n3 'MID' 0.6 1800. 0.5\n"
       "4 'SOUTH' 0.2 100. 0.\n5 'NORTH' 0.3 200. 0.\n6 'MID' 0.25 150. 0.5\n"
       "7 'WEST' 0.4 10. 0.\n8 'EAST' 0.8 20. 0.\n9 'MID' 1.5 15. 0.5\n"
       "10 'WEST' 0.1 1. 0.\n11 'EAST' 0.15 2. 0.\n12 'MID' 0.12 3. 0.25"},
      {23, "2 1 1 1 0 0 0."},
      {24, "1 2 2 1 0 0 1.\n1 3 1 2 0 0 0.5"},
      {25, "6 2 1 2 0 0 0.25"},
      {26, "3 5 1 1 0 0 0.75"},
      {27, "1 2 1 2 1"},
      {28, "2 2 1 0.5\n3 3 1 0.25"},
      {29, "2 2 1 0.1 0.2 1 2 0.3\n3 3 1 0.4 0.5 1 2 0.6"},
      {30, "1 2 1 1 1 1 1 2 3 4 1 1 1"},
      {31, "2 2 3 2 1 2 1 1"},
      {32, "2 2 3.0 1 5 1 1 1 1 1 7 3 0 1.5\n3 3 -1.0 2 0 2 0 0 0 0 1 1 1 0.5"},
      {33, "35. 20. 1. 0.5 0.1\n30. 15. 0. 0. 0.2"},
      {34, "10. 20. 30.\n1. 2. 3."},
      {35, "1 1 2 2 1 3 0.1 0.2 -5. 45. 90. 0.3 1.2 0.01\n2 2 3 3 2 1 0. 0. -3. 30. 0. 0.2 1. 0.02"},
      {36, "1 100 50 0 1 5 1 10 1 0 0 0\n2 200 60 1 2 9 2 12 0 4 4 1"},
      {37, "1 0.5 1 0 1 1 1 1 2 3 4\n2 0.5 0 1 0 0 0 0 0 0 0"},
      {38, "30. 25. 1. 0. 0.1\n1. 2. 3. 4. 5."},
      {39, "1. 2. 3.\n4. 5. 6."},
      {40, "2 2 3 3 1 1 1 5 6 0.5 0.6\n4 4 0 0 -1 2 0 0 0 0. 0."},
      {41, "2 2 1 3 3 2 0.5 1 1 3 2. 3. 90.\n4 4 2 2 2 1 0.25 2 0 0 1. 1. 45."},
      {42, "1. 2. 3. 4. 5.\n6. 7. 8. 9. 10."},
      {43, "0.1 0.2 0.3\n0.4 0.5 0.6"},
  };
}

Deck full_deck() {
  Deck deck;
  for (const auto& [order, lines] : full_cards()) deck.card(order, lines);
  return deck;
}

// Quantities of the harmonic forcing, computed here in double precision.
double coef_cos(double a, double p, double period) { return a * std::cos(2 * std::numbers::pi * p / period); }
double coef_sin(double a, double p, double period) { return a * std::sin(2 * std::numbers::pi * p / period); }

TEST(HydroCards, FullDeckEchoesEveryCardWithTheValuesGiven) {
  const Deck deck = full_deck();
  const Reading r = read_deck(deck);
  ASSERT_EQ(r.status, 0) << r.log;

  // What each row of the deck should echo: every row as given, except that
  // card 8 lists ten of its eleven values and card 17 skips its middle rows.
  std::vector<EchoRow> want;
  for (const auto& [order, lines] : full_cards()) {
    const int ncard = control_card_table()[order - 2].number;
    const std::vector<std::string> rows = split_lines(lines);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (ncard == 17 && i % 3 == 2) continue;
      std::vector<std::string> v = tokens(rows[i]);
      if (ncard == 8) v.pop_back();
      want.push_back({ncard, v});
    }
  }
  std::map<int, int> heads;
  const std::vector<EchoRow> got = echo_rows(r.out, &heads);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("echo row " + std::to_string(i) + " of card " + std::to_string(want[i].ncard));
    EXPECT_EQ(got[i].ncard, want[i].ncard);
    ASSERT_EQ(got[i].values.size(), want[i].values.size());
    for (std::size_t k = 0; k < want[i].values.size(); ++k)
      EXPECT_TRUE(same_value(got[i].values[k], want[i].values[k]))
          << "item " << k + 1 << ": " << got[i].values[k] << " vs " << want[i].values[k];
  }
  // The assimilation points are echoed as one block under one head.
  EXPECT_EQ(heads[212], 1);
  EXPECT_EQ(heads[213], 1);
  EXPECT_EQ(heads[24], 2);
}

TEST(HydroCards, FullDeckDerivesTheControlsAndTablesOfTheCards) {
  const Reading r = read_deck(full_deck());
  ASSERT_EQ(r.status, 0) << r.log;
  // Run modes: the time-level scheme as read, the channel mode from the
  // momentum option, linkage flags, the wetting-drying sign rule.
  EXPECT_EQ(I2TLMODE, 1);
  EXPECT_EQ(I1DCHAN, 1);
  EXPECT_EQ(IICM, 1);
  EXPECT_EQ(IRCA, 0);
  EXPECT_EQ(IWETDRY, 3);
  EXPECT_EQ(IDTDHDT, 1);
  EXPECT_EQ(IADVALT, 1);  // row 8 has ADVOPT 5
  EXPECT_EQ(IDTDYN, 1);
  EXPECT_EQ(IRSTIN, 1);
  EXPECT_EQ(r.log.find("IRSTIN"), std::string::npos);
  // Card 4 items 5 to 7: the iteration of the implicit advection.
  EXPECT_FLOAT_EQ(RPADV, 0.5f);
  EXPECT_FLOAT_EQ(RSQADV, 0.25f);
  EXPECT_EQ(MAXITADV, 7);
  // Grid, decomposition and layers: NDM = 1 puts every water cell in one domain.
  EXPECT_EQ(LDW, LC - 2);
  EXPECT_EQ(LWETCNT, 10);
  EXPECT_EQ(LWETCNT1, 10);
  EXPECT_EQ(LC, 12);  // the cell map sizes the per-cell fields by LC and KC
  EXPECT_EQ(KC, 2);
  EXPECT_FLOAT_EQ(DZC(1), 0.4f);  // rows fill layers in file order
  EXPECT_FLOAT_EQ(DZC(2), 0.6f);
  EXPECT_EQ(IEX2TFLG, 2);
  EXPECT_FLOAT_EQ(EX2TPAR(8), 8.0f);
  EXPECT_EQ(CLASSOPT(0), 2);  // card 121 replaces row 0 of card 6
  EXPECT_FLOAT_EQ(TLENMIN, 2E-4f);
  EXPECT_EQ(TCSYMBOL[1], "M2   ");
  EXPECT_FLOAT_EQ(TCPERIOD(2), 86164.0f);
  EXPECT_EQ(UVSPTR(1), 1);

  // Constituent numbering and series counts: NTOX = 1, NSED = 2, NSND = 1.
  EXPECT_EQ(NCMAX, 8);
  EXPECT_EQ(NCTOX(1), 5);
  EXPECT_EQ(NCSED(1), 6);
  EXPECT_EQ(NCSED(2), 7);
  EXPECT_EQ(NCSND(1), 8);
  const int ncser[9] = {0, 1, 1, 1, 1, 2, 3, 3, 4};
  for (int NC = 1; NC <= 8; ++NC) EXPECT_EQ(NCSER(NC), ncser[NC]) << NC;

  // Sources: flow 3.0 over layers of 0.4 and 0.6; class series copied.
  EXPECT_FLOAT_EQ(QSS(1, 1), 1.2f);
  EXPECT_FLOAT_EQ(QSS(2, 1), 1.8f);
  EXPECT_FLOAT_EQ(QSS(2, 2), -0.6f);
  const int nserqs[9] = {1, 1, 1, 1, 1, 7, 3, 3, 0};
  for (int NC = 0; NC <= 8; ++NC) EXPECT_EQ(NSERQS(1, NC), nserqs[NC]) << NC;
  EXPECT_FLOAT_EQ(QSSERFAC(1), 1.5f);
  for (int K = 1; K <= 2; ++K) {
    EXPECT_FLOAT_EQ(CQS(K, 1, 1), 35.0f);
    EXPECT_FLOAT_EQ(CQS(K, 2, 5), 0.2f);
    EXPECT_FLOAT_EQ(CQS(K, 1, 8), 30.0f);
    EXPECT_FLOAT_EQ(CQS(K, 2, 6), 1.0f);
  }

  // Jets: jet 1 a source jet, jet 2 a withdrawal-return jet.
  EXPECT_FLOAT_EQ(JPQCON(1), 0.5f);
  EXPECT_FLOAT_EQ(JPWQCON(1), 0.0f);
  EXPECT_FLOAT_EQ(JPQCON(2), 0.0f);
  EXPECT_FLOAT_EQ(JPWQCON(2), 0.5f);
  EXPECT_EQ(JPUPDPER(2), 5);  // jet 1's update period for all
  EXPECT_EQ(JPUPDCNT(1), 1);
  EXPECT_EQ(JPUPDCNT(2), 1);
  EXPECT_EQ(JPWRSER(2), 1);
  EXPECT_EQ(NSERJP(1, 5), 2);
  EXPECT_EQ(NSERJP(1, 7), 3);
  EXPECT_EQ(NSERJP(1, 8), 4);
  for (int K = 1; K <= 2; ++K) {
    EXPECT_FLOAT_EQ(JPCQ(K, 1, 1), 30.0f);
    EXPECT_FLOAT_EQ(JPCQ(K, 1, 8), 3.0f);
    EXPECT_FLOAT_EQ(JPCQ(K, 2, 1), 0.0f);
  }
  EXPECT_FLOAT_EQ(JPCRISE(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(JPCRISE(2, 3), 3.0f);
  EXPECT_FLOAT_EQ(JPCRISE(2, 8), 6.0f);
  EXPECT_EQ(JPWLAY(2), 1);

  // Structures start without flow; pairs read straight into their table.
  for (int n = 1; n <= 2; ++n)
    for (int K = 1; K <= 2; ++K) {
      EXPECT_EQ(QCTL(K, n), 0.0f);
      EXPECT_EQ(QCTLREL(K, n), 0.0f);
    }
  EXPECT_EQ(ICTLDN(2), 0);
  EXPECT_EQ(ICTLKIND(2), -1);
  EXPECT_FLOAT_EQ(WRANGD(2), 45.0f);
  EXPECT_FLOAT_EQ(CQWR(2, 5), 10.0f);
  EXPECT_FLOAT_EQ(CQWR(1, 6), 0.1f);
  EXPECT_FLOAT_EQ(CQWR(2, 8), 0.6f);

  // Harmonic forcing with quadratic interpolation: the south entry (w = 0)
  // takes the first row, the first west entry (w = 1) the second row, the
  // second west entry (w = 0.5 = X of description 2) the middle row.
  const double T[3] = {0, 44712.0, 86164.0};
  const double g = 9.81;
  auto near = [](double a, double b) { return std::abs(a - b) <= 1e-4 * (1 + std::abs(b)); };
  EXPECT_TRUE(near(PCOSS(1, 1), g * coef_cos(0.5, 0, T[1])));
  EXPECT_TRUE(near(PSINS(1, 2), g * coef_sin(0.2, 100, T[2])));
  EXPECT_TRUE(near(PCOSW(1, 1), g * coef_cos(0.7, 3600, T[1]))) << PCOSW(1, 1);
  EXPECT_TRUE(near(PSINW(1, 1), g * coef_sin(0.7, 3600, T[1])));
  EXPECT_TRUE(near(PCOSW(2, 1), g * coef_cos(1.5, 15, T[1]))) << PCOSW(2, 1);
  EXPECT_TRUE(near(XMIDHB(2, 2), 0.25));

  // "TIDALBC.OUT": one line per description row (12) and per entry and
  // constituent (5 entries x 2).
  ASSERT_TRUE(r.tidal_exists);
  ASSERT_EQ(r.tidal.size(), 22u);
  EXPECT_EQ(r.tidal[0], "   1   SO         0.5000E+00   0.00000E+00   0.50000E+00   0.00000E+00");
  EXPECT_EQ(r.tidal[12],
            "   0.00000E+00   0.50000E+00   0.00000E+00   0.50000E+00   0.00000E+00"
            "       2       1   M2");
}

// The switches derived from cards 1, 2, 5 and 8, and the restart option.
TEST(HydroCards, DerivedSwitchesFollowTheCardRules) {
  struct Case {
    const char* card1;
    const char* card2;
    const char* card5;
    const char* card8;
    int i2tlmode, i1dchan, iicm, irca, iwetdry, idtdhdt, idtdyn, irstin;
    bool warned;
  };
  const Case cases[] = {
      {"0 0 0 0 0 0 1 1 0", "0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 -3 0 0 0 0 0 0 0",
       "86400. 0. 3600. 0. 0 0 0 0 0.5 0. 0.", 0, 0, 0, 0, 3, 1, 0, 0, false},
      {"0 0 0 1 0 0 1 1 0", "-1 0 0 0 0 0 0 0 0 0 0", "0 0 0 10 -3 0 1 0 0 0 0 0",
       "86400. 0. 3600. 0. 0 0 0 0 0.5 0. 0.", 1, 0, 0, 1, -1, 1, 1, -1, false},
      {"0 0 0 2 0 0 1 1 0", "10 0 0 0 0 0 0 0 0 0 0", "10 0 0 99 2 0 0 0 0 0 0 0",
       "86400. 0. 3600. 0. 0 0 0 0 -1. 0. 0.", 2, 1, 1, 0, 2, 0, 0, 10, false},
      {"0 0 0 0 0 0 1 1 0", "3 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 1 0 0 0 0 0 0 0",
       "86400. 0. 3600. 0. 0 0 0 0 0. 0. 0.", 0, 0, 0, 0, 1, 0, 0, 0, true},
      {"0 0 0 0 0 0 1 1 0", "-2 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0",
       "86400. 0. 3600. 0. 0 0 0 0 0. 0. 0.", 0, 0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card1) + " | " + c.card2 + " | " + c.card5);
    IICM = IRCA = 0;  // only ever set by the reader, never cleared
    Deck deck;
    deck.card_number(1, c.card1).card_number(2, c.card2).card_number(5, c.card5);
    deck.card_number(8, c.card8);
    const Reading r = read_deck(deck);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(I2TLMODE, c.i2tlmode);
    EXPECT_EQ(I1DCHAN, c.i1dchan);
    EXPECT_EQ(IICM, c.iicm);
    EXPECT_EQ(IRCA, c.irca);
    EXPECT_EQ(IWETDRY, c.iwetdry);
    EXPECT_EQ(IDTDHDT, c.idtdhdt);
    EXPECT_EQ(IDTDYN, c.idtdyn);
    EXPECT_EQ(IRSTIN, c.irstin);
    EXPECT_EQ(IADVALT, 0);
    const std::string warning = " WARNING: IRSTIN = ";
    EXPECT_EQ(r.log.find(warning) != std::string::npos, c.warned) << r.log;
    if (c.warned) {  // one line, naming the card
      EXPECT_EQ(r.log.find(warning), r.log.rfind(warning));
      EXPECT_NE(r.log.find("CARD 2"), std::string::npos);
    }
  }
}

// One constituent of period T on one description, entries on the south
// side, in each layout of card 17.
TEST(HydroCards, HarmonicBoundaryCoefficientsInEachLayout) {
  const double T = 44712.0;
  const double g = 9.81;
  struct Case {
    const char* what;
    int ihbopt;
    const char* card17;
    const char* card18;
    int nels;
    std::vector<double> pcos, psin;  // expected, divided by g
    int tidal_lines;                 // -1: no "TIDALBC.OUT"
    bool warned;
  };
  const Case cases[] = {
      {"one description per entry", 0, "1 'A' 0.5 0.", "2 1 1 1 0\n3 1 2 1 0", 2, {0.5, 0.5},
       {0, 0}, -1, false},
      {"linear: ends at w = 0 and 1, negative phase listed plus a period", 1,
       "1 'A' 0.5 0. 0.\n2 'B' 1.0 33534. 0.", "2 1 1 1 0 0 0.\n3 1 1 1 0 0 1.", 2,
       {0.5, coef_cos(1.0, 33534, T)}, {0, coef_sin(1.0, 33534, T)}, 4, false},
      {"quadratic: middle row at X = 0.5", 2, "1 'A' 0.5 0. 0.\n2 'B' 1. 0. 0.\n3 'C' 2. 0. 0.5",
       "2 1 1 1 0 0 0.5", 1, {2.0}, {0}, 4, false},
      {"quadratic with X = 0 reduces to linear", 2,
       "1 'A' 0.5 0. 0.\n2 'B' 1. 0. 0.\n3 'C' 2. 0. 0.", "2 1 1 1 0 0 0.5", 1, {0.75}, {0}, 4,
       false},
      {"layout 3: two rows on card 17, none on cards 18 to 21", 3,
       "1 'A' 0.5 0. 0.\n2 'B' 1. 0. 0.", "", 1, {0}, {0}, 2, false},
      {"description number beyond card 17: no forcing, logged", 0, "1 'A' 0.5 0.",
       "2 1 1 3 0\n3 1 1 0 0", 2, {0, 0}, {0, 0}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck deck;
    deck.card_number(14, "1 0 0 0 0 0 0 0 0 0")
        .card_number(15, "'M2' 44712.")
        .card_number(16, testing::values(c.nels, 0, 0, 0, 1, c.ihbopt, 0, "0."))
        .card_number(17, c.card17)
        .card_number(18, c.card18);
    const Reading r = read_deck(deck);
    ASSERT_EQ(r.status, 0) << r.log;
    for (int n = 1; n <= c.nels; ++n) {
      EXPECT_NEAR(PCOSS(n, 1), g * c.pcos[n - 1], 1e-4) << n;
      EXPECT_NEAR(PSINS(n, 1), g * c.psin[n - 1], 1e-4) << n;
    }
    EXPECT_EQ(r.tidal_exists, c.tidal_lines >= 0);
    if (c.tidal_lines >= 0) {
      EXPECT_EQ(static_cast<int>(r.tidal.size()), c.tidal_lines);
    }
    EXPECT_EQ(r.log.find("HARMONIC DESCRIPTION") != std::string::npos, c.warned) << r.log;
    if (c.ihbopt == 1) {
      // Entry at w = 1: the phase (third column) lies in [0, T).
      const std::vector<std::string> line = tokens(r.tidal[3]);
      EXPECT_NEAR(std::stod(line[2]), 33534.0, 1.0);
      EXPECT_EQ(line.back(), "M2");
    }
  }
}

// Row-cards whose count is 0 read nothing but their comment lines; the
// sediment rows of the sources are empty reads that still take one line.
TEST(HydroCards, EmptyRowCardsAndEmptyReadsKeepTheCardsInStep) {
  {
    const Reading r = read_deck(Deck());
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_FALSE(r.tidal_exists);
    EXPECT_EQ(NQSIJ, 0);
  }
  // Water-level assimilation off: no card 212 rows whatever the count; the
  // velocity points come from the map, so card 213 is one settings row.
  Deck deck;
  deck.card_number(211, "0 5 1 3 0")
      .card_number(213, "9. 9. 2 0.1 0.2 1 2 0.3")
      .card_number(23, "2 0 0 0 0 0 0 0")
      .card_number(24, "2 2 1.0 0 0 0 0 0 0 0 0 0 0 1.\n3 3 2.0 0 0 0 0 0 0 0 0 0 0 1.")
      .card_number(25, "1. 2. 3. 4.\n5. 6. 7. 8.")
      .card_number(26, "THIS LINE IS PASSED OVER\nAND SO IS THIS ONE");
  const Reading r = read_deck(deck);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(IUVDASER(1), 2);
  EXPECT_FLOAT_EQ(UVDAP3(1), 0.3f);
  EXPECT_FLOAT_EQ(CQS(1, 2, 4), 8.0f);  // NTOX = 0: four values a row
  EXPECT_FLOAT_EQ(QSS(1, 2), 1.0f);
}

TEST(HydroCards, DecompositionOfOneThousandCellsInFourDomains) {
  Deck deck;
  deck.card_number(9, "40 40 1002 1000 0 4 250 0 0 0 0 0. 0.");
  const Reading r = read_deck(deck);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(LDW, 250);
}

// Stops of the real program: the message, where it goes, and the echo
// before it.
TEST(HydroCards, InconsistentOrFaultyCardsStopTheRunWithTheirMessage) {
  struct Case {
    const char* what;
    int number;
    const char* lines;
    const char* message;
    bool in_listing;       // also in "TAMO.OUT" and "TAMOLOG.OUT"
    int echoed_card;       // whose echo precedes the stop
    int echoed_heads;
  };
  const Case cases[] = {
      {"decomposition", 9, "40 40 1002 1000 0 4 251 0 0 0 0 0. 0.",
       " INCONSISTENT DOMAIN DECOMPOSITION NDM,LDW ON CARD 9", false, 901, 1},
      {"steps per reference period of 0", 7, "1 0 0 0 1 4 0 0 12 1 0",
       " NSTEPREF (ITEM 2 OF CARD 7) IS 0", true, 7, 1},
      {"step multiplier of 0", 7, "1 12 0 0 1 4 0 0 12 0 0", " NDTMULT (ITEM 10 OF CARD 7) IS 0",
       true, 7, 1},
      {"letter in an integer item of the second source row", 24,
       "2 2 1.0 0 0 0 0 0 0 0 0 0 0 1.\nX 3 2.0 0 0 0 0 0 0 0 0 0 0 1.",
       " READ ERROR FROM FILE TAMO.INP ON CARD    24", true, 24, 2},
      {"letter in a water-level point: all rows echoed first", 212, "2 2 X 0.5\n3 3 1 0.25",
       " READ ERROR FROM FILE TAMO.INP ON CARD   212", true, 212, 1},
      {"fault in the unechoed middle row of card 17", 17,
       "1 'A' 0.5 0. 0.\n2 'B' 1. 0. 0.\n3 'C' 2. 0. X",
       " READ ERROR FROM FILE TAMO.INP ON CARD    17", true, 17, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck deck;
    deck.card_number(c.number, c.lines);
    if (c.number == 24) deck.card_number(23, "2 0 0 0 0 0 0 0");
    if (c.number == 212) deck.card_number(211, "1 2 0 0 0");
    if (c.number == 17) {
      deck.card_number(14, "1 0 0 0 0 0 0 0 0 0")
          .card_number(15, "'M2' 44712.")
          .card_number(16, "0 0 0 0 1 2 0 0.");
    }
    ScratchDir dir("cards1stop");
    deck.write(dir);
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    const std::string listing = dir.read("TAMO.OUT");
    const std::string log = dir.read("TAMOLOG.OUT");
    EXPECT_EQ(listing.find(c.message) != std::string::npos, c.in_listing);
    EXPECT_EQ(log.find(c.message) != std::string::npos, c.in_listing);
    std::map<int, int> heads;
    const std::vector<EchoRow> rows = echo_rows(dir.lines("TAMO.OUT"), &heads);
    EXPECT_EQ(heads[c.echoed_card], c.echoed_heads);
    // Nothing is echoed after the card that stops the run.
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string> out = split_lines(listing);
    int last_head = 0;
    for (const std::string& l : out)
      if (l.rfind(" INPUT ECHO NCARD = ", 0) == 0) last_head = std::stoi(l.substr(20));
    EXPECT_EQ(last_head, c.echoed_card);
    if (c.number == 212) {
      EXPECT_EQ(rows.back().values.front(), "3");  // row 2 was echoed
    }
  }
}

}  // namespace
}  // namespace tamo
