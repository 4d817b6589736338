#include "state/transport.hpp"

#include <algorithm>

#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/forcing.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_transport_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  const Dim kint(0, k);
  const int nc = std::max(NCMAX, 1);
  for (IArr2* a : {&LUPU, &LUPV, &KUPW}) a->allocate(n, k);
  for (RArr2* a : {&FQSRC, &GAMVD, &CSTAR, &FQSRCIN, &QSRCIN, &QSRCOUT, &SMAX, &SMIN})
    a->allocate(n, k);
  VDPIVOT.allocate(n);
  VDLOWER.allocate(n);
  for (RArr3* a : {&MFLXU, &MFLXV, &AFLXU, &AFLXV}) a->allocate(n, k, nc);
  for (RArr3* a : {&MFLXW, &AFLXW}) a->allocate(n, kint, nc);

  // Fields of neighbouring steps that the transport reads.
  AUXFAC.allocate(n, k);
  AUXFAC.fill(1.0f);
  KEFFJP.allocate(std::max(NQJPIJ, 1));
  QJPENT.allocate(k, std::max(NQJPIJ, 1));
}

}  // namespace tamo
