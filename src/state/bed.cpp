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

// The bed-layer fields exist in a run with sediment or toxics, the class
// fields of each kind in a run with that kind (size 0 otherwise). Each
// field is sized here only; a second call with the same extents keeps it.
void allocate_bed_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const bool bed = bed_fields_needed(), sed = sediment_fields_needed(), tox = toxic_fields_needed();
  const int nfrac = IPOCBD == 4 ? std::max(nclass, 4) : nclass;
  for (RArr2* a : {&PORBED1, &BDENBED1, &VRDBED0, &SDENBED, &VDRBEDSED, &VDRBEDSND, &TAUCRSURFA,
                   &ERATESURFA, &TAUCRMASSA, &ERATEMASSA, &SSCTAU2, &SSCEXP})
    ensure_if(bed, *a, n, kb);
  ensure_if(bed, BEDVFRAC1, n, kb, nfrac);
  ensure_if(bed, SSCZONE, n);
  ensure_if(bed, SSCFACT, n);
  ensure_if(tox, TOXPFB, n, kb, std::max(NSED, 0) + std::max(NSND, 0) + 2, ntox);
  ensure_if(sed, SEDBINI, n, kb, nsed);
  ensure_if(sed, SNDBINI, n, kb, nsnd);
  ensure_if(bed, QPWBED, n, Dim(0, kb));
  // The cohesive step.
  for (RArr2* a : {&SEDFDTAP, &SEDFDTAN}) ensure_if(sed, *a, n, nsed);
  for (RArr1* a : {&UBEDMAG, &CCVFAC}) ensure_if(sed, *a, n);
  CCVFAC.fill(1.0f);
  ensure_if(sed, SEDSAV, n, k, nsed);
  for (RArr2* a : {&GVCDZC, &SEDTDA, &SEDTDB, &SEDTDC, &SEDTDR, &SEDTDX, &SEDTDG}) ensure_if(sed, *a, n, k);
}

}  // namespace tamo
