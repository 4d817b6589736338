// A small basin with its geometry set up and the residual averaging's
// controls reset, for in-process tests of the averaging.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tamo::testing {

// Builds the basin of the picture (see grid_fixture.hpp) with kc layers,
// 100 m cells, a still depth of 2 m and every face between water cells
// open, the corner depths as the drivers keep them; then the averaging controls: a period of nlogper base steps, a
// reference period of nstepref steps, hand-over at every period end, no
// residual files or writers, the counter at its start value, one base step
// per pass. counts, when given, sets the class and bed-layer counts before
// the fields are sized. Returns the exit status of the set-up (0 when it went through).
int averaging_basin(const std::vector<std::string>& rows, int kc, int nlogper, int nstepref,
                    const std::function<void()>& counts = {});

// Runs CALMMT once in a scratch directory, with the
// run listings open; returns the exit status (0, or 1 after a stop) and the
// console text in *console.
int run_calmmt(std::string* console = nullptr);

}  // namespace tamo::testing
