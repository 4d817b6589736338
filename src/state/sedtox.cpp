#include "state/sedtox.hpp"

#include "state/allocate.hpp"

namespace tamo {

// The fields of the sediment and toxic step exist in a run with sediment;
// the toxic copies in a run with toxics (size 0 otherwise).
void allocate_sedtox_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const bool sed = sediment_fields_needed(), tox = toxic_fields_needed();
  for (RArr2* a : {&BEDMTOT, &VFRSND, &SEDGSD, &SEDD90, &SEDKSG}) ensure_if(sed, *a, n, kb);
  for (RArr1* a : {&CDBED, &BEDSPFAC, &RATSQ, &RPOW, &TCPREV, &USTCOH, &QSVLAY, &QWLAY, &HBEDT1, &DHB, &HOLDP})
    ensure_if(sed, *a, n);
  ensure_if(sed, NEGDEP, n);
  ensure_if(sed, GVCDZB, n, k);
  ensure_if(tox, TOXSAV, n, k, ntox);
  ensure_if(tox, TOXBSAV, n, kb, ntox);
  ensure_if(sed, SEDBSAV, n, kb, nsed);
  ensure_if(sed, SNDBSAV, n, kb, nsnd);
  ensure_if(sed, QSEDLAY, n, nsed);
  ensure_if(sed, QSNDLAY, n, nsnd);
}

}  // namespace tamo
