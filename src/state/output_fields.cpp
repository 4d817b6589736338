// Storage of the fields the output writers read: those declared for the
// subsystems that fill them later (bed, toxic partition, waves,
// assimilation, water quality, channels) and those of other groups that a
// run may leave unsized, so that every writer reads a sized, zero field.
#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/restart_fields.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"

namespace tamo {

namespace {

// Sizes a field that no other group has sized yet; keeps one that is.
template <class A, class... D>
void need(A& a, D... dims) {
  if (!a.allocated()) a.allocate(dims...);
}

}  // namespace

void allocate_output_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();

  for (RArr1* a : {&HBEDT, &ZBEDB, &TAUBED, &ACHX, &ACHY}) a->allocate(n);
  for (RArr1* a : {&ACHX1, &ACHY1, &PCHX, &PCHY, &BWCHX, &BWCHY, &BTOPCH, &ACHSTART, &ACHNEW, &RACHNEW, &ACHU, &ACHV,
                   &PCHU, &PCHV, &BWCHU, &BWCHV})
    a->allocate(n);
  // The bed layers, the sand loads and the toxic fractions only in a run
  // with a bed, sand classes or toxics (size 0 otherwise).
  const bool bed = bed_fields_needed(), sed = sediment_fields_needed(), tox = toxic_fields_needed();
  for (RArr2* a : {&PORBED, &BDENBED}) allocate_if(bed, *a, n, kb);
  // Four class slots at least where the bed carbon's class fit may run.
  allocate_if(bed, BEDVFRAC, n, kb, IPOCBD == 4 ? std::max(nclass, 4) : nclass);
  for (RArr2* a : {&CQSX, &CQSY, &SNDEQCL}) allocate_if(sed, *a, n, nsnd);
  for (RArr3* a : {&TOXPFTW, &TOXFDW, &TOXCDW}) allocate_if(tox, *a, n, k, ntox);
  for (RArr3* a : {&TOXPFTB, &TOXFDB, &TOXCDB}) allocate_if(tox, *a, n, kb, ntox);
  // The water-quality state is large; it holds the cells only in runs with
  // water quality.
  if (TRANSW(8) > 0) {
    WQWC.allocate(n, k, 22);
    WQWCO.allocate(n, k, 22);
  } else {
    WQWC.allocate(1, 1, 22);
    WQWCO.allocate(1, 1, 22);
  }

  // Read from the other groups.
  for (RArr1* a : {&WINDSPD, &WINDVX, &WINDVY, &TAUSX, &TAUSY, &RAINFLX, &EVAPFLX, &QSUME, &EVAPQ, &GWEVAPQ,
                   &INFILQ, &SFLBED, &BSTRCOH, &BSTRSND, &BSTRX, &BSTRY, &DRYLOSSV})
    need(*a, n);
  for (RArr2* a : {&QSUM, &QSUMDA, &FBODYX, &FBODYY, &SEDT, &SNDT}) need(*a, n, k);
  for (RArr2* a : {&SEDBT, &SNDBT}) need(*a, n, kb);
  for (RArr2* a : {&HBED, &VRDBED}) ensure_if(bed, *a, n, kb);
  for (RArr2* a : {&QSBDLDX, &QSBDLDY}) ensure_if(sed, *a, n, nsnd);
  ensure_if(tox, TOXF, n, Dim(0, ks), ntox);
  ensure_if(tox, TOXFB, n, kb, ntox);
  ensure_if(sed, SEDF, n, Dim(0, k), nsed);
  ensure_if(sed, SNDF, n, Dim(0, k), nsnd);
}

}  // namespace tamo
