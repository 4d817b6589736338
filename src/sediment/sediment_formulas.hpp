// Small sand formulas: the settling velocity of a grain and its critical
// Shields values. Both take the grain diameter in m and the specific gravity
// of the grain, and use gravity 9.82 m/s2 and a kinematic viscosity of
// water of 1e-6 m2/s.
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

}  // namespace tamo
