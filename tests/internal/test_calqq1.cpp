// Transport of the turbulence quantities of closure 1 in the passes of the
// three-level drivers (leapfrog over two steps, correction over one) and of
// closure 2 in every pass: the column solve against a dense solve of the
// equations each pass sets up, the level each pass starts from and leaves
// behind, the advected level, the floors of each member, and the balance of
// production and dissipation in uniform shear.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "internal/turbulence.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::dense_solve;
using testing::water_column;

// The member and pass under test.
enum class Member { Newer, Older, Second2, Second3 };

// One column of kc layers of unequal thickness with three different depth
// levels, distinct present and previous turbulence levels and bed and
// surface values; still water, so only diffusion and dissipation act.
void prepared_column(int kc) {
  water_column(1, 1, kc);
  const float dz5[5] = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f};
  if (kc == 5)
    for (int k = 1; k <= 5; ++k) DZC(k) = dz5[k - 1];
  IZGRID = 1;
  set_layer_constants();
  HP(2) = 2.0f;
  RHP(2) = 0.5f;
  H1P(2) = 2.5f;
  H2P(2) = 3.0f;
  DT = 30.0f;
  DT2 = 60.0f;
  QQ(2, 0) = 3e-3f;
  QQ(2, kc) = 2e-3f;
  for (int k = 1; k <= kc; ++k) QQDIF(2, k) = 0.004f + 0.002f * static_cast<float>(k);
  for (int k = 1; k < kc; ++k) {
    const float fk = static_cast<float>(k);
    QQ(2, k) = 1e-3f * (1.0f + 0.3f * fk);
    QQ1(2, k) = 1.4e-3f * (1.0f + 0.2f * fk);
    TURBLEN(2, k) = 0.05f + 0.04f * fk;
    QQLEN(2, k) = QQ(2, k) * TURBLEN(2, k);
    QQLEN1(2, k) = QQ1(2, k) * (0.07f + 0.03f * fk);
    TURBB1(2, k) = 20.0f;  // closure 1 dissipates with the cell's B1, closure 2 with CTE2
  }
}

TEST(TurbulenceThreeLevel, EachPassSolvesTheColumnEquationsOfItsLevelsAndStep) {
  struct Case {
    const char* what;
    Member member;
    int istl, kc, classopt;
  };
  const Case cases[] = {
      {"newer leapfrog, one interface", Member::Newer, 3, 2, 1},
      {"newer leapfrog, five layers", Member::Newer, 3, 5, 1},
      {"newer correction, damped length-scale diffusion", Member::Newer, 2, 5, 3},
      {"older leapfrog, one interface", Member::Older, 3, 2, 0},
      {"older correction, five layers", Member::Older, 2, 5, 0},
      {"closure 2 two-level pass, one interface", Member::Second2, 2, 2, 1},
      {"closure 2 two-level pass, five layers", Member::Second2, 2, 5, 3},
      {"closure 2 leapfrog, five layers", Member::Second3, 3, 5, 1},
      {"closure 2 correction, one interface", Member::Second3, 2, 2, 1},
  };
  for (const Case& c : cases) {
    prepared_column(c.kc);
    CLASSOPT(0) = c.classopt;
    const RArr2 qq0 = QQ, ql0 = QQLEN, tl0 = TURBLEN, q10 = QQ1, ql10 = QQLEN1;
    const bool second = c.member == Member::Second2 || c.member == Member::Second3;
    const bool two_level = c.member == Member::Second2;
    switch (c.member) {
      case Member::Newer: CALQQ1(c.istl); break;
      case Member::Older: CALQQ1OLD(c.istl); break;
      case Member::Second2: CALQQ2(c.istl, 1); break;
      case Member::Second3: CALQQ2(c.istl, 0); break;
    }

    // The pass: its step, its old level and that level's depth, and the
    // weighting of QQLEN (the newer closure-1 form by the depth squared).
    const double hp = 2.0;
    const double dt = c.istl == 2 ? 30.0 : 60.0;
    const double hbase = second ? 2.0 : c.istl == 2 ? 2.5 : 3.0;
    const RArr2& qold = two_level ? qq0 : q10;
    const RArr2& qlold = two_level ? ql0 : ql10;
    const bool squared = c.member == Member::Newer;
    const double fac = c.member == Member::Newer && c.classopt == 3 ? 0.600318432 : 1.0;
    const double b1 = second ? 16.6 : 20.0;

    const int ks = c.kc - 1;
    std::vector<double> z(c.kc + 1, 0.0);
    for (int k = 1; k <= c.kc; ++k) z[k] = z[k - 1] + DZC(k);
    std::vector<double> aq(ks), cq(ks), bqq(ks), bql(ks), rq(ks), rl(ks), faq(ks), fcq(ks);
    for (int i = 0; i < ks; ++i) {
      const int k = i + 1;
      const double dzg = 0.5 * (DZC(k) + DZC(k + 1));
      aq[i] = -dt * QQDIF(2, k) / (DZC(k) * dzg * hp);
      cq[i] = -dt * QQDIF(2, k + 1) / (DZC(k + 1) * dzg * hp);
      faq[i] = fac * aq[i];
      fcq[i] = fac * cq[i];
      const double tl = tl0(2, k), wall = 1.0 / std::pow(0.4 * z[k] * (1.0 - z[k]), 2);
      const double dq = dt * std::sqrt(double(qq0(2, k))) / (b1 * tl * hp);
      bqq[i] = 1.0 - aq[i] - cq[i] + 2.0 * dq;
      bql[i] = 1.0 - fac * (aq[i] + cq[i]) + dq * (1.0 + 1.33 * wall * tl * tl);
      rq[i] = qold(2, k) * hbase;
      rl[i] = qlold(2, k) * (squared ? hbase * hbase : hbase);
    }
    rq[0] -= aq[0] * hp * QQ(2, 0);
    rq[ks - 1] -= cq[ks - 1] * hp * QQ(2, c.kc);
    const std::vector<double> xq = dense_solve(aq, bqq, cq, rq);
    const std::vector<double> xl = dense_solve(faq, bql, fcq, rl);
    const bool shifted = c.istl != 2;
    for (int k = 1; k <= ks; ++k) {
      const double q = xq[k - 1] / hp, ql = xl[k - 1] / (squared ? hp * hp : hp);
      EXPECT_NEAR(QQ(2, k), q, 2e-6 * q) << c.what << " k " << k;
      EXPECT_NEAR(QQLEN(2, k), ql, 2e-6 * ql) << c.what << " k " << k;
      EXPECT_NEAR(TURBLEN(2, k), ql / q, 4e-6 * ql / q) << c.what << " k " << k;
      // A leapfrog pass leaves the entry level behind it; a correction pass
      // (and closure 2's two-level pass) leaves the previous level as it was.
      EXPECT_EQ(QQ1(2, k), shifted ? qq0(2, k) : q10(2, k)) << c.what;
      EXPECT_EQ(QQLEN1(2, k), shifted ? ql0(2, k) : ql10(2, k)) << c.what;
    }
    EXPECT_EQ(QQ(2, 0), 3e-3f) << "the bed and surface values are the driver's";
    EXPECT_EQ(QQ(2, c.kc), 2e-3f);
  }
}

// Two cells in a row with a flow of 40 m3/s from the west cell A into the
// east cell B through every layer, nothing else moving; A carries its own
// present and previous levels. Returns the change of QQ and QQLEN at the
// interface of B that the inflow makes, against the same pass without it.
struct Inflow {
  double qq, qqlen;
};

Inflow inflow_effect(const std::function<void()>& pass, int advopt) {
  auto run = [&](float flow) {
    water_column(2, 1, 2);
    DT2 = 2.0f * DT;
    ADVOPT(0) = advopt;
    const int a = cell(1, 1), b = cell(2, 1);
    for (int l : {a, b}) {
      H1P(l) = l == a ? 2.2f : 2.0f;
      H2P(l) = l == a ? 2.6f : 2.0f;
    }
    QQ(a, 1) = 4e-4f, QQ1(a, 1) = 2e-4f, QQ(b, 1) = 1e-4f, QQ1(b, 1) = 1e-4f;
    QQLEN(a, 1) = 8e-5f, QQLEN1(a, 1) = 3e-5f, QQLEN(b, 1) = 2e-5f, QQLEN1(b, 1) = 2e-5f;
    for (int k = 1; k <= 2; ++k) UHDY2(b, k) = flow;
    pass();
    return Inflow{QQ(b, 1), QQLEN(b, 1)};
  };
  const Inflow with = run(40.0f), without = run(0.0f);
  return {with.qq - without.qq, with.qqlen - without.qqlen};
}

TEST(TurbulenceThreeLevel, TheLeapfrogPassAdvectsTheLevelItsOptionNames) {
  // Face values of the newer form's QQ and QQLEN (QQLEN weighted by the depth
  // of the advected level) per advection option: upwind the previous level
  // of A, the mean of A's two levels, or centred the present levels of A and
  // B at the depth of level n.
  const double a = 4e-4, a1 = 2e-4, b = 1e-4, la = 8e-5, la1 = 3e-5, lb = 2e-5;
  struct Case {
    int advopt;
    double qq, qqlen;
  };
  const Case cases[] = {{0, a1, la1 * 2.6},
                        {3, a1, la1 * 2.6},
                        {2, 0.5 * (a + a1), 0.5 * (la + la1) * 2.6},
                        {1, 0.5 * (a + b), 0.5 * (la * 2.2 + lb * 2.0)}};
  const Inflow ref = inflow_effect([] { CALQQ1(3); }, 0);
  for (const Case& c : cases) {
    const Inflow got = inflow_effect([] { CALQQ1(3); }, c.advopt);
    EXPECT_NEAR(got.qq / ref.qq, c.qq / cases[0].qq, 1e-4) << "ADVOPT " << c.advopt;
    EXPECT_NEAR(got.qqlen / ref.qqlen, c.qqlen / cases[0].qqlen, 1e-4) << "ADVOPT " << c.advopt;
  }
  // The older form advects plain QQLEN: the same face values without depths.
  const Inflow old0 = inflow_effect([] { CALQQ1OLD(3); }, 0);
  const Inflow old2 = inflow_effect([] { CALQQ1OLD(3); }, 2);
  EXPECT_NEAR(old2.qqlen / old0.qqlen, 0.5 * (la + la1) / la1, 1e-4);
  EXPECT_GT(ref.qq, 0.0);
}

TEST(TurbulenceThreeLevel, TheCorrectionPassAdvectsThePreviousLevelUpwind) {
  // Whatever the advection option, the correction pass carries A's previous
  // level: changing A's present level changes nothing downstream.
  for (int advopt : {0, 1, 2})
    for (bool newer : {true, false}) {
      auto pass = [newer] { newer ? CALQQ1(2) : CALQQ1OLD(2); };
      const Inflow base = inflow_effect(pass, advopt);
      const Inflow present = inflow_effect(
          [&] {
            QQ(cell(1, 1), 1) *= 3.0f;
            QQLEN(cell(1, 1), 1) *= 3.0f;
            pass();
          },
          advopt);
      const Inflow previous = inflow_effect(
          [&] {
            QQ1(cell(1, 1), 1) *= 3.0f;
            QQLEN1(cell(1, 1), 1) *= 3.0f;
            pass();
          },
          advopt);
      EXPECT_EQ(present.qq, base.qq) << advopt << newer;
      EXPECT_EQ(present.qqlen, base.qqlen) << advopt << newer;
      EXPECT_NEAR(previous.qq, 3.0 * base.qq, 1e-4 * std::fabs(base.qq)) << advopt << newer;
      EXPECT_NEAR(previous.qqlen, 3.0 * base.qqlen, 1e-4 * std::fabs(base.qqlen)) << advopt << newer;
    }
}

TEST(TurbulenceThreeLevel, FloorsAndTheLengthScaleDifferByMember) {
  // A length scale so short that dissipation removes nearly everything, in
  // a 4 m column.
  struct Case {
    const char* what;
    std::function<void()> pass;
    float qqlen, turblen;
  };
  const float qqmin = 1e-5f, qqlmin = 1e-6f, tlenmin = 0.3f;
  const Case cases[] = {
      // The newer form floors QQLEN between its two divisions by the depth
      // and leaves the length scale unbounded below.
      {"newer", [] { CALQQ1(3); }, qqlmin / 4.0f, qqlmin / 4.0f / qqmin},
      // The older form floors QQLEN once; TLENMIN raises TURBLEN and QQLEN stays.
      {"older", [] { CALQQ1OLD(3); }, qqlmin, tlenmin},
      {"closure 2", [] { CALQQ2(3, 0); }, qqlmin, tlenmin},
  };
  for (const Case& c : cases) {
    water_column(1, 1, 3);
    DT2 = 2.0f * DT;
    testing::set_depth(2, 4.0f);
    QQMIN = qqmin, QQLMIN = qqlmin, TLENMIN = tlenmin;
    for (int k = 1; k <= KS; ++k) TURBLEN(2, k) = 1e-6f;
    c.pass();
    for (int k = 1; k <= KS; ++k) {
      EXPECT_EQ(QQ(2, k), qqmin) << c.what;
      EXPECT_FLOAT_EQ(QQLEN(2, k), c.qqlen) << c.what;
      EXPECT_FLOAT_EQ(TURBLEN(2, k), c.turblen) << c.what;
    }
  }
}

TEST(TurbulenceThreeLevel, TheOlderFormClipsTheAdvectedValuesOnlyWithoutWaves) {
  // A strong outflow from a cell with little turbulence drives its explicit
  // value negative: the older form clips it at 0 before the shear production
  // is added, the newer form and the older form with waves do not.
  auto run = [](bool newer, int waves) {
    water_column(2, 1, 2);
    DT2 = 2.0f * DT;
    IWAVEOPT = waves;
    const int a = cell(1, 1);
    for (int k = 1; k <= 2; ++k) UHDY2(cell(2, 1), k) = 2000.0f;
    testing::uniform_shear(0.0f, 0.05f);
    QQ1(a, 1) = 1e-4f;
    newer ? CALQQ1(3) : CALQQ1OLD(3);
    return QQ(a, 1);
  };
  // Each run sets the floor QQMIN it is compared with: run first, compare after.
  const float clipped = run(false, 0);
  EXPECT_GT(clipped, 10.0f * QQMIN) << "clipped, then produced";
  const float with_waves = run(false, 2);
  EXPECT_EQ(with_waves, QQMIN) << "not clipped with waves";
  const float newer = run(true, 0);
  EXPECT_EQ(newer, QQMIN) << "never clipped in the newer form";
}

// Leapfrog passes over a sheared column of two layers, a correction pass
// every third step, the bed and surface values held at the interface value
// (the driver's part); shear S = 0.1 1/s, no background mixing.
void sheared_column() {
  water_column(1, 1, 2);
  AVBKG = ABBKG = 0.0f;
  ABDAMP = 1.0f;
  DT = 10.0f;
  DT2 = 20.0f;
  testing::uniform_shear(0.0f, 0.1f);
}

TEST(TurbulenceThreeLevel, UniformShearSettlesToTheBalanceOfProductionAndDissipation) {
  struct Case {
    const char* what;
    std::function<void(int)> step;  // mixing and transport of a pass ISTL
    double sv;                      // neutral stability function of the viscosity
  };
  const Case cases[] = {
      {"closure 1, newer", [](int istl) { CALAVB(istl), CALQQ1(istl); }, 0.39201},
      {"closure 1, older", [](int istl) { CALAVBOLD(istl), CALQQ1OLD(istl); }, 0.39201},
      {"closure 2, leapfrog", [](int istl) { CALAVB2(istl), CALQQ2(istl, 0); }, 0.39327},
      {"closure 2, two-level", [](int) { CALAVB2(2), CALQQ2(2, 1); }, 0.39327},
  };
  for (const Case& c : cases) {
    sheared_column();
    CLASSOPT(0) = std::string(c.what) == "closure 1, older" ? 0 : 1;
    for (int n = 1; n <= 6000; ++n) {
      N = n;
      QQ(2, 0) = QQ(2, 2) = QQ(2, 1);
      c.step(n % 3 == 0 ? 2 : 3);
    }
    // Production SV l q S^2 = dissipation q^3 / (B1 l) with l = TURBLEN HP.
    const double l = TURBLEN(2, 1) * 2.0, s = 0.1;
    const double want = 16.6 * c.sv * l * l * s * s;
    EXPECT_NEAR(QQ(2, 1), want, 0.01 * want) << c.what;
    EXPECT_GT(TURBLEN(2, 1), 0.05f) << c.what;
  }
}

TEST(TurbulenceThreeLevel, ThreadedPassesEqualSerialOnes) {
  // A basin above the block size with sheared, stratified water, flows
  // through every face and an open boundary: a leapfrog and a correction
  // pass of each form and advection option, serial and on four threads.
  auto run = [](int threads, int advopt, bool newer) {
    water_column(60, 60, 5);
    DT2 = 2.0f * DT;
    ADVOPT(0) = advopt;
    CLASSOPT(0) = newer ? 1 : 0;
    ITURBOPT2 = 2;
    testing::varied_state();
    for (int l = 2; l <= LA; ++l) {
      const float x = static_cast<float>(l % 97) / 97.0f, y = static_cast<float>(l % 31) / 31.0f;
      H2P(l) = HP(l) * (1.0f + 0.02f * x);
      for (int k = 1; k < KC; ++k) {
        QQ1(l, k) = 1e-4f * (1.0f + y);
        QQLEN1(l, k) = QQ1(l, k) * TURBLEN(l, k);
      }
    }
    NOBE = 1;
    LOBE(1) = cell(60, 30);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int n = 1; n <= 3; ++n) {
      N = n;
      newer ? CALAVB(3) : CALAVBOLD(3);
      newer ? CALQQ1(n == 3 ? 2 : 3) : CALQQ1OLD(n == 3 ? 2 : 3);
    }
    omp_set_num_threads(saved);
    return std::vector<RArr2>{QQ, QQ1, QQLEN, QQLEN1, TURBLEN};
  };
  for (int advopt : {0, 1, 2})
    for (bool newer : {true, false}) {
      const auto serial = run(1, advopt, newer), threaded = run(4, advopt, newer);
      for (std::size_t i = 0; i < serial.size(); ++i)
        EXPECT_EQ(std::memcmp(serial[i].data(), threaded[i].data(), serial[i].size() * sizeof(float)), 0)
            << "field " << i << ", ADVOPT " << advopt << (newer ? " newer" : " older");
    }
}

}  // namespace
}  // namespace tamo
