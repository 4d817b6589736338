// Two-time-level transport of the turbulence quantities of closure 1 on
// sigma layers.
//
// At each interior interface QQ (m2/s2) and QQLEN (m2/s2, QQ times the
// length scale as a fraction of the depth) advance over one step: upwind
// advection by the mean transport flows of the step, production by shear
// (PS), buoyancy (PB) and breaking waves (PW), then one implicit column
// equation per quantity for vertical diffusion and dissipation,
//   HP q' - DELT d/dsigma(QQDIF/HP dq'/dsigma) + 2 DELT sqrt(QQ)/(B1 l) q'
//     = H1P QQ + DELT (advection + 2 production),
// with the dissipation linearised about the entry values, solved by
// elimination cell by cell with the cells innermost. The newer form
// (CALQQ2T) carries QQLEN weighted by the depth of its level, the older
// (CALQQ2TOLD) plain QQLEN.
//
// Fields read: QQ, QQLEN, TURBLEN (entry level; QQ(L,0) and QQ(L,KC) are
// the bed and surface values the driver set), U, V (new level), UHDY2,
// VHDX2, W2 (the mean transport flows of the step), AV, AB, QQDIF, BUOY,
// TURBB1, HP, RHP, H1P, CELLAREA, RCELLAREA, LNCELL, LSCELL, WETMASK, the
// layer constants DZIG, DZIGSQ, CDZLT, CDZIU, PROXW, the concentration
// boundary lists LOBS/LOBW/LOBE/LOBN, the wave fields WVDISS, WVDSFDN,
// WVDSFUP, the controls IDTDYN, IDTDHDT, IWAVEOPT, NWVRAMP, ITURBOPT2,
// CLASSOPT(0), the closure constants CTE4 (shear production of QQLEN), CTE5
// (its buoyancy production in stable water), CTE6 (wall-proximity
// dissipation), CTURBG, QQMIN, QQLMIN, TLENMIN, and N, DT, DTDYN, G,
// GBUOYNOW.
// Fields written: QQ, QQ1, QQ2, QQLEN, QQLEN1, QQLEN2, TURBLEN at the
// interior interfaces, and the work arrays QQFLUXW, QQLFLUXW, ELIMQQ,
// ELIMQQL, WRK3DC.
//
// A cell is computed when it is wet (or every cell when IDTDHDT is 0) and
// its depth is positive; any other cell forms no fluxes of its own and
// keeps all its values.
//
// CALQQ2TGVC is the newer form on generalized vertical layers (also read:
// KGVCP, LGVCP, LGVCU, LGVCV, GVCSCL, GVCSCLI, GVCSCU, GVCSCV, GVCPROX): the
// layers KGVCP..KC of a cell are GVCSCL times thicker, fluxes pass through
// active layers only, every cell of positive depth is computed, and QQLEN
// follows CLASSOPT(0) (1 with the stratification limit of the length scale,
// 2 without).
#include <algorithm>
#include <cmath>

#include "internal/turbulence.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

constexpr int kBlock = 512;

// The calling thread's work arrays, (L = 1..LC, K = 1..KC): the advective
// fluxes of QQ and QQLEN through the west and south face of each cell at
// each interface, and the explicit depth-weighted values, then the
// solutions of the column equations.
struct TransportWork {
  RArr2 QQFLUXU, QQLFLUXU, QQFLUXV, QQLFLUXV, QQWORK, QQLWORK;
};

TransportWork& transport_work() {
  thread_local TransportWork w;
  for (RArr2* a : {&w.QQFLUXU, &w.QQLFLUXU, &w.QQFLUXV, &w.QQLFLUXV, &w.QQWORK, &w.QQLWORK})
    a->ensure(std::max(LC, 1), std::max(KC, 1));
  return w;
}

inline float pos(float a) { return std::max(a, 0.0f); }
inline float neg(float a) { return std::min(a, 0.0f); }

// The forms of the members.
struct Form {
  bool depth_weighted;  // QQLEN advected and stored times the depth of its level
  float qqldfac;        // factor on the vertical diffusion of QQLEN
  int qqlen_update = 1;  // generalized layers: 1 with the stratification limit, 2 without, else frozen
};

template <class F>
void for_blocks(F&& f) {
  const int nb = LA >= 2 ? (LA - 2) / kBlock + 1 : 0;
#pragma omp parallel for schedule(static) if (nb > 1)
  for (int b = 0; b < nb; ++b) f(2 + b * kBlock, std::min(LA, 2 + b * kBlock + kBlock - 1));
}

// On generalized vertical layers every cell of positive depth is computed.
template <bool Gvc>
bool computed(int l) { return (Gvc || IDTDHDT == 0 || WETMASK(l)) && HP(l) > 0.0f; }

// Whether each cell of l0..l1 is computed (1) or not (0), indexed from l0.
// The kernels form every cell's values and keep them only where the mask
// is set, so that their loops have no branches and become vector code; a
// cell not computed keeps its fields, and its values in the work arrays,
// which no other cell reads, are left unused.
template <bool Gvc>
void compute_mask(float* on, int l0, int l1) {
  for (int l = l0; l <= l1; ++l) on[l - l0] = computed<Gvc>(l) ? 1.0f : 0.0f;
}

// Advective fluxes of cells l0..l1 from the entry values: through the
// middle of each layer K = 1..KC, and through the west and south faces at
// each interface K = 1..KS. On generalized vertical layers (Gvc) a flux is
// formed only through an active layer of the cell or face, and the face
// fluxes carry the face's layer scale.
template <bool Gvc>
void fluxes(TransportWork& w, const Form& f, const float* on, int l0, int l1) {
  const bool dw = f.depth_weighted;
  const int n = l1 - l0 + 1;
  ConstRun area = CELLAREA.ptr(l0), h1p = H1P.ptr(l0);
  const int* lsc = LSCELL.ptr(l0);
  for (int k = 1; k <= KC; ++k) {
    ConstRun w0 = W2.ptr(l0, k - 1), w1 = W2.ptr(l0, k), q0 = QQ.ptr(l0, k - 1), q1 = QQ.ptr(l0, k);
    ConstRun ql0 = QQLEN.ptr(l0, k - 1), ql1 = QQLEN.ptr(l0, k);
    Run fq = QQFLUXW.ptr(l0, k), fl = QQLFLUXW.ptr(l0, k);
    const bool* act = Gvc ? LGVCP.ptr(l0, k) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float wb = 0.5f * area[i] * (w0[i] + w1[i]);
      const float q = pos(wb) * q0[i] + neg(wb) * q1[i];
      float ql = pos(wb) * ql0[i] + neg(wb) * ql1[i];
      const float h1 = h1p[i];
      if (dw) ql *= h1;
      const bool c = Gvc ? on[i] != 0.0f && act[i] : on[i] != 0.0f;
      fq[i] = c ? q : 0.0f;
      fl[i] = c ? ql : 0.0f;
    }
  }
  for (int k = 1; k <= KS; ++k) {
    ConstRun u0 = UHDY2.ptr(l0, k), u1 = UHDY2.ptr(l0, k + 1), v0 = VHDX2.ptr(l0, k), v1 = VHDX2.ptr(l0, k + 1);
    ConstRun q = QQ.ptr(l0, k), ql = QQLEN.ptr(l0, k);
    Run fqu = w.QQFLUXU.ptr(l0, k), flu = w.QQLFLUXU.ptr(l0, k), fqv = w.QQFLUXV.ptr(l0, k),
        flv = w.QQLFLUXV.ptr(l0, k);
    const bool* au = Gvc ? LGVCU.ptr(l0, k) : nullptr;
    const bool* av = Gvc ? LGVCV.ptr(l0, k) : nullptr;
    const float* su = Gvc ? GVCSCU.ptr(l0) : nullptr;
    const float* sv = Gvc ? GVCSCV.ptr(l0) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const int ds = lsc[i] - l0;  // the south neighbour, from the block's first cell
      const float hw0 = h1p[i - 1], hs0 = h1p[ds], hl0 = h1p[i];
      const float hw = dw ? hw0 : 1.0f;
      const float hs = dw ? hs0 : 1.0f;
      const float hl = dw ? hl0 : 1.0f;
      const float uf = 0.5f * (u0[i] + u1[i]);
      const float vf = 0.5f * (v0[i] + v1[i]);
      const float a = pos(uf) * q[i - 1] + neg(uf) * q[i];
      const float b = pos(uf) * ql[i - 1] * hw + neg(uf) * ql[i] * hl;
      const float c = pos(vf) * q[ds] + neg(vf) * q[i];
      const float d = pos(vf) * ql[ds] * hs + neg(vf) * ql[i] * hl;
      if (Gvc) {
        const bool cu = on[i] != 0.0f && au[i], cv = on[i] != 0.0f && av[i];
        fqu[i] = cu ? a * su[i] : 0.0f;
        flu[i] = cu ? b * su[i] : 0.0f;
        fqv[i] = cv ? c * sv[i] : 0.0f;
        flv[i] = cv ? d * sv[i] : 0.0f;
      } else {
        fqu[i] = on[i] != 0.0f ? a : 0.0f;
        flu[i] = on[i] != 0.0f ? b : 0.0f;
        fqv[i] = on[i] != 0.0f ? c : 0.0f;
        flv[i] = on[i] != 0.0f ? d : 0.0f;
      }
    }
  }
  for (int k = KS + 1; k <= KC; ++k)
    for (int l = l0; l <= l1; ++l) w.QQFLUXU(l, k) = w.QQLFLUXU(l, k) = w.QQFLUXV(l, k) = w.QQLFLUXV(l, k) = 0.0f;
}

// Cell of entry i of a boundary list, 0 when the entry names no water cell.
int boundary_cell(const FArray<int, 1>& list, int i) {
  const int l = list.value_or(i, 0);
  return l >= 2 && l <= LA ? l : 0;
}

// No turbulence enters the domain across an open boundary: a face flux
// from a listed cell into its inner neighbour is cleared, an outflow stays.
void close_boundary_inflow(TransportWork& w) {
  for (int k = 1; k <= KC; ++k) {
    for (int i = 1; i <= NOBS; ++i)
      if (const int l = boundary_cell(LOBS, i)) {
        const int ln = LNCELL(l);
        if (w.QQFLUXV(ln, k) > 0.0f) w.QQFLUXV(ln, k) = w.QQLFLUXV(ln, k) = 0.0f;
      }
    for (int i = 1; i <= NOBW; ++i)
      if (const int l = boundary_cell(LOBW, i))
        if (w.QQFLUXU(l + 1, k) > 0.0f) w.QQFLUXU(l + 1, k) = w.QQLFLUXU(l + 1, k) = 0.0f;
    for (int i = 1; i <= NOBE; ++i)
      if (const int l = boundary_cell(LOBE, i))
        if (w.QQFLUXU(l, k) < 0.0f) w.QQFLUXU(l, k) = w.QQLFLUXU(l, k) = 0.0f;
    for (int i = 1; i <= NOBN; ++i)
      if (const int l = boundary_cell(LOBN, i))
        if (w.QQFLUXV(l, k) < 0.0f) w.QQFLUXV(l, k) = w.QQLFLUXV(l, k) = 0.0f;
  }
}

// Explicit values of cells l0..l1: the old level weighted by its depth,
// the net advective inflow and the production over the step. On generalized
// vertical layers the old level and the buoyancy production carry the
// cell's layer scale, and an inactive layer's interface has no value.
template <bool Gvc>
void explicit_values(TransportWork& w, const Form& f, float delt, bool waves, float rampw, int l0,
                     int l1) {
  const int n = l1 - l0 + 1;
  const bool dw = f.depth_weighted;
  const float g = GBUOYNOW, cte4 = CTE4, cte5 = CTE5;
  ConstRun h1p = H1P.ptr(l0), rca = RCELLAREA.ptr(l0), hp = HP.ptr(l0);
  const int* lnc = LNCELL.ptr(l0);
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k), dzigsq = DZIGSQ(k);
    ConstRun fu = w.QQFLUXU.ptr(l0, k), flu = w.QQLFLUXU.ptr(l0, k);
    ConstRun fv = w.QQFLUXV.ptr(l0, k), flv = w.QQLFLUXV.ptr(l0, k);
    ConstRun fw0 = QQFLUXW.ptr(l0, k), fw1 = QQFLUXW.ptr(l0, k + 1);
    ConstRun flw0 = QQLFLUXW.ptr(l0, k), flw1 = QQLFLUXW.ptr(l0, k + 1);
    ConstRun u0 = U.ptr(l0, k), u1 = U.ptr(l0, k + 1), v0 = V.ptr(l0, k), v1 = V.ptr(l0, k + 1);
    ConstRun av = AV.ptr(l0, k), ab = AB.ptr(l0, k), b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    ConstRun tlp = TURBLEN.ptr(l0, k), qqp = QQ.ptr(l0, k), qlp = QQLEN.ptr(l0, k);
    const float* wave = waves ? WRK3DC.ptr(l0, k) : nullptr;
    Run qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    const bool* act = Gvc ? LGVCP.ptr(l0, k) : nullptr;
    const float* sc = Gvc ? GVCSCL.ptr(l0) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const int d = lnc[i] - l0;  // the north neighbour, from the block's first cell
      const float h1 = h1p[i], ra = rca[i];
      const float divqq = fu[i] - fu[i + 1] + fv[i] - fv[d] + dzig * (fw0[i] - fw1[i]);
      const float divql = flu[i] - flu[i + 1] + flv[i] - flv[d] + dzig * (flw0[i] - flw1[i]);
      const float du = u1[i + 1] + u1[i] - u0[i + 1] - u0[i];
      const float dv = v1[d] + v1[i] - v0[d] - v0[i];
      const float ps = av[i] * dzigsq * (du * du + dv * dv);
      const float db = b1[i] - b0[i];
      const float s = Gvc ? sc[i] : 1.0f;
      const float pb = Gvc ? g * dzig * s * hp[i] * ab[i] * db : g * dzig * ab[i] * hp[i] * db;
      const float pw = waves ? rampw * wave[i] : 0.0f;
      const float tl = tlp[i];
      float qq = Gvc ? qqp[i] * s * h1 + delt * ra * divqq : qqp[i] * h1 + delt * ra * divqq;
      float ql = Gvc ? qlp[i] * s * (h1 * h1) + delt * ra * divql : qlp[i] * (dw ? h1 * h1 : h1) + delt * ra * divql;
      if (dw) {
        // Buoyancy produces length scale at the shear rate only in unstable water.
        const float eb = waves || db > 0.0f ? cte4 : cte5;
        ql += delt * h1 * tl * (cte4 * (ps + pw) + eb * pb);
      } else {
        if (!waves) {
          qq = std::max(qq, 0.0f);
          ql = std::max(ql, 0.0f);
        }
        ql += cte4 * tl * delt * (ps + pb + pw);
      }
      const float qn = qq + 2.0f * delt * (ps + pb + pw);
      qw[i] = Gvc && !act[i] ? 0.0f : qn;
      qlw[i] = Gvc && !act[i] ? 0.0f : ql;
    }
  }
}

// Coefficients of the column equations at interface k of the cells of a
// block: the runs of the fields at that interface from the block's first
// cell, and the interface's layer constants.
struct ColumnRuns {
  ConstRun rhp, hp, qqdif0, qqdif1, tl, qq, b1;
  float cl, cu, prox;
  const float* proxw = nullptr;  // per-cell wall proximity of the generalized layers
  ColumnRuns(int l0, int k)
      : rhp(RHP.ptr(l0)), hp(HP.ptr(l0)), qqdif0(QQDIF.ptr(l0, k)), qqdif1(QQDIF.ptr(l0, k + 1)),
        tl(TURBLEN.ptr(l0, k)), qq(QQ.ptr(l0, k)), b1(TURBB1.ptr(l0, k)), cl(CDZLT(k)), cu(CDZIU(k)),
        prox(PROXW(k)) {}
};

struct Column {
  float aq, cq, bqq, bql;
};

template <bool Gvc = false>
inline Column column(const ColumnRuns& r, int i, float delt, float fac, float cte6) {
  const float rhp = r.rhp[i];
  Column c;
  c.aq = -delt * r.cl * r.qqdif0[i] * rhp;
  c.cq = -delt * r.cu * r.qqdif1[i] * rhp;
  const float tl = r.tl[i];
  const float dq = delt * std::sqrt(r.qq[i]) / (r.b1[i] * tl * r.hp[i]);
  c.bqq = 1.0f - c.aq - c.cq + 2.0f * dq;
  const float prox = Gvc ? r.proxw[i] : r.prox;
  c.bql = 1.0f - fac * (c.aq + c.cq) + dq * (1.0f + cte6 * prox * tl * tl);
  return c;
}

// Back substitution of both column solves of n cells from l0, from the
// interface below the top down.
void back_substitute(TransportWork& w, int l0, int n) {
  for (int k = KS - 1; k >= 1; --k) {
    Run qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    ConstRun e = ELIMQQ.ptr(l0, k), el = ELIMQQL.ptr(l0, k);
    ConstRun qwa = w.QQWORK.ptr(l0, k + 1), qlwa = w.QQLWORK.ptr(l0, k + 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      qw[i] -= e[i] * qwa[i];
      qlw[i] -= el[i] * qlwa[i];
    }
  }
}

// Column solve of cells l0..l1 for HP QQ and the weighted QQLEN; the bed
// and surface values of QQ enter the right-hand sides of the first and
// last interfaces, QQLEN has none.
void column_solve(TransportWork& w, float delt, float fac, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float cte6 = CTE6;
  ConstRun hp = HP.ptr(l0), rhp = RHP.ptr(l0), qbed = QQ.ptr(l0, 0), qtop = QQ.ptr(l0, KC);
  if (KC == 2) {
    const ColumnRuns r(l0, 1);
    Run e = ELIMQQ.ptr(l0, 1), el = ELIMQQL.ptr(l0, 1), qw = w.QQWORK.ptr(l0, 1), qlw = w.QQLWORK.ptr(l0, 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      e[i] = c.cq / c.bqq;
      el[i] = fac * c.cq / c.bql;
      qw[i] = (qw[i] - hp[i] * (c.aq * qbed[i] + c.cq * qtop[i])) / c.bqq;
      qlw[i] = qlw[i] / c.bql;
    }
    return;
  }
  {
    const ColumnRuns r(l0, 1);
    Run e = ELIMQQ.ptr(l0, 1), el = ELIMQQL.ptr(l0, 1), qw = w.QQWORK.ptr(l0, 1), qlw = w.QQLWORK.ptr(l0, 1);
    Run qws = w.QQWORK.ptr(l0, KS);
    ConstRun dtop = QQDIF.ptr(l0, KC);
    const float cus = CDZIU(KS);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      qw[i] = (qw[i] - c.aq * hp[i] * qbed[i]) / c.bqq;
      e[i] = c.cq / c.bqq;
      qlw[i] = qlw[i] / c.bql;
      el[i] = fac * c.cq / c.bql;
      const float cqs = -delt * cus * dtop[i] * rhp[i];
      qws[i] -= cqs * hp[i] * qtop[i];
    }
  }
  for (int k = 2; k <= KS; ++k) {
    const ColumnRuns r(l0, k);
    Run e = ELIMQQ.ptr(l0, k), el = ELIMQQL.ptr(l0, k), qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    ConstRun eb = ELIMQQ.ptr(l0, k - 1), elb = ELIMQQL.ptr(l0, k - 1);
    ConstRun qwb = w.QQWORK.ptr(l0, k - 1), qlwb = w.QQLWORK.ptr(l0, k - 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      const float p = c.bqq - c.aq * eb[i];
      e[i] = c.cq / p;
      qw[i] = (qw[i] - c.aq * qwb[i]) / p;
      const float pl = c.bql - fac * c.aq * elb[i];
      el[i] = fac * c.cq / pl;
      qlw[i] = (qlw[i] - fac * c.aq * qlwb[i]) / pl;
    }
  }
  back_substitute(w, l0, n);
}

// Column solve on generalized vertical layers: the coefficients carry the
// reciprocal layer scale (the depth of a layer is GVCSCL HP DZC), the wall
// proximity is the cell's own, the bed value of QQ enters at the first
// active interface and the surface value at the last, and the elimination
// starts afresh above the inactive interfaces, which end with no value.
void column_solve_gvc(TransportWork& w, float delt, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float cte6 = CTE6;
  float rs[kBlock];
  {
    ConstRun rhp = RHP.ptr(l0), sci = GVCSCLI.ptr(l0);
    for (int i = 0; i < n; ++i) rs[i] = rhp[i] * sci[i];
  }
  for (int l = l0; l <= l1; ++l) {
    const int kb = KGVCP(l);
    if (kb < KC) w.QQWORK(l, kb) += delt * CDZLT(kb) * QQDIF(l, kb) * QQ(l, kb - 1);
  }
  {
    Run qws = w.QQWORK.ptr(l0, KS);
    ConstRun dtop = QQDIF.ptr(l0, KC), qtop = QQ.ptr(l0, KC);
    const float cus = CDZIU(KS);
    for (int i = 0; i < n; ++i) qws[i] += delt * cus * dtop[i] * qtop[i];
  }
  for (int k = 1; k <= KS; ++k) {
    ColumnRuns r(l0, k);
    r.rhp = rs;
    r.proxw = GVCPROX.ptr(l0, k);
    const bool* act = LGVCP.ptr(l0, k);
    Run e = ELIMQQ.ptr(l0, k), el = ELIMQQL.ptr(l0, k), qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    const int kb = k > 1 ? k - 1 : k;  // the interface below (unused at the first)
    ConstRun eb = ELIMQQ.ptr(l0, kb), elb = ELIMQQL.ptr(l0, kb);
    ConstRun qwb = w.QQWORK.ptr(l0, kb), qlwb = w.QQLWORK.ptr(l0, kb);
    const bool first = k == 1;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column<true>(r, i, delt, 1.0f, cte6);
      const float e0 = first ? 0.0f : eb[i], el0 = first ? 0.0f : elb[i];
      const float q0 = first ? 0.0f : qwb[i], ql0 = first ? 0.0f : qlwb[i];
      const float p = c.bqq - c.aq * e0, pl = c.bql - c.aq * el0;
      const bool a = act[i];
      e[i] = a ? c.cq / p : 0.0f;
      qw[i] = a ? (qw[i] - c.aq * q0) / p : 0.0f;
      el[i] = a ? c.cq / pl : 0.0f;
      qlw[i] = a ? (qlw[i] - c.aq * ql0) / pl : 0.0f;
    }
  }
  back_substitute(w, l0, n);
}

// New level of cells l0..l1: the level shift, the floors and the length
// scale, limited in stable water to sqrt(CTURBG) times the buoyancy length
// sqrt(QQ)/N when ITURBOPT2 = 2. Cells not computed keep every value.
//
// On generalized vertical layers QQ comes from the solution over the
// stretched depth, the bed interface below the first active layer keeps the
// value the driver set and the interfaces below it take the floors; QQLEN
// and TURBLEN follow the form's update (1 with the limit, which then bounds
// the length scale only, 2 without; any other update keeps them).
template <bool Gvc>
void new_level(TransportWork& w, const Form& f, const float* on, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const bool limit = ITURBOPT2 == 2 && (!Gvc || f.qqlen_update == 1);
  const bool dw = f.depth_weighted;
  const float sqrt_gh = std::sqrt(CTURBG), qqmin = QQMIN, qqlmin = QQLMIN, tlenmin = TLENMIN, g = G;
  ConstRun rhp = RHP.ptr(l0), hp = HP.ptr(l0);
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  for (int k = 1; k <= KS; ++k) {
    Run qq = QQ.ptr(l0, k), qq1 = QQ1.ptr(l0, k);
    ConstRun qw = w.QQWORK.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool c = on[i] != 0.0f;
      const bool keep = Gvc && k == kbp[i] - 1;
      const float q = qq[i];
      qq1[i] = c ? q : qq1[i];
      const float sol = Gvc ? qw[i] * sci[i] * rhp[i] : qw[i] * rhp[i];
      qq[i] = c && !keep ? std::max(sol, qqmin) : q;
    }
  }
  if (Gvc && f.qqlen_update != 1 && f.qqlen_update != 2) return;
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k);
    ConstRun qq = QQ.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k), b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    Run qlen = QQLEN.ptr(l0, k), qlen1 = QQLEN1.ptr(l0, k), turb = TURBLEN.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool c = on[i] != 0.0f && !(Gvc && k == kbp[i] - 1);
      const float q = qq[i], r = rhp[i], ql0 = qlen[i];
      qlen1[i] = c ? ql0 : qlen1[i];
      const float sol = Gvc ? qlw[i] * sci[i] * (r * r) : dw ? qlw[i] * r * r : qlw[i] * r;
      float ql = std::max(sol, qqlmin);
      float tl = std::max(ql / q, tlenmin);
      const float drop = b0[i] - b1[i];
      if (limit) {
        const float dn = Gvc ? g * hp[i] * dzig * sci[i] * drop : g * hp[i] * dzig * drop;
        const float tb = std::min(sqrt_gh * std::sqrt(q / dn), tl);
        const bool stable = drop > 0.0f;
        tl = stable ? tb : tl;
        if (!Gvc) ql = stable ? q * tl : ql;
      }
      qlen[i] = c ? ql : ql0;
      turb[i] = c ? tl : turb[i];
    }
  }
}

// Each listed open-boundary cell takes the turbulence of its inner
// neighbour; a cell on two lists keeps the copy of the later list.
void copy_boundary_values() {
  auto copy = [](const FArray<int, 1>& list, int count, auto inner) {
    for (int i = 1; i <= count; ++i)
      if (const int l = boundary_cell(list, i)) {
        const int m = inner(l);
        for (int k = 1; k <= KS; ++k) {
          QQ(l, k) = QQ(m, k);
          QQLEN(l, k) = QQLEN(m, k);
          TURBLEN(l, k) = TURBLEN(m, k);
        }
      }
  };
  copy(LOBS, NOBS, [](int l) { return LNCELL(l); });
  copy(LOBW, NOBW, [](int l) { return l + 1; });
  copy(LOBE, NOBE, [](int l) { return l - 1; });
  copy(LOBN, NOBN, [](int l) { return LSCELL(l); });
}

template <bool Gvc>
void turbulence_transport(const Form& f) {
  TransportWork& w = transport_work();
  const float delt = IDTDYN != 0 ? DTDYN : DT;
  const bool waves = !Gvc && IWAVEOPT >= 2;
  const float rampw =
      N < NWVRAMP ? 0.5f - 0.5f * std::cos(PI * static_cast<float>(N) / static_cast<float>(NWVRAMP))
                  : 1.0f;

  // Faces of the dummy cells carry nothing.
  for (int k = 1; k <= KC; ++k)
    for (int l : {1, LC}) {
      w.QQFLUXU(l, k) = w.QQLFLUXU(l, k) = w.QQFLUXV(l, k) = w.QQLFLUXV(l, k) = 0.0f;
      w.QQWORK(l, k) = w.QQLWORK(l, k) = QQFLUXW(l, k) = QQLFLUXW(l, k) = 0.0f;
    }
  for_blocks([&](int l0, int l1) {
    float on[kBlock];
    compute_mask<Gvc>(on, l0, l1);
    for (int k = 1; k <= KS; ++k)
      for (int l = l0; l <= l1; ++l) {
        QQ2(l, k) = QQ(l, k) + QQ(l, k);
        QQLEN2(l, k) = QQLEN(l, k) + QQLEN(l, k);
      }
    fluxes<Gvc>(w, f, on, l0, l1);
  });
  close_boundary_inflow(w);
  // Generalized vertical layers have no wave source of turbulence; the
  // reader's closing checks refuse such a run before it starts.
  if (Gvc && IWAVEOPT >= 2) fatal(io::list_string({IWAVEOPT}), {6});
  for_blocks([&](int l0, int l1) {
    if (waves)
      for (int k = 1; k <= KS; ++k)
        for (int l = l0; l <= l1; ++l)
          WRK3DC(l, k) = WVDISS(l, k) * WVDSFDN(k) + WVDISS(l, k + 1) * WVDSFUP(k);
    float on[kBlock];
    compute_mask<Gvc>(on, l0, l1);
    explicit_values<Gvc>(w, f, delt, waves, rampw, l0, l1);
    if (Gvc)
      column_solve_gvc(w, delt, l0, l1);
    else
      column_solve(w, delt, f.qqldfac, l0, l1);
    new_level<Gvc>(w, f, on, l0, l1);
  });
  copy_boundary_values();
}

}  // namespace

void CALQQ2T(int ISTL) {
  turbulence_transport<false>(Form{true, CLASSOPT(0) == 3 ? 0.600318432f : 1.0f});
}

void CALQQ2TGVC(int ISTL) { turbulence_transport<true>(Form{true, 1.0f, CLASSOPT(0)}); }

void CALQQ2TOLD(int ISTL) { turbulence_transport<false>(Form{false, 1.0f}); }

}  // namespace tamo
