// Implicit vertical diffusion of the constituents.
//
// Per water column, with h = 1/HP and the diffusivity AB on the interior
// interfaces, layer K couples to the layers below and above by
//   CL(K) = -dt CDZLB(K) h AB(K-1),   CU(K) = -dt CDZLT(K) h AB(K),
// and the new concentrations X solve
//   CL X(K-1) + (1 - CL - CU) X(K) + CU X(K+1) = C(K),
// with no flux through the bed or the surface, so the column integral of
// C DZC is kept. The Thomas elimination forms its pivots and factors once
// per cell and layer and applies them to every selected constituent, a
// block of neighbouring columns at a time, the block's factors in a
// thread-local store that stays in cache.
// Then the sediment class totals SEDT, SNDT, SEDBT, SNDBT are rebuilt.
//
// On generalized vertical layers (also read: GVCSCLI, SWBK2) the layers
// are GVCSCL times thicker and only active layers couple, so the integral
// of C DZC over each cell's active layers is kept.
#include <algorithm>
#include <vector>

#include "platform/cells.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// A constituent field as a cell-fastest (L, K) block: its run of layer K
// from cell l.
struct Column {
  float* p;
  int ld;
  float* row(int K, int l) const { return p + static_cast<std::ptrdiff_t>(K - 1) * ld + (l - 1); }
};

Column field(RArr2& a) { return {a.ptr(1, 1), a.extent(1)}; }
Column member(RArr3& a, int m) { return {a.ptr(1, 1, m), a.extent(1)}; }

// The fields diffused in this pass, in their fixed order.
int selected(Column* out) {
  int n = 0;
  if (TRANSW(1) > 0) out[n++] = field(SAL);
  if (TRANSW(2) > 0) out[n++] = field(TEM);
  if (TRANSW(3) > 0) out[n++] = field(DYE);
  if (TRANSW(5) > 0)
    for (int m = 1; m <= NTOX; ++m) out[n++] = member(TOX, m);
  if (TRANSW(6) > 0)
    for (int m = 1; m <= NSED; ++m) out[n++] = member(SED, m);
  if (TRANSW(6) > 0 && ISETVEL == 99) out[n++] = field(SEDAUX);
  if (TRANSW(7) > 0)
    for (int m = 1; m <= NSND; ++m) out[n++] = member(SND, m);
  return n;
}

// The Thomas solve of every selected field over the n cells from l0 (at
// most kCellBlock), all columns of the run at once: the elimination climbs
// the layers with each layer's lower coefficient and reciprocal pivot in
// block-local rows and the factors in the rows of factors (kCellBlock
// cells a layer, KC - 1 layers), then the substitution comes
// back down. On generalized vertical layers (Gvc) each coupling carries
// the cell's reciprocal layer scale and the switch SWBK2 of the interface
// it couples through, so that the solve runs over each cell's active layers
// alone and the layers below keep their values.
template <bool Gvc>
void solve_run(const Column* c, int nf, int l0, int n, float delt, float* factors) {
  float lower[kCellBlock], pivot[kCellBlock];
  // The factors of layer K (K < KC) of the run's cells.
  auto factor_row = [&](int K) { return factors + static_cast<std::ptrdiff_t>(K - 1) * kCellBlock; };
  ConstRun rh = RHP.ptr(l0), rs = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  // The coupling factor of interface k of the cells: h AB, times the
  // reciprocal layer scale and the interface switch on generalized layers.
  struct Face {
    ConstRun ab, sw;
  };
  auto face = [&](int k) { return Face{AB.ptr(l0, k), Gvc ? SWBK2.ptr(l0, k) : nullptr}; };
  auto coupling = [&](float dtc, const Face& f, int i) {
    if constexpr (Gvc)
      return dtc * rh[i] * rs[i] * f.sw[i] * f.ab[i];
    else
      return dtc * rh[i] * f.ab[i];
  };
  for (int K = 1; K <= KC; ++K) {
    const float dtl = -delt * CDZLB(K), dtu = -delt * CDZLT(K);
    Run gam = K < KC ? factor_row(K) : nullptr, lo = lower, pv = pivot;
    if (K == 1) {
      // Layer 1: no lower coefficient.
      const Face fu = face(1);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float cu = coupling(dtu, fu, i);
        const float b = 1.0f / (1.0f - cu);
        pv[i] = b;
        gam[i] = cu * b;
      }
      for (int f = 0; f < nf; ++f) {
        Run x = c[f].row(1, l0);
#pragma omp simd
        for (int i = 0; i < n; ++i) x[i] *= pv[i];
      }
      continue;
    }
    ConstRun gb = factor_row(K - 1);
    if (K < KC) {
      const Face fl = face(K - 1), fu = face(K);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float cl = coupling(dtl, fl, i);
        const float cu = coupling(dtu, fu, i);
        const float b = 1.0f / ((1.0f - cu) - cl - cl * gb[i]);
        lo[i] = cl;
        pv[i] = b;
        gam[i] = cu * b;
      }
    } else {
      // Surface layer: no upper coefficient.
      const Face fl = face(KS);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float cl = coupling(dtl, fl, i);
        const float b = 1.0f / ((1.0f - cl) - cl * gb[i]);
        lo[i] = cl;
        pv[i] = b;
      }
    }
    for (int f = 0; f < nf; ++f) {
      Run x = c[f].row(K, l0);
      ConstRun xb = c[f].row(K - 1, l0);
#pragma omp simd
      for (int i = 0; i < n; ++i) x[i] = (x[i] - lo[i] * xb[i]) * pv[i];
    }
  }
  for (int K = KS; K >= 1; --K) {
    ConstRun gam = factor_row(K);
    for (int f = 0; f < nf; ++f) {
      Run x = c[f].row(K, l0);
      ConstRun xu = c[f].row(K + 1, l0);
#pragma omp simd
      for (int i = 0; i < n; ++i) x[i] -= gam[i] * xu[i];
    }
  }
}

// The vertical diffusion of every selected field: one sweep over blocks of
// water columns, each block solved whole, so one parallel region serves the
// pass and the columns give the same bits however the blocks fall.
template <bool Gvc>
void diffuse(float delt) {
  static std::vector<Column> cols;
  const std::size_t most = 5 + static_cast<std::size_t>(std::max(NTOX, 0) + std::max(NSED, 0) +
                                                        std::max(NSND, 0));
  if (cols.size() < most) cols.resize(most);  // grows once, on the first call
  const int nf = selected(cols.data());
  const Column* c = cols.data();
  const bool team = transport_team();

  // The pivots and factors serve the constituents only: with none selected
  // the elimination is not formed.
  if (KC > 1 && nf > 0) {
    const SweepBlocks blocks(2, LA, team);
#pragma omp parallel if (team)
    {
      // Each thread's factors of one run of cells, kept in cache from the
      // elimination to the substitution; sized once for the layers.
      thread_local std::vector<float> factors;
      const std::size_t size = static_cast<std::size_t>(kCellBlock) * static_cast<std::size_t>(KC);
      if (factors.size() < size) factors.resize(size);
#pragma omp for schedule(static) nowait
      for (int b = 0; b < blocks.count; ++b) {
        const CellBlock blk = blocks[b];
        for (int l = blk.l0; l < blk.l0 + blk.n; l += kCellBlock)
          solve_run<Gvc>(c, nf, l, std::min(kCellBlock, blk.l0 + blk.n - l), delt, factors.data());
      }
    }
  }

  sediment_class_totals();
}

}  // namespace

void diffuse_constituents_vertically(float delt) { diffuse<false>(delt); }

void diffuse_constituents_vertically_gvc(float delt) { diffuse<true>(delt); }

void sediment_class_totals() {
  // Every cell sums its classes in ascending order, so the totals are the
  // same on any number of threads. Bed layers 1..max(KB, 1) are written.
  // Without classes every total keeps the zero of its allocation.
  if (NSED <= 0 && NSND <= 0) return;
  const int kb = std::max(KB, 1);
  const int nb = cell_block_count(1, LC);
  auto sum = [](int n, float* total, auto member, int members) {
    std::fill(total, total + n, 0.0f);
    for (int m = 1; m <= members; ++m) {
      ConstRun c = member(m);
      Run t = total;
#pragma omp simd
      for (int i = 0; i < n; ++i) t[i] += c[i];
    }
  };
#pragma omp parallel for schedule(static) if (transport_team())
  for (int b = 0; b < nb; ++b) {
    const auto [l0, n] = cell_block(1, LC, b);
    for (int K = 1; K <= kb; ++K) {
      const int ns = K <= KB ? NSED : 0, nx = K <= KB ? NSND : 0;
      sum(n, SEDBT.ptr(l0, K), [&](int m) { return SEDB.ptr(l0, K, m); }, ns);
      sum(n, SNDBT.ptr(l0, K), [&](int m) { return SNDB.ptr(l0, K, m); }, nx);
    }
    for (int K = 1; K <= KC; ++K) {
      sum(n, SEDT.ptr(l0, K), [&](int m) { return SED.ptr(l0, K, m); }, NSED);
      sum(n, SNDT.ptr(l0, K), [&](int m) { return SND.ptr(l0, K, m); }, NSND);
    }
  }
}

}  // namespace tamo
