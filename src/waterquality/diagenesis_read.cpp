// RWQ3DSD: the diagenesis control file "WQ3DSD.INP" and its zone map
// "WQSDMAP.INP", echoed to "WQ3D.OUT" and turned into the temperature
// tables, zone coefficients and constant initial state of the sediment.
#include <cmath>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/wqbin.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo {

namespace {

using wq::ControlFile;
using wq::kListing;

// Halves round away from zero, so 2.5 gives 3. An infinite or NaN quotient, such as one from a
// zero time step, becomes 0 instead of reaching an undefined conversion to int.
int nint(float x) { return std::isfinite(x) ? static_cast<int>(std::lround(x)) : 0; }

// The label field is 48 wide here and 45 in value_line, so labels are written to exactly that
// length to keep the numbers of the listing in one column.
void count_line(std::string_view label, int v) { io::fwrite(kListing, "(A48,I10)", {label, v}); }
void value_line(std::string_view label, float v) { io::fwrite(kListing, "(A45,E10.4)", {label, v}); }
void blank80() { io::fwrite(kListing, "(80X)", {}); }

// A split of settling matter into the three classes must add up to 1.
void check_split(const float* f, const char* stop) {
  // Classes are numbered from 1 as in the state fields, so f[0] is never looked at and callers may
  // leave anything there.
  const float s = f[1] + f[2] + f[3];
  // The tolerance forgives rounding in the input but not missing digits: 0.3334, 0.3333 and 0.3333
  // pass, while three times 0.333 gives 0.999 and stops the run.
  if (s < 0.9999f || s > 1.0001f) fatal(stop);
}

// The three splits of one element (N, P or C) over the algal groups, with
// their echo lines.
void read_splits(ControlFile& f, char element, float* c, float* d, float* g) {
  // One card carries all nine numbers in the order c, d, g, three classes each, into elements 1 to
  // 3. The sums are not tested here; the caller runs check_split after the echo, so the listing
  // already shows the values when a bad split stops the run.
  f.card({c[1], c[2], c[3], d[1], d[2], d[3], g[1], g[2], g[3]});
  ControlFile::blank();
  const std::string e(1, element);
  wq::text50("* CYANOBACTERIA-" + e + " SPLIT INTO G1, G2 & G3 CLASSES  ");
  wq::group(" : (F" + e + "BC1, F" + e + "BC2, F" + e + "BC3) = ", {c[1], c[2], c[3]});
  wq::text50("* DIATOMS-" + e + " SPLIT INTO G1, G2 & G3 CLASSES        ");
  wq::group(" : (F" + e + "BD1, F" + e + "BD2, F" + e + "BD3) = ", {d[1], d[2], d[3]});
  wq::text50("* BLUE-GREEN ALGAE-" + e + " SPLIT INTO G1, G2, G3 CLASSES");
  wq::group(" : (F" + e + "BG1, F" + e + "BG2, F" + e + "BG3) = ", {g[1], g[2], g[3]});
}

// The temperature of diagenesis-table entry m (degC).
float sediment_table_temperature(int m) { return static_cast<float>(m - 1) / 10.0f - 4.95f; }

// Holds the card values that are wanted just while reading: most feed build_tables, and P1H2S and
// P2H2S feed the sulfide fractions. Values needed later go straight to the shared state instead.
// Element 0 of each array is unused.
struct RateInputs {
  float KPON[4] = {}, KPOP[4] = {}, KPOC[4] = {}, THKN[4] = {}, THKP[4] = {}, THKC[4] = {};
  float THDD = 0, THDP = 0, THNH4 = 0, THNO3 = 0;
  float P1H2S = 0, P2H2S = 0, KH2SD1 = 0, KH2SP1 = 0, SMTHH2S = 0, SMKMH2S = 0, SMKCH4 = 0, SMTHCH4 = 0;
  float SMKSI = 0, SMTHSI = 0;
};

// Evaluates each rate law of the form k * theta^(T - 20) once per table entry. SMFD1H2S and
// SMFP1H2S must already be set, because the sulfide entry weights its velocities with them.
void build_tables(const RateInputs& r) {
  for (int m = 1; m <= NWQTD; ++m) {
    // Entries lie 0.1 degC apart starting at -4.95, so m = 1 gives x = -24.95 and m = 250, at
    // 19.95 degC, gives x = -0.05. No entry falls exactly on 20 degC, where the temperature factor
    // would be 1.
    const float x = sediment_table_temperature(m) - 20.0f;
    for (int g = 1; g <= 3; ++g) {
      SMTDN(m, g) = r.KPON[g] * std::pow(r.THKN[g], x);
      SMTDP(m, g) = r.KPOP[g] * std::pow(r.THKP[g], x);
      SMTDC(m, g) = r.KPOC[g] * std::pow(r.THKC[g], x);
    }
    // These four tables hold the bare temperature factor; the matching coefficients, which differ
    // by zone, are not multiplied in here.
    SMTDD(m) = std::pow(r.THDD, x);
    SMTDPM(m) = std::pow(r.THDP, x);
    SMTNH4(m) = std::pow(r.THNH4, x);
    SMTNO3(m) = std::pow(r.THNO3, x);
    // The squared velocities are averaged by the dissolved and particulate fractions, then divided
    // by twice the oxygen constant. With velocities 0.2 and 0.4, fractions of 0.5 each and SMKMH2S
    // = 4, the value at 20 degC is (0.02 + 0.08) / 8 = 0.0125.
    SMK1H2S(m) = std::pow(r.SMTHH2S, x) *
                 (r.KH2SD1 * r.KH2SD1 * SMFD1H2S + r.KH2SP1 * r.KH2SP1 * SMFP1H2S) / (2.0f * r.SMKMH2S);
    SMK1CH4(m) = r.SMKCH4 * std::pow(r.SMTHCH4, x);
    // Both numbers are fixed here rather than read from a card. The base is below 1, so this table
    // falls with warming: 20 at 20 degC, but about 15.8 at 30 degC.
    SMCSCH4(m) = 20.0f * std::pow(0.97656f, x);
    SMKSIT(m) = r.SMKSI * std::pow(r.SMTHSI, x);
  }
}

// Cards 1 to 3: controls, series window and series locations.
void read_controls(ControlFile& f, int IWQDTSTEP) {
  f.header();
  f.skip();
  f.card({ISMZ, ISMICI, ISMRST, ISMHYST, ISMZB});
  count_line("* # OF ZONES FOR SPAT. VARY. PARAMETERS IN SPM =", ISMZ);
  // ISMZ is the upper bound of the zone loops in read_initial_and_zones, so it has to be within
  // range before those loops index the zone fields.
  if (ISMZ > NSMZ) fatal("ERROR!! ISMZ SHOULD BE <= NSMZ");
  if (ISMZ < 1) fatal("ERROR!! ISMZ SHOULD BE >= 1");
  // Every value other than 1 and 2 means constant initial conditions, the same rule that
  // read_initial_and_zones applies when it decides whether to use its cards.
  wq::text50(ISMICI == 1   ? "* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDICI.INP"
             : ISMICI == 2 ? "* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDRST.INP"
                           : "* SPATIALLY/TEMPORALLY CONSTANT INITIAL CONDITIONS");
  wq::text50(ISMRST == 1 ? "* WRITE SPATIAL DISTRIBUTIONS TO WQSDRST.OUT"
                         : "* NO WRITING TO ISMORST                           ");
  wq::text50(ISMHYST == 1 ? "* HYSTERESIS IN BENTHIC MIXING IS ACTIVATED       "
                          : "* HYSTERESIS IN BENTHIC MIXING IS NOT ACTIVATED   ");
  if (ISMZB == 1) {
    wq::text50("* DIAGNOSTIC OUTPUT FOR FUNC ZBRENT (ZBRENT.LOG)  ");
    // The control file holds unit 1; the log goes on a free unit.
    io::OpenOptions replace;
    // Replace starts the log afresh on each run; just the heading is written here and the unit is
    // released at once.
    replace.status = io::FileStatus::Replace;
    const int u = io::free_unit(2, 99);
    // A unit number of 0 counts as failure and is tested first, so the open is not tried without a
    // unit.
    if (u == 0 || io::open(u, "ZBRENT.LOG", replace) != io::IoStatus::Ok)
      fatal(" THE OUTPUT FILE ZBRENT.LOG CANNOT BE WRITTEN");
    io::fwrite(u, "(A48)", {"   ITNWQ    L    I    J         SOD          "});
    io::close(u);
  } else {
    wq::text50("* NO DIAGNOSTIC OUTPUT FOR FUNC ZBRENT            ");
  }

  f.skip();
  float start = 0, end = 0, hours = 0;
  f.card({ISMTS, start, end, hours, ISSDBIN});
  // Too many locations are cut down with a notice instead of stopping the run, because LSMTS and
  // ICSMTS are sized by NWQTS. Asking for 12 with NWQTS = 10 leaves 10.
  if (ISMTS > NWQTS) {
    wq::text50(wq::padded("** ISMTS SHOULD BE <= NWQTS **", 50));
    ISMTS = NWQTS;
  }
  io::fwrite(kListing, "(3(A26,F10.4,A5,/),2(A26,I8,A10,/))",
             {"* TIME-SERIES OUTPUT FROM ", start, " DAY ", "                       TO ", end, " DAY ",
              "                    EVERY ", hours, " HOUR", "                       AT ", ISMTS, " LOCATIONS",
              " BIN FILE SWITCH ISSDBIN =", ISSDBIN, " (0=OFF)"});

  f.comments();
  // The heading line is read whether or not there are series, so the reader moves past it in both
  // cases; it is echoed when ISMTS is above zero.
  const std::string head = wq::padded(f.file().line(false), 50);
  ControlFile::blank();
  if (ISMTS > 0) {
    wq::text50(": ICSMTS(I)=1, TIME-SERIES OUTPUT FOR VARIABLE I  ");
    wq::text50(": ICSMTS(I)\\=1, NO TIME-SERIES OUTPUT FOR VAR. I  ");
    ControlFile::blank();
    wq::text50(head);
  }
  // The lower limit of 1 keeps the fields from being given a zero extent when no series or
  // variables are configured.
  LSMTS.ensure(std::max(NWQTS, 1));
  ICSMTS.ensure(std::max(NTSSMV, 1), std::max(NWQTS, 1));
  const io::FFormat& loc = io::cached_format("(10I8)");
  std::vector<io::FRef> refs;
  for (int m = 1; m <= ISMTS; ++m) {
    int i = 0, j = 0;
    // The reference list is rebuilt on each pass because i and j are new variables every time and
    // the switches belong to column m. References kept from the pass before would point at dead
    // locals.
    refs.clear();
    refs.emplace_back(i);
    refs.emplace_back(j);
    for (int k = 1; k <= NTSSMV; ++k) refs.emplace_back(ICSMTS(k, m));
    const io::IoStatus st = loc.read(f.file().text(), std::span<const io::FRef>(refs));
    if (st != io::IoStatus::Ok) f.file().untested_fault(st, f.file().text().line_number());
    io::FList echo;
    echo << i << j;
    for (int k = 1; k <= NTSSMV; ++k) echo << ICSMTS(k, m);
    io::fwrite(kListing, "(10I8)", echo);
    // The cell type is tested before cell_index_at is used, so a series can be tied only to a
    // position of type 1 to 8.
    const int type = cell_type_at(i, j);
    if (type < 1 || type > 8) {
      io::list_write(6, {"I, J = ", i, j});
      fatal("ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
    }
    LSMTS(m) = cell_index_at(i, j);
  }

  // Days are divided by the step in days, and hours are turned into seconds first. Rounding
  // matters because a quotient may land just under a whole number. An interval of 2 hours with DT
  // = 100 s becomes 72 steps.
  ISMTSB = nint(start / DTDWQ);
  ISMTSE = nint(end / DTDWQ);
  ISMTSDT = nint(hours * 3600.0f / DT);
  count_line(": TIME-SERIES STARTING TIME STEP (IN DT UNIT) = ", ISMTSB);
  count_line(": TIME-SERIES ENDING TIME STEP (IN DT UNIT)   = ", ISMTSE);
  count_line(": FREQUENCY OF TS OUTPUT  (IN DT UNIT)        = ", ISMTSDT);
  // The sign test comes first so that the remainder is never taken with a zero divisor. An
  // interval of 72 passes with IWQDTSTEP = 12 and stops with 10. An interval of 0 also passes
  // here, since 0 leaves no remainder.
  if (IWQDTSTEP <= 0 || ISMTSDT % IWQDTSTEP != 0) fatal("ERROR!! ISMTSDT SHOULD BE MULTIPLE OF IWQDT");
  // A zero interval would make every step a snapshot step of nothing.
  if (ISSDBIN > 0 && ISMTSDT <= 0) fatal("ERROR!! ISMTSDT SHOULD BE > 0 WHEN ISSDBIN > 0");
  // These calls come last, once the locations, the window and the interval have been read and
  // checked.
  if (ISSDBIN > 0) {
    SMTS0();
    INITBIN4();
  }
}

// Cards 4 to 15: the kinetic parameters, then the tables.
void read_parameters(ControlFile& f) {
  f.skip();
  {
    float v = 0;
    const io::IoStatus st = io::cached_format("(10F8.4)").read(f.file().text(), {v});
    if (st != io::IoStatus::Ok) f.file().untested_fault(st, f.file().text().line_number());
    SMDIFT = v;
  }
  ControlFile::blank();
  value_line("* DIFF COEFF (M^2/S) FOR SED TEMPERATURE   = ", SMDIFT);
  ControlFile::blank();
  // The echo above shows the value per second as read; from here on it is per day, which the SMTRA
  // formula in read_initial_and_zones relies on. For example, 1.8E-7 m^2/s becomes about 0.0156
  // m^2/day.
  SMDIFT *= 86400.0f;

  f.header();
  f.skip();
  read_splits(f, 'N', SMFNBC, SMFNBD, SMFNBG);
  check_split(SMFNBC, "ERROR!! SMFNBC(1)+SMFNBC(2)+SMFNBC(3) SHOULD BE 1");
  check_split(SMFNBD, "ERROR!! SMFNBD(1)+SMFNBD(2)+SMFNBD(3) SHOULD BE 1");
  check_split(SMFNBG, "ERROR!! SMFNBG(1)+SMFNBG(2)+SMFNBG(3) SHOULD BE 1");
  f.skip();
  read_splits(f, 'P', SMFPBC, SMFPBD, SMFPBG);
  check_split(SMFPBC, "ERROR!! SMFPBC(1)+SMFPBC(2)+SMFPBC(3) SHOULD BE 1");
  check_split(SMFPBD, "ERROR!! SMFPBD(1)+SMFPBD(2)+SMFPBD(3) SHOULD BE 1");
  check_split(SMFPBG, "ERROR!! SMFPBG(1)+SMFPBG(2)+SMFPBG(3) SHOULD BE 1");
  f.skip();
  read_splits(f, 'C', SMFCBC, SMFCBD, SMFCBG);
  check_split(SMFCBC, "ERROR!! SMFCBC(1)+SMFCBC(2)+SMFCBC(3) SHOULD BE 1");
  // The diatom carbon split is tested; its message has always named P.
  check_split(SMFCBD, "ERROR!! SMFPBD(1)+SMFCBD(2)+SMFCBD(3) SHOULD BE 1");
  check_split(SMFCBG, "ERROR!! SMFCBG(1)+SMFCBG(2)+SMFCBG(3) SHOULD BE 1");
  ControlFile::blank();

  // Filled card by card through the rest of this function and handed to build_tables at the end.
  RateInputs r;
  f.header();
  f.skip();
  f.card({r.KPON[1], r.KPON[2], r.KPON[3], r.KPOP[1], r.KPOP[2], r.KPOP[3], r.KPOC[1], r.KPOC[2], r.KPOC[3]});
  wq::text50("* DIAGENESIS RATE AT 20OC IN LAYER 2 (/DAY)       ");
  wq::group(" : (KPON1,KPON2,KPON3)   = ", {r.KPON[1], r.KPON[2], r.KPON[3]});
  wq::group(" : (KPOP1,KPOP2,KPOP3)   = ", {r.KPOP[1], r.KPOP[2], r.KPOP[3]});
  wq::group(" : (KPOC1,KPOC2,KPOC3)   = ", {r.KPOC[1], r.KPOC[2], r.KPOC[3]});
  f.skip();
  f.card({r.THKN[1], r.THKN[2], r.THKN[3], r.THKP[1], r.THKP[2], r.THKP[3], r.THKC[1], r.THKC[2], r.THKC[3]});
  wq::text50("* TEMPERATURE EFFECT ON DIAGENESIS RATE           ");
  wq::group(" : (THKN1,THKN2,THKN3)   = ", {r.THKN[1], r.THKN[2], r.THKN[3]});
  wq::group(" : (THKP1,THKP2,THKP3)   = ", {r.THKP[1], r.THKP[2], r.THKP[3]});
  wq::group(" : (THKC1,THKC2,THKC3)   = ", {r.THKC[1], r.THKC[2], r.THKC[3]});
  ControlFile::blank();

  f.header();
  f.skip();
  f.card({RM1, RM2, r.THDD, r.THDP, SMPOCR, SMKMDP, SMKBST, SMDMIN, SMRBIBT});
  f.skip();
  float hold = 0, duration = 0;
  f.card({SMO2BS, hold, duration});
  wq::text50("* SOLID CONCENTRATIONS (KG/L) IN LAYERS 1 AND 2   ");
  wq::group(" : (RM1, RM2)            = ", {RM1, RM2});
  wq::text50("* TEMP EFFECT ON MIXING IN DISSOLVED & PARTICULATE");
  wq::group(" : (THDD, THDP)          = ", {r.THDD, r.THDP});
  value_line("* HALF-SAT. CONST OF O2 FOR PARTICLE MIXING= ", SMKMDP);
  value_line(": FIRST-ORDER DECAY RATE FOR STRESS (/DAY) = ", SMKBST);
  value_line("* RATIO OF BIO-IRRIGATION TO BIOTURBATION  = ", SMRBIBT);
  value_line("* REFERENCE CONC (GC/M^3) FOR GPOC(1)      = ", SMPOCR);
  value_line("* MINIMUM DIFFUSION COEFF (M^2/DAY)        = ", SMDMIN);
  value_line("* CRITICAL O2 (G/M^3) FOR BENTH. HYSTERESIS= ", SMO2BS);
  value_line(": TIME LAG (DAYS) FOR MAX STRESS TO BE KEPT= ", hold);
  value_line(": TIME DURATION (D) ABOVE WHICH HYSTERESIS = ", duration);
  ControlFile::blank();
  // This is the factor of one implicit decay step, which stays between 0 and 1 for any
  // non-negative rate and step. A rate of 0.03 per day with a step of 0.1 day gives 1 / 1.003 =
  // 0.997.
  SMBSTF = 1.0f / (1.0f + SMKBST * DTWQ);
  SMKMDPI = 1.0f / SMKMDP;
  // Both times are given in days and kept as whole numbers of water quality steps: 30 days at 0.04
  // day per step become 750.
  ISMTCMBS = nint(hold / DTWQ);
  ISMTDMBS = nint(duration / DTWQ);

  float P1NH4 = 0, P2NH4 = 0;
  f.header();
  f.skip();
  f.card({P1NH4, P2NH4, KMNH4, KMNH4O2, r.THNH4, r.THNO3, SMP2PO4, SMCO2PO4});
  wq::text50("* PARTITION COEFF BET/ DISSOLVED AND SORBED NH4   ");
  wq::group(" : (P1NH4, P2NH4)        = ", {P1NH4, P2NH4});
  wq::text50("* HALF-SAT. CONST FOR NITRI. (GN/M^3, GO2/M^3)    ");
  wq::group(" : (KMNH4, KMNH4O2)      = ", {KMNH4, KMNH4O2});
  wq::text50("* TEMP EFFECT ON KNH4 & KNO3                      ");
  wq::group(" : (THNH4, THNO3)        = ", {r.THNH4, r.THNO3});
  value_line("* PARTITION COEF FOR PO4 IN LAYER 2 (L/KG) = ", SMP2PO4);
  value_line(": CRITICAL DO (MG/L) FOR PO4 SORPTION      = ", SMCO2PO4);
  ControlFile::blank();
  // The dissolved share is 1 / (1 + solids * partition coefficient) and the sorbed share is its
  // complement, so each pair adds up to 1. With RM1 = 0.5 and P1NH4 = 1 they are 0.667 and 0.333;
  // a zero coefficient leaves everything dissolved. RM1 and RM2 must have been read by now.
  SMFD1NH4 = 1.0f / (1.0f + RM1 * P1NH4);
  SMFP1NH4 = 1.0f - SMFD1NH4;
  SMFD2NH4 = 1.0f / (1.0f + RM2 * P2NH4);
  SMFP2NH4 = 1.0f - SMFD2NH4;
  // Doubled after the echo, so the listing shows the input value while the state holds twice that.
  KMNH4O2 *= 2.0f;
  // Phosphate gets fixed shares for layer 2 alone; its layer 1 coefficient SMDP1PO4 differs by
  // zone and is read with the zone cards.
  SMFD2PO4 = 1.0f / (1.0f + RM2 * SMP2PO4);
  SMFP2PO4 = 1.0f - SMFD2PO4;

  f.header();
  f.skip();
  f.card({r.P1H2S, r.P2H2S, r.KH2SD1, r.KH2SP1, r.SMTHH2S, r.SMKMH2S, r.SMKCH4, r.SMTHCH4, SMSALCR});
  wq::text50("* PARTITION COEFF FOR H2S IN LAYER 1 (L/KG)       ");
  wq::group(" : (P1H2S, P2H2S)        = ", {r.P1H2S, r.P2H2S});
  wq::text50("* REACTION VEL (M/D) FOR DISSOL & PART. IN LAYER 1");
  wq::group(" : (KH2SD1, KH2SP1)      = ", {r.KH2SD1, r.KH2SP1});
  value_line("* CRITICAL SAL (PPT) FOR H2S/CH4 OXIDATION = ", SMSALCR);
  value_line("* TEMPERATURE EFFECT ON H2S OXIDATION RATE = ", r.SMTHH2S);
  value_line(": OXYGEN EFFECT (MG/L) ON H2S OXIDATION    = ", r.SMKMH2S);
  value_line("* METHANE OXIDATION REACTION VELOCITY (M/D)= ", r.SMKCH4);
  value_line(": TEMPERATURE EFFECT ON CH4 OXIDATION RATE = ", r.SMTHCH4);
  // These shares have to be set before build_tables runs, because SMK1H2S is weighted with the
  // layer 1 pair.
  SMFD1H2S = 1.0f / (1.0f + RM1 * r.P1H2S);
  SMFP1H2S = 1.0f - SMFD1H2S;
  SMFD2H2S = 1.0f / (1.0f + RM2 * r.P2H2S);
  SMFP2H2S = 1.0f - SMFD2H2S;
  f.skip();
  f.card({SMO2C, SMO2NO3, SMO2NH4});
  value_line("* STOICHI COEF FOR C USED BY H2S OX (GO2/GC)=", SMO2C);
  value_line(": STOICHI COEF FOR C USED BY DENITR (GO2/GN)=", SMO2NO3);
  value_line(": STOICHI COEF FOR O2 USED BY NITRI (GO2/GN)=", SMO2NH4);
  ControlFile::blank();

  f.header();
  f.skip();
  f.card({r.SMKSI, r.SMTHSI, SMKMPSI, SMSISAT, SMP2SI, SMDP1SI, SMCO2SI, SMJDSI});
  value_line("* PSI DISSOL. RATE AT 20C IN LAYER 2 (/D)  = ", r.SMKSI);
  value_line(": TEMPERATURE EFFECT ON PSI DISSOLUTION    = ", r.SMTHSI);
  value_line(": SAT. CONC. IN PORE WATER (G SI/M^3)      = ", SMSISAT);
  value_line("* PARTITION COEF FOR SI IN LAYER 2 (L/KG)  = ", SMP2SI);
  value_line(": INCREMENTAL IN PART. COEF IN LAYER1, P1SI= ", SMDP1SI);
  value_line(": CRITICAL DO (MG/L) FOR SI SORPTION       = ", SMCO2SI);
  value_line("* DETRITAL FLUX (G/M^2/D) EXCEPT DIATOMS   = ", SMJDSI);
  value_line("* DISSOLUTION HALF-SAT CONSTANT (G SI/M^3) = ", SMKMPSI);
  SMFD2SI = 1.0f / (1.0f + RM2 * SMP2SI);
  SMFP2SI = 1.0f - SMFD2SI;
  // Called after the last rate card, when r is complete and the sulfide shares are known.
  build_tables(r);
  blank80();
}

// Cards 16 to 19: constant initial state, zone coefficients and splits.
void read_initial_and_zones(ControlFile& f) {
  // The two initial-state cards are read in every case so that the cards after them are still
  // found in place. Their values are echoed and copied to the cells only when this is true.
  const bool constant = ISMICI != 1 && ISMICI != 2;
  float pon[4] = {}, pop[4] = {}, poc[4] = {};
  f.header();
  f.header();
  f.card({pon[1], pon[2], pon[3], pop[1], pop[2], pop[3], poc[1], poc[2], poc[3]});
  if (constant)
    io::fwrite(kListing, "(10F8.2)", {pon[1], pon[2], pon[3], pop[1], pop[2], pop[3], poc[1], poc[2], poc[3]});
  float v[9] = {};
  f.header();
  f.card({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
  if (constant) {
    io::fwrite(kListing, "(10F8.2)", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
    // Water cells are numbered 2 to LA, which is also why read_zone_map expects LA - 1 lines.
    for (int L = 2; L <= LA; ++L) {
      // NSMG may be less than 3, in which case the remaining card values are read but not stored.
      // RWQ3DSD has already ensured that it does not exceed the three classes held here.
      for (int g = 1; g <= NSMG; ++g) {
        GPON(L, g) = pon[g];
        GPOP(L, g) = pop[g];
        GPOC(L, g) = poc[g];
      }
      G1NH4(L) = v[0];
      G2NH4(L) = v[1];
      G2NO3(L) = v[2];
      G2PO4(L) = v[3];
      G2H2S(L) = v[4];
      GPSI(L) = v[5];
      G2SI(L) = v[6];
      GBST(L) = v[7];
      SMT(L) = v[8];
    }
  }
  blank80();

  f.header();
  f.header();
  for (int i = 1; i <= ISMZ; ++i) {
    int zone = 0;
    // The row's position in the file decides the entry, while the zone number on the line is
    // merely echoed. Rows must therefore stand in zone order.
    f.file().read_untested(zone, SMHSED(i), SMW2(i), SMDD(i), SMDP(i), SMKNH4(i), SMK1NO3(i), SMK2NO3(i),
                           SMDP1PO4(i), SMSODF(i));
    // The echo comes before the conversions below, which overwrite the fields in place, so the
    // listing shows the values in the units of the file.
    io::fwrite(kListing, "(I8,3F8.3,E8.1,6F8.3)",
               {zone, SMHSED(i), SMW2(i), SMDD(i), SMDP(i), SMKNH4(i), SMK1NO3(i), SMK2NO3(i), SMDP1PO4(i),
                SMSODF(i)});
    // Burial velocity from cm/yr to m/day, mixing coefficients per layer
    // depth, and the step ratios of the implicit balances.
    SMW2(i) *= 2.739726E-5f;
    // The added 1.0E-18 keeps the divisor off zero and is far too small to change the result for a
    // real depth such as 0.1 m.
    SMDD(i) /= SMHSED(i) + 1.0E-18f;
    // Also scaled by the reference carbon concentration, so read_parameters must have run before
    // this function.
    SMDP(i) /= SMPOCR * SMHSED(i) + 1.0E-18f;
    // The velocity is squared and multiplied by the half-saturation constant: 0.1 with KMNH4 = 2
    // gives 0.02. On the next line SMK1NO3 is squared alone, while SMK2NO3 stays as read.
    SMKNH4(i) = KMNH4 * SMKNH4(i) * SMKNH4(i);
    SMK1NO3(i) *= SMK1NO3(i);
    SMDTOH(i) = DTWQ / SMHSED(i);
    SMHODT(i) = SMHSED(i) / DTWQ;
    // With a depth of 0.1 m, a step of 0.05 day and a burial velocity of 0.001 m/day, SMDTOH is
    // 0.5 and SMHODT is 2. This factor is then 1.0005, and SMW2PHDT is 2.001, the same factor
    // times SMHODT.
    SMW2DTH(i) = SMDTOH(i) * SMW2(i) + 1.0f;
    SMW2PHDT(i) = SMW2(i) + SMHODT(i);
    SMDMINH(i) = SMDMIN / (SMHSED(i) + 1.0E-18f);
    // This is diffusion * step / depth^2, with one depth already inside SMDTOH. A diffusion of
    // 0.0156 m^2/day, a step of 0.05 day and a depth of 0.1 m give 0.078, and SMTRB becomes 1 /
    // 1.078 = 0.928.
    SMTRA(i) = SMDIFT * SMDTOH(i) / (SMHSED(i) + 1.0E-18f);
    SMTRB(i) = 1.0f / (SMTRA(i) + 1.0f);
  }
  blank80();

  f.header();
  f.header();
  for (int i = 1; i <= ISMZ; ++i) {
    int zone = 0;
    f.file().read_untested(zone, SMFNR(i, 1), SMFNR(i, 2), SMFNR(i, 3), SMFPR(i, 1), SMFPR(i, 2), SMFPR(i, 3),
                           SMFCR(i, 1), SMFCR(i, 2), SMFCR(i, 3));
    io::fwrite(kListing, "(I8,10F8.3)",
               {zone, SMFNR(i, 1), SMFNR(i, 2), SMFNR(i, 3), SMFPR(i, 1), SMFPR(i, 2), SMFPR(i, 3), SMFCR(i, 1),
                SMFCR(i, 2), SMFCR(i, 3)});
  }
  // The sums are tested in a second loop so that the whole table is in the listing before a bad
  // row can stop the run.
  for (int i = 1; i <= ISMZ; ++i) {
    // The leading 0 fills the unused element, since check_split counts classes from 1.
    const float n[4] = {0, SMFNR(i, 1), SMFNR(i, 2), SMFNR(i, 3)};
    const float p[4] = {0, SMFPR(i, 1), SMFPR(i, 2), SMFPR(i, 3)};
    const float c[4] = {0, SMFCR(i, 1), SMFCR(i, 2), SMFCR(i, 3)};
    check_split(n, "ERROR!! SMFNR(I,1)+SMFNR(I,2)+SMFNR(I,3) SHOULD BE 1");
    check_split(p, "ERROR!! SMFPR(I,1)+SMFPR(I,2)+SMFPR(I,3) SHOULD BE 1");
    check_split(c, "ERROR!! SMFCR(I,1)+SMFCR(I,2)+SMFCR(I,3) SHOULD BE 1");
  }
}

// "WQSDMAP.INP": the zone of every water cell, one line per cell.
void read_zone_map() {
  SatelliteFile map("WQSDMAP.INP", 0);
  ControlFile::blank();
  // Three heading lines are copied to the listing; the fourth is read and dropped, and a column
  // heading written here takes its place.
  for (int i = 0; i < 3; ++i) io::get(kListing).write_line(wq::padded(map.line(false), 79));
  map.line(false);
  ControlFile::blank();
  io::get(kListing).write_line("    L    I    J    ISMZMAP");
  int lines = 0;
  // No more lines than grid positions are read, so an overlong file cannot keep the loop going.
  // Normally the loop ends earlier, when nothing but blank lines is left.
  const int most = ICOLS * JROWS;
  while (lines < most && !wq::only_blank_lines_left(map.text())) {
    int i = 0, j = 0, zone = 0;
    map.read_untested(i, j, zone);
    ++lines;
    const int type = cell_type_at(i, j);
    if (type < 1 || type > 8) {
      io::list_write(6, {"I, J, IJCT(I,J) = ", i, j, type});
      fatal("ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP");
    }
    // The zone must be one for which coefficients were read, that is 1 to ISMZ, because it is
    // stored as an index into the zone fields.
    if (zone < 1 || zone > ISMZ) fatal("ERROR!! INVALID ZONE IN FILE WQSDMAP.INP");
    const int L = cell_index_at(i, j);
    // Replaces the default of 1 that RWQ3DSD put in; if a cell appears on two lines, the later
    // zone stays.
    ISMZMAP(L) = zone;
    io::fwrite(kListing, "(15I5)", {L, i, j, zone});
  }
  map.close();
  // One line is expected for each cell from 2 to LA: with LA = 101 the file must have 100 lines.
  if (lines != LA - 1) {
    console_line("ALL ACTIVE SED. CELLS SHOULD BE MAPPED FOR SED PAR.");
    fatal("ERROR!! NUMBER OF LINES IN FILE WQSDMAP.INP =\\ (LA-1)");
  }
}

}  // namespace

// Sizes the sediment state, then reads the control file in card order, each reader relying on the
// one before. read_controls sets ISMZ and ISMICI, and read_parameters sets the constants from
// which the zone coefficients are derived. NSMG, NWQTD, the time steps and the grid must be in
// place beforehand. IWQDTSTEP is passed by reference but not changed.
void RWQ3DSD(int& IWQDTSTEP) {
  // The class fields hold three classes and the tables need an entry.
  if (NSMG < 1 || NSMG > 3) fatal("ERROR!! NSMG OF WQ3DWC.INP SHOULD BE 1, 2 OR 3");
  if (NWQTD < 1) fatal("ERROR!! NWQTD OF WQ3DWC.INP SHOULD BE >= 1");
  // Comes after the range checks and before any card, as the readers store directly into these
  // fields.
  sm::size_fields();
  // The series files start anew with their header lines.
  sm::write_series_headers();

  // Appending keeps what the listing already holds. The unit must be open before the control file
  // is read, since all echo helpers write to it.
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  if (io::open(kListing, "WQ3D.OUT", append) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE WQ3D.OUT CANNOT BE WRITTEN");
  {
    ControlFile f("WQ3DSD.INP");
    ControlFile::blank();
    f.text_lines(3);
    ControlFile::blank();
    read_controls(f, IWQDTSTEP);
    read_parameters(f);
    read_initial_and_zones(f);
    f.close();
  }
  // Zone 1 is the default for every entry. With a single zone the map file is not opened at all,
  // and with more the map overwrites this, so the fill must come first.
  ISMZMAP.fill(1);
  if (ISMZ > 1) read_zone_map();
  io::close(kListing);
}

}  // namespace tamo
