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
// Where a pass's new surface stress goes besides TAUSX, TAUSY: the shear
// right-hand sides of the top interior interface (cells 2..LA from
// shear_u[0], shear_v[0]) lose c times the new stress.
struct SurfaceStressUse {
  float* shear_u;
  float* shear_v;
  float c;
};
// CALTSWIND of a pass: the stress it replaces kept in TAUSX1, TAUSY1 and
// the new one taken into the shear right-hand sides, each cell's in the
// team's sweep that writes its stress first or last (in a sweep of their
// own where no sweep writes the stress), so that the stress fields are
// swept once rather than three times.
void surface_stress_for_pass(const SurfaceStressUse& use);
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
// Wave boundary layer of wave option 1: the header of "WAVEBL.INP", the
// wave heights, directions and frequencies of "WV001.INP" and, every
// WVUPDINT calls, of the next "WVnnn.INP"; then WVKH, WVUB2, WVTAUB and the
// wave roughness ZROUGHEFF, with "WAVEBL.DIA" (and "WVTAB.OUT" at the
// first call). Reads HSTATIC, ZROUGH, QQ(L,0), IVEGTYP, IVEGWAV, SED.
void WAVEBL();
// Stationary wave field of wave option 2 from "WAVE.INP" (first call),
// then every WVUPDINT calls a pass: k h, the layer shares of the radiation
// stresses and of the dissipation WVDISS, the wave pressure WVSPR, the
// bottom stresses WVTAUB, WVTAUS, the roughness ZROUGHEFF, the face forcing
// WVFX, WVFY; ends with WVSTRESS. A restarted run reads "WVQWCP.INP" once.
void WAVEFLD();
// One computation pass of WAVEFLD on the wave field read, without its
// output: k h at centres, corners and faces, the layer shares, the bottom
// stresses and roughness, and the face forcing WVFX, WVFY.
void wave_field_pass();
// Radiation stresses, dissipation and forcing of the surface and bottom
// layers to "WVRXXH.OUT", "WVRYYH.OUT", "WVRXYH.OUT", "WVDISP.OUT" and the
// column files of the latest pass.
void WVSTRESS();
// k h of the dimensionless x = omega^2 h / g: sqrt(x) up to 0.02, x from
// 10 on, the dispersion table in between; outside the table the run stops.
float WVTABKH(float x);
// Start-up ramp of the wave forcing at step N: 0.5 - 0.5 cos(PI N / NWVRAMP)
// before step NWVRAMP, 1 from then on.
float wave_ramp();
// The dispersion table KHTAB, OMTAB reaching omega^2 h / g = target.
void build_dispersion_table(float target);

// Drag coefficient of the surface wind stress at wind speed W (m/s), as
// CALTSWIND uses it.
float wind_drag_coefficient(float W);

}  // namespace tamo
