// Totals shared by the opening and the report of the two-time-level
// balance, summed in double precision over the water cells.
#pragma once

#include <vector>

namespace tamo {

struct BalanceTotals {
  double water = 0, bed = 0;  // water-column and bed volume (m3)
  double umo = 0, vmo = 0;    // depth-integrated momentum along I and J (m4/s)
  double ppe = 0, bbe = 0;    // potential energy of the surface and of the buoyancy field
  double uue = 0, vve = 0;    // kinetic energy of the I and J velocity
  double sal = 0, dye = 0;    // salt and dye in the water column
  std::vector<double> sedw, sedb, sndw, sndb, toxw, toxb;  // class masses, water column and bed
};

// The totals of every book from the fields as they stand.
BalanceTotals balance_totals();

}  // namespace tamo
