// The water-quality transport on sigma layers and the members of the
// water-quality step that other issues of the model supply: the kinetics
// options and the transport on generalized vertical layers.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Advection, inflow sources and open-boundary values of every active
// water-quality variable over one water-quality interval, then the implicit
// vertical mixing of the 21 standard variables with the diffusivity AB
// (whatever the kinetics option). Reads the transport fields UHDYWQ, VHDXWQ,
// UWQ, VWQ, WWQ, HPWQ1, HPWQ; writes WQWC, WQTRAN, WQTRAN1, HWQI and the
// timing totals TWQADV, TWQDIF.
void CALWQC();
// The same on generalized vertical layers.
void CALWQCGVC();

// Flux-corrected advection of one scalar field over the water-quality
// interval: upwind step with the sources of CALFQC, open-boundary values by
// class (8: the water-quality lists for variable NW; 4: the master lists
// for constituent 4; other: none), then the limited anti-diffusive
// correction of the class's card-6 options. CON is the new level and holds
// the result, CON1 the old level (not changed).
void CALTRWQ(int ITRCLS, int NW, RArr2& CON, RArr2& CON1);
// The same on generalized vertical layers: flows through the stretched
// faces GVCSCU, GVCSCV, masses of the stretched layers GVCSCL, and the
// correction on each cell's active layers KGVCP..KC only.
void CALTRWQGVC(int ITRCLS, int NW, RArr2& CON, RArr2& CON1);

// Sizes the source work arrays of CALTRWQ and the fields of the mixing from
// LC and KC (kept on later calls).
void size_wq_transport();

// Kinetics options of the water-quality step.
void WQSKE0();
void WQSKE1();
void WQSKE2();
void WQSKE3();
void WQSKE3GVC();

}  // namespace tamo
