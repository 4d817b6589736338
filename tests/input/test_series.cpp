// The series and forcing files of the satellite stage: the read-time
// adjustments of every kind through real file reads, the files of every
// series kind read through, the check copies, the stops on missing, short
// and faulty files and on the point bound, the coverage warnings, and the
// lookup the forcing routines make in the tables.
//
// The card fields are set directly; the files are written in a scratch
// directory and read by the readers in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/cellmap.hpp"
#include "input/series.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// n header lines that hold numbers and words, skipped unread.
std::string header(int n) {
  // Each line starts with C, which matters for the flow file: its reader passes up to two such
  // lines ahead of a head, so one header line too many there can go unnoticed, while an extra one
  // in the wind file stops the read.
  std::string s;
  for (int i = 1; i <= n; ++i) s += "C HEADER LINE " + std::to_string(i) + "  1 2 3 TIME VALUE\n";
  return s;
}

// Constituent numbering of card 22 for the class counts; every constituent
// gets `series` concentration series.
void set_classes(int ntox, int nsed, int nsnd) {
  // Set the counts in NCSER after this call, since the array is allocated here anew for the new
  // NCMAX. The class arrays get at least one element, so a count of 0 still leaves an allocated
  // array.
  NTOX = ntox;
  NSED = nsed;
  NSND = nsnd;
  NCMAX = 4 + ntox + nsed + nsnd;
  NCTOX.allocate(std::max(ntox, 1));
  NCSED.allocate(std::max(nsed, 1));
  NCSND.allocate(std::max(nsnd, 1));
  // Constituents 1 to 4 are fixed and the classes follow in the order toxic, cohesive, sand. With
  // (1, 2, 0) the toxic becomes 5, the cohesive classes 6 and 7, and NCMAX 7; the cases below use
  // these numbers directly.
  int n = 4;
  for (int i = 1; i <= ntox; ++i) NCTOX(i) = ++n;
  for (int i = 1; i <= nsed; ++i) NCSED(i) = ++n;
  for (int i = 1; i <= nsnd; ++i) NCSND(i) = ++n;
  NCSER.allocate(NCMAX);
}

// Every switch and count the series readers look at, back to a run that
// reads no series file.
void reset_series_controls() {
  // The controls are globals that outlive a test, so a switch left on by one case would make a
  // later reader look for a file its scratch directory does not hold.
  NPSER = NQSER = NQWRSER = NQCTL = NQCTLTAB = NASER = NWSER = NUVSER = 0;
  NUVDA = IUVDASW = IWLDASW = 0;
  IGWOPT = 0;
  ISDSERF = ITXSERF = 0;
  set_classes(0, 0, 0);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  ICEOPT = NISER = 0;
  IVEGSW = 0;
  NVEGSER = NVEGCLS = 0;
  ISBANKERO = 0;
  NBEPAIR = NBESER = 0;
  // The array exists only once a case has asked for bed mixing, so it is cleared only when
  // allocated.
  if (IPMXOPT.allocated()) IPMXOPT.fill(0);
  TEMREF = 0.0f;
  IRSTIN = 0;
  ITEMBPRF = 0;
  NQSIJ = NQJPIJ = NQWR = 0;
  NOBS = NOBW = NOBE = NOBN = 0;
  NCDA = 0;
  for (int c = 1; c <= 7; ++c) ICDASW(c) = 0;
  // A time unit of 1 makes model time seconds. With DT and NSTEPS at 0 the run has no length until
  // a coverage test sets them.
  TUNIT = 1.0f;
  TSTART = 0.0f;
  DT = 0.0f;
  NSTEPS = 0;
}

// A 4 x 3 grid: water cells (2,1), (3,1), (2,2), (3,2) numbered 2..5, land at
// (1,1), the rest closed.
void set_grid(int kc = 2) {
  testing::reset_grid_controls();
  // The strings run from the top row down: the last one is j = 1, whose leading blank makes (1,1)
  // land, and the dots are the water cells. The record numbers and weights checked below depend on
  // this numbering: map record 1 belongs to cell 2 and record 4 to cell 5.
  testing::set_cell_map({"9999", "9..9", " ..9"}, kc);
  ISOLVER = 9;
}

// Runs the cell map and then fn in the directory with the run logs open.
int run(const ScratchDir& dir, const std::function<void()>& fn, std::string* console = nullptr) {
  // Returns 0 when fn comes back and 1 when a reader stops the run, so a stop can be tested
  // without ending the test program.
  return testing::run_with_logs(
      dir,
      [&] {
        // The cells are numbered before fn runs because the map readers go by cell number and must
        // tell water from land.
        CELLMAP();
        fn();
      },
      console);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_series_controls();
    set_grid();
  }
  // Clearing again at the end keeps the counts of the last test away from tests outside this
  // fixture that share the process.
  void TearDown() override { reset_series_controls(); }
};

// ---- The read-time adjustments, one real file read each ---------------------

struct AdjustCase {
  // One row of the table: prepare runs first, then reader between open run logs, then check. The
  // check runs after an expected stop too, which is how the bound case gets to look at the console
  // text.
  const char* what;
  std::function<void(const ScratchDir&)> prepare;  // sets the cards, writes the files
  // A plain function pointer is enough because the readers take no arguments: they find their
  // input in the card globals and leave their result in the series tables.
  void (*reader)();
  int status;                                       // 0: read through
  std::function<void(const ScratchDir&, const std::string& console)> check;
};

TEST_F(SeriesTest, ReadTimeAdjustments) {
  const std::vector<AdjustCase> cases = {
      {"time offset added to every time, times kept in the series' unit",
       [](const ScratchDir& d) {
         NQSER = 1;
         // The head gives 2 points, time factor 86400 and time offset 2. The offset is added in
         // the file's own unit, so 1.5 becomes 3.5, and the factor is stored beside the times, not
         // multiplied into them. Layer form 0 means one value per layer on each line.
         d.write("QSER.INP", header(14) + "0 2 86400. 2. 1. 0. 0\n0. 1. 2.\n1.5 3. 4.\n");
       },
       read_qser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_FLOAT_EQ(QSERTFAC(1), 86400.0f);
         EXPECT_FLOAT_EQ(QSERTIME(1, 1), 2.0f);
         EXPECT_FLOAT_EQ(QSERTIME(2, 1), 3.5f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 1, 1), 1.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 2, 1), 2.0f);
         EXPECT_FLOAT_EQ(QSERVAL(2, 2, 1), 4.0f);
       }},
      {"value offset then factor: (3 + 1) x 2 = 8; constituents as read",
       [](const ScratchDir& d) {
         IGWOPT = 2;
         // The first line is the number of series. The head then holds 1 point, time factor 60,
         // time offset 0, value factor 2 and value offset 1. Only the flow 3 is adjusted; the four
         // columns after it are the constituents.
         d.write("GWSER.INP", header(14) + "1\n1 60. 0. 2. 1.\n0. 3. 10. 20. 30. 40.\n");
       },
       read_gwser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_EQ(NGWSER, 1);
         EXPECT_FLOAT_EQ(GWSVAL(1, 1), 8.0f);
         EXPECT_FLOAT_EQ(GWSCONC(1, 1, 1), 10.0f);
         EXPECT_FLOAT_EQ(GWSCONC(1, 4, 1), 40.0f);
       }},
      {"layer fractions 0.3 and 0.3 not normalised: 0.6 of the total",
       [](const ScratchDir& d) {
         NCSER(1) = 1;
         // Layer form 1 puts a line of fractions after the head and one total on each point line:
         // 10 x 0.3 = 3 in each layer, and 20 x 0.3 twice gives 12. Normalised fractions would
         // have given 20.
         d.write("SSER.INP", header(15) + "1 2 1. 0. 1. 0.\n0.3 0.3\n0. 10.\n5. 20.\n");
       },
       read_cser, 0,
       [](const ScratchDir& d, const std::string&) {
         EXPECT_FLOAT_EQ(CSERVAL(1, 1, 1, 1), 3.0f);
         EXPECT_FLOAT_EQ(CSERVAL(1, 2, 1, 1), 3.0f);
         EXPECT_FLOAT_EQ(CSERVAL(2, 1, 1, 1) + CSERVAL(2, 2, 1, 1), 12.0f);
         // First and last point as read in the run log.
         const std::string log = d.read("TAMOLOG.OUT");
         // The log shows the total 10 from the file, not the layer share 3 that is stored.
         EXPECT_TRUE(contains(log, "    1    1    1      0.00     10.00\n")) << log;
         EXPECT_TRUE(contains(log, "    1    1    2      5.00     20.00\n")) << log;
       }},
      {"negative point count: one 1-2-1 pass, 0 4 0 4 becomes 0 2 2 4",
       [](const ScratchDir& d) {
         NQSER = 1;
         // Fractions 1 and 0 put the whole flow in layer 1. The ends keep their values and the
         // inner points become (0 + 2 x 4 + 0) / 4 = 2 and (4 + 2 x 0 + 4) / 4 = 2. The pass has
         // to work from the unsmoothed values: using the new 2 for the third point would give (2 +
         // 0 + 4) / 4 = 1.5.
         d.write("QSER.INP", header(14) + "1 -4 1. 0. 1. 0. 0\n1. 0.\n0. 0.\n1. 4.\n2. 0.\n3. 4.\n");
       },
       read_qser, 0,
       [](const ScratchDir& d, const std::string&) {
         // The sign is only the smoothing switch, so the stored count is positive, while the log
         // line below repeats the head with its -4.
         EXPECT_EQ(QSERNPT(1), 4);
         const float expect[] = {0.0f, 2.0f, 2.0f, 4.0f};
         for (int m = 1; m <= 4; ++m) {
           EXPECT_FLOAT_EQ(QSERVAL(m, 1, 1), expect[m - 1]) << m;
           EXPECT_FLOAT_EQ(QSERVAL(m, 2, 1), 0.0f) << m;
         }
         EXPECT_TRUE(contains(d.read("TAMOLOG.OUT"), " 1 1 -4 1. 0. 1. 0. 0\n"));
       }},
      {"ISIGNQ 1 keeps inflows, -1 outflows, 0 both",
       [](const ScratchDir& d) {
         NQSER = 3;
         // One outflow in layer 1 and one inflow in layer 2, so the sign rule shows layer by
         // layer. A rule applied to the total, which is 0, would not tell the three series apart.
         const std::string pts = "0. -3. 3.\n";
         d.write("QSER.INP", header(14) + "0 1 1. 0. 1. 0. 1\n" + pts + "0 1 1. 0. 1. 0. -1\n" + pts +
                                 "0 1 1. 0. 1. 0. 0\n" + pts);
       },
       read_qser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_FLOAT_EQ(QSERVAL(1, 1, 1), 0.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 2, 1), 3.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 1, 2), -3.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 2, 2), 0.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 1, 3), -3.0f);
         EXPECT_FLOAT_EQ(QSERVAL(1, 2, 3), 3.0f);
       }},
      {"pressure values and offsets times G = 9.81",
       [](const ScratchDir& d) {
         NPSER = 2;
         // The last head field, 0.5, is kept apart as the series offset and not added to the
         // values: 0.5 x 9.81 = 4.905, while the first value stays 1 x 9.81. The second series has
         // form 1, which adds a head line for a second value column; its factor is 0, so the 7 is
         // stored as 0.
         d.write("PSER.INP", header(10) + "0 2 3600. 0. 1. 0. 0.5\n0. 1.\n1. 2.\n" +
                                 "1 1 3600. 0. 1. 0. 0.\n0. 0. 0.\n0. 1. 7.\n");
       },
       read_pser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_FLOAT_EQ(PSERVAL(1, 1), 9.81f);
         EXPECT_FLOAT_EQ(PSERVAL(2, 1), 2.0f * 9.81f);
         EXPECT_FLOAT_EQ(PSERVAL2(1, 1), 0.0f);
         EXPECT_FLOAT_EQ(PSEROFF(1), 4.905f);
         // Entry 0 stands for no series, so its offset has to be 0.
         EXPECT_FLOAT_EQ(PSEROFF(0), 0.0f);
         EXPECT_FLOAT_EQ(PSERVAL2(1, 2), 0.0f);  // VALFAC2 = 0 whatever the column holds
         EXPECT_FLOAT_EQ(PSERVAL(1, 2), 9.81f);
       }},
      {"class-kind file: every class shares the head and the times, own factors",
       [](const ScratchDir& d) {
         set_classes(0, 2, 0);
         NCSER(5) = NCSER(6) = 1;
         // The line after the head gives the second class factor 2 and offset 1. Each point then
         // takes one line per class, and only the first of them carries the time. Class 6 gets (3
         // + 1) x 2 = 8 at point 1 in layer 1, and (8 + 1) x 2 = 18 at point 2 in layer 2.
         d.write("SDSER.INP", header(15) + "0 2 1. 5. 1. 0.\n2. 1.\n0. 1. 2.\n3. 4.\n1. 5. 6.\n7. 8.\n");
       },
       read_cser, 0,
       [](const ScratchDir&, const std::string&) {
         for (int nc : {5, 6}) {
           EXPECT_EQ(MCSER(1, nc), 2);
           EXPECT_FLOAT_EQ(CSERTIME(1, 1, nc), 5.0f);
           EXPECT_FLOAT_EQ(CSERTIME(2, 1, nc), 6.0f);
         }
         EXPECT_FLOAT_EQ(CSERVAL(2, 2, 1, 5), 6.0f);
         EXPECT_FLOAT_EQ(CSERVAL(1, 1, 1, 6), 8.0f);
         EXPECT_FLOAT_EQ(CSERVAL(2, 2, 1, 6), 18.0f);
         EXPECT_EQ(concentration_series_file(6), "SDSER.INP");
       }},
      {"36864 points pass the bound of the cohesive series",
       [](const ScratchDir& d) {
         set_classes(0, 1, 0);
         NCSER(5) = 1;
         // This is the largest count that is accepted. The times run from 0 to 36863, whole
         // numbers a float holds exactly, so the last one shows that the final line landed in the
         // last row.
         std::string s = header(15) + "0 36864 1. 0. 1. 0.\n";
         for (int m = 0; m < 36864; ++m) s += std::to_string(m) + " 1 2\n";
         d.write("SDSER.INP", s);
       },
       read_cser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_EQ(MCSER(1, 5), 36864);
         EXPECT_FLOAT_EQ(CSERTIME(36864, 1, 5), 36863.0f);
       }},
      {"36865 points stop with the bound line naming the series and constituent",
       [](const ScratchDir& d) {
         set_classes(0, 1, 0);
         NCSER(5) = 1;
         // No point lines follow the head, so the stop has to come from the count itself. A reader
         // that started on the points first would report a read error instead.
         d.write("SDSER.INP", header(15) + "0 36865 1. 0. 1. 0.\n");
       },
       read_cser, 1,
       [](const ScratchDir&, const std::string& console) {
         EXPECT_TRUE(contains(console, " MCSER OUT OF BOUNDS FOR SED, MCSER,NS,NC =  36865 1 5\n")) << console;
       }},
      {"type-2 rating table: downstream index outer, heads from the last line naming them",
       [](const ScratchDir& d) {
         NQCTL = 1;
         NQCTLTAB = 1;
         // Each line holds upstream head, downstream head and one flow per layer. The upstream
         // index runs fastest: the first two lines share the downstream head 0.5, the next two
         // 0.8. The table index order is upstream, downstream, layer, table, so the flow 24 on the
         // last line is (2,2,2,1).
         d.write("QCTL.INP", header(14) + "2 2 0. 1. 0. 1. 1. 0. 0.\n1. 0.5 11. 12.\n2. 0.5 21. 22.\n"
                                          "1. 0.8 13. 14.\n2. 0.8 23. 24.\n");
       },
       read_qctl, 0,
       [](const ScratchDir& d, const std::string&) {
         EXPECT_EQ(MQCTL(1), 2);
         EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 1), 11.0f);
         EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 1, 1), 21.0f);
         EXPECT_FLOAT_EQ(QCTLTAB(1, 2, 1, 1), 13.0f);
         EXPECT_FLOAT_EQ(QCTLTAB(2, 2, 2, 1), 24.0f);
         EXPECT_FLOAT_EQ(HUPTAB(2, 1), 2.0f);
         EXPECT_FLOAT_EQ(HDWTAB(1, 1), 0.5f);
         EXPECT_FLOAT_EQ(HDWTAB(2, 1), 0.8f);
         const std::vector<std::string> ck = d.lines("QCTLCK.INP");
         // An assertion, because the lines are indexed next and a shorter copy would be read past
         // its end.
         ASSERT_EQ(ck.size(), 8u);
         EXPECT_EQ(ck[1], " CONTROL TABLE NS =    1");
         EXPECT_EQ(ck[3], "    2    2    0.0000    1.0000    0.0000    1.0000    1.0000    0.0000    0.0000");
         EXPECT_EQ(ck[4], "    1    1    1.0000    0.5000   11.0000   12.0000");
         EXPECT_EQ(ck[5], "    2    1    2.0000    0.5000   21.0000   22.0000");
         EXPECT_EQ(ck[6], "    1    2    1.0000    0.8000   13.0000   14.0000");
         EXPECT_EQ(ck[7], "    2    2    2.0000    0.8000   23.0000   24.0000");
       }},
      {"wind from 0, 90, 180, 270 blows toward 180, 270, 0, 90",
       [](const ScratchDir& d) {
         NWSER = 1;
         // The head gives speed factor 2 and direction switch 1, meaning directions the wind comes
         // from. Turning them round adds 180 and wraps at 360: 270 becomes 450 - 360 = 90, and 180
         // has to come out as 0, not 360.
         d.write("WSER.INP", header(17) + "4 3600. 0. 2. 1\n0. 5. 0.\n1. 5. 90.\n2. 5. 180.\n3. 5. 270.\n");
       },
       read_wind, 0,
       [](const ScratchDir&, const std::string&) {
         const float toward[] = {180.0f, 270.0f, 0.0f, 90.0f};
         for (int m = 1; m <= 4; ++m) {
           EXPECT_FLOAT_EQ(WSERDIR(m, 1), toward[m - 1]) << m;
           EXPECT_FLOAT_EQ(WSERSPD(m, 1), 10.0f) << m;
         }
         // With a single wind series no map file is needed: the cells take that series with weight
         // 1. Cells 2 and 5 are the first and last water cells.
         EXPECT_FLOAT_EQ(WNDWT(2, 1, 1), 1.0f);
         EXPECT_FLOAT_EQ(WNDWT(5, 1, 1), 1.0f);
       }},
      {"observed velocity in one layer: the others hold the missing mark",
       [](const ScratchDir& d) {
         NUVSER = 1;
         // A first head field above 0 names the one layer observed, here layer 2. The factor 2
         // applies to the data, 0.5 to 1 and 0.25 to 0.5, but not to the mark in the other layer,
         // which would otherwise no longer be recognised by its value.
         d.write("UVSER.INP", header(19) + "2 1 1. 0. 2. 0.\n0. 0.5 0.25\n");
       },
       read_uvser, 0,
       [](const ScratchDir&, const std::string&) {
         EXPECT_FLOAT_EQ(UVSERU(1, 1, 1), -99999.9f);
         EXPECT_FLOAT_EQ(UVSERV(1, 1, 1), -99999.9f);
         EXPECT_FLOAT_EQ(UVSERU(1, 2, 1), 1.0f);
         EXPECT_FLOAT_EQ(UVSERV(1, 2, 1), 0.5f);
       }},
  };
  for (const AdjustCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each row resets the controls and the grid itself
    // before prepare sets its own.
    reset_series_controls();
    set_grid();
    ScratchDir dir("series");
    c.prepare(dir);
    std::string console;
    // An expectation and not an assertion, so one failing row does not keep the rest of the table
    // from running.
    EXPECT_EQ(run(dir, c.reader, &console), c.status) << console;
    c.check(dir, console);
  }
}

// ---- Other per-file rules ----------------------------------------------------

TEST_F(SeriesTest, FlowHeadsMayBePrecededByAtMostTwoCommentLines) {
  struct Probe {
    const char* lines;  // before the head
    int status;
  };
  // Upper and lower case c both mark a comment line, but only in the first column. A line that is
  // not taken as a comment is parsed as the head, and its words make that a read error.
  const Probe probes[] = {
      {"C FIRST\nc second\n", 0},
      {"C ONE\nC TWO\nC THREE\n", 1},  // the third is read as the head
      {" C NOT A COMMENT\n", 1},       // a blank first: read as the head
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.lines);
    NQSER = 1;
    ScratchDir dir("qser");
    dir.write("QSER.INP", header(14) + p.lines + "0 1 1. 0. 1. 0. 0\n0. 1. 2.\n");
    std::string console;
    ASSERT_EQ(run(dir, read_qser, &console), p.status);
    if (p.status == 0) {
      EXPECT_FLOAT_EQ(QSERVAL(1, 2, 1), 2.0f);
    } else {
      EXPECT_TRUE(contains(console, "  READ ERROR FOR FILE QSER.INP \n"));
      EXPECT_TRUE(contains(dir.read("TAMOLOG.OUT"), "  READ ERROR FOR FILE QSER.INP \n"));
    }
  }
}

TEST_F(SeriesTest, FlowOnlyWithdrawalReturnSeriesReadsTwoValuesPerLine) {
  set_classes(0, 0, 0);
  NQWRSER = 2;
  ScratchDir dir("qwrs");
  // The first series has form 0: (1 + 0) x 2 = 2 and 2 x 2 = 4 for the flows, times moved by 1,
  // concentrations set to 0 rather than left unset. The second has form 1, so its line goes on
  // with one concentration for each of the four constituents.
  dir.write("QWRS.INP", header(16) + "0 2 1. 1. 2. 0.\n0. 1.\n1. 2.\n1 1 1. 0. 1. 0.\n0. 5. 1. 2. 3. 4.\n");
  ASSERT_EQ(run(dir, read_qwrs), 0);
  EXPECT_FLOAT_EQ(QWRSTIME(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(QWRSVAL(2, 1), 4.0f);
  for (int nc = 1; nc <= 4; ++nc) EXPECT_FLOAT_EQ(QWRSCONC(1, 1, nc), 0.0f);
  EXPECT_FLOAT_EQ(QWRSVAL(1, 2), 5.0f);
  EXPECT_FLOAT_EQ(QWRSCONC(1, 2, 3), 3.0f);
}

TEST_F(SeriesTest, RatingTableCheckCopyAndItsEmptyForms) {
  ScratchDir dir("qctl");
  // A type-0 table with VALFAC 2: flows doubled, heads as read; then a
  // type-5 head that reads no lines, and a type-3 table with fractions 1, 0.
  NQCTL = 1;
  NQCTLTAB = 3;
  dir.write("QCTL.INP", header(14) + "0 3 0. 1. 0. 1. 2. 0. 0.\n0. 0. 0.\n1. 1. 2.\n2. 3. 4.\n"
                                     "5 1 0. 1. 0. 1. 1. 0. 0.\n"
                                     "3 1 0. 1. 0. 1. 1. 0. 0.\n1. 0.\n4. 3. 7.\n");
  ASSERT_EQ(run(dir, read_qctl), 0);
  const std::vector<std::string> ck = dir.lines("QCTLCK.INP");
  ASSERT_GE(ck.size(), 7u);
  EXPECT_EQ(ck[5], "    2    1.0000    2.0000    4.0000");
  EXPECT_EQ(ck[6], "    3    2.0000    6.0000    8.0000");
  // The type-5 head asks for 1 point, yet the count stored is 0. Taking a line for it would shift
  // the read, and the type-3 table behind it would not come out as checked below.
  EXPECT_EQ(MQCTL(2), 0);  // no table lines read
  // The total 7 is split by the fractions 1 and 0. The line's other numbers are the upstream head
  // 4 and the downstream head 3.
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 3), 7.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 2, 3), 0.0f);
  EXPECT_FLOAT_EQ(HDWTAB(1, 3), 3.0f);

  // No tables: both files opened, the copy left empty.
  NQCTLTAB = 0;
  ASSERT_EQ(run(dir, read_qctl), 0);
  EXPECT_EQ(dir.read("QCTLCK.INP"), "");
  // No structures: neither file is opened; an old copy stays as it was.
  NQCTL = 0;
  dir.write("QCTLCK.INP", "OLD\n");
  std::filesystem::remove(dir.file("QCTL.INP"));
  ASSERT_EQ(run(dir, read_qctl), 0);
  EXPECT_EQ(dir.read("QCTLCK.INP"), "OLD\n");
}

TEST_F(SeriesTest, ClassSeriesFileFormsSelectTheFilesRead) {
  set_classes(1, 2, 0);
  // Toxic 5 and cohesive 6 and 7 all ask for a series, so it is the two file-form switches alone
  // that decide which files are opened.
  NCSER(5) = NCSER(6) = NCSER(7) = 1;
  ScratchDir dir("perclass");
  const std::string one = header(15) + "0 1 1. 0. 1. 0.\n0. 4. 5.\n";
  // Per-class files: the first two cohesive names, not "SDSER.INP".
  ISDSERF = 1;
  ITXSERF = 2;  // no toxic file at all
  dir.write("SDSER01.INP", one);
  dir.write("SDSER02.INP", header(15) + "0 1 1. 0. 1. 0.\n0. 6. 7.\n");
  // A trap: opening this file would end in a read error, so a clean status proves that the
  // per-class form leaves it alone.
  dir.write("SDSER.INP", "NOT A SERIES FILE\n");
  ASSERT_EQ(run(dir, read_cser), 0);
  EXPECT_FLOAT_EQ(CSERVAL(1, 2, 1, 6), 5.0f);
  EXPECT_FLOAT_EQ(CSERVAL(1, 1, 1, 7), 6.0f);
  EXPECT_EQ(concentration_series_file(7), "SDSER02.INP");
  // A constituent whose form reads no file has an empty file name, although its series count is 1.
  EXPECT_EQ(concentration_series_file(5), "");
  // Form 2 reads no cohesive or sand file; a missing per-class file stops.
  ISDSERF = 2;
  std::filesystem::remove(dir.file("SDSER01.INP"));
  // One of the two per-class files is gone by now, so status 0 shows that form 2 does not look for
  // them.
  EXPECT_EQ(run(dir, read_cser), 0);
  ISDSERF = 1;
  std::string console;
  EXPECT_EQ(run(dir, read_cser, &console), 1);
  EXPECT_TRUE(contains(console, "SDSER01.INP")) << console;
}

TEST_F(SeriesTest, TemperatureHeadsAreLogged) {
  NCSER(2) = 2;
  ScratchDir dir("tser");
  // Series 2: a one-point layer-fraction series logs its point as first and
  // as last point, twice.
  dir.write("TSER.INP", header(15) + "0 1 86400. 0.5 1. 0.\n0. 12. 13.\n1 1 1. 2. 1. 0.\n0.5 0.5\n3. 7.\n");
  ASSERT_EQ(run(dir, read_cser), 0);
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_TRUE(contains(log, " 1 0 1 86400. 0.5 1. 0.\n")) << log;
  // The time is logged as 3.00, before the head's offset of 2 is added.
  const std::string point = "    2    2    1      3.00      7.00\n";
  EXPECT_TRUE(contains(log, point + point)) << log;
  EXPECT_FLOAT_EQ(CSERTIME(1, 1, 2), 0.5f);
  EXPECT_FLOAT_EQ(CSERVAL(1, 2, 2, 2), 3.5f);
}

TEST_F(SeriesTest, ObservedVelocityMapKeepsThePointsOnWaterCells) {
  NUVDA = 4;
  NUVSER = 0;
  // The reader is called without the card reader, so the arrays the card would have allocated are
  // made here at the card's count of 4. Only entry 1 gets settings, which the map reader is
  // expected to pass on to the points it keeps.
  for (IArr1* a : {&IUVDA, &JUVDA, &IUVDASER, &KUVDA1, &KUVDA2}) a->allocate(4);
  for (RArr1* a : {&UVDAP1, &UVDAP2, &UVDAP3}) a->allocate(4);
  UVDAP1(1) = 0.7f;
  KUVDA2(1) = 2;
  ScratchDir dir("uvdamap");
  // (1,1) land and (4,2) closed are dropped; two points of speed 0.5.
  dir.write("UVDAMAP.INP", header(7) + "1 1 9. 9.\n2 1 0.3 0.4\n4 2 1. 1.\n3 2 0.5 0.\n");
  ASSERT_EQ(run(dir, read_uvser), 0);
  // The count falls from 4 to 2 and the kept points close up: the fourth record becomes point 2,
  // with series number 2 and the settings of entry 1.
  EXPECT_EQ(NUVDA, 2);
  EXPECT_EQ(IUVDA(2), 3);
  EXPECT_EQ(JUVDA(2), 2);
  EXPECT_EQ(IUVDASER(2), 2);
  EXPECT_FLOAT_EQ(UVDAP1(2), 0.7f);
  EXPECT_EQ(KUVDA2(2), 2);
  // The first index is the point and the second the layer. The map gives one velocity per point,
  // so it is found in layer 2 as well as in layer 1.
  EXPECT_FLOAT_EQ(UVDAU(1, 2), 0.3f);
  EXPECT_FLOAT_EQ(UVDAV(2, 1), 0.0f);
  EXPECT_EQ(dir.lines("UVDAMAP.OUT"),
            (std::vector<std::string>{"     2     1     0.300     0.400     0.500",
                                      "     3     2     0.500     0.000     0.500"}));
  // The larger speeds of the dropped points do not count, and of the two kept points at 0.5 the
  // first is named.
  EXPECT_TRUE(contains(dir.read("TAMOLOG.OUT"), " I,J,UVMAX= 2 1 0.5\n"));
}

TEST_F(SeriesTest, VegetationClassesDeriveTheirOpenFractionsAndFollowTheirSeries) {
  IVEGSW = 1;
  ScratchDir dir("vege");
  // Class 1 has series number 0 and keeps the values on its line. Class 2 names series 1, so the
  // zeros on its line are placeholders for the density 50, width 0.02 and height 0.5 of the first
  // series point.
  dir.write("VEGE.INP", header(12) + "2 0 1 1.5\n1 0 100. 0.01 1. 1. 2. 0. 0.\n2 1 0. 0. 0. 1. 2. 0. 0.\n");
  dir.write("VEGSER.INP", header(8) + "2 86400. 0.\n0. 50. 0.02 0.5\n1. 60. 0.03 0.6\n");
  ASSERT_EQ(run(dir, read_vegetation), 0);
  // Density times width: 100 x 0.01 = 1 for class 1, and 50 x 0.02 = 1 for class 2. The last open
  // fraction is 1 less density times width squared: 1 - 100 x 0.0001 = 0.99, and 1 - 50 x 0.0004 =
  // 0.98.
  EXPECT_FLOAT_EQ(VEGAREA(1), 1.0f);
  EXPECT_FLOAT_EQ(VEGPORA(1), 0.98f);
  EXPECT_FLOAT_EQ(VEGPORB(1), 0.98f);
  EXPECT_FLOAT_EQ(VEGPORC(1), 0.99f);
  EXPECT_FLOAT_EQ(VEGDEN(2), 50.0f);
  EXPECT_FLOAT_EQ(VEGHT(2), 0.5f);
  EXPECT_FLOAT_EQ(VEGAREA(2), 1.0f);
  EXPECT_FLOAT_EQ(VEGPORC(2), 1.0f - 50.0f * 0.02f * 0.02f);
  EXPECT_EQ(VSERPTR(1), 1);
  // A class read fault goes to the console only.
  dir.write("VEGE.INP", header(12) + "1 0 0 1.\n1 0 X 0.01 1. 1. 2. 0. 0.\n");
  std::string console;
  ASSERT_EQ(run(dir, read_vegetation, &console), 1);
  EXPECT_TRUE(contains(console, "  READ ERROR FOR FILE VEGE.INP \n"));
  EXPECT_FALSE(contains(dir.read("TAMOLOG.OUT"), "READ ERROR"));
}

TEST_F(SeriesTest, BedTemperatureStartsFromTheCardTheSeriesOrTheMap) {
  ScratchDir dir("temb");
  // TEMBINI from the reference temperature: every cell, dummies included.
  TEMREF = 0.0f;
  ITEMBPRF = 1;
  ASSERT_EQ(run(dir, read_atmosphere), 0);
  for (int l = 1; l <= LC; ++l) EXPECT_FLOAT_EQ(TEMB(l), 0.0f);
  // With no atmospheric series no file is read, and the reader fills in weight 1, pressure 1000
  // and air temperature 0 so that the arrays are usable all the same.
  EXPECT_FLOAT_EQ(ATMWT(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(ATMPRES(2), 1000.0f);
  EXPECT_FLOAT_EQ(AIRTEM(2), 0.0f);
  // The atmospheric series sets TEMBINI = -1: "TEMPBBOT.INP" in cell order,
  // with three ignored integers; the cold-start profile follows.
  NASER = 1;
  dir.write("ASER.INP", header(36) + "2 86400. 0. 1 2. 1. 1. 1.\n1 0. 0. 0. 0. 0. 0.5 -1. 0. 0.\n"
                                     "0. 1010. 20. 0.8 1. 1. 100. 0.5\n1. 1000. 21. 0.7 2. 1. 200. 0.4\n");
  dir.write("TEMPBBOT.INP", header(4) + "1\n9 9 9 4.\n9 9 9 5.\n9 9 9 6.\n9 9 9 7.\n");
  ASSERT_EQ(run(dir, read_atmosphere), 0);
  EXPECT_FLOAT_EQ(TEMBINI, -1.0f);
  EXPECT_FLOAT_EQ(BEDHTX1, 0.5f);
  EXPECT_FLOAT_EQ(ASERRAIN(2, 1), 4.0f);  // RAINFAC 2 doubles rainfall only
  EXPECT_FLOAT_EQ(ASERTWET(2, 1), 0.7f);
  EXPECT_EQ(IASERRH(1), 1);
  EXPECT_FLOAT_EQ(TEMB(2), 4.0f);
  EXPECT_FLOAT_EQ(TEMB(5), 7.0f);
  // The loop takes its limits from the array, so it covers the whole bed column, whatever index it
  // starts at. A cold start gives each bed layer the cell's map value, in both TEMBL and TEMBL1.
  for (int k = TEMBL.lbound(2); k <= TEMBL.ubound(2); ++k) {
    EXPECT_FLOAT_EQ(TEMBL(3, k), 5.0f);
    EXPECT_FLOAT_EQ(TEMBL1(5, k), 7.0f);
  }
  // A restart keeps the profile of the water cells.
  IRSTIN = 1;
  // A value no file holds: had the reader set the profile again, the map value 5 would be back in
  // its place.
  TEMBL(3, 1) = 42.0f;
  ASSERT_EQ(run(dir, read_atmosphere), 0);
  EXPECT_FLOAT_EQ(TEMBL(3, 1), 42.0f);
}

// ---- Every series kind, read through the stage ----------------------------

// Files and switches of a run that reads every series kind, with the wind
// as series, observed-velocity series and the class files one per kind.
// One toxic that takes its bed particle mixing from the zone tables.
void mixing_zones_on() {
  // Sets NTOX by itself and leaves NCMAX at 4, which is enough for the mixing reader. Option 1 is
  // what sends the toxic to the zone tables.
  NTOX = 1;
  IPMXOPT.allocate(1);
  IPMXOPT(1) = 1;
}

void write_every_kind(const ScratchDir& d) {
  // Beside writing the files this sets the counts and switches that make the readers open them, so
  // it needs controls that were just reset. The series all run from time 0 to 10, which the
  // coverage check after the read relies on.
  set_classes(1, 1, 1);  // toxic 5, cohesive 6, sand 7
  TRANSW(1) = TRANSW(2) = TRANSW(3) = TRANSW(4) = 1;
  TRANSW(5) = TRANSW(6) = TRANSW(7) = 1;
  for (int nc = 1; nc <= 7; ++nc) NCSER(nc) = 1;
  NUVSER = 1;
  NPSER = 1;
  NQSER = 1;
  NQWRSER = 1;
  IGWOPT = 2;
  NQCTL = 1;
  NQCTLTAB = 1;
  // Structure 1 of card 32 takes rating table 1 (set here: the card reads
  // of other tests leave their own structure table behind).
  NCTLTAB.allocate(1);
  NCTLTAB(1) = 1;
  NASER = 2;
  NWSER = 2;
  ICEOPT = 1;
  NISER = 2;
  IVEGSW = 1;
  ISBANKERO = 1;
  IPMXOPT.allocate(1);
  IPMXOPT(1) = 1;
  const std::string c2 = "0 2 1. 0. 1. 0.\n0. 1. 1.\n10. 2. 2.\n";
  d.write("UVSER.INP", header(19) + "0 2 1. 0. 1. 0.\n0. 0.1 0.2 0.3 0.4\n10. 0.1 0.2 0.3 0.4\n");
  d.write("PSER.INP", header(10) + "0 2 1. 0. 1. 0. 0.\n0. 0.\n10. 1.\n");
  d.write("QSER.INP", header(14) + "0 2 1. 0. 1. 0. 0\n0. 1. 1.\n10. 2. 2.\n");
  // Form 1 lines carry one value per constituent, seven with the classes set above. A change to
  // the class counts has to change these lines and those of the groundwater file too.
  d.write("QWRS.INP", header(16) + "1 2 1. 0. 1. 0.\n0. 1. 1 2 3 4 5 6 7\n10. 1. 1 2 3 4 5 6 7\n");
  d.write("GWSER.INP", header(14) + "1\n2 1. 0. 1. 0.\n0. 1. 1 2 3 4 5 6 7\n10. 1. 1 2 3 4 5 6 7\n");
  for (const char* f : {"SSER.INP", "TSER.INP", "DSER.INP", "SFSER.INP"}) d.write(f, header(15) + c2);
  const std::string k2 = "0 2 1. 0. 1. 0.\n0. 1. 1.\n10. 2. 2.\n";
  d.write("SDSER.INP", header(15) + k2);
  d.write("SNSER.INP", header(15) + k2);
  d.write("TXSER.INP", header(15) + k2);
  d.write("QCTL.INP", header(14) + "1 2 0. 1. 0. 1. 1. 0. 0.\n0.5 0.5\n0. 0.\n1. 4.\n");
  // The 12 on the second head line is a bed temperature given directly, so no bed temperature map
  // has to be written.
  d.write("ASER.INP", header(36) + "2 1. 0. 0 1. 1. 1. 1.\n1 0. 0. 0. 0. 0. 0. 12. 0. 0.\n"
                                   "0. 1000. 10. 9. 0. 0. 0. 0.\n10. 1000. 10. 9. 0. 0. 0. 0.\n"
                                   "2 1. 0. 0 1. 1. 1. 1.\n1 0. 0. 0. 0. 0. 0. 12. 0. 0.\n"
                                   "0. 1000. 10. 9. 0. 0. 0. 0.\n10. 1000. 10. 9. 0. 0. 0. 0.\n");
  // With two series the weights come from a map: one record per water cell, three leading integers
  // and a weight per series. The fourth record gives cell 5 the weights 0.25 and 0.75.
  d.write("ATMMAP.INP", header(4) + "0 0 0 0.5 0.5\n0 0 0 1. 0.\n0 0 0 0. 1.\n0 0 0 0.25 0.75\n");
  d.write("WSER.INP", header(17) + "2 1. 0. 1. 0\n0. 1. 90.\n10. 2. 90.\n2 1. 0. 1. 0\n0. 1. 0.\n10. 2. 0.\n");
  d.write("WNDMAP.INP", header(6) + "1\n0. 100.\n0 0 0 1. 0.\n0 0 0 1. 0.\n0 0 0 0. 1.\n0 0 0 0. 1.\n");
  const std::string ice = "2 1. 0. 1. 1.\n0. 0. 0.\n10. 1. 0.\n";
  d.write("ICECOVER.INP", header(14) + ice + ice);
  d.write("ICEMAP.INP", header(4) + "0 0 0 1. 0.\n0 0 0 1. 0.\n0 0 0 0. 1.\n0 0 0 0. 1.\n");
  d.write("SFBSER.INP", header(18) + "2 1. 0. 0.25 0.75 1 0 0.5\n0. 1 2 3 4 5 6 7\n10. 1 2 3 4 5 6 7\n");
  d.write("VEGE.INP", header(12) + "1 0 1 1.\n1 1 100. 0.01 1. 1. 2. 0. 0.\n");
  d.write("VEGSER.INP", header(8) + "2 1. 0.\n0. 50. 0.02 0.5\n10. 60. 0.03 0.6\n");
  d.write("BEMAP.INP", header(10) + "1 1\n2 1 3 1 1 0.5\n");
  d.write("BESER.INP", header(10) + "2 1. 0. 2. 0.\n0. 1. 0.1\n10. 1. 0.1\n");
  // One zone with two depth points and a factor of 2, so the coefficient 0.5 at depth 0.1 is
  // stored as 1.
  d.write("PARTMIX.INP", header(7) + "1 2 2.\n0.01 1.\n0.1 0.5\n");
  d.write("PMXMAP.INP", header(4) + "0 0 0 1\n0 0 0 1\n0 0 0 1\n0 0 0 1\n");
}

TEST_F(SeriesTest, EveryKindReadsThroughTheStageOrder) {
  ScratchDir dir("allseries");
  write_every_kind(dir);
  std::string console;
  // An assertion with the console text: after a stop the tables further on might not be allocated,
  // and the checks index them directly.
  ASSERT_EQ(run(dir, read_series_files, &console), 0) << console;
  EXPECT_FLOAT_EQ(UVSERV(1, 2, 1), 0.4f);
  EXPECT_FLOAT_EQ(PSERVAL(2, 1), 9.81f);
  EXPECT_FLOAT_EQ(QWRSCONC(1, 1, 7), 7.0f);
  EXPECT_FLOAT_EQ(GWSCONC(2, 6, 1), 6.0f);
  for (int nc = 1; nc <= 7; ++nc) EXPECT_FLOAT_EQ(CSERVAL(2, 2, 1, nc), 2.0f) << nc;
  EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 2, 1), 2.0f);
  EXPECT_FLOAT_EQ(ATMWT(5, 2), 0.75f);
  EXPECT_FLOAT_EQ(TEMB(3), 12.0f);
  EXPECT_FLOAT_EQ(WNDWT(4, 2, 1), 1.0f);
  EXPECT_FLOAT_EQ(ICEWT(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(ISERVAL1(2, 2), 1.0f);
  // The time takes column 1 of this table, so the seventh value is in column 8.
  EXPECT_FLOAT_EQ(SFBTAB(2, 8), 7.0f);
  EXPECT_FLOAT_EQ(SFBPAR7, 0.5f);
  EXPECT_FLOAT_EQ(VEGDEN(1), 50.0f);
  EXPECT_FLOAT_EQ(BESERVAL1(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(PMXCOEF(2, 1), 1.0f);
  EXPECT_EQ(LPMXZ(5), 1);
  EXPECT_TRUE(dir.exists("QCTLCK.INP"));
  // Every series of the run covers 0..10 s: no coverage warning.
  DT = 1.0f;
  // The run is 10 steps of 1 s from 0 and ends exactly on the last point at 10. A series that ends
  // together with the run counts as covering it.
  NSTEPS = 10;
  NQSIJ = 1;
  // Column 0 holds the number of the flow series and columns 1 to NCMAX those of the concentration
  // series. They are set so that the source uses series 1 throughout, because unused series are
  // not checked.
  NSERQS.allocate(1, Dim(0, NCMAX));
  NSERQS(1, 0) = 1;
  for (int nc = 1; nc <= NCMAX; ++nc) NSERQS(1, nc) = 1;
  // No file is read here: the check works on the tables the first run left behind, and the log is
  // opened afresh.
  ASSERT_EQ(testing::run_with_logs(dir, [] { check_series_coverage(); }), 0);
  EXPECT_FALSE(contains(dir.read("TAMOLOG.OUT"), "WARNING")) << dir.read("TAMOLOG.OUT");
}

TEST_F(SeriesTest, WindFieldAndPerClassFilesReadThroughTheStageOrder) {
  ScratchDir dir("windfield");
  set_classes(1, 0, 0);
  NCSER(5) = 1;
  ITXSERF = 1;
  // A negative count selects the gridded wind field file in place of the station series.
  NWSER = -1;
  dir.write("TXSER01.INP", header(15) + "1 1 1. 0. 1. 0.\n1. 0.\n0. 3.\n");
  // The head holds time factor 3600, time offset 1, value factor 2 and 3 values per line, then
  // factor and offset for x (1, 0) and for y (2, 1). The offset comes before the factor: y = (40 +
  // 1) x 2 = 82. The last value is 6 x 2 = 12, and the second time 1 + 1 = 2.
  dir.write("WFSER.INP", header(29) + "2 2 3600. 1. 2. 3 1. 0. 2. 1.\n10. 20.\n30. 40.\n"
                                      "0. 1. 2. 3.\n1. 4. 5. 6.\n");
  ASSERT_EQ(run(dir, read_series_files), 0);
  EXPECT_FLOAT_EQ(CSERVAL(1, 1, 1, 5), 3.0f);
  EXPECT_EQ(NWFLD, 3);
  EXPECT_FLOAT_EQ(WFLOCX(2), 30.0f);
  EXPECT_FLOAT_EQ(WFLOCY(2), 82.0f);
  EXPECT_FLOAT_EQ(WFSERVAL(2, 3), 12.0f);
  EXPECT_FLOAT_EQ(WSERTIME(2, 1), 2.0f);
  EXPECT_EQ(WSERNPT(1), 2);
}

// ---- Stops -------------------------------------------------------------------

TEST_F(SeriesTest, MissingShortAndFaultyFilesStopNamingTheFile) {
  // The message is matched as a part of the text, so a row may give just the file name where the
  // rest of the wording does not matter.
  struct Stop {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
    void (*reader)();
    const char* message;
    bool in_log;
  };
  const std::vector<Stop> stops = {
      {"missing file", [](const ScratchDir&) { NPSER = 1; }, read_pser, "PSER.INP WAS NOT FOUND", true},
      {"file ending before its last point",
       [](const ScratchDir& d) {
         NQSER = 1;
         // The head promises three points and two follow, so the end of the file counts as a read
         // error.
         d.write("QSER.INP", header(14) + "0 3 1. 0. 1. 0. 0\n0. 1. 1.\n1. 1. 1.\n");
       },
       read_qser, "  READ ERROR FOR FILE QSER.INP \n", true},
      {"file ending in its header lines",
       [](const ScratchDir& d) {
         NASER = 1;
         d.write("ASER.INP", header(20));
       },
       read_atmosphere, "ASER.INP", true},
      {"extra header line read as the head",
       [](const ScratchDir& d) {
         NWSER = 1;
         d.write("WSER.INP", header(18) + "1 1. 0. 1. 0\n0. 1. 2.\n");
       },
       read_wind, "  READ ERROR FOR FILE WSER.INP \n", true},
      {"word in a per-class file",
       [](const ScratchDir& d) {
         set_classes(0, 0, 1);
         NCSER(5) = 1;
         // The cohesive switch governs the sand files as well; with one sand class, constituent 5
         // is read from the first per-class sand file.
         ISDSERF = 1;
         d.write("SNSER01.INP", header(15) + "0 1 1. 0. 1. 0.\n0. 1. X\n");
       },
       read_cser, "  READ ERROR FOR FILE SNSER01.INP \n", true},
      {"layer of an observed-velocity series above the top layer",
       [](const ScratchDir& d) {
         NUVSER = 1;
         d.write("UVSER.INP", header(19) + "3 1 1. 0. 1. 0.\n0. 1. 1.\n");
       },
       read_uvser, "OBSERVED IN LAYER 3, BUT THE MODEL HAS 2 LAYERS", true},
      {"bank cell on land",
       [](const ScratchDir& d) {
         ISBANKERO = 1;
         // The bank cell is (1,1), the land cell of the grid, while the channel cell (2,1) is
         // water, so only the first pair of indices can cause the stop.
         d.write("BEMAP.INP", header(10) + "1 0\n1 1 2 1 1 0.5\n");
       },
       read_bank_erosion, "BEMAP.INP", true},
      {"mixing zone table without depth points",
       [](const ScratchDir& d) {
         mixing_zones_on();
         d.write("PARTMIX.INP", header(7) + "1 0 2.\n");
       },
       read_partmix, "PARTMIX.INP", true},
      {"cell in a mixing zone beyond the tables",
       [](const ScratchDir& d) {
         mixing_zones_on();
         d.write("PARTMIX.INP", header(7) + "1 2 2.\n0.01 1.\n0.1 0.5\n");
         // There is one zone table and the second record asks for zone 2. The message counts map
         // records, not cells: record 2 is cell 3.
         d.write("PMXMAP.INP", header(4) + "0 0 0 1\n0 0 0 2\n0 0 0 1\n0 0 0 1\n");
       },
       read_partmix, "RECORD 2 OF FILE PMXMAP.INP", true},
      {"behaving tracer sinking upward",
       [](const ScratchDir& d) {
         TRANSW(4) = 1;
         // The sign is wrong only in the second point, so the row number in the message is tested
         // too.
         d.write("SFBSER.INP", header(18) + "2 1. 0. 0.25 0.75 1 0 0.5\n0. 1 2 3 4 5 6 7\n10. 1 -2 3 4 5 6 7\n");
       },
       read_sfbser, " NEGATIVE SINKING SPEED IN FILE SFBSER.INP AT ROW 2", true},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.what);
    reset_series_controls();
    set_grid();
    ScratchDir dir("stops");
    s.prepare(dir);
    std::string console;
    EXPECT_EQ(run(dir, s.reader, &console), 1);
    EXPECT_TRUE(contains(console, s.message)) << console;
    if (s.in_log) {
      EXPECT_TRUE(contains(dir.read("TAMOLOG.OUT"), s.message));
    }
  }
}

// ---- Coverage of the run -----------------------------------------------------

TEST_F(SeriesTest, UsedSeriesThatDoNotCoverTheRunAreNamedInTheLog) {
  ScratchDir dir("coverage");
  // Three flow series in days: 1 covers the run, 2 ends early, 3 starts
  // late and is not used by any source, 4 has no points and is not used.
  NQSER = 4;
  dir.write("QSER.INP", header(14) + "0 2 86400. 0. 1. 0. 0\n0. 1. 1.\n2. 1. 1.\n"
                                     "0 2 86400. 0. 1. 0. 0\n0. 1. 1.\n0.5 1. 1.\n"
                                     "0 2 86400. 0. 1. 0. 0\n0.5 1. 1.\n2. 1. 1.\n"
                                     "0 0 86400. 0. 1. 0. 0\n");
  ASSERT_EQ(run(dir, read_qser), 0);
  // Two sources use series 1 and 2. Series 3 and 4 would both deserve a warning, but nothing
  // refers to them yet.
  NQSIJ = 2;
  NSERQS.allocate(2, Dim(0, NCMAX));
  NSERQS(1, 0) = 1;
  NSERQS(2, 0) = 2;
  // Time is in days while DT is in seconds: 0.25 + 144 x 600 / 86400 = 1.25. Series 2 ends at 0.5
  // and falls short; series 1 runs from 0 to 2 and covers the run at both ends.
  TUNIT = 86400.0f;
  TSTART = 0.25f;
  DT = 600.0f;
  NSTEPS = 144;  // one day: the run ends at 1.25 days
  ASSERT_EQ(testing::run_with_logs(dir, [] { check_series_coverage(); }), 0);
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_TRUE(contains(log, " WARNING: SERIES 2 OF FILE QSER.INP ENDS AT 0.5 BEFORE THE RUN ENDS AT 1.25"))
      << log;
  EXPECT_FALSE(contains(log, "SERIES 1 OF"));
  EXPECT_FALSE(contains(log, "SERIES 3 OF"));
  EXPECT_FALSE(contains(log, "SERIES 4 OF"));
  // Used by a source now: series 3 starts after the run and series 4 is empty.
  NQSIJ = 2;
  // The tables are unchanged and only the references move. Series 3 begins at 0.5, after the start
  // at 0.25, and lasts to 2, so it earns the start warning alone.
  NSERQS(1, 0) = 3;
  NSERQS(2, 0) = 4;
  ASSERT_EQ(testing::run_with_logs(dir, [] { check_series_coverage(); }), 0);
  const std::string log2 = dir.read("TAMOLOG.OUT");
  EXPECT_TRUE(contains(log2, " WARNING: SERIES 3 OF FILE QSER.INP STARTS AT 0.5 AFTER THE RUN STARTS AT 0.25"))
      << log2;
  EXPECT_TRUE(contains(log2, " WARNING: SERIES 4 OF FILE QSER.INP HAS NO POINTS")) << log2;
}

// ---- Lookup of the forcing routines ----------------------------------------

TEST(SeriesBracket, InterpolatesForwardAndStopsPastTheEnd) {
  const float times[] = {0.0f, 1.0f, 2.0f, 4.0f};
  // The weights belong to points j and j + 1, and j counts from 1 although the array here starts
  // at 0. At t = 3, between the times 2 and 4, both weights are (4 - 3) / 2 = 0.5.
  struct Look {
    float t;
    int j;
    float w1, w2;
  };
  // In time order, as the forcing routines step: the cursor only advances.
  const Look looks[] = {
      {-1.0f, 1, 2.0f, -1.0f},  // before the first point: extrapolated from points 1, 2
      {0.5f, 1, 0.5f, 0.5f},
      {1.0f, 1, 0.0f, 1.0f},    // on a table time: the bracket whose upper end it is
      {3.0f, 3, 0.5f, 0.5f},
      {4.0f, 3, 0.0f, 1.0f},    // the last point is inside the table
      {4.00001f, 3, 0.0f, 1.0f},  // within the rounding margin
  };
  // One cursor serves all the looks, as it would through a run: it goes from 1 to 3 in a single
  // call at t = 3, and each row relies on the position the row before it left. Putting an earlier
  // time after a later one would break the table.
  int cursor = 1;
  for (const Look& l : looks) {
    SCOPED_TRACE(l.t);
    const SeriesBracket b = series_bracket(times, 4, cursor, l.t, "QSER.INP", 2);
    EXPECT_EQ(b.j, l.j);
    EXPECT_EQ(cursor, l.j);
    EXPECT_FLOAT_EQ(b.w1, l.w1);
    EXPECT_FLOAT_EQ(b.w2, l.w2);
  }
  // A table of no points gives 0; one point its value up to its time.
  int c0 = 1;
  // Both weights are 0, so the caller gets 0 whatever the array holds.
  const SeriesBracket none = series_bracket(times, 0, c0, 7.0f, "PSER.INP", 1);
  EXPECT_FLOAT_EQ(none.w1 + none.w2, 0.0f);
  const SeriesBracket one = series_bracket(times, 1, c0, -3.0f, "PSER.INP", 1);
  EXPECT_EQ(one.j, 1);
  // A single point has no slope to extend, so a time before it takes its value unchanged, unlike
  // the first look above, where the weights were 2 and -1.
  EXPECT_FLOAT_EQ(one.w1, 1.0f);
  // Past the last point: a stop naming the file, series and constituent.
  ScratchDir dir("bracket");
  std::string console;
  // The run logs are opened for this call because the stop writes to them. The lookups above are
  // not expected to stop and run without.
  const int status = testing::run_with_logs(
      dir,
      [&] {
        int c = 3;
        // 4.5 is beyond the last time by far more than the rounding margin. The final argument is
        // what adds the constituent to the message.
        series_bracket(times, 4, c, 4.5f, "SDSER.INP", 2, 6);
      },
      &console);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(contains(console, "SERIES 2 (CONSTITUENT 6) OF FILE SDSER.INP: SERIES TIME 4.5 IS PAST ITS"
                                " LAST POINT AT 4."))
      << console;
  EXPECT_TRUE(contains(dir.read("TAMOLOG.OUT"), "PAST ITS LAST POINT"));
}

// ---- The example model --------------------------------------------------------

TEST_F(SeriesTest, ExampleModelReadsItsTideAndRiverSeries) {
  ScratchDir dir("estuary");
  const std::filesystem::path example = std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary";
  for (const char* f : {"PSER.INP", "QSER.INP"}) std::filesystem::copy_file(example / f, dir.file(f));
  // Three layers, so that the river flow is spread over the layers summed at the end.
  set_grid(3);
  NPSER = 1;
  NQSER = 1;
  ASSERT_EQ(run(dir, [] {
              read_pser();
              read_qser();
            }),
            0);
  EXPECT_EQ(PSERNPT(1), 2);
  EXPECT_FLOAT_EQ(PSERTIME(2, 1), 10.0f);
  EXPECT_FLOAT_EQ(PSERVAL(1, 1), 0.0f);
  EXPECT_EQ(QSERNPT(1), 5);
  EXPECT_FLOAT_EQ(QSERTFAC(1), 86400.0f);
  EXPECT_FLOAT_EQ(QSERTIME(5, 1), 10.0f);
  float total = 0.0f;
  for (int k = 1; k <= 3; ++k) total += QSERVAL(2, k, 1);
  // The layers share a total of 200 at the second point. The tolerance allows for rounding in the
  // split and in the sum.
  EXPECT_NEAR(total, 200.0f, 1e-3f);
}

}  // namespace
}  // namespace tamo
