// Small sediment formulas. Sand: the settling velocity of a grain and its
// critical Shields values, from the grain diameter in m and the specific
// gravity of the grain, with gravity 9.82 m/s2 and a kinematic viscosity of
// water of 1e-6 m2/s. Cohesive sediment: the settling laws, the probability
// of deposition and the critical stresses and rates of surface and mass
// erosion of a bed layer. Stresses are kinematic (m2/s2).
//
// Every formula is a pure function of its arguments: it keeps no state,
// writes no file and stops nothing, so the sediment step may call it from
// several threads at once. An option number outside a law's set gives 0.
#pragma once

namespace tamo {

// Settling velocity (m/s, positive downward) of a sand grain of diameter d
// (m) and specific gravity s: Stokes settling below 0.1 mm, a transitional
// law from 0.1 mm to 1 mm, and a fixed multiple of the reduced-gravity
// velocity scale above.
float SNDSETVEL(float d, float s);

// Critical values of the Shields curve for a grain of diameter d (m) and
// specific gravity s: the dimensionless grain diameter DSTAR, the critical
// Shields parameter SHIELDS, the critical bed stress TAUCR divided by the
// water density (m2/s2) and the critical shear velocity USTARC (m/s).
void CRSHIELDS(float& TAUCR, float& SHIELDS, float d, float s, float& DSTAR, float& USTARC);

// Settling velocity (m/s, positive downward) of a cohesive class at
// concentration C (g/m3) under shear G, by settling law `option` 1..8 (0 for
// any other law). The cell index L is passed by every caller and used by no
// law. Each law is taken at max(C, 0) and max(G, 0), a NaN counting as 0, so
// a slightly negative concentration settles as a clear column does.
float WSETCOH(int L, float C, float G, int option);

// Probability (0..1) that cohesive sediment settling onto the bed deposits,
// for the critical stress of deposition taud and the bed stress taub; 1 when
// taub <= taud.
float DEPPROB(float taud, float taub);

// Critical stress (m2/s2) and rate of surface erosion of a bed layer of bulk
// density rho (kg/m3) and void ratio e (second void ratio e2), from the given
// critical stress tau0 or rate E0 and the reference void ratio e0, by the
// surface-erosion option; options 99 and above split the grid by cell number
// L at 265/266.
float TAUCRSURF(float rho, float tau0, float e0, float e, float e2, int option, int L);
float ERATESURF(float rho, float E0, float e0, float e, float e2, int option);

// Critical stress and rate of mass erosion of a bed layer, by the
// mass-erosion option; the rate is 0 for every option.
float TAUCRMASS(float rho, float tau0, float e0, float e, float e2, int option);
float ERATEMASS(float rho, float E0, float e0, float e, float e2, int option);

}  // namespace tamo
