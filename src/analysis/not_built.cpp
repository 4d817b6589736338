// Analysis routines that this build does not contain yet. Building one means
// deleting its line here.
#include "analysis/analysis.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(CALBAL2, ())
TAMO_NOT_BUILT(CALBAL3, ())
TAMO_NOT_BUILT(CBALEV2, ())
TAMO_NOT_BUILT(CBALEV3, ())
TAMO_NOT_BUILT(CBALOD2, ())
TAMO_NOT_BUILT(CBALOD3, ())
TAMO_NOT_BUILT(BUDGET2, ())
TAMO_NOT_BUILT(BUDGET3, ())

}  // namespace tamo
