// Momentum routines that this build does not contain yet. Building one means
// deleting its line here.
#include "momentum/momentum.hpp"
#include "platform/stop.hpp"
#include "state/sizes.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALEXP2T, ())
TAMO_NOT_BUILT(CALIMP2T, ())
TAMO_NOT_BUILT(CALHDIFF, ())

// Layout of the shear right-hand sides in the first scratch block, kept by
// the momentum forcing: SHRFU at slabs 1..KS, SHRFV from NLAYM + 1 on.
int shear_u_base() { return 0; }
int shear_v_base() { return NLAYM; }

}  // namespace tamo
