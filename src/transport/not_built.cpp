// Transport routines that this build does not contain yet. Building one
// means deleting its line here.
#include "platform/stop.hpp"
#include "transport/transport.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALCONC, (int, int))
TAMO_NOT_BUILT(CALCONC_PAR, (int, int))

}  // namespace tamo
