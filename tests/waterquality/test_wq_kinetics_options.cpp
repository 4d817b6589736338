// Kinetics options 0, 1 and 3 on the 3 x 3 two-layer test basin: options 1
// and 3 against the reference where their changes do not apply (bit for
// bit), the oxygen balance of the reduced kinetics, the switches, the
// refractory routing, the bed oxygen factors and the temperature record of
// option 1, and the ice cover and per-cell light of option 3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/series.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/kinetics_basin.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {
namespace {

using testing::kinetic_step;
using testing::read_kinetics_basin;
using testing::ScratchDir;
using testing::silence_processes;

// Slots of the state and of the oxygen-component sums.
constexpr int vBC = 1, vRPOC = 4, vDOC = 6, vRPON = 11, vDON = 13, vNH4 = 14, vSU = 16, vDO = 19;
constexpr int kDoBed = 21, kDoDoc = 23, kDoAll = 32;

// What a kinetics call leaves behind.
struct Outcome {
  RArr3 wc, wco, comp;
  RArr2 chl, po4d, sad, tamp;
};

// The state a sequence of calls starts from, restored before each run.
struct Start {
  RArr3 wc;
  RArr2 chl, po4d, sad, tamp;
  Start() : wc(WQWC), chl(CHLWQ), po4d(PO4DWQ), sad(SADWQ), tamp(TAMPWQ) {}
  Outcome run(void (*kinetics)(), int calls) const {
    WQWC = wc, CHLWQ = chl, PO4DWQ = po4d, SADWQ = sad, TAMPWQ = tamp;
    DOCOMPSUM.fill(0.0f);
    for (int c = 0; c < calls; ++c) kinetic_step(kinetics);
    return {WQWC, WQWCO, DOCOMPSUM, CHLWQ, PO4DWQ, SADWQ, TAMPWQ};
  }
};

// Values of a and b that differ in any bit, over the water cells.
template <class A>
int differences(const A& a, const A& b, int n3) {
  int bad = 0;
  for (int q = 1; q <= n3; ++q)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        float x, y;
        if constexpr (std::is_same_v<A, RArr3>) {
          x = a(L, K, q), y = b(L, K, q);
        } else {
          x = a(L, K), y = b(L, K);
        }
        bad += std::memcmp(&x, &y, sizeof x) != 0;
      }
  return bad;
}

void expect_same(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(differences(a.wc, b.wc, 22), 0);
  EXPECT_EQ(differences(a.wco, b.wco, 22), 0);
  EXPECT_EQ(differences(a.comp, b.comp, 33), 0);
  for (const auto& [x, y] : {std::pair{&a.chl, &b.chl}, {&a.po4d, &b.po4d}, {&a.sad, &b.sad}, {&a.tamp, &b.tamp}})
    EXPECT_EQ(differences(*x, *y, 1), 0);
}

// A state with every process running and cells that differ; the bed water
// at 20 degC, one block over all water cells.
void stir() {
  for (int L = 2; L <= LA; ++L) {
    TEM(L, 2) = 12.0f + float(L);
    SAL(L, 2) = 0.5f * float(L);
    U(L, 2) = 0.05f * float(L % 3);
    V(L, 2) = -0.02f * float(L);
    WINDSPD(L) = 0.5f * float(L);
  }
  NDMWQ = 1;
  LDMWQ = LDW = LA - 1;
  DOCOMPSUM.ensure(LC, KC, 33);
}

// Options 1 and 3 are the reference wherever their changes do not apply.
TEST(WqKineticsOptions, OptionsOneAndThreeEqualTheReferenceWhereTheirChangesDoNotApply) {
  ScratchDir dir("wqopt_equal");
  read_kinetics_basin(dir);
  stir();
  // Option 1's conditions: every switch 1, no refractory hydrolysis.
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  KRC = KRCALG = KRP = KRPALG = KRN = KRNALG = 0.0f;
  const struct {
    const char* what;
    void (*kinetics)();
    std::function<void()> set;
  } cases[] = {
      {"option 1", &WQSKE1, [] {}},
      {"option 3, bed coefficient at most 1, ice cover not modelled",
       &WQSKE3,
       [] {
         KTBFLX = 0.97f;
         ICEOPT = 0;
         ICECOVF.ensure(LC);
         ICECOVF.fill(1.0f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    const Start start;
    const Outcome reference = start.run(&WQSKE2, 4);
    expect_same(start.run(c.kinetics, 4), reference);
  }
}

// A closed cell: the oxygen that DOC decay and nitrification take is what
// they remove at the stoichiometric ratios; nothing else changes.
TEST(WqKineticsOptions, ReducedKineticsChargeDecayAndNitrificationToOxygen) {
  ScratchDir dir("wqopt_reduced");
  read_kinetics_basin(dir);
  silence_processes();
  // Zone 2 (the bed layer) with a far faster base decay: option 0 takes
  // the rate of zone 1 in every cell.
  KDC(1) = 0.2f;
  KDC(2) = 5.0f;
  TTMINL.fill(1.0f);
  TTNITR.fill(0.1f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, vDOC) = 5.0f;
      WQWC(L, K, vNH4) = 1.0f;
      WQWC(L, K, vDO) = 8.0f;
    }
  const RArr3 start = WQWC;
  const float tsum = TSUMCOMP;
  const int nsum = NSUMCOMP;
  kinetic_step(&WQSKE0);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      SCOPED_TRACE(L * 10 + K);
      const float doc = start(L, K, vDOC) - WQWC(L, K, vDOC), nh4 = start(L, K, vNH4) - WQWC(L, K, vNH4);
      EXPECT_GT(doc, 0.0f);
      EXPECT_GT(nh4, 0.0f);
      EXPECT_NEAR(start(L, K, vDO) - WQWC(L, K, vDO), WQO2C * doc + WQO2NIT * nh4, 2.0e-6f);
      EXPECT_FLOAT_EQ(WQWC(L, K, vDOC), WQWC(L, 3 - K, vDOC));
      for (int nw : {vBC, vRPOC, vDON, vSU}) {
        EXPECT_EQ(WQWC(L, K, nw), start(L, K, nw));
        EXPECT_EQ(WQWCO(L, K, nw), start(L, K, nw));
      }
    }
  EXPECT_EQ(NSUMCOMP, nsum + 1);
  EXPECT_GE(TSUMCOMP, tsum);
}

// A single layer is both the surface and the bed layer: reaeration and the
// bed oxygen flux both enter.
TEST(WqKineticsOptions, ReducedKineticsOnOneLayerTakeSurfaceAndBedTerms) {
  ScratchDir dir("wqopt_reduced_one");
  read_kinetics_basin(dir);
  silence_processes();
  KC = 1;
  DZC(1) = 1.0f;
  ZTOPFR(1) = 0.0f;
  REAC.fill(1.0f);
  WQKRO.fill(2.0f);
  WQTDKR.fill(1.0f);
  IWQKA.fill(0);
  BFO2.fill(-3.0f);
  for (int L = 2; L <= LA; ++L) WQWC(L, 1, vDO) = 4.0f;
  kinetic_step(&WQSKE0);
  const float h = DTWQO2, dt = DTWQ, sat = dosat(20.0f, 0.0f);
  for (int L = 2; L <= LA; ++L) {
    const float r = 1.0f / HP(L), reak = 2.0f * r;
    const float expect = (4.0f + dt * (reak * sat + r * -3.0f) - h * reak * 4.0f) / (1.0f + h * reak);
    EXPECT_NEAR(WQWC(L, 1, vDO), expect, 2.0e-6f * expect) << L;
  }
}

// Option 1's switches: a held variable keeps its transported value, its
// sum twice that; an active variable whose process is off stays as it
// entered.
TEST(WqKineticsOptions, OptionOneHoldsSwitchedOffVariablesAndLeavesSilicaWithoutItsModel) {
  ScratchDir dir("wqopt_switches");
  read_kinetics_basin(dir);
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  IWQACT(vBC) = 0;
  IWQACT(vDON) = 2;
  IWQSI = 0;
  const RArr3 start = WQWC;
  kinetic_step(&WQSKE1);
  int moved = 0;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      for (int nw : {vBC, vDON}) {
        EXPECT_EQ(WQWC(L, K, nw), start(L, K, nw));
        EXPECT_EQ(WQWCO(L, K, nw), 2.0f * start(L, K, nw));
      }
      EXPECT_EQ(WQWC(L, K, vSU), start(L, K, vSU));
      EXPECT_EQ(WQWCO(L, K, vSU), start(L, K, vSU));
      moved += WQWC(L, K, vNH4) != start(L, K, vNH4);
    }
  EXPECT_GT(moved, 0);
}

// Refractory hydrolysis goes to the end products: the nitrogen RPON loses
// is NH4's gain with DON unchanged, and the carbon RPOC loses is charged
// to oxygen (and to the DOC-decay component of the budget).
TEST(WqKineticsOptions, OptionOneHydrolysesRefractoryPoolsToTheEndProducts) {
  ScratchDir dir("wqopt_refractory");
  read_kinetics_basin(dir);
  silence_processes();
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  KRN = 0.3f;
  KRC = 0.2f;
  TTHYDR.fill(1.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      for (int nw = 1; nw <= 3; ++nw) WQWC(L, K, nw) = 0.0f;
      WQWC(L, K, vRPOC) = 2.0f;
      WQWC(L, K, vRPON) = 0.4f;
      WQWC(L, K, vDO) = 8.0f;
    }
  const RArr3 start = WQWC;
  DOCOMPSUM.fill(0.0f);
  kinetic_step(&WQSKE1);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      SCOPED_TRACE(L * 10 + K);
      const float rpon = start(L, K, vRPON) - WQWC(L, K, vRPON), rpoc = start(L, K, vRPOC) - WQWC(L, K, vRPOC);
      EXPECT_GT(rpon, 0.0f);
      EXPECT_NEAR(WQWC(L, K, vNH4) - start(L, K, vNH4), rpon, 1.0e-6f);
      EXPECT_EQ(WQWC(L, K, vDON), start(L, K, vDON));
      EXPECT_EQ(WQWC(L, K, vDOC), start(L, K, vDOC));
      EXPECT_NEAR(start(L, K, vDO) - WQWC(L, K, vDO), WQO2C * rpoc, 4.0e-6f);
      const float dz = HP(L) * DZC(K);
      EXPECT_NEAR(DOCOMPSUM(L, K, kDoDoc), -WQO2C * rpoc * dz, 4.0e-6f * dz);
    }
}

// The bed oxygen flux with the temperature factor of the option, into the
// bed layer and its budget: option 1 at 1.065^(T - 20), option 3 at
// THSOD^(T - 20) for a coefficient above 1.
TEST(WqKineticsOptions, BedOxygenFluxTakesTheTemperatureFactorOfTheOption) {
  ScratchDir dir("wqopt_bedflux");
  read_kinetics_basin(dir);
  silence_processes();
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  BFO2.fill(-2.0f);
  KTBFLX = 1.1f;
  const struct {
    void (*kinetics)();
    float tem, factor;
  } cases[] = {{&WQSKE1, 20.0f, 1.0f},   {&WQSKE1, 30.0f, 1.8771f},           {&WQSKE1, 10.0f, 0.5327f},
               {&WQSKE3, 20.0f, 1.0f},   {&WQSKE3, 10.0f, std::pow(1.1f, -10.0f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tem);
    TEM.fill(c.tem);
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) WQWC(L, K, vDO) = 8.0f;
    DOCOMPSUM.fill(0.0f);
    kinetic_step(c.kinetics);
    for (int L = 2; L <= LA; ++L) {
      const float r = 1.0f / (HP(L) * DZC(1)), flux = DTWQ * c.factor * -2.0f;
      EXPECT_NEAR(WQWC(L, 1, vDO) - 8.0f, r * flux, 3.0e-4f * std::fabs(r * flux));
      EXPECT_NEAR(DOCOMPSUM(L, 1, kDoBed), flux, 3.0e-4f * std::fabs(flux));
      EXPECT_NEAR(DOCOMPSUM(L, 1, kDoAll), flux, 3.0e-4f * std::fabs(flux));
      EXPECT_EQ(WQWC(L, 2, vDO), 8.0f);
    }
  }
}

// The bed takes no more oxygen than the bottom layer holds: a demand of
// 0.2 g/m2/day (the diagenesis asks it of anoxic water, seeing at least
// 3 g/m3) takes all of it from a layer that holds less and nothing from one
// without oxygen, and the oxygen book closes: the layer's loss is the bed
// component and the sum of all components, to 1e-5 g/m2.
TEST(WqKineticsOptions, BedTakesNoMoreOxygenThanTheBottomLayerHolds) {
  ScratchDir dir("wqopt_anoxic");
  read_kinetics_basin(dir);
  silence_processes();
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  TEM.fill(20.0f);
  const float demand = 0.2f;
  BFO2.fill(-demand);
  for (void (*kinetics)() : {&WQSKE2, &WQSKE0})
    for (float start : {0.0f, 1.0e-5f, 8.0f}) {
      SCOPED_TRACE(std::to_string(start) + (kinetics == &WQSKE0 ? " reduced" : ""));
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) WQWC(L, K, vDO) = start;
      DOCOMPSUM.fill(0.0f);
      kinetic_step(kinetics);
      for (int L = 2; L <= LA; ++L) {
        const float dz = HP(L) * DZC(1);
        const double lost = (double(start) - WQWC(L, 1, vDO)) * dz;
        EXPECT_GE(WQWC(L, 1, vDO), 0.0f);
        EXPECT_NEAR(lost, std::min(double(DTWQ) * demand, double(start) * dz), 1e-5);
        if (kinetics == &WQSKE2) {
          EXPECT_NEAR(DOCOMPSUM(L, 1, kDoBed), -lost, 1e-5);
          EXPECT_NEAR(DOCOMPSUM(L, 1, kDoAll), -lost, 1e-5);
        }
      }
    }
}

// Reaeration option 5 (options 0 and 1 share the rate): 3.7 times the
// surface speed of the larger signed face velocities, with the wind term,
// whatever KRO.
TEST(WqKineticsOptions, ReaerationOptionFiveFollowsTheSurfaceSpeed) {
  ScratchDir dir("wqopt_ka5");
  read_kinetics_basin(dir);
  silence_processes();
  for (int nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  REAC.fill(1.0f);
  WQKRO.fill(100.0f);
  WQTDKR.fill(1.0f);
  IWQKA.fill(5);
  WINDSPD.fill(6.0f);
  const float w = 6.0f, wt = 0.728f * std::sqrt(w) - 0.317f * w + 0.0372f * w * w;
  const int L = 3;
  const float r = 1.0f / (HP(L) * DZC(KC));
  for (const float speed : {0.0f, 0.5f}) {
    SCOPED_TRACE(speed);
    for (int LL = 2; LL <= LA; ++LL) {
      U(LL, KC) = 0.6f * speed;
      V(LL, KC) = -0.8f * speed;  // the larger signed value of the two faces
    }
    V(LNCELL(L), KC) = 0.8f * speed;
    kinetic_step(&WQSKE1);
    EXPECT_NEAR(WQREAK(L), (3.7f * speed + wt) * r, 1e-5f * (3.7f * speed + wt) * r);
  }
}

// Option 1's temperature record gives TWQ and TEM, and the time of the
// step count also under dynamic stepping.
TEST(WqKineticsOptions, OptionOneRecordsBothTemperaturesAtTheStepCountTime) {
  ScratchDir dir("wqopt_record");
  read_kinetics_basin(dir);
  TEM(2, 2) = -30.2f;
  IDTDYN = 1;
  TIMESEC = 5.0 * 86400.0;
  N = 0;
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { kinetic_step(&WQSKE1); }, &console), 0);
  EXPECT_EQ(dir.read("ERROR.LOG"),
            "\nERROR!! INVALID WATER TEMPERATURE, SUB WQSKE\n"
            "TIME, L, I, J, K, TWQ(L),TEM(L,K) =    0.00000   2   2   2   2  -30.2000  -30.2000\n");
  EXPECT_NE(console.find(" I,J,K,TEM =     2    2    2  -0.3020E+02"), std::string::npos) << console;
  IDTDYN = 0;
}

// Option 3 under ice: a covered cell gets no reaeration, an open one the
// reference's; without the ice option the cover plays no part.
TEST(WqKineticsOptions, OptionThreeReaeratesOnlyOpenWater) {
  ScratchDir dir("wqopt_ice");
  read_kinetics_basin(dir);
  silence_processes();
  REAC.fill(1.0f);
  WQKRO.fill(2.0f);
  WQTDKR.fill(1.0f);
  IWQKA.fill(1);
  WINDSPD.fill(5.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) WQWC(L, K, vDO) = 4.0f;
  ICECOVF.ensure(LC);
  ICECOVF.fill(0.0f);
  ICECOVF(3) = 1.0f;
  ICECOVF(4) = 0.25f;
  const Start start;
  const Outcome reference = start.run(&WQSKE2, 1);
  ICEOPT = 0;
  expect_same(start.run(&WQSKE3, 1), reference);
  ICEOPT = 1;
  const Outcome iced = start.run(&WQSKE3, 1);
  ICEOPT = 0;
  EXPECT_EQ(iced.wc(3, KC, vDO), 4.0f);
  EXPECT_EQ(WQREAK(3), 0.0f);
  EXPECT_EQ(iced.comp(3, KC, 22), 0.0f);  // "DO_REAERATION"
  const float gain = reference.wc(4, KC, vDO) - 4.0f;
  EXPECT_GT(gain, 0.0f);
  EXPECT_NEAR(iced.wc(4, KC, vDO) - 4.0f, 0.75f * gain, 0.01f * gain);
  for (int L : {2, 5, 6})
    EXPECT_EQ(iced.wc(L, KC, vDO), reference.wc(L, KC, vDO)) << L;
}

// Option 3 under per-cell light: cells with different light grow
// differently, and a dark cell stays dark beside lit ones while the domain
// light is zero.
TEST(WqKineticsOptions, OptionThreeGrowsAlgaeUnderEachCellsOwnLight) {
  ScratchDir dir("wqopt_light");
  read_kinetics_basin(dir);
  silence_processes();
  PMC.fill(2.0f);
  IWQSUN = 2;
  WQIO = 0.0f;
  for (float& d : WQIOD) d = 0.0f;
  WQDAYFR = 1.0f;
  for (RArr1* a : {&WQIOL, &WQIOL1, &WQIOL2}) {
    a->ensure(LC);
    a->fill(300.0f);
  }
  WQIOL(3) = WQIOL1(3) = WQIOL2(3) = 80.0f;
  WQIOL(4) = 0.0005f;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, vBC) = 1.0f;
      WQWC(L, K, vNH4) = 1.0f;
      PO4DWQ(L, K) = 1.0f;
    }
  kinetic_step(&WQSKE3);
  IWQSUN = 0;
  for (int K = 1; K <= KC; ++K) {
    SCOPED_TRACE(K);
    EXPECT_GT(WQPC(2, K), 0.0f);
    EXPECT_GT(WQPC(3, K), 0.0f);
    EXPECT_NE(WQPC(2, K), WQPC(3, K));
    EXPECT_EQ(WQPC(4, K), 0.0f);
  }
}

// The generalized-grid fields of the basin: kb active layers in cell Lg
// (stretched to fill the depth), all layers elsewhere.
void generalized_grid(int Lg, int kb) {
  KGVCP.ensure(LC);
  GVCSCL.ensure(LC);
  KGVCP.fill(1);
  GVCSCL.fill(1.0f);
  KGVCP(Lg) = kb;
  float active = 0.0f;
  for (int K = kb; K <= KC; ++K) active += DZC(K);
  GVCSCL(Lg) = 1.0f / active;
}

// Option 3 on a generalized grid whose cells all use every layer is the
// reference, under per-cell light too (it takes the domain light).
TEST(WqKineticsOptions, OptionThreeOnAFullyActiveGeneralizedGridIsTheReference) {
  ScratchDir dir("wqopt_gvc_equal");
  read_kinetics_basin(dir);
  stir();
  generalized_grid(2, 1);
  IGVC = 1;
  ICEOPT = 0;
  for (const int sun : {0, 2}) {
    SCOPED_TRACE(sun);
    IWQSUN = sun;
    for (RArr1* a : {&WQIOL, &WQIOL1, &WQIOL2}) {
      a->ensure(LC);
      a->fill(123.0f);
    }
    const Start start;
    const Outcome reference = start.run(&WQSKE2, 3);
    expect_same(start.run(&WQSKE3GVC, 3), reference);
  }
  IWQSUN = 0;
  IGVC = 0;
}

// A cell whose surface layer is its only active one, twice as thick: the
// bed fluxes enter it times 1/HP beside the surface terms, the layer below
// holds zeros after the call, and its settling into the bed reads it.
TEST(WqKineticsOptions, OptionThreeOnGeneralizedLayersPutsTheBedTermsInTheBottomActiveLayer) {
  ScratchDir dir("wqopt_gvc_bed");
  read_kinetics_basin(dir);
  silence_processes();
  const int Lg = 5;
  generalized_grid(Lg, 2);
  ASSERT_FLOAT_EQ(GVCSCL(Lg), 2.0f);
  IGVC = 1;
  IWQBEN = 1;
  FNH4.fill(0.5f);
  BFO2.fill(-2.0f);
  WSRP.fill(0.4f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, vNH4) = 1.0f;
      WQWC(L, K, vDO) = 8.0f;
      WQWC(L, K, vRPOC) = 3.0f;
    }
  DOCOMPSUM.fill(0.0f);
  kinetic_step(&WQSKE3GVC);
  IGVC = 0;
  const float dt = DTWQ;
  for (int L = 2; L <= LA; ++L) {
    SCOPED_TRACE(L);
    const int kb = L == Lg ? 2 : 1;
    const float r = 1.0f / (GVCSCL(L) * DZC(kb) * HP(L));
    EXPECT_NEAR(WQWC(L, kb, vNH4) - 1.0f, dt * r * 0.5f, 1e-5f);
    EXPECT_NEAR(WQWC(L, kb, vDO) - 8.0f, dt * r * -2.0f, 1e-5f);
    EXPECT_NEAR(DOCOMPSUM(L, kb, kDoBed), dt * -2.0f, 1e-6f);
    EXPECT_NEAR(DOCOMPSUM(L, kb, 33), GVCSCL(L) * DZC(kb) * HP(L), 1e-6f);  // the thickness sum
    EXPECT_NEAR(DEPRPC(L), WSRP(IWQZMAP(L, 1)) * WQWC(L, kb, vRPOC), 1e-6f);
    if (L == Lg) {
      EXPECT_FLOAT_EQ(r, 1.0f / HP(L));
      for (int nw = 1; nw <= NWQV; ++nw) {
        EXPECT_EQ(WQWC(L, 1, nw), 0.0f) << nw;
        EXPECT_EQ(WQWCO(L, 1, nw), 0.0f) << nw;
      }
      EXPECT_EQ(DOCOMPSUM(L, 1, kDoBed), 0.0f);
    } else {
      EXPECT_EQ(WQWC(L, 2, vNH4), 1.0f);
    }
  }
}

// Macroalgae on generalized layers live in each cell's bottom active
// layer, where their nutrients and the bed flux are: they respire there,
// and the layer below, inactive, keeps its macroalgae untouched.
TEST(WqKineticsOptions, OptionThreeOnGeneralizedLayersKeepsMacroalgaeInTheBottomActiveLayer) {
  ScratchDir dir("wqopt_gvc_macro");
  read_kinetics_basin(dir);
  silence_processes();
  const int Lg = 4;
  generalized_grid(Lg, 2);
  IGVC = 1;
  IWQMALG = 1;
  BMRM.fill(0.5f);
  TTMETM.fill(1.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, 22) = 2.0f;
      WQWC(L, K, vDO) = 8.0f;
    }
  kinetic_step(&WQSKE3GVC);
  IGVC = 0;
  for (int L = 2; L <= LA; ++L) {
    SCOPED_TRACE(L);
    const int kb = L == Lg ? 2 : 1;
    EXPECT_LT(WQWC(L, kb, 22), 2.0f);
    EXPECT_EQ(WQWC(L, 3 - kb, 22), 2.0f);
  }
  EXPECT_EQ(WQWC(Lg, 1, vDO), 0.0f);
}

}  // namespace
}  // namespace tamo
