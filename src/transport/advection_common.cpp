// Open-boundary cells and the flux limiter shared by the advection schemes.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/team.hpp"

namespace tamo::advection {

namespace {

// Reads 0 outside the table in any index, so a boundary whose series number has no entry is left
// with its constants alone.
float series_value(int k, int ns, int nc) {
  if (k < CSERT.lbound(1) || k > CSERT.ubound(1) || ns < CSERT.lbound(2) ||
      ns > CSERT.ubound(2) || nc < CSERT.lbound(3) || nc > CSERT.ubound(3))
    return 0.0f;
  return CSERT(k, ns, nc);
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

}  // namespace

// The direction is decided per layer from the flow at the inner face, so one cell can let water
// out in some layers and in through others.
void open_boundaries(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w) {
  const int NC = p.NC;
  ObcSides sides = sides_of(p);
  for (ObcSide& s : sides) {
    if (s.count <= 0) continue;
    const bool s_or_w = s.side == 'S' || s.side == 'W';
    for (int K = 1; K <= KC; ++K)
      for (int i = 1; i <= s.count; ++i) {
        const int L = s.lob(i);
        if (L < 2 || L > LA) continue;
        const ObcFace f = obc_face(s.side, L);
        const float q = f.u ? UHDY2(f.face, K) : VHDX2(f.face, K);
        const float flux = f.u ? w.FLUXU(f.face, K) : w.FLUXV(f.face, K);
        // Flows are positive to the east and north, so water leaves through a south or west
        // boundary when q is negative and through the other two when it is positive.
        const bool outflow = s_or_w ? q < 0.0f : q > 0.0f;
        if (outflow) {
          const float r = end_rdepth(p)(L);
          // Turns a mass flux into a concentration change of this cell over the step.
          const float b = p.gvc ? p.delt * RCELLAREA(L) * GVCSCLI(L) * r : p.delt * RCELLAREA(L) * r;
          const float entry = CON(L, K);
          float c, base, qc = q;
          if (p.ISTL == 3 && p.advopt == 2) {
            c = 0.5f * (CON1(L, K) + CON(L, K));
            const float ratio = p.chan ? ACHSTART(L) * RACHNEW(L) : H2P(L) * RHP(L);
            // Weighs the two levels by the ratio of old to new depth (or flow area); at ratio 1
            // this is just CON1. With CON1 = 4, CON = 2 and ratio 0.5 it gives 0.5 * (6 + 2 * 0.5)
            // = 3.5.
            base = 0.5f * ((CON1(L, K) + CON(L, K)) + (CON1(L, K) - CON(L, K)) * ratio);
          } else {
            c = CON1(L, K);
            base = CON1(L, K);
            if (p.gvc) qc = q * face_scale(p, f.u, f.face);  // the stretched face flow
          }
          // Gain through the inner face less the same flow leaving at concentration c. On the
          // south side, qc = -2, flux = -10 and c = 3 give -6 + 10 = 4, a gain.
          const float d = s_or_w ? qc * c - flux : flux - qc * c;
          const float cb = base + b * d;
          // Only now may the old level be overwritten: c and base were taken from it above.
          if (p.ISTL == 3) CON1(L, K) = entry;
          if (p.aux) {
            CON(L, K) = cb;
            continue;
          }
          // Constituent 1 may not leave above its boundary value, taken from layer 1 of the series
          // whatever K is.
          if (NC == 1)
            CON(L, K) = std::min(cb, series_value(1, s.isob(i, 1), 1) + s.cob(i, 1, 1));
          else
            CON(L, K) = cb;
          // Remembered after the cap, with the step number, as the starting point of the recovery
          // once the flow turns inward.
          s.cout(i, K, s.col) = CON(L, K);
          s.nout(i, K, s.col) = N;
        } else {
          if (p.aux) continue;
          if (p.lold) CON1(L, K) = CON(L, K);
          const float cbin = series_value(K, s.isob(i, NC), NC) + WTLBOT(K) * s.cob(i, 1, NC) +
                             WTLTOP(K) * s.cob(i, 2, NC);
          CON(L, K) = adv::recovered_inflow(s.cout(i, K, s.col), cbin, N, s.nout(i, K, s.col), s.nrcv(i));
        }
      }
  }
}


void limit_and_apply(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool store, int diag_option,
                     void (*switch_off)(const AdvectionScratch&)) {
  const int NC = p.NC, fct = p.fctopt;
  const bool masked = p.masked;
  const float delt = p.delt;
  const bool team = transport_team();
  // Must precede the limiter and the update, which both read these face fluxes.
  adv::clear_boundary_faces(w);
  if (fct != 0) {
    adv::limit_antidiffusive_fluxes(CON, w, delt, end_rdepth(p), true, masked, switch_off, p.gvc && !masked);
    if (store && !p.gvc && IRESAVG == 0 && NC >= 1 && NC <= AFLXU.ubound(3)) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L) {
          AFLXU(L, K, NC) = w.FLUXU(L, K);
          AFLXV(L, K, NC) = w.FLUXV(L, K);
        }
#pragma omp parallel for collapse(2) schedule(static) if (team)
      // Vertical faces start at 0, the face below layer 1.
      for (int K = 0; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L) AFLXW(L, K, NC) = w.FLUXW(L, K);
    }
  }
  const RArr1 &depth = end_depth(p), &rdepth = end_rdepth(p);
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      if (!masked && !active(p, L, K)) continue;
      const int LN = LNCELL(L);
      const float h = depth(L);
      // New content per unit area: old concentration times depth plus the net inflow through the
      // six faces. With CON = 10, h = 2 and a net gain of 0.5 it is 20.5, which the next loop
      // divides by the depth to 10.25.
      w.CHLO(L, K) = (masked ? CON(L, K) * h : CON(L, K) * cell_scale(p, L) * h) +
                     delt * (RCELLAREA(L) * (w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) - w.FLUXV(LN, K)) +
                             DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXW(L, K)));
    }
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      if (!masked && !active(p, L, K)) continue;
      const float rh = rdepth(L);
      const float r = masked ? rh : cell_rscale(p, L) * rh;
      // SCONC blends per cell: 1 takes the corrected value in full, 0 keeps CON as it was.
      CON(L, K) = SCONC(L) * w.CHLO(L, K) * r + (1.0f - SCONC(L)) * CON(L, K);
    }
  if (p.listing && fct == diag_option) adv::fct_diagnostics(CON, w);
}

// No correction in a cell and layer that a point source, a control
// structure or a withdrawal-return pair feeds or drains this step.
void clear_source_cell_sums(const AdvectionScratch& w) {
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
    // Only a downstream entry of 0, 0 selects LC; another entry that is no water cell yields 0 and
    // is skipped.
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
    // Unlike a control structure, a pair acts on one given layer at each end, so a single flow
    // test serves both.
    if (!(std::fabs(qcur + QWR(n)) >= 1e-12f)) continue;
    const int lu = water(IWRUP(n), JWRUP(n)), ld = water(IWRDN(n), JWRDN(n));
    if (lu != 0) off(lu, KWRUP(n));
    if (ld != 0) off(ld, KWRDN(n));
  }
}


}  // namespace tamo::advection
