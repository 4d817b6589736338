/*
 * Sizes the closure and wave-dissipation fields, so NCELLM and NLAYM must be set first.
 */
#include <algorithm>

#include "state/allocate.hpp"
#include "state/forcing.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

void allocate_mixing_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  // Interfaces outnumber layers by one: two layers need slots 0, 1 and 2.
  const Dim kint(0, k);
  for (RArr2* a : {&QQDIF, &TURBB1}) a->allocate(n, kint);
  allocate_if(closure_b2_fields_needed(), TURBB2, n, kint);
  for (RArr2* a : {&WVDISS, &BUOYVAR}) a->allocate(n, k);
  WVDSFDN.allocate(k);
  WVDSFUP.allocate(k);
}

}  // namespace tamo
