// Time series at the listed cells (TSOUT).
//
// For every listed location and every quantity family switched on for it,
// one text file "<prefix><class><code>.OUT" holds a four-line header
// (title, location name, grid cell, time unit) and one record per event:
// the time in the unit of TSOUTFAC, then the family's values. A location is
// written while the time lies in one of the windows of its window set,
// bounds included. Every file is opened for appending, written and closed
// within the call, so each record is on disk when the call returns; the
// members of one group (a toxic's files, the two mixing files, the two
// layer-velocity files) are open together.
//
// Velocities are in cm/s at the cell centre (half the sum of the two face
// values, or the whole sum at an open-boundary cell), stresses in (cm/s)^2,
// eddy coefficients in cm^2/s, elevations and depths in m, flows in m3/s.
//
// Fields read: ITSOUT, MLTMSR, TSOUTFAC, NTSWSET, NTSWIN, TSWBEG, TSWEND,
// ILTMSR, JLTMSR, NTSWSETL, MTSSEL, MTSCON, MTSAVB, MTSUVE, MTSUVT, MTSUV3,
// MTSQQE, MTSQQ3, TSLABEL, TRANSW, NSED, NSND, NTOX, KC, KB, N, DT, TUNIT,
// TSTART, TIMESEC, IDTDYN, LIJMAP, LNCELL, SAL, TEM, DYE, SFL, SED, SND, TOX,
// SEDT, SNDT, SEDBT, SNDBT, SEDAUX, FLOCSIZE, WSETOUT, ISETVEL, IBEDLAYM,
// SEDB, SNDB, TOXB, KBT, HBED, HBEDT, ZBEDB, VRDBED, PORBED, BEDVFRAC,
// TOXPFTW, TOXFDW, TOXCDW, TOXPFTB, TOXFDB, TOXCDB, QSBDLDX, QSBDLDY,
// SNDEQCL, SNDFBL, WQWC, AV, AB, HP, BELV, HU, HV, UHDYE, VHDXE, U, V, BSTRX,
// BSTRY, TAUBED, BSTRCOH, BSTRSND, TAUSX, TAUSY, WINDSPD, WINDVX, WINDVY,
// FBODYX, FBODYY, QSUMDA, QSUME, QSUM, RAINFLX, EVAPFLX, EVAPQ, GWEVAPQ,
// INFILQ, DRYLOSSV, DXCELL, DYCELL, CELLAREA, DYFACU, DXFACV, PBMASK, ROTEU,
// ROTEV, ROTNU, ROTNV. Written: ITS1ST, ITSWIN, CQSX, CQSY and the files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "input/cards_output.hpp"
#include "output/cell_centre.hpp"
#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"

namespace tamo {

namespace {

enum Family {
  kSal, kTem, kDye, kSfl, kSed, kSnd, kSbl, kBed, kDox, kToc, kNhx,
  kTox, kTxwt, kTxbt, kTxwf, kTxwc, kTxwp, kTxbf, kTxbc, kTxbp,
  kAvv, kAvb, kSel, kUve, kUvt, kU3d, kV3d, kQqe, kQ3d,
};

struct FamilyInfo {
  const char* prefix;  // file-name stem; class families add the class number and "TS"
  bool classed;
  int header_unit;
  int record_unit;
  const char* title;
};

constexpr const char* kSedTitle = " SED CONC (MG/LITER) TIME SERIES, K=1,KC";
constexpr const char* kDyeTitle = " DYE CONC (KG/M**3) TIME SERIES, K=1,KC";

constexpr FamilyInfo kInfo[] = {
    {"SALTS", false, 11, 11, " SALINITY (PSU) TIME SERIES, K=1,KC"},
    {"TEMTS", false, 21, 21, " TEMPERATURE (DEG C) TIME SERIES, K=1,KC"},
    {"DYETS", false, 31, 31, kDyeTitle},
    {"SFLTS", false, 31, 31, kDyeTitle},
    {"SED", true, 41, 41, kSedTitle},
    {"SND", true, 41, 41, kSedTitle},
    {"SBL", true, 41, 41, " SED BED LOAD QSX QSY (GM/S) CQSX CQSY (MG/L) "},
    {"BEDTS", false, 41, 41, " BED TOP  KBT HBED(KBT) HBED(KBT-1) VOIDR FRAC SED/SND"},
    {"DOXTS", false, 41, 41, kSedTitle},
    {"TOCTS", false, 42, 42, kSedTitle},
    {"NHXTS", false, 43, 43, kSedTitle},
    {"TOX", true, 51, 51, " TOXIC CONC (M/TOT VOL - UG/LITER) 1-4 BED,5-8 WC"},
    {"TXWT", true, 51, 52, " TOTAL TOXIC CONC WATER COL (M/TOT VOL), UG/LITER"},
    {"TXBT", true, 51, 56, " TOTAL TOXIC CONC SED BED (M/TOT VOL), UG/LITER"},
    {"TXWF", true, 51, 53, " FREE DIS TOXIC CONC WATER COL (M/TOT VOL), UG/LITER"},
    {"TXWC", true, 51, 54, " DOC COMP TOXIC CONC WATER COL (M/TOT VOL), UG/LITER"},
    {"TXWP", true, 51, 55, " TOT PART TOXIC CONC WATER COL (M/M), UG/GM"},
    {"TXBF", true, 51, 57, " FREE DIS TOXIC CONC SED BED (M/PORE VOL), UG/LITER"},
    {"TXBC", true, 51, 58, " DOC COMP TOXIC CONC SED BED (M/PORE VOL), UG/LITER"},
    {"TXBP", true, 51, 59, " TOT PART TOXIC CONC SED BED (M/M), UG/GM"},
    {"AVVTS", false, 61, 61, " VISCOSITY (CM**2/S) TIME SERIES, K=1,KS"},
    {"AVBTS", false, 71, 71, " DIFFUSIVITY (CM**2/S) TIME SERIES, K=1,KS"},
    {"SELTS", false, 11, 11, " SURFACE ELEVATION & DEPTH (METERS) TIME SERIES"},
    {"UVETS", false, 21, 21, " EXT MODE E,N VEL (CM/S) TBX TBY TB TBCG TBNG (CM/S)**2"},
    {"UVTTS", false, 31, 31, " EXT MODE U,V TRANSPORT (M**3/S) TIME SERIES"},
    {"U3DTS", false, 41, 41, " INT MODE EAST VEL (CM/S) TIME SERIES, K=1,KC"},
    {"V3DTS", false, 51, 51, " INT MODE NORTH VEL (CM/S) TIME SERIES, K=1,KC"},
    {"QQETS", false, 61, 61, " EXT MODE VOLUME S/S (M**3/S) TIME SERIES"},
    {"Q3DTS", false, 71, 71, " INT MODE VOL S/S (M**3/S) TIME SERIES, K=1,KC"},
};

// The sediment-bed record holds KBT and 28 reals: four bed values and the
// class fractions.
constexpr int kBedClassesMax = 24;

std::string g_word(10, ' ');  // time-unit word of the header

// File name of a family for location m (and class number c of a class family).
const char* file_name(Family f, int m, int c = 0) {
  static char buf[40];
  const FamilyInfo& fi = kInfo[f];
  if (fi.classed)
    std::snprintf(buf, sizeof buf, "%s%02dTS%03d.OUT", fi.prefix, c, m);
  else
    std::snprintf(buf, sizeof buf, "%s%03d.OUT", fi.prefix, m);
  return buf;
}

int at(const IArr1& a, int m) { return a.value_or(m, 0); }

// Calls fn(family, class) for every file of location m, in the order of the
// file table: the constituent group when its switch is on, then the
// hydrodynamic families.
template <class Fn>
void for_each_file(int m, Fn fn) {
  const int con = at(MTSCON, m);
  if (con > 0) {
    if (TRANSW(1) > 0) fn(kSal, 0);
    if (TRANSW(2) > 0) fn(kTem, 0);
    if (TRANSW(3) > 0) fn(kDye, 0);
    if (TRANSW(4) > 0) fn(kSfl, 0);
    if (TRANSW(6) > 0)
      for (int ns = 1; ns <= NSED; ++ns) fn(kSed, ns);
    if (TRANSW(7) > 0) {
      for (int nx = 1; nx <= NSND; ++nx) fn(kSnd, nx);
      for (int nx = 1; nx <= NSND; ++nx) fn(kSbl, nx);
    }
    if (TRANSW(6) > 0 || TRANSW(7) > 0) fn(kBed, 0);
    if (TRANSW(8) > 0) {
      fn(kDox, 0);
      fn(kToc, 0);
      fn(kNhx, 0);
    }
    if (TRANSW(5) > 0)
      for (int nt = 1; nt <= NTOX; ++nt) {
        fn(kTox, nt);
        fn(kTxwt, nt);
        fn(kTxbt, nt);
        if (con == 2)
          for (Family f : {kTxwf, kTxwc, kTxwp, kTxbf, kTxbc, kTxbp}) fn(f, nt);
      }
  }
  if (at(MTSAVB, m) == 1) {
    fn(kAvv, 0);
    fn(kAvb, 0);
  }
  if (at(MTSSEL, m) == 1) fn(kSel, 0);
  if (at(MTSUVE, m) == 1) fn(kUve, 0);
  if (at(MTSUVT, m) == 1) fn(kUvt, 0);
  if (at(MTSUV3, m) > 0) {
    fn(kU3d, 0);
    fn(kV3d, 0);
  }
  if (at(MTSQQE, m) == 1) fn(kQqe, 0);
  if (at(MTSQQ3, m) == 1) fn(kQ3d, 0);
}

void write_header(Family f, int m, int c) {
  const int unit = kInfo[f].header_unit;
  outfile::recreate(unit, file_name(f, m, c));
  io::Unit& u = io::get(unit);
  const std::string name = m - 1 < static_cast<int>(TSLABEL.size()) ? TSLABEL[static_cast<std::size_t>(m - 1)] : "";
  io::fwrite(u, "(A80)", {outfile::padded(kInfo[f].title, 80)});
  io::fwrite(u, "('  AT LOCATION  ',A20)", {outfile::padded(name, 20)});
  io::fwrite(u, "('  CELL I,J = ',2I5)", {at(ILTMSR, m), at(JLTMSR, m)});
  io::fwrite(u, "('  TIME IN FIRST COLUMN HAS UNITS OF ',A10)", {g_word});
  io::close(unit);
}

void first_call() {
  check_time_series_count();
  if (TSOUTFAC == 1.0f)
    g_word = "SECONDS   ";
  else if (TSOUTFAC == 60.0f)
    g_word = "MINUTES   ";
  else if (TSOUTFAC == 3600.0f)
    g_word = "HOURS     ";
  else if (TSOUTFAC == 86400.0f)
    g_word = "DAYS      ";
  else
    g_word = std::string(10, ' ');
  bool bed = false;
  for (int m = 1; m <= MLTMSR; ++m) bed = bed || (at(MTSCON, m) > 0 && (TRANSW(6) > 0 || TRANSW(7) > 0));
  if (bed && NSED + NSND > kBedClassesMax)
    fatal(" THE SEDIMENT BED TIME SERIES HOLD AT MOST 24 CLASSES, NSED+NSND = " +
              std::to_string(NSED + NSND),
          {6, 8});
  ITSWIN.allocate(std::max(NTSWSET, 1));
  if (ITSOUT != 2)
    for (int m = 1; m <= MLTMSR; ++m) for_each_file(m, [m](Family f, int c) { write_header(f, m, c); });
  ITS1ST = 0;
}

// One record under construction: the time, then the family's values.
std::vector<float> g_rec;
float g_time = 0.0f;

void begin() {
  g_rec.clear();
  g_rec.push_back(g_time);
}
void put(float v) { g_rec.push_back(v); }

void write_to(int unit, const char* layout = "(F12.5,28E12.4)") {
  io::cached_format(layout).write(io::get(unit), std::span<const float>(g_rec.data(), g_rec.size()));
}

// Opens, writes and closes one family's file with the record built.
void write_family(Family f, int m, int c = 0, const char* layout = "(F12.5,28E12.4)") {
  const int unit = kInfo[f].record_unit;
  outfile::open_append(unit, file_name(f, m, c));
  write_to(unit, layout);
  io::close(unit);
}

// a / b, or 0 where b is 0 (an empty bed layer, a dry cell).
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Value of a per-cell, per-bed-layer field, 0 outside the bed layers.
float bed2(const RArr2& a, int L, int k) { return k >= 1 && k <= a.ubound(2) ? a(L, k) : 0.0f; }
float bed3(const RArr3& a, int L, int k, int c) { return k >= 1 && k <= a.ubound(2) ? a(L, k, c) : 0.0f; }

// Mass of a class in the top bed layer, with the layer below it when the top
// layer is read together with it.
float top_mass(const RArr3& a, int L, int c) {
  const int kbt = KBT(L);
  float b = bed3(a, L, kbt, c);
  if (IBEDLAYM == 2 && kbt > 1) b += bed3(a, L, kbt - 1, c);
  return b;
}

void layer_field(const RArr2& a, int L) {
  for (int K = 1; K <= KC; ++K) put(a(L, K));
}

// Work arrays of the toxic group, per water layer and per bed layer.
std::vector<float> wf, wc, wp, st, sb, bt, bf, bc, bp;

void toxic_group(int m, int nt, int L) {
  const bool fractions = at(MTSCON, m) == 2;
  const int kb = std::max(KB, 1);
  for (auto* v : {&wf, &wc, &wp, &st}) v->assign(static_cast<std::size_t>(KC + 1), 0.0f);
  for (auto* v : {&sb, &bt, &bf, &bc, &bp}) v->assign(static_cast<std::size_t>(kb + 1), 0.0f);
  for (int K = 1; K <= KC; ++K) {
    const float t = TOX(L, K, nt);
    wf[K] = TOXFDW(L, K, nt) * t;
    wc[K] = TOXCDW(L, K, nt) * t;
    wp[K] = TOXPFTW(L, K, nt) * t;
    st[K] = SEDT(L, K) + SNDT(L, K);
  }
  const int kbt = std::min(KBT(L), kb);
  for (int K = 1; K <= kb; ++K) sb[K] = bed2(SEDBT, L, K) + bed2(SNDBT, L, K);
  for (int K = 1; K <= kbt; ++K) {
    bt[K] = ratio(TOXB(L, K, nt), HBED(L, K));
    bf[K] = TOXFDB(L, K, nt) * bt[K];
    bc[K] = TOXCDB(L, K, nt) * bt[K];
    bp[K] = TOXPFTB(L, K, nt) * bt[K];
  }
  const Family files[] = {kTox, kTxwt, kTxbt, kTxwf, kTxwc, kTxwp, kTxbf, kTxbc, kTxbp};
  const int count = fractions ? 9 : 3;
  for (int i = 0; i < count; ++i) outfile::open_append(kInfo[files[i]].record_unit, file_name(files[i], m, nt));
  const std::size_t top = static_cast<std::size_t>(std::max(kbt, 0));
  begin();
  for (float v : {bt[top], bf[top], bc[top], bp[top], TOX(L, 1, nt), wf[1], wc[1], wp[1]}) put(v);
  write_to(kInfo[kTox].record_unit);
  // Particulate toxic per particle mass, and the bed's dissolved parts per
  // pore volume.
  for (int K = 1; K <= KC; ++K)
    if (st[K] > 0.0f) wp[K] = wp[K] * 1000.0f / st[K];
  for (int K = 1; K <= kbt; ++K) {
    bf[K] = ratio(bf[K], PORBED(L, K));
    bc[K] = ratio(bc[K], PORBED(L, K));
    bp[K] = sb[K] > 0.0f ? bp[K] * HBED(L, K) * 1000.0f / sb[K] : bp[K] * HBED(L, K);
  }
  // One record of K = 1..count values of a work array to a family's file.
  auto record = [](Family f, const std::vector<float>& v, int count) {
    begin();
    for (int K = 1; K <= count; ++K) put(v[static_cast<std::size_t>(K)]);
    write_to(kInfo[f].record_unit);
  };
  begin();
  for (int K = 1; K <= KC; ++K) put(TOX(L, K, nt));
  write_to(kInfo[kTxwt].record_unit);
  record(kTxbt, bt, kb);
  if (fractions) {
    record(kTxwf, wf, KC);
    record(kTxwc, wc, KC);
    record(kTxwp, wp, KC);
    record(kTxbf, bf, kb);
    record(kTxbc, bc, kb);
    record(kTxbp, bp, kb);
  }
  for (int unit = 51; unit <= 59; ++unit)
    if (io::is_open(unit)) io::close(unit);
}

void constituents(int m, int L) {
  // Salinity, temperature, dye and the behaving tracer: classes 1 to 4.
  const std::pair<Family, const RArr2*> plain[] = {{kSal, &SAL}, {kTem, &TEM}, {kDye, &DYE}, {kSfl, &SFL}};
  for (int c = 1; c <= 4; ++c)
    if (TRANSW(c) > 0) {
      begin();
      layer_field(*plain[c - 1].second, L);
      write_family(plain[c - 1].first, m);
    }
  if (TRANSW(6) > 0)
    for (int ns = 1; ns <= NSED; ++ns) {
      begin();
      put(top_mass(SEDB, L, ns));
      if (ISETVEL < 98) {
        for (int K = 1; K <= KC; ++K) put(SED(L, K, ns));
      } else {
        layer_field(SEDT, L);
        put(FLOCSIZE(L, 1));
        put(WSETOUT(L, 1));
        put(SEDAUX(L, 1));
      }
      write_family(kSed, m, ns);
    }
  if (TRANSW(7) > 0) {
    for (int nx = 1; nx <= NSND; ++nx) {
      begin();
      put(top_mass(SNDB, L, nx));
      for (int K = 1; K <= KC; ++K) put(SND(L, K, nx));
      put(SNDEQCL(L, nx));
      write_family(kSnd, m, nx);
    }
    for (int nx = 1; nx <= NSND; ++nx) {
      // The bed-load concentrations across the west and south face, kept in
      // the shared fields for every later reader.
      if (UHDYE(L) != 0.0f) CQSX(L, nx) = QSBDLDX(L, nx) / UHDYE(L);
      if (VHDXE(L) != 0.0f) CQSY(L, nx) = QSBDLDY(L, nx) / VHDXE(L);
      begin();
      for (float v : {QSBDLDX(L, nx), QSBDLDY(L, nx), CQSX(L, nx), CQSY(L, nx), SNDFBL(L, nx)}) put(v);
      write_family(kSbl, m, nx);
    }
  }
  if (TRANSW(6) > 0 || TRANSW(7) > 0) {
    const int kbt = KBT(L);
    static io::FList list;
    list.clear();
    list << g_time << kbt << bed2(HBED, L, kbt) << bed2(HBED, L, std::max(kbt - 1, 1)) << HBEDT(L)
         << bed2(VRDBED, L, kbt);
    for (int c = 1; c <= NSED + NSND; ++c) list << bed3(BEDVFRAC, L, kbt, c);
    const int unit = kInfo[kBed].record_unit;
    outfile::open_append(unit, file_name(kBed, m));
    io::cached_format("(F12.5,I5,28E12.4)").write(io::get(unit), list);
    io::close(unit);
  }
  if (TRANSW(8) > 0) {
    const std::pair<Family, int> wq[] = {{kDox, 19}, {kToc, 6}, {kNhx, 14}};
    for (auto [f, var] : wq) {
      begin();
      for (int K = 1; K <= KC; ++K) put(WQWC(L, K, var));
      write_family(f, m);
    }
  }
  if (TRANSW(5) > 0)
    for (int nt = 1; nt <= NTOX; ++nt) toxic_group(m, nt, L);
}

void hydrodynamics(int m, int L) {
  const int LN = LNCELL(L);
  // Face-to-centre factor in cm/s: half the sum of the two faces, or the
  // whole sum at an open-boundary cell.
  const float F = 100.0f * face_to_centre(L);
  auto east = [L](float a, float b) { return ROTEU(L) * a + ROTEV(L) * b; };
  auto north = [L](float a, float b) { return ROTNU(L) * a + ROTNV(L) * b; };
  if (at(MTSAVB, m) == 1) {
    outfile::open_append(kInfo[kAvv].record_unit, file_name(kAvv, m));
    outfile::open_append(kInfo[kAvb].record_unit, file_name(kAvb, m));
    begin();
    for (int K = 1; K <= KC - 1; ++K) put(10000.0f * HP(L) * AV(L, K));
    write_to(kInfo[kAvv].record_unit);
    begin();
    for (int K = 1; K <= KC - 1; ++K) put(10000.0f * HP(L) * AB(L, K));
    write_to(kInfo[kAvb].record_unit);
    io::close(kInfo[kAvv].record_unit);
    io::close(kInfo[kAvb].record_unit);
  }
  if (at(MTSSEL, m) == 1) {
    float da = 0.0f;
    for (int K = 1; K <= KC; ++K) da += QSUMDA(L, K);
    begin();
    for (float v : {HP(L) + BELV(L), HP(L), BELV(L), HBEDT(L), ZBEDB(L), ratio(DRYLOSSV(L), CELLAREA(L)),
                    DRYLOSSV(L), da})
      put(v);
    write_family(kSel, m, 0, "(F12.5,28E14.6)");
  }
  if (at(MTSUVE, m) == 1) {
    const float u = ratio(F * (UHDYE(L + 1) + UHDYE(L)), DYCELL(L) * HP(L));
    const float v = ratio(F * (VHDXE(L) + VHDXE(LN)), DXCELL(L) * HP(L));
    const float tx = 5000.0f * (BSTRX(L) + BSTRX(L + 1));
    const float ty = 5000.0f * (BSTRY(L) + BSTRY(LN));
    const float wx = 10000.0f * TAUSX(L), wy = 10000.0f * TAUSY(L);
    const float dx = 10000.0f * FBODYX(L, KC), dy = 10000.0f * FBODYY(L, KC);
    const float we = east(wx, wy), wn = north(wx, wy);
    begin();
    for (float x : {east(u, v), north(u, v), east(tx, ty), north(tx, ty), 10000.0f * TAUBED(L),
                    10000.0f * BSTRCOH(L), 10000.0f * BSTRSND(L), WINDSPD(L), WINDVX(L), WINDVY(L),
                    std::sqrt(we * we + wn * wn), we, wn, east(dx, dy), north(dx, dy)})
      put(x);
    write_family(kUve, m);
  }
  if (at(MTSUVT, m) == 1) {
    begin();
    for (float v : {UHDYE(L), VHDXE(L), HU(L), HV(L), DYFACU(L), DXFACV(L), HP(L) + BELV(L), BSTRX(L), BSTRY(L)})
      put(v);
    write_family(kUvt, m, 0, "(F12.5,28E14.6)");
  }
  if (const int form = at(MTSUV3, m); form > 0) {
    const int uu = kInfo[kU3d].record_unit, vu = kInfo[kV3d].record_unit;
    outfile::open_append(uu, file_name(kU3d, m));
    outfile::open_append(vu, file_name(kV3d, m));
    if (form == 1 || form == 2) {
      static std::vector<float> second;
      second.assign(1, g_time);
      begin();
      for (int K = 1; K <= KC; ++K) {
        const float uk = F * (U(L + 1, K) + U(L, K)), vk = F * (V(LN, K) + V(L, K));
        put(form == 1 ? east(uk, vk) : uk);
        second.push_back(form == 1 ? north(uk, vk) : vk);
      }
      write_to(uu);
      g_rec.swap(second);
      write_to(vu);
      g_rec.swap(second);
    }
    io::close(uu);
    io::close(vu);
  }
  if (at(MTSQQE, m) == 1) {
    begin();
    for (float v : {QSUME(L), RAINFLX(L) * CELLAREA(L), CELLAREA(L) * EVAPFLX(L), EVAPQ(L), GWEVAPQ(L), INFILQ(L)})
      put(v);
    write_family(kQqe, m);
  }
  if (at(MTSQQ3, m) == 1) {
    begin();
    layer_field(QSUM, L);
    write_family(kQ3d, m);
  }
}

}  // namespace

void TSOUT() {
  if (ITS1ST == 1) first_call();
  g_time = IDTDYN == 0 ? (DT * static_cast<float>(N) + TUNIT * TSTART) / TSOUTFAC
                       : static_cast<float>(TIMESEC / TSOUTFAC);
  ITSWIN.ensure(std::max(NTSWSET, 1));
  const float t = g_time;
  // The window of each set that holds the time; the last one found wins.
  for (int s = 1; s <= NTSWSET; ++s)
    for (int w = 1; w <= at(NTSWIN, s); ++w)
      if (TSWBEG(w, s) <= t && t <= TSWEND(w, s)) ITSWIN(s) = w;
  for (int m = 1; m <= MLTMSR; ++m) {
    const int s = at(NTSWSETL, m);
    if (s < 1 || s > NTSWSET) continue;
    const int w = ITSWIN(s);
    if (w < 1 || !(TSWBEG(w, s) <= t && t <= TSWEND(w, s))) continue;
    const int L = LIJMAP(at(ILTMSR, m), at(JLTMSR, m));
    if (L < 2 || L > LA) continue;
    if (at(MTSCON, m) > 0) constituents(m, L);
    hydrodynamics(m, L);
  }
}

}  // namespace tamo
