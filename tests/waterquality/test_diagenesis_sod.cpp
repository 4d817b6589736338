// The oxygen-demand root search and the two-by-two solver of the layer
// balances, on hand-made cells whose residual is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/diagenesis.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/diagenesis.hpp"

namespace tamo {
namespace {

using sm::SodCell;

// A fresh-water cell without nitrogen whose methane is all oxidised in
// layer 1 (x = K1CH4/s >= 80 everywhere on the bracket) and never limited
// by saturation: its residual is JC - SOD, with the root SOD = JC.
SodCell linear_cell(float jc) {
  SMFD1NH4 = 1.0f;
  SMSALCR = 1.0f;
  SMO2NO3 = 2.857f;
  SMO2NH4 = 4.33f;
  SodCell c;
  c.O2 = 1.0f;
  c.a21N = c.a12N = c.a22N = 1.0f;
  c.c21 = c.c12 = c.c22 = 1.0f;
  c.JC = jc;
  c.CSAT = 1.0E6f;
  c.K1CH4 = 1.0E5f;
  return c;
}

TEST(OxygenDemandSearch, FindsTheRootWithinTheTolerance) {
  for (float root : {0.37f, 3.7f, 42.0f}) {
    SodCell c = linear_cell(root);
    EXPECT_FLOAT_EQ(sm::SMSOD(c, 1.0f), root - 1.0f);
    int flag = -1;
    const float sod = sm::ZBRENT(c, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(sod, root, 6.0E-8f * root + 5.0E-6f) << root;
    EXPECT_FLOAT_EQ(c.CSOD, c.JCP);  // all demand carbonaceous, no methane escapes
    EXPECT_FLOAT_EQ(c.JAQM, 0.0f);
  }
}

TEST(OxygenDemandSearch, BoundsThatAreRootsAreReturned) {
  for (float root : {1.0E-4f, 100.0f}) {
    SodCell c = linear_cell(root);
    int flag = -1;
    EXPECT_FLOAT_EQ(sm::ZBRENT(c, flag), root);
    EXPECT_EQ(flag, 0);
  }
}

TEST(OxygenDemandSearch, FlagsAMissingBracket) {
  SodCell c = linear_cell(200.0f);
  int flag = -1;
  EXPECT_FLOAT_EQ(sm::ZBRENT(c, flag), 0.0f);
  EXPECT_EQ(flag, 1);
  EXPECT_FLOAT_EQ(c.s, 100.0f);  // the last evaluation was at the upper bound
}

TEST(OxygenDemandSearch, DenitrificationNeverMakesTheCarbonDemandNegative) {
  SodCell c = linear_cell(1.0f);
  c.X1NO3 = 1.0f;  // denitrification in layer 1 of nitrate from the water
  c.NO3w = 100.0f;
  sm::SMSOD(c, 1.0f);
  EXPECT_GT(SMO2NO3 * c.JDEN, c.JC);
  EXPECT_FLOAT_EQ(c.JCP, 0.0f);
  EXPECT_FLOAT_EQ(c.CSOD, 0.0f);
}

TEST(TwoLayerSolver, SolvesExactlyAndStopsOnASingularMatrix) {
  struct Case {
    float a11, a22, k21, k12, b1, b2, x1, x2;
  };
  // A11 X1 - K12 X2 = B1, -K21 X1 + A22 X2 = B2.
  const Case cases[] = {{2, 2, 1, 1, 1, 1, 1, 1}, {4, 3, 1, 2, 0, 5, 1, 2}, {1, 1, 0, 0, -3, 0.5f, -3, 0.5f}};
  for (const Case& k : cases) {
    float x1 = 0, x2 = 0;
    sm::SMSOLV2(x1, x2, k.a11, k.a22, k.k21, k.k12, k.b1, k.b2);
    EXPECT_FLOAT_EQ(x1, k.x1);
    EXPECT_FLOAT_EQ(x2, k.x2);
  }
  testing::ScratchDir dir("smsolv2");
  std::string console;
  const int status = testing::run_with_logs(
      dir,
      [] {
        float x1 = 0, x2 = 0;
        sm::SMSOLV2(x1, x2, 2.0f, 2.0f, 2.0f, 2.0f, 1.0f, 3.0f);
      },
      &console);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(console, " SINGULAR MATRIX: A11, A12, A21, A22, B11, B22\n 2. -2. -2. 2. 1. 3.\n");
}

}  // namespace
}  // namespace tamo
