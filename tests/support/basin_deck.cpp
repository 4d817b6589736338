// Closed rectangular basin decks shared by the whole-run tests.
#include "support/basin_deck.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tamo::testing {

// The nx by ny water cells (5) sit inside a one-cell rim of 9s, so water runs over i = 2..nx+1 and
// j = 2..ny+1, and the other writers here use the same ranges. Rows go from north to south behind
// a five-character label; for nx = 2, ny = 1 they are "  3  9999", "  2  9559" and "  1  9999".
std::string cell_map(int nx, int ny) {
  std::string s = "C\nC\nC\nC\n";
  for (int j = ny + 2; j >= 1; --j) {
    char row[16];
    std::snprintf(row, sizeof row, "%3d  ", j);
    s += row;
    for (int i = 1; i <= nx + 2; ++i) s += (j == 1 || j == ny + 2 || i == 1 || i == nx + 2) ? '9' : '5';
    s += '\n';
  }
  return s;
}

// Gives nine rows, with class_row in the second and the fourth. The last row has no line break.
std::string constituent_classes(const std::string& class_row) {
  std::string s = "1 0 0 0 0 0 0 0 0 0\n" + class_row + "\n0 0 0 0 0 0 0 0 0 0\n" + class_row;
  for (int c = 4; c <= 8; ++c) s += "\n0 0 0 0 0 0 0 0 0 0";
  return s;
}

// Equal layers whose fractions add up to one: kc = 4 gives each layer 0.25.
std::string layer_card(int kc) {
  std::string s;
  for (int k = 1; k <= kc; ++k) s += values(k, 1.0 / kc) + (k < kc ? "\n" : "");
  return s;
}

// Returns the deck unwritten, so a caller can still add cards or give one again, as write_channel
// does with cards 1 and 7. Card 9 carries the grid extents with the rim and the cell counts: a 4 x
// 3 basin gives 6, 5, 14 and 12. Card 8 takes the run length as steps * dt, so 8 steps of 10 give
// 80.
Deck common_deck(int nx, int ny, int kc, int steps, double dt, int nlogper, const std::string& class_row) {
  Deck d;
  d.card_number(1, "0 0 0 1 0 0 1 1 0")
      .card_number(2, "0 0 0 0 0 0 0 0 1 0 0")
      .card_number(3, "1.8 1E-12 500 9 1.8 1E-12 500 0 0 0 0.")
      .card_number(6, constituent_classes(class_row))
      .card_number(7, values(1, steps, 0, 0, 1, 4, 0, 0, nlogper, 1, 0))
      .card_number(8, values("86400.", "0.", steps * dt, "1E-4", 0, 0, 0, 0, "0.", "0.", "0."))
      .card_number(9, values(nx + 2, ny + 2, nx * ny + 2, nx * ny, 0, 1, nx * ny, 0, 0, 0, 0, "0.", "0."))
      .card_number(901, values(kc, 1, 0, "0.", "0.", 0))
      .card_number(10, layer_card(kc));
  return d;
}

void write_gvc_files(const ScratchDir& dir, int nx, int ny, const std::function<int(int, int)>& count) {
  write_gvc_files(dir, cell_map(nx, ny), count);
}

void write_gvc_files(const ScratchDir& dir, const std::string& map, const std::function<int(int, int)>& count) {
  // The cell map's layout with 1 for its water cells (type 5) and 0 for
  // the others, past the label columns of each row; the water cells row by
  // row from the south.
  std::string cells;
  std::vector<std::pair<int, int>> water;  // (j, i)
  std::size_t start = 0;
  while (start < map.size()) {
    // A last line without a line break ends at the size of the map; start then passes the size and
    // the loop stops.
    const std::size_t end = std::min(map.find('\n', start), map.size());
    std::string line = map.substr(start, end - start);
    start = end + 1;
    // Header lines and lines with nothing past the label are copied unchanged. Any other line must
    // start with a row number, or std::stoi throws.
    if (line.rfind("C", 0) != 0 && line.size() > 5) {
      const int j = std::stoi(line.substr(0, 5));
      for (std::size_t col = 5; col < line.size(); ++col) {
        // Column 5 holds i = 1, hence col - 4. The cell is noted before the next statement
        // overwrites its character.
        if (line[col] == '5') water.emplace_back(j, static_cast<int>(col) - 4);
        line[col] = line[col] == '5' ? '1' : '0';
      }
    }
    cells += line + "\n";
  }
  // The map lists the northern row first, so the pairs are sorted by j and then by i.
  std::sort(water.begin(), water.end());
  std::string layers = "C\nC\nC\nC\n";
  for (const auto& [j, i] : water) layers += values(i, j, count(i, j)) + "\n";
  dir.write("CELLGVC.INP", cells);
  dir.write("GVCLAYER.INP", layers);
}

// Cells are numbered from 2, i running fastest, which ends at nx * ny + 1. DXDY.INP takes the
// depth as surface minus bed: a surface at 0 over a bed at -4 gives 4.0000. The dye file gets the
// same text as the salinity file.
void write_cells(const ScratchDir& dir, int nx, int ny, int kc, const std::function<double(int, int)>& belv,
                 const std::function<double(int, int)>& surface,
                 const std::function<double(int, int, double)>& salinity, double dx) {
  std::string dxdy = "C\nC\nC\nC\n", salt = "C\nC\nC\nC\n1\n";
  int l = 2;
  char rec[160];
  for (int j = 2; j <= ny + 1; ++j)
    for (int i = 2; i <= nx + 1; ++i, ++l) {
      const double b = belv(i, j);
      std::snprintf(rec, sizeof rec, "%d %d %.4f %.4f %.4f %.4f 0.01\n", i, j, dx, dx, surface(i, j) - b, b);
      dxdy += rec;
      std::snprintf(rec, sizeof rec, "%d %d %d", l, i, j);
      salt += rec;
      for (int k = 1; k <= kc; ++k) {
        // The third argument runs from 0 at k = 1 to 1 at k = kc, so three layers get 0, 0.5 and
        // 1. A single layer takes 0.5, which avoids dividing by zero.
        std::snprintf(rec, sizeof rec, " %.3f", salinity(i, j, kc == 1 ? 0.5 : (k - 1) / double(kc - 1)));
        salt += rec;
      }
      salt += "\n";
    }
  dir.write("CELL.INP", cell_map(nx, ny));
  dir.write("DXDY.INP", dxdy);
  dir.write("SALT.INP", salt);
  dir.write("DYE.INP", salt);
}

// The first side sets the axis: W or E lays len along x, otherwise it lies along y. A second side
// has to be the opposite end, since wid spans every open side, and card 17 has series for two
// sides at most.
void write_channel(const ScratchDir& dir, const ChannelCase& c) {
  const bool along_x = c.sides[0] == 'W' || c.sides[0] == 'E';
  const int len = c.len, wid = c.wid;
  const int nx = along_x ? len : wid, ny = along_x ? wid : len;
  // The sides in card order (south, west, east, north): the elevation cells
  // of cards 18 to 21, and the concentration cells of cards 47, 52, 57, 62,
  // each followed by its bottom, bottom-sediment, top and top-sediment rows.
  int count[4] = {0, 0, 0, 0}, listed[4] = {0, 0, 0, 0};
  Deck d = common_deck(nx, ny, c.kc, c.steps, 10.0, 10, "1 1 0 0 0 0 0 0 0 0");
  for (std::size_t m = 0; m < c.sides.size(); ++m) {
    const char side = c.sides[m];
    std::string el, ob, cval, csed;
    for (int n = 2; n <= wid + 1; ++n) {
      const int i = side == 'W' ? 2 : side == 'E' ? nx + 1 : n;
      const int j = side == 'S' ? 2 : side == 'N' ? ny + 1 : n;
      // The fourth item, m + 1, picks the card 17 series by the order in sides, not by the card
      // order.
      el += values(i, j, c.flag, m + 1, 0) + "\n";
      ob += values(i, j, 60, 0, 0, 0, 0, 0, 0, 0) + "\n";
      cval += values(c.sea, "20.", c.sea, "0.") + "\n";
      csed += "NO SEDIMENT CLASSES: LINE PASSED OVER\n";
    }
    // The position in "SWEN" gives both card offsets: W is 1, so its elevation cells go to card 19
    // and its concentration cells to cards 52 to 56.
    const int at = static_cast<int>(std::string("SWEN").find(side));
    count[at] = wid;
    d.card_number(18 + at, el);
    // The elevation boundary stays, while listed keeps 0 for this side, so card 46 announces no
    // rows that were not written.
    if (!c.concentration_cells) continue;
    listed[at] = wid;
    const int ob_card = 47 + 5 * at;
    d.card_number(ob_card, ob)
        .card_number(ob_card + 1, cval)
        .card_number(ob_card + 2, csed)
        .card_number(ob_card + 3, cval)
        .card_number(ob_card + 4, csed);
  }
  const std::string counts = values(count[0], count[1], count[2], count[3]);
  const std::string listed_counts = values(listed[0], listed[1], listed[2], listed[3]);
  const bool middle = c.sides.size() > 1;
  // With two open sides the river enters at the sixth index along the channel, which needs len of
  // at least 5; with one it enters at the closed end opposite the mouth. The cross index 3 needs
  // wid of at least 2.
  const std::pair<int, int> river = middle            ? std::pair{along_x ? 6 : 3, along_x ? 3 : 6}
                                    : c.sides == "W" ? std::pair{nx + 1, 3}
                                    : c.sides == "E" ? std::pair{2, 3}
                                    : c.sides == "S" ? std::pair{3, ny + 1}
                                                     : std::pair{3, 2};
  // The tide is shortened to a period of 1000, which is 100 of the steps of 10 set above.
  d.card_number(14, "1 0 0 0 0 0 0 0 0 0")
      .card_number(15, "'M2' 1000.")
      .card_number(16, values(counts, c.sides.size(), 0, 0, "0."))
      .card_number(17, middle ? "1 'FIRST' 0.1 0.\n2 'SECOND' 0.1 250." : "1 'MOUTH' 0.1 0.")
      .card_number(23, "1 0 0 0 0 0 0 0")
      .card_number(24, values(river.first, river.second, "5.", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
      .card_number(25, values(c.river, "20.", c.river, "0."))
      .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER")
      .card_number(46, "1. 20. 0. 0 0 0. " + listed_counts);
  // Gives cards 1 and 7 again with the fourth item of card 1 cleared and ncorper as the sixth item
  // of card 7; this has to come before the deck is written.
  if (c.three_level)
    d.card_number(1, "0 0 0 0 0 0 1 1 0").card_number(7, values(1, c.steps, 0, 0, 1, c.ncorper, 0, 0, 10, 1, 0));
  d.write(dir);
  write_cells(
      dir, nx, ny, c.kc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [&](int, int, double) { return c.channel; });
}

// Opens the whole west column, i = 2, and leaves writing the deck to the caller. Cards 16 and 46
// both count ny cells in the west slot, matching the ny rows built for each list. The period of
// 44712 s is the 12.42 hours of the M2 tide.
void west_tidal_mouth(Deck& d, int ny, const std::string& sediment_line) {
  std::string elevation, concentration, values_in, sediment;
  for (int j = 2; j <= ny + 1; ++j) {
    elevation += values(2, j, 0, 1, 0) + "\n";
    concentration += values(2, j, 60, 0, 0, 0, 0, 0, 0, 0) + "\n";
    values_in += "0. 20. 0. 0.\n";
    sediment += sediment_line + "\n";
  }
  const std::string counts = values(0, ny, 0, 0);
  d.card_number(14, "1 1 0 0 0 0 0 0 0 0")
      .card_number(15, "'M2' 44712.")
      .card_number(16, values(counts, 1, 0, 0, "0."))
      .card_number(17, "1 'MOUTH' 1. 0.")
      .card_number(19, elevation)
      .card_number(46, "0. 20. 0. 0 0 0. " + counts)
      .card_number(52, concentration)
      .card_number(53, values_in)
      .card_number(54, sediment)
      .card_number(55, values_in)
      .card_number(56, sediment);
}

}  // namespace tamo::testing
