// The fields the restart readers rebuild from what the files carry: the
// dummy cells cleared, the layer flows from the velocities and face depths,
// and the vertical velocity from continuity.
#pragma once

namespace tamo::restart {

// Cells 1 and LC of the layer velocities, layer flows and every
// constituent class at both levels set to 0.
void clear_dummy_cells_all_classes();
// Cells 1 and LC of the layer flows, salinity, temperature, dye, the first
// cohesive class, the tracer (both levels), the water-quality transport
// fields and the water-quality face flows set to 0.
void clear_dummy_cells_old_layouts();

// Layer flows of both levels for L = 2..LA: UHDY = DYFACU HU U, UHDY1 =
// DYFACU H1U U1, VHDX = DXFACV HV V, VHDX1 = DXFACV H1V V1; salinity of
// both levels raised to at least 0.
void layer_flows();

// Vertical velocity at the interior interfaces (K = 1..max(KC-1, 1)) of
// both levels from the divergence of the layer flows less the layer share
// of the depth-integrated divergence, with the volume sources QSUM and
// QSUME of the step: W(L,K) = SWVEL (W(L,K-1) + RCELLAREA (QSUM(L,K) -
// DZC(K) (D + QSUME(L)))). Needs the cell areas (set_cell_areas()).
void vertical_velocity();

}  // namespace tamo::restart
