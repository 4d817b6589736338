/*
 * Sizes the flow, diffusion, friction and Courant arrays from NCELLM, NLAYM and NMDCH, which must
 * hold their values before the call.
 */
#include "state/flow.hpp"

#include <algorithm>

#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_flow_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  // Interfaces lie between layers, so 8 layers give 7 slots; a single layer still gets 1, not 0.
  const int ks = std::max(k - 1, 1);
  for (RArr2* a : {&CORCUR, &CORFU, &CORFV, &EXFU, &EXFV, &VEGFU, &VEGFV, &PNHYDS, &DPNHDZ,
                   &TENRATE, &DVDYCEN, &SHRRATE, &DVDXCOR, &AHCELL, &AHCORN, &HDFUX, &HDFUY,
                   &HDFVX, &HDFVY, &CFLU, &CFLV, &CFLW, &CFLC})
    a->allocate(n, k);
  for (RArr2* a : {&BCFU, &BCFV}) a->allocate(n, ks);
  // The flag vouches for zeros that the force routine has put in BCFU and BCFV, so it starts false
  // with the new arrays.
  BCFZERO = false;
  for (RArr1* a : {&CORFUE, &CORFVE, &EXFUE, &EXFVE, &VEGFUE, &VEGFVE, &FRICU, &FRICV, &STBXINI,
                   &STBYINI, &UHE, &VHE, &VATU, &UATV, &V1ATU, &U1ATV})
    a->allocate(n);
  NCFLMIN.allocate(n);
  for (RArr1* a : {&CORFUD, &CORFVD}) a->allocate(n);
  for (RArr2* a : {&CORFU1, &CORFV1}) a->allocate(n, k);
  // Fields of other groups that these routines read, sized to this grid.
  for (RArr1* a : {&QSUME, &EVAPQ, &INFILQ}) a->ensure(n);
  QSUM.ensure(n, k);
  CHFRIC.allocate(std::max(NMDCH, 1));
}

}  // namespace tamo
