// The main program and its start-up and run sequence.
#pragma once

namespace tamo {

// The run from start-up to the timing report (steps in their fixed order).
void MAIN__();
// Runs MAIN__, turns an early stop into the process exit status and closes
// every unit on the way out. Returns the exit status.
int run_program();

// The restart reader and the driver the run controls select (at most one
// of each runs), as the main program calls them. After a restart reader
// returns, the main program forms what the restored state does not carry:
// the cell plan areas, the wind and volume sources of the start time, the
// vertical velocity from continuity with those sources, and "NEWSALT.INP".
void select_restart_reader();
void select_driver();

// Banner lines as printed at start-up (27 framed lines of 71 characters).
const char* const* banner_lines();

}  // namespace tamo
