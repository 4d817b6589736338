// Analysis routines that this build does not contain yet. Building one means
// deleting its line here.
#include "analysis/analysis.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(BAL2T1, ())
TAMO_NOT_BUILT(BAL2T4, ())
TAMO_NOT_BUILT(BAL2T5, ())
TAMO_NOT_BUILT(TOXALL, ())
TAMO_NOT_BUILT(DISTENSVD, ())
TAMO_NOT_BUILT(DISTENLU, ())
TAMO_NOT_BUILT(DRIFTER, ())
TAMO_NOT_BUILT(LRPDTRK, ())
TAMO_NOT_BUILT(GLMRES, ())

}  // namespace tamo
