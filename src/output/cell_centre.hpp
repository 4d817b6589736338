// Cell-centre velocity from the two opposite faces of a cell, the one rule
// the time series, the harmonic analysis and the tidal amplitude maps share.
#pragma once

#include "state/geometry.hpp"

namespace tamo {

// Weight that turns the sum of the velocities (or flows) of cell L's two
// opposite faces into its cell-centre value: one half inside the model; one
// at a cell whose surface an open boundary prescribes (PBMASK 0), where the
// outer face is closed and the inner face alone carries the cell's flow.
inline float face_to_centre(int L) { return PBMASK(L) != 0.0f ? 0.5f : 1.0f; }

}  // namespace tamo
