// Water-quality routines that this build does not contain yet. Building one
// means deleting its line here.
#include "platform/stop.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {


}  // namespace tamo
