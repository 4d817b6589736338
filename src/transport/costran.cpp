// The two alternative advection schemes of one constituent on sigma layers,
// and the Courant numbers they share.
//
// Both start with a conservative low-order step of the split kind: from
// the old field C1 they form one-dimensional upwind updates in x, y and z
// (non-conservative form, suppressed in a cell whose opposite faces carry
// flows of opposite sign) and their ordered pairs, combine them per
// direction into one face field,
//   x: (2 C1 + Cy + Cyz + Cz + Czy) / 6,  y: (2 C1 + Cz + Czx + Cx + Cxz) / 6,
//   z: (2 C1 + Cy + Cyx + Cx + Cxy) / 6,
// that is C1 plus half of each transverse update and a sixth of each
// ordered pair, and take the face fluxes of the step-averaged flows from
// it. Option 5 (COSTRAN) takes upwind face values and may then add an
// anti-diffusive correction, |Q| (1 - c) dC per face, with or without the
// flux limiter of the flux-corrected scheme; option 4 (COSTRANW) takes
// superbee-limited face values and ends with the low-order step. The
// vertical fluxes of option 4 use the x face field.
//
// A layer mass changes by the flux divergence and the sources:
//   C H = C1 H1 + dt [ (FQSRC/dz + FX(L) - FX(L+1) + FY(L) - FY(LN)) / A
//                      + (FZ(K-1) - FZ(K)) / dz ].
// Open-boundary cells (SCONC = 0) are set by the shared open-boundary step
// only.
//
// Reads the step-averaged flows UHDY2, VHDX2, W2 and velocities U2, V2, the
// depths, the geometry, the class options ADVOPT2 (anti-diffusion) and
// ADVOPT3 (limiter), the Courant numbers below; writes CON, CON1, FQSRC and
// the open-boundary outflow memory. Both run on the calling thread with its
// scratch; their sweeps thread like the flux-corrected scheme's and give
// the same result on any number of threads.
//
// Each stage works on blocks of consecutive cells, the layer loop outside
// and a unit-stride loop over the block's cells inside, the north and
// south neighbours read as runs at one offset where the rows of the grid
// allow; a choice per cell is formed on both sides and selected, so the
// cell loops become vector code with the same operations in the same order
// as a cell-by-cell evaluation. On the team a pass is one parallel region
// and each stage one sweep of it; on one thread the low-order stages, and
// the stages of the correction, run chained block by block. The Courant
// numbers are formed again from the flows per block (on one thread once
// per block, the face fields taking back the rows the first updates of
// the block formed, CourantBand), the low-order update
// forms the fluxes of its west faces and interfaces (and, for option 5,
// all its fluxes) in place rather than reading stored fields, and with the
// limiter it forms the cell extremes too.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/cells.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

using namespace advection;

// Whether the caller runs inside the one parallel region of a scheme's
// pass on the team, each thread calling every sweep in turn.
inline bool in_pass_region(bool team) { return team && omp_in_parallel(); }

// f(l0, l1) over the cells 2..LA in blocks (cells l0 <= L < l1, at most
// kCellBlock of them), on the team when it sweeps: inside the pass's region
// the team shares the blocks out and meets once at the sweep's end. Every
// sweep writes only fields it does not read at other cells, so the blocks
// give the same bits however they fall.
template <class F>
void over_blocks(bool team, F&& f) {
  auto block = [&f](CellBlock c) {
    for (int l = c.l0, end = l + c.n; l < end; l += kCellBlock) f(l, std::min(l + kCellBlock, end));
  };
  if (in_pass_region(team)) {
    const SweepBlocks blocks = SweepBlocks::on_team(2, LA, omp_get_num_threads());
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) block(blocks[b]);
    return;
  }
  const SweepBlocks blocks(2, LA, team);
#pragma omp parallel for schedule(static) if (team)
  for (int b = 0; b < blocks.count; ++b) block(blocks[b]);
}

// f() on one thread of the pass's region, the team waiting for it (or on
// the caller outside one): the boundary cells between two sweeps.
template <class F>
void on_one_thread(bool team, F&& f) {
  if (in_pass_region(team)) {
#pragma omp single
    f();
  } else {
    f();
  }
}

// One past the last cell a block of cells l0 <= L < l1 reads from its
// neighbours further on: the two cells after it and its north neighbours (a
// north neighbour of LC is no cell).
inline int north_reach(int l0, int l1) {
  int r = std::min(l1 + 2, LA + 1);
  const int* ln = LNCELL.ptr(l0);
  for (int i = 0; i < l1 - l0; ++i) r = std::max(r, ln[i] <= LA ? ln[i] + 1 : r);
  return r;
}

// The neighbour runs and the north reach of the blocks one thread sweeps,
// split when a stage first takes a block and then looked up by the others
// and by later passes: the split is a scalar pass over the block's table
// entries, and a pass takes each block in five or more stages. A block
// starts at the same cell with the same length in every sweep on the same
// team; a block of another length is split again. The splits depend on the
// neighbour tables and the cell count alone, and a pass keeps them only
// while those are as the thread last saw them, at the same place (the runs
// read the tables there): begin compares its own copy of the tables, a
// vector pass.
class BlockSplits {
 public:
  struct Split {
    Split(int l0, int n)
        : north(LNCELL.ptr(l0), l0, n), south(LSCELL.ptr(l0), l0, n), reach(north_reach(l0, l0 + n)), n(n) {}
    NeighbourRuns north, south;
    int reach, n;
  };

  // At the start of a pass: forgets the splits if the cell map has changed.
  void begin() {
    const std::size_t cells = LNCELL.size();
    if (maps_.same({{LNCELL.ptr(1), cells}, {LSCELL.ptr(1), cells}}, {LA, LC})) return;
    ++pass_;
    if (stamp_.size() != static_cast<std::size_t>(LC) + 1) {
      stamp_.assign(static_cast<std::size_t>(LC) + 1, 0u);
      where_.assign(static_cast<std::size_t>(LC) + 1, 0);
    }
    used_ = 0;
  }
  // The split of the n cells from l0, formed on first use.
  const Split& at(int l0, int n) {
    if (stamp_[l0] == pass_) {
      Split& s = *pool_[where_[l0]];
      if (s.n == n) return s;
      std::construct_at(&s, l0, n);
      return s;
    }
    if (used_ == pool_.size())
      pool_.push_back(std::make_unique<Split>(l0, n));
    else
      std::construct_at(pool_[used_].get(), l0, n);
    stamp_[l0] = pass_;
    where_[l0] = static_cast<int>(used_);
    return *pool_[used_++];
  }

 private:
  std::vector<std::unique_ptr<Split>> pool_;
  std::vector<unsigned> stamp_;
  std::vector<int> where_;
  TableWatch maps_;  // the tables the splits were formed from
  std::size_t used_ = 0;
  unsigned pass_ = 0;
};

// The calling thread's splits.
inline BlockSplits& block_splits() {
  thread_local BlockSplits splits;
  return splits;
}
inline const BlockSplits::Split& split_of(int l0, int l1) { return block_splits().at(l0, l1 - l0); }
inline std::pair<const NeighbourRuns&, const NeighbourRuns&> runs_of(int l0, int l1) {
  const BlockSplits::Split& s = split_of(l0, l1);
  return {s.north, s.south};
}

// Cells per block of a chain of stages: the sweeps' block, so that a
// stage's rows of a block are still in cache when the next stage takes
// them (smaller blocks measured slower).
inline constexpr int kChainBlock = 256;

// Stages f0, f1, ... of one pass, each f(l0, l1) over the cells 2..LA.
// Stage s of a cell reads stage s - 1 at the cell, its layers, its west and
// south neighbours and the cells up to its north_reach, and writes only its
// own cells; no stage writes what an earlier stage reads at another cell
// before that stage has passed it. On the team every stage is one sweep;
// on one thread the stages run chained, block by block, each stage of a
// block as soon as the stage before has covered every cell it reads, so
// that a block's fields are still in cache when the next stage takes them.
// Both orders give the same bits: every cell sees the same inputs.
template <class... F>
class Chain {
 public:
  explicit Chain(F&... f) : f_(f...) { done_.fill(2); }
  void run() { advance<sizeof...(F) - 1>(LA + 1); }

 private:
  template <std::size_t S>
  void advance(int upto) {
    int& d = done_[S];
    while (d < upto) {
      const int l1 = std::min(d + kChainBlock, LA + 1);
      if constexpr (S > 0) advance<S - 1>(split_of(d, l1).reach);
      std::get<S>(f_)(d, l1);
      d = l1;
    }
  }
  std::tuple<F&...> f_;
  std::array<int, sizeof...(F)> done_{};
};

template <class... F>
void over_chain(bool team, F&&... f) {
  if (team)
    (over_blocks(true, f), ...);
  else
    Chain<std::remove_reference_t<F>...>(f...).run();
}

// How the neighbour tables pair, as on any grid of rows and columns: north,
// every cell's north neighbour is the dummy cell LC or a cell whose south
// neighbour is the cell itself (then the flux through a cell's north face
// can be formed from the cell's own values as the face's south side);
// south, every cell's south neighbour is a dummy cell or a cell whose north
// neighbour is the cell itself. Without North only the south neighbours
// are tested. One vector loop without branches over the cells, each
// neighbour's table entry read at the neighbour clamped to the cells.
struct Pairing {
  bool north = true, south = true;
};
template <bool North = true>
inline Pairing neighbour_pairing() {
  const int* ln = LNCELL.ptr(1);
  const int* ls = LSCELL.ptr(1);
  const int la = LA, lc = LC;
  int north_apart = 0, south_apart = 0;
#pragma omp simd reduction(| : north_apart, south_apart)
  for (int L = 2; L <= la; ++L) {
    const int s = ls[L - 1], n = ln[L - 1];
    const bool s_cell = (s >= 2) & (s <= la), n_cell = (n >= 2) & (n <= la);
    south_apart |= s_cell & (ln[std::clamp(s, 2, la) - 1] != L);
    if constexpr (North) north_apart |= (n != lc) & (!n_cell | (ls[std::clamp(n, 2, la) - 1] != L));
  }
  return {north_apart == 0, south_apart == 0};
}

// Runs of layer K of a model field and of a scratch field from cell l.
inline float* row(RArr2& a, int K, int l) { return a.ptr(l, K); }
inline const float* row(const RArr2& a, int K, int l) { return a.ptr(l, K); }
inline float* row(const LayerView& v, int K, int l) { return &v(l, K); }

// f(north, south, i0, i1) over the cells of a block split where both the
// north and the south neighbours lie at one offset each.
template <class F>
void north_south(const NeighbourRuns& north, const NeighbourRuns& south, F&& f) {
  north.each([&](auto nth, int a0, int a1) {
    south.each([&](auto sth, int b0, int b1) {
      const int i0 = std::max(a0, b0), i1 = std::min(a1, b1);
      if (i0 < i1) f(nth, sth, i0, i1);
    });
  });
}

// The layer of a vertical update: the only layer, the bed layer (no lower
// term), the surface layer (no upper term) or an interior one.
enum class Layer { only, bed, surface, interior };

template <class F>
void by_layer(int K, F&& f) {
  using L = Layer;
  if (KC == 1)
    f(std::integral_constant<L, L::only>{});
  else if (K == 1)
    f(std::integral_constant<L, L::bed>{});
  else if (K == KC)
    f(std::integral_constant<L, L::surface>{});
  else
    f(std::integral_constant<L, L::interior>{});
}

// The rows a one-dimensional update of layer K reads: the field at the
// layer below, the layer and the layer above (from cell l), the reversal
// flags and the split Courant numbers.
struct Rows {
  const float *b, *m, *t;
};
inline Rows layer_rows(const RArr2& F, int K, int l) {
  return {K > 1 ? row(F, K - 1, l) : nullptr, row(F, K, l), K < KC ? row(F, K + 1, l) : nullptr};
}
inline Rows layer_rows(const LayerView& F, int K, int l) {
  return {K > 1 ? row(F, K - 1, l) : nullptr, row(F, K, l), K < KC ? row(F, K + 1, l) : nullptr};
}

// The one-dimensional inner updates of a field at cell i of a run: upwind
// in non-conservative form with the split Courant numbers, times the
// reversal flag (-1, or 0 where the flow reverses across the cell).
inline float x_of(const float* f, const float* rev, const float* crp, const float* crn, int i) {
  return f[i] + rev[i] * (crp[i] * (f[i] - f[i - 1]) + crn[i + 1] * (f[i + 1] - f[i]));
}
// For y, crn_north[i] is the negative part of the north neighbour of cell i.
template <class N, class S>
inline float y_of(const float* f, const float* rev, const float* crp, const float* crn_north, N nth, S sth, int i) {
  const int in = nth(i);
  return f[i] + rev[i] * (crp[i] * (f[i] - f[sth(i)]) + crn_north[i] * (f[in] - f[i]));
}
// No lower term in the bottom layer, no upper term in the surface layer,
// the identity with one layer; pb is CRWPOS of the interface below, nt
// CRWNEG of the interface above.
template <Layer Z>
inline float z_of(const Rows& f, const float* rev, const float* pb, const float* nt, int i) {
  const float c = f.m[i];
  if constexpr (Z == Layer::only)
    return c;
  else if constexpr (Z == Layer::bed)
    return c + rev[i] * (nt[i] * (f.t[i] - c));
  else if constexpr (Z == Layer::surface)
    return c + rev[i] * (pb[i] * (c - f.b[i]));
  else
    return c + rev[i] * (pb[i] * (c - f.b[i]) + nt[i] * (f.t[i] - c));
}

// The step and the time level of this step's Courant numbers, which the
// sweeps of the schemes form again from the flows, bit for bit as
// store_alternative_courant_numbers stores them, rather than read nine fields.
struct CourantStep {
  float delt = 0.0f;
  int istl = 2;
};
CourantStep courant_step;

// The vertical Courant number of interface K (above layer K) of the cells
// l0 <= L < l0 + n split by sign into wp and wn: the flow over the layer
// depth, the mean of the two time levels on two-level passes.
inline void vertical_courant(int istl, float D, int K, int l0, int n, Run wp, Run wn) {
  ConstRun w = W2.ptr(l0, K), hp = HP.ptr(l0), h1 = H1P.ptr(l0);
  const float dzig = DZIG(K), z = held_zero();  // z: see adv::pos
  if (istl == 3) {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float cw = w[i] * D * dzig / h1[i];
      wp[i] = max_of(cw, z);
      wn[i] = min_of(cw, z);
    }
  } else {
    const float dt2 = 2.0f * D;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float cw = w[i] * dt2 * dzig / (hp[i] + h1[i]);
      wp[i] = max_of(cw, z);
      wn[i] = min_of(cw, z);
    }
  }
}

// The Courant numbers a block's cells take in layer K, formed layer by layer
// from the bed up (the vertical ones carry from one interface to the next):
// up, vp, ur, vr, wr of the cell, un of the cell from index 0 to n (so that
// un[i + 1] is its east neighbour's, 0 in the dummy cell LC), vn of the
// cell's north neighbour (0 for a dummy cell), wpb of the interface below and wnt of
// the interface above (0 at the bed and the surface). wpb points at the
// layer below's wp_next, which the layer below must keep while this
// layer's rows are read.
struct CourantRows {
  alignas(64) float up[kCellBlock], un[kCellBlock + 1], vp[kCellBlock], vn[kCellBlock];
  alignas(64) float ur[kCellBlock], vr[kCellBlock], wr[kCellBlock], wnt[kCellBlock];
  alignas(64) float wp_next[kCellBlock];  // CRWPOS of the interface above, for the next layer
  const float* wpb = nullptr;

  // wp_below: CRWPOS of the interface below, as the layer below left it in
  // its wp_next (unread at the bed).
  void layer(int K, int l0, int n, const NeighbourRuns& north, const float* wp_below) {
    alignas(64) static constexpr float kNone[kCellBlock] = {};
    const float D = courant_step.delt, z = held_zero();  // z: see adv::pos
    const int last = LA - l0;
    ConstRun rdx = RDXFACU.ptr(l0), rdy = RDYFACV.ptr(l0);
    ConstRun u = U2.ptr(l0, K), v = V2.ptr(l0, K), w = W2.ptr(l0, K), wb = W2.ptr(l0, K - 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float cu = rdx[i] * D * u[i];
      const float cv = rdy[i] * D * v[i];
      up[i] = max_of(cu, z);
      un[i] = min_of(cu, z);
      vp[i] = max_of(cv, z);
      ur[i] = pick(u[i] * u[i + 1] < 0.0f, 0.0f, -1.0f);
      wr[i] = pick(w[i] * wb[i] < 0.0f, 0.0f, -1.0f);
    }
    un[n] = n > last ? 0.0f : min_of(rdx[n] * D * u[n], z);
    north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const int in = nth(i);
        vr[i] = pick(v[i] * v[in] < 0.0f, 0.0f, -1.0f);
        vn[i] = pick((in > last) | (in < 2 - l0), 0.0f, min_of(rdy[in] * D * v[in], z));
      }
    });
    const bool vertical = KC >= 2 && (courant_step.istl == 2 || courant_step.istl == 3);
    wpb = K == 1 || !vertical ? kNone : wp_below;
    if (!vertical || K == KC) {
      std::fill_n(wnt, n, 0.0f);
      return;
    }
    vertical_courant(courant_step.istl, D, K, l0, n, wp_next, wnt);
  }
};

// The Courant rows of every layer of the last few blocks of a chain on one
// thread: the first updates form them, and the face fields of the same
// block, which follow one or two blocks later, take them again while they
// are still in the core's cache. A slot holds block b of the pass (cells
// from 2 + b kChainBlock) in slot b mod kSlots; a block whose slot has been
// taken over by a later block forms its rows again, bit for bit the same.
class CourantBand {
 public:
  static constexpr int kSlots = 2;
  // Empties the store at the start of a pass (the flows of the step).
  void begin() {
    const std::size_t size = static_cast<std::size_t>(kSlots) * KC;
    if (rows_.size() != size) rows_.resize(size);
    held_.fill(0);
  }
  // The rows of the block from l0, layer K at index K - 1, to be formed.
  CourantRows* store(int l0) {
    const int s = slot(l0);
    held_[s] = l0;
    return &rows_[static_cast<std::size_t>(s) * KC];
  }
  // The rows of the block from l0 when the store still holds them.
  const CourantRows* find(int l0) const {
    const int s = slot(l0);
    return held_[s] == l0 ? &rows_[static_cast<std::size_t>(s) * KC] : nullptr;
  }

 private:
  static int slot(int l0) { return ((l0 - 2) / kChainBlock) % kSlots; }
  std::vector<CourantRows> rows_;
  std::array<int, kSlots> held_{};
};

// The calling thread's store, empty, for a chain on one thread; none on
// the team, whose stages are separate sweeps, nor where the store of so
// many layers would outgrow a core's own cache (about half a megabyte), so
// that forming the rows again is cheaper than taking them back.
CourantBand* courant_band(bool team) {
  constexpr std::size_t kBandBytes = std::size_t{512} << 10;
  if (team || sizeof(CourantRows) * CourantBand::kSlots * static_cast<std::size_t>(KC) > kBandBytes)
    return nullptr;
  thread_local CourantBand band;
  band.begin();
  return &band;
}

// Superbee face value, formed without a branch: the limiter's ratio r is
// taken on both sides of each test and the outcome selected.
inline float superbee(float cu, float cd, float cuu, bool has_cuu, bool downwind, float c) {
  const float d = cd - cu;
  const float r = (cu - cuu) / d;
  const float limited = max_of(max_of(0.0f, min_of(2.0f * r, 1.0f)), min_of(r, 2.0f));
  const float up = pick(has_cuu, cuu, cu);
  const float even = pick(cu - up == d, 1.0f, 0.0f);
  const float phi = pick(downwind, pick(has_cuu, pick(std::fabs(d) >= 1e-23f, limited, even), even), 0.0f);
  const float w = 1.0f - (1.0f - c) * phi;
  return cu * w + 0.5f * (cu + cd) * (1.0f - w);
}

// The superbee fluxes of option 4 through the west faces of layer K of the
// cells from l0: a far-upwind value only behind an open face, the downwind
// test on the horizontal faces only. The west face of cell 2 has no
// far-upwind cell and is taken on its own.
struct SuperbeeX {
  ConstRun qu, F, rau, rhu, sub, sc;
  float dt;
  SuperbeeX(int l0, int K, float delt)
      : qu(UHDY2.ptr(l0, K)), F(COSFXF.ptr(l0, K)), rau(RAREAU.ptr(l0)), rhu(RHU.ptr(l0)), sub(SUB.ptr(l0)),
        sc(SCONC.ptr(l0)), dt(delt) {}
  // The face of cell i: on inflow from the west the far-upwind value
  // far_west behind a face of switch open_west.
  float face(int i, float far_west, float open_west) const {
    const float u = qu[i];
    const float c = dt * std::fabs(u) * rau[i] * rhu[i];
    const bool east = u > 0.0f;
    const bool far = pick(east, open_west, sub[i + 1]) > 0.5f;
    const float f = superbee(pick(east, F[i - 1], F[i]), pick(east, F[i], F[i - 1]), pick(east, far_west, F[i + 1]),
                             far, pick(east, sc[i], sc[i - 1]) > 0.5f, c);
    return pick(u != 0.0f, u * f, 0.0f);
  }
  // The faces of the cells i0 <= i < i1 (cell l0 + i0 not cell 2) into f.
  void faces(int i0, int i1, float* __restrict__ f) const {
#pragma omp simd
    for (int i = i0; i < i1; ++i) f[i] = face(i, F[i - 2], sub[i - 1]);
  }
};

// The superbee fluxes of option 4 through interface K (above layer K) of
// the n cells from l0 into f, the face values from the x face field.
void superbee_z(int l0, int n, int K, float dt, float* __restrict__ fw) {
  ConstRun ww = W2.ptr(l0, K), F = COSFXF.ptr(l0, K), Fu = COSFXF.ptr(l0, K + 1), rh = RHP.ptr(l0);
  ConstRun Fb = K > 1 ? COSFXF.ptr(l0, K - 1) : F, Ft = K < KC - 1 ? COSFXF.ptr(l0, K + 2) : Fu;
  const float dtdz = dt * DZIC(K);
  const bool far_below = K > 1, far_above = K < KC - 1;
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const float q = ww[i];
    const float c = dtdz * std::fabs(q) * rh[i];
    const bool up = q > 0.0f;
    const float f = superbee(pick(up, F[i], Fu[i]), pick(up, Fu[i], F[i]), pick(up, Fb[i], Ft[i]),
                             up ? far_below : far_above, true, c);
    fw[i] = pick(q != 0.0f, q * f, 0.0f);
  }
}

}  // namespace

void alternative_courant_numbers(int ISTL, float DELT) { courant_step = {DELT, ISTL}; }

void store_alternative_courant_numbers(int ISTL, float DELT) {
  const bool team = transport_team();
  courant_step = {DELT, ISTL};
  // Dummy cells and the bed and surface interfaces hold 0.
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC})
      for (RArr2* a : {&CRUPOS, &CRUNEG, &CRVPOS, &CRVNEG, &CRWPOS, &CRWNEG, &UREVS, &VREVS, &WREVS})
        (*a)(L, K) = 0.0f;
  for (int L = 1; L <= LC; ++L) CRWPOS(L, 0) = CRWNEG(L, 0) = CRWPOS(L, KC) = CRWNEG(L, KC) = 0.0f;
  const bool vertical = KC >= 2 && (ISTL == 2 || ISTL == 3);
  over_blocks(team, [&](int l0, int l1) {
    const int n = l1 - l0;
    const NeighbourRuns north(LNCELL.ptr(l0), l0, n);
    ConstRun rdx = RDXFACU.ptr(l0), rdy = RDYFACV.ptr(l0);
    for (int K = 1; K <= KC; ++K) {
      ConstRun u = U2.ptr(l0, K), v = V2.ptr(l0, K), w = W2.ptr(l0, K), wb = W2.ptr(l0, K - 1);
      Run up = CRUPOS.ptr(l0, K), un = CRUNEG.ptr(l0, K), vp = CRVPOS.ptr(l0, K), vn = CRVNEG.ptr(l0, K);
      Run ur = UREVS.ptr(l0, K), vr = VREVS.ptr(l0, K), wr = WREVS.ptr(l0, K);
      north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float cu = rdx[i] * DELT * u[i];
          const float cv = rdy[i] * DELT * v[i];
          up[i] = max_of(cu, 0.0f);
          un[i] = min_of(cu, 0.0f);
          vp[i] = max_of(cv, 0.0f);
          vn[i] = min_of(cv, 0.0f);
          ur[i] = pick(u[i] * u[i + 1] < 0.0f, 0.0f, -1.0f);
          vr[i] = pick(v[i] * v[nth(i)] < 0.0f, 0.0f, -1.0f);
          wr[i] = pick(w[i] * wb[i] < 0.0f, 0.0f, -1.0f);
        }
      });
      if (vertical && K < KC) vertical_courant(ISTL, DELT, K, l0, n, CRWPOS.ptr(l0, K), CRWNEG.ptr(l0, K));
    }
  });
}

float superbee_face(float cu, float cd, float cuu, bool has_cuu, bool downwind, float c) {
  return superbee(cu, cd, cuu, has_cuu, downwind, c);
}

namespace {

Pass alternative_pass(int ISTL, int IS2TL, int ITRCLS, int NC) {
  Pass p{};
  p.ISTL = ISTL;
  p.IS2TL = IS2TL;
  p.MVCLS = ITRCLS;
  p.NC = NC;
  p.aux = false;
  p.masked = false;
  p.advopt = ADVOPT(ITRCLS);
  p.adifopt = ADVOPT2(ITRCLS);
  p.fctopt = ADVOPT3(ITRCLS);
  p.delt = IDTDYN != 0 ? DTDYN : ISTL == 3 ? DT2 : DT;
  p.delta = p.delt;
  p.delta4 = 0.25f * p.delt;
  p.lold = (ISTL == 3 && IDTDYN == 0) || IRESTRAN > 0 || IS2TL == 1;
  return p;
}

// Whether the pass starts by shifting the old level to the entry field
// (two-level runs): the stage old_level does so block by block ahead of the
// stages that read the old level, or the low-order update as it goes
// (update_shifts), and until then the entry field stands for it
// (start_level).
inline bool shifts_level(const Pass& p) { return p.IS2TL == 1; }
inline const RArr2& start_level(const Pass& p, const RArr2& CON, const RArr2& CON1) {
  return shifts_level(p) ? CON : CON1;
}

// Steps common to both schemes before their sweeps: clears the flux rows
// the sweeps read but do not write, shifts the old level of the dummy
// cells on two-level runs and forms the sources.
void prepare(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w) {
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC}) {
      w.FLUXU(L, K) = w.FLUXUN(L, K) = w.FLUXV(L, K) = w.FLUXVN(L, K) = 0.0f;
      COSCX(L, K) = COSCY(L, K) = COSCZ(L, K) = 0.0f;
      COSFXF(L, K) = COSFYF(L, K) = COSFZF(L, K) = 0.0f;
    }
  for (int L = 1; L <= LC; ++L) {
    w.FLUXW(L, 0) = w.FLUXW(L, KC) = 0.0f;
    w.FLUXWN(L, 0) = w.FLUXWN(L, KC) = 0.0f;
  }
  if (shifts_level(p))
    for (int K = 1; K <= KC; ++K)
      for (const int L : {1, LC}) CON1(L, K) = CON(L, K);
  CALFQC(p.ISTL, p.IS2TL, p.MVCLS, p.NC, CON, start_level(p, CON, CON1), FQSRCIN, QSRCIN, QSRCOUT);
}

// The stage that shifts the old level of a two-level pass to the entry
// field over a block's cells.
auto old_level(const RArr2& CON, RArr2& CON1) {
  return [&CON, &CON1](int l0, int l1) {
    for (int K = 1; K <= KC; ++K) std::copy(CON.ptr(l0, K), CON.ptr(l1, K), CON1.ptr(l0, K));
  };
}

// Whether the low-order update shifts the old level of a two-level pass
// itself, cell by cell as it overwrites the entry field, rather than the
// stage old_level first: the stages before it then read the old level from
// the entry field (pass_level), which holds it at every cell they read
// until the update has passed. On the team the update is a sweep after
// theirs; on one thread the chain has run them over the cells after a block
// and its north neighbours before the update takes it, and so over every
// cell whose west neighbour is in the block and, where the south
// neighbours pair (south_paired() gives Pairing::south), every cell whose
// south neighbour is.
template <class Paired>
inline bool update_shifts(const Pass& p, bool team, Paired&& south_paired) {
  return shifts_level(p) && (team || south_paired());
}
inline const RArr2& pass_level(bool in_update, const RArr2& CON, const RArr2& CON1) {
  return in_update ? CON : CON1;
}

// The stages f of a pass as over_chain runs them, led by old_level where
// the pass shifts the old level and the update (in_update) does not.
template <class... F>
void over_pass_chain(const Pass& p, bool team, bool in_update, const RArr2& CON, RArr2& CON1, F&&... f) {
  if (shifts_level(p) && !in_update)
    over_chain(team, old_level(CON, CON1), f...);
  else
    over_chain(team, f...);
}

// The stages of both schemes up to their outer fluxes, each f(l0, l1) over
// a block of cells: the first updates CX, CY, CZ of the old level, then the
// face fields (FZF only for option 5).
auto first_updates(const RArr2& CON1, CourantBand* band) {
  return [&CON1, band](int l0, int l1) {
    const int n = l1 - l0;
    const auto& [north, south] = runs_of(l0, l1);
    CourantRows local[2];  // the layer and the layer below, by turns
    CourantRows* kept = band ? band->store(l0) : nullptr;
    for (int K = 1; K <= KC; ++K) {
      const Rows c1 = layer_rows(CON1, K, l0);
      CourantRows& cr = kept ? kept[K - 1] : local[K & 1];
      cr.layer(K, l0, n, north, kept ? (K > 1 ? kept[K - 2].wp_next : nullptr) : local[(K - 1) & 1].wp_next);
      Run cx = COSCX.ptr(l0, K), cy = COSCY.ptr(l0, K), cz = COSCZ.ptr(l0, K);
      by_layer(K, [&](auto z) {
        north_south(north, south, [&](auto nth, auto sth, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            cx[i] = x_of(c1.m, cr.ur, cr.up, cr.un, i);
            cy[i] = y_of(c1.m, cr.vr, cr.vp, cr.vn, nth, sth, i);
            cz[i] = z_of<decltype(z)::value>(c1, cr.wr, cr.wpb, cr.wnt, i);
          }
        });
      });
    }
  };
}
auto face_fields(const RArr2& CON1, bool zface, const CourantBand* band) {
  return [&CON1, zface, band](int l0, int l1) {
    const int n = l1 - l0;
    const auto& [north, south] = runs_of(l0, l1);
    CourantRows local[2];  // the layer and the layer below, by turns
    const CourantRows* kept = band ? band->find(l0) : nullptr;
    for (int K = 1; K <= KC; ++K) {
      ConstRun c1 = CON1.ptr(l0, K);
      const Rows cx = layer_rows(COSCX, K, l0), cy = layer_rows(COSCY, K, l0), cz = layer_rows(COSCZ, K, l0);
      if (!kept) local[K & 1].layer(K, l0, n, north, local[(K - 1) & 1].wp_next);
      const CourantRows& cr = kept ? kept[K - 1] : local[K & 1];
      Run fx = COSFXF.ptr(l0, K), fy = COSFYF.ptr(l0, K), fz = COSFZF.ptr(l0, K);
      by_layer(K, [&](auto z) {
        constexpr Layer Z = decltype(z)::value;
        north_south(north, south, [&](auto nth, auto sth, int i0, int i1) {
          auto x_face = [&](int i) {
            return (2.0f * c1[i] + cy.m[i] + z_of<Z>(cy, cr.wr, cr.wpb, cr.wnt, i) + cz.m[i] +
                    y_of(cz.m, cr.vr, cr.vp, cr.vn, nth, sth, i)) /
                   6.0f;
          };
          auto y_face = [&](int i) {
            return (2.0f * c1[i] + cz.m[i] + x_of(cz.m, cr.ur, cr.up, cr.un, i) + cx.m[i] +
                    z_of<Z>(cx, cr.wr, cr.wpb, cr.wnt, i)) /
                   6.0f;
          };
          // Option 5 forms the three fields in two loops, option 4 its two
          // in one loop each (fewer rows live at once; measured faster).
          if (zface) {
#pragma omp simd
            for (int i = i0; i < i1; ++i) {
              fx[i] = x_face(i);
              fy[i] = y_face(i);
            }
#pragma omp simd
            for (int i = i0; i < i1; ++i) {
              const float two = 2.0f * c1[i], x = cx.m[i], y = cy.m[i];
              fz[i] = (two + y + x_of(cy.m, cr.ur, cr.up, cr.un, i) + x +
                       y_of(cx.m, cr.vr, cr.vp, cr.vn, nth, sth, i)) /
                      6.0f;
            }
          } else {
#pragma omp simd
            for (int i = i0; i < i1; ++i) fx[i] = x_face(i);
#pragma omp simd
            for (int i = i0; i < i1; ++i) fy[i] = y_face(i);
          }
        });
      });
    }
  };
}

// Where the low-order update takes its horizontal and vertical fluxes:
// all from w; all upwind fluxes of the face fields, formed in place; or the
// south faces from w and the west faces and interfaces as superbee fluxes
// formed in place.
enum class Faces { stored, upwind, superbee };

// The stage of the low-order update: the level shift, the new field and,
// when the limiter follows, the cell extremes SMAX, SMIN of the new field
// and the field before the step (which the open-boundary cells take again
// once the open-boundary step has set them, from boundary_old_values). Fluxes formed in
// place are the block's west faces (of its cells and of the cell after it)
// and its interfaces below and above the layer as rows of its own, and
// with upwind fluxes the flux of a north face from the cell's values as
// the face's south side (which needs Pairing::north). The
// open-boundary cells follow after the last stage.
template <Faces X>
auto low_order_update(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w, bool corrected,
                      bool shift) {
  const bool three = p.ISTL == 3;
  const bool save = corrected && p.fctopt != 0, lold = p.lold;
  const float dt = p.delt;
  return [&CON, &CON1, &w, three, save, lold, dt, shift](int l0, int l1) {
    constexpr bool in_place = X != Faces::stored;
    const int n = l1 - l0, last = LA - l0;
    const auto& [north, south] = runs_of(l0, l1);
    ConstRun hold = (three ? H2P : H1P).ptr(l0), ra = RCELLAREA.ptr(l0), sc = SCONC.ptr(l0), rh = RHP.ptr(l0);
    [[maybe_unused]] alignas(64) float west[kCellBlock + 1], vertical[2][kCellBlock];
    float *below = vertical[0], *above = vertical[1];
    [[maybe_unused]] const float z = held_zero();
    if constexpr (in_place) std::fill_n(below, n, 0.0f);
    for (int K = 1; K <= KC; ++K) {
      Run c = CON.ptr(l0, K), c1 = CON1.ptr(l0, K);
      [[maybe_unused]] Run smax = save ? row(w.SMAX, K, l0) : nullptr, smin = save ? row(w.SMIN, K, l0) : nullptr;
      ConstRun fq = FQSRC.ptr(l0, K), qv = VHDX2.ptr(l0, K), fy = COSFYF.ptr(l0, K);
      ConstRun fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      ConstRun fwb = row(w.FLUXW, K - 1, l0), fwt = row(w.FLUXW, K, l0);
      if constexpr (X == Faces::upwind) {
        ConstRun qu = UHDY2.ptr(l0, K), fx = COSFXF.ptr(l0, K);
#pragma omp simd
        for (int i = 0; i <= n; ++i) west[i] = pos(qu[i], z) * fx[i - 1] + neg(qu[i], z) * fx[i];
        if (K < KC) {
          ConstRun ww = W2.ptr(l0, K), fz = COSFZF.ptr(l0, K), fzu = COSFZF.ptr(l0, K + 1);
#pragma omp simd
          for (int i = 0; i < n; ++i) above[i] = pos(ww[i], z) * fz[i] + neg(ww[i], z) * fzu[i];
        }
      } else if constexpr (X == Faces::superbee) {
        const SuperbeeX x(l0, K, dt);
        const int first = l0 == 2 ? 1 : 0;
        if (first == 1) west[0] = x.face(0, 0.0f, 0.0f);
        x.faces(first, n, west);
        if (l1 <= LA) west[n] = x.face(n, x.F[n - 2], x.sub[n - 1]);
        if (K < KC) superbee_z(l0, n, K, dt, above);
      }
      if constexpr (in_place) {
        if (l1 > LA) west[n] = 0.0f;  // no flux into the dummy cell LC
        if (K == KC) std::fill_n(above, n, 0.0f);
        fu = west;
        fwb = below;
        fwt = above;
      }
      const float dzic = DZIC(K);
      // The field before the step: the new level on three-level passes.
      [[maybe_unused]] ConstRun before = three ? c : c1;
      // With Shift the old level is the entry field, shifted here.
      auto cells = [&]<bool Save, bool Shift>(auto nth, auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          float fs, fn;
          if constexpr (X == Faces::upwind) {
            const int in = nth(i);
            fs = pos(qv[i], z) * fy[sth(i)] + neg(qv[i], z) * fy[i];
            fn = pick(in > last, 0.0f, pos(qv[in], z) * fy[i] + neg(qv[in], z) * fy[in]);
          } else {
            fs = fv[i];
            fn = fv[nth(i)];
          }
          const float cl = c[i], o1 = Shift ? cl : c1[i];
          const float chlo = o1 * hold[i] + dt * ((fq[i] * dzic + fu[i] - fu[i + 1] + fs - fn) * ra[i] +
                                                  (fwb[i] - fwt[i]) * dzic);
          const float s = sc[i];
          [[maybe_unused]] const float old = Shift ? cl : before[i];
          c1[i] = pick(lold, s * cl + (1.0f - s) * o1, o1);
          const float cn = s * chlo * rh[i] + (1.0f - s) * cl;
          c[i] = cn;
          if constexpr (Save) {
            smax[i] = max_of(cn, old);
            smin[i] = min_of(cn, old);
          }
        }
      };
      auto run = [&](auto nth, auto sth, int i0, int i1) {
        auto with = [&]<bool Save>() {
          if (shift)
            cells.template operator()<Save, true>(nth, sth, i0, i1);
          else
            cells.template operator()<Save, false>(nth, sth, i0, i1);
        };
        if (save)
          with.template operator()<true>();
        else
          with.template operator()<false>();
      };
      if constexpr (X == Faces::upwind) {
        north_south(north, south, run);
      } else {
        north.each([&](auto nth, int i0, int i1) { run(nth, nth, i0, i1); });
      }
      if constexpr (in_place) std::swap(below, above);
    }
  };
}

// The field before the low-order step at the open-boundary cells, kept in
// CONOLD for their extremes, which boundary_extremes forms again once the
// open-boundary step has set their new values: the update leaves the field
// of every other cell as it formed the extremes.
void boundary_old_values(const Pass& p, const RArr2& CON, const RArr2& CON1, const AdvectionScratch& w) {
  for (const ObcSide& s : sides_of(p))
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      for (int K = 1; K <= KC; ++K) w.CONOLD(L, K) = p.ISTL == 3 ? CON(L, K) : CON1(L, K);
    }
}

// The fluxes through the inner faces of the open-boundary cells that the
// open-boundary step takes from w, where the low-order update formed them
// in place (the south faces of option 4 are in w already; a face of a
// dummy cell keeps its 0).
void boundary_face_fluxes(const Pass& p, const AdvectionScratch& w, Faces x) {
  for (const ObcSide& s : sides_of(p))
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const ObcFace f = obc_face(s.side, L);
      const int m = f.face;
      if (m < 2 || m > LA || (x == Faces::superbee && !f.u)) continue;
      for (int K = 1; K <= KC; ++K) {
        if (x == Faces::superbee) {
          const SuperbeeX sx(m, K, p.delt);
          w.FLUXU(m, K) = m == 2 ? sx.face(0, 0.0f, 0.0f) : sx.face(0, sx.F[-2], sx.sub[-1]);
        } else if (f.u) {
          const float u = UHDY2(m, K);
          w.FLUXU(m, K) = pos(u) * COSFXF(m - 1, K) + neg(u) * COSFXF(m, K);
        } else {
          const float v = VHDX2(m, K);
          w.FLUXV(m, K) = pos(v) * COSFYF(LSCELL(m), K) + neg(v) * COSFYF(m, K);
        }
      }
    }
}

// f(face) for the faces of the master open-boundary cells: the boundary
// cell, its face to the interior and its interior neighbour.
template <class F>
void each_boundary_cell(F&& f) {
  for (const ObcSide& s : adv::master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L >= 2 && L <= LA) f(obc_face(s.side, L));
    }
}

// How a raw anti-diffusive flux is kept (stored_flux by the limiter
// option): its velocity form, whole, or halved.
enum class Kept { velocity, whole, half };
template <Kept F>
inline float kept(float a, float ca, float cb, float zero) {
  if constexpr (F == Kept::velocity)
    return velocity_form(a, ca, cb, zero);
  else if constexpr (F == Kept::whole)
    return a;
  else
    return 0.5f * a;
}

// Raw anti-diffusive terms |Q| (1 - c) dC of every face, with the source
// terms for option 2 and above, in the form the limiter option asks; with
// option 1 no flux crosses a face of a cell with source inflow.
// No flux crosses the face
// between a master open-boundary cell and the interior: a block clears the
// faces of its own cells once it has formed them.
template <Kept F, bool WithSources, bool NoSourceCells, bool Limit>
auto raw_antidiffusion(const Pass& p, const RArr2& C, const AdvectionScratch& w) {
  return [&p, &C, &w](int l0, int l1) {
    const float dt = p.delt;
    const NeighbourRuns& south = split_of(l0, l1).south;
    ConstRun rau = RAREAU.ptr(l0), rav = RAREAV.ptr(l0), rhu = RHU.ptr(l0), rhv = RHV.ptr(l0);
    ConstRun ra = RCELLAREA.ptr(l0), rh = RHP.ptr(l0);
    const float z = held_zero();
    for (int K = 1; K <= KC; ++K) {
      ConstRun c = C.ptr(l0, K), qu = UHDY2.ptr(l0, K), qv = VHDX2.ptr(l0, K);
      ConstRun fqi = FQSRCIN.ptr(l0, K), qsi = QSRCIN.ptr(l0, K);
      Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      const float dtdz = dt * DZIC(K);
      south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int is = sth(i);
          // Source term of cell m.
          auto g = [&](int m) { return fqi[m] - qsi[m] * c[m]; };
          const float u = qu[i], au = std::fabs(u);
          const float cu = dt * au * rau[i] * rhu[i];
          float tu = au * (1.0f - cu) * (c[i] - c[i - 1]);
          if constexpr (WithSources)
            tu += dtdz * (pos(u, z) * ra[i - 1] * rh[i - 1] * g(i - 1) + neg(u, z) * ra[i] * rh[i] * g(i));
          float f = kept<F>(tu, c[i - 1], c[i], z);
          if constexpr (NoSourceCells) f = pick((qsi[i] > 0.0f) | (qsi[i - 1] > 0.0f), 0.0f, f);
          fu[i] = f;

          const float v = qv[i], av = std::fabs(v);
          const float cv = dt * av * rav[i] * rhv[i];
          float tv = av * (1.0f - cv) * (c[i] - c[is]);
          if constexpr (WithSources)
            tv += dtdz * (pos(v, z) * ra[is] * rh[is] * g(is) + neg(v, z) * ra[i] * rh[i] * g(i));
          f = kept<F>(tv, c[is], c[i], z);
          if constexpr (NoSourceCells) f = pick((qsi[i] > 0.0f) | (qsi[is] > 0.0f), 0.0f, f);
          fv[i] = f;
        }
      });
      // The interface above the layer, while the layer's fields are in cache.
      if (K == KC) continue;
      ConstRun cup = C.ptr(l0, K + 1), ww = W2.ptr(l0, K);
      ConstRun fqiu = FQSRCIN.ptr(l0, K + 1), qsiu = QSRCIN.ptr(l0, K + 1);
      Run fw = row(w.FLUXW, K, l0);
      const float dzig = DZIG(K), dziu = DZIG(K + 1);
#pragma omp simd
      for (int i = 0; i < l1 - l0; ++i) {
        const float q = ww[i], aw = std::fabs(q);
        const float cw = dt * aw * dzig * rh[i];
        float t = aw * (1.0f - cw) * (cup[i] - c[i]);
        if constexpr (WithSources)
          t += dt * ra[i] * rh[i] *
               (pos(q, z) * (fqi[i] - qsi[i] * c[i]) * dzig + neg(q, z) * (fqiu[i] - qsiu[i] * cup[i]) * dziu);
        float f = kept<F>(t, c[i], cup[i], z);
        if constexpr (NoSourceCells) f = pick((qsi[i] > 0.0f) | (qsiu[i] > 0.0f), 0.0f, f);
        fw[i] = f;
      }
    }
    each_boundary_cell([&](const ObcFace& f) {
      if (f.face < l0 || f.face >= l1) return;
      for (int K = 1; K <= KC; ++K) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = 0.0f;
    });
  };
}

// Whether any cell takes source inflow in this pass: without any, option
// 1's test of the cells beside a face can only keep the flux, and is left
// out. The cells the source step recorded writing, or all of them.
bool any_source_inflow() {
  if (const int recorded = recorded_source_inflow(QSRCIN); recorded >= 0) return recorded != 0;
  int any = 0;
  for (int K = 1; K <= KC; ++K) {
    ConstRun q = QSRCIN.ptr(1, K);
#pragma omp simd reduction(| : any)
    for (int L = 0; L < LC; ++L) any |= q[L] > 0.0f;
  }
  return any != 0;
}

// The correction of pass p with the raw anti-diffusive fluxes of its
// options (and the cell extremes for the limiter): then(raw) with the
// stage that forms them, option 1's source-cell test only where inflow
// (any_source_inflow) holds.
template <class Then>
void with_raw_antidiffusion(const Pass& p, const RArr2& C, const AdvectionScratch& w, bool inflow, Then&& then) {
  const int fct = p.fctopt;
  auto limited = [&]<Kept F, bool S, bool N>() {
    if (fct != 0)
      then(raw_antidiffusion<F, S, N, true>(p, C, w));
    else
      then(raw_antidiffusion<F, S, N, false>(p, C, w));
  };
  auto with = [&]<Kept F>() {
    if (p.adifopt >= 2)
      limited.template operator()<F, true, false>();
    else if (p.adifopt == 1 && inflow)
      limited.template operator()<F, false, true>();
    else
      limited.template operator()<F, false, false>();
  };
  if (fct < 2)
    with.template operator()<Kept::velocity>();
  else if (fct == 3)
    with.template operator()<Kept::whole>();
  else
    with.template operator()<Kept::half>();
}

// The bounds CMAX, CMIN of each cell from itself, the layers above and
// below and the neighbours across open faces (a closed face gives 0 to the
// maximum and 1e6 to the minimum), and the admissible fractions of its
// anti-diffusive outflow (ADOUT) and inflow (ADIN) from the positive and
// negative parts of the raw fluxes; none in the dummy cells and in the
// interior neighbours of the open-boundary cells (the dummy cells are
// cleared before the correction). On one layer, and at the
// bed and the surface, the further layers repeat one already taken, which
// leaves a bound as it is bit for bit. A block clears the fractions of the
// interior neighbours among its own cells once it has formed them.
template <bool Diagnostics>
auto ratios(const Pass& p, const RArr2& C, const AdvectionScratch& w) {
  return [&p, &C, &w](int l0, int l1) {
    const float delt = p.delt;
    const int n = l1 - l0;
    const auto& [north, south] = runs_of(l0, l1);
    ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), rh = RHP.ptr(l0), sub = SUB.ptr(l0), svb = SVB.ptr(l0);
    // What the layers share: the switch of each cell's north face, what
    // each closed face offers to the minimum ((1 - switch) 1e6) and the
    // scale of the fractions' sums, formed once for the block.
    alignas(64) float sn[kCellBlock], on[kCellBlock], oe[kCellBlock], os[kCellBlock], ow[kCellBlock],
        gs[kCellBlock];
    north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        sn[i] = svb[nth(i)];
        on[i] = (1.0f - sn[i]) * 1e6f;
      }
    });
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      oe[i] = (1.0f - sub[i + 1]) * 1e6f;
      os[i] = (1.0f - svb[i]) * 1e6f;
      ow[i] = (1.0f - sub[i]) * 1e6f;
      gs[i] = delt * sc[i] * rh[i];
    }
    const float z = held_zero();
    for (int K = 1; K <= KC; ++K) {
      const int k0 = K == 1 ? 1 : K - 1, k1 = K == KC ? KC : K + 1, km = k0 + 1 <= k1 ? k0 + 1 : k0;
      ConstRun smax = row(w.SMAX, K, l0), smin = row(w.SMIN, K, l0);
      ConstRun smax0 = row(w.SMAX, k0, l0), smin0 = row(w.SMIN, k0, l0), smaxm = row(w.SMAX, km, l0),
               sminm = row(w.SMIN, km, l0), smax1 = row(w.SMAX, k1, l0), smin1 = row(w.SMIN, k1, l0);
      ConstRun c = C.ptr(l0, K), fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      ConstRun fwb = row(w.FLUXW, K - 1, l0), fwt = row(w.FLUXW, K, l0);
      [[maybe_unused]] Run cmaxr = row(w.CMAX, K, l0), cminr = row(w.CMIN, K, l0);
      Run rin = row(w.ADIN, K, l0),
          rout = row(w.ADOUT, K, l0);
      const float dzic = DZIC(K);
      north_south(north, south, [&](auto nth, auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int in = nth(i), is = sth(i);
          float cmax = max_of(max_of(smax0[i], smaxm[i]), smax1[i]);
          float cmin = min_of(min_of(smin0[i], sminm[i]), smin1[i]);
          // The bounds through the open faces, as adv::widen_by_neighbours.
          cmax = max_of(cmax, smax[in] * sn[i]);
          cmax = max_of(cmax, smax[i + 1] * sub[i + 1]);
          cmax = max_of(cmax, smax[is] * svb[i]);
          cmax = max_of(cmax, smax[i - 1] * sub[i]);
          cmin = min_of(cmin, smin[in] * sn[i] + on[i]);
          cmin = min_of(cmin, smin[i + 1] * sub[i + 1] + oe[i]);
          cmin = min_of(cmin, smin[is] * svb[i] + os[i]);
          cmin = min_of(cmin, smin[i - 1] * sub[i] + ow[i]);
          if constexpr (Diagnostics) {
            cmaxr[i] = cmax;
            cminr[i] = cmin;
          }
          const float g = gs[i];
          const float ul = fu[i], ue = fu[i + 1], vl = fv[i], vn = fv[in], wb = fwb[i], wt = fwt[i];
          float fin = g * ((pos(wb, z) - neg(wt, z)) * dzic +
                           (pos(ul, z) - neg(ue, z) + pos(vl, z) - neg(vn, z)) * ra[i]);
          float fout = g * ((pos(wt, z) - neg(wb, z)) * dzic +
                            (pos(ue, z) - neg(ul, z) + pos(vn, z) - neg(vl, z)) * ra[i]);
          const float cl = c[i];
          fout = pick(fout > 0.0f, (cl - cmin) / (fout + 1e-6f), fout);
          fin = pick(fin > 0.0f, (cmax - cl) / (fin + 1e-6f), fin);
          rout[i] = min_of(fout, 1.0f);
          rin[i] = min_of(fin, 1.0f);
        }
      });
    }
    each_boundary_cell([&](const ObcFace& f) {
      if (f.interior < l0 || f.interior >= l1) return;
      for (int K = 1; K <= KC; ++K) w.ADIN(f.interior, K) = w.ADOUT(f.interior, K) = 0.0f;
    });
  };
}

// The limited fluxes: the positive part times the smaller of the upstream
// outflow and the downstream inflow fraction, the negative part likewise.
auto limited_fluxes(const AdvectionScratch& w) {
  return [&w](int l0, int l1) {
    const int n = l1 - l0;
    const NeighbourRuns& south = split_of(l0, l1).south;
    const float z = held_zero();
    for (int K = 1; K <= KC; ++K) {
      ConstRun rin = row(w.ADIN, K, l0), rout = row(w.ADOUT, K, l0);
      Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int is = sth(i);
          const float u = fu[i], v = fv[i];
          fu[i] = adv::limited_flux(u, rout[i - 1], rin[i], rin[i - 1], rout[i], z);
          fv[i] = adv::limited_flux(v, rout[is], rin[i], rin[is], rout[i], z);
        }
      });
    }
    for (int K = 1; K < KC; ++K) {
      ConstRun rin = row(w.ADIN, K, l0), rout = row(w.ADOUT, K, l0), rinu = row(w.ADIN, K + 1, l0),
               routu = row(w.ADOUT, K + 1, l0);
      Run fw = row(w.FLUXW, K, l0);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float f = fw[i];
        fw[i] = adv::limited_flux(f, rout[i], rinu[i], rin[i], routu[i], z);
      }
    }
  };
}

// The corrected layer masses and concentrations. With Limited the limiter
// is applied to the raw fluxes as the update takes them, each face of a
// cell limited from the fractions of the two cells beside it (the north
// face from the cell's own fractions, which needs Pairing::north). A
// west and a south face are limited once for the block's rows (a cell's
// east face is its east neighbour's west face, its north face the south
// face of a north neighbour in the block) and an interface once for the
// layers below and above it, carried from one layer to the next.
template <bool Limited>
auto corrected_update(const Pass& p, RArr2& CON, const AdvectionScratch& w) {
  return [&p, &CON, &w](int l0, int l1) {
    const float delt = p.delt;
    ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), hp = HP.ptr(l0), rh = RHP.ptr(l0);
    const int n = l1 - l0;
    const auto& [north, south] = runs_of(l0, l1);
    [[maybe_unused]] alignas(64) float west[kCellBlock + 1], south_face[kCellBlock], vertical[2][kCellBlock];
    [[maybe_unused]] float *below = vertical[0], *above = vertical[1];
    [[maybe_unused]] const float z = held_zero();
    if constexpr (Limited) std::fill_n(below, n, 0.0f);  // no flux through the bed
    for (int K = 1; K <= KC; ++K) {
      Run c = CON.ptr(l0, K);
      ConstRun fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0), fwb = row(w.FLUXW, K - 1, l0),
               fwt = row(w.FLUXW, K, l0);
      const float dzic = DZIC(K);
      if constexpr (Limited) {
        // The fractions of the layer and of the layer above (the layer
        // itself where there is none: the surface carries no flux).
        ConstRun rin = row(w.ADIN, K, l0), rout = row(w.ADOUT, K, l0);
        ConstRun rint = row(w.ADIN, K < KC ? K + 1 : K, l0), routt = row(w.ADOUT, K < KC ? K + 1 : K, l0);
        const bool top = K == KC;
        const int last = LA - l0;  // index of cell LA: its east face is the dummy cell's
#pragma omp simd
        for (int i = 0; i <= n; ++i) west[i] = adv::limited_flux(fu[i], rout[i - 1], rin[i], rin[i - 1], rout[i], z);
#pragma omp simd
        for (int i = 0; i < n; ++i)
          above[i] = pick(top, 0.0f, adv::limited_flux(fwt[i], rout[i], rint[i], rin[i], routt[i], z));
        south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const int is = sth(i);
            south_face[i] = adv::limited_flux(fv[i], rout[is], rin[i], rin[is], rout[i], z);
          }
        });
        // The cells from i0 to i1, their north faces from north_face(i).
        auto update = [&](int i0, int i1, auto north_face) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const float cl = c[i], s = sc[i];
            const float ui = west[i];
            const float ue = pick(i >= last, 0.0f, west[i + 1]);
            const float vi = south_face[i], vn = north_face(i);
            const float wb = below[i], wt = above[i];
            const float chlo = cl * hp[i] + delt * (ra[i] * (ui - ue + vi - vn) + dzic * (wb - wt));
            c[i] = s * chlo * rh[i] + (1.0f - s) * cl;
          }
        };
        north.each([&](auto nth, int i0, int i1) {
          auto formed = [&](int i) {
            const int in = nth(i);
            return pick(in > last, 0.0f, adv::limited_flux(fv[in], rout[i], rin[in], rin[i], rout[in], z));
          };
          if constexpr (std::is_same_v<decltype(nth), NeighbourRuns::Shifted>) {
            // A north neighbour within the block: its south face, the
            // cell's own north face on a paired grid.
            const int a = std::clamp(-nth.d, i0, i1), b = std::clamp(n - nth.d, a, i1);
            update(i0, a, formed);
            update(a, b, [&](int i) { return south_face[i + nth.d]; });
            update(b, i1, formed);
          } else {
            update(i0, i1, formed);
          }
        });
        std::swap(below, above);
      } else {
        north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const float cl = c[i], s = sc[i];
            const float chlo = cl * hp[i] + delt * (ra[i] * (fu[i] - fu[i + 1] + fv[i] - fv[nth(i)]) +
                                                    dzic * (fwb[i] - fwt[i]));
            c[i] = s * chlo * rh[i] + (1.0f - s) * cl;
          }
        });
      }
    }
  };
}

// The anti-diffusive correction of CON: the raw fluxes, none through the
// faces between the open-boundary cells and the interior, the limiter when
// its option is on (its bound violations to the console with option 99),
// and the corrected update.
//
// The stages chain like the low-order ones: the corrected update of a
// block writes CON only once the raw fluxes, which read it at the cell's
// west and south neighbours, have passed every cell that reads the block.
// Its sweeps run on the team when team holds (inside the pass's region).
void correct(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool team, bool paired, bool inflow) {
  with_raw_antidiffusion(p, CON, w, inflow, [&](auto raw) {
    if (p.fctopt == 0) {
      over_chain(team, raw, corrected_update<false>(p, CON, w));
      return;
    }
    auto then = [&](auto ratio) {
      if (paired)
        over_chain(team, raw, ratio, corrected_update<true>(p, CON, w));
      else
        over_chain(team, raw, ratio, limited_fluxes(w), corrected_update<false>(p, CON, w));
    };
    if (p.fctopt == 99)
      then(ratios<true>(p, CON, w));
    else
      then(ratios<false>(p, CON, w));
  });
}

// No cell extremes and no admissible fractions in the dummy cells, which
// the correction's sweeps read as neighbours but do not write.
void clear_dummy_cells(const AdvectionScratch& w) {
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC}) w.SMAX(L, K) = w.SMIN(L, K) = w.ADIN(L, K) = w.ADOUT(L, K) = 0.0f;
}

}  // namespace

void COSTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const Pass p = alternative_pass(ISTL, IS2TL, ITRCLS, NC);
  const AdvectionScratch w = advection_scratch();
  prepare(p, CON, CON1, w);

  // Upwind fluxes of the face fields.
  auto fluxes = [&](int l0, int l1) {
    const NeighbourRuns& south = split_of(l0, l1).south;
    const float z = held_zero();
    for (int K = 1; K <= KC; ++K) {
      ConstRun qu = UHDY2.ptr(l0, K), qv = VHDX2.ptr(l0, K), fx = COSFXF.ptr(l0, K), fy = COSFYF.ptr(l0, K);
      Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float u = qu[i], v = qv[i];
          fu[i] = pos(u, z) * fx[i - 1] + neg(u, z) * fx[i];
          fv[i] = pos(v, z) * fy[sth(i)] + neg(v, z) * fy[i];
        }
      });
    }
    for (int K = 1; K < KC; ++K) {
      ConstRun ww = W2.ptr(l0, K), fz = COSFZF.ptr(l0, K), fzu = COSFZF.ptr(l0, K + 1);
      Run fw = row(w.FLUXW, K, l0);
#pragma omp simd
      for (int i = 0; i < l1 - l0; ++i) fw[i] = pos(ww[i], z) * fz[i] + neg(ww[i], z) * fzu[i];
    }
  };
  const bool team = transport_team(), corrected = p.adifopt != 0, limited = corrected && p.fctopt != 0;
  const Pairing pairing = neighbour_pairing();
  const bool paired = pairing.north;
  if (limited) boundary_old_values(p, CON, start_level(p, CON, CON1), w);
  const bool inflow = p.adifopt == 1 && any_source_inflow();
  CourantBand* const band = courant_band(team);
  const bool in_update = update_shifts(p, team, [&] { return pairing.south; });
  const RArr2& level = pass_level(in_update, CON, CON1);
  // One region for the pass on the team: each sweep shares its blocks out
  // and ends at the team's barrier, the boundary cells between on one thread.
#pragma omp parallel if (team)
  {
    block_splits().begin();
    if (paired)
      over_pass_chain(p, team, in_update, CON, CON1, first_updates(level, band), face_fields(level, true, band),
                      low_order_update<Faces::upwind>(p, CON, CON1, w, corrected, in_update));
    else
      over_pass_chain(p, team, in_update, CON, CON1, first_updates(level, band), face_fields(level, true, band),
                      fluxes, low_order_update<Faces::stored>(p, CON, CON1, w, corrected, in_update));
    on_one_thread(team, [&] {
      if (paired) boundary_face_fluxes(p, w, Faces::upwind);
      open_boundaries(p, CON, CON1, w);
      if (limited) boundary_extremes(p, CON, w);
      if (limited) clear_dummy_cells(w);
    });
    if (corrected) correct(p, CON, w, team, paired, inflow);
  }
  if (corrected && p.fctopt == 99) adv::fct_diagnostics(CON, w);
}

void COSTRANW(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const Pass p = alternative_pass(ISTL, IS2TL, ITRCLS, NC);
  const AdvectionScratch w = advection_scratch();
  prepare(p, CON, CON1, w);
  const float dt = p.delt;

  // Superbee fluxes through the south faces; those through the west faces
  // and the interfaces the update forms in place. The far-upwind value of
  // a north-going face is the field two cells south, read as runs at one
  // offset where the rows allow, like the neighbours, rather than gathered.
  auto fluxes = [&](int l0, int l1) {
    const int n = l1 - l0;
    const auto& [north, south] = runs_of(l0, l1);
    int two_south[kCellBlock];
    {
      const int* ls = LSCELL.ptr(l0);
      for (int i = 0; i < n; ++i) two_south[i] = ls[ls[i] - l0];
    }
    const NeighbourRuns south2(two_south, l0, n);
    ConstRun rav = RAREAV.ptr(l0), rhv = RHV.ptr(l0), svb = SVB.ptr(l0), sc = SCONC.ptr(l0);
    for (int K = 1; K <= KC; ++K) {
      ConstRun qv = VHDX2.ptr(l0, K), G = COSFYF.ptr(l0, K);
      Run fv = row(w.FLUXV, K, l0);
      north_south(north, south, [&](auto nth, auto sth, int a0, int a1) {
        south2.each([&](auto s2th, int b0, int b1) {
          const int i0 = std::max(a0, b0), i1 = std::min(a1, b1);
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const int is = sth(i), in = nth(i);
            const float v = qv[i];
            const float c = dt * std::fabs(v) * rav[i] * rhv[i];
            const bool north_going = v > 0.0f;
            const bool far = pick(north_going, pick(is >= 2 - l0, svb[is], 0.0f), svb[in]) > 0.5f;
            const float f = superbee(pick(north_going, G[is], G[i]), pick(north_going, G[i], G[is]),
                                     pick(north_going, G[s2th(i)], G[in]), far,
                                     pick(north_going, sc[i], sc[is]) > 0.5f, c);
            fv[i] = pick(v != 0.0f, v * f, 0.0f);
          }
        });
      });
    }
  };
  const bool team = transport_team();
  CourantBand* const band = courant_band(team);
  const bool in_update = update_shifts(p, team, [] { return neighbour_pairing<false>().south; });
  const RArr2& level = pass_level(in_update, CON, CON1);
#pragma omp parallel if (team)
  {
    block_splits().begin();
    over_pass_chain(p, team, in_update, CON, CON1, first_updates(level, band), face_fields(level, false, band),
                    fluxes, low_order_update<Faces::superbee>(p, CON, CON1, w, false, in_update));
    on_one_thread(team, [&] {
      boundary_face_fluxes(p, w, Faces::superbee);
      open_boundaries(p, CON, CON1, w);
    });
  }
}

}  // namespace tamo
