// Layer-transport predictor of the three-level passes (CALEXP3), a member of
// the explicit momentum family that no driver selects.
//
// Where CALEXP forms forces, CALEXP3 advances the layer transport per unit
// face width (PU, PV, m2/s) from the level one back over the pass: half a
// step of vertical friction (bed stress BSTRX1, previous surface stress
// TAUSX1), the Coriolis-curvature force kept from the last leapfrog pass
// (CORFU1, CORFV1), the first half of the wave force, half a step of the
// previous surface slope, the baroclinic gradient of the previous buoyancy,
// first-order upwind advection of the predicted transports (with
// IMOMOPT >= 4 followed by an antidiffusive pass of the positive-definite
// kind), the new Coriolis-curvature force and the second half of the wave
// force. The depth sums of the predicted transports, with half a step of
// surface minus bed stress, are the explicit face flows EXFUE, EXFVE (m3/s,
// not forces); the predicted layer differences and the two-point
// baroclinic force give the shear right-hand sides SHRFU, SHRFV in the main
// thread's first scratch block.
//
// Reads U, V, W, U1, V1, W1, UHDY1, VHDX1, HP, RHP, HU, HV, H1P, H1U, H1V, P1,
// BUOY, BUOY1, BSTRX1, BSTRY1, TAUSX, TAUSY, TAUSX1, TAUSY1, RAVU, RAVV,
// CORFU1, CORFV1, WVFX, WVFY, the face geometry and switches (SUB, SVB,
// SMOMU1, SMOMV1, SMOMU2, SMOMV2, SFULLC, PBMASK, HWFACU, HWFACV), RAMPFAC,
// GBUOYNOW. Writes EXFUE, EXFVE, CORFUE, CORFVE (zero), CORCUR, CORFU,
// CORFV (and CORFU1, CORFV1 in a leapfrog pass), CFMAX, BCFU, BCFV, EXFU,
// EXFV (the flux divergence of the last advection sweep of each pass), the
// momentum flux slabs and SHRFU, SHRFV.
#include <algorithm>
#include <cmath>

#include "forcing/forcing.hpp"
#include "momentum/kernels.hpp"
#include "momentum/momentum.hpp"
#include "momentum/pass.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

using namespace momentum_detail;

namespace {

// Work fields of one call, sized on the first call of a grid and reused.
// PU, PV the predicted transports; ST the shear stress on top of each layer
// (interface 0 the bed stress, KC the surface stress) at the face of the
// present pass; BI, BIZ the buoyancy integrals; TX, TY, TW the advecting
// transports of a sweep; DIVN, GX, GY, GZ, AX, AY, AW the antidiffusive
// quantities.
struct Work {
  RArr2 pu, pv, stu, stv, bi, biz, tx, ty, tw, divn, gx, gy, gz, ax, ay, aw;
  RArr1 cu, cv;
  void size_for_grid() {
    const Dim cells(1, LC), layers(1, KC), faces(0, KC);
    for (RArr2* a : {&pu, &pv, &bi, &biz, &tx, &ty, &divn, &gx, &gy, &ax, &ay}) a->ensure(cells, layers);
    for (RArr2* a : {&stu, &stv, &tw, &gz, &aw}) a->ensure(cells, faces);
    cu.ensure(cells);
    cv.ensure(cells);
  }
};

Work& work() {
  static Work w;
  return w;
}

// w / h, 0 where the depth is not positive (the dummy cells).
inline float per_depth(float w, float h) { return h > 0.0f ? w / h : 0.0f; }

// The neighbours of one advection sweep. The along-flux of the pass lies at
// the cell centre, the cross-flux at the south-west corner. xa, xb are the
// two cells the x-flux at L lies between and xm, xp the x-fluxes whose
// difference is the divergence at L; the same for y.
struct Stencil {
  bool v;  // the V pass (transports PV) rather than the U pass
  int xa(int l) const { return v ? l - 1 : l; }
  int xb(int l) const { return v ? l : l + 1; }
  int xm(int l) const { return v ? l : l - 1; }
  int xp(int l) const { return v ? l + 1 : l; }
  int ya(int l) const { return v ? l : LSCELL(l); }
  int yb(int l) const { return v ? LNCELL(l) : l; }
  int ym(int l) const { return v ? LSCELL(l) : l; }
  int yp(int l) const { return v ? l : LNCELL(l); }
};

// The face arrays of the pass: the face switch, the inverse face area, the
// momentum-advection switch, the face area.
struct FaceSet {
  const RArr1 &sw, &rarea, &adv, &area;
};

FaceSet faces_of(bool v) {
  if (v) return {SVB, RAREAV, SMOMV2, AREAV};
  return {SUB, RAREAU, SMOMU2, AREAU};
}

// Upwind fluxes of a with the transports tx, ty, tw into the pass's flux
// slabs, their divergence into ex, and a advanced by it.
void advect(const Stencil& s, const FaceSet& f, RArr2& a, const RArr2& tx, const RArr2& ty,
            const RArr2& tw, const ScratchSlabs& fx, const ScratchSlabs& fy, const ScratchSlabs& fw,
            RArr2& ex, float delt) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      fx(l, k) = upwind(tx(l, k), a(s.xa(l), k), a(s.xb(l), k));
      fy(l, k) = upwind(ty(l, k), a(s.ya(l), k), a(s.yb(l), k));
    }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) fw(l, k) = upwind(tw(l, k), a(l, k), a(l, k + 1));
  const float c = delt * RAMPFAC;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      ex(l, k) = fx(s.xp(l), k) - fx(s.xm(l), k) + fy(s.yp(l), k) - fy(s.ym(l), k) +
                 DZIC(k) * (fw(l, k) - fw(l, k - 1));
      a(l, k) -= c * f.sw(l) * f.rarea(l) * f.adv(l) * ex(l, k);
    }
}

// Antidiffusive ratio d / (a + b + 1e-12); the denominator takes the
// magnitudes of a and b, which for a quantity of one sign is the plain sum
// and keeps the ratio bounded where transports of opposite sign meet.
inline float ratio(float d, float a, float b) { return d / (std::fabs(a) + std::fabs(b) + 1.0e-12f); }

// The antidiffusive sweep after an upwind sweep: transports from the
// first-order error, corrected for the divergence of the advecting flow and
// for the cross derivatives, then one more upwind sweep with them.
void antidiffuse(const Stencil& s, const FaceSet& f, Work& w, RArr2& a, const ScratchSlabs& fx,
                 const ScratchSlabs& fy, const ScratchSlabs& fw, RArr2& ex, float delt) {
  const RArr2 &tx = w.tx, &ty = w.ty, &tw = w.tw;
  RArr2 &divn = w.divn, &gx = w.gx, &gy = w.gy, &gz = w.gz, &ax = w.ax, &ay = w.ay, &aw = w.aw;
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) divn(l, k) = gx(l, k) = gy(l, k) = ax(l, k) = ay(l, k) = 0.0f;
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) gz(l, k) = aw(l, k) = 0.0f;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      divn(l, k) = 0.5f * delt * f.rarea(l) *
                   (tx(s.xp(l), k) - tx(s.xm(l), k) + ty(s.yp(l), k) - ty(s.ym(l), k) +
                    DZIC(k) * (tw(l, k) - tw(l, k - 1)));
      gx(l, k) = tx(l, k) * (a(s.xb(l), k) - a(s.xa(l), k));
      gy(l, k) = ty(l, k) * (a(s.yb(l), k) - a(s.ya(l), k));
    }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) gz(l, k) = tw(l, k) * DZIC(k) * (a(l, k + 1) - a(l, k));
  // The four cross-direction points around a flux point: for the x-flux of
  // the U pass the corners of the cell (L, L+1, LN, LNE), for the y-flux the
  // centres around the corner (L, L-1, LS, LSW); the V pass swaps them.
  const auto ne = [](const RArr2& g, int l, int k) {
    return g(l, k) + g(l + 1, k) + g(LNCELL(l), k) + g(LNECELL(l), k);
  };
  const auto sw = [](const RArr2& g, int l, int k) {
    return g(l, k) + g(l - 1, k) + g(LSCELL(l), k) + g(LSWCELL(l), k);
  };
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int xa = s.xa(l), xb = s.xb(l), ya = s.ya(l), yb = s.yb(l);
      float x = std::fabs(tx(l, k)) * ratio(a(xb, k) - a(xa, k), a(xb, k), a(xa, k));
      float y = std::fabs(ty(l, k)) * ratio(a(yb, k) - a(ya, k), a(yb, k), a(ya, k));
      x -= 0.5f * tx(l, k) * (divn(xa, k) + divn(xb, k));
      y -= 0.5f * ty(l, k) * (divn(ya, k) + divn(yb, k));
      const float gyx = s.v ? sw(gy, l, k) : ne(gy, l, k);
      const float gxy = s.v ? ne(gx, l, k) : sw(gx, l, k);
      x -= delt * tx(l, k) *
           ratio(gx(l, k) + 0.25f * (gyx + gz(xa, k - 1) + gz(xa, k) + gz(xb, k - 1) + gz(xb, k)),
                 f.area(xa) * std::fabs(a(xa, k)), f.area(xb) * std::fabs(a(xb, k)));
      y -= delt * ty(l, k) *
           ratio(gy(l, k) + 0.25f * (gxy + gz(ya, k - 1) + gz(ya, k) + gz(yb, k - 1) + gz(yb, k)),
                 f.area(ya) * std::fabs(a(ya, k)), f.area(yb) * std::fabs(a(yb, k)));
      // The along-flux at the centre is switched off in corner cells and at
      // open-boundary cells, the cross-flux where either face beside the
      // corner is closed.
      const float centre = SFULLC(l) * PBMASK(l);
      ax(l, k) = x * (s.v ? SUB(l) * SUB(LSCELL(l)) : centre);
      ay(l, k) = y * (s.v ? centre : SVB(l - 1) * SVB(l));
    }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      float z = std::fabs(tw(l, k)) * DZIC(k) * ratio(a(l, k + 1) - a(l, k), a(l, k + 1), a(l, k));
      z -= 0.5f * tw(l, k) * (divn(l, k) + divn(l, k + 1));
      const int xm = s.xm(l), xp = s.xp(l), ym = s.ym(l), yp = s.yp(l);
      const float g = gx(xm, k) + gx(xp, k) + gx(xm, k + 1) + gx(xp, k + 1) + gy(ym, k) + gy(ym, k + 1) +
                      gy(yp, k) + gy(yp, k + 1);
      aw(l, k) = z - delt * tw(l, k) *
                         ratio(gz(l, k) + 0.25f * g, (std::fabs(a(l, k)) + std::fabs(a(l, k + 1))) * f.area(l), 0.0f);
    }
  advect(s, f, a, ax, ay, aw, fx, fy, fw, ex, delt);
}

// One advection pass on the transports of the U (v false) or V faces: the
// advecting transports at the flux points, an upwind sweep and, with
// IMOMOPT >= 4, the antidiffusive sweep.
void advection_pass(bool v, Work& w, const PassWork& pw, int istl, float delt) {
  const Stencil s{v};
  const FaceSet f = faces_of(v);
  RArr2& a = v ? w.pv : w.pu;
  const ScratchSlabs &fx = v ? pw.fuv : pw.fuu, &fy = v ? pw.fvv : pw.fvu, &fw = v ? pw.fwv : pw.fwu;
  RArr2& ex = v ? EXFV : EXFU;
  // Flux slabs and transports start from zero: the dummy cells, the bed and
  // the surface keep no flux.
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) w.tw(l, k) = fw(l, k) = 0.0f;
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) w.tx(l, k) = w.ty(l, k) = fx(l, k) = fy(l, k) = 0.0f;
  // The correction pass carries the sum of the two levels with weight 1/4,
  // the leapfrog pass the level one back with weight 1/2.
  const bool two = istl == 2;
  const float c = two ? 0.25f : 0.5f;
  const auto uu = [two](int l, int k) { return two ? U1(l, k) + U(l, k) : U1(l, k); };
  const auto vv = [two](int l, int k) { return two ? V1(l, k) + V(l, k) : V1(l, k); };
  const auto ww = [two](int l, int k) {
    return two ? per_depth(W1(l, k), H1P(l)) + per_depth(W(l, k), HP(l)) : per_depth(W1(l, k), H1P(l));
  };
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int ls = LSCELL(l), ln = LNCELL(l);
      if (!v) {
        w.tx(l, k) = c * SFULLC(l) * (DYFACU(l) * uu(l, k) + DYFACU(l + 1) * uu(l + 1, k));
        w.ty(l, k) = c * (DXFACV(l - 1) * vv(l - 1, k) + DXFACV(l) * vv(l, k));
      } else {
        w.ty(l, k) = c * SFULLC(l) * (DXFACV(l) * vv(l, k) + DXFACV(ln) * vv(ln, k));
        w.tx(l, k) = c * (DYFACU(ls) * uu(ls, k) + DYFACU(l) * uu(l, k));
      }
    }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int lb = v ? LSCELL(l) : l - 1;
      w.tw(l, k) = c * (CELLAREA(l) * ww(l, k) + CELLAREA(lb) * ww(lb, k));
    }
  advect(s, f, a, w.tx, w.ty, w.tw, fx, fy, fw, ex, delt);
  if (IMOMOPT >= 4) antidiffuse(s, f, w, a, fx, fy, fw, ex, delt);
}

}  // namespace

void CALEXP3(int ISTL) {
  Work& w = work();
  w.size_for_grid();
  const PassWork pw = pass_work();
  const bool two = ISTL == 2;
  const float delt = two ? DT : DT2, dh = two ? 0.5f * DT : DT, delti = 1.0f / delt;
  const float g = GBUOYNOW;

  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) w.pu(l, k) = w.pv(l, k) = w.bi(l, k) = w.biz(l, k) = 0.0f;
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) w.stu(l, k) = w.stv(l, k) = 0.0f;

  // Stresses on top of each layer: the bed below layer 1, the previous
  // surface stress above layer KC, the viscous stress of the layer-one-back
  // velocities at the interior interfaces (a single layer has none and
  // keeps its surface stress).
  for (int l = 2; l <= LA; ++l) {
    w.stu(l, 0) = BSTRX1(l);
    w.stv(l, 0) = BSTRY1(l);
    w.stu(l, KC) = TAUSX1(l);
    w.stv(l, KC) = TAUSY1(l);
  }
  for (int k = 1; k < KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      w.stu(l, k) = DZIG(k) * (U1(l, k + 1) - U1(l, k)) / RAVU(l, k);
      w.stv(l, k) = DZIG(k) * (V1(l, k + 1) - V1(l, k)) / RAVV(l, k);
    }

  // Starting transports per unit width, vertical friction, the kept
  // Coriolis-curvature force and the first half of the wave force; then the
  // face switches.
  const bool waves = IWAVEOPT >= 2;
  const float r = waves ? wave_ramp() : 0.0f;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      float pu = RDYFACU(l) * UHDY1(l, k), pv = RDXFACV(l) * VHDX1(l, k);
      pu += dh * DZIC(k) * (w.stu(l, k) - w.stu(l, k - 1));
      pv += dh * DZIC(k) * (w.stv(l, k) - w.stv(l, k - 1));
      pu += dh * RAREAU(l) * CORFU1(l, k);
      pv -= dh * RAREAV(l) * CORFV1(l, k);
      if (waves) {
        pu += r * dh * RAREAU(l) * SMOMU2(l) * WVFX(l, k);
        pv += r * dh * RAREAV(l) * SMOMV2(l) * WVFY(l, k);
      }
      w.pu(l, k) = pu * SUB(l);
      w.pv(l, k) = pv * SVB(l);
    }

  // Buoyancy of the level one back integrated from each layer centre to the
  // surface (BI), and with the buoyancy times the height of the layer centre
  // (BIZ), both times the buoyancy gravity.
  for (int l = 2; l <= LA; ++l) w.bi(l, KC) = BUOY1(l, KC) * DZC(KC);
  for (int k = KC - 1; k >= 1; --k)
    for (int l = 2; l <= LA; ++l) w.bi(l, k) = w.bi(l, k + 1) + BUOY1(l, k) * DZC(k);
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const float b = BUOY1(l, k);
      const float bi = w.bi(l, k) - 0.5f * DZC(k) * b;
      w.bi(l, k) = g * bi;
      w.biz(l, k) = g * (bi + b * 0.5f * (Z(k - 1) + Z(k)));
    }

  // Half a step of the previous surface slope, then the baroclinic gradient
  // of the previous buoyancy over the pass.
  for (int l = 2; l <= LA; ++l) {
    w.cu(l) = dh * SUB(l) * H1U(l) * RDXFACU(l);
    w.cv(l) = dh * SVB(l) * H1V(l) * RDYFACV(l);
  }
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      w.pu(l, k) -= w.cu(l) * (P1(l) - P1(l - 1));
      w.pv(l, k) -= w.cv(l) * (P1(l) - P1(LSCELL(l)));
    }
  for (int l = 2; l <= LA; ++l) {
    w.cu(l) = delt * SUB(l) * H1U(l) * RAREAU(l) * HWFACU(l);
    w.cv(l) = delt * SVB(l) * H1V(l) * RAREAV(l) * HWFACV(l);
  }
  const auto gradient = [&](int l, int lb, float h, int k) {
    return h * (w.bi(l, k) - w.bi(lb, k)) +
           0.5f * (g * (BUOY1(l, k) + BUOY1(lb, k)) * (BELV(l) - BELV(lb)) +
                   (w.biz(l, k) + w.biz(lb, k)) * (H1P(l) - H1P(lb)));
  };
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      w.pu(l, k) -= w.cu(l) * gradient(l, l - 1, H1U(l), k);
      w.pv(l, k) -= w.cv(l) * gradient(l, LSCELL(l), H1V(l), k);
    }

  for (int l = 1; l <= LC; ++l) EXFUE(l) = EXFVE(l) = CORFUE(l) = CORFVE(l) = 0.0f;

  advection_pass(false, w, pw, ISTL, delt);
  advection_pass(true, w, pw, ISTL, delt);

  // Coriolis-curvature: the kept force of a leapfrog pass taken out again,
  // the factor and forces of the present level, a leapfrog pass carrying
  // them over the whole step (and keeping them), a correction pass over half
  // of it (with half of the kept force left in).
  if (!two)
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        w.pu(l, k) -= dh * SUB(l) * RAREAU(l) * CORFU1(l, k);
        w.pv(l, k) += dh * SVB(l) * RAREAV(l) * CORFV1(l, k);
      }
  const float ramp = RAMPFAC;
  float cfmax = 0.0f;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int ln = LNCELL(l);
      CORCUR(l, k) = HP(l) * (CORIOLIS(l) * CELLAREA(l) +
                              0.5f * ramp *
                                  ((V(l, k) + V(ln, k)) * (DYFACU(l + 1) - DYFACU(l)) -
                                   (U(l, k) + U(l + 1, k)) * (DXFACV(ln) - DXFACV(l))));
      cfmax = std::max(cfmax, std::fabs(CORCUR(l, k)) * RCELLAREA(l) * RHP(l));
    }
  if (ICORFORM != 0) CFMAX = std::max(CORCON, cfmax);
  const float span = two ? dh : delt;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int ln = LNCELL(l), ls = LSCELL(l);
      CORFU(l, k) = 0.25f * SMOMU1(l) *
                    (CORCUR(l, k) * (V(l, k) + V(ln, k)) + CORCUR(l - 1, k) * (V(l - 1, k) + V(LNWCELL(l), k)));
      CORFV(l, k) = 0.25f * SMOMV1(l) *
                    (CORCUR(l, k) * (U(l, k) + U(l + 1, k)) + CORCUR(ls, k) * (U(ls, k) + U(LSECELL(l), k)));
      w.pu(l, k) += span * SUB(l) * RAREAU(l) * CORFU(l, k);
      w.pv(l, k) -= span * SVB(l) * RAREAV(l) * CORFV(l, k);
      if (!two) {
        CORFU1(l, k) = CORFU(l, k);
        CORFV1(l, k) = CORFV(l, k);
      }
    }

  // Second half of the wave force (no face switch), then the explicit face
  // flows with the mean of the previous and present surface stress and the
  // bed stress over the whole pass.
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      if (waves) {
        w.pu(l, k) += r * dh * RAREAU(l) * SMOMU2(l) * WVFX(l, k);
        w.pv(l, k) += r * dh * RAREAV(l) * SMOMV2(l) * WVFY(l, k);
      }
      EXFUE(l) += DYFACU(l) * DZC(k) * w.pu(l, k);
      EXFVE(l) += DXFACV(l) * DZC(k) * w.pv(l, k);
    }
  for (int l = 2; l <= LA; ++l) {
    EXFUE(l) += dh * SUB(l) * DYFACU(l) * (TAUSX(l) - BSTRX1(l));
    EXFVE(l) += dh * SVB(l) * DXFACV(l) * (TAUSY(l) - BSTRY1(l));
  }

  // Shear right-hand sides from the predicted layer differences and the
  // two-point baroclinic force of the present buoyancy: a leapfrog pass
  // takes twice the new force less the previous one, a correction pass the
  // new one and the present surface stress's share at the top interface.
  const ScratchSlabs &shu = pw.shu, &shv = pw.shv;
  for (int k = 1; k <= KS; ++k)
    for (int l : {1, LC}) shu(l, k) = shv(l, k) = 0.0f;
  if (KC < 2) {
    for (int l = 2; l <= LA; ++l) shu(l, 1) = shv(l, 1) = 0.0f;
    return;
  }
  const auto force = [&](int l, int lb, float h, int k) {
    const float db0 = BUOY(l, k) - BUOY(lb, k), db1 = BUOY(l, k + 1) - BUOY(lb, k + 1);
    const float d = BUOY(l, k + 1) - BUOY(l, k) + BUOY(lb, k + 1) - BUOY(lb, k);
    return g * h * (h * (DZC(k) * db0 + DZC(k + 1) * db1) - d * (BELV(l) - BELV(lb) + Z(k) * (HP(l) - HP(lb))));
  };
  for (int k = 1; k <= KS; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int ls = LSCELL(l);
      const float c = CDZHM(k);
      const float du = 2.0f * delti * (w.pu(l, k + 1) - w.pu(l, k));
      const float dv = 2.0f * delti * (w.pv(l, k + 1) - w.pv(l, k));
      const float old_u = BCFU(l, k), old_v = BCFV(l, k);
      BCFU(l, k) = HWFACU(l) * force(l, l - 1, HU(l), k);
      BCFV(l, k) = HWFACV(l) * force(l, ls, HV(l), k);
      if (two) {
        shu(l, k) = c * (du + RAREAU(l) * BCFU(l, k));
        shv(l, k) = c * (dv + RAREAV(l) * BCFV(l, k));
      } else {
        shu(l, k) = c * (du - RAREAU(l) * old_u) + 2.0f * c * RAREAU(l) * BCFU(l, k);
        shv(l, k) = c * (dv - RAREAV(l) * old_v) + 2.0f * c * RAREAV(l) * BCFV(l, k);
      }
    }
  BCFZERO = false;  // the forces just written need not be +0
  if (!two) return;
  const float f = CDZFL(KS);
  for (int l = 2; l <= LA; ++l) {
    shu(l, KS) -= f * TAUSX(l);
    shv(l, KS) -= f * TAUSY(l);
  }
}

}  // namespace tamo
