// External-mode routines that this build does not contain yet. Building one
// means deleting its line here.
#include "external/external.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALPUVDRY, (int))

}  // namespace tamo
