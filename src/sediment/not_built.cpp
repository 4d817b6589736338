// Sediment and toxic routines that this build does not contain yet. Building
// one means deleting its line here.
#include "platform/stop.hpp"
#include "sediment/sediment.hpp"

namespace tamo {

TAMO_NOT_BUILT(FOODCHAIN, (int))
TAMO_NOT_BUILT(SSEDTOXV2, (int, int))
TAMO_NOT_BUILT(SSEDTOXGVC, (int, int))
TAMO_NOT_BUILT(SSEDTOX_PAR, (int, int))

}  // namespace tamo
