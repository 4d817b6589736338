// Set-up checks of the controls of the three-dimensional flow in a
// two-time-level run, made with the driver's own before its first pass.
#include <string>

#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/mixing.hpp"

namespace tamo {

void check_two_level_flow_controls() {
  // Momentum options 3 and 4 halve the step of the layer-velocity solve,
  // so its depth update would take half the volume change of the pass.
  if (IMOMOPT == 3 || IMOMOPT == 4)
    fatal({" IMOMOPT = " + std::to_string(IMOMOPT) +
               " (CARD 5 ITEM 1) HALVES THE STEP OF THE LAYER VELOCITIES, WHICH NO",
           " TWO-TIME-LEVEL PASS MATCHES: CHOOSE ANOTHER MOMENTUM OPTION"},
          {6, 7, 8});
  // The log-law wall shear of the horizontal viscosity divides by the
  // square root of its coefficient and takes the log of the wall roughness.
  if (IHDIFF == 2 && (AHDCOEF <= 0.0f || AHDPAR <= 0.0f))
    fatal({" IHDIFF = 2 (CARD 5) NEEDS A POSITIVE VISCOSITY COEFFICIENT AND WALL ROUGHNESS,",
           io::fstring("(A,2E12.4)", {" CARD 12 ITEMS 2 AND 9, WHICH ARE", AHDCOEF, AHDPAR})},
          {6, 7, 8});
}

}  // namespace tamo
