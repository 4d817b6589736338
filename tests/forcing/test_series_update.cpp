// The series rule through the pressure and concentration series: time
// bases, the forward cursor, extrapolation before the first point, slot 0,
// and the end of a series that the run uses or does not use.
#include <gtest/gtest.h>

#include "forcing/forcing.hpp"
#include "forcing_fixture.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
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

using testing::forcing_model;
using testing::pressure_heads;
using testing::set_times;
using testing::size_series;

// Times 0, 10, 20, 30 with values 0, 100, 100, 400: each bracket has its
// own slope, so a wrong bracket gives a wrong value.
void pressure_table() {
  NPSER = 1;
  size_series(pressure_heads(), 1, 4);
  testing::size_pressure_values(1, 4);
  set_times(pressure_heads(), 1, {0.0f, 10.0f, 20.0f, 30.0f});
  const float v[4] = {0.0f, 100.0f, 100.0f, 400.0f};
  // The second column is the negative of the first, so a result read from the wrong column shows
  // up as a wrong sign.
  for (int m = 1; m <= 4; ++m) {
    PSERVAL(m, 1) = v[m - 1];
    PSERVAL2(m, 1) = -v[m - 1];
  }
}

// The same table as the temperature series 1 (two layers, the upper one
// twice the lower).
void temperature_table() {
  // The model must already have two layers when this runs: KC sizes the value arrays and layer 2
  // is written below. The series belongs to constituent 2, hence the last index 2 throughout.
  TRANSW(2) = 1;
  NCSER(2) = 1;
  CSERTFAC.allocate(1, NCMAX);
  CSERTFAC.fill(1.0f);
  CSERPTR.allocate(1, NCMAX);
  CSERPTR.fill(1);
  MCSER.allocate(1, NCMAX);
  MCSER(1, 2) = 4;
  CSERTIME.allocate(4, 1, NCMAX);
  CSERVAL.allocate(4, KC, 1, NCMAX);
  const float v[4] = {0.0f, 100.0f, 100.0f, 400.0f};
  for (int m = 1; m <= 4; ++m) {
    CSERTIME(m, 1, 2) = 10.0f * static_cast<float>(m - 1);
    CSERVAL(m, 1, 1, 2) = v[m - 1];
    CSERVAL(m, 2, 1, 2) = 2.0f * v[m - 1];
  }
  CSERT.allocate(KC, Dim(0, 1), NCMAX);
}

// One row of the rule table. The pressure branch passes a fixed 2 to CALPRSER, so istl takes
// effect only in rows with half_step set.
struct RuleCase {
  const char* what;
  bool half_step;  // concentration series (half-step base) or pressure series (step end)
  int istl, n;
  int idtdyn;
  double timesec;
  float tstart, tunit, tfac;
  int cursor;  // cursor before the call
  float value;
  int cursor_after;
};

// The expected values follow from a step of 10 s. The pressure series is read at the step end, N =
// 1 giving 10 s. The concentration series is read at 5 s in a two-level pass of step 1 and at 0 s
// in a three-level pass, unless the stepping is dynamic.
TEST(SeriesRule, TimeBasesCursorAndExtrapolation) {
  // Before the first point the first bracket's slope of 10 per second carries on, so -10 s gives
  // -100. With time factor 2 the points lie at 0, 20, 40 and 60 s, so 50 s is half way from 100 to
  // 400, which is 250. A start of 1 in units of 10 s moves the end of step 1 to 20 s and the
  // cursor to 2.
  const RuleCase cases[] = {
      {"on a point: the bracket whose upper end it is", false, 2, 1, 0, 0, 0, 1, 1, 1, 100.0f, 1},
      {"cursor crosses two points in one pass", false, 2, 3, 0, 0, 0, 1, 1, 1, 400.0f, 3},
      {"between points", false, 2, 2, 0, 0, 0, 1, 1, 1, 100.0f, 2},
      {"set-up call extrapolates before the first point", false, 2, -1, 0, 0, 0, 1, 1, 1, -100.0f, 1},
      {"start time in input units", false, 2, 1, 0, 0, 1.0f, 10, 1, 1, 100.0f, 2},
      {"time factor", false, 2, 5, 0, 0, 0, 1, 2.0f, 1, 250.0f, 3},
      {"dynamic stepping reads the elapsed seconds", false, 2, 7, 1, 25.0, 0, 1, 1, 1, 250.0f, 3},
      {"half step of a two-level pass", true, 2, 1, 0, 0, 0, 1, 1, 1, 50.0f, 1},
      {"half step of a three-level pass", true, 3, 1, 0, 0, 0, 1, 1, 1, 0.0f, 1},
      {"correction pass after a three-level pass of the same step", true, 2, 3, 0, 0, 0, 1, 1, 2, 250.0f, 3},
      {"dynamic stepping has no half-step offset", true, 2, 7, 1, 25.0, 0, 1, 1, 1, 250.0f, 3},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    forcing_model({"..."}, 2);
    // Every row sets the clock and the time units again, so no row depends on what an earlier one
    // left in these globals.
    N = c.n;
    IDTDYN = c.idtdyn;
    TIMESEC = c.timesec;
    TSTART = c.tstart;
    TUNIT = c.tunit;
    if (c.half_step) {
      temperature_table();
      CSERTFAC(1, 2) = c.tfac;
      CSERPTR(1, 2) = c.cursor;
      // Slot 0 starts non-zero, so the zeros expected below prove that the call itself clears it.
      CSERT(1, 0, 2) = CSERT(2, 0, 2) = 7.0f;
      CSERTUPD(c.istl);
      EXPECT_FLOAT_EQ(CSERT(1, 1, 2), c.value);
      EXPECT_FLOAT_EQ(CSERT(2, 1, 2), 2.0f * c.value);
      EXPECT_EQ(CSERPTR(1, 2), c.cursor_after);
      EXPECT_EQ(CSERT(1, 0, 2), 0.0f);
      EXPECT_EQ(CSERT(2, 0, 2), 0.0f);
    } else {
      pressure_table();
      PSERTFAC(1) = c.tfac;
      PSERPTR(1) = c.cursor;
      PSERT(0) = PSERT2(0) = PSEROFF(0) = 3.0f;
      CALPRSER(2);
      EXPECT_FLOAT_EQ(PSERT(1), c.value);
      EXPECT_FLOAT_EQ(PSERT2(1), -c.value);
      EXPECT_EQ(PSERPTR(1), c.cursor_after);
      EXPECT_EQ(PSERT(0), 0.0f);
      EXPECT_EQ(PSERT2(0), 0.0f);
      EXPECT_EQ(PSEROFF(0), 0.0f);
    }
  }
}

TEST(SeriesRule, ASeriesInUseThatRunsOutStopsTheRun) {
  forcing_model({"..."});
  pressure_table();
  N = 4;  // 40 s, past the last point at 30 s
  // FAIL is needed inside the try block: without it a run that carries on past the last point
  // would pass unnoticed.
  try {
    CALPRSER(2);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.reason.find("PSER.INP"), std::string::npos) << s.reason;
  }
}

// Unlike the pressure series above, this flow series may run out without a stop.
TEST(SeriesRule, ASeriesNoSourceUsesHoldsItsLastPoint) {
  forcing_model({"..."});
  NQSER = 1;
  size_series(testing::flow_heads(), 1, 2);
  testing::size_flow_values(1, 2);
  set_times(testing::flow_heads(), 1, {0.0f, 10.0f});
  QSERVAL(1, 1, 1) = 1.0f;
  QSERVAL(2, 1, 1) = 3.0f;
  // The step ends at 500 s, far past the last point at 10 s. Carrying on the slope of 0.2 per
  // second would give 101 instead of the held 3. The cursor stays at 1, the start of the last
  // bracket, so it never points past the table.
  N = 50;
  CALQSRC(2);
  EXPECT_FLOAT_EQ(QSERT(1, 1), 3.0f);
  EXPECT_EQ(QSERPTR(1), 1);
}

TEST(SeriesRule, ConcentrationListingAtTheFirstStep) {
  forcing_model({"..."}, 2);
  temperature_table();
  IQSRCOPT = 1;
  const testing::ScratchDir dir("cdiag");
  const int status = testing::run_with_logs(dir, [] { CSERTUPD(2); });
  ASSERT_EQ(status, 0);
  const auto lines = dir.lines("CDIAG.OUT");
  ASSERT_EQ(lines.size(), 13u);  // four constituents of three lines, temperature's series line
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " TRANSPORT VARIABLE ID =    1");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[4], " TRANSPORT VARIABLE ID =    2");
  EXPECT_EQ(lines[6], "    1    0.5000E+02  0.1000E+03");
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// Class 1 follows series 1 and has its derived area and porosity terms recomputed. Class 2 has
// series number 0 and must keep the values set by hand.
TEST(SeriesRule, VegetationSeriesDriveTheirClassesOnly) {
  testing::forcing_model({".."});
  NVEGSER = 1;
  NVEGCLS = 2;
  testing::size_series({&VSERNPT, &VSERTFAC, &VSERPTR, &VSERTIME}, 1, 2);
  testing::set_times({&VSERNPT, &VSERTFAC, &VSERPTR, &VSERTIME}, 1, {0.0f, 20.0f});
  for (RArr2* a : {&VSERVAL1, &VSERVAL2, &VSERVAL3}) a->allocate(2, 1);
  VSERVAL1(1, 1) = 100.0f, VSERVAL1(2, 1) = 300.0f;  // stems per m2
  VSERVAL2(1, 1) = 0.01f, VSERVAL2(2, 1) = 0.03f;    // stem diameter (m)
  VSERVAL3(1, 1) = 1.0f, VSERVAL3(2, 1) = 2.0f;      // height (m)
  for (RArr1* a : {&VEGSERT1, &VEGSERT2, &VEGSERT3}) a->allocate(Dim(0, 1));
  VEGNSER.allocate(2);
  for (RArr1* a : {&VEGDEN, &VEGDIA, &VEGHT, &VEGFAC1, &VEGFAC2, &VEGFAC3, &VEGFAC4, &VEGAREA, &VEGPORA,
                   &VEGPORB, &VEGPORC})
    a->allocate(2);
  VEGNSER(1) = 1;
  VEGFAC1(1) = 0.5f;
  VEGFAC2(1) = 0.25f;
  VEGNSER(2) = 0;
  VEGDEN(2) = 7.0f;
  VEGAREA(2) = 0.7f;
  N = 1;  // 10 s, half way
  CALVEGTS(2);
  EXPECT_FLOAT_EQ(VEGDEN(1), 200.0f);
  EXPECT_FLOAT_EQ(VEGDIA(1), 0.02f);
  EXPECT_FLOAT_EQ(VEGHT(1), 1.5f);
  // With 200 stems of 0.02 m the area is 4. The porosity terms take off factor times density times
  // diameter squared: 0.25 * 0.08 leaves 0.98 for the first two, and 0.5 * 0.08 leaves 0.96 for
  // the third.
  EXPECT_FLOAT_EQ(VEGAREA(1), 200.0f * 0.02f);
  EXPECT_FLOAT_EQ(VEGPORA(1), 1.0f - 0.25f * 200.0f * 0.02f * 0.02f);
  EXPECT_FLOAT_EQ(VEGPORB(1), VEGPORA(1));
  EXPECT_FLOAT_EQ(VEGPORC(1), 1.0f - 0.5f * 200.0f * 0.02f * 0.02f);
  EXPECT_EQ(VEGDEN(2), 7.0f);
  EXPECT_EQ(VEGAREA(2), 0.7f);
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// CSERTUPD also drives these two tables, at the same half-step time as the concentration series.
TEST(SeriesRule, BehaviourAndBankErosionTablesAtTheHalfStep) {
  testing::forcing_model({".."});
  TRANSW(4) = 1;
  TRANSW(6) = 1;
  ISBANKERO = 1;
  SFBNROW = 2;
  SFBPAR1 = 1.0f;
  SFBPTR = 1;
  SFBTAB.allocate(2, 8);
  SFBSERT.allocate(7);
  // Column 1 holds the time and columns 2 to 8 the seven values. Row 1 is not written here, and
  // the halves expected at the end need it to be zero, as they do the first row of BESERVAL1 and
  // BESERVAL2.
  SFBTAB(2, 1) = 10.0f;  // times 0 and 10 s
  for (int c = 1; c <= 7; ++c) SFBTAB(2, c + 1) = static_cast<float>(c);
  NBESER = 1;
  testing::size_series({&BESNPT, &BESTFAC, &BESPTR, &BESTIME}, 1, 2);
  testing::set_times({&BESNPT, &BESTFAC, &BESPTR, &BESTIME}, 1, {0.0f, 10.0f});
  BESERVAL1.allocate(2, 1);
  BESERVAL2.allocate(2, 1);
  BESERVAL1(2, 1) = 4.0f;
  BESERVAL2(2, 1) = -2.0f;
  BESERT.allocate(Dim(0, 1));
  BESERT2.allocate(Dim(0, 1));
  N = 1;  // 5 s in a two-level pass
  CSERTUPD(2);
  for (int c = 1; c <= 7; ++c) EXPECT_FLOAT_EQ(SFBSERT(c), 0.5f * static_cast<float>(c)) << c;
  EXPECT_FLOAT_EQ(BESERT(1), 2.0f);
  EXPECT_FLOAT_EQ(BESERT2(1), -1.0f);
}

}  // namespace
}  // namespace tamo
