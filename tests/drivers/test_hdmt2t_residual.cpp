// The two-level sigma driver with the real residual averaging, residual
// print and run summary (doubles for the other members): the means of
// every period reach "RESTRAN.OUT" and "RESTRAN.BIN", the residual maps
// and the run summary reach "TAMO.OUT", and the residual writers append
// one block at each period end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/driver_fixture.hpp"
#include "drivers/members.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

struct ResidualDriverTest : ::testing::Test {
  void TearDown() override { reset_members(); }
};

// A 3 x 3 lake of two layers, 8 steps, reference periods of 4 steps, the
// averaging period one reference period, residual print every period.
void lake_with_averaging(int iresavg) {
  testing::set_basin_at_rest({"...", "...", "..."}, 2, 8, 4);
  DriverMembers& m = members();
  m.CALMMT = real_members().CALMMT;
  m.RESIDPRT = real_members().RESIDPRT;
  m.RUNSUMPRT = real_members().RUNSUMPRT;
  IRESAVG = iresavg;
  NLOGPER = 4;
  IRESTROUT = 1;
  IRESTR1ST = 1;
  TSOUTFAC = 1.0f;
  NRESPRTP = 4;
  NRESPRTC = 1;
  NMMTCNT = 1;
  IMMTMEAN = 0;
  for (int k = 1; k <= 7; ++k) IRCONH(k) = IRCNVOUT(k) = 0;
  IRVECHOUT = IRSURFOUT = IRVCNVOUT = IR3DOUT = 0;
  // The sums are sized from the switches, as the run's set-up does after
  // reading them: the basin was sized under whatever an earlier test left.
  allocate_residual_fields();
}

int count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& s : lines) n += s.rfind(text, 0) == 0;
  return n;
}

TEST_F(ResidualDriverTest, EveryPeriodIsStoredAndPrintedAndTheRunEndsWithItsSummary) {
  struct Case {
    int iresavg, periods_stored;
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    SCOPED_TRACE("IRESAVG = " + std::to_string(c.iresavg));
    lake_with_averaging(c.iresavg);
    ScratchDir dir("lake-residual");
    ASSERT_EQ(testing::run_driver(dir), 0);
    EXPECT_EQ(testing::steps_of("CALMMT"), std::vector<int>{});  // the real one ran, not the double
    // 9 cells, two layers, one bed layer, no classes: 1 + 9 x 7 + 2 x 9 x 5 + 9 values a period.
    EXPECT_EQ(dir.read("RESTRAN.BIN").size(), 4u * (1 + 63 + 90 + 9) * c.periods_stored);
    EXPECT_EQ(dir.lines("RESTRAN.OUT"), c.iresavg == 0 ? (std::vector<std::string>{"      4.0000", "      8.0000"})
                                                        : (std::vector<std::string>{"      8.0000"}));
    const std::vector<std::string> out = dir.lines("TAMO.OUT");
    // Periods end at steps 4 and 8, where the residual print falls too.
    EXPECT_EQ(count(out, "1RESIDUAL TOTAL DEPTH IN METERS"), 2);
    EXPECT_EQ(count(out, "1 RESIDUAL MAPS SKIPPED"), 0);
    EXPECT_EQ(count(out, "1 RESULTS OF RELAX SOLUTION - RP="), 2);
    EXPECT_EQ(count(out, "1TIDAL SURFACE DISPLACEMENT PHASE IN SEC"), 1);
  }
}

TEST_F(ResidualDriverTest, ResidualWritersGetOneBlockAtEachPeriodEnd) {
  lake_with_averaging(0);
  IRVECHOUT = IRVEC1ST = 1;
  IVECHFMT = 0;
  IRSURFOUT = IRSURF1ST = 1;
  ScratchDir dir("lake-residual-files");
  ASSERT_EQ(testing::run_driver(dir), 0);
  for (const char* f : {"RVELVCH.OUT", "PVELVCH.OUT", "MVELVCH.OUT", "RSURFCN.OUT"}) {
    SCOPED_TRACE(f);
    const std::vector<std::string> lines = dir.lines(f);
    // Header, then the periods ending at steps 4 and 8 with nine cells each.
    ASSERT_EQ(lines.size(), 3u + 2u * 10u);
    EXPECT_EQ(lines[3].substr(0, 10), "         4");
    EXPECT_EQ(lines[13].substr(0, 10), "         8");
  }
}

}  // namespace
}  // namespace tamo
