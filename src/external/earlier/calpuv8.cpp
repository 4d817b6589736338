// CALPUV8: the explicit external step of the earlier generation with its
// own first-order upwind momentum advection and wet/dry resolve passes
// (see README.md of this folder).
//
// Reads the clock (N, DT, WTL1, WTL2, RAMPFAC), the controls (IWETDRY,
// HDRYTH, IALTPUV2 as the resolve limit, INEGDCHK, IDIVEX), the geometry
// (CELLAREA, RCELLAREA, PBMASK, SUBINI, SVBINI, HWFACU, HWFACV, GCONDU,
// GCONDV, RDXFACU, RDYFACV, RDYFACU, RDXFACV, DYFACU, DXFACV, AREAU, AREAV,
// HSTATU, HSTATV, BELV, DZC), the forcing (TAUSX1, TAUSY1, BSTRX, BSTRY,
// CORFUE, CORFVE, QSUME, QSUM, the open-boundary tables). Writes the levels
// of flows, depths and P, HPPASS, HUSOLV, HVSOLV, SWU1, SWV1, the face
// switches, FBUOYU, FBUOYV, FUHDYE, FVHDXE, EXFUE, EXFVE (its advective
// terms), FP (the boundary potentials), CELLW (the limited sources), the
// calling thread's TPSCR2 and "DRYWET.LOG".
#include <algorithm>
#include <cmath>
#include <string>

#include "external/earlier/earlier.hpp"
#include "external/earlier/scaled.hpp"
#include "external/earlier/stages.hpp"
#include "external/eqdump.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/work.hpp"

namespace tamo {

using namespace earlier_detail;
using namespace external_detail;

namespace {

// The four flux arrays of the call in the calling thread's TPSCR2: every
// other slab (1, 3, 5, 7) of a block that holds seven, slabs 1 to 4 of the
// smaller block of a one-layer grid.
struct Fluxes {
  float *fxu, *fxv, *fyu, *fyv;  // element 1 = cell 1
};
Fluxes flux_slabs() {
  RArr2& b = thread_scratch().TPSCR2;
  const int step = b.extent(2) >= 7 ? 2 : 1;
  return {b.ptr(1, 1), b.ptr(1, 1 + step), b.ptr(1, 1 + 2 * step), b.ptr(1, 1 + 3 * step)};
}

// Withdrawal limit at HDRYTH over the pass into CELLW, and the provisional
// depth with the first half of the source.
void limited_sources(const ScaledPass& p) {
  const int la = LA;
  const float hd = HDRYTH, dt = p.dtpass, h = p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float q = QSUME(L);
    float ql = q;
    if (q < 0.0f) ql = H1P(L) <= hd ? 0.0f : std::max(q, -(H1P(L) - hd) * CELLAREA(L) / dt);
    CELLW(L) = ql;
    HPPASS(L) = H1P(L) + h * PBMASK(L) * RCELLAREA(L) * ql;
  }
}

// The flow term of the provisional depth: upwind depths on the face
// velocities of the entry flows (IWETDRY 9, 10) or the entry flows
// themselves (11, 12), the mean of the two levels on a two-level pass.
void provisional_continuity(const ScaledPass& p, const Fluxes& f) {
  const int la = LA, lc = LC, wd = IWETDRY;
  const bool upwind = wd == 9 || wd == 10, flux = wd == 11 || wd == 12;
  if (!upwind && !flux) return;
  const bool two = p.istl == 2;
  for (int L = 1; L <= lc; ++L) {
    UHDY2E(L) = VHDX2E(L) = 0.0f;
    if (upwind) f.fxu[L - 1] = f.fyu[L - 1] = f.fyv[L - 1] = 0.0f;
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    if (upwind) {
      UHDY2E(L) = two ? 0.5f * (UHDY1E(L) * RH1U(L) + UHDYE(L) * RHU(L)) : UHDYE(L) * RHU(L);
      VHDX2E(L) = two ? 0.5f * (VHDX1E(L) * RH1V(L) + VHDXE(L) * RHV(L)) : VHDXE(L) * RHV(L);
    } else {
      UHDY2E(L) = two ? 0.5f * (UHDYE(L) + UHDY1E(L)) : UHDYE(L);
      VHDX2E(L) = two ? 0.5f * (VHDXE(L) + VHDX1E(L)) : VHDXE(L);
    }
  }
  const float* qu = UHDY2E.ptr(1);
  const float* qv = VHDX2E.ptr(1);
  if (upwind) {
    float *fx = f.fxu, *fy = f.fyu;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      const float u = UHDY2E(L), v = VHDX2E(L);
      fx[L - 1] = std::max(u, 0.0f) * HPPASS(L - 1) + std::min(u, 0.0f) * HPPASS(L);
      fy[L - 1] = std::max(v, 0.0f) * HPPASS(LSCELL(L)) + std::min(v, 0.0f) * HPPASS(L);
    }
    qu = fx;
    qv = fy;
  }
  const float dt = p.dtpass;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L)
    HPPASS(L) += dt * PBMASK(L) * RCELLAREA(L) *
                 (qu[L - 1] - qu[L] + qv[L - 1] - qv[LNCELL(L) - 1]);
}

// Second half of the source where it leaves a positive depth, else the
// source halved; FP cleared.
void second_half_sources(const ScaledPass& p) {
  const int la = LA;
  const float h = p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float d = HPPASS(L) + h * PBMASK(L) * RCELLAREA(L) * CELLW(L);
    if (d > 0.0f)
      HPPASS(L) = d;
    else
      CELLW(L) *= 0.5f;
    FP(L) = 0.0f;
  }
}

// Boundary potentials into FP: the prescribed level, or on a radiating
// slot the outgoing characteristic through the inward face with the flows
// the previous pass left, (4 PB + s 2 sqrt(G/h) q)/(1 + C), C = tau
// sqrt(G h) dx_inv.
void boundary_values(const ScaledPass& p) {
  for_each_slot(true, [&](const BoundarySlot& b) {
    float v = b.pob;
    if (b.radiating) {
      const float hf = b.hstat();
      const float C = p.dtpass * std::sqrt(G * hf) * b.dxinv();
      v = (4.0f * b.pob + b.s * 2.0f * std::sqrt(G / hf) * b.flow() * b.winv()) / (1.0f + C);
    }
    FP(b.L) = v;
  });
}

// Boundary depths, the withheld sources taken from the layers, face depths
// of the pass.
void boundary_depths_and_sources() {
  const int la = LA, kc = KC;
  const float gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float pb = PBMASK(L);
    HPPASS(L) = pb * HPPASS(L) + (1.0f - pb) * (gi * FP(L) - BELV(L));
    const float d = QSUME(L) - CELLW(L);
    for (int K = 1; K <= kc; ++K) QSUM(L, K) -= d * DZC(K);
    QSUME(L) = CELLW(L);
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HUSOLV(L) = 0.5f * (HPPASS(L - 1) + HPPASS(L));
    HVSOLV(L) = 0.5f * (HPPASS(LSCELL(L)) + HPPASS(L));
  }
}

// The forcing of a face per unit width over half the pass: stresses,
// Coriolis and baroclinic force.
inline float forcing_u(int L) {
  return RDXFACU(L) * ((TAUSX1(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) + FBUOYU(L));
}
inline float forcing_v(int L) {
  return RDYFACV(L) * ((TAUSY1(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) + FBUOYV(L));
}

// Old-level half of the new flows, turned into face velocities in FUHDYE,
// FVHDXE.
void old_level_flows(const ScaledPass& p) {
  const int la = LA;
  const float h = p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float fu = UHDY1E(L) + h * SUB(L) * (forcing_u(L) - GCONDU(L) * H1U(L) * (P1(L) - P1(L - 1)));
    const float fv =
        VHDX1E(L) + h * SVB(L) * (forcing_v(L) - GCONDV(L) * H1V(L) * (P1(L) - P1(LSCELL(L))));
    FUHDYE(L) = fu * RDYFACU(L) * RH1U(L);
    FVHDXE(L) = fv * RDXFACV(L) * RH1V(L);
  }
}

// First-order upwind advection of depth-averaged momentum: the fluxes of
// U momentum at the cell centre (FXU) and the south-west corner (FYU), of
// V momentum at the corner (FXV) and the centre (FYV), on the mean
// transports of the entry levels; their differences into EXFUE, EXFVE,
// taken from the flows over the whole pass.
void momentum_advection(const ScaledPass& p, const Fluxes& f) {
  const int la = LA, lc = LC;
  const bool two = p.istl == 2;
  for (int L = 1; L <= lc; ++L) {
    f.fxu[L - 1] = f.fxv[L - 1] = f.fyu[L - 1] = f.fyv[L - 1] = 0.0f;
    UHDY2E(L) = VHDX2E(L) = EXFUE(L) = EXFVE(L) = 0.0f;
  }
  if (two) {
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      UHDY2E(L) = UHDYE(L) + UHDY1E(L);
      VHDX2E(L) = VHDXE(L) + VHDX1E(L);
    }
  }
  const RArr1& tu = two ? UHDY2E : UHDYE;
  const RArr1& tv = two ? VHDX2E : VHDXE;
  const float w = two ? 0.25f : 0.5f;
  const RArr1& u = FUHDYE;
  const RArr1& v = FVHDXE;
  // The fluxes of cell L at element L - 1 of their slabs.
  float *fxu = f.fxu, *fxv = f.fxv, *fyu = f.fyu, *fyv = f.fyv;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L), LN = LNCELL(L);
    float t = w * (tu(L) + tu(L + 1));
    fxu[L - 1] = std::max(t, 0.0f) * u(L) + std::min(t, 0.0f) * u(L + 1);
    t = w * (tv(L) + tv(L - 1));
    fyu[L - 1] = std::max(t, 0.0f) * u(LS) + std::min(t, 0.0f) * u(L);
    t = w * (tu(LS) + tu(L));
    fxv[L - 1] = std::max(t, 0.0f) * v(L - 1) + std::min(t, 0.0f) * v(L);
    t = w * (tv(LN) + tv(L));
    fyv[L - 1] = std::max(t, 0.0f) * v(L) + std::min(t, 0.0f) * v(LN);
  }
  const float c = p.dtpass * RAMPFAC;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L), LN = LNCELL(L);
    EXFUE(L) = fxu[L - 1] - fxu[L - 2] + fyu[LN - 1] - fyu[L - 1];
    EXFVE(L) = fxv[L] - fxv[L - 1] + fyv[L - 1] - fyv[LS - 1];
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    FUHDYE(L) = DYFACU(L) * H1U(L) * FUHDYE(L) - c * SUB(L) * RDXFACU(L) * EXFUE(L);
    FVHDXE(L) = DXFACV(L) * H1V(L) * FVHDXE(L) - c * SVB(L) * RDYFACV(L) * EXFVE(L);
  }
}

// The level shift of the three-level pass (no groundwater levels), or on a
// two-level pass the mean of the entry flows left in UHDY2E, VHDX2E.
void shift_or_average(const ScaledPass& p) {
  const int la = LA;
  const bool three = p.istl == 3;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    if (!three) {
      UHDY2E(L) *= 0.5f;
      VHDX2E(L) *= 0.5f;
      continue;
    }
    H2P(L) = H1P(L);
    VHDX2E(L) = VHDX1E(L);
    UHDY2E(L) = UHDY1E(L);
    VHDX1E(L) = VHDXE(L);
    UHDY1E(L) = UHDYE(L);
    U1ATV(L) = UATV(L);
    V1ATU(L) = VATU(L);
    P1(L) = P(L);
    H1U(L) = HU(L);
    H1V(L) = HV(L);
    RH1U(L) = RHU(L);
    RH1V(L) = RHV(L);
    H1P(L) = HP(L);
  }
}

// Switches at entry kept, switches and baroclinic factors reopened; the
// provisional surface of the pass.
void reopen_faces() {
  const int la = LA;
  const float g = G;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    SWU1(L) = SUB(L);
    SWV1(L) = SVB(L);
    SUB(L) = SUBINI(L);
    SVB(L) = SVBINI(L);
    HWFACU1(L) = HWFACU(L);
    HWFACV1(L) = HWFACV(L);
    P(L) = g * (HPPASS(L) + BELV(L));
  }
}

// New flows: the old-level half plus the new-level half of the forcing
// (weighted by the entry switches) and of the surface gradient.
void new_flows(const ScaledPass& p) {
  const int la = LA;
  const float h = p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    UHDYE(L) = SUB(L) * (FUHDYE(L) + h * (SWU1(L) * forcing_u(L) -
                                          GCONDU(L) * HUSOLV(L) * (P(L) - P(L - 1))));
    VHDXE(L) = SVB(L) * (FVHDXE(L) + h * (SWV1(L) * forcing_v(L) -
                                          GCONDV(L) * HVSOLV(L) * (P(L) - P(LSCELL(L)))));
  }
}

// Half the divergence of the new and old flows of cell L (m3/s).
inline float half_divergence(int L, const RArr1& uo, const RArr1& vo) {
  const int LN = LNCELL(L);
  return 0.5f * ((UHDYE(L + 1) + uo(L + 1)) - (UHDYE(L) + uo(L)) + (VHDXE(LN) + vo(LN)) -
                 (VHDXE(L) + vo(L)));
}

// Depths by continuity from the old level (open-boundary cells keep their
// boundary depth); then each cell of no positive depth logged and its four
// faces closed. True when one was closed.
bool continuity_and_closures(const ScaledPass& p) {
  const int la = LA;
  const bool three = p.istl == 3;
  const RArr1& ho = three ? H2P : H1P;
  const RArr1& uo = three ? UHDY2E : UHDY1E;
  const RArr1& vo = three ? VHDX2E : VHDX1E;
  const float dt = p.dtpass;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float pb = PBMASK(L);
    HP(L) = pb * (ho(L) + dt * RCELLAREA(L) * (QSUME(L) - half_divergence(L, uo, vo))) +
            (1.0f - pb) * HPPASS(L);
  }
  open_dump("DRYWET.LOG", false);
  io::Unit& log = io::get(kDumpUnit);
  bool closed = false;
  for (int L = 2; L <= la; ++L) {
    if (HP(L) > 0.0f) continue;
    const std::string line =
        io::fstring("('  RESOLVE NEG,  N,I,J =',I10,2I6,' HP,H1P,H2P =',3(2X,E12.4))",
                    {N, IL(L), JL(L), HP(L), H1P(L), H2P(L)});
    log.write_line(line);
    console_line(line);
    const int LN = LNCELL(L);
    SUB(L) = SVB(L) = SUB(L + 1) = SVB(LN) = 0.0f;
    HWFACU1(L) = HWFACV1(L) = HWFACU1(L + 1) = HWFACV1(LN) = 0.0f;
    closed = true;
  }
  io::close(kDumpUnit);
  return closed;
}

void divergence_lines_8(const ScaledPass& p) {
  const bool three = p.istl == 3;
  const RArr1& ho = three ? H2P : H1P;
  const RArr1& uo = three ? UHDY2E : UHDY1E;
  const RArr1& vo = three ? VHDX2E : VHDX1E;
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L)
    x.add(PBMASK(L) * (CELLAREA(L) * (HP(L) - ho(L)) / p.dtpass - QSUME(L) +
                       half_divergence(L, uo, vo)),
          L);
  x.lines("E12.4");
}

}  // namespace

void CALPUV8(int ISTL) {
  const ScaledPass p = scaled_pass(ISTL);
  const Fluxes f = flux_slabs();
  limited_sources(p);
  provisional_continuity(p, f);
  second_half_sources(p);
  boundary_values(p);
  boundary_depths_and_sources();
  baroclinic_forcing(true, false);
  old_level_flows(p);
  momentum_advection(p, f);
  shift_or_average(p);
  reopen_faces();
  // Limit of the resolve passes NRESMAX (card 3 item 9).
  const int nresmax = IALTPUV2;
  for (int pass = 1;; ++pass) {
    new_flows(p);
    if (IWETDRY == 9 || IWETDRY == 11) {
      for (int L = 2; L <= LA; ++L) HP(L) = HPPASS(L);
      break;
    }
    if (!continuity_and_closures(p)) break;
    if (pass - 1 > nresmax) {
      const std::string line = " CALPUV8: WET/DRY RESOLVE PASSES EXCEED " + std::to_string(nresmax) +
                               " AT N = " + std::to_string(N);
      report_line(line);
      stop_run(1, line);
    }
  }
  face_depths_and_reciprocals(false);
  if (INEGDCHK == 1) negative_depth_blocks();
  if (IDIVEX == 1) divergence_lines_8(p);
}

}  // namespace tamo
