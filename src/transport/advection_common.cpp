// Open-boundary cells and the flux limiter shared by the advection schemes.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/team.hpp"

namespace tamo::advection {

namespace {

float series_value(int k, int ns, int nc) {
  if (k < CSERT.lbound(1) || k > CSERT.ubound(1) || ns < CSERT.lbound(2) ||
      ns > CSERT.ubound(2) || nc < CSERT.lbound(3) || nc > CSERT.ubound(3))
    return 0.0f;
  return CSERT(k, ns, nc);
}

}  // namespace

void open_boundaries(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w) {
  ObcSides sides = sides_of(p);
  const int NC = p.NC;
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
        const bool outflow = s_or_w ? q < 0.0f : q > 0.0f;
        if (outflow) {
          const float b = p.delt * RCELLAREA(L) * RHP(L);
          const float entry = CON(L, K);
          float c, base;
          if (p.ISTL == 3 && p.advopt == 2) {
            c = 0.5f * (CON1(L, K) + CON(L, K));
            base = 0.5f * ((CON1(L, K) + CON(L, K)) + (CON1(L, K) - CON(L, K)) * H2P(L) * RHP(L));
          } else {
            c = CON1(L, K);
            base = CON1(L, K);
          }
          const float d = s_or_w ? q * c - flux : flux - q * c;
          const float cb = base + b * d;
          if (p.ISTL == 3) CON1(L, K) = entry;
          if (p.aux) {
            CON(L, K) = cb;
            continue;
          }
          if (NC == 1)
            CON(L, K) = std::min(cb, series_value(1, s.isob(i, 1), 1) + s.cob(i, 1, 1));
          else
            CON(L, K) = cb;
          s.cout(i, K, s.col) = CON(L, K);
          s.nout(i, K, s.col) = N;
        } else {
          if (p.aux) continue;
          if (p.lold) CON1(L, K) = CON(L, K);
          const float cbin = series_value(K, s.isob(i, NC), NC) + WTLBOT(K) * s.cob(i, 1, NC) +
                             WTLTOP(K) * s.cob(i, 2, NC);
          // Steps since the last outflow; a stored step above N (a counter
          // restored from a restart) counts as an outflow in this step.
          const int nsout = std::max(N - s.nout(i, K, s.col), 0);
          const int period = s.nrcv(i);
          if (nsout >= period) {
            CON(L, K) = cbin;
          } else {
            const float cout = s.cout(i, K, s.col);
            CON(L, K) = cout + (cbin - cout) * static_cast<float>(nsout) / static_cast<float>(period);
          }
        }
      }
  }
}

void limit_and_apply(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool store, int diag_option,
                     void (*switch_off)(const AdvectionScratch&)) {
  const int NC = p.NC;
  const RArr2& C = CON;
  const bool masked = p.masked;
  const float delt = p.delt;
  const int fct = p.fctopt;
  const bool team = transport_team();

  // D. No correction through the face between a boundary cell and the interior.
  const ObcSides sides = sides_of(p);
  for (const ObcSide& s : sides)
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const ObcFace f = obc_face(s.side, L);
      for (int K = 1; K <= KC; ++K) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = 0.0f;
    }

  // E. Limiter.
  if (fct != 0) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) {
        const bool set = L >= 2 && L <= LA && (!masked || WETMASK(L));
        w.SMAX(L, K) = set ? std::max(C(L, K), w.CONOLD(L, K)) : 0.0f;
        w.SMIN(L, K) = set ? std::min(C(L, K), w.CONOLD(L, K)) : 0.0f;
      }
    // Bounds from the cell, the layers above and below, and the four
    // neighbours across open faces (a closed face gives 0 to the maximum
    // and 1e6 to the minimum).
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (masked && !WETMASK(L)) continue;
        float cmax, cmin;
        if (KC == 1) {
          cmax = w.SMAX(L, K);
          cmin = w.SMIN(L, K);
        } else {
          const int k0 = K == 1 ? 1 : K - 1;
          const int k1 = K == KC ? KC : K + 1;
          cmax = w.SMAX(L, k0);
          cmin = w.SMIN(L, k0);
          for (int kk = k0 + 1; kk <= k1; ++kk) {
            cmax = std::max(cmax, w.SMAX(L, kk));
            cmin = std::min(cmin, w.SMIN(L, kk));
          }
        }
        const int LN = LNCELL(L), LS = LSCELL(L);
        const float sn = SVB(LN), se = SUB(L + 1), ss = SVB(L), sw = SUB(L);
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
        if (L >= 2 && L <= LA && (!masked || WETMASK(L))) {
          const int LN = LNCELL(L);
          const float g = delt * SCONC(L) * RHP(L);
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
    for (const ObcSide& s : sides)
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
        }
    }
    if (store && IRESAVG == 0 && NC >= 1 && NC <= AFLXU.ubound(3)) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L) {
          AFLXU(L, K, NC) = w.FLUXU(L, K);
          AFLXV(L, K, NC) = w.FLUXV(L, K);
        }
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 0; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L) AFLXW(L, K, NC) = w.FLUXW(L, K);
    }
  }

  // F. Final update.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      const int LN = LNCELL(L);
      w.CHLO(L, K) = C(L, K) * HP(L) +
                     delt * (RCELLAREA(L) * (w.FLUXU(L, K) - w.FLUXU(L + 1, K) + w.FLUXV(L, K) -
                                             w.FLUXV(LN, K)) +
                             DZIC(K) * (w.FLUXW(L, K - 1) - w.FLUXW(L, K)));
    }
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      CON(L, K) = SCONC(L) * w.CHLO(L, K) * RHP(L) + (1.0f - SCONC(L)) * CON(L, K);
    }

  // G. Bound violations to the console.
  if (p.listing && fct == diag_option) {
    io::fwrite(6, "(A,I5)", {"  FCT DIAGNOSTICS AT N = ", N});
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if ((CON(L, K) - w.CMAX(L, K)) * SCONC(L) > 0.0f)
          io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
                 {"  CON = ", CON(L, K), "CMAX = ", w.CMAX(L, K), "I,J,K=", IL(L), JL(L), K});
        if ((w.CMIN(L, K) - CON(L, K)) * SCONC(L) > 0.0f)
          io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
                 {"  CMIN = ", w.CMIN(L, K), "CON = ", CON(L, K), "I,J,K=", IL(L), JL(L), K});
      }
  }
}


}  // namespace tamo::advection
