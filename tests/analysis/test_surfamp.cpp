// The tidal amplitude, phase and ellipse analysis over windows of two
// reference periods, on a small grid with a prescribed tide.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "platform/stop.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

constexpr int kSteps = 24;  // steps per reference period

// Two cells of one row, two layers; the phase tables of a record starting
// at the start of a period: the cosine and sine of 2 pi m / NSTEPREF, with
// the inverse normal matrix of the two-period window.
void set_up() {
  testing::reset_grid_controls();
  ISURFAMP = 1;
  testing::set_cell_map({"..."}, 2);
  testing::build_grid_through_setbc();
  NSTEPREF = kSteps;
  TREFPER = 44712.0f;
  N2PERIOD = 2 * kSteps;
  NSAMCNT = 1;
  GI = 1.0f / G;
  HACOS1.allocate(2 * kSteps);
  HASIN1.allocate(2 * kSteps);
  float sc = 0, ss = 0;
  for (int m = 1; m <= 2 * kSteps; ++m) {
    HACOS1(m) = std::cos(6.2831855f * m / kSteps);
    HASIN1(m) = std::sin(6.2831855f * m / kSteps);
    sc += HACOS1(m) * HACOS1(m);
    ss += HASIN1(m) * HASIN1(m);
  }
  HAI11 = 1.0f / sc;
  HAI22 = 1.0f / ss;
  HAI12 = 0.0f;
  allocate_analysis_fields();
  for (RArr1* a : {&AMCP, &AMSP, &AMCUE, &AMSUE, &AMCVE, &AMSVE}) a->fill(0.0f);
}

// One window of passes with the surface G A cos(w m - phi) in every cell
// and the ellipse velocity (a, b, theta) in the top layer, east-west
// oscillation in the bottom layer; adjust may change the fields before each
// pass.
void run_passes(int passes, float A, float phi, const std::function<void()>& adjust = {}) {
  for (int m = 1; m <= passes; ++m) {
    N = m;
    const double w = 2 * M_PI * m / kSteps;
    for (int L = 2; L <= LA; ++L) {
      P(L) = G * A * static_cast<float>(std::cos(w - phi));
      const double th = M_PI / 6, b = 0.4;
      for (int l : {L, L + 1}) {
        U(l, 2) = float(std::cos(th) * std::cos(w) - b * std::sin(th) * std::sin(w));
        U(l, 1) = float(std::cos(w));
      }
      V(L, 2) = V(LNCELL(L), 2) = float(std::sin(th) * std::cos(w) + b * std::cos(th) * std::sin(w));
      V(L, 1) = V(LNCELL(L), 1) = 0.0f;
    }
    if (adjust) adjust();
    SURFAMP();
  }
}

std::vector<float> values_of(const std::string& line) {
  std::vector<float> v;
  for (std::size_t p = 11; p + 13 <= line.size(); p += 13) v.push_back(std::stof(line.substr(p, 13)));
  return v;
}

TEST(Surfamp, WindowGivesAmplitudePhaseAndEllipses) {
  set_up();
  ScratchDir dir("surfamp");
  ASSERT_EQ(testing::run_with_logs(dir, [] { run_passes(2 * kSteps, 0.75f, 1.0f); }), 0);
  EXPECT_EQ(NSAMCNT, 1);  // a new window starts at the next pass
  const auto amp = dir.lines("SURFAMP.OUT");
  ASSERT_EQ(amp.size(), 3u + 1u + 3u);
  EXPECT_EQ(amp[0], "SURFACE DISPLACEMENT AMPLITUDE CONTOURS" + std::string(41, ' '));
  EXPECT_EQ(amp[1], "         3         1");
  EXPECT_EQ(amp[3], "        48");
  const std::vector<float> a = values_of(amp[4]);
  EXPECT_NEAR(a[2], 0.75f, 1e-4f);
  EXPECT_NEAR(a[3], 1.0f * 44712.0f / 6.2831855f, 1.0f);  // phase lag (s)
  // Top layer: axes 1 and 0.4 at 30 degrees; bottom layer east-west.
  const std::vector<float> top = values_of(dir.lines("TIDELKC.OUT")[4]);
  EXPECT_NEAR(top[2], float(M_PI / 6), 1e-4f);
  EXPECT_NEAR(top[3], 1.0f, 1e-4f);
  EXPECT_NEAR(top[4], 0.4f, 1e-4f);
  const std::vector<float> bot = values_of(dir.lines("TIDELKB.OUT")[4]);
  EXPECT_NEAR(bot[4], 0.0f, 1e-5f);
  const std::vector<float> axes = values_of(dir.lines("MAJAXIS.OUT")[4]);
  EXPECT_NEAR(axes[4], 1.0f, 1e-4f);  // bottom XMAJ, pointing east
  EXPECT_NEAR(axes[5], 0.0f, 1e-5f);  // bottom YMAJ
  EXPECT_EQ(dir.read("SURFAMP.OUT").find("NaN"), std::string::npos);
}

// A west open-boundary cell (the first) has its west face closed: its
// bottom-layer ellipse is the east face's, 1 m/s as the time series give
// it, not the half of it that the mean of the two faces would be. Its
// neighbour inside keeps the mean of its faces.
TEST(Surfamp, OpenBoundaryCellTakesItsInnerFaceVelocity) {
  set_up();
  const int L = 2;
  PBMASK(L) = 0.0f;
  ScratchDir dir("boundary_cell");
  // The closed west face, and the depth-mean flow of the east one.
  auto boundary = [] {
    U(2, 1) = 0.0f;
    UHDYE(2) = 0.0f;
    UHDYE(3) = U(3, 1) * HP(2) * DYCELL(2);
  };
  ASSERT_EQ(testing::run_with_logs(dir, [&] { run_passes(2 * kSteps, 0.75f, 1.0f, boundary); }), 0);
  const auto bottom = dir.lines("TIDELKB.OUT");
  EXPECT_NEAR(values_of(bottom[4])[3], 1.0f, 1e-4f);  // the open-boundary cell
  EXPECT_NEAR(values_of(bottom[5])[3], 1.0f, 1e-4f);  // the cell inside
  // The depth-mean east velocity's cosine coefficient: cos w, 1 m/s.
  EXPECT_NEAR(AMCUE(L), 1.0f, 1e-4f);
}

// Mid-window the coefficients and files keep the last finished window.
TEST(Surfamp, RunEndingMidWindowKeepsTheLastFinishedWindow) {
  set_up();
  ScratchDir dir("midwindow");
  ASSERT_EQ(testing::run_with_logs(dir, [] { run_passes(kSteps, 0.75f, 1.0f); }), 0);
  // The first window has started: headers, no block, no coefficients yet.
  EXPECT_EQ(dir.lines("SURFAMP.OUT").size(), 3u);
  EXPECT_EQ(AMCP(2), 0.0f);
  ASSERT_EQ(testing::run_with_logs(dir, [] { run_passes(kSteps, 0.75f, 1.0f); }), 0);
  const float amcp = AMCP(2);
  EXPECT_NE(amcp, 0.0f);
  // Half of the next window with another tide: nothing changes yet.
  ASSERT_EQ(testing::run_with_logs(dir, [] { run_passes(kSteps, 0.2f, 0.0f); }), 0);
  EXPECT_EQ(AMCP(2), amcp);
  EXPECT_EQ(dir.lines("SURFAMP.OUT").size(), 7u);
}

TEST(Surfamp, NeedsOneBaseStepPerPass) {
  ISURFAMP = 1;
  IDTDYN = 0;
  NDTMULT = 1;
  EXPECT_NO_THROW(check_surfamp_step());
  for (const auto& [mult, dyn] : {std::pair{2, 0}, std::pair{1, 1}}) {
    NDTMULT = mult;
    IDTDYN = dyn;
    try {
      check_surfamp_step();
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_NE(s.reason.find(" ISURFAMP = 1 ON CARD 82 NEEDS NDTMULT = 1 ON CARD 7"), std::string::npos);
    }
  }
  NDTMULT = 1;
  IDTDYN = 0;
}

}  // namespace
}  // namespace tamo
