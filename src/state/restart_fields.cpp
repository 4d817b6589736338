/*
 * Sizes the restart arrays in one pass, checking the combined size of the three assimilation
 * accumulators before any of them is allocated.
 */
#include "state/restart_fields.hpp"

#include <algorithm>
#include <climits>

#include "platform/stop.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_restart_fields() {
  // A count of zero still gives one element, so these extents are never empty.
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  const int kb = std::max(KB, 1);
  for (IArr1* a : {&IWETMASK, &IWETSTATE, &NFCLOSED}) a->allocate(n);
  for (RArr1* a : {&SFLBED, &WVTAUB, &WVTAUS, &WVTAUT, &TAUCWS, &TAUCWT}) a->allocate(n);
  for (RArr2* a : {&HBED1, &VRDBED, &VRDBED1}) allocate_if(bed_fields_needed(), *a, n, kb);
  // The last step of a run of NREFPER periods falls in period NREFPER + 1.
  const long long wide = std::max(1024LL, static_cast<long long>(NREFPER) + 1);
  const int places = std::max(2, NCDA);
  // Tested in 64 bits, ahead of the narrowing to int; NREFPER 2000 gives 2001 periods, NREFPER 10
  // the floor of 1024.
  if (wide > INT_MAX) bad_item("NREFPER", "7", 1, NREFPER, "THE PERIODS OF THE RUN MUST FIT A PERIOD COUNTER");
  check_request("DAACC1, DAACC2 AND DAACC3", "NREFPER (CARD 7 ITEM 1)", wide * places, 3 * sizeof(float));
  const int periods = static_cast<int>(wide);
  for (RArr2* a : {&DAACC1, &DAACC2, &DAACC3}) a->allocate(periods, places);
}

}  // namespace tamo
