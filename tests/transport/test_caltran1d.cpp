// Channel-network advection on prepared fields: a dye slug carried by a
// steady flow through a channel that widens downstream, with the
// flux-corrected scheme and its limiter, keeps its mass in the areas of the
// channel cells and its range, and leaves the old level equal to the field
// it started from; the limiter option 2 (and no other) lists the cells
// outside their bounds on the console every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

constexpr int kCells = 60;
constexpr float kQ = 10.0f;  // flow along the channel (m3/s)

// Flow area (m2) of channel cell m (1..kCells): 20 m2 at the head, twice
// that at the mouth.
float area(int m) { return 20.0f * (1.0f + static_cast<float>(m - 1) / (kCells - 1)); }

// Salt mass of the channel: CELLAREA x flow area x concentration (kg per
// unit concentration), in double.
double channel_mass() {
  double s = 0.0;
  for (int m = 1; m <= kCells; ++m) {
    const int L = cell(m, 1);
    s += static_cast<double>(CELLAREA(L)) * ACHNEW(L) * SAL(L, 1);
  }
  return s;
}

TEST(ChannelAdvection, SlugKeepsItsMassAndRangeThroughAWideningChannel) {
  for (int limiter : {0, 1, 2, 99}) {
    SCOPED_TRACE("ADVOPT3 " + std::to_string(limiter));
    ScratchDir dir("chantran");
    testing::build_transport_basin(dir, kCells, 1, 1);
    I1DCHAN = 1;
    TRANSW(1) = 1;
    ADVOPT(1) = 0;
    ADVOPT2(1) = 1;
    ADVOPT3(1) = limiter;
    for (int m = 1; m <= kCells; ++m) {
      const int L = cell(m, 1);
      LCTYPE(L) = 6;
      CELLAREA(L) = 100.0f;  // 100 m along the channel, 1 m across
      RCELLAREA(L) = 0.01f;
      ACHX(L) = ACHX1(L) = area(m);
      // Steady flow through every inner face; the areas do not change.
      if (m > 1) {
        UHDY2(L, 1) = kQ;
        U2(L, 1) = kQ / (0.5f * (area(m) + area(m - 1)));
      }
      const float x = static_cast<float>(m - 15) / 3.0f;
      SAL(L, 1) = SAL1(L, 1) = std::exp(-x * x);
    }
    RArr2 entry(LC, 1);
    double m0 = 0.0;
    int listings = 0;
    for (int n = 1; n <= 60; ++n) {
      N = n;
      entry = SAL;
      std::string console;
      ASSERT_EQ(testing::run_with_logs(dir, [] { CALTRAN1D(2, 1, 1, SAL, SAL1); }, &console), 0);
      if (console.find("  FCT DIAGNOSTICS AT N =") != std::string::npos) ++listings;
      for (int L = 2; L <= LA; ++L) ASSERT_EQ(SAL1(L, 1), entry(L, 1)) << L;
      if (n == 1) m0 = channel_mass();
    }
    // Mass conserved (the first step's loss of the head cell aside: it is
    // upstream of the slug and holds no salt).
    EXPECT_NEAR(channel_mass(), m0, 1e-6 * m0) << limiter;
    EXPECT_EQ(listings, limiter == 2 ? 60 : 0);
    float lo = 1.0f, hi = 0.0f;
    for (int m = 1; m <= kCells; ++m) {
      lo = std::min(lo, SAL(cell(m, 1), 1));
      hi = std::max(hi, SAL(cell(m, 1), 1));
    }
    if (limiter) {
      EXPECT_GE(lo, -1e-6f);
      EXPECT_LE(hi, 1.0f + 1e-6f);
    }
    // The slug moved downstream, slowing as the channel widens.
    double centre = 0.0, sum = 0.0;
    for (int m = 1; m <= kCells; ++m) {
      const double w = static_cast<double>(area(m)) * SAL(cell(m, 1), 1);
      centre += w * m;
      sum += w;
    }
    EXPECT_GT(centre / sum, 15.0 + 5.0) << limiter;
  }
  I1DCHAN = 0;
  TRANSW(1) = 0;
}

}  // namespace
}  // namespace tamo
