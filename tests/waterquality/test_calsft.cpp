// The behaving tracer's step on the transport tests' basin: settling keeps
// the water-column plus bed mass, first-order loss follows the decay over
// the advection interval, the flood/ebb side is found within a quarter turn
// of the flood direction, the ebb hold-back acts on the tracer alone, the
// migration is capped, and the daily window takes its bounds inside.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "transport/transport_fixture.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {
namespace sft {
int outside_window(float f, float beg, float end);
bool on_flood_side(float theta_r, float theta);
}  // namespace sft

namespace {

using testing::ScratchDir;

struct Values {
  float dec = -1.0f, snk = 0.0f, swm = 0.0f, dfl = 0.0f, deb = 0.0f, ebf = 1.0f, bed = 0.0f;
};

// A still basin of nx x ny cells and kc layers at depth h, the tracer on,
// upwind advection, the behaviour values v, no window and no direction test.
void still_basin(const ScratchDir& dir, int nx, int ny, int kc, const Values& v, float h = 2.0f) {
  testing::build_transport_basin(dir, nx, ny, kc, h);
  TRANSW(4) = 1;
  ADVOPT(4) = ADVOPT2(4) = ADVOPT3(4) = 0;
  SFL.ensure(LC, KC);
  SFL1.ensure(LC, KC);
  SFLBED.ensure(LC);
  FLDANG1.ensure(LC);
  FLDANG2.ensure(LC);
  SFBSERT.ensure(7);
  SFBPAR5 = SFBPAR6 = 0;
  const float vals[7] = {v.dec, v.snk, v.swm, v.dfl, v.deb, v.ebf, v.bed};
  for (int i = 1; i <= 7; ++i) SFBSERT(i) = vals[i - 1];
  testing::close_continuity(DT);
  for (int L = 1; L <= LC; ++L) {
    HPWQ(L) = HPWQ1(L) = h;
    SFLBED(L) = 0.0f;
    for (int K = 0; K <= KC; ++K) WWQ(L, K) = 0.0f;
    for (int K = 1; K <= KC; ++K) {
      UHDYWQ(L, K) = VHDXWQ(L, K) = UWQ(L, K) = VWQ(L, K) = 0.0f;
      SFL(L, K) = SFL1(L, K) = 1.0f + 0.5f * K + 0.1f * float(L % 3);
      if (K < KC) AB(L, K) = 1e-3f;
    }
  }
}

double water_mass() {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) m += double(SFL(L, K)) * HPWQ(L) * CELLAREA(L) * DZC(K);
  return m;
}
double bed_mass() {
  double m = 0.0;
  for (int L = 2; L <= LA; ++L) m += double(SFLBED(L)) * CELLAREA(L);
  return m;
}

// Water plus bed mass is kept on both migration paths; with the bed switch
// off the water column alone keeps it and the bed gets nothing.
TEST(BehavingTracer, SettlingKeepsWaterPlusBedMass) {
  ScratchDir dir("sft_settle");
  for (float swm : {0.0f, 1e-4f})
    for (float bed : {1.0f, 0.0f})
      for (int kc : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << swm << " " << bed << " " << kc);
        Values v;
        v.snk = 2e-4f;
        v.swm = swm;
        v.bed = bed;
        still_basin(dir, 3, 2, kc, v);
        const double m0 = water_mass();
        for (int n = 1; n <= 200; ++n) CALSFT(2);
        const double mw = water_mass(), mb = bed_mass();
        EXPECT_NEAR((mw + mb) / m0, 1.0, 2e-5);
        if (bed > 0.0f) {
          EXPECT_GT(mb, 0.1 * m0);
        } else {
          EXPECT_EQ(mb, 0.0);
        }
        for (int K = 1; K <= KC; ++K)
          for (int L = 2; L <= LA; ++L) ASSERT_GE(SFL(L, K), 0.0f);
        for (int K = 1; K <= KC; ++K)
          for (int L = 2; L <= LA; ++L) ASSERT_EQ(SFL1(L, K), SFL(L, K));
      }
}

// The loss divides by 1 + k dt per step, dt the advection's interval (DT
// on two-level runs, DT2 on three-level runs): after t the tracer is close
// to exp(-k t).
TEST(BehavingTracer, FirstOrderLossOverTheAdvectionInterval) {
  ScratchDir dir("sft_loss");
  for (int two_level : {1, 0}) {
    SCOPED_TRACE(two_level);
    Values v;
    v.dec = 1e-4f;
    still_basin(dir, 2, 2, 3, v);
    I2TLMODE = two_level;
    DT2 = 2.0f * DT;
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) SFL(L, K) = SFL1(L, K) = 5.0f;
    const int steps = 100;
    for (int n = 1; n <= steps; ++n) CALSFT(2);
    const double kdt = double(v.dec) * (two_level ? DT : DT2);
    const double exact = 5.0 * std::exp(-kdt * steps);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        EXPECT_NEAR(SFL(L, K), 5.0 * std::pow(1.0 + kdt, -steps), 1e-4);
        EXPECT_NEAR(SFL(L, K), exact, 5.0 * steps * kdt * kdt);
      }
    I2TLMODE = 1;
  }
}

TEST(BehavingTracer, FloodSideWithinAQuarterTurnOfTheFloodDirection) {
  const float deg = std::numbers::pi_v<float> / 180.0f;
  const struct {
    float ref, cur;
    bool flood;
  } cases[] = {
      {170, -170, true}, {-170, 170, true}, {0, 89, true}, {0, 91, false},
      {0, 180, false},   {90, -90, false},  {45, 30, true}, {0, -89.9f, true},
  };
  for (const auto& c : cases) EXPECT_EQ(sft::on_flood_side(c.ref * deg, c.cur * deg), c.flood) << c.ref << " " << c.cur;
}

TEST(BehavingTracer, DailyWindowBoundsInsideAndAcrossMidnight) {
  const struct {
    float f, beg, end;
    int out;
  } cases[] = {
      {0.25f, 0.25f, 0.75f, 0}, {0.75f, 0.25f, 0.75f, 0}, {0.2f, 0.25f, 0.75f, 1}, {0.8f, 0.25f, 0.75f, 1},
      {0.9f, 0.75f, 0.25f, 0},  {0.1f, 0.75f, 0.25f, 0},  {0.5f, 0.75f, 0.25f, 1}, {0.75f, 0.75f, 0.25f, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sft::outside_window(c.f, c.beg, c.end), c.out) << c.f << " " << c.beg;
}

// With no hold-back left on the ebb side, a bottom-layer ebb current does
// not carry the tracer's bottom layer; the driver's flows are untouched.
TEST(BehavingTracer, EbbHoldBackActsOnTheTracerAlone) {
  ScratchDir dir("sft_ebb");
  Values v;
  v.ebf = 0.0f;
  still_basin(dir, 4, 1, 2, v);
  SFBPAR6 = 1;
  for (int L = 1; L <= LC; ++L) FLDANG1(L) = FLDANG2(L) = 0.0f;  // flood runs east
  // Westward flow in every layer (ebb), a front in the tracer.
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, K) = L == 2 ? 0.0f : -5.0f;
      UWQ(L, K) = L == 2 ? 0.0f : -0.01f;
      SFL(L, K) = SFL1(L, K) = float(L);
    }
  UHDYWQ(LA + 1, 1) = UHDYWQ(LA + 1, 2) = 0.0f;
  UWQ(LA + 1, 1) = UWQ(LA + 1, 2) = 0.0f;
  for (int L = 2; L <= LA; ++L) AB(L, 1) = 0.0f;
  const RArr2 u = UHDYWQ, uw = UWQ, w = WWQ;
  CALSFT(2);
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      ASSERT_EQ(UHDYWQ(L, K), u(L, K));
      ASSERT_EQ(UWQ(L, K), uw(L, K));
    }
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) ASSERT_EQ(WWQ(L, K), w(L, K));
  // The bottom layer holds, the surface layer is carried (west cell gains).
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(SFL(L, 1), float(L)) << L;
  EXPECT_GT(SFL(2, 2), 2.0f);
}

// A fast sinking speed moves at most a quarter of an equal layer per step.
TEST(BehavingTracer, MigrationIsCappedAtAQuarterLayerPerStep) {
  ScratchDir dir("sft_cap");
  Values v;
  v.snk = 1.0f;
  v.swm = 1e-3f;
  still_basin(dir, 2, 1, 4, v);
  for (int K = 1; K < KC; ++K)
    for (int L = 2; L <= LA; ++L) AB(L, K) = 0.0f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) SFL(L, K) = SFL1(L, K) = K == KC ? 8.0f : 0.0f;
  CALSFT(2);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(SFL(L, KC), 6.0f, 1e-5f);
    EXPECT_NEAR(SFL(L, KC - 1), 2.0f, 1e-5f);
    EXPECT_EQ(SFL(L, 1), 0.0f);
  }
}

}  // namespace
}  // namespace tamo
