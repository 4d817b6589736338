// Checks of the reader after the last card: the surface solve a run
// reaches takes only its own solver options, and a withdrawal-return jet
// that puts momentum on a face needs a positive opening width.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "input/inread.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// The stop reason of the closing checks of a plain sigma run that set
// changes, "" when they pass; the run's log in dir.
std::string closing_stop(const ScratchDir& dir, const std::function<void()>& set) {
  // Stays empty when finish_control_cards returns normally, so "" is the passing result the tables
  // below compare against. The status of run_with_logs is not used.
  std::string reason;
  testing::run_with_logs(dir, [&] {
    // The switches are globals that outlive a test, so they get their plain values before set()
    // runs, and set() then overrides what a row needs. I2TLMODE and ISOLVER are not given a value
    // here: each caller's set() must assign both, or the check would see what an earlier row left.
    IRESTRAN = I1DCHAN = IGVC = IMDCHAN = IWETDRY = 0;
    KC = 1;
    INEGDCHK = 0;
    IDISP = ILRPD = 0;
    IDTDYN = 0;
    NQWR = 0;
    set();
    try {
      // The stop is caught inside the callback, so its text can be kept and the two resets below
      // still run after a refused row.
      finish_control_cards();
    } catch (const RunStop& s) {
      reason = s.reason;
    }
    // set() may have raised the pair count or turned wetting on. Other switches a caller changes,
    // such as IGVC or DTDYNFAC, are the caller's to put back.
    NQWR = 0;
    IWETDRY = 0;
  });
  return reason;
}

TEST(ClosingChecks, EachSigmaSolveTakesItsOwnSolverOptions) {
  // The same solver number can pass on one time scheme and stop on the other: 9999 is refused with
  // I2TLMODE 0 and accepted with 1.
  const struct {
    int i2tlmode, isolver;
    const char* stop;  // "" passes
  } rows[] = {
      {0, 9, ""},
      {0, 99, ""},
      {0, 9999, " ISOLVER (ITEM 4 OF CARD 3) IS 9999: THE THREE-TIME-LEVEL SIGMA SOLVE TAKES 9 OR 99"},
      {0, 1, " ISOLVER (ITEM 4 OF CARD 3) IS 1: THE THREE-TIME-LEVEL SIGMA SOLVE TAKES 9 OR 99"},
      {1, 9999, ""},
      {1, 14, " ISOLVER (ITEM 4 OF CARD 3) IS 14: THE TWO-TIME-LEVEL SIGMA SOLVE TAKES 9, 99 OR 9999"},
  };
  for (const auto& r : rows) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      I2TLMODE = r.i2tlmode;
      ISOLVER = r.isolver;
    });
    EXPECT_EQ(reason, r.stop) << r.i2tlmode << " " << r.isolver;
    // A first character other than the terminating null means a stop is expected, and its text
    // must then also be in the log, not just in the exception.
    if (*r.stop) { EXPECT_NE(dir.read("TAMOLOG.OUT").find(r.stop), std::string::npos); }
  }
  // Wetting and drying or sub-grid channel links on three levels take 9
  // alone.
  const char* wet_dry = ": THE THREE-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9";
  const struct {
    int iwetdry, imdchan, isolver;
    bool stops;
  } wet_rows[] = {{1, 0, 9, false}, {1, 0, 1, true}, {0, 1, 99, true}, {-1, 1, 99, true}};
  // The last row shows that a negative IWETDRY does not cancel a channel link: with IMDCHAN 1 the
  // combined solve is still the one checked, so 99 is refused.
  for (const auto& r : wet_rows) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      I2TLMODE = 0;
      IWETDRY = r.iwetdry;
      IMDCHAN = r.imdchan;
      ISOLVER = r.isolver;
    });
    EXPECT_EQ(reason, r.stops ? " ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(r.isolver) + wet_dry : "")
        << r.iwetdry << " " << r.imdchan << " " << r.isolver;
  }
}

// The channel network steps by DT and solves whatever ISOLVER holds.
TEST(ClosingChecks, ChannelNetworkRefusesDynamicStepsAndTakesAnySolver) {
  const char* stop = " DTDYNFAC (ITEM 9 OF CARD 8) IS  5.0000E-01: THE CHANNEL NETWORK (IMOMOPT = 10) STEPS BY DT";
  // ISOLVER 14 with I2TLMODE 1 is refused on the plain sigma run above, so the pass at idtdyn 0
  // shows that I1DCHAN skips the solver check. Just the dynamic step then separates the two
  // rounds.
  for (int idtdyn : {0, 1}) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      I1DCHAN = 1;
      I2TLMODE = 1;
      ISOLVER = 14;
      IDTDYN = idtdyn;
      DTDYNFAC = 0.5f;
    });
    // closing_stop does not touch DTDYNFAC, and these switches would otherwise stay set for code
    // that runs after this test.
    I1DCHAN = IDTDYN = 0;
    DTDYNFAC = 0.0f;
    EXPECT_EQ(reason, idtdyn ? stop : "") << idtdyn;
    if (idtdyn) { EXPECT_NE(dir.read("TAMOLOG.OUT").find(stop), std::string::npos); }
  }
}

// The two-level generalized-vertical driver: its plain solve takes 9 and 99,
// its wet/dry solve 9; a negative IWETDRY selects no solve, and the
// half-implicit momentum form has no member on stretched layers.
TEST(ClosingChecks, TheTwoLevelGeneralizedVerticalRunTakesItsOwnOptions) {
  // In the last two rows the solver is 9, which is accepted elsewhere in the table, so their stops
  // can come just from the wet/dry switch or the time scheme.
  const struct {
    int i2tlmode, iwetdry, isolver;
    const char* stop;  // "" passes
  } rows[] = {
      {1, 0, 9, ""},
      {1, 0, 99, ""},
      {1, 0, 14, " ISOLVER (ITEM 4 OF CARD 3) IS 14: THE TWO-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
      {1, 0, 9999,
       " ISOLVER (ITEM 4 OF CARD 3) IS 9999: THE TWO-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
      {1, 1, 9, ""},
      {1, 1, 99, " ISOLVER (ITEM 4 OF CARD 3) IS 99: THE TWO-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {1, -1, 9,
       " NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = -1 (CARD 5 ITEM 5, -1 WHEN IWDALT = 1 AT ITEM 7), IMDCHAN = 0 "
       "(CARD 14 ITEM 5)"},
      {2, 0, 9, " I2TLMODE = 2 (CARD 1 ITEM 4): THE IMPLICIT MOMENTUM FORM HAS NO GENERALIZED-VERTICAL MEMBER"},
  };
  for (const auto& r : rows) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      // IGVC has to be set in here, because closing_stop clears it just before calling set().
      IGVC = 1;
      I2TLMODE = r.i2tlmode;
      IWETDRY = r.iwetdry;
      ISOLVER = r.isolver;
    });
    IGVC = 0;
    EXPECT_EQ(reason, r.stop) << r.i2tlmode << " " << r.iwetdry << " " << r.isolver;
    if (*r.stop) { EXPECT_NE(dir.read("TAMOLOG.OUT").find(r.stop), std::string::npos); }
  }
}

// The three-level run on generalized vertical layers: its plain solve takes
// 9 or 99 (14, whose depth-mean Coriolis form is not built, is refused as
// well), its wet/dry and channel-link solve 9 alone, and a wet/dry and
// channel-link pair that selects no solve stops.
TEST(ClosingChecks, TheGeneralizedThreeLevelRunNeedsItsSolverAndASurfaceSolve) {
  const std::string none =
      " NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = %W (CARD 5 ITEM 5, -1 WHEN IWDALT = 1 AT ITEM 7), "
      "IMDCHAN = %M (CARD 14 ITEM 5)";
  // Fills the two placeholders: none_for(0, -2) gives "IWETDRY = 0" and "IMDCHAN = -2". Each one
  // is searched for afresh, so a longer number in the first place does not shift the second. Both
  // markers must remain in the template, since replace throws when find returns npos.
  const auto none_for = [&](int w, int m) {
    std::string s = none;
    s.replace(s.find("%W"), 2, std::to_string(w));
    s.replace(s.find("%M"), 2, std::to_string(m));
    return s;
  };
  // With both switches at 0 the plain solve is checked. Once either is nonzero, at least one must
  // be positive: (1, -1) and (-1, 1) pass, while (0, -2) and (-1, -1) select nothing.
  const struct {
    int i2tlmode, isolver, iwetdry, imdchan;
    // A std::string, unlike the tables above, because some texts are built at run time by
    // none_for.
    std::string stop;  // "" passes
  } rows[] = {
      {0, 9, 0, 0, ""},
      {0, 99, 0, 0, ""},
      {0, 14, 0, 0,
       " ISOLVER (ITEM 4 OF CARD 3) IS 14: THE THREE-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
      {0, 9999, 0, 0,
       " ISOLVER (ITEM 4 OF CARD 3) IS 9999: THE THREE-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
      {0, 9, -1, 0, none_for(-1, 0)},
      {0, 9, 0, -2, none_for(0, -2)},
      {0, 9, -1, -1, none_for(-1, -1)},
      {0, 9, 1, -1, ""},
      {0, 9, -1, 1, ""},
      {0, 99, 1, 0, " ISOLVER (ITEM 4 OF CARD 3) IS 99: THE THREE-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {0, 99, 0, 1, " ISOLVER (ITEM 4 OF CARD 3) IS 99: THE THREE-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
  };
  for (const auto& r : rows) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      IGVC = 1;
      I2TLMODE = r.i2tlmode;
      ISOLVER = r.isolver;
      IWETDRY = r.iwetdry;
      IMDCHAN = r.imdchan;
    });
    IGVC = IMDCHAN = 0;
    EXPECT_EQ(reason, r.stop) << r.i2tlmode << " " << r.isolver << " " << r.iwetdry << " " << r.imdchan;
    if (!r.stop.empty()) { EXPECT_NE(dir.read("TAMOLOG.OUT").find(r.stop), std::string::npos); }
  }
}

TEST(ClosingChecks, BehavingTracerIsRefusedOnGeneralizedLayers) {
  const char* stop =
      " TRANSW(4) (CARD 6) IS 1 WITH IGVC = 1 (ITEM 3 OF CARD 1): THE BEHAVING TRACER HAS NO "
      "GENERALIZED-VERTICAL-LAYER FORM";
  // All four combinations run, so neither the tracer nor the generalized layers alone may cause
  // the stop.
  for (int igvc : {0, 1})
    for (int transw : {0, 1}) {
      ScratchDir dir("closing");
      const std::string reason = closing_stop(dir, [&] {
        I2TLMODE = 1;
        ISOLVER = 9;
        TRANSW(4) = transw;
        IGVC = igvc;
      });
      TRANSW(4) = 0;
      IGVC = 0;
      const bool stops = igvc == 1 && transw == 1;
      EXPECT_EQ(reason, stops ? stop : "") << igvc << " " << transw;
      if (stops) { EXPECT_NE(dir.read("TAMO.OUT").find(stop), std::string::npos); }
    }
}

TEST(ClosingChecks, AJetOnAFaceNeedsAPositiveWidth) {
  // The width counts just when its own side has a face code. Codes 0 and 5 pass with widths of 0
  // and -1, while 2 and 4 stop on 0 and -3. The NAN row guards the form of the comparison: NaN <=
  // 0 is false, so a check written that way would let it through.
  const struct {
    int code_up, code_down;
    float width_up, width_down;
    bool stops;
  } rows[] = {{1, 3, 2.0f, 5.0f, false}, {0, 0, 0.0f, 0.0f, false}, {5, 0, -1.0f, 0.0f, false},
              {2, 0, 0.0f, 1.0f, true},  {0, 4, 1.0f, -3.0f, true}, {1, 1, NAN, 1.0f, true}};
  for (const auto& r : rows) {
    ScratchDir dir("closing");
    const std::string reason = closing_stop(dir, [&] {
      I2TLMODE = 0;
      ISOLVER = 9;
      NQWR = 2;
      for (IArr1* a : {&IWRMOMU, &IWRMOMD}) a->allocate(2);
      for (RArr1* a : {&WRMOMFU, &WRMOMFD}) a->allocate(2);
      // Pair 1 is valid on both sides, so a stop has to name pair 2, which proves that the check
      // goes past the first record.
      IWRMOMU(1) = IWRMOMD(1) = 1;
      WRMOMFU(1) = WRMOMFD(1) = 1.0f;
      IWRMOMU(2) = r.code_up;
      IWRMOMD(2) = r.code_down;
      WRMOMFU(2) = r.width_up;
      WRMOMFD(2) = r.width_down;
    });
    if (!r.stops) {
      EXPECT_EQ(reason, "");
      continue;
    }
    // rfind with position 0 can match just at the start, which makes this a prefix test. The
    // printed width between the prefix and the ending is left unchecked, so NAN needs no fixed
    // spelling.
    EXPECT_EQ(reason.rfind(" WITHDRAWAL-RETURN PAIR 2 OF CARD 33 HAS THE JET WIDTH ", 0), 0u) << reason;
    EXPECT_NE(reason.find(" (ITEM 11 OR 12): IT MUST BE POSITIVE"), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace tamo
