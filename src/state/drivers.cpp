#include "state/drivers.hpp"

#include <algorithm>

#include "state/bed.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_driver_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  const int kb = std::max(KB, 1);
  const Dim kint(0, k);
  for (RArr1* a : {&BSTRX, &BSTRY, &BSTRX1, &BSTRY1, &BSLRX, &BSLRY, &BSLRZ, &TBCE, &TBCW, &TBCN,
                   &TBCS, &BSTRCOH, &BSTRSND, &TAUSX1, &TAUSY1, &DRYLOSSV, &WVDIR})
    a->allocate(n);
  for (RArr2* a : {&SEDT, &SNDT, &UHDYWQ, &VHDXWQ, &UWQ, &VWQ}) a->allocate(n, k);
  for (RArr2* a : {&SEDBT, &SNDBT}) a->allocate(n, kb);
  WWQ.allocate(n, kint);
  const int ng = std::max(NGCON, 1);
  for (IArr1* a : {&IGCTYP, &LGCON, &LGCONI, &LGCONJ}) a->allocate(ng);
  for (RArr1* a : {&QGCONI, &QGCONJ}) a->allocate(ng);

  // Fields of the drivers' members that the drivers read; their owners
  // allocate them too, so only what is missing or sized for another grid
  // is allocated here.
  auto need1 = [n](RArr1& a) {
    if (!a.allocated() || a.extent(1) != n) a.allocate(n);
  };
  auto need2 = [n, k](RArr2& a) {
    if (!a.allocated() || a.extent(1) != n || a.extent(2) != k) a.allocate(n, k);
  };
  for (RArr1* a : {&UATV, &VATU, &U1ATV, &V1ATU, &EVAPQ, &INFILQ, &QSUME, &EXFUE, &EXFVE, &TAUSX,
                   &TAUSY})
    need1(*a);
  for (RArr2* a : {&QSUM, &CORCUR, &CFLU, &CFLV, &CFLW, &CFLC}) need2(*a);
}

}  // namespace tamo
