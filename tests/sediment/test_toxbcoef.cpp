// Particle-mixing coefficients of the bed interfaces from zone profiles, on
// one cell with bed layers of 0.05 m: the layer means of ten samples, their
// harmonic mean and the mobile-fraction scaling, with the cases where no
// mixing may result.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {
namespace {

struct Case {
  const char* what;
  int kbt;                                        // top bed layer (0: no bed)
  std::vector<std::pair<float, float>> profile;  // depth (m), coefficient
  float pftb;                                     // particulate fraction of every layer
  std::vector<float> expected;                    // interfaces 1..3
};

TEST(BedMixingCoefficients, ProfileMeansGiveHarmonicInterfaceValuesOverTheMobileFraction) {
  const Case cases[] = {
      {"uniform profile, half mobile: 1 / 0.5", 2, {{0.0f, 1.0f}, {0.2f, 1.0f}}, 0.5f, {2.0f, 0, 0}},
      // Four of the lower layer's samples (0.055 to 0.07 m) lie in the
      // profile: mean 0.4, and 0.1 / (0.05 / 1 + 0.05 / 0.4).
      {"profile ending inside the lower layer", 2, {{0.0f, 1.0f}, {0.0725f, 1.0f}}, 0.0f,
       {0.5714286f, 0, 0}},
      // Middle mean 0.2 (two samples), bottom mean 0: the bottom interface
      // is closed rather than undefined.
      {"layer of zero mean closes its faces", 3, {{0.0f, 1.0f}, {0.0625f, 1.0f}}, 0.0f,
       {0.0f, 0.1f / (0.05f / 0.2f + 0.05f), 0}},
      {"one profile point", 2, {{0.0f, 1.0f}}, 0.0f, {0, 0, 0}},
      {"top layer 1", 1, {{0.0f, 1.0f}, {0.2f, 1.0f}}, 0.0f, {0, 0, 0}},
      {"no bed", 0, {{0.0f, 1.0f}, {0.2f, 1.0f}}, 0.0f, {0, 0, 0}},
      {"immobile toxic", 2, {{0.0f, 1.0f}, {0.2f, 1.0f}}, 1.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LA = 2, KB = 3;
    KBT.allocate(LA);
    HBED.allocate(LA, KB);
    TOXPFTB.allocate(LA, KB, 1);
    LPMXZ.allocate(LA);
    KBT(2) = c.kbt;
    LPMXZ(2) = 1;
    for (int K = 1; K <= KB; ++K) {
      HBED(2, K) = K <= c.kbt ? 0.05f : 0.0f;
      TOXPFTB(2, K, 1) = c.pftb;
    }
    NPMXZ = 1;
    NPMXPT = static_cast<int>(c.profile.size());
    PMXDEP.allocate(NPMXPT, 1);
    PMXCOEF.allocate(NPMXPT, 1);
    for (int p = 1; p <= NPMXPT; ++p) {
      PMXDEP(p, 1) = c.profile[p - 1].first;
      PMXCOEF(p, 1) = c.profile[p - 1].second;
    }
    RArr2 out;
    out.allocate(LA, KB);
    for (int K = 1; K <= KB; ++K) out(2, K) = -1.0f;  // every entry is written
    TOXBCOEF(1, out);
    for (int K = 1; K <= KB; ++K) {
      EXPECT_TRUE(std::isfinite(out(2, K))) << K;
      EXPECT_NEAR(out(2, K), c.expected[K - 1], 1e-5f) << K;
    }
  }
}

}  // namespace
}  // namespace tamo
