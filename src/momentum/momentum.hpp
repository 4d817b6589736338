// Explicit momentum forcing of the two-time-level passes and the horizontal
// eddy viscosity.
#pragma once

namespace tamo {

// Explicit layer forces EXFU, EXFV, Coriolis-curvature forces CORFU, CORFV,
// baroclinic forces and their depth integrals for a two-level pass, and the
// shear-equation right-hand sides SHRFU, SHRFV; explicit (CALEXP2T) and
// implicit-in-time (CALIMP2T) forms.
void CALEXP2T();
void CALIMP2T();
// Horizontal eddy viscosity and the diffusive momentum fluxes DFLXUU,
// DFLXUV, DFLXVU, DFLXVV that the next momentum forcing reads.
void CALHDIFF();

// Slots of the shear right-hand sides in the first scratch block:
// SHRFU(L, K) is slab shear_u_base() + K, SHRFV(L, K) slab
// shear_v_base() + K, K = 1..KS.
int shear_u_base();
int shear_v_base();

}  // namespace tamo
