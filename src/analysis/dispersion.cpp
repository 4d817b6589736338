// Dispersion analysis of the last reference period.
//
// For every ordinary water cell the analysis follows the response of the
// layer concentrations to a unit horizontal concentration gradient in x and
// in y: each call forces the response by the deviation of the layer velocity
// from its depth mean over the step and relaxes it by implicit vertical
// diffusion, and sums the depth-integrated product of velocity deviation and
// response. At the end of the period a periodic correction makes the
// response the one that repeats from period to period, and the sums become
// the horizontal shear-dispersion tensor DXX, DXY, DYX, DYY (m2/s).
//
// With the layer thicknesses D = diag(DZC) and the implicit diffusion
// matrix M of one step (symmetric, M 1 = DZC), the one-step response is
// R = D M^-1, whose columns sum to 1: the depth integral of a response is
// kept. DPROP is the product of the R of the period, latest on the left;
// E = I - DPROP is therefore singular (left null vector 1), and the
// singular-value form solves with E in the least-squares sense, leaving out
// singular values at the rounding level of the largest.
//
// One call stands for n_c base steps: NCORPER under the three-level drivers
// (one call per correction cycle), 1 under the two-level and channel
// drivers (one call per pass). Both the diffusion step and the forcing step
// are n_c DT, and the period sums are normalised by the NSTEPREF / n_c calls
// of a period.
//
// Fields read: N, NDISPBEG, NSTEPS, NSTEPREF, DT, NCORPER, IRESTRAN,
// I1DCHAN, I2TLMODE, LA, KC, LCTYPE, PBMASK, LNCELL, LSCELL, SUB, SVB, U, V,
// AB, HP, RHP, DZC, DZG, DEPMIN, IL, JL, DLONG, DLAT, GI, HLPF, UELPF, VELPF,
// SALLPF, AMCP, AMSP, AMCUE, AMSUE, AMCVE, AMSVE. Written: DPROP, DRESX,
// DRESY, DQX, DQY, DXX, DXY, DYX, DYY, SINGVAL, IDISPBEG, IDISPEND, and the
// files "DISTEN.OUT", "UVTSC.OUT", "UVERV.OUT", "SINVAL.OUT" (singular-value
// form) and "DISDIA.OUT" (LU form) on unit 88.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/lu.hpp"
#include "analysis/svd.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

enum class Inverse { Svd, Lu };

constexpr int kUnit = 88;
constexpr float kCoefLimit = 10000.0f;  // largest plausible coefficient (m2/s)

// Per-thread work of one cell, sized by the layer count once: the matrices
// are KC x KC, stored by columns with leading dimension KC.
struct CellWork {
  int kc = 0;
  std::vector<float> m, v, r, t;  // M (U after the decomposition), V, R, product
  std::vector<float> w, wcut, ud, vd, x, y;
  std::vector<int> indx;
  void size(int k) {
    if (k == kc) return;
    kc = k;
    const std::size_t n = static_cast<std::size_t>(k), nn = n * n;
    for (std::vector<float>* a : {&m, &v, &r, &t}) a->assign(nn, 0.0f);
    for (std::vector<float>* a : {&w, &wcut, &ud, &vd, &x, &y}) a->assign(n, 0.0f);
    indx.assign(n, 0);
  }
};

CellWork& cell_work() {
  thread_local CellWork w;
  w.size(KC);
  return w;
}

// Run-long tallies of the analysis, reset at its set-up.
int g_unconverged = 0;                // decompositions left unconverged
std::vector<unsigned char> g_singular;  // (L) LU form: E with a zero row

// The three-level drivers call the analysis once per correction cycle.
bool three_level_driver() { return IRESTRAN == 0 && I1DCHAN == 0 && I2TLMODE == 0; }

// Base steps one call stands for.
int steps_per_call() { return three_level_driver() ? std::max(NCORPER, 1) : 1; }

bool analysed(int L) { return LCTYPE(L) == 5 && PBMASK(L) != 0.0f; }

// Runs fn(L, work) over the analysed cells, which are independent: static
// shares of the cells with one work set per thread, so any thread count
// gives the same bits. Returns the sum of fn's counts.
template <class CellFn>
int over_analysed_cells(CellFn fn) {
  int count = 0;
#pragma omp parallel reduction(+ : count) if (LA > 16)
  {
    CellWork& w = cell_work();
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L)
      if (analysed(L)) count += fn(L, w);
  }
  return count;
}

void to_console_and_log(const std::string& line) {
  for (int u : {6, 8})
    if (io::Unit* unit = io::find(u)) unit->write_line(line);
}

void set_up() {
  const int kc = KC;
  for (int L = 1; L <= LC; ++L) {
    for (int j = 1; j <= kc; ++j)
      for (int i = 1; i <= kc; ++i) DPROP(i, j, L) = i == j ? 1.0f : 0.0f;
    for (int k = 1; k <= kc; ++k) DRESX(k, L) = DRESY(k, L) = 0.0f;
    DXX(L) = DXY(L) = DYX(L) = DYY(L) = 0.0f;
  }
  if (SINGVAL.allocated()) SINGVAL.fill(0.0f);
  g_unconverged = 0;
  g_singular.assign(static_cast<std::size_t>(LC) + 1, 0);
  IDISPBEG = 0;
}

// Inverse of the KC x KC matrix in w.m into w.r; returns the number of
// unconverged decompositions (0 or 1).
int invert(Inverse how, CellWork& w) {
  const int kc = w.kc;
  float* m = w.m.data();
  float* r = w.r.data();
  if (how == Inverse::Svd) {
    // M = U diag(W) V', so M^-1 = V diag(1/W) U'; M is diagonally dominant
    // and its singular values are not edited.
    const int bad = SVDDECOMP(m, kc, kc, kc, kc, w.w.data(), w.v.data()) != 0 ? 1 : 0;
    const float* v = w.v.data();
    std::fill(r, r + kc * kc, 0.0f);
    for (int j = 0; j < kc; ++j)
      for (int k = 0; k < kc; ++k) {
        const float ujk = m[j + k * kc], wk = w.w[k];
        for (int i = 0; i < kc; ++i) r[i + j * kc] += v[i + k * kc] / wk * ujk;
      }
    return bad;
  }
  float d = 1.0f;
  // M has DZC > 0 on its diagonal; only a non-finite depth or diffusivity
  // leaves a row without a scale, and then the cell has no inverse.
  if (LUDECOMP(m, kc, kc, w.indx.data(), &d) != 0) {
    std::fill(r, r + kc * kc, std::numeric_limits<float>::quiet_NaN());
    return 0;
  }
  for (int j = 0; j < kc; ++j) {
    float* c = r + j * kc;
    std::fill(c, c + kc, 0.0f);
    c[j] = 1.0f;
    LUBACKSUB(m, kc, kc, w.indx.data(), c);
  }
  return 0;
}

// One call's step of the analysed cell L over the step dt (s).
int step_cell(int L, Inverse how, float dt, CellWork& w) {
  const int kc = w.kc;
  float* ud = w.ud.data();
  float* vd = w.vd.data();
  // 1. Cell-centre layer velocities and their deviations from the depth mean.
  const int LN = LNCELL(L);
  float ua = 0.0f, va = 0.0f;
  for (int k = 1; k <= kc; ++k) {
    ud[k - 1] = 0.5f * (U(L, k) + U(L + 1, k));
    vd[k - 1] = 0.5f * (V(L, k) + V(LN, k));
    ua += DZC(k) * ud[k - 1];
    va += DZC(k) * vd[k - 1];
  }
  for (int k = 0; k < kc; ++k) {
    ud[k] -= ua;
    vd[k] -= va;
  }
  // 2-3. Implicit vertical diffusion over dt, with no flux across the bed
  // and the surface: M(K,K) = DZC(K) (1 + b_dn + b_up), the couplings
  // b = tau AB / (DZC DZG) with tau = dt / HP.
  float* m = w.m.data();
  std::fill(m, m + kc * kc, 0.0f);
  const float tau = dt * RHP(L);
  for (int k = 1; k <= kc; ++k) {
    const float bdn = k >= 2 ? tau * AB(L, k - 1) / (DZC(k) * DZG(k - 1)) : 0.0f;
    const float bup = k <= kc - 1 ? tau * AB(L, k) / (DZC(k) * DZG(k)) : 0.0f;
    m[(k - 1) + (k - 1) * kc] = DZC(k) * (1.0f + bdn + bup);
    if (k >= 2) m[(k - 1) + (k - 2) * kc] = -DZC(k) * bdn;
    if (k <= kc - 1) m[(k - 1) + k * kc] = -DZC(k) * bup;
  }
  // 4-5. R = D M^-1: each row of the inverse times its layer thickness.
  const int bad = invert(how, w);
  float* r = w.r.data();
  for (int j = 0; j < kc; ++j)
    for (int i = 0; i < kc; ++i) r[i + j * kc] = DZC(i + 1) * r[i + j * kc];
  // 6. DPROP = R DPROP. The products run down the columns, each entry
  // summed in layer order.
  float* p = &DPROP(1, 1, L);
  float* t = w.t.data();
  std::fill(t, t + kc * kc, 0.0f);
  for (int j = 0; j < kc; ++j)
    for (int k = 0; k < kc; ++k) {
      const float pkj = p[k + j * kc];
      for (int i = 0; i < kc; ++i) t[i + j * kc] += r[i + k * kc] * pkj;
    }
  std::copy(t, t + kc * kc, p);
  // 7. Forcing by the deviations over the step, then the relaxation.
  float* x = w.x.data();
  float* y = w.y.data();
  for (int k = 1; k <= kc; ++k) {
    x[k - 1] = DRESX(k, L) - ud[k - 1] * dt / DEPMIN;
    y[k - 1] = DRESY(k, L) - vd[k - 1] * dt / DEPMIN;
  }
  float* rx = &DRESX(1, L);
  float* ry = &DRESY(1, L);
  std::fill(rx, rx + kc, 0.0f);
  std::fill(ry, ry + kc, 0.0f);
  for (int k = 0; k < kc; ++k) {
    const float xk = x[k], yk = y[k];
    for (int i = 0; i < kc; ++i) {
      rx[i] += r[i + k * kc] * xk;
      ry[i] += r[i + k * kc] * yk;
    }
  }
  // 8. Depth-integrated fluxes of the new responses.
  float sxx = 0.0f, sxy = 0.0f, syx = 0.0f, syy = 0.0f;
  for (int k = 1; k <= kc; ++k) {
    const float du = DZC(k) * ud[k - 1], dv = DZC(k) * vd[k - 1];
    sxx += du * DRESX(k, L);
    sxy += du * DRESY(k, L);
    syx += dv * DRESX(k, L);
    syy += dv * DRESY(k, L);
  }
  DXX(L) += HP(L) * sxx;
  DXY(L) += HP(L) * sxy;
  DYX(L) += HP(L) * syx;
  DYY(L) += HP(L) * syy;
  // 9. Weights of the periodic correction: HP times DPROP' D UD.
  for (int j = 0; j < kc; ++j) {
    float qx = 0.0f, qy = 0.0f;
    for (int i = 0; i < kc; ++i) {
      qx += p[i + j * kc] * DZC(i + 1) * ud[i];
      qy += p[i + j * kc] * DZC(i + 1) * vd[i];
    }
    DQX(j + 1, L) = HP(L) * qx;
    DQY(j + 1, L) = HP(L) * qy;
  }
  return bad;
}

// The periodic correction and the normalisation of cell L's sums over the
// nrm calls of a period; returns the number of unconverged decompositions.
int finish_cell(int L, Inverse how, float nrm, CellWork& w) {
  const int kc = w.kc;
  float* e = w.m.data();
  const float* p = &DPROP(1, 1, L);
  for (int j = 0; j < kc; ++j)
    for (int i = 0; i < kc; ++i) e[i + j * kc] = (i == j ? 1.0f : 0.0f) - p[i + j * kc];
  float* gx = w.x.data();
  float* gy = w.y.data();
  int bad = 0;
  if (how == Inverse::Svd) {
    bad = SVDDECOMP(e, kc, kc, kc, kc, w.w.data(), w.v.data()) != 0 ? 1 : 0;
    // E is singular by construction: its smallest singular value is rounding
    // noise, left out of the solution like every value at the rounding level
    // of the largest (the minimum-norm least-squares solution).
    float wmax = 0.0f;
    for (int k = 0; k < kc; ++k) {
      SINGVAL(k + 1, L) = w.w[k];
      wmax = std::max(wmax, w.w[k]);
    }
    const float cut = static_cast<float>(kc) * FLT_EPSILON * wmax;
    for (int k = 0; k < kc; ++k) w.wcut[k] = w.w[k] <= cut ? 0.0f : w.w[k];
    SVDBACKSUB(e, w.wcut.data(), w.v.data(), kc, kc, kc, kc, &DRESX(1, L), gx);
    SVDBACKSUB(e, w.wcut.data(), w.v.data(), kc, kc, kc, kc, &DRESY(1, L), gy);
  } else {
    float d = 1.0f;
    if (LUDECOMP(e, kc, kc, w.indx.data(), &d) != 0) {
      g_singular[static_cast<std::size_t>(L)] = 1;
      DXX(L) = DXY(L) = DYX(L) = DYY(L) = 0.0f;
      return 0;
    }
    for (int k = 1; k <= kc; ++k) {
      gx[k - 1] = DRESX(k, L);
      gy[k - 1] = DRESY(k, L);
    }
    LUBACKSUB(e, kc, kc, w.indx.data(), gx);
    LUBACKSUB(e, kc, kc, w.indx.data(), gy);
  }
  float qxgx = 0.0f, qygx = 0.0f, qxgy = 0.0f, qygy = 0.0f;
  for (int k = 1; k <= kc; ++k) {
    qxgx += DQX(k, L) * gx[k - 1];
    qygx += DQY(k, L) * gx[k - 1];
    qxgy += DQX(k, L) * gy[k - 1];
    qygy += DQY(k, L) * gy[k - 1];
  }
  DXX(L) = -(DXX(L) + qxgx) * DEPMIN / nrm;
  DYX(L) = -(DYX(L) + qygx) * DEPMIN / nrm;
  DXY(L) = -(DXY(L) + qxgy) * DEPMIN / nrm;
  DYY(L) = -(DYY(L) + qygy) * DEPMIN / nrm;
  return bad;
}

// Replaces out-of-range values of one coefficient, in cell order and in
// place, by the mean of the valid values of the open neighbours (0 when
// there is none), logging each replaced value to "DISDIA.OUT".
void repair(RArr1& c, const char* name, bool diagonal) {
  const std::string fmt = std::string("('  I=',I5,2X,'J=',I5,2X,'") + name + "= ',E12.4)";
  auto valid = [diagonal](float v) {
    return diagonal ? v >= 0.0f && v <= kCoefLimit : std::fabs(v) <= kCoefLimit;
  };
  for (int L = 2; L <= LA; ++L) {
    if (valid(c(L))) continue;
    io::fwrite(kUnit, fmt, {IL(L), JL(L), c(L)});
    c(L) = 0.0f;
    const int LN = LNCELL(L), LS = LSCELL(L);
    float sum = 0.0f;
    int n = 0;
    auto take = [&](bool open, int l) {
      if (open && valid(c(l))) {
        sum += c(l);
        ++n;
      }
    };
    take(SUB(L) != 0.0f, L - 1);
    take(SUB(L + 1) != 0.0f, L + 1);
    take(SVB(L) != 0.0f, LS);
    take(SVB(LN) != 0.0f, LN);
    if (n > 0) c(L) = sum / static_cast<float>(n);
  }
}

// Opens a file of the analysis on unit 88 from its start.
void recreate(const char* name) {
  io::open(kUnit, name);
  io::close(kUnit, io::CloseMode::Delete);
  io::open(kUnit, name);
}

// A coefficient table: its header, then one row per cell 2..LA with the
// cell's position and the values the row function adds.
template <class Row>
void write_table(const char* name, const char* header, const char* row_format, Row row) {
  recreate(name);
  io::fwrite(kUnit, header, std::initializer_list<io::FValue>{});
  io::FList list;
  for (int L = 2; L <= LA; ++L) {
    list.clear();
    list << IL(L) << JL(L) << DLONG(L) << DLAT(L);
    row(L, list);
    io::fwrite(kUnit, row_format, list);
  }
  io::close(kUnit);
}

void write_files(Inverse how) {
  write_table("DISTEN.OUT",
              "(3X,'I',3X,'J',3X,'LON',9X,'LAT',9X,'DXX',10X,'DXY',10X,'DYX',10X,'DYY')",
              "(2I4,2X,F10.6,2X,F10.6,4(2X,E12.4))",
              [](int L, io::FList& l) { l << DXX(L) << DXY(L) << DYX(L) << DYY(L); });
  write_table("UVTSC.OUT",
              "(3X,'I',3X,'J',3X,'LON',9X,'LAT',9X,'AMCPT',8X,'AMSPT',8X,'AMCUE',8X,'AMSUE',8X,"
              "'AMCVE',8X,'AMSVE')",
              "(2I4,2X,F10.6,2X,F10.6,6(2X,E12.4))", [](int L, io::FList& l) {
                l << GI * AMCP(L) << GI * AMSP(L) << AMCUE(L) << AMSUE(L) << AMCVE(L) << AMSVE(L);
              });
  const int kc = KC;
  write_table("UVERV.OUT",
              "(3X,'I',3X,'J',3X,'LON',9X,'LAT',9X,'HLPF',9X,'UELPF',8X,'VELPF',8X,'SALLPFBOT',4X,"
              "'SALLPFSURF')",
              "(2I4,2X,F10.6,2X,F10.6,5(2X,E12.4))", [kc](int L, io::FList& l) {
                l << HLPF(L) << UELPF(L) << VELPF(L) << SALLPF(L, 1) << SALLPF(L, kc);
              });
  if (how != Inverse::Svd) return;
  // Singular values, eight to a line; cells not analysed have zeros.
  recreate("SINVAL.OUT");
  io::FList list;
  for (int L = 2; L <= LA; ++L) {
    list.clear();
    list << IL(L) << JL(L);
    for (int k = 1; k <= kc; ++k) list << SINGVAL(k, L);
    io::fwrite(kUnit, "(2I4,8(2X,E12.4))", list);
  }
  io::close(kUnit);
}

// The coefficients of the period and the files, at the last call of the run.
void finish(Inverse how, int nc) {
  const float nrm = static_cast<float>(NSTEPREF) / static_cast<float>(nc);
  g_unconverged += over_analysed_cells([how, nrm](int L, CellWork& w) { return finish_cell(L, how, nrm, w); });
  if (how == Inverse::Lu) {
    int singular = 0;
    for (int L = 2; L <= LA; ++L)
      if (g_singular[static_cast<std::size_t>(L)] != 0) {
        ++singular;
        if (io::is_open(8)) io::fwrite(8, "('  SINGULAR MATRIX AT I=',I5,2X,'J=',I5)", {IL(L), JL(L)});
      }
    if (singular > 0)
      to_console_and_log(" DISTENLU: " + std::to_string(singular) +
                         " CELLS WITH A SINGULAR PERIODIC-CORRECTION MATRIX; COEFFICIENTS SET TO 0");
  }
  // Coefficients per unit depth of the period-mean water column; a cell
  // without a mean depth (no averaging, or dry) has none.
  int no_depth = 0;
  for (int L = 2; L <= LA; ++L) {
    if (HLPF(L) > 0.0f) {
      DXX(L) /= HLPF(L);
      DXY(L) /= HLPF(L);
      DYX(L) /= HLPF(L);
      DYY(L) /= HLPF(L);
    } else {
      ++no_depth;
      DXX(L) = DXY(L) = DYX(L) = DYY(L) = 0.0f;
    }
  }
  if (no_depth > 0)
    to_console_and_log(" DISPERSION ANALYSIS: " + std::to_string(no_depth) +
                       " CELLS WITH HLPF <= 0; THEIR COEFFICIENTS ARE WRITTEN AS 0");
  if (g_unconverged > 0)
    to_console_and_log(" DISPERSION ANALYSIS: " + std::to_string(g_unconverged) +
                       " SINGULAR VALUE DECOMPOSITIONS NOT CONVERGED IN 30 SWEEPS");
  if (how == Inverse::Lu) {
    recreate("DISDIA.OUT");
    repair(DXX, "DXX", true);
    repair(DXY, "DXY", false);
    repair(DYX, "DYX", false);
    repair(DYY, "DYY", true);
    io::close(kUnit);
  }
  write_files(how);
}

void dispersion_call(Inverse how) {
  if (IDISPEND == 0) return;  // the period is finished
  if (IDISPBEG == 1) {
    if (N < NDISPBEG) return;
    set_up();
  }
  const int nc = steps_per_call();
  const float dt = static_cast<float>(nc) * DT;
  g_unconverged += over_analysed_cells([how, dt](int L, CellWork& w) { return step_cell(L, how, dt, w); });
  // The last call of the run: the next would fall beyond its last step.
  if (static_cast<long long>(N) + nc > NSTEPS) {
    finish(how, nc);
    IDISPEND = 0;
  }
}

}  // namespace

void DISTENSVD() { dispersion_call(Inverse::Svd); }
void DISTENLU() { dispersion_call(Inverse::Lu); }

void check_dispersion_step() {
  if (IDISP != 2 && IDISP != 3) return;
  // The responses are kept per unit of the minimum depth, which scales out
  // of the coefficients but must not be zero.
  if (!(DEPMIN > 0.0f))
    fatal(" IDISP = " + std::to_string(IDISP) +
              " ON CARD 5 NEEDS A POSITIVE MINIMUM DEPTH DEPMIN (ITEM 7 OF CARD 11), WHICH IS" +
              io::fstring("(E12.4)", {DEPMIN}),
          {6, 8, 7});
  if (three_level_driver() && NCORPER < 1)
    to_console_and_log(" WARNING: IDISP = " + std::to_string(IDISP) + " ON CARD 5 WITH NCORPER = " +
                       std::to_string(NCORPER) +
                       " ON CARD 7: THE THREE-TIME-LEVEL DRIVER NEVER CALLS THE DISPERSION ANALYSIS");
}

}  // namespace tamo
