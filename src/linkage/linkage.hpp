// Residual averaging and the linkage files for outside water-quality models.
#pragma once

namespace tamo {

// Accumulates the depths, flows, diffusivities, salinity and temperature of
// each pass; at the end of each averaging period writes their averages
// ("RESTRAN.OUT", "RESTRAN.BIN") and the selected linkage files.
void CALMMT();

}  // namespace tamo
