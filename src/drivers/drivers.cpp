#include "drivers/drivers.hpp"

#include "platform/stop.hpp"

namespace tamo {

void HDMT1D() { not_built("HDMT1D"); }

}  // namespace tamo
