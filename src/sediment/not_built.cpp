// Sediment and toxic routines that this build does not contain yet. Building
// one means deleting its line here.
#include "platform/stop.hpp"
#include "sediment/sediment.hpp"

namespace tamo {


}  // namespace tamo
