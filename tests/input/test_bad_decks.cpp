// Input mistakes that the start-up stops on, run by the real executable on
// copies of the example estuary with one line of "TAMO.INP" changed: a
// series number beyond its file's series, a zero background viscosity, a
// cell that starts dry without wetting and drying. And the uniform cell
// widths of channel cells when there is no "DXDY.INP".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "support/deck.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A copy of the example with the first line equal to from after the line
// that starts with card replaced by to.
void write_example_with(const ScratchDir& dir, const std::string& card, const std::string& from,
                        const std::string& to) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  testing::replace_deck_line(dir, card, from, to);
}

// Runs the program in dir: it stops with exit status 1 and the line on the
// console, in "TAMOLOG.OUT" and in "TAMO.OUT".
void expect_stop_with(const ScratchDir& dir, const std::string& line, int timeout_s = 120) {
  const testing::RunResult run = testing::run_tamo(dir, timeout_s);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(has(run.out, line)) << run.out;
  EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), line));
  EXPECT_TRUE(has(dir.read("TAMO.OUT"), line));
}

struct BadDeck {
  const char* what;
  const char* card;
  const char* from;
  const char* to;
  std::vector<const char*> message;  // lines on the console, in order
};

TEST(BadDecks, StopAtStartUpNamingWhatIsWrong) {
  const std::vector<BadDeck> cases = {
      {"flow series 3 of 1", "C CARD 24", "61 5 0. 0 0 1 0 0 0 0 0 0 0 1.",
       "61 5 0. 0 0 3 0 0 0 0 0 0 0 1.",
       {" POINT SOURCE 1 OF CARD 24 NAMES FLOW SERIES 3,", "  WHICH IS OUTSIDE 0..1, THE NUMBERS OF \"QSER.INP\""}},
      {"salinity series of a source without salinity series", "C CARD 24",
       "61 5 0. 0 0 1 0 0 0 0 0 0 0 1.", "61 5 0. 0 0 1 2 0 0 0 0 0 0 1.",
       {" POINT SOURCE 1 OF CARD 24 FOR CONSTITUENT 1 NAMES CONCENTRATION SERIES 2,", "  WHICH IS OUTSIDE 0..0, THE NUMBERS OF THE CONCENTRATION SERIES OF CONSTITUENT 1 (CARD 22)"}},
      {"negative flow series", "C CARD 24", "61 5 0. 0 0 1 0 0 0 0 0 0 0 1.",
       "61 5 0. 0 0 -1 0 0 0 0 0 0 0 1.", {" POINT SOURCE 1 OF CARD 24 NAMES FLOW SERIES -1,"}},
      {"pressure series 2 of 1", "C CARD 19", "2 2 1 1 1", "2 2 1 1 2",
       {" ELEVATION ENTRY 1 OF CARD 19 NAMES PRESSURE SERIES 2,", "  WHICH IS OUTSIDE 0..1, THE NUMBERS OF \"PSER.INP\""}},
      {"boundary salinity series of none", "C CARD 52", "2 3 60 0 0 0 0 0 0 0", "2 3 60 5 0 0 0 0 0 0",
       {" CONCENTRATION ENTRY 2 OF CARD 52 FOR CONSTITUENT 1 NAMES CONCENTRATION SERIES 5,"}},
      {"negative elevation flag", "C CARD 19", "2 2 1 1 1", "2 2 -1 1 1",
       {" ELEVATION ENTRY 1 OF CARD 19 HAS THE FLAG -1: A TWO-TIME-LEVEL RUN TAKES 0 (PRESCRIBED "
        "SURFACE) OR A POSITIVE FLAG (RADIATION)"}},
      {"zero period", "C CARD 15", "'M2'  44712.", "'M2'  0.",
       {" THE PERIOD OF HARMONIC CONSTITUENT  1 (CARD 15) IS  0.0000E+00: IT MUST BE POSITIVE"}},
      {"solver option of no two-level solve", "C CARD 3", "1.8 1.E-9 500 9 1.8 1.E-12 1000 0 0 0 0.",
       "1.8 1.E-9 500 1 1.8 1.E-12 1000 0 0 0 0.",
       {" ISOLVER (ITEM 4 OF CARD 3) IS 1: THE TWO-TIME-LEVEL SIGMA SOLVE TAKES 9, 99 OR 9999"}},
      {"zero background viscosity", "C CARD 12", "1. 0.2 1.E-4 1.E-6 1.E-4 1.E-6 0. 1. 0.",
       "1. 0.2 0. 1.E-6 1.E-4 1.E-6 0. 1. 0.",
       {" AVBKG (ITEM 3 OF CARD 12) IS  0.0000E+00: THE BACKGROUND VERTICAL EDDY VISCOSITY MUST BE "
        "POSITIVE"}},
      {"surface below the shallowest bed", "C CARD 16", "0 7 0 0 1 0 1 0.", "0 7 0 0 1 0 1 -3.",
       {" THE WATER CELL I,J = ", " STARTS DRY WITHOUT WETTING AND DRYING (IWETDRY = 0, ITEM 5 OF CARD 5)",
        " M FROM \"DXDY.INP\" PLUS THE INITIAL SURFACE ELEVATION", "  OF -3.0000E+00 M (ITEM 8 OF CARD 16)"}},
  };
  for (const BadDeck& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("baddeck");
    write_example_with(dir, c.card, c.from, c.to);
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_EQ(run.status, 1) << run.out;
    std::size_t at = 0;
    for (const char* line : c.message) {
      const std::size_t found = run.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << run.out;
      if (found != std::string::npos) at = found;
    }
    EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), c.message.front()));
    EXPECT_TRUE(has(dir.read("TAMO.OUT"), c.message.front()));
  }
}

// Generalized vertical layers (IGVC = 1 on card 1) refuse, before any
// layer file is read, the closure variants whose length scale they would
// freeze, a wave source of turbulence on two time levels (the example runs
// on two) and the advection schemes that know no stretched layers.
TEST(BadDecks, GeneralizedLayersRefuseWhatTheirColumnsCannotCarry) {
  struct Edit {
    const char* from;
    const char* to;
  };
  struct Case {
    const char* what;
    Edit edit;
    const char* message;
  };
  const Case cases[] = {
      {"closure variant 3", {"\n1 0 0 0 0 0 1 0 0.\n", "\n3 0 0 0 0 0 1 0 0.\n"},
       " CLASSOPT(0) (CARD 12.1 ITEM 1) IS 3: THE GENERALIZED-VERTICAL TURBULENCE TRANSPORT TAKES 1 OR 2"},
      {"wave field", {"\n1 0 0 0 0 0 0 0 0 0\n", "\n1 0 0 0 0 2 0 0 0 0\n"},
       " IWAVEOPT (CARD 14 ITEM 6) IS 2: NO WAVE SOURCE OF TURBULENCE IN THE TWO-TIME-LEVEL DRIVER ON GENERALIZED "
       "VERTICAL LAYERS"},
      {"salinity advected by scheme 4",
       {"\n1 1 0 0 0 0 0 0 0 0\n1 1 0 0 0 0 0 0 0 0\n", "\n1 1 0 0 0 0 0 0 0 0\n1 1 4 0 0 0 0 0 0 0\n"},
       " ADVOPT (CARD 6 ITEM 3) OF CLASS 1 IS 4: THE ADVECTION SCHEMES 4 AND 5 DO NOT RUN ON GENERALIZED VERTICAL "
       "LAYERS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("gvcdeck");
    dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
    std::string text = dir.read("TAMO.INP");
    for (const Edit& e : {Edit{"\n0 0 0 1 0 0 0 1 0\n", "\n0 0 1 1 0 0 0 1 0\n"}, c.edit}) {
      const std::size_t at = text.find(e.from);
      ASSERT_NE(at, std::string::npos) << e.from;
      text.replace(at, std::string(e.from).size(), e.to);
    }
    dir.write("TAMO.INP", text);
    expect_stop_with(dir, c.message);
  }
}

// With wetting and drying a cell may start dry: the start-up goes on to the
// time stepping.
TEST(BadDecks, DryStartCellIsAcceptedWithWettingAndDrying) {
  ScratchDir dir("drystart");
  write_example_with(dir, "C CARD 16", "0 7 0 0 1 0 1 0.", "0 7 0 0 1 0 1 -3.");
  std::string text = dir.read("TAMO.INP");
  const std::string card5 = "0 0 0 0 0 1 0 0 0 0 0 0";
  const std::size_t at = text.find("\n" + card5 + "\n", text.find("C CARD 5:"));
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 1, card5.size(), "0 0 0 0 1 1 0 0 0 0 0 0");
  dir.write("TAMO.INP", text);
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_FALSE(has(run.out, "STARTS DRY")) << run.out;
  EXPECT_FALSE(has(run.out, "READ ERROR")) << run.out;
}

// The example turned into a three-time-level run (IS2TIN = 0 on card 1):
// its surface solve takes the conjugate gradient (9, 99) only, so the
// red-black relaxation of the two-level runs stops it at start-up.
TEST(BadDecks, AThreeLevelRunStopsOnASolverItsSolveDoesNotTake) {
  ScratchDir dir("threelevel");
  write_example_with(dir, "C CARD 1:", "0 0 0 1 0 0 0 1 0", "0 0 0 0 0 0 0 1 0");
  std::string text = dir.read("TAMO.INP");
  const std::string card3 = "1.8 1.E-9 500 9 1.8 1.E-12 1000 0 0 0 0.";
  const std::size_t at = text.find("\n" + card3 + "\n", text.find("C CARD 3:"));
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 1, card3.size(), "1.8 1.E-9 500 9999 1.8 1.E-12 1000 0 0 0 0.");
  dir.write("TAMO.INP", text);
  expect_stop_with(dir, " ISOLVER (ITEM 4 OF CARD 3) IS 9999: THE THREE-TIME-LEVEL SIGMA SOLVE TAKES 9 OR 99");
}

// Counts of "TAMO.INP" that would size or index the model's tables beyond
// what they can mean: negative, more rows or series than the files hold,
// more cell domains than cells. Each stops at start-up with exit status 1,
// within seconds and without claiming the memory the count asks for, and
// names the item on the console, in "TAMOLOG.OUT" and in "TAMO.OUT".
struct BadCount {
  const char* what;
  const char* card;
  const char* from;
  const char* to;
  const char* message;  // the start of the first line of the message
};

TEST(BadCounts, StopAtStartUpNamingTheItem) {
  const char* card1 = "0 0 0 1 0 0 0 1 0";
  const char* card16 = "0 7 0 0 1 0 1 0.";
  const char* card22 = "0 0 0 0 0 0 0 0 0 0 0 0 0";
  const char* card23 = "1 0 1 0 0 0 0 0";
  const char* card46 = "1. 20. 0. 0 0 0. 0 7 0 0";
  const std::vector<BadCount> cases = {
      {"more threads than water cells", "C CARD 1:", card1, "0 0 0 1 0 0 2147483647 1 0",
       " NTHRQ (CARD 1 ITEM 7) IS 2147483647: MORE CELL BLOCKS THAN THE "},
      {"negative cohesive class count", "C CARD 22", card22, "0 -1 0 0 0 0 0 0 0 0 0 0 0",
       " NSED (CARD 22 ITEM 2) IS -1: A COUNT MUST NOT BE NEGATIVE"},
      {"toxic count at the integer limit", "C CARD 22", card22, "2147483647 0 0 0 0 0 0 0 0 0 0 0 0",
       " NTOX (CARD 22 ITEM 1) IS 2147483647: MORE ROWS OF CARD 43 THAN THE "},
      {"sand count at the integer limit with cohesive classes", "C CARD 22", card22,
       "0 2147483647 2147483647 0 0 0 0 0 0 0 0 0 0",
       " NSED (CARD 22 ITEM 2) IS 2147483647: MORE ROWS OF CARD 39 THAN THE "},
      {"point sources at the integer limit", "C CARD 23", card23, "2147483647 0 1 0 0 0 0 0",
       " NQSIJ (CARD 23 ITEM 1) IS 2147483647: MORE ROWS OF CARD 24 THAN THE "},
      {"withdrawal pairs at the integer limit", "C CARD 23", card23, "1 0 1 0 0 2147483647 0 0",
       " NQWR (CARD 23 ITEM 6) IS 2147483647: MORE ROWS OF CARD 33 THAN THE "},
      {"flow series beyond the file", "C CARD 23", card23, "1 0 100000000 0 0 0 0 0",
       " NQSER (CARD 23 ITEM 3) IS 100000000: MORE SERIES THAN THE "},
      {"elevation series beyond the file", "C CARD 16", card16, "0 7 0 0 1 0 2147483647 0.",
       " NPSER (CARD 16 ITEM 7) IS 2147483647: MORE SERIES THAN THE "},
      {"west elevation entries at the integer limit", "C CARD 16", card16, "0 2147483647 0 0 1 0 1 0.",
       " NELW (CARD 16 ITEM 2) IS 2147483647: MORE ROWS OF CARD 19 THAN THE "},
      {"south concentration entries at the integer limit", "C CARD 46", card46,
       "1. 20. 0. 0 0 0. 2147483647 7 0 0", " NOBS (CARD 46 ITEM 7) IS 2147483647: MORE ROWS OF CARD 47 THAN THE "},
      {"negative west concentration entries", "C CARD 46", card46, "1. 20. 0. 0 0 0. 0 -1 0 0",
       " NOBW (CARD 46 ITEM 8) IS -1: A COUNT MUST NOT BE NEGATIVE"},
  };
  for (const BadCount& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("badcount");
    write_example_with(dir, c.card, c.from, c.to);
    expect_stop_with(dir, c.message, 30);
  }
}

// A restart period longer than the run (IRSTOUT x NSTEPREF beyond the
// largest integer) writes no periodic restart and the run goes to its end:
// the step at which the next restart falls is formed in 64 bits.
TEST(BadCounts, RestartPeriodBeyondTheIntegerRangeLetsTheRunEnd) {
  ScratchDir dir("rstperiod");
  // 536870912 x 744 steps = 93 x 2^32, which a 32-bit product would make 0;
  // one reference period, without the harmonic analysis of the last two.
  write_example_with(dir, "C CARD 2:", "0 0 0 0 0 0 0 0 0 0 0", "0 536870912 0 0 0 0 0 0 0 0 0");
  testing::replace_deck_line(dir, "C CARD 7:", "4 744 0 1 0 8 0 1 744 1 0", "1 744 0 1 0 8 0 1 744 1 0");
  testing::replace_deck_line(dir, "C CARD 82:", "1 3 2 0 0", "0 3 2 0 0");
  const testing::RunResult run = testing::run_tamo(dir, 120);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// Channel cells of the one-dimensional network have unit width across the
// channel only as part of the "DXDY.INP" values; without that file every
// cell keeps the uniform sizes of card 11.
TEST(ChannelCellWidths, UnitWidthOnlyWithTheCellSizeFile) {
  ScratchDir dir("chanwidth");
  for (const int lvc : {0, 1}) {
    SCOPED_TRACE(lvc);
    testing::reset_grid_controls();
    testing::set_cell_map({"999", "969", "999"});
    I1DCHAN = 1;
    LVC = lvc;
    DXCON = 50.0f;
    DYCON = 40.0f;
    dir.write("DXDY.INP", "C\nC\nC\nC\n2 2 30. 20. 1. -1. 0.\n");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [] {
                                       CELLMAP();
                                       set_default_cell_sizes();
                                       read_dxdy();
                                     }),
              0);
    EXPECT_EQ(LCTYPE(2), 6);
    EXPECT_FLOAT_EQ(DXCELL(2), lvc ? 30.0f : 50.0f);
    EXPECT_FLOAT_EQ(DYCELL(2), lvc ? 1.0f : 40.0f);
  }
}

}  // namespace
}  // namespace tamo
