// Waves: the linear dispersion table and its look-up, the stationary wave
// field of "WAVE.INP" with its radiation-stress forcing (wave option 2),
// the wave boundary layer of the "WVnnn.INP" sequence (wave option 1) and
// the radiation-stress output files.
//
// Stresses of the wave-current boundary layer are carried in the units of
// QQ: squared shear velocity times CTE2P667. Depth fractions run from the
// bed (0) to the surface (1), layer K between Z(K-1) and Z(K).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "forcing/forcing.hpp"
#include "internal/internal.hpp"
#include "output/files.hpp"
#include "platform/cells.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo {
namespace {

constexpr int kTableLast = 1000;  // the table holds entries 0..1000
constexpr float kStressStart = 1.0e-12f;

// Slope terms of the wave pressure at the U and V faces, per layer, of the
// computation pass (work arrays sized once).
RArr2 SLOPEU, SLOPEV;

// The wave stresses of the restart file are still to be read at the first
// computation pass of a restarted run.
bool restart_stresses_due = false;

// Writes a line to the console and to "TAMOLOG.OUT".
void console_and_log(const std::string& line) {
  console_line(line);
  if (io::Unit* u = io::find(8)) u->write_line(line);
}

// Opens an input file of the wave routines on unit 1; a missing one stops.
void open_wave_input(const std::string& name) {
  io::OpenOptions existing;
  existing.status = io::FileStatus::Old;
  if (io::open(1, name, existing) != io::IoStatus::Ok)
    fatal(" THE INPUT FILE " + name + " WAS NOT FOUND IN THE WORKING DIRECTORY", {6, 8});
}

// One free-format read of a wave input file on unit 1: a fault or the end
// of the file stops the run naming the file and the line.
template <class... T>
void read_or_stop(const std::string& name, T&... items) {
  io::ListReader r(io::get(1));
  ((r >> items), ...);
  if (r.finish() != io::IoStatus::Ok)
    fatal("  READ ERROR FOR FILE " + name + " AT LINE " + std::to_string(r.line_number()), {6, 8});
}

// Every wave field of cells 1..LC set to its start: zero, the stresses a
// tiny positive value.
void clear_wave_fields() {
  for (RArr1* a : {&WVDEPTH, &WVDEPTHC, &WVDEPTHU, &WVDEPTHV, &WVENRGY, &WVUFC1, &WVUFC2, &WVVFC1,
                   &WVVFC2, &WVHGT, &WVDIR, &WVFREQ, &WVKH, &WVKHC, &WVKHU, &WVKHV, &WVUB2, &WVSXXE,
                   &WVSYYE, &WVSXYE, &WVDISSE})
    a->fill(0.0f);
  for (RArr2* a : {&WVSXX, &WVSYY, &WVSXY, &WVSPR, &WVDISS, &WVFX, &WVFY, &UVPOT, &VVPOT, &WVPOT})
    a->fill(0.0f);
  for (RArr1* a : {&WVTAUB, &WVTAUS, &WVTAUT, &TAUCWS, &TAUCWT}) a->fill(kStressStart);
  WVDSFDN.fill(0.0f);
  WVDSFUP.fill(0.0f);
}

// The wave routines that divide by the critical stresses of the first sand
// class (the wave roughness; the bottom drag's wave-current regimes) need
// that class to exist, active or not, with positive values.
void check_sand_class(const std::string& wave_file, bool need_second) {
  const int ns = NSED + 1;
  const bool exists = NSND >= 1 && TCSURF0.size() > 0 && ns <= TCSURF0.ubound(1) && ns <= TCBOT.ubound(1);
  if (!exists)
    fatal({" THE WAVE INPUT " + wave_file + " NEEDS A NON-COHESIVE SEDIMENT CLASS,",
           " WITH POSITIVE CRITICAL STRESSES ON CARD 42 (ITEMS 3 AND 4) AND CARD 41"},
          {6, 8});
  if (TCSURF0(ns) <= 0.0f || (need_second && TCBOT(ns) <= 0.0f))
    fatal({" THE WAVE INPUT " + wave_file + " NEEDS POSITIVE CRITICAL STRESSES OF THE FIRST",
           " NON-COHESIVE CLASS: CARD 42 ITEMS 3 AND 4 ARE " + io::list_string({TCSURF0(ns), TCBOT(ns)})},
          {6, 8});
}

// "WVTAB.OUT" afresh with the table, one line per entry.
void write_table_file() {
  outfile::recreate(1, "WVTAB.OUT");
  io::Unit& u = io::get(1);
  const io::FFormat& f = io::cached_format("(2E14.4)");
  for (int j = 0; j <= kTableLast; ++j) f.write(u, {KHTAB(j), OMTAB(j)});
  io::close(1);
}

[[noreturn]] void table_out_of_bounds() {
  const std::string line = io::fstring("(A,E12.4)", {" WAVE DISPERSION TABLE OUT OF BOUNDS KH = ", KHTAB(kTableLast)});
  fatal(line, {6, 8});
}

// k h of the dimensionless x = omega^2 h / g, or -1 when the table does
// not bracket x. A negative x (a depth below zero) is taken as no depth.
float table_kh(float x) {
  if (x <= 0.02f) return std::sqrt(std::max(x, 0.0f));
  if (x >= 10.0f) return x;
  const float* om = &OMTAB(0);
  const int j = static_cast<int>(std::upper_bound(om, om + kTableLast + 1, x) - om) - 1;
  if (j < 0 || j >= kTableLast) return -1.0f;
  return KHTAB(j + 1) - (KHTAB(j + 1) - KHTAB(j)) * (OMTAB(j + 1) - x) / (OMTAB(j + 1) - OMTAB(j));
}

// Depth profiles of linear waves at k h = k over depth fractions z = 0..1
// (bed to surface), formed without overflow in deep water: E(z) =
// sinh(2 k z) / sinh(2 k), C(z) = cosh(k z) / cosh(k), S(z) = sinh(k z) /
// cosh(k). q = 1 / sinh(2 k) and the shares of a layer between zb and zt in
// the depth integrals of cosh^2 (F) and sinh^2 (G) follow from E.
struct WaveProfile {
  double k = 0, e2 = 1, d4 = 0, tq = 1;  // k, exp(-2 k), 1 - exp(-4 k), 2 k / sinh(2 k)
  WaveProfile() = default;
  explicit WaveProfile(double kh)
      : k(kh), e2(std::exp(-2.0 * kh)), d4(-std::expm1(-4.0 * kh)), tq(d4 > 0.0 ? 4.0 * kh * e2 / d4 : 1.0) {}
  double E(double z) const { return (std::exp(2.0 * k * (z - 1.0)) - std::exp(-2.0 * k * (z + 1.0))) / d4; }
  double C(double z) const { return (std::exp(k * (z - 1.0)) + std::exp(-k * (z + 1.0))) / (1.0 + e2); }
  double S(double z) const { return (std::exp(k * (z - 1.0)) - std::exp(-k * (z + 1.0))) / (1.0 + e2); }
  double F(double Ezt, double Ezb, double dz) const { return (Ezt - Ezb + tq * dz) / (1.0 + tq); }
  double G(double Ezt, double Ezb, double dz) const { return (Ezt - Ezb - tq * dz) / (1.0 - tq); }
};

// Slope function of the wave pressure at a face: Gamma(z) / cosh^2(k) =
// (1 - z) S(z) (z - S(z)).
double slope_gamma(const WaveProfile& p, double z) {
  const double sr = p.S(z);
  return (1.0 - z) * sr * (z - sr);
}

// Wave friction factor of a roughness height z (m) under an orbital
// excursion A (m), capped at 0.22.
float friction_factor(float z, float A) {
  if (A == 0.0f) return 0.22f;
  return std::min(0.22f, std::exp(5.57f * std::pow(30.0f * z / A, 0.2f) - 6.13f));
}

// ---- Wave field of "WAVE.INP" ---------------------------------------------

[[noreturn]] void wave_inp_error(const std::string& what) { fatal("  READ ERROR ON FILE WAVE.INP , " + what, {6}); }

// The cell a record of "WAVE.INP" names; a record naming no water cell stops.
int wave_record_cell(int i, int j, const char* block, int n) {
  const bool inside = LIJMAP.size() > 0 && i >= LIJMAP.lbound(1) && i <= LIJMAP.ubound(1) &&
                      j >= LIJMAP.lbound(2) && j <= LIJMAP.ubound(2);
  const int L = inside ? LIJMAP(i, j) : 0;
  if (L < 2 || L > LA)
    fatal(" RECORD " + std::to_string(n) + " OF THE " + block + " BLOCK OF WAVE.INP NAMES NO WATER CELL, I,J = " +
              io::list_string({i, j}),
          {6, 8});
  return L;
}

// Record n of a block of "WAVE.INP": the cell's column and row, then count
// values into v; returns the cell.
int read_wave_record(io::TextBuffer& text, float* v, int count, const char* data, const char* block, int n) {
  int i = 0, j = 0;
  io::ListReader r(text);
  r >> i >> j;
  for (int m = 0; m < count; ++m) r >> v[m];
  if (r.finish() != io::IoStatus::Ok) wave_inp_error(io::fstring("(A,A,I5)", {data, ", NWV = ", n}));
  return wave_record_cell(i, j, block, n);
}

// Dispersion table reaching omega^2 h / g = target: the largest k h by
// doubling from 0.001, then 1000 equal steps.
void build_table(float target) {
  float x = 0.001f;
  while (x * std::tanh(x) < target) x *= 2.0f;
  const float d = x / static_cast<float>(kTableLast);
  KHTAB(0) = 0.0f;
  OMTAB(0) = 0.0f;
  for (int j = 1; j <= kTableLast; ++j) {
    KHTAB(j) = KHTAB(j - 1) + d;
    OMTAB(j) = KHTAB(j) * std::tanh(KHTAB(j));
  }
}

void wave_field_first_call() {
  WVOUTINIT = 1;
  clear_wave_fields();
  open_wave_input("WAVE.INP");
  io::TextBuffer& text = io::get(1).text();
  std::string_view line;
  for (int i = 0; i < 40; ++i)
    if (!text.next_line(line)) wave_inp_error("HEADER");
  float unused3 = 0.0f, unused10 = 0.0f;
  {
    io::ListReader r(text);
    r >> NWV >> WVPRD >> unused3 >> IWCBLOPT >> IWVRSDIR >> IWVRSPRS >> WVUPDINT >> NWVRAMP >> WVDISFAC >>
        unused10 >> WVHDFAC1 >> WVHDFAC2 >> IWVDRIFT >> NWVDIAG;
    if (r.finish() != io::IoStatus::Ok) wave_inp_error("1ST DATA");
  }
  if (!(WVPRD > 0.0f))
    fatal(" THE WAVE PERIOD OF WAVE.INP MUST BE POSITIVE, IT IS " + io::list_string({WVPRD}), {6, 8});
  WVOMEGA = 2.0f * PI / WVPRD;
  WVINITF = 1;
  WVUPDCNT = WVUPDINT - 1;
  for (int n = 1; n <= NWV; ++n) {
    float v[7] = {};
    const int L = read_wave_record(text, v, 7, "2ND DATA", "FIRST", n);
    WVDEPTH(L) = v[0], WVDEPTHC(L) = v[1], WVENRGY(L) = v[2];
    WVSXXE(L) = v[3], WVSYYE(L) = v[4], WVSXYE(L) = v[5], WVDISSE(L) = v[6];
  }
  for (int n = 1; n <= NWV; ++n) {
    float v[6] = {};
    const int L = read_wave_record(text, v, 6, "3RD DATA", "SECOND", n);
    WVDEPTHU(L) = v[0], WVDEPTHV(L) = v[1];
    WVUFC1(L) = v[2], WVUFC2(L) = v[3], WVVFC1(L) = v[4], WVVFC2(L) = v[5];
  }
  io::close(1);
  check_sand_class("WAVE.INP", IWCBLOPT > 0);

  for (int L = 2; L <= LA; ++L) {
    WVHGT(L) = std::sqrt(2.0f * std::max(WVENRGY(L), 0.0f) / G);
    const float ax = 0.5f * (std::hypot(WVUFC1(L), WVUFC2(L)) + std::hypot(WVUFC1(L + 1), WVUFC2(L + 1))) + 1.0e-12f;
    const int ln = LNCELL(L);
    const float ay = 0.5f * (std::hypot(WVVFC1(L), WVVFC2(L)) + std::hypot(WVVFC1(ln), WVVFC2(ln)));
    WVDIR(L) = std::atan2(ay, ax);
  }
  for (int K = 1; K <= KC - 1; ++K) {
    WVDSFDN(K) = K == 1 ? WVDISFAC : 0.5f * WVDISFAC;
    WVDSFUP(K) = K == KC - 1 ? WVDISFAC : 0.5f * WVDISFAC;
  }
  float hmax = 0.0f;
  for (int L = 2; L <= LA; ++L) hmax = std::max(hmax, WVDEPTH(L));
  build_table(1.5f * GI * WVOMEGA * WVOMEGA * hmax);
  write_table_file();
  restart_stresses_due = IRSTIN != 0;
}

// The five wave stresses of each cell from the restart file "WVQWCP.INP".
void read_restart_stresses() {
  const std::string name = "WVQWCP.INP";
  open_wave_input(name);
  for (int L = 2; L <= LA; ++L) {
    int i = 0, j = 0;
    read_or_stop(name, i, j, WVTAUB(L), WVTAUS(L), WVTAUT(L), TAUCWS(L), TAUCWT(L));
  }
  io::close(1);
}

// A cell carries waves when its centre and corner depths are positive.
bool wave_cell(int L) { return WVDEPTH(L) > 0.0f && WVDEPTHC(L) > 0.0f; }

}  // namespace

void wave_field_pass() {
  const float om2g = GI * WVOMEGA * WVOMEGA;
  const float hw2 = 0.5f * WVOMEGA * WVOMEGA;
  const int nblocks = cell_block_count(2, LA);
  SLOPEU.ensure(NCELLM, NLAYM);
  SLOPEV.ensure(NCELLM, NLAYM);
  const float sand = TCSURF0(NSED + 1);
  const float cd = static_cast<float>(IWVRSDIR), cp = static_cast<float>(IWVRSPRS);
  std::atomic<bool> outside{false};
#pragma omp parallel if (LA > NPARCELLS)
  {
    // k h everywhere, then the bottom stresses and the wave roughness.
#pragma omp for schedule(static)
    for (int L = 1; L <= LC; ++L) {
      const float kh = table_kh(om2g * WVDEPTH(L));
      const float khc = table_kh(om2g * WVDEPTHC(L));
      const float khu = table_kh(om2g * WVDEPTHU(L));
      const float khv = table_kh(om2g * WVDEPTHV(L));
      if (kh < 0.0f || khc < 0.0f || khu < 0.0f || khv < 0.0f) outside.store(true, std::memory_order_relaxed);
      WVKH(L) = kh;
      if (L == 1 || L == LC) continue;
      WVKHC(L) = khc, WVKHU(L) = khu, WVKHV(L) = khv;
      if (!wave_cell(L)) continue;
      const float A = WVHGT(L) / std::sinh(kh);
      const float ub2 = WVOMEGA * A * WVOMEGA * A;
      const float z0 = ZROUGH(L);
      const float fw = friction_factor(z0, A);
      WVUB2(L) = ub2;
      WVTAUB(L) = 0.5f * fw * ub2 * CTE2P667;
      const float r = 0.5f * fw * ub2 / sand;
      const float zeff = z0 * (1.0f + 1.2f * r / (1.0f + 0.2f * r));
      ZROUGHEFF(L) = zeff;
      WVTAUS(L) = 0.5f * friction_factor(zeff, A) * ub2 * CTE2P667;
    }
    // Layer shares of the radiation stresses, the wave pressure and the
    // dissipation at the centre, of the shear stress at the corner, and the
    // slope terms of the faces, layer by layer up each column; the profiles
    // at the interface below are carried from the layer below.
#pragma omp for schedule(static)
    for (int b = 0; b < nblocks; ++b) {
      const auto [l0, n] = cell_block(2, LA, b);
      double eb[kCellBlock], cb[kCellBlock], ecb[kCellBlock], gub[kCellBlock], gvb[kCellBlock];
      WaveProfile pp[kCellBlock], ppc[kCellBlock], ppu[kCellBlock], ppv[kCellBlock];
      for (int i = 0; i < n; ++i) {
        const int L = l0 + i;
        pp[i] = WaveProfile(WVKH(L)), ppc[i] = WaveProfile(WVKHC(L));
        ppu[i] = WaveProfile(WVKHU(L)), ppv[i] = WaveProfile(WVKHV(L));
        eb[i] = ecb[i] = gub[i] = gvb[i] = 0.0;
        cb[i] = pp[i].C(0.0);
      }
      for (int K = 1; K <= KC; ++K) {
        const double zt = Z(K), zb = Z(K - 1), dz = zt - zb;
        for (int i = 0; i < n; ++i) {
          const int L = l0 + i;
          const double gu = slope_gamma(ppu[i], zt), gv = slope_gamma(ppv[i], zt);
          SLOPEU(L, K) = static_cast<float>(gu - gub[i]);
          SLOPEV(L, K) = static_cast<float>(gv - gvb[i]);
          gub[i] = gu, gvb[i] = gv;
          if (!wave_cell(L)) continue;
          const WaveProfile &p = pp[i], &pc = ppc[i];
          const double et = p.E(zt), ct = p.C(zt), ect = pc.E(zt);
          const double F = p.F(et, eb[i], dz), Gs = p.G(et, eb[i], dz);
          WVSXX(L, K) = static_cast<float>(F * WVSXXE(L));
          WVSYY(L, K) = static_cast<float>(F * WVSYYE(L));
          WVDISS(L, K) = static_cast<float>(F * WVDISSE(L));
          // NR - 1 = k / sinh(2 k) - 0.5.
          const double nr1 = 0.5 * p.tq - 0.5;
          WVSPR(L, K) = static_cast<float>(WVENRGY(L) * (zt * ct - zb * cb[i] - 0.5 * dz + nr1 * Gs));
          WVSXY(L, K) = static_cast<float>(pc.F(ect, ecb[i], dz) * WVSXYE(L));
          eb[i] = et, cb[i] = ct, ecb[i] = ect;
        }
      }
    }
    // Wave forcing of the U and V faces: the divergence of the radiation
    // stresses and the wave-pressure gradient with its slope term, the wave
    // pressure 0.5 omega^2 a^2 / cosh^2(k h) of the face's height a.
    for (int K = 1; K <= KC; ++K) {
      const float dzi = 1.0f / DZC(K);
#pragma omp for schedule(static) nowait
      for (int L = 2; L <= LA; ++L) {
        const int ln = LNCELL(L), lnw = LNWCELL(L), ls = LSCELL(L), lse = LSECELL(L);
        const float au = (SUB(L) * WVHGT(L - 1) + WVHGT(L)) / (SUB(L) + 1.0f);
        const float av = (SVB(L) * WVHGT(ls) + WVHGT(L)) / (SVB(L) + 1.0f);
        const float tu = hw2 * au * au * SLOPEU(L, K), tv = hw2 * av * av * SLOPEV(L, K);
        WVFX(L, K) = SUB(L) * PBMASK(L) * dzi *
                     (cd * (DYCELL(L) * WVSXX(L, K) - DYCELL(L - 1) * WVSXX(L - 1, K) +
                            0.5f * ((DXFACV(ln) + DXFACV(lnw)) * WVSXY(ln, K) - (DXFACV(L) + DXFACV(L - 1)) * WVSXY(L, K))) +
                      cp * DYFACU(L) * (WVSPR(L, K) - WVSPR(L - 1, K) + (WVDEPTH(L) - WVDEPTH(L - 1)) * tu));
        WVFY(L, K) = SVB(L) * PBMASK(L) * dzi *
                     (cd * (DXCELL(L) * WVSYY(L, K) - DXCELL(ls) * WVSYY(ls, K) +
                            0.5f * ((DYFACU(L + 1) + DYFACU(lse)) * WVSXY(L + 1, K) - (DYFACU(L) + DYFACU(ls)) * WVSXY(L, K))) +
                      cp * DXFACV(L) * (WVSPR(L, K) - WVSPR(ls, K) + (WVDEPTH(L) - WVDEPTH(ls)) * tv));
      }
    }
  }
  if (outside.load()) table_out_of_bounds();

  if (restart_stresses_due) {
    read_restart_stresses();
    restart_stresses_due = false;
  }
  // No wave forcing across the extra north-south connections.
  if (ICONNECT >= 2) {
    for (int p = 1; p <= NNSLINK; ++p)
      for (int L : {LIJMAP(INLINK(p), JNLINK(p)), LIJMAP(ISLINK(p), JSLINK(p))}) {
        if (L < 1 || L > LC) continue;
        for (int K = 1; K <= KC; ++K) WVFX(L, K) = WVFY(L, K) = 0.0f;
      }
  }
}

namespace {

// ---- Wave boundary layer of the "WVnnn.INP" sequence ------------------------

std::string wave_file_name(int n) { return io::fstring("(A,I3.3,A)", {"WV", n, ".INP"}); }

// Heights, directions and frequencies of a wave-field file; an update
// averages the new heights with the stored ones.
void read_wave_heights(const std::string& name, bool update) {
  open_wave_input(name);
  for (int L = 2; L <= LA; ++L) {
    float h = 0.0f, dir = 0.0f, period = 0.0f;
    read_or_stop(name, h, dir, period);
    WVDEPTH(L) = HSTATIC(L);
    if (period <= 0.0f) {
      WVHGT(L) = 0.0f;
      WVDIR(L) = 0.0f;
      period = 1.0f;
    } else {
      WVDIR(L) = dir / 57.29578f;
      WVHGT(L) = update ? 0.5f * (WVHGT(L) + h) : h;
    }
    WVFREQ(L) = 2.0f * 3.141593f / period;
  }
  io::close(1);
}

// After a read: the table and k h, the wave-zone mask, and the boundary
// layer of each cell written to "WAVEBL.DIA".
void wave_boundary_layer() {
  float hmax = 0.0f, wmax = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    hmax = std::max(hmax, WVDEPTH(L));
    if (WVHGT(L) > 0.0f) wmax = std::max(wmax, WVFREQ(L));
  }
  build_table(1.5f * GI * wmax * wmax * hmax);
  for (int L = 2; L <= LA; ++L) {
    WVKH(L) = 1.0f;
    if (WVHGT(L) > 0.0f) {
      const float kh = table_kh(GI * WVFREQ(L) * WVFREQ(L) * WVDEPTH(L));
      if (kh < 0.0f) table_out_of_bounds();
      WVKH(L) = kh;
    }
  }
  if (WVOUTINIT == 1) write_table_file();

  // Waves live in water of at least 0.55 m over the wave-carrying
  // vegetation class; they are halved at the edge of that class.
  for (int L = 2; L <= LA; ++L)
    if (HSTATIC(L) < 0.55f || IVEGTYP(L) != IVEGWAV) WVHGT(L) = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    if (IVEGTYP(L) != IVEGWAV) continue;
    const int c = IVEGWAV;
    if (IVEGTYP(LNCELL(L)) != c || IVEGTYP(LSCELL(L)) != c || IVEGTYP(L + 1) != c || IVEGTYP(L - 1) != c)
      WVHGT(L) *= 0.5f;
  }

  outfile::recreate(1, "WAVEBL.DIA");
  io::Unit& u = io::get(1);
  const io::FFormat& f = io::cached_format("(3I5,11E12.4)");
  for (int L = 2; L <= LA; ++L) {
    const float A = WVHGT(L) > 0.0f ? 0.5f * WVHGT(L) / std::sinh(WVKH(L)) : 0.0f;
    const float ub = WVFREQ(L) * A;
    WVUB2(L) = ub * ub;
    const float nu = IMUDVIS > 0 ? VISMUD(SED(L, 1, 1)) : 1.0e-6f;
    const float re = ub * A / nu;
    WVTAUS(L) = 0.0f;
    const float z0 = ZROUGH(L);
    float fw = 0.0f;
    if (z0 > 0.0f) {
      if (WVHGT(L) > 0.0f) fw = 0.5f * std::exp(5.5f * std::pow(30.0f * z0 / A, 0.2f) - 6.3f);
      WVTAUB(L) = WVUB2(L) * fw;
      ZROUGHEFF(L) = QQ(L, 0) > 0.0f ? z0 * (1.0f + 0.19f * ub * std::sqrt(A / (30.0f * z0)) /
                                                        std::sqrt(QQ(L, 0) / CTE2P667))
                                     : z0;
    } else {
      // Smooth bed; a cell without waves has no wave friction.
      if (WVHGT(L) > 0.0f) fw = 0.012f * std::pow(re, -0.123f);
      WVTAUB(L) = WVUB2(L) * fw;
    }
    f.write(u, {L, IL(L), JL(L), WVHGT(L), WVFREQ(L), A, ub, nu, re, fw, WVTAUB(L), WVTAUS(L), z0, ZROUGHEFF(L)});
  }
  io::close(1);
}

void announce_wave_field(int n, const std::string& name) {
  console_and_log(io::fstring("(A,I12,A12)", {" UPDATED WAVE FIELD N,FNWAVE = ", n, name}));
}

}  // namespace

float WVTABKH(float x) {
  const float kh = table_kh(x);
  if (kh < 0.0f) table_out_of_bounds();
  return kh;
}

void build_dispersion_table(float target) { build_table(target); }

float wave_ramp() {
  if (N >= NWVRAMP) return 1.0f;
  return 0.5f - 0.5f * std::cos(PI * static_cast<float>(N) / static_cast<float>(NWVRAMP));
}

void WAVEFLD() {
  if (WVINITF != 1) wave_field_first_call();
  if (++WVUPDCNT < WVUPDINT) return;
  WVUPDCNT = 0;
  wave_field_pass();
  WVSTRESS();
}

void WAVEBL() {
  if (WVINITF != 1) {
    WVOUTINIT = 1;
    clear_wave_fields();
    const std::string control = "WAVEBL.INP";
    open_wave_input(control);
    io::TextBuffer& text = io::get(1).text();
    std::string_view line;
    for (int i = 0; i < 11; ++i)
      if (!text.next_line(line))
        fatal("  READ ERROR FOR FILE " + control + " AT LINE " + std::to_string(text.line_number() + 1), {6, 8});
    float unused = 0.0f;
    read_or_stop(control, NWV, unused, IWCBLOPT, WVUPDINT, NWVRAMP, NWVDIAG);
    io::close(1);
    if (IWCBLOPT > 0) check_sand_class(control, true);
    read_wave_heights(wave_file_name(1), false);
    outfile::recreate(1, "WAVEBL.DIA");
    io::close(1);
    announce_wave_field(0, wave_file_name(1));
    WVINITF = 1;
    WVUPDCNT = 1;
    NWVFILE = 1;
  } else {
    WVOUTINIT = 0;
    if (WVUPDCNT != WVUPDINT) {
      ++WVUPDCNT;
      return;
    }
    WVUPDCNT = 1;
    if (NWVFILE >= 999)
      fatal(" THE WAVE-FIELD FILES WV001.INP TO WV999.INP ARE USED UP: NO FILE AFTER WV999.INP", {6, 8});
    ++NWVFILE;
    read_wave_heights(wave_file_name(NWVFILE), true);
    announce_wave_field(N, wave_file_name(NWVFILE));
  }
  wave_boundary_layer();
}

void WVSTRESS() {
  struct File {
    int unit;
    const char* name;
  };
  static constexpr File kStress[3] = {{21, "WVRXXH.OUT"}, {22, "WVRYYH.OUT"}, {23, "WVRXYH.OUT"}};
  static constexpr File kDisp{53, "WVDISP.OUT"};
  static constexpr File kColumns[10] = {{11, "WVRXXH.COL"}, {12, "WVRYYH.COL"}, {13, "WVRXYH.COL"},
                                        {31, "WVFXH.COL"},  {32, "WVFYH.COL"},  {54, "WVDISP.COL"},
                                        {41, "WVUBH.COL"},  {42, "WVVBH.COL"},  {51, "WVKX.COL"},
                                        {52, "WVKY.COL"}};
  if (WVOUTINIT == 1) {
    static constexpr const char* kTitles[3] = {" WAVE REYNOLDS STRESS RXX ", " WAVE REYNOLDS STRESS RYY ",
                                               " WAVE REYNOLDS STRESS RXY "};
    for (int i = 0; i < 3; ++i) {
      outfile::recreate(kStress[i].unit, kStress[i].name);
      outfile::contour_header(io::get(kStress[i].unit), kTitles[i], LA - 1, 2);
      io::close(kStress[i].unit);
    }
    outfile::recreate(kDisp.unit, kDisp.name);
    outfile::contour_header(io::get(kDisp.unit), " WAVE DISSIPATION, (M/S)**3 ", LA - 1, 1);
    io::close(kDisp.unit);
    WVOUTINIT = 0;
  }
  for (const File& c : kColumns) {
    outfile::open_append(c.unit, c.name);
    io::close(c.unit, io::CloseMode::Delete);
    outfile::open_append(c.unit, c.name);
  }
  for (const File& s : kStress) outfile::open_append(s.unit, s.name);
  outfile::open_append(kDisp.unit, kDisp.name);
  for (const File& s : kStress) io::fwrite(s.unit, "(I10)", {N});

  const io::FFormat& f = io::cached_format("(2I5,1X,6E14.6)");
  const int kc = KC;
  for (int L = 2; L <= LA; ++L) {
    const float rxx[2] = {WVSXX(L, kc) + WVSPR(L, kc), WVSXX(L, 1) + WVSPR(L, 1)};
    const float ryy[2] = {WVSYY(L, kc) + WVSPR(L, kc), WVSYY(L, 1) + WVSPR(L, 1)};
    const float rxy[2] = {WVSXY(L, kc), WVSXY(L, 1)};
    const float* r[3] = {rxx, ryy, rxy};
    for (int i = 0; i < 3; ++i) {
      f.write(io::get(kColumns[i].unit), {IL(L), JL(L), r[i][0]});
      f.write(io::get(kStress[i].unit), {IL(L), JL(L), DLONG(L), DLAT(L), r[i][0], r[i][1]});
    }
    f.write(io::get(kDisp.unit), {IL(L), JL(L), DLONG(L), DLAT(L), WVDISS(L, kc)});
    f.write(io::get(31), {IL(L), JL(L), 0.5f * (WVFX(L, kc) + WVFX(L + 1, kc))});
    f.write(io::get(32), {IL(L), JL(L), 0.5f * (WVFY(L, kc) + WVFY(LNCELL(L), kc))});
    f.write(io::get(54), {IL(L), JL(L), WVDISS(L, kc)});
  }
  for (const File& s : kStress) io::close(s.unit);
  io::close(kDisp.unit);
  for (const File& c : kColumns) io::close(c.unit);
}

}  // namespace tamo
