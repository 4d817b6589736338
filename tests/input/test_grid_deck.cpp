// A small model read through "TAMO.INP" and its grid files by the real
// executable: two channels joined by an extra north-south connection. The
// set-up writes its report files in their layouts; faults of the grid files
// and card positions on no water cell stop the run with their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

// Two reaches of four cells in rows 2 and 4 of a 6 x 5 grid; the east end
// of the lower reach, (5,2), has the west end of the upper one, (2,4), as
// its north neighbour.
Deck connection_deck() {
  Deck d;
  d.card_number(9, "6 5 10 8 0 1 8 0 1 0 0 0. 0.");
  return d;
}

void write_grid_files(const ScratchDir& dir) {
  dir.write("CELL.INP",
            "C TWO REACHES\nC\nC    123456\nC\n"
            "  5  999999\n  4  955559\n  3  999999\n  2  955559\n  1  999999\n");
  dir.write("MAPPGNS.INP", "C\nC\nC\nC\nC\nC\nC\nC NORTH I J, SOUTH I J\n1\n2 4 5 2\n");
  std::string dxdy = "C I J DX DY DEPTH BOTTOM ROUGHNESS\nC\nC\nC\n";
  for (int j : {2, 4})
    for (int i = 2; i <= 5; ++i)
      dxdy += std::to_string(i) + " " + std::to_string(j) + " 100. 80. 2.0 -2.0 0.01\n";  // roughness + ZRADD 0.01
  dir.write("DXDY.INP", dxdy);
}

std::string golden(const std::string& name) {
  ScratchDir here("golden");
  here.copy_from(std::filesystem::path(TAMO_TEST_DATA) / "grid");
  return here.read(name);
}

TEST(GridDeck, ConnectionModelIsSetUpWithItsReportFiles) {
  ScratchDir dir("griddeck");
  connection_deck().write(dir);
  write_grid_files(dir);
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.out.find("READ ERROR"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("INCONSITENT"), std::string::npos) << run.out;
  const std::string listing = dir.read("TAMO.OUT");
  EXPECT_NE(listing.find("  LA=         9\n\n\n         1         2\n"), std::string::npos);
  EXPECT_EQ(dir.read("SETBC.DIA"), golden("SETBC.DIA"));
  EXPECT_EQ(dir.read("RBCM.DIA"), golden("RBCM.DIA"));
  EXPECT_EQ(dir.read("LIJMAP.OUT"), golden("LIJMAP.OUT"));
  const auto newdxdy = dir.lines("NEWDXDY.INP");
  ASSERT_EQ(newdxdy.size(), 8u);
  EXPECT_EQ(newdxdy[0], "    2    2     100.00000      80.00000       2.00000      -2.00000       0.02000");
  EXPECT_EQ(dir.lines("NEWLXLY.INP").size(), 8u);
}

TEST(GridDeck, MissingAndFaultyGridFilesStop) {
  struct Case {
    const char* what;
    const char* file;     // file removed or replaced
    const char* text;     // replacement text, nullptr to remove
    const char* message;  // on the console
  };
  const Case cases[] = {
      {"no cell map", "CELL.INP", nullptr, " THE INPUT FILE CELL.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"no connection file", "MAPPGNS.INP", nullptr, "MAPPGNS.INP WAS NOT FOUND"},
      {"truncated cell sizes", "DXDY.INP", "C\nC\nC\nC\n2 2 100. 80. 2.0 -2.0 0.01\n",
       "  READ ERROR FOR FILE DXDY.INP "},
  };
  for (const Case& c : cases) {
    ScratchDir dir("griddeck");
    connection_deck().write(dir);
    write_grid_files(dir);
    if (c.text)
      dir.write(c.file, c.text);
    else
      std::filesystem::remove(dir.file(c.file));
    const testing::RunResult run = testing::run_tamo(dir);
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.what << ": " << run.out;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos) << c.what;
    if (!c.text) EXPECT_FALSE(dir.exists(c.file)) << c.what;
    EXPECT_FALSE(dir.exists("SETBC.DIA")) << c.what;
  }
}

TEST(GridDeck, SourceOnAClosedCellStopsNamingTheCard) {
  ScratchDir dir("griddeck");
  Deck d = connection_deck();
  d.card_number(23, "1 0 0 0 0 0 0 0")
      .card_number(24, "1 1 0.5 0 0 0 0 0 0 0 0 0 0 1.")
      .card_number(25, "0 0 0 0")
      .card_number(26, "0");
  d.write(dir);
  write_grid_files(dir);
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("  THE CELL I,J = 1,1 OF ENTRY 1 OF CARD 24 IS NOT A WATER CELL OF THE GRID"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(dir.exists("NEWDXDY.INP"));
}

}  // namespace
}  // namespace tamo
