// Output routines that this build does not contain yet. Building one means
// deleting its line here.
#include "output/output.hpp"
#include "platform/stop.hpp"

namespace tamo {


}  // namespace tamo
