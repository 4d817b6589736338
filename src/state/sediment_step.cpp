// Storage of the fields of the sediment step, sized by the cells, layers,
// bed layers and class counts of the run.
#include "state/sediment_step.hpp"

#include "state/allocate.hpp"

namespace tamo {

// Only in a run with sediment (size 0 otherwise).
void allocate_sediment_step_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const bool sed = sediment_fields_needed();
  for (RArr1* a : {&USTARBED, &USTSAND, &UBEDDIRX, &UBEDDIRY, &SEDRFAC, &PARTRAT, &SHIELDSDG, &BLRATE,
                   &ROUSENUM, &ZREFSND, &CEQREF, &CEQLAY1, &SUSFRACL})
    ensure_if(sed, *a, n);
  for (RArr2* a : {&SEDD50, &VFRCOH, &PHISTDBED}) ensure_if(sed, *a, n, kb);
  for (RArr2* a : {&SNDSUMW, &GVCDZA}) ensure_if(sed, *a, n, k);
  for (RArr2* a : {&SNDFDTAP, &SNDFDTAN, &EXPOSEPRB, &HIDINGPRB, &QSBLIN, &SNDBREM}) ensure_if(sed, *a, n, nsnd);
  ensure_if(sed, SEDBREM, n, nsed);
  ensure_if(sed, SNDSAV, n, k, nsnd);
  ensure_if(sed, WSETCOHA, n, k, nclass);
  ensure_if(sed, GRAINPHI, nclass);
}

}  // namespace tamo
