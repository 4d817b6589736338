// Flux-corrected advection of one water-quality variable (class 8) or of
// the behaving tracer (class 4) on sigma layers, over the interval of the
// water-quality transport.
//
// A cell's layer mass C H A dz changes by the face fluxes of the interval's
// flows (UHDYWQ, VHDXWQ per unit layer fraction, WWQ per unit area) and by
// its sources, from the measure HPWQ1 at the start to HPWQ at the end (the
// depth, or the section area of a channel cell: wqspan.hpp):
//   C H = C1 H1 + dt [ (FQSRC/dz - FV(LN) + FV(L) - FU(L+1) + FU(L)) / A
//                      + (FW(K-1) - FW(K)) / dz ].
// The upwind step keeps the field within its old range; the anti-diffusive
// correction, limited so that no cell leaves the range of its neighbourhood,
// restores second-order accuracy. Open-boundary cells (SCONC = 0) change
// only through the boundary rule of the class.
//
// On generalized vertical layers (CALTRWQGVC) layer K of cell L is GVCSCL
// DZC HP thick: every horizontal flow takes the scale of its face (GVCSCU,
// GVCSCV), every cell mass the scale of its cell, and the limiter and the
// correction work on the active layers KGVCP..KC only, with the limited
// vertical fluxes passing only between two active layers (SWBK2).
// Inactive layers take the low-order step alone.
//
// Reads the transport fields, the geometry, the card-6 options ADVOPT,
// ADVOPT2 (anti-diffusion), ADVOPT3 (limiter) of the class, the boundary
// lists; writes CON, FQSRC (through CALFQC) and the outflow memories.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "state/allocate.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "state/waterquality.hpp"
#include "state/wqstep.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"
#include "waterquality/wqtransport.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

using adv::neg;
using adv::pos;

// Source fluxes of the call from CALFQC: mass carried in by inflows,
// inflowing volume flux and outflowing volume flux (negative).
RArr2 FQSRCP, QSRCP, QSRCN;

bool within(const auto& a, int d, int i) { return a.allocated() && i >= a.lbound(d) && i <= a.ubound(d); }

// A value of a (k, series, variable) table; 0 for series 0 or a series or
// variable the table does not hold.
float series_at(const RArr3& t, int k, int ns, int nv) {
  return within(t, 1, k) && within(t, 2, ns) && within(t, 3, nv) ? t(k, ns, nv) : 0.0f;
}

// The water-quality list of one side: its cells (grid column and row),
// series numbers and bottom/surface constants per variable, and the outflow
// memory per cell, layer and variable.
struct WqSide {
  const int& count;
  const IArr1& icb;
  const IArr1& jcb;
  const IArr2& iwqob;
  const RArr3& cbwq;
  RArr3& last;
  IArr3& nlast;
};

// In the order of the master sides S, W, E, N.
WqSide wq_sides[4] = {
    {NWQOBS, ICBSWQ, JCBSWQ, IWQOBS, CBWQS, WQOBLASTS, NWQOBLASTS},
    {NWQOBW, ICBWWQ, JCBWWQ, IWQOBW, CBWQW, WQOBLASTW, NWQOBLASTW},
    {NWQOBE, ICBEWQ, JCBEWQ, IWQOBE, CBWQE, WQOBLASTE, NWQOBLASTE},
    {NWQOBN, ICBNWQ, JCBNWQ, IWQOBN, CBWQN, WQOBLASTN, NWQOBLASTN},
};

// Settings of one call.
struct Pass {
  int cls, nw;
  int adifopt, fctopt, advopt;
  float delt;
  bool gvc;  // generalized vertical layers
};

// Layer scale of cell L and of the face of a flow (1 on sigma layers).
inline float rscale(const Pass& p, int L) { return p.gvc ? GVCSCLI(L) : 1.0f; }
inline float uscale(const Pass& p, int L) { return p.gvc ? GVCSCU(L) : 1.0f; }
inline float vscale(const Pass& p, int L) { return p.gvc ? GVCSCV(L) : 1.0f; }

// Open-boundary cells: the upwind value of the outgoing flow through the
// cell's interior face (remembered with its step), or on inflow the
// boundary value of the layer, reached linearly from the last outflow value
// over the recovery period of the master list.
void open_boundaries(const Pass& p, RArr2& C, const RArr2& C1, const AdvectionScratch& w) {
  const bool wq = p.cls == 8;
  if (!wq && p.cls != 4) return;
  const int nc = 4, nw = p.nw;
  adv::ObcSides master = adv::master_sides(nc);
  for (int side = 0; side < 4; ++side) {
    adv::ObcSide& s = master[side];
    WqSide& q = wq_sides[side];
    const int count = wq ? q.count : s.count;
    const bool s_or_w = s.side == 'S' || s.side == 'W';
    for (int K = 1; K <= KC; ++K)
      for (int m = 1; m <= count; ++m) {
        const int L = wq ? LIJMAP(q.icb(m), q.jcb(m)) : s.lob(m);
        if (L < 2 || L > LA) continue;
        const adv::ObcFace f = adv::obc_face(s.side, L);
        const float qf = f.u ? UHDYWQ(f.face, K) : VHDXWQ(f.face, K);
        const float flux = f.u ? w.FLUXU(f.face, K) : w.FLUXV(f.face, K);
        float& last = wq ? q.last(m, K, nw) : s.cout(m, K, nc);
        int& nlast = wq ? q.nlast(m, K, nw) : s.nout(m, K, nc);
        const bool outflow = s_or_w ? qf < 0.0f : qf > 0.0f;
        if (outflow) {
          const float c1 = C1(L, K);
          if (p.gvc) {
            // The stretched interior face and layer.
            const float qs = (f.u ? GVCSCU(f.face) : GVCSCV(f.face)) * qf;
            const float d = s_or_w ? qs * c1 - flux : flux - qs * c1;
            C(L, K) = c1 + p.delt * RCELLAREA(L) * GVCSCLI(L) * d / HPWQ(L);
          } else {
            const float d = s_or_w ? qf * c1 - flux : flux - qf * c1;
            C(L, K) = c1 + p.delt * RCELLAREA(L) * d / HPWQ(L);
          }
          last = C(L, K);
          nlast = N;
          continue;
        }
        float cb;
        if (wq)
          cb = WTLBOT(K) * q.cbwq(m, 1, nw) + WTLTOP(K) * q.cbwq(m, 2, nw) +
               series_at(CWQSRT, K, q.iwqob(m, nw), nw);
        else
          cb = WTLBOT(K) * s.cob(m, 1, nc) + WTLTOP(K) * s.cob(m, 2, nc) +
               series_at(CSERT, K, s.isob(m, nc), nc);
        // The period is the master list's at the same position (set-up
        // refuses a water-quality list longer than the master list).
        const int period = within(s.nrcv, 1, m) ? s.nrcv(m) : 0;
        C(L, K) = adv::recovered_inflow(last, cb, N, nlast, period);
      }
  }
}

// Cell-face differences of the corrected field times the face velocities,
// the terms of the cross-direction correction (0 at the dummy cells, the bed
// and the surface).
void cross_differences(const Pass& p, const RArr2& C, const AdvectionScratch& w, bool team) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool water = L >= 2 && L <= LA;
      w.UGRAD(L, K) = water ? (C(L, K) - C(L - 1, K)) * UWQ(L, K) * RDXFACU(L) : 0.0f;
      w.VGRAD(L, K) = water ? (C(L, K) - C(LSCELL(L), K)) * VWQ(L, K) * RDYFACV(L) : 0.0f;
    }
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool inner = L >= 2 && L <= LA && K >= 1 && K < KC;
      w.WGRAD(L, K) = !inner  ? 0.0f
                      : p.gvc ? WWQ(L, K) * DZIG(K) * (C(L, K + 1) - C(L, K)) * GVCSCLI(L) / HPWQ(L)
                              : WWQ(L, K) * DZIG(K) * (C(L, K + 1) - C(L, K)) / HPWQ(L);
    }
}

// Anti-diffusive fluxes of the low-order field C: the face difference
// times the flow, with the source correction (option 2 and above), less
// the cross-direction term, in the stored form of the limiter option; the
// faces of cells with inflowing sources carry none under option 1.
void antidiffusive_fluxes(const Pass& p, const RArr2& C, const AdvectionScratch& w, bool team) {
  const float delt = p.delt;
  const bool with_src = p.adifopt >= 2;
  const bool clear_src = p.adifopt == 1;
  const int fct = p.fctopt;
  const bool gvc = p.gvc;
  auto src = [&](int M, int K) {
    return gvc ? delt * DZIC(K) * RCELLAREA(M) * GVCSCLI(M) * (FQSRCP(M, K) - QSRCP(M, K) * C(M, K)) / HPWQ(M)
               : delt * DZIC(K) * RCELLAREA(M) * (FQSRCP(M, K) - QSRCP(M, K) * C(M, K)) / HPWQ(M);
  };
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L), LS = LSCELL(L), LW = L - 1, LE = L + 1;
      // The flows through the stretched faces.
      const float u = gvc ? GVCSCU(L) * UHDYWQ(L, K) : UHDYWQ(L, K);
      const float v = gvc ? GVCSCV(L) * VHDXWQ(L, K) : VHDXWQ(L, K);
      float tu = std::fabs(u) * (C(L, K) - C(LW, K));
      float tv = std::fabs(v) * (C(L, K) - C(LS, K));
      if (with_src) {
        tu += pos(u) * src(LW, K) + neg(u) * src(L, K);
        tv += pos(v) * src(LS, K) + neg(v) * src(L, K);
      }
      const float su = u >= 0.0f ? w.VGRAD(LNWCELL(L), K) + w.VGRAD(LW, K) + w.WGRAD(LW, K) + w.WGRAD(LW, K - 1) +
                                       w.UGRAD(L, K) + w.UGRAD(LW, K)
                                 : w.VGRAD(LN, K) + w.VGRAD(L, K) + w.WGRAD(L, K) + w.WGRAD(L, K - 1) +
                                       w.UGRAD(L, K) + w.UGRAD(LE, K);
      const float sv = v >= 0.0f ? w.UGRAD(LSECELL(L), K) + w.UGRAD(LS, K) + w.WGRAD(LS, K) + w.WGRAD(LS, K - 1) +
                                       w.VGRAD(LS, K) + w.VGRAD(L, K)
                                 : w.VGRAD(LN, K) + w.UGRAD(L, K) + w.UGRAD(LE, K) + w.WGRAD(L, K) +
                                       w.WGRAD(L, K - 1) + w.VGRAD(L, K);
      tu -= 0.5f * delt * u * su;
      tv -= 0.5f * delt * v * sv;
      float fu = adv::stored_flux(fct, tu, C(LW, K), C(L, K));
      float fv = adv::stored_flux(fct, tv, C(LS, K), C(L, K));
      if (clear_src) {
        if (QSRCP(L, K) > 0.0f || QSRCP(LW, K) > 0.0f) fu = 0.0f;
        if (QSRCP(L, K) > 0.0f || QSRCP(LS, K) > 0.0f) fv = 0.0f;
      }
      w.FLUXU(L, K) = fu;
      w.FLUXV(L, K) = fv;
    }
  if (KC == 1) return;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L), LE = L + 1;
      const float ww = WWQ(L, K);
      float tw = std::fabs(ww) * (C(L, K + 1) - C(L, K));
      if (with_src)
        tw += (RCELLAREA(L) / HPWQ(L)) *
              (pos(ww) * delt * DZIG(K) * (FQSRCP(L, K) - QSRCP(L, K) * C(L, K)) +
               neg(ww) * delt * DZIG(K + 1) * (FQSRCP(L, K + 1) - QSRCP(L, K + 1) * C(L, K + 1))) *
              rscale(p, L);
      const float sw = ww >= 0.0f ? w.VGRAD(LN, K) + w.UGRAD(L, K) + w.UGRAD(LE, K) + w.VGRAD(L, K) +
                                        w.WGRAD(L, K) + w.WGRAD(L, K - 1)
                                  : w.VGRAD(LN, K + 1) + w.UGRAD(LE, K + 1) + w.UGRAD(L, K + 1) +
                                        w.VGRAD(L, K + 1) + w.WGRAD(L, K) + w.WGRAD(L, K + 1);
      tw -= 0.5f * delt * ww * sw;
      float f = adv::stored_flux(fct, tw, C(L, K), C(L, K + 1));
      if (clear_src && (QSRCP(L, K) > 0.0f || QSRCP(L, K + 1) > 0.0f)) f = 0.0f;
      w.FLUXW(L, K) = f;
    }
}

}  // namespace

void size_wq_transport() {
  for (RArr2* a : {&FQSRCP, &QSRCP, &QSRCN}) a->ensure(LC, KC);
  HWQI.ensure(LC);
  // The variable being advected and its previous level: water quality only.
  for (RArr2* a : {&WQTRAN, &WQTRAN1}) ensure_if(water_quality_fields_needed(), *a, LC, KC);
}

namespace {

// The advection on either grid.
void advect(int ITRCLS, int NW, RArr2& CON, RArr2& CON1, bool gvc) {
  // 1. Interval and time level of the transport, not of the driver's pass.
  const int istl = wq_single_step() ? 2 : 3;
  Pass p{};
  p.cls = ITRCLS;
  p.nw = NW;
  p.delt = wq_interval();
  const bool row = ITRCLS >= 0 && ITRCLS <= 8;
  p.advopt = row ? ADVOPT(ITRCLS) : 0;
  p.adifopt = row ? ADVOPT2(ITRCLS) : 0;
  p.fctopt = row ? ADVOPT3(ITRCLS) : 0;
  p.gvc = gvc;
  const float delt = p.delt;

#ifndef NDEBUG
  for (int L = 2; L <= LA; ++L) assert(HPWQ(L) > 0.0f && "water-quality transport depth must be positive");
#endif
  const AdvectionScratch w = advection_scratch();
  const RArr2& C1 = CON1;
  const bool team = transport_team();

  // 2. Clear the work arrays (the dummy cells, the bed and the surface
  // interfaces stay 0 through the call).
  adv::clear_work_arrays(w);

  // 3. Source fluxes; the class code is also the constituent number.
  CALFQC(istl, 0, ITRCLS, ITRCLS, CON, CON1, FQSRCP, QSRCP, QSRCN);

  // 4, 5. Upwind face fluxes of the old level.
  adv::upwind_fluxes(UHDYWQ, VHDXWQ, WWQ, CON1, w);
  if (gvc) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXU(L, K) *= GVCSCU(L);
        w.FLUXV(L, K) *= GVCSCV(L);
      }
  }

  // 6-8. Upwind layer mass and the low-order field; the limiter's old field
  // for every limiter option (also a negative one).
  const bool fct = p.fctopt != 0;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      const float old = gvc ? C1(L, K) * GVCSCL(L) * HPWQ1(L) : C1(L, K) * HPWQ1(L);
      const float chnew =
          old +
          delt * ((FQSRC(L, K) * DZIC(K) - w.FLUXV(LN, K) + w.FLUXV(L, K) - w.FLUXU(L + 1, K) + w.FLUXU(L, K)) *
                      RCELLAREA(L) +
                  (w.FLUXW(L, K - 1) - w.FLUXW(L, K)) * DZIC(K));
      if (fct) w.CONOLD(L, K) = C1(L, K);
      CON(L, K) = gvc ? SCONC(L) * chnew * GVCSCLI(L) / HPWQ(L) + (1.0f - SCONC(L)) * C1(L, K)
                      : SCONC(L) * chnew / HPWQ(L) + (1.0f - SCONC(L)) * C1(L, K);
    }

  // 9. Open-boundary cells of the class.
  open_boundaries(p, CON, CON1, w);

  // 10. First order when asked for.
  if (p.adifopt == 0 || p.advopt == 1) return;

  // 11-15. Anti-diffusive fluxes.
  cross_differences(p, CON, w, team);
  antidiffusive_fluxes(p, CON, w, team);
  adv::clear_boundary_faces(w);

  // 16. Limiter.
  if (fct) adv::limit_antidiffusive_fluxes(CON, w, delt, HPWQ, false, false, nullptr, gvc);

  // 17. Correction; the sources are already in the low-order field.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      // Inactive layers keep their low-order value.
      if (gvc && !LGVCP(L, K)) continue;
      const int LN = LNCELL(L);
      const float mass = gvc ? CON(L, K) * GVCSCL(L) * HPWQ(L) : CON(L, K) * HPWQ(L);
      const float chnew =
          mass + delt * ((w.FLUXU(L, K) - w.FLUXV(LN, K) + w.FLUXV(L, K) - w.FLUXU(L + 1, K)) * RCELLAREA(L) +
                         (w.FLUXW(L, K - 1) - w.FLUXW(L, K)) * DZIC(K));
      CON(L, K) = gvc ? SCONC(L) * chnew * GVCSCLI(L) / HPWQ(L) + (1.0f - SCONC(L)) * CON(L, K)
                      : SCONC(L) * chnew / HPWQ(L) + (1.0f - SCONC(L)) * CON(L, K);
    }

  // 18. Bound violations to the console.
  if (p.fctopt == 99) adv::fct_diagnostics(CON, w, gvc);
}

}  // namespace

void CALTRWQ(int ITRCLS, int NW, RArr2& CON, RArr2& CON1) { advect(ITRCLS, NW, CON, CON1, false); }
void CALTRWQGVC(int ITRCLS, int NW, RArr2& CON, RArr2& CON1) { advect(ITRCLS, NW, CON, CON1, true); }

}  // namespace tamo
