// Storage of the bed fields that the bed set-up, the bed-layer step and the
// bed tables share, sized by the cells, the bed layers of card 36 and the
// class counts. The class volume fractions and the carbon fractions hold at
// least four class slots when the bed carbon comes from "FOCB.INP"
// (IPOCBD = 4), whose class fit reads four classes; slots of classes that do
// not exist stay 0.
#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"

namespace tamo {

// Each field is sized here only; a second call with the same extents keeps it.
void allocate_bed_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const int nfrac = IPOCBD == 4 ? std::max(nclass, 4) : nclass;
  for (RArr2* a : {&PORBED1, &BDENBED1, &VRDBED0, &SDENBED, &VDRBEDSED, &VDRBEDSND, &TAUCRSURFA,
                   &ERATESURFA, &TAUCRMASSA, &ERATEMASSA, &SSCTAU2, &SSCEXP})
    a->ensure(n, kb);
  BEDVFRAC1.ensure(n, kb, nfrac);
  SSCZONE.ensure(n);
  SSCFACT.ensure(n);
  TOXPFB.ensure(n, kb, std::max(NSED, 0) + std::max(NSND, 0) + 2, ntox);
  SEDBINI.ensure(n, kb, nsed);
  SNDBINI.ensure(n, kb, nsnd);
  QPWBED.ensure(n, Dim(0, kb));
  for (RArr2* a : {&SEDFDTAP, &SEDFDTAN}) a->ensure(n, nsed);
  for (RArr2* a : {&SNDFDTAP, &SNDFDTAN}) a->ensure(n, nsnd);
}

}  // namespace tamo
