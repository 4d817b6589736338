// Horizontal diffusion of a constituent, added to the advective face fluxes.
//
// Flux through the west face of L (positive eastward), per unit layer
// fraction like the advective flux:
//   0.5 SUB DYFACU HU (AH(L-1) + AH(L)) (C(L-1) - C(L)) / DXFACU,
// and its south-face twin; the diffusivity is the horizontal eddy viscosity
// AHCELL of the momentum step. Evaluated at the level passed in C. Reads
// AHCELL, the face switches and geometry, HU, HV; adds to the calling
// thread's FLUXU and FLUXV.
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

void CALDIFF(int ISTL, int NC, const RArr2& C) {
  const AdvectionScratch w = advection_scratch();
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      w.FLUXU(L, K) += adv::diffusive_face_flux(SUB(L), DYFACU(L), HU(L), AHCELL(L, K) + AHCELL(L - 1, K),
                                                C(L - 1, K), C(L, K), RDXFACU(L));
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      w.FLUXV(L, K) += adv::diffusive_face_flux(SVB(L), DXFACV(L), HV(L), AHCELL(LS, K) + AHCELL(L, K),
                                                C(LS, K), C(L, K), RDYFACV(L));
    }
}

}  // namespace tamo
