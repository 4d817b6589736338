// Forcing routines that this build does not contain yet. Building one means
// deleting its line here.
#include "forcing/forcing.hpp"
#include "platform/stop.hpp"

namespace tamo {

TAMO_NOT_BUILT(CSERTUPD, (int))
TAMO_NOT_BUILT(CALVEGTS, (int))
TAMO_NOT_BUILT(CALQSRC, (int))
TAMO_NOT_BUILT(CALPRSER, (int))
TAMO_NOT_BUILT(CALTSWIND, ())
TAMO_NOT_BUILT(CALHTEX, (int))
TAMO_NOT_BUILT(UVDASSIM, (int, int))
TAMO_NOT_BUILT(WAVEBL, ())
TAMO_NOT_BUILT(WAVEFLD, ())

}  // namespace tamo
