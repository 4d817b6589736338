// Wind, atmospheric and ice-cover forcing at the step end: the per-cell
// wind, the kinematic surface stress on the grid axes, the atmospheric
// values of the surface heat and water exchange, and the ice cover with its
// drag on the surface water.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "forcing/forcing.hpp"
#include "forcing/series_time.hpp"
#include "input/series.hpp"
#include "platform/cells.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/ordered_records.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"

namespace tamo {

using forcing_detail::bracket;
using forcing_detail::series_time;
using forcing_detail::TimeBase;

// Drag coefficient of the wind stress at wind speed W (m/s); below 0.25 m/s
// that of 0.25 m/s. The three laws are formed and one is chosen, so that
// cell loops over it vectorise.
float wind_drag_coefficient(float W) {
  const float Wc = max_of(W, 0.25f);
  const float r = 1.0f / Wc;
  const float light = ((3.83111e-5f * r - 3.08715e-4f) * r + 1.16012e-3f) * r + 8.99602e-4f;
  const float moderate = ((1.12556e-4f - 5.37642e-6f * Wc) * Wc - 7.21203e-4f) * Wc + 2.59657e-3f;
  const float strong = (-3.99677e-7f * Wc + 7.32937e-5f) * Wc + 7.26716e-4f;
  return Wc < 5.0f ? light : Wc < 7.0f ? moderate : strong;
}

namespace {

// Kinematic stress of wind component c at speed W: the air-to-water
// density ratio 0.0012 times CD W c (m2/s2).
inline float wind_stress(float W, float c) { return 0.0012f * wind_drag_coefficient(W) * W * c; }

constexpr float kDegreesPerRadian = 57.29578f;

// Checks the run can start: the wind field needs its eight kernel centres
// and 22 coefficient columns, and the bed heat exchange at least one bed
// layer below the water node.
void check_setup() {
  if (NWSER < 0 && (NWFLOC < 8 || NWFLD < 22))
    fatal({io::fstring("(A,I5,A,I5,A)", {" \"WFSER.INP\" GIVES", NWFLOC, " KERNEL CENTRES AND", NWFLD,
                                       " COEFFICIENT COLUMNS"}),
           " THE WIND FIELD NEEDS 8 KERNEL CENTRES AND 22 COEFFICIENT COLUMNS"},
          {6, 8});
  const bool bed_step = TRANSW(2) > 0 && CLASSOPT(2) == 1 && (HTXOPT == 0 || HTXOPT == 1) && BEDHTX1 > 0.0f;
  if (bed_step && NTEMBL < 2)
    fatal({io::fstring("(A,I5)", {" BED HEAT LEVELS (CARD 46 ITEM 5 OF \"TAMO.INP\") =", NTEMBL}),
           " THE BED HEAT EXCHANGE NEEDS AT LEAST 2 (ONE BED LAYER AND THE WATER NODE)"},
          {6, 8});
}

// The pass's stress kept and used (see surface_stress_for_pass):
// the sweep that writes a cell's stress first copies the stress it replaces
// into TAUSX1, TAUSY1, the one that writes it last takes c times the new
// stress from the shear right-hand sides. Null outside a pass's call.
struct StressFollowUp {
  const SurfaceStressUse* use = nullptr;
  bool keep_in_wind = false, use_in_wind = false;  // in the wind sweep
  bool keep_in_ice = false, use_in_ice = false;    // in the ice sweep
};

// The stress of cells l0..l0+n-1 copied into TAUSX1, TAUSY1.
inline void keep_stress(int l0, int n) {
  std::copy_n(TAUSX.ptr(l0), n, TAUSX1.ptr(l0));
  std::copy_n(TAUSY.ptr(l0), n, TAUSY1.ptr(l0));
}

// c times the stress of cells l0..l0+n-1 taken from the shear right sides.
inline void use_stress(const SurfaceStressUse& u, int l0, int n) {
  Run su = u.shear_u + (l0 - 2), sv = u.shear_v + (l0 - 2);
  ConstRun tx = TAUSX.ptr(l0), ty = TAUSY.ptr(l0);
  const float c = u.c;
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    su[i] -= c * tx[i];
    sv[i] -= c * ty[i];
  }
}

// The grid-axis coefficients of the stress per cell, with the one-cell-wide
// channels that take wind along one axis only; "WINDSHELT.OUT", its lines
// formed on the team's threads and written in cell order.
void wind_setup() {
  forcing_detail::open_fresh(1, "WINDSHELT.OUT");
  for (int L = 2; L <= LA; ++L) {
    WSTRXX(L) = ROTNV(L);
    WSTRXY(L) = -ROTEV(L);
    WSTRYX(L) = -ROTNU(L);
    WSTRYY(L) = ROTEU(L);
    if (WINDFAC(L) <= 0.0f) {
      const int I = IL(L), J = JL(L);
      if (SVB(L) < 0.5f && SVB(LNCELL(L)) < 0.5f && IJCT(I, J - 1) != 5 && IJCT(I, J + 1) != 5) {
        WSTRYX(L) = -1000.0f;
        WSTRYY(L) = 0.0f;
      }
      if (SUB(L) < 0.5f && SUB(L + 1) < 0.5f && IJCT(I - 1, J) != 5 && IJCT(I + 1, J) != 5) {
        WSTRXX(L) = 0.0f;
        WSTRXY(L) = -1000.0f;
        WSTRYX(L) = -ROTNU(L);
        WSTRYY(L) = ROTEU(L);
      }
    }
  }
  const io::FFormat& line = io::cached_format("(2I5,10F13.6)");
  io::write_ordered(io::get(1), 2, LA, LA > NPARCELLS, [&](int L, io::RecordBuffer& b) {
    b.values.assign({IL(L), JL(L), WINDFAC(L), WSTRXX(L), WSTRXY(L), WSTRYX(L), WSTRYY(L)});
    b.add(line);
  });
  io::close(1);
}

// The wind of cell L from its weighted sum (vx, vy) of the series: none
// where the cell is sheltered whole (its speed and stress kept), along the
// one axis of a one-cell-wide channel, else scaled by the factor, with the
// stress on the grid axes.
void cell_wind(int L, float vx, float vy) {
  WINDVX(L) = vx;
  WINDVY(L) = vy;
  const float shelter = WINDFAC(L);
  if (shelter == 0.0f) return;
  const float f = std::fabs(shelter);
  if (shelter < 0.0f && WSTRYX(L) < -99.0f) {  // channel along x
    const float a = f * vx;
    WINDSPD(L) = std::fabs(a);
    TAUSX(L) = wind_stress(std::fabs(a), a);
    TAUSY(L) = 0.0f;
  } else if (shelter < 0.0f && WSTRXY(L) < -99.0f) {  // channel along y
    const float bgrid = f * (WSTRYX(L) * vx + WSTRYY(L) * vy);
    WINDSPD(L) = std::fabs(bgrid);
    TAUSX(L) = 0.0f;
    TAUSY(L) = wind_stress(std::fabs(bgrid), bgrid);
  } else {
    vx *= f;
    vy *= f;
    WINDVX(L) = vx;
    WINDVY(L) = vy;
    const float W = std::sqrt(vx * vx + vy * vy);
    WINDSPD(L) = W;
    const float tx = wind_stress(W, vx), ty = wind_stress(W, vy);
    TAUSX(L) = WSTRXX(L) * tx + WSTRXY(L) * ty;
    TAUSY(L) = WSTRYX(L) * tx + WSTRYY(L) * ty;
  }
}

// Wind series: every cell's wind as the weighted sum of the series, then
// sheltering, channel cells and the stress on the grid axes, over blocks of
// cells.
void series_wind(const StressFollowUp& fu) {
  constexpr int kMaxSeries = 64;
  thread_local std::array<float, kMaxSeries> xs_small{}, ys_small{};
  static RArr1 xs_big, ys_big;
  float* xs = xs_small.data();
  float* ys = ys_small.data();
  if (NWSER > kMaxSeries) {
    if (!xs_big.allocated() || xs_big.extent(1) < NWSER) {
      xs_big.allocate(NWSER);
      ys_big.allocate(NWSER);
    }
    xs = xs_big.data();
    ys = ys_big.data();
  }
  float t = 0.0f;
  for (int NS = 1; NS <= NWSER; ++NS) {
    t = series_time(WSERTFAC(NS), TimeBase::StepEnd, 2);
    const SeriesBracket b =
        bracket(SeriesKind::Wind, NS, 0, WSERTIME.ptr(1, NS), WSERNPT(NS), WSERPTR(NS), t, "WSER.INP");
    float x1 = WSERSPD(b.j, NS), y1 = WSERDIR(b.j, NS);
    float x2 = WSERSPD(b.j + 1, NS), y2 = WSERDIR(b.j + 1, NS);
    if (IWNDCNV(NS) <= 1) {
      const float s1 = x1, d1 = (90.0f - y1) / kDegreesPerRadian;
      const float s2 = x2, d2 = (90.0f - y2) / kDegreesPerRadian;
      x1 = s1 * std::cos(d1);
      y1 = s1 * std::sin(d1);
      x2 = s2 * std::cos(d2);
      y2 = s2 * std::sin(d2);
    }
    xs[NS - 1] = b.w1 * x1 + b.w2 * x2;
    ys[NS - 1] = b.w1 * y1 + b.w2 * y2;
  }
  int m = 1;
  if (NWNDMAP > 1)
    for (int w = 1; w <= NWNDMAP; ++w)
      if (WMAPTBEG(w) <= t && t < WMAPTEND(w)) m = w;

  const int nser = NWSER;
  const int nb = cell_block_count(2, LA);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int b = 0; b < nb; ++b) {
    const auto [l0, n] = cell_block(2, LA, b);
    if (fu.keep_in_wind) keep_stress(l0, n);
    float vx[kCellBlock], vy[kCellBlock];
    std::fill(vx, vx + n, 0.0f);
    std::fill(vy, vy + n, 0.0f);
    for (int NS = 1; NS <= nser; ++NS) {
      ConstRun w = WNDWT.ptr(l0, NS, m);
      const float x = xs[NS - 1], y = ys[NS - 1];
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        vx[i] += w[i] * x;
        vy[i] += w[i] * y;
      }
    }
    ConstRun shelter = WINDFAC.ptr(l0);
    bool all_open = true;
    for (int i = 0; i < n; ++i) all_open = all_open && shelter[i] > 0.0f;
    if (!all_open) {
      for (int i = 0; i < n; ++i) cell_wind(l0 + i, vx[i], vy[i]);
      if (fu.use_in_wind) use_stress(*fu.use, l0, n);
      continue;
    }
    // Every cell of the block open to the wind, scaled by its factor.
    Run wx = WINDVX.ptr(l0), wy = WINDVY.ptr(l0), spd = WINDSPD.ptr(l0), tx = TAUSX.ptr(l0), ty = TAUSY.ptr(l0);
    ConstRun xx = WSTRXX.ptr(l0), xy = WSTRXY.ptr(l0), yx = WSTRYX.ptr(l0), yy = WSTRYY.ptr(l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float f = std::fabs(shelter[i]);
      const float gx = vx[i] * f, gy = vy[i] * f;
      wx[i] = gx;
      wy[i] = gy;
      const float W = std::sqrt(gx * gx + gy * gy);
      spd[i] = W;
      const float sx = wind_stress(W, gx), sy = wind_stress(W, gy);
      tx[i] = xx[i] * sx + xy[i] * sy;
      ty[i] = yx[i] * sx + yy[i] * sy;
    }
    if (fu.use_in_wind) use_stress(*fu.use, l0, n);
  }
}

inline float kernel_x(int L) { return (static_cast<float>(IL(L)) + WFXADD) * WFXFAC; }
inline float kernel_y(int L) { return (static_cast<float>(JL(L)) + WFYADD) * WFYFAC; }

// Kernel weights of every cell at the first step, with "WNDKERNAL.OUT".
void kernel_setup() {
  io::open(1, "WNDKERNAL.OUT");
  for (int k = 1; k <= 8; ++k)
    for (int L = 2; L <= LA; ++L) {
      const float X = kernel_x(L), Y = kernel_y(L);
      const float dx = X - WFLOCX(k), dy = Y - WFLOCY(k);
      const float d = std::sqrt(dx * dx + dy * dy);
      WKERN(L, k) = std::pow(d, 1.5f);
      io::fwrite(1, "(3I5,8F14.4)", {k, IL(L), JL(L), WFLOCX(k), WFLOCY(k), X, Y, WKERN(L, k)});
    }
  io::list_write(6, {"INITIALIZED WIND FORCING KERNALS"});
  if (io::is_open(8)) io::list_write(8, {"INITIALIZED WIND FORCING KERNALS"});
  io::close(1);
}

// The analytic wind field of the kernel coefficients at the step end.
void kernel_wind(const StressFollowUp& fu) {
  if (N == 1) kernel_setup();
  const float t = series_time(WSERTFAC(1), TimeBase::StepEnd, 2);
  const SeriesBracket b =
      bracket(SeriesKind::Wind, 1, 0, WSERTIME.ptr(1, 1), WSERNPT(1), WSERPTR(1), t, "WFSER.INP");
  std::array<float, 23> c{};
  for (int i = 1; i <= 22; ++i) c[i] = b.w1 * WFSERVAL(b.j, i) + b.w2 * WFSERVAL(b.j + 1, i);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    if (fu.keep_in_wind) keep_stress(L, 1);
    const float X = kernel_x(L), Y = kernel_y(L);
    float vx = c[1] + c[2] * X + c[3] * Y, vy = 0.0f;
    for (int k = 1; k <= 8; ++k) {
      vx += c[3 + k] * WKERN(L, k);
      vy += c[14 + k] * WKERN(L, k);
    }
    WINDVX(L) = vx;
    WINDVY(L) = vy;
    const float W = std::sqrt(vx * vx + vy * vy);
    WINDSPD(L) = W;
    TAUSX(L) = wind_stress(W, vx);
    TAUSY(L) = wind_stress(W, vy);
    if (fu.use_in_wind) use_stress(*fu.use, L, 1);
  }
  if (NWSER == -2) {
    forcing_detail::open_fresh(1, "WNDFLDCK.OUT");
    io::fwrite(1, "(2I5,3F12.5,2E13.5)", {b.j, b.j + 1, b.w1, b.w2, t});
    for (int L = 2; L <= LA; ++L)
      io::fwrite(1, "(2I5,3F12.5,2E13.5)", {IL(L), JL(L), WINDVX(L), WINDVY(L), WINDSPD(L), TAUSX(L), TAUSY(L)});
    io::close(1);
  }
}

// Latent or sensible heat transfer coefficient from its header factor: the
// factor times 0.001, or below 0 a wind-speed law with |factor| x 0.001 as
// its floor.
inline float transfer_coefficient(float factor, float W) {
  if (factor >= 0.0f) return 0.001f * factor;
  return std::max(0.001f * (0.8f + 0.065f * W), 0.001f * std::fabs(factor));
}

// Atmospheric series at the step end, weighted into every cell.
void atmosphere() {
  constexpr int kColumns = 10;  // pressure, air, rain, evaporation, solar, cloud, es, RH, vapour
  static RArr2 cur;  // (column, series) current values of the series
  if (!cur.allocated() || cur.extent(2) < NASER) cur.allocate(kColumns, NASER);
  for (int NS = 1; NS <= NASER; ++NS) {
    const float t = series_time(ASERTFAC(NS), TimeBase::StepEnd, 2);
    const SeriesBracket b =
        bracket(SeriesKind::Atmospheric, NS, 0, ASERTIME.ptr(1, NS), ASERNPT(NS), ASERPTR(NS), t, "ASER.INP");
    auto at = [&](const RArr2& v) { return b.w1 * v(b.j, NS) + b.w2 * v(b.j + 1, NS); };
    const float P = at(ASERPATM), Ta = at(ASERTAIR), c3 = at(ASERTWET);
    const float es = forcing_detail::saturation_vapour_pressure(Ta);
    const float RH = IASERRH(NS) != 0 ? c3 : 1.0f - 0.00066f * (P / es) * (Ta - c3);
    cur(1, NS) = P;
    cur(2, NS) = Ta;
    cur(3, NS) = at(ASERRAIN);
    cur(4, NS) = at(ASEREVAP);
    cur(5, NS) = at(ASERSOLR);
    cur(6, NS) = at(ASERCLD);
    cur(7, NS) = es;
    cur(8, NS) = RH;
    cur(9, NS) = RH * es;
  }
  const int nser = NASER;
  const float fevap = WNDCOF1, fsens = WNDCOF2;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    float s[kColumns] = {};
    for (int NS = 1; NS <= nser; ++NS) {
      const float w = ATMWT(L, NS);
      for (int c = 1; c <= 9; ++c) s[c] += w * cur(c, NS);
    }
    ATMPRES(L) = s[1];
    AIRTEM(L) = s[2];
    RAINFLX(L) = s[3];
    EVAPFLX(L) = s[4];
    SOLRAD(L) = s[5];
    CLOUDCOV(L) = s[6];
    VAPSAT(L) = s[7];
    RELHUM(L) = s[8];
    VAPRES(L) = s[9];
    CEVAP(L) = transfer_coefficient(fevap, WINDSPD(L));
    CSENS(L) = transfer_coefficient(fsens, WINDSPD(L));
  }
}

// Ice cover of every cell (0 or 1 after rounding) and, with the ice option,
// the ice drag on the surface water in place of the wind.
void ice_cover(const StressFollowUp& fu) {
  const bool series = ICEOPT == 1 && NISER > 0;
  if (series)
    for (int NS = 1; NS <= NISER; ++NS) {
      const float t = series_time(ISERTFAC(NS), TimeBase::StepEnd, 2);
      const SeriesBracket b =
          bracket(SeriesKind::Ice, NS, 0, ISERTIME.ptr(1, NS), ISERNPT(NS), ISERPTR(NS), t, "ICECOVER.INP");
      ICESERT(NS) = b.w1 * ISERVAL1(b.j, NS) + b.w2 * ISERVAL1(b.j + 1, NS);
    }
  const int nser = series ? NISER : 0;
  const bool drag = ICEOPT == 1;
  // Without a series or the drag every cell keeps the open water (+0) the
  // cover was allocated with, and nothing else writes it.
  if (nser == 0 && !drag) return;
  const int kc = KC;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    if (fu.keep_in_ice) keep_stress(L, 1);
    float f = 0.0f;
    if (nser == 1) {
      f = ICESERT(1);
    } else {
      for (int NS = 1; NS <= nser; ++NS) f += ICEWT(L, NS) * ICESERT(NS);
    }
    f = std::round(f);
    ICECOVF(L) = f;
    if (drag) {
      const float u = U(L, kc), v = V(L, kc);
      const float s = std::sqrt(u * u + v * v);
      TAUSX(L) = (1.0f - f) * TAUSX(L) - 0.001f * s * u * f;
      TAUSY(L) = (1.0f - f) * TAUSY(L) - 0.001f * s * v * f;
      WINDSPD(L) = (1.0f - f) * WINDSPD(L);
    }
    if (fu.use_in_ice) use_stress(*fu.use, L, 1);
  }
}

// The forcing at the step end, with the pass's stress kept and used where
// fu.use is given.
void wind_and_atmosphere(StressFollowUp fu) {
  if (N == -1) {
    check_setup();
    wind_setup();
  }
  const bool drag = ICEOPT == 1;  // the ice sweep rewrites the stress of every cell
  if (fu.use) {
    const bool wind = NWSER != 0;
    fu.keep_in_wind = wind;
    fu.use_in_wind = wind && !drag;
    fu.keep_in_ice = !wind && drag;
    fu.use_in_ice = drag;
  }
  if (NWSER > 0) series_wind(fu);
  if (NWSER < 0) kernel_wind(fu);
  if (NASER > 0) atmosphere();
  ice_cover(fu);
}

}  // namespace

// Reads the wind, atmospheric and ice series with their cell weights, the
// sheltering WINDFAC, the rotation, face switches and cell types, and the
// surface-layer velocities; writes WSTRXX..WSTRYY (set-up call), WINDVX,
// WINDVY, WINDSPD, TAUSX, TAUSY, WKERN, the atmospheric fields, CEVAP,
// CSENS, ICESERT, ICECOVF and the cursors.
void CALTSWIND() { wind_and_atmosphere({}); }

void surface_stress_for_pass(const SurfaceStressUse& use) {
  StressFollowUp fu;
  fu.use = &use;
  wind_and_atmosphere(fu);
  // No sweep writes the stress: it is kept and used in a sweep of its own.
  if (NWSER != 0 || ICEOPT == 1) return;
  const SweepBlocks blocks(2, LA, wide_grid());
#pragma omp parallel for schedule(static) if (wide_grid())
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    keep_stress(l0, n);
    use_stress(use, l0, n);
  }
}

}  // namespace tamo
