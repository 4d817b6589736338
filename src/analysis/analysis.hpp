// Run summary, residual print, balances, harmonic and dispersion analysis,
// drifters and residual particles: the analysis members of the drivers.
#pragma once

namespace tamo {

// Run summary in "TAMO.OUT", once after the last step: the relaxation
// parameter, the range of the solver residuals and iteration counts, and
// the maps of the tidal surface amplitude (m) and phase (s).
void RUNSUMPRT();
// Residual print in "TAMO.OUT": the present surface elevation and salinity,
// then, in a pass in which the residual averaging ended a period, the
// period-mean depth, Eulerian, vector-potential and Lagrangian transport
// velocities, the flows across the open boundaries and the mean salinity.
// Layer maps are drawn for K = 1, 1 + KS, ... up to KC.
void RESIDPRT();
// Volume, mass and energy balance of the two-level drivers: period opening,
// accumulation of the pass, and the period report "BAL2T.OUT".
void BAL2T1();
void BAL2T4();
void BAL2T5();
// At start-up, with a balance on (IBALSW > 0): one line in "TAMO.OUT" and
// "TAMOLOG.OUT" for every prescribed-elevation open-boundary cell (cards 18
// to 21) that its side's constituent open-boundary list (cards 47 to 66)
// lacks; the balances book the open-boundary flows over those lists only,
// so the flow through such a cell stays out of their books.
void balance_boundary_notes();
// Stages of the two-level balance inside the transport step: the opening
// (3A), the boundary fluxes (2) and stage 3 (3B), whose ISED is 1 when the
// sediment and toxic step ran in this transport call.
void BAL2T3A();
void BAL2T2();
void BAL2T3B(int ISED);
// Stages 3A and 3B in one call with the present-level concentrations and
// the groundwater flow in the total-volume book; no routine calls it.
void BAL2T3(int ISED);
// Three-level volume, mass and energy balance ("BAL.OUT") and its even-step
// ("BALE.OUT") and odd-step ("BALO.OUT") books: 1 opens a period, 2 and 3
// add the open-boundary and source outflows of a transport step, 4 the
// stress work and mixing of a hydrodynamic step, 5 closes the period with
// its report.
void CALBAL1();
void CALBAL2();
void CALBAL3();
void CALBAL4();
void CALBAL5();
void CBALEV1();
void CBALEV2();
void CBALEV3();
void CBALEV4();
void CBALEV5();
void CBALOD1();
void CBALOD2();
void CBALOD3();
void CBALOD4();
void CBALOD5();
// Volume, salt and sediment budget ("BUDGET.OUT", "BUDGET2.OUT",
// "BUDGET3.OUT", IBUDGET > 0): 1 opens a period, 2 and 3 add the
// open-boundary outflows and the source inflows of a transport step, 5
// closes the period with its report lines.
void BUDGET1();
void BUDGET2();
void BUDGET3();
void BUDGET5();
// After the correction pass of a three-level step: the pass's open-boundary
// and source flows of water and salt into the budget, whose present level
// that pass rebuilt from the previous one.
void budget_correction();
// The sand bed load that left the model in a sediment step of DTSEDSUM,
// into the budget's sediment outflow.
void budget_bed_load();
// Toxic and sediment mass-budget series "TOXALL.OUT" and its companions.
void TOXALL();
// Least-squares harmonic analysis (one sample per call; solves when LSHAFIN
// is 1) and the running tidal amplitude and phase sums.
void LSHA();
void SURFAMP();
// Samples the harmonic analysis takes over the run, from its first sample
// step NLSHANXT on, one every NSTEPREF/24 steps (one when that is 0).
int lsha_samples_due();
// Stops the run at start-up when that record is too short for the fit of
// the constituents of card 15 (2 NTIDCON + 1 samples, + 2 with the trend).
void check_lsha_record();
// Stops a run whose tidal amplitude analysis would fit at the wrong
// frequency: its tables take one base step per pass of a reference period.
void check_surfamp_step();
// One call of the dispersion analysis of the last reference period: by
// singular value decomposition (DISTENSVD) or LU decomposition (DISTENLU).
// Set-up at the first call from step NDISPBEG on, the step of every water
// cell, and at the last call of the run the coefficients and their files.
void DISTENSVD();
void DISTENLU();
// Warns at start-up when the three-level driver would never call the
// dispersion analysis (NCORPER < 1), and stops a run whose minimum depth,
// the scale of the analysis, is not positive.
void check_dispersion_step();
// Drifters, and the Lagrangian residual particles (LRPDTRK) or mean flow
// (GLMRES).
void DRIFTER();
void LRPDTRK();
void GLMRES();
// The Lagrangian-mean velocity files of the particle trackers, written once
// at the last step: horizontal vectors at the surface and bed layers
// ("LMVVECH.OUT", "ALMVVCH.OUT") and the vertical-section families
// (LMVCNVs, LMVCVTs, LMVVCVs and their averages, s = 1..9).
void LMVVECH();
void LMVCNV();

}  // namespace tamo
