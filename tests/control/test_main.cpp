// The main program end to end: start-up output, run files, the driver and
// restart choice, the time line and the timing report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/tamo_main.hpp"
#include "control/timing_report.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/section_timers.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::split_lines;

TEST(MainProgram, EmptyDirectoryPrintsBannerAndMissingFileStop) {
  ScratchDir dir("empty");
  const auto r = testing::run_tamo(dir);
  EXPECT_NE(r.status, 0);
  const auto lines = split_lines(r.out);
  ASSERT_GE(lines.size(), 33u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (int i = 2; i < 29; ++i) {
    ASSERT_EQ(lines[i].size(), 76u) << "banner line " << i - 1;
    EXPECT_EQ(lines[i].substr(0, 6), "     *");
    EXPECT_EQ(lines[i].back(), '*');
  }
  EXPECT_EQ(lines[2], "     " + std::string(71, '*'));
  EXPECT_EQ(lines[28], "     " + std::string(71, '*'));
  EXPECT_EQ(lines[29], "");
  EXPECT_EQ(lines[30], "");
  EXPECT_EQ(lines[31], "");
  // The thread count comes from the deck, which was never read.
  EXPECT_EQ(r.out.find("nthreads"), std::string::npos);
  EXPECT_NE(r.out.find("TAMO.INP"), std::string::npos);
  EXPECT_NE(dir.read("TAMOLOG.OUT").find("TAMO.INP"), std::string::npos);
  // The reader never creates the control file it was looking for.
  EXPECT_FALSE(dir.exists("TAMO.INP"));
}

TEST(MainProgram, StaleRunFilesAreReplacedOrRemoved) {
  ScratchDir dir("stale");
  for (const char* f : {"TAMO.OUT", "TAMOLOG.OUT", "TIME.LOG", "DRYWET.LOG", "VSFP.OUT",
                        "SEDIAG.OUT", "CFL.OUT", "NEGSEDSND.OUT"})
    dir.write(f, "STALE CONTENT OF AN EARLIER RUN\n");
  testing::run_tamo(dir);
  for (const char* f : {"TAMO.OUT", "TAMOLOG.OUT", "TIME.LOG"}) {
    ASSERT_TRUE(dir.exists(f)) << f;
    EXPECT_EQ(dir.read(f).find("STALE"), std::string::npos) << f;
  }
  for (const char* f : {"DRYWET.LOG", "VSFP.OUT", "SEDIAG.OUT", "CFL.OUT", "NEGSEDSND.OUT"})
    EXPECT_FALSE(dir.exists(f)) << f;
}

TEST(MainProgram, BannerLinesAreFramedAndSeventyOneWide) {
  const char* const* b = banner_lines();
  for (int i = 0; i < 27; ++i) {
    const std::string line = b[i];
    ASSERT_EQ(line.size(), 71u) << i;
    EXPECT_EQ(line.front(), '*');
    EXPECT_EQ(line.back(), '*');
  }
}

// Which restart reader and which driver the controls select: the stubs of
// parts not built stop with a message naming the routine, and a restart
// reader, run where there is no restart file, stops naming "RESTART.INP".
struct Choice {
  int irestran, irstin, i1dchan, i2tlmode, igvc;
  const char* restart;  // routine expected first, "" for none
  const char* driver;   // "" for none
};

std::string stopped_in(void (*fn)()) {
  try {
    fn();
  } catch (const RunStop& s) {
    return s.reason;
  }
  return "";
}

TEST(MainProgram, RestartAndDriverChoiceFollowTheControls) {
  // The two-level and three-level drivers on both grids and the channel
  // driver are built with every member a run of no steps calls, so they
  // return without a stop.
  const Choice cases[] = {
      {0, 0, 0, 0, 0, "", ""},        {0, 0, 0, 0, 1, "", ""},
      {0, 0, 0, 1, 0, "", ""},             {0, 0, 0, 1, 1, "", ""},
      {0, 0, 1, 1, 0, "", ""},             {0, 0, 0, 0, 2, "", ""},
      {0, 0, 0, -1, 0, "", ""},            {-1, 1, 0, 0, 0, "", ""},
      {1, 1, 0, 0, 0, "", "TRANSPORT-ONLY RUN"},   {0, 1, 0, 0, 0, "RESTART.INP", ""},
      {0, -1, 0, 0, 0, "RESTART.INP", ""}, {0, 2, 0, 0, 0, "RESTART.INP", ""},
      {0, 10, 0, 0, 0, "RESTART.INP", ""}, {0, 3, 0, 0, 0, "", ""},
      {0, -2, 0, 0, 0, "", ""},
  };
  for (const Choice& c : cases) {
    IRESTRAN = c.irestran;
    IRSTIN = c.irstin;
    I1DCHAN = c.i1dchan;
    I2TLMODE = c.i2tlmode;
    IGVC = c.igvc;
    const std::string r = stopped_in(select_restart_reader);
    const std::string d = stopped_in(select_driver);
    SCOPED_TRACE(testing::values(c.irestran, c.irstin, c.i1dchan, c.i2tlmode, c.igvc));
    if (*c.restart)
      EXPECT_NE(r.find(c.restart), std::string::npos) << r;
    else
      EXPECT_EQ(r, "");
    if (*c.driver)
      EXPECT_NE(d.find(c.driver), std::string::npos) << d;
    else
      EXPECT_EQ(d, "");
  }
  IRESTRAN = IRSTIN = I1DCHAN = I2TLMODE = IGVC = 0;
}

TEST(TimeLine, LayoutOfStepAndModelTime) {
  EXPECT_EQ(timelog_line(120, 1.5f, "20261221", "120630.250"),
            " N =       120     TIMEDAY =      1.5000     DATE = 20261221     TIME = 120630.250");
}

TEST(TimingReport, RunWithoutDriverPrintsZeroModulesAndTrueTimes) {
  ScratchDir dir("timing");
  const int status = testing::run_in_dir(dir, [] {
    io::OpenOptions fresh;
    fresh.status = io::FileStatus::Replace;
    io::open(8, "TAMOLOG.OUT", fresh);
    io::open(9, "TIME.LOG", fresh);
    set_run_start();
    N = 0;
    TIMEDAY = 0.0f;
    write_timing_report();
  });
  ASSERT_EQ(status, 0);
  const auto log = dir.lines("TAMOLOG.OUT");
  ASSERT_GE(log.size(), 24u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "");
  EXPECT_EQ(log[2], " TIMING INFORMATION IN SECONDS");
  EXPECT_EQ(log[3], "");
  EXPECT_EQ(log[4], " THDMT  =             0.00  TCONG  =             0.00");
  EXPECT_EQ(log[5], "");
  EXPECT_EQ(log[6], " TPUV   =             0.00  TSSED  =             0.00");
  EXPECT_EQ(log[20].substr(0, 17), " USER CPU      = ");
  EXPECT_EQ(log[22].substr(0, 17), " ELLAPSED TIME = ");
  const auto t = dir.lines("TIME.LOG");
  ASSERT_GE(t.size(), 28u);
  EXPECT_EQ(t[0].substr(0, 14), " N =         0");
  EXPECT_EQ(t[1], " WTHDMT =             0.00  WTCONG =             0.00");
  EXPECT_EQ(t[11], " WTLRPD =             0.00");
  EXPECT_EQ(t[17], "");
  EXPECT_EQ(t[18], "");
  EXPECT_EQ(t[19], "***TIMING (Hours)");
  EXPECT_EQ(t[20], "T HDMT       =             0.00  T CONG GRAD  =             0.00");
  EXPECT_EQ(t[26].substr(0, 15), "CPU USER     = ");
  EXPECT_EQ(t[27].substr(0, 15), "ELAPSED TIME = ");
}

}  // namespace
}  // namespace tamo
