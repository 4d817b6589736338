// Whether the cell loops of a transport pass run on the OpenMP team: only
// when the pass has enough cell-layers to pay for a fork and join (every
// loop is a stencil without sums, so the result is the same either way).
#pragma once

#include "state/grid.hpp"

namespace tamo {

inline bool transport_team() { return (LA - 1) * KC >= 2048; }

}  // namespace tamo
