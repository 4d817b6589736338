// Checks of the cell positions and layer numbers of the cards, made once
// the cell map exists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/cellmap.hpp"
#include "input/positions.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// The model's tables count from 1, so v[k] lands in a(k + 1). The table gets exactly as many
// entries as the list, so a case that sets a count of 2 over a one-entry list makes a table
// shorter than its count.
void table(IArr1& a, std::vector<int> v) {
  a.allocate(static_cast<int>(v.size()));
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
}

struct Case {
  // The set function runs after the controls are reset, so it states just what differs from that
  // state. The message is searched for as a substring, which lets a case give part of a line.
  const char* what;
  std::function<void()> set;
  const char* message;  // nullptr: the positions pass
};

TEST(CardPositions, PositionsOfUsedEntriesMustNameWaterCells) {
  const std::vector<Case> cases = {
      {"structure without a downstream cell",
       [] {
         NQCTL = 1;
         // The upstream cell (2,2) lies in the open middle row. The downstream pair 0,0 stands for
         // no cell and must pass without a lookup.
         table(ICTLUP, {2}), table(JCTLUP, {2}), table(ICTLDN, {0}), table(JCTLDN, {0});
       },
       nullptr},
      {"structure downstream on a closed cell",
       [] {
         NQCTL = 1;
         // Column 1 of row 2 is a 9 in the map, so the upstream cell passes and the downstream
         // cell alone causes the stop.
         table(ICTLUP, {2}), table(JCTLUP, {2}), table(ICTLDN, {1}), table(JCTLDN, {2});
       },
       "  THE CELL I,J = 1,2 OF DOWNSTREAM CELL OF ENTRY 1 OF CARD 32 IS NOT A WATER CELL OF THE GRID"},
      {"withdrawal layer above the surface",
       [] {
         NQWR = 1;
         // Both cells are open here. The map has one layer, so layer 2 is the fault.
         table(IWRUP, {2}), table(JWRUP, {2}), table(KWRUP, {2});
         table(IWRDN, {3}), table(JWRDN, {2}), table(KWRDN, {1});
       },
       "  THE LAYER 2 OF ENTRY 1 OF CARD 33 IS NOT A LAYER OF THE MODEL (1..1)"},
      {"jet withdrawal cell only for withdrawal-return jets",
       [] {
         NQJPIJ = 2;
         table(JPTYPE, {1, 2}), table(IQJPIJ, {2, 3}), table(JQJPIJ, {2, 2});
         // Jet 1 has type 1 and its withdrawal cell 0,0 goes unchecked. Jet 2 has type 2, so its
         // column 9, beyond the five columns, is reported.
         table(JPWCOL, {0, 9}), table(JPWROW, {0, 2}), table(JPWLAY, {0, 1});
       },
       "  THE CELL I,J = 9,2 OF WITHDRAWAL OF JET 2 OF CARD 28 IS NOT A WATER CELL OF THE GRID"},
      {"time-series cells are looked up only when the output is on",
       [] {
         // ITSOUT stays 0 here, so the position (7,7) outside the 5 x 3 grid is never looked up.
         // The next case differs only in ITSOUT = 1 and must stop.
         MLTMSR = 1;
         table(ILTMSR, {7}), table(JLTMSR, {7});
       },
       nullptr},
      {"time-series cell outside the grid",
       [] {
         ITSOUT = 1;
         MLTMSR = 1;
         table(ILTMSR, {7}), table(JLTMSR, {7});
       },
       "  THE CELL I,J = 7,7 OF ENTRY 1 OF CARD 87 IS NOT A WATER CELL OF THE GRID"},
      {"time-series locations in the window sets of card 85",
       [] {
         ITSOUT = 1;
         MLTMSR = 2, NTSWSET = 2;
         table(ILTMSR, {2, 3}), table(JLTMSR, {2, 2}), table(NTSWSETL, {1, 2});
       },
       nullptr},
      {"time-series location in a window set beyond them",
       [] {
         ITSOUT = 1;
         // The cells and set numbers are those of the case above. Only NTSWSET drops from 2 to 1,
         // which leaves the second location's set 2 out of range.
         MLTMSR = 2, NTSWSET = 1;
         table(ILTMSR, {2, 3}), table(JLTMSR, {2, 2}), table(NTSWSETL, {1, 2});
       },
       "  THE WINDOW SET 2 OF ENTRY 2 OF CARD 87 IS NOT A WINDOW SET OF CARD 85 (1..1)"},
      {"open-boundary entry on land",
       [] {
         NELN = 1;
         table(ICOLELN, {1}), table(JROWELN, {1}), table(IELN, {1});
       },
       "ENTRY 1 OF CARD 21"},
      {"a count beyond its table",
       [] { NQSIJ = 2, table(IQSIJ, {2}), table(JQSIJ, {2}); },
       "  THE CELL TABLE OF CARD 24 IS INCOMPLETE"},
      {"eleven contour sections", [] { ICNVOUT(2) = 1, NCNVSEC = 11; },
       " CARD 74 ASKS FOR 11 CONTOUR SECTIONS: THE SECTION FILES TAKE AT MOST 10"},
      {"eleven contour sections, all kinds off", [] { NCNVSEC = 11; }, nullptr},
      {"thirty-one velocity sections", [] { IVCNVOUT = 2, NVCNVSEC = 31; },
       " CARD 77 ASKS FOR 31 VELOCITY SECTIONS: THE SECTION FILES TAKE AT MOST 30"},
      {"ten contour sections with residual section files", [] { IRCNVOUT(6) = 1, NCNVSEC = 10; },
       " CARD 74 ASKS FOR 10 CONTOUR SECTIONS: THE RESIDUAL SECTION FILES TAKE AT MOST 9"},
      {"ten velocity sections with residual section files", [] { IRVCNVOUT = 1, NVCNVSEC = 10; },
       " CARD 77 ASKS FOR 10 VELOCITY SECTIONS: THE RESIDUAL SECTION FILES TAKE AT MOST 9"},
      {"contour option 3", [] { ICNVOUT(5) = 3; },
       " THE SECTION CONTOUR OPTION ICNVOUT OF ROW 5 OF CARD 74 IS 3: IT TAKES 0, 1 OR 2"},
      {"velocity option -1", [] { IVCNVOUT = -1; },
       " THE SECTION VELOCITY OPTION IVCNVOUT OF CARD 77 IS -1: IT TAKES 0, 1 OR 2"},
  };
  for (const Case& c : cases) {
    testing::reset_grid_controls();
    MLTMSR = 0;
    testing::set_cell_map({"99999", "9...9", "99999"});
    c.set();
    ScratchDir dir("positions");
    std::string console;
    // CELLMAP has to run first, because the checks look the positions up in the cell map. Both run
    // inside the logged call, so a stop in either one comes back as a nonzero status with its text
    // in console.
    const int status = testing::run_with_logs(
        dir,
        [] {
          CELLMAP();
          check_card_positions();
        },
        &console);
    if (!c.message) {
      EXPECT_EQ(status, 0) << c.what << ": " << console;
    } else {
      EXPECT_NE(status, 0) << c.what;
      EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
    }
    // The state is global and outlives a case. Without this an ITSOUT left at 1 would switch the
    // time-series lookup on for later cases, and the section counts and residual options would
    // carry over in the same way.
    ITSOUT = 0;
    MLTMSR = 0;
    NTSWSET = 0;
    NTSWSETL.deallocate();
    NCNVSEC = NVCNVSEC = 0;
    IRCNVOUT(6) = IRVCNVOUT = 0;
  }
}

}  // namespace
}  // namespace tamo
