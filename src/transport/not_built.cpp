// Transport routines that this build does not contain yet. Building one
// means deleting its line here.
#include "platform/stop.hpp"
#include "transport/transport.hpp"

namespace tamo {}  // namespace tamo
