// The low-order step of the flux-corrected advection in the channel network.
#pragma once

#include "platform/farray.hpp"
#include "transport/advection_common.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

// The low-order step of pass p in the channel network, cells 2..LA: the
// mass per unit length of each cell, its old concentration CON1 times the
// flow area ACHSTART of the step's start, changed over the step by the
// source flux FQSRC (undivided by the layer share) and the horizontal face
// fluxes FLUXU, FLUXV of w, converted by the area ACHNEW of the step's end
// (RACHNEW) into CON where the interior scheme sets the cell (SCONC); with
// limit, the old level kept in CONOLD of w for the limiter's bounds. One
// sweep.
void channel_low_order_update(const Pass& p, RArr2& CON, const RArr2& CON1, const RArr2& FQSRC,
                              const AdvectionScratch& w, bool team, bool limit);

}  // namespace tamo::advection
