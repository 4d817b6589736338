// The time-stepping drivers: each owns a whole run, from the set-up of its
// first step through the time loop to its end-of-run outputs.
#pragma once

namespace tamo {

void HDMT();       // three time levels, sigma layers
void HDMTGVC();    // three time levels, generalized vertical layers
void HDMT2T();     // two time levels, sigma layers
void HDMT2TGVC();  // two time levels, generalized vertical layers
void HDMT1D();     // one-dimensional channel network

}  // namespace tamo
