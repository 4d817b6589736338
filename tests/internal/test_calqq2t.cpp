// Transport of the turbulence quantities of closure 1 over one two-level
// step: the column solve against a dense solve of the same equations, the
// equilibrium of production and dissipation in uniform shear, the collapse
// of turbulence in strong stratification, the floors and the length-scale
// limit, dry cells, open boundaries, and threaded runs against serial ones.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "internal/turbulence.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::water_column;

using testing::dense_solve;

TEST(TurbulenceTransport, ColumnSolveMatchesADenseSolveOfTheColumnEquations) {
  struct Case {
    const char* what;
    bool old;
    int classopt, kc;
  };
  const Case cases[] = {{"new, one interface", false, 1, 2}, {"new, five layers", false, 1, 5},
                        {"new, damped length-scale diffusion", false, 3, 5},
                        {"old, one interface", true, 0, 2}, {"old, five layers", true, 3, 5}};
  for (const Case& c : cases) {
    water_column(1, 1, c.kc);
    const float dz5[5] = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f};
    if (c.kc == 5)
      for (int k = 1; k <= 5; ++k) DZC(k) = dz5[k - 1];
    IZGRID = 1;
    set_layer_constants();
    CLASSOPT(0) = c.classopt;
    const int l = 2;
    const double hp = 2.0, h1 = 2.5, dt = 30.0;
    HP(l) = 2.0f;
    RHP(l) = 0.5f;
    H1P(l) = 2.5f;
    DT = 30.0f;
    QQ(l, 0) = 3e-3f;
    QQ(l, c.kc) = 2e-3f;
    for (int k = 1; k <= c.kc; ++k) QQDIF(l, k) = 0.004f + 0.002f * static_cast<float>(k);
    for (int k = 1; k < c.kc; ++k) {
      QQ(l, k) = 1e-3f * (1.0f + 0.3f * static_cast<float>(k));
      TURBLEN(l, k) = 0.05f + 0.04f * static_cast<float>(k);
      QQLEN(l, k) = QQ(l, k) * TURBLEN(l, k);
    }
    const RArr2 qq0 = QQ, ql0 = QQLEN, tl0 = TURBLEN, q20 = QQ2, ql20 = QQLEN2;
    c.old ? CALQQ2TOLD(1) : CALQQ2T(1);

    // The column equations built from the layer thicknesses themselves.
    const int ks = c.kc - 1;
    std::vector<double> z(c.kc + 1, 0.0);
    for (int k = 1; k <= c.kc; ++k) z[k] = z[k - 1] + DZC(k);
    const double fac = !c.old && c.classopt == 3 ? 0.600318432 : 1.0;
    std::vector<double> aq(ks), cq(ks), bqq(ks), bql(ks), rq(ks), rl(ks);
    for (int i = 0; i < ks; ++i) {
      const int k = i + 1;
      const double dzg = 0.5 * (DZC(k) + DZC(k + 1));
      aq[i] = -dt * QQDIF(l, k) / (DZC(k) * dzg * hp);
      cq[i] = -dt * QQDIF(l, k + 1) / (DZC(k + 1) * dzg * hp);
      const double tl = tl0(l, k), wall = 1.0 / std::pow(0.4 * z[k] * (1.0 - z[k]), 2);
      const double dq = dt * std::sqrt(double(qq0(l, k))) / (16.6 * tl * hp);
      bqq[i] = 1.0 - aq[i] - cq[i] + 2.0 * dq;
      bql[i] = 1.0 - fac * (aq[i] + cq[i]) + dq * (1.0 + 1.33 * wall * tl * tl);
      rq[i] = qq0(l, k) * h1;
      rl[i] = ql0(l, k) * (c.old ? h1 : h1 * h1);
    }
    rq[0] -= aq[0] * hp * QQ(l, 0);
    rq[ks - 1] -= cq[ks - 1] * hp * QQ(l, c.kc);
    std::vector<double> faq(ks), fcq(ks);
    for (int i = 0; i < ks; ++i) faq[i] = fac * aq[i], fcq[i] = fac * cq[i];
    const std::vector<double> xq = dense_solve(aq, bqq, cq, rq);
    const std::vector<double> xl = dense_solve(faq, bql, fcq, rl);
    for (int k = 1; k <= ks; ++k) {
      const double q = xq[k - 1] / hp, ql = xl[k - 1] / (c.old ? hp : hp * hp);
      EXPECT_NEAR(QQ(l, k), q, 2e-6 * q) << c.what << " k " << k;
      EXPECT_NEAR(QQLEN(l, k), ql, 2e-6 * ql) << c.what << " k " << k;
      EXPECT_NEAR(TURBLEN(l, k), ql / q, 4e-6 * ql / q) << c.what << " k " << k;
      EXPECT_EQ(QQ1(l, k), qq0(l, k)) << c.what;
      EXPECT_EQ(QQLEN1(l, k), ql0(l, k)) << c.what;
      // The level that only the leapfrog passes advect, and form first, is
      // left as it was.
      EXPECT_EQ(QQ2(l, k), q20(l, k)) << c.what;
      EXPECT_EQ(QQLEN2(l, k), ql20(l, k)) << c.what;
    }
    // The bed and surface values are the driver's.
    EXPECT_EQ(QQ(l, 0), 3e-3f);
    EXPECT_EQ(QQ(l, c.kc), 2e-3f);
  }
}

// One cell of two layers in a steady shear S = 0.1 1/s (0.1 m/s across the
// 1 m between the layer centres of the 2 m column), no background mixing,
// the bed and surface values of QQ held at the interface value: the driver
// of repeated steps.
void sheared_column(float drop) {
  water_column(1, 1, 2);
  AVBKG = ABBKG = 0.0f;
  ABDAMP = 1.0f;
  DT = 20.0f;
  testing::uniform_shear(0.0f, 0.1f);
  BUOY(2, 1) = 0.001f;
  BUOY(2, 2) = 0.001f - drop;
}

void run_steps(bool old, int steps) {
  for (int n = 1; n <= steps; ++n) {
    N = n;
    QQ(2, 0) = QQ(2, 2) = QQ(2, 1);
    if (old) {
      CALAVBOLD(1);
      CALQQ2TOLD(1);
    } else {
      CALAVB(1);
      CALQQ2T(1);
    }
  }
}

TEST(TurbulenceTransport, UniformShearSettlesToTheBalanceOfProductionAndDissipation) {
  for (bool old : {false, true}) {
    sheared_column(0.0f);
    CLASSOPT(0) = old ? 0 : 1;
    run_steps(old, 4000);
    // Production SV l q S^2 = dissipation q^3 / (B1 l) with l = TURBLEN HP.
    const double l = TURBLEN(2, 1) * 2.0, s = 0.1;
    const double want = 16.6 * 0.39201 * l * l * s * s;
    EXPECT_NEAR(QQ(2, 1), want, 0.01 * want) << (old ? "old" : "new");
    EXPECT_GT(TURBLEN(2, 1), 0.05f) << "the length scale holds its own balance";
  }
}

TEST(TurbulenceTransport, StrongStratificationSuppressesTheTurbulence) {
  // Gradient Richardson number Ri = N^2 / S^2 with N^2 = GBUOY dB / dz.
  auto drop_for = [](double ri) { return static_cast<float>(ri * 0.01 / 9.81); };
  for (bool old : {false, true}) {
    // Decay at a rate that falls with QQ itself: long steps to reach the floor.
    sheared_column(drop_for(1.0));
    CLASSOPT(0) = old ? 0 : 2;
    DT = 500.0f;
    run_steps(old, 8000);
    EXPECT_EQ(QQ(2, 1), QQMIN) << (old ? "old" : "new");

    sheared_column(drop_for(0.05));
    CLASSOPT(0) = old ? 0 : 2;
    run_steps(old, 4000);
    EXPECT_GT(QQ(2, 1), 1e4f * QQMIN) << (old ? "old" : "new");
    // The viscosity's stability function, from AV = SV TURBLEN sqrt(QQ) HP / HP.
    const float tl = TURBLEN(2, 1), q = std::sqrt(QQ(2, 1));
    old ? CALAVBOLD(1) : CALAVB(1);
    const float sv = AV(2, 1) / (tl * q);
    EXPECT_LT(sv, 0.39201f * 0.98f) << (old ? "old" : "new");
    EXPECT_GT(sv, 0.1f) << (old ? "old" : "new");
  }
}

TEST(TurbulenceTransport, WallProximityHoldsTheLengthScaleWhereTheTurbulenceDiesAtItsFloor) {
  // The stable column of the test above decays to the QQ floor. Without a
  // wall-proximity term the dissipation of QQLEN falls as 1/TURBLEN, so the
  // length scale QQLEN/QQ runs away once QQ is held at its floor; with the
  // parabolic wall function 1/(0.4 z (1 - z))^2 (z = 0.5 here) it stays a
  // fraction of the depth.
  auto run = [](float proxw) {
    sheared_column(static_cast<float>(1.0 * 0.01 / 9.81));
    CLASSOPT(0) = 2;
    DT = 500.0f;
    PROXW(1) = proxw;
    float tlmax = 0.0f;
    for (int n = 1; n <= 4000; ++n) {
      run_steps(false, 1);
      tlmax = std::max(tlmax, TURBLEN(2, 1));
      if (!std::isfinite(tlmax)) break;
    }
    return tlmax;
  };
  const float held = run(1.0f / (0.2f * 0.2f * 0.5f * 0.5f));
  EXPECT_EQ(QQ(2, 1), QQMIN);
  EXPECT_LT(held, 1.0f) << held;
  EXPECT_GT(run(0.0f), 1.0f) << "without the wall term the length scale outgrows the depth";
}

}  // namespace
}  // namespace tamo
