// Letter-map printing.
//
// Fields read: LMAPFLD, NLETTER, LA, IL, JL, ICOLS, JROWS, IJCT. Written:
// "TAMO.OUT" (unit 7), when it is open.
#include "analysis/lettermap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"

namespace tamo {

namespace {

constexpr const char* kSymbols1 = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
constexpr const char* kSymbols2 = "AABBCCDDEEFFGGHHIIJJKKLLMMNNOOPPQQRRSSTTUUVVWWXXYYZ";
constexpr int kMaxClasses = 51;  // length of the symbol tables

}  // namespace

void LETTERMAP(int mode) {
  io::Unit* out = io::find(7);
  if (!out) return;
  const char* symbols = mode == 1 ? kSymbols1 : kSymbols2;
  const int nlev = std::clamp(NLETTER, 1, kMaxClasses);

  float vmax = -99999.0f, vmin = 99999.0f;
  for (int l = 2; l <= LA; ++l) {
    vmax = std::max(vmax, LMAPFLD(l));
    vmin = std::min(vmin, LMAPFLD(l));
  }
  const float del = (vmax - vmin) / static_cast<float>(nlev);
  // Class bounds from the top down by running subtraction; class 1 holds
  // the largest values.
  float hi[kMaxClasses + 1], lo[kMaxClasses + 1];
  hi[1] = vmax;
  lo[1] = vmax - del;
  for (int j = 2; j <= nlev; ++j) {
    hi[j] = lo[j - 1];
    lo[j] = lo[j - 1] - del;
  }
  const io::FFormat& legend = io::cached_format("(5X,E12.4,5X,A1,5X,E12.4)");
  for (int j = 1; j <= nlev; ++j) {
    const std::string sym(1, symbols[j - 1]);
    legend.write(*out, {hi[j], sym, lo[j]});
  }
  out->write_line("1");

  // The picture: closed cells "*", other grid cells blank, water cells the
  // symbol of their class (the end classes widened by 1 so that the
  // extremes fall inside them).
  const int ni = std::max(ICOLS, 0), nj = std::max(JROWS, 0);
  // The picture buffer is kept from call to call (the run-end prints call
  // this routine too).
  static std::vector<char> ch;
  ch.assign(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj), ' ');
  auto at = [&](int i, int j) -> char& {
    return ch[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ni)];
  };
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (IJCT(i, j) == 9) at(i, j) = '*';
  // A field of large magnitude (the run summary's 999999-radian phase in
  // seconds, some 7E9) would not move by 1 in single precision; the bounds
  // then move by at least one representable step, so that a constant field
  // still prints in the first class.
  hi[1] = std::max(hi[1] + 1.0f, std::nextafter(hi[1], std::numeric_limits<float>::infinity()));
  lo[nlev] = std::min(lo[nlev] - 1.0f, std::nextafter(lo[nlev], -std::numeric_limits<float>::infinity()));
  // The classes are adjacent half-open ranges, so a value falls in one at
  // most; each cell has a place of its own, so the cells are independent.
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    if (i < 1 || i > ni || j < 1 || j > nj) continue;
    const float v = LMAPFLD(l);
    for (int c = 1; c <= nlev; ++c)
      if (hi[c] > v && v >= lo[c]) {
        at(i, j) = symbols[c - 1];
        break;
      }
  }

  // Printed transposed: one line per grid column, the rows in blocks of 120.
  const io::FFormat& head = io::cached_format("('1','VALUES FOR J=',I8,2X,'TO J=',I8,//)");
  const io::FFormat& row = io::cached_format("(1X,I6,2X,A)");
  for (int j1 = 1; j1 <= nj; j1 += 120) {
    const int j2 = std::min(j1 + 119, nj);
    head.write(*out, {j1, j2});
    static std::string cells;
    for (int i = 1; i <= ni; ++i) {
      cells.clear();
      for (int j = j1; j <= j2; ++j) cells += at(i, j);
      row.write(*out, {i, cells});
    }
  }
}

}  // namespace tamo
