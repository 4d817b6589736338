// Depth integrals of the buoyancy over the sigma layers, from which the
// free-surface step forms the depth-integrated baroclinic pressure gradient
// of each face.
//
// Reads BUOY, DZC, Z, GBUOYNOW, KC, LA. Writes BINT, BMOM, BDEP for the water
// cells 2..LA (cells 1 and LC untouched) and uses WRK3DA as the running
// column sum from the bottom of each layer to the surface.
#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace tamo {

void CALEBI() {
  if (LA < 2 || KC < 1) return;
  const float g = GBUOYNOW;
  RArr2& bsum = WRK3DA;  // buoyancy integrated from the bottom of layer K to the surface
  // Surface layer, then the column summed from the surface down.
  for (int L = 2; L <= LA; ++L) {
    bsum(L, KC) = DZC(KC) * BUOY(L, KC);
    BINT(L) = g * DZC(KC) * BUOY(L, KC);
    BMOM(L) = 0.0f;
    BDEP(L) = 0.0f;
  }
  for (int K = KC - 1; K >= 1; --K)
    for (int L = 2; L <= LA; ++L) {
      BINT(L) = BINT(L) + g * DZC(K) * BUOY(L, K);
      bsum(L, K) = DZC(K) * BUOY(L, K) + bsum(L, K + 1);
    }
  // First moments: BMOM about the layer centres from the surface, BDEP the
  // integral weighted by the height of the bottom of each layer as well.
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float d = DZC(K), b = BUOY(L, K);
      BMOM(L) = BMOM(L) + g * d * (bsum(L, K) - 0.5f * d * b);
      BDEP(L) = BDEP(L) + g * d * (bsum(L, K) + Z(K - 1) * b);
    }
}

}  // namespace tamo
