// Momentum routines that this build does not contain yet. Building one means
// deleting its line here.
#include "momentum/momentum.hpp"
#include "platform/stop.hpp"

namespace tamo {
}  // namespace tamo
