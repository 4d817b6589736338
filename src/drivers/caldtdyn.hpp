// Dynamic time step of the two-time-level drivers.
#pragma once

namespace tamo {

// Chooses the step of the coming pass, DTDYN = NSTEPINC x DT, from the
// per-cell limits of momentum advection, mass advection and the
// Coriolis-curvature acceleration (CALDTDYNH adds the rate of depth change
// over the active cells and first raises their depths to HDRYTH / 10):
// the smallest limit times DTDYNFAC, rounded down to a whole multiple of DT
// strictly below it, grown by at most one DT per pass, and cut so that no
// pass crosses a multiple of NSTEPREF. Called before N advances.
void CALDTDYN();
void CALDTDYNH();

}  // namespace tamo
