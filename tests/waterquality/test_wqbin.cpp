// The binary result files of water quality, byte by byte: the header of a
// new file, the benthic-flux snapshots, reopening for append and its
// refusal of another layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/binheader.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "support/scratch.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/sd_deck.hpp"
#include "waterquality/wqbin.hpp"

namespace tamo {
namespace {

using testing::read_sd_control;
using testing::run_sd;
using testing::ScratchDir;
using testing::SdDeck;

// A whole file held in memory and addressed as records of recl bytes. Records count from 1 as in
// the model, items of 4 bytes from 0: with recl 528, at(101, 1) reads from byte 100 * 528 + 4 =
// 52804.
struct Bin {
  std::string bytes;
  int recl;
  // Integer division, so an incomplete last record is not counted.
  std::size_t records() const { return bytes.size() / static_cast<std::size_t>(recl); }
  template <class T>
  T at(long rec, int item) const {
    // T has to be a type of 4 bytes. The copy avoids a cast of the character buffer, which need
    // not be aligned for T.
    T v;
    std::memcpy(&v, bytes.data() + (rec - 1) * recl + 4 * item, 4);
    return v;
  }
  std::string text(long rec, int n) const { return bytes.substr(static_cast<std::size_t>((rec - 1) * recl), n); }
};

Bin load(const ScratchDir& dir, const std::string& name, int recl) {
  std::ifstream in(dir.file(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return Bin{ss.str(), recl};
}

// Coordinates of the two water cells, and one line naming a land cell.
void write_lxly(const ScratchDir& dir) {
  // Four heading lines, then I, J and the two coordinates. Numbers after the coordinates, as on
  // the first cell line, do not reach the result file.
  dir.write("LXLY.INP", "h1\nh2\nh3\nh4\n2 2 1000.5 2000.25 0 0\n1 1 9.0 9.0\n3 2 1100.5 2000.75\n");
  LVC = 3;
}

TEST(WaterQualityBinaryFiles, NewOxygenComponentFileHasTheWholeHeader) {
  ScratchDir dir("wqbin");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir, nullptr, {}, 1, 0.25f, 2), 0);
  write_lxly(dir);
  ISCOMP = 1;
  IWQTSDT = 60;
  // A start time other than zero shows up in items 1 and 2 of the header. It goes back to 0 after
  // the call because the state is global and the next test expects a start at 0.
  TSTART = 1.5f;
  ASSERT_EQ(run_sd(dir, [] { INITBIN3(); }), 0);
  TSTART = 0.0f;
  const int ncell = LA - 1;
  const Bin b = load(dir, "WQDOCOMP.BIN", 528);
  EXPECT_EQ(RECLCOMP, 132);
  // One header record, three text records for each of the 33 variables (names from 2, units from
  // 35, codes from 68), then IL, JL and both coordinates cell by cell. With 2 cells that is 108
  // records, so the next free one is 109.
  EXPECT_EQ(b.bytes.size(), static_cast<std::size_t>(1 + 99 + 4 * ncell) * 528u);
  EXPECT_EQ(IRECCOMP, 101 + 4 * ncell);
  EXPECT_EQ(NRECCOMP, 0);
  EXPECT_EQ(b.at<std::int32_t>(1, 0), 0);
  EXPECT_FLOAT_EQ(b.at<float>(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(b.at<float>(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(b.at<float>(1, 3), 60.0f);
  EXPECT_EQ(b.at<std::int32_t>(1, 4), 60);
  EXPECT_EQ(b.at<std::int32_t>(1, 5), 33);
  EXPECT_EQ(b.at<std::int32_t>(1, 6), ncell);
  EXPECT_EQ(b.at<std::int32_t>(1, 7), 2);  // KC layers
  EXPECT_EQ(b.text(2, 20), "NITROGEN_LIMIT_CYA  ");
  EXPECT_EQ(b.text(34, 20), "LAYER_THICKNESS     ");
  EXPECT_EQ(b.text(35, 10), "UNITLESS  ");
  EXPECT_EQ(b.text(67, 10), "METERS    ");
  EXPECT_EQ(b.text(68, 3), "NLC");
  EXPECT_EQ(b.text(100, 3), "DZZ");
  EXPECT_EQ(b.at<std::int32_t>(101, 0), 2);   // IL
  EXPECT_EQ(b.at<std::int32_t>(104, 0), 2);   // JL of cell 3
  EXPECT_FLOAT_EQ(b.at<float>(105, 0), 1000.5f);
  EXPECT_FLOAT_EQ(b.at<float>(106, 0), 1100.5f);
  EXPECT_FLOAT_EQ(b.at<float>(108, 0), 2000.75f);
  EXPECT_EQ(b.at<std::int32_t>(101, 1), 0);  // the rest of a record is zero
  ISCOMP = 0;
}

TEST(WaterQualityBinaryFiles, BenthicFluxSnapshotIsTheMeanOfItsSteps) {
  ScratchDir dir("wqsdts");
  SdDeck d;
  d.data["C2"] = "1 0.0 10.0 0.25 1";  // snapshots every 15 steps
  d.write(dir, true);
  // The coordinates must exist before the control file is read: with switch 1 at the end of C2 the
  // set-up already creates WQSDTS.BIN and stops without LXLY.INP.
  write_lxly(dir);
  std::string console;
  ASSERT_EQ(read_sd_control(dir, &console, {}, 1, 0.25f, 2), 0);
  EXPECT_EQ(console.find("OLD FILE"), std::string::npos);
  const int ncell = LA - 1;
  // 8 variables take 24 text records; with 2 cells the header ends at record 33 and the first
  // snapshot starts at 34.
  EXPECT_EQ(IRECSD, 2 + 24 + 4 * ncell);
  for (int L = 2; L <= LA; ++L) DEPLPC(L) = 0.5f * L;
  double bfo2 = 0, times = 0;
  for (int step = 1; step <= 5; ++step) {
    // The steps 3, 6, 9, 12 and 15 have the mean 9, so the snapshot time is 540 s or 0.00625 day,
    // not the time of the last step.
    N = 3 * step;
    ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
    bfo2 += BFO2(3);
    times += N * 60.0 / 86400.0;
  }
  ITNWQ = 14;  // not a multiple of 15: no snapshot
  ASSERT_EQ(run_sd(dir, [] { WWQSDBIN(); }), 0);
  // The call that wrote nothing must keep the five accumulated steps for the next one.
  EXPECT_EQ(NSUMSD, 5);
  ITNWQ = 15;
  ASSERT_EQ(run_sd(dir, [] { WWQSDBIN(); }), 0);
  ITNWQ = 0;
  N = 0;
  EXPECT_EQ(NSUMSD, 0);
  // A snapshot takes one time record and one record per cell, here 34 to 36.
  EXPECT_EQ(IRECSD, 2 + 24 + 4 * ncell + 1 + ncell);
  const Bin b = load(dir, "WQSDTS.BIN", 128);
  EXPECT_EQ(b.records(), static_cast<std::size_t>(IRECSD - 1));
  // Writing a snapshot also updates the header in place: item 0 counts the snapshots and item 2
  // holds the time of the last one.
  EXPECT_EQ(b.at<std::int32_t>(1, 0), 1);
  EXPECT_FLOAT_EQ(b.at<float>(1, 1), 0.0f);
  EXPECT_NEAR(b.at<float>(1, 2), times / 5, 1e-7);
  EXPECT_EQ(b.at<std::int32_t>(1, 4), 15);
  EXPECT_EQ(b.at<std::int32_t>(1, 5), 8);
  EXPECT_EQ(b.at<std::int32_t>(1, 7), 1);  // one layer whatever KC is
  EXPECT_EQ(b.text(2, 20), "SOD_BENTHIC_FLUX    ");
  EXPECT_EQ(b.text(25, 3), "BST");
  const long first = 2 + 24 + 4 * ncell;
  EXPECT_NEAR(b.at<float>(first, 0), times / 5, 1e-7);
  // Cell L lies at first + L - 1, so first + 2 is cell 3, the one summed above.
  EXPECT_NEAR(b.at<float>(first + 2, 0), bfo2 / 5, 1e-5 * std::fabs(bfo2 / 5));
  EXPECT_FLOAT_EQ(b.at<float>(first + 2, 6), 20.0f);  // sediment temperature

  // Reopened for append, the next snapshot follows the stored one.
  ISSDBIN = 2;
  ASSERT_EQ(run_sd(dir, [] { INITBIN4(); }, &console), 0);
  EXPECT_EQ(console, "OLD FILE WQSDTS.BIN FOUND...OPENING FOR APPEND\n");
  EXPECT_EQ(NRECSD, 1);
  EXPECT_EQ(IRECSD, 2 + 24 + 4 * ncell + 1 + ncell);
  // Replaced with switch 1.
  ISSDBIN = 1;
  ASSERT_EQ(run_sd(dir, [] { INITBIN4(); }, &console), 0);
  EXPECT_EQ(console, "OLD FILE WQSDTS.BIN DELETED...\n");
  // Only the 33 header records are left; the snapshot is gone.
  EXPECT_EQ(load(dir, "WQSDTS.BIN", 128).records(), static_cast<std::size_t>(1 + 24 + 4 * ncell));
}

TEST(WaterQualityBinaryFiles, AppendWithoutAFileCreatesOneAndAnotherLayoutStops) {
  ScratchDir dir("wqsdts");
  SdDeck d;
  d.data["C2"] = "1 0.0 10.0 0.25 2";
  d.write(dir, true);
  write_lxly(dir);
  std::string console;
  ASSERT_EQ(read_sd_control(dir, &console), 0);
  // Switch 2 found nothing to append to and was turned into 1.
  EXPECT_EQ(ISSDBIN, 1);
  EXPECT_EQ(console.find("OLD FILE"), std::string::npos);
  ASSERT_TRUE(dir.exists("WQSDTS.BIN"));
  // A file of this name written for a grid of 5 cells.
  {
    std::fstream f(dir.file("WQSDTS.BIN"), std::ios::in | std::ios::out | std::ios::binary);
    const std::int32_t five = 5;
    // Byte 24 is item 6 of the first record, the number of cells. Opening for both input and
    // output keeps the rest of the file, and the block closes it before INITBIN4 reads it.
    f.seekp(24);
    f.write(reinterpret_cast<const char*>(&five), 4);
  }
  ISSDBIN = 2;
  EXPECT_EQ(run_sd(dir, [] { INITBIN4(); }, &console), 1);
  EXPECT_NE(console.find("ERROR!! WQSDTS.BIN HOLDS ANOTHER LAYOUT; USE SWITCH 1 TO REPLACE IT"), std::string::npos);
  ISSDBIN = 0;
}

TEST(WaterQualityBinaryFiles, NoFreeUnitHaltsTheSetUp) {
  ScratchDir dir("wqsdts");
  SdDeck().write(dir, true);
  write_lxly(dir);
  ASSERT_EQ(read_sd_control(dir), 0);
  std::string console;
  ISSDBIN = 1;
  EXPECT_EQ(run_sd(
                dir,
                [] {
                  // Takes each unit that is still free, passing over those already open, so that
                  // INITBIN4 finds none.
                  for (int u = 2; u <= 99; ++u)
                    if (!io::is_open(u)) io::open(u, "UNIT" + std::to_string(u) + ".TXT");
                  INITBIN4();
                },
                &console),
            1);
  ISSDBIN = 0;
  EXPECT_NE(console.find(" NO AVAILABLE IO UNITS ... IO > 99\n TAMO HALTED IN SUBROUTINE INITBIN4\n"),
            std::string::npos)
      << console;
  EXPECT_FALSE(dir.exists("WQSDTS.BIN"));
}

// First record 2, three texts per variable, four records per cell, then one time record and cells
// x layers per snapshot: 2 + 69 + 400 + 3 * (1 + 200) = 1074.
TEST(WaterQualityBinaryFiles, NextRecordOfAnAppendedFile) {
  // 3 snapshots of 23 variables, 100 cells and 2 layers.
  EXPECT_EQ(binfile::next_record(3, 23, 100, 2), 1074);
  EXPECT_EQ(binfile::next_record(0, 8, 4, 1), 2 + 24 + 16);
}

TEST(WaterQualityBinaryFiles, MissingCoordinateFileStopsNamingIt) {
  ScratchDir dir("wqsdts");
  SdDeck d;
  d.data["C2"] = "1 0.0 10.0 0.25 1";
  d.write(dir, true);
  std::string console;
  EXPECT_EQ(read_sd_control(dir, &console), 1);
  EXPECT_NE(console.find(" THE INPUT FILE LXLY.INP WAS NOT FOUND IN THE WORKING DIRECTORY"), std::string::npos);
  ISSDBIN = 0;
}

}  // namespace
}  // namespace tamo
