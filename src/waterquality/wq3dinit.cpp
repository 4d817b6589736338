// The water-quality model comes with its subsystem; until then a run that
// switches water quality on stops here instead of running without it.
#include "waterquality/wq3dinit.hpp"

#include "platform/stop.hpp"

namespace tamo {

void WQ3DINIT() { not_built("WQ3DINIT"); }

}  // namespace tamo
