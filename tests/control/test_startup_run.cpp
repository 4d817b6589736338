// The whole start-up run by the real executable up to the driver choice:
// the example estuary and a small model with generalized vertical layers, a
// sub-grid channel and wetting and drying, with the files the start-up
// writes in their layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(StartupRun, ExampleEstuaryReachesTheDriverChoice) {
  ScratchDir dir("estuary");
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  // Two threads: the suite runs many tests at once. The whole run takes a
  // few minutes in the checked sanitizer build.
  const testing::RunResult run = testing::run_tamo(dir, 900, 2);
  // The two-time-level driver runs to its end, or stops at its entry naming
  // the first routine it selects that is not built yet.
  const bool stub_stop = has(run.out, ": THIS PART OF THE MODEL IS NOT BUILT YET") && run.status == 1;
  EXPECT_TRUE(stub_stop || run.status == 0) << run.out << run.err;

  // Salinity from "SALT.INP"; the west boundary cells, whose entries have
  // no series, take 31 at the bed and 29 at the surface.
  const auto newsalt = dir.lines("NEWSALT.INP");
  ASSERT_EQ(newsalt.size(), 301u);
  EXPECT_EQ(newsalt[0], "    1");
  EXPECT_EQ(newsalt[1], "    2    2    2   31.00   30.00   29.00");
  EXPECT_EQ(newsalt[2], "    3    3    2   30.54   29.07   27.59");

  // Letter maps of the static depths and of the bottom and surface layers.
  const std::string listing = dir.read("TAMO.OUT");
  EXPECT_TRUE(has(listing, "\n1 CELL CENTER STATIC DEPTHS\n\n\n"));
  EXPECT_TRUE(has(listing, "\n1INITIAL SALINITY IN LAYER    1\n\n\n"));
  EXPECT_TRUE(has(listing, "\n1INITIAL SALINITY IN LAYER    3\n\n\n"));
  EXPECT_FALSE(has(listing, "INITIAL SALINITY IN LAYER    2"));
  EXPECT_TRUE(has(listing, "\n1VALUES FOR J=       1  TO J=       9\n\n\n      1  *********\n"));
  EXPECT_TRUE(dir.exists("BELVCON.OUT"));
  // No wetting and drying: no volume table.
  EXPECT_FALSE(dir.exists("AVSEL.OUT"));
}

// The default deck's model, 3 cells in a row, two layers, with generalized
// vertical layers from "GVCLAYER.INP", one sub-grid channel connection and
// wetting and drying.
void write_layered_model(const ScratchDir& dir) {
  Deck d;
  d.card_number(1, "0 0 1 0 0 0 1 1 0")               // generalized vertical layers, three time levels
      .card_number(3, "1.8 1E-8 200 9 1.8 1E-8 200 0 0 0 0.0")  // the wet/dry solve takes 9
      .card_number(5, "0 0 0 0 1 0 0 0 0 0 0 0")      // wetting and drying
      .card_number(14, "0 0 0 0 1 0 0 0 0 0");        // sub-grid channels
  d.write(dir);
  dir.write("CELL.INP", "C\nC\nC\nC\n  4  99999\n  3  95559\n  2  99999\n  1  00000\n");
  dir.write("DXDY.INP",
            "C\nC\nC\nC\n2 3 100. 100. 2.0 -2.0 0.0\n3 3 100. 100. 3.0 -3.0 0.0\n4 3 100. 100. 1.0 -1.0 0.0\n");
  dir.write("CELLGVC.INP", "C\nC\nC\nC\n  4  00000\n  3  01120\n  2  00000\n  1  00000\n");
  dir.write("GVCLAYER.INP", "C\nC\nC\nC\n2 3 1\n3 3 2\n4 3 1\n");
  dir.write("MODCHAN.INP", "C\nC\nC\nC\nC\nC\nC\nC\n1 0 0\n0 0 0.5\n1 2 3 4 3 1 1\n");
}

// Salinity smoothing by diffusive filling (more than 10 passes) reads the
// initial salinity field during the start-up echoes: the run completes and
// writes the smoothed field.
TEST(StartupRun, DiffusiveSalinityFillingRunsThroughTheStartUp) {
  ScratchDir dir("smoothing");
  write_layered_model(dir);
  Deck d;
  d.card_number(1, "0 0 1 0 0 0 1 1 0")
      .card_number(3, "1.8 1E-8 200 9 1.8 1E-8 200 0 0 0 0.0")
      .card_number(5, "0 0 0 0 1 0 0 0 0 0 0 0")
      .card_number(9, "5 4 5 3 0 1 3 0 0 0 12 0. 0.1")
      .card_number(14, "0 0 0 0 1 0 0 0 0 0");
  d.write(dir);
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(has(run.out, " COMPLE V2 SMOOTHING LAYER ")) << run.out << run.err;
  EXPECT_TRUE(dir.exists("NEWSALT.INP"));
}

TEST(StartupRun, LayeredModelWithChannelAndWettingRunsToItsEnd) {
  ScratchDir dir("layered");
  write_layered_model(dir);
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(has(run.out, " TIMING INFORMATION IN SECONDS")) << run.out << run.err;
  EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), " NCORDRY ="));

  // Code 1 with one layer, code 1 with two, code 2 with KGVCSET = 1.
  EXPECT_EQ(dir.lines("GVCLAYER.OUT"),
            (std::vector<std::string>{"     2     3     1     2      2.0000     -2.0000     -2.0000",
                                      "     3     3     2     1      1.0000     -3.0000     -3.0000",
                                      "     4     3     1     2      2.0000     -1.0000     -1.0000"}));
  EXPECT_EQ(dir.read("CELLLAY.OUT"), "  4  00000\n  3  01210\n  2  00000\n  1  00000\n");
  EXPECT_EQ(dir.lines("GVCPROX.OUT").size(), 3u);
  EXPECT_TRUE(has(dir.read("GVCMASK.OUT"), "GVCMASK FOR LAYER     1"));

  // The volume table of the three cells, deepest first.
  const auto avsel = dir.lines("AVSEL.OUT");
  ASSERT_EQ(avsel.size(), 9u);
  EXPECT_EQ(avsel[2], "   1    -3.00000    0.1000E+05    0.0000E+00");
  EXPECT_EQ(avsel[5], "   4     9.00000    0.3000E+05    0.3400E+06");
  EXPECT_EQ(avsel[8], "    -0.33333    0.3000E+05    0.6000E+05    0.6000E+05");

  // Two layers: salinity maps of layers 1 and 2.
  const std::string listing = dir.read("TAMO.OUT");
  EXPECT_TRUE(has(listing, "1INITIAL SALINITY IN LAYER    1"));
  EXPECT_TRUE(has(listing, "1INITIAL SALINITY IN LAYER    2"));
}

TEST(StartupRun, InconsistentLayerSchemeMapStops) {
  ScratchDir dir("layered");
  write_layered_model(dir);
  dir.write("CELLGVC.INP", "C\nC\nC\nC\n  4  00000\n  3  01020\n  2  00000\n  1  00000\n");
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(has(run.out, " INCONSISTENCY BETWEEN IJCT AND IJCTV AT I,J =     3    3")) << run.out;
  EXPECT_FALSE(dir.exists("GVCLAYER.OUT"));
}

// The default deck's model with one toxic started from "TOXW.INP" and the
// temperature from "TEMP.INP" with its bed-temperature profile.
TEST(StartupRun, ToxicAndTemperatureFilesReachTheDriverChoice) {
  ScratchDir dir("toxic");
  Deck d;
  d.card_number(6,
                "1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 1 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0")
      .card_number(22, "1 0 0 0 0 0 0 0 0 0 0 0 0")
      .card_number(43, "1 1 0 1.5 2.5 0.1 0.2 0.3 0.4")
      .card_number(44, "1 1 0.1 200 0.3 0 1E-9 2.5 2.5 3.0")
      .card_number(441, "1 0 1 3")
      .card_number(451, "0 0 0 0 0. 0. 0. 0.")
      .card_number(452, "1 1 1 11.0 0.1 1 21.0 0.2\n1 2 1 12.0 0.1 1 22.0 0.2")
      .card_number(453, "1 0.1 0.2 0.3 0.4")
      .card_number(454, "1 0.01 0.02 0.03 0.04")
      .card_number(46, "1. 20. 0. 0 2 0. 0 0 0 0");  // two bed-temperature layers
  d.write(dir);
  dir.write("CELL.INP", "C\nC\nC\nC\n  4  99999\n  3  95559\n  2  99999\n  1  00000\n");
  dir.write("DXDY.INP",
            "C\nC\nC\nC\n2 3 100. 100. 2.0 -2.0 0.0\n3 3 100. 100. 3.0 -3.0 0.0\n4 3 100. 100. 1.0 -1.0 0.0\n");
  dir.write("TOXW.INP", "C\nC\nC\nC\nC\nC\nC\nC\n0 1\n1. 2.\n3. 4.\n5. 6.\n");
  dir.write("TEMP.INP", "C\nC\nC\nC\n0\n10. 11.\n12. 13.\n14. 15.\n");
  dir.write("TEMPB.INP", "C\nC\nC\nC\n1\n2 2 3 8. 9.\n3 3 3 8. 9.\n4 4 3 8. 9.\n");
  const testing::RunResult run = testing::run_tamo(dir);
  // The three-level driver runs to its end, or stops at its entry naming
  // the first routine it selects that is not built yet.
  EXPECT_TRUE(run.status == 0 || (run.status == 1 && has(run.out, ": THIS PART OF THE MODEL IS NOT BUILT YET")))
      << run.out << run.err;
  // Salinity not from a file: its maps still print.
  EXPECT_TRUE(has(dir.read("TAMO.OUT"), "1INITIAL SALINITY IN LAYER    2"));
  // The files are read: without them the run stops naming them.
  for (const char* name : {"TEMPB.INP", "TOXW.INP"}) {
    const std::string text = dir.read(name);
    std::filesystem::remove(dir.file(name));
    const testing::RunResult again = testing::run_tamo(dir);
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(has(again.out, std::string(" THE INPUT FILE ") + name + " WAS NOT FOUND")) << again.out;
    dir.write(name, text);
  }
}

// One cohesive class started from "SEDW.INP" and "SEDB.INP": the start-up
// reads both, builds the bed and stops at the three-level driver, not built
// yet.
TEST(StartupRun, CohesiveSedimentBuildsTheBedBeforeTheDriverChoice) {
  ScratchDir dir("cohesive");
  Deck d;
  d.card_number(6,
                "1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0 0 0 0")
      .card_number(22, "0 1 0 0 0 0 0 0 0 0 0 0 0")
      .card(44, testing::values(3, 0, 0, 0, 0, 1, 0, 2, 0))  // card 36: water and bed from files, 2 bed layers
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, "0 1 0 0 0 0 0 0")
      .card(47, "1 1 0 0 0.05 0.5 0 0 7.0 8.0 0.001")
      .card(48, "0 0 0 0 0 0 0")
      .card(49, "10 1000 3.77E-4 2.65 1E-4 0 0 0.1 1 2")
      .card(50, "4 2 0.001 0.2 0.3 1.5 2.0 0.7");
  d.write(dir);
  dir.write("CELL.INP", "C\nC\nC\nC\n  4  99999\n  3  95559\n  2  99999\n  1  00000\n");
  dir.write("DXDY.INP",
            "C\nC\nC\nC\n2 3 100. 100. 2.0 -2.0 0.0\n3 3 100. 100. 3.0 -3.0 0.0\n4 3 100. 100. 1.0 -1.0 0.0\n");
  const std::string head8 = "C\nC\nC\nC\nC\nC\nC\nC\n";
  dir.write("SEDW.INP", head8 + "0\n10. 11.\n12. 13.\n14. 15.\n");
  dir.write("SEDB.INP", head8 + "0 0 2\n100. 200.\n100. 200.\n100. 200.\n");
  const testing::RunResult run = testing::run_tamo(dir);
  // The three-level driver runs to its end, or stops at its entry naming
  // the first routine it selects that is not built yet.
  EXPECT_TRUE(run.status == 0 || (run.status == 1 && has(run.out, ": THIS PART OF THE MODEL IS NOT BUILT YET")))
      << run.out << run.err;
  EXPECT_EQ(dir.lines("BEDINIT.SED")[1], "    2    3  0.10000E+03  0.20000E+03");
  // A bed file with more layers than the bed stops naming the file.
  dir.write("SEDB.INP", head8 + "0 0 3\n1. 2. 3.\n1. 2. 3.\n1. 2. 3.\n");
  const testing::RunResult again = testing::run_tamo(dir);
  EXPECT_TRUE(has(again.out, " THE LAYER COUNT NL = 3 OF FILE SEDB.INP")) << again.out;
}

}  // namespace
}  // namespace tamo
