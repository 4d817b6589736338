// Running sums of the mass that advection carries through each cell's west
// and south faces, for the toxic and sediment budget series.
//
// A face passes, per pass and layer, DELT DZC(K) UHDY2 (m3) of water
// carrying the previous-level concentration of its upwind cell (LUPU, LUPV
// from the signs of the flows): summed over the layers per sediment class,
// and for the first toxic split by the phase that carries it (each sediment
// class, the freely dissolved part, the part complexed with dissolved
// organic carbon). The toxic's source and sink mass and the sand bed load
// are summed too. The sums start at zero and are never reset.
//
// Reads DZC, UHDY2, VHDX2, LUPU, LUPV, SED1, SND1, TOX1, TOXPFW, TOXFDW,
// TOXCDW, QSBDLDX, QSBDLDY; writes SEDADXC, SEDADYC, SNDBLX, SNDBLY,
// TOXADXC, TOXADYC, TOXADXD, TOXADYD, TOXADXP, TOXADYP, TOXSRCP, TOXSRCN.
#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/transport.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

void advective_flux_sums(float DELT, const RArr2& fqsrc) {
  const int nclass = NSED + NSND;
  const bool tox = toxic_fields_needed();
  const bool team = transport_team();
  // Over blocks of cells on the team, each cell's sums taken over the
  // layers from the bed up, as the serial pass takes them.
  over_cell_blocks(2, LA, team, [&](int l0, int n) {
    for (int K = 1; K <= KC; ++K)
      for (int L = l0; L < l0 + n; ++L) {
        const float FU = DELT * DZC(K) * UHDY2(L, K);
        const float FV = DELT * DZC(K) * VHDX2(L, K);
        const int LU = LUPU(L, K), LV = LUPV(L, K);
        for (int M = 1; M <= NSED; ++M) {
          SEDADXC(L, M) += SED1(LU, K, M) * FU;
          SEDADYC(L, M) += SED1(LV, K, M) * FV;
        }
        for (int NX = 1; NX <= NSND; ++NX) {
          SEDADXC(L, NSED + NX) += SND1(LU, K, NX) * FU;
          SEDADYC(L, NSED + NX) += SND1(LV, K, NX) * FV;
        }
        // The first toxic's sums, in a run with toxics (zero otherwise).
        if (tox) {
          const float TU = FU * TOX1(LU, K, 1);
          const float TV = FV * TOX1(LV, K, 1);
          for (int M = 1; M <= nclass; ++M) {
            TOXADXC(L, M) += TOXPFW(LU, K, M, 1) * TU;
            TOXADYC(L, M) += TOXPFW(LV, K, M, 1) * TV;
          }
          TOXADXD(L) += TOXFDW(LU, K, 1) * TU;
          TOXADXP(L) += TOXCDW(LU, K, 1) * TU;
          TOXADYD(L) += TOXFDW(LV, K, 1) * TV;
          TOXADYP(L) += TOXCDW(LV, K, 1) * TV;
        }
        TOXSRCP(L) += DELT * std::max(fqsrc(L, K), 0.0f);
        TOXSRCN(L) += DELT * std::min(fqsrc(L, K), 0.0f);
      }
    // Bed load once per pass, whatever the number of layers.
    for (int NX = 1; NX <= NSND; ++NX)
      for (int L = l0; L < l0 + n; ++L) {
        SNDBLX(L, NX) += DELT * QSBDLDX(L, NX);
        SNDBLY(L, NX) += DELT * QSBDLDY(L, NX);
      }
  });
}

}  // namespace tamo
