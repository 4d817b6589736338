// Assimilation of observed water levels and velocities on a prepared
// basin: the level correction flow and its missing-value rule, the body
// forces and implicit weights of the velocity points, the depth-uniform
// force, and body forces of the input file kept by the level assimilation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forcing/forcing.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"99999", "9...9", "9...9", "99999"};

// The basin in kc layers, 2 m of water at rest, grid axes east and north,
// no assimilation point yet; velocity points take their targets from the
// map (no series).
void basin(int kc) {
  testing::flow_basin(kBasin, kc);
  QSUMDA.allocate(LC, KC);
  for (RArr1* a : {&UVDAIMPU, &UVDAIMPV, &WSTRXX, &WSTRXY, &WSTRYX, &WSTRYY}) a->allocate(LC);
  WSTRXX.fill(1.0f);
  WSTRYY.fill(1.0f);
  PSERT.allocate(Dim(0, 1));
  IWLDASW = IUVDASW = NWLDA = NUVDA = NUVSER = IGVC = 0;
  FBODYX.fill(0.0f);
  FBODYY.fill(0.0f);
}

void level_points(int n) {
  NWLDA = n;
  IWLDASW = 1;
  for (IArr1* a : {&ICWLDA, &JRWLDA, &NSWLDA}) a->allocate(n);
  FWLDA.allocate(n);
  for (int i = 1; i <= n; ++i) NSWLDA(i) = 1;
}

// Velocity points at the given columns of row 2 with strength a and
// implicit weight b, targets (e, q) in every layer.
void velocity_points(int mode, const std::vector<int>& cols, float a, float b, float e, float q) {
  const int n = static_cast<int>(cols.size());
  IUVDASW = mode;
  NUVDA = n;
  for (IArr1* x : {&IUVDA, &JUVDA, &IUVDASER}) x->allocate(n);
  for (RArr1* x : {&UVDAP1, &UVDAP2}) x->allocate(n);
  UVDAU.allocate(n, KC);
  UVDAV.allocate(n, KC);
  for (int i = 1; i <= n; ++i) {
    IUVDA(i) = cols[i - 1];
    JUVDA(i) = 2;
    IUVDASER(i) = i;
    UVDAP1(i) = a;
    UVDAP2(i) = b;
    for (int k = 1; k <= KC; ++k) UVDAU(i, k) = e, UVDAV(i, k) = q;
  }
}

void run(const std::function<void()>& fn) {
  ScratchDir dir("uvdassim");
  ASSERT_EQ(testing::run_with_logs(dir, fn), 0);
}

// An observed level 0.1 m above the model restores the fraction 0.2 of the
// difference per 10 s step over the 1e4 m2 cell, spread over the layers; a
// missing observation gives no flow; a later point in the cell overwrites.
TEST(LevelAssimilation, TheCorrectionFlowRestoresTheFractionOfTheDifferencePerStep) {
  struct Case {
    const char* what;
    float eta;
    float expect;  // m3/s over the column
  };
  const Case cases[] = {
      {"observed above the model", 0.1f, 0.2f * 1e4f * 0.1f / 10.0f},
      {"equal to the model", 0.0f, 0.0f},
      {"missing", -999.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run([&] {
      basin(2);
      level_points(2);
      ICWLDA(1) = ICWLDA(2) = 2;
      JRWLDA(1) = JRWLDA(2) = 2;
      FWLDA(1) = 0.9f;  // overwritten by the second point
      FWLDA(2) = 0.2f;
      PSERT(1) = c.eta * G;
      QSUMDA.fill(7.0f);
      UVDASSIM(2, 1);
      const int L = LIJMAP(2, 2);
      for (int k = 1; k <= KC; ++k) EXPECT_NEAR(QSUMDA(L, k), DZC(k) * c.expect, 1e-4f);
      EXPECT_EQ(QSUMDA(LIJMAP(3, 2), 1), 7.0f);  // no point there
    });
  }
}

TEST(LevelAssimilation, BodyForcesOfTheInputFileSurviveIt) {
  run([] {
    basin(2);
    level_points(1);
    ICWLDA(1) = JRWLDA(1) = 2;
    FWLDA(1) = 0.5f;
    FBODYX.fill(1e-3f);
    for (int phase : {1, 2}) UVDASSIM(2, phase);
    EXPECT_EQ(FBODYX(LIJMAP(2, 2), 1), 1e-3f);
  });
}

// Force A HU (T - B U - (1 - B) U1) / dt at the point's west and south
// faces: with B = 1 and the target equal to U it vanishes; with B = 0 only
// the old level counts; a missing component gives no force and no weight.
TEST(VelocityAssimilation, ForcesNudgeTheFacesTowardTheTargetsWithTheirImplicitWeights) {
  struct Case {
    const char* what;
    float b, e, q;
    float dx, dy;  // velocity mismatch T - B U - (1 - B) U1 (m/s), times A HU / dt the force
    float wu;      // weight of its west face
  };
  // A = 0.5, dt = 10; U = 0.3, U1 = 0.1, V = V1 = 0.
  const Case cases[] = {
      {"B = 1, target equal to U", 1.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.5f},
      {"B = 0, only the old level", 0.0f, 0.3f, 0.2f, 0.2f, 0.2f, 0.0f},
      {"east component missing", 0.5f, -999.0f, 0.2f, 0.0f, 0.2f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run([&] {
      basin(2);
      velocity_points(2, {2}, 0.5f, c.b, c.e, c.q);
      const int L = LIJMAP(2, 2);
      for (int k = 1; k <= KC; ++k) U(L, k) = 0.3f, U1(L, k) = 0.1f;
      UVDASSIM(2, 1);
      EXPECT_FLOAT_EQ(UVDAIMPU(L), c.wu);
      EXPECT_FLOAT_EQ(UVDAIMPU(L + 1), c.wu);
      UVDASSIM(2, 2);
      for (int k = 1; k <= KC; ++k) {
        EXPECT_NEAR(FBODYX(L, k), 0.5f * HU(L) * c.dx / 10.0f, 1e-7f);
        EXPECT_NEAR(FBODYY(L, k), 0.5f * HV(L) * c.dy / 10.0f, 1e-7f);
        EXPECT_EQ(FBODYX(L + 1, k), 0.0f);
      }
    });
  }
}

// Two points in neighbouring cells share the face between them: its weight
// is the mean of their A B (0.2 and 0.6), the outer faces keep their own.
TEST(VelocityAssimilation, AFaceSharedByTwoPointsTakesTheMeanWeight) {
  run([] {
    basin(1);
    velocity_points(2, {2, 3}, 0.4f, 0.5f, 0.1f, 0.0f);
    UVDAP1(2) = 1.2f;
    UVDASSIM(2, 1);
    EXPECT_FLOAT_EQ(UVDAIMPU(LIJMAP(2, 2)), 0.2f);
    EXPECT_FLOAT_EQ(UVDAIMPU(LIJMAP(3, 2)), 0.4f);
    EXPECT_FLOAT_EQ(UVDAIMPU(LIJMAP(3, 2) + 1), 0.6f);
  });
}

// Depth-uniform force: every layer carries the thickness-weighted sum of
// the layer forces, here a target in the upper layer only.
TEST(VelocityAssimilation, TheDepthUniformOptionGivesEveryLayerTheWeightedSum) {
  run([] {
    basin(2);
    velocity_points(1, {2}, 0.5f, 0.0f, 0.0f, 0.0f);
    UVDAU(1, 1) = -999.0f;
    UVDAU(1, 2) = 0.4f;
    UVDASSIM(2, 1);
    UVDASSIM(2, 2);
    const int L = LIJMAP(2, 2);
    const float upper = 0.5f * HU(L) * 0.4f / 10.0f;
    for (int k = 1; k <= 2; ++k) EXPECT_NEAR(FBODYX(L, k), 0.5f * upper, 1e-7f);
  });
}

}  // namespace
}  // namespace tamo
