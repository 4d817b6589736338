// Settling velocity and critical Shields values of sand grains, against
// numbers worked by hand from the laws (gravity 9.82 m/s2, viscosity 1e-6
// m2/s).
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/sediment_formulas.hpp"

namespace tamo {
namespace {

// Relative closeness for single-precision results.
void expect_close(float got, double want, const char* what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want)) << what;
}

TEST(SandSettling, FollowsStokesTransitionalAndCoarseLawsByGrainSize) {
  struct Case {
    float d, s;
    double ws;
  };
  // w = sqrt((s-1) 9.82 d), Re = d w / 1e-6.
  const Case cases[] = {
      // Stokes, w Re / 18 = (s-1) 9.82 d^2 / 18e-6: 1.65 x 9.82 x 2.5e-9 / 1.8e-5.
      {5.0e-5f, 2.65f, 0.002250417},
      // 0.1 mm starts the transitional law 10 w (sqrt(0.01 Re^2 + 1) - 1) / Re:
      // w = 0.0402542, Re = 4.02542 (Stokes would give 0.0090017).
      {1.0e-4f, 2.65f, 0.007797495},
      // w = 0.0569263, Re = 11.3853, sqrt(2.296241) = 1.515335.
      {2.0e-4f, 2.65f, 0.02576675},
      {2.0e-4f, 2.0f, 0.01681317},
      {9.99e-4f, 2.65f, 0.1176105},
      // 1 mm and above: 1.1 w, 1.1 x sqrt(1.65 x 9.82 x 0.001).
      {1.0e-3f, 2.65f, 0.1400201},
      {2.0e-3f, 2.65f, 0.1980183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    expect_close(SNDSETVEL(c.d, c.s), c.ws, "settling velocity");
  }
}

TEST(ShieldsCurve, GivesCriticalValuesInEachRangeOfTheGrainDiameter) {
  struct Case {
    float d;
    double dstar, shields, taucr, ustarc;
  };
  // d* = d ((s-1) 9.82 / 1e-12)^0.333333 = 25304.3 d for s = 2.65;
  // tau = 1.65 x 9.82 x d x Shields, u* = sqrt(tau).
  const Case cases[] = {
      {1.0e-4f, 2.530429, 0.0948456, 0.0001536783, 0.01239671},   // 0.24 / d*
      {2.0e-4f, 5.060857, 0.04959349, 0.0001607126, 0.01267725},  // 0.14 / d*^0.64
      {6.0e-4f, 15.18257, 0.03047372, 0.0002962594, 0.01721219},  // 0.04 / d*^0.1
      {2.0e-3f, 50.60857, 0.04056657, 0.0013146, 0.03625742},     // 0.013 d*^0.29
      {1.0e-2f, 253.0429, 0.055, 0.00891165, 0.09440154},         // 0.055
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    float taucr = -1.0f, shields = -1.0f, dstar = -1.0f, ustarc = -1.0f;
    CRSHIELDS(taucr, shields, c.d, 2.65f, dstar, ustarc);
    expect_close(dstar, c.dstar, "dimensionless diameter");
    expect_close(shields, c.shields, "critical Shields parameter");
    expect_close(taucr, c.taucr, "critical stress");
    expect_close(ustarc, c.ustarc, "critical shear velocity");
  }
}

}  // namespace
}  // namespace tamo
