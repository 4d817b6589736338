// Face fluxes of the centred option (ADVOPT 1) of the flux-corrected
// advection of one constituent.
#pragma once

#include "platform/farray.hpp"
#include "transport/advection_common.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

// The face fluxes of pass p with the centred option on three levels into
// FLUXU, FLUXV, FLUXW of w, cells 2..LA: centred in the present level CON,
// the outflow faces of the open boundaries upwind of the old level CON1;
// stored for the residual averaging on sigma layers; with IHDIFF 2 the
// horizontal diffusion of CON1 added; on generalized layers through the
// stretched face layers. Runs inside the parallel region of the pass when
// team holds (one sweep, or two around the open-boundary faces).
void centred_face_fluxes(const Pass& p, const RArr2& CON, const RArr2& CON1, const AdvectionScratch& w, bool team);

// The horizontal upwind fluxes of the old level CON1 that the centred
// option takes on two levels, stored already, made final: with IHDIFF 2
// the horizontal diffusion of CON1 added, on generalized layers through
// the stretched face layers. One sweep.
void finish_upwind_faces(const Pass& p, const RArr2& CON1, const AdvectionScratch& w, bool team);

// The horizontal face fluxes FLUXU, FLUXV of w through the stretched face
// layers of generalized vertical layers, nothing stored or added: the
// upwind fluxes that the wet-cell tables give. One sweep.
void stretch_upwind_faces(const Pass& p, const RArr2& CON1, const AdvectionScratch& w, bool team);

// The faces between the master open-boundary cells and the interior that
// carry an outflow: upwind of the interior cell's old level CON1 in place
// of the centred flux.
void centred_outflow_faces(const RArr2& CON1, const AdvectionScratch& w);

}  // namespace tamo::advection
