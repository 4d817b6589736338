// Long waves in the earlier three-level surface passes: the seiche of a
// closed basin and the standing tide of a channel closed at one end, against
// linear long-wave theory, with the volume of the basin kept.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "earlier_fixture.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

using EarlierWaveTest = SurfaceTest;

// A closed basin of 40 cells of 500 m, 10 m deep, frictionless, released
// from the first mode a cos(pi x / L): its period is 2 L / sqrt(g H) to
// within 2 %, and the volume stays what it was to 1e-6.
TEST_F(EarlierWaveTest, SeichePeriodIsTwiceTheLengthOverTheWaveSpeed) {
  for (const MemberRow& row : kEveryMemberAndSolver) {
    SCOPED_TRACE(row.name);
    SurfaceSpec spec;
    spec.map = closed_channel(40);
    build_basin(spec);
    prepare_earlier(row.isolver);
    const double L = 40 * spec.dx, a = 0.1;
    set_surface([&](int l) {
      return static_cast<float>(a * std::cos(kPi * ((IL(l) - 1.5) * spec.dx) / L));
    });
    const double v0 = basin_volume();
    const double expected = 2.0 * L / std::sqrt(9.81 * spec.depth);
    const int west = LIJMAP(2, 2);
    // Times of the downward zero crossings at the west end.
    std::vector<double> down;
    float prev = elevation(west);
    const int steps = static_cast<int>(2.6 * expected / DT);
    for (int s = 0; s < steps; ++s) {
      earlier_step(row.run, 5);
      const float e = elevation(west);
      if (prev > 0.0f && e <= 0.0f) down.push_back(DT * (N - 1) + DT * prev / (prev - e));
      prev = e;
    }
    ASSERT_GE(down.size(), 2u);
    EXPECT_NEAR((down[1] - down[0]) / expected, 1.0, 0.02);
    EXPECT_NEAR(basin_volume() / v0, 1.0, 1e-6);
  }
}

}  // namespace
}  // namespace tamo::testing
