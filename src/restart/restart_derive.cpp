/*
 * Rebuilds fields of the shared state arrays in place from others already there. The vertical
 * velocity reads the layer flows, so layer_flows has to run first, with velocities and face depths
 * already set. Two further functions zero the dummy cells through helpers that skip slots a field
 * lacks.
 */
#include "restart/restart_derive.hpp"

#include <algorithm>

#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/waterquality.hpp"

namespace tamo::restart {

namespace {

void clear(RArr2& f) {
  for (int K = f.lbound(2); K <= f.ubound(2); ++K)
    for (int L : {1, LC})
      if (L >= f.lbound(1) && L <= f.ubound(1)) f(L, K) = 0.0f;
}

// A class outside the third dimension is passed over, so the old layouts can ask for class 1
// without checking that SED holds one.
void clear(RArr3& f, int m) {
  if (m < f.lbound(3) || m > f.ubound(3)) return;
  for (int K = f.lbound(2); K <= f.ubound(2); ++K)
    for (int L : {1, LC})
      if (L >= f.lbound(1) && L <= f.ubound(1)) f(L, K, m) = 0.0f;
}

}  // namespace

void clear_dummy_cells_all_classes() {
  for (RArr2* f : {&U, &U1, &V, &V1, &UHDY, &UHDY1, &VHDX, &VHDX1, &SAL, &SAL1, &TEM, &TEM1,
                   &DYE, &DYE1, &SFL, &SFL1})
    clear(*f);
  for (RArr3* f : {&TOX, &TOX1, &SED, &SED1, &SND, &SND1})
    for (int m = f->lbound(3); m <= f->ubound(3); ++m) clear(*f, m);
}

void clear_dummy_cells_old_layouts() {
  for (RArr2* f : {&UHDY, &VHDX, &UHDY1, &VHDX1, &SAL, &TEM, &DYE, &SFL, &SAL1, &TEM1, &DYE1,
                   &SFL1, &WQTRAN, &WQTRAN1, &UHDYWQ, &VHDXWQ})
    clear(*f);
  clear(SED, 1);
  clear(SED1, 1);
}

// Flows are overwritten, not accumulated, so RSTREAD1 can call this again after rescaling the
// velocities.
void layer_flows() {
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      UHDY(L, K) = DYFACU(L) * HU(L) * U(L, K);
      UHDY1(L, K) = DYFACU(L) * H1U(L) * U1(L, K);
      VHDX(L, K) = DXFACV(L) * HV(L) * V(L, K);
      VHDX1(L, K) = DXFACV(L) * H1V(L) * V1(L, K);
      SAL(L, K) = std::max(SAL(L, K), 0.0f);
      SAL1(L, K) = std::max(SAL1(L, K), 0.0f);
    }
}

void vertical_velocity() {
  // With KC = 1 the loop still runs once, for K = 1.
  const int ks = std::max(KC - 1, 1);
  struct Level {
    RArr2& w;
    const RArr2& uf;
    const RArr2& vf;
    const RArr1& ue;
    const RArr1& ve;
  };
  const Level levels[] = {{W, UHDY, VHDX, UHDYE, VHDXE}, {W1, UHDY1, VHDX1, UHDY1E, VHDX1E}};
  for (const Level& lv : levels)
    for (int K = 1; K <= ks; ++K)
      for (int L = 2; L <= LA; ++L) {
        const int LN = LNCELL(L);
        // The layer's net outflow less the depth-integrated one: 12 against 10 gives d = 2.
        const float d = (lv.uf(L + 1, K) - lv.uf(L, K) + lv.vf(LN, K) - lv.vf(L, K)) -
                        (lv.ue(L + 1) - lv.ue(L) + lv.ve(LN) - lv.ve(L));
        // K must ascend, since each interface builds on the one below; W(L, 0) is read but not set
        // here.
        lv.w(L, K) = SWVEL(L) * (lv.w(L, K - 1) +
                                 RCELLAREA(L) * (QSUM(L, K) - DZC(K) * (d + QSUME(L))));
      }
}

}  // namespace tamo::restart
