// Layer constants of the vertical grid (fractions of the water depth), the
// cold-start turbulent length-scale profile, and the two metric terms of
// the curvilinear grid: the change of the cell width across each cell in
// the I and in the J direction.
//
// Layer constants. Fields read: KC, KS, DZC, IZGRID, CTE1, CTE6, CTE7,
// IRSTIN, LC. Fields written: DZIC, DZG, DZIG, DZIGSQ, Z, ZZ, ZINTB, CDZHM,
// CDZFL, CDZFU, CDZPR, CDZZM, CDZIU, CDZLB, CDZLT, PROXW; TURBLEN on a cold
// start (IRSTIN = 0).
// Grid metrics. Fields read: LA, LC, IL, JL, IJCT, ICOLS, JROWS, LNCELL,
// LSCELL, DXCELL, DYCELL, DYFACU, DXFACV. Fields written: DYDI, DXDJ.
#include <algorithm>

#include "control/setup.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

// Thickness of layer k, 0 above the surface layer (the interface formulas
// of a one-layer model see a layer 2 of no thickness).
float dzc(int k) { return k >= 1 && k <= KC ? DZC(k) : 0.0f; }

}  // namespace

void set_layer_constants() {
  const int kc = std::max(KC, 1);
  const int ks = std::max(KS, 1);
  DZIC.allocate(kc);
  DZG.allocate(ks);
  DZIG.allocate(Dim(0, kc));
  Z.allocate(Dim(0, kc));
  ZZ.allocate(kc);
  for (RArr1* a : {&DZIGSQ, &ZINTB, &CDZHM, &CDZFL, &CDZFU, &CDZPR, &CDZZM, &CDZIU, &PROXW})
    a->allocate(ks);
  CDZLB.allocate(kc);
  CDZLT.allocate(kc);

  for (int k = 1; k <= KC; ++k) DZIC(k) = 1.0f / DZC(k);
  DZIG(0) = 0.0f;
  DZIG(kc) = 0.0f;
  for (int k = 1; k <= ks; ++k) {
    DZG(k) = 0.5f * (dzc(k) + dzc(k + 1));
    DZIG(k) = 1.0f / DZG(k);
  }
  for (int k = 1; k <= ks; ++k) {
    const float sum = dzc(k) + dzc(k + 1);
    CDZFL(k) = -dzc(k) / sum;
    CDZFU(k) = -dzc(k + 1) / sum;
    CDZHM(k) = dzc(k) * dzc(k + 1) / sum;
    CDZPR(k) = 0.5f * dzc(k) * dzc(k + 1);
  }
  for (int k = 1; k <= ks; ++k) DZIGSQ(k) = 0.25f * DZIG(k) * DZIG(k);

  // Interface heights above the bottom and layer centres.
  Z(0) = 0.0f;
  for (int k = 1; k <= kc; ++k) Z(k) = Z(k - 1) + dzc(k);
  for (int k = 1; k <= kc; ++k) ZZ(k) = Z(k) - 0.5f * dzc(k);

  // Over several interfaces ZINTB and CDZZM continue the formulas of the
  // first: the interface height and (Z - 1) CDZFU(1) DZG at each interface
  // (the bottom-layer weight at every interface, as the bed-stress slope
  // term of the momentum equation uses it).
  for (int k = 1; k <= ks; ++k) {
    ZINTB(k) = Z(k);
    CDZZM(k) = (Z(k) - 1.0f) * CDZFU(1) * DZG(k);
  }
  CDZLB(1) = 0.0f;
  for (int k = 2; k <= kc; ++k) CDZLB(k) = DZIC(k) * DZIG(k - 1);
  for (int k = 1; k <= ks && k <= kc; ++k) CDZLT(k) = DZIC(k) * DZIG(k);
  CDZLT(kc) = 0.0f;
  for (int k = 1; k <= ks; ++k) CDZIU(k) = DZIG(k) * (k + 1 <= KC ? DZIC(k + 1) : 0.0f);

  // Wall-proximity function of the turbulence closure.
  if (KC > 1)
    for (int k = 1; k <= ks; ++k) {
      const float z = Z(k);
      if (IZGRID == 0) {
        PROXW(k) = 0.0f;
      } else if (IZGRID == 1) {
        const float d = CTE1 * z * (1.0f - z);
        PROXW(k) = 1.0f / (d * d);
      } else if (IZGRID == 2) {
        const float a = CTE1 * z, b = CTE1 * (1.0f - z);
        PROXW(k) = 1.0f / (a * a) + CTE7 / (b * b * (CTE6 + 0.00001f));
      }
    }

  // Cold start: a parabolic length-scale profile, zero at bed and surface.
  if (IRSTIN == 0)
    for (int k = 0; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) TURBLEN(l, k) = CTE1 * Z(k) * (1.0f - Z(k));
}

void set_grid_metrics() {
  auto water = [](int i, int j) {
    const int t = (i >= 1 && i <= ICOLS && j >= 1 && j <= JROWS) ? IJCT(i, j) : 0;
    return t >= 1 && t <= 5;
  };
  for (int l = 1; l <= LC; ++l) DYDI(l) = DXDJ(l) = 0.0f;
  for (int l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    const bool w = water(i - 1, j), e = water(i + 1, j);
    if (w && e)
      DYDI(l) = DYFACU(l + 1) - DYFACU(l);
    else if (w)
      DYDI(l) = DYCELL(l) + 0.5f * DXCELL(l) * 2.0f * (DYCELL(l) - DYCELL(l - 1)) /
                                (DXCELL(l - 1) + DXCELL(l)) -
                DYFACU(l);
    else if (e)
      DYDI(l) = DYFACU(l) - DYCELL(l) +
                0.5f * DXCELL(l) * 2.0f * (DYCELL(l + 1) - DYCELL(l)) / (DXCELL(l + 1) + DXCELL(l));
  }
  for (int l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    const int ln = LNCELL(l), ls = LSCELL(l);
    const bool s = water(i, j - 1), n = water(i, j + 1);
    if (s && n)
      DXDJ(l) = DXFACV(ln) - DXFACV(l);
    else if (s)
      DXDJ(l) = DXCELL(l) + 0.5f * DYCELL(l) * 2.0f * (DXCELL(l) - DXCELL(ls)) /
                                (DYCELL(ls) + DYCELL(l)) -
                DXFACV(l);
    else if (n)
      DXDJ(l) = DXFACV(l) - DXCELL(l) +
                0.5f * DYCELL(l) * 2.0f * (DXCELL(ln) - DXCELL(l)) / (DYCELL(ln) + DYCELL(l));
  }
}

}  // namespace tamo
