// The initial bed of the two-cell bed fixture on every way of building it:
// each occupied layer obeys HBED = (1 + VRDBED) x sum of SEDSVOL x mass and
// holds 1000 x HBED x (BDENBED - 1000 PORBED) g/m2 of solids, with the
// worked cases of a constant porosity, layered input in centimetres with
// void ratios, the active-layer split, the porosity law and a restart; and
// the check, zone and echo files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sediment/bed.hpp"
#include "sediment/bedinit.hpp"
#include "sediment/bed_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::bed_fixture;
using testing::ScratchDir;
using testing::set_cohesive;
using testing::set_sand;

// Both identities in every layer up to the top one, and empty layers above;
// an empty layer has no bulk density where the bed computes it (not where
// the bulk densities are input).
void expect_layers_consistent(const char* what, bool input_densities = false) {
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KB; ++K) {
      SCOPED_TRACE(std::string(what) + " L=" + std::to_string(L) + " K=" + std::to_string(K));
      const double solids = testing::layer_solids(L, K);
      EXPECT_NEAR(HBED(L, K), (1.0 + VRDBED(L, K)) * testing::layer_solids_volume(L, K), 1e-5 * HBED(L, K) + 1e-12);
      if (HBED(L, K) > 0.0f)
        EXPECT_NEAR(solids, 1000.0 * HBED(L, K) * (BDENBED(L, K) - 1000.0 * PORBED(L, K)), 2e-4 * solids);
      else if (!input_densities)
        EXPECT_EQ(BDENBED(L, K), 0.0f);
      EXPECT_NEAR(PORBED(L, K), VRDBED(L, K) / (1.0 + VRDBED(L, K)), 1e-6);
      if (K > KBT(L)) EXPECT_EQ(HBED(L, K), 0.0f);
    }
}

int build(const ScratchDir& dir, std::string* console = nullptr) {
  return testing::run_with_logs(dir, [] { BEDINIT(); }, console);
}

TEST(BedInit, ConstantPorosityBuildsLayersFromClassMasses) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 1, 0, 3);
  // Cell 2: 2650 g/m2 in the bottom layer, an empty middle layer, mud and
  // sand on top. Cell 3 holds nothing.
  set_cohesive(2, 1, 1, 2650.0f);
  set_cohesive(2, 3, 1, 1000.0f);
  set_sand(2, 3, 1, 500.0f);
  ASSERT_EQ(build(dir), 0);
  const float e = 0.4f / 0.6f;
  EXPECT_NEAR(VRDBED(2, 1), e, 1e-6);
  EXPECT_NEAR(HBED(2, 1), 0.001 * (1.0 + e), 1e-8);
  EXPECT_NEAR(BDENBED(2, 1), 400.0 + 0.001 * 2650.0 / HBED(2, 1), 1e-3);
  EXPECT_EQ(HBED(2, 2), 0.0f);
  EXPECT_EQ(KBT(2), 3);  // the highest layer with sediment, not the count of them
  EXPECT_NEAR(HBEDT(2), HBED(2, 1) + HBED(2, 3), 1e-8);
  EXPECT_FLOAT_EQ(ZBEDB(2), BELV(2) - HBEDT(2));
  EXPECT_NEAR(BEDVFRAC(2, 3, 1), 1000.0 / 1500.0, 1e-6);
  EXPECT_NEAR(BEDVFRAC(2, 3, 2), 500.0 / 1500.0, 1e-6);
  // The sand share takes the void ratio VRDPOR; a uniform layer leaves the
  // cohesive share the same.
  EXPECT_NEAR(VDRBEDSND(2, 3), e, 1e-6);
  EXPECT_NEAR(VDRBEDSED(2, 3), e, 1e-5);
  // The empty cell.
  EXPECT_EQ(KBT(3), 1);
  EXPECT_EQ(HBEDT(3), 0.0f);
  EXPECT_EQ(ZBEDB(3), BELV(3));
  for (int K = 1; K <= 3; ++K) EXPECT_EQ(BDENBED(3, K), 0.0f);
  expect_layers_consistent("constant porosity");
  // As built: the initial void ratio, a solids density of 2650 kg/m3, the
  // start-of-step copies and the masses kept for the balances.
  EXPECT_NEAR(SDENBED(2, 1), 2650.0, 0.5);
  EXPECT_EQ(VRDBED0(2, 2), VRDBED(2, 2));
  EXPECT_EQ(HBED1(2, 3), HBED(2, 3));
  EXPECT_EQ(BDENBED1(2, 3), BDENBED(2, 3));
  EXPECT_EQ(SEDBINI(2, 1, 1), 2650.0f);
  EXPECT_EQ(SNDBINI(2, 3, 1), 500.0f);
}

// Layered input: thicknesses in cm (flag 2), bulk densities in kg/m3 and
// void ratios (flag 3) for a bed of 2650 kg/m3 solids at e = 1; the two
// cohesive classes given as mass fractions 0.3 and 0.7.
void layered_input(float top_cm) {
  bed_fixture(2, 0, 0, 3);
  ICONSOL = 1, ISEDICO = 2, IBEDTHK = 1;
  IBLAYFRM = 2, IBBDNFRM = 1, IBDDNFRM = 3;
  ISEDBFMT(1) = ISEDBFMT(2) = 1;
  for (int L = 2; L <= 3; ++L) {
    BEDLINIT(L, 1) = 5.0f, BEDLINIT(L, 2) = top_cm, BEDLINIT(L, 3) = 0.0f;
    for (int K = 1; K <= 3; ++K) {
      BEDBINIT(L, K) = 1825.0f;  // 1000 x 0.5 + 2650 x 0.5
      BEDDINIT(L, K) = 1.0f;
      set_cohesive(L, K, 1, 0.3f);
      set_cohesive(L, K, 2, 0.7f);
    }
  }
}

TEST(BedInit, LayeredInputTakesCentimetresVoidRatiosAndFractions) {
  ScratchDir dir("bedinit");
  layered_input(10.0f);
  ASSERT_EQ(build(dir), 0);
  EXPECT_NEAR(HBED(2, 1), 0.05, 1e-8);
  EXPECT_NEAR(HBED(2, 2), 0.10, 1e-8);
  EXPECT_EQ(KBT(2), 2);
  EXPECT_NEAR(PORBED(2, 1), 0.5, 1e-7);
  // Fraction x dry density (1825 - 500) x thickness x 1000.
  EXPECT_NEAR(SEDB(2, 2, 1), 0.3 * 1325.0 * 0.10 * 1000.0, 0.05);
  EXPECT_NEAR(SEDB(2, 2, 2), 0.7 * 1325.0 * 0.10 * 1000.0, 0.05);
  EXPECT_EQ(SEDB1(2, 2, 2), SEDB(2, 2, 2));
  expect_layers_consistent("layered input", true);
  // The files as read keep their values.
  EXPECT_EQ(BEDLINIT(2, 2), 10.0f);
  EXPECT_EQ(BEDDINIT(2, 2), 1.0f);
  EXPECT_EQ(SEDBIC(2, 2, 1), 0.3f);
  // Every layer's class inputs add up to 1.
  EXPECT_EQ(dir.lines("BEDFRACHK.OUT"),
            (std::vector<std::string>{"     1     1        1.000000        1.000000        1.000000",
                                      "     2     1        1.000000        1.000000        1.000000"}));
}

TEST(BedInit, ActiveLayerSplitsOffTheTopWhereItCan) {
  ScratchDir dir("bedinit");
  layered_input(10.0f);
  BEDLINIT(3, 3) = 4.0f;  // cell 3 is full: no free layer above its top
  IBEDLAYM = 2, IACTINIT = 1, HBACT = 0.02f;
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(KBT(2), 3);
  EXPECT_NEAR(HBED(2, 2), 0.08, 1e-7);
  EXPECT_NEAR(HBED(2, 3), 0.02, 1e-7);
  const double m = 0.7 * 1325.0 * 0.10 * 1000.0;
  EXPECT_NEAR(SEDB(2, 2, 2), 0.8 * m, 0.05);
  EXPECT_NEAR(SEDB(2, 3, 2), 0.2 * m, 0.05);
  EXPECT_EQ(VRDBED(2, 3), VRDBED(2, 2));
  EXPECT_EQ(BEDVFRAC(2, 3, 2), BEDVFRAC(2, 2, 2));
  EXPECT_EQ(KBT(3), 3);
  EXPECT_NEAR(HBED(3, 3), 0.04, 1e-7);
  expect_layers_consistent("active layer", true);
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_NE(log.find(" BEDINIT: NO ACTIVE LAYER SPLIT OFF IN       1 CELLS"), std::string::npos) << log;
}

TEST(BedInit, PorosityLawOfTheCohesiveShare) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 1, 0, 2);
  ICONSOL = 99;
  SIGREF = 0.3f, VRDSIG = 0.5f, DVRSIG = 0.2f;  // porosity 0.2 + 0.3 Fc^0.5
  IBLAYFRM = 3, IBBDNFRM = 1, IBDDNFRM = 2;
  for (int L = 2; L <= 3; ++L) {
    BEDLINIT(L, 1) = 0.1f, BEDBINIT(L, 1) = 1800.0f, BEDDINIT(L, 1) = 0.5f;
    set_cohesive(L, 1, 1, 250.0f);
    set_sand(L, 1, 1, 750.0f);
  }
  ASSERT_EQ(build(dir), 0);
  EXPECT_NEAR(BEDVFRAC(2, 1, 1), 0.25, 1e-6);
  EXPECT_NEAR(PORBED(2, 1), 0.2 + 0.3 * 0.5, 1e-6);
  EXPECT_NEAR(VRDBED(2, 1), 0.35 / 0.65, 1e-6);
  EXPECT_EQ(PORBED1(2, 1), PORBED(2, 1));
  EXPECT_EQ(BDENBED(2, 1), 1800.0f);  // not recomputed
}

// Without layer building (ICONSOL < 0) the bed stays as it was on entry:
// only the bed thickness over the layers up to the top one, the totals and
// the later steps run on it.
TEST(BedInit, NoLayerBuildKeepsTheBedAsItWas) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 0, 0, 2);
  ICONSOL = -1;
  HBED(2, 1) = 0.1f, HBED(2, 2) = 0.05f, VRDBED(2, 1) = 0.9f;
  set_cohesive(2, 1, 1, 300.0f);
  set_cohesive(2, 2, 1, 200.0f);
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(KBT(2), 1);  // as on entry
  EXPECT_FLOAT_EQ(HBEDT(2), 0.1f);
  EXPECT_FLOAT_EQ(ZBEDB(2), BELV(2) - 0.1f);
  EXPECT_EQ(SEDBT(2, 2), 200.0f);
  EXPECT_EQ(VRDBED(2, 1), 0.9f);
  EXPECT_EQ(BEDVFRAC(2, 1, 1), 0.0f);
  EXPECT_EQ(BDENBED(2, 1), 0.0f);
}

TEST(BedInit, RestartDerivesTheBedFromTheRestoredLayers) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 0, 0, 2);
  IRSTIN = 1, RSTINC(6) = 1;
  ISURFERO(1) = 99, ESURF0(1) = 0.05f, EROEXP(1) = 1.7f;
  for (int L = 2; L <= 3; ++L) {
    VRDBED(L, 1) = VRDBED1(L, 1) = 1.0f;
    SEDB(L, 1, 1) = SEDB1(L, 1, 1) = 2650.0f;
    HBED(L, 1) = HBED1(L, 1) = 2.0f * 2650.0f / 2.65e6f;
    TAUCRL(L, 1) = 0.1f * L, TAUCRL(L, 2) = 0.2f * L;
  }
  SEDBIC.fill(0.0f);
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(KBT(2), 1);
  EXPECT_NEAR(PORBED(2, 1), 0.5, 1e-7);
  EXPECT_NEAR(BDENBED(2, 1), 1825.0, 0.05);
  EXPECT_EQ(BDENBED1(2, 1), BDENBED(2, 1));
  EXPECT_EQ(BEDVFRAC(2, 1, 1), 1.0f);
  // The per-layer critical stress of the restart comes from the layered table.
  EXPECT_FLOAT_EQ(TAUCRSURFA(3, 2), 0.6f);
  EXPECT_FLOAT_EQ(SSCTAU2(3, 1), 0.3f);
  EXPECT_EQ(ERATESURFA(2, 1), 0.05f);
  EXPECT_EQ(SSCEXP(2, 2), 1.7f);
  expect_layers_consistent("restart");
  // The echo files are written on a restart too; the check file shows the
  // (zero) class inputs.
  EXPECT_EQ(dir.lines("BEDINIT.POR")[1], "    1    1  0.50000E+00  0.00000E+00");
  EXPECT_EQ(dir.lines("BEDFRACHK.OUT")[0], "     1     1        0.000000        0.000000");
}

// ---- Bed toxics ----------------------------------------------------------------

TEST(BedInit, BedToxicsTakeTheirUnitsAndCarbonPhases) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 1, 3, 2);
  ISEDDIAG = 1;
  // Toxic 1 per unit bed volume, 2 in mg/kg of solids, 3 left as given, the
  // third sorbing to particulate carbon (its DOC phase stays 0).
  ITOX43C(1) = 0, ITOX43C(2) = 1, ITOX43C(3) = 5;
  ITXPOPT(3) = 3;
  for (int nt = 1; nt <= 3; ++nt) TXPCBD(1, nt) = 2.0e-6f, TXPCBD(2, nt) = 1.0e-6f;
  TXC2A(2, 3) = 0.5f;
  POCB.fill(4.0f);
  for (int L = 2; L <= 3; ++L) {
    set_cohesive(L, 1, 1, 2650.0f);
    set_sand(L, 1, 1, 2650.0f);
    for (int nt = 1; nt <= 3; ++nt) TOXB(L, 1, nt) = TOXB1(L, 1, nt) = 10.0f;
  }
  TOX(2, 1, 1) = 7.0f;
  ASSERT_EQ(build(dir), 0);
  const double h = HBED(2, 1), n = PORBED(2, 1);
  const double s12 = 2650.0 * 2.0e-6 + 2650.0 * 1.0e-6;
  EXPECT_NEAR(TOXPFTB(2, 1, 1), s12 / (n * h + s12), 1e-6);
  EXPECT_NEAR(TOXB(2, 1, 1), 10.0 * h, 1e-7);
  EXPECT_NEAR(TOXB(2, 1, 2), 0.001 * 10.0 * 5300.0 / TOXPFTB(2, 1, 2), 1e-4);
  EXPECT_EQ(TOXB(2, 1, 3), 10.0f);
  EXPECT_EQ(TOXPFB(2, 1, 3, 3), 0.0f);
  EXPECT_FLOAT_EQ(TOXPFB(2, 1, 4, 3), 2.0f);
  // A layer without solids is all particulate and, per mass of solids, holds no toxic.
  EXPECT_EQ(TOXPFTB(2, 2, 2), 1.0f);
  EXPECT_EQ(TOXB(2, 2, 2), 0.0f);
  // Layer 1 and toxic 1: the particulate fraction, the toxic, the toxic per
  // unit bed volume and the bottom-water concentration.
  EXPECT_EQ(dir.lines("TOXBED.DIA"),
            (std::vector<std::string>{"    1    1   0.8564E+00   0.3333E-01   0.1000E+02   0.7000E+01",
                                      "    2    1   0.8564E+00   0.3333E-01   0.1000E+02   0.0000E+00"}));
  const auto tox = dir.lines("BEDINIT.TOX");
  ASSERT_EQ(tox.size(), 9u);
  EXPECT_EQ(tox[0], "   IL   JL    TOXB(K=1,KB,NT)  NT =     1");
  EXPECT_EQ(tox[6], "   IL   JL    TOXB(K=1,KB,NT)  NT =     3");
  EXPECT_EQ(tox[7], "    1    1  0.10000E+02  0.00000E+00");
}

// ---- Files -----------------------------------------------------------------------

TEST(BedInit, EchoFilesListTheInitialBedAndWaterColumn) {
  ScratchDir dir("bedinit");
  bed_fixture(2, 1, 0, 2);
  HSTATIC(2) = 0.05f, HSTATIC(3) = 2.0f;
  HP(2) = 0.05f, HP(3) = 2.0f;
  BELV(2) = -0.05f;
  for (int L = 2; L <= 3; ++L) {
    set_cohesive(L, 1, 1, 1325.0f);
    set_cohesive(L, 1, 2, 2650.0f);
    set_sand(L, 1, 1, 1325.0f);
    for (int K = 1; K <= 2; ++K) SED(L, K, 1) = 10.0f * K, SED(L, K, 2) = 20.0f * K, SND(L, K, 1) = 5.0f;
  }
  ASSERT_EQ(build(dir), 0);
  // 5300 g/m2 at 1/2.65e6 m3/g and e = 2/3: 0.0033333 m, 1990 kg/m3.
  EXPECT_EQ(dir.lines("BEDINIT.SED"),
            (std::vector<std::string>{"   IL   JL    SEDBT(K=1,KB)", "    1    1  0.13250E+04  0.00000E+00",
                                      "            0.26500E+04  0.00000E+00", "    2    1  0.13250E+04  0.00000E+00",
                                      "            0.26500E+04  0.00000E+00"}));
  EXPECT_EQ(dir.lines("BEDINIT.SAN")[1], "    1    1  0.13250E+04  0.00000E+00");
  EXPECT_EQ(dir.lines("BEDINIT.VDR")[0], "   IL   JL    VRDBED(K=1,KB)");
  EXPECT_EQ(dir.lines("BEDINIT.VDR")[1], "    1    1  0.66667E+00  0.66667E+00");
  EXPECT_EQ(dir.lines("BEDINIT.ZHB"),
            (std::vector<std::string>{"   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)",
                                      "    1    1 -0.53333E-01  0.33333E-02  0.33333E-02  0.00000E+00",
                                      "    2    1 -0.20033E+01  0.33333E-02  0.33333E-02  0.00000E+00"}));
  EXPECT_EQ(dir.lines("BEDINIT.BDN")[2], "    2    1  0.19900E+04  0.00000E+00");
  EXPECT_EQ(dir.lines("BEDINIT.ELV"),
            (std::vector<std::string>{
                "   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV",
                "    1    1 -0.53333E-01  0.33333E-02 -0.50000E-01  0.50000E-01  0.00000E+00",
                "    2    1 -0.20033E+01  0.33333E-02 -0.20000E+01  0.20000E+01  0.00000E+00"}));
  EXPECT_EQ(dir.read("BEDINIT.TOX"), "");
  EXPECT_EQ(dir.lines("BEDINIT.VRS"),
            (std::vector<std::string>{"    1    1     0.667     0.667", "               0.667     0.000",
                                      "    2    1     0.667     0.667", "               0.667     0.000"}));
  // A static depth of exactly 0.05 m is a shallow cell.
  EXPECT_EQ(dir.lines("BEDINITF.VVF"), (std::vector<std::string>{"    1    1     0.250     0.400     0.667     0.667"}));
  EXPECT_EQ(dir.lines("BEDINITC.VVF"), (std::vector<std::string>{"    2    1     0.250     0.400     0.667     0.667"}));
  EXPECT_EQ(dir.lines("WATINIT.SED"),
            (std::vector<std::string>{"   IL   JL    SEDW(K=1,KC)", "    1    1  0.10000E+02  0.20000E+02",
                                      "            0.20000E+02  0.40000E+02", "    2    1  0.10000E+02  0.20000E+02",
                                      "            0.20000E+02  0.40000E+02"}));
  EXPECT_EQ(dir.lines("WATRINIT.SAN")[0], "   IL   JL    SNDW(K=1,KC)");
  EXPECT_EQ(dir.lines("WATRINIT.SAN").size(), 3u);
  // Recreated on every run: a longer file from an earlier run is gone.
  dir.write("BEDINIT.VDR", "old\nold\nold\nold\nold\n");
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(dir.lines("BEDINIT.VDR").size(), 3u);
  // An echo file that cannot be written stops the run naming it.
  std::filesystem::remove(dir.file("BEDINIT.BDN"));
  std::filesystem::create_directory(dir.file("BEDINIT.BDN"));
  std::string console;
  EXPECT_EQ(build(dir, &console), 1);
  EXPECT_NE(console.find(" THE OUTPUT FILE BEDINIT.BDN CANNOT BE WRITTEN"), std::string::npos) << console;
}

// Zones of "SSCOHSEDPMAP.INP" with two zones of two property layers: zone 2
// doubles zone 1; cell 3 has an erosion-rate factor of 3.
void zone_tables() {
  NSPZONE = 2, NSPCOL = 2;
  SPTAB.allocate(2, 2, 5);
  for (int z = 1; z <= 2; ++z)
    for (int j = 1; j <= 2; ++j)
      for (int p = 1; p <= 4; ++p) SPTAB(j, z, p) = static_cast<float>(z * (10 * p + j));
}

const char* kMapHeader = "C\nC\nC\nC\nC\nC\n";

TEST(BedInit, ZonePropertiesFromTheCellMapInBothLayouts) {
  ScratchDir dir("bedinit");
  bed_fixture(1, 0, 0, 2);
  zone_tables();
  ISURFERO(1) = 999;
  for (int L = 2; L <= 3; ++L) set_cohesive(L, 1, 1, 2650.0f);
  dir.write("SSCOHSEDPMAP.INP", std::string(kMapHeader) + "1\n1 1 0 1 1.0\n2 1 0 2 3.0\n");
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(SSCZONE(3), 2);
  EXPECT_FLOAT_EQ(ERATESURFA(3, 2), 3.0f * 24.0f);
  EXPECT_FLOAT_EQ(TAUCRSURFA(2, 2), 22.0f);
  EXPECT_EQ(dir.lines("SSCOHSEDPMAP.OUT"),
            (std::vector<std::string>{"     2     1     1   0.2100E+02   0.3100E+02   0.1100E+02   0.4100E+02",
                                      "     3     2     1   0.4200E+02   0.6200E+02   0.6600E+02   0.8200E+02"}));
  // Restart layout: every layer, four lines a cell; a flag of 0 reads no
  // factors.
  IRSTIN = 1, RSTINC(6) = 1;
  for (int L = 2; L <= 3; ++L) VRDBED(L, 1) = VRDBED1(L, 1) = 1.0f, HBED(L, 1) = HBED1(L, 1) = 0.002f;
  dir.write("SSCOHSEDPMAP.INP", std::string(kMapHeader) + "0\n1 1 0 2\n2 1 0 1\n");
  ASSERT_EQ(build(dir), 0);
  EXPECT_EQ(SSCFACT(2), 1.0f);
  EXPECT_EQ(dir.lines("SSCOHSEDPMAP.OUT"),
            (std::vector<std::string>{"     2     1     1   0.4200E+02   0.4400E+02",
                                      "                     0.6200E+02   0.6400E+02",
                                      "                     0.2200E+02   0.2400E+02",
                                      "                     0.8200E+02   0.8400E+02",
                                      "     3     2     1   0.2100E+02   0.2200E+02",
                                      "                     0.3100E+02   0.3200E+02",
                                      "                     0.1100E+02   0.1200E+02",
                                      "                     0.4100E+02   0.4200E+02"}));
}

TEST(BedInit, BadZoneMapsStopNamingFileAndLine) {
  struct Case {
    const char* what;
    const char* map;  // nullptr: no file
    int nspzone, nspcol;
    std::string message;
  };
  const std::string h = kMapHeader;
  const Case cases[] = {
      {"missing file", nullptr, 2, 2, " THE INPUT FILE SSCOHSEDPMAP.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"short file", "1\n1 1 0 1 1.0\n", 2, 2, " END OF FILE WHILE READING FILE SSCOHSEDPMAP.INP AT LINE 8"},
      {"bad value", "1\n1 1 0 1 1.0\n2 1 0 X 1.0\n", 2, 2, " INVALID VALUE WHILE READING FILE SSCOHSEDPMAP.INP AT LINE 9"},
      {"zone outside the tables", "0\n1 1 0 1\n2 1 0 3\n", 2, 2,
       " THE ZONE 3 OF CELL L = 3 IS OUTSIDE THE ZONES 1..2 OF SSCOHSEDPROP.INP"},
      {"no zone tables", "0\n1 1 0 1\n2 1 0 1\n", 0, 0, " THE ZONE 1 OF CELL L = 2 IS OUTSIDE THE ZONES 1..0"},
      {"fewer property layers than bed layers", "0\n1 1 0 1\n2 1 0 1\n", 2, 2,
       " THE COHESIVE PROPERTY TABLES OF SSCOHSEDPROP.INP HOLD NSPCOL = 2 PROPERTY LAYERS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("bedinit");
    bed_fixture(1, 0, 0, std::string(c.what).rfind("fewer", 0) == 0 ? 3 : 2);
    zone_tables();
    NSPZONE = c.nspzone, NSPCOL = c.nspcol;
    ISURFERO(1) = 99;
    if (c.map) dir.write("SSCOHSEDPMAP.INP", h + c.map);
    std::string console;
    EXPECT_EQ(build(dir, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_FALSE(dir.exists("SSCOHSEDPMAP.OUT"));
  }
}

// ---- Carbon fraction by class -----------------------------------------------------

TEST(FocbClass, RescalesTheClassFitsToTheBulkCarbonFraction) {
  bed_fixture(2, 2, 0, 3, 4);
  ASSERT_GE(BEDVFRAC.ubound(3), 4);
  auto layer = [](int L, int K, float f1, float f2, float f3, float f4, float F) {
    BEDVFRAC(L, K, 1) = f1, BEDVFRAC(L, K, 2) = f2, BEDVFRAC(L, K, 3) = f3, BEDVFRAC(L, K, 4) = f4;
    PFOCB(L, K) = F;
  };
  auto weighted = [](int L, int K) {
    double s = 0.0;
    for (int n = 1; n <= 4; ++n) s += double(BEDVFRAC(L, K, n)) * FPOCB(L, K, n);
    return s;
  };
  struct Case {
    const char* what;
    float f[4], F;
    int mode;
    float fpocb2;  // FPOCB of class 2 after the call, -1 to check the weighted sum only
    double sum;    // the weighted sum after the call
  };
  const Case cases[] = {
      {"mixed layer", {0.4f, 0.3f, 0.2f, 0.1f}, 0.02f, 0, -1.0f, 0.02},
      {"no solids", {0, 0, 0, 0}, 0.02f, 0, 0.0f, 0.0},
      {"no bulk carbon", {0.4f, 0.3f, 0.2f, 0.1f}, 0.0f, 0, 0.0f, 0.0},
      {"class 2 without class 1", {0, 0.5f, 0.5f, 0}, 0.02f, 0, 0.0f, 0.02},
      {"mode 1 without class 3", {0, 0, 0, 1.0f}, 0.02f, 1, 0.0f, 0.0},
      {"mode 0 fits class 4 alone", {0, 0, 0, 1.0f}, 0.02f, 0, 0.0f, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KBT(2) = 1;
    layer(2, 1, c.f[0], c.f[1], c.f[2], c.f[3], c.F);
    for (int n = 1; n <= 4; ++n) FPOCB(2, 1, n) = 9.0f;
    FOCBCLASS(c.mode);
    EXPECT_NEAR(weighted(2, 1), c.sum, 1e-6);
    if (c.fpocb2 >= 0.0f) EXPECT_EQ(FPOCB(2, 1, 2), c.fpocb2);
    for (int n = 1; n <= 4; ++n) EXPECT_LE(FPOCB(2, 1, n), 1.0f);
  }
  // A class whose rescaled value passes 1 is capped and the sum falls short.
  KBT(2) = 1;
  layer(2, 1, 0.05f, 0.0f, 0.0f, 0.95f, 0.9f);
  FOCBCLASS(0);
  EXPECT_EQ(FPOCB(2, 1, 1), 1.0f);
  EXPECT_LT(weighted(2, 1), 0.9);
  // Which layers each mode touches: mode 0 those up to the top one, mode 1
  // the top one, mode 2 none.
  KBT(3) = 2;
  for (int K = 1; K <= 3; ++K) layer(3, K, 0.4f, 0.3f, 0.2f, 0.1f, 0.02f), FPOCB(3, K, 1) = 9.0f;
  FOCBCLASS(2);
  EXPECT_EQ(FPOCB(3, 2, 1), 9.0f);
  FOCBCLASS(1);
  EXPECT_EQ(FPOCB(3, 1, 1), 9.0f);
  EXPECT_LT(FPOCB(3, 2, 1), 1.0f);
  FOCBCLASS(0);
  EXPECT_LT(FPOCB(3, 1, 1), 1.0f);
  EXPECT_EQ(FPOCB(3, 3, 1), 9.0f);
}

}  // namespace
}  // namespace tamo
