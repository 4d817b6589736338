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

// Soil water after the solve: evaporation taken from the surface layer and
// infiltration from the bottom layer; the groundwater surface AGWELV raised
// from its level before the step (before) by the infiltration, capped at
// the bed, then lowered by the groundwater evaporation GWEVAPQ down to
// BELAGW.
void soil_water(float dt, const RArr1& before);

}  // namespace tamo::external_detail
