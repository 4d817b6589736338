// Set-up checks of the controls of the three-dimensional flow in a
// two-time-level or three-time-level run, made with the driver's own
// before its first pass.
#include <string>

#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/forcing.hpp"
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

// One warning line on the console and in the run log.
void warn(const std::string& line) {
  for (int u : {6, 8})
    if (io::Unit* unit = io::find(u)) unit->write_line(line);
}

// The half-implicit momentum forcing (I2TLMODE = 2) carries none of the
// optional terms of the explicit one: each switch that asks for one is
// named once before the first pass.
void half_implicit_warnings() {
  auto ignored = [](const std::string& what) {
    warn(" WARNING: I2TLMODE = 2 IGNORES " + what);
  };
  if (IVEGSW != 0) ignored("IVEGSW = " + std::to_string(IVEGSW) + ": NO VEGETATION DRAG");
  if (IHDIFF != 0) ignored("IHDIFF = " + std::to_string(IHDIFF) + ": NO HORIZONTAL DIFFUSION");
  if (IFBODY != 0) ignored("IFBODY = " + std::to_string(IFBODY) + ": NO BODY FORCES");
  if (IUVDASW != 0)
    ignored("IUVDASW = " + std::to_string(IUVDASW) + ": NO ASSIMILATION FORCES IN THE LAYERS");
  if (INONHYD != 0)
    ignored("INONHYD = " + std::to_string(INONHYD) + ": NO NON-HYDROSTATIC PRESSURE GRADIENT");
  if (IMDCHAN == 3) ignored("IMDCHAN = 3: NO SUB-GRID CHANNEL MOMENTUM");
  bool jets = false;
  for (int n = 1; n <= NQWR; ++n)
    jets = jets || (IWRMOMU(n) >= 1 && IWRMOMU(n) <= 4) || (IWRMOMD(n) >= 1 && IWRMOMD(n) <= 4);
  if (jets) ignored("THE JET FACE CODES OF CARD 33: NO WITHDRAWAL-RETURN MOMENTUM");
  if (IEX2TFLG != 0)
    ignored("IEX2TFLG = " + std::to_string(IEX2TFLG) + ": NO TWO-LAYER FLUX CORRECTION");
  if (IBSTROPT3 >= 1)
    warn(" WARNING: I2TLMODE = 2 TAKES THE BOTTOM STRESS EXPLICITLY, WHILE IBSTROPT3 = " +
         std::to_string(IBSTROPT3) + " LIMITS IT AS IF PART WERE IMPLICIT");
}

}  // namespace

void check_two_level_flow_controls() {
  if (I2TLMODE == 2) half_implicit_warnings();
  // The velocity assimilation owns the body forces once it is on.
  if (IUVDASW > 0 && IFBODY > 0)
    warn(" WARNING: IUVDASW = " + std::to_string(IUVDASW) + " REPLACES THE BODY FORCES OF FBODY.INP (IFBODY = " +
         std::to_string(IFBODY) + ") WITH THOSE OF THE VELOCITY ASSIMILATION");
  // Momentum options 3 and 4 halve the step of the layer-velocity solve,
  // so its depth update would take half the volume change of the pass.
  if (IMOMOPT == 3 || IMOMOPT == 4)
    fatal({" IMOMOPT = " + std::to_string(IMOMOPT) +
               " (CARD 5 ITEM 1) HALVES THE STEP OF THE LAYER VELOCITIES, WHICH NO",
           " TWO-TIME-LEVEL PASS MATCHES: CHOOSE ANOTHER MOMENTUM OPTION"},
          {6, 7, 8});
  check_wall_shear_controls();
  if (IGVC == 1) {
    if (IHDIFF > 0)
      warn(" WARNING: IHDIFF = " + std::to_string(IHDIFF) +
           ": THE GENERALIZED-VERTICAL MOMENTUM FORCING HAS NO HORIZONTAL MOMENTUM DIFFUSION");
    if (ITURBOPT == 2)
      warn(" WARNING: ITURBOPT = 2: THE CLOSURE-2 MIXING AND TURBULENCE ARE SIGMA-LAYER MEMBERS, THEIR AV"
           " CARRIES NO LAYER STRETCH");
  }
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
