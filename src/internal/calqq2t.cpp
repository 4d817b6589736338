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
#include <algorithm>
#include <cmath>

#include "internal/turbulence.hpp"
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

// The forms of the two members.
struct Form {
  bool depth_weighted;  // QQLEN advected and stored times the depth of its level
  float qqldfac;        // factor on the vertical diffusion of QQLEN
};

template <class F>
void for_blocks(F&& f) {
  const int nb = LA >= 2 ? (LA - 2) / kBlock + 1 : 0;
#pragma omp parallel for schedule(static) if (nb > 1)
  for (int b = 0; b < nb; ++b) f(2 + b * kBlock, std::min(LA, 2 + b * kBlock + kBlock - 1));
}

bool computed(int l) { return (IDTDHDT == 0 || WETMASK(l)) && HP(l) > 0.0f; }

// Advective fluxes of cells l0..l1 from the entry values: through the
// middle of each layer K = 1..KC, and through the west and south faces at
// each interface K = 1..KS.
void fluxes(TransportWork& w, const Form& f, int l0, int l1) {
  for (int k = 1; k <= KC; ++k)
    for (int l = l0; l <= l1; ++l) {
      float fq = 0.0f, fl = 0.0f;
      if (computed(l)) {
        const float wb = 0.5f * CELLAREA(l) * (W2(l, k - 1) + W2(l, k));
        fq = pos(wb) * QQ(l, k - 1) + neg(wb) * QQ(l, k);
        fl = pos(wb) * QQLEN(l, k - 1) + neg(wb) * QQLEN(l, k);
        if (f.depth_weighted) fl *= H1P(l);
      }
      QQFLUXW(l, k) = fq;
      QQLFLUXW(l, k) = fl;
    }
  for (int k = 1; k <= KC; ++k)
    for (int l = l0; l <= l1; ++l) {
      float fqu = 0.0f, flu = 0.0f, fqv = 0.0f, flv = 0.0f;
      if (k <= KS && computed(l)) {
        const int ls = LSCELL(l);
        const float hw = f.depth_weighted ? H1P(l - 1) : 1.0f;
        const float hs = f.depth_weighted ? H1P(ls) : 1.0f;
        const float hl = f.depth_weighted ? H1P(l) : 1.0f;
        const float uf = 0.5f * (UHDY2(l, k) + UHDY2(l, k + 1));
        const float vf = 0.5f * (VHDX2(l, k) + VHDX2(l, k + 1));
        fqu = pos(uf) * QQ(l - 1, k) + neg(uf) * QQ(l, k);
        flu = pos(uf) * QQLEN(l - 1, k) * hw + neg(uf) * QQLEN(l, k) * hl;
        fqv = pos(vf) * QQ(ls, k) + neg(vf) * QQ(l, k);
        flv = pos(vf) * QQLEN(ls, k) * hs + neg(vf) * QQLEN(l, k) * hl;
      }
      w.QQFLUXU(l, k) = fqu;
      w.QQLFLUXU(l, k) = flu;
      w.QQFLUXV(l, k) = fqv;
      w.QQLFLUXV(l, k) = flv;
    }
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
// the net advective inflow and the production over the step.
void explicit_values(TransportWork& w, const Form& f, float delt, bool waves, float rampw, int l0,
                     int l1) {
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k), dzigsq = DZIGSQ(k);
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      const int ln = LNCELL(l);
      const float h1 = H1P(l), ra = RCELLAREA(l);
      const float divqq = w.QQFLUXU(l, k) - w.QQFLUXU(l + 1, k) + w.QQFLUXV(l, k) -
                          w.QQFLUXV(ln, k) + dzig * (QQFLUXW(l, k) - QQFLUXW(l, k + 1));
      const float divql = w.QQLFLUXU(l, k) - w.QQLFLUXU(l + 1, k) + w.QQLFLUXV(l, k) -
                          w.QQLFLUXV(ln, k) + dzig * (QQLFLUXW(l, k) - QQLFLUXW(l, k + 1));
      const float du = U(l + 1, k + 1) + U(l, k + 1) - U(l + 1, k) - U(l, k);
      const float dv = V(ln, k + 1) + V(l, k + 1) - V(ln, k) - V(l, k);
      const float ps = AV(l, k) * dzigsq * (du * du + dv * dv);
      const float db = BUOY(l, k + 1) - BUOY(l, k);
      const float pb = GBUOYNOW * dzig * AB(l, k) * HP(l) * db;
      const float pw = waves ? rampw * WRK3DC(l, k) : 0.0f;
      const float tl = TURBLEN(l, k);
      float qq = QQ(l, k) * h1 + delt * ra * divqq;
      float ql = QQLEN(l, k) * (f.depth_weighted ? h1 * h1 : h1) + delt * ra * divql;
      if (f.depth_weighted) {
        // Buoyancy produces length scale at the shear rate only in unstable water.
        const float eb = waves || db > 0.0f ? CTE4 : CTE5;
        ql += delt * h1 * tl * (CTE4 * (ps + pw) + eb * pb);
      } else {
        if (!waves) {
          qq = std::max(qq, 0.0f);
          ql = std::max(ql, 0.0f);
        }
        ql += CTE4 * tl * delt * (ps + pb + pw);
      }
      w.QQWORK(l, k) = qq + 2.0f * delt * (ps + pb + pw);
      w.QQLWORK(l, k) = ql;
    }
  }
}

// Coefficients of the column equations at interface k of cell l.
struct Column {
  float aq, cq, bqq, bql;
};

inline Column column(int l, int k, float delt, float fac) {
  const float rhp = RHP(l);
  Column c;
  c.aq = -delt * CDZLT(k) * QQDIF(l, k) * rhp;
  c.cq = -delt * CDZIU(k) * QQDIF(l, k + 1) * rhp;
  const float tl = TURBLEN(l, k);
  const float dq = delt * std::sqrt(QQ(l, k)) / (TURBB1(l, k) * tl * HP(l));
  c.bqq = 1.0f - c.aq - c.cq + 2.0f * dq;
  c.bql = 1.0f - fac * (c.aq + c.cq) + dq * (1.0f + CTE6 * PROXW(k) * tl * tl);
  return c;
}

// Column solve of cells l0..l1 for HP QQ and the weighted QQLEN; the bed
// and surface values of QQ enter the right-hand sides of the first and
// last interfaces, QQLEN has none.
void column_solve(TransportWork& w, float delt, float fac, int l0, int l1) {
  if (KC == 2) {
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      const Column c = column(l, 1, delt, fac);
      ELIMQQ(l, 1) = c.cq / c.bqq;
      ELIMQQL(l, 1) = fac * c.cq / c.bql;
      w.QQWORK(l, 1) = (w.QQWORK(l, 1) - HP(l) * (c.aq * QQ(l, 0) + c.cq * QQ(l, 2))) / c.bqq;
      w.QQLWORK(l, 1) = w.QQLWORK(l, 1) / c.bql;
    }
    return;
  }
  for (int l = l0; l <= l1; ++l) {
    if (!computed(l)) continue;
    const Column c = column(l, 1, delt, fac);
    w.QQWORK(l, 1) = (w.QQWORK(l, 1) - c.aq * HP(l) * QQ(l, 0)) / c.bqq;
    ELIMQQ(l, 1) = c.cq / c.bqq;
    w.QQLWORK(l, 1) = w.QQLWORK(l, 1) / c.bql;
    ELIMQQL(l, 1) = fac * c.cq / c.bql;
    const float cqs = -delt * CDZIU(KS) * QQDIF(l, KC) * RHP(l);
    w.QQWORK(l, KS) -= cqs * HP(l) * QQ(l, KC);
  }
  for (int k = 2; k <= KS; ++k)
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      const Column c = column(l, k, delt, fac);
      const float e = c.bqq - c.aq * ELIMQQ(l, k - 1);
      ELIMQQ(l, k) = c.cq / e;
      w.QQWORK(l, k) = (w.QQWORK(l, k) - c.aq * w.QQWORK(l, k - 1)) / e;
      const float el = c.bql - fac * c.aq * ELIMQQL(l, k - 1);
      ELIMQQL(l, k) = fac * c.cq / el;
      w.QQLWORK(l, k) = (w.QQLWORK(l, k) - fac * c.aq * w.QQLWORK(l, k - 1)) / el;
    }
  for (int k = KS - 1; k >= 1; --k)
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      w.QQWORK(l, k) -= ELIMQQ(l, k) * w.QQWORK(l, k + 1);
      w.QQLWORK(l, k) -= ELIMQQL(l, k) * w.QQLWORK(l, k + 1);
    }
}

// New level of cells l0..l1: the level shift, the floors and the length
// scale, limited in stable water to sqrt(CTURBG) times the buoyancy length
// sqrt(QQ)/N when ITURBOPT2 = 2.
void new_level(TransportWork& w, const Form& f, int l0, int l1) {
  const bool limit = ITURBOPT2 == 2;
  const float sqrt_gh = std::sqrt(CTURBG);
  for (int k = 1; k <= KS; ++k)
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      QQ1(l, k) = QQ(l, k);
      QQ(l, k) = std::max(w.QQWORK(l, k) * RHP(l), QQMIN);
    }
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k);
    for (int l = l0; l <= l1; ++l) {
      if (!computed(l)) continue;
      const float rhp = RHP(l);
      const float qq = QQ(l, k);
      QQLEN1(l, k) = QQLEN(l, k);
      const float sol = f.depth_weighted ? w.QQLWORK(l, k) * rhp * rhp : w.QQLWORK(l, k) * rhp;
      float ql = std::max(sol, QQLMIN);
      float tl = std::max(ql / qq, TLENMIN);
      const float drop = BUOY(l, k) - BUOY(l, k + 1);
      if (limit && drop > 0.0f) {
        tl = std::min(sqrt_gh * std::sqrt(qq / (G * HP(l) * dzig * drop)), tl);
        ql = qq * tl;
      }
      QQLEN(l, k) = ql;
      TURBLEN(l, k) = tl;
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

void turbulence_transport(const Form& f) {
  TransportWork& w = transport_work();
  const float delt = IDTDYN != 0 ? DTDYN : DT;
  const bool waves = IWAVEOPT >= 2;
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
    for (int k = 1; k <= KS; ++k)
      for (int l = l0; l <= l1; ++l) {
        QQ2(l, k) = QQ(l, k) + QQ(l, k);
        QQLEN2(l, k) = QQLEN(l, k) + QQLEN(l, k);
      }
    for (int k = 1; k <= KC; ++k)
      for (int l = l0; l <= l1; ++l) w.QQWORK(l, k) = w.QQLWORK(l, k) = 0.0f;
    fluxes(w, f, l0, l1);
  });
  close_boundary_inflow(w);
  for_blocks([&](int l0, int l1) {
    if (waves)
      for (int k = 1; k <= KS; ++k)
        for (int l = l0; l <= l1; ++l)
          WRK3DC(l, k) = WVDISS(l, k) * WVDSFDN(k) + WVDISS(l, k + 1) * WVDSFUP(k);
    explicit_values(w, f, delt, waves, rampw, l0, l1);
    column_solve(w, delt, f.qqldfac, l0, l1);
    new_level(w, f, l0, l1);
  });
  copy_boundary_values();
}

}  // namespace

void CALQQ2T(int ISTL) {
  turbulence_transport(Form{true, CLASSOPT(0) == 3 ? 0.600318432f : 1.0f});
}

void CALQQ2TOLD(int ISTL) { turbulence_transport(Form{false, 1.0f}); }

}  // namespace tamo
