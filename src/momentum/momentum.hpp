// Explicit momentum forcing of the two-time-level passes and the horizontal
// eddy viscosity.
#pragma once

namespace tamo {

// Explicit layer forces EXFU, EXFV, Coriolis-curvature forces CORFU, CORFV,
// baroclinic forces BCFU, BCFV and their depth integrals for a two-level
// pass, and the shear-equation right-hand sides SHRFU, SHRFV left in the
// calling thread's first scratch block for CALUVW; explicit (CALEXP2T) and
// implicit-in-time (CALIMP2T) forms.
void CALEXP2T();
void CALIMP2T();
// Explicit momentum forcing of a three-level pass (ISTL 3 leapfrog, 2
// correction): the layer forces, their depth sums EXFUE, EXFVE and the shear
// right-hand sides; CALEXP for momentum options up to 2, CALEXP2 for 5 and
// 6, CALEXP9 for 9.
void CALEXP(int ISTL);
void CALEXP2(int ISTL);
void CALEXP9(int ISTL);
// Baroclinic forces BCFU, BCFV at the interior interfaces by the form
// IMOMALT selects, with the time weights of IAB2T for the basic form.
void baroclinic_forcing();
// Horizontal strain rates, eddy viscosities AHCELL, AHCORN and the finished
// diffusion terms HDFUX, HDFUY, HDFVX, HDFVY that the next momentum forcing
// subtracts.
void CALHDIFF();

// Stops before the first pass of a two-level run on controls the flow
// routines cannot honour: momentum option 3 or 4, or the wall law of the
// horizontal viscosity without a positive coefficient and wall roughness.
void check_two_level_flow_controls();
// Stops a three-level run whose momentum option has no three-level routine
// (any but 0, 1, 2, 5, 6 and 9), or whose wall shear cannot be formed.
void check_three_level_flow_controls();

// Slots of the shear right-hand sides in the first scratch block:
// SHRFU(L, K) is slab shear_u_base() + K, SHRFV(L, K) slab
// shear_v_base() + K, K = 1..KS.
int shear_u_base();
int shear_v_base();

}  // namespace tamo
