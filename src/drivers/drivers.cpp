#include "drivers/drivers.hpp"

#include "platform/stop.hpp"

namespace tamo {


}  // namespace tamo
