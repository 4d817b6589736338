// Lagrangian residual particles: LRPDTRK (mean velocity from each particle's
// net displacement over one reference period, assigned to its release
// place) and GLMRES (the same particles, their mean velocity assigned to the
// cell and layer of their time-mean position, gaps filled by neighbour
// averaging). Both share one particle state, one seeding and one release
// schedule, logged in "LRPD.LOG".
//
// A particle starts at the centre of every layer of every cell of type 5 in
// the release rectangle, once per release. Its velocity, in grid-index units
// per second, is interpolated trilinearly from the eight corners of its
// cell-layer box; corner values are the means of the faces (or columns)
// connected through open faces. Each call moves every particle of an active
// release once over the base step DT, explicitly or linearly implicitly;
// a coordinate whose new value would round out of the water keeps its old
// value. A particle carried through the outer face of a prescribed-elevation
// boundary cell leaves the model (inside such a cell the closed outer face
// takes the velocity of the face opposite): it rests where that move took
// it, beyond the face and outside the water, where nothing moves it, and its
// sums keep adding that last position.
//
// Fields read: IJCT, LIJMAP, LNCELL, LSCELL, U, V, W, HP, RHP, BELV, DXCELL,
// DYCELL, RDXFACU, RDYFACV, SUB, SVB, SUBINI, SVBINI, DZC, ZZ, DZIG, HLPF,
// DT, TREFPER, KC, N, NSTEPS, NSTEPREF, ILRPD, ILRPDMIN..JLRPDMAX,
// NLRPDREL, NLRPDBEG, the elevation boundary lists LELS, LELW, LELE, LELN.
// Written: the particle state of state/analysis.hpp,
// ILRPD1ST, "LRPD.LOG", and through LMVVECH and LMVCNV the mean-velocity
// files.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/tracking.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

using tracking::nint;

constexpr int kLogUnit = 80;
constexpr int kFillSweeps = 1000;

// Velocity (index units per second) at a particle and its derivatives with
// respect to the three index coordinates.
struct Sample {
  float u[3] = {0.0f, 0.0f, 0.0f};
  float jac[3][3] = {};
};

// Corners of a cell-layer box in the horizontal, bit 0 east, bit 1 north:
// south-west, south-east, north-west, north-east.
struct Corners {
  float u[4], v[4];
};

inline float uface(int m, int k) { return U(m, k) * RDXFACU(m); }
inline float vface(int m, int k) { return V(m, k) * RDYFACV(m); }
inline float wface(int m, int k) { return W(m, k) * RHP(m) * DZIG(k); }

// Horizontal corner velocities of cell L in layer k: the mean of the two
// faces meeting at the corner when the face between them is open, the face
// of L alone when it is closed, 0 when the face of L is closed.
void layer_corners(int L, int k, Corners& c) {
  const int LE = L + 1, LW = L - 1, LN = LNCELL(L), LS = LSCELL(L);
  const int LNE = LNCELL(LE), LSE = LSCELL(LE), LNW = LNCELL(LW);
  const float sue = SUB(LE), suw = SUB(L), svn = SVB(LN), svs = SVB(L);
  auto mean = [](float s_own, float own, float s_other, float other) {
    return s_own * (own + s_other * other) / (1.0f + s_other);
  };
  c.u[0] = mean(suw, uface(L, k), svs, uface(LS, k));
  c.u[1] = mean(sue, uface(LE, k), svs, uface(LSE, k));
  c.u[2] = mean(suw, uface(L, k), svn, uface(LN, k));
  c.u[3] = mean(sue, uface(LE, k), svn, uface(LNE, k));
  c.v[0] = mean(svs, vface(L, k), suw, vface(LW, k));
  c.v[1] = mean(svs, vface(L, k), sue, vface(LE, k));
  c.v[2] = mean(svn, vface(LN, k), suw, vface(LNW, k));
  c.v[3] = mean(svn, vface(LN, k), sue, vface(LNE, k));
  // The closed outer face of an open-boundary cell takes the corners of the
  // face opposite: the water leaves there with the velocity it crosses the
  // cell with.
  const unsigned char open = tracking::open_sides(L);
  if (open & tracking::kOpenWest) c.u[0] = c.u[1], c.u[2] = c.u[3];
  if (open & tracking::kOpenEast) c.u[1] = c.u[0], c.u[3] = c.u[2];
  if (open & tracking::kOpenSouth) c.v[0] = c.v[2], c.v[1] = c.v[3];
  if (open & tracking::kOpenNorth) c.v[2] = c.v[0], c.v[3] = c.v[1];
}

// Vertical corner velocities of cell L on interface k: the mean over the
// columns connected to L through open faces.
void interface_corners(int L, int k, float w[4]) {
  const int LE = L + 1, LW = L - 1, LN = LNCELL(L), LS = LSCELL(L);
  const float sue = SUB(LE), suw = SUB(L), svn = SVB(LN), svs = SVB(L);
  const float wl = wface(L, k);
  auto mean = [wl](float su, float we, float sv, float wn, float wd) {
    return (wl + su * we + sv * wn + su * sv * wd) / ((1.0f + su) * (1.0f + sv));
  };
  w[0] = mean(suw, wface(LW, k), svs, wface(LS, k), wface(LSCELL(LW), k));
  w[1] = mean(sue, wface(LE, k), svs, wface(LS, k), wface(LSCELL(LE), k));
  w[2] = mean(suw, wface(LW, k), svn, wface(LN, k), wface(LNCELL(LW), k));
  w[3] = mean(sue, wface(LE, k), svn, wface(LN, k), wface(LNCELL(LE), k));
}

// The trilinear velocity at (x, y, z) and its Jacobian; zero where the
// position names no water cell or layer.
Sample velocity_at(float x, float y, float z) {
  Sample s;
  const int I = nint(x), J = nint(y), K = nint(z);
  const int L = tracking::water_cell(I, J);
  if (L == 0 || K < 1 || K > KC) return s;
  // Horizontal velocities at the bottom (0) and top (1) corners: means of
  // the neighbouring layers, half the bed layer's value at the bed,
  // extrapolated to the surface, the layer's own with a single layer.
  Corners mid, below, above;
  layer_corners(L, K, mid);
  Corners bot = mid, top = mid;
  if (KC > 1) {
    if (K > 1) layer_corners(L, K - 1, below);
    if (K < KC) layer_corners(L, K + 1, above);
    if (K == KC) layer_corners(L, KC - 1, below);
    for (int c = 0; c < 4; ++c) {
      bot.u[c] = K > 1 ? 0.5f * (mid.u[c] + below.u[c]) : 0.5f * mid.u[c];
      bot.v[c] = K > 1 ? 0.5f * (mid.v[c] + below.v[c]) : 0.5f * mid.v[c];
      top.u[c] = K < KC ? 0.5f * (mid.u[c] + above.u[c]) : 0.5f * (3.0f * mid.u[c] - below.u[c]);
      top.v[c] = K < KC ? 0.5f * (mid.v[c] + above.v[c]) : 0.5f * (3.0f * mid.v[c] - below.v[c]);
    }
  }
  float wb[4], wt[4];
  interface_corners(L, K - 1, wb);
  interface_corners(L, K, wt);

  const float a = x - static_cast<float>(I) + 0.5f;
  const float b = y - static_cast<float>(J) + 0.5f;
  const float c = z - static_cast<float>(K) + 0.5f;
  // Corner values per component: the bottom corners 0..3, then the top
  // corners 4..7; bit 0 of a corner is east, bit 1 north, bit 2 up. Each
  // component is summed over the corners in that order. (Kept as plain
  // arrays and one corner loop per component: GCC 12 with AVX-512
  // vectorised the earlier mixed loop wrongly.)
  float val[3][8];
  for (int h = 0; h < 4; ++h) {
    val[0][h] = bot.u[h];
    val[0][h + 4] = top.u[h];
    val[1][h] = bot.v[h];
    val[1][h + 4] = top.v[h];
    val[2][h] = wb[h];
    val[2][h + 4] = wt[h];
  }
  const float wx[2] = {1.0f - a, a}, wy[2] = {1.0f - b, b}, wz[2] = {1.0f - c, c};
  const float sign[2] = {-1.0f, 1.0f};
  for (int d = 0; d < 3; ++d)
    for (int corner = 0; corner < 8; ++corner) {
      const int e = corner & 1, n = (corner >> 1) & 1, t = (corner >> 2) & 1;
      const float v = val[d][corner];
      s.u[d] += wx[e] * wy[n] * wz[t] * v;
      s.jac[d][0] += sign[e] * wy[n] * wz[t] * v;
      s.jac[d][1] += wx[e] * sign[n] * wz[t] * v;
      s.jac[d][2] += wx[e] * wy[n] * sign[t] * v;
    }
  return s;
}

inline float det3(const float m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Displacement over DT: explicit, or linearly implicit,
// (I - (DT/2) J) d = DT u solved by Cramer's rule; a singular system takes
// the explicit step.
void displacement(float x, float y, float z, bool implicit, float d[3]) {
  const Sample s = velocity_at(x, y, z);
  for (int i = 0; i < 3; ++i) d[i] = DT * s.u[i];
  if (!implicit) return;
  float a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = (i == j ? 1.0f : 0.0f) - 0.5f * DT * s.jac[i][j];
  const float det = det3(a);
  if (det == 0.0f || !std::isfinite(det)) return;
  float r[3];
  for (int col = 0; col < 3; ++col) {
    float m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == col ? d[i] : a[i][j];
    r[col] = det3(m) / det;
  }
  for (int i = 0; i < 3; ++i) d[i] = r[i];
}

// True when the move from column (row) index i to in leaves the cell L
// through its outer face of an open boundary, on the lower side (lower) or
// the upper one (upper).
inline bool leaves(int L, int i, int in, unsigned char lower, unsigned char upper) {
  const unsigned char open = tracking::open_sides(L);
  return (in < i && (open & lower)) || (in > i && (open & upper));
}

// Adds the displacement coordinate by coordinate (column, row, layer); a
// coordinate whose new value would round out of the water keeps its old
// value, unless it crosses the outer face of an open boundary: the particle
// has then left the model and rests outside the water, never moved again.
inline void move_particle(float& x, float& y, float& z, bool implicit) {
  float d[3];
  displacement(x, y, z, implicit, d);
  const int L = tracking::water_cell_of(x, y);
  const float xn = x + d[0];
  if (tracking::water_cell(nint(xn), nint(y)) != 0 ||
      (L != 0 && leaves(L, nint(x), nint(xn), tracking::kOpenWest, tracking::kOpenEast)))
    x = xn;
  const float yn = y + d[1];
  if (tracking::water_cell(nint(x), nint(yn)) != 0 ||
      (L != 0 && nint(x) == IL(L) && leaves(L, nint(y), nint(yn), tracking::kOpenSouth, tracking::kOpenNorth)))
    y = yn;
  const float zn = z + d[2];
  if (tracking::in_layers(zn)) z = zn;
}

inline int release_cell(int np) { return LIJMAP(IPD(np), JPD(np)); }

// Recreates the log, clears the schedule and seeds the particle columns.
void first_call(bool sums) {
  tracking::mark_open_boundaries();
  outfile::recreate(kLogUnit, "LRPD.LOG");
  io::close(kLogUnit);
  LRPDSTAT.fill(0);
  LRPDCNT.fill(0);
  for (int L = 1; L <= LC; ++L) {
    NPDCELL(L) = LC;
    IPD(L) = ICOLS;
    JPD(L) = JROWS;
  }
  int np = 0;
  for (int J = JLRPDMIN; J <= JLRPDMAX; ++J)
    for (int I = ILRPDMIN; I <= ILRPDMAX; ++I) {
      if (I < 1 || I > ICOLS || J < 1 || J > JROWS || IJCT(I, J) != 5) continue;
      const int L = LIJMAP(I, J);
      if (L < 2 || L > LA) continue;
      ++np;
      IPD(np) = I;
      JPD(np) = J;
      NPDCELL(L) = np;
      for (int nr = 1; nr <= NLRPDREL; ++nr)
        for (int k = 1; k <= KC; ++k) {
          XLA(np, k, nr) = static_cast<float>(I);
          YLA(np, k, nr) = static_cast<float>(J);
          ZLA(np, k, nr) = static_cast<float>(k);
          if (sums) {
            XSLA(np, k, nr) = 0.5f * static_cast<float>(I);
            YSLA(np, k, nr) = 0.5f * static_cast<float>(J);
            ZSLA(np, k, nr) = 0.5f * static_cast<float>(k);
          }
        }
    }
  NLRPD = np;
  ILRPD1ST = 0;
}

// Starts and ends the releases due at this step, with their log lines.
void schedule() {
  for (int nr = 1; nr <= NLRPDREL; ++nr) {
    if (NLRPDBEG(nr) == N) {
      LRPDSTAT(nr) = 1;
      io::fwrite(kLogUnit, "('  LRPDRT ',I5,'  ACTIVATED AT TIME STEP ',I5)", {nr, N});
    }
    if (NLRPDBEG(nr) < N && LRPDCNT(nr) == NSTEPREF + 1) {
      LRPDCNT(nr) = 0;
      LRPDSTAT(nr) = 0;
      io::fwrite(kLogUnit, "('  LRPDRT ',I5,'  DEACTIVATED AT TIME STEP ',I5)", {nr, N - 1});
      for (int np = 1; np <= NLRPD; ++np) HPLRPD(np, nr) = HP(release_cell(np));
    }
  }
}

// Moves every particle of the active releases once; with sums, adds the
// new positions to the time sums and notes the depth under each particle.
// Each particle writes only its own entries: any thread count gives the
// same result. Small sets stay on one thread.
void track(bool implicit, bool sums, bool moves) {
  const int kc = KC, nlrpd = NLRPD;
  for (int nr = 1; nr <= NLRPDREL; ++nr) {
    if (LRPDSTAT(nr) < 1) continue;
    ++LRPDCNT(nr);
    if (LRPDSTAT(nr) == 1) {
      for (int k = 1; k <= kc; ++k)
        for (int np = 1; np <= nlrpd; ++np) {
          const int L = release_cell(np);
          ZELA0(np, k, nr) = BELV(L) + HP(L) * ZZ(k);
        }
      LRPDSTAT(nr) = 2;
    }
    if (!moves) continue;
#pragma omp parallel for collapse(2) schedule(static) if (nlrpd * kc > NPARCELLS)
    for (int k = 1; k <= kc; ++k)
      for (int np = 1; np <= nlrpd; ++np) {
        float& x = XLA(np, k, nr);
        float& y = YLA(np, k, nr);
        float& z = ZLA(np, k, nr);
        move_particle(x, y, z, implicit);
        if (sums) {
          XSLA(np, k, nr) += x;
          YSLA(np, k, nr) += y;
          ZSLA(np, k, nr) += z;
          const int L = tracking::water_cell_of(x, y);
          HPLA(np, k, nr) = L != 0 ? HP(L) : 0.0f;
        }
      }
  }
}

// Mean velocities (m/s) from the net displacements over the reference
// period, per release and averaged over the releases in slot NLRPDREL + 1.
void displacement_means() {
  const int avg = NLRPDREL + 1;
  for (int k = 1; k <= KC; ++k)
    for (int np = 1; np <= NLRPD; ++np) XLA(np, k, avg) = YLA(np, k, avg) = ZLA(np, k, avg) = 0.0f;
  for (int nr = 1; nr <= NLRPDREL; ++nr) {
    // A release still running at the run's end takes the present depth.
    if (LRPDSTAT(nr) >= 1)
      for (int np = 1; np <= NLRPD; ++np) HPLRPD(np, nr) = HP(release_cell(np));
    for (int k = 1; k <= KC; ++k)
      for (int np = 1; np <= NLRPD; ++np) {
        const int L = release_cell(np);
        const float x = XLA(np, k, nr), y = YLA(np, k, nr), z = ZLA(np, k, nr);
        const int k2 = std::clamp(nint(z), 1, KC);
        const float elev = ((z - static_cast<float>(k2)) * DZC(k2) + ZZ(k2)) * HPLRPD(np, nr) + BELV(L);
        XLA(np, k, nr) = (x - static_cast<float>(IPD(np))) * DXCELL(L) / TREFPER;
        YLA(np, k, nr) = (y - static_cast<float>(JPD(np))) * DYCELL(L) / TREFPER;
        ZLA(np, k, nr) = (elev - ZELA0(np, k, nr)) / TREFPER;
        XLA(np, k, avg) += XLA(np, k, nr);
        YLA(np, k, avg) += YLA(np, k, nr);
        ZLA(np, k, avg) += ZLA(np, k, nr);
      }
  }
  const float releases = static_cast<float>(NLRPDREL);
  for (int k = 1; k <= KC; ++k)
    for (int np = 1; np <= NLRPD; ++np) {
      XLA(np, k, avg) /= releases;
      YLA(np, k, avg) /= releases;
      ZLA(np, k, avg) /= releases;
    }
}

// ---- Second method: binning by time-mean position and filling ---------------

// Sums of the three velocity components and the count of one bin set, per
// particle column and layer.
struct Bins {
  std::vector<float> u, v, w, count;
  int stride = 0;
  void size(int columns, int layers) {
    stride = columns;
    for (auto* a : {&u, &v, &w, &count}) a->assign(static_cast<std::size_t>(columns) * layers, 0.0f);
  }
  void clear() {
    for (auto* a : {&u, &v, &w, &count}) std::fill(a->begin(), a->end(), 0.0f);
  }
  std::size_t at(int np, int k) const { return static_cast<std::size_t>(k - 1) * stride + (np - 1); }
  void add(int np, int k, float a, float b, float c) {
    const std::size_t i = at(np, k);
    u[i] += a;
    v[i] += b;
    w[i] += c;
    count[i] += 1.0f;
  }
  void divide() {
    for (std::size_t i = 0; i < count.size(); ++i)
      if (count[i] > 0.0f) {
        u[i] /= count[i];
        v[i] /= count[i];
        w[i] /= count[i];
      }
  }
};

// Fields of the filling of one layer, per cell 1..LC: the three components
// and their second buffer, the data and the data flag, and the switches of
// the four faces of each cell (the set-up values, open 1, closed 0).
struct Fill {
  std::vector<float> f[3], g[3], data[3], flag;
  std::vector<float> sw, se, ss, sn;
  std::vector<int> ls, ln;  // south and north neighbours
  void size() {
    const std::size_t n = static_cast<std::size_t>(LC) + 1;
    for (int c = 0; c < 3; ++c) {
      f[c].assign(n, 0.0f);
      g[c].assign(n, 0.0f);
      data[c].assign(n, 0.0f);
    }
    flag.assign(n, 0.0f);
    for (auto* a : {&sw, &se, &ss, &sn}) a->assign(n, 0.0f);
    ls.assign(n, 1);
    ln.assign(n, 1);
    for (int L = 2; L <= LA; ++L) {
      ls[L] = LSCELL(L);
      ln[L] = LNCELL(L);
      sw[L] = SUBINI(L);
      se[L] = SUBINI(L + 1);
      ss[L] = SVBINI(L);
      sn[L] = SVBINI(LNCELL(L));
    }
  }
};

// One Jacobi sweep of one component over cells 2..la, shared among the
// threads of the enclosing team (no barrier at its end).
void jacobi_sweep(const float* __restrict o, float* __restrict now, const float* __restrict d,
                  const float* __restrict flag, const float* __restrict sw, const float* __restrict se,
                  const float* __restrict ss, const float* __restrict sn, const int* __restrict ls,
                  const int* __restrict ln, int la) {
#pragma omp for schedule(static) nowait
  for (int L = 2; L <= la; ++L) {
    const float own = o[L];
    const float sum = (sw[L] * o[L - 1] + (1.0f - sw[L]) * own) + (se[L] * o[L + 1] + (1.0f - se[L]) * own) +
                      (ss[L] * o[ls[L]] + (1.0f - ss[L]) * own) + (sn[L] * o[ln[L]] + (1.0f - sn[L]) * own);
    now[L] = flag[L] * d[L] + (1.0f - flag[L]) * (0.25f * sum);
  }
}

// Fills one layer: the release cells whose bin holds particles keep their
// bin values; every other water cell takes, over kFillSweeps Jacobi sweeps,
// the mean of its four neighbours, a closed face standing for the cell's own
// value. F holds the result in f.
void fill_layer(const Bins& bins, int k, Fill& F) {
  static_assert(kFillSweeps % 2 == 0, "the sweeps alternate between the two buffers and end in the first");
  for (int c = 0; c < 3; ++c) {
    std::fill(F.f[c].begin(), F.f[c].end(), 0.0f);
    std::fill(F.data[c].begin(), F.data[c].end(), 0.0f);
  }
  std::fill(F.flag.begin(), F.flag.end(), 0.0f);
  bool any = false;
  for (int np = 1; np <= NLRPD; ++np) {
    const std::size_t i = bins.at(np, k);
    if (bins.count[i] <= 0.0f) continue;
    const int L = release_cell(np);
    const float vals[3] = {bins.u[i], bins.v[i], bins.w[i]};
    for (int c = 0; c < 3; ++c) F.data[c][L] = F.f[c][L] = vals[c];
    F.flag[L] = 1.0f;
    any = true;
  }
  if (!any) return;  // no data: the layer stays 0 through every sweep
  const int la = LA;
  const float *flag = F.flag.data(), *sw = F.sw.data(), *se = F.se.data(), *ss = F.ss.data(), *sn = F.sn.data();
  float* a[3] = {F.f[0].data(), F.f[1].data(), F.f[2].data()};
  float* b[3] = {F.g[0].data(), F.g[1].data(), F.g[2].data()};
  const float* data[3] = {F.data[0].data(), F.data[1].data(), F.data[2].data()};
  const int* ls = F.ls.data();
  const int* ln = F.ln.data();
  // Every cell reads the previous sweep only: any thread count gives the
  // same values. One barrier per sweep.
#pragma omp parallel if (la > NPARCELLS)
  for (int sweep = 0; sweep < kFillSweeps; ++sweep) {
    for (int c = 0; c < 3; ++c)
      jacobi_sweep(sweep % 2 == 0 ? a[c] : b[c], sweep % 2 == 0 ? b[c] : a[c], data[c], flag, sw, se, ss, sn, ls, ln,
                   la);
#pragma omp barrier
  }
}

// The mean velocities of the second method, per release and for all
// releases together, in m/s.
void binned_means() {
  const int avg = NLRPDREL + 1;
  const float periods = static_cast<float>(NSTEPREF + 1);
  // Time-mean positions: the trapezoidal sum over the NSTEPREF + 1 moves of
  // a release (half the start, every later position, the final one in
  // full), less half the final position, over the interval count.
  for (int nr = 1; nr <= NLRPDREL; ++nr)
    for (int k = 1; k <= KC; ++k)
      for (int np = 1; np <= NLRPD; ++np) {
        XSLA(np, k, nr) = (XSLA(np, k, nr) - 0.5f * XLA(np, k, nr)) / periods;
        YSLA(np, k, nr) = (YSLA(np, k, nr) - 0.5f * YLA(np, k, nr)) / periods;
        ZSLA(np, k, nr) = (ZSLA(np, k, nr) - 0.5f * ZLA(np, k, nr)) / periods;
      }
  for (RArr3* a : {&XLA, &YLA, &ZLA, &XSLA, &YSLA, &ZSLA})
    for (int k = 1; k <= KC; ++k)
      for (int np = 1; np <= NLRPD; ++np) (*a)(np, k, avg) = 0.0f;
  // Mean velocities in index units per second from the net displacements.
  for (int nr = 1; nr <= NLRPDREL; ++nr)
    for (int k = 1; k <= KC; ++k)
      for (int np = 1; np <= NLRPD; ++np) {
        XLA(np, k, nr) = (XLA(np, k, nr) - static_cast<float>(IPD(np))) / TREFPER;
        YLA(np, k, nr) = (YLA(np, k, nr) - static_cast<float>(JPD(np))) / TREFPER;
        ZLA(np, k, nr) = (ZLA(np, k, nr) - static_cast<float>(k)) / TREFPER;
      }

  const int columns = std::max(NLRPD, 1);
  Bins release, all;
  release.size(columns, KC);
  all.size(columns, KC);
  Fill F;
  F.size();
  // Stores the filled layer k into slot nr in m/s; the vertical component
  // scales by the layer thickness at the particle's depth, or at the
  // period-mean depth for the average slot.
  auto store = [&](int k, int nr) {
    for (int np = 1; np <= NLRPD; ++np) {
      const int L = release_cell(np);
      XLA(np, k, nr) = F.f[0][L] * DXCELL(L);
      YLA(np, k, nr) = F.f[1][L] * DYCELL(L);
      ZLA(np, k, nr) = F.f[2][L] * DZC(k) * (nr == avg ? HLPF(L) : HPLA(np, k, nr));
    }
  };
  for (int nr = 1; nr <= NLRPDREL; ++nr) {
    release.clear();
    // Binning in particle order, so the float sums are the same every run.
    for (int k = 1; k <= KC; ++k)
      for (int np = 1; np <= NLRPD; ++np) {
        const int im = nint(XSLA(np, k, nr)), jm = nint(YSLA(np, k, nr)), km = nint(ZSLA(np, k, nr));
        if (im < ILRPDMIN || im > ILRPDMAX || jm < JLRPDMIN || jm > JLRPDMAX) continue;
        if (km < 1 || km > KC) continue;
        const int L = tracking::water_cell(im, jm);
        if (L == 0 || NPDCELL(L) == LC) continue;
        const int col = NPDCELL(L);
        release.add(col, km, XLA(np, k, nr), YLA(np, k, nr), ZLA(np, k, nr));
        all.add(col, km, XLA(np, k, nr), YLA(np, k, nr), ZLA(np, k, nr));
      }
    release.divide();
    for (int k = 1; k <= KC; ++k) {
      fill_layer(release, k, F);
      store(k, nr);
    }
  }
  all.divide();
  for (int k = 1; k <= KC; ++k) {
    fill_layer(all, k, F);
    store(k, avg);
  }
}

// One call of either method.
void particle_call(bool second) {
  if (ILRPD1ST == 1) first_call(second);
  outfile::open_append(kLogUnit, "LRPD.LOG");
  schedule();
  const bool implicit = ILRPD == 2 || ILRPD == 4;
  track(implicit, second && ILRPD < 5, !second || ILRPD < 5);
  io::close(kLogUnit);
  if (N != NSTEPS) return;
  if (second)
    binned_means();
  else
    displacement_means();
  LMVVECH();
  LMVCNV();
}

}  // namespace

void LRPDTRK() { particle_call(false); }

void GLMRES() { particle_call(true); }

}  // namespace tamo
