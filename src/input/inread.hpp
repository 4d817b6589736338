// The master input reader.
#pragma once

#include <string>

namespace tamo {

// Reads "TAMO.INP" and every satellite file its cards switch on, fills the
// run controls and the global state, and returns the run title (80
// characters). Any input fault stops the run with its message.
void INREAD(std::string& TITLE);

// The steps INREAD runs after the cards, in order: the closing checks of the
// control file (before its final copy) and the satellite input files.
void finish_control_cards();
// The closing check of the turbulence closure constants (card 13).
void check_turbulence_constants();
// The closing check of the jet widths of the withdrawal-return pairs
// (card 33): an end that names a face divides its momentum by its width.
void check_jet_widths();
void read_satellite_files();

}  // namespace tamo
