// Bed layer management of every sediment step (BEDLAYER).
//
// The layer stack of each cell is kept within its bounds by three passes
// over the cells, each complete before the next: layers are split when
// thicker than HBNOM + HLAYMIN, the two bottom layers of a full column are
// merged to free a layer, and a too-thin layer is merged into the one below.
// Masses (class sediment and toxic) are extensive and are split in
// proportion to thickness or added on a merge; the void ratio of a merge is
// the solids-weighted mean; class volume fractions and carbon fields travel
// with their layer. The passes touch each cell's own column only, so they
// run over the cells in threads when no diagnostic lines are written and in
// cell order when they are.
#include <algorithm>
#include <cmath>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/bed.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"

namespace tamo {

namespace {

// The class groups a layer operation carries: cohesive, sand, toxics, each
// only when its transport is on.
struct Groups {
  bool coh, snd, tox;
  int fpocb_slots;  // class slots of FPOCB
};

Groups active_groups() {
  return {TRANSW(6) > 0, TRANSW(7) > 0, TRANSW(5) > 0 && NTOX > 0, FPOCB.ubound(3)};
}

// Calls f(n) for each sediment class index of the active groups.
template <class F>
void for_classes(const Groups& g, F f) {
  if (g.coh)
    for (int ns = 1; ns <= NSED; ++ns) f(ns);
  if (g.snd)
    for (int nx = 1; nx <= NSND; ++nx) f(NSED + nx);
}

void rebuild_totals(const Groups& g, int L, int K) {
  if (g.coh) {
    float s = 0.0f;
    for (int ns = 1; ns <= NSED; ++ns) s += SEDB(L, K, ns);
    SEDBT(L, K) = s;
  }
  if (g.snd) {
    float s = 0.0f;
    for (int nx = 1; nx <= NSND; ++nx) s += SNDB(L, K, nx);
    SNDBT(L, K) = s;
  }
}

// Calls f(array, member) for each extensive mass field of the active groups.
template <class F>
void for_masses(const Groups& g, F f) {
  if (g.coh)
    for (int ns = 1; ns <= NSED; ++ns) f(SEDB, ns);
  if (g.snd)
    for (int nx = 1; nx <= NSND; ++nx) f(SNDB, nx);
  if (g.tox)
    for (int nt = 1; nt <= NTOX; ++nt) f(TOXB, nt);
}

// Intensive fields of layer b copied into layer a (thickness not included).
void copy_intensive(const Groups& g, int L, int a, int b) {
  VRDBED(L, a) = VRDBED(L, b);
  PORBED(L, a) = PORBED(L, b);
  DOCB(L, a) = DOCB(L, b);
  POCB(L, a) = POCB(L, b);
  for_classes(g, [&](int n) {
    BEDVFRAC(L, a, n) = BEDVFRAC(L, b, n);
    if (n <= g.fpocb_slots) FPOCB(L, a, n) = FPOCB(L, b, n);
  });
}

// Every field of layer b moved into layer a (b keeps its values).
void copy_layer(const Groups& g, int L, int a, int b) {
  HBED(L, a) = HBED(L, b);
  copy_intensive(g, L, a, b);
  for_masses(g, [&](RArr3& m, int n) { m(L, a, n) = m(L, b, n); });
  rebuild_totals(g, L, a);
}

void clear_layer(const Groups& g, int L, int K) {
  HBED(L, K) = VRDBED(L, K) = PORBED(L, K) = DOCB(L, K) = POCB(L, K) = 0.0f;
  for_classes(g, [&](int n) {
    BEDVFRAC(L, K, n) = 0.0f;
    if (n <= g.fpocb_slots) FPOCB(L, K, n) = 0.0f;
  });
  for_masses(g, [&](RArr3& m, int n) { m(L, K, n) = 0.0f; });
  if (g.coh) SEDBT(L, K) = 0.0f;
  if (g.snd) SNDBT(L, K) = 0.0f;
}

// Layer b merged into layer a: thickness and masses added, the void ratio
// the solids-weighted mean (the receiving layer's when neither holds solids).
void merge_into(const Groups& g, int L, int a, int b) {
  const float sa = HBED(L, a) / (1.0f + VRDBED(L, a));
  const float sb = HBED(L, b) / (1.0f + VRDBED(L, b));
  HBED(L, a) += HBED(L, b);
  if (sa + sb > 0.0f) VRDBED(L, a) = (VRDBED(L, a) * sa + VRDBED(L, b) * sb) / (sa + sb);
  PORBED(L, a) = VRDBED(L, a) / (1.0f + VRDBED(L, a));
  for_masses(g, [&](RArr3& m, int n) { m(L, a, n) += m(L, b, n); });
  rebuild_totals(g, L, a);
}

// Layer 2 merged into layer 1 and the layers above shifted down by one, so
// that the top layer KBT is freed; KBT decreases by 1.
void merge_bottom(const Groups& g, int L) {
  merge_into(g, L, 1, 2);
  for (int K = 2; K <= KBT(L) - 1; ++K) copy_layer(g, L, K, K + 1);
  clear_layer(g, L, KBT(L));
  KBT(L) -= 1;
}

// Splits layer p of thickness H: p keeps `keep`, layer q gets H - keep with
// p's intensive fields and the same share of every mass.
void split_layer(const Groups& g, int L, int p, int q, float keep) {
  const float H = HBED(L, p);
  const float part = H - keep;
  const float fk = keep / H, fq = part / H;
  HBED(L, p) = keep;
  HBED(L, q) = part;
  copy_intensive(g, L, q, p);
  for_masses(g, [&](RArr3& m, int n) {
    const float v = m(L, p, n);
    m(L, q, n) = v * fq;
    m(L, p, n) = v * fk;
  });
  rebuild_totals(g, L, p);
  rebuild_totals(g, L, q);
}

// The layer thicknesses of a cell after a tag, on the diagnostics stream.
void log_layers(io::Unit* diag, const char* tag, int L) {
  if (!diag) return;
  io::FList row;
  row << tag << N << IL(L) << JL(L);
  for (int K = 1; K <= KB; ++K) row << HBED(L, K);
  io::cached_format("(A5,I10,2I5,12F10.6)").write(*diag, row);
}

struct Limits {
  float split;  // a layer thicker than this is split
  float thin;   // a layer thinner than this is merged
};

// ---- The maximum-thickness form -----------------------------------------------

void split_top(const Groups& g, const Limits& lim, int L) {
  const int k = KBT(L);
  if (!(HBED(L, k) > lim.split) || k >= KB) return;
  const float H = HBED(L, k);
  split_layer(g, L, k, k + 1, std::max(H - HBNOM, HBNOM));
  if (ICONSOL == 1 && TCONSOL < 0.0f) {
    VRDBED0(L, k + 1) = VRDBED0(L, k);
    SDENBED(L, k + 1) = SDENBED(L, k);
  }
  KBT(L) = k + 1;
}

void merge_full_column(const Groups& g, const Limits& lim, int L) {
  if (HBED(L, KBT(L)) > lim.split && KBT(L) == KB && KB > 1) merge_bottom(g, L);
}

void absorb_thin_top(const Groups& g, const Limits& lim, int L) {
  const int k = KBT(L);
  if (!(HBED(L, k) < lim.thin) || k <= 1) return;
  merge_into(g, L, k - 1, k);
  clear_layer(g, L, k);
  KBT(L) = k - 1;
}

// ---- The active-layer form ------------------------------------------------------
// The top layer KBT is a thin active layer; the one below it, the parent P,
// is kept within the bounds. A cell without a parent layer is left alone.

void add_layer(const Groups& g, const Limits& lim, int L, io::Unit* diag) {
  const int k = KBT(L), p = k - 1;
  if (k < 2 || !(HBED(L, p) > lim.split) || k >= KB) return;
  log_layers(diag, "INT  ", L);
  copy_layer(g, L, k + 1, k);
  split_layer(g, L, p, k, HBNOM);
  KBT(L) = k + 1;
  log_layers(diag, "ADD  ", L);
}

void rezone(const Groups& g, const Limits& lim, int L, io::Unit* diag) {
  const int k = KBT(L);
  if (k < 2 || !(HBED(L, k - 1) > lim.split) || k != KB || KB <= 1) return;
  log_layers(diag, "INT  ", L);
  merge_bottom(g, L);
  log_layers(diag, "REZ  ", L);
}

void remove_layer(const Groups& g, const Limits& lim, int L, io::Unit* diag) {
  const int k = KBT(L), p = k - 1;
  if (k <= 2 || !(HBED(L, p) < lim.thin)) return;
  log_layers(diag, "INT  ", L);
  merge_into(g, L, p - 1, p);
  copy_layer(g, L, p, k);
  clear_layer(g, L, k);
  KBT(L) = p;
  log_layers(diag, "RMV  ", L);
}

// Smallest layer thickness of the step, by the sand switch and the form.
float minimum_thickness() {
  if (TRANSW(7) == 0) return 0.1f * HBNOM;
  if (TRANSW(7) < 0) return 0.006f;
  if (IBEDLAYM <= 1) return std::max(0.006f, DMAXSND);
  if (IBEDLAYM == 2) return 2.0f * HBACT;
  return 0.006f;
}

// Cells [lo, hi] of this thread's static block (all of them outside a team).
void my_block(int first, int last, int& lo, int& hi) {
#ifdef _OPENMP
  const int nt = omp_get_num_threads(), id = omp_get_thread_num();
#else
  const int nt = 1, id = 0;
#endif
  const int n = last - first + 1;
  const int q = n / nt, r = n % nt;
  lo = first + id * q + std::min(id, r);
  hi = lo + q + (id < r ? 1 : 0) - 1;
}

}  // namespace

void BEDLAYER(io::Unit* diag_stream) {
  HLAYMIN = minimum_thickness();
  const Limits lim{HBNOM + HLAYMIN, HLAYMIN};
  const Groups g = active_groups();
  const bool active = IBEDLAYM >= 2;
  io::Unit* diag = active && ISEDDIAG == 1 ? diag_stream : nullptr;
  // Lines are written in cell order; without them the cells run in threads.
  const bool team = diag == nullptr && LA > NPARCELLS;

#pragma omp parallel if (team)
  {
    int lo = 2, hi = LA;
    my_block(2, LA, lo, hi);
    if (!active) {
      for (int L = lo; L <= hi; ++L) split_top(g, lim, L);
      for (int L = lo; L <= hi; ++L) merge_full_column(g, lim, L);
      for (int L = lo; L <= hi; ++L) absorb_thin_top(g, lim, L);
    } else {
      for (int L = lo; L <= hi; ++L) add_layer(g, lim, L, diag);
      for (int L = lo; L <= hi; ++L) rezone(g, lim, L, diag);
      for (int L = lo; L <= hi; ++L) remove_layer(g, lim, L, diag);
    }
    // Bulk density of every layer from its porosity and solids.
    for (int K = 1; K <= KB; ++K)
      for (int L = lo; L <= hi; ++L)
        BDENBED(L, K) = bed::bulk_density(PORBED(L, K), HBED(L, K), SEDBT(L, K) + SNDBT(L, K));
  }
}

}  // namespace tamo
