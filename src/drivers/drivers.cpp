#include "drivers/drivers.hpp"

#include "platform/stop.hpp"

namespace tamo {

void HDMTGVC() { not_built("HDMTGVC"); }
void HDMT2TGVC() { not_built("HDMT2TGVC"); }

}  // namespace tamo
