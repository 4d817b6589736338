#include "drivers/drivers.hpp"

#include "platform/stop.hpp"

namespace tamo {

void HDMTGVC() { not_built("HDMTGVC"); }
void HDMT1D() { not_built("HDMT1D"); }

}  // namespace tamo
