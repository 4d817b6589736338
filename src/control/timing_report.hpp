// Wall-clock start of the run and the timing report written after the
// driver to the console, "TAMOLOG.OUT" and "TIME.LOG".
#pragma once

namespace tamo {

// Notes the wall-clock start of the run; writes the report of the section
// timers, the processor times and the peak memory after the driver.
void set_run_start();
void write_timing_report();

}  // namespace tamo
