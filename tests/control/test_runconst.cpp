// Derived run constants and output bookkeeping after the input: the step
// counts and time step, the constants, the output triggers and flags, the
// tidal-analysis tables and the open-boundary layer weights, with the
// controls set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/setup.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {
namespace {

// A run of 10 reference periods of 100 steps with every output off.
void base_controls() {
  // The controls are globals that outlive a test, so each case calls this first and then changes
  // only what it is about. It gives NSTEPS 1000 and DT 447.12.
  NREFPER = 10;
  NSTEPREF = 100;
  NDTMULT = 1;
  TREFPER = 44712.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  NPRAMPB = NPRAMPE = NPRESPRT = NPALTRMP = NPBUOYR = 0;
  KC = 2;
  CTE2 = 16.6f;
  AVBKG = 1.0E-4f;
  ABDAMP = 0.0f;
  BSC = 1.0f;
  CORCON = 1.0E-4f;
  // With the switches at 0, the zero counts per period are harmless; a test that switches an
  // output on also sets its count.
  for (int k = 1; k <= 8; ++k) ICONHOUT(k) = NCONHWPP(k) = 0;
  for (int k = 1; k <= 7; ++k) {
    ICNVOUT(k) = NCNVWPP(k) = IRCONH(k) = IRCNVOUT(k) = 0;
    ICONH1ST(k) = ICNV1ST(k) = IRCONH1ST(k) = IRCNV1ST(k) = 0;
  }
  IBEDOUT = IBEDBIN = NBEDWPP = ISURFOUT = NSURFWPP = IVECHOUT = NVECHWPP = 0;
  IVCNVOUT = NVCNVWPP = NCNVSEC = NVCNVSEC = 0;
  IRSURFOUT = IRVECHOUT = IRVCNVOUT = 0;
  I3DOUT = IR3DOUT = N3DWPP = 0;
  N3DLEV = 1;
  ILRPD = NLRPDREL = ILSHA = NPLSHA = ISURFAMP = 0;
  IVSFP = NVSFPT = 0;
  IRESTROUT = IWASP = IBALSW = 0;
}

TEST(RunConstants, StepCountAndTimeStepCoverTheReferencePeriods) {
  base_controls();
  NREFPER = 10;
  NSTEPREF = 1000;
  NDTMULT = 4;
  NPRESPRT = 3;
  NPRAMPB = 1;
  NPRAMPE = 2;
  NPBUOYR = 5;
  derive_run_constants();
  // NREFPER x NSTEPREF / NDTMULT = 10 x 1000 / 4 = 2500 steps, each of 4 x 44712 / 1000 = 178.848.
  // The product of the two must still span the ten periods.
  EXPECT_EQ(NSTEPS, 2500);
  EXPECT_NEAR(DT, 178.848f, 1.0E-4f);
  EXPECT_NEAR(static_cast<double>(NSTEPS) * DT, 10.0 * 44712.0, 0.1);
  EXPECT_FLOAT_EQ(DTI, 1.0f / DT);
  EXPECT_FLOAT_EQ(DT2, 2.0f * DT);
  EXPECT_FLOAT_EQ(DTMIN, DT);
  // The ramp limits count NSTEPREF steps and are not divided by NDTMULT: 1 x 1000 and 2 x 1000.
  // NBUOYRMP below is formed likewise, 5 x 1000.
  EXPECT_EQ(NRAMPBEG, 1000);
  EXPECT_EQ(NRAMPEND, 2000);
  // This one is in steps of DT, so NDTMULT divides it: 3 x 1000 / 4 = 750. N2PERIOD follows the
  // same rule, 2 x 1000 / 4 = 500.
  EXPECT_EQ(NRESPRTP, 750);
  EXPECT_EQ(NBUOYRMP, 5000);
  EXPECT_EQ(N2PERIOD, 500);
  EXPECT_EQ(NDISPBEG, 2500 - 1000 + 2);
  EXPECT_EQ(NRESPRTC + NCORCNT, 2);
}

TEST(RunConstants, PhysicalClosureAndLayerConstants) {
  base_controls();
  BSC = 0.5f;
  AVBKG = 1.0E-3f;
  ABDAMP = 0.25f;
  KC = 4;
  derive_run_constants();
  EXPECT_FLOAT_EQ(GI, 0.10193679f);
  EXPECT_FLOAT_EQ(GI2, 0.05096840f);
  EXPECT_FLOAT_EQ(GBUOY, 9.81f * 0.5f);
  EXPECT_FLOAT_EQ(CORCON2, 1.0E-4f);
  // The power is the number 0.667, not two thirds.
  EXPECT_NEAR(CTE2P667, 6.5135f, 5.0E-4f);
  // With the exponent 2/3 the power is about 6.507, some 0.006 lower, so this fails if the
  // exponent is ever "corrected".
  EXPECT_GT(std::fabs(CTE2P667 - std::pow(16.6f, 2.0f / 3.0f)), 3.0E-3f);
  EXPECT_NEAR(CTE2P333, std::pow(16.6f, 0.333f), 1.0E-5f);
  EXPECT_EQ(KS, 3);
  EXPECT_FLOAT_EQ(DZ, 0.25f);
  EXPECT_FLOAT_EQ(DZSQ, 0.0625f);
  EXPECT_FLOAT_EQ(AVBKGK, 2.0f * 0.75f * 1.0E-3f * 4.0f);
  EXPECT_EQ(NLETTER, 49);
  EXPECT_EQ(ITRMIN, 1000);
  EXPECT_FLOAT_EQ(RSQMAX, 1.0E-9f);
  // Six counters checked through their sum, which is 6 when each starts at 1.
  EXPECT_EQ(NBALCNT + NBALEVC + NBALODC + NBUDCNT + NSAMCNT + NMMTCNT, 6);
}

TEST(RunConstants, LayerWeightsBlendBottomAndTop) {
  base_controls();
  KC = 1;
  derive_run_constants();
  // KS is KC - 1 for several layers but stays at 1 for a single one, where KC - 1 would give 0.
  EXPECT_EQ(KS, 1);
  EXPECT_FLOAT_EQ(DZI, 1.0f);
  EXPECT_FLOAT_EQ(DZ, 1.0f);
  // A linear weight (KC - k) / (KC - 1) has no value for one layer, so bottom and top share it
  // equally.
  EXPECT_FLOAT_EQ(WTLBOT(1), 0.5f);
  EXPECT_FLOAT_EQ(WTLTOP(1), 0.5f);

  KC = 3;
  derive_run_constants();
  // From the bottom layer up, (3 - k) / 2 gives 1, 0.5 and 0; the top weight is the complement, so
  // the two sum to 1 in each layer.
  const float bot[] = {1.0f, 0.5f, 0.0f};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(WTLBOT(k), bot[k - 1]);
    EXPECT_FLOAT_EQ(WTLTOP(k), 1.0f - bot[k - 1]);
  }
}

TEST(RunConstants, TimingAccumulatorsAreCleared) {
  base_controls();
  ITIMING = 2;
  // Nonzero values beforehand, so that the zeros checked below can only come from the call.
  THDMT = 5.0f;
  WTCONG = 3.0f;
  TCGRS = 1.0f;
  derive_run_constants();
  EXPECT_EQ(ITIMING, 0);
  EXPECT_EQ(THDMT + WTCONG + TCGRS, 0.0f);
}

TEST(RunConstants, OutputFamiliesWriteFromTheStartOrInTheLastPeriod) {
  // NSTEPREF 100, NDTMULT 1, NSTEPS 1000, four writes per period.
  struct Case {
    int opt;
    int nxt, first;  // -7: left as they were
  };
  // Four writes in 100 steps are 25 steps apart. Option 1 first writes at step 25; option 2 waits
  // for the last period, which follows step 900, and writes at 925. Option 0 zeroes both values,
  // while option 3 touches neither.
  const Case cases[] = {{1, 25, 1}, {2, 925, 1}, {0, 0, 0}, {3, -7, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opt);
    base_controls();
    ICONHOUT(3) = ICNVOUT(5) = IBEDOUT = ISURFOUT = IVECHOUT = IVCNVOUT = c.opt;
    NCONHWPP(3) = NCNVWPP(5) = NBEDWPP = NSURFWPP = NVECHWPP = NVCNVWPP = 4;
    // Entry i of both pointer tables must belong to the same output family, since the loops below
    // pair them by index and report only i.
    int* nxt[] = {&NCONHNXT(3), &NCNVNXT(5), &NBEDNXT, &NSURFNXT, &NVECHNXT, &NVCNVNXT};
    int* first[] = {&ICONH1ST(3), &ICNV1ST(5), &IBED1ST, &ISURF1ST, &IVECH1ST, &IVCNV1ST};
    for (int i = 0; i < 6; ++i) *nxt[i] = *first[i] = -7;
    derive_run_constants();
    ASSERT_EQ(NSTEPS, 1000);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(*nxt[i], c.nxt) << i;
      EXPECT_EQ(*first[i], c.first) << i;
    }
  }
}

TEST(RunConstants, StartStepsAndFlagsOfTheOtherWriters) {
  base_controls();
  NSTEPREF = 120;  // NSTEPS 1200
  ICONHOUT(8) = 1;
  NCONHWPP(8) = 12;
  I3DOUT = 1;
  N3DWPP = 4;
  ILSHA = 1;
  NPLSHA = 2;
  ILRPD = 3;
  NLRPDREL = 4;
  IRCONH(2) = 1;
  IRCNVOUT(7) = 2;
  IRSURFOUT = IRVECHOUT = IRVCNVOUT = 1;
  IRESTROUT = 1;
  IWASP = 4;
  IBALSW = 1;
  ITAUB1ST = 5;
  derive_run_constants();
  EXPECT_EQ(NCONHNXT(8), 10);
  // Four writes 30 steps apart that end on the last step: 1110, 1140, 1170 and 1200.
  EXPECT_EQ(N3DBEG, 1200 - (120 - 30));
  EXPECT_EQ(NLSHANXT, 1200 - 240);
  EXPECT_EQ(NLSHACNT, 0);
  // The releases fall at steps 990, 1020, 1050 and 1080, so even the last one has a full reference
  // period of 120 steps left before the run ends.
  EXPECT_EQ(NLRPDBEG(1), 1200 - 120 - (120 - 30));
  EXPECT_EQ(NLRPDBEG(4), NLRPDBEG(1) + 3 * 30);
  EXPECT_EQ(ILRPD1ST, 1);
  EXPECT_EQ(IRCONH1ST(2) + IRCNV1ST(7) + IRSURF1ST + IRVEC1ST + IRVCNV1ST, 5);
  EXPECT_EQ(IRCONH1ST(1), 0);
  EXPECT_EQ(IDRIF1ST + IDRIF2ST + ILSHA1ST, 3);
  EXPECT_EQ(IRESTR1ST, 1);
  EXPECT_EQ(ILINK1ST, 1);
  EXPECT_EQ(IBAL1ST + IBALOD1ST + IBALEV1ST + IBUD1ST, 4);
  EXPECT_EQ(ITAUB1ST, 0);

  // The call above left ILINK1ST and ILRPD1ST at 1 and base_controls does not reset them, so the
  // zeros below show that the derivation clears them itself.
  base_controls();
  IWASP = 0;
  ILRPD = 0;
  derive_run_constants();
  EXPECT_EQ(ILINK1ST, 0);
  EXPECT_EQ(ILRPD1ST, 0);
  EXPECT_EQ(NLRPDBEG(1), NSTEPS + 2);  // a step never reached
}

TEST(RunConstants, SectionNamesAreCopiedForTheSectionWriters) {
  base_controls();
  ICNVOUT(4) = 2;
  NCNVWPP(4) = 2;
  NCNVSEC = 2;
  CNVSECNM = {"ALONG THE CHANNEL   ", "ACROSS THE MOUTH    "};
  for (auto& t : CNVSECNMW) t.clear();
  IVCNVOUT = 0;
  // A section and its name are present although the option is 0: the switch, not the count,
  // decides whether names are copied.
  NVCNVSEC = 1;
  VCNVSECNM = {"VELOCITY SECTION    "};
  for (auto& t : VCNVSECNMW) t.clear();
  derive_run_constants();
  for (const auto& t : CNVSECNMW) EXPECT_EQ(t, CNVSECNM);
  for (const auto& t : VCNVSECNMW) EXPECT_TRUE(t.empty());  // option 0: nothing copied
}

TEST(RunConstants, TidalTablesSpanTwoReferencePeriods) {
  base_controls();
  ISURFAMP = 0;
  // A small table with a marker value, to show that the tables are neither resized nor filled
  // while ISURFAMP is 0.
  HACOS1.allocate(Dim(4));
  HACOS1 = 7.0f;
  derive_run_constants();
  EXPECT_FLOAT_EQ(HACOS1(1), 7.0f);  // left as it was

  for (int nstepref : {32, 100}) {
    SCOPED_TRACE(nstepref);
    base_controls();
    NSTEPREF = nstepref;
    ISURFAMP = 1;
    derive_run_constants();
    ASSERT_GE(HACOS1.size(), static_cast<std::size_t>(2 * nstepref));
    // The second half repeats the first, so an index running on into a second period finds the
    // same phase without being wrapped.
    for (int m = 1; m <= nstepref; ++m) {
      EXPECT_FLOAT_EQ(HACOS1(m + nstepref), HACOS1(m));
      EXPECT_FLOAT_EQ(HASIN2(m + nstepref), HASIN2(m));
    }
    // Over a whole period the doubled squares of each harmonic sum to NSTEPREF.
    EXPECT_NEAR(S1C, static_cast<float>(nstepref), 1.0E-3f * nstepref);
    EXPECT_NEAR(S2S, static_cast<float>(nstepref), 1.0E-3f * nstepref);
    EXPECT_NEAR(HAI11, 1.0f / S1C, 1.0E-6f);
    EXPECT_NEAR(HBI22, 1.0f / S2C, 1.0E-6f);
    EXPECT_EQ(HAI12 + HBI12, 0.0f);
    // The phase of step M: (NREFPER - 2) whole periods plus the start time
    // in steps before it.
    const float t0 = TUNIT * TSTART / DT;
    // For NSTEPREF 32 and a zero start time the angle is 257 / 32 turns, eight whole turns and
    // 1/32. The 8 is NREFPER - 2.
    EXPECT_NEAR(HACOS1(1), std::cos(6.2831855f * (1.0f + 8.0f * nstepref + t0) / nstepref), 1.0E-4f);
  }
}

TEST(RunConstants, ZeroDivisorsOfTheClockAndOfSwitchedOnOutputsStop) {
  struct Case {
    const char* name;
    void (*set)();
    const char* card;
  };
  const Case cases[] = {
      {"NDTMULT 0", [] { NDTMULT = 0; }, "CARD     7"},
      {"NSTEPREF 0", [] { NSTEPREF = 0; }, "CARD     7"},
      {"surface contours on, no writes", [] { ISURFOUT = 1; }, "CARD    72"},
      {"particles on, no releases", [] { ILRPD = 3; }, "CARD    67"},
      {"3-D output on, no writes", [] { I3DOUT = 1; }, "CARD    80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's setting, so that the stop can come only from the one applied
    // next.
    base_controls();
    c.set();
    try {
      derive_run_constants();
      // Reached only if the call returns; without it a missing stop would pass unnoticed.
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_NE(s.reason.find(c.card), std::string::npos) << s.reason;
    }
  }
  base_controls();
  ISURFOUT = 0;  // off: a zero count is never used
  EXPECT_NO_THROW(derive_run_constants());
}

}  // namespace
}  // namespace tamo
