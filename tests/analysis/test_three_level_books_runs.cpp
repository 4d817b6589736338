// The water, salt and dye books of "BAL.OUT" and the water and salt
// budgets of "BUDGET2.OUT" and "BUDGET3.OUT" over whole three-level runs of
// a small estuary under a tide: a leapfrog pass advances each level from
// the one two back, so that its levels form two interleaved chains, and a
// correction pass every fourth step rebuilds the present level from the
// previous one. The books close in every balance period when
// the present level is balanced against the chain it descends from, and
// the outflow through the open boundary carries the concentration that the
// leapfrog advection took through the face: upwind at the level two back,
// or by the centred and the mid-level upwind schemes their own values.
// (Against the present levels at both ends, with every pass's flows
// weighted by DT and the outflow at the previous level, the water books of
// these runs were off by up to 2e-4 and the salt books by 4e-4 to 2e-3,
// the budgets alike.)
// The deep estuary closes its salt and dye books to a few 1e-7, the flat,
// where cells dry and rewet, to a few 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/balance_fixture.hpp"
#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::values;

struct Estuary {
  const char* name;
  int kc;
  double lowered;  // m the bed lies below the tidal flat's
  int ncorper = 4;
  double withdrawal = 0.0;  // m3/s drawn at cell (14, 3), spread over the layers
  const char* class_row = "1 1 0 0 0 0 0 0 0 0";  // of salinity and dye: upwind advection
};

// 24 x 4 cells of 200 m; bed -6 + 7 (i - 2)/23 m less `lowered`, plus
// 0.5 sin(j/5) m across, static depth max(1 - bed, 0.3) m (high water);
// the west column open under an M2 tide of 1 m, its cells also the
// concentration boundary (salinity and dye 0 coming in); wetting and
// drying at 0.05 and 0.10 m; salinity and dye 30 (1 - (i - 2)/24); a wind
// of 5 m/s; 1080 steps to the tidal period, two periods, one balance and
// budget period each.
void write_estuary(const ScratchDir& dir, const Estuary& e) {
  const int nx = 24, ny = 4, steps = 1080;
  testing::Deck d = testing::common_deck(nx, ny, e.kc, steps, 44712.0 / steps, steps, e.class_row);
  d.card_number(1, "0 0 0 0 0 0 1 1 0")
      .card_number(2, "0 -1 0 0 0 0 0 0 1 0 0")
      .card_number(5, "0 0 0 0 1 0 0 0 0 0 0 0")
      .card_number(7, values(2, steps, 0, 0, 1, e.ncorper, 0, 0, steps, 1, 0))
      .card_number(22, "0 0 0 0 0 0 0 0 0 0 0 0 1");
  testing::west_tidal_mouth(d, ny);
  if (e.withdrawal > 0.0)
    d.card_number(23, "1 0 0 0 0 0 0 0")
        .card_number(24, values(14, 3, -e.withdrawal, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
        .card_number(25, "0. 20. 0. 0.")
        .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER");
  d.write(dir);
  std::string wser;
  for (int n = 0; n < 17; ++n) wser += "C\n";
  dir.write("WSER.INP", wser + "2 1. 0. 1. 0\n0. 5. 45.\n1.E6 5. 45.\n");
  auto bed = [&](int i, int j) { return -6.0 + 7.0 * (i - 2) / (nx - 1) - e.lowered + 0.5 * std::sin(j / 5.0); };
  testing::write_cells(
      dir, nx, ny, e.kc, bed, [&](int i, int j) { return bed(i, j) + std::max(1.0 - bed(i, j), 0.3); },
      [nx](int i, int, double) { return 30.0 * (1.0 - (i - 2.0) / nx); }, 200.0);
}

// Runs the estuary; both tidal periods flush salt out through the mouth,
// and the water, salt and dye books and the water and salt budgets of each
// close to 2e-5.
void expect_books_close(const Estuary& e) {
  SCOPED_TRACE(e.name);
  ScratchDir dir("books3");
  write_estuary(dir, e);
  const testing::RunResult run = testing::run_tamo(dir, 300, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> book = dir.lines("BAL.OUT");
  const std::vector<std::size_t> periods = balance_test::block_starts(book);
  ASSERT_EQ(periods.size(), 2u);
  for (std::size_t b : periods) {
    EXPECT_GT(balance_test::block_value(book, b, " VOLUME OUT", 1),
              0.05f * balance_test::block_value(book, b, " FINAL VOLUME", 1));
    for (int c = 0; c < 3; ++c)
      EXPECT_LT(std::fabs(balance_test::block_value(book, b, " R VOL/END ER", c)), 2e-5) << "column " << c;
  }
  // A budget line: the period's last step, then its beginning, in, out,
  // expected end, end and error.
  for (const char* name : {"BUDGET2.OUT", "BUDGET3.OUT"}) {
    const std::vector<std::string> lines = dir.lines(name);
    ASSERT_EQ(lines.size(), 14u + 2u) << name;
    for (std::size_t i = 14; i < lines.size(); ++i) {
      std::istringstream line(lines[i]);
      std::vector<double> v;
      for (double x; line >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), 7u) << lines[i];
      EXPECT_LT(std::fabs(v[6] / v[5]), 2e-5) << name << ": " << lines[i];
    }
  }
}

TEST(ThreeLevelBookRuns, BooksAndBudgetsCloseWithAndWithoutDryingWhateverTheCorrectionPeriod) {
  for (const Estuary& e : {Estuary{"tidal flat, 3 layers", 3, 0.0}, Estuary{"deep estuary, 3 layers", 3, 4.0},
                           Estuary{"deep estuary, 1 layer", 1, 4.0},
                           Estuary{"tidal flat, 3 layers, a correction every fifth step", 3, 0.0, 5},
                           Estuary{"deep estuary, 3 layers, no correction pass", 3, 4.0, 100000}})
    expect_books_close(e);
}

TEST(ThreeLevelBookRuns, BooksAndBudgetsCloseWithAWithdrawalAndUnderTheCentredAndMidLevelSchemes) {
  for (const Estuary& e :
       {Estuary{"deep estuary, 3 layers, a withdrawal of 5 m3/s", 3, 4.0, 4, 5.0},
        Estuary{"deep estuary, 3 layers, centred advection", 3, 4.0, 4, 0.0, "1 1 1 0 0 0 0 0 0 0"},
        Estuary{"tidal flat, 3 layers, mid-level upwind advection, corrected and limited", 3, 0.0, 4, 0.0,
                "1 1 2 1 1 0 0 0 0 0"}})
    expect_books_close(e);
}

}  // namespace
}  // namespace tamo
