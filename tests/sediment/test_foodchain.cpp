// Food-chain exposure output on a small two-layer basin of four water cells
// in zones 1, 1, 5 and 2 of five, with uniform water and bed fields: the
// header and layer diagnostics, the exposure layer of each zone, the
// two-stage averages against hand values, the period test, a zone left
// without wet cells and the end-of-run block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "sediment/bed_fixture.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kHeader{
    "DATA: OUTPUT TIME (DAYS), NTOX, NZONES, AERAGING PERIOD (SECS)",
    "DATA: NT    NZ   TXWF         TXWC         TXWP         DOCW         POCW         TXBF         TXBC         "
    "TXBP (roc)   DOCB         POCB        TXBPD (r)",
    "DATA:            UG/L         UG/L         UG/GM OC      MG/L         MG/KG         UG/L         UG/L         "
    "UG/GM OC     MG/L         MG/KG       UG/GM Dry",
};

// Water: toxic 2 with fractions 0.5 free, 0.25 complexed, 0.25 particulate,
// DOC 3 and POC 4. Bed: three layers of 0.1 m at porosity 0.5, 1000 g/m2 of
// solids and 5 of toxic each, fractions 0.2, 0.1 and 0.7, DOC 6, POC 2.
// Exposure depths 0.15 m (zone 1), 0.05 m (zone 5) and 0.25 m (the others).
struct FoodChainFixture {
  FoodChainFixture() {
    testing::bed_fixture(1, 0, 1, 3, 0, {"...."}, 2);
    for (RArr3* a : {&TOXFDW, &TOXCDW, &TOXPFTW}) a->ensure(LC, KC, 1);
    for (RArr3* a : {&TOXFDB, &TOXCDB, &TOXPFTB}) a->ensure(LC, KB, 1);
    PORBED.ensure(LC, KB);
    IFOODCH = 1, NFCZONE = 5, FCAVGPER = 1.0e6f, IFC1ST = 1, IPOCWC = 0, IPOCBD = 0;
    FCDEPTH1 = 0.15f, FCDEPTH2 = 0.25f, FCDEPTH3 = 0.05f;
    DT = 10.0f, N = 1, TUNIT = 86400.0f, TSTART = 0.0f, IDTDYN = 0, DTSEDSUM = 10.0f;
    const int zone[] = {0, 0, 1, 1, 5, 2, 0};
    for (int L = 1; L <= LC; ++L) {
      FCZONE(L) = zone[L], WETMASK(L) = true, CELLAREA(L) = 100.0f * static_cast<float>(L), KBT(L) = 3;
      for (int K = 1; K <= KC; ++K) {
        TOX(L, K, 1) = 2.0f, TOXFDW(L, K, 1) = 0.5f, TOXCDW(L, K, 1) = 0.25f, TOXPFTW(L, K, 1) = 0.25f;
        DOCW(L, K) = 3.0f, POCW(L, K) = 4.0f;
      }
      for (int K = 1; K <= KB; ++K) {
        HBED(L, K) = 0.1f, PORBED(L, K) = 0.5f, SEDB(L, K, 1) = 1000.0f, TOXB(L, K, 1) = 5.0f;
        TOXFDB(L, K, 1) = 0.2f, TOXCDB(L, K, 1) = 0.1f, TOXPFTB(L, K, 1) = 0.7f;
        DOCB(L, K) = 6.0f, POCB(L, K) = 2.0f;
      }
    }
  }
  ~FoodChainFixture() { IFOODCH = 0, IFC1ST = 0; }
};

int call(const ScratchDir& dir, int mode) {
  return testing::run_with_logs(dir, [mode] { FOODCHAIN(mode); });
}

// The record of a zone with the fixture's uniform fields: water columns
// 0.5 x 2, 0.25 x 2, 1000 x 0.25 x 2 / 4, DOC 3 and (POC option 0) no
// solids carbon; bed columns 0.2 x 5 / (0.1 x 0.5), 0.1 x 5 / 0.05,
// 1000 x 0.7 x 5 / (2 x 0.1), DOC 6, no solids carbon, 1000 x 0.7 x 5 / 1000.
std::string uniform_record(int zone, float water = 1.0f, float bed = 1.0f) {
  return io::fstring("(1X,2I6,11E13.5)", {1, zone, 1.0f * water, 0.5f * water, 125.0f * water, 3.0f * water,
                                           0.0f, 20.0f * bed, 10.0f * bed, 17500.0f * bed, 6.0f * bed, 0.0f,
                                           3.5f * bed});
}
std::string empty_record(int zone) { return uniform_record(zone, 0.0f, 0.0f); }

TEST(FoodChain, FirstCallWritesTheHeaderAndTheExposureLayersOfEveryZone) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  dir.write("FOODCHAIN.OUT", "STALE\n");
  ASSERT_EQ(call(dir, 0), 0);
  EXPECT_EQ(dir.lines("FOODCHAIN.OUT"), kHeader);
  // Zone 1 (0.15 m) reaches half of layer 2, zone 5 (0.05 m) half of the top
  // layer, zone 2 (0.25 m) half of layer 1.
  const std::vector<std::string> dia{
      io::fstring("(4I5,100F10.4)", {IL(2), JL(2), 2, 3, 0.5f, 1.0f}),
      io::fstring("(20X,100F10.4)", {0.1f, 0.1f}),
      io::fstring("(4I5,100F10.4)", {IL(3), JL(3), 2, 3, 0.5f, 1.0f}),
      io::fstring("(20X,100F10.4)", {0.1f, 0.1f}),
      io::fstring("(4I5,100F10.4)", {IL(4), JL(4), 3, 3, 0.5f}),
      io::fstring("(20X,100F10.4)", {0.1f}),
      io::fstring("(4I5,100F10.4)", {IL(5), JL(5), 1, 3, 0.5f, 1.0f, 1.0f}),
      io::fstring("(20X,100F10.4)", {0.1f, 0.1f, 0.1f}),
  };
  EXPECT_EQ(dir.lines("FOODCHAIN.DIA"), dia);
  EXPECT_EQ(IFC1ST, 0);
  // Later steps leave the diagnostics alone.
  KBT(2) = 1;
  ASSERT_EQ(call(dir, 0), 0);
  EXPECT_EQ(dir.lines("FOODCHAIN.DIA"), dia);
}

TEST(FoodChain, UniformFieldsAverageToTheirStepValuesWhateverTheStepLengths) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  FCAVGPER = 40.0f;
  DTSEDSUM = 10.0f, N = 1;
  ASSERT_EQ(call(dir, 0), 0);
  EXPECT_EQ(dir.lines("FOODCHAIN.OUT").size(), 3u) << "the period is not complete";
  DTSEDSUM = 30.0f, N = 4;
  ASSERT_EQ(call(dir, 0), 0);
  std::vector<std::string> expect = kHeader;
  expect.push_back(io::fstring("(F12.4,2I7,F12.3)", {40.0f / 86400.0f, 1, 5, 40.0f}));
  for (int z : {1, 2}) expect.push_back(uniform_record(z));
  for (int z : {3, 4}) expect.push_back(empty_record(z));
  expect.push_back(uniform_record(5));
  EXPECT_EQ(dir.lines("FOODCHAIN.OUT"), expect);
}

TEST(FoodChain, APeriodNoLongerThanTheStepWritesABlockEveryStep) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  FCAVGPER = 5.0f;
  for (int n = 1; n <= 3; ++n) {
    N = n;
    ASSERT_EQ(call(dir, 0), 0);
  }
  const std::vector<std::string> lines = dir.lines("FOODCHAIN.OUT");
  ASSERT_EQ(lines.size(), 3u + 3u * 6u);
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(lines[3 + 6 * b],
              io::fstring("(F12.4,2I7,F12.3)", {10.0f * static_cast<float>(b + 1) / 86400.0f, 1, 5, 10.0f}));
}

TEST(FoodChain, AZoneWithoutWetCellsDilutesThePeriodAverage) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  FCAVGPER = 20.0f;
  ASSERT_EQ(call(dir, 0), 0);
  WETMASK(5) = false;  // the only cell of zone 2
  N = 2;
  ASSERT_EQ(call(dir, 0), 0);
  const std::vector<std::string> lines = dir.lines("FOODCHAIN.OUT");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], uniform_record(2, 0.5f, 0.5f));
  EXPECT_EQ(lines[4], uniform_record(1));
}

TEST(FoodChain, BedCarbonFromTheClassesAndABedNoThickerThanItsDepth) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  FCAVGPER = 1.0f, IPOCBD = 2, IPOCWC = 2;
  FPOCB.ensure(LC, KB, 1), FPOCW.ensure(LC, KC, 1);
  for (int L = 1; L <= LC; ++L) {
    for (int K = 1; K <= KB; ++K) FPOCB(L, K, 1) = 0.02f;
    for (int K = 1; K <= KC; ++K) SED(L, K, 1) = 50.0f, FPOCW(L, K, 1) = 0.1f;
  }
  FCDEPTH2 = 0.35f;  // zone 2: a bed not thicker than its exposure depth
  ASSERT_EQ(call(dir, 0), 0);
  const std::vector<std::string> lines = dir.lines("FOODCHAIN.OUT");
  ASSERT_EQ(lines.size(), 9u);
  // Water POC 50 x 0.1 = 5 g/m3: 1e6 x 5 / 50 mg/kg, particulate toxic
  // 1000 x 0.25 x 2 / 5. Bed POC 1000 x 0.02 / 0.1 per volume, carbon
  // 1e6 x 0.02 mg/kg, particulate 1000 x 0.7 x 5 / (200 x 0.1).
  EXPECT_EQ(lines[4], io::fstring("(1X,2I6,11E13.5)", {1, 1, 1.0f, 0.5f, 100.0f, 3.0f, 1.0e5f, 20.0f, 10.0f,
                                                        175.0f, 6.0f, 2.0e4f, 3.5f}));
  const std::vector<std::string> dia = dir.lines("FOODCHAIN.DIA");
  EXPECT_EQ(dia[6], io::fstring("(4I5,100F10.4)", {IL(5), JL(5), 3, 3, 0.0f}));
  EXPECT_EQ(lines[5], io::fstring("(1X,2I6,11E13.5)", {1, 2, 1.0f, 0.5f, 100.0f, 3.0f, 1.0e5f, 0.0f, 0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f}));
}

TEST(FoodChain, EndOfRunWritesTheRunningPeriodAndStartsAFreshFileFirst) {
  {
    ScratchDir dir("foodchain");
    FoodChainFixture f;
    ASSERT_EQ(call(dir, 0), 0);
    N = 2;
    ASSERT_EQ(call(dir, 1), 0);
    const std::vector<std::string> lines = dir.lines("FOODCHAIN.OUT");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], io::fstring("(F12.4,2I7,F12.3)", {20.0f / 86400.0f, 1, 5, 10.0f}));
    // Right after a block there is no time to average: nothing more.
    ASSERT_EQ(call(dir, 1), 0);
    EXPECT_EQ(dir.lines("FOODCHAIN.OUT").size(), 9u);
  }
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  dir.write("FOODCHAIN.OUT", "STALE\n");
  ASSERT_EQ(call(dir, 1), 0);
  EXPECT_EQ(dir.lines("FOODCHAIN.OUT"), kHeader);
}

// The older form: its own header and ten columns, carbon as concentrations
// (POC 4 of the water, 2 per bed volume), one exposure depth for every zone
// (0.15 m: half of layer 2, which weighs 0.05 / 0.15, the top layer
// 0.1 / 0.15).
TEST(FoodChain, TheOlderFormWritesTenColumnsWithOneExposureDepth) {
  ScratchDir dir("foodchain");
  FoodChainFixture f;
  FCWORK = 0.15f, FCAVGPER = 10.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { FOODCHAINOLD(0); }), 0);
  const std::vector<std::string> lines = dir.lines("FOODCHAIN.OUT");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1],
            "DATA: NT    NZ   TXWF         TXWC         TXWP         DOCW         POCW         TXBF         TXBC         "
            "TXBP         DOCB         POCB");
  EXPECT_EQ(lines[2],
            "DATA:            UG/L         UG/L         UG/GM        MG/L         MG/L         UG/L         UG/L         "
            "UG/GM        MG/L         MG/L");
  const auto record = [](int zone, float x) {
    return io::fstring("(1X,2I6,10E13.5)", {1, zone, 1.0f * x, 0.5f * x, 125.0f * x, 3.0f * x, 4.0f * x, 20.0f * x,
                                             10.0f * x, 17500.0f * x, 6.0f * x, 2.0f * x});
  };
  EXPECT_EQ(lines[4], record(1, 1.0f));
  EXPECT_EQ(lines[5], record(2, 1.0f));
  EXPECT_EQ(lines[6], record(3, 0.0f));
  EXPECT_EQ(lines[8], record(5, 1.0f));
  const std::vector<std::string> dia = dir.lines("FOODCHAIN.DIA");
  ASSERT_GE(dia.size(), 8u);
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(dia[2 * c], io::fstring("(4I5,100F10.4)", {IL(2 + c), JL(2 + c), 2, 3, 1.0f / 3.0f, 2.0f / 3.0f}));
  FCWORK = 0.0f;
}

}  // namespace
}  // namespace tamo
