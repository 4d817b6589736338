// Consolidation of the sediment bed in every sediment step (BEDCONS and the
// per-cell choice BEDCONS9).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// What the sediment step prepares for consolidation: its time step and,
// per cell and bed layer as at the start of the step, the cohesive and sand
// shares of the solids volume and the geometric-mean sand diameter (m).
struct ConsolidationStep {
  float dtsed = 0.0f;             // sediment time step (s)
  const RArr2* vfrcoh = nullptr;  // cohesive share of the solids volume
  const RArr2* vfrsnd = nullptr;  // sand share of the solids volume
  const RArr2* sedd50 = nullptr;  // sand grain diameter of the layer (m)
};

// Advances the void ratio, thickness and porosity of the active bed layers
// of every water cell over one sediment step by the option ICONSOL: 0 the
// top layer to the void ratio of BEDPOR0 (its water released through
// QWBEDF), 1 relaxation toward VRDCOH2 with the time scale TCONSOL, 2 and 3
// finite-strain consolidation of the mud (surface void ratio of fresh
// deposit, or where the top layer's effective stress vanishes), 99 porosity
// from the cohesive share; other values consolidate nothing. Writes the
// upward pore-water discharge QPWBED through every interface up to the
// surface, HBED1, VRDBED1, PORBED1 of the changed layers, VDRBEDSED under the
// mixed finite strain, and refreshes SEDBT, SNDBT and BDENBED.
//
// A column with an active layer without solids is left unconsolidated in
// the step, its discharges all QGWL/CELLAREA; their count goes to
// "TAMOLOG.OUT". A non-finite thickness or void ratio afterwards stops the
// run with the crash dump.
void BEDCONS(const ConsolidationStep& step);

// The same laws chosen cell by cell by ICONSMAP: 0 constant porosity, 1 the
// time scale, 2 and 3 the two finite-strain surface conditions, below 0 no
// consolidation. The layer totals and bulk densities are left as they were.
void BEDCONS9(const ConsolidationStep& step);

}  // namespace tamo
