// State of the two-time-level external mode: the face depths and transports
// it keeps between steps, the implicit-friction factors, the depth integrals
// of buoyancy, the dry-state code, the
// harmonic phases of the open boundaries and its neighbour work arrays.
//
// Per-cell arrays hold cells L = 1..LC; only the water cells 2..LA are
// computed.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// External baroclinic forcing of the U and V faces (m4/s2 per unit time
// step: added to the explicit transports after DT x face reciprocal), kept
// between steps for the time extrapolation of IAB2T = 1.
extern RArr1 BAROEXU, BAROEXV;
// The same storage under the names of the three-level passes, which keep
// their (filtered or last) baroclinic face forcing there between calls: one
// external member runs in a run.
inline RArr1& FBUOYU = BAROEXU;
inline RArr1& FBUOYV = BAROEXV;
// Coefficient of the surface-elevation correction of the U and V faces of
// the static-depth surface pass: half of 1/G times the face width (s2).
extern RArr1 FSCORU, FSCORV;
// Face depths at the start of the step (m).
extern RArr1 HUOLD, HVOLD;
// Implicit bottom-friction and assimilation factors of the U and V faces,
// 1/(1 + implicit damping x DT) (dimensionless).
extern RArr1 RFRICU, RFRICV;
// Right side of the surface equation before the explicit transports
// (m4/s3): storage, old divergence and the eliminated boundary couplings.
extern RArr1 FPEXPL;

// Depth integrals of the buoyancy, times the ramped gravity (m/s2): the
// column integral, its first moment from the surface and the moment that
// multiplies the depth difference across a face.
extern RArr1 BINT, BMOM, BDEP;
// The same on the generalized vertical grid, per cell and layer J: sums over
// the cell's active layers from J up to the surface.
extern RArr2 BINTGVC, BMOMGVC, BDEPGVC;

// Face conductances of the surface gradient when the buoyancy is on: GCONDU
// and GCONDV plus the part of the baroclinic force that is a slope of the
// free surface (B x grad eta with the depth-weighted buoyancy B of the two
// cells), so that this part is taken at the time levels of the surface
// gradient in the implicit solve. Formed each step with the buoyancy
// integrals; GCONDU and GCONDV serve when the buoyancy is off.
extern RArr1 GCONDBU, GCONDBV;

// The conductances of the surface gradient in this step: the ones with the
// buoyancy slope while the buoyancy is on, the geometric ones otherwise.
const RArr1& surface_conductance_u();
const RArr1& surface_conductance_v();

// Dry-state code per cell: 0 wet, 1 closed with a changing depth, 2 closed
// with its depth held (set by the repairing negative-depth check).
extern IArr1 IDRYST;

// Cosine and sine of the current phase of harmonic constituent M = 1..NTIDCON.
extern RArr1 HARMCOS, HARMSIN;

// Neighbour work arrays of one call: values at the south neighbour, the north
// neighbour and the cell gathered into cell-aligned order.
extern RArr1 PSOUTHW, NORTHW, CELLW;

// Link coefficients of the sub-grid channel links M = 1..NMDCH of the
// external mode (type 1 and type 2 partners; zero without link flows):
// the implicit friction factor CCCCHU, the conveyance CCCCHV (m2 s), and
// the coupling CCCCHUV of host and partner in the surface equation, which
// enters the system as -CCCCHUV in the host's row at the partner's column
// and the other way round (in the units of the solver copy once scaled).
extern RArr1 CCCCHU, CCCCHV, CCCCHUV;

// Face depths the surface gradient of the wet/dry passes is taken on (m).
extern RArr1 HUSOLV, HVSOLV;

// Sub-grid channel iteration of the earlier wet/dry passes, per link
// M = 1..NMDCH: the exchange flows of the latest iteration (m3/s, positive
// from the channel cell to the host), whether it computed them, and the
// common surface potential it used (m2/s2).
extern RArr1 MDCHQUN, MDCHQVN;
extern IArr1 MDCHSET;
extern RArr1 MDCHP;

// Two-pass diagonally scaled surface step: the explicit face flows of the
// predictor with the current surface gradient added (m3/s), kept for the
// corrector; the Coriolis-curvature corrector terms of the faces (m4/s2)
// with their layer copies; the predicted face velocities (m/s) and the
// Coriolis-curvature factor of each cell (m2/s) between the passes.
extern RArr1 FUPRED, FVPRED, FCORCU, FCORCV, UHDYEN, VHDXEN, FCORDP;
extern RArr2 FCORUK, FCORVK;

// Explicit step with wet/dry resolve passes: the provisional depth of the
// pass (m) and the face switches as they stood at its entry (1 open).
extern RArr1 HPPASS, SWU1, SWV1;

// Sizes the fields above once the cell count (and NTIDCON, NMDCH) is known.
void allocate_external_fields();

}  // namespace tamo
