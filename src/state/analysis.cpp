/*
 * Sizes the sums of the optional analyses, each block behind its own run switch, and returns their
 * first-call flags and counters to the starting state. The cell and layer bounds come from
 * field_extents, so those extents and the analysis controls must be set first. A block whose
 * switch is off leaves its arrays as they are, except the layer amplitudes, which are released
 * before their switch is tested.
 */
#include "state/analysis.hpp"

#include <algorithm>

#include "state/allocate.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"

namespace tamo {

void allocate_analysis_fields() {
  const FieldExtents e = field_extents();
  const int n = e.n, k = e.k;
  // Coefficients that already have storage keep their size and values through a repeated call.
  for (RArr1* a : {&AMCP, &AMSP, &AMCUE, &AMSUE, &AMCVE, &AMSVE})
    if (!a->allocated()) a->allocate(n);
  ISAMP1ST = 1;
  // The per-layer tidal velocity amplitudes and their sums: only with the
  // surface and velocity amplitude analysis, the one member that forms and
  // writes them.
  for (RArr2* a : {&AMCU, &AMSU, &AMCV, &AMSV}) a->deallocate();
  if (ISURFAMP == 1) {
    for (RArr1* a : {&SAMCP, &SAMSP, &SAMCUE, &SAMSUE, &SAMCVE, &SAMSVE}) a->allocate(n);
    for (RArr2* a : {&SAMCU, &SAMSU, &SAMCV, &SAMSV}) a->allocate(n, k);
    for (RArr2* a : {&AMCU, &AMSU, &AMCV, &AMSV}) a->allocate(n, k);
  }
  IDISPBEG = 1;
  IDISPEND = 1;
  if (IDISP == 2 || IDISP == 3) {
    const int kc = std::max(KC, 1);  // each cell's block KC x KC, contiguous
    DPROP.allocate(kc, kc, n);
    for (RArr2* a : {&DRESX, &DRESY, &DQX, &DQY}) a->allocate(k, n);
    for (RArr1* a : {&DXX, &DXY, &DYX, &DYY}) a->allocate(n);
    if (IDISP == 2) SINGVAL.allocate(k, n);
  }
  if (ILSHA == 1) {
    const int m = std::max(NTIDCON, 1);
    const int nl = std::max(NLSHALOC, 1);
    for (DArr1* a : {&LSSUMC, &LSSUMS, &LSSUMTC, &LSSUMTS}) a->allocate(m);
    for (DArr2* a : {&LSGCC, &LSGSS, &LSGCS, &LSGSC}) a->allocate(m, m);
    LLSHA.allocate(nl);
    for (DArr2* a : {&LSPHI, &LSTPHI}) a->allocate(nl, 3);
    for (auto* a : {&LSPHIC, &LSPHIS}) a->allocate(nl, m, 3);
    for (auto* a : {&LSPHIK, &LSTPHIK}) a->allocate(k, nl, 3);
    for (auto* a : {&LSPHICK, &LSPHISK}) a->allocate(k, nl, m, 3);
  }
  if (IDRIFT == 1)
    for (RArr1* a : {&XDRIFTP, &YDRIFTP, &ZDRIFTP}) a->allocate(std::max(NDRIFT, 1));
  if (ILRPD > 0) {
    // The extra slot is for the average over the releases: NLRPDREL = 4 gives nr = 5, and NLRPDREL
    // = 0 still gives 2.
    const int nr = std::max(NLRPDREL, 1) + 1;
    for (IArr1* a : {&IPD, &JPD, &NPDCELL}) a->allocate(n);
    for (RArr3* a : {&XLA, &YLA, &ZLA, &ZELA0}) a->allocate(n, k, nr);
    HPLRPD.allocate(n, nr);
    for (IArr1* a : {&LRPDSTAT, &LRPDCNT}) a->allocate(nr);
    if (ILRPD >= 3)
      for (RArr3* a : {&XSLA, &YSLA, &ZSLA, &HPLA}) a->allocate(n, k, nr);
    // The particle arrays above start again from zero, so the count of seeded columns has to
    // restart with them.
    NLRPD = 0;
  }
}

}  // namespace tamo
