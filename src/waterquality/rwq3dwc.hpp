// Reader of the water-quality control file "WQ3DWC.INP" and of its map and
// kinetics files "MACALGMP.INP", "KINETICS.INP", "WQWCMAP.INP" and
// "WQBENMAP.INP"; everything read is echoed to the listing "WQ3D.OUT".
#pragma once

namespace tamo {

// Reads the control file and its companions once at set-up and fills the
// water-quality state (state/waterquality.hpp), the restart switch IWQRST
// and the benthic-flux option IWQBEN. IWQDTSTEP receives the interval of
// card 3 that the output intervals must be multiples of. "WQ3D.OUT" is
// appended to and closed at the end.
void RWQ3DWC(int& IWQDTSTEP);

// The water-quality and diagenesis cell loops run over the water cells
// 2..LA in order, which is the walk over NDMWQ blocks of LDMWQ cells only
// when the blocks tile the water cells; whenever a block walk runs (the
// constant initial state, the kinetics options 0, 2 and 3, the diagenesis
// model) the run stops unless LDMWQ = LDW and NDMWQ x LDW = LA - 1.
void check_wq_blocks();

}  // namespace tamo
