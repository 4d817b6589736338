#include "linkage/restranrun.hpp"

#include "platform/stop.hpp"

namespace tamo {

void RESTRANRUN() { not_built("RESTRANRUN"); }

}  // namespace tamo
