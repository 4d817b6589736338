// The sand step on small columns: the Rouse equilibrium profile reached in
// uniform flow with a linear diffusivity, the single-layer column settling
// to its equilibrium concentration, the per-cell budgets of the settling
// and bed exchange, the cells that exchange nothing, the log of negative
// values and the generalized-grid twin.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/sediment_step.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"
#include "sand_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// One sand step in the scratch directory (the step appends its log of
// negative values to "NEGSEDSND.OUT" there).
void sand_step(const ScratchDir& dir, bool gvc = false) {
  testing::start_sand_step();
  testing::run_with_logs(dir, [gvc] { gvc ? CALSNDGVC() : CALSND(); });
}

// A column of 20 equal layers, 2 m deep, u* = 0.05 m/s, settling velocity
// R kappa u*, a bed that cannot run out, and the eddy diffusivity kappa u* z
// of a logarithmic boundary layer at every interface. Alternating the
// settling and bed exchange with the vertical diffusion reaches the steady
// state where settling balances diffusion at every interface: the profile
// z^-R, whose bottom-layer mean the step takes as the equilibrium
// concentration, and no net exchange with the bed.
TEST(SandStep, UniformFlowReachesTheRouseProfile) {
  struct Case {
    float R, tol;  // Rouse number; tolerance of the profile above mid-depth
  };
  // The discrete column departs from the power law by up to 3.5% in the
  // surface layer at R = 1 (upwind settling against central diffusion).
  for (const Case c : {Case{0.5f, 0.01f}, Case{1.0f, 0.04f}}) {
    SCOPED_TRACE(c.R);
    ScratchDir dir("rouse");
    const int kc = 20;
    const float h = 2.0f, us = 0.05f;
    testing::sand_columns(dir, 1, 1, kc, 1, h);
    WSEDCL(1) = c.R * 0.4f * us;
    ISNDM6(1) = 0;  // no critical-stress test
    const int L = testing::cell(1, 1);
    SNDB(L, 1, 1) = 1.0e9f;
    for (int K = 1; K <= kc - 1; ++K) AB(L, K) = 0.4f * us * (h * K / kc) / h;  // AB x HP = kappa u* z
    DTSED = 0.5f, DTSEDI = 2.0f;  // short steps: the alternation itself shifts the steady state
    for (int n = 0; n < 24000; ++n) {
      diffuse_constituents_vertically(DTSED);
      sand_step(dir);
    }
    const float ceq = CEQLAY1(L), E = ceq * WSEDCL(1);
    ASSERT_GT(ceq, 0.0f);
    EXPECT_LT(std::fabs(SNDF(L, 0, 1)), 1e-3f * E) << "net exchange with the bed";
    EXPECT_NEAR(SND(L, 1, 1), ceq, 0.01f * ceq);
    // The profile of the column as the diffusion leaves it.
    diffuse_constituents_vertically(DTSED);
    const int km = kc / 2;  // normalised at the layer just below mid-depth
    for (int K = km; K <= kc; ++K) {
      const double z = (K - 0.5) / kc, zm = (km - 0.5) / kc;
      const double want = std::pow(z / zm, -double(c.R));
      EXPECT_NEAR(SND(L, K, 1) / SND(L, km, 1), want, c.tol * want) << "layer " << K;
    }
  }
}

// One layer: the column settles to the equilibrium concentration, which the
// time-series output reads, and whatever the water gains the bed loses.
TEST(SandStep, SingleLayerSettlesToTheEquilibriumConcentration) {
  ScratchDir dir("one");
  testing::sand_columns(dir, 1, 1, 1, 1);
  const int L = testing::cell(1, 1);
  WSEDCL(1) = 0.045f;  // Rouse number 2.25, an equilibrium near 35 g/m3
  SNDB(L, 1, 1) = 1.0e4f;
  for (const float c0 : {0.0f, 500.0f}) {
    SCOPED_TRACE(c0);
    SND(L, 1, 1) = c0;
    for (int n = 0; n < 400; ++n) {
      const double water = double(SND(L, 1, 1)) * HP(L), bed = SNDB(L, 1, 1);
      sand_step(dir);
      const double gain = double(SND(L, 1, 1)) * HP(L) - water, loss = bed - SNDB(L, 1, 1);
      ASSERT_NEAR(gain, loss, 2e-3) << "step " << n;
      ASSERT_NEAR(SNDF(L, 0, 1) * DTSED, loss, 2e-3);
    }
    EXPECT_GT(CEQLAY1(L), 0.0f);
    EXPECT_NEAR(SND(L, 1, 1), CEQLAY1(L), 1e-4f * CEQLAY1(L));
    EXPECT_EQ(SNDEQCL(L, 1), CEQLAY1(L));
  }
}

// Four columns of three layers: a plain one, an open-boundary cell, a cell
// without water and a bed too thin for the step's erosion.
TEST(SandStep, ColumnsKeepTheirBudgetsAndExchangeOnlyWhereTheyMay) {
  ScratchDir dir("cells");
  testing::sand_columns(dir, 4, 1, 3, 1);
  WSEDCL(1) = 0.005f;
  ISNDM6(1) = 0;
  const int plain = testing::cell(1, 1), open = testing::cell(2, 1), dry = testing::cell(3, 1),
            thin = testing::cell(4, 1);
  PBMASK(open) = 0.0f;
  HP(dry) = 0.0f, RHP(dry) = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    SNDB(L, 1, 1) = SNDB1(L, 1, 1) = 5000.0f;
    for (int K = 1; K <= KC; ++K) SND(L, K, 1) = 10.0f * K;
  }
  SNDB(thin, 1, 1) = 0.01f;
  std::vector<float> before(SND.data(), SND.data() + SND.size());
  auto old = [&](int L, int K) { return before[(K - 1) * SND.extent(1) + (L - 1)]; };
  sand_step(dir);

  for (int L : {plain, open, thin}) {
    SCOPED_TRACE(L);
    EXPECT_EQ(SNDF(L, KC, 1), 0.0f);
    double water0 = 0, water1 = 0;
    for (int K = 1; K <= KC; ++K) {
      water0 += double(old(L, K)) * HP(L) * DZC(K);
      water1 += double(SND(L, K, 1)) * HP(L) * DZC(K);
      if (K >= 2) {
        EXPECT_NEAR(SNDF(L, K - 1, 1) - SNDF(L, K, 1), HP(L) * DZC(K) * (SND(L, K, 1) - old(L, K)) / DTSED, 1e-5);
      }
    }
    // Water and bed together keep their sand; the bed pays the net flux.
    EXPECT_NEAR(water1 - water0, double(SNDB1(L, 1, 1)) - SNDB(L, 1, 1), 2e-3);
    EXPECT_NEAR(SNDF(L, 0, 1) * DTSED, double(SNDB1(L, 1, 1)) - SNDB(L, 1, 1), 2e-3);
  }
  // Sand exchanged and settled in the plain column.
  EXPECT_GT(SNDF(plain, 0, 1), 0.0f);
  EXPECT_LT(SNDF(plain, 1, 1), 0.0f);
  // Nothing settles or is exchanged in the open-boundary cell.
  EXPECT_EQ(SNDF(open, 0, 1), 0.0f);
  EXPECT_EQ(SNDB(open, 1, 1), 5000.0f);
  for (int K = 1; K <= KC; ++K) EXPECT_FLOAT_EQ(SND(open, K, 1), old(open, K));
  // The cell without water keeps its values.
  EXPECT_EQ(SNDB(dry, 1, 1), 5000.0f);
  for (int K = 1; K <= KC; ++K) EXPECT_EQ(SND(dry, K, 1), old(dry, K));
  for (int K = 0; K <= KC; ++K) EXPECT_EQ(SNDF(dry, K, 1), 0.0f);
  // The thin bed gives what it holds, exactly.
  EXPECT_EQ(SNDB(thin, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(SNDF(thin, 0, 1), 0.01f / DTSED);
  // Solids and pore volumes of the bed top.
  const float v = 1.0f / (1.0e6f * 2.65f);
  EXPECT_FLOAT_EQ(QSBEDF(plain), SNDF(plain, 0, 1) * v);
  EXPECT_FLOAT_EQ(QWBEDF(plain), SNDF(plain, 0, 1) * 0.6f * v);
  EXPECT_FLOAT_EQ(SNDFDTAP(plain, 1), SNDF(plain, 0, 1) * DTSED);
  EXPECT_EQ(SNDFDTAN(plain, 1), 0.0f);
}

// Settling velocities by the hindered-settling exponent: a negative one
// keeps those of the previous call, 0 the class value, a positive one
// (1 - a S)^n with S the sand sum of the layer as the step finds it.
TEST(SandStep, HinderedSettlingFollowsTheSandSumOfEachLayer) {
  struct Case {
    int n;
    float want1, want2;  // layers 1 and 2 (sand sums 1.325e6 and 0 g/m3)
  };
  for (const Case c : {Case{-1, 0.123f, 0.123f}, Case{0, 0.01f, 0.01f}, Case{2, 0.0025f, 0.01f}}) {
    SCOPED_TRACE(c.n);
    ScratchDir dir("hinder");
    testing::sand_columns(dir, 1, 1, 2, 2);
    NHINDSND = c.n;
    const int L = testing::cell(1, 1);
    for (int nx = 1; nx <= 2; ++nx) {
      SND(L, 1, nx) = 0.6625e6f;  // half the packed concentration 1 / SEDSVOL in total
      SND(L, 2, nx) = 0.0f;
      for (int K = 1; K <= 2; ++K) WSETCOHA(L, K, nx) = 0.123f;
    }
    sand_step(dir);
    for (int nx = 1; nx <= 2; ++nx) {
      EXPECT_FLOAT_EQ(WSETCOHA(L, 1, nx), c.want1);
      EXPECT_FLOAT_EQ(WSETCOHA(L, 2, nx), c.want2);
    }
  }
}

// Two layers with the anti-diffusive correction: the interior interface
// takes the velocity -(1 + w dt / (HP dz2)) w dz2 (C2 - C1) / ((dz1 + dz2) C2)
// from the concentrations the settling and exchange left, positive
// (settling) where the upper layer is the clearer one, and the column keeps
// its sand.
TEST(SandStep, TwoLayerCorrectionVelocitySteepensTheProfile) {
  ScratchDir dir("anti");
  auto setup = [&](int opt) {
    testing::sand_columns(dir, 1, 1, 2, 1);
    ISNDM6(1) = 0;
    CLASSOPT(7) = opt;
    const int L = testing::cell(1, 1);
    SNDB(L, 1, 1) = 1.0e4f;
    SND(L, 1, 1) = 40.0f, SND(L, 2, 1) = 10.0f;
  };
  const int L = 2;
  setup(0);
  sand_step(dir);
  const double c1 = SND(L, 1, 1), c2 = SND(L, 2, 1), w = WSEDCL(1), dt = DTSED, h = HP(L);
  const double mass = (c1 + c2) * 0.5;
  setup(1);
  sand_step(dir);
  const double want = -(1 + w * dt / (h * 0.5)) * w * 0.5 * (c2 - c1) / (1.0 * c2);
  EXPECT_GT(want, 0.0);
  EXPECT_NEAR(WSETCOHA(L, 2, 1), want, 1e-5 * want);
  EXPECT_LT(SND(L, 2, 1), c2);
  EXPECT_NEAR((SND(L, 1, 1) + SND(L, 2, 1)) * 0.5, mass, 1e-4 * mass);
}

// A basin above the threading threshold, two classes with hindered
// settling, hiding, bed load and the anti-diffusive correction: one thread
// and four give the same bits.
TEST(SandStep, ThreadedStepMatchesTheSerialOne) {
  auto run = [](int threads) {
    ScratchDir dir("threads");
    testing::sand_columns(dir, 70, 60, 3, 2);
    ASSERT_GT(LA, NPARCELLS);
    SEDDIAM(2) = 4.0e-4f, WSEDCL(2) = 0.04f;
    NHINDSND = 3, IBEDLAYM = 1, IBEDLOAD = 1, IBLFACE = 0, CLASSOPT(7) = 1;
    for (int nx = 1; nx <= 2; ++nx) {
      ISNDM2(nx) = 1;
      const float coef[7] = {2.1f, 0, 1, 1, 0, 0, 0};
      for (int k = 1; k <= 7; ++k) BLDCOEF(nx, k) = coef[k - 1];
    }
    for (int L = 2; L <= LA; ++L) {
      const float x = 0.001f * float(L % 97);
      USTARBED(L) = USTSAND(L) = 0.03f + x, BSTRSND(L) = USTSAND(L) * USTSAND(L);
      UBEDDIRX(L) = std::cos(3.0f * x), UBEDDIRY(L) = std::sin(3.0f * x);
      for (int nx = 1; nx <= 2; ++nx) {
        SNDB(L, 1, nx) = 50.0f + 40.0f * float(L % 7) * nx;
        for (int K = 1; K <= KC; ++K) SND(L, K, nx) = 5.0f + float((L + K * nx) % 11);
      }
    }
    omp_set_num_threads(threads);
    sand_step(dir);
    omp_set_num_threads(4);
  };
  run(1);
  const std::vector<float> c(SND.data(), SND.data() + SND.size()), b(SNDB.data(), SNDB.data() + SNDB.size()),
      f(SNDF.data(), SNDF.data() + SNDF.size()), q(QSBLLDXDY.data(), QSBLLDXDY.data() + QSBLLDXDY.size());
  run(4);
  EXPECT_EQ(c, std::vector<float>(SND.data(), SND.data() + SND.size()));
  EXPECT_EQ(b, std::vector<float>(SNDB.data(), SNDB.data() + SNDB.size()));
  EXPECT_EQ(f, std::vector<float>(SNDF.data(), SNDF.data() + SNDF.size()));
  EXPECT_EQ(q, std::vector<float>(QSBLLDXDY.data(), QSBLLDXDY.data() + QSBLLDXDY.size()));
}

// A negative concentration and a negative bed mass, each one line.
TEST(SandStep, LogsNegativeValuesInFixedColumns) {
  ScratchDir dir("neg");
  testing::sand_columns(dir, 5, 7, 2, 1);
  TRANSW(7) = 0;  // the values stay as they are and are only logged
  N = 0, DT = 1.0f, TUNIT = 1.0f, TSTART = 0.5f, IDTDYN = 0;
  const int L = testing::cell(4, 6);  // grid cell (5, 7) inside the closed ring
  SND(L, 2, 1) = -1.5e-3f;
  SNDB(L, 1, 1) = -2.0f;
  SNDF(L, 0, 1) = 0.25f;
  sand_step(dir);
  EXPECT_EQ(dir.lines("NEGSEDSND.OUT"),
            (std::vector<std::string>{
                " TIME,NS,I,J,K,NEGSND =       0.5000    1    5    7    2  -0.1500E-02",
                " TIME,NS,I,J,NEGSNDB,SNDF =       0.5000    1    5    7    1  -0.2000E+01   0.2500E+00"}));
}

// The generalized-grid step equals the sigma step where every layer is
// active; a column of half the layers (layer scale 2) counts each layer
// twice as thick, so settling at w removes what the sigma step removes at
// w / 2, and the reference height keeps the clamp of the standard layer.
TEST(SandStep, GeneralizedGridScalesTheLayerThicknesses) {
  ScratchDir dir("gvc");
  auto setup = [&](float scale) {
    testing::sand_columns(dir, 2, 1, 4, 1);
    ISNDBL(1) = 2;  // a reference height above half the bottom layer, clamped
    ISNDM6(1) = 0;
    for (int L = 2; L <= LA; ++L) {
      GVCSCL(L) = scale, GVCSCLI(L) = 1.0f / scale;
      for (int K = 1; K <= KC; ++K) GVCDZA(L, K) = DZC(K), SND(L, K, 1) = 20.0f + K;
      SNDB(L, 1, 1) = 1000.0f;
    }
    testing::set_shear(1.0f);
  };
  setup(1.0f);
  sand_step(dir);
  const std::vector<float> sigma(SND.data(), SND.data() + SND.size());
  const std::vector<float> fsig(SNDF.data(), SNDF.data() + SNDF.size());
  setup(1.0f);
  sand_step(dir, true);
  for (std::size_t i = 0; i < sigma.size(); ++i) EXPECT_FLOAT_EQ(SND.data()[i], sigma[i]);
  for (std::size_t i = 0; i < fsig.size(); ++i) EXPECT_FLOAT_EQ(SNDF.data()[i], fsig[i]);

  // Scale 2 against the sigma step at half the settling velocity: the upper
  // layers, which only settle, agree; their rebuilt fluxes are twice as large.
  setup(1.0f);
  WSEDCL(1) = 0.005f;
  sand_step(dir);
  const std::vector<float> half(SND.data(), SND.data() + SND.size());
  const float f3 = SNDF(2, 3, 1);
  setup(2.0f);
  sand_step(dir, true);
  const int L = 2;
  for (int K = 2; K <= KC; ++K) EXPECT_FLOAT_EQ(SND(L, K, 1), half[(K - 1) * SND.extent(1) + (L - 1)]);
  EXPECT_FLOAT_EQ(SNDF(L, 3, 1), 2.0f * f3);
  EXPECT_FLOAT_EQ(ZREFSND(L), 0.5f * DZC(1));
}

}  // namespace
}  // namespace tamo
