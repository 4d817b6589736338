/*
 * Sizes the source, wind, wave and jet arrays in two separate steps: the grid fields take their
 * extents from field_extents(), the jet tables from the counts NQJPIJ, KC and NCMAX.
 */
#include "state/allocate.hpp"

#include <algorithm>

#include "state/constituents.hpp"
#include "state/grid.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"

namespace tamo {

void allocate_forcing_fields() {
  const FieldExtents e = field_extents();
  for (RArr2* a : {&QSUM, &QSUMDA, &WVFX, &WVFY}) a->allocate(e.n, e.k);
  for (RArr1* a : {&QSUME, &QGWL, &WINDVX, &WINDVY, &WSTRXX, &WSTRXY, &WSTRYX, &WSTRYY}) a->allocate(e.n);
  WKERN.allocate(e.n, 8);
  for (RArr1* a : {&WVDEPTH, &WVDEPTHC, &WVDEPTHU, &WVDEPTHV, &WVENRGY, &WVUFC1, &WVUFC2, &WVVFC1,
                   &WVVFC2, &WVHGT, &WVFREQ, &WVKH, &WVKHC, &WVKHU, &WVKHV, &WVUB2, &WVSXXE,
                   &WVSYYE, &WVSXYE, &WVDISSE})
    a->allocate(e.n);
  for (RArr2* a : {&WVSXX, &WVSYY, &WVSXY, &WVSPR, &UVPOT, &VVPOT}) a->allocate(e.n, e.k);
  // Interfaces count from 0 at the bottom, so e.k = 8 gives 9 values per cell.
  WVPOT.allocate(e.n, Dim(0, e.k));
  KHTAB.allocate(Dim(0, 1000));
  OMTAB.allocate(Dim(0, 1000));
}

void allocate_jet_tables() {
  // With no jets the tables still have entry 1; the counts must be set before this call.
  const int nj = std::max(NQJPIJ, 1), kl = std::max(KC, 1);
  for (IArr1* t : {&JPTYPE, &IQJPIJ, &JQJPIJ, &KQJP, &JPNPORT, &JPMAXEL, &JPMAXIT, &JPENTOPT,
                   &JPPENOPT, &JPUPDPER, &JPOUTOPT, &JPNOUTLV, &JPLOGOPT, &JPWCOL, &JPWROW,
                   &JPWLAY, &JPWRSER, &JPUPDCNT})
    t->allocate(nj);
  for (RArr1* t : {&JPZPORT, &JPVANG, &JPHANG, &JPDIAM, &JPFRFAC, &JPTOL, &JPQCON, &JPWQCON})
    t->allocate(nj);
  // Column 0 is the flow series, so NCMAX = 7 gives 8 columns here but 7 in the two concentration
  // tables below.
  NSERJP.allocate(nj, Dim(0, NCMAX));
  JPCQ.allocate(kl, nj, Dim(1, NCMAX));
  JPCRISE.allocate(nj, Dim(1, NCMAX));
}

}  // namespace tamo
