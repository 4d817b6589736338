// Grid look-ups of the drifter and particle trackers.
//
// Positions are continuous grid-index coordinates: the cell (I, J) and layer
// K span I+-0.5, J+-0.5 and K+-0.5, and the cell of a position is found by
// rounding each coordinate to the nearest integer, halves away from zero.
#pragma once

#include <cmath>
#include <vector>

#include "state/grid.hpp"

namespace tamo::tracking {

// Nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). A
// value that is not finite or far outside any grid gives an index that no
// look-up accepts.
inline int nint(float x) {
  if (!(std::fabs(x) < 1.0e8f)) return -1000000000;
  return static_cast<int>(std::lround(x));
}

// Water cell of grid column i and row j; 0 outside the map
// (0..ICOLS+1, 0..JROWS+1) and where the grid cell holds no water.
inline int water_cell(int i, int j) {
  if (i < 0 || i > ICOLS + 1 || j < 0 || j > JROWS + 1) return 0;
  const int L = LIJMAP(i, j);
  return L >= 2 && L <= LA ? L : 0;
}

// Water cell of a horizontal position.
inline int water_cell_of(float x, float y) { return water_cell(nint(x), nint(y)); }

// True when the layer coordinate z rounds to a layer of the model.
inline bool in_layers(float z) {
  const int k = nint(z);
  return k >= 1 && k <= KC;
}

// Outer faces of the prescribed-elevation boundary cells, where the water
// leaves the model: a drifter or particle carried through one has left.
// The model keeps these faces closed (their flow 0); inside such a cell the
// trackers carry the velocity of the face that joins it to the interior
// across the whole cell.
enum OpenSide : unsigned char { kOpenWest = 1, kOpenEast = 2, kOpenSouth = 4, kOpenNorth = 8 };

// The sides of each cell from the elevation boundary lists LELS, LELW,
// LELE, LELN; built by the trackers' first call (the lists are fixed for
// the run).
void mark_open_boundaries();

// The open sides of cell L (0 for an interior cell).
unsigned char open_sides(int L);

}  // namespace tamo::tracking
