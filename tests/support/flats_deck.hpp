// The example estuary with tidal flats for whole wet/dry runs: its bank
// rows raised above mean sea level, a start with every cell wet for the
// rewetting option, and one sub-grid channel link.
#pragma once

#include <string>

#include "support/scratch.hpp"

namespace tamo::testing {

// "DXDY.INP" of the estuary copied into dir with the bank rows J = 2 and 8
// of columns 4 to 22 raised to tidal flats: bed 0.4 m above mean sea level
// under a 5 cm film.
void raise_bank_flats(const ScratchDir& dir);

// "RSTWD.INP" of a start with every cell wet: per water cell of "CELL.INP"
// (type 5) in cell order (rows from the south, west to east) its index and
// position, not dry, no closed steps, wet, and its west and south face
// switches open where the neighbour is a water cell.
void write_wet_start(const ScratchDir& dir);

// The eight header lines of "MODCHAN.INP", one link reported every 10
// steps, links taken implicitly.
std::string modchan_head();

// "MODCHAN.INP" of layout 2 with one type-1 link of 200 m from the
// channel cell (10, 4) to (40, 5).
void write_one_link(const ScratchDir& dir);

}  // namespace tamo::testing
