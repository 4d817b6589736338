// The three-level sigma driver with doubles for its members: the leapfrog
// and correction passes of each step, what the correction pass skips, the
// level shifts, the water-quality transports of the even steps, the book
// stages and the outputs, on a small basin at rest; and the controls that
// stop a three-level run before its first pass, through the executable.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drivers/driver_fixture.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "drivers/pass_pieces.hpp"
#include "analysis/analysis.hpp"
#include "analysis/balance_fixture.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "support/basin_deck.hpp"

namespace tamo {
namespace {

using testing::member_calls;
using testing::MemberCall;
using testing::ScratchDir;
using testing::steps_of;

const std::vector<std::string> kBasin = {"...", "...", "..."};

struct ThreeLevelDriver : ::testing::Test {
  void TearDown() override { reset_members(); }
};

// A three-level run of the basin at rest (or of another basin) with every
// member a double.
void set_three_level(int kc, int nsteps, const std::vector<std::string>& basin = kBasin) {
  // Three levels before the fields are sized: the leapfrog's older
  // turbulence level exists only then.
  I2TLMODE = 0;
  testing::set_basin_at_rest(basin, kc, nsteps, 4);
  I2TLMODE = 0;
  NCORPER = 0;
  NCORCNT = 1;
  IBUDGET = 0;
}

std::vector<const MemberCall*> calls_named(const std::string& name, int n) {
  std::vector<const MemberCall*> out;
  for (const MemberCall& c : member_calls())
    if (c.name == name && c.n == n) out.push_back(&c);
  return out;
}

// For NCORPER 0, 1 and 3 over steps 1..9: the passes of each step with the
// time level and weights each member sees, the members the correction pass
// skips, the books, the correction counter at the outputs, the dispersion
// analysis on corrected steps only and the water quality on even steps.
TEST_F(ThreeLevelDriver, EveryNcorperthStepAddsACorrectionPass) {
  for (int ncorper : {0, 1, 3}) {
    SCOPED_TRACE("NCORPER " + std::to_string(ncorper));
    ScratchDir dir("hdmt_schedule");
    set_three_level(2, 9);
    NCORPER = ncorper;
    IHDIFF = 1;
    IBALSW = 1;
    IBUDGET = 1;
    ITSOUT = 1;
    NTSOUTP = 1;
    NTSOUTC = 1;
    IDISP = 2;
    NDISPBEG = 1;
    TRANSW(8) = 1;
    ICONCSW = 1;
    ASSERT_EQ(testing::run_driver(dir, nullptr, HDMT), 0);
    for (int n = 1; n <= 9; ++n) {
      SCOPED_TRACE("N = " + std::to_string(n));
      const bool corrected = ncorper > 0 && n % ncorper == 0;
      const auto solves = calls_named("CALPUV", n);
      ASSERT_EQ(solves.size(), corrected ? 2u : 1u);
      EXPECT_EQ(solves[0]->arg, 3);
      EXPECT_EQ(solves[0]->wtl1, 1.0f);
      EXPECT_EQ(solves[0]->wtl2, 0.0f);
      if (corrected) {
        EXPECT_EQ(solves[1]->arg, 2);
        EXPECT_EQ(solves[1]->wtl1, 0.5f);
        EXPECT_EQ(solves[1]->wtl2, 0.5f);
      }
      for (const char* m : {"CALEXP", "CALQSRC", "CALUVW", "CALCONC", "CALTAUB", "CALQQ1", "CALAVB"})
        EXPECT_EQ(calls_named(m, n).size(), solves.size()) << m;
      // Leapfrog only: the wind after the solve, the horizontal viscosity.
      EXPECT_EQ(calls_named("CALTSWIND", n).size(), 1u);
      EXPECT_EQ(calls_named("CALHDIFF", n).size(), 1u);
      // The books open in every step, accumulate once per step and close.
      EXPECT_EQ(calls_named("CALBAL1", n).size(), 1u);
      EXPECT_EQ(calls_named("CALBAL4", n).size(), 1u);
      EXPECT_EQ(calls_named("BUDGET1", n).size(), 1u);
      EXPECT_EQ(calls_named(n % 2 == 0 ? "CBALEV4" : "CBALOD4", n).size(), 1u);
      EXPECT_EQ(calls_named(n % 2 == 0 ? "CBALOD4" : "CBALEV4", n).size(), 0u);
      // The accumulation of a corrected step comes after its correction pass.
      if (corrected) {
        EXPECT_EQ(calls_named("CALBAL4", n)[0]->ncorcnt, 0);
      }
      // The outputs see the leapfrog state restored.
      const auto ts = calls_named("TSOUT", n);
      ASSERT_EQ(ts.size(), 1u);
      EXPECT_EQ(ts[0]->wtl1, 1.0f);
      EXPECT_EQ(ts[0]->ncorcnt, corrected ? 1 : ncorper == 0 ? n + 1 : n % ncorper + 1);
      EXPECT_EQ(calls_named("DISTENSVD", n).size(), corrected ? 1u : 0u);
      EXPECT_EQ(calls_named("WQ3D", n).size(), n % 2 == 0 ? 1u : 0u);
      EXPECT_EQ(calls_named("CALBAL5", n).size(), 1u);
      EXPECT_EQ(calls_named("BUDGET5", n).size(), 1u);
    }
  }
}

// The real books under the driver, with a source of 1 m3/s that the
// transport double books as the transport step would: whichever steps are
// corrected, every period opens, so each block books the source of its own
// steps only. The parity books weigh each of their steps by 2 DT; the main
// book books the source over the chain of levels that its last level
// descends from: 2 DT a period, but 3 DT in the period of steps 5 and 6
// with a correction every third step, whose corrected step 6 rebuilds its
// level from level 5, which the leapfrog built from level 3, the previous
// level at the period's opening.
TEST_F(ThreeLevelDriver, EveryBookPeriodOpensWhateverTheCorrectionPeriod) {
  for (int ncorper : {1, 3}) {
    SCOPED_TRACE("NCORPER " + std::to_string(ncorper));
    ScratchDir dir("hdmt_books");
    set_three_level(1, 8);
    NCORPER = ncorper;
    IBALSW = 1;
    NLOGPER = 2;
    NBALCNT = NBALEVC = NBALODC = 1;
    IBAL1ST = IBALEV1ST = IBALOD1ST = 1;
    ICONCSW = 1;
    for (RArr1* a : {&CELLAREA, &P, &P1}) a->fill(a == &CELLAREA ? 1.0f : 0.0f);
    DriverMembers& m = members();
    m.CALQSRC = [](int) {
      QSUME.fill(0.0f);
      QSUME(2) = 1.0f;
    };
    m.CALCONC = [](int istl, int) {
      if (istl == 2) return;
      CALBAL2();
      CALBAL3();
      N % 2 == 0 ? (CBALEV2(), CBALEV3()) : (CBALOD2(), CBALOD3());
    };
    m.CALBAL1 = CALBAL1, m.CALBAL4 = CALBAL4, m.CALBAL5 = CALBAL5;
    m.CBALEV1 = CBALEV1, m.CBALEV4 = CBALEV4, m.CBALEV5 = CBALEV5;
    m.CBALOD1 = CBALOD1, m.CBALOD4 = CBALOD4, m.CBALOD5 = CBALOD5;
    ASSERT_EQ(testing::run_driver(dir, nullptr, HDMT), 0);
    for (const char* name : {"BAL.OUT", "BALE.OUT", "BALO.OUT"}) {
      SCOPED_TRACE(name);
      const auto f = dir.lines(name);
      const auto blocks = balance_test::block_starts(f);
      ASSERT_EQ(blocks.size(), 4u);
      const bool main = std::string(name) == "BAL.OUT";
      for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_FLOAT_EQ(balance_test::block_value(f, blocks[i], " VOLUME OUT", 0),
                        (main && ncorper == 3 && i == 2 ? -3.0f : -2.0f) * DT)
            << "block " << i + 1;
    }
  }
}

// Levels stamped 1 (two back), 2 (one back) and 3 (new): one corrected step
// shifts the layer fields of the water cells once, and the bed and surface
// turbulence levels only at interfaces 0 and KC, by the rule of the
// momentum option; also on a grid wide enough for the threaded sweeps, on
// four threads, where the bed interface of W is put back as one long run.
TEST_F(ThreeLevelDriver, LeapfrogPassesShiftTheLevelsAndTheCorrectionPassNothing) {
  const std::vector<std::string> wide(70, std::string(70, '.'));
  struct Case {
    const std::vector<std::string>* basin;
    int threads, imomopt;
  };
  for (const Case& c : {Case{&kBasin, 1, 0}, Case{&kBasin, 1, 2}, Case{&wide, 4, 0}}) {
    const int imomopt = c.imomopt;
    SCOPED_TRACE("IMOMOPT " + std::to_string(imomopt) + ", " + std::to_string(c.threads) + " threads");
    ScratchDir dir("hdmt_shift");
    set_three_level(3, 1, *c.basin);
    NCORPER = 1;
    IMOMOPT = imomopt;
    IWAVEOPT = -1;  // the boundary values stay as stamped
    for (RArr2* f : {&U2, &V2, &W2, &UHDY2, &VHDX2}) f->fill(1.0f);
    for (RArr2* f : {&U1, &V1, &W1, &UHDY1, &VHDX1}) f->fill(2.0f);
    for (RArr2* f : {&U, &V, &W, &UHDY, &VHDX}) f->fill(3.0f);
    QQ2.fill(7.0f);
    QQ1.fill(4.0f);
    QQ.fill(5.0f);
    const int before = omp_get_max_threads();
    omp_set_num_threads(c.threads);
    const int rc = testing::run_driver(dir, nullptr, HDMT);
    omp_set_num_threads(before);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(calls_named("CALPUV", 1).size(), 2u);
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) {
        EXPECT_EQ(U2(L, K), 2.0f);
        EXPECT_EQ(U1(L, K), 3.0f);
        EXPECT_EQ(UHDY2(L, K), 2.0f);
        EXPECT_EQ(W1(L, K), 3.0f);
        EXPECT_EQ(VHDX1(L, K), 3.0f);
      }
    // The levels change places in the water cells alone: the dummy cells
    // and the bed interface of W keep each field's own stamp.
    const RArr2* levels[][3] = {{&U2, &U1, &U}, {&V2, &V1, &V}, {&W2, &W1, &W},
                                {&UHDY2, &UHDY1, &UHDY}, {&VHDX2, &VHDX1, &VHDX}};
    for (const auto& f : levels)
      for (int lv = 0; lv < 3; ++lv) {
        const RArr2& a = *f[lv];
        const float stamp = 1.0f + static_cast<float>(lv);
        for (int K = a.lbound(2); K <= KC; ++K) {
          EXPECT_EQ(a(1, K), stamp);
          EXPECT_EQ(a(LC, K), stamp);
        }
        if (a.lbound(2) == 0) {
          for (int L = 2; L <= LA; ++L) EXPECT_EQ(a(L, 0), stamp);
        }
      }
    for (int L = 2; L <= LA; ++L) {
      for (int K : {0, KC}) {
        EXPECT_EQ(QQ2(L, K), imomopt == 2 ? 9.0f : 8.0f);
        EXPECT_EQ(QQ1(L, K), 5.0f);
      }
      EXPECT_EQ(QQ2(L, 1), 7.0f);
      EXPECT_EQ(QQ1(L, 1), 4.0f);
    }
  }
}

// The water-quality transports on prepared flows: two layers, a volume
// source in one cell and flows that diverge; the vertical transport closes
// the continuity of each column at the surface, the interior depth follows
// the depth-integrated continuity over 2 DT, and an open-boundary cell keeps
// the mean depth.
TEST_F(ThreeLevelDriver, WaterQualityTransportsCloseTheContinuityOfEachColumn) {
  set_three_level(2, 1);
  DT = 10.0f;
  DT2 = 20.0f;
  for (RArr2* f : {&UHDY1, &UHDY2, &VHDX1, &VHDX2}) f->fill(0.0f);
  for (int L = 2; L <= LA; ++L) {
    HP(L) = 2.0f, H1P(L) = 2.2f, H2P(L) = 1.8f;
    HPWQ1(L) = 2.1f;
    for (int K = 1; K <= KC; ++K) {
      UHDY1(L, K) = 0.3f * L + K, UHDY2(L, K) = 0.1f * L * K;
      VHDX1(L, K) = 0.2f * L - K, VHDX2(L, K) = 0.05f * L;
    }
  }
  const int src = 5, open = 3;
  QSUME.fill(0.0f);
  QSUM.fill(0.0f);
  QSUME(src) = 0.6f;
  QSUM(src, 1) = 0.4f, QSUM(src, 2) = 0.2f;
  PBMASK(open) = 0.0f;
  SWVEL(open) = 0.0f;
  pass::three_level_water_quality_transports();
  for (int L = 2; L <= LA; ++L) {
    SCOPED_TRACE("L = " + std::to_string(L));
    const int LN = LNCELL(L);
    double D = 0, top = 0;
    for (int K = 1; K <= KC; ++K) {
      const double e = 0.5 * (UHDY1(L + 1, K) + UHDY2(L + 1, K)), w = 0.5 * (UHDY1(L, K) + UHDY2(L, K));
      const double n = 0.5 * (VHDX1(LN, K) + VHDX2(LN, K)), s = 0.5 * (VHDX1(L, K) + VHDX2(L, K));
      D += DZC(K) * (e - w + n - s);
      if (K == KC) top = e - w + n - s;
    }
    if (L == open) {
      EXPECT_FLOAT_EQ(HPWQ(L), 0.25f * (2.0f * H1P(L) + H2P(L) + HP(L)));
      EXPECT_EQ(WWQ(L, 1), 0.0f);
      continue;
    }
    // The surface interface takes no flow: the interface below it carries
    // minus the top layer's share.
    const double share = RCELLAREA(L) * (DZC(KC) * (D - top - QSUME(L)) + QSUM(L, KC));
    EXPECT_NEAR(WWQ(L, KC - 1) + share, 0.0, 1e-9);
    EXPECT_EQ(HPWQ1(L), HPWQ(L));
    EXPECT_NEAR(HPWQ(L), 2.1 + DT2 * RCELLAREA(L) * (QSUME(L) - D), 1e-6);
  }
}

// On a basin wide enough for the driver's loops to run on the team, with
// flows, stresses and water-quality transports to form, four threads give
// the serial fields bit for bit.
TEST_F(ThreeLevelDriver, ThreadedStepsGiveTheSerialFields) {
  const std::vector<std::string> wide(70, std::string(70, '.'));
  auto run = [&](int threads) {
    ScratchDir dir("hdmt_threads");
    I2TLMODE = 0;  // before the fields are sized, so the older turbulence level exists
    testing::set_basin_at_rest(wide, 3, 4, 4);
    I2TLMODE = 0;
    NCORPER = 3;
    NCORCNT = 1;
    IBUDGET = 0;
    TRANSW(8) = 1;
    DT2 = 2.0f * DT;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        U(L, K) = 0.3f * std::sin(0.01f * L + K);
        V(L, K) = 0.2f * std::cos(0.017f * L);
        UHDY(L, K) = 2.0f * U(L, K) + 0.1f * K;
        VHDX(L, K) = 2.0f * V(L, K);
        STBX(L) = STBY(L) = 0.003f;
      }
    members().CALUVW = [](int, int) {
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) U(L, K) *= 1.01f, UHDY(L, K) *= 0.99f;
    };
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    EXPECT_EQ(testing::run_driver(dir, nullptr, HDMT), 0);
    omp_set_num_threads(before);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      for (float x : {BSTRX(L), BSTRY(L), QQ(L, 0), QQ(L, KC), QQ2(L, 0), HPCOR(L), UATV(L), VATU(L), HPWQ(L)})
        out.push_back(x);
      for (int K = 1; K <= KC; ++K)
        for (float x : {U2(L, K), UHDY1(L, K), UHDYWQ(L, K), UWQ(L, K), WWQ(L, K - 1)}) out.push_back(x);
    }
    return out;
  };
  const std::vector<float> serial = run(1);
  const std::vector<float> threaded = run(4);
  ASSERT_EQ(serial.size(), threaded.size());
  EXPECT_TRUE(serial == threaded);
}

// Controls a three-level run cannot honour stop before the first pass with
// their message; the books warn when they would never report or never see
// their boundary and source flows.
TEST(ThreeLevelRun, StopsAndWarningsAtEntry) {
  struct Case {
    const char* what;
    std::string card5;
    int nlogper;
    const char* message;
  };
  const Case cases[] = {
      {"momentum option 3", "3 0 0 0 0 0 0 0 0 0 0 0", 4,
       " IMOMOPT = 3 (CARD 5 ITEM 1) SELECTS NO MOMENTUM ROUTINE OF THE THREE-TIME-LEVEL DRIVER: CHOOSE 0, 1, 2, 5, 6 OR 9"},
      {"no free-surface solve", "0 0 0 0 0 0 1 0 0 0 0 0", 4,
       " NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = -1 (CARD 5 ITEM 5, -1 WHEN IWDALT = 1 AT ITEM 7), IMDCHAN = 0 "
       "(CARD 14 ITEM 5)"},
      {"parity books without a report", "0 0 0 0 0 0 0 0 0 0 0 0", 1,
       " WARNING: NLOGPER = 1: THE EVEN-STEP AND ODD-STEP BALANCES NEVER REPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("hdmt_stop");
    testing::Deck d = testing::common_deck(3, 3, 2, 4, 10.0, c.nlogper, "1 1 0 0 0 0 0 0 0 0");
    d.card_number(1, "0 0 0 0 0 0 1 1 0").card_number(5, c.card5);
    d.write(dir);
    testing::write_cells(
        dir, 3, 3, 2, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
        [](int, int, double) { return 30.0; });
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out << run.err;
    if (run.status != 0) {
      EXPECT_EQ(run.status, 1);
    }
  }
}

}  // namespace
}  // namespace tamo
