// Floating-point mode of the processor.
#pragma once

namespace tamo {

// Sets flush-to-zero and denormals-are-zero on the calling thread.
void set_flush_to_zero();
// True when both are in force on the calling thread.
bool flush_to_zero_active();
// Sets the mode on the calling thread and on every worker of the OpenMP
// thread pool (one parallel region in which each worker sets it); threads
// created later inherit it from the thread that creates them.
void init_floating_point_mode();

}  // namespace tamo
