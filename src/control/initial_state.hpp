// Routines of the initial state beside the start-up steps of setup.hpp.
#pragma once

#include <string_view>

namespace tamo {

// Writes the salinity SAL to "NEWSALT.INP": the layout switch 1, then per
// water cell its index, its column and row and its salinity per layer,
// bottom first, each in the edit descriptor value_edit ("F8.2", "F6.2").
void write_newsalt(std::string_view value_edit);

// Empties the layers below the bottom active layer KGVCP of every cell
// (they hold no water under generalized vertical layers): salinity,
// temperature and dye at both time levels, and the toxic, cohesive and
// non-cohesive classes, each group when it is transported (TRANSW).
void clear_dead_layers();

// Smooths the initial salinity SAL (and SAL1) layer by layer: NSM passes of
// neighbour averaging with weight SALSMF when NSM <= 10; above 10, NSM
// passes of diffusion through the static face conductances that hold the
// cells of a positive initial salinity SALIC fixed, with one console line
// per layer and the smoothed field written to "NEWSALT.INP".
void SALSMOOTH();

// Merges each pair of adjacent layers of a running model with uniform
// layers into one (KC becomes KC / 2; an odd top layer is dropped): face
// flows summed, velocities from the merged flows, salinity the pair mean,
// vertical velocities at the kept interfaces, vertical diffusivity the
// 1-2-1 harmonic mean of the three old interfaces around each new one; then
// the layer counts and uniform layer constants. Requires KC >= 2.
void REDKC();

}  // namespace tamo
