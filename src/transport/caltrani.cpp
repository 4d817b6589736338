// Implicit upwind advection of one constituent on sigma layers, with an
// optional limited anti-diffusive correction. A two-level caller sets the
// old level to the present one first: the routine shifts it only on
// three-level passes and in transport-only runs.
//
// The upwind fluxes of the step-averaged flows are taken at the trapezoidal
// mean of the old and new levels:
//   2 A (HP C - HOLD C1) / dt = -OUT (C + C1) + sum_in Q_in (C_in + C1_in),
// OUT the outflow of the cell and Q_in the inflow from each neighbour.
// Each row is divided by its diagonal, so it reads
//   C + ACW C(L-1) + ACE C(L+1) + ACS C(LS) + ACN C(LN) + ACB C(K-1) + ACT C(K+1)
//     + ARHS = 0,
// and the system is relaxed by red-black line sweeps: the residuals of the
// cells of one colour, then an exact tridiagonal solve of each of their
// columns, until the sum of squared residuals of an iteration reaches
// RSQADV or MAXITADV iterations are done. Open-boundary cells are rows of
// the system: on outflow an upwind balance with the interior, on inflow the
// boundary value, reached from the last outflow value over the return
// period. The correction then adds velocity-form anti-diffusive fluxes of
// the solved field, limited by the flux-corrected-transport limiter.
//
// No routine of the model calls it: it is the implicit alternative to the
// flux-corrected scheme for salinity, temperature or dye (the class code is
// also the constituent number of the boundary tables). It runs on the
// calling thread and keeps the coefficients in shared arrays, so two calls
// must not run at the same time. Writes CON, CON1, the open-boundary
// outflow memory, ITER and RSQ, and one console line.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

using namespace advection;

void size_coefficients() {
  const int n = std::max(NCELLM, 1), k = std::max(NLAYM, 1);
  for (RArr2* a : {&ACW, &ACE, &ACS, &ACN, &ACB, &ACT, &ARES})
    if (!a->allocated() || a->ubound(1) < n || a->ubound(2) < k) a->allocate(n, k);
}

float series(int k, int ns, int nc) {
  if (k < CSERT.lbound(1) || k > CSERT.ubound(1) || ns < CSERT.lbound(2) || ns > CSERT.ubound(2) ||
      nc < CSERT.lbound(3) || nc > CSERT.ubound(3))
    return 0.0f;
  return CSERT(k, ns, nc);
}

// start plus the off-diagonal terms of the row of cell L, layer K applied
// to field F, added in the order west, east, south, north, below, above.
inline float neighbours(float start, const RArr2& F, int L, int K) {
  float s = start + ACW(L, K) * F(L - 1, K) + ACE(L, K) * F(L + 1, K) + ACS(L, K) * F(LSCELL(L), K) +
            ACN(L, K) * F(LNCELL(L), K);
  if (K > 1) s += ACB(L, K) * F(L, K - 1);
  if (K < KC) s += ACT(L, K) * F(L, K + 1);
  return s;
}

// One colour's half-iteration: residuals, their squares summed layer by
// layer in list order, the relaxed corrections solved column by column,
// then the update.
void relax(const IArr1& list, int count, RArr2& CON, const LayerView& arhs, float& rsq) {
  for (int n = 1; n <= count; ++n) {
    const int L = list(n);
    for (int K = 1; K <= KC; ++K) ARES(L, K) = neighbours(arhs(L, K) + CON(L, K), CON, L, K);
  }
  for (int K = 1; K <= KC; ++K)
    for (int n = 1; n <= count; ++n) {
      const int L = list(n);
      rsq += ARES(L, K) * ARES(L, K);
      ARES(L, K) = -RPADV * ARES(L, K);
    }
  if (KC >= 2)
    for (int n = 1; n <= count; ++n) {
      const int L = list(n);
      GAMVD(L, 1) = ACT(L, 1);
      for (int K = 2; K <= KC - 1; ++K) {
        const float den = 1.0f - GAMVD(L, K - 1) * ACB(L, K);
        GAMVD(L, K) = ACT(L, K) / den;
        ARES(L, K) = (ARES(L, K) - ACB(L, K) * ARES(L, K - 1)) / den;
      }
      const float den = 1.0f - GAMVD(L, KC - 1) * ACB(L, KC);
      ARES(L, KC) = (ARES(L, KC) - ACB(L, KC) * ARES(L, KC - 1)) / den;
      for (int K = KC - 1; K >= 1; --K) ARES(L, K) -= GAMVD(L, K) * ARES(L, K + 1);
    }
  for (int n = 1; n <= count; ++n) {
    const int L = list(n);
    for (int K = 1; K <= KC; ++K) CON(L, K) += ARES(L, K);
  }
}

// Whether boundary cell L of side s has outflow in layer K, and the flow
// through its inner face.
inline bool outflow(const ObcSide& s, int L, int K, float& q) {
  const ObcFace f = obc_face(s.side, L);
  q = f.u ? UHDY2(f.face, K) : VHDX2(f.face, K);
  return s.side == 'S' || s.side == 'W' ? q < 0.0f : q > 0.0f;
}

// The one coefficient a boundary row keeps: the one of its interior
// neighbour.
inline float& interior_coefficient(char side, int L, int K) {
  switch (side) {
    case 'S': return ACN(L, K);
    case 'W': return ACE(L, K);
    case 'E': return ACW(L, K);
    default: return ACS(L, K);
  }
}

// Rows of the open-boundary cells, for constituent nc.
void boundary_rows(int nc, float delt, const RArr1& hold, const RArr2& CON1, const LayerView& arhs) {
  ObcSides sides = shared_sides(nc);
  for (ObcSide& s : sides) {
    if (s.count <= 0) continue;
    for (int K = 1; K <= KC; ++K)
      for (int m = 1; m <= s.count; ++m) {
        const int L = s.lob(m);
        if (L < 2 || L > LA) continue;
        for (RArr2* a : {&ACW, &ACE, &ACS, &ACN, &ACB, &ACT}) (*a)(L, K) = 0.0f;
        float q;
        if (outflow(s, L, K, q)) {
          const float a = CELLAREA(L);
          const float outb = std::fabs(q) - a * (HP(L) - hold(L)) / delt;
          const float d = 1.0f / (outb + 2.0f * a * HP(L) / delt);
          interior_coefficient(s.side, L, K) = -std::fabs(q) * d;
          arhs(L, K) = (outb - 2.0f * a * hold(L) / delt) * d * CON1(L, K);
          s.nout(m, K, nc) = N;
        } else {
          const float cbin = WTLBOT(K) * s.cob(m, 1, nc) + WTLTOP(K) * s.cob(m, 2, nc) +
                             series(K, s.isob(m, nc), nc);
          // Steps since the last outflow; a stored step above N (a counter
          // restored from a restart) counts as an outflow in this step.
          const int nsout = std::max(N - s.nout(m, K, nc), 0);
          const int period = s.nrcv(m);
          const float cout = s.cout(m, K, nc);
          const float cb = nsout < period ? cout + (cbin - cout) * float(nsout) / float(period) : cbin;
          arhs(L, K) = -cb;
        }
      }
  }
}

// The cell of column i and row j when it is a water cell, else 0.
inline int water(int i, int j) {
  if (i < 1 || i > ICOLS || j < 1 || j > JROWS) return 0;
  const int L = LIJMAP(i, j);
  return L >= 2 && L <= LA ? L : 0;
}

inline float layer_value(const RArr2& a, int k, int n) {
  return k >= a.lbound(1) && k <= a.ubound(1) && n >= a.lbound(2) && n <= a.ubound(2) ? a(k, n) : 0.0f;
}

// No correction in a cell and layer that a point source, a control
// structure or a withdrawal-return pair feeds or drains this step.
void source_cells_off(const AdvectionScratch& w) {
  auto off = [&](int L, int K) {
    if (L >= 1 && L <= LC && K >= 1 && K <= KC) w.ADIN(L, K) = w.ADOUT(L, K) = 0.0f;
  };
  for (int ns = 1; ns <= NQSIJ; ++ns) {
    const int L = LQS(ns);
    if (L < 2 || L > LA) continue;
    const int iser = NSERQS(ns, 0);
    for (int K = 1; K <= KC; ++K)
      if (std::fabs(layer_value(QSS, K, ns) + layer_value(QSERT, K, iser)) >= 1e-12f) off(L, K);
  }
  for (int n = 1; n <= NQCTL; ++n) {
    const int lu = water(ICTLUP(n), JCTLUP(n));
    const int ld = ICTLDN(n) == 0 && JCTLDN(n) == 0 ? LC : water(ICTLDN(n), JCTLDN(n));
    for (int K = 1; K <= KC; ++K)
      if (std::fabs(layer_value(QCTL, K, n)) >= 1e-12f) {
        if (lu != 0) off(lu, K);
        if (ld != 0) off(ld, K);
      }
  }
  for (int n = 1; n <= NQWR; ++n) {
    const int iser = NSERWR(n);
    const float qcur = iser >= QWRSERT.lbound(1) && iser <= QWRSERT.ubound(1) ? QWRSERT(iser) : 0.0f;
    if (!(std::fabs(qcur + QWR(n)) >= 1e-12f)) continue;
    const int lu = water(IWRUP(n), JWRUP(n)), ld = water(IWRDN(n), JWRDN(n));
    if (lu != 0) off(lu, KWRUP(n));
    if (ld != 0) off(ld, KWRDN(n));
  }
}

}  // namespace

void CALTRANI(int ISTL, int ITRCLS, RArr2& CON, RArr2& CON1) {
  size_coefficients();
  const AdvectionScratch w = advection_scratch();
  const float delt = ISTL == 3 ? DT2 : DT;
  const RArr1& hold = ISTL == 3 ? H2P : H1P;
  const bool lold = ISTL == 3 || IRESTRAN > 0;
  const int nc = ITRCLS;
  const int fct = ADVOPT3(ITRCLS);
  const LayerView& arhs = w.CHALF;

  // 1. Bounds cleared; the field the limiter bounds start from.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) w.CMAX(L, K) = w.CMIN(L, K) = arhs(L, K) = 0.0f;
  if (fct != 0)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) w.CONOLD(L, K) = ISTL == 3 ? CON(L, K) : CON1(L, K);

  // 2. Flows split by sign (FLUXU/FLUXUN, FLUXV/FLUXVN, FLUXW/FLUXWN), zero
  // at the dummy cells, the bed and the surface.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool water_cell = L >= 2 && L <= LA;
      const float qu = water_cell ? UHDY2(L, K) : 0.0f, qv = water_cell ? VHDX2(L, K) : 0.0f;
      w.FLUXU(L, K) = pos(qu);
      w.FLUXUN(L, K) = neg(qu);
      w.FLUXV(L, K) = pos(qv);
      w.FLUXVN(L, K) = neg(qv);
    }
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const float ww = K >= 1 && K < KC && L >= 2 && L <= LA ? W2(L, K) : 0.0f;
      w.FLUXW(L, K) = pos(ww);
      w.FLUXWN(L, K) = neg(ww);
    }

  // 3. Interior rows.
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      const float a = CELLAREA(L);
      // The vertical flows are per unit area: times the cell area, and over
      // the layer fraction as the horizontal flows are per unit fraction.
      const float outf = w.FLUXU(L + 1, K) - w.FLUXUN(L, K) + w.FLUXV(LN, K) - w.FLUXVN(L, K) +
                         a * (w.FLUXW(L, K) - w.FLUXWN(L, K - 1)) * DZIC(K);
      const float d = 1.0f / (outf + 2.0f * a * HP(L) / delt);
      arhs(L, K) = (outf - 2.0f * a * hold(L) / delt) * d * CON1(L, K);
      ACW(L, K) = -w.FLUXU(L, K) * d;
      ACE(L, K) = w.FLUXUN(L + 1, K) * d;
      ACS(L, K) = -w.FLUXV(L, K) * d;
      ACN(L, K) = w.FLUXVN(LN, K) * d;
      ACB(L, K) = -a * w.FLUXW(L, K - 1) * DZIC(K) * d;
      ACT(L, K) = a * w.FLUXWN(L, K) * DZIC(K) * d;
    }

  // 4, 5. Boundary rows, then the old-level neighbour terms of every row.
  boundary_rows(nc, delt, hold, CON1, arhs);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) arhs(L, K) = neighbours(arhs(L, K), CON1, L, K);

  // 6. Level shift; the entry field is the first guess.
  if (lold)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) CON1(L, K) = CON(L, K);

  // 7, 8. Red-black iteration and its report.
  float rsq = 0.0f;
  int iter = 1;
  for (;; ++iter) {
    rsq = 0.0f;
    relax(LRED, NRED, CON, arhs, rsq);
    relax(LBLACK, NBLACK, CON, arhs, rsq);
    if (rsq <= RSQADV || iter >= MAXITADV) break;
  }
  ITER = iter;
  RSQ = rsq;
  io::fwrite(6, "(A,I5,3X,A,E12.4)", {"  CALTRANI VALUES, ITER=", ITER, "RSQ=", RSQ});

  // 9. Outflow memory from the solved field.
  ObcSides sides = shared_sides(nc);
  for (int K = 1; K <= KC; ++K)
    for (ObcSide& s : sides)
      for (int m = 1; m <= s.count; ++m) {
        const int L = s.lob(m);
        float q;
        if (L < 2 || L > LA || !outflow(s, L, K, q)) continue;
        s.cout(m, K, nc) = CON(L, K);
        s.nout(m, K, nc) = N;
      }

  // 10. Anti-diffusive correction of the solved field.
  if (ADVOPT2(ITRCLS) == 0 || ADVOPT(ITRCLS) == 1) return;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      const float cl = CON(L, K);
      const float ua = std::fabs(UHDY2(L, K)) * (cl - CON(L - 1, K)) / (cl + 1.0e-6f + CON(L - 1, K));
      w.FLUXU(L, K) = pos(ua) * CON(L - 1, K) + neg(ua) * cl;
      const float va = std::fabs(VHDX2(L, K)) * (cl - CON(LS, K)) / (cl + 1.0e-6f + CON(LS, K));
      w.FLUXV(L, K) = pos(va) * CON(LS, K) + neg(va) * cl;
    }
  for (int L = 1; L <= LC; ++L) w.FLUXW(L, 0) = w.FLUXW(L, KC) = 0.0f;
  for (int K = 1; K <= KS && KC > 1; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float wa = std::fabs(W2(L, K)) * (CON(L, K + 1) - CON(L, K)) / (CON(L, K + 1) + 1.0e-6f + CON(L, K));
      w.FLUXW(L, K) = pos(wa) * CON(L, K) + neg(wa) * CON(L, K + 1);
    }
  // The dummy cells carry no split flux into the limiter's sums.
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC}) w.FLUXU(L, K) = w.FLUXUN(L, K) = w.FLUXV(L, K) = w.FLUXVN(L, K) = 0.0f;
  for (int L = 1; L <= LC; ++L) w.FLUXWN(L, 0) = w.FLUXWN(L, KC) = 0.0f;

  Pass p{};
  p.ISTL = ISTL;
  p.MVCLS = ITRCLS;
  p.NC = nc;
  p.fctopt = fct;
  p.adifopt = ADVOPT2(ITRCLS);
  p.advopt = ADVOPT(ITRCLS);
  p.delt = p.delta = delt;
  limit_and_apply(p, CON, w, false, 2, source_cells_off);
}

}  // namespace tamo
