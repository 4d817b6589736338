// Cards 67 to 90 of "TAMO.INP": drifters, particles and map coordinates;
// field dumps, contours, bed, food-chain and vector output; vertical
// sections; three-dimensional output; harmonic analyses; time series;
// vertical profiles with the conversion of the listed times to steps.
#include "input/cards_output.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/limits.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

// Items that a card reads and echoes but does not store.
int scratch_int = 0;
int scratch_int2 = 0;
float scratch_real = 0.0f;
std::string scratch_text;

// Lines of the control file that are still unread.
long lines_left(ControlFile& cf) {
  const io::TextBuffer& t = cf.unit().text();
  const std::string& d = t.data();
  const std::size_t pos = t.position();
  if (pos >= d.size()) return 0;
  long n = static_cast<long>(std::count(d.begin() + static_cast<std::ptrdiff_t>(pos), d.end(), '\n'));
  if (d.back() != '\n') ++n;
  return n;
}

// The number of rows a row-card reads (0 for a count of 0 or less). Each row
// starts on a line of its own, so a count above the lines left in the file
// cannot be met; it is refused before any table is sized by it.
int card_rows(ControlFile& cf, long long rows, int ncard) {
  if (rows <= 0) return 0;
  if (rows > lines_left(cf)) {
    const std::string msg = io::fstring(
        "(A,I5,A,I12)", {" CARD ", ncard, " OF TAMO.INP ASKS FOR MORE ROWS THAN THE FILE HOLDS, ROWS =",
                         static_cast<long long>(rows)});
    fatal(msg, {6, 8, 7});
  }
  return static_cast<int>(rows);
}

// Per-row tables have at least one slot.
void size_table(IArr1& a, int n) { a.allocate(Dim(std::max(n, 1))); }
void size_table(RArr1& a, int n) { a.allocate(Dim(std::max(n, 1))); }
void size_names(std::vector<std::string>& v, int n) {
  v.assign(static_cast<std::size_t>(std::max(n, 1)), std::string(20, ' '));
}

// A card of counts(s) rows for each section s = 1..sections: refuses a
// total of the positive counts above the lines left in the file, and returns
// the largest count (the row extent of the section tables).
int section_rows(ControlFile& cf, const IArr1& counts, int sections, int ncard) {
  int largest = 0;
  long long total = 0;
  for (int s = 1; s <= sections; ++s) {
    largest = std::max(largest, counts(s));
    total += std::max(counts(s), 0);
  }
  card_rows(cf, total, ncard);
  return largest;
}

// The cells of a section card: for every cell j of every section s, a row
// of an unkept value, the grid column icol(j, s) and the grid row jrow(j, s).
void read_section_cells(ControlFile& cf, int ncard, int nsections, const IArr1& counts, IArr2& icol,
                        IArr2& jrow) {
  const int sections = std::max(nsections, 0);
  const int largest = section_rows(cf, counts, sections, ncard);
  icol.allocate(Dim(std::max(largest, 1)), Dim(std::max(sections, 1)));
  jrow.allocate(Dim(std::max(largest, 1)), Dim(std::max(sections, 1)));
  for (int s = 1; s <= sections; ++s)
    for (int j = 1; j <= counts(s); ++j)
      cf.read(ncard, [j, s, &icol, &jrow](CardRead& r) { r(scratch_real)(icol(j, s))(jrow(j, s)); });
}

// Stop for a switched-on output whose divisor is 0: the variable, the
// output it belongs to, and the card.
[[noreturn]] void zero_divisor(const std::string& what, int ncard) {
  const std::string msg = io::fstring("(A,A,I5)", {what, " ON CARD ", ncard});
  fatal({msg, " THE OUTPUT IS SWITCHED ON AND NEEDS A NON-ZERO VALUE"}, {6, 8, 7});
}

std::string indexed(const char* name, int k) { return std::string(name) + "(" + std::to_string(k) + ")"; }

// Conversion of the profile request times to the steps at which they are
// written, with the run clock as the cards give it.
void convert_profile_times() {
  const long long steps = static_cast<long long>(NREFPER) * NSTEPREF;
  NSTEPS = static_cast<int>(std::clamp<long long>(steps, INT_MIN, INT_MAX));
  long long vmax = 0;
  long long vmin = NSTEPS;
  for (int n = 1; n <= NVSFPT; ++n) VSFPTIME(n) = (VSFPTIME(n) + VSFPTADD) * VSFPTFAC;
  DT = static_cast<float>(NDTMULT) * TREFPER / static_cast<float>(NSTEPREF);
  for (int n = 1; n <= NVSFPT; ++n) {
    const float x = (VSFPTIME(n) - TUNIT * TSTART) / DT;
    int s = nint_clamped(x);
    if (s >= NSTEPS) s = NSTEPS;
    NVSFPSTEP(n) = s;
    vmin = std::min<long long>(vmin, s) - 1;
    vmax = std::max<long long>(vmax, s) + 1;
  }
  NVSFPMIN = static_cast<int>(std::clamp<long long>(vmin, INT_MIN, INT_MAX));
  NVSFPMAX = static_cast<int>(std::clamp<long long>(vmax, INT_MIN, INT_MAX));
  for (int n = 1; n <= NVSFPT; ++n) VSFPTIME(n) = VSFPTIME(n) / VSFPTFAC - VSFPTADD;
}

}  // namespace

int nint_clamped(double x) {
  constexpr double kBound = 1073741824.0;  // 2^30
  if (std::isnan(x) || x >= kBound) return static_cast<int>(kBound);
  if (x <= -kBound) return -static_cast<int>(kBound);
  return static_cast<int>(std::round(x));
}

// Card 67: drifter and residual-particle switches, counts and release region.
void read_card_67(ControlFile& cf) {
  cf.read(67, [](CardRead& r) {
    r(IDRIFT)(NDRIFT)(NDRIFTBEG)(NDRIFOUT)(ILRPD)(ILRPDMIN)(ILRPDMAX)(JLRPDMIN)(JLRPDMAX)(NLRPDREL)(
        ILMVOUT);
  });
}

// Card 68: start position of each drifter, in grid-column, grid-row and
// layer units.
void read_card_68(ControlFile& cf) {
  const int n = card_rows(cf, NDRIFT, 68);
  size_table(XDRIFT, n);
  size_table(YDRIFT, n);
  size_table(ZDRIFT, n);
  for (int i = 1; i <= n; ++i)
    cf.read(68, [i](CardRead& r) { r(XDRIFT(i))(YDRIFT(i))(ZDRIFT(i)); });
}

// Card 69: map from grid column and row to the coordinates (degrees and
// minutes).
void read_card_69(ControlFile& cf) {
  cf.read(69, [](CardRead& r) { r(CDLON1)(CDLON2)(CDLON3)(CDLAT1)(CDLAT2)(CDLAT3); });
}

// Card 70: field dumps; the dump counter and the writer's first-call flag
// start at 1.
void read_card_70(ControlFile& cf) {
  cf.read(70, [](CardRead& r) {
    r(IDUMP)(IDUMPAPP)(NDUMPP)(TDUMPBEG)(TDUMPEND)(IDUMPSEL)(IDUMPVEL)(IDUMPW)(IDUMPCON)(IDUMPWQ)(
        IDUMPOFF);
  });
  NDUMPC = 1;
  IDUMP1ST = 1;
}

// First card 71: horizontal contours per constituent kind. A kind written
// in form 3 also switches on the bed contour family (slot 8), which then
// writes as often as the most frequent kind.
void read_card_71a(ControlFile& cf) {
  for (int k = 1; k <= 7; ++k)
    cf.read(71, [k](CardRead& r) { r(ICONHOUT(k))(NCONHWPP(k))(IRCONH(k))(ICONHFMT(k)); });
  ICONHOUT(8) = 0;
  NCONHWPP(8) = 0;
  bool bed = false;
  for (int k = 1; k <= 7; ++k) bed = bed || (ICONHOUT(k) > 0 && ICONHFMT(k) == 3);
  if (bed) {
    ICONHOUT(8) = 1;
    // The largest count of the seven kinds, whatever their options.
    NCONHWPP(8) = NCONHWPP(1);
    for (int k = 2; k <= 7; ++k) NCONHWPP(8) = std::max(NCONHWPP(8), NCONHWPP(k));
  }
}

// Second card 71: bed output files; binary bed snapshots write at least as
// often as the bed output.
void read_card_71b(ControlFile& cf) {
  cf.read(71, [](CardRead& r) {
    r(IBEDOUT)(IBEDBIN)(NBEDWPP)(IBED71D)(IBEDBDN)(IBEDLAY)(IBEDPOR)(IBEDSED)(IBEDSND)(IBEDVDR)(
        IBEDARD);
  });
  if (IBEDBIN > 0) NCONHWPP(8) = std::max(NCONHWPP(8), NBEDWPP);
  IBED1ST = 1;
}

// Third card 71: food-chain output.
void read_card_71c(ControlFile& cf) {
  cf.read(71, [](CardRead& r) { r(IFOODCH)(NFCZONE)(FCWORK)(FCAVGPER); });
  IFC1ST = 1;
}

// Card 72: surface-elevation contours.
void read_card_72(ControlFile& cf) {
  cf.read(72, [](CardRead& r) { r(ISURFOUT)(NSURFWPP)(IRSURFOUT)(ISURFFMT); });
}

// Card 73: horizontal velocity vectors.
void read_card_73(ControlFile& cf) {
  cf.read(73, [](CardRead& r) { r(IVECHOUT)(NVECHWPP)(IRVECHOUT)(IVECHFMT); });
}

// Card 74: section contours per kind, row k for kind k (class k of the class
// table: 1 salinity, 2 temperature, 3 dye, 4 behaving tracer, 5 toxics,
// 6 cohesive, 7 sand); the first value of the first row is the number of
// sections. CNVZFAC is the weight of the static surface that
// the section files subtract from the free-surface level.
void read_card_74(ControlFile& cf) {
  for (int k = 1; k <= 7; ++k) {
    int& first = k == 1 ? NCNVSEC : scratch_int;
    cf.read(74, [k, &first](CardRead& r) {
      r(first)(NCNVWPP(k))(ICNVOUT(k))(IRCNVOUT(k))(ICNVZREF(k));
    });
    CNVZFAC(k) = 1.0f - static_cast<float>(ICNVZREF(k));
  }
}

// Card 75: cell count and name of each contour section.
void read_card_75(ControlFile& cf) {
  const int n = card_rows(cf, NCNVSEC, 75);
  size_table(NCNVCELL, n);
  size_names(CNVSECNM, n);
  for (int s = 1; s <= n; ++s)
    cf.read(75, [s](CardRead& r) { r(scratch_real)(NCNVCELL(s)).text(CNVSECNM[s - 1], 20); });
}

// Card 76: grid column and row of every cell of every contour section.
void read_card_76(ControlFile& cf) {
  read_section_cells(cf, 76, NCNVSEC, NCNVCELL, ICNVSEC, JCNVSEC);
}

// Card 77: section velocities.
void read_card_77(ControlFile& cf) {
  cf.read(77, [](CardRead& r) { r(NVCNVSEC)(NVCNVWPP)(IVCNVOUT)(IRVCNVOUT); });
}

// Card 78: cell count, orientation (degrees) and name of each velocity
// section.
void read_card_78(ControlFile& cf) {
  const int n = card_rows(cf, NVCNVSEC, 78);
  size_table(NVCNVCELL, n);
  size_table(VCNVANG, n);
  size_names(VCNVSECNM, n);
  for (int s = 1; s <= n; ++s)
    cf.read(78, [s](CardRead& r) {
      r(scratch_real)(NVCNVCELL(s))(VCNVANG(s)).text(VCNVSECNM[s - 1], 20);
    });
}

// Card 79: grid column and row of every cell of every velocity section.
void read_card_79(ControlFile& cf) {
  read_section_cells(cf, 79, NVCNVSEC, NVCNVCELL, IVCNVSEC, JVCNVSEC);
}

// Card 80: instantaneous and residual three-dimensional output; both
// writers' call counters start at 0.
void read_card_80(ControlFile& cf) {
  cf.read(80, [](CardRead& r) {
    r(I3DOUT)(IR3DOUT)(N3DWPP)(N3DLEV)(NGCELL)(I3DWIN1)(I3DWIN2)(J3DWIN1)(J3DWIN2)(I3DGRID)(ELV3DMAX)(
        ELV3DMIN);
  });
  N3DCNT = 0;
  NR3DCNT = 0;
}

// Card 81: nine rows, one per output variable of the three-dimensional
// writers: a label (not kept), the switch and the scaling.
void read_card_81(ControlFile& cf) {
  for (int k = 1; k <= 9; ++k)
    cf.read(81, [k](CardRead& r) {
      r.text(scratch_text, 10)(I3DVAR(k))(I3DSCL(k))(S3DMAX(k))(S3DMIN(k));
    });
}

// Card 82: least-squares harmonic analysis and tidal amplitude analysis.
void read_card_82(ControlFile& cf) {
  cf.read(82, [](CardRead& r) { r(ILSHA)(NLSHALOC)(NPLSHA)(ILSHATRD)(ISURFAMP); });
}

// Card 83: analysis locations with the quantities analysed at each.
void read_card_83(ControlFile& cf) {
  const int n = card_rows(cf, NLSHALOC, 83);
  for (IArr1* a : {&ILSHALOC, &JLSHALOC, &LSHASEL, &LSHASAL, &LSHAUVE, &LSHAUV}) size_table(*a, n);
  size_names(LSHANAME, n);
  for (int i = 1; i <= n; ++i)
    cf.read(83, [i](CardRead& r) {
      r(ILSHALOC(i))(JLSHALOC(i))(LSHASEL(i))(LSHASAL(i))(LSHAUVE(i))(LSHAUV(i))
          .text(LSHANAME[i - 1], 20);
    });
}

// Card 84: time-series switch, location count, bottom-velocity window,
// period, window sets and time unit; the counters and first-call flags of
// the time-series and bottom-velocity writers start at 1.
void read_card_84(ControlFile& cf) {
  cf.read(84, [](CardRead& r) { r(ITSOUT)(MLTMSR)(NSBHBEG)(NSBHEND)(NTSOUTP)(NTSWSET)(TSOUTFAC); });
  ITS1ST = 1;
  NTSOUTC = 1;
  ISBH1ST = 1;
  NSBHCNT = 1;
}

// Card 85: number of windows of each window set.
void read_card_85(ControlFile& cf) {
  const int n = card_rows(cf, NTSWSET, 85);
  size_table(NTSWIN, n);
  for (int s = 1; s <= n; ++s) cf.read(85, [s](CardRead& r) { r(scratch_int)(NTSWIN(s)); });
}

// Card 86: start and end of every window of every set, in the unit of
// TSOUTFAC.
void read_card_86(ControlFile& cf) {
  const int sets = std::max(NTSWSET, 0);
  const int largest = section_rows(cf, NTSWIN, sets, 86);
  TSWBEG.allocate(Dim(std::max(largest, 1)), Dim(std::max(sets, 1)));
  TSWEND.allocate(Dim(std::max(largest, 1)), Dim(std::max(sets, 1)));
  for (int s = 1; s <= sets; ++s)
    for (int w = 1; w <= NTSWIN(s); ++w)
      cf.read(86, [w, s](CardRead& r) { r(scratch_int)(scratch_int2)(TSWBEG(w, s))(TSWEND(w, s)); });
}

// Card 87: the time-series locations. Every row is read; the table keeps the
// first MLTMSRM of them (the time-series writer refuses more at its first
// call, so a run with the output off reads such a deck through).
void read_card_87(ControlFile& cf) {
  const int rows = card_rows(cf, MLTMSR, 87);
  const int kept = std::min(rows, MLTMSRM);
  IArr1* const tables[] = {&ILTMSR, &JLTMSR, &NTSWSETL, &MTSSEL, &MTSCON, &MTSAVB,
                           &MTSUVE, &MTSUVT, &MTSUV3,   &MTSQQE, &MTSQQ3};
  for (IArr1* a : tables) size_table(*a, kept);
  size_names(TSLABEL, kept);
  int extra[11] = {};
  std::string extra_label;
  for (int n = 1; n <= rows; ++n) {
    int* v[11];
    for (int i = 0; i < 11; ++i) v[i] = n <= kept ? &(*tables[i])(n) : &extra[i];
    std::string& label = n <= kept ? TSLABEL[n - 1] : extra_label;
    cf.read(87, [&](CardRead& r) {
      for (int* item : v) r(*item);
      r.text(label, 20);
    });
  }
}

// Card 88: vertical profiles; the profile writer's first-call flag is set.
void read_card_88(ControlFile& cf) {
  cf.read(88, [](CardRead& r) { r(IVSFP)(NVSFPZ)(NVSFPT)(VSFPTFAC)(VSFPTADD); });
  IVSFP1ST = 1;
}

// Card 89: depth below the water surface (m) of each profile level.
void read_card_89(ControlFile& cf) {
  const int n = card_rows(cf, NVSFPZ, 89);
  size_table(VSFPZ, n);
  for (int m = 1; m <= n; ++m) cf.read(89, [m](CardRead& r) { r(scratch_int)(VSFPZ(m)); });
}

// Card 90: time and cell of each profile request; then, in every run, the
// step of each request and the step range the driver searches. Each request
// widens the range by one step on either side.
void read_card_90(ControlFile& cf) {
  const int n = card_rows(cf, NVSFPT, 90);
  size_table(VSFPTIME, n);
  size_table(IVSFPC, n);
  size_table(JVSFPC, n);
  size_table(NVSFPSTEP, n);
  for (int i = 1; i <= n; ++i)
    cf.read(90, [i](CardRead& r) { r(scratch_int)(VSFPTIME(i))(IVSFPC(i))(JVSFPC(i)); });
  convert_profile_times();
}

void check_output_divisors() {
  for (int k = 1; k <= 7; ++k)
    if (ICONHOUT(k) > 0 && NCONHWPP(k) == 0)
      zero_divisor(" CONTOUR WRITES PER REFERENCE PERIOD " + indexed("NCONHWPP", k) + " ARE 0", 71);
  if (ICONHOUT(8) > 0 && NCONHWPP(8) == 0)
    zero_divisor(" BED CONTOUR WRITES PER REFERENCE PERIOD NCONHWPP(8) ARE 0", 71);
  if (IBEDOUT > 0 && NBEDWPP == 0)
    zero_divisor(" BED OUTPUT WRITES PER REFERENCE PERIOD NBEDWPP ARE 0", 71);
  if (IBEDBIN > 0 && NCONHWPP(8) == 0)
    zero_divisor(" BINARY BED SNAPSHOTS PER REFERENCE PERIOD NBEDWPP ARE 0", 71);
  if (ISURFOUT > 0 && NSURFWPP == 0)
    zero_divisor(" SURFACE CONTOUR WRITES PER REFERENCE PERIOD NSURFWPP ARE 0", 72);
  if (IVECHOUT > 0 && NVECHWPP == 0)
    zero_divisor(" VECTOR WRITES PER REFERENCE PERIOD NVECHWPP ARE 0", 73);
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) > 0 && NCNVWPP(k) == 0)
      zero_divisor(" SECTION CONTOUR WRITES PER REFERENCE PERIOD " + indexed("NCNVWPP", k) + " ARE 0", 74);
  if (IVCNVOUT > 0 && NVCNVWPP == 0)
    zero_divisor(" SECTION VELOCITY WRITES PER REFERENCE PERIOD NVCNVWPP ARE 0", 77);
  if (I3DOUT == 1 && N3DWPP == 0)
    zero_divisor(" THREE-DIMENSIONAL WRITES PER REFERENCE PERIOD N3DWPP ARE 0", 80);
  if ((I3DOUT == 1 || IR3DOUT > 0) && N3DLEV == 0)
    zero_divisor(" LEVEL INTERVALS OF THE THREE-DIMENSIONAL OUTPUT GRID N3DLEV ARE 0", 80);
  if (ILRPD > 0 && NLRPDREL == 0)
    zero_divisor(" PARTICLE RELEASES PER REFERENCE PERIOD NLRPDREL ARE 0", 67);
  if (IVSFP == 1 && NVSFPT > 0 && VSFPTFAC == 0.0f)
    zero_divisor(" TIME FACTOR OF THE VERTICAL PROFILES VSFPTFAC IS 0", 88);
}

void check_time_series_count() {
  if (MLTMSR > MLTMSRM) fatal(" NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM", {6});
}

}  // namespace tamo
