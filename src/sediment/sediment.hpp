// Bed-state output and the food-chain averages that the drivers call (the
// binary bed snapshots are in bedinit.hpp).
#pragma once

namespace tamo {

// Periodic bed-state files "BEDSUM.OUT" and its companions.
void BEDOUT();
// Appends the bottom-layer velocity of every cell (cm/s, turned to east and
// north, with speed and direction) to "SEDBED.HYD" for an outside bed model.
void SEDBEDHYD();
// Food-chain exposure averages; 1 writes the averages of the period under
// way at the end of the run.
void FOODCHAIN(int mode);
// One sediment, bed and toxic process step on the sigma grid, called by the
// transport step on its schedule (version 1 and the version-2 mode).
void SSEDTOX(int ISTL, int IS2TL);
void SSEDTOXV2(int ISTL, int IS2TL);

}  // namespace tamo
