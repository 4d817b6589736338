// Time series at listed cells on a 3 x 3 basin with two layers: file names,
// headers and time words, the records of the families with their factors
// and rotations, the window rules and the two file modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "output/basin.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

using testing::pad;
using testing::set_locations;

// The basin of basin.hpp with the time series on, in days, and one
// location.
void set_up(int kc = 2, int nsed = 0, int nsnd = 0, int ntox = 0, int kb = 0) {
  testing::basin_3x3(kc, nsed, nsnd, ntox, kb);
  TSOUTFAC = 86400.0f;
  ITSOUT = 1;
  ITS1ST = 1;
  ISETVEL = 1;
  IBEDLAYM = 1;
  set_locations(1);
}

int run(const ScratchDir& dir, std::string* console = nullptr) {
  return testing::run_with_logs(dir, [] { TSOUT(); }, console);
}

TEST(TimeSeries, NamesHeadersAndTimeWords) {
  set_up(2, 1, 0, 1, 2);
  TRANSW(5) = TRANSW(6) = 1;
  set_locations(45);
  TSLABEL[44] = "MOUTH";
  MTSCON(45) = 1;
  MTSCON(7) = 1;
  KBT(6) = 1;
  ScratchDir dir("names");
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> sal = dir.lines("SALTS045.OUT");
  ASSERT_EQ(sal.size(), 5u);
  EXPECT_EQ(sal[0], pad(" SALINITY (PSU) TIME SERIES, K=1,KC", 80));
  EXPECT_EQ(sal[1], "  AT LOCATION  " + pad("MOUTH", 20));
  EXPECT_EQ(sal[2], "  CELL I,J =     2    2");
  EXPECT_EQ(sal[3], "  TIME IN FIRST COLUMN HAS UNITS OF DAYS      ");
  EXPECT_EQ(sal[4], "     1.00694  0.3100E+02  0.3200E+02");
  EXPECT_TRUE(dir.exists("SED01TS007.OUT"));
  EXPECT_TRUE(dir.exists("TXWT01TS007.OUT"));
  EXPECT_EQ(dir.lines("TXWT01TS007.OUT")[0],
            pad(" TOTAL TOXIC CONC WATER COL (M/TOT VOL), UG/LITER", 80));
  // ITSCON = 1: three toxic files; the fractions need 2.
  EXPECT_TRUE(dir.exists("TOX01TS007.OUT"));
  EXPECT_TRUE(dir.exists("TXBT01TS007.OUT"));
  EXPECT_FALSE(dir.exists("TXWF01TS007.OUT"));
  EXPECT_FALSE(dir.exists("SALTS044.OUT"));
  EXPECT_EQ(ITS1ST, 0);

  // The other time factors and their words; an unlisted factor leaves the
  // word blank.
  const std::pair<float, const char*> words[] = {
      {1.0f, "SECONDS   "}, {60.0f, "MINUTES   "}, {3600.0f, "HOURS     "}, {7.0f, "          "}};
  for (auto [fac, word] : words) {
    set_up();
    TSOUTFAC = fac;
    MTSCON(1) = 1;
    ScratchDir d("word");
    ASSERT_EQ(run(d), 0);
    EXPECT_EQ(d.lines("SALTS001.OUT")[3], std::string("  TIME IN FIRST COLUMN HAS UNITS OF ") + word);
  }
}

TEST(TimeSeries, RecordBeyondTwentyEightValuesContinuesOnANewLine) {
  set_up(30);
  MTSCON(1) = 1;
  ScratchDir dir("rev");
  ASSERT_EQ(run(dir), 0);
  const auto lines = dir.lines("SALTS001.OUT");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4].size(), 12u + 28u * 12u);
  // The 29th value takes the time's F12.5 field at the start of the line.
  EXPECT_EQ(lines[5], "    59.00000  0.6000E+02");
}

TEST(TimeSeries, VelocitiesDoubleAtAnOpenBoundaryButStressesDoNot) {
  for (float mask : {1.0f, 0.0f}) {
    set_up();
    MTSUVE(1) = 1;
    PBMASK(6) = mask;
    HP(6) = 2.0f;
    UHDYE(6) = UHDYE(7) = 100.0f;  // 100 m cells: 0.5 m/s through each face
    BSTRX(6) = BSTRX(7) = 0.001f;
    ScratchDir dir("uve");
    ASSERT_EQ(run(dir), 0);
    const auto rec = dir.lines("UVETS001.OUT")[4];
    const std::string u = mask != 0.0f ? "  0.5000E+02" : "  0.1000E+03";
    EXPECT_EQ(rec.substr(12, 24), u + "  0.0000E+00") << mask;
    EXPECT_EQ(rec.substr(36, 24), "  0.1000E+02  0.0000E+00") << mask;
    EXPECT_EQ(rec.size(), 12u + 15u * 12u);
  }
}

TEST(TimeSeries, LayerVelocitiesTurnedOrOnGridAxesAndOtherFormsWriteNothing) {
  set_up();
  // A grid turned by 90 degrees: grid u points north, grid v west.
  ROTEU(6) = 0.0f, ROTEV(6) = -1.0f, ROTNU(6) = 1.0f, ROTNV(6) = 0.0f;
  for (int K = 1; K <= 2; ++K) U(6, K) = U(7, K) = 0.1f * K, V(6, K) = V(9, K) = 0.0f;
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"     1.00694  0.0000E+00  0.0000E+00", "     1.00694  0.1000E+02  0.2000E+02"}},
      {2, {"     1.00694  0.1000E+02  0.2000E+02", "     1.00694  0.0000E+00  0.0000E+00"}},
      {3, {"", ""}},
  };
  for (const auto& [form, want] : cases) {
    MTSUV3(1) = form;
    ITS1ST = 1;
    ScratchDir dir("uv3");
    ASSERT_EQ(run(dir), 0);
    const auto u3 = dir.lines("U3DTS001.OUT"), v3 = dir.lines("V3DTS001.OUT");
    if (form == 3) {
      EXPECT_EQ(u3.size(), 4u);  // header only
      EXPECT_EQ(v3.size(), 4u);
      continue;
    }
    ASSERT_EQ(u3.size(), 5u);
    EXPECT_EQ(u3[4].substr(0, 36), want[0].substr(0, 36)) << form;
    EXPECT_EQ(v3[4], want[1]) << form;
  }
}

TEST(TimeSeries, ToxicGroupOverFourBedLayersWithTwoInUse) {
  set_up(2, 0, 0, 1, 4);
  TRANSW(5) = 1;
  MTSCON(1) = 2;
  KBT(6) = 2;
  for (int K = 1; K <= 2; ++K) {
    TOX(6, K, 1) = 10.0f;
    TOXFDW(6, K, 1) = 0.5f;
    TOXCDW(6, K, 1) = 0.25f;
    TOXPFTW(6, K, 1) = 0.25f;
    SEDT(6, K) = SNDT(6, K) = 0.0f;  // no suspended sediment
  }
  for (int K = 1; K <= 4; ++K) {
    HBED(6, K) = 0.1f;
    TOXB(6, K, 1) = 2.0f;
    PORBED(6, K) = 0.5f;
    TOXFDB(6, K, 1) = 0.1f;
    TOXPFTB(6, K, 1) = 0.8f;
    SEDBT(6, K) = 100.0f;
  }
  ScratchDir dir("tox");
  ASSERT_EQ(run(dir), 0);
  for (const char* f : {"TOX", "TXWT", "TXBT", "TXWF", "TXWC", "TXWP", "TXBF", "TXBC", "TXBP"})
    EXPECT_TRUE(dir.exists(std::string(f) + "01TS001.OUT")) << f;
  // Bed totals: mass per unit area over thickness in the two layers in use.
  EXPECT_EQ(dir.lines("TXBT01TS001.OUT")[4], "     1.00694  0.2000E+02  0.2000E+02  0.0000E+00  0.0000E+00");
  // Near bed: top bed layer (total, free, complexed, particulate), then the
  // bottom water layer.
  EXPECT_EQ(dir.lines("TOX01TS001.OUT")[4],
            "     1.00694  0.2000E+02  0.2000E+01  0.0000E+00  0.1600E+02  0.1000E+02  0.5000E+01"
            "  0.2500E+01  0.2500E+01");
  // Without suspended sediment the particulate stays per total volume.
  EXPECT_EQ(dir.lines("TXWP01TS001.OUT")[4], "     1.00694  0.2500E+01  0.2500E+01");
  // Bed free dissolved per pore volume; particulate per particle mass.
  EXPECT_EQ(dir.lines("TXBF01TS001.OUT")[4], "     1.00694  0.4000E+01  0.4000E+01  0.0000E+00  0.0000E+00");
  EXPECT_EQ(dir.lines("TXBP01TS001.OUT")[4], "     1.00694  0.1600E+02  0.1600E+02  0.0000E+00  0.0000E+00");
}

TEST(TimeSeries, BedLoadConcentrationsUpdateTheSharedFieldsWhereTheFaceFlows) {
  set_up(2, 0, 1, 0, 1);
  TRANSW(1) = 0;
  TRANSW(7) = 1;
  MTSCON(1) = 1;
  KBT(6) = 1;
  QSBDLDX(6, 1) = 5.0f;
  QSBDLDY(6, 1) = 3.0f;
  UHDYE(6) = 100.0f;
  VHDXE(6) = 0.0f;
  CQSY(6, 1) = 7.0f;
  ScratchDir dir("sbl");
  ASSERT_EQ(run(dir), 0);
  EXPECT_FLOAT_EQ(CQSX(6, 1), 0.05f);
  EXPECT_FLOAT_EQ(CQSY(6, 1), 7.0f);  // no flow across the south face: kept
  EXPECT_EQ(dir.lines("SBL01TS001.OUT")[4],
            "     1.00694  0.5000E+01  0.3000E+01  0.5000E-01  0.7000E+01  0.0000E+00");
  // The bed record: KBT, then the top layer's thickness twice with one layer.
  HBED(6, 1) = 0.25f;
  ASSERT_EQ(run(dir), 0);
  EXPECT_EQ(dir.lines("BEDTS001.OUT")[5].substr(0, 41), "     1.00694    1  0.2500E+00  0.2500E+00");
}

TEST(TimeSeries, WindowsAndFileModes) {
  // Two overlapping windows and a later one, in days; steps of 0.1 day.
  struct Event {
    int n;
    bool written;
  };
  const Event events[] = {{5, false}, {10, true}, {17, true}, {20, true}, {25, false}, {30, true}, {41, false}};
  for (int mode : {1, 2}) {
    set_up();
    ITSOUT = mode;
    MTSCON(1) = 1;
    TSTART = 0.0f;
    DT = 8640.0f;
    NTSWIN(1) = 3;
    TSWBEG.allocate(3, 1);
    TSWEND.allocate(3, 1);
    TSWBEG(1, 1) = 1.0f, TSWEND(1, 1) = 1.5f;
    TSWBEG(2, 1) = 1.2f, TSWEND(2, 1) = 2.0f;
    TSWBEG(3, 1) = 3.0f, TSWEND(3, 1) = 4.0f;
    ScratchDir dir("win");
    std::size_t records = 0;
    for (const Event& e : events) {
      N = e.n;
      ASSERT_EQ(run(dir), 0);
      if (e.written) ++records;
      const std::size_t header = mode == 2 ? 0u : 4u;
      if (mode == 2 && records == 0) {
        EXPECT_FALSE(dir.exists("SALTS001.OUT")) << e.n;
        continue;
      }
      EXPECT_EQ(dir.lines("SALTS001.OUT").size(), header + records) << mode << " " << e.n;
    }
  }
  // No locations: nothing is created; more than 999: a stop before any file.
  set_up();
  set_locations(0);
  ScratchDir none("none");
  ASSERT_EQ(run(none), 0);
  EXPECT_EQ(ITS1ST, 0);
  set_up();
  set_locations(1000);
  MTSCON(1) = 1;
  ScratchDir many("many");
  std::string console;
  EXPECT_NE(run(many, &console), 0);
  EXPECT_NE(console.find(" NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM"), std::string::npos);
  EXPECT_FALSE(many.exists("SALTS001.OUT"));
}

TEST(TimeSeries, AppendModeKeepsTheFilesOfAnEarlierRun) {
  set_up();
  MTSCON(1) = 1;
  ScratchDir dir("app");
  dir.write("SALTS001.OUT", "EARLIER RUN\n");
  ITSOUT = 2;
  ASSERT_EQ(run(dir), 0);
  EXPECT_EQ(dir.lines("SALTS001.OUT"),
            (std::vector<std::string>{"EARLIER RUN", "     1.00694  0.3100E+02  0.3200E+02"}));
  // Create mode starts it afresh.
  ITSOUT = 1;
  ITS1ST = 1;
  ASSERT_EQ(run(dir), 0);
  EXPECT_EQ(dir.lines("SALTS001.OUT").size(), 5u);
}

TEST(TimeSeries, SedimentBedWithMoreClassesThanItsRecordHoldsStops) {
  set_up(2, 20, 5, 0, 1);
  TRANSW(6) = 1;
  MTSCON(1) = 1;
  ScratchDir dir("bed25");
  std::string console;
  EXPECT_NE(run(dir, &console), 0);
  EXPECT_NE(console.find("AT MOST 24 CLASSES"), std::string::npos);
}

}  // namespace
}  // namespace tamo
