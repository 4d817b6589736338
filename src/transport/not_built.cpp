// Transport routines that this build does not contain yet. Building one
// means deleting its line here.
#include "platform/stop.hpp"
#include "transport/transport.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALTRAN1D, (int, int, int, RArr2&, RArr2&))

}  // namespace tamo
