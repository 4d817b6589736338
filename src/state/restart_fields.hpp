// Storage of the fields that the restart file carries and that are sized
// here until their owners size them: the wet/dry state of the two-level
// solvers, the tracer bed store, the previous bed-layer thickness and the
// bed void ratios, the wave stresses, the water-quality transport fields
// and the concentration-assimilation accumulators.
#pragma once

namespace tamo {

// Sizes those fields to the cell, layer and bed-layer counts, cleared to
// zero; the assimilation accumulators to max(1024, NREFPER + 1) periods by
// max(2, NCDA) locations. Called from allocate_cell_fields.
void allocate_restart_fields();

}  // namespace tamo
