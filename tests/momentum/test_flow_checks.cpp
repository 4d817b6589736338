// Controls that a two-level run of the three-dimensional flow cannot honour
// stop it before its first pass, naming the card.
#include <gtest/gtest.h>

#include <string>

#include "momentum/momentum.hpp"
#include "state/controls.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

TEST(FlowControls, MomentumOptionsAndWallLawNeedingWhatATwoLevelRunLacksStop) {
  struct Case {
    int imomopt, ihdiff;
    float coef, wall;
    bool stops;
    const char* names;
  };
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
  IMOMOPT = IHDIFF = 0;
}

}  // namespace
}  // namespace tamo
