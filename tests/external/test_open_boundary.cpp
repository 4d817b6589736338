// Open boundaries: a channel closed at its east end and forced by a tide at
// its west end answers with the standing wave of linear long-wave theory;
// a radiating boundary lets a long wave leave.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A channel of n cells of 500 m, 10 m deep; the west cell is the boundary.
// With L the distance from its centre to the east wall and k = 1/L (kL =
// 1), the standing wave a cos(k (L - x)) / cos(kL) cos(wt), w = k sqrt(gH),
// has at the centre of the last cell (half a cell from the wall) the
// amplitude ratio cos(k dx/2) / cos(kL), about 1/cos 1 = 1.851, in phase
// with the boundary.
struct TideChannel {
  static constexpr int kCells = 40;
  static constexpr double kDx = 500.0, kDepth = 10.0;
  static double length() { return (kCells - 0.5) * kDx; }
  static double k() { return 1.0 / length(); }
  static double omega() { return k() * std::sqrt(9.81 * kDepth); }
  static double period() { return 2.0 * kPi / omega(); }
};

struct TideRow {
  const char* name;
  bool harmonic;     // forced by a harmonic constituent, else by pressure series
  int ser2;          // second series (blend), 0 none
  float weight;      // blend weight
  float a1, a2;      // amplitudes of the first and second source (m)
};

float effective_amplitude(const TideRow& r) {
  return r.ser2 > 0 ? r.a1 + r.weight * (r.a2 - r.a1) : r.a1;
}

using TideTest = SurfaceTest;

TEST_F(TideTest, ClosedChannelAnswersWithTheStandingWave) {
  const TideRow rows[] = {
      {"harmonic constituent", true, 0, 0.0f, 0.1f, 0.0f},
      {"pressure series", false, 0, 0.0f, 0.1f, 0.0f},
      {"blend weight 0", false, 2, 0.0f, 0.1f, 0.3f},
      {"blend weight 1", false, 2, 1.0f, 0.1f, 0.3f},
      {"blend weight 0.5", false, 2, 0.5f, 0.1f, 0.3f},
  };
  for (const TideRow& row : rows) {
    SCOPED_TRACE(row.name);
    SurfaceSpec spec;
    spec.map = closed_channel(TideChannel::kCells);
    BoundaryCell b;
    b.i = 2;
    b.j = 2;
    if (row.harmonic) {
      spec.periods = {static_cast<float>(TideChannel::period())};
      b.acos = {row.a1};
      b.asin = {0.0f};
    } else {
      spec.npser = 2;
      b.ser = 1;
      b.ser2 = row.ser2;
      b.weight = row.weight;
    }
    spec.west = {b};
    build_basin(spec);
    const double a = effective_amplitude(row), k = TideChannel::k(), L = TideChannel::length();
    set_surface([&](int l) {
      const double x = (IL(l) - 2) * TideChannel::kDx;
      return static_cast<float>(a * std::cos(k * (L - x)) / std::cos(k * L));
    });
    const int wall = LIJMAP(TideChannel::kCells + 1, 2);
    const int per = static_cast<int>(std::lround(TideChannel::period() / DT));
    double sc = 0, ss = 0, cc = 0, css = 0, cs = 0;
    for (int n = 1; n <= 3 * per; ++n) {
      const double t = n * static_cast<double>(DT);
      const double ph = TideChannel::omega() * t;
      if (!row.harmonic) {
        PSERT(1) = static_cast<float>(9.81 * row.a1 * std::cos(ph));
        PSERT(2) = static_cast<float>(9.81 * row.a2 * std::cos(ph));
      }
      step_surface();
      EXPECT_NEAR(elevation(LIJMAP(2, 2)), a * std::cos(ph), 1e-4) << "the boundary keeps its tide";
      if (n > 2 * per) {  // least squares of A cos + B sin over the last period
        const double e = elevation(wall), c = std::cos(ph), s = std::sin(ph);
        sc += e * c;
        ss += e * s;
        cc += c * c;
        css += s * s;
        cs += c * s;
      }
    }
    const double det = cc * css - cs * cs;
    const double A = (sc * css - ss * cs) / det, B = (ss * cc - sc * cs) / det;
    const double ratio = std::hypot(A, B) / a;
    const double expected = std::cos(0.5 * k * TideChannel::kDx) / std::cos(k * L);
    EXPECT_NEAR(ratio / expected, 1.0, 0.02) << ratio;
    EXPECT_NEAR(std::atan2(B, A) * 180.0 / kPi, 0.0, 3.0);
  }
}

// A long wave travelling west towards a radiating boundary (flag 1, no
// forcing) leaves the channel; what remains is the reflected part.
TEST_F(TideTest, ARadiatingBoundaryLetsALongWaveLeave) {
  SurfaceSpec spec;
  const int n = 200;
  spec.map = closed_channel(n);
  BoundaryCell b;
  b.i = 2;
  b.j = 2;
  b.flag = 1;
  spec.west = {b};
  build_basin(spec);
  const double dx = spec.dx, c = std::sqrt(9.81 * spec.depth), amp = 0.1;
  const double x0 = 100 * dx, sigma = 10 * dx;
  auto pulse = [&](double x) { return amp * std::exp(-std::pow((x - x0) / sigma, 2)); };
  set_surface([&](int l) { return static_cast<float>(pulse((IL(l) - 2) * dx)); });
  for (int l = 2; l <= LA; ++l) {
    if (SUBINI(l) < 0.5f) continue;
    const double xf = (IL(l) - 2.5) * dx;  // west face of the cell
    UHDYE(l) = UHDY1E(l) = static_cast<float>(-c * pulse(xf) * spec.dx);
    UHE(l) = UHDYE(l) / spec.dx;
  }
  const int steps = static_cast<int>((x0 + 4 * sigma) / c / DT);
  for (int s = 0; s < steps; ++s) step_surface();
  double left = 0.0;
  for (int l = 2; l <= LA; ++l) left = std::max(left, std::fabs(double(elevation(l))));
  const double reflection = left / amp;
  RecordProperty("reflection", std::to_string(reflection));
  std::printf("  reflected fraction of a long wave at a radiating boundary: %.4f\n", reflection);
  EXPECT_LT(reflection, 0.10);
}

// A constituent with a phase lag W drives the boundary with G a cos(wt - W).
// With a prescribed surface (flag 0) the boundary cell holds exactly that.
// With a radiating boundary (flag 1) the constituent describes the incoming
// wave: in a channel too long for a reflection to come back within the run,
// the wave a few cells in has amplitude a (not the 2a that the incoming plus
// a fully reflected wave would give) and the lag W + k x of a wave that
// travels in at sqrt(gH).
TEST_F(TideTest, AConstituentWithAPhaseLagDrivesTheBoundarySurface) {
  const double a = 0.2, per = 3000.0, lag = 0.25 * per;  // phase lag: a quarter period (s)
  const double w = 2.0 * kPi / per, W = w * lag;
  for (const int flag : {0, 1}) {
    SCOPED_TRACE(flag == 0 ? "prescribed surface" : "radiating boundary");
    SurfaceSpec spec;
    spec.map = closed_channel(300);
    spec.periods = {static_cast<float>(per)};
    BoundaryCell b;
    b.i = 2;
    b.j = 2;
    b.flag = flag;
    b.acos = {static_cast<float>(a * std::cos(W))};
    b.asin = {static_cast<float>(a * std::sin(W))};
    spec.west = {b};
    build_basin(spec);
    set_surface([](int) { return 0.0f; });
    const double c = std::sqrt(9.81 * spec.depth), k = w / c;
    const int probe = LIJMAP(12, 2);  // 10 cells in, 5 km
    const double x = 10.0 * spec.dx;
    const int steps = static_cast<int>(std::lround(2.0 * per / DT));
    double sc = 0, ss = 0, cc = 0, css = 0, cs = 0;
    for (int n = 1; n <= steps; ++n) {
      step_surface();
      const double t = n * static_cast<double>(DT);
      if (flag == 0) {
        EXPECT_NEAR(elevation(LIJMAP(2, 2)), a * std::cos(w * t - W), 1e-4) << "step " << n;
      }
      if (t > per) {  // least squares of A cos + B sin over the second period
        const double e = elevation(probe), co = std::cos(w * t), si = std::sin(w * t);
        sc += e * co;
        ss += e * si;
        cc += co * co;
        css += si * si;
        cs += co * si;
      }
    }
    if (flag == 0) continue;
    const double det = cc * css - cs * cs;
    const double A = (sc * css - ss * cs) / det, B = (ss * cc - sc * cs) / det;
    EXPECT_NEAR(std::hypot(A, B) / a, 1.0, 0.05) << std::hypot(A, B);
    const double got = std::atan2(B, A), want = W + k * x;
    EXPECT_NEAR(std::remainder(got - want, 2.0 * kPi) * 180.0 / kPi, 0.0, 5.0);
  }
}

}  // namespace
}  // namespace tamo::testing
