// Layer and vertical velocities of a pass on sigma layers.
//
// After the free-surface solve: per U and V face an implicit vertical
// diffusion of momentum, written for the velocity jumps across the interior
// interfaces with the bottom stress coupled in, turns the depth-integrated
// flows UHDYE, VHDXE into layer flows UHDY, VHDX and velocities U, V;
// continuity integrated upward gives the vertical velocity W; open-boundary
// faces take the layer structure of their inner neighbour; the pass means
// U2, V2, UHDY2, VHDX2, W2 become the advecting fields of the transport;
// the depth HP is recomputed from their continuity; the Courant maxima grow.
//
// Reads the shear right-hand sides SHRFU, SHRFV that the momentum forcing
// left in the calling thread's first scratch block (and overwrites them
// with the interface jumps), RAVU, RAVV, STBX, STBY, U1, V1, VATU, UATV,
// V1ATU, U1ATV, UHE, VHE, HU, HV, H1U, H1V, H1P, H2P, P, QSUM, QSUME, EVAPQ,
// INFILQ, CORCUR and the link flows of the sub-grid channels.
#include <algorithm>
#include <cmath>
#include <string>

#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

void courant_report(int istl);

namespace {

// One family of faces (U or V) as the shear solve sees it.
struct FaceSet {
  RArr1 &h, &rh, &h1, &stb, &fric, &he, &hdye, &width, &rwidth, &sw;
  RArr2 &ravinv, &vel, &vel1, &hdy;
  RArr1 &cross, &cross1;
  ScratchSlabs sh, unit, cu;
};

// Bottom friction factor of the faces (m/s): the drag coefficient times the
// bottom speed (the geometric mean of the previous and the current level in
// a two-level pass), plus the viscous part AVBKGK / depth.
void friction(FaceSet& f, int istl) {
  const float avbot = AVBKGK;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int l = 2; l <= LA; ++l) {
    const float q1 = std::sqrt(f.vel1(l, 1) * f.vel1(l, 1) + f.cross1(l) * f.cross1(l));
    if (istl == 3) {
      f.fric(l) = avbot / f.h1(l) + f.stb(l) * q1;
    } else {
      const float q0 = std::sqrt(f.vel(l, 1) * f.vel(l, 1) + f.cross(l) * f.cross(l));
      float fr = f.stb(l) * std::sqrt(q1 * q0);
      if (avbot >= 1.0e-5f) fr += avbot / std::sqrt(f.h1(l) * f.h(l));
      f.fric(l) = fr;
    }
  }
}

// Tridiagonal solve of the interface shear equations of every face for the
// forcing and for a unit forcing of the bottom equation, the bottom-stress
// closure THETA that combines them, the layer flows rebuilt from the top
// down and shifted so that they sum to the face's depth-integrated flow,
// and the layer velocities.
void shear_solve(FaceSet& f, float delti) {
  const int ks = KS, kc = KC;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int l = 2; l <= LA; ++l) {
    const float h = f.h(l);
    const float fr = f.fric(l);
    // Interface 1 carries the bottom stress of the depth-averaged velocity.
    float beta = 1.0f / (1.0f + delti * CDZPR(1) * h * f.ravinv(l, 1));
    f.unit(l, 1) = beta;
    f.cu(l, 1) = CDZFL(1) * beta;
    f.sh(l, 1) = (f.sh(l, 1) - fr * CDZFU(1) * f.he(l) * f.rh(l)) * beta;
    for (int k = 2; k <= ks; ++k) {
      beta = 1.0f / (1.0f + delti * CDZPR(k) * h * f.ravinv(l, k) - CDZFU(k) * f.cu(l, k - 1));
      f.cu(l, k) = CDZFL(k) * beta;
      f.sh(l, k) = (f.sh(l, k) - CDZFU(k) * f.sh(l, k - 1)) * beta;
      f.unit(l, k) = -CDZFU(k) * f.unit(l, k - 1) * beta;
    }
    for (int k = ks - 1; k >= 1; --k) {
      f.sh(l, k) -= f.cu(l, k) * f.sh(l, k + 1);
      f.unit(l, k) -= f.cu(l, k) * f.unit(l, k + 1);
    }
    float num = 0.0f, den = 1.0f;
    for (int k = 1; k <= ks; ++k) {
      const float s = fr * CDZZM(k) * f.ravinv(l, k);
      num += s * f.sh(l, k);
      den += s * f.unit(l, k);
    }
    const float theta = num / den;
    // Interface jumps: face depth times (velocity above - velocity below).
    float top = f.he(l);
    for (int k = 1; k <= ks; ++k) {
      f.sh(l, k) = h * DZG(k) * f.ravinv(l, k) * (f.sh(l, k) - theta * f.unit(l, k));
      top += Z(k) * f.sh(l, k);
    }
    const float sw = f.sw(l);
    f.hdy(l, kc) = top * sw;
    for (int k = ks; k >= 1; --k) f.hdy(l, k) = f.hdy(l, k + 1) - f.sh(l, k) * sw;
    float sum = 0.0f;
    for (int k = 1; k <= kc; ++k) {
      f.hdy(l, k) *= f.width(l);
      sum += DZC(k) * f.hdy(l, k);
    }
    // Every layer takes the mismatch with the external flow, so the
    // thickness-weighted layer sum equals it.
    const float qerr = sum - f.hdye(l);
    float he = 0.0f;
    for (int k = 1; k <= kc; ++k) {
      f.hdy(l, k) -= qerr;
      f.vel(l, k) = f.hdy(l, k) * f.rh(l) * f.rwidth(l);
      he += DZC(k) * f.hdy(l, k);
    }
    f.he(l) = he * f.rwidth(l);
  }
}

// Vertical velocity from continuity, integrated upward: the sum of the new
// and the old level's W at interface K grows by the layer's net sources and
// both levels' flux divergences in excess of the layer's share of the
// depth-integrated divergence.
void vertical_velocity(int istl) {
  const bool two = istl == 2;
  const RArr2& uo = two ? UHDY1 : UHDY2;
  const RArr2& vo = two ? VHDX1 : VHDX2;
  const RArr1& ueo = two ? UHDY1E : UHDY2E;
  const RArr1& veo = two ? VHDX1E : VHDX2E;
  const RArr2& wo = two ? W1 : W2;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int l = 2; l <= LA; ++l) {
    const int ln = LNCELL(l);
    const float dive = UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l);
    const float diveo = ueo(l + 1) - ueo(l) + veo(ln) - veo(l);
    for (int k = 1; k <= KS; ++k) {
      const float divn = (UHDY(l + 1, k) - UHDY(l, k) + VHDX(ln, k) - VHDX(l, k)) - dive;
      const float divo = (uo(l + 1, k) - uo(l, k) + vo(ln, k) - vo(l, k)) - diveo;
      W(l, k) = SWVEL(l) * (W(l, k - 1) + wo(l, k - 1) - wo(l, k) +
                            RCELLAREA(l) * (2.0f * (QSUM(l, k) - DZC(k) * QSUME(l)) -
                                            DZC(k) * (divn + divo)));
    }
  }
}

// Condition flag of the elevation entry at list position m of a side; a
// position past the elevation list reads as an unused slot (0).
int elevation_flag(const IArr1& flags, int count, int m) {
  return m >= 1 && m <= count && m <= flags.ubound(1) ? flags(m) : 0;
}

// Open-boundary faces take the layer structure of the next face inward,
// shifted to their own depth-integrated flow.
void open_boundary_faces() {
  if (I1DCHAN < 0) return;
  if (I1DCHAN > 0) not_built("CALUVW channel-network boundary faces");
  for (int k = 1; k <= KC; ++k)
    for (int m = 1; m <= NOBS; ++m) {
      if (elevation_flag(IELS, NELS, m) > 1) continue;
      const int ln = LNCELL(LOBS(m));
      if (ln == LC) {
        VHDX(ln, k) = V(ln, k) = 0.0f;
      } else {
        const int lnn = LNCELL(ln);
        VHDX(ln, k) = VHDXE(ln) + VHDX(lnn, k) - VHDXE(lnn);
        V(ln, k) = VHDX(ln, k) / (HV(ln) * DXFACV(ln));
      }
    }
  for (int k = 1; k <= KC; ++k)
    for (int m = 1; m <= NOBW; ++m) {
      if (elevation_flag(IELW, NELW, m) > 1) continue;
      const int le = LOBW(m) + 1;
      if (le == LC) {
        UHDY(le, k) = U(le, k) = 0.0f;
      } else {
        UHDY(le, k) = UHDYE(le) + UHDY(le + 1, k) - UHDYE(le + 1);
        U(le, k) = UHDY(le, k) / (HU(le) * DYFACU(le));
      }
    }
  for (int k = 1; k <= KC; ++k)
    for (int m = 1; m <= NOBE; ++m) {
      if (elevation_flag(IELE, NELE, m) > 1) continue;
      const int l = LOBE(m);
      UHDY(l, k) = UHDY(l - 1, k) - UHDYE(l - 1) + UHDYE(l);
      U(l, k) = UHDY(l, k) / (HU(l) * DYFACU(l));
    }
  for (int k = 1; k <= KC; ++k)
    for (int m = 1; m <= NOBN; ++m) {
      if (elevation_flag(IELN, NELN, m) > 1) continue;
      const int l = LOBN(m);
      const int ls = LSCELL(l);
      VHDX(l, k) = VHDXE(l) + VHDX(ls, k) - VHDXE(ls);
      V(l, k) = VHDX(l, k) / (HV(l) * DXFACV(l));
    }
}

// Depth of the pass from continuity of the advecting flows; open-boundary
// cells take the depth of the solved surface. Sub-grid channel links move
// their weighted flow from the partner to the host.
void depth_update(int istl, float delt, const ScratchSlabs& qu, const ScratchSlabs& qv) {
  const RArr1& hold = istl == 3 ? H2P : H1P;
#pragma omp parallel if (LA > NPARCELLS)
  {
#pragma omp for schedule(static)
    for (int l = 1; l <= LC; ++l) {
      float su = 0.0f, sv = 0.0f;
      for (int k = 1; k <= KC; ++k) {
        su += DZC(k) * UHDY2(l, k);
        sv += DZC(k) * VHDX2(l, k);
      }
      qu(l, 1) = su;
      qv(l, 1) = sv;
    }
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      float net = QSUME(l) + qu(l, 1) - qu(l + 1, 1) + qv(l, 1) - qv(LNCELL(l), 1);
      if (IGWATER > 0) net -= INFILQ(l) + EVAPQ(l);
      HP(l) = PBMASK(l) * (hold(l) + delt * RCELLAREA(l) * net) +
              (1.0f - PBMASK(l)) * (GI * P(l) - BELV(l));
      RHP(l) = 1.0f / HP(l);
    }
  }
  for (int m = 1; m <= NMDCH; ++m) {
    float q = 0.0f;
    int lp = 0;
    if (ICHNTYP(m) == 1) {
      q = MDCHWT * QCHNU(m) + (1.0f - MDCHWT) * QCHNU1(m);
      lp = LCHNU(m);
    } else if (ICHNTYP(m) == 2) {
      q = MDCHWT * QCHNV(m) + (1.0f - MDCHWT) * QCHNV1(m);
      lp = LCHNV(m);
    } else {
      continue;
    }
    const int lh = LCHNH(m);
    HP(lh) += delt * q * RCELLAREA(lh);
    HP(lp) -= delt * q * RCELLAREA(lp);
    RHP(lh) = 1.0f / HP(lh);
    RHP(lp) = 1.0f / HP(lp);
  }
}

}  // namespace

void CALUVW(int ISTL, int I2TLFLG) {
  float delt = IDTDYN != 0 ? DTDYN : (ISTL == 2 ? DT : DT2);
  if (IMOMOPT == 3 || IMOMOPT == 4) delt *= 0.5f;
  const float delti = 1.0f / delt;
  const int nl = std::max(NLAYM, 1);

  // The shear right-hand sides are in the main thread's first block; the
  // unit responses share it, the elimination factors take block 2.
  ThreadScratch& ts = thread_scratch();
  FaceSet fu{HU,   RHU,   H1U,   STBX,  FRICU, UHE, UHDYE, DYFACU, RDYFACU, SUB, RAVU, U, U1, UHDY,
             VATU, V1ATU, {&ts.TPSCR1, shear_u_base()}, {&ts.TPSCR1, 2 * nl}, {&ts.TPSCR2, 0}};
  FaceSet fv{HV,   RHV,   H1V,   STBY,  FRICV, VHE, VHDXE, DXFACV, RDXFACV, SVB, RAVV, V, V1, VHDX,
             UATV, U1ATV, {&ts.TPSCR1, shear_v_base()}, {&ts.TPSCR1, 3 * nl}, {&ts.TPSCR2, nl}};

  if (KC > 1) {
    friction(fu, ISTL);
    friction(fv, ISTL);
    shear_solve(fu, delti);
    shear_solve(fv, delti);
    if (ISTL == 2 || ISTL == 3) vertical_velocity(ISTL);
  }

  open_boundary_faces();

  // Advecting fields: the mean of the pass's two levels.
  const bool two = ISTL == 2;
#pragma omp parallel if (LA > NPARCELLS)
  for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      UHDY2(l, k) = 0.5f * (UHDY(l, k) + (two ? UHDY1(l, k) : UHDY2(l, k)));
      VHDX2(l, k) = 0.5f * (VHDX(l, k) + (two ? VHDX1(l, k) : VHDX2(l, k)));
      U2(l, k) = 0.5f * (U(l, k) + (two ? U1(l, k) : U2(l, k)));
      V2(l, k) = 0.5f * (V(l, k) + (two ? V1(l, k) : V2(l, k)));
      W2(l, k) = 0.5f * (W(l, k) + (two ? W1(l, k) : W2(l, k)));
    }
  }

  if (KC > 1) depth_update(ISTL, delt, {&ts.TPSCR4, 0}, {&ts.TPSCR4, 1});

  // Running maxima of the Courant numbers of the faces, the interfaces and
  // the Coriolis-curvature frequency.
#pragma omp parallel if (LA > NPARCELLS)
  for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      CFLU(l, k) = std::max(CFLU(l, k), delt * std::fabs(U(l, k) * RDXFACU(l)));
      CFLV(l, k) = std::max(CFLV(l, k), delt * std::fabs(V(l, k) * RDYFACV(l)));
      CFLW(l, k) = std::max(CFLW(l, k), delt * std::fabs(W(l, k) * RHP(l) * DZIG(k)));
      CFLC(l, k) = std::max(CFLC(l, k), delt * std::fabs(CORCUR(l, k) * RCELLAREA(l) * RHP(l)));
    }
  }

  if (KC > 1 && INONHYD > 0) not_built("CALPNHS");
  if (ICFLOUT > 0) courant_report(ISTL);
}

}  // namespace tamo
