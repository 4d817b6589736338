// Forcing inputs of the control file: harmonic constituents and the
// harmonic forcing of the prescribed-elevation open boundaries, the
// data-assimilation points, point sources and sinks, jet and plume
// discharges, hydraulic control structures and withdrawal-return pairs.
//
// Every table is sized from the counts that the control file gives (at
// least one slot, so that entry 1 always exists). Cell columns, rows and
// layer numbers are kept as read; the set-up turns them into cell indices.
// Per-constituent columns hold constituents 1..NCMAX (constituents.hpp);
// the series tables NSERQS and NSERJP also have column 0, the flow series.
#pragma once

#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace tamo {

// ---- Harmonic constituents (cards 14 and 15) -------------------------------
inline int NTIDCON = 0;  // number of harmonic constituents
// Symbol (5 characters) of constituent M = 1..NTIDCON; entry 0 is unused.
extern std::vector<std::string> TCSYMBOL;
extern RArr1 TCPERIOD;  // period of constituent M (s)

// ---- Prescribed-elevation open boundaries (cards 16 to 21) -----------------
inline int NELS = 0, NELW = 0, NELE = 0, NELN = 0;  // entries on the south, west, east, north side
inline int NHBSER = 0;  // harmonic boundary descriptions of card 17 (held for card 17)
inline int IHBOPT = 0;  // 0 one description per entry; 1 linear, 2 quadratic interpolation along the boundary
inline float SURFINIT = 0.0f;  // initial water-surface elevation (m)

// Harmonic descriptions, per description S = 1..NHBSER and constituent M.
extern RArr2 AMPHB;   // amplitude of the surface elevation (m), as last read
extern RArr2 PHSHB;   // phase lag (s) against TCPERIOD(M), as last read
extern RArr2 COSHB, SINHB;    // A cos W and A sin W of the first row, W = 2 PI P / TCPERIOD
extern RArr2 COSHB2, SINHB2;  // second row minus first row
extern RArr2 COSHB3, SINHB3;  // middle row minus first row (0 without one)
extern RArr2 XMIDHB;          // position of the middle row along the boundary, 0..1

// Entries per side (S south, W west, E east, N north), entry n = 1..NELx:
// column and row of the cell, flag (1 or less also closes the faces of the
// interior neighbour, 2 keeps them), harmonic description, pressure series
// of "PSER.INP" (NPSOBx; 0 none) and the second one of the interpolating
// layouts (NPSOBx2), position along the boundary (0..1, interpolating
// layouts), and the cosine and sine coefficients of constituent M times G
// (PCOSx(n, M), PSINx(n, M); m2/s2).
extern IArr1 NPSOBS, NPSOBS2, NPSOBW, NPSOBW2, NPSOBE, NPSOBE2, NPSOBN, NPSOBN2;
extern IArr1 ICOLELS, JROWELS, IELS, NSERELS;
extern RArr1 RWELS;
extern RArr2 PCOSS, PSINS;
extern IArr1 ICOLELW, JROWELW, IELW, NSERELW;
extern RArr1 RWELW;
extern RArr2 PCOSW, PSINW;
extern IArr1 ICOLELE, JROWELE, IELE, NSERELE;
extern RArr1 RWELE;
extern RArr2 PCOSE, PSINE;
extern IArr1 ICOLELN, JROWELN, IELN, NSERELN;
extern RArr1 RWELN;
extern RArr2 PCOSN, PSINN;
// Cells of the entries, n = 1..NELx, looked up by the face set-up.
extern IArr1 LELS, LELW, LELE, LELN;

// ---- Data assimilation (cards 211 to 213) ----------------------------------
inline int IWLDASW = 0;  // positive: water-level assimilation on
inline int NWLDA = 0;    // water-level assimilation points
inline int IUVDASW = 0;  // positive: velocity assimilation on
inline int NUVDA = 0;    // velocity assimilation points (card 213 rows or "UVDAMAP.INP" records)
// Water-level points n = 1..NWLDA: cell column and row, elevation series, strength of the pull.
extern IArr1 ICWLDA, JRWLDA, NSWLDA;
extern RArr1 FWLDA;
// Velocity points n = 1..NUVDA: cell column and row, observed-velocity
// series, and the per-point settings of the assimilation routine.
extern IArr1 IUVDA, JUVDA, IUVDASER, KUVDA1, KUVDA2;
extern RArr1 UVDAP1, UVDAP2, UVDAP3;
// Water-level correction flows of the assimilation, (L, K) per cell and
// layer (m3/s); added to the volume sources when IWLDASW > 0. Zero until the
// assimilation forms them.
extern RArr2 QSUMDA;

// Implicit relaxation terms of the velocity assimilation at the U and V
// faces (dimensionless, 0 where there is none).
extern RArr1 UVDAIMPU, UVDAIMPV;
// Observed velocities of the pass on the grid axes, (n, K) per point and
// layer (m/s); -99999.9 where a component is missing. Formed before the
// free-surface solve and read after the layer velocities of the same pass.
extern RArr2 UVDATX, UVDATY;
extern IArr1 UVDANU, UVDANV;  // (L) observations touching the U and V face of the pass

// ---- Counts of sources and transfers (card 23) -----------------------------
inline int NQSIJ = 0;     // point sources and sinks
inline int NQJPIJ = 0;    // jet and plume discharges
inline int NQCTL = 0;     // hydraulic control structures
inline int NQWR = 0;      // withdrawal-return pairs
inline int IQSRCOPT = 0;  // option of the source routine and of the concentration-series update

// ---- Point sources and sinks (cards 24 to 26), source n = 1..NQSIJ ---------
extern IArr1 IQSIJ, JQSIJ;  // column and row of the source cell
extern RArr2 QSS;           // QSS(K, n): constant flow in layer K (m3/s), flow x DZC(K)
extern IArr1 IQSWOPT;       // width option: how the flow is scaled to the cell
extern IArr2 NSERQS;        // NSERQS(n, NC): flow series (NC = 0) and concentration series; 0 none
extern RArr1 QSSERFAC;      // factor on the flow series
extern RArr3 CQS;           // CQS(K, n, NC): concentration of the inflowing water
extern IArr1 LQS;           // source cell, looked up by the face set-up
extern RArr1 QSWFAC;        // width factor of the source flow (from IQSWOPT)

// ---- Jet and plume discharges (cards 27 to 31), jet n = 1..NQJPIJ ----------
extern IArr1 JPTYPE;        // 1 source jet, 2 withdrawal-return jet, other values no flow
extern IArr1 IQJPIJ, JQJPIJ;  // column and row of the jet cell
extern IArr1 KQJP;          // layer of the discharge when there is no plume to follow
extern IArr1 JPNPORT;       // number of identical ports
extern RArr1 JPZPORT;       // elevation of the ports (m)
extern RArr1 JPVANG;        // vertical angle of the discharge (degrees)
extern RArr1 JPHANG;        // horizontal angle of the discharge (degrees)
extern RArr1 JPDIAM;        // port diameter (m)
extern RArr1 JPFRFAC;       // factor on the densimetric Froude number of the entrainment
extern RArr1 JPTOL;         // relative tolerance of the entrainment iteration
extern IArr1 JPMAXEL;       // largest number of plume elements
extern IArr1 JPMAXIT;       // largest number of entrainment iterations per element
extern IArr1 JPENTOPT;      // 0 larger of the two entrainment parts, otherwise their sum
extern IArr1 JPPENOPT;      // end of the plume: 1 centreline, 2 boundary reaches surface or bed
extern IArr1 JPUPDPER;      // time steps between jet updates (jet 1's value for all)
extern IArr1 JPOUTOPT;      // output option of the jet model
extern IArr1 JPNOUTLV;      // output levels: records every HP/(JPNOUTLV - 2) of rise above the port
extern IArr1 JPLOGOPT;      // 1: iteration log of every hundredth element
extern IArr1 JPWCOL, JPWROW, JPWLAY;  // withdrawal cell column, row and layer (withdrawal-return jets)
extern RArr1 JPQCON;        // constant flow per port of a source jet (m3/s)
extern RArr1 JPWQCON;       // constant flow per port of a withdrawal-return jet (m3/s)
extern IArr1 JPWRSER;       // withdrawal-return series of a withdrawal-return jet
extern IArr2 NSERJP;        // NSERJP(n, NC): flow series (NC = 0) and concentration series
extern IArr1 JPUPDCNT;      // update counter of the jet model
extern RArr3 JPCQ;          // JPCQ(K, n, NC): concentration of a source jet's constant flow
extern RArr2 JPCRISE;       // JPCRISE(n, NC): rise over the withdrawn water (other kinds)

// ---- Hydraulic control structures (card 32), structure n = 1..NQCTL --------
extern IArr1 ICTLUP, JCTLUP;  // column and row of the upstream cell
extern IArr1 ICTLDN, JCTLDN;  // column and row of the downstream cell; both 0: none
extern IArr1 ICTLKIND;        // kind of the structure
extern IArr1 NCTLTAB;         // rating table of "QCTL.INP"
extern IArr1 ICTLWOPT;        // width option
extern RArr2 QCTL;            // QCTL(K, n): current flow in layer K (m3/s)
extern RArr2 QCTLREL;         // QCTLREL(K, n): relaxed flow (m3/s)
extern RArr1 QCTLWFAC;        // width factor of the structure flow (from ICTLWOPT)

// ---- Withdrawal-return pairs (cards 33 to 35), pair n = 1..NQWR ------------
extern IArr1 IWRUP, JWRUP, KWRUP;  // column, row and layer of the withdrawal
extern IArr1 IWRDN, JWRDN, KWRDN;  // column, row and layer of the return
extern RArr1 QWR;                  // constant flow (m3/s)
extern IArr1 NSERWR;               // withdrawal-return series
extern IArr1 IWRMOMU, IWRMOMD;     // face of the momentum flux at withdrawal and return: 1 W, 2 S, 3 E, 4 N
extern RArr1 WRMOMFU, WRMOMFD;     // divisors of the momentum fluxes
extern RArr1 WRANGD;               // angle of the returned water (degrees; 90 vertical)
extern RArr2 CQWR;                 // CQWR(n, NC): concentration rise of the returned water
// ---- Volume sources of the step, summed by the source routine ------------
extern RArr1 QSUME;  // total volume source of the cell (m3/s)
extern RArr2 QSUM;   // QSUM(L, K): volume source of the layer (m3/s)

// ---- Wave and combined wave-current stresses, per cell, in the units of QQ
extern RArr1 WVTAUB;  // wave bottom stress
extern RArr1 WVTAUS;  // wave skin stress
extern RArr1 WVTAUT;  // wave stress with ripple form drag
extern RArr1 TAUCWS;  // combined current and wave skin stress
extern RArr1 TAUCWT;  // combined current and total wave stress

// Groundwater inflow of the pass, formed by CALQSRC.
extern RArr1 QGWL;  // (L) groundwater inflow of the cell (m3/s); not part of QSUM
// ---- Results of the jet and plume model, jet n = 1..NQJPIJ -------------------
extern IArr1 KEFFJP;  // layer in which the plume's flow is released
extern RArr2 QJPENT;  // (K, n) ambient flow entrained per port in layer K (m3/s)
extern RArr1 QJPENTT; // (n) ambient flow entrained per port over all layers (m3/s)

// ---- Wave field with dissipation (wave option 2 or more) --------------------
// Zero until the wave-field routine fills them.
extern RArr2 WVDISS;            // (L, K) wave energy dissipation of layer K (m3/s3 per unit depth)
extern RArr1 WVDSFDN, WVDSFUP;  // (K) weights of layer K and of layer K+1 in the source of interface K
inline int NWVRAMP = 0;         // steps of the start-up ramp of the wave forcing
extern RArr2 WVFX, WVFY;         // (L, K) wave forcing of layer K at the U and V faces (m4/s2)

// ---- Wave controls, from "WAVEBL.INP" (wave option 1) or "WAVE.INP" (2) ---
inline int WVINITF = 0;     // 1 once the first wave call has read its files
inline int WVOUTINIT = 0;   // 1 while the wave output files are still to be started
inline int WVUPDCNT = 0;    // calls since the last wave update or computation pass
inline int WVUPDINT = 0;    // calls from one wave update or computation pass to the next
inline int NWV = 0;         // records in each block of "WAVE.INP"; cells of "WAVEBL.INP"
inline int IWCBLOPT = 0;    // positive: wave-current boundary layer in the bottom drag
inline int NWVDIAG = 0;     // step of the bottom drag's wave-current diagnostic "CDDIAG.OUT"
inline int IWVRSDIR = 0;    // multiplier of the directional radiation-stress forcing
inline int IWVRSPRS = 0;    // multiplier of the wave-pressure forcing
inline int IWVDRIFT = 0;    // positive: wave drift transports join the advecting flows
inline int NWVFILE = 1;     // number of the current wave-field file "WVnnn.INP"
inline float WVPRD = 0.0f;     // wave period of the stationary field (s)
inline float WVOMEGA = 0.0f;   // its angular frequency 2 PI / WVPRD (rad/s)
inline float WVDISFAC = 0.0f;  // share of the wave dissipation passed to the turbulence
inline float WVHDFAC1 = 0.0f, WVHDFAC2 = 0.0f;  // wave coefficients of the horizontal viscosity

// ---- Wave fields, per cell L = 1..LC ---------------------------------------
extern RArr1 WVDEPTH;   // depth of the wave relations at the cell centre (m)
extern RArr1 WVDEPTHC;  // the same at the corner shared by the U and V faces (m)
extern RArr1 WVDEPTHU, WVDEPTHV;  // the same at the U and V faces (m)
extern RArr1 WVENRGY;   // wave energy per unit area over water density (m3/s2)
extern RArr1 WVUFC1, WVUFC2, WVVFC1, WVVFC2;  // direction pairs at the U and V faces
extern RArr1 WVHGT;     // wave height (m)
extern RArr1 WVFREQ;    // angular frequency of the wave-field files (rad/s)
extern RArr1 WVKH, WVKHC, WVKHU, WVKHV;  // wave number times depth: centre, corner, U and V face
extern RArr1 WVUB2;     // square of the near-bed orbital velocity amplitude (m2/s2)
// Depth-integrated radiation stresses (m3/s2) and dissipation ((m/s)3) as
// read; their layer shares are WVSXX, WVSYY, WVSXY and WVDISS.
extern RArr1 WVSXXE, WVSYYE, WVSXYE, WVDISSE;
// ---- Wave fields, per cell and layer (L, K) ---------------------------------
extern RArr2 WVSXX, WVSYY;  // directional normal radiation stresses of the layer (m3/s2)
extern RArr2 WVSXY;         // shear radiation stress of the layer, at the corner (m3/s2)
extern RArr2 WVSPR;         // wave-pressure part of the normal radiation stresses (m3/s2)
// Wave drift transports of the layer at the U and V faces and through the
// interfaces; declared for the advecting fields, zero in this build.
extern RArr2 UVPOT, VVPOT, WVPOT;
// Linear dispersion table, entries 0..1000: k h ascending and k h tanh(k h),
// the dimensionless omega^2 h / g.
extern RArr1 KHTAB, OMTAB;

}  // namespace tamo
