// Entry point of the water-quality model that the start-up calls.
#pragma once

namespace tamo {

// Sets up the water-quality model: reads its control and data files, opens
// its output files and sets the initial water-quality state.
void WQ3DINIT();

}  // namespace tamo
