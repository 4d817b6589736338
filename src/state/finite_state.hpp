// The check of the state after the transport of a step.
#pragma once

namespace tamo {

// A depth, bed elevation, active bed-layer thickness or concentration of a
// transported class (salinity, temperature, dye, tracer, toxics, cohesive
// sediment, sand) that is not a finite number ends the run with its message
// on the console and in the run log and the crash dump.
void check_finite_state();

}  // namespace tamo
