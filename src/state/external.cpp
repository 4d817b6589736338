#include "state/external.hpp"

#include <algorithm>

#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"

namespace tamo {

void allocate_external_fields() {
  const int n = std::max(NCELLM, 1);
  const int k = std::max(NLAYM, 1);
  for (RArr1* a : {&BAROEXU, &BAROEXV, &HUOLD, &HVOLD, &RFRICU, &RFRICV, &FPEXPL,
                   &BINT, &BMOM, &BDEP, &GCONDBU, &GCONDBV, &PSOUTHW, &NORTHW, &CELLW, &FSCORU,
                   &FSCORV, &HUSOLV, &HVSOLV, &FUPRED, &FVPRED, &FCORCU, &FCORCV, &UHDYEN,
                   &VHDXEN, &FCORDP, &HPPASS, &SWU1, &SWV1})
    a->allocate(n);
  FCORUK.allocate(n, k);
  FCORVK.allocate(n, k);
  IDRYST.allocate(n);
  HARMCOS.allocate(std::max(NTIDCON, 1));
  HARMSIN.allocate(std::max(NTIDCON, 1));
  CCCCHU.allocate(std::max(NMDCH, 1));
  CCCCHV.allocate(std::max(NMDCH, 1));
  CCCCHUV.allocate(std::max(NMDCH, 1));
  MDCHQUN.allocate(std::max(NMDCH, 1));
  MDCHQVN.allocate(std::max(NMDCH, 1));
  MDCHSET.allocate(std::max(NMDCH, 1));
  MDCHP.allocate(std::max(NMDCH, 1));

  // Read from the momentum, bottom-stress, velocity, source and
  // assimilation routines: zero until they fill them, and sized to this
  // grid when an earlier grid of the process sized them.
  for (RArr1* a : {&QSUME, &EVAPQ,  &INFILQ, &GWEVAPQ, &CORFUE, &CORFVE,   &EXFUE,    &EXFVE,
                   &VEGFUE, &VEGFVE, &BSTRX,  &BSTRY,   &BSTRX1, &BSTRY1,   &TAUSX1,   &TAUSY1,
                   &VATU,   &UATV,   &V1ATU,  &U1ATV,   &UVDAIMPU, &UVDAIMPV, &UHE, &VHE})
    a->ensure(n);
  for (RArr2* a : {&QSUM, &CFLU, &CFLV, &CFLW, &CFLC}) a->ensure(n, k);
}

// The buoyancy part of the conductance belongs to the external baroclinic
// force, which the half-implicit momentum forcing (I2TLMODE = 2) replaces.
const RArr1& surface_conductance_u() { return BSC > 1.0e-6f && I2TLMODE != 2 ? GCONDBU : GCONDU; }
const RArr1& surface_conductance_v() { return BSC > 1.0e-6f && I2TLMODE != 2 ? GCONDBV : GCONDV; }

}  // namespace tamo
