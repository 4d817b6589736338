// Output control: the switches, periods and tables of every output family
// (cards 67 to 90 of "TAMO.INP"), the counters, next-write steps and
// first-write flags that the main program and the drivers keep for them, the
// time-series cell list, and the tables of the tidal amplitude analysis.
//
// The card readers fill the controls; the derived run constants set the
// triggers (next-write steps, first-write flags); the drivers compare them
// with the step number and call the writers, which clear the flags.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace tamo {

// ---------------------------------------------------------------------------
// Drifters and Lagrangian residual particles (card 67), drifter start
// positions (card 68).
inline int IDRIFT = 0;     // 1: drifters tracked every step from step NDRIFTBEG on
inline int NDRIFT = 0;     // number of drifters (rows of card 68)
inline int NDRIFTBEG = 0;  // first step of drifter tracking
inline int NDRIFOUT = 0;   // steps between two writes of "DRIFTER.OUT"
inline int ILRPD = 0;      // residual particles: 0 none, 1-2 residual drifters, >=3 particle tracking
inline int ILRPDMIN = 0;   // release region: first and last grid column,
inline int ILRPDMAX = 0;
inline int JLRPDMIN = 0;   // first and last grid row
inline int JLRPDMAX = 0;
inline int NLRPDREL = 0;   // particle releases per reference period
inline int ILMVOUT = 0;    // columns of "LMVVECH.OUT": 1 all, 2 red cells, 3 black cells, else none
extern RArr1 XDRIFT;       // drifter start position, grid-column units (per drifter)
extern RArr1 YDRIFT;       // grid-row units
extern RArr1 ZDRIFT;       // layer units: 0.5 the bed, KC + 0.5 the surface

// Linear map from grid column and row to the longitude-like and
// latitude-like coordinates (card 69): degrees of the grid origin, minutes
// per column (row), offset in minutes.
inline float CDLON1 = 0, CDLON2 = 0, CDLON3 = 0;
inline float CDLAT1 = 0, CDLAT2 = 0, CDLAT3 = 0;

// ---------------------------------------------------------------------------
// Field dumps (card 70).
inline int IDUMP = 0;        // 0 none; 1 scaled text, 2 scaled binary, 3 float text, 4 float binary
inline int IDUMPAPP = 0;     // 0: the first dump starts the files afresh; else append
inline int NDUMPP = 0;       // dump period in time steps
inline float TDUMPBEG = 0;   // dump window, in the time unit of the run clock
inline float TDUMPEND = 0;
inline int IDUMPSEL = 0;     // >0: water-surface elevation
inline int IDUMPVEL = 0;     // >0: horizontal velocity
inline int IDUMPW = 0;       // >0: vertical velocity
inline int IDUMPCON = 0;     // >0: active constituent classes
inline int IDUMPWQ = 0;      // 1: water-quality variables
inline int IDUMPOFF = 0;     // offset added to every scaled value of the binary scaled form
inline int NDUMPC = 0;       // step counter of the dumps
inline int IDUMP1ST = 0;     // first-call flag of the dump writer

// Horizontal contour snapshots per constituent kind k = 1..7 (row k of the
// first card 71 drives kind k, class k of the class table: 1 salinity,
// 2 temperature, 3 dye, 4 behaving tracer, 5 toxics, 6 cohesive, 7 sand);
// slot 8 is the binary bed snapshot family.
inline IArr1 ICONHOUT(Dim(1, 8));   // option: 0 off, 1 from the start, 2 last reference period
inline IArr1 NCONHWPP(Dim(1, 8));   // writes per reference period
inline IArr1 IRCONH(Dim(1, 7));     // >0: residual contour file of the kind
inline IArr1 ICONHFMT(Dim(1, 7));   // file form; 3 also marks the kind for the bed family
inline IArr1 NCONHNXT(Dim(1, 8));   // next-write step
inline IArr1 ICONH1ST(Dim(1, 7));   // first-write flag
inline IArr1 IRCONH1ST(Dim(1, 7));  // first-write flag of the residual contours

// Bed output files (second card 71).
inline int IBEDOUT = 0;   // option (0 off, 1, 2)
inline int IBEDBIN = 0;   // 1: binary bed snapshots
inline int NBEDWPP = 0;   // writes per reference period
inline int IBED71D = 0;   // read and echoed only
inline int IBEDBDN = 0;   // >0: "BEDBDN.OUT"
inline int IBEDLAY = 0;   // >0: "BEDLAY.OUT"
inline int IBEDPOR = 0;   // >0: "BEDPOR.OUT"
inline int IBEDSED = 0;   // >0: "BEDSED.OUT"
inline int IBEDSND = 0;   // >0: "BEDSND.OUT"
inline int IBEDVDR = 0;   // >0: "BEDVDR.OUT"
inline int IBEDARD = 0;   // >0: "BEDARD.OUT"
inline int NBEDNXT = 0;   // next-write step
inline int IBED1ST = 0;   // first-write flag

// Food-chain output (third card 71; exposure depths from the fourth
// version-2 card).
inline int IFOODCH = 0;       // 1: read the food-chain zones; >0: food-chain output
inline int NFCZONE = 0;       // number of food-chain zones
inline float FCWORK = 0;      // read and echoed; later a working value of the output
inline float FCAVGPER = 0;    // averaging period (s of model time)
inline int IFC1ST = 0;        // first-call flag
inline float FCDEPTH1 = 0, FCDEPTH2 = 0, FCDEPTH3 = 0;  // exposure depths

// Surface-elevation contours (card 72).
inline int ISURFOUT = 0;   // option (0, 1, 2)
inline int NSURFWPP = 0;   // writes per reference period
inline int IRSURFOUT = 0;  // >0: residual surface output
inline int ISURFFMT = 0;   // <=2 text "SURFCON.OUT", 3 binary, larger none
inline int NSURFNXT = 0;   // next-write step
inline int ISURF1ST = 0;   // first-write flag
inline int IRSURF1ST = 0;  // first-write flag of the residual surface

// Horizontal velocity vectors (card 73).
inline int IVECHOUT = 0;   // option (0, 1, 2)
inline int NVECHWPP = 0;   // writes per reference period
inline int IRVECHOUT = 0;  // >0: residual vectors
inline int IVECHFMT = 0;   // <=2 text, 3 binary, larger none
inline int NVECHNXT = 0;   // next-write step
inline int IVECH1ST = 0;   // first-write flag
inline int IRVEC1ST = 0;   // first-write flag of the residual vectors

// ---------------------------------------------------------------------------
// Vertical-section contours (cards 74 to 76), per kind k = 1..7 (row k of
// card 74 drives kind k, class k of the class table: 1 salinity,
// 2 temperature, 3 dye, 4 behaving tracer, 5 toxics, 6 cohesive, 7 sand),
// and their sections s = 1..NCNVSEC with cells j = 1..NCNVCELL(s).
inline int NCNVSEC = 0;             // number of contour sections
inline IArr1 NCNVWPP(Dim(1, 7));    // writes per reference period
inline IArr1 ICNVOUT(Dim(1, 7));    // option (0, 1, 2)
inline IArr1 IRCNVOUT(Dim(1, 7));   // >0: residual section contours
inline IArr1 ICNVZREF(Dim(1, 7));   // surface level written: 1 the level, 0 its departure
inline RArr1 CNVZFAC(Dim(1, 7));    // 1 - ICNVZREF: weight of the static surface removed
inline IArr1 NCNVNXT(Dim(1, 7));    // next-write step
inline IArr1 ICNV1ST(Dim(1, 7));    // first-write flag
inline IArr1 IRCNV1ST(Dim(1, 7));   // first-write flag of the residual sections
extern IArr1 NCNVCELL;              // cells of each section
extern std::vector<std::string> CNVSECNM;  // section names, 20 characters
extern IArr2 ICNVSEC;               // grid column of cell j of section s
extern IArr2 JCNVSEC;               // grid row
// The further copies of the section names that the four section-contour
// writers keep.
extern std::array<std::vector<std::string>, 4> CNVSECNMW;

// Vertical-section velocities (cards 77 to 79).
inline int NVCNVSEC = 0;    // number of velocity sections
inline int NVCNVWPP = 0;    // writes per reference period
inline int IVCNVOUT = 0;    // option (0, 1, 2)
inline int IRVCNVOUT = 0;   // >0: residual section velocities
inline int NVCNVNXT = 0;    // next-write step
inline int IVCNV1ST = 0;    // first-write flag
inline int IRVCNV1ST = 0;   // first-write flag of the residual section velocities
extern IArr1 NVCNVCELL;     // cells of each velocity section
extern RArr1 VCNVANG;       // orientation of the section (degrees)
extern std::vector<std::string> VCNVSECNM;  // names, 20 characters
extern IArr2 IVCNVSEC;      // grid column of cell j of section s
extern IArr2 JVCNVSEC;      // grid row
extern std::array<std::vector<std::string>, 4> VCNVSECNMW;  // the writers' copies

// ---------------------------------------------------------------------------
// Three-dimensional output (cards 80 and 81).
inline int I3DOUT = 0;      // 1: instantaneous 3-D files in the last reference period
inline int IR3DOUT = 0;     // >0: residual 3-D files
inline int N3DWPP = 0;      // writes per reference period
inline int N3DLEV = 0;      // fixed-elevation level intervals of the output grid
inline int NGCELL = 0;      // records of the mapped output grid
inline int I3DWIN1 = 0, I3DWIN2 = 0;  // output window, first grid direction
inline int J3DWIN1 = 0, J3DWIN2 = 0;  // second grid direction
inline int I3DGRID = 0;     // 1: every field file of an event written as box slices of the window
                            // (on the mapped grid when ILXLY != 0 and NGCELL != 0)
inline float ELV3DMAX = 0;  // top elevation of the output grid (m)
inline float ELV3DMIN = 0;  // bottom elevation (m)
// Fixed-elevation level grid of the 3-D output, built at start-up.
inline float DZ3D = 0;      // level spacing (m)
extern RArr1 Z3DLEV;        // (0..N3DLEV) level elevations (m)
extern RArr1 Z3DMID;        // (1..N3DLEV) mid-level elevations (m)
extern IArr1 K3DBOT;        // per cell: lowest level whose centre lies at or above the bed
extern IArr1 K3DTOP;        // per cell: highest level whose centre lies at or below the surface
inline int N3DCNT = 0;      // call counter of the instantaneous writer
inline int NR3DCNT = 0;     // call counter of the residual writer
inline int N3DBEG = 0;      // first step of the instantaneous output
inline int N3DNXT = 0;      // next step of the instantaneous output (two-level generalized-vertical driver)
inline IArr1 I3DVAR(Dim(1, 9));  // >0: variable k written
inline IArr1 I3DSCL(Dim(1, 9));  // scaling: 0 limits 0..255, 1 field extremes, else S3DMIN..S3DMAX
inline RArr1 S3DMAX(Dim(1, 9));  // upper scale limit
inline RArr1 S3DMIN(Dim(1, 9));  // lower scale limit

// ---------------------------------------------------------------------------
// Harmonic analyses (cards 82 and 83).
inline int ILSHA = 0;      // 1: least-squares harmonic analysis at the listed locations
inline int NLSHALOC = 0;   // number of analysis locations
inline int NPLSHA = 0;     // reference periods analysed, counted back from the end
inline int ILSHATRD = 0;   // 1: a linear trend fitted with the harmonics, else a mean
inline int ISURFAMP = 0;   // 1: tidal amplitude, phase and ellipse analysis
extern IArr1 ILSHALOC;     // grid column of location n
extern IArr1 JLSHALOC;     // grid row
extern IArr1 LSHASEL;      // 1: analyse the surface displacement
extern IArr1 LSHASAL;      // 1: analyse salinity
extern IArr1 LSHAUVE;      // 1: analyse the depth-averaged velocity
extern IArr1 LSHAUV;       // 1: analyse the layer velocity
extern std::vector<std::string> LSHANAME;  // location names, 20 characters
inline int ILSHA1ST = 0;   // first-call flag of the least-squares analysis
inline int NLSHANXT = 0;   // first step of the analysed record
inline int NLSHACNT = 0;   // analysis counter
inline int LSHAFIN = 0;    // 1: the final call of the least-squares analysis, which solves and writes
inline int NSAMCNT = 0;    // step counter of the tidal amplitude analysis

// Tables of the tidal amplitude analysis over two reference periods: cosines
// and sines of the first and second harmonic of the reference period at
// each step, the sums of their doubled squares and the inverses of the two
// diagonal normal-equation matrices.
extern RArr1 HACOS1, HASIN1, HACOS2, HASIN2;
inline float S1C = 0, S1S = 0, S2C = 0, S2S = 0;
inline float HAI11 = 0, HAI12 = 0, HAI22 = 0;
inline float HBI11 = 0, HBI12 = 0, HBI22 = 0;
// Results per cell of the last finished window of the tidal amplitude
// analysis: the cosine and sine coefficients of the surface potential's
// first harmonic (m2/s2), of the depth-mean east and north velocity (m/s)
// and, per layer, of the layer's east and north velocity; 0 before the
// first window ends and where the analysis did not run.
extern RArr1 AMCP, AMSP;
extern RArr1 AMCUE, AMSUE, AMCVE, AMSVE;
extern RArr2 AMCU, AMSU, AMCV, AMSV;

// ---------------------------------------------------------------------------
// Time series at listed cells (cards 84 to 87).
inline int ITSOUT = 0;       // >0: time-series writer called every NTSOUTP steps
inline int MLTMSR = 0;       // number of time-series locations as read
inline int NSBHBEG = 0;      // step window of the bottom-velocity output
inline int NSBHEND = 0;
inline int ISEDBHYD = 0;     // >0: bottom-velocity file "SEDBED.HYD" (no card sets it)
inline int NSBHYDP = 0;      // its period in driver passes
inline int NTSOUTP = 0;      // time-series period in steps
inline int NTSWSET = 0;      // number of time-window sets
inline float TSOUTFAC = 0;   // seconds per time unit of the time-series output
inline int ITS1ST = 0;       // first-call flag of the time-series writer
inline int NTSOUTC = 0;      // step counter of the time series
inline int ISBH1ST = 0;      // first-call flag of the bottom-velocity output
inline int NSBHCNT = 0;      // step counter of the bottom-velocity output
extern IArr1 NTSWIN;         // windows of each set
extern RArr2 TSWBEG;         // start of window w of set s, unit of TSOUTFAC
extern RArr2 TSWEND;         // end of window w of set s
// Hydrodynamic binary file "HYDTS.BIN": output times stored, record length
// (4-byte units), record of the next time block, sum of the step times
// (unit of TSOUTFAC) and number of steps since the last output, and the
// per-cell sums of surface elevation (m), depth (m), east and north velocity
// (cm/s), x- and y-flow (m3/s), cells 2..LA.
inline int NHYDREC = 0, NHYDRECL = 32, NHYDNEXT = 0, NHYDSUM = 0;
inline float HYDTSUM = 0;
extern RArr1 HYDSEL, HYDDEP, HYDVXX, HYDVYY, HYDQXX, HYDQYY;
// Per location n = 1..min(MLTMSR, MLTMSRM): cell, window set and the groups
// of quantities written.
extern IArr1 ILTMSR;         // grid column
extern IArr1 JLTMSR;         // grid row
extern IArr1 NTSWSETL;       // window set of the location
extern IArr1 MTSSEL;         // 1: surface elevation and depth
extern IArr1 MTSCON;         // >0: concentrations (2 adds the toxic fractions)
extern IArr1 MTSAVB;         // 1: vertical eddy viscosity and diffusivity
extern IArr1 MTSUVE;         // 1: depth-averaged velocity
extern IArr1 MTSUVT;         // 1: depth-integrated transports
extern IArr1 MTSUV3;         // >0: layer velocities (the value selects the form)
extern IArr1 MTSQQE;         // 1: volume sources and sinks of the cell
extern IArr1 MTSQQ3;         // 1: volume sources and sinks of each layer
extern std::vector<std::string> TSLABEL;  // location labels, 20 characters
extern IArr1 ITSWIN;         // per window set: the window that last held the time, 0 before any

// ---------------------------------------------------------------------------
// Vertical profiles (cards 88 to 90).
inline int IVSFP = 0;        // 1: profiles written
inline int NVSFPZ = 0;       // number of profile levels
inline int NVSFPT = 0;       // number of profile requests
inline float VSFPTFAC = 0;   // seconds per listed time unit (after the offset)
inline float VSFPTADD = 0;   // offset added to each listed time
inline int IVSFP1ST = 0;     // first-call flag of the profile writer
extern RArr1 VSFPZ;          // depth below the water surface of each profile level (m)
extern RArr1 VSFPTIME;       // time of each request, in the card's time unit
extern IArr1 IVSFPC;         // grid column of the request's cell
extern IArr1 JVSFPC;         // grid row
extern IArr1 NVSFPSTEP;      // time step at which each request is written
inline int NVSFPMIN = 0;     // step range in which the driver looks for requests
inline int NVSFPMAX = 0;

// ---------------------------------------------------------------------------
// Triggers of the other periodic writers, set after the input.
extern IArr1 NLRPDBEG;       // start steps of the particle releases
inline int ILRPD1ST = 0;     // first-call flag of the particle tracking
inline int IDRIF1ST = 0;     // first-call flags of the drifter output
inline int IDRIF2ST = 0;
inline int NDRIFTCNT = 0;    // drifter calls since the last write of "DRIFTER.OUT"
inline int IRESTR1ST = 0;    // first-write flag of "RESTRAN.OUT"
inline int ILINK1ST = 0;     // first-write flag of the linkage files
inline int IBAL1ST = 0;      // first-call flags of the balance reports
inline int IBALOD1ST = 0;
inline int IBALEV1ST = 0;
inline int IBUD1ST = 0;      // first-call flag of the budget report
inline int ITAUB1ST = 0;     // first-call flag of the bottom-stress output

// Step counters of the balance, budget, residual-averaging and progress
// outputs.
inline int NMMTCNT = 0;      // residual averaging
inline int NBALCNT = 0, NBALEVC = 0, NBALODC = 0;  // balance stages
inline int NBUDCNT = 0;      // budget
inline int NSHOWC1 = 0, NSHOWC2 = 0;  // progress display: header repeat count, calls or lines since the header

// Console progress display ("SHOW.INP"): display type, the displayed cell,
// the display interval in steps, the range of the elevation bar (cm, or m
// for the generalized-layer display) and the full scale of the salinity bars.
inline int ISHOWTYP = 0;
inline int ISHOW = 0, JSHOW = 0;
inline int NSHOWINT = 0;
inline float SHOWZMIN = 0, SHOWZMAX = 0, SHOWSMAX = 0;
inline int NSHOWC3 = 0;      // calls of the generalized-layer display

// Free-surface solver statistics that the drivers print: largest and
// smallest iteration counts and residuals.
inline int ITRMAX = 0, ITRMIN = 0;
inline float RSQMAX = 0, RSQMIN = 0;

// Sizes the fields that the output writers keep or read and that no other
// group has sized yet (zero; the floc fields at their start values).
void allocate_output_fields();

}  // namespace tamo
