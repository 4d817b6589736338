// Effective stress, its slope and the hydraulic conductivity of a
// consolidating bed layer, against values worked by hand from the laws.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/consolidation_laws.hpp"

namespace tamo {
namespace {

void expect_rel(float got, double want, double tol, const char* what) {
  EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

TEST(ConsolidationLaws, FittedCurvesAtTypicalVoidRatios) {
  struct Case {
    float e;
    double sig, dsig, k;
  };
  // exp of the fitted polynomials, evaluated by hand to four figures.
  const Case cases[] = {
      {2.0f, 12.80, 24.22, 2.81e-11},
      {5.0f, 0.2193, 0.2084, 1.260e-9},
      {10.0f, 0.002909, 0.003338, 1.678e-8},
  };
  // a = 0 and a < 0 both select the fitted curves; r, s, form are ignored.
  for (float a : {0.0f, -3.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.e);
      expect_rel(BEDSIGEFF(c.e, a, 7.0f, 0.0f), c.sig, 2e-3, "stress");
      expect_rel(BEDDSIGDE(c.e, a, 7.0f, 0.0f), c.dsig, 2e-3, "minus slope");
      expect_rel(BEDHYDCON(c.e, a, 7.0f, 0.0f, 0), c.k, 2e-3, "conductivity");
      expect_rel(BEDHYDCON(c.e, a, 7.0f, 0.0f, 1), c.k, 2e-3, "conductivity, other form");
    }
  }
}

TEST(ConsolidationLaws, ExponentialLawsAndTheirSigns) {
  // a = 1, r = 2, s = 0.5 at e = 2.5: exponents -1 for the stress, +1 for
  // the conductivity.
  expect_rel(BEDSIGEFF(2.5f, 1.0f, 2.0f, 0.5f), std::exp(-1.0), 1e-6, "stress");
  expect_rel(BEDDSIGDE(2.5f, 1.0f, 2.0f, 0.5f), 2.0 * std::exp(-1.0), 1e-6, "minus slope");
  expect_rel(BEDHYDCON(2.5f, 1.0f, 2.0f, 0.5f, 1), std::exp(1.0), 1e-6, "conductivity");
  expect_rel(BEDHYDCON(2.5f, 1.0f, 2.0f, 0.5f, 0), std::exp(1.0) / 3.5, 1e-6, "conductivity / (1 + e)");
  // A tiny positive coefficient already selects the exponential law.
  expect_rel(BEDSIGEFF(2.5f, 1e-20f, 2.0f, 0.5f), 1e-20 * std::exp(-1.0), 1e-5, "tiny a");
  // The slope is minus the derivative of the stress, for both laws.
  for (float a : {0.0f, 1.0f}) {
    for (float e = 0.5f; e <= 12.0f; e += 0.5f) {
      const float h = 1e-2f;
      const double fd = -(BEDSIGEFF(e + h, a, 2.0f, 0.5f) - BEDSIGEFF(e - h, a, 2.0f, 0.5f)) / (2.0 * h);
      const float d = BEDDSIGDE(e, a, 2.0f, 0.5f);
      EXPECT_GT(d, 0.0f) << "a " << a << " e " << e;
      EXPECT_NEAR(d, fd, 2e-3 * std::fabs(fd) + 1e-6) << "a " << a << " e " << e;
    }
  }
}

}  // namespace
}  // namespace tamo
