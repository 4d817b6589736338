// Generalized vertical layers on a grid already set up (by
// build_grid_through_geometry or by hand): the layer files of a code-1
// scheme written from a count per cell, and the layer set-up run on them.
#pragma once

#include <functional>
#include <string>

#include "support/scratch.hpp"

namespace tamo::testing {

// Writes "CELLGVC.INP" (every water cell of types 1..5 on the variable
// layer scheme) and "GVCLAYER.INP" (count(i, j) active layers for each water
// cell) into dir and runs SETGVC there with the counts of the file;
// returns the exit status (0 when it ran through).
int gvc_layers(const ScratchDir& dir, const std::function<int(int, int)>& count,
               std::string* console = nullptr);
// Only the two layer files, for a test already running in dir.
void write_gvc_layer_files(const ScratchDir& dir, const std::function<int(int, int)>& count);

}  // namespace tamo::testing
