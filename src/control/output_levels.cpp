// Fixed-elevation level grid of the three-dimensional output: N3DLEV equal
// intervals from ELV3DMIN up to ELV3DMAX, their mid-levels, and for every
// water cell the interval that holds its bottom (a bottom exactly on a
// level belongs to the interval above it; bottoms below ELV3DMIN give 0 or
// negative intervals); the writers start each cell's top level at 0. With
// the box form on, the window must lie on the output grid.
//
// Fields read: N3DLEV, ELV3DMAX, ELV3DMIN, I3DOUT, IR3DOUT, I3DGRID,
// I3DWIN1, I3DWIN2, J3DWIN1, J3DWIN2, ICOLSG, JROWSG, BELV, LA.
// Fields written: DZ3D, Z3DLEV, Z3DMID, K3DBOT, K3DTOP.
#include <algorithm>
#include <cmath>
#include <string>

#include "control/setup.hpp"
#include "platform/stop.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"

namespace tamo {

void set_3d_output_levels() {
  const int n = std::max(N3DLEV, 0);
  Z3DLEV.allocate(Dim(0, n));
  Z3DMID.allocate(std::max(n, 1));
  K3DBOT.allocate(LC);
  K3DTOP.allocate(LC);
  K3DTOP.fill(0);
  DZ3D = n > 0 ? (ELV3DMAX - ELV3DMIN) / static_cast<float>(n) : 0.0f;
  const bool usable = n > 0 && std::isfinite(DZ3D) && DZ3D != 0.0f;
  // The writers of the three-dimensional files resample onto this grid; a
  // grid of no intervals or of no height cannot hold their fields.
  if (!usable && (I3DOUT == 1 || IR3DOUT > 0))
    fatal({"  THE THREE-DIMENSIONAL OUTPUT OF CARD 80 NEEDS A LEVEL GRID OF N3DLEV > 0 INTERVALS",
           "  BETWEEN TWO DIFFERENT ELEVATIONS ELV3DMIN AND ELV3DMAX"},
          {6, 8});
  // The box slices cover columns I3DWIN1..I3DWIN2 and rows J3DWIN1..J3DWIN2
  // of the model grid or of the mapped grid.
  const bool window = I3DWIN1 >= 1 && I3DWIN1 <= I3DWIN2 && I3DWIN2 <= ICOLSG && J3DWIN1 >= 1 &&
                      J3DWIN1 <= J3DWIN2 && J3DWIN2 <= JROWSG;
  if (I3DGRID == 1 && (I3DOUT == 1 || IR3DOUT > 0) && !window)
    fatal({"  THE BOX WINDOW OF CARD 80, COLUMNS " + std::to_string(I3DWIN1) + " TO " + std::to_string(I3DWIN2) +
               " AND ROWS " + std::to_string(J3DWIN1) + " TO " + std::to_string(J3DWIN2) + ",",
           "  DOES NOT LIE ON THE OUTPUT GRID OF " + std::to_string(ICOLSG) + " COLUMNS AND " +
               std::to_string(JROWSG) + " ROWS"},
          {6, 8});
  Z3DLEV(0) = ELV3DMIN;
  for (int m = 1; m <= n; ++m) Z3DLEV(m) = Z3DLEV(m - 1) + DZ3D;
  for (int m = 1; m <= n; ++m) Z3DMID(m) = 0.5f * (Z3DLEV(m - 1) + Z3DLEV(m));
  if (!usable) return;  // no output reads the intervals: they stay 0
  for (int l = 2; l <= LA; ++l) {
    // Nearest whole number of r + 0.5, halves away from zero.
    const float r = (BELV(l) - ELV3DMIN) / DZ3D + 0.5f;
    const float bounded = std::clamp(r, -1.0e9f, 1.0e9f);
    K3DBOT(l) = static_cast<int>(std::lround(bounded));
  }
}

}  // namespace tamo
