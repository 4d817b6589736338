// Closed rectangular basin decks shared by the whole-run tests.
#include "support/basin_deck.hpp"

#include <cstdio>

namespace tamo::testing {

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

std::string constituent_classes(const std::string& class_row) {
  std::string s = "1 0 0 0 0 0 0 0 0 0\n" + class_row + "\n0 0 0 0 0 0 0 0 0 0\n" + class_row;
  for (int c = 4; c <= 8; ++c) s += "\n0 0 0 0 0 0 0 0 0 0";
  return s;
}

std::string layer_card(int kc) {
  std::string s;
  for (int k = 1; k <= kc; ++k) s += values(k, 1.0 / kc) + (k < kc ? "\n" : "");
  return s;
}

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

}  // namespace tamo::testing
