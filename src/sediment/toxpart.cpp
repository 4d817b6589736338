// A reduced bed toxic step over one sediment step: the bed partitioning of
// every toxic and, when toxics are transported, the single-precision bed
// column with the constant particle mixing of card 44 within its mixing
// depth, followed by a correction that returns the column's rounding gain
// to zero, shared between water and bed in proportion to their masses and
// within the bed in proportion to the layer masses.
//
// Read: as toxic_bed_partition and toxic_bed_column, with DTSEDI, TOXBEX1
// (mixing coefficient) and TOXBEX2 (mixing depth).
// Written: the bed fractions, TOXB, TOX (layer 1), TADFLUX.
#include "sediment/sediment.hpp"
#include "sediment/toxbed.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/sediment_step.hpp"

namespace tamo {

namespace {

// Interface mixing of the constant form, and the old water and bed masses
// per unit area of each cell: kept between calls.
RArr2 mixing;
RArr1 bed_old, water_old;

}  // namespace

void constant_bed_mixing(int NT, RArr2& out) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    for (int K = 1; K <= KB; ++K) out(L, K) = 0.0f;
    const int k = KBT(L);
    float depth = 0.0f;
    for (int K = k - 1; K >= 1; --K) {
      depth += HBED(L, K + 1);
      const float mobile2 = 2.0f - TOXPFTB(L, K + 1, NT) - TOXPFTB(L, K, NT);
      if (TOXBEX2(NT) > depth && mobile2 > 0.0f) out(L, K) = 2.0f * TOXBEX1(NT) / mobile2;
    }
  }
}

void TOXPART() {
  if (NTOX <= 0) return;
  for (int NT = 1; NT <= NTOX; ++NT) toxic_bed_partition(NT);
  if (TRANSW(5) <= 0) return;
  mixing.ensure(LA, KB);
  bed_old.ensure(LA);
  water_old.ensure(LA);
  for (int NT = 1; NT <= NTOX; ++NT) {
    constant_bed_mixing(NT, mixing);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      float b0 = 0.0f;
      for (int K = 1; K <= KBT(L); ++K) b0 += TOXB(L, K, NT);
      bed_old(L) = b0;
      water_old(L) = HP(L) * DZC(1) * TOX(L, 1, NT);
    }
    toxic_bed_column(NT, DTSEDI, mixing);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      const int k = KBT(L);
      if (k < 1) continue;
      const float hw = HP(L) * DZC(1);
      float b1 = 0.0f;
      for (int K = 1; K <= k; ++K) b1 += TOXB(L, K, NT);
      const float w1 = hw * TOX(L, 1, NT);
      const float total = w1 + b1;
      if (total > 0.0f) {
        const float gain = total - bed_old(L) - water_old(L);
        const float bed_share = b1 * gain / total;
        if (hw > 0.0f) TOX(L, 1, NT) -= (gain - bed_share) / hw;
        if (b1 > 0.0f)
          for (int K = 1; K <= k; ++K) TOXB(L, K, NT) -= bed_share * TOXB(L, K, NT) / b1;
      }
      TADFLUX(L, NT) = (hw * TOX(L, 1, NT) - water_old(L)) * DTSEDI;
    }
  }
}

}  // namespace tamo
