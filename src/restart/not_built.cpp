// Restart routines that this build does not contain yet. Building one means
// deleting its line here.
#include "platform/stop.hpp"
#include "restart/restart.hpp"

namespace tamo {

TAMO_NOT_BUILT(RSTWMOD, ())
// The restart file itself (mode 0 of RSTWRITE, in restart.cpp).
TAMO_MARK_NOT_BUILT(RSTWRITE)

}  // namespace tamo
