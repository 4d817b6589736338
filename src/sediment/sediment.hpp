// Bed-state output and the food-chain averages that the drivers call (the
// binary bed snapshots are in bedinit.hpp).
#pragma once

namespace tamo {

// Periodic bed-state files "BEDSUM.OUT" and its companions.
void BEDOUT();
// Food-chain exposure averages; 1 writes the averages of the period under
// way at the end of the run.
void FOODCHAIN(int mode);

}  // namespace tamo
