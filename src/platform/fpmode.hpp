// Floating-point mode of the processor.
#pragma once

namespace tamo {

// Sets flush-to-zero and denormals-are-zero on the calling thread.
void set_flush_to_zero();
// True when both are in force on the calling thread.
bool flush_to_zero_active();
// Sets the mode on the calling thread; threads created later inherit it
// from the thread that creates them. Opens no thread team.
void init_floating_point_mode();
// Sets the mode on every member of a team of nthreads threads (one parallel
// region in which each sets it), for a pool that may predate the mode;
// nothing for one thread.
void set_team_floating_point_mode(int nthreads);

}  // namespace tamo
