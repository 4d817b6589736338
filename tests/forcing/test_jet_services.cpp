// The services of the jet model: seawater density, the ambient column of
// the discharge cell and its interpolation, the discharge of each jet kind
// and the toxic partitioning inside an element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcing/jetplume.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/jet_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using nearfield::JPAMB;
using testing::kJetCell;

// The standard's one-atmosphere check values, in single precision.
TEST(SeawaterDensity, PublishedCheckValuesAndTheSedimentFactor) {
  struct Case {
    float S, T;
    double rho;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 999.842594},
                                         {0, 5, 999.96675},
                                         {35, 5, 1027.67547},
                                         {35, 25, 1023.34306},
                                         {0, 25, 997.04796},
                                         {35, 0, 1028.10633}}) {
    SCOPED_TRACE(std::to_string(c.S) + " " + std::to_string(c.T));
    EXPECT_NEAR(DENSUNESCO(c.S, 0.0f, c.T), c.rho, 2e-4);
    // 1000 g/m3 of sediment raise the clear-water density by 0.06 %.
    EXPECT_NEAR(DENSUNESCO(c.S, 1000.0f, c.T) / DENSUNESCO(c.S, 0.0f, c.T), 1.0006, 1e-6);
  }
  // A salinity below zero counts as fresh water.
  EXPECT_EQ(DENSUNESCO(-0.5f, 0.0f, 10.0f), DENSUNESCO(0.0f, 0.0f, 10.0f));
}

// A column of three layers of 2 m: layer centres at -5, -3 and -1 m.
TEST(AmbientColumn, LayerCentresHoldTheCellValuesAndTheEndsHold) {
  testing::jet_column(3, 6.0f);
  testing::layer_salinity({30.0f, 20.0f, 10.0f});
  const testing::ScratchDir dir("ambient");
  ASSERT_EQ(testing::run_with_logs(dir, [] { nearfield::build_ambient(kJetCell); }), 0);
  ASSERT_EQ(JPAMB.np, 3);
  EXPECT_FLOAT_EQ(JPAMB.Z[0], -5.0f);
  EXPECT_FLOAT_EQ(JPAMB.Z[1], -3.0f);
  EXPECT_FLOAT_EQ(JPAMB.Z[2], -1.0f);
  const int S = nearfield::kConc;
  struct Case {
    float z, S;
  };
  for (const Case& c : std::vector<Case>{{-6.0f, 30.0f}, {-5.0f, 30.0f}, {-4.5f, 27.5f}, {-3.0f, 20.0f},
                                         {-1.5f, 12.5f}, {-1.0f, 10.0f}, {0.5f, 10.0f}}) {
    nearfield::JPSERINT(c.z);
    EXPECT_FLOAT_EQ(JPAMB.at[S], c.S) << c.z;
    EXPECT_FLOAT_EQ(JPAMB.at[S + 1], 20.0f) << c.z;
  }
  // One line per layer in "JPBUG": layer twice, cell, its north and south
  // neighbours, salinity, temperature, first toxic.
  const std::vector<std::string> bug = dir.lines("JPBUG");
  ASSERT_EQ(bug.size(), 3u);
  EXPECT_EQ(bug[0].substr(0, 30), "     1     1     2" + std::string(6 - std::to_string(LNCELL(2)).size(), ' ') +
                                      std::to_string(LNCELL(2)) +
                                      std::string(6 - std::to_string(LSCELL(2)).size(), ' ') +
                                      std::to_string(LSCELL(2)));
  EXPECT_EQ(bug[2].substr(30), "   0.10000E+02   0.20000E+02   0.00000E+00");

  // A one-layer model has one point, whose values hold at every elevation.
  testing::jet_column(1, 6.0f);
  testing::layer_salinity({25.0f});
  ASSERT_EQ(testing::run_with_logs(dir, [] { nearfield::build_ambient(kJetCell); }), 0);
  for (float z : {-7.0f, -3.0f, 1.0f}) {
    nearfield::JPSERINT(z);
    EXPECT_FLOAT_EQ(JPAMB.at[S], 25.0f);
  }
}

// The current at the cell centre, turned east and north by the cell's
// rotation, and the vertical current of a layer centre: the mean of the
// sigma velocities at its faces plus the share sigma of the surface's rise.
TEST(AmbientColumn, CurrentsAreTurnedEastNorthAndFollowTheRisingSurface) {
  testing::jet_column(2, 4.0f);
  const int L = kJetCell;
  U(L, 1) = 0.2f;
  U(L + 1, 1) = 0.4f;  // u at the centre 0.3
  V(L, 1) = V(LNCELL(L), 1) = 0.1f;
  ROTEU(L) = 0.0f, ROTEV(L) = -1.0f, ROTNU(L) = 1.0f, ROTNV(L) = 0.0f;  // grid turned a quarter left
  W(L, 1) = 0.02f;
  const float rise = 0.001f;  // m/s of surface rise
  for (int l = 1; l <= LC; ++l) P(l) = P1(l) + G * rise * DT;
  const testing::ScratchDir dir("ambientcurrent");
  ASSERT_EQ(testing::run_with_logs(dir, [] { nearfield::build_ambient(kJetCell); }), 0);
  const float* k1 = &JPAMB.val[0];
  const float* k2 = &JPAMB.val[static_cast<std::size_t>(JPAMB.nv)];
  EXPECT_FLOAT_EQ(k1[nearfield::kUa], -0.1f);
  EXPECT_FLOAT_EQ(k1[nearfield::kVa], 0.3f);
  EXPECT_NEAR(k1[nearfield::kWa], 0.01f + 0.25f * rise, 1e-7f);
  EXPECT_NEAR(k2[nearfield::kWa], 0.01f + 0.75f * rise, 1e-7f);
}

// The discharge per port of each kind: the constant and the series flow of
// a source jet with their layer-1 concentrations weighted by their shares;
// the withdrawn water of a withdrawal-return jet with its rises.
TEST(JetDischarge, FlowAndConcentrationsOfEachKind) {
  testing::jet_column(2, 4.0f);
  testing::jet_tables(1);
  nearfield::Discharge d;
  // Source jet: 0.01 m3/s at 5 PSU and a series of 0.01 + 0.02 m3/s at 20 PSU.
  JPCQ(1, 1, 1) = 5.0f;
  NSERJP(1, 0) = 1;
  NSERJP(1, 1) = 1;
  QSERT(1, 1) = 0.01f;
  QSERT(2, 1) = 0.02f;
  CSERT(1, 1, 1) = 20.0f;
  CSERT(2, 1, 1) = 99.0f;  // the jet reads layer 1 only
  ASSERT_TRUE(nearfield::jet_source(1, d));
  EXPECT_FLOAT_EQ(d.Q0, 0.04f);
  EXPECT_FLOAT_EQ(d.c[0], 5.0f * 0.25f + 20.0f * 0.75f);
  // A series at zero leaves the constant flow with its card values.
  QSERT(1, 1) = QSERT(2, 1) = 0.0f;
  ASSERT_TRUE(nearfield::jet_source(1, d));
  EXPECT_FLOAT_EQ(d.Q0, 0.01f);
  EXPECT_FLOAT_EQ(d.c[0], 5.0f);

  // Withdrawal-return jet: water of 30 PSU and 12 deg C withdrawn from
  // layer 2, 0.03 m3/s constant with a rise of 2 PSU and 0.01 m3/s of
  // series with a rise of 6 PSU.
  JPTYPE(1) = 2;
  JPWQCON(1) = 0.03f;
  JPWCOL(1) = JPWROW(1) = 1;
  JPWLAY(1) = 2;
  JPWRSER(1) = 1;
  JPCRISE(1, 1) = 2.0f;
  QWRSERT(1) = 0.01f;
  CQWRSERT(1, 1) = 6.0f;
  SAL1(kJetCell, 2) = 30.0f;
  SAL(kJetCell, 2) = 99.0f;  // the previous level is withdrawn
  TEM1(kJetCell, 2) = 12.0f;
  ASSERT_TRUE(nearfield::jet_source(1, d));
  EXPECT_FLOAT_EQ(d.Q0, 0.04f);
  EXPECT_FLOAT_EQ(d.c[0], 2.0f * 0.75f + 30.0f + 6.0f * 0.25f);
  EXPECT_FLOAT_EQ(d.c[1], 12.0f);
  // No flow, whatever the withdrawal cell holds; no discharge for a kind
  // other than 1 and 2.
  JPWQCON(1) = 0.0f;
  QWRSERT(1) = 0.0f;
  EXPECT_FALSE(nearfield::jet_source(1, d));
  JPTYPE(1) = 3;
  JPQCON(1) = 1.0f;
  EXPECT_FALSE(nearfield::jet_source(1, d));
}

// Sorption of one toxic onto one cohesive and one sand class of an element.
TEST(JetPartition, ActiveClassesSorbByTheirOption) {
  NTOX = 1;
  NSED = 1;
  NSND = 1;
  ITXSWC.allocate(2, 1);
  TXPCWC.allocate(2, 1);
  TXP2WC.allocate(2, 1);
  TXPCWC(1, 1) = 0.01f;  // per g/m3
  TXPCWC(2, 1) = 0.002f;
  TXP2WC(1, 1) = 0.5f;
  // Element concentrations: S, T, D, toxic, cohesive 100 g/m3, sand 50 g/m3.
  const float c[] = {0, 20, 0, 1, 100, 50};
  struct Case {
    int coh, sand, opt1, opt2;
    float fraction;
  };
  const float r_coh = 100 * 0.01f, r_coh_pow = 100 * 0.01f * 10.0f, r_sand = 50 * 0.002f;
  for (const Case& k : std::vector<Case>{{1, 1, 0, 0, (r_coh + r_sand) / (1 + r_coh + r_sand)},
                                         {1, 0, 0, 0, r_coh / (1 + r_coh)},
                                         {0, 1, 0, 0, r_sand / (1 + r_sand)},
                                         {1, 1, 1, 0, (r_coh_pow + r_sand) / (1 + r_coh_pow + r_sand)},
                                         {1, 1, 2, 0, r_sand / (1 + r_sand)},  // option 2 sorbs nothing
                                         {0, 0, 0, 0, 0.0f}}) {
    SCOPED_TRACE(k.coh * 1000 + k.sand * 100 + k.opt1 * 10 + k.opt2);
    TRANSW(6) = k.coh;
    TRANSW(7) = k.sand;
    ITXSWC(1, 1) = k.opt1;
    ITXSWC(2, 1) = k.opt2;
    float tpf = -1.0f;
    nearfield::partition(c, &tpf);
    EXPECT_FLOAT_EQ(tpf, k.fraction);
  }
  NTOX = NSED = NSND = 0;
  TRANSW(6) = TRANSW(7) = 0;
}

}  // namespace
}  // namespace tamo
