// Blocks of consecutive cells and restrict-qualified runs of a field for
// the per-step kernels.
//
// A kernel sweeps the cells 2..LA in blocks small enough that a block's
// layers of every field it touches stay in cache, with the layer loop
// outside and a unit-stride loop over the block's cells inside. It takes
// each field's run of cells as a pointer to its first cell of the layer
// (`X.ptr(l0, k)`) and the block length; declaring those pointers
// restrict tells the compiler that the runs do not overlap, so loops over
// many fields still become vector code.
#pragma once

#include <algorithm>

namespace tamo {

using Run = float* __restrict__;
using ConstRun = const float* __restrict__;

// Cells per block: 256 cells of 20 fields over a few layers fit in the
// level-2 cache of one core.
inline constexpr int kCellBlock = 256;

// std::max and std::min taken by value: the same result for every pair
// (the first argument when they compare equal or unordered), but no
// reference to a temporary, so a vector loop can hold them.
inline float max_of(float a, float b) { return a < b ? b : a; }
inline float min_of(float a, float b) { return b < a ? b : a; }

// Block b (0-based) of the cells lo..hi: its first cell and its length.
struct CellBlock {
  int l0 = 0;
  int n = 0;
};

inline int cell_block_count(int lo, int hi, int size = kCellBlock) {
  return hi >= lo ? (hi - lo + size) / size : 0;
}

inline CellBlock cell_block(int lo, int hi, int b, int size = kCellBlock) {
  const int l0 = lo + b * size;
  return {l0, std::min(size, hi - l0 + 1)};
}

}  // namespace tamo
