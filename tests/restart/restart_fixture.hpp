// A small model set directly in the state for the restart tests: six water
// cells in two rows, every record group of the restart file present
// (salinity, temperature, dye, tracer, two toxics, cohesive and sand
// classes with two bed layers, boundary cells on the south and the east
// side, one channel link, groundwater), every field filled with distinct
// values.
#pragma once

#include <functional>
#include <string>

#include "support/scratch.hpp"

namespace tamo::testing {

struct RestartModelSpec {
  int kc = 2;
  int nsed = 1;
  int links = 1;
  int groundwater = 1;
  bool all_classes = true;  // RSTOUTC and RSTINC of classes 1..7 set to 1
};

// Builds the grid and the fields; the set-up's report files go to a
// scratch directory of its own.
void build_restart_model(const RestartModelSpec& spec = {});

// Fills every restart field of every cell with a distinct positive value
// (depths included) and the outflow counters with steps up to N.
void fill_restart_fields();

// Runs fn in dir with the logs open; returns the exit status and the console.
struct Run {
  int status;
  std::string console;
};
Run run_restart(const ScratchDir& dir, const std::function<void()>& fn);

}  // namespace tamo::testing
