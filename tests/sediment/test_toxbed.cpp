// The bed toxic on prepared fields: the phase fractions of a bed layer for
// each carbon switch, and the implicit column of two bed layers under one
// water layer (conservation, equilibrium, the two precisions, the
// correction of the reduced step).
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/sediment.hpp"
#include "sediment/toxbed.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/drivers.hpp"
#include "state/hydro.hpp"
#include "state/sediment_step.hpp"
#include "state/transport.hpp"
#include "support/crash_dump.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

// One water cell (L = 2) of depth 2 m in one water layer over two bed
// layers of 0.1 m and porosity 0.5, one cohesive class of 100 g/m2 per
// layer and one sand class of 200 g/m2, one toxic.
void bed_cell() {
  LA = 2, KC = 1, KB = 2, NTOX = 1, NSED = 1, NSND = 1;
  const int n = 2, nc = 2;
  TRANSW.fill(1);
  DZC.allocate(KC);
  DZC(1) = 1.0f;
  HP.allocate(n);
  HP(2) = 2.0f;
  WETMASK.allocate(n);
  WETMASK(2) = true;
  KBT.allocate(n);
  KBT(2) = 2;
  for (RArr2* a : {&HBED, &PORBED, &DOCB, &POCB}) a->allocate(n, KB);
  QPWBED.allocate(n, Dim(0, KB));
  SEDB.allocate(n, KB, 1);
  SNDB.allocate(n, KB, 1);
  FPOCB.allocate(n, KB, nc);
  TOXB.allocate(n, KB, 1);
  for (RArr3* a : {&TOXPFTB, &TOXFDB, &TOXCDB}) a->allocate(n, KB, 1);
  TOXPFB.allocate(n, KB, nc + 2, 1);
  TOX.allocate(n, KC, 1);
  TOXPFTW.allocate(n, KC, 1);
  TADFLUX.allocate(n, 1);
  for (int K = 1; K <= KB; ++K) {
    HBED(2, K) = 0.1f, PORBED(2, K) = 0.5f;
    SEDB(2, K, 1) = 100.0f, SNDB(2, K, 1) = 200.0f;
    FPOCB(2, K, 1) = FPOCB(2, K, 2) = 1.0f;
    DOCB(2, K) = 2.0f, POCB(2, K) = 3.0f;
  }
  ITXPOPT.allocate(1);
  TXPCBD.allocate(nc, 1);
  TXC2A.allocate(2, 1);
  for (FArray<float, 1>* a : {&TOXBDIF, &TOXBMIX, &TOXBEX1, &TOXBEX2}) a->allocate(1);
  ITOXBMIX.allocate(1);
  ITXPOPT(1) = 3;
  IPMXOPT.allocate(1);
  IPMXOPT(1) = 0;
  ITOXB1 = 0, ITOXB2 = 0, ITOXALL = 0;
  for (RArr1* a : {&CELLAREA, &TOXBWP, &TOXB2WP, &TOXW2BP, &TOXBWD, &TOXB2WD, &TOXW2BD, &TXBWAD1,
                   &TXB2WAD1, &TXW2BAD1, &TXBWAD2, &TXB2WAD2, &TXW2BAD2})
    a->allocate(n);
  CELLAREA(2) = 100.0f;
  IL.allocate(n), JL.allocate(n);
  IL(2) = 3, JL(2) = 4;
  SEDBT.allocate(n, KB);
  TOXFDW.allocate(n, KC, 1);
  TOXCDW.allocate(n, KC, 1);
  TXPCBD(1, 1) = 1e-3f, TXPCBD(2, 1) = 1e-4f;
  TXC2A(1, 1) = 0.01f, TXC2A(2, 1) = 0.02f;
}

TEST(BedToxicPartition, PhasesShareTheToxicByTheirWeightsAgainstThePoreWater) {
  // Pore water 0.05 m; weights 100 x 1e-3 = 0.1 (cohesive), 200 x 1e-4 =
  // 0.02 (sand), 0.05 x 0.01 x 2 = 0.001 (DOC), 0.1 x 0.02 x 3 = 0.006 (POC).
  struct Case {
    const char* what;
    int option;
    float hbed;
    float free, complexed, particulate;
  };
  const float pw = 0.05f;
  const Case cases[] = {
      {"both carbon phases", 1, 0.1f, pw / 0.177f, 0.001f / 0.177f, 0.126f / 0.177f},
      {"DOC phase only", 2, 0.1f, pw / 0.171f, 0.001f / 0.171f, 0.12f / 0.171f},
      {"classes only", 3, 0.1f, pw / 0.17f, 0.0f, 0.12f / 0.17f},
      {"layer without thickness", 1, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bed_cell();
    ITXPOPT(1) = c.option;
    HBED(2, 1) = HBED(2, 2) = c.hbed;
    toxic_bed_partition(1);
    for (int K = 1; K <= KB; ++K) {
      EXPECT_NEAR(TOXFDB(2, K, 1), c.free, 1e-6f);
      EXPECT_NEAR(TOXCDB(2, K, 1), c.complexed, 1e-6f);
      EXPECT_NEAR(TOXPFTB(2, K, 1), c.particulate, 1e-6f);
      if (c.hbed > 0.0f) {
        EXPECT_NEAR(TOXFDB(2, K, 1) + TOXCDB(2, K, 1) + TOXPFTB(2, K, 1), 1.0f, 1e-6f);
        // The sand class sits behind the cohesive ones.
        EXPECT_NEAR(TOXPFB(2, K, 2, 1) / TOXPFB(2, K, 1, 1), 0.2f, 1e-6f);
      }
    }
  }
  // Sand off: its weight vanishes from every layer.
  bed_cell();
  TRANSW(7) = 0;
  toxic_bed_partition(1);
  EXPECT_EQ(TOXPFB(2, 1, 2, 1), 0.0f);
  EXPECT_NEAR(TOXFDB(2, 1, 1), pw / 0.15f, 1e-6f);
}

// Column total per unit area: bed layers plus bottom water layer.
double column_total() {
  return double(TOXB(2, 1, 1)) + TOXB(2, 2, 1) + double(HP(2)) * DZC(1) * TOX(2, 1, 1);
}

TEST(BedToxicColumn, ExchangeConservesTheColumnAndReachesTheMobileEquilibrium) {
  bed_cell();
  toxic_bed_partition(1);
  RArr2 mix;
  mix.allocate(LA, KB);
  TOX(2, 1, 1) = 1.0f;  // clean bed under toxic water
  TOXB(2, 1, 1) = TOXB(2, 2, 1) = 0.0f;
  TOXPFTW(2, 1, 1) = 0.0f;

  // No exchange at all: everything stays where it is.
  TOXBDIF(1) = 0.0f, TOXBMIX(1) = 0.0f;
  toxic_bed_column(1, 1.0f / 3600.0f, mix);
  EXPECT_FLOAT_EQ(TOX(2, 1, 1), 1.0f);
  EXPECT_EQ(TOXB(2, 1, 1), 0.0f);
  EXPECT_EQ(TADFLUX(2, 1), 0.0f);

  // Exchange as a velocity, diffusion and mixing between the layers, pore
  // water rising through the bed: the total stays. Then, without the flow
  // and after long enough (ten steps of a day), the mobile concentrations
  // of every layer match the water's.
  TOXBDIF(1) = 1e-6f, TOXBMIX(1) = 1e-5f, ITOXBMIX(1) = 1;
  mix(2, 1) = 1e-6f;
  for (int K = 0; K <= KB; ++K) QPWBED(2, K) = 1e-8f;
  QPWBED(2, 0) = 0.0f;
  const double total = column_total();
  for (int step = 0; step < 10; ++step) {
    toxic_bed_column(1, 1.0f / 86400.0f, mix);
    EXPECT_NEAR(column_total(), total, 1e-6 * total);
  }
  EXPECT_GT(TOXB(2, 2, 1), 0.0f);
  for (int K = 0; K <= KB; ++K) QPWBED(2, K) = 0.0f;
  for (int step = 0; step < 10; ++step) toxic_bed_column(1, 1.0f / 86400.0f, mix);
  EXPECT_NEAR(column_total(), total, 1e-6 * total);
  const double water_mobile = TOX(2, 1, 1);
  for (int K = 1; K <= KB; ++K) {
    const double mobile = TOXB(2, K, 1) * (1.0 - TOXPFTB(2, K, 1)) / (HBED(2, K) * PORBED(2, K));
    EXPECT_NEAR(mobile, water_mobile, 1e-4 * water_mobile) << K;
  }
}

TEST(BedToxicColumn, SingleAndDoublePrecisionAgreeAndTheReducedStepKeepsTheTotal) {
  auto prepare = [] {
    bed_cell();
    ITXPOPT(1) = 1;
    toxic_bed_partition(1);
    TOX(2, 1, 1) = 0.3f;
    TOXB(2, 1, 1) = 2.0f, TOXB(2, 2, 1) = 5.0f;
    TOXPFTW(2, 1, 1) = 0.2f;
    TOXBDIF(1) = 1e-7f, TOXBMIX(1) = 1e-6f, ITOXBMIX(1) = 0;
    TOXBEX1(1) = 1e-7f, TOXBEX2(1) = 0.15f;  // mixes the interface at 0.1 m
    QPWBED(2, 1) = -2e-8f, QPWBED(2, 2) = 1e-8f;
  };
  prepare();
  RArr2 mix;
  mix.allocate(LA, KB);
  constant_bed_mixing(1, mix);
  EXPECT_NEAR(mix(2, 1), 2e-7f / (2.0f - 2.0f * TOXPFTB(2, 1, 1)), 1e-12f);
  EXPECT_EQ(mix(2, 2), 0.0f);
  toxic_bed_column(1, 1.0f / 600.0f, mix);
  const float single[] = {TOXB(2, 1, 1), TOXB(2, 2, 1), TOX(2, 1, 1), TADFLUX(2, 1)};
  prepare();
  TOXBSOLVE(1, 1.0f / 600.0f, mix);
  const float dbl[] = {TOXB(2, 1, 1), TOXB(2, 2, 1), TOX(2, 1, 1), TADFLUX(2, 1)};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(single[i], dbl[i], 1e-5f * std::fabs(dbl[i])) << i;

  // The reduced step on the same cell over a sediment step of 600 s: the
  // same column, then corrected so the total is kept to rounding; its
  // exchange flux is the water layer's gain per second.
  prepare();
  TRANSW(5) = 1;
  DTSEDI = 1.0f / 600.0f;
  const double total = column_total();
  const float water0 = HP(2) * DZC(1) * TOX(2, 1, 1);
  TOXPART();
  EXPECT_NEAR(column_total(), total, 1e-6 * total);
  EXPECT_NEAR(TOXB(2, 1, 1), dbl[0], 1e-5f * dbl[0]);
  EXPECT_NEAR(TADFLUX(2, 1), (HP(2) * DZC(1) * TOX(2, 1, 1) - water0) / 600.0f, 1e-9f);
}

// Toxic in water and bed of the column step's test cell.
void toxic_column() {
  ITXPOPT(1) = 1;
  TOX(2, 1, 1) = 0.3f;
  TOXB(2, 1, 1) = 2.0f, TOXB(2, 2, 1) = 5.0f;
  TOXPFTW(2, 1, 1) = 0.2f;
  TOXBDIF(1) = 1e-7f, TOXBMIX(1) = 1e-6f, ITOXBMIX(1) = 0;
  TOXBEX1(1) = 1e-7f, TOXBEX2(1) = 0.15f;
  QPWBED(2, 1) = -2e-8f, QPWBED(2, 2) = 1e-8f;
  TRANSW(5) = 1;
}

TEST(BedToxicStep, CorrectionsKeepTheColumnAndTheReducedStepMatchesTheFirstOption) {
  // Each option on the same cell over 600 s: the total kept to rounding.
  float option1[3] = {};
  for (int option : {0, 1, 2, 7}) {
    SCOPED_TRACE(option);
    bed_cell();
    toxic_column();
    ITOXB2 = option;
    DTTOXSUM = 600.0f;
    const double total = column_total();
    const float water0 = HP(2) * DZC(1) * TOX(2, 1, 1);
    TADFLUX(2, 1) = -99.0f;
    CALTOXB();
    EXPECT_NEAR(column_total(), total, 1e-5 * total);
    // The exchange flux is formed whatever the option (none stale).
    EXPECT_NEAR(TADFLUX(2, 1), (HP(2) * DZC(1) * TOX(2, 1, 1) - water0) / 600.0f, 1e-9f);
    if (option == 1) option1[0] = TOXB(2, 1, 1), option1[1] = TOXB(2, 2, 1), option1[2] = TOX(2, 1, 1);
  }
  bed_cell();
  toxic_column();
  DTSEDI = 1.0f / 600.0f;
  TOXPART();
  EXPECT_EQ(TOXB(2, 1, 1), option1[0]);
  EXPECT_EQ(TOXB(2, 2, 1), option1[1]);
  EXPECT_EQ(TOX(2, 1, 1), option1[2]);
}

TEST(BedToxicStep, ExchangeBudgetsSplitTheFluxIntoFreeAndComplexedUpwind) {
  bed_cell();
  toxic_column();
  ITOXALL = 1;
  DTTOXSUM = 600.0f;
  TOXFDW(2, 1, 1) = 0.6f, TOXCDW(2, 1, 1) = 0.2f;  // water: 3/4 free
  CALTOXB();
  const float F = TADFLUX(2, 1);
  ASSERT_NE(F, 0.0f);
  const float total = F * CELLAREA(2) * 600.0f;
  // Upwind: the side the toxic leaves gives the composition.
  const float fd = F < 0 ? 0.75f : TOXFDB(2, 2, 1) / (TOXFDB(2, 2, 1) + TOXCDB(2, 2, 1));
  EXPECT_NEAR(TOXBWP(2), fd * total, 1e-6f * std::fabs(total));
  EXPECT_NEAR(TOXBWP(2) + TOXBWD(2), total, 1e-6f * std::fabs(total));
  EXPECT_EQ(TXBWAD1(2), TOXBWP(2));
  EXPECT_EQ(TXBWAD2(2), TOXBWD(2));
  EXPECT_EQ(TOXB2WP(2) + TOXW2BP(2), TOXBWP(2));
}

TEST(BedToxicStep, WhollyParticulateLayerIsKeptJustMobileWithAWarning) {
  testing::ScratchDir dir("toxb_pftb1");
  bed_cell();
  PORBED(2, 1) = 0.0f;  // sediment without pore water: all of its toxic sorbed
  DTTOXSUM = 0.0f;      // the partition alone: no exchange interval yet
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALTOXB(); }), 0);
  EXPECT_FLOAT_EQ(TOXPFTB(2, 1, 1), 0.999999f);
  EXPECT_NE(dir.read("TAMOLOG.OUT").find("TOXPFTB(L,K,NT).EQ.1.0       3       4       1       1"),
            std::string::npos)
      << dir.read("TAMOLOG.OUT");
}

TEST(BedToxicStep, SolutionThatIsNotFiniteStopsTheRunInEitherPrecision) {
  for (int precision : {0, 1}) {
    SCOPED_TRACE(precision);
    testing::ScratchDir dir("toxb_nan");
    bed_cell();
    toxic_column();
    ITOXB1 = precision;
    DTTOXSUM = 600.0f;
    TOXB(2, 1, 1) = std::nanf("");
    const float water = TOX(2, 1, 1);
    std::string console;
    EXPECT_EQ(testing::run_with_logs(dir, [] { CALTOXB(); }, &console), 1);
    EXPECT_NE(console.find("  STOPPED BY TOX NAN"), std::string::npos) << console;
    const std::string log = dir.read("TAMOLOG.OUT");
    EXPECT_NE(log.find("TOX NAN NT,L =             1           3           4"), std::string::npos) << log;
    // Rows 1..3 of the column, the water row last.
    EXPECT_NE(log.find("\n     3 "), std::string::npos) << log;
    testing::expect_crash_dump(dir);
    EXPECT_EQ(TOX(2, 1, 1), water);  // nothing of the toxic stored
  }
}

}  // namespace
}  // namespace tamo
