// The cell positions and layer numbers that the cards of "TAMO.INP" give.
#pragma once

namespace tamo {

// Checks, once the cell map exists, every cell position (I, J) and layer
// number of the cards that the run will look up: a position outside the
// grid or on no water cell, or a layer outside 1..KC, stops the run with a
// message naming the card and the entry. Positions of features that are
// switched off are not looked up and pass unchecked; a structure whose
// downstream column and row are both 0 has no downstream cell.
void check_card_positions();

}  // namespace tamo
