// The time-stepping drivers: each owns a whole run, from the set-up of its
// first step through the time loop to its end-of-run outputs.
#pragma once

namespace tamo {

void HDMT();       // three time levels, sigma layers
void HDMTGVC();    // three time levels, generalized vertical layers
void HDMT2T();     // two time levels, sigma layers
void HDMT2TGVC();  // two time levels, generalized vertical layers
void HDMT1D();     // one-dimensional channel network

// After the transport of a step: a depth, bed elevation, active bed-layer
// thickness or concentration of a transported class (salinity,
// temperature, dye, tracer, toxics, cohesive sediment, sand) that is not a
// finite number ends the run with its message on the console and in the
// run log and the crash dump.
void check_finite_state();

}  // namespace tamo
