// Linkage routines that this build does not contain yet. Building one means
// deleting its line here.
#include "linkage/linkage.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(RCALINK, ())
TAMO_NOT_BUILT(ICMLINK, ())
TAMO_NOT_BUILT(RCNHOUT, (int, const RArr2&))
TAMO_NOT_BUILT(RCVOUT, (int))
TAMO_NOT_BUILT(RVECHOUT, ())
TAMO_NOT_BUILT(RSURFCN, ())
TAMO_NOT_BUILT(RVLCNVOUT, ())
TAMO_NOT_BUILT(ROUT3D, ())

}  // namespace tamo
