/*
 * Derives wet/dry input files from the DXDY.INP and CELL.INP already in the directory, which must
 * therefore be there first. The grid file is rewritten in place, while the wet start is built from
 * the cell map alone; the channel link is fixed text.
 */
#include "support/flats_deck.hpp"

#include <cstdio>
#include <sstream>
#include <vector>

namespace tamo::testing {

void raise_bank_flats(const ScratchDir& dir) {
  std::string dxdy;
  for (const std::string& line : dir.lines("DXDY.INP")) {
    std::istringstream s(line);
    int i = 0, j = 0;
    double dx, dy, depth, belv, z0;
    // Headers, and lines that do not parse as seven numbers, are copied through unchanged.
    if (line.rfind("C", 0) != 0 && (s >> i >> j >> dx >> dy >> depth >> belv >> z0) && (j == 2 || j == 8) &&
        i >= 4 && i <= 22) {
      char rec[120];
      std::snprintf(rec, sizeof rec, "%5d%5d%10.1f%10.1f%10.3f%10.3f%10.3f", i, j, dx, dy, 0.05, 0.40, z0);
      dxdy += std::string(rec) + "\n";
    } else {
      dxdy += line + "\n";
    }
  }
  dir.write("DXDY.INP", dxdy);
}

void write_wet_start(const ScratchDir& dir) {
  std::vector<std::string> rows;  // rows[j] = the cell types of row j, from column 1
  for (const std::string& line : dir.lines("CELL.INP")) {
    if (line.rfind("C", 0) == 0) continue;
    std::istringstream s(line);
    int j = 0;
    std::string types;
    if (!(s >> j >> types)) continue;
    // Grows to fit the row number, so the map may list its rows from the north down.
    if (rows.size() <= static_cast<std::size_t>(j)) rows.resize(j + 1);
    rows[j] = types;
  }
  // Positions off the map count as not water, which closes faces on its edge.
  auto water = [&](int i, int j) {
    return j >= 1 && j < static_cast<int>(rows.size()) && i >= 1 && i <= static_cast<int>(rows[j].size()) &&
           rows[j][i - 1] == '5';
  };
  std::string text;
  // Water cells are numbered from 2, row by row.
  int l = 2;
  char rec[120];
  for (int j = 1; j < static_cast<int>(rows.size()); ++j)
    for (int i = 1; i <= static_cast<int>(rows[j].size()); ++i)
      if (water(i, j)) {
        // Of three water cells in a row, the first gets west switch 0 and the others 1.
        std::snprintf(rec, sizeof rec, "%5d%5d%5d    0    0    1 %6.3f %6.3f\n", l++, i, j,
                      water(i - 1, j) ? 1.0 : 0.0, water(i, j - 1) ? 1.0 : 0.0);
        text += rec;
      }
  dir.write("RSTWD.INP", text);
}

std::string modchan_head() { return "C\nC\nC\nC\nC\nC\nC\nC\n1 1 10\n0 0 1.\n"; }

void write_one_link(const ScratchDir& dir) {
  dir.write("MODCHAN.INP", modchan_head() + "1 10 4 40 5 1 1 200. -1.\n");
}

}  // namespace tamo::testing
