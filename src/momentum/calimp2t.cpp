// Half-implicit momentum forcing of a two-level pass on sigma layers.
//
// Advances a provisional layer transport per unit face width (m2/s) of
// every face and layer over one step dt: the vertical mixing stress, the
// surface slope, the first-order upwind advection and the Coriolis-curvature
// force with half weight (d = dt/2, the other half left to the implicit
// solves), the baroclinic pressure gradient with full weight, and the wave
// forcing in two halves (the second after the face switches). The bed and
// surface stresses enter the depth integral over the whole step, so the
// free-surface solve takes no bed friction of its own in these passes.
//
//   Hx(K) = UHDY(K)/DY + d DZIC(K) (Tx(K) - Tx(K-1))        Tx(0) = BSTRX,
//           - d HU/DX (P(L) - P(L-1)) - dt (baroclinic)      Tx(KC) = TAUSX
//           - d RAMPFAC/AREAU EXFU + d/AREAU CORFU (+ waves)
//   EXFUE  = sum DY DZC(K) Hx(K) + d DY (TAUSX - BSTRX)     (m3/s)
//   SHRFU(K) = CDZHM(K) (2 (Hx(K+1) - Hx(K))/dt + BCFU(K)/AREAU)
//
// Reads U, V, UHDY, VHDX, W, HP, HU, HV, H1U, H1V, P, BELV, BUOY, RAVU,
// RAVV, TAUSX, TAUSY, BSTRX, BSTRY, WVFX, WVFY (wave option 2 and above),
// RAMPFAC, GBUOYNOW; writes EXFUE, EXFVE (the provisional face transports),
// CORFUE = CORFVE = 0, CORCUR, CORFU, CORFV, EXFU, EXFV (the advective
// divergence alone), BCFU, BCFV and the shear right-hand sides SHRFU, SHRFV
// in the calling thread's first scratch block.
#include <algorithm>
#include <cmath>

#include "forcing/forcing.hpp"
#include "momentum/momentum.hpp"
#include "momentum/kernels.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/drivers.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

using namespace momentum_detail;

}  // namespace

void CALIMP2T() {
  const float dt = IDTDYN != 0 ? DTDYN : DT;
  const float d = 0.5f * dt;
  const float dadv = d * RAMPFAC;
  const float dti2 = 2.0f / dt;
  const float gb = GBUOYNOW;
  const int nl = std::max(NLAYM, 1);
  const int ni = nl + 1;
  const int kc = KC, ks = KC - 1;  // interior interfaces (none in one layer)
  const bool waves = IWAVEOPT >= 2;
  const float wr = waves ? wave_ramp() * d : 0.0f;

  // Work fields: provisional transports and interface stresses in block 4,
  // the baroclinic integrals behind the shear right-hand sides in block 1,
  // horizontal upwind fluxes in block 2, vertical ones (interfaces 0..KC)
  // in block 3. Threads share the main thread's blocks.
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs hx{&ts.TPSCR4, 0}, hy{&ts.TPSCR4, nl}, tx{&ts.TPSCR4, 2 * nl},
      ty{&ts.TPSCR4, 3 * nl};
  const ScratchSlabs q3{&ts.TPSCR1, 2 * nl}, q4{&ts.TPSCR1, 3 * nl};
  const ScratchSlabs shu{&ts.TPSCR1, shear_u_base()}, shv{&ts.TPSCR1, shear_v_base()};
  const ScratchSlabs fuu{&ts.TPSCR2, 0}, fvu{&ts.TPSCR2, nl}, fuv{&ts.TPSCR2, 2 * nl},
      fvv{&ts.TPSCR2, 3 * nl};
  const ScratchSlabs fwu{&ts.TPSCR3, 1}, fwv{&ts.TPSCR3, 1 + ni};

  // The dummy cells carry no flux, no transport and no pressure integral;
  // the bed and the surface carry no vertical flux.
  for (int l : {1, LC}) {
    for (int k = 1; k <= kc; ++k) {
      fuu(l, k) = fvu(l, k) = fuv(l, k) = fvv(l, k) = 0.0f;
      hx(l, k) = hy(l, k) = tx(l, k) = ty(l, k) = q3(l, k) = q4(l, k) = 0.0f;
      CORCUR(l, k) = CORFU(l, k) = CORFV(l, k) = EXFU(l, k) = EXFV(l, k) = 0.0f;
    }
    for (int k = 0; k <= kc; ++k) fwu(l, k) = fwv(l, k) = 0.0f;
    for (int k = 1; k <= ks; ++k) shu(l, k) = shv(l, k) = 0.0f;
    CORFUE(l) = CORFVE(l) = EXFUE(l) = EXFVE(l) = 0.0f;
  }

  if (kc >= 2) baroclinic_forcing();

  // Sweep 1: interface stresses, pressure integrals of the buoyancy from the
  // surface to each layer centre, upwind momentum fluxes and the
  // Coriolis-curvature coefficient; inputs only, so no neighbour is needed.
  sweep_blocks([&](int l0, int n) {
    const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
    ConstRun tsx = TAUSX.ptr(l0), tsy = TAUSY.ptr(l0), ca = CELLAREA.ptr(l0), hp = HP.ptr(l0);
    ConstRun cor = CORIOLIS.ptr(l0), dxdj = DXDJ.ptr(l0), dydi = DYDI.ptr(l0), sfc = SFULLC.ptr(l0);
    for (int k = 1; k <= kc; ++k) {
      Run sx = tx.ptr(l0, k), sy = ty.ptr(l0, k);
      ConstRun u = U.ptr(l0, k), v = V.ptr(l0, k);
      if (k == kc) {
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          sx[i] = tsx[i];
          sy[i] = tsy[i];
        }
      } else {
        ConstRun u1 = U.ptr(l0, k + 1), v1 = V.ptr(l0, k + 1), rau = RAVU.ptr(l0, k), rav = RAVV.ptr(l0, k);
        const float dzg = DZIG(k);
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          sx[i] = (u1[i] - u[i]) * dzg / rau[i];
          sy[i] = (v1[i] - v[i]) * dzg / rav[i];
        }
      }
      ConstRun qu = UHDY.ptr(l0, k), qv = VHDX.ptr(l0, k);
      Run xuu = fuu.ptr(l0, k), xvu = fvu.ptr(l0, k), xuv = fuv.ptr(l0, k), xvv = fvv.ptr(l0, k);
      Run cc = CORCUR.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int dn = lnc[i] - l0, ds = lsc[i] - l0;  // neighbours from the block's first cell
        xuu[i] = upwind(0.5f * sfc[i] * (qu[i] + qu[i + 1]), u[i], u[i + 1]);
        xvu[i] = upwind(0.5f * (qv[i] + qv[i - 1]), u[ds], u[i]);
        xuv[i] = upwind(0.5f * (qu[i] + qu[ds]), v[i - 1], v[i]);
        xvv[i] = upwind(0.5f * sfc[i] * (qv[i] + qv[dn]), v[i], v[dn]);
        cc[i] = hp[i] * (cor[i] * ca[i] +
                         0.5f * RAMPFAC * ((v[dn] + v[i]) * dxdj[i] - (u[i] + u[i + 1]) * dydi[i]));
      }
    }
    for (int k = 1; k <= ks; ++k) {
      ConstRun w = W.ptr(l0, k), u0 = U.ptr(l0, k), u1 = U.ptr(l0, k + 1), v0 = V.ptr(l0, k),
               v1 = V.ptr(l0, k + 1);
      Run xu = fwu.ptr(l0, k), xv = fwv.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int ds = lsc[i] - l0;
        xu[i] = upwind(0.5f * (w[i] * ca[i] + w[i - 1] * ca[i - 1]), u0[i], u1[i]);
        xv[i] = upwind(0.5f * (w[i] * ca[i] + w[ds] * ca[ds]), v0[i], v1[i]);
      }
    }
    for (int i = 0; i < n; ++i) fwu(l0 + i, 0) = fwv(l0 + i, 0) = fwu(l0 + i, kc) = fwv(l0 + i, kc) = 0.0f;
    // Buoyancy integral from the surface down to each layer centre, and the
    // same plus the layer-centre height times the buoyancy.
    float acc[kCellBlock];
    for (int i = 0; i < n; ++i) acc[i] = 0.0f;
    for (int k = kc; k >= 1; --k) {
      ConstRun b = BUOY.ptr(l0, k);
      Run a3 = q3.ptr(l0, k), a4 = q4.ptr(l0, k);
      const float dz = DZC(k), zz = ZZ(k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        acc[i] += b[i] * dz;
        const float c = acc[i] - 0.5f * dz * b[i];
        a3[i] = gb * c;
        a4[i] = gb * (c + b[i] * zz);
      }
    }
  });

  // Sweep 2: the provisional transports layer by layer with their depth
  // sums, then the shear right-hand sides of the interior interfaces.
  sweep_blocks([&](int l0, int n) {
    const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0), *lnw = LNWCELL.ptr(l0), *lse = LSECELL.ptr(l0);
    ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0), s1u = SMOMU1.ptr(l0), s1v = SMOMV1.ptr(l0);
    ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0), rau = RAREAU.ptr(l0), rav = RAREAV.ptr(l0);
    ConstRun rdyu = RDYFACU.ptr(l0), rdxv = RDXFACV.ptr(l0), rdxu = RDXFACU.ptr(l0), rdyv = RDYFACV.ptr(l0);
    ConstRun hu = HU.ptr(l0), hv = HV.ptr(l0), h1u = H1U.ptr(l0), h1v = H1V.ptr(l0), hp = HP.ptr(l0);
    ConstRun p = P.ptr(l0), belv = BELV.ptr(l0), hwu = HWFACU.ptr(l0), hwv = HWFACV.ptr(l0);
    ConstRun bsx = BSTRX.ptr(l0), bsy = BSTRY.ptr(l0);
    float csx[kCellBlock], csy[kCellBlock], cbx[kCellBlock], cby[kCellBlock];
    float sumx[kCellBlock], sumy[kCellBlock];
    for (int i = 0; i < n; ++i) {
      const int ds = lsc[i] - l0;
      csx[i] = d * sub[i] * hu[i] * rdxu[i] * (p[i] - p[i - 1]);
      csy[i] = d * svb[i] * hv[i] * rdyv[i] * (p[i] - p[ds]);
      cbx[i] = dt * sub[i] * h1u[i] * rau[i] * hwu[i];
      cby[i] = dt * svb[i] * h1v[i] * rav[i] * hwv[i];
      sumx[i] = sumy[i] = 0.0f;
    }
    for (int k = 1; k <= kc; ++k) {
      ConstRun qu = UHDY.ptr(l0, k), qv = VHDX.ptr(l0, k), u = U.ptr(l0, k), v = V.ptr(l0, k);
      ConstRun sx = tx.ptr(l0, k), sy = ty.ptr(l0, k);
      ConstRun bx = k == 1 ? bsx : tx.ptr(l0, k - 1), by = k == 1 ? bsy : ty.ptr(l0, k - 1);
      ConstRun b = BUOY.ptr(l0, k), a3 = q3.ptr(l0, k), a4 = q4.ptr(l0, k), cc = CORCUR.ptr(l0, k);
      ConstRun xuu = fuu.ptr(l0, k), xvu = fvu.ptr(l0, k), xuv = fuv.ptr(l0, k), xvv = fvv.ptr(l0, k);
      ConstRun wu0 = fwu.ptr(l0, k - 1), wu1 = fwu.ptr(l0, k), wv0 = fwv.ptr(l0, k - 1), wv1 = fwv.ptr(l0, k);
      Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k), cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k);
      Run tu = hx.ptr(l0, k), tv = hy.ptr(l0, k);
      const float dmix = d * DZIC(k), dzi = DZIC(k), dz = DZC(k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int dn = lnc[i] - l0, ds = lsc[i] - l0;
        float x = qu[i] * rdyu[i] + dmix * (sx[i] - bx[i]);
        float y = qv[i] * rdxv[i] + dmix * (sy[i] - by[i]);
        x *= sub[i];
        y *= svb[i];
        x -= csx[i];
        y -= csy[i];
        x -= cbx[i] * (0.5f * (gb * (b[i] + b[i - 1]) * (belv[i] - belv[i - 1]) +
                               (a4[i] + a4[i - 1]) * (hp[i] - hp[i - 1])) +
                       (a3[i] - a3[i - 1]) * h1u[i]);
        y -= cby[i] * (0.5f * (gb * (b[i] + b[ds]) * (belv[i] - belv[ds]) +
                               (a4[i] + a4[ds]) * (hp[i] - hp[ds])) +
                       (a3[i] - a3[ds]) * h1v[i]);
        const float ax = xuu[i] - xuu[i - 1] + xvu[dn] - xvu[i] + (wu1[i] - wu0[i]) * dzi;
        const float ay = xuv[i + 1] - xuv[i] + xvv[i] - xvv[ds] + (wv1[i] - wv0[i]) * dzi;
        eu[i] = ax;
        ev[i] = ay;
        x -= sub[i] * dadv * rau[i] * s2u[i] * ax;
        y -= svb[i] * dadv * rav[i] * s2v[i] * ay;
        const float fx = 0.25f * s1u[i] * (cc[i] * (v[dn] + v[i]) + cc[i - 1] * (v[i - 1] + v[lnw[i] - l0]));
        const float fy = 0.25f * s1v[i] * (cc[i] * (u[i] + u[i + 1]) + cc[ds] * (u[ds] + u[lse[i] - l0]));
        cfu[i] = fx;
        cfv[i] = fy;
        x += sub[i] * d * rau[i] * fx;
        y -= svb[i] * d * rav[i] * fy;
        tu[i] = x;
        tv[i] = y;
        sumx[i] += dz * x;
        sumy[i] += dz * y;
      }
      if (waves) {
        // The two wave halves: the first is switched off at a closed face,
        // the second comes after the face switches and is not.
        ConstRun wx = WVFX.ptr(l0, k), wy = WVFY.ptr(l0, k);
        for (int i = 0; i < n; ++i) {
          const float ox = rau[i] * wr * s2u[i] * wx[i], oy = rav[i] * wr * s2v[i] * wy[i];
          tu[i] += (1.0f + sub[i]) * ox;
          tv[i] += (1.0f + svb[i]) * oy;
          sumx[i] += dz * (1.0f + sub[i]) * ox;
          sumy[i] += dz * (1.0f + svb[i]) * oy;
        }
      }
    }
    ConstRun dyu = DYFACU.ptr(l0), dxv = DXFACV.ptr(l0), tsx = TAUSX.ptr(l0), tsy = TAUSY.ptr(l0);
    Run xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0), cue = CORFUE.ptr(l0), cve = CORFVE.ptr(l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      xue[i] = dyu[i] * (sumx[i] + d * sub[i] * (tsx[i] - bsx[i]));
      xve[i] = dxv[i] * (sumy[i] + d * svb[i] * (tsy[i] - bsy[i]));
      cue[i] = cve[i] = 0.0f;
    }
    for (int k = 1; k <= ks; ++k) {
      ConstRun x0 = hx.ptr(l0, k), x1 = hx.ptr(l0, k + 1), y0 = hy.ptr(l0, k), y1 = hy.ptr(l0, k + 1);
      ConstRun bu = BCFU.ptr(l0, k), bv = BCFV.ptr(l0, k);
      Run su = shu.ptr(l0, k), sv = shv.ptr(l0, k);
      const float c = CDZHM(k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        su[i] = c * (dti2 * (x1[i] - x0[i]) + rau[i] * bu[i]);
        sv[i] = c * (dti2 * (y1[i] - y0[i]) + rav[i] * bv[i]);
      }
    }
  });
}

}  // namespace tamo
