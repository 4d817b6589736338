// Storage of the fields of the sediment step, sized by the cells, layers,
// bed layers and class counts of the run.
#include "state/sediment_step.hpp"

#include "state/allocate.hpp"

namespace tamo {

void allocate_sediment_step_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  for (RArr1* a : {&USTARBED, &USTSAND, &UBEDDIRX, &UBEDDIRY, &SEDRFAC, &PARTRAT, &SHIELDSDG, &BLRATE,
                   &ROUSENUM, &ZREFSND, &CEQREF, &CEQLAY1, &SUSFRACL})
    a->ensure(n);
  for (RArr2* a : {&SEDD50, &VFRCOH, &PHISTDBED}) a->ensure(n, kb);
  for (RArr2* a : {&SNDSUMW, &GVCDZA}) a->ensure(n, k);
  for (RArr2* a : {&SNDFDTAP, &SNDFDTAN, &EXPOSEPRB, &HIDINGPRB, &QSBLIN}) a->ensure(n, nsnd);
  SNDSAV.ensure(n, k, nsnd);
  WSETCOHA.ensure(n, k, nclass);
  GRAINPHI.ensure(nclass);
}

}  // namespace tamo
