// Periodic bed text files on a two-cell bed with two cohesive classes, one
// sand class and two bed layers, written in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "sediment/sediment.hpp"
#include "state/geometry.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// BEDARD.OUT is left out because it behaves differently: it still gets its header when IBEDBIN =
// 1, and its rows are checked on their own.
const char* const kTextFiles[] = {"BEDSUM.OUT", "BEDSED.OUT", "BEDSND.OUT", "BEDVDR.OUT",
                                  "BEDPOR.OUT", "BEDLAY.OUT", "BEDBDN.OUT"};

// Cells 2 and 3 at (I, J) = (1, 1) and (2, 1); layer K of cell L holds
// thickness 0.1 K, void ratio L + 0.5 K; the top layer is 2 in cell 2 and
// 1 in cell 3.
void two_cell_bed(int kb) {
  testing::reset_grid_controls();
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc();
  testing::size_classes(2, 1, 0, kb);
  N = 10, DT = 60.0f, TUNIT = 86400.0f, TSTART = 1.0f, IDTDYN = 0;
  // These arrays take their length from LC, so the grid has to be built first.
  for (RArr1* a : {&ZBEDB, &HBEDT}) a->allocate(LC);
  for (RArr2* a : {&SEDFDTAP, &SEDFDTAN}) a->allocate(LC, 2);
  for (RArr2* a : {&SNDFDTAP, &SNDFDTAN}) a->allocate(LC, 1);
  for (int L = 2; L <= LA; ++L) {
    // The min keeps the top layer inside the bed when kb is 1.
    KBT(L) = L == 2 ? std::min(2, kb) : 1;
    BELV(L) = -1.0f * static_cast<float>(L);
    // Cell 2 gets -2.3 here and 0.3 below, the first two values of its BEDLAY.OUT row. With two
    // layers 0.3 is also their sum, 0.1 + 0.2.
    ZBEDB(L) = BELV(L) - 0.3f;
    HBEDT(L) = 0.3f;
    for (int K = 1; K <= kb; ++K) {
      HBED(L, K) = 0.1f * static_cast<float>(K);
      VRDBED(L, K) = static_cast<float>(L) + 0.5f * static_cast<float>(K);
      PORBED(L, K) = 0.5f;
      BDENBED(L, K) = 1500.0f + static_cast<float>(K);
      // The values 0.25, 0.5 and 0.75 add up to 1.5, so they serve as marks for the class order,
      // not as a real composition. Index 3 is the sand class, after the two cohesive ones.
      for (int n = 1; n <= 3; ++n) BEDVFRAC(L, K, n) = 0.25f * static_cast<float>(n);
      SEDB(L, K, 1) = 100.0f * static_cast<float>(K), SEDB(L, K, 2) = 200.0f;
      SNDB(L, K, 1) = 300.0f;
    }
  }
  IBEDOUT = 1, IBEDBIN = 0, IBED1ST = 1;
  IBEDBDN = IBEDLAY = IBEDPOR = IBEDSED = IBEDSND = IBEDVDR = IBEDARD = 1;
}

// Returns the status of the run: 0 when BEDOUT comes back normally, 1 when it stops the run.
int bedout(const ScratchDir& dir) { return testing::run_with_logs(dir, [] { BEDOUT(); }); }

TEST(BedTextFiles, FirstEventRecreatesEveryFileAndAppendsOneBlock) {
  ScratchDir dir("bedout");
  two_cell_bed(2);
  // A leftover line would shift every index and line count checked below, so these checks also
  // prove that the old content is gone.
  for (const char* f : kTextFiles) dir.write(f, "stale\n");
  IBEDSND = 2;  // volume fractions of the sand class
  ASSERT_EQ(bedout(dir), 0);
  EXPECT_EQ(IBED1ST, 0);
  // Time (60 x 10 + 86400) / 86400.
  const std::string time = "     1.00694  TIME OF OUTPUT";
  // After KBT come BELV and the thickness and void ratio of the top layer only: 0.2 and 2 + 0.5 x
  // 2 = 3 in cell 2, 0.1 and 3 + 0.5 = 3.5 in cell 3.
  EXPECT_EQ(dir.lines("BEDSUM.OUT"),
            (std::vector<std::string>{
                "   IL   JL    KBT  HTOP   VOIDR  SED/SND VOL FRACS ", time,
                "    1    1    2 -0.20000E+01  0.20000E+00  0.30000E+01  0.25000E+00  0.50000E+00  0.75000E+00",
                "    2    1    1 -0.30000E+01  0.10000E+00  0.35000E+01  0.25000E+00  0.50000E+00  0.75000E+00"}));
  EXPECT_EQ(dir.lines("BEDSED.OUT"),
            (std::vector<std::string>{"   IL   JL    SEDBT(K=1,KB)", time,
                                      "    1    1  0.10000E+03  0.20000E+03",
                                      "            0.20000E+03  0.20000E+03",
                                      "    2    1  0.10000E+03  0.20000E+03",
                                      "            0.20000E+03  0.20000E+03"}));
  // The header is the same for masses and fractions; the rows show 0.75, not the mass 300.
  EXPECT_EQ(dir.lines("BEDSND.OUT"),
            (std::vector<std::string>{"   IL   JL    SNDBT(K=1,KB)", time, "    1    1  0.75000E+00  0.75000E+00",
                                      "    2    1  0.75000E+00  0.75000E+00"}));
  EXPECT_EQ(dir.lines("BEDLAY.OUT")[0], "   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)");
  EXPECT_EQ(dir.lines("BEDLAY.OUT")[2], "    1    1 -0.23000E+01  0.30000E+00  0.10000E+00  0.20000E+00");
  // Cell 3 has its top in layer 1, yet layer 2 is written too (3 + 0.5 x 2 = 4): rows run over all
  // KB layers, not up to KBT.
  EXPECT_EQ(dir.lines("BEDVDR.OUT")[3], "    2    1  0.35000E+01  0.40000E+01");
  EXPECT_EQ(dir.lines("BEDPOR.OUT")[0], "   IL   JL    PORBED(K=1,KB)");
  EXPECT_EQ(dir.lines("BEDBDN.OUT")[2], "    1    1  0.15010E+04  0.15020E+04");
  EXPECT_EQ(dir.lines("BEDARD.OUT")[0],
            "   IL   JL    (SEDFDTAP SEDFDTAN)(1,NSED)   (SNDFDTAP SNDFDTAN)(1,NSND)");
  // Header, time and one row per cell make 4 lines; the second class adds one line per cell in
  // BEDSED.OUT, hence 6.
  for (const char* f : kTextFiles) EXPECT_EQ(dir.lines(f).size(), f == std::string("BEDSED.OUT") ? 6u : 4u) << f;
}

TEST(BedTextFiles, SwitchesSelectFilesButTheSummaryIsAlwaysWritten) {
  ScratchDir dir("bedout");
  two_cell_bed(2);
  IBEDBDN = IBEDLAY = IBEDPOR = IBEDSED = IBEDSND = IBEDVDR = IBEDARD = 0;
  ASSERT_EQ(bedout(dir), 0);
  EXPECT_EQ(dir.lines("BEDSUM.OUT").size(), 4u);
  // Unselected files keep their header only.
  for (const char* f : kTextFiles)
    if (f != std::string("BEDSUM.OUT")) EXPECT_EQ(dir.lines(f).size(), 1u) << f;
  EXPECT_EQ(dir.lines("BEDARD.OUT").size(), 1u);
}

TEST(BedTextFiles, BinarySwitchLeavesOnlyTheExchangeHeader) {
  ScratchDir dir("bedout");
  two_cell_bed(2);
  IBEDBIN = 1;
  ASSERT_EQ(bedout(dir), 0);
  // The second call runs with the first-event switch already cleared, so a later event must not
  // create the text files or append to BEDARD.OUT either.
  ASSERT_EQ(bedout(dir), 0);
  for (const char* f : kTextFiles) EXPECT_FALSE(dir.exists(f)) << f;
  EXPECT_EQ(dir.lines("BEDARD.OUT").size(), 1u);
}

TEST(BedTextFiles, ExchangeTotalsGrowOverEvents) {
  ScratchDir dir("bedout");
  two_cell_bed(2);
  for (int L = 2; L <= LA; ++L) SEDFDTAP(L, 1) = 1.0f, SEDFDTAN(L, 2) = -2.0f, SNDFDTAP(L, 1) = 3.0f;
  ASSERT_EQ(bedout(dir), 0);
  // The second block shows 4, not 1 + 4, and still holds the -2 and 3 set before the first event:
  // BEDOUT prints these arrays as they stand and neither sums nor clears them.
  for (int L = 2; L <= LA; ++L) SEDFDTAP(L, 1) = 4.0f, SNDFDTAN(L, 1) = -0.5f;
  N = 20;
  ASSERT_EQ(bedout(dir), 0);
  const std::vector<std::string> ard = dir.lines("BEDARD.OUT");
  // One header plus two blocks of a time line and two cell rows: 1 + 2 x 3.
  ASSERT_EQ(ard.size(), 7u);
  EXPECT_EQ(ard[1], "     1.00694  TIME OF OUTPUT");
  EXPECT_EQ(ard[2], "    1    1  0.10000E+01  0.00000E+00  0.00000E+00 -0.20000E+01  0.30000E+01  0.00000E+00");
  EXPECT_EQ(ard[4], "     1.01389  TIME OF OUTPUT");
  EXPECT_EQ(ard[6], "    2    1  0.40000E+01  0.00000E+00  0.00000E+00 -0.20000E+01  0.30000E+01 -0.50000E+00");
  // The second event appends: one header, two blocks in every file.
  EXPECT_EQ(dir.lines("BEDSUM.OUT").size(), 7u);
}

TEST(BedTextFiles, RowsLongerThanEighteenValuesContinueAfterTenBlanks) {
  ScratchDir dir("bedout");
  two_cell_bed(20);
  ASSERT_EQ(bedout(dir), 0);
  const std::vector<std::string> vdr = dir.lines("BEDVDR.OUT");
  ASSERT_EQ(vdr.size(), 6u);
  EXPECT_EQ(vdr[2].size(), 10u + 18u * 13u);
  EXPECT_EQ(vdr[3], "            0.11500E+02  0.12000E+02");
  // Two cohesive classes of 20 layers: two lines each.
  EXPECT_EQ(dir.lines("BEDSED.OUT").size(), 2u + 2u * 4u);
}

TEST(BedTextFiles, UnwritableFileStopsTheRun) {
  ScratchDir dir("bedout");
  two_cell_bed(2);
  // Without the first-event step the call goes straight to appending.
  IBED1ST = 0;
  // A directory of that name cannot be opened as a file for writing, which forces the error.
  std::filesystem::create_directory(dir.file("BEDVDR.OUT"));
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { BEDOUT(); }, &console), 1);
  EXPECT_NE(console.find("  WRITE ERROR ON FILE BEDVDR.OUT"), std::string::npos) << console;
}

}  // namespace
}  // namespace tamo
