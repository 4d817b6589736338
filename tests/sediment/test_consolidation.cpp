// Consolidation of a layered bed: solids and water conserved by every
// option, the closed forms of the time-scale and porosity options, a mud
// column settling to self-weight equilibrium, the per-cell choice, and the
// stops and log lines of columns that cannot consolidate.
#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>
#include <string>
#include <vector>

#include "sediment/consolidation.hpp"
#include "sediment/consolidation_laws.hpp"
#include "state/limits.hpp"
#include "state/forcing.hpp"
#include "support/crash_dump.hpp"
#include "support/scratch.hpp"
#include "bed_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

constexpr float kDt = 3600.0f;
constexpr float kSandVoid = 0.6f;

// Step fields prepared by the sediment step.
RArr2 g_vfc, g_vfs, g_d50;

ConsolidationStep step(float dt = kDt) { return {dt, &g_vfc, &g_vfs, &g_d50}; }

// Three cells with 4, 3 and 2 active layers of mud and sand (KB = 4): layer K
// of cell L holds 20 000 (K + L) g/m2 of mud and 5000 L g/m2 of sand at void
// ratio 2 + 0.6 (K - 1) (looser toward the top), its cohesive share at the
// void ratio that with the sand's 0.6 gives it. Cell inflow QGWL 2e-3 m3/s
// on 100 m2 cells.
void mixed_bed(bool sand_on = true) {
  testing::bed_fixture(1, 1, 0, 4, 0, {"..."});
  TRANSW(7) = sand_on ? 1 : 0;
  for (RArr2* a : {&g_vfc, &g_vfs, &g_d50}) a->allocate(LC, KB);
  QGWL.allocate(LC);
  QWBEDF.allocate(LC);
  QPWBED.allocate(LC, Dim(0, KB));
  ICONSMAP.allocate(LC);
  VRDDEP.allocate(2);
  SIGREF = HYDKREF = 0.0f;  // the fitted mud laws
  IHYDCON = 0;
  VRDCOH = 8.0f;  // fresh deposit
  VRDDEP(1) = VRDCOH;
  for (int L = 2; L <= LA; ++L) {
    KBT(L) = 6 - L;
    CELLAREA(L) = 100.0f, RCELLAREA(L) = 0.01f;
    QGWL(L) = 2.0e-3f;
    QWBEDF(L) = 7.0f;  // left by the sediment steps
    for (int K = 1; K <= KB; ++K) {
      const bool on = K <= KBT(L);
      testing::set_cohesive(L, K, 1, on ? 20000.0f * static_cast<float>(K + L) : 0.0f);
      testing::set_sand(L, K, 1, on && sand_on ? 5000.0f * static_cast<float>(L) : 0.0f);
      const double vm = SEDB(L, K, 1) * SEDSVOL(1), vs = SNDB(L, K, 1) * SEDSVOL(2), v = vm + vs;
      const float fc = on ? static_cast<float>(vm / v) : 0.0f, fs = on ? static_cast<float>(vs / v) : 0.0f;
      g_vfc(L, K) = BEDVFRAC(L, K, 1) = fc;
      g_vfs(L, K) = BEDVFRAC(L, K, 2) = fs;
      g_d50(L, K) = 2.0e-4f;
      const float e = on ? 2.0f + 0.6f * static_cast<float>(K - 1) : 0.0f;
      VRDBED(L, K) = VRDBED1(L, K) = VRDBED0(L, K) = e;
      VDRBEDSND(L, K) = on ? kSandVoid : 0.0f;
      VDRBEDSED(L, K) = on ? (e - fs * kSandVoid) / fc : 0.0f;
      HBED(L, K) = HBED1(L, K) = static_cast<float>((1.0 + e) * v);
      PORBED(L, K) = PORBED1(L, K) = e / (1.0f + e);
    }
  }
}

struct Snapshot {
  std::vector<double> h, solids, mud, sand;
};

Snapshot take() {
  Snapshot s;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KB; ++K) {
      s.h.push_back(HBED(L, K));
      s.solids.push_back(K <= KBT(L) ? HBED(L, K) / (1.0 + VRDBED(L, K)) : 0.0);
      s.mud.push_back(SEDB(L, K, 1));
      s.sand.push_back(SNDB(L, K, 1));
    }
  return s;
}

// Class masses and solids thickness of every active layer unchanged, and
// each layer's thickness loss carried upward by the pore water.
void expect_conserved(const Snapshot& before, float dt = kDt) {
  const Snapshot after = take();
  std::size_t i = 0;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KB; ++K, ++i) {
      SCOPED_TRACE("L " + std::to_string(L) + " K " + std::to_string(K));
      EXPECT_EQ(after.mud[i], before.mud[i]);
      EXPECT_EQ(after.sand[i], before.sand[i]);
      if (K > KBT(L)) continue;
      EXPECT_NEAR(after.solids[i], before.solids[i], 2e-6 * before.solids[i]);
      const double dq = QPWBED(L, K) - QPWBED(L, K - 1), dh = (after.h[i] - before.h[i]) / dt;
      EXPECT_NEAR(dq, -dh, 1e-4 * std::fabs(dh) + 1e-12);
    }
  for (int L = 2; L <= LA; ++L) EXPECT_FLOAT_EQ(QPWBED(L, 0), 2.0e-5f);
}

TEST(Consolidation, EveryOptionConservesSolidsAndCarriesTheThicknessLossUpward) {
  struct Case {
    const char* what;
    int option;
    float tconsol;
    bool sand_on;
    bool per_cell;  // BEDCONS9 with the map 1, 2, 3 over the cells
  };
  const Case cases[] = {
      {"time scale", 1, 7200.0f, true, false},   {"instantaneous", 1, 1.0e-4f, true, false},
      {"initial void ratio", 1, -1.0f, true, false}, {"finite strain, fresh deposit", 2, 0.0f, true, false},
      {"zero-stress surface", 3, 0.0f, true, false}, {"uniform fresh deposit", 2, 0.0f, false, false},
      {"uniform zero stress", 3, 0.0f, false, false}, {"porosity law", 99, 0.0f, true, false},
      {"per-cell choice", 9, 7200.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mixed_bed(c.sand_on);
    ICONSOL = c.option, TCONSOL = c.tconsol, VRDCOH2 = 1.5f;
    SIGREF = c.option == 99 ? 0.2f : 0.0f, VRDSIG = 1.0f, DVRSIG = 0.4f;  // porosity 0.4 + 0.2 share
    // A bed that has been laid down: the initial void ratios below the present.
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KB; ++K) VRDBED0(L, K) = 0.8f * VRDBED(L, K);
    for (int L = 2; L <= LA; ++L) ICONSMAP(L) = L - 1;
    const Snapshot before = take();
    if (c.per_cell)
      BEDCONS9(step());
    else
      BEDCONS(step());
    expect_conserved(before);
    // Every option here changes the bed; only constant porosity touches the
    // surface water of the sediment steps.
    EXPECT_NE(HBED(2, 4), before.h[3]);
    EXPECT_EQ(QWBEDF(2), 7.0f);
  }
}

TEST(Consolidation, ConstantPorosityReleasesTheTopLayersWaterAtTheSurface) {
  mixed_bed();
  ICONSOL = 0;
  BEDPOR0 = 0.6f;  // void ratio 1.5
  const float e = VRDBED(3, 3), h = HBED(3, 3);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K < KBT(L); ++K) VRDBED(L, K) = 1.5f;
  BEDCONS(step());
  EXPECT_FLOAT_EQ(HBED(3, 3), 2.5f * h / (1.0f + e));
  EXPECT_NEAR(QWBEDF(3), (e - 1.5f) * h / ((1.0f + e) * kDt), 1e-6f * QWBEDF(3));
  for (int K = 0; K < 3; ++K) EXPECT_FLOAT_EQ(QPWBED(3, K), 2.0e-5f);
  EXPECT_FLOAT_EQ(QPWBED(3, 3), 2.0e-5f + QWBEDF(3));
  // A bed already at the porosity stays as it is and releases nothing.
  mixed_bed();
  BEDPOR0 = 0.6f;
  QGWL.fill(0.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KB; ++K) VRDBED(L, K) = 1.5f;
  const Snapshot before = take();
  BEDCONS(step());
  const Snapshot after = take();
  for (std::size_t i = 0; i < before.h.size(); ++i) EXPECT_NEAR(after.h[i], before.h[i], 1e-7) << i;
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(QWBEDF(L), 0.0f, 1e-10f);
    for (int K = 0; K <= KBT(L); ++K) EXPECT_NEAR(QPWBED(L, K), 0.0f, 1e-10f);
  }
}

TEST(Consolidation, TimeScaleOptionFollowsItsClosedForms) {
  struct Case {
    float tconsol;
    double factor;  // share of the departure from VRDCOH2 that remains
  };
  const Case cases[] = {{0.0f, 0.0}, {1.0e-4f, 0.0}, {7200.0f, std::exp(-0.5)}, {3600.0f, std::exp(-1.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tconsol);
    mixed_bed();
    ICONSOL = 1, TCONSOL = c.tconsol, VRDCOH2 = 1.5f;
    const float e = VRDBED(2, 2), h = HBED(2, 2);
    BEDCONS(step());
    const double e2 = 1.5 + (e - 1.5) * c.factor;
    EXPECT_NEAR(VRDBED(2, 2), e2, 1e-5);
    EXPECT_NEAR(HBED(2, 2), (1.0 + e2) * h / (1.0 + e), 1e-6);
    EXPECT_FLOAT_EQ(VRDBED1(2, 2), e);
    EXPECT_NEAR(PORBED(2, 2), e2 / (1.0 + e2), 1e-6);
  }
  // Below 0: the two top layers return to their initial void ratios.
  mixed_bed();
  ICONSOL = 1, TCONSOL = -1.0f;
  KBT(4) = 1;
  for (int K = 1; K <= KB; ++K) VRDBED0(2, K) = VRDBED0(4, K) = 1.0f;
  const float bottom = VRDBED(2, 1), single = VRDBED(4, 1);
  BEDCONS(step());
  EXPECT_FLOAT_EQ(VRDBED(2, 4), 1.0f);
  EXPECT_FLOAT_EQ(VRDBED(2, 3), 1.0f);
  EXPECT_FLOAT_EQ(VRDBED(2, 2), VRDBED1(2, 2));
  EXPECT_FLOAT_EQ(VRDBED(2, 1), bottom);
  EXPECT_FLOAT_EQ(VRDBED(4, 1), 1.0f);
  EXPECT_FLOAT_EQ(VRDBED1(4, 1), single);
}

TEST(Consolidation, OtherOptionsOnlyRefreshTotalsAndBulkDensity) {
  for (int option : {-1, 98, 100}) {
    SCOPED_TRACE(option);
    mixed_bed();
    ICONSOL = option;
    // Porosity 0.6 and 800 000 g/m2 of solids in 1 m: 600 + 800 kg/m3.
    SEDB(2, 1, 1) = 600000.0f, SNDB(2, 1, 1) = 200000.0f, HBED(2, 1) = 1.0f, PORBED(2, 1) = 0.6f;
    HBED(2, 2) = 0.0f;
    const Snapshot before = take();
    BEDCONS(step());
    EXPECT_EQ(take().h, before.h);
    EXPECT_FLOAT_EQ(SEDBT(2, 1) + SNDBT(2, 1), 800000.0f);
    EXPECT_FLOAT_EQ(BDENBED(2, 1), 1400.0f);
    EXPECT_EQ(BDENBED(2, 2), 0.0f);
  }
  // Without sediment nothing is touched, not even the bulk density.
  mixed_bed();
  TRANSW(6) = TRANSW(7) = 0;
  ICONSOL = 2;
  BDENBED(2, 1) = 5.0f;
  const Snapshot before = take();
  BEDCONS(step());
  EXPECT_EQ(take().h, before.h);
  EXPECT_EQ(BDENBED(2, 1), 5.0f);
}

TEST(Consolidation, OneLayerFiniteStrainRelaxesImplicitlyTowardTheSurfaceVoidRatio) {
  mixed_bed(false);
  ICONSOL = 2;
  KBT(3) = 1;
  const float e = VRDBED(3, 1), S = HBED(3, 1) / (1.0f + e);
  BEDCONS(step());
  // One equation: x = (e + t (q0 - G c + C e_dep)/S)/(1 + t C/S), C = 2 m c/S.
  const double c = BEDHYDCON(e, 0, 0, 0, 0), m = BEDDSIGDE(e, 0, 0, 0);
  const double C = 2.0 * m * c / S, G = 2.65 - 1.0, t = kDt, q0 = 2.0e-5;
  const double x = (e + t * (q0 - G * c + C * 8.0) / S) / (1.0 + t * C / S);
  const double q1 = G * c - C * (8.0 - x);
  EXPECT_NEAR(VRDBED(3, 1), e - t * (q1 - q0) / S, 1e-5);
  for (int K = 2; K <= KB; ++K) EXPECT_EQ(HBED(3, K), 0.0f);
}

// A column of fresh mud on its own ends denser at depth with its pore water
// at rest. Under the fresh-deposit surface it settles monotonically, water
// leaving through the surface throughout; the zero-stress surface lets the
// top loosen first.
TEST(Consolidation, FreshMudSettlesToSelfWeightEquilibrium) {
  for (int option : {2, 3}) {
    for (int layers : {4, 10}) {
      SCOPED_TRACE("option " + std::to_string(option) + ", layers " + std::to_string(layers));
      testing::bed_fixture(1, 0, 0, layers, 0, {"."});
      for (RArr2* a : {&g_vfc, &g_vfs, &g_d50}) a->allocate(LC, KB);
      QGWL.allocate(LC);
      QWBEDF.allocate(LC);
      QPWBED.allocate(LC, Dim(0, KB));
      VRDDEP.allocate(1);
      SIGREF = HYDKREF = 0.0f;
      ICONSOL = option;
      VRDCOH = VRDDEP(1) = 8.0f;
      const int L = 2;
      KBT(L) = KB;
      CELLAREA(L) = 100.0f, RCELLAREA(L) = 0.01f;
      for (int K = 1; K <= KB; ++K) {
        BEDVFRAC(L, K, 1) = g_vfc(L, K) = 1.0f;
        VRDBED(L, K) = VRDBED1(L, K) = 8.0f;
        HBED(L, K) = HBED1(L, K) = 0.05f;
      }
      const float dt = 86400.0f;
      double total = 0.0;
      for (int K = 1; K <= KB; ++K) total += HBED(L, K);
      double first_q = 0.0, q = 0.0;
      for (int n = 0; n < 3000; ++n) {
        BEDCONS(step(dt));
        double now = 0.0;
        for (int K = 1; K <= KB; ++K) now += HBED(L, K);
        q = QPWBED(L, KB);
        if (option == 2) {
          ASSERT_LE(now, total * (1.0 + 1e-6)) << "step " << n;
          ASSERT_GE(q, -1e-12) << "step " << n;
        }
        total = now;
        if (n == 0) first_q = std::fabs(q);
      }
      EXPECT_GT(first_q, 0.0);
      EXPECT_LT(std::fabs(q), 1e-3 * first_q);
      for (int K = 1; K < KB; ++K) EXPECT_LT(VRDBED(L, K), VRDBED(L, K + 1)) << K;
      // At rest every interface carries no water: the self-weight term is
      // balanced by the stress gradient.
      for (int K = 1; K < KB; ++K) EXPECT_NEAR(QPWBED(L, K), 0.0, 1e-3 * first_q) << K;
    }
  }
}

// A grid large enough to run in threads gives the bits of the serial run.
TEST(Consolidation, ThreadedColumnsMatchTheSerialRun) {
  auto run = [](int threads) {
    const std::vector<std::string> map(70, std::string(70, '.'));
    testing::bed_fixture(1, 1, 0, 4, 0, map);
    for (RArr2* a : {&g_vfc, &g_vfs, &g_d50}) a->allocate(LC, KB);
    QGWL.allocate(LC);
    QWBEDF.allocate(LC);
    QPWBED.allocate(LC, Dim(0, KB));
    VRDDEP.allocate(2);
    SIGREF = HYDKREF = 0.0f;
    ICONSOL = 2;
    VRDCOH = VRDDEP(1) = 8.0f;
    for (int L = 2; L <= LA; ++L) {
      KBT(L) = 1 + L % 4;
      CELLAREA(L) = 100.0f, RCELLAREA(L) = 0.01f;
      for (int K = 1; K <= KB; ++K) {
        const float e = 2.0f + 0.5f * static_cast<float>(K) + 0.001f * static_cast<float>(L % 97);
        g_vfc(L, K) = BEDVFRAC(L, K, 1) = 0.8f;
        g_vfs(L, K) = BEDVFRAC(L, K, 2) = 0.2f;
        g_d50(L, K) = 2.0e-4f;
        VRDBED(L, K) = VRDBED1(L, K) = e;
        VDRBEDSND(L, K) = 0.6f;
        VDRBEDSED(L, K) = (e - 0.12f) / 0.8f;
        HBED(L, K) = HBED1(L, K) = 0.05f;
      }
    }
    ASSERT_GT(LA, NPARCELLS);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    BEDCONS(step());
    omp_set_num_threads(before);
  };
  run(1);
  const Snapshot serial = take();
  std::vector<float> q;
  for (int L = 2; L <= LA; ++L) q.push_back(QPWBED(L, KBT(L)));
  run(4);
  EXPECT_EQ(take().h, serial.h);
  for (int L = 2; L <= LA; ++L) ASSERT_EQ(QPWBED(L, KBT(L)), q[static_cast<std::size_t>(L - 2)]) << L;
}

TEST(Consolidation, PerCellChoiceMatchesTheSingleOptionColumnByColumn) {
  for (int option : {2, 3}) {
    SCOPED_TRACE(option);
    mixed_bed();
    ICONSOL = option;
    BEDCONS(step());
    const Snapshot whole = take();
    std::vector<double> q;
    for (int L = 2; L <= LA; ++L)
      for (int K = 0; K <= KB; ++K) q.push_back(QPWBED(L, K));
    mixed_bed();
    ICONSOL = 9;
    for (int L = 2; L <= LA; ++L) ICONSMAP(L) = option;
    // The middle cell is left out; its neighbours do not notice.
    ICONSMAP(3) = -1;
    QPWBED.fill(-3.0f);
    const Snapshot untouched = take();
    BEDCONS9(step());
    const Snapshot mapped = take();
    std::size_t i = 0, j = 0;
    for (int L = 2; L <= LA; ++L) {
      for (int K = 1; K <= KB; ++K, ++i)
        EXPECT_EQ(mapped.h[i], L == 3 ? untouched.h[i] : whole.h[i]) << L << " " << K;
      for (int K = 0; K <= KB; ++K, ++j) EXPECT_EQ(QPWBED(L, K), L == 3 ? -3.0f : q[j]) << L << " " << K;
    }
    // The totals and bulk densities are not refreshed.
    EXPECT_EQ(BDENBED(2, 1), 0.0f);
  }
}

TEST(Consolidation, ColumnWithAnEmptyActiveLayerWaitsAndIsLogged) {
  ScratchDir dir("consol");
  mixed_bed();
  ICONSOL = 2;
  HBED(2, 2) = HBED1(2, 2) = 0.0f;  // an emptied layer under two full ones
  const Snapshot before = take();
  ASSERT_EQ(testing::run_with_logs(dir, [] { BEDCONS(step()); }), 0);
  for (int K = 1; K <= KB; ++K) EXPECT_EQ(HBED(2, K), before.h[static_cast<std::size_t>(K - 1)]);
  for (int K = 0; K <= 4; ++K) EXPECT_FLOAT_EQ(QPWBED(2, K), 2.0e-5f);
  EXPECT_NE(HBED(3, 3), before.h[6]);  // the other columns consolidate
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_NE(log.find("BEDCONS:        1 CELLS WITH AN ACTIVE BED LAYER WITHOUT SOLIDS"), std::string::npos) << log;
}

TEST(Consolidation, NonFiniteBedStopsWithTheCrashDump) {
  ScratchDir dir("consol");
  mixed_bed();
  ICONSOL = 99;
  SIGREF = 0.0f, DVRSIG = 1.0f;  // porosity 1: no finite void ratio
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { BEDCONS(step()); }, &console), 1);
  const std::string msg = " NON-FINITE BED AFTER CONSOLIDATION L,I,J,K = ";
  EXPECT_NE(console.find(msg + "     2     1     1     1"), std::string::npos) << console;
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(msg), std::string::npos);
  testing::expect_crash_dump(dir);
}

}  // namespace
}  // namespace tamo
