// Water-quality transport: the work fields of the advection of the
// water-quality variables (the face flows it uses, UHDYWQ and VHDXWQ, are
// the drivers', state/drivers.hpp).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// (L, K) the field being advected and its previous-level copy.
inline RArr2 WQTRAN, WQTRAN1;

// Water-quality state of the water column, (L, K, variable 1..22); variable
// 6 is dissolved organic carbon, 14 ammonium, 19 dissolved oxygen.
inline RArr3 WQWC;

}  // namespace tamo
