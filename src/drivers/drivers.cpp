#include "drivers/drivers.hpp"

#include "platform/stop.hpp"

namespace tamo {

void HDMTGVC() { not_built("HDMTGVC"); }

}  // namespace tamo
