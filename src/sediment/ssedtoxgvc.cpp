// The sediment and toxic step on the generalized vertical grid (SSEDTOXGVC).
//
// In a generalized-vertical column only the layers KGVCP..KC hold water. The
// step moves, cell by cell, the active layers of every field the sediment and
// toxic processes read down to 1..NACT (NACT = KC - KGVCP + 1), clears the
// layers above NACT, gives the compact column its layer shares, runs the
// sigma step (or its version-2 form) on it, and moves every field back up,
// clearing the layers below KGVCP. The bed-stress turbulence QQ(L,0) takes
// the value of the interface below the lowest active layer and keeps it.
//
// Read: KGVCP, KC, LA, DZC, DZIGSQ, QQ, CTE2P667, IMODEV2, N, NCORPER, IL, JL.
// Written: GVCDZA, GVCDZB, GVCDZC, QQ(L,0), TAUBED, BSTRCOH, BSTRSND, the moved
// fields (SAL, TEM, DYE, SFL, SED, SND, TOX, POCW, DOCW, FPOCW, SEDAUX,
// SEDAUX2, SEDAUX3, U, V and afterwards TOXPFTW, TOXFDW, TOXCDW), and at step
// NCORPER - 1 the five diagnostic files "SSEDTOXGVC0.OUT" .. "SSEDTOXGVC4.OUT".
#include <string>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/cell_sweep.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sediment_step.hpp"
#include "state/sedtox.hpp"

namespace tamo {

namespace {

// Moves the active layers of f(L, 1..KC) down so that they start at layer 1
// (down) or back up so that they start at KGVCP (up), clearing the layers
// the move leaves empty. Layer-outer loops over the cells: going down in
// increasing K and up in decreasing K, every source layer is read before a
// move overwrites it.
void move_layers(float* f, int ld, bool down, int lo, int hi) {
  auto at = [&](int L, int K) -> float& { return f[(L - 1) + static_cast<std::ptrdiff_t>(K - 1) * ld]; };
  if (down) {
    for (int K = 1; K <= KC; ++K)
      for (int L = lo; L <= hi; ++L) {
        const int s = K + KGVCP(L) - 1;
        at(L, K) = s <= KC ? at(L, s) : 0.0f;
      }
  } else {
    for (int K = KC; K >= 1; --K)
      for (int L = lo; L <= hi; ++L) {
        const int kg = KGVCP(L);
        at(L, K) = K >= kg ? at(L, K - kg + 1) : 0.0f;
      }
  }
}

void move2(RArr2& a, bool down, int lo, int hi) {
  if (a.allocated()) move_layers(a.ptr(1, 1), a.extent(1), down, lo, hi);
}
void move3(RArr3& a, bool down, int lo, int hi) {
  if (!a.allocated()) return;
  for (int n = a.lbound(3); n <= a.ubound(3); ++n) move_layers(a.ptr(1, 1, n), a.extent(1), down, lo, hi);
}

// Every moved field, over blocks of consecutive cells on the threads in
// force: each column moves on its own.
void move_fields(bool down) {
  sediment::over_cells([down](int lo, int hi) {
    for (RArr2* a : {&SAL, &TEM, &DYE, &SFL, &POCW, &DOCW, &SEDAUX, &SEDAUX2, &SEDAUX3, &U, &V})
      move2(*a, down, lo, hi);
    for (RArr3* a : {&SED, &SND, &TOX, &FPOCW}) move3(*a, down, lo, hi);
    if (!down)
      for (RArr3* a : {&TOXPFTW, &TOXFDW, &TOXCDW}) move3(*a, down, lo, hi);
  });
}

// Layer shares of the compact column: compact layer K carries grid layer
// K + KGVCP - 1, so its share of the depth and its interface spacing are
// those of that layer. The empty layers above NACT keep the share and the
// spacing of their own grid layer: they hold no sediment, and the settling
// and exchange steps divide by the share.
void compact_layer_tables() {
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int s = K + KGVCP(L) - 1;
      const int g = s <= KC ? s : K;
      GVCDZA(L, K) = GVCDZB(L, K) = DZC(g);
      GVCDZC(L, K) = g <= KS ? DZIGSQ(g) : 0.0f;
    }
}

// The first cohesive class of every cell's layers 1..KC, recreated whole.
void write_columns(const char* name) {
  const int u = io::free_unit();
  outfile::recreate(u, name);
  const io::FFormat& f = io::cached_format("(3I5,25E10.2)");
  for (int L = 2; L <= LA; ++L) {
    io::FList row;
    row << IL(L) << JL(L) << KGVCP(L);
    for (int K = 1; K <= KC; ++K) row << SED(L, K, 1);
    f.write(io::get(u), row);
  }
  io::close(u);
}

void write_stresses() {
  const int u = io::free_unit();
  outfile::recreate(u, "SSEDTOXGVC0.OUT");
  const io::FFormat& f = io::cached_format("(3I5,8E14.5)");
  for (int L = 2; L <= LA; ++L)
    f.write(io::get(u), {IL(L), JL(L), KGVCP(L), UBEDMAG(L), CDBED(L), TAUBED(L), BSTRCOH(L), BSTRSND(L)});
  io::close(u);
}

}  // namespace

void SSEDTOXGVC(int ISTL, int IS2TL) {
  const bool dia = N == NCORPER - 1;
  if (dia) write_columns("SSEDTOXGVC1.OUT");
  if (KC >= 1 && LA >= 2) compact_layer_tables();
  for (int L = 2; L <= LA; ++L)
    if (KGVCP(L) > 1) QQ(L, 0) = QQ(L, KGVCP(L) - 1);
  move_fields(true);
  if (dia) write_columns("SSEDTOXGVC2.OUT");
  for (int L = 2; L <= LA; ++L) TAUBED(L) = BSTRCOH(L) = BSTRSND(L) = QQ(L, 0) / CTE2P667;
  if (IMODEV2 == 0) SSEDTOX(ISTL, IS2TL);
  else SSEDTOXV2(ISTL, IS2TL);
  if (dia) write_columns("SSEDTOXGVC3.OUT"), write_stresses();
  move_fields(false);
  if (dia) write_columns("SSEDTOXGVC4.OUT");
}

}  // namespace tamo
