// The earlier wet/dry passes and the live three-level surface pass solve
// the same equations on a basin that stays wet, with the explicit
// transports formed in the pass (IWETDRY 10), the implicit drag of card 5
// (item 10), one layer, no links and prescribed open boundaries: driven
// through the same steps their depths agree to a millionth.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "external/earlier/earlier.hpp"
#include "external/external.hpp"
#include "earlier_fixture.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo::testing {
namespace {

using LiveAgreement = SurfaceTest;

// A channel of 20 cells of 500 m, 10 m deep, forced at its west end by a
// prescribed tide of 0.2 m over 2 hours, run 150 steps of 20 s with a
// correction pass every fifth step; the depths at the end.
std::vector<float> tidal_channel(Member m, bool wet_dry) {
  SurfaceSpec spec;
  spec.map = closed_channel(20);
  spec.periods = {7200.0f};
  BoundaryCell w;
  w.i = w.j = 2;
  w.acos = {0.2f};
  spec.west = {w};
  build_basin(spec);
  prepare_earlier(wet_dry ? 2 : 9);
  if (wet_dry) {
    IWETDRY = 10;
    IBSTROPT3 = 1;
    IDRYOPT = 3;
    IALTPUV1 = 0;
    IALTPUV2 = 10;
    HDRYTH = 0.01f;
    HWETTH = 0.05f;
    for (int L = 1; L <= LC; ++L) {
      HWETU(L) = HWETV(L) = HWETTH;
      HDRYU(L) = HDRYV(L) = HDRYTH;
    }
    IDRY.fill(0);
    NMDCH = 0;
  }
  for (int L = 1; L <= LC; ++L) STBX(L) = STBY(L) = 1e-3f;
  set_surface([](int) { return 0.0f; });
  for (int s = 0; s < 150; ++s) earlier_step(m, 5);
  IWETDRY = 0;
  IBSTROPT3 = 0;
  std::vector<float> h;
  for (int L = 2; L <= LA; ++L) h.push_back(HP(L));
  return h;
}

TEST_F(LiveAgreement, WetDryPassesGiveTheDepthsOfTheLivePassOnAWetTidalChannel) {
  const std::vector<float> live = tidal_channel(CALPUV, false);
  float moved = 0.0f;
  for (float h : live) moved = std::max(moved, std::fabs(h - 10.0f));
  ASSERT_GT(moved, 0.05f);  // the tide has entered the channel
  const struct {
    const char* name;
    Member run;
  } members[] = {{"CALPUVA4", CALPUVA4}, {"CALPUVA6", CALPUVA6}, {"CALPUVA7", CALPUVA7}};
  for (const auto& m : members) {
    const std::vector<float> h = tidal_channel(m.run, true);
    ASSERT_EQ(h.size(), live.size());
    for (std::size_t i = 0; i < h.size(); ++i)
      EXPECT_NEAR(h[i], live[i], 1e-6f * live[i]) << m.name << " cell " << i + 2;
  }
}

}  // namespace
}  // namespace tamo::testing
