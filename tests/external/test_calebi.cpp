// Depth integrals of the buoyancy and the baroclinic face forcing built from
// them.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/gvc_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

using BuoyancyIntegrals = SurfaceTest;

// Two equal layers, buoyancy 0.002 in the bottom and 0.001 in the top one:
// BINT = g (0.5 0.002 + 0.5 0.001), BMOM and BDEP the moments of that column.
TEST_F(BuoyancyIntegrals, TwoLayerColumn) {
  SurfaceSpec spec;
  spec.map = closed_channel(3);
  spec.kc = 2;
  build_basin(spec);
  GBUOYNOW = 9.81f;
  for (int L = 2; L <= LA; ++L) {
    BUOY(L, 1) = 0.002f;
    BUOY(L, 2) = 0.001f;
  }
  CALEBI();
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(BINT(L), 0.014715f, 1e-7f);
    EXPECT_NEAR(BMOM(L), 0.00613125f, 1e-8f);
    EXPECT_NEAR(BDEP(L), 0.0122625f, 1e-7f);
  }
  GBUOYNOW = 0.0f;  // start of the buoyancy ramp
  CALEBI();
  EXPECT_EQ(BINT(2), 0.0f);
  EXPECT_EQ(BMOM(2), 0.0f);
  EXPECT_EQ(BDEP(2), 0.0f);
}

// Water known to be of the reference density takes no column sums: its
// integrals, on sigma and on generalized layers, are the bits the
// integration of a zero buoyancy gives, which a field flagged as unknown
// still integrates.
TEST_F(BuoyancyIntegrals, ZeroBuoyancySkipsTheColumnsWithTheSameBits) {
  SurfaceSpec spec;
  spec.map = closed_channel(4);
  spec.kc = 3;
  build_basin(spec);
  GBUOYNOW = 9.81f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) BUOY(L, K) = 0.0f;
  auto integrals = [] {
    std::vector<float> v;
    for (int L = 2; L <= LA; ++L) v.insert(v.end(), {BINT(L), BMOM(L), BDEP(L)});
    return v;
  };
  auto bits = [](const std::vector<float>& v) {
    std::vector<unsigned> b;
    for (float x : v) b.push_back(std::bit_cast<unsigned>(x));
    return b;
  };
  for (int L = 2; L <= LA; ++L) BINT(L) = BMOM(L) = BDEP(L) = 7.0f;
  BUOYZERO = false;
  CALEBI();
  const std::vector<float> integrated = integrals();
  // A -0 left in a field compares equal to 0 but is not the +0 of the
  // integrals: a field holding nothing else is stored over as well.
  for (int L = 2; L <= LA; ++L) {
    BINT(L) = 7.0f;
    BMOM(L) = BDEP(L) = -0.0f;
  }
  BUOYZERO = true;
  CALEBI();
  EXPECT_EQ(bits(integrated), bits(integrals()));
  EXPECT_EQ(bits(integrated), bits(std::vector<float>(integrated.size(), 0.0f)));
  // The same for every row of the generalized-layer integrals, on columns
  // of one to three active layers.
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  ScratchDir dir("gvc_ebi_zero");
  ASSERT_EQ(gvc_layers(dir, [](int i, int) { return 1 + i % 3; }), 0);
  auto rows = [] {
    std::vector<float> v;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) v.insert(v.end(), {BINTGVC(L, K), BMOMGVC(L, K), BDEPGVC(L, K)});
    return v;
  };
  auto fill_rows = [] {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) BINTGVC(L, K) = BMOMGVC(L, K) = BDEPGVC(L, K) = 7.0f;
  };
  fill_rows();
  BUOYZERO = false;
  CALEBIGVC();
  const std::vector<float> summed = rows();
  fill_rows();
  BUOYZERO = true;
  CALEBIGVC();
  EXPECT_EQ(bits(summed), bits(rows()));
  EXPECT_EQ(bits(summed), bits(std::vector<float>(summed.size(), 0.0f)));
  // A buoyancy written with the flag cleared is integrated again.
  BUOY(3, KC) = 0.002f;
  BUOYZERO = false;
  CALEBI();
  CALEBIGVC();
  EXPECT_GT(BINT(3), 0.0f);
  EXPECT_GT(BINTGVC(3, KC), 0.0f);
  BUOYZERO = false;
}

// On a basin whose sweeps thread, scattered buoyancy in five layers: the
// integrals of every column are the same bits on one thread and on four.
TEST_F(BuoyancyIntegrals, ThreadedColumnsGiveTheBitsOfOneThread) {
  SurfaceSpec spec;
  spec.map = threading_basin();
  spec.kc = 5;
  build_basin(spec);
  GBUOYNOW = 9.81f;
  BUOYZERO = false;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      BUOY(L, K) = 1.0e-4f * static_cast<float>((L * 7 + K * 13) % 23) - 5.0e-4f;
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    for (int L = 2; L <= LA; ++L) BINT(L) = BMOM(L) = BDEP(L) = 7.0f;
    CALEBI();
    std::vector<float> v;
    for (int L = 2; L <= LA; ++L) v.insert(v.end(), {BINT(L), BMOM(L), BDEP(L)});
    return v;
  });
}

// Buoyancy that depends on depth below a level surface only exerts no
// horizontal force. Sampled at the centres of KC equal layers over beds 10
// and 12 m deep, the discrete bracket of the face forcing is -1/(2 KC^2) of
// its bed-elevation term: the depth, moment and bed terms nearly cancel.
// (With the column integral and the depth moment exchanged the bracket
// would be about -2/3 of that term.)
TEST_F(BuoyancyIntegrals, BaroclinicForcingOfAStratifiedLakeNearlyCancels) {
  for (int kc : {2, 4, 10}) {
    SCOPED_TRACE(kc);
    SurfaceSpec spec;
    spec.map = closed_channel(2);
    spec.kc = kc;
    build_basin(spec);
    const int west = LIJMAP(2, 2), east = LIJMAP(3, 2);
    BELV(west) = -10.0f;
    BELV(east) = -12.0f;
    set_surface([](int) { return 0.0f; });
    const float gamma = 0.001f;  // buoyancy per metre below the surface
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) {
        const float zc = BELV(L) + (Z(K - 1) + 0.5f * DZC(K)) * HP(L);
        BUOY(L, K) = gamma * (0.0f - zc);
      }
    BSC = 1.0f;
    GBUOYNOW = 9.81f;
    const float hu = HU(east);
    step_surface();
    const float bracket = -BAROEXU(east) / (HWFACU1(east) * hu);
    const float bed = (BINT(west) + BINT(east)) * (BELV(east) - BELV(west));
    EXPECT_NEAR(bracket / bed, -1.0f / (2.0f * kc * kc), 2e-3f / (kc * kc));
  }
}

// Three layers of a third, buoyancy 0.002 and 0.001 in layers 2 and 3:
// the west cell uses layers 2 and 3 only, its neighbours all three. Rows
// 3, 2, 1 of the partial sums by hand; row 1 of a full column is the sigma
// integral to the bit.
TEST_F(BuoyancyIntegrals, PartialSumsOverTheActiveLayers) {
  SurfaceSpec spec;
  spec.map = closed_channel(3);
  spec.kc = 3;
  build_basin(spec);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  ScratchDir dir("gvc_ebi");
  ASSERT_EQ(gvc_layers(dir, [](int i, int) { return i == 2 ? 2 : 3; }), 0);
  GBUOYNOW = 9.81f;
  for (int L = 2; L <= LA; ++L) {
    BUOY(L, 1) = 0.004f + 0.0001f * static_cast<float>(L);
    BUOY(L, 2) = 0.002f;
    BUOY(L, 3) = 0.001f;
  }
  CALEBI();
  CALEBIGVC();
  const int w = LIJMAP(2, 2);
  ASSERT_EQ(KGVCP(w), 2);
  const float rows[3][3] = {{0.0f, 0.002725f, 0.00872f}, {0.00981f, 0.002725f, 0.00872f},
                            {0.00327f, 0.000545f, 0.00327f}};
  for (int J = 1; J <= 3; ++J) {
    SCOPED_TRACE(J);
    EXPECT_NEAR(BINTGVC(w, J), rows[J - 1][0], 1e-8f);
    EXPECT_NEAR(BMOMGVC(w, J), rows[J - 1][1], 1e-8f);
    EXPECT_NEAR(BDEPGVC(w, J), rows[J - 1][2], 1e-8f);
  }
  for (int L = w + 1; L <= LA; ++L) {
    EXPECT_EQ(BINTGVC(L, 1), BINT(L));
    EXPECT_EQ(BMOMGVC(L, 1), BMOM(L));
    EXPECT_EQ(BDEPGVC(L, 1), BDEP(L));
  }
}

// On a basin whose sweeps thread, six layers with from one to all of them
// active (the southern rows keep only one to three, so that whole blocks of
// cells lie above layer 4): every row of the partial sums is the sum of the
// single-layer moments from the row (or the bottom active layer) up, added
// upward from 0 as the definition reads, and the same bits on one thread
// and on four; so are the generalized face forces built from them.
TEST_F(BuoyancyIntegrals, PartialSumsOfMixedColumnsOnThreads) {
  SurfaceSpec spec;
  spec.map = threading_basin();
  spec.kc = 6;
  build_basin(spec);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  ScratchDir dir("gvc_ebi_threads");
  ASSERT_EQ(gvc_layers(dir, [](int i, int j) { return j < 25 ? 1 + i % 3 : 1 + (7 * i + j) % 6; }), 0);
  GBUOYNOW = 9.81f;
  BUOYZERO = false;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      BUOY(L, K) = 1.0e-4f * static_cast<float>((L * 7 + K * 13) % 23) - 5.0e-4f;
  set_surface(threading_mode);
  const float g = GBUOYNOW;
  const std::size_t n = static_cast<std::size_t>(KC) + 1;
  CALEBIGVC();
  for (int L = 2; L <= LA; ++L) {
    SCOPED_TRACE(L);
    const int kb = KGVCP(L);
    std::vector<float> bs(n + 1, 0.0f), bi(n + 1, 0.0f), m(n, 0.0f), e(n, 0.0f);
    bs[KC] = DZC(KC) * BUOY(L, KC);
    bi[KC] = g * DZC(KC) * BUOY(L, KC);
    for (int K = KC - 1; K >= kb; --K) {
      bs[K] = DZC(K) * BUOY(L, K) + bs[K + 1];
      bi[K] = g * DZC(K) * BUOY(L, K) + bi[K + 1];
    }
    for (int K = kb; K <= KC; ++K) {
      const float d = DZC(K);
      m[K] = g * d * (bs[K] - 0.5f * d * BUOY(L, K));
      e[K] = g * d * (bs[K] + Z(K - 1) * BUOY(L, K));
    }
    for (int J = 1; J <= KC; ++J) {
      float sm = 0.0f, sd = 0.0f;
      for (int K = std::max(J, kb); K <= KC; ++K) {
        sm += m[K];
        sd += e[K];
      }
      EXPECT_EQ(std::bit_cast<unsigned>(BINTGVC(L, J)), std::bit_cast<unsigned>(bi[J])) << J;
      EXPECT_EQ(std::bit_cast<unsigned>(BMOMGVC(L, J)), std::bit_cast<unsigned>(sm)) << J;
      EXPECT_EQ(std::bit_cast<unsigned>(BDEPGVC(L, J)), std::bit_cast<unsigned>(sd)) << J;
    }
    if (HasFailure()) break;
  }
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    for (int L = 2; L <= LA; ++L) BAROEXU(L) = BAROEXV(L) = 0.5f;
    external_detail::buoyancy_face_forcing_gvc(-0.5f, 1.5f);
    std::vector<float> v;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) v.insert(v.end(), {BINTGVC(L, K), BMOMGVC(L, K), BDEPGVC(L, K)});
    for (int L = 2; L <= LA; ++L) v.insert(v.end(), {BAROEXU(L), BAROEXV(L), GCONDBU(L), GCONDBV(L)});
    return v;
  });
}

// With the time extrapolation the new forcing is 1.5 times the new term
// minus half the old forcing; without buoyancy the forcing keeps its value.
TEST_F(BuoyancyIntegrals, ExtrapolationAndSwitchOff) {
  SurfaceSpec spec;
  spec.map = closed_channel(2);
  spec.kc = 2;
  build_basin(spec);
  const int east = LIJMAP(3, 2);
  BELV(LIJMAP(2, 2)) = -10.0f;
  BELV(east) = -12.0f;
  set_surface([](int) { return 0.0f; });
  for (int L = 2; L <= LA; ++L) {
    BUOY(L, 1) = 0.002f;
    BUOY(L, 2) = 0.001f;
  }
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  step_surface();
  const float once = BAROEXU(east);
  ASSERT_NE(once, 0.0f);
  set_surface([](int) { return 0.0f; });
  BAROEXU(east) = 0.0f;
  IAB2T = 1;
  step_surface();
  EXPECT_NEAR(BAROEXU(east), 1.5f * once, 1e-5f * std::fabs(once));
  BSC = 1.0e-7f;
  const float kept = BAROEXU(east);
  step_surface();
  EXPECT_EQ(BAROEXU(east), kept);
}

}  // namespace
}  // namespace tamo::testing
