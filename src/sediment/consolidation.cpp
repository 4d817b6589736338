// Consolidation of the sediment bed (BEDCONS, BEDCONS9).
//
// Layers K = 1 (bottom) .. KBT (top) of each cell lose pore water; the water
// expelled flows upward through the interfaces, QPWBED(L, K) being the
// discharge per unit area (m/s) through the top of layer K and QPWBED(L, 0)
// the inflow through the bed bottom, QGWL/CELLAREA. Every option keeps the
// solids thickness S = HBED/(1 + VRDBED) of each layer, so the discharges
// follow the thickness change: Q(K) - Q(K-1) = -(HBED - HBED1)/DTSED.
//
// Finite strain (options 2, 3): Gibson's equation in solids coordinates,
// implicit in the effective-stress term. The discharge through interface K
// is A(K) - C(K) (e(K+1) - e(K)), with A the self-weight term (interface
// conductivity times submerged specific gravity) and C the diffusion term
// (minus stress slope times conductivity over the distance of the layer
// centres); the new void ratios solve a tridiagonal system by the Thomas
// algorithm, and the conservative update e = e1 - t (Q(K) - Q(K-1))/S1
// follows. With both sediment kinds on the system is solved for the void
// ratio of the cohesive share; the sand share keeps VDRBEDSND and adds its
// own conductivity 2854 n^2 d50^2 in series.
//
// Columns are independent: the cells run in threads over static blocks,
// each column's tridiagonal work in the thread's own vectors, so any thread
// count gives the same bits.
#include <algorithm>
#include <cmath>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "sediment/bed.hpp"
#include "sediment/consolidation.hpp"
#include "sediment/consolidation_laws.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"

namespace tamo {

namespace {

// Per-column work of the finite-strain solve, indexed 0..KB.
struct Column {
  std::vector<float> S, S1, sig, dsig, cond, A, C, lo, up, dg, rhs, g, x;
  void size(int kb) {
    const std::size_t n = static_cast<std::size_t>(kb) + 2;
    for (std::vector<float>* v : {&S, &S1, &sig, &dsig, &cond, &A, &C, &lo, &up, &dg, &rhs, &g, &x})
      if (v->size() < n) v->assign(n, 0.0f);
  }
};

Column& thread_column() {
  static thread_local Column c;
  c.size(KB);
  return c;
}

// The step's time step, its reciprocal, the prepared fields and which
// sediment kinds are on (both: the mixed finite-strain form).
struct Inputs {
  float t, ti;
  const ConsolidationStep* step;
  bool coh, snd, mixed;
};

float inflow(int L) { return QGWL(L) * RCELLAREA(L); }

// Constant porosity: the top layer to the void ratio of BEDPOR0, its
// released water through the surface.
void constant_porosity(const Inputs& in, int L) {
  const int k = KBT(L);
  const float e0 = BEDPOR0 / (1.0f - BEDPOR0);
  const float e = VRDBED(L, k), h = HBED(L, k);
  const float h2 = (1.0f + e0) * h / (1.0f + e);
  HBED(L, k) = h2;
  // The layer now holds its solids at the void ratio of the constant
  // porosity: left at e, the next step would rescale the thickness again.
  if (e != e0) {
    VRDBED(L, k) = e0;
    PORBED(L, k) = e0 / (1.0f + e0);
  }
  QWBEDF(L) = (e * h / (1.0f + e) - e0 * h2 / (1.0f + e0)) * in.ti;
  const float q0 = inflow(L);
  for (int K = 0; K < k; ++K) QPWBED(L, K) = q0;
  QPWBED(L, k) = q0 + QWBEDF(L);
}

// Porosities of the active layers and the discharges of their void-ratio
// change.
void porosity_and_discharge(const Inputs& in, int L) {
  const int n = KBT(L);
  for (int K = 1; K <= n; ++K) {
    PORBED(L, K) = VRDBED(L, K) / (1.0f + VRDBED(L, K));
    PORBED1(L, K) = VRDBED1(L, K) / (1.0f + VRDBED1(L, K));
  }
  QPWBED(L, 0) = inflow(L);
  for (int K = 1; K <= n; ++K)
    QPWBED(L, K) = QPWBED(L, K - 1) - (VRDBED(L, K) - VRDBED1(L, K)) * in.ti * HBED(L, K) / (1.0f + VRDBED(L, K));
}

void set_layer(int L, int K, float e2) {
  const float e = VRDBED(L, K), h = HBED(L, K);
  HBED1(L, K) = h;
  VRDBED1(L, K) = e;
  VRDBED(L, K) = e2;
  HBED(L, K) = (1.0f + e2) * h / (1.0f + e);
}

// Relaxation toward VRDCOH2 with the time scale TCONSOL: instantaneous for
// 0 <= TCONSOL <= 1e-4; below 0 the two top layers return to the void ratio
// they were built with.
void time_scale(const Inputs& in, int L) {
  const int n = KBT(L);
  if (TCONSOL > 1.0e-4f) {
    const float f = std::exp(-in.t / TCONSOL);
    for (int K = 1; K <= n; ++K) set_layer(L, K, (VRDBED(L, K) - VRDCOH2) * f + VRDCOH2);
  } else if (TCONSOL >= 0.0f) {
    for (int K = 1; K <= n; ++K) set_layer(L, K, VRDCOH2);
  } else {
    for (int K = n; K >= std::max(n - 1, 1); --K) set_layer(L, K, VRDBED0(L, K));
  }
  porosity_and_discharge(in, L);
}

// Porosity from the cohesive share of the solids, SIGREF VFRCOH^VRDSIG +
// DVRSIG.
void porosity_law(const Inputs& in, int L) {
  const RArr2& vfc = *in.step->vfrcoh;
  for (int K = 1; K <= KBT(L); ++K) {
    const float p = SIGREF * std::pow(vfc(L, K), VRDSIG) + DVRSIG;
    set_layer(L, K, p / (1.0f - p));
  }
  porosity_and_discharge(in, L);
}

// Mean specific gravity of the solids of a layer less 1.
float submerged_gravity(const Inputs& in, int L, int K) {
  float g = 0.0f;
  if (in.coh)
    for (int ns = 1; ns <= NSED; ++ns) g += SEDSG(ns) * BEDVFRAC(L, K, ns);
  if (in.snd)
    for (int nx = 1; nx <= NSND; ++nx) g += SEDSG(NSED + nx) * BEDVFRAC(L, K, NSED + nx);
  return g - 1.0f;
}

// True when every active layer holds solids; otherwise the column stays as
// it is, with the bottom inflow through every interface up to the surface.
bool column_has_solids(int L) {
  const int n = KBT(L);
  for (int K = 1; K <= n; ++K) {
    const float s = HBED(L, K) / (1.0f + VRDBED(L, K));
    const float s1 = HBED1(L, K) / (1.0f + VRDBED1(L, K));
    if (!(s > 0.0f) || !(s1 > 0.0f)) return false;
  }
  return true;
}

// Finite-strain consolidation of one column. Surface condition `surface`:
// 2 the void ratio of fresh cohesive deposit, 3 the void ratio at which the
// top layer's effective stress, extrapolated linearly, vanishes, anything
// else none; `surface_q` chooses the surface discharge the same way (0: no
// discharge through the surface).
void finite_strain(const Inputs& in, int L, int surface, int surface_q, Column& w) {
  const int n = KBT(L);
  const float q0 = inflow(L);
  if (!column_has_solids(L)) {
    for (int K = 0; K <= n; ++K) QPWBED(L, K) = q0;
    return;
  }
  const float t = in.t;
  const RArr2& vfc = *in.step->vfrcoh;
  for (int K = 1; K <= n; ++K) {
    w.S[K] = HBED(L, K) / (1.0f + VRDBED(L, K));
    w.S1[K] = HBED1(L, K) / (1.0f + VRDBED1(L, K));
    const float e = in.mixed ? VDRBEDSED(L, K) : VRDBED(L, K);
    w.sig[K] = BEDSIGEFF(e, SIGREF, VRDSIG, DVRSIG);
    w.dsig[K] = BEDDSIGDE(e, SIGREF, VRDSIG, DVRSIG);
    float c = BEDHYDCON(e, HYDKREF, VRDHYD, DVRHYD, IHYDCON);
    if (in.mixed) {
      // Cohesive and sand shares conduct in series.
      const float vc = vfc(L, K), vs = (*in.step->vfrsnd)(L, K);
      float r = vc / c;
      if (vs > 0.0f) {
        const float ps = VDRBEDSND(L, K) / (1.0f + VDRBEDSND(L, K));
        const float d = (*in.step->sedd50)(L, K);
        r += vs / (2854.0f * ps * ps * d * d);
      }
      c = 1.0f / r;
    }
    w.cond[K] = c;
  }
  // Interface coefficients: conductivity as the solids-weighted harmonic
  // mean, the stress slope interpolated to the interface.
  for (int K = 1; K < n; ++K) {
    const float sa = w.S[K], sb = w.S[K + 1], ss = sa + sb;
    const float ci = ss / (sa / w.cond[K] + sb / w.cond[K + 1]);
    const float mi = (sa * w.dsig[K + 1] + sb * w.dsig[K]) / ss;
    w.C[K] = 2.0f * mi * ci / ss;
    w.A[K] = ci * (sa * submerged_gravity(in, L, K) + sb * submerged_gravity(in, L, K + 1)) / ss;
  }
  w.C[n] = 2.0f * w.dsig[n] * w.cond[n] / w.S[n];
  w.A[n] = submerged_gravity(in, L, n) * w.cond[n];
  w.A[0] = q0;
  w.C[0] = 0.0f;
  QPWBED(L, 0) = q0;
  for (int K = 1; K <= n; ++K) {
    VRDBED1(L, K) = VRDBED(L, K);
    HBED1(L, K) = HBED(L, K);
  }
  // Surface void ratios: fresh deposit, or the zero-stress extrapolation.
  const float etop = in.mixed ? VDRBEDSED(L, n) : VRDBED(L, n);
  const float ezero = w.sig[n] / w.dsig[n] + etop;
  const float edep_rhs = VRDDEP(1);
  const float edep_q = in.mixed ? VRDDEP(1) : VRDCOH;
  for (int K = 1; K <= n; ++K) {
    w.lo[K] = K > 1 ? -t * w.C[K - 1] / w.S[K] : 0.0f;
    w.up[K] = K < n ? -t * w.C[K] / w.S[K] : 0.0f;
    const float share = in.mixed ? vfc(L, K) : 1.0f;
    w.dg[K] = share - w.lo[K] - w.up[K];
    const float e1 = in.mixed ? vfc(L, K) * VDRBEDSED(L, K) : VRDBED1(L, K);
    w.rhs[K] = e1 + t * (w.A[K - 1] - w.A[K]) / w.S[K];
  }
  w.dg[n] += t * w.C[n] / w.S[n];
  if (surface == 2) w.rhs[n] += t * w.C[n] * edep_rhs / w.S[n];
  if (surface == 3) w.rhs[n] += t * w.C[n] * ezero / w.S[n];
  // Thomas algorithm.
  float b = w.dg[1];
  w.x[1] = w.rhs[1] / b;
  for (int K = 2; K <= n; ++K) {
    w.g[K] = w.up[K - 1] / b;
    b = w.dg[K] - w.lo[K] * w.g[K];
    w.x[K] = (w.rhs[K] - w.lo[K] * w.x[K - 1]) / b;
  }
  for (int K = n - 1; K >= 1; --K) w.x[K] -= w.g[K + 1] * w.x[K + 1];
  // Interface discharges of the new void ratios.
  for (int K = 1; K < n; ++K) QPWBED(L, K) = w.A[K] - w.C[K] * (w.x[K + 1] - w.x[K]);
  for (int K = n; K <= KB; ++K) QPWBED(L, K) = 0.0f;
  if (surface_q == 2) QPWBED(L, n) = w.A[n] - w.C[n] * (edep_q - w.x[n]);
  if (surface_q == 3) QPWBED(L, n) = w.A[n] - w.C[n] * (ezero - w.x[n]);
  // Conservative update of the void ratios.
  for (int K = 1; K <= n; ++K) {
    const float dq = t * (QPWBED(L, K) - QPWBED(L, K - 1));
    if (in.mixed) {
      const float vc = vfc(L, K), vs = (*in.step->vfrsnd)(L, K);
      float y = 0.0f;
      if (vc > 0.0f) y = std::max(VDRBEDSED(L, K) - dq / (vc * w.S1[K]), VDRBEDSND(L, K));
      VDRBEDSED(L, K) = y;
      VRDBED(L, K) = y * vc + vs * VDRBEDSND(L, K);
    } else {
      VRDBED(L, K) = VRDBED1(L, K) - dq / w.S1[K];
    }
    HBED(L, K) = (1.0f + VRDBED(L, K)) * HBED1(L, K) / (1.0f + VRDBED1(L, K));
  }
  for (int K = n + 1; K <= KB; ++K) {
    if (in.mixed) VDRBEDSED(L, K) = 0.0f;
    VRDBED(L, K) = 0.0f;
    HBED(L, K) = 0.0f;
    PORBED(L, K) = 0.0f;
  }
  // Final discharges from the thickness change of each layer.
  QPWBED(L, 0) = q0;
  for (int K = 1; K <= n; ++K) QPWBED(L, K) = QPWBED(L, K - 1) - (HBED(L, K) - HBED1(L, K)) * in.ti;
  for (int K = 1; K <= n; ++K) {
    PORBED(L, K) = VRDBED(L, K) / (1.0f + VRDBED(L, K));
    PORBED1(L, K) = VRDBED1(L, K) / (1.0f + VRDBED1(L, K));
  }
}

// Runs f(L) over the water cells, in threads over static blocks for large
// grids; returns the number of cells for which f returned true.
template <class F>
int over_cells(F f) {
  int count = 0;
#pragma omp parallel for schedule(static) reduction(+ : count) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) count += f(L) ? 1 : 0;
  return count;
}

// The log line of the columns left unconsolidated and the stop on a
// non-finite bed.
void check_after(const char* routine, int empty) {
  if (empty > 0) {
    if (io::Unit* log = io::find(8))
      log->write_line(io::fstring("(1X,A,': ',I8,' CELLS WITH AN ACTIVE BED LAYER WITHOUT SOLIDS LEFT UNCONSOLIDATED')",
                                  {routine, empty}));
  }
  const auto bad = [](int L, int K) { return !std::isfinite(HBED(L, K)) || !std::isfinite(VRDBED(L, K)); };
  const int columns = over_cells([&](int L) {
    for (int K = 1; K <= KBT(L); ++K)
      if (bad(L, K)) return true;
    return false;
  });
  if (columns == 0) return;
  // The first such layer in cell order is reported.
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L); ++K)
      if (bad(L, K)) {
        const std::string msg =
            io::fstring("(A,4I6)", {" NON-FINITE BED AFTER CONSOLIDATION L,I,J,K = ", L, IL(L), JL(L), K});
        for (int u : {6, 8})
          if (io::Unit* p = io::find(u)) p->write_line(msg);
        RSTWRITE(1);
        stop_run(1, msg);
      }
}

Inputs inputs(const ConsolidationStep& step) {
  Inputs in{step.dtsed, 1.0f / step.dtsed, &step, TRANSW(6) > 0 && NSED > 0, TRANSW(7) > 0 && NSND > 0, false};
  in.mixed = TRANSW(6) > 0 && TRANSW(7) > 0;
  return in;
}

}  // namespace

void BEDCONS(const ConsolidationStep& step) {
  if (TRANSW(6) <= 0 && TRANSW(7) <= 0) return;
  if (ICONSOL == 9) return BEDCONS9(step);
  const Inputs in = inputs(step);
  int empty = 0;
  switch (ICONSOL) {
    case 0:
      over_cells([&](int L) {
        constant_porosity(in, L);
        return false;
      });
      break;
    case 1:
      over_cells([&](int L) {
        time_scale(in, L);
        return false;
      });
      break;
    case 99:
      over_cells([&](int L) {
        porosity_law(in, L);
        return false;
      });
      break;
    default:
      if (ICONSOL >= 2 && ICONSOL <= 97)
        empty = over_cells([&](int L) {
          const bool solid = column_has_solids(L);
          finite_strain(in, L, ICONSOL, ICONSOL == 2 ? 2 : 3, thread_column());
          return !solid;
        });
      break;
  }
  over_cells([](int L) {
    for (int K = 1; K <= KB; ++K) {
      bed::layer_totals(L, K);
      BDENBED(L, K) = bed::bulk_density(PORBED(L, K), HBED(L, K), SEDBT(L, K) + SNDBT(L, K));
    }
    return false;
  });
  check_after("BEDCONS", empty);
}

void BEDCONS9(const ConsolidationStep& step) {
  if (TRANSW(6) <= 0 && TRANSW(7) <= 0) return;
  const Inputs in = inputs(step);
  const int empty = over_cells([&](int L) {
    const int m = ICONSMAP(L);
    if (m == 0) constant_porosity(in, L);
    if (m == 1) time_scale(in, L);
    if (m <= 1) return false;
    const bool solid = column_has_solids(L);
    finite_strain(in, L, m, m <= 3 ? m : 0, thread_column());
    return !solid;
  });
  check_after("BEDCONS9", empty);
}

}  // namespace tamo
