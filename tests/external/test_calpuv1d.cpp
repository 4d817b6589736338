// Free-surface step of the channel network on straight rectangular
// channels, the test playing the driver: a closed channel keeps its volume
// while a tilted surface settles, a closed network keeps it through a
// junction, and a steady inflow over a sloping bed
// with Manning's friction reaches the normal depth of Manning's formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "external/channel.hpp"
#include "external/surface_fixture.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {
namespace {

using testing::SurfaceSpec;

// Leaves the controls of a plain grid behind for the tests that follow.
class ChannelSurface : public testing::SurfaceTest {
 protected:
  void TearDown() override {
    I1DCHAN = IBSTROPT3 = 0;
    ZROUGH.fill(0.0f);
    SurfaceTest::TearDown();
  }
};

struct Channel {
  int cells = 20;
  float width = 20.0f;   // rectangular section (m)
  float bed = 0.0f;      // bottom elevation at I = 0 (m)
  float slope = 0.0f;    // bed slope along I
  float manning = 0.0f;  // Manning's n (s/m^(1/3)); 0: no friction
  int friction_option = 2;
  bool fixed_outlet = false;  // the last cell holds the surface of its start
  // The cell picture (top row first, 6 along I, 7 along J, 9 closed); empty:
  // one straight channel along I.
  std::vector<std::string> map;
};

// Cells of 100 m along I, 1 m across, with a rectangular section of the
// given width from 0 to 20 m depth; the start surface eta(L) (m).
void build_channel(const Channel& c, float (*eta)(int)) {
  SurfaceSpec spec;
  spec.map = testing::closed_channel(c.cells);
  for (std::string& row : spec.map)
    for (char& ch : row)
      if (ch == '.') ch = '6';
  if (!c.map.empty()) spec.map = c.map;
  spec.dx = 100.0f;
  spec.dy = c.map.empty() ? 1.0f : 100.0f;
  spec.dt = 60.0f;
  const float bed = c.bed, slope = c.slope;
  spec.bed_at = [bed, slope](int i, int) { return bed - slope * 100.0f * static_cast<float>(i); };
  static float (*start)(int) = nullptr;
  start = eta;
  if (c.fixed_outlet) {
    testing::BoundaryCell b;
    b.i = c.cells + 1;
    b.j = 2;
    b.ser = 1;
    spec.east.push_back(b);
    spec.npser = 1;
  }
  testing::build_basin(spec);
  I1DCHAN = 1;
  testing::set_surface([](int L) { return start(L); });
  if (c.fixed_outlet) PSERT(1) = G * start(LELE(1));
  NCHSEC.allocate(LC);
  for (RArr2* a : {&ZCHSEC, &ACHSECX, &BCHSECX, &CCHSECX, &ACHSECY, &BCHSECY, &CCHSECY}) a->allocate(2, LC);
  for (int L = 1; L <= LC; ++L) {
    for (RArr1* a : {&ACHX, &ACHY, &ACHX1, &ACHY1, &PCHX, &PCHY, &ACHU, &ACHV, &PCHU, &PCHV, &BTOPCH})
      (*a)(L) = 1.0f;
    for (RArr1* a : {&BWCHX, &BWCHY, &BWCHU, &BWCHV}) (*a)(L) = 0.0f;
    NCHSEC(L) = 2;
    const float z[2] = {0.0f, 20.0f};
    const bool along_i = LCTYPE(L) != 7;
    for (int m = 1; m <= 2; ++m) {
      ZCHSEC(m, L) = z[m - 1];
      (along_i ? ACHSECX : ACHSECY)(m, L) = c.width * z[m - 1];
      (along_i ? BCHSECX : BCHSECY)(m, L) = c.width + 2.0f * z[m - 1];
      (along_i ? CCHSECX : CCHSECY)(m, L) = c.width;
      (along_i ? ACHSECY : ACHSECX)(m, L) = (along_i ? BCHSECY : BCHSECX)(m, L) = 1.0f;
      (along_i ? CCHSECY : CCHSECX)(m, L) = 0.0f;
    }
    ZROUGH(L) = c.manning;
  }
  IBSTROPT3 = c.manning > 0.0f ? c.friction_option : 0;
  BFEXPWT = IBSTROPT3 == 1 ? 0.45f : IBSTROPT3 >= 2 ? 0.0f : 1.0f;
  BFIMPWT = IBSTROPT3 == 1 ? 0.55f : IBSTROPT3 >= 2 ? 1.0f : 0.0f;
  for (RArr1* a : {&BSTRX, &BSTRY, &TAUSX, &TAUSY}) a->fill(0.0f);
  EXFUE.fill(0.0f);
  EXFVE.fill(0.0f);
  CALAREA(1);
  CALAREA(2);
}

// One step as the channel driver takes it, the one-layer velocity from the
// face flow over the face area.
void channel_step() {
  N = N + 1;
  CALPUV1D(2);
  for (int L = 2; L <= LA; ++L) U(L, 1) = ACHU(L) > 0.0f ? UHDYE(L) / ACHU(L) : 0.0f;
}

double channel_volume() {
  double v = 0.0;
  for (int L = 2; L <= LA; ++L) v += static_cast<double>(CELLAREA(L)) * (LCTYPE(L) == 7 ? ACHY(L) : ACHX(L));
  return v;
}

// The volume moved by the continuity of the last step, summed over the cells.
double volume_change() {
  double change = 0.0;
  for (int L = 2; L <= LA; ++L) change += static_cast<double>(CELLAREA(L)) * (ACHNEW(L) - ACHSTART(L));
  return change;
}

TEST_F(ChannelSurface, ClosedChannelKeepsItsVolumeWhileATiltSettles) {
  Channel c;
  c.manning = 0.03f;
  c.bed = -10.0f;
  build_channel(c, [](int L) { return 0.05f * (static_cast<float>(IL(L)) - 11.5f) / 10.0f; });
  const double v0 = channel_volume();
  ASSERT_NEAR(v0, 20 * 100.0 * 20.0 * 10.0, 1.0);  // 10 m deep on average
  for (int n = 0; n < 200; ++n) {
    channel_step();
    ASSERT_NEAR(volume_change(), 0.0, 1e-6 * v0) << n;
  }
  EXPECT_NEAR(channel_volume(), v0, 1e-6 * v0);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(HP(L), ACHX(L) / c.width, 1e-4f) << L;  // depth from the section of the area
    EXPECT_NEAR(HP(L) + BELV(L), 0.0f, 0.01f) << L;     // settled towards the level surface
    EXPECT_EQ(BTOPCH(L), c.width);
  }
}

// A branch along J crossing a main channel along I at the junction cell
// (6,3), all ends closed, no sources: while the tilted surfaces of both
// reaches settle through the junction, the network keeps its volume
// sum CELLAREA x area to round-off, whether the junction faces take the
// branch cells' sections on the north side only (code 1) or on both.
TEST_F(ChannelSurface, ClosedNetworkKeepsItsVolumeThroughAJunction) {
  for (int code : {1, 3}) {
    Channel c;
    c.manning = 0.03f;
    c.bed = -10.0f;
    c.map = {"999999999999", "999997999999", "999997999999", "966666666669", "999997999999", "999999999999"};
    build_channel(c, [](int L) {
      return LCTYPE(L) == 7 ? 0.1f * (static_cast<float>(JL(L)) - 3.0f) : 0.05f * (static_cast<float>(IL(L)) - 6.5f);
    });
    NJUNX = 1;
    LJUNX.allocate(1);
    KJUNX.allocate(1);
    LJUNX(1) = LIJMAP(6, 3);
    KJUNX(1) = code;
    CALAREA(2);
    const double v0 = channel_volume();
    for (int n = 0; n < 200; ++n) {
      channel_step();
      ASSERT_NEAR(volume_change(), 0.0, 1e-6 * v0) << code << " " << n;
      // The first step runs down the tilts through the junction: the high
      // north reach of the branch drains into it, and it into the low south
      // reach.
      const int J = LIJMAP(6, 3);
      if (n == 0) EXPECT_LT(VHDXE(LNCELL(J)), 0.0f) << code;
      if (n == 0) EXPECT_LT(VHDXE(J), 0.0f) << code;
    }
    EXPECT_NEAR(channel_volume(), v0, 1e-6 * v0) << code;

  }
  NJUNX = 0;
}

// Q = A R^(2/3) S^(1/2) / n with A = b h, R = A / (b + 2 h): for b = 20 m,
// h = 1.5 m, S = 1e-4 and n = 0.03 the flow is 11.936 m3/s. That inflow at
// the head of a 10 km reach whose outlet holds the normal depth gives the
// normal depth at mid-reach within 2%.
TEST_F(ChannelSurface, SteadyInflowReachesTheManningNormalDepth) {
  const float h = 1.5f, b = 20.0f, s = 1.0e-4f, n = 0.03f;
  const float a = b * h, r = a / (b + 2.0f * h);
  const float q = a * std::pow(r, 2.0f / 3.0f) * std::sqrt(s) / n;
  for (int option : {2, 1}) {
    Channel c;
    c.cells = 100;
    c.width = b;
    c.slope = s;
    c.manning = n;
    c.friction_option = option;
    c.fixed_outlet = true;
    build_channel(c, [](int L) { return BELV(L) + 1.5f; });
    const int head = LIJMAP(2, 2), mid = LIJMAP(51, 2);
    for (int step = 0; step < 1500; ++step) {
      QSUME(head) = q;
      QSUM(head, 1) = q;
      channel_step();
    }
    EXPECT_NEAR(HP(mid), h, 0.02f * h) << option;
    EXPECT_NEAR(UHDYE(mid), q, 1e-3f * q) << option;
  }
}

}  // namespace
}  // namespace tamo
