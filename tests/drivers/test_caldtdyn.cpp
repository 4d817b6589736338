// The dynamic time step: rounding down to whole base steps, growth by one
// step per pass, the reference-period boundary, the limit report, the
// curvature limit and the depth floor of the depth-change form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/caldtdyn.hpp"
#include "drivers/driver_fixture.hpp"
#include "drivers/members.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"...", "...", "..."};

// At rest every limit is one reference period, so the candidate is
// DTDYNFAC x TREFPER: with DT = 1 s and DTDYNFAC = 0.5 it is TREFPER / 2.
struct StepCase {
  int n, nstepref;
  float previous, candidate;  // previous DTDYN and candidate, in DT
  int nstepinc;
};

TEST(DynamicStep, RoundsDownGrowsByOneStepAndStopsAtTheReferencePeriod) {
  const StepCase cases[] = {
      {20, 1000, 10.0f, 3.0f, 2},  // an exact multiple gives one step less
      {20, 1000, 10.0f, 3.4f, 3},  {20, 1000, 10.0f, 3.6f, 3},
      {20, 1000, 5.0f, 20.0f, 6},  // grows by one step
      {20, 1000, 5.0f, 2.5f, 2},   // falls at once
      {7, 10, 4.0f, 6.5f, 3},      // cut at the next multiple of NSTEPREF
      {20, 1000, 5.0f, 1.0f, 1},   // not above DT: one base step
      {0, 1000, 0.0f, 20.0f, 1},   // first pass: one base step
      {1, 1000, 1.0f, 20.0f, 2},   // second pass: at most two
  };
  for (const StepCase& c : cases) {
    ScratchDir dir("dtdyn");
    testing::set_basin_at_rest(kBasin, 2, 0, c.nstepref);
    TREFPER = 2.0f * c.candidate;
    DTDYNFAC = 0.5f;
    N = c.n;
    DTDYN = c.previous;
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALDTDYN(); }), 0);
    EXPECT_EQ(NSTEPINC, c.nstepinc) << "N " << c.n << " candidate " << c.candidate;
    EXPECT_FLOAT_EQ(DTDYN, static_cast<float>(c.nstepinc));
  }
}

TEST(DynamicStep, ACandidateNotAboveTheBaseStepIsReported) {
  for (bool depth : {false, true}) {
    ScratchDir dir("report");
    testing::set_basin_at_rest(kBasin, 2, 0, 100);
    TREFPER = 2.0f;
    DTDYNFAC = 0.5f;
    DTDHFAC = 1.0f;
    HDRYTH = 0.05f;
    N = 20;
    DTDYN = 1.0E-7f;
    TIMESEC = 86400.0;
    std::string console;
    ASSERT_EQ(testing::run_with_logs(dir, [depth] { depth ? CALDTDYNH() : CALDTDYN(); }, &console), 0);
    io::close(8);
    const auto log = dir.lines("TAMOLOG.OUT");
    ASSERT_EQ(log.size(), depth ? 5u : 4u);
    // At rest the momentum, mass and curvature limits are TREFPER in every
    // cell, and the depth limit DTDYN x HP / 1e-6 x DTDHFAC = 0.2 s; the
    // first cell (I = J = 1) names each, and the smallest decides.
    EXPECT_EQ(log[0], depth ? "  TIME,DTDYN,DTMIN,I,J =      1.00000  0.1000E+00  0.1000E+01      1      1"
                            : "  TIME,DTDYN,DTMIN,I,J =      1.00000  0.1000E+01  0.1000E+01      1      1");
    EXPECT_EQ(log[1], "  MOM  ADV,I,J,DTM =     1    1   0.2000E+01");
    EXPECT_EQ(log[2], "  MASS ADV,I,J,DTM =     1    1   0.2000E+01");
    EXPECT_EQ(log[3], "  CURV ACC,I,J,DTM =     1    1   0.2000E+01");
    if (depth) {
      EXPECT_EQ(log[4], "  LIM DHDT,I,J,DTM =     1    1   0.2000E+00");
    }
    EXPECT_NE(console.find("  MOM  ADV,I,J,DTM ="), std::string::npos);
    EXPECT_EQ(NSTEPINC, 1);
  }
}

TEST(DynamicStep, CurvatureLimitOfAnOpenCellIsTwoROverFSquaredLessRSquared) {
  ScratchDir dir("curvature");
  testing::set_basin_at_rest(kBasin, 2, 0, 100);
  // Bottom-layer speed u in depth h: friction rate r = (QQ(0)/c)/(u h);
  // rotation rate f = CORCUR / (h A). Cells are 100 m, so the advection
  // limits of 1 m/s stay near 100 s, above the curvature limit.
  const float u = 1.0f, h = 2.0f, q = 0.02f, area = 1.0E4f;
  const float r = q / (u * h), f = 0.1f;
  for (int L = 1; L <= LC; ++L) {
    U(L, 1) = u;
    U(L, 2) = u;
    QQ(L, 0) = q;
    CORCUR(L, KC) = f * h * area;
  }
  TREFPER = 1000.0f;
  DTDYNFAC = 1.0E-4f;
  N = 20;
  DTDYN = 5.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALDTDYN(); }), 0);
  io::close(8);
  const auto log = dir.lines("TAMOLOG.OUT");
  ASSERT_EQ(log.size(), 4u);
  ASSERT_EQ(log[3].substr(0, 32), "  CURV ACC,I,J,DTM =     1    1 ");
  EXPECT_NEAR(std::stof(log[3].substr(32)), 2.0f * r / (f * f - r * r), 1.0E-3f);
}

TEST(DynamicStep, DepthChangeFormRaisesDryDepthsToTheFloor) {
  ScratchDir dir("floor");
  testing::set_basin_at_rest(kBasin, 1, 0, 100);
  HDRYTH = 0.05f;
  DTDHFAC = 1.0f;
  const int L = LIJMAP(2, 2);
  HP(L) = 0.0f;
  H1P(L) = 0.0f;
  N = 3;
  DTDYN = 1.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALDTDYNH(); }), 0);
  EXPECT_FLOAT_EQ(HP(L), 0.005f);
  EXPECT_FLOAT_EQ(H1P(L), 0.005f);
  EXPECT_FLOAT_EQ(HP(LIJMAP(1, 1)), 2.0f);
}

}  // namespace
}  // namespace tamo
