// Restart routines that this build does not contain yet. Building one means
// deleting its line here.
#include "platform/stop.hpp"
#include "restart/restart.hpp"

namespace tamo {

TAMO_NOT_BUILT(RSTWMOD, ())
TAMO_NOT_BUILT(RSTREAD2, ())
TAMO_NOT_BUILT(RSTREAD10, ())

}  // namespace tamo
