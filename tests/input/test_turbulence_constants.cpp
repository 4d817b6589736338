// The closing check of the turbulence closure constants: a run with more
// than one layer and closure 1 (with its turbulence transport) or closure 2
// needs positive floors of QQ and of the length scale and a positive
// constant B1.
#include <gtest/gtest.h>

#include <string>

#include "input/inread.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"

namespace tamo {
namespace {

TEST(TurbulenceConstants, AClosureInUseStopsOnANonPositiveFloorOrB1) {
  struct Case {
    int kc, iturbopt, classopt;
    float qqmin, tlenmin, b1;
    const char* stop;  // nullptr: the check passes
  };
  const Case cases[] = {
      {2, 1, 1, 1e-8f, 1e-4f, 16.6f, nullptr},
      {2, 1, 0, 0.0f, 1e-4f, 16.6f, " CARD 13 ITEM 10 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, QQMIN =  0.0000E+00"},
      {3, 1, 3, 1e-8f, -1e-4f, 16.6f, " CARD 13 ITEM 12 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, TLENMIN = -0.1000E-03"},
      {2, 1, 2, 1e-8f, 1e-4f, 0.0f, " CARD 13 ITEM  2 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, CTE2 =  0.0000E+00"},
      // Closure 2 divides by them whatever the closure-1 variant.
      {2, 2, 1, 0.0f, 1e-4f, 16.6f, " CARD 13 ITEM 10 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, QQMIN =  0.0000E+00"},
      {3, 2, -1, 1e-8f, 1e-4f, 0.0f, " CARD 13 ITEM  2 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, CTE2 =  0.0000E+00"},
      {2, 2, 0, 1e-8f, 1e-4f, 16.6f, nullptr},
      // No turbulence closure in use: nothing divides by these.
      {1, 1, 1, 0.0f, 0.0f, 0.0f, nullptr},
      {1, 2, 1, 0.0f, 0.0f, 0.0f, nullptr},
      {2, 0, 1, 0.0f, 0.0f, 0.0f, nullptr},
      {2, 1, -1, 0.0f, 0.0f, 0.0f, nullptr},
  };
  for (const Case& c : cases) {
    KC = c.kc;
    ITURBOPT = c.iturbopt;
    CLASSOPT(0) = c.classopt;
    QQMIN = c.qqmin;
    TLENMIN = c.tlenmin;
    CTE2 = c.b1;
    std::string reason;
    try {
      check_turbulence_constants();
    } catch (const RunStop& s) {
      reason = s.reason;
      EXPECT_NE(s.status, 0);
    }
    EXPECT_EQ(reason, c.stop ? c.stop : "") << c.kc << " " << c.iturbopt << " " << c.classopt;
  }
}

}  // namespace
}  // namespace tamo
