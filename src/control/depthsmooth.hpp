// Depth smoothing (DXDYSMOOTH, declared with the set-up steps) and the
// bottom-elevation listing.
#pragma once

namespace tamo {

// "BELVCON.OUT": the bottom elevation of every water cell with its
// coordinates, titled "BOTTOM ELEVATION CONTOURS", for contour plotting.
void BELVCON();

}  // namespace tamo
