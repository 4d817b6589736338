// The bed and water-column tables that a restart write adds in sediment
// runs ("BEDRST_SED.OUT" and the twelve that follow it).
#pragma once

namespace tamo {

// Called by RSTWRITE(mode) after the restart file is closed, in runs with
// cohesive or sand transport; decides from the mode and the bed controls
// whether the tables are due and writes them.
void write_bed_restart_tables(int mode);

}  // namespace tamo
