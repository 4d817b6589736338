// Depth integrals of the buoyancy over the sigma layers, from which the
// free-surface step forms the depth-integrated baroclinic pressure gradient
// of each face.
//
// Reads BUOY, BUOYZERO, DZC, Z, GBUOYNOW, KC, LA (and KGVCP for the
// generalized vertical layers). Writes BINT, BMOM, BDEP (BINTGVC, BMOMGVC, BDEPGVC) for
// the water cells 2..LA (cells 1 and LC untouched). The sigma integrals use
// WRK3DA as the running column sum from the bottom of each layer to the
// surface (not touched when the buoyancy is known to be zero); the
// generalized-layer ones keep theirs, and the moments of each layer, in
// the thread's own scratch of one block of cells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "external/external.hpp"
#include "platform/cells.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

// Whether a buoyancy known to be +0 in every cell integrates to +0 in every
// term: so it does when gravity times each layer thickness is finite and not
// negative and the layer heights are finite, each product of a buoyancy
// being then +0 (or -0 for a height below the bed, which adds to +0).
bool integrals_of_zero_buoyancy(float g) {
  if (!BUOYZERO) return false;
  for (int K = 1; K <= KC; ++K) {
    const float gd = g * DZC(K);
    if (!(g >= 0.0f && DZC(K) >= 0.0f && std::isfinite(gd) && std::isfinite(Z(K - 1))))
      return false;
  }
  return true;
}

}  // namespace

bool buoyancy_integrals_zero() { return integrals_of_zero_buoyancy(GBUOYNOW); }

void CALEBI() {
  if (LA < 2 || KC < 1) return;
  const float g = GBUOYNOW;
  const int la = LA, kc = KC;
  // Water of the reference density everywhere (no salt, heat or sediment
  // in it): no column to integrate.
  const bool zero = integrals_of_zero_buoyancy(g);
  RArr2& bsum = WRK3DA;  // buoyancy integrated from the bottom of layer K to the surface
  // Each block of cells on its own, the layer loops inside: a cell's
  // integrals depend on its own column alone.
  const int nb = cell_block_count(2, la);
#pragma omp parallel for schedule(static) if (layered_team())
  for (int blk = 0; blk < nb; ++blk) {
    const CellBlock c = cell_block(2, la, blk);
    const int n = c.n;
    Run bi = BINT.ptr(c.l0), bm = BMOM.ptr(c.l0), bd = BDEP.ptr(c.l0);
    if (zero) {
      clear_unless_zero(bi, n);
      clear_unless_zero(bm, n);
      clear_unless_zero(bd, n);
      continue;
    }
    // Surface layer, then the column summed from the surface down.
    {
      const float d = DZC(kc);
      ConstRun b = BUOY.ptr(c.l0, kc);
      Run bs = bsum.ptr(c.l0, kc);
      for (int i = 0; i < n; ++i) {
        bs[i] = d * b[i];
        bi[i] = g * d * b[i];
        bm[i] = 0.0f;
        bd[i] = 0.0f;
      }
    }
    for (int K = kc - 1; K >= 1; --K) {
      const float d = DZC(K);
      ConstRun b = BUOY.ptr(c.l0, K), bs1 = bsum.ptr(c.l0, K + 1);
      Run bs = bsum.ptr(c.l0, K);
      for (int i = 0; i < n; ++i) {
        bi[i] = bi[i] + g * d * b[i];
        bs[i] = d * b[i] + bs1[i];
      }
    }
    // First moments: BMOM about the layer centres from the surface, BDEP the
    // integral weighted by the height of the bottom of each layer as well.
    for (int K = 1; K <= kc; ++K) {
      const float d = DZC(K), z = Z(K - 1);
      ConstRun b = BUOY.ptr(c.l0, K), bs = bsum.ptr(c.l0, K);
      for (int i = 0; i < n; ++i) {
        bm[i] = bm[i] + g * d * (bs[i] - 0.5f * d * b[i]);
        bd[i] = bd[i] + g * d * (bs[i] + z * b[i]);
      }
    }
  }
}

namespace {

// The generalized-layer integrals of the n cells from l0 (see CALEBIGVC),
// kb their bottom active layers. A layer below every cell's bottom active
// layer is skipped, and the rows below it equal its row. Going down the
// column, the running sum of the buoyancy from the surface gives each
// layer's integral row and its moments alone, kept in the thread's scratch
// (one row of the block per layer, not the whole fields); then row J of
// the moments adds those of the active layers J..KC upward from 0.
void gvc_column_integrals(int l0, int n, float g, int kc, const int* kb) {
  int kmin = kc;
  for (int i = 0; i < n; ++i) kmin = std::min(kmin, kb[i]);
  kmin = std::max(kmin, 1);
  // Sized for every layer once, so that the steps after the first
  // allocate nothing.
  thread_local std::vector<float> scratch;
  const std::size_t need = 2 * static_cast<std::size_t>(kc) * kCellBlock;
  if (scratch.size() < need) scratch.resize(need);
  // The moments of layer K alone at m[(K - kmin) * kCellBlock + i] and
  // e[...] (of no use below a cell's bottom active layer, where the sums
  // leave them out).
  float* __restrict__ m = scratch.data();
  float* __restrict__ e = m + static_cast<std::size_t>(kc) * kCellBlock;
  float bs[kCellBlock];  // buoyancy integrated from the bottom of layer K to the surface
  {
    const float d = DZC(kc), z = Z(kc - 1);
    ConstRun b = BUOY.ptr(l0, kc);
    Run bi = BINTGVC.ptr(l0, kc);
    Run mk = m + (kc - kmin) * kCellBlock, ek = e + (kc - kmin) * kCellBlock;
    for (int i = 0; i < n; ++i) {
      bs[i] = d * b[i];
      bi[i] = g * d * b[i];
      mk[i] = g * d * (bs[i] - 0.5f * d * b[i]);
      ek[i] = g * d * (bs[i] + z * b[i]);
    }
  }
  for (int K = kc - 1; K >= 1; --K) {
    Run bi = BINTGVC.ptr(l0, K);
    if (K < kmin) {
      std::fill_n(bi, n, 0.0f);
      continue;
    }
    const float d = DZC(K), z = Z(K - 1);
    ConstRun b = BUOY.ptr(l0, K), bi1 = BINTGVC.ptr(l0, K + 1);
    Run mk = m + (K - kmin) * kCellBlock, ek = e + (K - kmin) * kCellBlock;
    for (int i = 0; i < n; ++i) {
      const bool on = K >= kb[i];
      bi[i] = pick(on, g * d * b[i] + bi1[i], 0.0f);
      bs[i] = pick(on, d * b[i] + bs[i], bs[i]);
      mk[i] = g * d * (bs[i] - 0.5f * d * b[i]);
      ek[i] = g * d * (bs[i] + z * b[i]);
    }
  }
  // Row J: the moments of the active layers from J up, added upward from 0,
  // four layers at a time in registers before each row's sums are stored.
  auto row = [&](int K) { return static_cast<std::ptrdiff_t>(K - kmin) * kCellBlock; };
  for (int J = kmin; J <= kc; ++J) {
    Run sm = BMOMGVC.ptr(l0, J), sd = BDEPGVC.ptr(l0, J);
    {
      ConstRun mk = m + row(J), ek = e + row(J);
      for (int i = 0; i < n; ++i) {
        const bool on = J >= kb[i];
        sm[i] = pick(on, 0.0f + mk[i], 0.0f);
        sd[i] = pick(on, 0.0f + ek[i], 0.0f);
      }
    }
    int K = J + 1;
    for (; K + 3 <= kc; K += 4) {
      ConstRun m0 = m + row(K), m1 = m + row(K + 1), m2 = m + row(K + 2), m3 = m + row(K + 3);
      ConstRun e0 = e + row(K), e1 = e + row(K + 1), e2 = e + row(K + 2), e3 = e + row(K + 3);
      for (int i = 0; i < n; ++i) {
        const int k = kb[i];
        float a = sm[i], d = sd[i];
        a = pick(K >= k, a + m0[i], a);
        d = pick(K >= k, d + e0[i], d);
        a = pick(K + 1 >= k, a + m1[i], a);
        d = pick(K + 1 >= k, d + e1[i], d);
        a = pick(K + 2 >= k, a + m2[i], a);
        d = pick(K + 2 >= k, d + e2[i], d);
        a = pick(K + 3 >= k, a + m3[i], a);
        d = pick(K + 3 >= k, d + e3[i], d);
        sm[i] = a;
        sd[i] = d;
      }
    }
    for (; K <= kc; ++K) {
      ConstRun mk = m + row(K), ek = e + row(K);
      for (int i = 0; i < n; ++i) {
        const bool on = K >= kb[i];
        sm[i] = pick(on, sm[i] + mk[i], sm[i]);
        sd[i] = pick(on, sd[i] + ek[i], sd[i]);
      }
    }
  }
  for (int J = 1; J < kmin; ++J) {
    std::copy_n(BMOMGVC.ptr(l0, kmin), n, BMOMGVC.ptr(l0, J));
    std::copy_n(BDEPGVC.ptr(l0, kmin), n, BDEPGVC.ptr(l0, J));
  }
}

}  // namespace

// The same integrals on generalized vertical layers, as partial sums over the
// active layers from layer J up to the surface: row J of BINTGVC, BMOMGVC,
// BDEPGVC serves a face whose lowest active layer is J. Below the cell's
// bottom active layer BINTGVC stays 0 and the moments hold the whole active
// column. The moments add the layers upward for every row, so row 1 of a
// cell with all layers active is the sigma BMOM, BDEP to the bit. Each
// block of cells on its own: a cell's integrals depend on its own column.
void CALEBIGVC() {
  if (LA < 2 || KC < 1) return;
  const float g = GBUOYNOW;
  const int la = LA, kc = KC;
  // Water of the reference density everywhere: every row of every
  // integral is +0, as on sigma layers.
  const bool zero = integrals_of_zero_buoyancy(g);
  // The fields this call left +0 in every row, as the last one did: the
  // KC rows of the three are neither written nor read again. Only this
  // routine writes them; the storage they were cleared in is remembered,
  // so that fields allocated anew are looked at again.
  static const float* cleared = nullptr;
  if (zero && cleared != nullptr && cleared == BINTGVC.data()) return;
  const int nb = cell_block_count(2, la);
#pragma omp parallel for schedule(static) if (layered_team())
  for (int blk = 0; blk < nb; ++blk) {
    const CellBlock c = cell_block(2, la, blk);
    if (zero) {
      // A row that holds +0 already is only read.
      for (int K = 1; K <= kc; ++K)
        for (RArr2* a : {&BINTGVC, &BMOMGVC, &BDEPGVC}) clear_unless_zero(a->ptr(c.l0, K), c.n);
      continue;
    }
    gvc_column_integrals(c.l0, c.n, g, kc, KGVCP.ptr(c.l0));
  }
  cleared = zero ? BINTGVC.data() : nullptr;
}

}  // namespace tamo
