// The older restart layouts: layout 2 spreads half-resolution profiles over
// the layers and maps the old class numbers to the outflow slots, layout 10
// rebuilds the depths from the surface potential, and the short writer
// leaves out the cells listed in "RESTMOD.INP".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "control/tamo_main.hpp"
#include "drivers/members.hpp"
#include "platform/fformat.hpp"
#include "restart/restart.hpp"
#include "restart/restart_fixture.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

int qsrc_calls = 0;
// Stands for the source routine: one known source in the bottom layer of
// every cell at the start time.
void known_sources(int istl) {
  EXPECT_EQ(istl, 2);
  EXPECT_EQ(N, 0);
  ++qsrc_calls;
  QSUM.fill(0.0f);
  QSUME.fill(0.0f);
  for (int L = 2; L <= LA; ++L) QSUM(L, 1) = QSUME(L) = 5.0f;
}

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

// Boundary records of one class for the south cell and the two east cells:
// the counters and the concentrations (and extra records per cell).
std::string boundary_records(const std::string& counters, const std::string& conc,
                             const std::string& south_extra = "", const std::string& east_extra = "") {
  return counters + "\n" + conc + "\n" + south_extra +
         repeat(counters + "\n" + conc + "\n" + east_extra, 2);
}

TEST(RestartReadLayout2, HalfResolutionProfilesSpreadAndOldClassesFindTheirSlots) {
  for (int nsed : {1, 0}) {
    SCOPED_TRACE(nsed);
    testing::build_restart_model({4, nsed, 0, 0, false});
    RSTINC(1) = RSTINC(4) = RSTINC(5) = 1;
    std::string text = "5\n";
    for (int L = 2; L <= LA; ++L) {
      const float hp = 2.0f + 0.1f * static_cast<float>(L);
      text += io::list_string({hp, hp - 0.05f, hp, hp}) + "\n";
      text += "10. 11. 12. 13.\n";
      text += repeat("0.2 0.4", 4);   // U, U1, V, V1 at layers 2 and 4
      text += repeat("1. 3. 5.", 5);  // interfaces 0, 2 and 4
      text += "10. 20.\n11. 21.\n";   // salinity
      text += "7.5 30. 40.\n7.6 31. 41.\n";  // first cohesive class with its bed
      text += "50. 60.\n51. 61.\n";   // tracer
    }
    text += boundary_records("3 5", "0.3 0.5");
    text += boundary_records("6 8", "0.6 0.8");
    text += boundary_records("9 11", "0.9 1.1");
    ScratchDir dir("rst2");
    dir.write("RESTART.INP", text);
    SEDB(3, 1, 1) = -1.0f;
    members().CALQSRC = known_sources;
    qsrc_calls = 0;
    IRSTIN = 2;
    const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
    reset_members();
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(qsrc_calls, 1);
    EXPECT_EQ(N, 0);
    for (int L = 2; L <= LA; ++L) {
      const float want[] = {0.2f, 0.2f, 0.4f, 0.4f};
      for (int K = 1; K <= 4; ++K) {
        EXPECT_EQ(U(L, K), want[K - 1]);
        EXPECT_EQ(V1(L, K), want[K - 1]);
        EXPECT_EQ(SAL(L, K), K <= 2 ? 10.0f : 20.0f);
        EXPECT_EQ(SFL1(L, K), K <= 2 ? 51.0f : 61.0f);
        if (nsed > 0) EXPECT_EQ(SED(L, K, 1), K <= 2 ? 30.0f : 40.0f);
      }
      for (int K = 0; K <= 4; ++K) EXPECT_EQ(TURBLEN(L, K), 1.0f + static_cast<float>(K));
      EXPECT_FLOAT_EQ(HU(L), 0.5f * (HP(L - 1) + HP(L)));
      EXPECT_FLOAT_EQ(P(L), G * (HP(L) + BELV(L)));
    }
    EXPECT_EQ(SEDB(3, 1, 1), nsed > 0 ? 7.5f : -1.0f);
    // Salinity in slot 1, the tracer (old class 5) in slot 4, the first
    // cohesive class (old class 4) in its own slot.
    const int layers_of[] = {3, 3, 5, 5};
    for (int K = 1; K <= 4; ++K) {
      EXPECT_EQ(NOUTS(1, K, 1), layers_of[K - 1]);
      EXPECT_EQ(NOUTE(2, K, 4), layers_of[K - 1] + 6);
      EXPECT_FLOAT_EQ(COUTE(1, K, 4), 0.1f * static_cast<float>(layers_of[K - 1] + 6));
      if (nsed > 0) EXPECT_EQ(NOUTS(1, K, NCSED(1)), layers_of[K - 1] + 3);
    }
  }
}

TEST(RestartReadLayout10, DepthsComeFromTheSurfacePotential) {
  testing::build_restart_model({2, 1, 0, 0, false});
  RSTINC(1) = 1;
  for (int L = 1; L <= LC; ++L) BELV(L) = -2.0f - 0.1f * static_cast<float>(L);
  std::string text = "5\n";
  for (int L = 2; L <= LA; ++L) {
    const float p = G * (BELV(L) + 2.0f);
    const float p1 = G * (BELV(L) + 1.5f);
    text += io::list_string({p, p1, 1.0f, 2.0f, 3.0f, 4.0f}) + "\n";
    text += repeat("0.1 0.2", 4);
    text += "0.01\n0.02\n";  // W and W1 at the one interior interface
    text += repeat("1. 2. 3.", 5);
    text += "5. 6.\n5. 6.\n";
  }
  // South cells carry two passed-over records, east cells four.
  text += boundary_records("1 2", "0.1 0.2", repeat("9. 9.", 2), repeat("9. 9.", 4));
  ScratchDir dir("rst10");
  dir.write("RESTART.INP", text);
  N = 7;
  const auto r = testing::run_restart(dir, [] { RSTREAD10(); });
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(N, 7);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(HP(L), 2.0f, 1e-5f);
    EXPECT_NEAR(H1P(L), 1.5f, 1e-5f);
    // The face depth between two water cells of a row.
    if (IL(L) > 1) EXPECT_NEAR(HU(L), 2.0f, 1e-5f);
    EXPECT_EQ(HPWQ1(L), HP(L));
    EXPECT_EQ(W(L, 1), 0.01f);
    EXPECT_EQ(W1(L, 1), 0.02f);
    EXPECT_FLOAT_EQ(UHDY(L, 2), DYFACU(L) * HU(L) * 0.2f);
  }
  EXPECT_EQ(NOUTE(2, 2, 1), 2);
  EXPECT_FLOAT_EQ(COUTE(2, 1, 1), 0.1f);
  for (int K = 1; K <= KC; ++K) {
    EXPECT_EQ(SAL(LC, K), 0.0f);
    EXPECT_EQ(UHDY(LC, K), 0.0f);
  }
  // A record more after the last, or a value more in the first cell's
  // depth record, stops the read naming the line.
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  const std::string first_cell = text.substr(text.find('\n') + 1, text.find('\n', 2) - text.find('\n') - 1);
  const std::vector<std::pair<std::string, std::vector<std::string>>> broken = {
      {text + "9. 9.\n",
       {"  READ ERROR ON FILE RESTART.INP AT LINE " + std::to_string(lines + 1),
        "  DATA AFTER THE LAST RECORD: THE FILE HOLDS MORE RECORDS THAN THE RUN'S SETTINGS READ"}},
      {"5\n" + first_cell + " 7." + text.substr(2 + first_cell.size()),
       {"  READ ERROR ON FILE RESTART.INP ", "  AT LINE 2 OF RESTART.INP"}},
  };
  for (const auto& [file, message] : broken) {
    dir.write("RESTART.INP", file);
    const auto stop = testing::run_restart(dir, [] { RSTREAD10(); });
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(testing::split_lines(stop.console), message);
  }
}

TEST(RestartWithoutListedCells, ListedCellsAreLeftOutOnce) {
  struct Case {
    const char* list;
    std::size_t cells;
    const char* first_cell_depth;  // first value of the first cell written
  };
  const Case cases[] = {
      {"0\n", 6, "   0.20000000E+01"},
      {"3\n1 1\n1 1\n99 99\n", 5, "   0.30000000E+01"},  // cell 2 twice, one outside the grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    testing::build_restart_model({2, 1, 0, 0, false});
    testing::fill_restart_fields();
    for (int L = 1; L <= LC; ++L) HP(L) = static_cast<float>(L);
    ScratchDir dir("rstmod");
    dir.write("RESTMOD.INP", c.list);
    ASSERT_EQ(testing::run_restart(dir, [] { RSTWMOD(); }).status, 0);
    const auto lines = dir.lines("RESTART.OUT");
    // Header, then per cell 2a, 2b, four layer and five interface records;
    // boundary records of no class.
    EXPECT_EQ(lines.size(), 1 + c.cells * 11);
    EXPECT_EQ(lines[1].substr(0, 17), c.first_cell_depth);
    EXPECT_EQ(lines[1].size(), 5u * 17u);
  }
}

TEST(RestartWithoutListedCells, LongRecordsWrapAtThirteenAndNoCohesiveClassGivesZeros) {
  // KC = 14: every layer record takes 13 values and then 1, every interface
  // record 13 and 2, every counter record 12 and 2; old class 4 in a run without cohesive classes is
  // written as zeros, its boundary records too.
  testing::build_restart_model({14, 0, 0, 0, false});
  testing::fill_restart_fields();
  RSTOUTC(4) = 1;
  ScratchDir dir("rstmodwrap");
  dir.write("RESTMOD.INP", "0\n");
  ASSERT_EQ(testing::run_restart(dir, [] { RSTWMOD(); }).status, 0);
  const auto lines = dir.lines("RESTART.OUT");
  // Per cell: 2a, 2b, 4 x 2 layer lines, 5 x 2 interface lines, 2 x 2 lines
  // of the cohesive records (15 values each); 3 boundary cells x (2 + 2).
  ASSERT_EQ(lines.size(), 1 + 6 * 24 + 3 * 4u);
  EXPECT_EQ(lines[3].size(), 13u * 17u);
  EXPECT_EQ(lines[4].size(), 17u);
  EXPECT_EQ(lines[11].size(), 13u * 17u);  // QQ(2, 0..12)
  EXPECT_EQ(lines[12].size(), 2u * 17u);
  const std::string zero = "   0.00000000E+00";
  EXPECT_EQ(lines[21], [&] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += zero;
    return s;
  }());
  const std::size_t first_boundary = 1 + 6 * 24;
  // Counters in 12I10 take two lines, the concentrations two more.
  EXPECT_EQ(lines[first_boundary].size(), 120u);
  EXPECT_EQ(lines[first_boundary + 1], "         0         0");
  EXPECT_EQ(lines[first_boundary + 2].substr(0, 17), zero);
}

}  // namespace
}  // namespace tamo
