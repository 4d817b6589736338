// Sediment and toxics on every time loop, run by the real executable on
// small models: the settling column on two and three time levels, on sigma
// and on generalized vertical layers (over a bed step too), and the bed
// toxic step on each; sediment inputs without a meaning stop the start-up;
// a deep bed keeps every step's deposit and a bed of constant porosity its
// thickness; a sand channel's books close with the bed load and the mud
// that leave through its mouth.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"
#include "support/toxic_cards.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

// The time loop of a run.
struct Road {
  const char* name;
  bool three_level;
  bool gvc;
};
const Road kRoads[] = {
    {"two levels, sigma", false, false},
    {"three levels, sigma", true, false},
    {"two levels, generalized layers", false, true},
    {"three levels, generalized layers", true, true},
};

// Rows of a bed or water table of the end of the run ("BEDRST_SED.OUT",
// "WATRST_SED.OUT"): the values after IL and JL, one row per cell.
std::vector<std::vector<double>> table_rows(const ScratchDir& dir, const std::string& name) {
  std::vector<std::vector<double>> rows;
  const std::vector<std::string> lines = dir.lines(name);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    int il = 0, jl = 0;
    in >> il >> jl;
    std::vector<double> v;
    std::string word;
    while (in >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    rows.push_back(v);
  }
  return rows;
}

// Two columns of 100 m cells, the west one 4 m deep; the east one 4 m deep
// as well, or 2 m on a bed step. Eight layers; on generalized layers the
// shallow column keeps the upper four, 0.5 m thick each like the deep
// column's. One cohesive class of 100 g/m3 settling at 2e-4 m/s onto a bed
// of 1000 g/m2 that never erodes (critical stress 0.2 m2/s2 in still water),
// 250 steps of 20 s; the bed and water tables written at the end.
constexpr double kC0 = 100.0, kWs = 2e-4, kDt = 20.0, kBed0 = 1000.0;
constexpr int kSteps = 250, kLayers = 8;

void write_column(const ScratchDir& dir, const Road& road, bool step, bool toxic = false,
                  const std::function<void(Deck&)>& edit = {}) {
  Deck d = testing::common_deck(2, 1, kLayers, kSteps, kDt, kSteps, "0 0 0 0 0 0 0 0 0 0");
  const std::string row0 = "0 0 0 0 0 0 0 0 0 0";
  d.card_number(1, std::string("0 0 ") + (road.gvc ? "1" : "0") + (road.three_level ? " 0" : " 1") + " 0 0 1 1 0")
      .card_number(2, "0 -1 0 0 0 0 0 0 1 0 0")
      .card_number(6, "1 0 0 0 0 0 0 0 0 0\n" + row0 + "\n" + row0 + "\n" + row0 + "\n" + row0 + "\n" +
                          (toxic ? "1 0 0 0 0 0 0 0 0 0" : row0) + "\n1 0 0 0 0 0 0 0 0 0\n" + row0 + "\n" + row0)
      .card_number(22, toxic ? "1 1 0 0 0 0 0 0 0 0 0 0 0" : "0 1 0 0 0 0 0 0 0 0 0 0 0")
      .card(44, "2 0 0 0 0 0 0 2 0")
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, "0 1 0 0 0 0 0 0")
      .card(47, "1 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0")
      .card(48, "0 0 0 0 0 0 0")
      .card(49, testing::values(kC0, "1000 3.77358E-7 2.65", kWs, "0 0 0.1 1 2"))
      .card(50, "4 0 0.001 0.2 0.3 1.5 2.0 0.7");
  if (toxic) testing::one_toxic_on_the_mud(d);
  if (edit) edit(d);
  d.write(dir);
  const auto depth = [step](int i) { return step && i == 3 ? 2.0 : 4.0; };
  testing::write_cells(
      dir, 2, 1, kLayers, [&](int i, int) { return -depth(i); }, [](int, int) { return 0.0; },
      [](int, int, double) { return 0.0; });
  dir.write("SEDB.INP", "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n1000. 0.\n1000. 0.\n");
  if (road.gvc) testing::write_gvc_files(dir, 2, 1, [step](int i, int) { return step && i == 3 ? 4 : 8; });
}

// The implicit upwind settling of a column of n layers dz thick, each
// holding c0, over steps of dt: each step sweeps from the surface down,
// every layer losing w c dt of its new concentration to the one below; the
// bed receives what the lowest layer loses. Returns the deposit (g/m2).
double implicit_deposit(int n, double dz, double c0, double w, double dt, int steps) {
  std::vector<double> c(n, c0);
  double bed = 0.0;
  const double r = w * dt / dz;
  for (int s = 0; s < steps; ++s) {
    double in = 0.0;
    for (int k = n - 1; k >= 0; --k) {
      c[k] = (c[k] + in) / (1.0 + r);
      in = r * c[k];
    }
    bed += in * dz;
  }
  return bed;
}

// The settling column deposits what the implicit scheme deposits over the
// sediment steps of the run, within 1%, on every time loop and on
// generalized layers with every layer active or over a bed step where the
// shallow column keeps four layers; every column keeps its mass (water plus
// bed) to the tables' resolution. A three-level run takes a sediment step
// of 4 DT once per correction period of four steps, at steps 3, 7, .., 247.
TEST(SedimentDrivers, SettlingColumnDepositsTheSchemesAnswerOnEveryRoad) {
  // The front has come down 1 m: 100 g/m2 on the bed in the continuous
  // column; the implicit scheme of 0.5 m layers comes within 0.1%.
  EXPECT_NEAR(implicit_deposit(8, 0.5, kC0, kWs, kDt, kSteps), kC0 * kWs * kDt * kSteps, 0.1);
  for (const Road& road : kRoads)
    for (bool step : {false, true}) {
      if (step && !road.gvc) continue;
      SCOPED_TRACE(std::string(road.name) + (step ? ", over a bed step" : ""));
      ScratchDir dir("settling");
      write_column(dir, road, step);
      const testing::RunResult run = testing::run_tamo(dir);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const auto bed = table_rows(dir, "BEDRST_SED.OUT");
      const auto water = table_rows(dir, "WATRST_SED.OUT");
      ASSERT_EQ(bed.size(), 2u);
      ASSERT_EQ(water.size(), 2u);
      const double dts = road.three_level ? 4.0 * kDt : kDt;
      const int calls = road.three_level ? kSteps / 4 : kSteps;
      for (int c = 0; c < 2; ++c) {
        const bool low = step && c == 1;
        const double deposit = bed[c][0] + bed[c][1] - kBed0;
        const double expected = implicit_deposit(low ? 4 : 8, 0.5, kC0, kWs, dts, calls);
        std::printf("%s%s, cell %d: deposit %.2f g/m2, scheme %.2f\n", road.name, step ? " over a step" : "", c + 2,
                    deposit, expected);
        EXPECT_NEAR(deposit, expected, 0.01 * expected) << "cell " << c + 2;
        double held = 0.0;
        for (double x : water[c]) held += x * 0.5;
        EXPECT_NEAR(held + deposit, kC0 * (low ? 2.0 : 4.0), 0.1) << "cell " << c + 2;
      }
    }
}

// The cohesive class books of each period report of "BAL2T.OUT", total,
// water column and bed in turn: the class, the beginning, outflow,
// expected and ending masses, the error and its ratios to the mean mass and
// to the outflow, and the bed-water exchange.
std::vector<std::vector<double>> cohesive_books(const ScratchDir& dir) {
  std::vector<std::vector<double>> rows;
  const std::vector<std::string> lines = dir.lines("BAL2T.OUT");
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind("  NSED SEDBEG2T", 0) != 0) continue;
    std::istringstream in(lines[i + 2]);
    std::vector<double> v;
    for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
    rows.push_back(v);
  }
  return rows;
}

// The settling column over a deep bed of 1e4 g/m2, settling at 1e-3 m/s for
// 4800 s, in steps of 10, 2.5 and 1 s: the bed book of both balance periods
// closes within 1e-5 of what crossed the bed surface (its single-precision
// totals resolve some 6e-6), however small each step's deposit is beside
// the bed (0.1 g/m2 or less a step of 1 s, some 100 units of the last place
// of 1e4). With each step's rounding lost, the book was off by 2e-5 at 10 s,
// 9e-5 at 2.5 s and 1.7e-3 at 1 s.
TEST(SedimentDrivers, DeepBedKeepsEveryDepositAtShortSteps) {
  for (const double dt : {10.0, 2.5, 1.0}) {
    SCOPED_TRACE("step " + std::to_string(dt) + " s");
    const int steps = static_cast<int>(4800.0 / dt + 0.5);
    ScratchDir dir("deepbed");
    write_column(dir, kRoads[0], false, false, [&](Deck& d) {
      d.card_number(7, testing::values(1, steps, 0, 0, 1, 4, 0, 0, steps / 2, 1, 0))
          .card_number(8, testing::values("86400.", "0.", steps * dt, "1E-4", 0, 0, 0, 0, "0.", "0.", "0."))
          .card(49, testing::values(kC0, "1000 3.77358E-7 2.65", "1E-3", "0 0 0.1 1 2"));
    });
    dir.write("SEDB.INP", "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n1E4 0.\n1E4 0.\n");
    const testing::RunResult run = testing::run_tamo(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto books = cohesive_books(dir);
    ASSERT_EQ(books.size(), 6u) << dir.read("BAL2T.OUT");
    for (std::size_t b = 2; b < books.size(); b += 3) {
      SCOPED_TRACE("period " + std::to_string(b / 3 + 1));
      const std::vector<double>& bed = books[b];
      ASSERT_EQ(bed.size(), 9u);
      EXPECT_LT(bed[2], -1e5);
      EXPECT_LT(std::fabs(bed[7]), 1e-5);
    }
  }
}

// Constant porosity (consolidation option 0) with a bed porosity of 0.6:
// the settling column deposits some 400 g/m2 over 1080 steps of 20 s, and
// every bed layer ends with the void ratio 1.5 of that porosity and the
// thickness its solids take at it, (1 + 1.5) SEDB / 2.65e6 m, to the
// tables' five digits. (Rescaling the thickness each step but not the void
// ratio let it drift, here by -2e-3.)
TEST(SedimentDrivers, ConstantPorosityKeepsThicknessVoidRatioAndMassTogether) {
  ScratchDir dir("porosity");
  write_column(dir, kRoads[0], false, false, [](Deck& d) {
    d.card_number(7, testing::values(1, 1080, 0, 0, 1, 4, 0, 0, 1080, 1, 0))
        .card_number(8, testing::values("86400.", "0.", 1080 * kDt, "1E-4", 0, 0, 0, 0, "0.", "0.", "0."))
        .card(47, "1 1 0 0 0.05 0.6 0 0 1.5 1.5 0");
  });
  const testing::RunResult run = testing::run_tamo(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto mass = table_rows(dir, "BEDRST_SED.OUT"), voids = table_rows(dir, "BEDRST_VDR.OUT"),
             thick = table_rows(dir, "BEDRST_ZHB.OUT");
  ASSERT_EQ(mass.size(), 2u);
  ASSERT_EQ(voids.size(), 2u);
  ASSERT_EQ(thick.size(), 2u);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE("cell " + std::to_string(c + 2));
    ASSERT_EQ(mass[c].size(), 2u);
    ASSERT_EQ(voids[c].size(), 2u);
    ASSERT_EQ(thick[c].size(), 4u);
    EXPECT_GT(mass[c][0] + mass[c][1], kBed0 + 300.0);
    for (int k = 0; k < 2; ++k) {
      if (mass[c][k] <= 0.0) continue;
      EXPECT_NEAR(voids[c][k], 1.5, 1e-5) << "layer " << k + 1;
      const double h = 2.5 * mass[c][k] / 2.65e6;
      EXPECT_NEAR(thick[c][2 + k], h, 2e-5 * h) << "layer " << k + 1;
    }
  }
}

// The bed toxic step runs on every time loop, each time the sediment step
// runs once its count (one transport step) is reached: every step on two
// levels, once per correction period on three.
TEST(SedimentDrivers, BedToxicStepRunsOnEveryRoad) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    ScratchDir dir("bedtoxic");
    write_column(dir, road, road.gvc, true);
    const testing::RunResult run = testing::run_tamo(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    int calls = 0;
    for (std::size_t at = run.out.find("CALLED CALTOXB N ="); at != std::string::npos;
         at = run.out.find("CALLED CALTOXB N =", at + 1))
      ++calls;
    EXPECT_EQ(calls, road.three_level ? kSteps / 4 : kSteps);
  }
}

// Inputs the model gives no meaning stop the run while it reads them, with
// the quantity, where it was read, the value and the rule; a negative sand
// settling velocity, which asks for the velocity of the grain, runs.
TEST(SedimentDrivers, MeaninglessSedimentInputsStopNamingItemAndValue) {
  struct Case {
    const char* what;
    std::function<void(Deck&)> edit;
    std::string sedb;
    std::string message;  // empty: the run goes to its end
  };
  const std::string head = "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n";
  const Case cases[] = {
      {"negative cohesive settling velocity", [](Deck& d) { d.card(49, "100 1000 3.77358E-7 2.65 -2E-4 0 0 0.1 1 2"); },
       "", " WSEDCL (CARD 39 ITEM 5) IS -0.0002: THE SETTLING VELOCITY OF A COHESIVE CLASS MUST NOT BE NEGATIVE"},
      {"negative uniform bed mass", [](Deck& d) { d.card(49, "100 -5 3.77358E-7 2.65 2E-4 0 0 0.1 1 2"); }, "",
       " SEDBCON0 (CARD 39 ITEM 2) IS -5.: AN INITIAL BED MASS MUST NOT BE NEGATIVE"},
      {"negative bed mass in the bed file", {}, head + "1000. 0.\n1000. -3.\n",
       " SEDB (SEDB.INP CLASS 1 CELL I = 3 J = 2 LAYER 2) IS -3.: AN INITIAL BED CONTENT MUST NOT BE NEGATIVE"},
      {"zero dry density of a layer with a thickness",
       [](Deck& d) { d.card(47, "1 1 1 0 0.05 0.4 0 0 0.6667 0.6667 0"); }, "",
       " DRY DENSITY (BEDDDN.INP CELL I = 2 J = 2 LAYER 1) IS 0.: A BED LAYER OF POSITIVE THICKNESS NEEDS A"
       " POSITIVE DRY DENSITY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("refused");
    write_column(dir, kRoads[0], false, false, c.edit);
    if (!c.sedb.empty()) dir.write("SEDB.INP", c.sedb);
    // A consolidating bed reads its layers from the bed-property files.
    const std::string h = "C\nC\nC\nC\nC\nC\nC\nC\n";
    dir.write("BEDLAY.INP", h + "3 0 2\n0.001 0.\n0.001 0.\n");
    dir.write("BEDBDN.INP", h + "1 0 2\n1990. 0.\n1990. 0.\n");
    dir.write("BEDDDN.INP", h + "1 0 2\n0. 0.\n1.59 0.\n");
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(dir.exists("BEDRST_SED.OUT"));
  }
  // A sand class with a negative settling velocity takes its grain's.
  ScratchDir dir("refused");
  write_column(dir, kRoads[0], false, false, [](Deck& d) {
    d.card_number(6, "1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                     "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n"
                     "0 0 0 0 0 0 0 0 0 0")
        .card_number(22, "0 1 1 0 0 0 0 0 0 0 0 0 0")
        .card_number(41, "10 0 3.77358E-7 2.65 2E-4 -1 0 0 0.1 0")
        .card_number(42, "0 0 0.2 0.2 0.05 0 0 0 0 0 0.")
        .card_number(42, "0 0 0 0 0 0 0 0 0 0", 2);
  });
  dir.write("SNDB.INP", "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n0. 0.\n0. 0.\n");
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

// The total sand book of each period report of "BAL2T.OUT" (the first of
// its three sand tables, total, water column and bed): the class, the
// beginning, outflow, expected and ending masses, the error, its ratios to
// the mean mass and to the outflow, the bed-water exchange and the bed load
// that left the model.
std::vector<std::vector<double>> sand_books(const ScratchDir& dir) {
  std::vector<std::vector<double>> rows;
  const std::vector<std::string> lines = dir.lines("BAL2T.OUT");
  int table = 0;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind("  NSND SNDBEG2T", 0) != 0 || table++ % 3 != 0) continue;
    std::istringstream in(lines[i + 2]);
    std::vector<double> v;
    for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
    rows.push_back(v);
  }
  return rows;
}

// A channel of 80 cells of 100 m, 2 m deep, one layer, open at its west end
// to a still sea and fed at its east end by a river of 40 m3/s (0.2 m/s):
// sand of 0.2 mm, 1000 g/m2 on the bed, moves as bed load (Shields
// parameter some 0.09 over a critical 0.05) and leaves into the mouth's
// cell, whose surface is prescribed and whose bed keeps nothing. What the
// mouth takes is booked as bed load leaving the model, so the sand book
// (water and bed) closes to single-precision rounding of its 8e8 g, within
// 1e-3 of the outflow; unbooked, the whole bed load of a period, some 2e5
// g, vanished.
constexpr int nx = 80, steps = 480;

void write_sand_channel(const ScratchDir& dir, const Road& road) {
  write_column(dir, road, false, false, [&](Deck& d) {
    std::string row0 = "0 0 0 0 0 0 0 0 0 0\n";
    d.card_number(6, "1 0 0 0 0 0 0 0 0 0\n" + row0 + row0 + row0 + row0 + row0 + "1 0 0 0 0 0 0 0 0 0\n" +
                         "1 0 0 0 0 0 0 0 0 0\n" + "0 0 0 0 0 0 0 0 0 0")
        .card_number(7, values(1, steps, 0, 0, 1, 4, 0, 0, 60, 1, 0))
        .card_number(8, values("86400.", "0.", steps * 10.0, "1E-4", 0, 0, 0, 0, "0.", "0.", "0."))
        .card_number(9, values(nx + 2, 3, nx + 2, nx, 0, 1, nx, 0, 0, 0, 0, "0.", "0."))
        .card_number(901, values(1, 1, 0, "0.", "0.", 0))
        .card_number(10, testing::layer_card(1))
        .card_number(22, road.three_level ? "0 1 1 0 0 0 0 0 0 0 0 0 1" : "0 1 1 0 0 0 0 0 0 0 0 0 0")
        .card_number(41, "0 0 3.77358E-7 2.65 2E-4 -1 0 0 0.1 0")
        .card_number(42, "0 0 0.2 0.2 0.05 0 0 0 0 0 0.")
        .card_number(42, "1 1.5 0 1 1 0 0 8 0 0.", 2)
        .card_number(14, "1 0 0 0 0 0 0 0 0 0")
        .card_number(15, "'M2' 1000.")
        .card_number(16, "0 1 0 0 1 0 0 0.")
        .card_number(17, "1 'MOUTH' 0. 0.")
        .card_number(19, values(2, 2, 0, 1, 0))
        .card_number(23, "1 0 0 0 0 0 0 0")
        .card_number(24, values(nx + 1, 2, "40.", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
        .card_number(25, "0. 20. 0. 0.")
        .card_number(26, "0. 0.")
        .card_number(46, "1. 20. 0. 0 0 0. 0 1 0 0")
        .card_number(52, values(2, 2, 60, 0, 0, 0, 0, 0, 0, 0))
        .card_number(53, "0. 20. 0. 0.")
        .card_number(54, "0. 0.")
        .card_number(55, "0. 20. 0. 0.")
        .card_number(56, "0. 0.");
  });
  testing::write_cells(
      dir, nx, 1, 1, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 0.0; });
  std::string sedb = "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n", sndb = sedb;
  for (int i = 0; i < nx; ++i) sedb += "1000. 0.\n", sndb += "1000. 0.\n";
  dir.write("SEDB.INP", sedb);
  dir.write("SNDB.INP", sndb);
  dir.write("SEDBLBC.INP", std::string("C\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\n") + "0\n");
}

// The record lines of "BUDGET.OUT": the step, the bed and suspended
// sediment at the start, what came in and went out, the expected end, the
// bed and suspended sediment at the end, the error and its two ratios.
std::vector<std::vector<double>> budget_records(const ScratchDir& dir) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : dir.lines("BUDGET.OUT")) {
    std::istringstream in(line);
    std::vector<double> v;
    for (std::string w; in >> w;) {
      char* end = nullptr;
      v.push_back(std::strtod(w.c_str(), &end));
      if (*end != '\0') break;
    }
    if (v.size() == 11u) rows.push_back(v);
  }
  return rows;
}

// The same channel on three time levels with the sediment budget: the bed
// load the mouth takes leaves the budget with the sediment that the open
// boundary carries, over the four steps its sediment step covers, and the
// sediment budget (both classes, 1.7e9 g) closes to its rounding once the
// flow has reached the mouth; unbooked, 2e5 g, 11% of the outflow, were
// lost in every period.
TEST(SedimentDrivers, SandBedLoadIntoTheMouthLeavesTheBudgetOnThreeLevels) {
  ScratchDir dir("sandmouth3");
  write_sand_channel(dir, kRoads[1]);
  const testing::RunResult run = testing::run_tamo(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto rec = budget_records(dir);
  ASSERT_EQ(rec.size(), 8u) << dir.read("BUDGET.OUT");
  for (std::size_t p = 4; p < rec.size(); ++p) {
    SCOPED_TRACE("period ending at step " + std::to_string(rec[p][0]));
    EXPECT_GT(rec[p][4], 1e6);
    EXPECT_LT(std::fabs(rec[p][9]), 1e-6);
    EXPECT_LT(std::fabs(rec[p][10]), 1e-3);
  }
}

TEST(SedimentDrivers, SandBedLoadIntoTheMouthIsBookedAsLeavingTheModel) {
  ScratchDir dir("sandmouth");
  write_sand_channel(dir, kRoads[0]);
  const testing::RunResult run = testing::run_tamo(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto books = sand_books(dir);
  ASSERT_EQ(books.size(), 8u) << dir.read("BAL2T.OUT");
  for (std::size_t p = 1; p < books.size(); ++p) {
    SCOPED_TRACE("period " + std::to_string(p + 1));
    const std::vector<double>& b = books[p];
    ASSERT_EQ(b.size(), 10u);
    if (p < 3) continue;  // the river's flow reaches the mouth
    EXPECT_GT(b[9], 1e5);
    EXPECT_LT(std::fabs(b[6]), 1e-6);
    EXPECT_LT(std::fabs(b[7]), 1e-3);
  }
  // The mud the flow lifts from the bed leaves through the mouth as well:
  // booked at the concentration the advection carried out, its book closes
  // within 2e-4 of its outflow (booked after the transport, 1e-3 was lost).
  const auto mud = cohesive_books(dir);
  ASSERT_EQ(mud.size(), 3 * books.size());
  for (std::size_t p = 3; p < books.size(); ++p) {
    SCOPED_TRACE("period " + std::to_string(p + 1));
    const std::vector<double>& total = mud[3 * p];
    ASSERT_EQ(total.size(), 9u);
    EXPECT_GT(total[2], 1e6);
    EXPECT_LT(std::fabs(total[7]), 2e-4);
  }
}

}  // namespace
}  // namespace tamo
