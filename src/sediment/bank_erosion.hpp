// Bank erosion of the sediment step on the sigma and generalized vertical grids.
#pragma once

namespace tamo {

// Moves sediment of every bank-channel pair over one sediment step of
// dtsed seconds from the bank cell's top bed layer to the channel cell's
// bottom water layer and top bed layer; leaves the per-pair rates BESEDBK ..
// BEVOLWWC and the per-cell sums SEDFBANK, SEDFCHAN, SNDFBANK, SNDFCHAN.
void BANKEROS(float dtsed);

// The same on the generalized vertical grid: the channel's share of the
// eroded mass enters the channel cell's lowest active water layer, of
// thickness GVCSCL HP GVCDZA(Lc, 1).
void BANKEROSGVC(float dtsed);

}  // namespace tamo
