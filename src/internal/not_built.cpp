// Internal-mode routines that this build does not contain yet. Building one
// means deleting its line here.
#include "internal/internal.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALAVB2, (int))
TAMO_NOT_BUILT(CALQQ2, (int))
TAMO_NOT_BUILT(CALQQ1, (int))
TAMO_NOT_BUILT(CALQQ1OLD, (int))

}  // namespace tamo
