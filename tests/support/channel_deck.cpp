#include "support/channel_deck.hpp"

#include <cstdio>
#include <string>

#include "support/basin_deck.hpp"

namespace tamo::testing {

// Main channel I = 2..11 on row 2 (type 6), branch J = 3..6 on column 6
// (type 7) from the junction cell (6,2); cells of 100 m along their flow
// and 1 m across, a rectangular section 20 m wide, bed at -2 m, Manning's
// n = 0.03.
constexpr int kMain = 10, kBranch = 4;

void write_channel_network(const ScratchDir& dir, int steps, bool tracer, const std::function<void(Deck&)>& edit) {
  const int nwater = kMain + kBranch, nx = kMain + 2, ny = kBranch + 3;
  std::string cell = "C\nC\nC\nC\n";
  for (int j = ny; j >= 1; --j) {
    char row[16];
    std::snprintf(row, sizeof row, "%3d  ", j);
    cell += row;
    for (int i = 1; i <= nx; ++i) {
      const bool main = j == 2 && i >= 2 && i <= kMain + 1;
      const bool branch = i == 6 && j >= 3 && j <= kBranch + 2;
      cell += main ? '6' : branch ? '7' : '9';
    }
    cell += '\n';
  }
  std::string dxdy = "C\nC\nC\nC\n", salt = "C\nC\nC\nC\n1\n";
  int l = 2;
  std::string sections = "";
  for (int n = 0; n < 21; ++n) sections += "C SECTION HEADER\n";
  auto add = [&](int i, int j, bool along_i) {
    dxdy += values(i, j, along_i ? "100." : "1.", along_i ? "1." : "100.", "2.", "-2.", "0.03") + "\n";
    sections += values(i, j, 1, 2, "-2.", "1.") + "\n0. 0. 20. 20.\n10. 200. 40. 20.\n";
    salt += values(l++, i, j, "10.") + "\n";
  };
  for (int j = 2; j <= ny - 1; ++j)
    for (int i = 2; i <= nx - 1; ++i) {
      if (j == 2) add(i, j, true);
      if (j > 2 && i == 6) add(i, j, false);
    }
  std::string junctions;
  for (int n = 0; n < 17; ++n) junctions += "C JUNCTION HEADER\n";
  junctions += "1\n6 2 1 1\n";

  // Salinity by the flux-corrected scheme with its limiter, 30 at the sea
  // (returning over 60 steps after outflow), 0 in the river.
  Deck d = testing::common_deck(kMain, kBranch, 1, steps, 10.0, 10, "0 0 0 0 0 0 0 0 0 0");
  std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 0 1 1 0 0 0 0 0";
  for (int c = 2; c <= 8; ++c) classes += c == 4 && tracer ? "\n1 0 0 1 1 0 0 0 0 0" : "\n0 0 0 0 0 0 0 0 0 0";
  // The salinity extremes of every step on the console (IEXTREM = 1).
  d.card_number(2, "0 0 0 0 0 0 0 1 1 0 0")
      // The Courant report of every step in "CFL.OUT" (ICFLOUT = 1).
      .card_number(8, values("86400.", "0.", steps * 10.0, "1E-4", 0, 0, 1, 0, "0.", "0.", "0."))
      .card_number(6, classes)
      .card_number(46, "0. 20. 0. 0 0 0. 0 1 0 0")
      .card_number(52, values(2, 2, 60, 0, 0, 0, 0, 0, 0, 0))
      .card_number(53, values("30.", "20.", "30.", "0."))
      .card_number(54, "NO SEDIMENT CLASSES: LINE PASSED OVER")
      .card_number(55, values("30.", "20.", "30.", "0."))
      .card_number(56, "NO SEDIMENT CLASSES: LINE PASSED OVER");
  // Steps = reference periods x steps per period: no periods for a run of no steps.
  if (steps == 0) d.card_number(7, values(0, 200, 0, 0, 1, 4, 0, 0, 10, 1, 0));
  d.card_number(5, "10 0 0 0 0 0 0 0 0 2 0 0")
      .card_number(9, values(nx, ny, nwater + 2, nwater, 0, 1, nwater, 0, 0, 0, 0, "0.", "0."))
      .card_number(14, "1 0 0 0 0 0 0 0 0 0")
      .card_number(15, "'M2' 1000.")
      .card_number(16, values(0, 1, 0, 0, 1, 0, 0, "0."))
      .card_number(17, "1 'MOUTH' 0.1 0.")
      .card_number(19, values(2, 2, 0, 1, 0))
      .card_number(23, "1 0 0 0 0 0 0 0")
      .card_number(24, values(6, kBranch + 2, "5.", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
      .card_number(25, values("0.", "20.", "0.", tracer ? "5." : "0."))
      .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER");
  if (edit) edit(d);
  d.write(dir);
  dir.write("CELL.INP", cell);
  dir.write("DXDY.INP", dxdy);
  dir.write("SALT.INP", salt);
  dir.write("CHANSEC.INP", sections);
  dir.write("CHANJUN.INP", junctions);
  if (tracer) {
    std::string sfb;
    for (int n = 0; n < 18; ++n) sfb += "C BEHAVIOUR HEADER\n";
    dir.write("SFBSER.INP", sfb + "2 1. 0. 0. 1. 0 0 0.\n0. -1 0 0 0 0 1 0\n1.E6 -1 0 0 0 0 1 0\n");
  }
}

void close_channel_mouth(Deck& d) {
  d.card_number(14, "0 0 0 0 0 0 0 0 0 0")
      .card_number(15, "")
      .card_number(16, "0 0 0 0 0 0 0 0.")
      .card_number(17, "")
      .card_number(19, "")
      .card_number(46, "0. 20. 0. 0 0 0. 0 0 0 0")
      .card_number(52, "")
      .card_number(53, "")
      .card_number(54, "")
      .card_number(55, "")
      .card_number(56, "");
}

}  // namespace tamo::testing
