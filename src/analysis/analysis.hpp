// Run summary, residual print, balances, harmonic and dispersion analysis,
// drifters and residual particles: the analysis members of the drivers.
#pragma once

namespace tamo {

// Run summary in "TAMO.OUT": solver extremes and the tidal amplitude and
// phase maps.
void RUNSUMPRT();
// Residual fields over two tidal cycles as letter maps in "TAMO.OUT".
void RESIDPRT();
// Volume, mass and energy balance of the two-level drivers: period opening,
// accumulation of the pass, and the period report "BAL2T.OUT".
void BAL2T1();
void BAL2T4();
void BAL2T5();
// Toxic and sediment mass-budget series "TOXALL.OUT" and its companions.
void TOXALL();
// Least-squares harmonic analysis (one sample per call; solves when LSHAFIN
// is 1) and the running tidal amplitude and phase sums.
void LSHA();
void SURFAMP();
// One step of the dispersion analysis: by singular value decomposition
// (DISTENSVD) or LU decomposition (DISTENLU).
void DISTENSVD();
void DISTENLU();
// Drifters, and the Lagrangian residual particles (LRPDTRK) or mean flow
// (GLMRES).
void DRIFTER();
void LRPDTRK();
void GLMRES();

}  // namespace tamo
