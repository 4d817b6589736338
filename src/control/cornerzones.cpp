// Three small per-cell tables read after the cell coordinates: the corner
// coefficient of the two-level drivers and the bed routines ("CORNERC.INP"),
// the food-chain zone of the food-chain output ("FOODCHAIN.INP") and the
// two field angles of the behaving-tracer step ("FLDANG.INP").
#include "control/setup.hpp"
#include "input/satellite.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

void corner_coefficients() {
  for (int l = 2; l <= LA; ++l) CORNCOEF(l) = 0.0f;
  if (ICORNER <= 0) return;
  for (int l = 2; l <= LA; ++l) CORNCOEF(l) = CORNDEF;
  if (ICORNER != 2) return;
  SatelliteFile f("CORNERC.INP", 4);
  int count = 0;
  f.read_untested(count);
  for (int r = 1; r <= count; ++r) {
    int i = 0, j = 0;
    float c = 0;
    f.read_untested(i, j, c);
    CORNCOEF(f.cell_at(i, j, r)) = c;
  }
}

void food_chain_zones() {
  if (IFOODCH != 1) return;
  FCZONE.fill(0);
  SatelliteFile f("FOODCHAIN.INP", 4);
  int count = 0;
  f.read_untested(count);
  for (int r = 1; r <= count; ++r) {
    int i = 0, j = 0, zone = 0;
    f.read_untested(i, j, zone);
    FCZONE(f.cell_at(i, j, r)) = zone;
  }
}

// Angles in degrees, stored in radians with the single-precision factor of
// pi/180 (so 90 degrees is 1.570797).
void field_angles() {
  if (TRANSW(4) <= 0 || SFBPAR6 <= 0) return;
  constexpr float kDegToRad = 0.0174533f;
  SatelliteFile f("FLDANG.INP", 0, ReadErrorTo::Console);
  for (int r = 1; r <= LA - 1; ++r) {
    int i = 0, j = 0;
    float a1 = 0, a2 = 0;
    f.read(i, j, a1, a2);
    const int l = f.cell_at(i, j, r);
    FLDANG1(l) = a1 * kDegToRad;
    FLDANG2(l) = a2 * kDegToRad;
  }
}

}  // namespace

void read_corner_zone_angle_inputs() {
  corner_coefficients();
  food_chain_zones();
  field_angles();
}

}  // namespace tamo
