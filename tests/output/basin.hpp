// The 3 x 3 basin the output tests write from: cells numbered row by row
// from the south-west (the centre cell is 6, its east neighbour 7 and its
// north neighbour 9), two layers unless asked otherwise, salinity 30 + K,
// step 10 of 60 s after day 1 (time unit one day), and the class and bed
// fields sized for the counts given.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The numbers of a record, read as free-format values.
inline std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// Sizes the class and bed fields the writers read for the class counts and
// bed layers given (the grid set-up sizes them for none).
inline void size_classes(int nsed, int nsnd, int ntox, int kb) {
  NSED = nsed, NSND = nsnd, NTOX = ntox, KB = kb;
  const int n = LC, k = KC, ns = std::max(nsed, 1), nx = std::max(nsnd, 1), nt = std::max(ntox, 1),
            b = std::max(kb, 1), nc = std::max(nsed + nsnd, 1);
  SED.allocate(n, k, ns);
  SND.allocate(n, k, nx);
  TOX.allocate(n, k, nt);
  for (RArr3* a : {&TOXPFTW, &TOXFDW, &TOXCDW}) a->allocate(n, k, nt);
  SEDB.allocate(n, b, ns);
  SNDB.allocate(n, b, nx);
  for (RArr3* a : {&TOXB, &TOXPFTB, &TOXFDB, &TOXCDB, &TOXFB}) a->allocate(n, b, nt);
  TOXF.allocate(n, Dim(0, k), nt);
  SEDF.allocate(n, Dim(0, k), ns);
  SNDF.allocate(n, Dim(0, k), nx);
  for (RArr2* a : {&HBED, &VRDBED, &PORBED, &BDENBED, &SEDBT, &SNDBT}) a->allocate(n, b);
  BEDVFRAC.allocate(n, b, nc);
  for (RArr2* a : {&CQSX, &CQSY, &SNDEQCL, &SNDFBL, &QSBDLDX, &QSBDLDY}) a->allocate(n, nx);
  SEDDIAM.allocate(nc);
}

// Sizes the time-series location tables for m locations, all at the centre
// cell (2, 2) with every family off, in one window set holding all times.
inline void set_locations(int m) {
  MLTMSR = m;
  for (IArr1* a : {&ILTMSR, &JLTMSR, &NTSWSETL, &MTSSEL, &MTSCON, &MTSAVB, &MTSUVE, &MTSUVT, &MTSUV3,
                   &MTSQQE, &MTSQQ3})
    a->allocate(std::max(m, 1));
  TSLABEL.assign(static_cast<std::size_t>(std::max(m, 1)), "");
  for (int i = 1; i <= m; ++i) ILTMSR(i) = JLTMSR(i) = 2, NTSWSETL(i) = 1;
  NTSWSET = 1;
  NTSWIN.allocate(1);
  NTSWIN(1) = 1;
  TSWBEG.allocate(1, 1);
  TSWEND.allocate(1, 1);
  TSWEND(1, 1) = 1.0e6f;
}

inline void basin_3x3(int kc, int nsed, int nsnd, int ntox, int kb) {
  reset_grid_controls();
  set_cell_map({"...", "...", "..."}, kc);
  build_grid_through_setbc();
  size_classes(nsed, nsnd, ntox, kb);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(1) = 1;
  N = 10;
  DT = 60.0f;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  IDTDYN = 0;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= kc; ++K) SAL(L, K) = 30.0f + static_cast<float>(K);
}

}  // namespace tamo::testing
