// Fields of one sediment step: the values the sediment and toxic step
// prepares for its process routines before it calls them, and the fields of
// the sand step and the bed load of the sand classes.
//
// Per-cell fields hold cells L = 1..LC; layer fields (L, K = 1..KC); bed
// fields (L, bed layer 1..KB); class fields by sand class NX = 1..NSND
// unless said otherwise.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Prepared by the sediment and toxic step before its process routines ---
// Sediment time step (s) and its reciprocal; the weights of the present and
// the previous bed level in the bed copies SEDB1, SNDB1 (S3TL = 1, S2TL = 0
// on full steps; 0 and 1 on the correction passes of three-level runs).
inline float DTSED = 0.0f, DTSEDI = 0.0f, S3TL = 1.0f, S2TL = 0.0f;
extern RArr1 USTARBED;  // shear velocity of the total bed stress (m/s)
extern RArr1 USTSAND;   // shear velocity of the bed stress on the sand, sqrt(BSTRSND) (m/s)
// Unit vector of the near-bed velocity at the cell centre (both 0 where
// that velocity is 0).
extern RArr1 UBEDDIRX, UBEDDIRY;
extern RArr1 SEDRFAC;   // resuspension multiplier (1 unless a process reduces it)
extern RArr1 PARTRAT;   // stress-partition factor of bed-load formula 2 (0 where not partitioned)
extern RArr2 SEDD50;    // (L, bed layer) geometric-mean sand diameter of the layer (m)
extern RArr2 VFRCOH;    // (L, bed layer) volume fraction of the cohesive classes in the solids
extern RArr3 SNDSAV;    // (L, K, NX) sand concentration at the start of the step (g/m3)
// (L, K, class of NSED + NSND) settling velocity of each class (m/s,
// positive downward), the sand classes at NSED + NX.
extern RArr3 WSETCOHA;
extern RArr2 SNDSUMW;   // (L, K) sum of the sand concentrations after advection (g/m3)
// (L, K) share of the depth that compact layer K holds on the generalized
// vertical grid: the fraction DZC of the grid layer whose water it carries,
// set by the generalized-vertical form of the sediment step.
extern RArr2 GVCDZA;

// ---- Sand step and bed load ---------------------------------------------
// Run-long sums of the upward (erosion) and downward (deposition) parts of
// the bed-water sand flux times the sediment step (g/m2), (L, NX).
extern RArr2 SNDFDTAP, SNDFDTAN;
extern RArr1 SHIELDSDG;             // critical Shields parameter of the top bed layer's mean diameter
extern RArr2 EXPOSEPRB, HIDINGPRB;  // (L, NX) exposure and hiding probabilities of the class in the top layer
extern RArr2 PHISTDBED;             // (L, bed layer) spread of the sand grain size in phi units
extern RArr1 GRAINPHI;              // (class) grain diameter on the phi scale
extern RArr1 BLRATE;                // bed-load rate per unit width of the class last handled (g/m/s)
extern RArr2 QSBLIN;                // (L, NX) bed load arriving at a receiving cell from its boundary cell (g/s)

// ---- Bed masses kept to the gram -------------------------------------------
// The top bed layer's mass of each cohesive class (SEDBREM, (L, NS)) and
// sand class (SNDBREM, (L, NX)) that its single-precision field could not
// hold after the bed-water exchange (g/m2): the rounding remainder, added
// to the next exchange, so that no change below half a unit of the field's
// last place is lost over a bed much heavier than one step's flux.
extern RArr2 SEDBREM, SNDBREM;

// The new mass of a bed layer that held `bed` (g/m2) with the remainder rem
// after the exchange `change` (g/m2, positive when the bed gains): the
// single-precision mass, with rem holding what rounding left out. An empty
// layer keeps 0 and its remainder whatever small debt the step left.
inline float carried_bed_mass(float bed, float& rem, double change, bool empty) {
  const double exact = double(bed) + rem + change;
  const float b = empty ? 0.0f : static_cast<float>(exact);
  rem = static_cast<float>(exact - b);
  return b;
}
// Work planes of the class being handled, reused for each class: Rouse
// number, reference height (fraction of the depth), reference and
// bottom-layer equilibrium concentrations (g/m3), suspended share.
extern RArr1 ROUSENUM, ZREFSND, CEQREF, CEQLAY1, SUSFRACL;

// Sizes the fields above, zeroed, for the grid and class counts of the run.
void allocate_sediment_step_fields();

}  // namespace tamo
