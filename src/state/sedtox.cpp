#include "state/sedtox.hpp"

#include "state/allocate.hpp"

namespace tamo {

void allocate_sedtox_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  for (RArr2* a : {&BEDMTOT, &VFRSND, &SEDGSD, &SEDD90, &SEDKSG}) a->ensure(n, kb);
  for (RArr1* a : {&CDBED, &BEDSPFAC, &RATSQ, &RPOW, &TCPREV, &USTCOH, &QSVLAY, &QWLAY, &HBEDT1, &DHB, &HOLDP})
    a->ensure(n);
  NEGDEP.ensure(n);
  TOXSAV.ensure(n, k, ntox);
  TOXBSAV.ensure(n, kb, ntox);
  SEDBSAV.ensure(n, kb, nsed);
  SNDBSAV.ensure(n, kb, nsnd);
  QSEDLAY.ensure(n, nsed);
  QSNDLAY.ensure(n, nsnd);
}

}  // namespace tamo
