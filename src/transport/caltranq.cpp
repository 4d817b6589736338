// Flux-corrected advection of a quantity held on the layer interfaces, such
// as a turbulence quantity QCON(L, 0..KC).
//
// The interior interfaces K = 1..KS move with the flows of layer K (its
// horizontal flows and thickness) and exchange vertically with interfaces
// K-1 and K+1 through the vertical flow of interface K; the bed (K = 0) and
// surface (K = KC) values stay as they are and act as outer values. The
// scheme is the flux-corrected one: upwind, centred or mid-level low-order
// fluxes by the class option, the alternative anti-diffusive form in the
// velocity form, and the limiter against bounds from the old and new
// fields and the neighbours (source, structure and withdrawal cells take no
// correction). Open-boundary cells copy their interior neighbour. There are
// no sources, no horizontal diffusion and no boundary data.
//
// No routine of the model calls it. It runs serially and keeps its bounds
// in shared arrays, so two calls must not run at the same time.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

using namespace advection;

// Interface arrays of the call (L, 0..KC): the content after the low-order
// step and after the correction, the bounds, the mid level (then the start
// of the bounds) and the per-interface extremes.
RArr2 QCHLO, QCMAX, QCMIN, QHALF, QSEXT;

void size_interface_arrays() {
  const int n = std::max(NCELLM, 1), k = std::max(NLAYM, 1);
  for (RArr2* a : {&QCHLO, &QCMAX, &QCMIN, &QHALF, &QSEXT})
    if (!a->allocated() || a->ubound(1) < n || a->ubound(2) < k) a->allocate(n, Dim(0, k));
}

// Upwind fluxes of field F: horizontal on interfaces 1..KS with the flows of
// the same layer, vertical between interfaces K and K+1 (K = 0..KS) with the
// vertical flow of interface K.
void upwind_fluxes(const RArr2& F, const AdvectionScratch& w) {
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float qu = UHDY2(L, K), qv = VHDX2(L, K);
      w.FLUXU(L, K) = pos(qu) * F(L - 1, K) + neg(qu) * F(L, K);
      w.FLUXV(L, K) = pos(qv) * F(LSCELL(L), K) + neg(qv) * F(L, K);
    }
  for (int K = 0; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float ww = W2(L, K);
      w.FLUXW(L, K) = K < KC ? pos(ww) * F(L, K) + neg(ww) * F(L, K + 1) : 0.0f;
    }
}

}  // namespace

void CALTRANQ(int ISTL, int ITRCLS, RArr2& QCON, RArr2& QCON1) {
  size_interface_arrays();
  const AdvectionScratch w = advection_scratch();
  RArr2& Q = QCON;
  RArr2& Q1 = QCON1;
  const int advopt = ADVOPT(ITRCLS), adifopt = ADVOPT2(ITRCLS), fct = ADVOPT3(ITRCLS);
  const bool three = ISTL == 3;
  const float delt = three ? DT2 : DT;
  const float delta = three ? (advopt == 2 ? DT : DT2) : DT;
  const float delta4 = 0.25f * delta;
  const bool lold = three || IRESTRAN > 0;
  const RArr1& hold = three ? H2P : H1P;

  // 1. Bounds cleared; no flux through the dummy cells.
  for (RArr2* a : {&QSEXT, &QCMAX, &QCMIN}) a->fill(0.0f);
  for (int K = 1; K <= KC; ++K)
    for (const int L : {1, LC}) w.FLUXU(L, K) = w.FLUXUN(L, K) = w.FLUXV(L, K) = w.FLUXVN(L, K) = 0.0f;
  for (int K = 0; K <= KC; ++K)
    for (const int L : {1, LC}) w.FLUXW(L, K) = w.FLUXWN(L, K) = 0.0f;
  for (int L = 1; L <= LC; ++L)
    for (const int K : {0, KC}) w.FLUXW(L, K) = w.FLUXWN(L, K) = 0.0f;

  // 2. Low-order fluxes.
  if (three && advopt == 1) {
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXU(L, K) = UHDY2(L, K) * 0.5f * (Q(L - 1, K) + Q(L, K));
        w.FLUXV(L, K) = VHDX2(L, K) * 0.5f * (Q(LSCELL(L), K) + Q(L, K));
      }
    // Outflow through the face between a boundary cell and the interior is
    // taken upwind from the interior cell.
    for (const ObcSide& s : adv::master_sides())
      for (int m = 1; m <= s.count; ++m) {
        const int L = s.lob(m);
        if (L < 2 || L > LA) continue;
        const ObcFace f = obc_face(s.side, L);
        const bool s_or_w = s.side == 'S' || s.side == 'W';
        for (int K = 1; K <= KS; ++K) {
          const float q = f.u ? UHDY2(f.face, K) : VHDX2(f.face, K);
          if (s_or_w ? q < 0.0f : q > 0.0f) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = q * Q1(f.interior, K);
        }
      }
    for (int K = 0; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L)
        w.FLUXW(L, K) = K < KC ? W2(L, K) * 0.5f * (Q(L, K) + Q(L, K + 1)) : 0.0f;
  } else if (three && advopt == 2) {
    for (int K = 0; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) QHALF(L, K) = 0.5f * (Q(L, K) + Q1(L, K));
    upwind_fluxes(QHALF, w);
  } else {
    upwind_fluxes(Q1, w);
  }

  // 3. Low-order content.
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      QCHLO(L, K) = Q1(L, K) * hold(L) +
                    delt * (RCELLAREA(L) * (w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) - w.FLUXV(LN, K)) +
                            DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXW(L, K)));
    }

  // 4, 5. Start of the bounds (in the mid-level storage), shift and update.
  RArr2& QCONOLD = QHALF;
  if (fct != 0)
    for (int K = 0; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) QCONOLD(L, K) = three ? Q(L, K) : Q1(L, K);
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (lold) Q1(L, K) = SCONC(L) * Q(L, K) + (1.0f - SCONC(L)) * Q1(L, K);
      Q(L, K) = SCONC(L) * QCHLO(L, K) * RHP(L) + (1.0f - SCONC(L)) * Q(L, K);
    }

  // 6. Open-boundary cells copy their interior neighbour.
  for (const ObcSide& s : adv::master_sides())
    for (int K = 1; K <= KS; ++K)
      for (int m = 1; m <= s.count; ++m) {
        const int L = s.lob(m);
        if (L >= 2 && L <= LA) Q(L, K) = Q(obc_face(s.side, L).interior, K);
      }

  // 7. Correction.
  if (adifopt == 0 || advopt == 1) return;

  // 8. Alternative anti-diffusive fluxes, velocity form. The surface
  // interface has no tendency terms of its own (0).
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool inner = K <= KS && K < KC && L >= 2 && L <= LA;
      w.UGRAD(L, K) = inner ? U2(L, K) * (Q(L, K) - Q(L - 1, K)) * RDXFACU(L) : 0.0f;
      w.VGRAD(L, K) = inner ? V2(L, K) * (Q(L, K) - Q(LSCELL(L), K)) * RDYFACV(L) : 0.0f;
    }
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool inner = K <= KS && K < KC && L >= 2 && L <= LA;
      w.WGRAD(L, K) = inner ? W2(L, K) * DZIG(K) * (Q(L, K + 1) - Q(L, K)) * RHP(L) : 0.0f;
    }
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L), LS = LSCELL(L);
      const float qu = UHDY2(L, K);
      float a = std::fabs(qu) * (Q(L, K) - Q(L - 1, K)) * (1.0f - delta * std::fabs(qu) / (AREAU(L) * HU(L))) -
                delta4 * qu *
                    (w.VGRAD(L, K) + w.VGRAD(L - 1, K) + w.VGRAD(LN, K) + w.VGRAD(LNWCELL(L), K) +
                     w.WGRAD(L, K) + w.WGRAD(L, K - 1) + w.WGRAD(L - 1, K) + w.WGRAD(L - 1, K - 1));
      w.FLUXU(L, K) = velocity_form(a, Q(L - 1, K), Q(L, K));
      const float qv = VHDX2(L, K);
      a = std::fabs(qv) * (Q(L, K) - Q(LS, K)) * (1.0f - delta * std::fabs(qv) / (AREAV(L) * HV(L))) -
          delta4 * qv *
              (w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.UGRAD(LS, K) + w.UGRAD(LSECELL(L), K) + w.WGRAD(L, K) +
               w.WGRAD(L, K - 1) + w.WGRAD(LS, K) + w.WGRAD(LS, K - 1));
      w.FLUXV(L, K) = velocity_form(a, Q(LS, K), Q(L, K));
    }
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (K >= KC) {
        w.FLUXW(L, K) = 0.0f;
        continue;
      }
      const int LN = LNCELL(L);
      const float ww = W2(L, K);
      const float a = std::fabs(ww) * (Q(L, K + 1) - Q(L, K)) * (1.0f - delta * DZIG(K) * RHP(L) * std::fabs(ww)) -
                      delta4 * ww *
                          (w.UGRAD(L, K) + w.UGRAD(L + 1, K) + w.UGRAD(L, K + 1) + w.UGRAD(L + 1, K + 1) +
                           w.VGRAD(L, K) + w.VGRAD(LN, K) + w.VGRAD(L, K + 1) + w.VGRAD(LN, K + 1));
      w.FLUXW(L, K) = velocity_form(a, Q(L, K), Q(L, K + 1));
    }
  for (int L = 1; L <= LC; ++L) w.FLUXW(L, 0) = 0.0f;

  // 9. No correction through the face between a boundary cell and the interior.
  for (const ObcSide& s : adv::master_sides())
    for (int m = 1; m <= s.count; ++m) {
      const int L = s.lob(m);
      if (L < 2 || L > LA) continue;
      const ObcFace f = obc_face(s.side, L);
      for (int K = 1; K <= KS; ++K) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = 0.0f;
    }

  // 10. Limiter.
  if (fct != 0) {
    // Upper bounds: the interfaces below, at and above (bed and surface
    // included), then the neighbours across open faces.
    for (int K = 0; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) QSEXT(L, K) = std::max(Q(L, K), QCONOLD(L, K));
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        float m = QSEXT(L, K - 1);
        for (int kk = K; kk <= std::min(K + 1, KC); ++kk) m = std::max(m, QSEXT(L, kk));
        const int LN = LNCELL(L), LS = LSCELL(L);
        QCMAX(L, K) = std::max({m, SUB(L) * QSEXT(L - 1, K), SUB(L + 1) * QSEXT(L + 1, K), SVB(L) * QSEXT(LS, K),
                                SVB(LN) * QSEXT(LN, K)});
      }
    // Lower bounds: the bed value does not bound interface 1.
    for (int L = 1; L <= LC; ++L) QSEXT(L, 0) = 0.0f;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) QSEXT(L, K) = std::min(Q(L, K), QCONOLD(L, K));
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        float m = QSEXT(L, K);
        if (K > 1) m = std::min(m, QSEXT(L, K - 1));
        if (K + 1 <= KC) m = std::min(m, QSEXT(L, K + 1));
        const int LN = LNCELL(L), LS = LSCELL(L);
        const float sw = SUB(L), se = SUB(L + 1), ss = SVB(L), sn = SVB(LN);
        QCMIN(L, K) = std::min({m, sw * QSEXT(L - 1, K) + (1.0f - sw) * 1e6f, se * QSEXT(L + 1, K) + (1.0f - se) * 1e6f,
                                ss * QSEXT(LS, K) + (1.0f - ss) * 1e6f, sn * QSEXT(LN, K) + (1.0f - sn) * 1e6f});
      }
    // Split fluxes.
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXUN(L, K) = neg(w.FLUXU(L, K));
        w.FLUXU(L, K) = pos(w.FLUXU(L, K));
        w.FLUXVN(L, K) = neg(w.FLUXV(L, K));
        w.FLUXV(L, K) = pos(w.FLUXV(L, K));
      }
    for (int K = 0; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXWN(L, K) = neg(w.FLUXW(L, K));
        w.FLUXW(L, K) = pos(w.FLUXW(L, K));
      }
    // Correction gains and losses; the ratios of the surface interface
    // are 0, which switches the correction off on its face.
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) {
        float in = 0.0f, out = 0.0f;
        if (K <= KS && L >= 2 && L <= LA) {
          const int LN = LNCELL(L);
          const float g = delt * SCONC(L) * RHP(L);
          in = g * (RCELLAREA(L) * (w.FLUXU(L, K) - w.FLUXUN(L + 1, K) + w.FLUXV(L, K) - w.FLUXVN(LN, K)) +
                    DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXWN(L, K)));
          out = g * (RCELLAREA(L) * (w.FLUXU(L + 1, K) - w.FLUXUN(L, K) + w.FLUXV(LN, K) - w.FLUXVN(L, K)) +
                     DZIC(K) * (w.FLUXW(L, K) - w.FLUXWN(L, K - 1)));
        }
        w.ADIN(L, K) = in;
        w.ADOUT(L, K) = out;
      }
    adv::clear_boundary_neighbours(w);
    clear_source_cell_sums(w);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        float out = w.ADOUT(L, K), in = w.ADIN(L, K);
        if (out > 0.0f) out = (Q(L, K) - QCMIN(L, K)) / (out + 1e-6f);
        if (in > 0.0f) in = (QCMAX(L, K) - Q(L, K)) / (in + 1e-6f);
        w.ADOUT(L, K) = std::min(out, 1.0f);
        w.ADIN(L, K) = std::min(in, 1.0f);
      }
    const LayerView& rout = w.ADOUT;
    const LayerView& rin = w.ADIN;
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const int LS = LSCELL(L);
        w.FLUXU(L, K) = std::min(rout(L - 1, K), rin(L, K)) * w.FLUXU(L, K) +
                        std::min(rin(L - 1, K), rout(L, K)) * w.FLUXUN(L, K);
        w.FLUXV(L, K) = std::min(rout(LS, K), rin(L, K)) * w.FLUXV(L, K) +
                        std::min(rin(LS, K), rout(L, K)) * w.FLUXVN(L, K);
      }
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (K >= KC) {
          w.FLUXW(L, K) = 0.0f;
          continue;
        }
        w.FLUXW(L, K) = std::min(rout(L, K), rin(L, K + 1)) * w.FLUXW(L, K) +
                        std::min(rin(L, K), rout(L, K + 1)) * w.FLUXWN(L, K);
      }
    for (int L = 1; L <= LC; ++L) w.FLUXW(L, 0) = 0.0f;
  }

  // 11, 12. Corrected content and the update of the interior interfaces.
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      QCHLO(L, K) = Q(L, K) * HP(L) +
                    delt * (RCELLAREA(L) * (w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) - w.FLUXV(LN, K)) +
                            DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXW(L, K)));
    }
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) Q(L, K) = SCONC(L) * QCHLO(L, K) * RHP(L) + (1.0f - SCONC(L)) * Q(L, K);

  // 13. Bound violations to the console.
  if (fct == 2) {
    io::fwrite(6, "(A,I5)", {"  FCT DIAGNOSTICS AT N = ", N});
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        if ((Q(L, K) - QCMAX(L, K)) * SCONC(L) > 0.0f)
          io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
                     {"  QCON = ", Q(L, K), "QCMAX = ", QCMAX(L, K), "I,J,K=", IL(L), JL(L), K});
        if ((QCMIN(L, K) - Q(L, K)) * SCONC(L) > 0.0f)
          io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
                     {"  QCMIN = ", QCMIN(L, K), "QCON = ", Q(L, K), "I,J,K=", IL(L), JL(L), K});
      }
  }
}

}  // namespace tamo
