// Water-quality routines that this build does not contain yet. Building one
// means deleting its line here.
#include "platform/stop.hpp"
#include "waterquality/waterquality.hpp"

namespace tamo {

TAMO_NOT_BUILT(WQ3D, ())
TAMO_NOT_BUILT(CALSFT, (int))

}  // namespace tamo
