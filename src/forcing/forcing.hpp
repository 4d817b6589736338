// External forcing at model time: boundary and concentration series,
// volume sources and sinks, pressure series, wind and atmosphere, heat
// exchange, waves, vegetation and velocity data assimilation.
#pragma once

namespace tamo {

// Concentration, behaving-tracer and bank-erosion series at the half-step
// time of the pass (half a step back in a two-level pass, ISTL = 2; one
// step back in a three-level one, ISTL = 3): CSERT, SFBSERT, BESERT,
// BESERT2; "CDIAG.OUT" at the first step when IQSRCOPT > 0.
void CSERTUPD(int ISTL);
// Vegetation series at the step end; refreshes the vegetation classes
// bound to a series. ISTL is not used (the time is the step end).
void CALVEGTS(int ISTL);
// Volume sources and sinks of the pass (point sources, groundwater,
// control structures, withdrawal-return pairs, rain and evaporation) into
// QSUM, QSUME, with QSERT, QCTL, GWSERT, QGWL, QWRSERT, CQWRSERT, EVAPFLX;
// "QDIAG.OUT"/"QDIAG1.OUT" on request.
void CALQSRC(int ISTL);
// True when the water of hydraulic structure n leaves the model: it names
// no downstream cell, or it is rated by the upstream depth alone (kind -1).
// The transport and the balance send the structure's mass where CALQSRC
// sends its water.
bool structure_leaves_model(int n);
// Open-boundary pressure series at the step end into PSERT, PSERT2. ISTL
// is not used.
void CALPRSER(int ISTL);
// Atmospheric, wind and ice-cover series at the step end and the kinematic
// surface stresses TAUSX, TAUSY on the grid axes; the call at N = -1
// prepares the stress coefficients and writes "WINDSHELT.OUT".
void CALTSWIND();
// Heat exchange of the water column with the atmosphere and the bed,
// applied to TEM by the transport step.
void CALHTEX(int ISTL);
// One implicit conduction step of the bed temperatures TEMBL coupled to the
// bottom water layer; rewrites "TEMBINIT.OUT". Called by CALHTEX.
void CALHTBED(int ISTL);
// The same on generalized vertical layers: CALHTEXGVC over each cell's
// stretched active layers, CALHTBEDGVC under its bottom active layer.
void CALHTEXGVC(int ISTL);
void CALHTBEDGVC(int ISTL);
// Velocity data assimilation: phase 1 before the external solve, phase 2
// after the velocities.
void UVDASSIM(int ISTL, int phase);
// Wave fields and wave boundary layer from "WAVEBL.INP" (wave option 1) and
// from "WAVE.INP" (wave option 2).
void WAVEBL();
void WAVEFLD();

// Drag coefficient of the surface wind stress at wind speed W (m/s), as
// CALTSWIND uses it.
float wind_drag_coefficient(float W);

}  // namespace tamo
