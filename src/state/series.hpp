// Forcing series: the numbers of series of every kind that the control file
// announces, and the series tables read from the series files.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Series counts from the control file "TAMO.INP".
inline int NWSER = 0;    // wind series of "WSER.INP" (card 14)
inline int NASER = 0;    // atmospheric series of "ASER.INP" (card 14)
inline int NPSER = 0;    // open-boundary elevation series of "PSER.INP" (card 16)
inline int NUVSER = 0;   // observed-velocity series of "UVSER.INP"; 0 uses "UVDAMAP.INP" (card 211)
inline int NTOXSER = 0;  // concentration series of every toxic (card 22)
inline int NSEDSER = 0;  // concentration series of every cohesive class (card 22)
inline int NSNDSER = 0;  // concentration series of every sand class (card 22)
inline int NQSER = 0;    // flow series of "QSER.INP" (card 23)
inline int NQCTLTAB = 0; // control-structure rating tables of "QCTL.INP" (card 23)
inline int NQWRSER = 0;  // withdrawal-return series of "QWRS.INP" (card 23)

// Number of concentration series of constituent NC = 1..NCMAX (card 22).
extern IArr1 NCSER;

// File form of the class-kind concentration series (card 22), held for the
// series reader: 0 one file for all classes of the kind, 1 one file per
// class, other values none.
inline int ITXSERF = 0;  // toxics: "TXSER.INP" or the per-class files
inline int ISDSERF = 0;  // cohesive and sand classes: "SDSER.INP", "SNSER.INP" or per class

// Interpolation cursor of observed-velocity series s = 1..NUVSER.
extern IArr1 UVSPTR;

// Switch of the field angles of the behaving tracer, item 7 of the first
// record of "SFBSER.INP": positive reads "FLDANG.INP".
inline int SFBPAR6 = 0;

// ============================================================================
// Series tables, filled once by the series readers of the satellite stage.
//
// Every table of a kind holds, per series NS = 1..count: the point count
// (...NPT), the time factor (...TFAC, seconds per time unit of the series),
// the time offset (...TADD, series units, already added to every time), the
// forward-only interpolation cursor (...PTR, 1 before the run) and the
// time column (...TIME(M, NS), M = 1..point count). Value columns carry the
// read-time adjustments of their file. Tables are sized from the files
// read: the point extent is the longest series of the kind (at least 2, so
// that the upper point of a bracket always exists), the series extent the
// count of the kind (at least 1); slots past a series' own points hold 0.
// Current values (...T) are written by the forcing routines; slot 0 stands
// for "no series" and stays 0.
// ============================================================================

// ---- Open-boundary elevation series, "PSER.INP" (NS = 1..NPSER) -----------
extern IArr1 PSERNPT;
extern RArr1 PSERTFAC, PSERTADD;
extern IArr1 PSERPTR;
extern RArr2 PSERTIME;          // (M, NS) series time units
extern RArr2 PSERVAL, PSERVAL2; // (M, NS) G x adjusted elevation of the first / second column (m2/s2); second 0 for a one-column series
extern RArr1 PSEROFF, PSEROFF2; // (0..NPSER) G x constant offset of the first / second column (m2/s2)
extern RArr1 PSERT, PSERT2;     // (0..NPSER) current values (m2/s2)

// ---- Volume-flow series per layer, "QSER.INP" (NS = 1..NQSER) -------------
extern IArr1 QSERNPT;           // stored positive (a negative count asks for smoothing)
extern RArr1 QSERTFAC, QSERTADD;
extern IArr1 QSERPTR;
extern RArr2 QSERTIME;          // (M, NS)
extern RArr3 QSERVAL;           // (M, K, NS) flow in layer K (m3/s)
extern RArr2 QSERT;             // (K, 0..NQSER) current flow (m3/s)

// ---- Withdrawal-return series, "QWRS.INP" (NS = 1..NQWRSER) ---------------
extern IArr1 QWRSNPT;
extern RArr1 QWRSTFAC, QWRSTADD;
extern IArr1 QWRSPTR;
extern RArr2 QWRSTIME;          // (M, NS)
extern RArr2 QWRSVAL;           // (M, NS) flow of the pair (m3/s)
extern RArr3 QWRSCONC;          // (M, NS, NC) concentration rise of the returned water, as read; 0 for a flow-only series
extern RArr1 QWRSERT;           // (0..NQWRSER) current flow (m3/s)
extern RArr2 CQWRSERT;          // (0..NQWRSER, NC) current concentration rise

// ---- Groundwater series, "GWSER.INP" (NS = 1..NGWSER) ---------------------
inline int NGWSER = 0;          // number of groundwater series, from the file itself
extern IArr1 GWSNPT;
extern RArr1 GWSTFAC, GWSTADD;
extern IArr1 GWSPTR;
extern RArr2 GWSTIME;           // (M, NS)
extern RArr2 GWSVAL;            // (M, NS) groundwater flow, adjusted
extern RArr3 GWSCONC;           // (M, NC, NS) concentration of constituent NC, as read
extern RArr1 GWSERT;            // (0..NGWSER) current flow

// ---- Concentration series, per constituent NC = 1..NCMAX ------------------
// NS = 1..NCSER(NC); files "SSER.INP", "TSER.INP", "DSER.INP", "SFSER.INP",
// "SDSER.INP", "SNSER.INP", "TXSER.INP" or the per-class files.
extern IArr2 MCSER;             // (NS, NC) point count
extern RArr2 CSERTFAC, CSERTADD;  // (NS, NC)
extern IArr2 CSERPTR;           // (NS, NC)
extern RArr3 CSERTIME;          // (M, NS, NC)
extern RArr4 CSERVAL;           // (M, K, NS, NC) concentration in layer K, adjusted
extern RArr3 CSERT;             // (K, 0..max NCSER, NC) current concentration

// ---- Control-structure rating tables, "QCTL.INP" (NS = 1..NQCTLTAB) -------
extern IArr1 MQCTL;             // heads per axis
extern RArr1 HUPADD, HUPFAC;    // offset of the upstream water-surface elevation (m) and factor of the upstream head
extern RArr1 HDWADD, HDWFAC;    // the same for the downstream side
extern RArr1 QCTLRLX;           // relaxation coefficient of the table flow (positive: relaxed)
extern RArr2 HUPTAB;            // (MU, NS) upstream heads (m), as read
extern RArr2 HDWTAB;            // (MD, NS) downstream heads (m) of the two-dimensional tables, as read
extern FArray<float, 4> QCTLTAB;  // (MU, MD, K, NS) flow in layer K (m3/s), adjusted; MD = 1 for a one-dimensional table

// ---- Atmospheric series, "ASER.INP" (NS = 1..NASER) -----------------------
extern IArr1 ASERNPT;
extern RArr1 ASERTFAC, ASERTADD;
extern IArr1 ASERPTR;
extern IArr1 IASERRH;           // 0: column 3 is the wet-bulb temperature, otherwise relative humidity
extern RArr2 ASERTIME;          // (M, NS)
extern RArr2 ASERPATM;          // (M, NS) atmospheric pressure (mbar)
extern RArr2 ASERTAIR;          // (M, NS) dry-bulb air temperature (deg C)
extern RArr2 ASERTWET;          // (M, NS) wet-bulb temperature (deg C) or relative humidity
extern RArr2 ASERRAIN;          // (M, NS) rainfall, x RAINFAC
extern RArr2 ASEREVAP;          // (M, NS) evaporation, x EVAPFAC
extern RArr2 ASERSOLR;          // (M, NS) solar short-wave radiation, x SOLRFAC
extern RArr2 ASERCLD;           // (M, NS) cloud cover, x CLDFAC
// Heat-exchange parameters of the second record of each atmospheric series
// (the last series read wins).
inline int HTXOPT = 0;               // surface heat-exchange option
inline float WNDCOF1 = 0.0f, WNDCOF2 = 0.0f;  // coefficients of the wind routine
// Evaporation mode: the evaporation factor of the head of the last series;
// below 0 the evaporation is computed from wind and humidity.
inline float EVAPFAC = 0.0f;
inline float HTXCOF1 = 0.0f, HTXCOF2 = 0.0f, HTXCOF3 = 0.0f;  // coefficients of the surface heat exchange
inline float BEDHTX1 = 0.0f;         // bed heat exchange (surface heat-exchange and bed-temperature routines)
inline float BEDHTX2 = 0.0f, BEDHTX3 = 0.0f;  // coefficients of the bed-temperature routine
inline float TEMBINI = 0.0f;         // initial bed temperature (deg C); negative reads "TEMPBBOT.INP"
extern RArr2 TEMBL;              // (L, M) bed-temperature profile, bed thermal layer M (deg C); "TEMPB.INP"
extern RArr2 TEMBL1;             // (L, M) second copy of the bed-temperature profile, started with TEMBL (deg C)
extern RArr1 TEMB;               // (L) bed temperature (deg C), from TEMBINI or "TEMPBBOT.INP"
extern RArr2 ATMWT;             // (L, NS) weight of atmospheric series NS in cell L

// ---- Wind series, "WSER.INP" (NS = 1..NWSER), or the wind field of
// "WFSER.INP" held as series 1 when NWSER < 0 ---------------------------------
extern IArr1 WSERNPT;
extern RArr1 WSERTFAC, WSERTADD;
extern IArr1 WSERPTR;
extern IArr1 IWNDCNV;           // <= 1 speed and direction (1: direction turned from "from" to "toward"), 2 two components, > 2 as read
extern RArr2 WSERTIME;          // (M, NS)
extern RArr2 WSERSPD;           // (M, NS) wind speed (m/s) or first component
extern RArr2 WSERDIR;           // (M, NS) direction (degrees) or second component
inline int NWNDMAP = 0;         // wind-weight maps of "WNDMAP.INP"
extern RArr3 WNDWT;             // (L, NS, map) weight of wind series NS in cell L
extern RArr1 WMAPTBEG, WMAPTEND;  // (map) period in which the map applies
// Wind field of "WFSER.INP".
inline int NWFLOC = 0;          // field locations
inline int NWFLD = 0;           // value columns per point
extern RArr2 WFSERVAL;          // (M, column) values x VALFAC
extern RArr1 WFLOCX, WFLOCY;    // (location) adjusted coordinates
inline float WFXFAC = 0.0f, WFXADD = 0.0f, WFYFAC = 0.0f, WFYADD = 0.0f;

// ---- Ice series, "ICECOVER.INP" (NS = 1..NISER) ---------------------------
extern IArr1 ISERNPT;
extern RArr1 ISERTFAC, ISERTADD;
extern IArr1 ISERPTR;
extern RArr2 ISERTIME;          // (M, NS)
extern RArr2 ISERVAL1, ISERVAL2;  // (M, NS) first column x ICEFAC1, second x ICEFAC2
extern RArr1 ICESERT, ICESERT2; // (0..NISER) current values of the two columns
extern RArr2 ICEWT;             // (L, NS) weight of ice series NS in cell L

// ---- Per-cell surface forcing, filled each step by the atmosphere, wind
// and ice routines; started by the reader (cells L = 1..LC) ---------------
extern RArr1 ATMPRES;           // atmospheric pressure (mbar), starts at 1000
extern RArr1 AIRTEM;            // air temperature (deg C)
extern RArr1 RAINFLX, EVAPFLX;  // rain and evaporation rates (m/s)
extern RArr1 SOLRAD;            // solar short-wave radiation (W/m2)
extern RArr1 VAPSAT, RELHUM, VAPRES;  // saturation vapour pressure (mbar), relative humidity, vapour pressure (mbar)
extern RArr1 CLOUDCOV;          // cloud cover (fraction)
extern RArr1 CEVAP, CSENS;      // latent and sensible heat transfer coefficients
extern RArr1 WINDSPD;           // wind speed (m/s)
extern RArr1 TAUSX, TAUSY;      // surface wind stress over water density on the grid axes (m2/s2)
extern RArr1 ICECOVF;           // ice cover (0 open water, 1 ice)
extern RArr1 WINDVX, WINDVY;    // wind components (m/s): east and north, or those of the wind field
// East-north to grid-axis coefficients of the wind stress, formed at the
// set-up call: x = WSTRXX e + WSTRXY n, y = WSTRYX e + WSTRYY n; -1000 in
// WSTRYX marks a cell that takes wind along x only, in WSTRXY along y only.
extern RArr1 WSTRXX, WSTRXY, WSTRYX, WSTRYY;
extern RArr2 WKERN;             // (L, k) weight of wind-field kernel k = 1..8 in cell L

// ---- Behaving-tracer behaviour table, "SFBSER.INP" ------------------------
inline int SFBNROW = 0;         // rows (points)
inline float SFBPAR1 = 0.0f;    // seconds per time unit of the table
inline float SFBPAR2 = 0.0f, SFBPAR3 = 0.0f, SFBPAR4 = 0.0f;  // unused value; start and end of the daily window (fractions of a day)
inline int SFBPAR5 = 0;         // window switch
inline float SFBPAR7 = 0.0f;    // fraction of the tracer that a withdrawal-return pair returns
extern RArr2 SFBTAB;            // (row, 1..8) time, then the seven behaviour values, as read
inline int SFBPTR = 1;          // cursor of the table
extern RArr1 SFBSERT;           // (1..7) current behaviour values

// ---- Vegetation classes, "VEGE.INP" (M = 1..NVEGCLS) ----------------------
inline int NVEGCLS = 0;         // vegetation classes
inline int IVEGWAV = 0;         // switch of the wave boundary-layer routine
inline int NVEGSER = 0;         // vegetation series of "VEGSER.INP"
inline float VEGSCL = 0.0f;     // scale of the vegetation resistance (bottom-stress routines)
extern IArr1 VEGNSER;           // series that drives the class, 0 for a constant class
extern RArr1 VEGDEN, VEGDIA, VEGHT;  // stem density, stem diameter, height (series columns 1, 2, 3)
extern RArr1 VEGFAC1, VEGFAC2, VEGFAC3, VEGFAC4;  // class coefficients, as read
extern RArr1 VEGAREA;           // VEGDIA x VEGDEN
extern RArr1 VEGPORA, VEGPORB;  // 1 - VEGFAC2 x VEGDIA^2 x VEGDEN
extern RArr1 VEGPORC;           // 1 - VEGFAC1 x VEGDIA^2 x VEGDEN
// Vegetation series, "VEGSER.INP" (NS = 1..NVEGSER), values as read.
extern IArr1 VSERNPT;
extern RArr1 VSERTFAC, VSERTADD;
extern IArr1 VSERPTR;
extern RArr2 VSERTIME;          // (M, NS)
extern RArr2 VSERVAL1, VSERVAL2, VSERVAL3;  // (M, NS) density, diameter, height
extern RArr1 VEGSERT1, VEGSERT2, VEGSERT3;  // (0..NVEGSER) current values

// ---- Bank erosion, "BEMAP.INP" and "BESER.INP" ----------------------------
inline int NBEPAIR = 0;         // bank and channel cell pairs
inline int NBESER = 0;          // bank-erosion series
extern IArr1 IBEBANK, JBEBANK;  // (pair) column and row of the bank cell
extern IArr1 IBECHAN, JBECHAN;  // (pair) column and row of the channel cell
extern IArr1 NBESERP;           // (pair) series of the pair
extern RArr1 BESPLIT;           // (pair) factor on the series' erosion rate
extern IArr1 BESNPT;
extern RArr1 BESTFAC, BESTADD;
extern IArr1 BESPTR;
extern RArr2 BESTIME;           // (M, NS)
extern RArr2 BESERVAL1;         // (M, NS) first value, adjusted
extern RArr2 BESERVAL2;         // (M, NS) second value, as read
extern RArr1 BESERT, BESERT2;   // (0..NBESER) current values

// ---- Particle mixing of the toxics, "PARTMIX.INP" and "PMXMAP.INP" --------
inline int NPMXZ = 0;           // zones
inline int NPMXPT = 0;          // points per zone
extern RArr2 PMXDEP;            // (point, zone) depth below the bed surface (m), as read
extern RArr2 PMXCOEF;           // (point, zone) mixing coefficient x PMXFAC
extern IArr1 LPMXZ;             // (L) zone of the cell

// ---- Observed velocities, "UVSER.INP" (NS = 1..NUVSER) --------------------
extern IArr1 UVSNPT;
extern RArr1 UVSTFAC, UVSTADD;
extern RArr2 UVSTIME;           // (M, NS)
extern RArr3 UVSERU, UVSERV;    // (M, K, NS) observed components (m/s), adjusted; -99999.9 where a layer has no observation
// Target velocities of the assimilation points of "UVDAMAP.INP", the same
// in every layer (point n = 1..NUVDA, layer K).
extern RArr2 UVDAU, UVDAV;
// Current observed east and north velocities, (K, 0..NUVSER) (m/s); series
// 0 reads 0, -998 or less is missing.
extern RArr2 UVSERT, VVSERT;


}  // namespace tamo
