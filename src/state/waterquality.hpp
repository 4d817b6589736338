// Water-quality state: the transport work fields, the state of the water
// column and everything the control file "WQ3DWC.INP" and its map and
// kinetics files give the kinetics, the transport and the water-quality
// readers and writers. Filled once at set-up by RWQ3DWC; the per-cell fields
// are cell-fastest and sized from the cell and layer counts, the zone fields
// from NWQZ, the point-source tables from NWQPS and the temperature-rate
// tables from NWQTD.
#pragma once

#include <string>

#include "platform/farray.hpp"

namespace tamo {

// (L, K) the field being advected and its previous-level copy.
extern RArr2 WQTRAN, WQTRAN1;

// Water-quality state of the water column, (L, K, variable 1..22); variable
// 6 is dissolved organic carbon, 14 ammonium, 19 dissolved oxygen, 20 total
// active metal, 21 fecal coliform bacteria and 22 macroalgae.
extern RArr3 WQWC;
// Sum of the start and end values of the last kinetic step, (L, K, 1..22);
// holds the constant state in the dummy cells 1 and LC.
extern RArr3 WQWCO;

// Water-quality step counter, in base steps.
inline int ITNWQ = 0;

// Dimensions of card 1.
inline int IWQKIN = 0;   // kinetics option
inline int NWQV = 0;     // water-quality state variables (21)
inline int NWQZ = 0;     // capacity of parameter zones
inline int NWQPS = 0;    // capacity of point-source cells
inline int NWQTD = 0;    // entries of the temperature-rate tables
inline int NWQTS = 0;    // capacity of time-series locations
inline int NTSWQV = 0;   // flags per water-column time-series location
inline int NSMG = 0;     // organic-matter classes of the diagenesis model
inline int NSMZ = 0;     // capacity of diagenesis zones
inline int NTSSMV = 0;   // flags per diagenesis time-series location
inline int IWQDT = 1;    // kinetics interval, in water-quality steps

// Options of cards 2 to 6 (IWQBEN and the restart switch IWQRST live with
// the driver switches, state/drivers.hpp).
extern IArr1 IWQACT;     // (NW) 1 = variable active
inline int IWQM = 0, IWQSI = 0, IWQFCB = 0, IWQSRP = 0, IWQSTOX = 0, IWQVLIM = 0;
inline int IWQZ = 0, IWQNC = 0, NDMWQ = 0, LDMWQ = 0, IWQDIUR = 0, IWQLIGHT = 0, IWQMALG = 0;
inline int IWQICI = 0, IWQAGR = 0, IWQSTL = 0, IWQSUN = 0, IWQPSL = 0, IWQNPL = 0, ISDIURDO = 0;
inline int IWQTS = 0, ISWQAVG = 0, ISWQMIN = 0, ISWQMAX = 0, ISCOMP = 0;
extern IArr2 ICWQTS;     // (variable 0..22, location) 1 = series of that variable
extern IArr1 LWQTS;      // (location) cell of the time-series location
inline float DTDWQ = 0.0f;   // base step (days)
inline float DTWQ = 0.0f;    // kinetic step (days)
inline float DTWQO2 = 0.0f;  // half the kinetic step (days)
inline int IWQDIUDT = 0;     // diurnal-DO output interval (base steps)
inline int IWQTSBEG = 0, IWQTSEND = 0, IWQTSDT = 0;  // time-series window and interval (base steps)

// Nutrient uptake and light (cards 8 to 10).
inline float KHNC = 0, KHND = 0, KHNG = 0, KHNM = 0, KHPC = 0, KHPD = 0, KHPG = 0, KHPM = 0, KHS = 0;
inline float SALHALF = 0;  // square of the salinity halving cyanobacteria growth
inline float KETSS = 0, KECHL = 0;
inline float CCHLC = 0, CCHLD = 0, CCHLG = 0, CCHLM = 0;  // chlorophyll-to-carbon ratios (mg chl / g C)
inline float DOPTC = 0, DOPTD = 0, DOPTG = 0;
inline float WQIO = 0, WQIOMIN = 0, WQDAYFR = 0, WQRADW0 = 0, WQRADW1 = 0, WQRADW2 = 0;
inline float WQRADX = 0;  // seventh value of the solar card, kept as read
inline float WQPARFR = 0, WQLIGHTF = 0;
inline float WQIOD[3] = {0, 0, 0};  // solar radiation of the last three days (Ly/d)
extern RArr1 WQIOL, WQIOL1, WQIOL2;  // (L) per-cell light of the last three days

// Temperature dependences and carbon (cards 11 to 17).
inline float TMM1 = 0, TMM2 = 0, KTGLM = 0, KTGUM = 0, TRG = 0, KTBM = 0;
inline float FCRP = 0, FCLP = 0, FCDP = 0, FCDC = 0, FCDD = 0, FCDG = 0, KHRC = 0, KHRD = 0, KHRG = 0;
inline float FCNDC = 0, FCNDD = 0, FCNDG = 0;
inline float FCM1 = 0, FCM2 = 0, FCM3 = 0, FCM4 = 0;
inline float KRC = 0, KLC = 0, KRCALG = 0, KLCALG = 0, KDCALG = 0;
inline float KHORDO = 0, KHDNN = 0, AANOX = 0;

// Phosphorus (cards 18 to 21).
inline float FPRP = 0, FPLP = 0, FPDP = 0, FPIP = 0, FPRC = 0, FPRD = 0, FPRG = 0, FPLC = 0, FPLD = 0, FPLG = 0;
inline float FPM1 = 0, FPM2 = 0, FPM3 = 0, FPM4 = 0, FPM5 = 0, FPM6 = 0, FPM7 = 0;
inline float FPDC = 0, FPDD = 0, FPDG = 0, FPDM = 0, FPIC = 0, FPID = 0, FPIG = 0, FPIM = 0, KPO4P = 0;
inline float KRP = 0, KLP = 0, KDP = 0, KRPALG = 0, KLPALG = 0, KDPALG = 0, CPPRM1 = 0, CPPRM2 = 0, CPPRM3 = 0;

// Nitrogen (cards 22 to 26).
inline float FNRP = 0, FNLP = 0, FNDP = 0, FNIP = 0, FNRC = 0, FNRD = 0, FNRG = 0, FNLC = 0, FNLD = 0, FNLG = 0;
inline float FNM1 = 0, FNM2 = 0, FNM3 = 0, FNM4 = 0, FNM5 = 0, FNM6 = 0;
inline float FNDC = 0, FNDD = 0, FNDG = 0, FNDM = 0, FNIC = 0, FNID = 0, FNIG = 0, FNIM = 0;
inline float ANCC = 0, ANCD = 0, ANCG = 0, ANCM = 0;
inline float WQNO3DOC = 0, WQNITMAX = 0, KHNITDO = 0, KHNITN = 0;
inline float KRN = 0, KLN = 0, KDN = 0, KRNALG = 0, KLNALG = 0, KDNALG = 0;

// Silica, oxygen, metal and bacteria (cards 27 to 29).
inline float FSPP = 0, FSIP = 0, FSPD = 0, FSID = 0, WQSICD = 0, KSAP = 0;
inline float WQO2C = 0, WQO2NIT = 0, WQO2CMP = 0, WQO2CMR = 0;
inline float WQTAMDOH = 0, WQTAMSOL = 0, WQTAMDO = 0;
extern IArr1 NWQCSR;  // (NW) concentration series of each variable

// Per-zone parameters (zone 1..IWQZ).
extern IArr1 IWQKA;  // reaeration option
extern RArr1 WQKRO, WQKTR, REAC, KDC, KDCALGM, KHRM, DOPTM, KCD, KHCOD;
extern RArr1 PMC, PMD, PMG, PMM, BMRC, BMRD, BMRG, BMRM, PRRC, PRRD, PRRG, PRRM, KEBASE;
extern RArr1 WSC, WSD, WSG, WSRP, WSLP, WSS;
inline float WSM = 0;  // settling rate of macroalgae (m/day)

// Temperature-rate tables, entry M at (M - 121)/4 degC.
extern RArr1 TTGROWC, TTGROWD, TTGROWG, TTGROWM, TTMETM, TTDIAX, TTMETC, TTMETD, TTMETG;
extern RArr1 TTHYDR, TTMINL, TTNITR, TTPSID, TTTAMR, TTFCB1, TTFCB2;
extern RArr2 TTCODX, WQTDKR;  // (M, zone)

// Open boundaries of water quality, at most NBB?M cells a side: column and
// row (kept apart from the constituent boundary cells of the main input,
// which they must not overwrite), series number (M, NW) and the bottom
// (B = 1) and surface (B = 2) constants (M, B, NW).
inline constexpr int NBBSM = 2, NBBWM = 2, NBBEM = 2, NBBNM = 2;
inline int NWQOBS = 0, NWQOBW = 0, NWQOBE = 0, NWQOBN = 0;
extern IArr1 ICBSWQ, JCBSWQ, ICBWWQ, JCBWWQ, ICBEWQ, JCBEWQ, ICBNWQ, JCBNWQ;
extern IArr2 IWQOBS, IWQOBW, IWQOBE, IWQOBN;
extern RArr3 CBWQS, CBWQW, CBWQE, CBWQN;

// Initial state and its derived fields (L, K).
inline float MALGMIN = 0;  // lower bound of the macroalgae biomass
extern RArr2 CHLWQ, PO4DWQ, SADWQ, TAMPWQ;

// Benthic fluxes (L), g/m2/day positive out of the bed, and their
// temperature coefficient.
extern RArr1 FPO4D, FNH4, FNO3, FSAD, BFCOD, BFO2;
inline float KTBFLX = 0;

// Point sources: count, series count, cell, layer and series per source,
// flow (slot 0, m3/s) and loads (g/day) per source; the source and series
// of every cell and layer.
inline int IWQPS = 0, NPSSER = 0;
extern IArr1 IPSWQ, JPSWQ, KPSWQ, NSPSWQ;
extern RArr2 PSLWQ;           // (M, 0..NWQV)
extern IArr2 LPSWQ, LPSSER;   // (L, K)
extern RArr3 NPSLWQ;          // (L, K, 0..NWQV) non-point-source flow and loads
extern RArr1 ATMCWQ;          // (NW) concentration in rain

// Names of the file-name card, trailing blanks removed.
extern std::string RSTOFN, ICIFN, AGRFN, STLFN, SUNFN, BENFN, PSLFN, NPLFN, NCOFN;

// Macroalgae map (L): presence, canopy shade and the velocity and density
// limitation parameters.
extern RArr1 MALGCELL, PSHADE, KMV, KMVMIN, KBP, KMVA, KMVB, KMVC, KMVD, KMVE;

// Zone of every cell and layer; mud fraction and benthic-flux zones per cell.
extern IArr2 IWQZMAP;
extern RArr1 MUD;
extern IArr1 IZMUD, IZSAND;

// Run-time inputs of the water-quality step, sized when their files are
// first read. Concentration series of the boundaries, per variable NW:
// points, seconds per time unit and time shift of series NS (NS, NW), point
// times (M, NS, NW), values (M, K, NS, NW), cursors (NS, NW) and current
// values (K, 0..NS, NW), series 0 standing for none and always 0.
extern IArr2 MCWQSR, MCWQPTR;
extern RArr2 TCCWQSR, TACWQSR;
extern RArr3 TCWQSR, CWQSRT;
extern RArr4 CWQSER;
// Open-boundary outflow memory of the transport, (M, K, NW) per side: the
// concentration that last left through the cell and the step it left at.
extern RArr3 WQOBLASTS, WQOBLASTW, WQOBLASTE, WQOBLASTN;
extern IArr3 NWQOBLASTS, NWQOBLASTW, NWQOBLASTE, NWQOBLASTN;
// Point-source load series of "WQPSL.INP" (g/day, never negative): points,
// time factor and shift, cursor (NS); point times (M, NS); loads (M, NW,
// NS); current loads (NW, 0..NS). The total point-source and wet-deposition
// loads of every cell and layer (L, K, NW), g/day.
extern IArr1 MWQPSR, MWQPSPTR;
extern RArr1 TCWQPSR, TAWQPSR;
extern RArr2 TWQPSER, WQPSSRT;
extern RArr3 WQPSSER, WQWPSL, WQATML;
// Daily solar radiation of "SUNDAY.INP": times (days), photosynthetically
// active radiation (Ly/day) and fractional day length per point, the cursor
// and the current values.
inline int NSUNDAY = 0, MSUNPTR = 1;
extern RArr1 SUNT, SUNSOL, SUNFRD;
inline float SUNSOLT = 0, SUNFRDT = 0;
// Benthic fluxes by zone and day: the next block day (days), the zone count
// and the six fluxes of each zone (zone, flux 1..6 in the order FPO4D, FNH4,
// FNO3, FSAD, BFCOD, BFO2).
inline float BENDAY = 0;
inline int NBENZ = 0;
extern RArr2 BENZFLX;

// Values per cell and layer of the water-quality restart files: the 21
// standard variables and macroalgae when they are modelled.
inline int NWQVM() { return IWQMALG > 0 ? NWQV + 1 : NWQV; }

}  // namespace tamo
