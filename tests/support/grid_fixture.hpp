// Small grids set directly in the model state, for in-process tests of the
// grid set-up (cell map, face set-up, geometry, free-surface coefficients).
//
// A map is a picture of cell-type digits, top row (J = JROWS) first, as in
// "CELL.INP"; '.' stands for 5 (a full water cell) and ' ' for 0 (land).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/scratch.hpp"

namespace tamo::testing {

// Puts every control that the grid set-up reads back to a plain run: no
// optional files, no boundaries, sources or masks, one layer, uniform
// 100 m cells, unit factors.
void reset_grid_controls();

// The picture of nx x ny water cells inside a ring of closed cells ('9').
std::vector<std::string> ringed_map(int nx, int ny);

// Sets ICOLS, JROWS, LC (water cells + 2) and the cell-type map IJCT from a
// picture; KC layers of equal thickness.
void set_cell_map(const std::vector<std::string>& rows, int kc = 1);

// Runs fn in the directory as the program would, with "TAMO.OUT" and
// "TAMOLOG.OUT" open on units 7 and 8; returns the exit status of a stop
// (0 when fn returns) and the console text in *console when given.
int run_with_logs(const ScratchDir& dir, const std::function<void()>& fn,
                  std::string* console = nullptr);

// The set-up from the cell map to the face set-up: CELLMAP, default cell
// sizes with a static depth of 2 m and a bottom at -2 m, then
// after_sizes (to change sizes or depths), AINIT and SETBC.
void build_grid_through_setbc(const std::function<void()>& after_sizes = {});

// build_grid_through_setbc, then the layer constants and the derived cell
// and face geometry.
void build_grid_through_geometry(const std::function<void()>& after_sizes = {});

// An after_sizes step giving every cell the static depth h (m) and the
// bottom elevation bed (m).
std::function<void()> uniform_depth(float h, float bed);

}  // namespace tamo::testing
