// A small rectangular basin set directly in the model state for the tests
// of the vertical mixing and the turbulence transport, the test playing the
// driver: every field the closure reads is prepared, nothing is read from
// files.
#pragma once

#include <functional>
#include <vector>

namespace tamo::testing {

// nx by ny water cells numbered row by row (L = 2 + (j-1) nx + (i-1)),
// surrounded by land (cell 1), kc layers of equal thickness; depth 2 m at
// every level, 100 m cells, a still, neutral, uniformly turbulent state
// (QQ = 1e-4, TURBLEN = 0.2, QQLEN = QQ TURBLEN), no open boundaries, no
// waves, the closure constants of a typical deck and one 10 s step at N = 1.
void water_column(int nx, int ny, int kc);

// water_column on generalized vertical layers: count(i, j) active layers
// in cell (i, j) (the top ones, equal thickness), set up by SETGVC on the
// column's grid, every face between two water cells open, with the wall
// proximity of the option izgrid. Returns the exit status of the set-up.
int water_column_gvc(int nx, int ny, int kc, const std::function<int(int, int)>& count, int izgrid = 0);

// Cell index of column i, row j.
int cell(int i, int j);

// Sets the depth of cell l at all three levels (with RHP).
void set_depth(int l, float hp);

// Layer velocities with a uniform vertical shear: U = u0 + du (K - 1) on
// every face of every layer.
void uniform_shear(float u0, float du);

// A varied state over the whole basin, for comparing threaded runs with
// serial ones: depths of 1 to 5 m (the previous level 1 % apart), sheared
// layer velocities, transport flows through every face and between layers,
// a stratification that changes from cell to cell and a turbulence that
// varies with the cell.
void varied_state();

// Solves the tridiagonal system diag x + lower x(k-1) + upper x(k+1) = b by
// dense Gaussian elimination with partial pivoting in double precision.
std::vector<double> dense_solve(const std::vector<double>& lower, const std::vector<double>& diag,
                                const std::vector<double>& upper, std::vector<double> b);

}  // namespace tamo::testing
