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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <omp.h>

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

// a where c holds, else b, bit for bit and without a branch, so that cell
// loops with a choice per cell still vectorise (a conditional store, or a
// choice the compiler keeps as a branch, would not).
inline float pick(bool c, float a, float b) {
  const std::uint32_t m = 0u - static_cast<std::uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}

// Stores +0 over the n values from p unless they hold +0 already. A field
// that is cleared every step and stays +0 (no sources, no buoyancy) is then
// only read: storing over it would cost each line a round trip to memory,
// which bounds how far such a sweep gains from more threads.
inline void clear_unless_zero(float* p, int n) {
  std::uint32_t held = 0;
  for (int i = 0; i < n; ++i) held |= std::bit_cast<std::uint32_t>(p[i]);
  if (held != 0) std::fill_n(p, n, 0.0f);
}

// A run of flags (a bool field from a cell) read as bytes of 0 or 1: a
// vector loop can hold a byte, not a bool.
inline const unsigned char* flags(const bool* p) { return reinterpret_cast<const unsigned char*>(p); }

// out[i] = p[i + (k[i] - 1) * stride], i < n: the value of each of n cells
// at its own layer k[i] (1..kmax) of a field whose layers lie stride
// floats apart, p pointing at layer 1 of the first cell. Where the layers
// span fewer floats than an int counts, the offsets are ints, so that the
// loop gathers eight values per instruction rather than four, with no
// 64-bit products to form.
inline void gather_at_layers(float* __restrict__ out, const float* __restrict__ p, const int* __restrict__ k,
                             std::ptrdiff_t stride, int kmax, int n) {
  if (static_cast<std::int64_t>(kmax) * stride + n < 0x7fffffff) {
    const int s = static_cast<int>(stride);
#pragma omp simd
    for (int i = 0; i < n; ++i) out[i] = p[i + (k[i] - 1) * s];
    return;
  }
#pragma omp simd
  for (int i = 0; i < n; ++i) out[i] = p[i + (k[i] - 1) * stride];
}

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

// Cells per block for a sweep of the cells lo..hi by a team of `threads`
// under a static schedule: `size`, where the cells fill one block (which a
// sweep keeps to one thread); else at most `size` and short enough that
// the blocks come in a multiple of the team, so that every thread sweeps
// as many blocks of nearly one length.
inline int team_block_size(int lo, int hi, int threads, int size = kCellBlock) {
  const int n = hi - lo + 1;
  if (n <= size || threads <= 1) return size;
  const int nb = ((n + size - 1) / size + threads - 1) / threads * threads;
  return (n + nb - 1) / nb;
}

// The blocks of one sweep of the cells lo..hi. A serial sweep takes blocks
// of size cells. A threaded sweep takes the team in force and gives every
// thread, under a static schedule, as many blocks and as many vectors of
// kLane cells to within one: the cells are dealt out in
// whole vectors, first to the threads, then to each thread's blocks, so
// that every block but the sweep's last is a whole number of vectors
// (blocks of size cells would leave the last thread a short block and one
// block fewer than the first; blocks of an odd length would end every
// loop of a block with a partial vector). A kernel whose cells do not
// depend on where a block starts gives the same bits either way.
class SweepBlocks {
 public:
  // Cells of one vector of the widest instruction set the build targets.
  static constexpr int kLane = 16;

  SweepBlocks(int lo, int hi, bool threaded, int size = kCellBlock)
      : SweepBlocks(on_team(lo, hi, threaded ? omp_get_max_threads() : 1, size)) {}

  // The blocks of a sweep by a team of `threads`.
  static SweepBlocks on_team(int lo, int hi, int threads, int size = kCellBlock) {
    SweepBlocks s;
    s.lo_ = lo, s.hi_ = hi, s.size_ = size;
    const int n = hi - lo + 1;
    s.count = cell_block_count(lo, hi, size);
    if (n <= size || threads <= 1) return s;
    const int units = (n + kLane - 1) / kLane;
    const int per_thread = (s.count + threads - 1) / threads;
    if (size % kLane != 0 || units / threads < per_thread) {
      // Too few vectors to deal out: blocks of one length in a multiple of
      // the team.
      s.size_ = team_block_size(lo, hi, threads, size);
      s.count = cell_block_count(lo, hi, s.size_);
      return s;
    }
    s.threads_ = threads, s.units_ = units, s.per_thread_ = per_thread;
    s.count = threads * per_thread;
    return s;
  }

  CellBlock operator[](int b) const {
    if (threads_ == 0) return cell_block(lo_, hi_, b, size_);
    const int t = b / per_thread_, j = b % per_thread_;
    const int base = units_ / threads_, extra = units_ % threads_;
    const int first = t * base + std::min(t, extra), mine = base + (t < extra ? 1 : 0);
    const int q = mine / per_thread_, r = mine % per_thread_;
    const int u0 = first + j * q + std::min(j, r), nu = q + (j < r ? 1 : 0);
    const int l0 = lo_ + u0 * kLane;
    return {l0, std::min(nu * kLane, hi_ + 1 - l0)};
  }

  int count = 0;  // blocks in the sweep

 private:
  SweepBlocks() = default;
  int lo_ = 0, hi_ = -1, size_ = kCellBlock;
  int threads_ = 0, units_ = 0, per_thread_ = 0;  // dealt out in vectors when threads_ > 0
};

// The cells of a block split by where one neighbour of each lies (its north
// or south cell, from a neighbour table): runs of consecutive cells whose
// neighbours lie at one constant offset, as in the rows of a rectangular
// reach, and the stretches between them. A kernel sweeps a run with the
// neighbour's field read at that offset, unit-stride on both sides, and a
// stretch through the table. The split depends on the cell map alone, so it
// costs one pass over the block's table entries.
class NeighbourRuns {
 public:
  // Shortest run worth a loop of its own.
  static constexpr int kMinRun = 8;

  // Index, from the block's first cell, of the neighbour of cell i.
  struct Shifted {
    int d;
    int operator()(int i) const { return i + d; }
  };
  struct Gathered {
    const int* nb;
    int l0;
    int operator()(int i) const { return nb[i] - l0; }
  };

  // Offset that marks a stretch swept through the table.
  static constexpr int kGathered = -0x7fffffff;

  // push(i0, i1, d) for each segment of the n cells from l0 in cell order
  // (cells i0 <= i < i1 from l0), d the neighbour's offset on a run and
  // kGathered on a stretch; nb points at the table entry of cell l0.
  template <class Push>
  static void split(const int* nb, int l0, int n, Push&& push) {
    int pending = 0;  // first cell not yet in a segment
    for (int i = 0; i < n;) {
      const int d = nb[i] - (l0 + i);
      int j = i + 1;
      while (j < n && nb[j] - (l0 + j) == d) ++j;
      if (j - i >= kMinRun) {
        if (pending < i) push(pending, i, kGathered);
        push(i, j, d);
        pending = j;
      }
      i = j;
    }
    if (pending < n) push(pending, n, kGathered);
  }

  // nb points at the table entry of the block's first cell l0. A block
  // longer than the segment store is swept through the table whole.
  NeighbourRuns(const int* nb, int l0, int n) : nb_(nb), l0_(l0) {
    if (n > kMaxSegments) {
      push(0, n, kGathered);
      return;
    }
    split(nb, l0, n, [this](int i0, int i1, int d) { push(i0, i1, d); });
  }

  // f(neighbour, i0, i1) for each segment in cell order, cells i0 <= i < i1,
  // the neighbour a Shifted or a Gathered index.
  template <class F>
  void each(F&& f) const {
    for (int s = 0; s < count_; ++s)
      if (d_[s] == kGathered)
        f(Gathered{nb_, l0_}, i0_[s], i1_[s]);
      else
        f(Shifted{d_[s]}, i0_[s], i1_[s]);
  }

 private:
  static constexpr int kMaxSegments = 1024;
  void push(int i0, int i1, int d) {
    i0_[count_] = i0, i1_[count_] = i1, d_[count_] = d;
    ++count_;
  }
  const int* nb_;
  int l0_;
  int count_ = 0;
  int i0_[kMaxSegments], i1_[kMaxSegments], d_[kMaxSegments];
};

// Copies of integer tables (where they lie and what they hold) and of a
// few counts, for a store formed from them, such as the runs of a cell
// map's neighbours, that must be formed again once any of them changes: a
// model set up anew may hold equal tables at a new place.
class TableWatch {
 public:
  struct Table {
    const int* data;
    std::size_t size;
  };
  // True when every table lies where it lay and holds what it held at the
  // last call, and every count is as it was; otherwise takes them in and
  // returns false. Allocates only when something changed.
  bool same(std::initializer_list<Table> tables, std::initializer_list<int> counts) {
    bool equal = tables.size() == from_.size() && counts.size() == counts_.size() &&
                 std::equal(counts.begin(), counts.end(), counts_.begin());
    std::size_t at = 0, t = 0;
    for (const Table& x : tables) {
      if (!equal) break;
      equal = from_[t] == x.data && sizes_[t] == x.size && std::equal(x.data, x.data + x.size, copy_.begin() + at);
      at += x.size, ++t;
    }
    if (equal) return true;
    from_.clear(), sizes_.clear(), copy_.clear();
    for (const Table& x : tables) {
      from_.push_back(x.data);
      sizes_.push_back(x.size);
      copy_.insert(copy_.end(), x.data, x.data + x.size);
    }
    counts_.assign(counts.begin(), counts.end());
    return false;
  }

 private:
  std::vector<const int*> from_;
  std::vector<std::size_t> sizes_;
  std::vector<int> copy_;
  std::vector<int> counts_;
};

}  // namespace tamo
