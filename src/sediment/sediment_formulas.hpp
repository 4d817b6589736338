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

// Hindered-settling factor (1 - a c)^n of a suspension of total sand
// concentration c (g/m3), a the solids volume per unit mass (m3/g).
float HINDSET(float c, float a, int n);

// Reference height of the suspended-sand profile as a fraction of the depth
// H, by formula `option`: 1 a fixed 0.05, 2 from the excess bed stress
// (at least 0.01), 3 half the van Rijn bed-form height (at least 0.01).
// gpd = (s - 1) g d as the caller forms it; taucr and taub kinematic;
// d50 the mean sand diameter of the bed; ws the settling velocity. Gravity
// is 9.8 m/s2 here.
float SNDZREF(float d, float gpd, float taucr, float taub, float d50, float H, int option, float s, float ws);

// Near-bed equilibrium concentration of a sand class (g/m3) at the
// reference height z, by formula `option` 1..5; 0 where the settling
// velocity exceeds the shear velocity sqrt(taub). sigphi is the spread of the
// bed's grain size in phi units, e the void ratio of the top bed layer and m
// the bed-mixture switch (positive: grain hiding). Option 4 is not limited
// below. Gravity is 9.8 m/s2 here.
float SNDEQCONC(float d, float s, float ws, float taucr, float taub, float d50, float sigphi, float z, float e,
                int option, int m);

// Share of the sand load that moves in suspension (part != 1) or as bed
// load (part = 1), by split `option` 0..4, from the ratio of the shear
// velocity (u2 when sel is nonzero, else u1) to the settling velocity ws and
// the critical ratio rc; 1 when ws <= 0.
float SNDSUSFRAC(float ws, float u1, float u2, float rc, int option, int sel, int part);

// Dimensionless bed-load coefficient of formula `option` 0..3: 0 the given
// c0; 1 van Rijn's; 2 from the depth over the bed's mean diameter and the
// exposure pe over hiding ph; 3 from the hiding over exposure. gpd =
// (s - 1) g d, thetac the critical Shields parameter.
float BLCOEF(float d, float gpd, float d50, float H, float pe, float ph, float thetac, float c0, int option);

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
