// Steps of the reader after the last card of "TAMO.INP".
#include "input/inread.hpp"

namespace tamo {

// Checks that follow the cards, made before the final copy of the file.
void finish_control_cards() {}

// The satellite input files of the run, in their fixed order.
void read_satellite_files() {}

}  // namespace tamo
