// External forcing at model time: boundary and concentration series,
// volume sources and sinks, pressure series, wind and atmosphere, heat
// exchange, waves, vegetation and velocity data assimilation.
#pragma once

namespace tamo {

// Concentration series interpolated to the time of the pass into CSERT
// (half a step back in a two-level pass, one step back in a three-level one).
void CSERTUPD(int ISTL);
// Vegetation series interpolated to the time of the pass; refreshes the
// vegetation classes bound to a series.
void CALVEGTS(int ISTL);
// Volume sources and sinks of the pass (point sources, control structures,
// withdrawal-return pairs) into the per-cell and per-layer source fields.
void CALQSRC(int ISTL);
// Open-boundary pressure series interpolated to the time of the pass into
// PSERT, PSERT2.
void CALPRSER(int ISTL);
// Atmospheric and wind series at the time of the pass and the kinematic
// surface stresses TAUSX, TAUSY at the U and V faces; the call at N = -1
// prepares the wind fields.
void CALTSWIND();
// Heat exchange of the water column with the atmosphere and the bed,
// applied to TEM by the transport step.
void CALHTEX(int ISTL);
// Velocity data assimilation: phase 1 before the external solve, phase 2
// after the velocities.
void UVDASSIM(int ISTL, int phase);
// Wave fields and wave boundary layer from "WAVEBL.INP" (wave option 1) and
// from "WAVE.INP" (wave option 2).
void WAVEBL();
void WAVEFLD();

}  // namespace tamo
