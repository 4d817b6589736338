#include "state/transport.hpp"

#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_upwind_tables() {
  const int n = std::max(NCELLM, 1), k = std::max(NLAYM, 1);
  for (IArr2* a : {&LUPU, &LUPV, &KUPW}) allocate_if(upwind_tables_needed(), *a, n, k);
}

void allocate_transport_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  const Dim kint(0, k);
  const int nc = std::max(NCMAX, 1);
  allocate_upwind_tables();
  for (RArr2* a : {&FQSRC, &GAMVD, &FQSRCIN, &QSRCIN, &QSRCOUT})
    a->allocate(n, k);
  VDPIVOT.allocate(n);
  VDLOWER.allocate(n);
  // The stored face fluxes of every constituent feed the residual averaging
  // alone: absent (size 0) in a run without it, and then never stored.
  for (RArr3* a : {&MFLXU, &MFLXV, &AFLXU, &AFLXV})
    if (residual_fields_needed())
      a->allocate(n, k, nc);
    else
      a->deallocate();
  for (RArr3* a : {&MFLXW, &AFLXW})
    if (residual_fields_needed())
      a->allocate(n, kint, nc);
    else
      a->deallocate();

  // Fields of neighbouring steps that the transport reads: the source
  // factor of the floc carrier, which is transported with the settling law
  // 99 alone.
  if (ISETVEL == 99) {
    AUXFAC.allocate(n, k);
    AUXFAC.fill(1.0f);
  } else {
    AUXFAC.deallocate();
  }
  // A jet releases its flow in its port layer until the plume model has
  // placed it, so a pass before the first jet update (the restart readers'
  // source pass) finds a layer of the model.
  const int nj = std::max(NQJPIJ, 1);
  KEFFJP.allocate(nj);
  QJPENT.allocate(k, nj);
  QJPENTT.allocate(nj);
  for (int j = 1; j <= NQJPIJ && KQJP.allocated() && j <= KQJP.ubound(1); ++j) KEFFJP(j) = KQJP(j);
  if (IADVALT == 1) allocate_alternative_advection_fields();
}

void allocate_alternative_advection_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  for (RArr2* a : {&CRUPOS, &CRUNEG, &CRVPOS, &CRVNEG, &UREVS, &VREVS, &WREVS, &COSCX, &COSCY, &COSCZ,
                   &COSFXF, &COSFYF, &COSFZF})
    a->allocate(n, k);
  for (RArr2* a : {&CRWPOS, &CRWNEG}) a->allocate(n, Dim(0, k));
}

}  // namespace tamo
