// The sediment bed comes with its subsystem; until then a run that switches
// the bed on stops here instead of running without it.
#include "sediment/bedinit.hpp"

#include "platform/stop.hpp"

namespace tamo {

void BEDINIT() { not_built("BEDINIT"); }

}  // namespace tamo
