// The two alternative advection schemes of one constituent on sigma layers,
// and the Courant numbers they share.
//
// Both start with a conservative low-order step of the split kind: from
// the old field C1 they form one-dimensional upwind updates in x, y and z
// (non-conservative form, suppressed in a cell whose opposite faces carry
// flows of opposite sign) and their ordered pairs, combine them per
// direction into one face field,
//   x: (2 C1 + Cy + Cyz + Cz + Czy) / 6,  y: (2 C1 + Cz + Czx + Cx + Cxz) / 6,
//   z: (2 C1 + Cy + Cyx + Cx + Cxy) / 6,
// that is C1 plus half of each transverse update and a sixth of each
// ordered pair, and take the face fluxes of the step-averaged flows from
// it. Option 5 (COSTRAN) takes upwind face values and may then add an
// anti-diffusive correction, |Q| (1 - c) dC per face, with or without the
// flux limiter of the flux-corrected scheme; option 4 (COSTRANW) takes
// superbee-limited face values and ends with the low-order step. The
// vertical fluxes of option 4 use the x face field.
//
// A layer mass changes by the flux divergence and the sources:
//   C H = C1 H1 + dt [ (FQSRC/dz + FX(L) - FX(L+1) + FY(L) - FY(LN)) / A
//                      + (FZ(K-1) - FZ(K)) / dz ].
// Open-boundary cells (SCONC = 0) are set by the shared open-boundary step
// only.
//
// Reads the step-averaged flows UHDY2, VHDX2, W2 and velocities U2, V2, the
// depths, the geometry, the class options ADVOPT2 (anti-diffusion) and
// ADVOPT3 (limiter), the Courant numbers below; writes CON, CON1, FQSRC and
// the open-boundary outflow memory. Both run on the calling thread with its
// scratch; their sweeps thread like the flux-corrected scheme's and give
// the same result on any number of threads.
#include <algorithm>
#include <cmath>

#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

void alternative_courant_numbers(int ISTL, float DELT) {
  const bool team = transport_team();
  // Dummy cells and the bed and surface interfaces hold 0.
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC})
      for (RArr2* a : {&CRUPOS, &CRUNEG, &CRVPOS, &CRVNEG, &CRWPOS, &CRWNEG, &UREVS, &VREVS, &WREVS})
        (*a)(L, K) = 0.0f;
  for (int L = 1; L <= LC; ++L) CRWPOS(L, 0) = CRWNEG(L, 0) = CRWPOS(L, KC) = CRWNEG(L, KC) = 0.0f;

#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float cu = RDXFACU(L) * DELT * U2(L, K);
      const float cv = RDYFACV(L) * DELT * V2(L, K);
      CRUPOS(L, K) = std::max(cu, 0.0f);
      CRUNEG(L, K) = std::min(cu, 0.0f);
      CRVPOS(L, K) = std::max(cv, 0.0f);
      CRVNEG(L, K) = std::min(cv, 0.0f);
      UREVS(L, K) = U2(L, K) * U2(L + 1, K) < 0.0f ? 0.0f : -1.0f;
      VREVS(L, K) = V2(L, K) * V2(LNCELL(L), K) < 0.0f ? 0.0f : -1.0f;
      WREVS(L, K) = W2(L, K) * W2(L, K - 1) < 0.0f ? 0.0f : -1.0f;
    }
  if (KC < 2 || (ISTL != 2 && ISTL != 3)) return;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float cw = ISTL == 3 ? W2(L, K) * DELT * DZIG(K) / H1P(L)
                                 : W2(L, K) * (2.0f * DELT) * DZIG(K) / (HP(L) + H1P(L));
      CRWPOS(L, K) = std::max(cw, 0.0f);
      CRWNEG(L, K) = std::min(cw, 0.0f);
    }
}

float superbee_face(float cu, float cd, float cuu, bool has_cuu, bool downwind, float c) {
  float phi;
  if (!downwind) {
    phi = 0.0f;
  } else if (has_cuu && std::fabs(cd - cu) >= 1e-23f) {
    const float r = (cu - cuu) / (cd - cu);
    phi = std::max({0.0f, std::min(2.0f * r, 1.0f), std::min(r, 2.0f)});
  } else {
    const float up = has_cuu ? cuu : cu;
    phi = cu - up == cd - cu ? 1.0f : 0.0f;
  }
  const float w = 1.0f - (1.0f - c) * phi;
  return cu * w + 0.5f * (cu + cd) * (1.0f - w);
}

namespace {

using namespace advection;

Pass alternative_pass(int ISTL, int IS2TL, int ITRCLS, int NC) {
  Pass p{};
  p.ISTL = ISTL;
  p.IS2TL = IS2TL;
  p.MVCLS = ITRCLS;
  p.NC = NC;
  p.aux = false;
  p.masked = false;
  p.advopt = ADVOPT(ITRCLS);
  p.adifopt = ADVOPT2(ITRCLS);
  p.fctopt = ADVOPT3(ITRCLS);
  p.delt = IDTDYN != 0 ? DTDYN : ISTL == 3 ? DT2 : DT;
  p.delta = p.delt;
  p.delta4 = 0.25f * p.delt;
  p.lold = (ISTL == 3 && IDTDYN == 0) || IRESTRAN > 0 || IS2TL == 1;
  return p;
}

// The one-dimensional inner updates of field F at cell L, layer K: upwind
// in non-conservative form with the split Courant numbers, times the
// reversal flag (-1, or 0 where the flow reverses across the cell).
inline float x_update(const RArr2& F, int L, int K) {
  const float f = F(L, K);
  return f + UREVS(L, K) * (CRUPOS(L, K) * (f - F(L - 1, K)) + CRUNEG(L + 1, K) * (F(L + 1, K) - f));
}
inline float y_update(const RArr2& F, int L, int K) {
  const float f = F(L, K);
  const int LN = LNCELL(L);
  return f + VREVS(L, K) * (CRVPOS(L, K) * (f - F(LSCELL(L), K)) + CRVNEG(LN, K) * (F(LN, K) - f));
}
// No lower term in the bottom layer, no upper term in the surface layer,
// the identity with one layer.
inline float z_update(const RArr2& F, int L, int K) {
  const float f = F(L, K);
  if (KC == 1) return f;
  if (K == 1) return f + WREVS(L, K) * (CRWNEG(L, K) * (F(L, K + 1) - f));
  if (K == KC) return f + WREVS(L, K) * (CRWPOS(L, K - 1) * (f - F(L, K - 1)));
  return f + WREVS(L, K) * (CRWPOS(L, K - 1) * (f - F(L, K - 1)) + CRWNEG(L, K) * (F(L, K + 1) - f));
}

// Steps common to both schemes up to the first inner updates: clears the
// flux rows the sweeps read but do not write, sets the old level on
// two-level runs, forms the sources and the first updates CX, CY, CZ of the
// old level, then the face fields (FZF only for option 5).
void low_order_faces(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w, bool zface) {
  const bool team = transport_team();
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC}) {
      w.FLUXU(L, K) = w.FLUXUN(L, K) = w.FLUXV(L, K) = w.FLUXVN(L, K) = 0.0f;
      COSCX(L, K) = COSCY(L, K) = COSCZ(L, K) = 0.0f;
      COSFXF(L, K) = COSFYF(L, K) = COSFZF(L, K) = 0.0f;
    }
  for (int L = 1; L <= LC; ++L) {
    w.FLUXW(L, 0) = w.FLUXW(L, KC) = 0.0f;
    w.FLUXWN(L, 0) = w.FLUXWN(L, KC) = 0.0f;
  }
  if (p.IS2TL == 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) CON1(L, K) = CON(L, K);
  }
  CALFQC(p.ISTL, p.IS2TL, p.MVCLS, p.NC, CON, CON1, FQSRCIN, QSRCIN, QSRCOUT);

#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      COSCX(L, K) = x_update(CON1, L, K);
      COSCY(L, K) = y_update(CON1, L, K);
      COSCZ(L, K) = z_update(CON1, L, K);
    }
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float c1 = CON1(L, K), cx = COSCX(L, K), cy = COSCY(L, K), cz = COSCZ(L, K);
      COSFXF(L, K) = (2.0f * c1 + cy + z_update(COSCY, L, K) + cz + y_update(COSCZ, L, K)) / 6.0f;
      COSFYF(L, K) = (2.0f * c1 + cz + x_update(COSCZ, L, K) + cx + z_update(COSCX, L, K)) / 6.0f;
      if (zface)
        COSFZF(L, K) = (2.0f * c1 + cy + x_update(COSCY, L, K) + cx + y_update(COSCX, L, K)) / 6.0f;
    }
}

// The low-order update from the fluxes in w, the saved field of the
// limiter when a correction follows, the level shift, the new field and the open-boundary cells.
void low_order_update(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w, bool corrected) {
  const bool team = transport_team();
  const bool three = p.ISTL == 3;
  const RArr1& hold = three ? H2P : H1P;
  const float dt = p.delt;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      w.CHLO(L, K) = CON1(L, K) * hold(L) +
                     dt * ((FQSRC(L, K) * DZIC(K) + w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) -
                            w.FLUXV(LN, K)) *
                               RCELLAREA(L) +
                           (w.FLUXW(L, K - 1) - w.FLUXW(L, K)) * DZIC(K));
    }
  const bool save = corrected && p.fctopt != 0;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (save) w.CONOLD(L, K) = three ? CON(L, K) : CON1(L, K);
      if (p.lold) CON1(L, K) = SCONC(L) * CON(L, K) + (1.0f - SCONC(L)) * CON1(L, K);
      CON(L, K) = SCONC(L) * w.CHLO(L, K) * RHP(L) + (1.0f - SCONC(L)) * CON(L, K);
    }
  open_boundaries(p, CON, CON1, w);
}

// Raw anti-diffusive terms |Q| (1 - c) dC of every face, with the source
// terms for option 2 and above, in the form the limiter option asks; with
// option 1 no flux crosses a face of a cell with source inflow.
void raw_antidiffusion(const Pass& p, const RArr2& C, const AdvectionScratch& w) {
  const bool team = transport_team();
  const float dt = p.delt;
  const bool with_src = p.adifopt >= 2;
  const bool no_src_cells = p.adifopt == 1;
  const int fct = p.fctopt;
  auto g = [&](int M, int K) { return FQSRCIN(M, K) - QSRCIN(M, K) * C(M, K); };
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      const float qu = UHDY2(L, K), au = std::fabs(qu);
      const float cu = dt * au * RAREAU(L) * RHU(L);
      float tu = au * (1.0f - cu) * (C(L, K) - C(L - 1, K));
      if (with_src)
        tu += dt * DZIC(K) *
              (pos(qu) * RCELLAREA(L - 1) * RHP(L - 1) * g(L - 1, K) + neg(qu) * RCELLAREA(L) * RHP(L) * g(L, K));
      float fu = stored_flux(fct, tu, C(L - 1, K), C(L, K));
      if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(L - 1, K) > 0.0f)) fu = 0.0f;

      const float qv = VHDX2(L, K), av = std::fabs(qv);
      const float cv = dt * av * RAREAV(L) * RHV(L);
      float tv = av * (1.0f - cv) * (C(L, K) - C(LS, K));
      if (with_src)
        tv += dt * DZIC(K) *
              (pos(qv) * RCELLAREA(LS) * RHP(LS) * g(LS, K) + neg(qv) * RCELLAREA(L) * RHP(L) * g(L, K));
      float fv = stored_flux(fct, tv, C(LS, K), C(L, K));
      if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(LS, K) > 0.0f)) fv = 0.0f;
      w.FLUXU(L, K) = fu;
      w.FLUXV(L, K) = fv;
    }
  if (KC < 2) return;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float ww = W2(L, K), aw = std::fabs(ww);
      const float cw = dt * aw * DZIG(K) * RHP(L);
      float t = aw * (1.0f - cw) * (C(L, K + 1) - C(L, K));
      if (with_src)
        t += dt * RCELLAREA(L) * RHP(L) * (pos(ww) * g(L, K) * DZIG(K) + neg(ww) * g(L, K + 1) * DZIG(K + 1));
      float f = stored_flux(fct, t, C(L, K), C(L, K + 1));
      if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(L, K + 1) > 0.0f)) f = 0.0f;
      w.FLUXW(L, K) = f;
    }
}

}  // namespace

void COSTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const Pass p = alternative_pass(ISTL, IS2TL, ITRCLS, NC);
  const AdvectionScratch w = advection_scratch();
  const bool team = transport_team();
  low_order_faces(p, CON, CON1, w, true);

  // Upwind fluxes of the face fields.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float qu = UHDY2(L, K), qv = VHDX2(L, K);
      w.FLUXU(L, K) = pos(qu) * COSFXF(L - 1, K) + neg(qu) * COSFXF(L, K);
      w.FLUXV(L, K) = pos(qv) * COSFYF(LSCELL(L), K) + neg(qv) * COSFYF(L, K);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float ww = W2(L, K);
        w.FLUXW(L, K) = pos(ww) * COSFZF(L, K) + neg(ww) * COSFZF(L, K + 1);
      }
  }
  low_order_update(p, CON, CON1, w, p.adifopt != 0);
  if (p.adifopt == 0) return;
  raw_antidiffusion(p, CON, w);
  limit_and_apply(p, CON, w, false);
}

void COSTRANW(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const Pass p = alternative_pass(ISTL, IS2TL, ITRCLS, NC);
  const AdvectionScratch w = advection_scratch();
  const bool team = transport_team();
  low_order_faces(p, CON, CON1, w, false);
  const float dt = p.delt;

  // Superbee face values: a far-upwind value only behind an open face, the
  // downwind test on the horizontal faces only.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const RArr2& F = COSFXF;
      const float qu = UHDY2(L, K);
      float fu = 0.0f;
      if (qu != 0.0f) {
        const float c = dt * std::fabs(qu) * RAREAU(L) * RHU(L);
        if (qu > 0.0f) {
          const bool far = L - 2 >= 1 && SUB(L - 1) > 0.5f;
          fu = qu * superbee_face(F(L - 1, K), F(L, K), far ? F(L - 2, K) : 0.0f, far, SCONC(L) > 0.5f, c);
        } else {
          const bool far = SUB(L + 1) > 0.5f;
          fu = qu * superbee_face(F(L, K), F(L - 1, K), far ? F(L + 1, K) : 0.0f, far, SCONC(L - 1) > 0.5f, c);
        }
      }
      const RArr2& G = COSFYF;
      const int LS = LSCELL(L), LN = LNCELL(L);
      const float qv = VHDX2(L, K);
      float fv = 0.0f;
      if (qv != 0.0f) {
        const float c = dt * std::fabs(qv) * RAREAV(L) * RHV(L);
        if (qv > 0.0f) {
          const bool far = LS >= 2 && SVB(LS) > 0.5f;
          fv = qv * superbee_face(G(LS, K), G(L, K), far ? G(LSCELL(LS), K) : 0.0f, far, SCONC(L) > 0.5f, c);
        } else {
          const bool far = SVB(LN) > 0.5f;
          fv = qv * superbee_face(G(L, K), G(LS, K), far ? G(LN, K) : 0.0f, far, SCONC(LS) > 0.5f, c);
        }
      }
      w.FLUXU(L, K) = fu;
      w.FLUXV(L, K) = fv;
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const RArr2& F = COSFXF;
        const float ww = W2(L, K);
        float f = 0.0f;
        if (ww != 0.0f) {
          const float c = dt * DZIC(K) * std::fabs(ww) * RHP(L);
          if (ww > 0.0f) {
            const bool far = K > 1;
            f = ww * superbee_face(F(L, K), F(L, K + 1), far ? F(L, K - 1) : 0.0f, far, true, c);
          } else {
            const bool far = K < KC - 1;
            f = ww * superbee_face(F(L, K + 1), F(L, K), far ? F(L, K + 2) : 0.0f, far, true, c);
          }
        }
        w.FLUXW(L, K) = f;
      }
  }
  low_order_update(p, CON, CON1, w, false);
}

}  // namespace tamo
