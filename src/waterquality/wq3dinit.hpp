// Entry point of the water-quality model that the start-up calls.
#pragma once

namespace tamo {

// Sets up the water-quality model: reads its control and data files, checks
// that the run can be carried out, recreates its output files and sets the
// initial water-quality state and the counters of the step.
void WQ3DINIT();

namespace wq {
// Base steps a day, (86400 / TREFPER) x NSTEPREF in single precision,
// truncated; 0 when that is below 1 (set-up refuses such a run).
int steps_per_day();
}  // namespace wq

}  // namespace tamo
