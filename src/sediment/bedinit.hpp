// Entry points of the sediment bed that the start-up calls: the initial bed
// state and the binary bed snapshots.
#pragma once

namespace tamo {

// Builds the initial sediment bed (layers, void ratio, porosity, bulk
// density, class masses) from the bed inputs and the bed masses of the
// initial fields or the restart file, and writes the bed echo files.
void BEDINIT();

// Binary bed output: with 1 creates the files, writes their headers and the
// first snapshot of the bed; with 0 appends one snapshot.
void BEDBINOUT(int mode);

}  // namespace tamo
