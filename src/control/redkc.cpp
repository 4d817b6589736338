// Layer halving of a running model with uniform layers.
//
// Fields read and written: KC, KS, DZI, DZ, DZSQ, UHDY, VHDX, U, U1, V, V1,
// SAL, SAL1, W, W1, AB; read: LA, HU, HV, DYFACU, DXFACV, ABBKG. The old
// layers 2K-1 and 2K form the new layer K and the old interface 2K becomes
// the new interface K. Each new value depends only on old values at the
// same or higher positions, so the merge runs in place from the bottom up.
#include "control/initial_state.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

void REDKC() {
  const int n = KC / 2;
  const float rdz = 0.5f * DZI;  // reciprocal thickness of a merged layer
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k <= n; ++k) {
      UHDY(l, k) = UHDY(l, 2 * k - 1) + UHDY(l, 2 * k);
      U(l, k) = U1(l, k) = UHDY(l, k) * rdz / (HU(l) * DYFACU(l));
    }
    for (int k = 1; k <= n; ++k) {
      VHDX(l, k) = VHDX(l, 2 * k - 1) + VHDX(l, 2 * k);
      V(l, k) = V1(l, k) = VHDX(l, k) * rdz / (HV(l) * DXFACV(l));
    }
    for (int k = 1; k <= n; ++k) SAL(l, k) = SAL1(l, k) = 0.5f * (SAL(l, 2 * k - 1) + SAL(l, 2 * k));
    for (int k = 1; k <= n - 1; ++k) W(l, k) = W1(l, k) = W(l, 2 * k);
    if (n >= 1) W(l, n) = W1(l, n) = 0.0f;
    for (int k = 1; k <= n - 1; ++k)
      AB(l, k) = 4.0f / (1.0f / AB(l, 2 * k - 1) + 2.0f / AB(l, 2 * k) + 1.0f / AB(l, 2 * k + 1));
    if (n >= 1) AB(l, n) = ABBKG;
  }
  KC = n;
  KS = n > 1 ? n - 1 : 1;
  DZI = static_cast<float>(n);
  DZ = 1.0f / DZI;
  DZSQ = DZ * DZ;
}

}  // namespace tamo
