// The toxic of the sediment bed: its division among the sorbing phases of
// every bed layer and the implicit column that moves its mobile part through
// the bed layers and across the bed surface.
#pragma once

#include "platform/farray.hpp"
#include "platform/units.hpp"

namespace tamo {

// Phases of the carbon switch ITXPOPT of toxic NT: 1 both the dissolved
// (DOC) and the particulate (POC) organic-carbon phase, 2 the DOC phase only.
bool toxic_has_doc(int NT);
bool toxic_has_poc(int NT);

// Phase fractions of toxic NT in every bed layer: TOXPFB (the cohesive and
// sand classes, then dissolved and particulate organic carbon), TOXFDB,
// TOXCDB and TOXPFTB (sorbed to particles, complexed part excluded). When
// top is given it receives, per cell, the pore water plus the sum of the
// phase weights of the top layer (the divisor of every fraction there; 0
// for a layer without thickness).
void toxic_bed_partition(int NT, RArr1* top = nullptr);

// One backward-Euler step of 1/RDT seconds of the bed column of toxic NT in
// every water cell, coupling the occupied bed layers and the bottom water
// layer; mix(L, K) is the particle-mixing coefficient of interface K.
// Updates TOXB (layers 1..KBT), TOX (layer 1) and TADFLUX. The double form
// assembles and solves in double precision.
void toxic_bed_column(int NT, float RDT, const FArray<float, 2>& mix);
void TOXBSOLVE(int NT, float RDT, const FArray<float, 2>& mix);

// The two halves of the column step, for a caller that stops on a
// solution that is not a finite number before storing anything: the solve
// (true when some cell's solution is not finite), the store of the
// solution, and the report of every such cell (its rows and bed layers) to
// the log.
bool toxic_bed_column_solve(int NT, float RDT, const FArray<float, 2>& mix, bool in_double);
void toxic_bed_column_store(int NT, float RDT, bool in_double);
void toxic_bed_column_report(int NT, bool in_double, io::Unit& log);

}  // namespace tamo
