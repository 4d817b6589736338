// The low-order step of the flux-corrected advection in the channel
// network, in one sweep over blocks of consecutive cells. A channel cell's
// content per unit length is its concentration times its flow area:
//   C ACHNEW = C1 ACHSTART + dt (FQSRC + FU(L) - FU(L+1) + FV(L) - FV(LN)) / A,
// the network's cells exchanging nothing through their layer interfaces.
//
// Reads CON1, FQSRC, FLUXU, FLUXV, ACHSTART, RACHNEW, RCELLAREA, SCONC,
// LNCELL; writes CON and, for the limiter, CONOLD.
#include "transport/caltran_channel.hpp"

#include "platform/cells.hpp"
#include "state/boundaries.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "transport/pass_sweeps.hpp"

namespace tamo::advection {

void channel_low_order_update(const Pass& p, RArr2& CON, const RArr2& CON1, const RArr2& FQSRC,
                              const AdvectionScratch& w, bool team, bool limit) {
  const float delt = p.delt;
  sweep(team, [&](int l0, int l1) {
    ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), a1 = ACHSTART.ptr(l0), ran = RACHNEW.ptr(l0);
    const NeighbourRuns north(LNCELL.ptr(l0), l0, l1 - l0);
    for (int K = 1; K <= KC; ++K) {
      Run c = row(CON, K, l0), old = limit ? row(w.CONOLD, K, l0) : nullptr;
      ConstRun c1 = row(CON1, K, l0), fq = row(FQSRC, K, l0), fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          // (The interfaces' share, nothing, is added as the three-dimensional
          // step adds it, so that a zero keeps its sign.)
          const float chlo = c1[i] * a1[i] + delt * (ra[i] * (fq[i] + fu[i] - fu[i + 1] + fv[i] - fv[nth(i)]) + 0.0f);
          const float s = sc[i];
          c[i] = s * chlo * ran[i] + (1.0f - s) * c[i];
        }
        if (old)
          for (int i = i0; i < i1; ++i) old[i] = c1[i];
      });
    }
  });
}

}  // namespace tamo::advection
