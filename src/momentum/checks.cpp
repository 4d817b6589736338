// Set-up checks of the controls of the three-dimensional flow in a
// two-time-level or three-time-level run, made with the driver's own
// before its first pass.
#include <string>

#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

// The log-law wall shear of the horizontal viscosity divides by the square
// root of its coefficient and takes the log of the wall roughness.
void check_wall_shear_controls() {
  if (IHDIFF == 2 && (AHDCOEF <= 0.0f || AHDPAR <= 0.0f))
    fatal({" IHDIFF = 2 (CARD 5) NEEDS A POSITIVE VISCOSITY COEFFICIENT AND WALL ROUGHNESS,",
           io::fstring("(A,2E12.4)", {" CARD 12 ITEMS 2 AND 9, WHICH ARE", AHDCOEF, AHDPAR})},
          {6, 7, 8});
}

}  // namespace

void check_two_level_flow_controls() {
  // Momentum options 3 and 4 halve the step of the layer-velocity solve,
  // so its depth update would take half the volume change of the pass.
  if (IMOMOPT == 3 || IMOMOPT == 4)
    fatal({" IMOMOPT = " + std::to_string(IMOMOPT) +
               " (CARD 5 ITEM 1) HALVES THE STEP OF THE LAYER VELOCITIES, WHICH NO",
           " TWO-TIME-LEVEL PASS MATCHES: CHOOSE ANOTHER MOMENTUM OPTION"},
          {6, 7, 8});
  check_wall_shear_controls();
}

void check_three_level_flow_controls() {
  // Only options 0, 1, 2, 5, 6 and 9 have a three-level momentum routine;
  // with any other the shear equation would lose the surface stress again
  // in every leapfrog pass, with nothing to rebuild it.
  const int m = IMOMOPT;
  if (!(m == 0 || m == 1 || m == 2 || m == 5 || m == 6 || m == 9))
    fatal(" IMOMOPT = " + std::to_string(m) +
              " (CARD 5 ITEM 1) SELECTS NO MOMENTUM ROUTINE OF THE THREE-TIME-LEVEL DRIVER: CHOOSE 0, 1, 2, 5, 6 OR 9",
          {6, 7, 8});
  check_wall_shear_controls();
}

}  // namespace tamo
