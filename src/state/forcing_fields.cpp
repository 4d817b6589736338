#include "state/allocate.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"

namespace tamo {

void allocate_forcing_fields() {
  const FieldExtents e = field_extents();
  for (RArr2* a : {&QSUM, &QSUMDA}) a->allocate(e.n, e.k);
  for (RArr1* a : {&QSUME, &QGWL, &WINDVX, &WINDVY, &WSTRXX, &WSTRXY, &WSTRYX, &WSTRYY}) a->allocate(e.n);
  WKERN.allocate(e.n, 8);
}

}  // namespace tamo
