// Cards 36 to 66 of "TAMO.INP": sediment controls, cohesive and sand
// classes with their side files, toxics, heat and ice, concentration
// boundaries and concentration assimilation.
//
// The readers are driven in-process through the frame with the cards of
// this range alone (the class counts and the cell count, which earlier
// cards give, are set by the test), so that derived values the echo does
// not show can be checked too.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/control_file.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/sizes.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

// The cards of this range, in table order (orders 44 to 85).
std::span<const CardEntry> range_cards() {
  const auto all = control_card_table();
  std::size_t first = 0;
  while (all[first].order != 44) ++first;
  return all.subspan(first, 42);
}

// Counts that the earlier cards give.
struct Counts {
  int ntox = 0, nsed = 0, nsnd = 0;
  int lc = 5;  // three water cells, 2..4
};

Counts g_counts;
std::string g_title;

void set_counts() {
  NTOX = g_counts.ntox;
  NSED = g_counts.nsed;
  NSND = g_counts.nsnd;
  NCMAX = 4 + NTOX + NSED + NSND;
  LC = g_counts.lc;
  NCELLM = LC;
  NSTEPREF = 100;
  // Values that a run starts from (zero), among those that decide what later
  // cards and side files read.
  KB = ILAYTAUC = ISEDICO = IBEDTHK = ICONSOL = NTOXALLW = TOXALLNXT = TOXALLC = 0;
  BEDPOR0 = VRDCOH = VRDCOH2 = VRDPOR = 0.0f;
  NLAYTC = NSPZONE = NSPCOL = 0;
  COEFR4 = 0.0f;
}

void read_deck() {
  set_counts();
  testing::open_deck_channels();
  read_control_file(range_cards(), g_title);
}

struct CardsRun {
  int status = 0;
  std::vector<std::string> out;
  std::string log;
  // The value line after the occurrence-th echo head of card ncard.
  std::string echo(int ncard, int occurrence = 1) const {
    const std::string head = card_echo_head(ncard);
    int seen = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
      if (out[i] == head && ++seen == occurrence) return out[i + 1];
    return "<no echo>";
  }
  int heads(int ncard) const {
    int n = 0;
    for (const std::string& line : out) n += line == card_echo_head(ncard);
    return n;
  }
};

CardsRun run(const Deck& deck, Counts counts, const std::map<std::string, std::string>& files = {}) {
  ScratchDir dir("cards36");
  deck.write(dir);
  for (const auto& [name, text] : files) dir.write(name, text);
  g_counts = counts;
  CardsRun r;
  r.status = testing::run_in_dir(dir, read_deck);
  r.out = dir.lines("TAMO.OUT");
  r.log = dir.read("TAMOLOG.OUT");
  return r;
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  std::string tok;
  while (s >> tok) v.push_back(std::stod(tok));
  return v;
}

// Value lines of the cards that every run reads: no boundary entries, no
// assimilation.
Deck base_deck() {
  Deck d(range_cards());
  d.card(62, "0.0 20.0 0.0 0 0 0.0 0 0 0 0")
      .card(63, "0 0 0 0 0 0.0 0.0 0.0 0.0 0.0 0.0")
      .card(84, "0 0.0 0 0 0 0 0 0 0");
  return d;
}

// A run with two toxics, two cohesive and two sand classes, a south side
// with one entry and a north side with two, and one assimilation location:
// the value lines of the cards of this range, by card order.
std::map<int, std::string> full_lines() {
  std::string rows45;
  for (int nt = 1; nt <= 2; ++nt)
    for (int n = 1; n <= 4; ++n)
      rows45 += testing::values(nt, n, 1, 10 * nt + n, 0.5, 1, 100 * nt + n, 0.25) + "\n";
  return {
      {44, "1 0 0 0 0 1 0 3 0"},
      {45, "1 2 3 5.0 0.25 0 0"},
      {46, "9 2 1 1 1 0.01 0.5 2.0"},
      {47, "5 10 2 0 0.05 0.4 1.0 2.0 3.0 4.0 0.001"},
      {48, "1 1.5 2.5 3.5 4.5 5.5 6.5"},
      {49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2\n"
           "20 2000 3.77E-4 2.60 2E-4 0 0 0.2 2 3"},
      {50, "1 2 0.001 0.2 0.3 1.5 2.0 0.7\n"
           "4 1 0.002 0.4 0.5 2.5 3.0 0.8"},
      {51, "30 3000 3.77E-4 2.65 2E-4 -1 0 0 0 0\n"
           "40 4000 3.77E-4 2.65 0.002 0.05 0 0 0 0"},
      {52, "1 0 -1 0.5 0.0 0 0 1 0 0 1.5\n"
           "0 2 0.3 0.4 0.05 1 2 3 4 5 6.5"},
      {53, "1 1 2 3 4 5 6 7 0 0.5\n"
           "2 11 12 13 14 15 16 17 1 0.0"},
      {54, "1 0 0 1.5 2.5 0.1 0.2 0.3 0.4\n"
           "2 1 1 3.5 4.5 0.5 0.6 0.7 0.8"},
      // Ten values per toxic; the second toxic's row runs over two lines.
      {55, "1 1 0.1 200 0.3 7 1E-9 -2.5 2.5 3.0\n"
           "2 2 0.1 200 0.3 7\n1E-8 2.5 -1.0 -4.0"},
      {56, "1 0 1 3"},
      {57, rows45},
      {58, "0 2 0 2 1.0 2.0 3.0 4.0"},
      {59, "1 1 1 11.0 0.1 1 21.0 0.2\n"
           "1 2 1 12.0 0.1 1 22.0 0.2\n"
           "2 1 1 31.0 0.1 1 41.0 0.2\n"
           "2 2 1 32.0 0.1 1 42.0 0.2"},
      {60, "1 0.1 0.2 0.3 0.4\n2 0.5 0.6 0.7 0.8"},
      {61, "1 0.01 0.02 0.03 0.04\n2 0.05 0.06 0.07 0.08"},
      {62, "2.0 20.0 1E-6 1 3 1E-5 1 0 0 2"},
      {63, "1 0 0 2 0 1 2 3 4 5 0.5"},
      {64, "3 1 10 1 2 3 4 7 8 9"},
      {65, "35 20 0 0 1 2"},
      {66, "100 200 300 400"},
      {67, "30 21 0 0 3 4"},
      {68, "110 210 310 410"},
      {79, "2 5 4 0 0 0 0 0 0 0\n3 5 6 0 0 0 0 5 6 0"},
      {80, "1 1 1 1 1 1\n2 2 2 2 2 2"},
      {81, "1 1 1 1\n2 2 2 2"},
      {82, "1 1 1 1 1 1\n2 2 2 2 2 2"},
      {83, "1 1 1 1\n2 2 2 2 9 99"},
      {84, "1 0.5 1 0 0 0 0 0 0"},
      {85, "1 2 3 4 5 -1 0 0 0 0 0 0 0"},
  };
}

Deck& with_lines(Deck& d, const std::map<int, std::string>& lines) {
  for (const auto& [order, text] : lines) d.card(order, text);
  return d;
}

Deck full_deck() {
  Deck d = base_deck();
  return with_lines(d, full_lines());
}

constexpr Counts kFull{2, 2, 2, 5};

// The rows, echoes and derived values of the full deck.
void check_full_run(const CardsRun& r) {

  // Rows per card: per class, per toxic, toxic x class, per entry.
  const std::map<int, int> heads = {{36, 1}, {361, 1}, {362, 1}, {37, 1}, {38, 1}, {39, 2},
                                    {40, 2}, {41, 2}, {42, 4}, {43, 2}, {44, 2}, {441, 1},
                                    {45, 8}, {451, 1}, {452, 4}, {453, 2}, {454, 1}, {46, 1},
                                    {461, 1}, {47, 1}, {48, 1}, {49, 1}, {50, 1}, {51, 1},
                                    {52, 0}, {57, 0}, {62, 2}, {63, 2}, {64, 2}, {65, 2},
                                    {66, 2 + 1 + 1}};
  for (const auto& [card, n] : heads) EXPECT_EQ(r.heads(card), n) << "card " << card;

  // Sediment controls and the consolidating bed: initialised from the bed
  // files, the read cohesive void ratio kept.
  EXPECT_EQ(KB, 3);
  EXPECT_EQ(ISEDICO, 3);
  EXPECT_EQ(IBEDTHK, 1);
  EXPECT_FLOAT_EQ(COEFR4, 5.0f);
  EXPECT_EQ(ICOHSND, 1);
  EXPECT_FLOAT_EQ(FMAXSND, 2.0f);
  EXPECT_FLOAT_EQ(DVRHYD, 6.5f);
  EXPECT_FLOAT_EQ(VRDPOR, 0.4f / 0.6f);
  EXPECT_FLOAT_EQ(VRDCOH, 3.0f);
  EXPECT_FLOAT_EQ(VRDCOH2, 4.0f);
  const float vrddep[] = {3.0f, 3.0f, 0.4f / 0.6f, 0.4f / 0.6f};
  for (int N = 1; N <= 4; ++N) EXPECT_FLOAT_EQ(VRDDEP(N), vrddep[N - 1]) << N;
  EXPECT_EQ(numbers(r.echo(361)).size(), 6u);  // ILAYTAUC not echoed
  EXPECT_EQ(numbers(r.echo(362)), (std::vector<double>{9, 2, 1, 1, 0.01, 0.5, 2.0}));

  // Classes: cohesive first, then sand at NSED + n.
  EXPECT_FLOAT_EQ(SEDCON0(2), 20.0f);
  EXPECT_FLOAT_EQ(SEDCON0(3), 30.0f);
  EXPECT_FLOAT_EQ(SEDCON0(4), 40.0f);
  EXPECT_EQ(IDEPOPT(2), 3);
  EXPECT_FLOAT_EQ(SEDDIAM(1), 0.0f);
  EXPECT_FLOAT_EQ(SEDDIAM(4), 0.002f);
  EXPECT_FLOAT_EQ(SED40H(2), 0.8f);
  // Settling velocity of the 0.2 mm grain (transitional law), given one kept.
  EXPECT_NEAR(WSEDCL(3), 0.02576675, 1e-6);
  EXPECT_FLOAT_EQ(WSEDCL(4), 0.05f);
  EXPECT_NEAR(numbers(r.echo(41, 1))[5], 0.02576675, 1e-6);  // the echo shows it
  // Shields values of the 0.2 mm grain replace items 3 to 5 of the row.
  EXPECT_NEAR(TCSURF0(3), 0.0001607126, 1e-9);
  EXPECT_FLOAT_EQ(TCBOT(3), TCSURF0(3));
  EXPECT_NEAR(SHIELDS(3), 0.04959349, 1e-7);
  EXPECT_FLOAT_EQ(TCSURF0(4), 0.3f);
  EXPECT_FLOAT_EQ(TCBOT(4), 0.4f);
  const std::vector<double> e1 = numbers(r.echo(42, 1));
  ASSERT_EQ(e1.size(), 8u);
  EXPECT_NEAR(e1[1], 0.0001607126, 1e-9);
  EXPECT_NEAR(e1[6], 5.060857, 1e-4);    // dimensionless diameter
  EXPECT_NEAR(e1[7], 0.01267725, 1e-7);  // critical shear velocity
  const std::vector<double> e2 = numbers(r.echo(42, 2));
  EXPECT_EQ(e2, (std::vector<double>{0, 0.3, 0.4, 0.05, 0.002, 2.65, 0, 0}));
  EXPECT_EQ(ISURFERO(3), 0);
  EXPECT_FLOAT_EQ(ESURF0(3), 0.0f);
  EXPECT_EQ(ISURFERO(2), 4);
  EXPECT_EQ(ISNDBL(1), 0);
  EXPECT_EQ(ISNDBL(3), 1);
  // Items 8 to 10: the Rouse shear velocity, the load split and its shear velocity.
  EXPECT_EQ(ISNDROUSE(2), 3);
  EXPECT_EQ(ISNDSUSF(2), 4);
  EXPECT_EQ(ISNDUST(2), 5);
  EXPECT_FLOAT_EQ(RSNDSUS(2), 6.5f);
  EXPECT_FLOAT_EQ(BLDCOEF(2, 7), 17.0f);
  EXPECT_EQ(IBEDLOAD, 2);  // the last sand row holds
  EXPECT_EQ(IBLFACE, 1);
  EXPECT_FLOAT_EQ(BLSLOPE, 0.0f);

  // Toxics: card 44 item by item, with the sign flags of items 8 and 9.
  EXPECT_FLOAT_EQ(TOXRATE(2, 4), 0.8f);
  EXPECT_EQ(ITXPOPT(2), 2);
  EXPECT_FLOAT_EQ(TOX44C(1), 0.1f);
  EXPECT_FLOAT_EQ(TOXMW(1), 200.0f);
  EXPECT_FLOAT_EQ(TOX44E(1), 0.3f);
  EXPECT_FLOAT_EQ(TOXBDIF(1), 1e-9f);
  EXPECT_FLOAT_EQ(TOXBDIF(2), 1e-8f);
  EXPECT_FLOAT_EQ(TOXBMIX(1), 2.5f);  // negative: its magnitude, velocity form
  EXPECT_EQ(ITOXBMIX(1), 1);
  EXPECT_FLOAT_EQ(TOXBEX1(1), 2.5f);
  EXPECT_EQ(ITOXBEX1(1), 0);
  EXPECT_EQ(IPMXOPT(1), 0);
  EXPECT_FLOAT_EQ(TOXBEX2(1), 3.0f);
  EXPECT_FLOAT_EQ(TOXBMIX(2), 2.5f);
  EXPECT_EQ(ITOXBMIX(2), 0);
  EXPECT_FLOAT_EQ(TOXBEX1(2), -1.0f);  // negative: kept as read, zone tables
  EXPECT_EQ(ITOXBEX1(2), 1);
  EXPECT_EQ(IPMXOPT(2), 1);
  EXPECT_FLOAT_EQ(TOXBEX2(2), -4.0f);
  EXPECT_EQ(numbers(r.echo(44, 1)), (std::vector<double>{1, 1, 0.1, 200, 0.3, 7, 1e-9, -2.5, 2.5, 3.0}));
  EXPECT_EQ(numbers(r.echo(44, 2)).size(), 10u);
  EXPECT_EQ(TOXALLNXT, NSTEPREF / 3);
  EXPECT_EQ(TOXALLC, 0);
  // Card 45 rows: classes inside toxics. Toxic 1 keeps them; toxic 2, being
  // carbon-based, has them overwritten from its second carbon phase.
  for (int N = 1; N <= 4; ++N) {
    SCOPED_TRACE(N);
    EXPECT_EQ(ITXSWC(N, 1), 1);
    EXPECT_FLOAT_EQ(TXPCWC(N, 1), 10.0f + N);
    EXPECT_FLOAT_EQ(TXP2WC(N, 1), 0.5f);
    EXPECT_FLOAT_EQ(TXPCBD(N, 1), 100.0f + N);
    EXPECT_EQ(ITXSWC(N, 2), 0);
    EXPECT_FLOAT_EQ(TXPCWC(N, 2), 32.0f);
    EXPECT_FLOAT_EQ(TXP2WC(N, 2), 0.0f);
    EXPECT_EQ(ITXSBD(N, 2), 0);
    EXPECT_FLOAT_EQ(TXPCBD(N, 2), 42.0f);
    EXPECT_FLOAT_EQ(TXP2BD(N, 2), 0.0f);
  }
  EXPECT_EQ(numbers(r.echo(45, 6)), (std::vector<double>{2, 2, 1, 22, 0.5, 1, 202, 0.25}));
  EXPECT_EQ(IPOCBD, 2);
  EXPECT_FLOAT_EQ(POCBD0, 4.0f);
  EXPECT_FLOAT_EQ(TXC2B(2, 2), 0.2f);
  EXPECT_FLOAT_EQ(TXDEFW(4, 2), 0.8f);
  EXPECT_FLOAT_EQ(TXDEFB(3, 1), 0.03f);
  // Card 454: one head, then its rows without one.
  EXPECT_EQ(numbers(r.echo(454)), (std::vector<double>{1, 0.01, 0.02, 0.03, 0.04}));
  for (std::size_t i = 0; i + 2 < r.out.size(); ++i)
    if (r.out[i] == card_echo_head(454)) {
      EXPECT_EQ(numbers(r.out[i + 2]), (std::vector<double>{2, 0.05, 0.06, 0.07, 0.08}));
    }

  // Heat and ice: a buoyancy scale of 2.0 is echoed as given.
  EXPECT_FLOAT_EQ(BSC, 1.0f);
  EXPECT_EQ(IBUOYLIN, 1);
  EXPECT_EQ(numbers(r.echo(46))[0], 2.0);
  EXPECT_FLOAT_EQ(DYEDECAY, 1e-5f);
  EXPECT_EQ(NTEMBL, 3);
  EXPECT_EQ(NISER, 2);
  EXPECT_FLOAT_EQ(TEMICE, 0.5f);

  // Boundaries: series numbers copied per class kind; values by constituent.
  EXPECT_EQ(NOBS, 1);
  EXPECT_EQ(NOBN, 2);
  EXPECT_EQ(ICBS(1), 3);
  EXPECT_EQ(JCBS(1), 1);
  EXPECT_EQ(NRCVS(1), 10);
  const int isobs[] = {1, 2, 3, 4, 7, 7, 8, 8, 9, 9};
  for (int NC = 1; NC <= 10; ++NC) EXPECT_EQ(ISOBS(1, NC), isobs[NC - 1]) << NC;
  EXPECT_FLOAT_EQ(COBS(1, 1, 1), 35.0f);
  EXPECT_FLOAT_EQ(COBS(1, 1, 6), 2.0f);
  EXPECT_FLOAT_EQ(COBS(1, 1, 7), 100.0f);
  EXPECT_FLOAT_EQ(COBS(1, 1, 10), 400.0f);
  EXPECT_FLOAT_EQ(COBS(1, 2, 5), 3.0f);
  EXPECT_FLOAT_EQ(COBS(1, 2, 10), 410.0f);
  EXPECT_EQ(ICBN(2), 3);
  EXPECT_EQ(ISOBN(2, 5), 5);
  EXPECT_EQ(ISOBN(2, 7), 6);
  EXPECT_EQ(ISOBN(2, 9), 0);
  EXPECT_FLOAT_EQ(COBN(2, 2, 7), 2.0f);   // a row's extra values are passed over
  EXPECT_FLOAT_EQ(COBN(2, 2, 10), 2.0f);

  // Assimilation: one head over the rows, cells kept in grid form.
  EXPECT_EQ(NCDA, 1);
  EXPECT_FLOAT_EQ(CDAWT, 0.5f);
  EXPECT_EQ(ICDASW(1), 1);
  EXPECT_EQ(ICDAREF(1), 4);
  EXPECT_EQ(JCDAREF(1), 5);
  EXPECT_EQ(ICDADIR(1), -1);
  EXPECT_EQ(numbers(r.echo(66, 4)).size(), 13u);
}

TEST(SedimentCards, FullDeckReadsEveryRowInOrderWithItsDerivedValues) {
  const CardsRun r = run(full_deck(), kFull);
  ASSERT_EQ(r.status, 0) << r.log;
  check_full_run(r);
  EXPECT_EQ(TOXALLNXT, 33);  // 100 steps per reference period, 3 writes
}

TEST(SedimentCards, RunWithoutClassesOrToxicsReadsOnlyTheCardsOfEveryRun) {
  const CardsRun r = run(base_deck(), Counts{});
  ASSERT_EQ(r.status, 0) << r.log;
  for (int card : {36, 361, 362, 37, 38, 39, 40, 41, 42, 43, 44, 441, 45, 451, 452, 453, 454})
    EXPECT_EQ(r.heads(card), 0) << card;
  EXPECT_EQ(r.heads(46), 1);
  EXPECT_EQ(r.heads(461), 1);
  EXPECT_EQ(r.heads(66), 1);  // the settings card only
  EXPECT_FLOAT_EQ(COEFR4, 4.0f);
  EXPECT_FLOAT_EQ(VRDPOR, 0.0f);
  EXPECT_EQ(TOXALLC, 0);
  EXPECT_EQ(TOXALLNXT, 0);
  EXPECT_EQ(IBUOYLIN, 0);
  // Class 1 exists (with its zero) for the routines that read it.
  EXPECT_FLOAT_EQ(WSEDCL(1), 0.0f);
  EXPECT_FLOAT_EQ(SEDCON0(1), 0.0f);
}

TEST(SedimentCards, UnconsolidatedBedTakesTheVoidRatioOfItsPorosity) {
  Deck d = base_deck();
  d.card(44, "0 0 0 0 0 1 0 1 0")
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, "0 1 0 0 0 0 0 0")
      .card(47, "1 1 0 0 0.05 0.5 0 0 7.0 8.0 0.001")
      .card(48, "0 0 0 0 0 0 0")
      .card(49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2")
      .card(50, "1 2 0.001 0.2 0.3 1.5 2.0 0.7")
      .card(51, "30 3000 3.77E-4 2.65 2E-4 0.01 0 0 0 0")
      .card(52, "0 0 0.3 0.4 0.05 1 2 3 4 5 6.5")
      .card(53, "1 1 2 3 4 5 6 7 0 0.5");
  const CardsRun r = run(d, Counts{0, 1, 1, 5});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_FLOAT_EQ(VRDPOR, 1.0f);
  EXPECT_FLOAT_EQ(VRDCOH, 1.0f);
  EXPECT_FLOAT_EQ(VRDCOH2, 1.0f);
  EXPECT_FLOAT_EQ(VRDDEP(1), 1.0f);
  EXPECT_FLOAT_EQ(VRDDEP(2), 1.0f);
  EXPECT_EQ(ISEDICO, 0);
}

TEST(SedimentCards, ConsolidationRaisesTheInitialStateToTheBedFiles) {
  struct Case {
    int isedico_in, isedico_out;
  };
  for (const Case c : {Case{0, 2}, Case{1, 3}, Case{3, 3}}) {
    Deck d = base_deck();
    d.card(44, testing::values(c.isedico_in, 0, 0, 0, 0, 1, 0, 1, 0))
        .card(45, "0 0 0 4.0 0 0 0")
        .card(46, "0 1 0 0 0 0 0 0")
        .card(47, "1 1 2 0 0.05 0.5 0 0 7.0 8.0 0.001")
        .card(48, "0 0 0 0 0 0 0")
        .card(49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2")
        .card(50, "1 2 0.001 0.2 0.3 1.5 2.0 0.7");
    const CardsRun r = run(d, Counts{0, 1, 0, 5});
    SCOPED_TRACE(c.isedico_in);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(ISEDICO, c.isedico_out);
    EXPECT_EQ(IBEDTHK, 1);
    EXPECT_FLOAT_EQ(VRDDEP(1), 7.0f);  // the read cohesive void ratio is kept
  }
}

TEST(SedimentCards, PorosityOfOneStopsNamingCardAndItem) {
  Deck d = base_deck();
  d.card(44, "0 0 0 0 0 1 0 1 0")
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, "0 1 0 0 0 0 0 0")
      .card(47, "1 1 0 0 0.05 1.0 0 0 7.0 8.0 0.001");
  const CardsRun r = run(d, Counts{0, 1, 0, 5});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.log.find("BEDPOR0 = 1 ON CARD 37, ITEM 6"), std::string::npos) << r.log;
  EXPECT_EQ(r.heads(38), 0);
}

// Bed-load formula 2 has four critical values; another option stops the
// run at the card while bed load is on, and is harmless while it is off.
TEST(SedimentCards, BedLoadCriticalOptionOutsideItsSetStopsWhileBedLoadIsOn) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    Deck d = full_deck();
    d.card(52, "1 0 -1 0.5 0.0 0 0 1 0 0 1.5\n0 2 0.3 0.4 0.05 1 7 3 4 5 6.5");
    if (!on) d.card(53, "0 1 2 3 4 5 6 7 0 0.5\n0 11 12 13 14 15 16 17 1 0.0");
    const CardsRun r = run(d, kFull);
    const bool stopped = r.log.find("CARD 42 (FIRST), ITEM 7, OF SAND CLASS  2 IS    7") != std::string::npos;
    EXPECT_EQ(stopped, on) << r.log;
    if (on) EXPECT_NE(r.status, 0);
  }
}

// Read faults: the rows that echo before the check show what was read (and
// computed), those checked first stop with nothing echoed.
TEST(SedimentCards, ReadFaultsStopWithTheCardNumberAfterOrBeforeTheEcho) {
  struct Case {
    int order;
    const char* lines;
    int card;
    bool echoed;
  };
  const Case cases[] = {
      {51, "30 3000 3.77E-4 2.65 2E-4 -1 0 0 X 0\n40 4000 3.77E-4 2.65 0.002 0.05 0 0 0 0", 41,
       true},
      {52, "1 0 -1 0.5 0.0 0 0 1 0 0 BAD\n0 2 0.3 0.4 0.05 1 2 3 4 5 6.5", 42, true},
      // Nine values: the row takes the next line's first value, and the
      // last row of the card runs into the comment lines of card 441.
      {55, "1 1 0.1 200 0.3 7 1E-9 -2.5 2.5 3.0\n2 2 0.1 200 0.3 1E-8 2.5 -1.0 -4.0", 44, true},
      {57, "1 1 X", 45, true},
      {60, "1 0.1 0.2 X 0.4\n2 0.5 0.6 0.7 0.8", 453, false},
      {61, "1 0.01 0.02 0.03 0.04\n2 0.05 X 0.07 0.08", 454, true},  // its one head
      {62, "2.0 20.0 1E-6 1 3 1E-5 1 0 0 X", 46, true},
      {85, "1 2 3 4 5 -1 0 0 0 0 0 0 X", 66, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    Deck d = full_deck();
    d.card(c.order, c.lines);
    const CardsRun r = run(d, kFull);
    EXPECT_NE(r.status, 0);
    const std::string msg = io::fstring("(A,I5)", {" READ ERROR FROM FILE TAMO.INP ON CARD ", c.card});
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), msg);
    EXPECT_NE(r.log.find(msg), std::string::npos);
    if (c.card == 41) {  // the settling velocity was computed before the stop
      EXPECT_NEAR(numbers(r.echo(41, 1)).at(5), 0.02576675, 1e-6);
    }
    // The line before the message: the faulty row's values, or (checked
    // before its echo) the last row of the card before.
    const std::string& before = r.out[r.out.size() - 2];
    EXPECT_EQ(before.find("INPUT ECHO"), std::string::npos) << before;
    EXPECT_EQ(r.heads(c.card) > 0, c.echoed);
    if (!c.echoed) {
      EXPECT_EQ(before, r.echo(452, 4));
    }
  }
}

// ---- Side files of the cohesive classes ----------------------------------

// One cohesive class, the side-file switches of cards 361 and 40.
std::map<int, std::string> cohesive_lines(int kb, int ilaytauc, int isurfero) {
  return {
      {44, testing::values(0, 0, 0, 0, 0, 1, 0, kb, 0)},
      {45, testing::values(0, 0, 0, 4.0, 0, 0, ilaytauc)},
      {46, "0 1 0 0 0 0 0 0"},
      {47, "1 1 0 0 0.05 0.5 0 0 7.0 8.0 0.001"},
      {48, "0 0 0 0 0 0 0"},
      {49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2"},
      {50, testing::values(isurfero, 2, 0.001, 0.2, 0.3, 1.5, 2.0, 0.7)},
  };
}

Deck cohesive_deck(int kb, int ilaytauc, int isurfero) {
  Deck d = base_deck();
  return with_lines(d, cohesive_lines(kb, ilaytauc, isurfero));
}

constexpr Counts kOneCohesive{0, 1, 0, 5};

std::string property_file(const std::string& body) {
  std::string s;
  for (int i = 1; i <= 12; ++i) s += "HEADER LINE " + std::to_string(i) + " 1 2 3\n";
  return s + body;
}

TEST(CohesiveSideFiles, LayeredAndCountedStressesFillEveryCellAndBedLayer) {
  {
    const CardsRun r = run(cohesive_deck(2, 1, 4), kOneCohesive,
                      {{"TAU_CRIT_COH.INP", "0.1 0.2\n0.3 0.4 REMARK\n0.5,0.6\n"}});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_FLOAT_EQ(TAUCRL(2, 1), 0.1f);
    EXPECT_FLOAT_EQ(TAUCRL(3, 2), 0.4f);
    EXPECT_FLOAT_EQ(TAUCRL(4, 2), 0.6f);
  }
  {
    // One value per cell: every bed layer takes it.
    const CardsRun r = run(cohesive_deck(3, 0, 99), kOneCohesive,
                      {{"TAU_CRIT_COH.INP", "1\n0.11\n0.22\n0.33\n"}});
    ASSERT_EQ(r.status, 0) << r.log;
    for (int K = 1; K <= 3; ++K) {
      EXPECT_FLOAT_EQ(TAUCRL(2, K), 0.11f);
      EXPECT_FLOAT_EQ(TAUCRL(4, K), 0.33f);
    }
  }
  {
    // More layer values than bed layers: the extra ones are passed over.
    const CardsRun r = run(cohesive_deck(3, 0, 99), kOneCohesive,
                      {{"TAU_CRIT_COH.INP", "4\n1 2 3 4\n5 6 7 8\n9 10 11 12\n"}});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_FLOAT_EQ(TAUCRL(3, 3), 7.0f);
    EXPECT_FLOAT_EQ(TAUCRL(4, 1), 9.0f);
  }
}

TEST(CohesiveSideFiles, PropertyZonesScaleOnlyTheirFirstProperty) {
  const std::string zones =
      "2 2 0.5\n"
      "1 2.0 7.5\n1 0.1 0.2\n1 1 2\n1 3 4\n1 5 6\n1 7 8\n"
      "2 4.0 8.5\n2 1 1.5\n2 9 10\n2 11 12\n2 13 14\n2 15 16\n";
  const CardsRun r = run(cohesive_deck(1, 0, 999), kOneCohesive,
                    {{"SSCOHSEDPROP.INP", property_file(zones)}});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(NSPZONE, 2);
  EXPECT_EQ(NSPCOL, 2);
  EXPECT_FLOAT_EQ(SPZVAL(2), 8.5f);
  EXPECT_FLOAT_EQ(SPTAB(1, 1, 1), 0.1f);  // zone factor 2 x 0.5: as read
  EXPECT_FLOAT_EQ(SPTAB(2, 1, 1), 0.2f);
  EXPECT_FLOAT_EQ(SPTAB(2, 2, 1), 3.0f);  // 1.5 x 4 x 0.5
  EXPECT_FLOAT_EQ(SPTAB(1, 1, 2), 1.0f);
  EXPECT_FLOAT_EQ(SPTAB(2, 2, 5), 16.0f);

  const CardsRun none = run(cohesive_deck(1, 0, 999), kOneCohesive,
                       {{"SSCOHSEDPROP.INP", property_file("0 1 1.0\n")}});
  ASSERT_EQ(none.status, 0) << none.log;
  EXPECT_EQ(NSPZONE, 0);
}

TEST(CohesiveSideFiles, OnlyTheLastCohesiveClassSelectsASideFile) {
  Deck d = cohesive_deck(1, 0, 999);
  d.card(49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2\n10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2")
      .card(50, "999 2 0.001 0.2 0.3 1.5 2.0 0.7\n1 2 0.001 0.2 0.3 1.5 2.0 0.7");
  const CardsRun r = run(d, Counts{0, 2, 0, 5});  // no side file in the directory
  EXPECT_EQ(r.status, 0) << r.log;
}

TEST(CohesiveSideFiles, MissingFaultyOrShortFilesStopNamingFileAndLine) {
  struct Case {
    const char* what;
    int ilaytauc, isurfero;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
  };
  const std::string nf = " WAS NOT FOUND IN THE WORKING DIRECTORY";
  const Case cases[] = {
      {"layered missing", 1, 4, {}, {" THE INPUT FILE TAU_CRIT_COH.INP" + nf, "ILAYTAUC = 1 ON CARD 361"}},
      {"counted missing", 0, 99, {}, {" THE INPUT FILE TAU_CRIT_COH.INP" + nf, "ISURFERO = 99"}},
      {"properties missing", 0, 999, {}, {" THE INPUT FILE SSCOHSEDPROP.INP" + nf, "ISURFERO = 999"}},
      {"layered letter", 1, 4, {{"TAU_CRIT_COH.INP", "0.1 0.2\n0.3 X\n0.5 0.6\n"}},
       {"  READ ERROR FOR FILE TAU_CRIT_COH.INP ", " INVALID VALUE WHILE READING FILE TAU_CRIT_COH.INP AT LINE 2"}},
      {"layered short", 1, 4, {{"TAU_CRIT_COH.INP", "0.1 0.2\n0.3 0.4\n"}},
       {" END OF FILE WHILE READING FILE TAU_CRIT_COH.INP AT LINE 2"}},
      {"counted letter in count", 0, 99, {{"TAU_CRIT_COH.INP", "1.5\n0.1\n0.2\n0.3\n"}},
       {"  READ ERROR FOR FILE TAU_CRIT_COH.INP ", "TAU_CRIT_COH.INP AT LINE 1"}},
      {"counted zero count", 0, 99, {{"TAU_CRIT_COH.INP", "0\n0.1\n0.2\n0.3\n"}},
       {"NLAYTC OF TAU_CRIT_COH.INP IS BELOW 1", " IN FILE TAU_CRIT_COH.INP AT LINE 1"}},
      {"counted first record faulty", 0, 99, {{"TAU_CRIT_COH.INP", "1\nA\n0.2\n0.3\n"}},
       {"  READ ERROR FOR FILE TAU_CRIT_COH.INP ", "TAU_CRIT_COH.INP AT LINE 2"}},
      {"properties letter", 0, 999,
       {{"SSCOHSEDPROP.INP", property_file("1 1 1.0\n1 1.0 1.0\n1 0.1\n1 0.2\n1 Q\n1 0.4\n1 0.5\n")}},
       {"  READ ERROR FOR FILE SSCOHSEDPROP.INP ", "SSCOHSEDPROP.INP AT LINE 17"}},
      {"properties header short", 0, 999, {{"SSCOHSEDPROP.INP", "ONLY ONE LINE\n"}},
       {" END OF FILE WHILE READING FILE SSCOHSEDPROP.INP AT LINE 1"}},
      {"properties negative count", 0, 999, {{"SSCOHSEDPROP.INP", property_file("-1 1 1.0\n")}},
       {"MUST NOT BE NEGATIVE", " IN FILE SSCOHSEDPROP.INP AT LINE 13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CardsRun r = run(cohesive_deck(2, c.ilaytauc, c.isurfero), kOneCohesive, c.files);
    EXPECT_NE(r.status, 0);
    for (const std::string& m : c.messages) EXPECT_NE(r.log.find(m), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("4099"), std::string::npos);
    EXPECT_EQ(r.heads(46), 0);  // the run stopped at card 40
  }
}

// ---- Whole decks ---------------------------------------------------------

// The small model of the default deck with the classes and toxics of the
// full deck (card 22) and its lines for this range.
Deck model_deck(const std::string& card22, const std::map<int, std::string>& lines) {
  Deck d;
  d.card_number(22, card22);
  return with_lines(d, lines);
}

const std::string kFullCounts = "2 2 2 0 0 0 0 0 0 0 0 0 0";

// Reads cards 1 to 66 of the real card table, as INREAD does.
void read_through_card_66() {
  testing::open_deck_channels();
  const std::span<const CardEntry> table = control_card_table();
  std::size_t n = 0;
  while (n < table.size() && table[n].order <= 85) ++n;
  read_control_file(table.first(n), g_title);
}

TEST(SedimentCardsInModelDeck, SedimentToxicsAndBoundariesReadThroughCardsOneTo66) {
  ScratchDir dir("cards1to66");
  model_deck(kFullCounts, full_lines()).write(dir);
  CardsRun r;
  r.status = testing::run_in_dir(dir, read_through_card_66);
  r.out = dir.lines("TAMO.OUT");
  r.log = dir.read("TAMOLOG.OUT");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(NCMAX, 10);
  EXPECT_EQ(LC, 5);
  check_full_run(r);
}

// The real program: the decks read past card 66, and the stops of this
// range print their messages on the console and in both listings.
TEST(SedimentCardsInModelDeck, ProgramReadsPastCard66OrStopsWithTheMessage) {
  struct Case {
    const char* what;
    std::string card22;
    std::map<int, std::string> lines;
    std::map<std::string, std::string> files;
    std::string message;  // empty: the run reads past card 66
  };
  std::map<int, std::string> porous = cohesive_lines(1, 0, 4);
  porous[47] = "1 1 0 0 0.05 1.0 0 0 7.0 8.0 0.001";
  std::map<int, std::string> unset_surface = cohesive_lines(1, 0, 4);
  unset_surface[47] = "1 1 5 0 0.05 0.6 0 0 7.0 8.0 0.001";
  const std::string cohesive = "0 1 0 0 0 0 0 0 0 0 0 0 0";
  std::map<int, std::string> no_critical_value = full_lines();
  no_critical_value[52] = "1 0 -1 0.5 0.0 0 0 1 0 0 1.5\n0 2 0.3 0.4 0.05 1 7 3 4 5 6.5";
  const Case cases[] = {
      {"default deck", "0 0 0 0 0 0 0 0 0 0 0 0 0", {}, {}, ""},
      {"classes, toxics and boundaries", kFullCounts, full_lines(), {}, ""},
      {"layered stresses", cohesive, cohesive_lines(2, 1, 4),
       {{"TAU_CRIT_COH.INP", "0.1 0.2\n0.3 0.4\n0.5 0.6\n"}}, ""},
      {"layered stresses missing", cohesive, cohesive_lines(2, 1, 4), {},
       " THE INPUT FILE TAU_CRIT_COH.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"property file faulty", cohesive, cohesive_lines(2, 0, 999),
       {{"SSCOHSEDPROP.INP", property_file("1 1 X\n")}}, "  READ ERROR FOR FILE SSCOHSEDPROP.INP "},
      {"porosity of one", cohesive, porous, {}, " BED POROSITY BEDPOR0 = 1 ON CARD 37, ITEM 6"},
      {"bed-load formula 2 without a critical value", kFullCounts, no_critical_value, {},
       " BED-LOAD CRITICAL-VALUE OPTION ON CARD 42 (FIRST), ITEM 7, OF SAND CLASS  2 IS    7"},
      {"finite strain without a surface condition", cohesive, unset_surface, {},
       " CONSOLIDATION OPTION ICONSOL = 5 ON CARD 37, ITEM 3, IS NOT DEFINED:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("cards36run");
    model_deck(c.card22, c.lines).write(dir);
    for (const auto& [name, text] : c.files) dir.write(name, text);
    const testing::RunResult run = testing::run_tamo(dir);
    const std::string out = dir.read("TAMO.OUT");
    if (c.message.empty()) {
      // Past card 66: card 67 is echoed, or stops as not built yet.
      const bool past = out.find(card_echo_head(67)) != std::string::npos ||
                        (run.out + run.err).find("CARD 67 ") != std::string::npos;
      EXPECT_TRUE(past) << run.out << run.err;
      EXPECT_NE(out.find(card_echo_head(461)), std::string::npos);
    } else {
      EXPECT_NE(run.status, 0);
      EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
      EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos);
      EXPECT_NE(out.find(c.message), std::string::npos);
      EXPECT_EQ(out.find(card_echo_head(46)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tamo
