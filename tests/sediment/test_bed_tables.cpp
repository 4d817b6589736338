// The bed and water-column tables of a restart write on the two-cell bed
// fixture: written for a crash dump, with the sediment diagnostics switch or
// at the last step, in their layouts (continuation rows per class, zero
// class shares above the top layer, the averages row of the elevations),
// and not at all otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sediment/bed_fixture.hpp"
#include "sediment/bed_tables.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using Lines = std::vector<std::string>;

const char* const kTables[] = {"BEDRST_SED.OUT", "BEDRST_SND.OUT", "BEDRST_VDR.OUT", "BEDRST_VDRS.OUT",
                               "BEDRST_VFS.OUT", "BEDRST_POR.OUT", "BEDRST_ZHB.OUT", "BEDRST_BDN.OUT",
                               "BEDRST_ELV.OUT", "WATRST_SED.OUT", "WATRST_SND.OUT", "BEDRST_BDL.OUT",
                               "BEDRST_TOX.OUT"};

// Two cohesive classes, one sand class, one toxic, two bed layers; cell 2
// has both layers, cell 3 only the bottom one.
void prepared_bed() {
  testing::bed_fixture(2, 1, 1, 2);
  for (int L = 2; L <= 3; ++L) {
    KBT(L) = L == 2 ? 2 : 1;
    HP(L) = 1.5f;
    BELV(L) = -1.5f - 0.5f * (L - 2);
    HBEDT(L) = 0.2f;
    ZBEDB(L) = BELV(L) - HBEDT(L);
    for (int K = 1; K <= 2; ++K) {
      SEDB(L, K, 1) = 100.0f * K, SEDB(L, K, 2) = 200.0f * K, SNDB(L, K, 1) = 300.0f * K;
      VRDBED(L, K) = 1.0f, PORBED(L, K) = 0.5f, HBED(L, K) = 0.1f, BDENBED(L, K) = 1800.0f;
      VDRBEDSED(L, K) = 1.2f, VDRBEDSND(L, K) = 0.6f;
      BEDVFRAC(L, K, 1) = 0.25f, BEDVFRAC(L, K, 2) = 0.25f, BEDVFRAC(L, K, 3) = 0.5f;
      TOXB(L, K, 1) = 7.0f;
      SED(L, K, 1) = 10.0f, SED(L, K, 2) = 20.0f, SND(L, K, 1) = 30.0f;
    }
  }
}

int write_tables(const ScratchDir& dir, int mode) {
  static int m;
  m = mode;
  return testing::run_with_logs(dir, [] { write_bed_restart_tables(m); });
}

TEST(BedTables, CrashDumpWritesTheThirteenTablesInTheirLayouts) {
  ScratchDir dir("bedtables");
  prepared_bed();
  ASSERT_EQ(write_tables(dir, 1), 0);
  for (const char* f : kTables) EXPECT_TRUE(dir.exists(f)) << f;
  EXPECT_EQ(dir.lines("BEDRST_SED.OUT"),
            (Lines{"   IL   JL    SEDBT(K=1,KB)", "    1    1  0.10000E+03  0.20000E+03",
                   "            0.20000E+03  0.40000E+03", "    2    1  0.10000E+03  0.20000E+03",
                   "            0.20000E+03  0.40000E+03"}));
  EXPECT_EQ(dir.lines("BEDRST_SND.OUT").size(), 3u);
  EXPECT_EQ(dir.lines("BEDRST_VDRS.OUT"),
            (Lines{"   IL   JL    VRDBED(K=1,KB)", "    1    1  0.10000E+01  0.10000E+01",
                   "            0.12000E+01  0.12000E+01", "            0.60000E+00  0.60000E+00",
                   "    2    1  0.10000E+01  0.10000E+01", "            0.12000E+01  0.12000E+01",
                   "            0.60000E+00  0.60000E+00"}));
  // Class shares of the cohesive and the sand classes, 0 above the top layer.
  EXPECT_EQ(dir.lines("BEDRST_VFS.OUT"),
            (Lines{"   IL   JL    VRDBED(K=1,KB)", "    1    1  0.50000E+00  0.50000E+00",
                   "            0.50000E+00  0.50000E+00", "    2    1  0.50000E+00  0.00000E+00",
                   "            0.50000E+00  0.00000E+00"}));
  EXPECT_EQ(dir.lines("BEDRST_ZHB.OUT")[1], "    1    1 -0.17000E+01  0.20000E+00  0.10000E+00  0.10000E+00");
  // The unweighted means of ZBEDB, HBEDT, BELV and HP after the cells.
  EXPECT_EQ(dir.lines("BEDRST_ELV.OUT"),
            (Lines{"   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV",
                   "    1    1 -0.17000E+01  0.20000E+00 -0.15000E+01  0.15000E+01  0.00000E+00",
                   "    2    1 -0.22000E+01  0.20000E+00 -0.20000E+01  0.15000E+01 -0.50000E+00",
                   "    0    0 -0.19500E+01  0.20000E+00 -0.17500E+01  0.15000E+01"}));
  EXPECT_EQ(dir.lines("WATRST_SED.OUT")[0], "   IL   JL    SEDT(K=1,KC)");
  EXPECT_EQ(dir.lines("WATRST_SED.OUT")[2], "            0.20000E+02  0.20000E+02");
  // Bed load is zero until the sand step fills it.
  EXPECT_EQ(dir.lines("BEDRST_BDL.OUT"),
            (Lines{"   IL   JL    QSBDLDX      QSBDLDY", "    1    1  0.00000E+00  0.00000E+00",
                   "    2    1  0.00000E+00  0.00000E+00"}));
  EXPECT_EQ(dir.lines("BEDRST_TOX.OUT"),
            (Lines{"   IL   JL    TOXB(K=1,KB,NT)  NT =     1", "    1    1  0.70000E+01  0.70000E+01",
                   "    2    1  0.70000E+01  0.70000E+01"}));
}

TEST(BedTables, WrittenOnlyWhenDue) {
  struct Case {
    const char* what;
    int mode, iseddiag, n, transw6;
    bool written;
  };
  const Case cases[] = {
      {"periodic restart before the last step", 0, 0, 5, 1, false},
      {"periodic restart with the diagnostics switch", 0, 1, 5, 1, true},
      {"restart at the last step", 0, 0, 10, 1, true},
      {"crash dump", 1, 0, 5, 1, true},
      {"crash dump of a run without cohesive or sand transport", 1, 0, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("bedtables");
    prepared_bed();
    ISEDDIAG = c.iseddiag, N = c.n, NSTEPS = 10;
    TRANSW(6) = c.transw6, TRANSW(7) = c.transw6;
    ASSERT_EQ(write_tables(dir, c.mode), 0);
    for (const char* f : kTables) EXPECT_EQ(dir.exists(f), c.written) << f;
  }
}

// A table that cannot be written is reported; the restart write at the end
// of a run stops with status 1, a crash dump returns to its caller.
TEST(BedTables, AFailedWriteIsReportedAndStopsOnlyTheRestartWrite) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ScratchDir dir("bedtables");
    prepared_bed();
    N = NSTEPS = 10;
    std::filesystem::create_directory(dir.file("BEDRST_VDR.OUT"));
    std::string console;
    static int m;
    m = mode;
    EXPECT_EQ(testing::run_with_logs(dir, [] { write_bed_restart_tables(m); }, &console), mode == 0 ? 1 : 0);
    EXPECT_NE(console.find("  WRITE ERROR ON FILE BEDRST_VDR.OUT"), std::string::npos) << console;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find("  WRITE ERROR ON FILE BEDRST_VDR.OUT"), std::string::npos);
    EXPECT_TRUE(dir.exists("BEDRST_SND.OUT"));
  }
}

}  // namespace
}  // namespace tamo
