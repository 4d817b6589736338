// Controls that a two-level run of the three-dimensional flow cannot honour
// stop it before its first pass, naming the card.
#include <gtest/gtest.h>

#include <string>

#include "momentum/momentum.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

// Every row runs in its own scratch directory with its own console text, so a card name found
// there can only come from that row.
TEST(FlowControls, MomentumOptionsAndWallLawNeedingWhatATwoLevelRunLacksStop) {
  struct Case {
    int imomopt, ihdiff;
    float coef, wall;
    bool stops;
    const char* names;
  };
  // Options 3 and 4 stop under both IHDIFF values tried with them, even with a coefficient of 0.1,
  // while option 1 passes. With IHDIFF = 2 the coefficient and the wall value must both be
  // non-zero: 0 with 0.01 stops, 0.1 with 0 stops, and 0.1 with 0.01 goes on.
  const Case cases[] = {
      {0, 0, 0.0f, 0.0f, false, ""},
      {3, 0, 0.0f, 0.0f, true, "CARD 5 ITEM 1"},
      {4, 1, 0.1f, 0.0f, true, "CARD 5 ITEM 1"},
      {1, 1, 0.0f, 0.0f, false, ""},
      {0, 2, 0.0f, 0.01f, true, "CARD 12 ITEMS 2 AND 9"},
      {0, 2, 0.1f, 0.0f, true, "CARD 12 ITEMS 2 AND 9"},
      {0, 2, 0.1f, 0.01f, false, ""},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir("checks");
    std::string console;
    const int status = testing::run_with_logs(dir,
                                              [&] {
                                                // The controls are globals that outlive a row, so
                                                // all four are set for each one; a coefficient of
                                                // 0.1 would otherwise carry over into the next row.
                                                IMOMOPT = c.imomopt;
                                                IHDIFF = c.ihdiff;
                                                AHDCOEF = c.coef;
                                                AHDPAR = c.wall;
                                                check_two_level_flow_controls();
                                              },
                                              &console);
    EXPECT_EQ(status != 0, c.stops) << c.imomopt << " " << c.ihdiff;
    EXPECT_NE(console.find(c.names), std::string::npos) << console;
  }
  // The last row leaves IHDIFF at 2, which later tests in the same program would inherit.
  IMOMOPT = IHDIFF = 0;
}

// The half-implicit forcing names each optional term it leaves out, once,
// on the console and in the run log, and lets the run go on.
TEST(FlowControls, HalfImplicitForcingWarnsOnceOfEachSwitchItIgnores) {
  // Holding the address of the control lets one loop switch on any of these globals and clear it
  // again, so each run has a single switch of the table on.
  struct Case {
    int* control;
    int value;
    const char* names;
  };
  const Case cases[] = {
      {&IVEGSW, 1, "IVEGSW = 1"},     {&IHDIFF, 1, "IHDIFF = 1"},   {&IFBODY, 2, "IFBODY = 2"},
      {&IUVDASW, 1, "IUVDASW = 1"},   {&INONHYD, 1, "INONHYD = 1"}, {&IMDCHAN, 3, "IMDCHAN = 3"},
      {&IEX2TFLG, 1, "IEX2TFLG = 1"}, {&IBSTROPT3, 1, "IBSTROPT3 = 1"},
  };
  for (const Case& c : cases) {
    // Mode 1 is the counter-check: the same switch must then give no warning at all.
    for (int mode : {1, 2}) {
      testing::ScratchDir dir("checks");
      std::string console;
      const int status = testing::run_with_logs(dir,
                                                [&] {
                                                  I2TLMODE = mode;
                                                  *c.control = c.value;
                                                  check_two_level_flow_controls();
                                                  *c.control = 0;
                                                },
                                                &console);
      EXPECT_EQ(status, 0);
      // Counts occurrences rather than mere presence, moving on one character after each hit, so a
      // warning written twice gives 2 and fails.
      const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find(c.names); at != std::string::npos; at = text.find(c.names, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count(console), mode == 2 ? 1u : 0u) << c.names << console;
      EXPECT_EQ(count(dir.read("TAMOLOG.OUT")), mode == 2 ? 1u : 0u) << c.names;
    }
  }
  I2TLMODE = 1;
}

}  // namespace
}  // namespace tamo
