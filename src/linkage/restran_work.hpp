// Work fields of the transport-only loop that the adjustment shares, sized
// once at the loop's entry.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

struct RestranWork {
  RArr1 DIVW;    // volume-balance residual of the cell (m3/s)
  RArr1 HSTART;  // water depth at the start of the current interval (m)
  RArr2 SALOBC;  // salinity the open-boundary cells interpolate from, (L, K)
  RArr1 RSQW;    // squared residuals of one colour, by list position
};
inline RestranWork restran_work;

// Sizes the work fields to the grid (a no-op when they have the size).
void size_restran_work();

}  // namespace tamo
