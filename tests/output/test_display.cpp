// The console progress display on the 3 x 3 basin: the lines of each
// routine and type, the header and line cadences, the bars, the time wrap
// and the checks of "SHOW.INP".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "output/output.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

std::string show_inp(int typ, int hdr, int i, int j, int intv, float zmin = -50, float zmax = 50, float smax = 35) {
  std::string s;
  for (int c = 1; c <= 6; ++c) s += "C comment line\n";
  s += std::to_string(typ) + " " + std::to_string(hdr) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
       std::to_string(intv) + "\n";
  s += std::to_string(zmin) + " " + std::to_string(zmax) + " " + std::to_string(smax) + "\n";
  return s;
}

// The basin at rest with an eddy viscosity of 2 cm2/s at its one interior
// interface (2 m deep) and no diffusivity.
void set_up() {
  testing::basin_3x3(2, 0, 0, 0, 0);
  // The displayed 2 cm2/s comes from this value times the depth: 1.0e-4 x 2 m = 2.0e-4 m2/s.
  // Changing the basin's depth therefore changes the expected AV columns.
  for (int L = 1; L <= LC; ++L) AV(L, 1) = 1.0e-4f, AB(L, 1) = 0.0f;
  // These counters are globals that pace the headers, so a test that skipped this would start
  // partway through the previous test's cycle.
  NSHOWC1 = NSHOWC2 = NSHOWC3 = 0;
}

// Runs fn for steps first..last and returns the console lines.
std::vector<std::string> steps(const ScratchDir& dir, void (*fn)(), int first, int last, int* status = nullptr) {
  // The lambda below captures nothing and reads its inputs from these statics. They are assigned
  // separately on every call because a static initializer runs only the first time.
  static void (*call)() = nullptr;
  static int from = 0, to = 0;
  call = fn, from = first, to = last;
  std::string console;
  const int st = testing::run_with_logs(
      dir,
      [] {
        // The loop counter is the model's own step number N, which the display reads for its
        // interval and its time; N is left at last + 1.
        for (N = from; N <= to; ++N) call();
      },
      &console);
  if (status) *status = st;
  return testing::split_lines(console);
}

// A header holds two such rulers, one at its top and one at its bottom, so a count of 4 means two
// headers.
bool is_ruler(const std::string& s) { return s.find("-----") != std::string::npos; }

TEST(ProgressDisplay, StepLineOfTheFirstDisplay) {
  set_up();
  ScratchDir dir("show1");
  dir.write("SHOW.INP", show_inp(2, 20, 2, 2, 5));
  const auto out = steps(dir, SHOWOUT1, 5, 5);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], std::string(95, '-'));
  EXPECT_EQ(out[1], "| TIME |  I  |  J  | ZSUR | VELE | VELN | SAL |  AV  |  AB  | VELE | VELN | SAL |  AV  |  AB  |");
  EXPECT_EQ(out[2], "| STEP |     |     |      | SURF | SURF | SUR | SURF | SURF | BOTT | BOTT | BOT | BOTT | BOTT |");
  EXPECT_EQ(out[4], "|      |     |     |  CM  | CM/S | CM/S | PSU |CMSQ/S|CMSQ/S| CM/S | CM/S | PSU |CMSQ/S|CMSQ/S|");
  EXPECT_EQ(out[6], std::string(95, '-'));
  // Salinity is 30 + K, hence 32 in the top layer and 31 in the bottom one. With a single interior
  // interface, the surface and bottom viscosity columns both show the same 2.
  EXPECT_EQ(out[7], "|     5|   2 |   2 |    0 |    0 |    0 |  32 |    2 |    0 |    0 |    0 |  31 |    2 |    0 |");
}

TEST(ProgressDisplay, HeaderCadences) {
  // The first display: a header every 20 calls whatever the interval, a
  // line every 5 steps.
  set_up();
  ScratchDir one("cad1");
  one.write("SHOW.INP", show_inp(2, 20, 2, 2, 5));
  auto out = steps(one, SHOWOUT1, 1, 40);
  EXPECT_EQ(std::count_if(out.begin(), out.end(), is_ruler), 4);
  // Calls 1 and 21 each write a seven-line header, and steps 5, 10, ..., 40 give eight lines, 22
  // in all.
  EXPECT_EQ(out.size(), 2u * 7u + 8u);
  EXPECT_TRUE(is_ruler(out[7 + 4]));  // the second header after four lines (steps 5..20)
  // The second display, type 3: a header after 20 written lines, every 100 steps.
  set_up();
  ScratchDir two("cad2");
  two.write("SHOW.INP", show_inp(3, 20, 2, 2, 5));
  out = steps(two, SHOWOUT2, 1, 200);
  EXPECT_EQ(std::count_if(out.begin(), out.end(), is_ruler), 4);
  EXPECT_EQ(out.size(), 2u * 5u + 40u);
  EXPECT_TRUE(is_ruler(out[5 + 20])) << out[5 + 20];
  // Step 5 of 60 s is 300 / 86400 = 0.00347 day after the start at day 1.
  EXPECT_EQ(out[5], "   1.00347      5   2   2    0.0    0.0    0.0   32.0    0.0    0.0   31.0");
}

TEST(ProgressDisplay, BarsAreClampedToTheirEnds) {
  struct Case {
    float depth_change;  // elevation change in m
    float sal;
    std::size_t elevation_star, salinity_star;
  };
  // The elevation bar has 32 columns for -50 to 50 cm, so no change puts the star in column 17,
  // and a change of 1 m either way overshoots to column 1 or 32. The salinity bar has 20 columns
  // for 0 to 35: 35 already sits in the last one, 70 stays there, and -3 is held at the first.
  const Case cases[] = {{0.0f, 35.0f, 17, 20}, {-1.0f, -3.0f, 1, 1}, {1.0f, 70.0f, 32, 20}};
  for (const Case& c : cases) {
    set_up();
    // Cell 6 is the centre cell (2, 2) that the file selects. The changes must follow set_up,
    // which rebuilds the basin.
    HP(6) += c.depth_change;
    SAL(6, 2) = c.sal;
    ScratchDir dir("bar");
    dir.write("SHOW.INP", show_inp(1, 20, 2, 2, 1));
    const auto out = steps(dir, SHOWOUT1, 1, 1);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[3], "|      |     |     |-50" + std::string(26, ' ') + " 50| 0               " + " 35| 0               " +
                          " 35|");
    const std::string& line = out[5];
    EXPECT_EQ(line.substr(0, 20), "|    1 |   2 |   2 |");
    // Columns count from 1 and string positions from 0, hence the - 1. The elevation bar starts at
    // position 20, so column 17 is position 36; its 32 characters and a separator put the start of
    // the salinity bar at 53.
    EXPECT_EQ(line.find('*', 20), 20 + c.elevation_star - 1) << c.depth_change;
    EXPECT_EQ(line.find('*', 53), 53 + c.salinity_star - 1) << c.sal;
  }
}

TEST(ProgressDisplay, TimePastTenThousandDaysStartsAgain) {
  // Both fields show the distance from 10000 days: 10012.34 gives 12.3, and 9999.7, just short of
  // it, gives 0.3.
  const std::pair<float, const char*> cases[] = {{10012.34f, "|  12.3|"}, {9999.7f, "|   0.3|"}};
  for (auto [start, field] : cases) {
    set_up();
    TSTART = start;
    N = 0;
    // With a step of zero length the time stays at TSTART whatever the step number, so the field
    // depends on the start alone.
    DT = 0.0f;
    ScratchDir dir("wrap");
    dir.write("SHOW.INP", show_inp(3, 20, 2, 2, 1));
    const auto out = steps(dir, SHOWOUT1, 1, 1);
    EXPECT_EQ(out.back().substr(0, 8), field) << start;
  }
}

TEST(ProgressDisplay, GeneralizedLayerDisplayHeadersAndTypes) {
  // A repeat count of 1 never writes a header; type 7 writes nothing.
  set_up();
  ScratchDir dir("show3");
  dir.write("SHOW.INP", show_inp(3, 1, 2, 2, 2));
  auto out = steps(dir, SHOWOUT3, 1, 4);
  // An interval of 2 over steps 1 to 4 writes at steps 2 and 4 only. The first line's time is 1 +
  // 120 / 86400 = 1.001.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "  1.001   0.00     0    0  32.0     2     0    0    0  31.0     0     0");
  set_up();
  dir.write("SHOW.INP", show_inp(7, 5, 2, 2, 1));
  EXPECT_TRUE(steps(dir, SHOWOUT3, 1, 6).empty());
  // Type 2 with a header every 3 calls.
  set_up();
  dir.write("SHOW.INP", show_inp(2, 3, 2, 2, 1));
  out = steps(dir, SHOWOUT3, 1, 4);
  // Headers come before calls 1 and 4. Each takes five lines, so the first data line is at index
  // 5.
  EXPECT_EQ(std::count_if(out.begin(), out.end(), is_ruler), 4);
  EXPECT_EQ(out[5], "     1   0.00    0    0   32    2    0    0    0   31    2    0");
}

TEST(ProgressDisplay, ShowFileChecks) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    const char* message;
  };
  // The cases keep bare pointers into these strings, so the strings must be named objects that
  // outlive the loop.
  const std::string ok = show_inp(2, 20, 2, 2, 5);
  const std::string zero = show_inp(2, 0, 2, 2, 5);
  const std::string land = show_inp(2, 20, 5, 5, 5);
  // Each bad file is named by the record where reading fails: three lines leave record 4 missing,
  // and the X stands in record 7, after the six comments. Cell (5, 5) reads well but lies outside
  // the 3 x 3 basin.
  const Case cases[] = {
      {"missing", nullptr, "SHOW.INP"},
      {"short", "C\nC\nC\n", "ON RECORD 4"},
      {"bad value", "C\nC\nC\nC\nC\nC\n2 20 X 2 5\n", "ON RECORD 7"},
      {"repeat count 0", zero.c_str(), "MUST BE AT LEAST 1"},
      {"cell outside the water", land.c_str(), "IS NOT A WATER CELL"},
  };
  for (const Case& c : cases) {
    set_up();
    ScratchDir dir("showchk");
    if (c.text) dir.write("SHOW.INP", c.text);
    int status = 0;
    const auto out = steps(dir, SHOWOUT1, 1, 1, &status);
    // A stop alone is not enough: the console must also carry the message for this case, so a stop
    // for another reason fails.
    EXPECT_NE(status, 0) << c.what;
    bool named = false;
    for (const auto& l : out) named = named || l.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << c.what;
  }
  // A later read that fails keeps the settings and warns once.
  set_up();
  ScratchDir dir("reread");
  // The repeat count of 2 makes the third call the one that reads the file again. The first two
  // calls therefore run on the good file, which is cut short only afterwards, and set_up is not
  // called in between because it would clear the counter.
  dir.write("SHOW.INP", show_inp(2, 2, 2, 2, 1));
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              N = 1;
              SHOWOUT1();
              N = 2;
              SHOWOUT1();
            }),
            0);
  dir.write("SHOW.INP", "C\n");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              N = 3;
              SHOWOUT1();
            }, &console),
            0);
  EXPECT_NE(console.find("THE DISPLAY KEEPS ITS SETTINGS"), std::string::npos);
  EXPECT_NE(dir.read("TAMOLOG.OUT").find("THE DISPLAY KEEPS ITS SETTINGS"), std::string::npos);
  EXPECT_EQ(NSHOWC1, 2);
  // The type from the good file is still in force after the failed read.
  EXPECT_EQ(ISHOWTYP, 2);
}

}  // namespace
}  // namespace tamo
