// Pieces the benchmarks share: the median of repeated timings and a closed
// rectangular basin numbered row by row, as the cell map numbers one.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "state/allocate.hpp"
#include "state/constants.hpp"
#include "state/grid.hpp"
#include "state/sizes.hpp"

namespace tamo::bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median wall time (s) of reps calls of f.
template <class F>
double time_of(int reps, F f) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return median(t);
}

// nx x ny water cells of kc layers, closed around: the counts, every
// per-cell field sized, the cell map and the neighbour tables.
inline void rectangle_basin(int nx, int ny, int kc) {
  ICOLS = nx;
  JROWS = ny;
  LA = nx * ny + 1;
  LC = LA + 1;
  KC = kc;
  KS = kc > 1 ? kc - 1 : 1;
  NCELLM = LC;
  NLAYM = kc;
  allocate_grid_maps();
  allocate_cell_fields();
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int l = 2 + (j - 1) * nx + (i - 1);
      IL(l) = i, JL(l) = j, LIJMAP(i, j) = l;
      LNCELL(l) = j < ny ? l + nx : LC;
      LSCELL(l) = j > 1 ? l - nx : LC;
    }
}

}  // namespace tamo::bench
