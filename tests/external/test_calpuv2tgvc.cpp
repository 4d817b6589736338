// The free-surface step on generalized vertical layers: a seiche over a
// step of the bed whose shallow half keeps the top half of the layers.
//
// Analytic answer: the first mode of two reaches of lengths L1 = L2 = 10 km
// and depths h1 = 10 m, h2 = 5 m, with level and flux continuous at the
// step, has sqrt(h1) tan(w L1 / sqrt(g h1)) + sqrt(h2) tan(w L2 / sqrt(g h2))
// = 0, the period 2 pi / w = 5012 s; the step keeps it within 2 %, any
// number of layers alike, and the volume to 1e-6.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/gvc_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

constexpr int kCells = 40;  // 20 of 500 m in each reach

const double kG = 9.81, kL = 10000.0, kH1 = 10.0, kH2 = 5.0, kPi = 3.14159265358979;

// The smallest w > 0 of the two-reach relation, by bisection: the relation
// comes up from -inf past the first pole of the shallow reach's term and
// goes to +inf at the first pole of the deep reach's.
double two_reach_frequency() {
  const double c1 = std::sqrt(kG * kH1), c2 = std::sqrt(kG * kH2);
  auto f = [&](double w) { return std::sqrt(kH1) * std::tan(w * kL / c1) + std::sqrt(kH2) * std::tan(w * kL / c2); };
  double a = 0.5 * kPi * c2 / kL * 1.000001, b = 0.5 * kPi * c1 / kL * 0.999999;
  for (int i = 0; i < 200; ++i) {
    const double m = 0.5 * (a + b);
    (f(m) < 0.0 ? a : b) = m;
  }
  return 0.5 * (a + b);
}

// The surface of that mode (m), 0.1 m at the west end: cos(k1 x) over the
// deep reach, A cos(k2 (2 L - x)) over the shallow one, level at the step.
float mode(double x, double w) {
  const double k1 = w / std::sqrt(kG * kH1), k2 = w / std::sqrt(kG * kH2);
  const double e = x <= kL ? std::cos(k1 * x) : std::cos(k1 * kL) / std::cos(k2 * kL) * std::cos(k2 * (2.0 * kL - x));
  return static_cast<float>(0.1 * e);
}

using GvcSeiche = SurfaceTest;

TEST_F(GvcSeiche, OverAStepKeepsTheTwoReachPeriodAndTheVolume) {
  const double w = two_reach_frequency(), expected = 2.0 * kPi / w;
  EXPECT_NEAR(expected, 5012.0, 5.0);
  std::vector<double> periods;
  for (int kc : {2, 10}) {
    SCOPED_TRACE("KC " + std::to_string(kc));
    SurfaceSpec spec;
    spec.map = closed_channel(kCells);
    spec.kc = kc;
    spec.bed_at = [](int i, int) { return i <= kCells / 2 + 1 ? -10.0f : -5.0f; };
    build_basin(spec);
    IGVC = 1;
    ASSERT_EQ(gvc_layers(dir_, [&](int i, int) { return i <= kCells / 2 + 1 ? kc : kc / 2; }), 0);
    set_surface([&](int L) { return mode((IL(L) - 1.5) * 500.0, w); });
    // The face depths of the stretched columns.
    external_detail::face_depth_means(true);
    for (int L = 2; L <= LA; ++L) {
      H1U(L) = HU(L), H1V(L) = HV(L);
      RHU(L) = RH1U(L) = 1.0f / HU(L);
      RHV(L) = RH1V(L) = 1.0f / HV(L);
    }
    const int step_face = LIJMAP(kCells / 2 + 2, 2);
    EXPECT_NEAR(HU(step_face), 5.0f, 0.1f);  // the shallow side's depth
    // At the west end.
    const SeicheRecord r = record_seiche(LIJMAP(2, 2), 1500, [] {
      N = N + 1;
      TIMESEC = static_cast<double>(N) * DT;
      CALPUV2TGVC();
    });
    IGVC = 0;
    ASSERT_GE(r.crossings, 3u);
    std::printf("KC %d: period %.1f s (two-reach %.1f s), volume change %.2e\n", kc, r.period, expected,
                r.volume_change);
    EXPECT_NEAR(r.period / expected, 1.0, 0.02);
    EXPECT_LE(r.volume_change, 1.0e-6);
    periods.push_back(r.period);
  }
  EXPECT_NEAR(periods[0] / periods[1], 1.0, 0.002);
}

}  // namespace
}  // namespace tamo::testing
