// The toxic of the sediment bed: its division among the sorbing phases of
// every bed layer and the implicit column that moves its mobile part through
// the bed layers and across the bed surface.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Phase fractions of toxic NT in every bed layer: TOXPFB (the cohesive and
// sand classes, then dissolved and particulate organic carbon), TOXFDB,
// TOXCDB and TOXPFTB (sorbed to particles, complexed part excluded).
void toxic_bed_partition(int NT);

// One backward-Euler step of 1/RDT seconds of the bed column of toxic NT in
// every water cell, coupling the occupied bed layers and the bottom water
// layer; mix(L, K) is the particle-mixing coefficient of interface K.
// Updates TOXB (layers 1..KBT), TOX (layer 1) and TADFLUX. The double form
// assembles and solves in double precision.
void toxic_bed_column(int NT, float RDT, const FArray<float, 2>& mix);
void toxic_bed_column_double(int NT, float RDT, const FArray<float, 2>& mix);

}  // namespace tamo
