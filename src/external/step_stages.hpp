// Stages shared by the external-mode steps of both time schemes: the
// withdrawal limit with infiltration and evaporation before the solve, the
// shift of the time levels, and the soil-water table after the solve.
#pragma once

#include "platform/farray.hpp"

namespace tamo::external_detail {

// Saturation vapour pressure (mb) at water temperature T (deg C), and the
// evaporation rate of cell L (m/s) from its transfer coefficient, wind and
// vapour pressures.
float saturation_vapour(float T);
float evaporation_rate(int L);

// Removes from QSUME the part of a withdrawal the cell cannot give over a
// step dt (s) above HDRYTH of its previous depth H1P, taken from the layer
// sources QSUM in proportion to DZC; with soil water (IGWATER > 0) first
// forms the infiltration INFILQ and surface evaporation EVAPQ (m3/s).
// IGWATER < 0: nothing.
void withdrawal_limit(float dt);

// The present level of depths, transports, P, face velocities and the
// groundwater surface becomes the previous one, the previous one the one
// before; P stays as the first guess of the solve.
void level_shifts();

// Face switches SUB, SVB and baroclinic factors HWFACU1, HWFACV1 back to
// their set-up values (the north faces of the last row too); the right
// sides FP, FPEXPL cleared over cells 1..LC.
void restore_faces_and_clear();

// The surface system scaled symmetrically to a unit diagonal for the
// conjugate gradient: CGCS = CS / sqrt(CC CC(LS)) and the other faces
// alike, CGFP = FP / sqrt(CC), CGCC = CGCCI = 1, the dummy cells a unit row
// with no couplings; with scale_guess the starting potential P is scaled
// to sqrt(CC) P as well. symmetric_unscaling takes the solution back to P.
void symmetric_scaling(bool scale_guess);
void symmetric_unscaling();

// Soil water after the solve: evaporation taken from the surface layer and
// infiltration from the bottom layer; the groundwater surface AGWELV raised
// from its level before the step (before) by the infiltration, capped at
// the bed, then lowered by the groundwater evaporation GWEVAPQ down to
// BELAGW.
void soil_water(float dt, const RArr1& before);

}  // namespace tamo::external_detail
