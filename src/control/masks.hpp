// Face masks: thin walls between water cells and cells taken out of the
// computation, closed after the face set-up.
#pragma once

namespace tamo {

// "MASK.INP": closes single faces or whole cells in all layers, and clears
// the stored flows, velocities and state of what it closes. Called by SETBC
// when IMASK = 1.
void CELLMASK();

// "MASKGVC.INP": closes faces layer by layer under generalized vertical
// layers. Called by SETGVC when IMASK = 2.
void CELLMASKGVC();

}  // namespace tamo
