// Flux-corrected advection of one constituent on sigma layers.
//
// A cell's layer mass C H A dz changes by the face fluxes of the
// step-averaged flows (UHDY2, VHDX2 per unit layer fraction, W2 per unit
// area) and by its sources:
//   C H = C1 H1 + dt [ (FQSRC/dz + FU(L) - FU(L+1) + FV(L) - FV(LN)) / A
//                      + (FW(K-1) - FW(K)) / dz ].
// The low-order (upwind) step keeps the field within its old range; the
// anti-diffusive correction of the limiter then restores second-order
// accuracy without new extrema. The open-boundary cells (SCONC = 0) are set
// by their own treatment only.
//
// Reads the flows UHDY2, VHDX2, W2, U2, V2, the depths, the geometry, the
// class options ADVOPT, ADVOPT2 (anti-diffusion), ADVOPT3 (limiter); writes
// CON, CON1, FQSRC, the open-boundary outflow memory and the flux store.
//
// CALTRANGVC is the scheme on generalized vertical layers (also read:
// KGVCP, LGVCP, GVCSCL, GVCSCLI, GVCSCU, GVCSCV, SUBK2, SVBK2, SWBK2): a
// cell's active layers KGVCP..KC hold the mass C GVCSCL H A dz, the face
// fluxes pass through the stretched face layers, the limiter bounds come
// from the active layers and the open face layers, the limited vertical
// fluxes pass only between active layers, and nothing is stored for the
// residual averaging. The layers below the active column keep their values.
//
// CALTRAN_PAR is the same kernel for one job of the threaded transport
// step: the job brings its source fluxes and its own copy of the outflow
// memory, so that jobs running at once on different threads share no
// writable storage; it lists no limiter diagnostics.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

using namespace advection;


// Anti-diffusive correction, its limiter and the final update.
void antidiffusion(const Pass& p, RArr2& CON, const AdvectionScratch& w) {
  const RArr2& C = CON;
  const bool masked = p.masked;
  const float delta = p.delta, delta4 = p.delta4;
  const bool team = transport_team();

  // A. Tendency terms of the cross terms.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      w.UGRAD(L, K) = 0.0f;
      w.VGRAD(L, K) = 0.0f;
    }
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) w.WGRAD(L, K) = 0.0f;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      w.UGRAD(L, K) = U2(L, K) * (C(L, K) - C(L - 1, K)) * RDXFACU(L);
      w.VGRAD(L, K) = V2(L, K) * (C(L, K) - C(LSCELL(L), K)) * RDYFACV(L);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (masked && !WETMASK(L)) continue;
        w.WGRAD(L, K) = W2(L, K) * DZIG(K) * (C(L, K + 1) - C(L, K)) * RHP(L) * (masked ? 1.0f : cell_rscale(p, L));
      }
  }

  // Source term of a cell for the horizontal faces (ADVOPT2 >= 2).
  const RArr2& FQSRCIN = *p.fqsrcin;
  const RArr2& QSRCIN = *p.qsrcin;
  auto src = [&](int M, int K) {
    return delta * DZIC(K) * RCELLAREA(M) * (RHP(M) * cell_rscale(p, M)) * (FQSRCIN(M, K) - QSRCIN(M, K) * C(M, K));
  };
  auto srcz = [&](int L, int J) {
    return delta * DZIG(J) * (FQSRCIN(L, J) - QSRCIN(L, J) * C(L, J));
  };
  const bool with_src = p.adifopt >= 2;
  const bool no_src_cells = p.adifopt == 1;
  const int fct = p.fctopt;

  // B and C. Raw anti-diffusive fluxes A, stored as F in FLUXU, FLUXV, FLUXW.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L), LS = LSCELL(L);
      float fu, fv;
      if (!masked) {
        const float qu = UHDY2(L, K) * face_scale(p, true, L);
        float s;
        if (qu >= 0.0f)
          s = w.UGRAD(L - 1, K) + w.UGRAD(L, K) + w.VGRAD(L - 1, K) + w.VGRAD(LNWCELL(L), K) +
              w.WGRAD(L - 1, K - 1) + w.WGRAD(L - 1, K);
        else
          s = w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.VGRAD(L, K) + w.VGRAD(LN, K) +
              w.WGRAD(L, K - 1) + w.WGRAD(L, K);
        float a = std::fabs(qu) * (C(L, K) - C(L - 1, K));
        if (with_src) a += qu > 0.0f ? qu * src(L - 1, K) : qu < 0.0f ? qu * src(L, K) : 0.0f;
        a -= 0.5f * delta * qu * s;
        fu = stored_flux(fct, a, C(L - 1, K), C(L, K));
        if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(L - 1, K) > 0.0f)) fu = 0.0f;

        const float qv = VHDX2(L, K) * face_scale(p, false, L);
        if (qv >= 0.0f)
          s = w.UGRAD(LS, K) + w.UGRAD(LSECELL(L), K) + w.VGRAD(LS, K) + w.VGRAD(L, K) +
              w.WGRAD(LS, K - 1) + w.WGRAD(LS, K);
        else
          s = w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.VGRAD(L, K) + w.VGRAD(LN, K) +
              w.WGRAD(L, K - 1) + w.WGRAD(L, K);
        a = std::fabs(qv) * (C(L, K) - C(LS, K));
        if (with_src) a += qv > 0.0f ? qv * src(LS, K) : qv < 0.0f ? qv * src(L, K) : 0.0f;
        a -= 0.5f * delta * qv * s;
        fv = stored_flux(fct, a, C(LS, K), C(L, K));
        if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(LS, K) > 0.0f)) fv = 0.0f;
      } else if (WETMASK(L)) {
        const float qu = UHDY2(L, K);
        float a = std::fabs(qu) * (C(L, K) - C(L - 1, K)) *
                      (1.0f - delta * std::fabs(qu) * RHU(L) * RAREAU(L)) -
                  delta4 * qu *
                      (w.VGRAD(L, K) + w.VGRAD(L - 1, K) + w.VGRAD(LN, K) + w.VGRAD(LNWCELL(L), K) +
                       w.WGRAD(L, K) + w.WGRAD(L, K - 1) + w.WGRAD(L - 1, K) + w.WGRAD(L - 1, K - 1));
        fu = velocity_form(a, C(L - 1, K), C(L, K));
        const float qv = VHDX2(L, K);
        a = std::fabs(qv) * (C(L, K) - C(LS, K)) * (1.0f - delta * std::fabs(qv) * RHV(L) * RAREAV(L)) -
            delta4 * qv *
                (w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.UGRAD(LS, K) + w.UGRAD(LSECELL(L), K) +
                 w.WGRAD(L, K) + w.WGRAD(L, K - 1) + w.WGRAD(LS, K) + w.WGRAD(LS, K - 1));
        fv = velocity_form(a, C(LS, K), C(L, K));
        // No correction on the faces of a cell with a net volume source or sink.
        auto src_cell = [](int M, int KK) { return WETMASK(M) && std::fabs(QSUM(M, KK)) > 1e-12f; };
        const bool here = src_cell(L, K);
        if (here || src_cell(L - 1, K)) fu = 0.0f;
        if (here || src_cell(LS, K)) fv = 0.0f;
      } else {
        fu = fv = 0.0f;
      }
      w.FLUXU(L, K) = fu;
      w.FLUXV(L, K) = fv;
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const int LN = LNCELL(L);
        const float ww = W2(L, K);
        float f;
        if (!masked) {
          float s;
          if (ww >= 0.0f)
            s = w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.VGRAD(L, K) + w.VGRAD(LN, K) +
                w.WGRAD(L, K - 1) + w.WGRAD(L, K);
          else
            s = w.UGRAD(L, K + 1) + w.UGRAD(L + 1, K + 1) + w.VGRAD(L, K + 1) + w.VGRAD(LN, K + 1) +
                w.WGRAD(L, K) + w.WGRAD(L, K + 1);
          float a = std::fabs(ww) * (C(L, K + 1) - C(L, K));
          if (with_src)
            a += (pos(ww) * srcz(L, K) + neg(ww) * srcz(L, K + 1)) * RCELLAREA(L) * (RHP(L) * cell_rscale(p, L));
          a -= 0.5f * delta * ww * s;
          f = stored_flux(fct, a, C(L, K), C(L, K + 1));
          if (no_src_cells && (QSRCIN(L, K) > 0.0f || QSRCIN(L, K + 1) > 0.0f)) f = 0.0f;
        } else if (WETMASK(L)) {
          const float a = std::fabs(ww) * (C(L, K + 1) - C(L, K)) *
                              (1.0f - delta * DZIG(K) * RHP(L) * std::fabs(ww)) -
                          delta4 * ww *
                              (w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.UGRAD(L, K + 1) +
                               w.UGRAD(L + 1, K + 1) + w.VGRAD(L, K) + w.VGRAD(LN, K) +
                               w.VGRAD(L, K + 1) + w.VGRAD(LN, K + 1));
          f = velocity_form(a, C(L, K), C(L, K + 1));
          if (std::fabs(QSUM(L, K)) > 1e-12f || std::fabs(QSUM(L, K + 1)) > 1e-12f) f = 0.0f;
        } else {
          f = 0.0f;
        }
        w.FLUXW(L, K) = f;
      }
  }

  // D. No correction through the face between a boundary cell and the interior.
  limit_and_apply(p, CON, w, !masked && !p.gvc, p.chan ? 2 : 99);
}

}  // namespace

namespace adv {

ObcFace obc_face(char side, int L) {
  switch (side) {
    case 'S': return {LNCELL(L), LNCELL(L), false};
    case 'W': return {L + 1, L + 1, true};
    case 'E': return {L, L - 1, true};
    default: return {L, LSCELL(L), false};
  }
}

ObcSides master_sides(RArr3& couts, RArr3& coutw, RArr3& coute, RArr3& coutn, IArr3& nouts, IArr3& noutw,
                      IArr3& noute, IArr3& noutn, int col) {
  return {{{NOBS, LOBS, NRCVS, ISOBS, COBS, couts, nouts, 'S', col},
           {NOBW, LOBW, NRCVW, ISOBW, COBW, coutw, noutw, 'W', col},
           {NOBE, LOBE, NRCVE, ISOBE, COBE, coute, noute, 'E', col},
           {NOBN, LOBN, NRCVN, ISOBN, COBN, coutn, noutn, 'N', col}}};
}

ObcSides master_sides(int col) {
  return master_sides(COUTS, COUTW, COUTE, COUTN, NOUTS, NOUTW, NOUTE, NOUTN, col);
}

void clear_boundary_faces(const AdvectionScratch& w) {
  for (const ObcSide& s : master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const ObcFace f = obc_face(s.side, L);
      for (int K = 1; K <= KC; ++K) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = 0.0f;
    }
}

void limit_antidiffusive_fluxes(const RArr2& C, const AdvectionScratch& w, float delt, const RArr1& depth,
                                bool reciprocal, bool masked, void (*switch_off)(const AdvectionScratch&),
                                bool gvc) {
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool set = L >= 2 && L <= LA && (!masked || WETMASK(L)) && (!gvc || LGVCP(L, K));
      w.SMAX(L, K) = set ? std::max(C(L, K), w.CONOLD(L, K)) : 0.0f;
      w.SMIN(L, K) = set ? std::min(C(L, K), w.CONOLD(L, K)) : 0.0f;
    }
  // Bounds from the cell, the layers above and below, and the four
  // neighbours across open faces (a closed face gives 0 to the maximum
  // and 1e6 to the minimum). On generalized vertical layers the layers
  // below a cell's active column get no bounds and the switches are those
  // of the faces' layer K.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      const int kb = gvc ? KGVCP(L) : 1;
      if (K < kb) continue;
      float cmax, cmin;
      if (KC == kb) {
        cmax = w.SMAX(L, K);
        cmin = w.SMIN(L, K);
      } else {
        const int k0 = K == kb ? kb : K - 1;
        const int k1 = K == KC ? KC : K + 1;
        cmax = w.SMAX(L, k0);
        cmin = w.SMIN(L, k0);
        for (int kk = k0 + 1; kk <= k1; ++kk) {
          cmax = std::max(cmax, w.SMAX(L, kk));
          cmin = std::min(cmin, w.SMIN(L, kk));
        }
      }
      const int LN = LNCELL(L), LS = LSCELL(L);
      const float sn = gvc ? SVBK2(LN, K) : SVB(LN), se = gvc ? SUBK2(L + 1, K) : SUB(L + 1);
      const float ss = gvc ? SVBK2(L, K) : SVB(L), sw = gvc ? SUBK2(L, K) : SUB(L);
      cmax = std::max({cmax, w.SMAX(LN, K) * sn, w.SMAX(L + 1, K) * se, w.SMAX(LS, K) * ss,
                       w.SMAX(L - 1, K) * sw});
      cmin = std::min({cmin, w.SMIN(LN, K) * sn + (1.0f - sn) * 1e6f,
                       w.SMIN(L + 1, K) * se + (1.0f - se) * 1e6f,
                       w.SMIN(LS, K) * ss + (1.0f - ss) * 1e6f,
                       w.SMIN(L - 1, K) * sw + (1.0f - sw) * 1e6f});
      w.CMAX(L, K) = cmax;
      w.CMIN(L, K) = cmin;
    }
  // Positive parts stay in FLUX, negative parts go to FLUXN.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      w.FLUXUN(L, K) = neg(w.FLUXU(L, K));
      w.FLUXU(L, K) = pos(w.FLUXU(L, K));
      w.FLUXVN(L, K) = neg(w.FLUXV(L, K));
      w.FLUXV(L, K) = pos(w.FLUXV(L, K));
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXWN(L, K) = neg(w.FLUXW(L, K));
        w.FLUXW(L, K) = pos(w.FLUXW(L, K));
      }
  }
  // Anti-diffusive inflow and outflow of each cell as concentration
  // changes, then the ratios that keep the cell within its bounds.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      float in = 0.0f, out = 0.0f;
      if (L >= 2 && L <= LA && (!masked || WETMASK(L)) && (!gvc || LGVCP(L, K))) {
        const int LN = LNCELL(L);
        float g = reciprocal ? delt * SCONC(L) * depth(L) : delt * SCONC(L) / depth(L);
        if (gvc) g *= GVCSCLI(L);  // the stretched layer
        in = g * ((w.FLUXW(L, K - 1) - w.FLUXWN(L, K)) * DZIC(K) +
                  (w.FLUXU(L, K) - w.FLUXUN(L + 1, K) + w.FLUXV(L, K) - w.FLUXVN(LN, K)) *
                      RCELLAREA(L));
        out = g * ((w.FLUXW(L, K) - w.FLUXWN(L, K - 1)) * DZIC(K) +
                   (w.FLUXU(L + 1, K) - w.FLUXUN(L, K) + w.FLUXV(LN, K) - w.FLUXVN(L, K)) *
                       RCELLAREA(L));
      }
      w.ADIN(L, K) = in;
      w.ADOUT(L, K) = out;
    }
  for (const ObcSide& s : master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const int li = obc_face(s.side, L).interior;
      for (int K = 1; K <= KC; ++K) w.ADIN(li, K) = w.ADOUT(li, K) = 0.0f;
    }
  if (switch_off) switch_off(w);
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      float out = w.ADOUT(L, K), in = w.ADIN(L, K);
      if (out > 0.0f) out = (C(L, K) - w.CMIN(L, K)) / (out + 1e-6f);
      if (in > 0.0f) in = (w.CMAX(L, K) - C(L, K)) / (in + 1e-6f);
      w.ADOUT(L, K) = std::min(out, 1.0f);
      w.ADIN(L, K) = std::min(in, 1.0f);
    }
  // Limited fluxes: ADOUT is the outflow ratio, ADIN the inflow ratio.
  const LayerView& rout = w.ADOUT;
  const LayerView& rin = w.ADIN;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      const int LS = LSCELL(L);
      w.FLUXU(L, K) = std::min(rout(L - 1, K), rin(L, K)) * w.FLUXU(L, K) +
                      std::min(rin(L - 1, K), rout(L, K)) * w.FLUXUN(L, K);
      w.FLUXV(L, K) = std::min(rout(LS, K), rin(L, K)) * w.FLUXV(L, K) +
                      std::min(rin(LS, K), rout(L, K)) * w.FLUXVN(L, K);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (masked && !WETMASK(L)) continue;
        w.FLUXW(L, K) = std::min(rout(L, K), rin(L, K + 1)) * w.FLUXW(L, K) +
                        std::min(rin(L, K), rout(L, K + 1)) * w.FLUXWN(L, K);
        // On generalized layers only between two active layers.
        if (gvc) w.FLUXW(L, K) *= SWBK2(L, K);
      }
  }
}

void clear_work_arrays(const AdvectionScratch& w, RArr2* old_level, const RArr2* field, Cleared what) {
  const bool team = transport_team();
  const bool shift = old_level != nullptr;
  const bool all = what == Cleared::all, half = all || what == Cleared::fluxes_and_half_level;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      w.FLUXU(L, K) = w.FLUXV(L, K) = 0.0f;
      if (all) {
        w.FLUXUN(L, K) = w.FLUXVN(L, K) = 0.0f;
        w.UGRAD(L, K) = w.VGRAD(L, K) = w.ADIN(L, K) = w.ADOUT(L, K) = 0.0f;
        w.CMAX(L, K) = w.CMIN(L, K) = 0.0f;
      }
      if (half) w.CHALF(L, K) = 0.0f;
      if (shift) (*old_level)(L, K) = (*field)(L, K);
    }
  for (int L = 1; L <= LC; ++L) {
    w.FLUXW(L, 0) = w.FLUXW(L, KC) = 0.0f;
    if (all) w.FLUXWN(L, 0) = w.FLUXWN(L, KC) = 0.0f;
  }
}

void upwind_fluxes(const RArr2& QU, const RArr2& QV, const RArr2& QW, const RArr2& C1, const AdvectionScratch& w) {
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      const float qu = QU(L, K), qv = QV(L, K);
      w.FLUXU(L, K) = pos(qu) * C1(L - 1, K) + neg(qu) * C1(L, K);
      w.FLUXV(L, K) = pos(qv) * C1(LS, K) + neg(qv) * C1(L, K);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float ww = QW(L, K);
        w.FLUXW(L, K) = pos(ww) * C1(L, K) + neg(ww) * C1(L, K + 1);
      }
  }
}

void fct_diagnostics(const RArr2& CON, const AdvectionScratch& w, bool gvc) {
  io::fwrite(6, "(A,I5)", {"  FCT DIAGNOSTICS AT N = ", N});
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      // On generalized layers the bounds exist in the active layers only.
      if (gvc && !LGVCP(L, K)) continue;
      if ((CON(L, K) - w.CMAX(L, K)) * SCONC(L) > 0.0f)
        io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
               {"  CON = ", CON(L, K), "CMAX = ", w.CMAX(L, K), "I,J,K=", IL(L), JL(L), K});
      if ((w.CMIN(L, K) - CON(L, K)) * SCONC(L) > 0.0f)
        io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
               {"  CMIN = ", w.CMIN(L, K), "CON = ", CON(L, K), "I,J,K=", IL(L), JL(L), K});
    }
}

}  // namespace adv

namespace {

// Settings shared by the entries: the class row cls, the step lengths.
Pass fct_pass(int ISTL, int IS2TL, int cls, int NC) {
  Pass p{};
  p.ISTL = ISTL;
  p.IS2TL = IS2TL;
  p.NC = NC;
  p.MVCLS = cls;
  p.masked = IDTDHDT != 0;
  p.advopt = ADVOPT(cls);
  p.adifopt = ADVOPT2(cls);
  p.fctopt = ADVOPT3(cls);
  if (IDTDYN != 0) {
    p.delt = p.delta = DTDYN;
  } else if (ISTL == 3) {
    p.delt = DT2;
    p.delta = p.advopt == 2 ? DT : DT2;
  } else {
    p.delt = p.delta = DT;
  }
  p.delta4 = 0.25f * p.delta;
  return p;
}

// The advection of one field under the settings p. With own_sources the
// call builds the source fluxes itself (CALFQC into the shared arrays,
// scaled by AUXFAC for the auxiliary field); otherwise p brings them.
void advect(const Pass& p, RArr2& CON, RArr2& CON1, bool own_sources) {
  const int NC = p.NC;
  const int ISTL = p.ISTL, IS2TL = p.IS2TL;
  const AdvectionScratch w = advection_scratch();
  const bool team = transport_team();

  // 2. Clear the work arrays; on two-level runs (and always in the channel
  // network) the old level is the field. A first-order pass reads only the
  // face fluxes (and the upwind pass of three levels its mid-level field),
  // so the arrays of the correction and its limiter stay untouched.
  const bool three = ISTL == 3;
  const bool corrected = p.adifopt != 0 && p.advopt != 1;
  const adv::Cleared what = corrected ? adv::Cleared::all
                            : three && p.advopt == 2 ? adv::Cleared::fluxes_and_half_level
                                                     : adv::Cleared::fluxes;
  adv::clear_work_arrays(w, IS2TL == 1 || p.chan ? &CON1 : nullptr, &CON, what);

  // 3, 4. Source fluxes; the auxiliary field scales them by AUXFAC.
  if (own_sources) {
    CALFQC(ISTL, IS2TL, p.MVCLS, NC, CON, CON1, FQSRCIN, QSRCIN, QSRCOUT);
    if (p.aux) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) FQSRC(L, K) *= AUXFAC(L, K);
    }
  }
  const RArr2& FQSRC = *p.fqsrc;

  // 5. Face fluxes.
  if (three && p.advopt == 1) {
    // Centred fluxes of the present level.
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        const int LS = LSCELL(L);
        w.FLUXU(L, K) = UHDY2(L, K) * 0.5f * (CON(L - 1, K) + CON(L, K));
        w.FLUXV(L, K) = VHDX2(L, K) * 0.5f * (CON(LS, K) + CON(L, K));
      }
    // Outflow through the face between a boundary cell and the interior
    // is taken upwind from the interior cell.
    for (const ObcSide& s : adv::master_sides())
      for (int i = 1; i <= s.count; ++i) {
        const int L = s.lob(i);
        if (L < 2 || L > LA) continue;
        for (int K = 1; K <= KC; ++K) {
          if (s.side == 'S') {
            const int LN = LNCELL(L);
            if (VHDX2(LN, K) < 0.0f) w.FLUXV(LN, K) = VHDX2(LN, K) * CON1(LN, K);
          } else if (s.side == 'W') {
            if (UHDY2(L + 1, K) < 0.0f) w.FLUXU(L + 1, K) = UHDY2(L + 1, K) * CON1(L + 1, K);
          } else if (s.side == 'E') {
            if (UHDY2(L, K) > 0.0f) w.FLUXU(L, K) = UHDY2(L, K) * CON1(L - 1, K);
          } else {
            if (VHDX2(L, K) > 0.0f) w.FLUXV(L, K) = VHDX2(L, K) * CON1(LSCELL(L), K);
          }
        }
      }
    if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KS; ++K)
        for (int L = 2; L <= LA; ++L) w.FLUXW(L, K) = W2(L, K) * 0.5f * (CON(L, K) + CON(L, K + 1));
    }
  } else if (three && p.advopt == 2) {
    // Upwind fluxes of the mid-level concentration.
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        w.CHALF(L, K) = 0.5f * (CON(L, K) + CON1(L, K)) +
                        0.5f * p.delt * FQSRC(L, K) * RCELLAREA(L) / H2P(L);
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        const int LS = LSCELL(L);
        const float qu = UHDY2(L, K), qv = VHDX2(L, K);
        w.FLUXU(L, K) = pos(qu) * w.CHALF(L - 1, K) + neg(qu) * w.CHALF(L, K);
        w.FLUXV(L, K) = pos(qv) * w.CHALF(LS, K) + neg(qv) * w.CHALF(L, K);
      }
    if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KS; ++K)
        for (int L = 2; L <= LA; ++L) {
          const float ww = W2(L, K);
          w.FLUXW(L, K) = pos(ww) * w.CHALF(L, K) + neg(ww) * w.CHALF(L, K + 1);
        }
    }
  } else if (!p.masked || p.chan) {
    adv::upwind_fluxes(UHDY2, VHDX2, W2, CON1, w);
  } else {
    // Upwind fluxes from the index tables, wet cells only; the faces of
    // the other cells carry nothing.
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (!WETMASK(L)) continue;
        w.FLUXU(L, K) = UHDY2(L, K) * CON1(LUPU(L, K), K);
        w.FLUXV(L, K) = VHDX2(L, K) * CON1(LUPV(L, K), K);
      }
    if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KS; ++K)
        for (int L = 2; L <= LA; ++L)
          w.FLUXW(L, K) = WETMASK(L) ? W2(L, K) * CON1(L, KUPW(L, K)) : 0.0f;
    }
  }

  // 6. Low-order fluxes to the store of the residual averaging.
  // (Constituent numbers outside the store, as the auxiliary field has
  // without cohesive classes, are not stored.)
  if (!p.gvc && !p.chan && IRESAVG == 0 && NC >= 1 && NC <= MFLXU.ubound(3)) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) {
        MFLXU(L, K, NC) = w.FLUXU(L, K);
        MFLXV(L, K, NC) = w.FLUXV(L, K);
      }
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 0; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) MFLXW(L, K, NC) = w.FLUXW(L, K);
  }

  // 7. Horizontal diffusion of the old level with the centred option.
  if (p.advopt == 1 && IHDIFF == 2) CALDIFF(ISTL, NC, CON1);
  // Generalized vertical layers: the face fluxes through the stretched face
  // layers.
  if (p.gvc) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXU(L, K) *= GVCSCU(L);
        w.FLUXV(L, K) *= GVCSCV(L);
      }
  }

  // 8. Low-order layer masses (of the active layers, stretched, on
  // generalized vertical layers; an isolated cell's mass too, so that the
  // conversion by 1 / stretch below returns its concentration).
  // In the channel network the area of the level the step starts from
  // weighs the old field, and a source enters undivided by the layer share.
  const RArr1& hold = p.chan ? ACHSTART : three ? H2P : H1P;
  const bool isolated = !three && p.masked && !p.chan;
  const bool vertical = three || !p.chan;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (!active(p, L, K)) continue;
      const int code = isolated ? IDRYST(L) : 0;
      const float c1 = p.gvc ? CON1(L, K) * GVCSCL(L) : CON1(L, K);
      if (code == 1) {
        w.CHLO(L, K) = c1 * H1P(L) + p.delt * FQSRC(L, K) * RCELLAREA(L);
      } else if (code == 2) {
        w.CHLO(L, K) = c1 * H1P(L);
      } else {
        const int LN = LNCELL(L);
        const float src = p.chan ? FQSRC(L, K) : FQSRC(L, K) * DZIC(K);
        w.CHLO(L, K) = c1 * hold(L) +
                       p.delt * (RCELLAREA(L) * (src + w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) -
                                                 w.FLUXV(LN, K)) +
                                 (vertical ? DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXW(L, K)) : 0.0f));
      }
    }

  // 9, 10. The field the limiter bounds start from; shift and conversion.
  // (Also for a negative limiter option, which runs the limiter too.)
  const bool fct = p.fctopt != 0;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (fct) w.CONOLD(L, K) = three ? CON(L, K) : CON1(L, K);
      if (p.lold) CON1(L, K) = SCONC(L) * CON(L, K) + (1.0f - SCONC(L)) * CON1(L, K);
      if (!active(p, L, K)) continue;
      const float r = p.chan ? RACHNEW(L) : p.gvc ? GVCSCLI(L) * RHP(L) : RHP(L);
      CON(L, K) = SCONC(L) * w.CHLO(L, K) * r + (1.0f - SCONC(L)) * CON(L, K);
      if (corrected) w.CHALF(L, K) = 0.0f;
    }

  // 11. Open-boundary cells.
  open_boundaries(p, CON, CON1, w);

  // 12. Anti-diffusive correction unless first order is asked for.
  if (!corrected) return;
  antidiffusion(p, CON, w);
}

// A call of the serial step: the source fluxes of CALFQC in the shared
// arrays, and the old level shifted also on transport-only runs.
void advect_with_shared_sources(Pass p, RArr2& CON, RArr2& CON1) {
  p.lold = (p.ISTL == 3 && IDTDYN == 0) || IRESTRAN > 0 || p.IS2TL == 1;
  p.fqsrc = &FQSRC;
  p.fqsrcin = &FQSRCIN;
  p.qsrcin = &QSRCIN;
  advect(p, CON, CON1, true);
}

}  // namespace

void CALTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const bool aux = ITRCLS == 9;
  Pass p = fct_pass(ISTL, IS2TL, aux ? 6 : ITRCLS, NC);
  p.aux = aux;
  advect_with_shared_sources(p, CON, CON1);
}

void CALTRAN1D(int ISTL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  // The flow areas of the channel cells at the start and the end of the
  // step, by the direction of the cell.
  for (int L = 1; L <= LC; ++L) {
    const int type = LCTYPE(L);
    if (type == 6) {
      ACHNEW(L) = ACHX(L);
      ACHSTART(L) = ACHX1(L);
    } else if (type == 7) {
      ACHNEW(L) = ACHY(L);
      ACHSTART(L) = ACHY1(L);
    }
    RACHNEW(L) = ACHNEW(L) != 0.0f ? 1.0f / ACHNEW(L) : 0.0f;
  }
  Pass p = fct_pass(ISTL, 1, ITRCLS, NC);
  // No dynamic step: the channel network steps by DT.
  p.delt = p.delta = ISTL == 3 ? DT2 : DT;
  if (ISTL == 3 && p.advopt == 2) p.delta = DT;
  p.delta4 = 0.25f * p.delta;
  p.chan = true;
  p.masked = true;  // the velocity form of the anti-diffusive fluxes
  p.lold = false;   // the old level is the entry field already
  p.fqsrc = &FQSRC;
  p.fqsrcin = &FQSRCIN;
  p.qsrcin = &QSRCIN;
  p.listing = true;
  advect(p, CON, CON1, true);
}

void CALTRANGVC(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  Pass p = fct_pass(ISTL, IS2TL, ITRCLS, NC);
  p.gvc = true;
  advect_with_shared_sources(p, CON, CON1);
}

void CALTRAN_PAR(int ISTL, int IS2TL, int ITRCLS, int NC, IArr3& NOUTSJ, IArr3& NOUTWJ, IArr3& NOUTEJ,
                 IArr3& NOUTNJ, RArr3& COUTSJ, RArr3& COUTWJ, RArr3& COUTEJ, RArr3& COUTNJ, RArr2& CON,
                 RArr2& CON1, const RArr2& FQSRCJ, const RArr2& FQSRCINJ, const RArr2& QSRCINJ,
                 const RArr2& /*QSRCOUTJ: the outflowing volume is not read*/) {
  Pass p = fct_pass(ISTL, IS2TL, ITRCLS > 8 ? 0 : ITRCLS, NC);
  p.lold = (ISTL == 3 && IDTDYN == 0) || IS2TL == 1;
  const adv::ObcSides sides =
      adv::master_sides(COUTSJ, COUTWJ, COUTEJ, COUTNJ, NOUTSJ, NOUTWJ, NOUTEJ, NOUTNJ, 1);
  p.obc = &sides;
  p.fqsrc = &FQSRCJ;
  p.fqsrcin = &FQSRCINJ;
  p.qsrcin = &QSRCINJ;
  p.listing = false;
  advect(p, CON, CON1, false);
}

}  // namespace tamo
