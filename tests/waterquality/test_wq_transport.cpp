// Transport of the water-quality state on sigma layers, on the prepared
// flows of the transport tests' basin: the advection keeps every
// variable's mass in a closed tidal basin and adds no extremes to a front,
// the open-boundary cells follow their class's lists and recover linearly
// from the last outflow, and the vertical mixing keeps each column's
// content and leaves uniform columns alone.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/waterquality.hpp"
#include "state/wqstep.hpp"
#include "support/grid_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/team.hpp"
#include "transport/transport_fixture.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Water cell (i, j) of the ringed transport basin, from 1.
int at(int i, int j) { return LIJMAP(i + 1, j + 1); }

// 21 active variables with their open-boundary tables and no lists, the
// class-8 options adif (anti-diffusion) and fct (limiter), no mixing.
void prepare_state(int adif, int fct) {
  NWQV = 21;
  NWQZ = NWQTD = NWQPS = NWQTS = 1;
  NTSWQV = 21;
  IWQMALG = 0;
  wq::size_wq_fields();
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  IWQFCB = 1;
  IWQKIN = 4;
  TRANSW(8) = 1;
  ADVOPT(8) = 0;
  ADVOPT2(8) = ADVOPT2(4) = adif;
  ADVOPT3(8) = ADVOPT3(4) = fct;
  NWQOBS = NWQOBW = NWQOBE = NWQOBN = 0;
  CWQSRT.allocate(KC, Dim(0, 1), NWQV);
  for (RArr3* a : {&WQOBLASTS, &WQOBLASTW, &WQOBLASTE, &WQOBLASTN}) a->allocate(NBBSM, KC, NWQV);
  for (IArr3* a : {&NWQOBLASTS, &NWQOBLASTW, &NWQOBLASTE, &NWQOBLASTN}) a->allocate(NBBSM, KC, NWQV);
  size_wq_transport();
  TWQADV = TWQDIF = 0.0f;
}

// The driver's part: the interval's transport fields from the fixture's
// step-averaged flows and depths.
void take_driver_flows() {
  for (int L = 2; L <= LA; ++L) {
    HPWQ(L) = HP(L);
    HPWQ1(L) = H1P(L);
    for (int K = 0; K <= KC; ++K) WWQ(L, K) = W2(L, K);
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, K) = UHDY2(L, K);
      VHDXWQ(L, K) = VHDX2(L, K);
      UWQ(L, K) = U2(L, K);
      VWQ(L, K) = V2(L, K);
    }
}

double mass(int nw) {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      m += double(WQWC(L, K, nw)) * double(HPWQ(L)) * double(CELLAREA(L)) * double(DZC(K));
  return m;
}

// A closed basin of nx x ny cells and kc layers under a tidal exchange
// that varies over the basin and with depth (the surface rises and falls
// up to about 0.2 m), 21 varied fields (variable 5 uniform), the limited
// correction and the mixing on.
void tidal_basin(const ScratchDir& dir, int nx, int ny, int kc) {
  testing::build_transport_basin(dir, nx, ny, kc);
  prepare_state(1, 2);
  IWQKIN = 2;  // the kinetics are not called here
  for (int K = 1; K < KC; ++K)
    for (int L = 2; L <= LA; ++L) AB(L, K) = 2e-3f * float(1 + L % 3);
  for (int nw = 1; nw <= 21; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        WQWC(L, K, nw) = nw == 5 ? 3.0f : 1.0f + 0.1f * nw + std::sin(0.7f * L + nw) + 0.3f * K;
  for (int L = 2; L <= LA; ++L) HPWQ(L) = HP(L);
}

void tidal_steps(int nx, int ny, int steps, void (*transport)() = &CALWQC) {
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  for (int n = 1; n <= steps; ++n) {
    N = n;
    for (int K = 1; K <= KC; ++K)
      for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
          const int L = at(i, j);
          UHDY2(L, K) = 3.0f * std::sin(pi2 * n / 40.0f) * (1.0f + 0.3f * K) * std::cos(0.9f * i + 0.4f * j);
          VHDX2(L, K) = 2.0f * std::cos(pi2 * n / 40.0f) * (1.0f - 0.2f * K) * std::sin(0.5f * i - 0.8f * j);
        }
    testing::close_continuity(DT);
    take_driver_flows();
    transport();
    testing::next_pass();
  }
}

TEST(WqTransport, ClosedTidalBasinKeepsTheMassOfEveryVariable) {
  ScratchDir dir("wq_tidal");
  tidal_basin(dir, 6, 5, 3);
  std::vector<double> m0(22);
  for (int nw = 1; nw <= 21; ++nw) m0[nw] = mass(nw);
  tidal_steps(6, 5, 100);
  for (int nw = 1; nw <= 21; ++nw) EXPECT_NEAR(mass(nw) / m0[nw], 1.0, 2e-6) << "variable " << nw;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) ASSERT_NEAR(WQWC(L, K, 5), 3.0f, 3e-5f) << L << " " << K;
  EXPECT_GT(TWQADV, 0.0f);
  EXPECT_GE(TWQDIF, 0.0f);
}

TEST(WqTransport, ThreadCountLeavesTheStateBitIdentical) {
  std::vector<float> state[2];
  for (int t = 0; t < 2; ++t) {
    ScratchDir dir("wq_threads");
    tidal_basin(dir, 32, 16, 4);
    for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = nw == 1 || nw == 19 ? 1 : 0;  // all 21 still mix
    ASSERT_TRUE(transport_team());
    const int saved = omp_get_max_threads();
    omp_set_num_threads(t == 0 ? 1 : 4);
    tidal_steps(32, 16, 3);
    omp_set_num_threads(saved);
    state[t].assign(WQWC.data(), WQWC.data() + WQWC.size());
  }
  ASSERT_EQ(state[0].size(), state[1].size());
  for (std::size_t i = 0; i < state[0].size(); ++i) ASSERT_EQ(state[0][i], state[1][i]) << i;
}

// What the advection leaves alone (the basin has no diffusivity): variables
// not switched on by the value 1 and fecal coliforms when they are not
// modelled.
TEST(WqTransport, OnlyVariablesSwitchedOnByOneAreAdvected) {
  ScratchDir dir("wq_switches");
  testing::build_transport_basin(dir, 4, 3, 2);
  prepare_state(0, 0);
  IWQACT(3) = 2;
  IWQFCB = 0;
  for (int nw = 1; nw <= 21; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = float(L + 3 * K);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) UHDY2(L, K) = 20.0f;
  testing::close_continuity(DT);
  take_driver_flows();
  const RArr3 before = WQWC;
  CALWQC();
  auto changed = [&](int nw) {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        if (WQWC(L, K, nw) != before(L, K, nw)) return true;
    return false;
  };
  EXPECT_TRUE(changed(1));
  EXPECT_TRUE(changed(20));
  EXPECT_FALSE(changed(3));   // IWQACT = 2
  EXPECT_FALSE(changed(21));  // IWQFCB = 0
}

TEST(WqMixing, KeepsEachColumnsContentAndUniformColumns) {
  ScratchDir dir("wq_mixing");
  testing::build_transport_basin(dir, 3, 2, 4);
  prepare_state(0, 0);
  IWQMALG = 1;
  TRANSW(8) = 2;  // no advection
  NDM = 0;        // the columns mix whatever the domains of the solver
  const int still = at(1, 1);
  for (int K = 1; K < KC; ++K)
    for (int L = 2; L <= LA; ++L) AB(L, K) = L == still ? 0.0f : 0.01f * float(K + L % 2);
  for (int L = 2; L <= LA; ++L) HPWQ(L) = 1.5f + 0.1f * L;
  for (int nw = 1; nw <= 22; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = nw == 1 ? 4.0f : float(nw) + float(K * K) - 0.3f * L;
  IWQACT(7) = 0;  // mixed whatever its switch
  const RArr3 start = WQWC;

  // The water mixes the variables with kinetics (option 2) and without
  // them (option 4) alike, to the bit.
  RArr3 mixed[2];
  for (int option : {4, 2}) {
    SCOPED_TRACE(option);
    IWQKIN = option;
    WQWC = start;
    const RArr3 before = WQWC;
    CALWQC();
    for (int L = 2; L <= LA; ++L) {
      for (int nw = 1; nw <= 22; ++nw) {
        double c0 = 0, c1 = 0;
        bool same = true;
        for (int K = 1; K <= KC; ++K) {
          c0 += double(DZC(K)) * before(L, K, nw);
          c1 += double(DZC(K)) * WQWC(L, K, nw);
          same = same && WQWC(L, K, nw) == before(L, K, nw);
        }
        // Single-precision round-off of pivots up to about 20.
        EXPECT_NEAR(c1, c0, 5e-6 * std::fabs(c0)) << L << " " << nw;
        const bool mixes = L != still && nw <= 21;
        if (nw != 1) EXPECT_EQ(same, !mixes) << L << " " << nw;
      }
      for (int K = 1; K <= KC; ++K) EXPECT_NEAR(WQWC(L, K, 1), 4.0f, 2e-5f);
    }
    // Mixing carries the surface-heavy profile downwards.
    EXPECT_LT(WQWC(at(2, 1), KC, 2), before(at(2, 1), KC, 2));
    mixed[option == 2] = WQWC;
  }
  ASSERT_EQ(mixed[0].size(), mixed[1].size());
  for (std::size_t i = 0; i < mixed[0].size(); ++i) ASSERT_EQ(mixed[0].data()[i], mixed[1].data()[i]) << i;
}

// Two equal layers: the backward-Euler step divides the difference of the
// layers by 1 + 2 dt AB / (H dz dzg) and keeps their mean.
TEST(WqMixing, TwoLayerDifferenceDecaysAsTheImplicitStepGives) {
  ScratchDir dir("wq_two_layers");
  testing::build_transport_basin(dir, 2, 1, 2);
  prepare_state(0, 0);
  IWQKIN = 3;
  TRANSW(8) = 2;
  const float h = 3.0f, ab = 5e-3f;
  for (int L = 2; L <= LA; ++L) {
    HPWQ(L) = h;
    AB(L, 1) = ab;
    WQWC(L, 1, 6) = 1.0f;
    WQWC(L, 2, 6) = 9.0f;
  }
  CALWQC();
  const double decay = 1.0 + 2.0 * DT * ab / (h * 0.5 * 0.5);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(WQWC(L, 2, 6) - WQWC(L, 1, 6), 8.0 / decay, 1e-5);
    EXPECT_NEAR(0.5 * (WQWC(L, 2, 6) + WQWC(L, 1, 6)), 5.0, 1e-6);
  }
}

TEST(WqMixing, SingleLayerOnlyAdvects) {
  ScratchDir dir("wq_single");
  testing::build_transport_basin(dir, 3, 1, 1);
  prepare_state(0, 0);
  IWQKIN = 2;
  TRANSW(8) = 2;
  for (int L = 2; L <= LA; ++L) WQWC(L, 1, 2) = float(L);
  const RArr3 before = WQWC;
  TWQDIF = 0.0f;
  CALWQC();
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(WQWC(L, 1, 2), before(L, 1, 2));
  EXPECT_EQ(TWQDIF, 0.0f);
}

// A channel of 24 cells in one layer, with a master open boundary at each
// end (the west one an inflow of concentration 1, no recovery time) and a
// uniform eastward flow through its inner faces at a Courant number of
// 0.3; depths 2 m throughout.
constexpr int kChannel = 24;
constexpr float kFlow = 100.0f;  // m3/s per unit layer fraction: 0.5 m/s x 2 m x 100 m

void build_channel(const ScratchDir& dir, int adif, int fct) {
  testing::build_transport_basin(dir, kChannel, 1, 1);
  prepare_state(adif, fct);
  testing::add_open_boundary('W', at(1, 1), 0, 1.0f, 1.0f);
  testing::add_open_boundary('E', at(kChannel, 1), 0, 0.0f, 0.0f);
  for (int i = 2; i <= kChannel; ++i) UHDY2(at(i, 1), 1) = kFlow;
  for (int i = 2; i <= kChannel; ++i) U2(at(i, 1), 1) = kFlow / (DYFACU(at(i, 1)) * 2.0f);
  take_driver_flows();
  for (int L = 2; L <= LA; ++L) HPWQ(L) = HPWQ1(L) = 2.0f;
  // The water-quality lists hold the same cells and values as the master.
  NWQOBW = NWQOBE = 1;
  ICBWWQ(1) = IL(at(1, 1)), JCBWWQ(1) = JL(at(1, 1));
  ICBEWQ(1) = IL(at(kChannel, 1)), JCBEWQ(1) = JL(at(kChannel, 1));
  for (int nw = 1; nw <= 21; ++nw)
    for (int b = 1; b <= 2; ++b) CBWQW(1, b, nw) = 1.0f, CBWQE(1, b, nw) = 0.0f;
}

void step_front(RArr2& c) {
  for (int i = 1; i <= kChannel; ++i) c(at(i, 1), 1) = i <= 6 ? 1.0f : 0.0f;
}

TEST(WqAdvection, LimitedFrontGainsNoExtremesAndStaysSharperThanUpwind) {
  ScratchDir dir("wq_front");
  std::vector<float> result[2];
  for (int adif : {0, 1}) {
    build_channel(dir, adif, 2);
    step_front(WQTRAN);
    for (int n = 1; n <= 30; ++n) {
      N = n;
      WQTRAN1 = WQTRAN;
      std::vector<float> upwind(kChannel + 1);
      for (int i = 2; i < kChannel; ++i) {
        const int L = at(i, 1);
        upwind[i] = WQTRAN1(L, 1) + DT * kFlow * RCELLAREA(L) * (WQTRAN1(L - 1, 1) - WQTRAN1(L, 1)) / 2.0f;
      }
      CALTRWQ(8, 1, WQTRAN, WQTRAN1);
      const AdvectionScratch w = advection_scratch();
      for (int i = 2; i < kChannel; ++i) {
        const int L = at(i, 1);
        const float c = WQTRAN(L, 1);
        ASSERT_GE(c, -1e-6f) << n << " " << i;
        ASSERT_LE(c, 1.0f + 1e-6f) << n << " " << i;
        if (adif == 0) {
          ASSERT_NEAR(c, upwind[i], 1e-6f) << n << " " << i;
          ASSERT_LE(c, WQTRAN(L - 1, 1) + 1e-6f) << n << " " << i;  // still a monotone front
        } else {
          ASSERT_LE(c, w.CMAX(L, 1) + 1e-6f) << n << " " << i;
          ASSERT_GE(c, w.CMIN(L, 1) - 1e-6f) << n << " " << i;
        }
      }
    }
    for (int i = 1; i <= kChannel; ++i) result[adif].push_back(WQTRAN(at(i, 1), 1));
  }
  // The corrected front is steeper: less of the channel is half mixed.
  double spread[2] = {0, 0};
  for (int a = 0; a < 2; ++a)
    for (float c : result[a]) spread[a] += c * (1.0f - c);
  EXPECT_LT(spread[1], 0.7 * spread[0]);
}

TEST(WqAdvection, TracerAndWaterQualityClassesDifferOnlyByTheirBoundaryLists) {
  ScratchDir dir("wq_classes");
  for (int fct : {1, 3}) {
    SCOPED_TRACE(fct);
    build_channel(dir, 2, fct);
    RArr2 a = WQTRAN, b = WQTRAN;
    step_front(a);
    step_front(b);
    RArr2 a1 = a, b1 = b;
    for (int n = 1; n <= 10; ++n) {
      N = n;
      a1 = a;
      b1 = b;
      CALTRWQ(4, 0, a, a1);
      CALTRWQ(8, 7, b, b1);
    }
    for (int i = 1; i <= kChannel; ++i) ASSERT_EQ(a(at(i, 1), 1), b(at(i, 1), 1)) << i;
    // Another inflow value on the water-quality list changes class 8 only.
    CBWQW(1, 1, 7) = CBWQW(1, 2, 7) = 0.5f;
    a1 = a, b1 = b;
    CALTRWQ(4, 0, a, a1);
    CALTRWQ(8, 7, b, b1);
    EXPECT_EQ(a(at(1, 1), 1), 1.0f);
    EXPECT_EQ(b(at(1, 1), 1), 0.5f);
  }
}

// An inflow of 2 m3/s into the bottom layer of a cell of a basin at rest:
// the water-quality loads come with the kinetics, so the inflow dilutes
// the cell and the basin keeps its mass, whatever the anti-diffusion
// option (1 clears the faces around the inflow, 2 and 3 correct for it).
TEST(WqAdvection, InflowDilutesItsCellAndKeepsTheMass) {
  ScratchDir dir("wq_inflow");
  for (int adif : {0, 1, 2, 3}) {
    SCOPED_TRACE(adif);
    testing::build_transport_basin(dir, 4, 3, 2);
    prepare_state(adif, adif == 3 ? 3 : 2);
    const int ls = at(2, 2);
    const float q = 2.0f;
    LQS.allocate(1);
    QSS.allocate(KC, 1);
    NSERQS.allocate(1, Dim(0, NCMAX));
    QSSERFAC.allocate(1);
    QSWFAC.allocate(1);
    QSSERFAC(1) = QSWFAC(1) = 1.0f;
    NQSIJ = 1;
    LQS(1) = ls;
    QSS(1, 1) = q;
    take_driver_flows();
    // The layers' continuity: the surface rises by dt q / A, the upper
    // layer fed through the interface.
    HPWQ(ls) = HPWQ1(ls) + DT * q * RCELLAREA(ls);
    WWQ(ls, 1) = DZC(2) * q * RCELLAREA(ls);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQTRAN(L, K) = 2.0f + 0.5f * float(L % 3) + float(K);
    double m0 = 0.0, m1 = 0.0;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) m0 += double(WQTRAN(L, K)) * HPWQ1(L) * CELLAREA(L) * DZC(K);
    const RArr2 before = WQTRAN;
    WQTRAN1 = WQTRAN;
    CALTRWQ(8, 3, WQTRAN, WQTRAN1);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        m1 += double(WQTRAN(L, K)) * HPWQ(L) * CELLAREA(L) * DZC(K);
        if (L != ls) EXPECT_EQ(WQTRAN(L, K), before(L, K)) << L << " " << K;
      }
    EXPECT_NEAR(m1 / m0, 1.0, 1e-6);
    EXPECT_LT(WQTRAN(ls, 1), before(ls, 1));
    NQSIJ = 0;
  }
}

// A negative limiter option limits as option 1 does, from the old field of
// this call (never a field an earlier call left in the scratch).
TEST(WqAdvection, NegativeLimiterOptionBoundsFromThisCallsOldField) {
  ScratchDir dir("wq_fct_negative");
  std::vector<float> result[2];
  for (int t = 0; t < 2; ++t) {
    build_channel(dir, 1, t == 0 ? 1 : -1);
    step_front(WQTRAN);
    const AdvectionScratch w = advection_scratch();
    for (int n = 1; n <= 8; ++n) {
      N = n;
      for (int L = 1; L <= LC; ++L) w.CONOLD(L, 1) = 1.0e6f;
      WQTRAN1 = WQTRAN;
      CALTRWQ(8, 2, WQTRAN, WQTRAN1);
    }
    for (int i = 1; i <= kChannel; ++i) result[t].push_back(WQTRAN(at(i, 1), 1));
  }
  EXPECT_EQ(result[0], result[1]);
  for (float c : result[1]) EXPECT_LE(c, 1.0f + 1e-6f);
}

// The inflow value of the west boundary cell after one call: from the last
// outflow value 2 to the boundary value 10 over the recovery period NR.
TEST(WqAdvection, InflowRecoversLinearlyFromTheLastOutflow) {
  ScratchDir dir("wq_recovery");
  struct Case {
    int nr, n, last;
    float expect;
  };
  const Case cases[] = {
      {0, 5, 3, 10.0f},  // no recovery time: the inflow value at once
      {4, 5, 3, 6.0f},   // two of four steps
      {4, 7, 3, 10.0f},  // recovered
      {4, 9, 3, 10.0f},
      {4, 3, 5, 2.0f},   // a stored step after N: still the outflow value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nr) + " " + std::to_string(c.n) + " " + std::to_string(c.last));
    build_channel(dir, 1, 2);
    NRCVW(1) = c.nr;
    for (int nw = 1; nw <= 21; ++nw) CBWQW(1, 1, nw) = CBWQW(1, 2, nw) = 10.0f;
    WQOBLASTW(1, 1, 4) = 2.0f;
    NWQOBLASTW(1, 1, 4) = c.last;
    N = c.n;
    step_front(WQTRAN);
    WQTRAN1 = WQTRAN;
    CALTRWQ(8, 4, WQTRAN, WQTRAN1);
    EXPECT_FLOAT_EQ(WQTRAN(at(1, 1), 1), c.expect);
  }
  // Outflow through the west cell: its upwind value, remembered with N.
  build_channel(dir, 1, 2);
  for (int i = 2; i <= kChannel; ++i) UHDYWQ(at(i, 1), 1) = -kFlow;
  step_front(WQTRAN);
  WQTRAN1 = WQTRAN;
  N = 12;
  CALTRWQ(8, 4, WQTRAN, WQTRAN1);
  EXPECT_EQ(WQOBLASTW(1, 1, 4), WQTRAN(at(1, 1), 1));
  EXPECT_EQ(NWQOBLASTW(1, 1, 4), 12);
  // The east cell, inflow now, never had an outflow: ramp from step 0 over
  // no recovery time gives its boundary value 0.
  EXPECT_EQ(WQTRAN(at(kChannel, 1), 1), 0.0f);
}

TEST(WqAdvection, LimiterDiagnosticsLines) {
  ScratchDir dir("wq_fct99");
  build_channel(dir, 1, 99);
  std::string console;
  testing::run_with_logs(
      dir,
      [] {
        N = 7;
        step_front(WQTRAN);
        WQTRAN1 = WQTRAN;
        CALTRWQ(8, 1, WQTRAN, WQTRAN1);
        // A bound pushed below the cell and one above it show the two lines.
        const AdvectionScratch w = advection_scratch();
        const int L = at(3, 1);
        WQTRAN(L, 1) = 0.5f;
        w.CMAX(L, 1) = 0.25f;
        w.CMIN(L + 1, 1) = WQTRAN(L + 1, 1) + 0.125f;
        adv::fct_diagnostics(WQTRAN, w);
      },
      &console);
  const std::vector<std::string> lines = testing::split_lines(console);
  const std::string head = "  FCT DIAGNOSTICS AT N =     7";
  ASSERT_EQ(std::count(lines.begin(), lines.end(), head), 2);
  const int L = at(3, 1);
  const std::string con = io::fstring("(A,E12.4,3X,A,E12.4,3X,A,3I10)",
                                      {"  CON = ", 0.5f, "CMAX = ", 0.25f, "I,J,K=", IL(L), JL(L), 1});
  EXPECT_EQ(con, "  CON =   0.5000E+00   CMAX =   0.2500E+00   I,J,K=         4         2         1");
  const std::string cmin =
      io::fstring("(A,E12.4,3X,A,E12.4,3X,A,3I10)", {"  CMIN = ", WQTRAN(L + 1, 1) + 0.125f, "CON = ",
                                                     WQTRAN(L + 1, 1), "I,J,K=", IL(L + 1), JL(L + 1), 1});
  EXPECT_NE(std::find(lines.begin(), lines.end(), con), lines.end()) << console;
  EXPECT_NE(std::find(lines.begin(), lines.end(), cmin), lines.end()) << console;
}

// On generalized vertical layers whose cells all use every layer the
// advection is the sigma advection to the bit (no diffusivity), and with
// the mixing the transport agrees to round-off (its coefficients take the
// grid's factors in their own order).
TEST(WqTransportGvc, AllActiveGridGivesTheSigmaTransport) {
  for (int fct : {0, 1, 2})
    for (bool mix : {false, true}) {
      SCOPED_TRACE(std::to_string(fct) + " " + std::to_string(mix));
      std::vector<float> state[2];
      for (int gvc = 0; gvc < 2; ++gvc) {
        ScratchDir dir("wq_gvc_all");
        tidal_basin(dir, 6, 5, 3);
        ADVOPT3(8) = fct;
        if (!mix) AB.fill(0.0f);
        ASSERT_EQ(testing::gvc_layers(dir, [](int, int) { return 3; }), 0);
        tidal_steps(6, 5, 12, gvc ? &CALWQCGVC : &CALWQC);
        state[gvc].assign(WQWC.data(), WQWC.data() + WQWC.size());
      }
      ASSERT_EQ(state[0].size(), state[1].size());
      for (std::size_t i = 0; i < state[0].size(); ++i) {
        if (!mix)
          ASSERT_EQ(state[0][i], state[1][i]) << i;
        else
          ASSERT_NEAR(state[0][i], state[1][i], 2e-6f * std::fabs(state[0][i])) << i;
      }
    }
}

// A closed basin over a sloping bed of generalized layers (two to four of
// four layers active) under a reversing gyre whose flows satisfy the
// continuity of the stretched layers: every variable keeps its mass
// sum C GVCSCL DZC HPWQ A over the active layers, and the limiter keeps a
// uniform variable uniform.
TEST(WqTransportGvc, ClosedBasinKeepsTheMassOfTheStretchedLayers) {
  constexpr int nx = 8, ny = 6;
  ScratchDir dir("wq_gvc_basin");
  testing::build_transport_basin(dir, nx, ny, 4);
  prepare_state(1, 2);
  ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return 2 + (i - 2) / 3; }), 0);
  IWQKIN = 3;
  for (int nw = 1; nw <= 21; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        WQWC(L, K, nw) = K < KGVCP(L) ? 0.0f : nw == 5 ? 3.0f : 1.0f + 0.1f * nw + std::sin(0.7f * L + nw) + 0.3f * K;
        if (K < KC) AB(L, K) = 2e-3f;
      }
  auto stretched_mass = [](int nw) {
    double m = 0.0;
    for (int L = 2; L <= LA; ++L)
      for (int K = KGVCP(L); K <= KC; ++K)
        m += double(WQWC(L, K, nw)) * GVCSCL(L) * DZC(K) * double(HPWQ(L)) * double(CELLAREA(L));
    return m;
  };
  for (int L = 2; L <= LA; ++L) HPWQ(L) = HP(L);
  std::vector<double> m0(22);
  for (int nw = 1; nw <= 21; ++nw) m0[nw] = stretched_mass(nw);
  for (int pass = 0; pass < 40; ++pass) {
    testing::gvc_gyre_flows(nx, ny, pass);
    take_driver_flows();
    CALWQCGVC();
    testing::next_pass();
  }
  for (int nw = 1; nw <= 21; ++nw) EXPECT_NEAR(stretched_mass(nw) / m0[nw], 1.0, 2e-6) << "variable " << nw;
  for (int L = 2; L <= LA; ++L)
    for (int K = KGVCP(L); K <= KC; ++K) ASSERT_NEAR(WQWC(L, K, 5), 3.0f, 3e-5f) << L << " " << K;
}

// Five equal layers; the cells of column 2 use the upper three (KGVCP = 3,
// GVCSCL = 5/3). With no flow the depth change alone moves an inactive
// layer (by HPWQ1/HPWQ); the mixing of those cells reaches neither layer
// below KGVCP nor through the bottom of KGVCP, and keeps the content of
// the stretched active column.
TEST(WqTransportGvc, InactiveLayersOnlyFollowTheDepthAndStayOutOfTheMixing) {
  ScratchDir dir("wq_gvc_short");
  testing::build_transport_basin(dir, 3, 2, 5);
  prepare_state(1, 2);
  ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return i == 3 ? 3 : 5; }), 0);
  const int short_cell = at(2, 1), full = at(1, 1);
  ASSERT_EQ(KGVCP(short_cell), 3);
  ASSERT_FLOAT_EQ(GVCSCL(short_cell), 5.0f / 3.0f);
  IWQKIN = 3;
  for (int L = 2; L <= LA; ++L) {
    HPWQ1(L) = 2.0f;
    HPWQ(L) = 2.5f;
    for (int K = 0; K <= KC; ++K) WWQ(L, K) = 0.0f;
    for (int K = 1; K < KC; ++K) AB(L, K) = 2e-3f;
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) UHDYWQ(L, K) = VHDXWQ(L, K) = UWQ(L, K) = VWQ(L, K) = 0.0f;
  for (int nw = 1; nw <= 21; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = float(nw) + 2.0f * float(K);
  const RArr3 before = WQWC;
  CALWQCGVC();
  auto content = [](const RArr3& c, int L, int nw) {
    double m = 0.0;
    for (int K = KGVCP(L); K <= KC; ++K) m += double(GVCSCL(L)) * DZC(K) * c(L, K, nw);
    return m;
  };
  for (int nw : {1, 6, 19}) {
    SCOPED_TRACE(nw);
    for (int K = 1; K < 3; ++K) EXPECT_FLOAT_EQ(WQWC(short_cell, K, nw), before(short_cell, K, nw) * 2.0f / 2.5f);
    // Both columns mixed: the surface-heavy profile flattens.
    for (int L : {short_cell, full})
      EXPECT_LT(WQWC(L, KC, nw) - WQWC(L, KGVCP(L), nw),
                0.9f * 0.8f * (before(L, KC, nw) - before(L, KGVCP(L), nw)));
    EXPECT_NEAR(content(WQWC, short_cell, nw), content(before, short_cell, nw) * 2.0 / 2.5,
                2e-6 * content(before, short_cell, nw));
  }
}

}  // namespace
}  // namespace tamo
