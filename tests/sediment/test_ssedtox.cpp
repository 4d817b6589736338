// The sediment and toxic step on small prepared beds, its process routines
// replaced by recording doubles: the step length, the order and conditions
// of the calls, the bed state it rebuilds (fractions, erodibility, grain
// statistics, the stresses of each option), the top-layer update with the
// active-layer exchange, the move of bed and depth against the analytic
// answers and its fatal path, the diagnostics files, and the toxic
// kinetics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "sediment/bed_fixture.hpp"
#include "sediment/sediment_formulas.hpp"
#include "sediment/sedtox_members.hpp"
#include "sediment/sediment.hpp"
#include "state/constants.hpp"
#include "state/forcing.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/sedtox.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "state/sediment_v2.hpp"
#include "state/external.hpp"
#include "state/drivers.hpp"
#include "platform/fformat.hpp"
#include "support/crash_dump.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Shared by every double in this file: record appends to it and the tests compare its contents and
// order. The StepFixture constructor clears it, so a test that runs several steps within one
// fixture sees their calls joined unless it clears the list itself.
std::vector<std::string> g_calls;
// A plain function pointer, so a lambda stored here cannot capture. A test that needs a varying
// value passes it through a static or a global. Null means the bed is left as the fixture prepared
// it.
void (*g_bed_change)() = nullptr;  // what the cohesive double does to the bed

void record(const char* name) { g_calls.emplace_back(name); }

// Every member a double that only records its call; the cohesive double
// also applies g_bed_change, the layer double writes one line into the
// diagnostics stream it is handed.
void install_doubles() {
  // The reference leads to the shared table that the step calls through, so these assignments
  // outlast the function. Each caller must undo them with reset_sedtox_members, which StepFixture
  // does in its destructor.
  SedToxMembers& m = sedtox_members();
  m.CALSED = [] {
    record("CALSED");
    if (g_bed_change) g_bed_change();
  };
  m.CALSEDGVC = [] { record("CALSEDGVC"); };
  m.CALSEDV2 = [] {
    record("CALSEDV2");
    if (g_bed_change) g_bed_change();
  };
  m.CALSEDV2GVC = [] { record("CALSEDV2GVC"); };
  // The mode is folded into the recorded name, here and for RSTWRITE, so that a test can tell the
  // call made on the fatal path from one with another mode by comparing strings alone.
  m.BEDBINOUT = [](int mode) { record(mode == 0 ? "BEDBINOUT(0)" : "BEDBINOUT"); };
  m.SURFCON = [] { record("SURFCON"); };
  m.CALSND = [] { record("CALSND"); };
  m.CALSNDGVC = [] { record("CALSNDGVC"); };
  m.BANKEROS = [](float) { record("BANKEROS"); };
  m.BANKEROSGVC = [](float) { record("BANKEROSGVC"); };
  m.TOXFLX = [](ToxGrid) { record("TOXFLX"); };
  // The stream is null when diagnostics are off, hence the test before the write. The line carries
  // N, so the diagnostics test can see which step wrote it and whether the file was started anew
  // or extended.
  m.BEDLAYER = [](io::Unit* u) {
    record("BEDLAYER");
    if (u) u->write_line("LAYER LINE N = " + std::to_string(N));
  };
  m.BEDCONS = [](const ConsolidationStep&) { record("BEDCONS"); };
  m.BEDCONS9 = [](const ConsolidationStep&) { record("BEDCONS9"); };
  m.CALTOXB = [] { record("CALTOXB"); };
  m.TOXKIN = [] { record("TOXKIN"); };
  m.FOODCHAIN = [](int) { record("FOODCHAIN"); };
  m.RSTWRITE = [](int mode) { record(mode == 1 ? "RSTWRITE(1)" : "RSTWRITE"); };
}

// Two water cells 1 m deep, two water layers, one cohesive class, one sand
// class of 0.2 mm and one toxic; a bed of kb layers with the top layer 2,
// each 0.01 m thick at void ratio 1; still water, one 10 s step.
struct StepFixture {
  // With the defaults the bed has three layers and KBT is 2, so layer 3 is an empty slot above the
  // top layer. Tests use it to check what the step leaves in a layer that holds nothing.
  explicit StepFixture(int kb = 3, int nsed = 1, int nsnd = 1, int ntox = 1,
                       const std::vector<std::string>& map = {".."}, int kc = 2) {
    // Comes first because everything below loops to LC, KB, KC, NSED, NSND and NTOX and writes
    // into the arrays prepared for that size. Settings that a test wants to differ must be made
    // after the constructor has run.
    testing::bed_fixture(nsed, nsnd, ntox, kb, 0, map, kc);
    TOXRATE.allocate(std::max(ntox, 1), 4);
    TOXMW.allocate(std::max(ntox, 1));
    TOXRATE.fill(0.0f);
    ZBRSED.allocate(LC);
    ZBRSED.fill(0.002f);
    for (int n = 1; n <= NSED; ++n) ISURFERO(n) = 0, IMASSERO(n) = 0, TCSURF0(n) = 0.2f, ESURF0(n) = 0.001f;
    // Sand classes follow the cohesive ones in SEDDIAM, so sand class nx sits at NSED + nx: with
    // one cohesive class, the first sand diameter is SEDDIAM(2).
    for (int nx = 1; nx <= NSND; ++nx) SEDDIAM(NSED + nx) = 2.0e-4f;
    // ICALTOXB already equals NCALTOXB, so the bed toxic step is due on the first call and CALTOXB
    // appears in the expected call lists. N = 1 also makes it a first step, which writes the two
    // weight lines to the run log.
    DT = 10.0f, DTDYN = 10.0f, IDTDYN = 0, N = 1, NSEDPER = 1, NCALTOXB = 1, ICALTOXB = 1, DTTOXSUM = 10.0f;
    DTSEDSUM = 10.0f;
    CTE2P667 = 1.0f, IWAVEOPT = 0, IGVC = 0, ISEDSTRB = 0, ISEDOPT2 = 0, ISEDOPT3 = 0;
    ISBANKERO = 0, IPWFLOW = 0, IGWOPT = 0, ICONSOL = 0, IBEDLAYM = 1, IACTEXCH = 0, IFOODCH = 0;
    IDRYOPT = 0, ITOXALL = 0, NBEPAIR = 0;
    // Chosen so that their geometric mean is a whole number: the square root of 4 times 9 is 6,
    // which the step length test compares exactly with SEDMIXGM.
    SEDCOEF7 = 4.0f, SEDCOEF8 = 9.0f;
    for (RArr2* a : {&QQ, &U, &V, &SAL, &TEM, &DYE, &SFL}) a->fill(0.0f);
    for (RArr1* a : {&UHDYE, &VHDXE, &QGWL, &BSTRCOH, &BSTRSND, &DRYLOSSV}) a->fill(0.0f);
    for (int L = 1; L <= LC; ++L) {
      HP(L) = 1.0f, RHP(L) = 1.0f, P(L) = G * 0.0f, BELV(L) = -1.0f;
      PBMASK(L) = 1.0f, WETMASK(L) = true, ZROUGH(L) = 0.001f;
      CELLAREA(L) = DXCELL(L) * DYCELL(L), RCELLAREA(L) = 1.0f / CELLAREA(L);
      UCWGTE(L) = UCWGTW(L) = VCWGTN(L) = VCWGTS(L) = 1.0f;
      KBT(L) = 2;
      for (int K = 1; K <= KB; ++K) {
        const bool on = K <= 2;
        // The current and previous time levels start equal, so a difference between HBED and HBED1
        // after a step comes from that step.
        HBED(L, K) = HBED1(L, K) = on ? 0.01f : 0.0f;
        VRDBED(L, K) = VRDBED1(L, K) = on ? 1.0f : 0.0f;
        BDENBED(L, K) = on ? 1800.0f : 0.0f;
        // Cohesive and sand mass are equal in each filled layer, which gives volume fractions of
        // one half each. The hand values of the skin roughness further down rely on that half.
        for (int n = 1; n <= NSED; ++n) SEDB(L, K, n) = SEDB1(L, K, n) = on ? 2650.0f : 0.0f;
        for (int n = 1; n <= NSND; ++n) SNDB(L, K, n) = SNDB1(L, K, n) = on ? 2650.0f : 0.0f;
        for (int n = 1; n <= NTOX; ++n) TOXB(L, K, n) = on ? 5.0f : 0.0f;
      }
      // Bed base plus thickness gives back the bed surface: -1.02 + 0.02 = -1. A test that changes
      // the layer thickness has to change HBEDT with it, because the step compares the new total
      // with the old one.
      ZBEDB(L) = BELV(L) - 0.02f;
      HBEDT(L) = 0.02f;
      for (int K = 1; K <= KC; ++K) {
        for (int n = 1; n <= NSED; ++n) SED(L, K, n) = 10.0f;
        for (int n = 1; n <= NSND; ++n) SND(L, K, n) = 20.0f;
        for (int n = 1; n <= NTOX; ++n) TOX(L, K, n) = 3.0f;
        SAL(L, K) = 30.0f;
      }
    }
    g_calls.clear();
    g_bed_change = nullptr;
    install_doubles();
  }
  // Runs also when an ASSERT leaves the test early, so the doubles and the bed change do not leak
  // into the next test. Other globals that a test sets, such as NTHRQ or HDRYTH, are not restored
  // here.
  ~StepFixture() {
    reset_sedtox_members();
    g_bed_change = nullptr;
  }
};

// Returns the exit code of the step: 0 when it comes back normally, 1 when it stops on a fatal
// condition. The default arguments are the two-level pass, which gives a step length of DT with
// the fixture's settings.
int run_step(const ScratchDir& dir, std::string* console = nullptr, int istl = 2, int is2tl = 1) {
  return testing::run_with_logs(dir, [&] { SSEDTOX(istl, is2tl); }, console);
}

int run_step_v2(const ScratchDir& dir, std::string* console = nullptr) {
  return testing::run_with_logs(dir, [&] { SSEDTOXV2(2, 1); }, console);
}

// ---- Step length ----------------------------------------------------------------

TEST(SedToxStep, StepLengthFollowsTheTimeLevelTheDynamicStepAndThePeriod) {
  struct Case {
    int istl, is2tl, nsedper, idtdyn, i2tlmode;
    float dtsed, s3tl;
  };
  // DT 10 s, DTDYN 7 s, the summed period 30 s. A three-level run
  // (I2TLMODE = 0) calls the step once per correction period, which the
  // transport step sums; a pass given alone covers its own length.
  const Case cases[] = {
      {3, 0, 1, 0, 1, 20.0f, 1.0f}, {2, 0, 1, 0, 1, 10.0f, 0.0f}, {2, 1, 1, 0, 1, 10.0f, 1.0f},
      {2, 1, 1, 1, 1, 7.0f, 1.0f},  {2, 1, 3, 1, 1, 30.0f, 1.0f}, {3, 0, 3, 0, 1, 30.0f, 1.0f},
      {3, 0, 1, 0, 0, 30.0f, 1.0f}, {2, 0, 1, 0, 0, 30.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.istl) + " " + std::to_string(c.is2tl) + " " + std::to_string(c.nsedper) + " " +
                 std::to_string(c.i2tlmode));
    ScratchDir dir("ssedtox");
    StepFixture f;
    // The lengths differ so that each branch shows itself: DT gives 10, twice DT gives 20, DTDYN
    // gives 7 and the sum gives 30. In the fifth case IDTDYN is 1, yet NSEDPER = 3 makes the
    // summed 30 s win over the 7 s of the dynamic step.
    DTDYN = 7.0f, IDTDYN = c.idtdyn, NSEDPER = c.nsedper, DTSEDSUM = 30.0f, I2TLMODE = c.i2tlmode;
    ASSERT_EQ(run_step(dir, nullptr, c.istl, c.is2tl), 0);
    EXPECT_EQ(DTSED, c.dtsed);
    EXPECT_EQ(DTSEDI, 1.0f / c.dtsed);
    EXPECT_EQ(S3TL, c.s3tl);
    EXPECT_EQ(S2TL, 1.0f - c.s3tl);
    // ISUD follows S3TL and not ISTL alone: istl 2 with is2tl 1 gives S3TL = 1 and ISUD = 1, while
    // istl 2 with is2tl 0 gives zero for both.
    EXPECT_EQ(ISUD, c.s3tl == 1.0f ? 1 : 0);
    EXPECT_EQ(SEDMIXGM, 6.0f);
  }
}

TEST(SedToxStep, FirstStepLogsTheWeights) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  ASSERT_EQ(run_step(dir), 0);
  const std::vector<std::string> log = dir.lines("TAMOLOG.OUT");
  ASSERT_GE(log.size(), 2u);
  // The test expects these to be the first two lines of the log. The negative depth test starts
  // its comparison at the third line for the same reason.
  EXPECT_EQ(log[0], io::list_string({"S3TL,S2TL,ISUD"}));
  EXPECT_EQ(log[1], io::list_string({1.0f, 0.0f, 1}));
}

// ---- Order of the members -----------------------------------------------------

TEST(SedToxStep, MembersRunInOrderUnderTheirSwitches) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    void (*set)();
    // The complete list in order, not a subset. With TRANSW(5) = 0 the three toxic members drop
    // out together, and with IGVC = 2 both the plain and the GVC form of each paired member are
    // skipped, TOXFLX with them.
    V calls;
  };
  const Case cases[] = {
      {"all kinds on", [] {},
       V{"CALSED", "CALSND", "TOXFLX", "BEDLAYER", "BEDCONS", "CALTOXB", "TOXKIN"}},
      {"sand only", [] { TRANSW(6) = 0, TRANSW(5) = 0; }, V{"CALSND", "BEDLAYER", "BEDCONS"}},
      {"bank erosion and the alternative consolidation",
       [] { ISBANKERO = 1, ICONSOL = 9, TRANSW(5) = 0; },
       V{"CALSED", "CALSND", "BANKEROS", "BEDLAYER", "BEDCONS9"}},
      {"food chain", [] { IFOODCH = 1; },
       V{"CALSED", "CALSND", "TOXFLX", "BEDLAYER", "BEDCONS", "CALTOXB", "TOXKIN", "FOODCHAIN"}},
      {"generalized vertical members", [] { IGVC = 1, ISBANKERO = 1; },
       V{"CALSEDGVC", "CALSNDGVC", "BANKEROSGVC", "TOXFLX", "BEDLAYER", "BEDCONS", "CALTOXB", "TOXKIN"}},
      {"neither member of a pair for another grid", [] { IGVC = 2, ISBANKERO = 1; },
       V{"BEDLAYER", "BEDCONS", "CALTOXB", "TOXKIN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("ssedtox");
    StepFixture f;
    // Must follow the fixture, whose constructor sets ISBANKERO, IGVC, ICONSOL and IFOODCH to 0
    // and would wipe the case's switches.
    c.set();
    ASSERT_EQ(run_step(dir), 0);
    EXPECT_EQ(g_calls, c.calls);
  }
}

// The transport step's counting around the sediment step, pass by pass:
// the bed toxic step runs when its count is reached at a sediment step.
std::vector<int> bed_toxic_passes(int nsedper, int ncaltoxb, int passes, std::string* console) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  // Overrides the counts of 1 from the fixture. The loop raises both counts before the step, so
  // they have to start at 0 for pass 1 to be counted as 1.
  NSEDPER = nsedper, NCALTOXB = ncaltoxb, ISEDCNT = 0, ICALTOXB = 0;
  std::vector<int> at;
  testing::run_with_logs(
      dir,
      [&] {
        for (int n = 1; n <= passes; ++n) {
          N = n;
          ++ISEDCNT, ++ICALTOXB;
          // A sum restarts at DT when its count is 1 and otherwise grows by DT, so it covers the
          // passes since the count was last zeroed. The loop zeroes ISEDCNT itself, while ICALTOXB
          // has to be zeroed by the step when it runs CALTOXB.
          DTSEDSUM = ISEDCNT == 1 ? DT : DTSEDSUM + DT;
          DTTOXSUM = ICALTOXB == 1 ? DT : DTTOXSUM + DT;
          // With NSEDPER = 2 and NCALTOXB = 3, sediment steps fall on passes 2, 4, 6 and 8.
          // ICALTOXB is 2 at pass 2, which is too few, and 4 at pass 4, which runs CALTOXB and
          // restarts the count. It is 2 again at pass 6 and 4 at pass 8, so the result is 4 and 8.
          if (ISEDCNT == NSEDPER) {
            // Cleared before each step so that a CALTOXB from an earlier pass is not counted again
            // for this one.
            g_calls.clear();
            SSEDTOX(2, 1);
            ISEDCNT = 0;
            for (const std::string& s : g_calls)
              if (s == "CALTOXB") at.push_back(n);
          }
        }
      },
      console);
  return at;
}

TEST(SedToxStep, BedToxicStepRunsWhenItsCountIsReached) {
  std::string console;
  EXPECT_EQ(bed_toxic_passes(1, 4, 12, &console), (std::vector<int>{4, 8, 12}));
  for (int n : {4, 8, 12})
    EXPECT_NE(console.find(io::list_string({"CALLED CALTOXB N = ", n})), std::string::npos) << console;
  // A count that is no multiple of the period still runs at the next step past it.
  EXPECT_EQ(bed_toxic_passes(2, 3, 8, nullptr), (std::vector<int>{4, 8}));
}

// ---- Bed state ------------------------------------------------------------------

TEST(SedToxStep, VolumeFractionsAndTotalsOfEveryLayer) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  // The masses 1000 and 3000 give shares of 1/4 and 3/4. The previous level of the same layer is
  // emptied, so its total is zero and the fraction must come out as 0 instead of a quotient 0/0.
  SEDB(2, 1, 1) = 1000.0f, SNDB(2, 1, 1) = 3000.0f, SEDB1(2, 1, 1) = 0.0f, SNDB1(2, 1, 1) = 0.0f;
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_FLOAT_EQ(BEDVFRAC(2, 1, 1), 0.25f);
  EXPECT_FLOAT_EQ(BEDVFRAC(2, 1, 2), 0.75f);
  EXPECT_EQ(BEDVFRAC1(2, 1, 1), 0.0f);  // an empty previous layer
  EXPECT_EQ(BEDVFRAC(2, 3, 1), 0.0f);   // an empty layer
  EXPECT_FLOAT_EQ(VFRCOH(2, 1), 0.25f);
  EXPECT_FLOAT_EQ(VFRSND(2, 1), 0.75f);
  EXPECT_EQ(BEDMTOT(2, 1), 4000.0f);
  EXPECT_EQ(SEDBT(2, 1), 1000.0f);
  // Void ratios of the two shares, from the refreshed fractions.
  EXPECT_FLOAT_EQ(VDRBEDSND(2, 1), VRDPOR);
  // The layer's void ratio of 1 is the volume-weighted mean of its two shares: 0.75 times VRDPOR
  // plus 0.25 times the cohesive value equals 1. Solving for the cohesive value gives this
  // expression.
  EXPECT_FLOAT_EQ(VDRBEDSED(2, 1), (1.0f - 0.75f * VRDPOR) / 0.25f);
  EXPECT_EQ(VDRBEDSED(2, 3), 0.0f);
}

TEST(SedToxStep, ErodibilityByTheFirstClassOptions) {
  struct Case {
    int is, im, L;
    float tau, rate, taum, ratem;
  };
  // The density and void ratio the fixture gives the filled layers. They must follow the fixture
  // if it changes, because the expected values of option 2 are computed from them through the
  // formula functions.
  const float rho = 1800.0f, e = 1.0f;
  const Case cases[] = {
      {0, 0, 2, 0.2f, 0.001f, 1.0e6f, 0.0f},
      {2, 1, 2, TAUCRSURF(rho, 0.2f, 0.5f, e, e, 2, 2), ERATESURF(rho, 0.001f, 0.5f, e, e, 2),
       TAUCRMASS(rho, 0.2f, 0.5f, e, e, 1), 0.0f},
      {99, 0, 2, 2.0e-4f, 7.2f, 1.0e6f, 0.0f},
      {999, 0, 2, 0.123f, 0.001f, 1.0e6f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.is);
    ScratchDir dir("ssedtox");
    StepFixture f;
    ISURFERO(1) = c.is, IMASSERO(1) = c.im, VRDREF(1) = 0.5f;
    // Option 999 takes its critical stress from this array. Filling it with a value that no other
    // option produces shows that the remaining cases do not read it.
    TAUCRL.fill(0.123f);
    ASSERT_EQ(run_step(dir), 0);
    EXPECT_FLOAT_EQ(TAUCRSURFA(c.L, 1), c.tau);
    EXPECT_FLOAT_EQ(ERATESURFA(c.L, 1), c.rate);
    EXPECT_FLOAT_EQ(TAUCRMASSA(c.L, 1), c.taum);
    EXPECT_FLOAT_EQ(ERATEMASSA(c.L, 1), c.ratem);
  }
  // An open-boundary cell does not erode.
  ScratchDir dir("ssedtox");
  StepFixture f;
  // The mask works per cell: cell 3 loses its surface erosion rate, and cell 2 in the same step
  // keeps the constant 0.001 of option 0.
  PBMASK(3) = 0.0f;
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_EQ(ERATESURFA(3, 1), 0.0f);
  EXPECT_EQ(ERATESURFA(2, 1), 0.001f);
}

TEST(SedToxStep, SiteRuleOfOption99SplitsCells265And266) {
  ScratchDir dir("ssedtox");
  // Interior cells are numbered from 2, so 268 characters give cells 2 to 269, enough to reach
  // both 265 and 266. StepFixture is not used here, so the arrays, switches and doubles that the
  // step needs are set up and removed by hand.
  testing::bed_fixture(1, 0, 0, 1, 0, {std::string(268, '.')});
  TOXRATE.allocate(1, 4);
  ISURFERO(1) = 99, IMASSERO(1) = 0, ICONSOL = 0, IBEDLAYM = 1, IPWFLOW = 0, IGWOPT = 0, NSEDPER = 1;
  DT = 1.0f, CTE2P667 = 1.0f;
  for (int L = 1; L <= LC; ++L) KBT(L) = 1, HP(L) = 1.0f, RHP(L) = 1.0f;
  install_doubles();
  ASSERT_EQ(run_step(dir), 0);
  reset_sedtox_members();
  EXPECT_EQ(ERATESURFA(265, 1), 7.2f);
  EXPECT_EQ(ERATESURFA(266, 1), 12.8f);
}

TEST(SedToxStep, GrainStatisticsOfTheSandBed) {
  ScratchDir dir("ssedtox");
  StepFixture f(3, 1, 2, 1);
  // With one cohesive class in front, indices 2 and 3 are the two sand classes. In SNDB the same
  // classes are 1 and 2, which is why the next line empties the coarse class through index 2.
  SEDDIAM(2) = 1.0e-4f, SEDDIAM(3) = 4.0e-4f;
  SNDB(2, 1, 2) = 0.0f;  // layer 1 of cell 2 holds the fine class only
  // This option makes the roughness height SEDKSG follow d90. The stress tests leave it at 0,
  // where their hand values take the height equal to d50.
  ISEDOPT2 = 2;
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_FLOAT_EQ(SEDD50(2, 1), 1.0e-4f);
  EXPECT_FLOAT_EQ(SEDGSD(2, 1), 1.0f);
  // Equal masses of 0.1 and 0.4 mm: geometric mean 0.2 mm, spread exp(ln(2)**2).
  const float ln2 = std::log(2.0f);
  EXPECT_NEAR(SEDD50(3, 1), 2.0e-4f, 1e-9f);
  // The logarithms of the two diameters lie ln 2 on either side of their mean, so their variance
  // is ln 2 squared, 0.4805. The spread is the exponential of the variance, not of its root, about
  // 1.617.
  EXPECT_NEAR(SEDGSD(3, 1), std::exp(ln2 * ln2), 1e-6f);
  // d90 is d50 times the spread to the power 1.28: 0.2 mm times 1.617 to the 1.28 is about 0.37
  // mm.
  EXPECT_NEAR(SEDD90(3, 1), 2.0e-4f * std::pow(std::exp(ln2 * ln2), 1.28f), 1e-9f);
  EXPECT_EQ(SEDKSG(3, 1), SEDD90(3, 1));
  // A layer without sand: 30 times the bottom roughness.
  EXPECT_FLOAT_EQ(SEDD50(2, 3), 0.03f);
  EXPECT_EQ(SEDGSD(2, 3), 1.0f);
}

// ---- Bed stresses -------------------------------------------------------------

TEST(SedToxStep, BedStressOptionsOnOneCellAgainstHandValues) {
  // Bottom layer 0.5 m/s through both faces, bed stress 1e-3 m2/s2,
  // depth-mean speed 0.6 m/s, top layer half cohesive, half sand by volume.
  auto set_flow = [] {
    for (int L = 1; L <= LC; ++L) {
      // The bed stress is given directly through QQ at level 0. BSTRCOH is preset to a value that
      // none of the options returns, so the check on TCPREV proves that the old stress was saved
      // before the new one replaced it.
      U(L, 1) = 0.5f, QQ(L, 0) = 1.0e-3f, BSTRCOH(L) = 4.0e-4f;
      // The step gets the depth-mean speed by dividing the transport by width and depth, so the
      // wanted 0.6 m/s is multiplied by both here.
      UHDYE(L) = 0.6f * DYCELL(L) * HP(L);
      ZBRSED(L) = 0.002f;
    }
    COEFR4 = 4.0f, COEFR5 = 1.0e-6f;
  };
  const float ub = 0.5f, tau = 1.0e-3f, hp = 1.0f;
  struct Case {
    int opt;
    float coh;  // hand value of the cohesive stress
  };
  // Depth mean of the logarithmic profile: ln(1 / 0.002) - 1 = 5.215. With 0.16 as the square of
  // 0.4, option 3 gives 0.16 / 27.19 times 0.25, about 1.47e-3, which is larger than the total
  // stress of 1e-3.
  const float q3 = std::log(hp / 0.002f) - 1.0f;
  const float cd = tau / (ub * ub);
  // The drag coefficient is 1e-3 / 0.25 = 0.004. Inverting the one-third power law for the total
  // roughness gives (0.004 / 0.04736) cubed, about 6.0e-4 m.
  const float z0tot5 = hp * std::pow(cd / 0.04736f, 3.0f);
  // Skin roughness: sand half of the top layer with 30 z0 = KSG = d50 = 0.2 mm,
  // plus the cohesive term 0.041 RECOEFB / sqrt(stress).
  const float zs = 0.041f * 1.0e-6f / std::sqrt(tau);
  // The sand half contributes 3.33e-6 and the cohesive half 0.65e-6, about 3.98e-6 m together,
  // above the lower bound zs of 1.30e-6. Option 5 then gives the fourth root of 3.98e-6 / 6.0e-4,
  // about 0.285 of the total stress.
  const float z0skin = std::max(0.5f * 2.0e-4f / 30.0f + 0.5f * zs, zs);
  const Case cases[] = {
      {0, tau},
      {3, 0.16f / (q3 * q3) * ub * ub},
      {5, std::min(std::pow(z0skin / z0tot5, 0.25f), 1.0f) * tau},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opt);
    ScratchDir dir("ssedtox");
    StepFixture f;
    set_flow();
    ISEDSTRB = c.opt;
    ASSERT_EQ(run_step(dir), 0);
    EXPECT_FLOAT_EQ(TAUBED(2), tau);
    EXPECT_FLOAT_EQ(USTARBED(2), std::sqrt(tau));
    EXPECT_FLOAT_EQ(UBEDMAG(2), ub);
    EXPECT_EQ(UBEDDIRX(2), 1.0f);
    EXPECT_FLOAT_EQ(CDBED(2), cd);
    // The square of the depth-mean speed over the bottom speed: 0.36 / 0.25 = 1.44.
    EXPECT_FLOAT_EQ(RATSQ(2), 0.6f * 0.6f / (ub * ub));
    EXPECT_NEAR(BSTRCOH(2), c.coh, 1e-6f * c.coh);
    EXPECT_EQ(BSTRSND(2), BSTRCOH(2));
    EXPECT_FLOAT_EQ(USTSAND(2), std::sqrt(BSTRSND(2)));
    EXPECT_EQ(TCPREV(2), 4.0e-4f);
  }
  // Option 4 iterates to the ratio RR with RR = QT / (ln RR**2 + PS).
  ScratchDir dir("ssedtox");
  StepFixture f;
  set_flow();
  ISEDSTRB = 4;
  ASSERT_EQ(run_step(dir), 0);
  const float z0tot4 = hp / std::exp(1.0f + 0.4f / std::sqrt(cd));
  const float qt = std::log(hp / z0tot4) - 1.0f, ps = std::log(hp / z0skin) - 1.0f;
  // This is the square of the ratio RR, because the stress goes with RR squared. Its logarithm
  // therefore already equals ln RR**2, and only the left side of the check needs a square root.
  const float rr = std::min(BSTRCOH(2) / tau, 1.0f);
  EXPECT_NEAR(std::sqrt(rr), qt / (std::log(rr) + ps), 1e-4f);
  // A stress option 3 cannot form (a roughness of the wrong sign) falls back
  // to the total stress, with one line in the run log.
  {
    ScratchDir d2("ssedtox");
    StepFixture f2;
    set_flow();
    ISEDSTRB = 3;
    // A negative roughness makes the logarithm of option 3 undefined, so the stress is not finite.
    // Cell 3 keeps its positive roughness and must still get the option 3 value, which shows that
    // the fallback acts cell by cell.
    ZBRSED(2) = -0.002f;
    ASSERT_EQ(run_step(d2), 0);
    EXPECT_EQ(BSTRCOH(2), tau);
    EXPECT_EQ(USTCOH(2), USTARBED(2));
    EXPECT_NE(BSTRCOH(3), tau);
    EXPECT_NE(d2.read("TAMOLOG.OUT").find("BED STRESS OF THE SEDIMENT KINDS NOT FINITE"), std::string::npos);
  }
}

TEST(SedToxStep, PartitionOptionsOneAndTwoMixTheKinds) {
  for (int opt : {1, 2}) {
    SCOPED_TRACE(opt);
    ScratchDir dir("ssedtox");
    StepFixture f;
    for (int L = 1; L <= LC; ++L)
      U(L, 1) = 0.5f, QQ(L, 0) = 1.0e-3f, BSTRCOH(L) = 1.0e-3f, UHDYE(L) = 0.6f * DYCELL(L) * HP(L);
    COEFR4 = 4.0f, COEFR5 = 1.0e-6f;
    // At N = 2 the two options part: option 2 still gives both kinds one common stress, option 1
    // no longer does. At N = 1 this difference would not show.
    ISEDSTRB = opt, N = 2;
    ASSERT_EQ(run_step(dir), 0);
    EXPECT_GT(PARTRAT(2), 0.0f);
    if (opt == 2) EXPECT_EQ(BSTRCOH(2), BSTRSND(2));
    else EXPECT_NE(BSTRCOH(2), BSTRSND(2));  // mixed on the first step only
    EXPECT_FLOAT_EQ(USTCOH(2), std::sqrt(BSTRCOH(2)));
  }
}

// ---- Top bed layer --------------------------------------------------------------

TEST(SedToxStep, ErosionThinsTheTopLayer) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  // A positive rate takes material out of the bed. The cohesive double sets solids and water at
  // 1e-6 m/s each, so the top layer loses 2e-5 m in 10 s. Cell 3 gets no rate and must keep its
  // thickness exactly.
  g_bed_change = [] { QSBEDF(2) = 1.0e-6f, QWBEDF(2) = 1.0e-6f; };
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_FLOAT_EQ(HBED(2, 2), 0.01f - 10.0f * 2.0e-6f);
  EXPECT_EQ(HBED1(2, 2), 0.01f);
  // Solids thickness 0.005 m less 1e-5 m: void ratio of what stays.
  EXPECT_FLOAT_EQ(VRDBED(2, 2), (0.01f - 2.0e-5f) / (0.005f - 1.0e-5f) - 1.0f);
  EXPECT_EQ(HBED(3, 2), 0.01f);
}

TEST(SedToxStep, ActiveLayerExchangeConservesEveryClass) {
  for (int form : {0, 1}) {
    for (float q : {1.0e-6f, -1.0e-6f}) {
      SCOPED_TRACE(std::to_string(form) + " " + std::to_string(q));
      ScratchDir dir("ssedtox");
      StepFixture f;
      IBEDLAYM = 2, IACTEXCH = form;
      // Static because the lambda below has to convert to a plain function pointer and so cannot
      // capture q. The separate assignment is needed: an initializer would run only on the first
      // pass of the loops.
      static float qs;
      qs = q;
      g_bed_change = [] { QSBEDF(2) = qs, QWBEDF(2) = qs; };
      // Taken before the step and summed in double, so that rounding in the sum does not hide a
      // small loss. The exchange moves mass between layers 1 and 2, so only their sum is conserved
      // and not either layer.
      const double sed = double(SEDB(2, 1, 1)) + SEDB(2, 2, 1), snd = double(SNDB(2, 1, 1)) + SNDB(2, 2, 1);
      ASSERT_EQ(run_step(dir), 0);
      EXPECT_NE(QSEDLAY(2, 1), 0.0f);
      EXPECT_NEAR(double(SEDB(2, 1, 1)) + SEDB(2, 2, 1), sed, 1e-3);
      EXPECT_NEAR(double(SNDB(2, 1, 1)) + SNDB(2, 2, 1), snd, 1e-3);
      // A positive QSEDLAY is a gain of the top layer: the change of its mass is that rate times
      // the 10 s step. The thickness check below has the opposite sign because it looks at the
      // layer that gives.
      EXPECT_NEAR(SEDB(2, 2, 1) - 2650.0f, QSEDLAY(2, 1) * 10.0f, 1e-2f);
      // The layer below gives up what the top layer takes.
      EXPECT_NEAR(HBED(2, 1) - 0.01f, -10.0f * (QSVLAY(2) + QWLAY(2)), 1e-8f);
    }
  }
  // A column of one layer has no layer below to exchange with.
  ScratchDir dir("ssedtox");
  StepFixture f;
  IBEDLAYM = 2;
  // The top layer is now also the bottom one, so an exchange would reach for layer 0. The rate is
  // expected to be 0 and the class mass untouched, even though the solids rate is set.
  for (int L = 1; L <= LC; ++L) KBT(L) = 1;
  g_bed_change = [] { QSBEDF(2) = 1.0e-6f; };
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_EQ(QSVLAY(2), 0.0f);
  EXPECT_EQ(SEDB(2, 1, 1), 2650.0f);
}

// ---- Bed and depth update -------------------------------------------------------

TEST(SedToxStep, ErodedBedDeepensTheWaterAndDilutesEveryClass) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  IPWFLOW = 1, TRANSW(1) = 1;
  // Runs inside the step, after the loop below has set the thickness to 0.2 m. The top layer falls
  // to 0.1 m and the total from 0.21 to 0.11 m, so the depth gains 0.1 m.
  g_bed_change = [] { HBED(2, 2) -= 0.1f; };
  for (int L = 1; L <= LC; ++L) HBED(L, 2) = 0.2f, HBEDT(L) = 0.21f;
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_FLOAT_EQ(HP(2), 1.1f);
  EXPECT_FLOAT_EQ(RHP(2), 1.0f / 1.1f);
  EXPECT_FLOAT_EQ(BELV(2), ZBEDB(2) + HBEDT(2));
  for (int K = 1; K <= KC; ++K) {
    EXPECT_FLOAT_EQ(SED(2, K, 1), 10.0f / 1.1f);
    EXPECT_FLOAT_EQ(SND(2, K, 1), 20.0f / 1.1f);
    EXPECT_FLOAT_EQ(TOX(2, K, 1), 3.0f / 1.1f);
    EXPECT_FLOAT_EQ(SAL(2, K), 30.0f / 1.1f);
    // Depth times concentration is the mass over a unit of area and must not change: 1.1 times 10
    // / 1.1 is the 10 that was there before.
    EXPECT_FLOAT_EQ(HP(2) * SED(2, K, 1), 10.0f);
  }
  // The unchanged cell keeps its depth bit for bit; the volume rate of the
  // change times the step is the water volume gained.
  EXPECT_EQ(HP(3), 1.0f);
  EXPECT_EQ(QMORPH(3), 0.0f);
  // The rate QMORPH times DTSED gives back the water volume: a depth gain of 0.1 m over the cell
  // area.
  EXPECT_NEAR(QMORPH(2) * DTSED, 0.1f * CELLAREA(2), 1e-2f);
  EXPECT_EQ(P(2), 0.0f);
}

TEST(SedToxStep, GroundwaterMovesDepthAndSurfaceWithoutBedFlow) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  IPWFLOW = 0, IGWOPT = 2;
  // A volume rate, hence the factor of the cell area. Ten seconds at 0.01 m/s raise the depth by
  // 0.1 m. The bed stays where it is, so the surface rises by the same amount and P becomes G
  // times 0.1, with the old value kept in P1.
  QGWL(2) = 1.0e-2f * CELLAREA(2);  // 1 cm/s over the cell for 10 s
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_FLOAT_EQ(HP(2), 1.1f);
  EXPECT_FLOAT_EQ(P(2), G * 0.1f);
  EXPECT_FLOAT_EQ(P1(2), 0.0f);
  EXPECT_EQ(HP(3), 1.0f);
  // Without either switch nothing moves.
  ScratchDir d2("ssedtox");
  StepFixture f2;
  QGWL(2) = 1.0e-2f * CELLAREA(2);
  ASSERT_EQ(run_step(d2), 0);
  EXPECT_EQ(HP(2), 1.0f);
}

TEST(SedToxStep, NegativeDepthWritesItsRecordsTheDumpAndTheDryLossThenStops) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  IPWFLOW = 1, IDRYOPT = -1;
  DRYLOSSV(3) = 2.0f * CELLAREA(3);
  // The top layer grows from 0.01 to 1.5 m, which is 1.49 m more than before. The depth of 1 m
  // falls to -0.49 m, and DHB holds the change of -1.49.
  g_bed_change = [] { HBED(2, 2) = 1.5f; };
  std::string console;
  EXPECT_EQ(run_step(dir, &console), 1);
  EXPECT_NE(console.find("NEG DEPTH DUE TO MORPH CHANGE"), std::string::npos);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "RSTWRITE(1)"), g_calls.end());
  const std::vector<std::string> log = dir.lines("TAMOLOG.OUT");
  const std::vector<std::string> expect{
      io::fstring("('NEG DEPTH DUE TO MORPH CHANGE',2I5,12F12.5)",
                  {IL(2), JL(2), 1.5f, 1.5f, -1.0f, BELV(2), 1.0f, HP(2), ZBEDB(2), DHB(2)}),
      io::fstring("(29X,2I5,12F12.5)", {2, 2, 0.01f, 1.5f, 1.51f}),
      io::fstring("(29X,2I5,12F12.5)", {2, 2, 0.01f, 1.5f, 1.51f}),
      io::fstring("(29X,2I5,12F12.5)", {2, 2, 10.0f, 0.0f, 0.0f}),
  };
  ASSERT_GE(log.size(), 6u);
  // The first two lines are the weights of the first step. The next four are the depth record and
  // three continuation lines, of which the first two list the layer thicknesses 0.01 and 1.5 with
  // their total 1.51.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.begin() + 6), expect);
  EXPECT_EQ(dir.lines("DRYLOSS.OUT"),
            std::vector<std::string>{io::fstring("(2I6,4E14.6)", {IL(3), JL(3), DRYLOSSV(3), 2.0f, 0.0f})});
  EXPECT_NEAR(HP(2), -0.49f, 1e-6f);
  EXPECT_NEAR(DHB(2), -1.49f, 1e-6f);
  // With the model's own restart writer the dump is in the directory.
  ScratchDir d2("ssedtox");
  {
    StepFixture f2;
    IPWFLOW = 1;
    // Puts back the real writer for this one member after the fixture has installed the doubles.
    // The others stay doubles, and the destructor resets the whole table.
    sedtox_members().RSTWRITE = real_sedtox_members().RSTWRITE;
    g_bed_change = [] { HBED(2, 2) = 1.5f; };
    EXPECT_EQ(run_step(d2), 1);
    testing::expect_crash_dump(d2);
  }
}

TEST(SedToxStep, DepthOfZeroIsFatal) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  IPWFLOW = 1;
  // The bed grows by exactly the depth.
  g_bed_change = [] { HBED(2, 2) = 1.01f; };
  // Written as the same single-precision subtraction that gives the bed change, so that the new
  // depth is exactly 0. With a plain 1.0f, rounding could leave a tiny positive depth and the
  // limit itself would go untested.
  HP(2) = -(0.02f - (0.01f + 1.01f));
  EXPECT_EQ(run_step(dir), 1);
  EXPECT_FALSE(dir.exists("DRYLOSS.OUT"));
}

// ---- Diagnostics files ------------------------------------------------------------

TEST(SedToxStep, DiagnosticsFilesStartAtTheFirstStepAndGrowAfterwards) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  ISEDDIAG = 1, IBEDLAYM = 2;
  // Content left from before: the step at N = 1 must replace it, and the step at N = 2 must
  // append. The two lines expected below therefore prove both the truncation and the append.
  dir.write("SSEDTOX0.DIA", "OLD RUN\n");
  ASSERT_EQ(run_step(dir), 0);
  N = 2;
  ASSERT_EQ(run_step(dir), 0);
  EXPECT_EQ(dir.lines("SSEDTOX0.DIA"), (std::vector<std::string>{"LAYER LINE N = 1", "LAYER LINE N = 2"}));
  for (const char* name : {"SSEDTOX1.DIA", "SSEDTOX2.DIA", "SSEDTOX3.DIA", "SSEDTOX4.DIA"})
    EXPECT_TRUE(dir.exists(name)) << name;
  // Without diagnostics the layer step gets no stream.
  ScratchDir d2("ssedtox");
  StepFixture f2;
  // Set by hand because the first half of the test left it at 1 and the body of the StepFixture
  // constructor does not assign it.
  ISEDDIAG = 0;
  ASSERT_EQ(run_step(d2), 0);
  EXPECT_FALSE(d2.exists("SSEDTOX0.DIA"));
}

// ---- Toxic kinetics ---------------------------------------------------------------

TEST(ToxKinetics, DecayFollowsTheImplicitFormInWaterAndEveryBedSlot) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  TOXRATE(1, 1) = 1.0e-3f, TOXRATE(1, 3) = 2.0e-3f;
  // The test calls TOXKIN directly. SSEDTOX, which would otherwise work out the step length, does
  // not run, so DTSED has to be given.
  DTSED = 10.0f;
  for (int L = 1; L <= LC; ++L) TOXB(L, 3, 1) = 5.0f;  // above the top layer
  const int n = 50;
  for (int i = 0; i < n; ++i) TOXKIN();
  // Each call divides by 1 + k dt, which is 1.01 in the water and 1.02 in the bed. After 50 calls
  // the water factor is about 0.6080, slightly above the exact exp(-0.5) = 0.6065, and the bounds
  // below enclose it.
  const double fw = std::pow(1.0 + 1.0e-2, -n), fb = std::pow(1.0 + 2.0e-2, -n);
  for (int K = 1; K <= KC; ++K) EXPECT_NEAR(TOX(2, K, 1), 3.0 * fw, 3.0 * fw * 1e-5);
  for (int K = 1; K <= KB; ++K) EXPECT_NEAR(TOXB(2, K, 1), 5.0 * fb, 5.0 * fb * 1e-5);
  // The implicit form lies above exp(-kt) by less than exp(kt k dt / 2).
  const double kt = 1.0e-3 * 10.0 * n;
  EXPECT_GT(TOX(2, 1, 1), 3.0 * std::exp(-kt));
  EXPECT_LT(TOX(2, 1, 1), 3.0 * std::exp(-kt) * std::exp(kt * 1.0e-2 / 2.0));
  // No rate, no change; a mode other than 0 and 1 does nothing.
  TOXRATE(1, 1) = TOXRATE(1, 3) = 0.0f;
  const float before = TOX(2, 1, 1);
  TOXKIN();
  EXPECT_EQ(TOX(2, 1, 1), before);
  // With a rate this large, a call that still decayed the toxic would change it at once, so an
  // unchanged value shows that the mode was skipped.
  TOXRATE(1, 1) = 1.0f, IMODEV2 = 2;
  TOXKIN();
  EXPECT_EQ(TOX(2, 1, 1), before);
  IMODEV2 = 0, TRANSW(5) = 0;
  TOXKIN();
  EXPECT_EQ(TOX(2, 1, 1), before);
}

// The transfer velocity of the volatilization from its constants, for a
// depth h (m) and a speed s (m/s), as a loss rate per second.
double volatilization_rate(double h, double s) {
  // Two transfer velocities are formed, kv2 from constants alone and kv1 from speed and depth. The
  // larger is divided by depth and by the seconds of a day to give a loss rate per second. The
  // calculation is in double so that its rounding stays far below the tolerance of the tests.
  const double mw = 320.39, dw = 2.2e-8 * std::pow(mw, -0.666666687);
  const double da = 1.9e-4 * std::pow(mw, -0.666666687), sa = 14.1 / da;
  const double nuw = std::pow(10.0, -1.88367069) / 0.99912 * 1.0e-4, hd = 3.85e-4 / 0.0232352894;
  const double r32 = std::sqrt(32.0 / mw);
  const double klw = 0.000947976892 * std::pow(dw / nuw, 0.666) + 1e-9;
  const double kgw = 0.0268308148 * std::pow(1.0 / sa, 0.666) + 1e-9;
  const double kv2 = 0.78886044 * 86400.0 / (1.0 / klw + 1.0 / (hd * kgw));
  double kl;
  // The depth is tested first, so a shallow cell takes the first form at any speed. For the
  // others, 13.584 s**2.9135 is the depth limit: at 1 m/s it is 13.584 m, so a depth of 2 m takes
  // the third form and 20 m the second.
  if (h < 0.61) kl = 5.349 * r32 * std::pow(s, 0.67) / std::pow(h, 0.85);
  else if (s < 0.518 || h > 13.584 * std::pow(s, 2.9135)) kl = 86400.0 * std::sqrt(s * dw / h);
  else kl = 5.049 * r32 * std::pow(s, 0.969) / std::pow(h, 0.673);
  // In still water the second form gives 0. This small addition keeps the reciprocal below finite,
  // and kv2 then decides the rate.
  kl += 1e-12;
  const double kv1 = 0.78886044 / (1.0 / kl + 1.0 / (100.0 * hd));
  return std::max(kv2, std::max(0.0, kv1)) / h / 86400.0;
}

TEST(ToxKinetics, VolatilizationTakesTheFreeToxicFromTheSurfaceLayer) {
  struct Case {
    float h, s;
  };
  // Owens-Gibbs, O'Connor-Dobbins by speed, Churchill, O'Connor-Dobbins by
  // depth, still water.
  const Case cases[] = {{0.5f, 0.3f}, {2.0f, 0.3f}, {2.0f, 1.0f}, {20.0f, 1.0f}, {2.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.s));
    ScratchDir dir("ssedtox");
    StepFixture f;
    IMODEV2 = 1, ITOXALL = 1, DTSED = 100.0f;
    TOXMW(1) = 1.0f;  // replaced by the fixed molecular weight
    TOXKINL.fill(0.0f);
    for (int L = 1; L <= LC; ++L) {
      HP(L) = c.h;
      UHDYE(L) = c.s * DYCELL(L) * c.h;
      // Only the free share evaporates. With half of the 3.0 free, the loss over the step is 0.5
      // times 3.0 times the rate times 100 s, linear in the step length and not in the implicit
      // form used for the decay.
      for (int K = 1; K <= KC; ++K) TOXFDW(L, K, 1) = 0.5f;
    }
    TOXKIN();
    const double loss = 0.5 * 3.0 * volatilization_rate(c.h, c.s) * 100.0;
    EXPECT_NEAR(TOX(2, KC, 1), 3.0 - loss, 1e-5 * 3.0);
    EXPECT_EQ(TOX(2, 1, 1), 3.0f);  // only the surface layer loses
    EXPECT_EQ(TOXMW(1), 320.39f);
    // The accumulated mass is negative because it leaves the water: cell area times the depth of
    // the surface layer, which is h times DZC(KC), times the drop in concentration.
    EXPECT_NEAR(TOXKINL(2), -CELLAREA(2) * c.h * DZC(KC) * loss, 1e-5 * CELLAREA(2) * c.h * loss + 1e-9);
  }
  // The open-boundary cell sees twice the speed.
  ScratchDir dir("ssedtox");
  StepFixture f;
  IMODEV2 = 1, DTSED = 100.0f;
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 2.0f, UHDYE(L) = 0.3f * DYCELL(L) * 2.0f, TOXFDW(L, KC, 1) = 1.0f;
  }
  PBMASK(3) = 0.0f;
  TOXKIN();
  EXPECT_NEAR(TOX(3, KC, 1), 3.0 - 3.0 * volatilization_rate(2.0, 0.6) * 100.0, 1e-5);
  EXPECT_NEAR(TOX(2, KC, 1), 3.0 - 3.0 * volatilization_rate(2.0, 0.3) * 100.0, 1e-5);
}

// ---- Entry check ------------------------------------------------------------------

TEST(SedToxStep, EveryMemberOfTheStepIsBuilt) {
  StepFixture f;
  TRANSW(5) = 1, IFOODCH = 1, ISBANKERO = 1, NCALTOXB = 1;
  for (int v2 : {0, 1})
    for (int consol : {0, 9}) {
      IMODEV2 = v2, ICONSOL = consol;
      // The check depends on the switches in force at the call, so both versions and both
      // consolidation routines are selected in turn. A null result means that no active member is
      // unbuilt; otherwise the result names the first one.
      EXPECT_EQ(first_unbuilt_sedtox_member(), nullptr) << "IMODEV2 " << v2 << " ICONSOL " << consol;
    }
  IMODEV2 = 0, ICONSOL = 0, IFOODCH = 0, ISBANKERO = 0;
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

TEST(SedToxStartUp, LayeredCriticalStressThatWasNeverReadStops) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  // Option 999 needs the critical stress of each layer, and ILAYTAUC = 0 says it was not read. The
  // start-up check must end with code 1 and name both input cards. With ILAYTAUC = 1 the same
  // option passes.
  ISURFERO(1) = 999, ILAYTAUC = 0;
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { sedtox_startup_checks(); }, &console), 1);
  EXPECT_NE(console.find("CARD 40"), std::string::npos) << console;
  EXPECT_NE(console.find("CARD 361"), std::string::npos) << console;
  ILAYTAUC = 1;
  EXPECT_EQ(testing::run_with_logs(dir, [] { sedtox_startup_checks(); }), 0);
}

TEST(SedToxStartUp, WarnsOfToxicsNoStepMovesAndOfAnUnknownBedCorrection) {
  // The first warning needs both TRANSW(6) and TRANSW(7) off, since either one alone silences it.
  // The second appears for ITOXB2 of 3 and -1 but not for 1 and 2. Neither is fatal, so each case
  // must return 0.
  struct Case {
    int t6, t7, itoxb2;
    bool no_step, no_correction;
  };
  const Case cases[] = {{0, 0, 1, true, false}, {1, 0, 1, false, false}, {0, 1, 3, false, true},
                        {1, 1, -1, false, true}, {1, 1, 2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t6) + std::to_string(c.t7) + " " + std::to_string(c.itoxb2));
    ScratchDir dir("ssedtox");
    StepFixture f;
    TRANSW(6) = c.t6, TRANSW(7) = c.t7, ITOXB2 = c.itoxb2;
    std::string console;
    ASSERT_EQ(testing::run_with_logs(dir, [] { sedtox_startup_checks(); }, &console), 0);
    const std::string log = dir.read("TAMOLOG.OUT");
    // Each warning has to reach both the console and the run log, so the same two searches run on
    // each text.
    for (const std::string& text : {console, log}) {
      EXPECT_EQ(text.find("NO PARTITIONING, BED EXCHANGE OR DECAY") != std::string::npos, c.no_step) << text;
      EXPECT_EQ(text.find("ITOXB2 = " + std::to_string(c.itoxb2)) != std::string::npos, c.no_correction) << text;
    }
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// A grid large enough for the step to use its threads: each cell's stresses,
// bed and depth after one step are the same bit for bit on one thread and on four.
// A basin of 4200 cells with varied beds and flows, one step of `step` on
// the given thread count; every per-cell output in one vector.
std::vector<float> varied_basin_step(void (*step)(int, int), int threads) {
  ScratchDir dir("ssedtox");
  testing::bed_fixture(1, 1, 1, 2, 0, {std::string(4200, '.')});
  TOXRATE.allocate(1, 4);
  TOXRATE(1, 1) = 1e-4f, TOXRATE(1, 3) = 1e-5f;
  ZBRSED.allocate(LC);
  for (int n = 1; n <= 2; ++n) SEDDIAM(n) = n == 2 ? 2e-4f : 0.0f, ISURFERO(n) = 2, IMASSERO(n) = 0;
  // N = 3 keeps the special treatment of the first step out of the comparison.
  CTE2P667 = 1.0f, COEFR4 = 4.0f, COEFR5 = 1e-6f, ISEDSTRB = 1, IPWFLOW = 1, NSEDPER = 1, DT = 10.0f, N = 3;
  TRANSW(1) = 1;
  for (int L = 1; L <= LC; ++L) {
    // Runs from 1.000 to 1.096 and repeats every 97 cells, so neighbouring cells differ and a
    // result written to the wrong cell shows in the output.
    const float f = 1.0f + 0.001f * static_cast<float>(L % 97);
    HP(L) = 2.0f * f, RHP(L) = 1.0f / HP(L), PBMASK(L) = 1.0f, WETMASK(L) = true, ZROUGH(L) = 1e-3f;
    CELLAREA(L) = 1e4f, RCELLAREA(L) = 1e-4f, ZBRSED(L) = 1e-3f;
    UCWGTE(L) = UCWGTW(L) = VCWGTN(L) = VCWGTS(L) = 1.0f;
    QQ(L, 0) = 1e-3f * f, U(L, 1) = 0.3f * f, UHDYE(L) = 0.4f * f * DYCELL(L) * HP(L);
    KBT(L) = 2, BSTRCOH(L) = 1e-3f;
    for (int K = 1; K <= 2; ++K) {
      HBED(L, K) = HBED1(L, K) = 0.05f * f, VRDBED(L, K) = VRDBED1(L, K) = f, BDENBED(L, K) = 1800.0f;
      SEDB(L, K, 1) = SEDB1(L, K, 1) = 2e4f * f, SNDB(L, K, 1) = SNDB1(L, K, 1) = 5e4f / f;
      TOXB(L, K, 1) = f;
    }
    for (int K = 1; K <= KC; ++K) SAL(L, K) = 30.0f, SED(L, K, 1) = 10.0f * f, TOX(L, K, 1) = f;
  }
  install_doubles();
  // Has to follow install_doubles, which would overwrite it. The rate repeats every 13 cells and
  // is zero at multiples of 13, so the erosion pattern does not line up with the 97-cell pattern
  // of the bed.
  sedtox_members().CALSED = [] {
    for (int L = 2; L <= LA; ++L) QSBEDF(L) = 1e-7f * static_cast<float>(L % 13), QWBEDF(L) = 2e-7f;
  };
  // The real kinetics run instead of a double, so their loops are part of the comparison between
  // thread counts.
  sedtox_members().TOXKIN = &TOXKIN;
#ifdef _OPENMP
  omp_set_num_threads(threads);
#else
  (void)threads;
#endif
  EXPECT_EQ(testing::run_with_logs(dir, [&] { step(2, 1); }), 0);
  reset_sedtox_members();
  std::vector<float> out;
  for (int L = 1; L <= LC; ++L) {
    for (const RArr1* a : {&BSTRCOH, &BSTRSND, &USTSAND, &PARTRAT, &HP, &QMORPH, &HBEDT}) out.push_back((*a)(L));
    for (int K = 1; K <= 2; ++K)
      out.insert(out.end(), {HBED(L, K), VRDBED(L, K), BEDVFRAC(L, K, 1), SEDD50(L, K), VDRBEDSED(L, K),
                             TOXB(L, K, 1), SEDBT(L, K), SNDBT(L, K), BEDMTOT(L, K)});
    out.insert(out.end(), {SED(L, 1, 1), SAL(L, 2), TOX(L, 2, 1)});
  }
  return out;
}

TEST(SedToxStep, ThreadedStepMatchesTheSerialStep) {
#ifdef _OPENMP
  // omp_set_num_threads changes a setting that outlasts the test, so the earlier maximum is kept
  // and put back after the two runs.
  const int before = omp_get_max_threads();
  const std::vector<float> serial = varied_basin_step(&SSEDTOX, 1), threaded = varied_basin_step(&SSEDTOX, 4);
  omp_set_num_threads(before);
  ASSERT_EQ(serial.size(), threaded.size());
  // An exact comparison of the whole vectors. A not-a-number in both runs would count as a
  // difference, since it does not equal itself, and a failure reports just false without the cell.
  EXPECT_TRUE(serial == threaded);
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

// ---- Block-threaded form ---------------------------------------------------------

TEST(SedToxStepPar, BlocksCoverTheCellsWithTheRemainderInTheLast) {
  // The cells run from 2 to LA. LA = 11 gives 10 cells for 3 blocks: 3 each, and the last takes
  // the remainder, 8 to 11. With 3 cells for 4 blocks the quotient is 0, so the first three get
  // last = first - 1, which a loop skips, and the fourth takes them all.
  struct Case {
    int la, nthrq;
    std::vector<int> first, last;
  };
  const Case cases[] = {
      {11, 3, {2, 5, 8}, {4, 7, 11}},
      {4, 4, {2, 2, 2, 2}, {1, 1, 1, 4}},  // three empty blocks
      {2, 1, {2}, {2}},
  };
  const int la = LA;
  for (const Case& c : cases) {
    LA = c.la;
    std::vector<int> f(c.nthrq), l(c.nthrq);
    sedtox_par_blocks(c.nthrq, f.data(), l.data());
    EXPECT_EQ(f, c.first) << "LA " << c.la;
    EXPECT_EQ(l, c.last) << "LA " << c.la;
  }
  LA = la;
  const int nthrq = NTHRQ, ndm = NDM;
  NTHRQ = 3, NDM = 5;
  EXPECT_EQ(sedtox_par_block_count(), 3);
  NTHRQ = 0, NDM = 2;
  EXPECT_EQ(sedtox_par_block_count(), 2) << "the thread count when NTHRQ is not positive";
  // With neither a block count nor a thread count given, the result must still be at least 1, or
  // the cells would belong to no block.
  NTHRQ = 0, NDM = 0;
  EXPECT_GE(sedtox_par_block_count(), 1);
  NTHRQ = nthrq, NDM = ndm;
}

TEST(SedToxStepPar, EveryBlockCountAndThreadCountReproducesTheSerialStep) {
#ifdef _OPENMP
  const int before = omp_get_max_threads(), nthrq = NTHRQ;
  const std::vector<float> serial = varied_basin_step(&SSEDTOX, 1);
  // A count of 0 is included so that the fallback to the thread count is also compared. The serial
  // result is computed once, before NTHRQ is changed.
  for (int blocks = 0; blocks <= 4; ++blocks)
    for (int threads : {1, 4}) {
      NTHRQ = blocks;
      const std::vector<float> par = varied_basin_step(&SSEDTOX_PAR, threads);
      EXPECT_TRUE(par == serial) << "NTHRQ " << blocks << " threads " << threads;
    }
  NTHRQ = nthrq;
  omp_set_num_threads(before);
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

TEST(SedToxStepPar, NegativeDepthsInTwoBlocksGiveAscendingRecordsOneDumpAndOneStop) {
  ScratchDir dir("ssedtox");
  // Eight cells are numbered 2 to 9 and two blocks split them into 2 to 5 and 6 to 9. The cells 2
  // and LA, which get the negative depths, therefore lie in different blocks.
  StepFixture f(3, 1, 1, 1, {"........"});
  IPWFLOW = 1;
  const int nthrq = NTHRQ;
  NTHRQ = 2;
  g_bed_change = [] { HBED(LA, 2) = 1.5f, HBED(2, 2) = 1.5f; };
  int dumps = 0;
  // The writer double cannot capture, so it reaches the local count through this static pointer.
  // It is set anew on each run and points to a valid object only while the test is running.
  static int* counter = nullptr;
  counter = &dumps;
  sedtox_members().RSTWRITE = [](int) { ++*counter; };
  EXPECT_EQ(testing::run_with_logs(dir, [] { SSEDTOX_PAR(2, 1); }), 1);
  EXPECT_EQ(dumps, 1);
  std::vector<int> cells;
  // The heading of the record is 29 characters long, so the first I5 field, the cell's column
  // index, begins at offset 29. The length test keeps substr within the line.
  for (const std::string& line : dir.lines("TAMOLOG.OUT"))
    if (line.rfind("NEG DEPTH DUE TO MORPH CHANGE", 0) == 0 && line.size() > 30)
      cells.push_back(std::stoi(line.substr(29, 5)));
  EXPECT_EQ(cells, (std::vector<int>{IL(2), IL(LA)}));
  NTHRQ = nthrq;
}

// ---- Version-2 form -------------------------------------------------------------

TEST(SedToxStepV2, BackwaterCellsKeepTheirMinimumInTheBottomLayerOfClassOne) {
  ScratchDir dir("ssedtox");
  StepFixture f(3, 2, 1, 1);
  NBKWTR = 2, TSSMINBW = 12.0f;
  LBKWTR.allocate(2);
  LBKWTR(1) = 2, LBKWTR(2) = 3;
  // Both cells are listed as backwater cells. The other class and the other layer hold 10, which
  // is also below the minimum of 12, so finding them unchanged shows that the floor is limited to
  // class 1 of the bottom layer.
  SED(2, 1, 1) = 12.0f;  // equal: kept
  SED(3, 1, 1) = 4.0f;   // below: raised
  ASSERT_EQ(run_step_v2(dir), 0);
  EXPECT_EQ(SED(2, 1, 1), 12.0f);
  EXPECT_EQ(SED(3, 1, 1), 12.0f);
  for (int L : {2, 3}) EXPECT_EQ(SED(L, 1, 2), 10.0f) << "class 2";
  for (int L : {2, 3}) EXPECT_EQ(SED(L, 2, 1), 10.0f) << "layer 2";
  EXPECT_EQ(g_calls.front(), "CALSEDV2");
  NBKWTR = 0, TSSMINBW = 0.0f;
}

TEST(SedToxStepV2, LayeredErosionTakesTheSiteRatesAtCell2042) {
  ScratchDir dir("ssedtox");
  // Cells run from 2 to 2101, which covers 2042 and its two neighbours above. No sand and no
  // toxics are present, and both bed layers are filled because the site rate is checked in each.
  testing::bed_fixture(1, 0, 0, 2, 0, {std::string(2100, '.')});
  ZBRSED.allocate(LC);
  for (int L = 1; L <= LC; ++L) HP(L) = 1.0f, RHP(L) = 1.0f, PBMASK(L) = 1.0f, WETMASK(L) = true, KBT(L) = 2;
  PBMASK(2043 + 1) = 0.0f;
  ISURFERO(1) = 999, IMASSERO(1) = 0, CTE2P667 = 1.0f, ISEDSTRB = 0, NSEDPER = 1, DT = 10.0f, N = 2;
  CRESUS1 = 3.0f, CRESUS3 = 7.0f;
  install_doubles();
  ASSERT_EQ(run_step_v2(dir), 0);
  reset_sedtox_members();
  for (int K = 1; K <= 2; ++K) {
    // CRESUS3 applies at cell 2042 and CRESUS1 at 2043. The values 7 and 3 are distinct, so an
    // exchange of the two or a boundary off by one cell would show.
    EXPECT_EQ(ERATESURFA(2042, K), 7.0f);
    EXPECT_EQ(ERATESURFA(2043, K), 3.0f);
    EXPECT_EQ(ERATESURFA(2044, K), 0.0f) << "the mask acts after the site rate";
    EXPECT_EQ(TAUCRMASSA(2042, K), 1.0e6f);
  }
  CRESUS1 = CRESUS3 = 0.0f;
}

// The bed-slope factor is capped at 1 and enters the skin stresses of
// options 4 and 5; option 5 caps the drag coefficient and keeps it.
TEST(SedToxStepV2, SlopeFactorAndDragCapInTheSkinStressOptions) {
  // The factor is the root of fx**2 + fy**2: 0.5 and 1.2 give 1.3, capped at 1, while 0.36 and
  // 0.48 give 0.6. With slope 0 it stays at 1 although the same components are set. The drag is qq
  // over the squared speed 0.01, so 0.025 gives 2.5, capped at 1.
  struct Case {
    int opt, slope;
    float fx, fy, qq, spf, cd;
  };
  const Case cases[] = {
      {5, 1, 0.5f, 1.2f, 1.0e-3f, 1.0f, 0.1f},     // sqrt = 1.3 -> 1
      {5, 1, 0.36f, 0.48f, 1.0e-3f, 0.6f, 0.1f},   // 0.6 kept
      {5, 0, 0.36f, 0.48f, 0.025f, 1.0f, 1.0f},    // drag 2.5 capped to 1
      {4, 1, 0.36f, 0.48f, 1.0e-3f, 0.6f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("option " + std::to_string(c.opt) + " fx " + std::to_string(c.fx));
    ScratchDir dir("ssedtox");
    StepFixture f;
    ISEDSTRB = c.opt, ISEDOPT3 = c.slope, COEFR5 = 1e-6f;
    BSLRX.allocate(LC), BSLRY.allocate(LC);
    BSLRX.fill(c.fx), BSLRY.fill(c.fy);
    U.fill(0.1f);
    for (int L = 1; L <= LC; ++L) QQ(L, 0) = c.qq;
    ASSERT_EQ(run_step_v2(dir), 0);
    EXPECT_FLOAT_EQ(BEDSPFAC(2), c.spf);
    EXPECT_FLOAT_EQ(CDBED(2), c.cd);
    // The skin stress by hand from the step's roughness heights.
    const float fs = VFRSND(2, 2), fc = VFRCOH(2, 2), tb = TAUBED(2), hp = HP(2);
    const float zs0 = 0.041f * COEFR5 / std::sqrt(TAUBED(2));
    const float z0skin = std::max(fs * SEDKSG(2, 2) / 30.0f + fc * zs0, zs0);
    float t;
    if (c.opt == 5) {
      const float z0tot = hp * std::pow(c.cd / 0.04736f, 3.0f);
      // The nested roots are the one-fourth power. The slope factor enters twice, to the power
      // 0.75 inside the cap and as a divisor outside it, so with a factor of 0.6 the stress can
      // exceed the total bed stress.
      t = std::min(std::sqrt(std::sqrt(z0skin / z0tot)) * std::pow(c.spf, 0.75f), 1.0f) * tb / c.spf;
    } else {
      const float z0tot = hp / std::exp(1.0f + 0.4f / std::sqrt(c.cd));
      const float qt = (std::log(hp / z0tot) - 1.0f) * std::sqrt(c.spf), ps = std::log(hp / z0skin) - 1.0f;
      float rr = 1.0f;
      // Fixed-point iteration for the stress ratio, continued for 100 rounds so that the hand
      // value has settled. The cap at 1 is applied after the loop and not within it.
      for (int i = 0; i < 100; ++i) rr = qt / (std::log(rr * rr) + ps);
      rr = std::min(rr, 1.0f);
      t = rr * rr * tb / c.spf;
    }
    EXPECT_NEAR(BSTRCOH(2), t, 1e-5f * t);
    EXPECT_EQ(BSTRSND(2), BSTRCOH(2));
  }
}

// With no version-2 difference in force the step gives the results of the
// version-1 step, for every stress option.
TEST(SedToxStepV2, WithoutItsDifferencesTheStepMatchesTheVersionOneStep) {
  auto run = [](bool v2, int opt) {
    ScratchDir dir("ssedtox");
    StepFixture f;
    ISEDSTRB = opt, COEFR4 = 4.0f, COEFR5 = 1e-6f, IPWFLOW = 1, TRANSW(1) = 1;
    U.fill(0.2f);
    // Gives each cell its own stress. The drag stays small, 0.002 / 0.04 = 0.05 in cell 2, so the
    // version-2 cap at 1 does not act and the two versions can be compared exactly.
    for (int L = 1; L <= LC; ++L) QQ(L, 0) = 1e-3f * static_cast<float>(L);
    g_bed_change = [] { QSBEDF(2) = 1e-6f, QWBEDF(2) = 1e-6f; };
    EXPECT_EQ(v2 ? run_step_v2(dir) : run_step(dir), 0);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      for (const RArr1* a : {&BSTRCOH, &BSTRSND, &TAUBED, &CDBED, &HP, &RHP, &QMORPH}) out.push_back((*a)(L));
      for (int K = 1; K <= KB; ++K) out.insert(out.end(), {HBED(L, K), VRDBED(L, K), ERATESURFA(L, K)});
      out.insert(out.end(), {SED(L, 1, 1), SAL(L, 2)});
    }
    return out;
  };
  for (int opt : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(run(true, opt), run(false, opt)) << "option " << opt;
}

TEST(SedToxStepV2, BankPairRatesMoveTheTopLayersAndAreWithdrawnAfterwards) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  ISBANKERO = 1, NBEPAIR = 1;
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN}) a->allocate(1);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH}) a->allocate(1);
  IBEBANK(1) = IL(2), JBEBANK(1) = JL(2), IBECHAN(1) = IL(3), JBECHAN(1) = JL(3);
  // Replaces the recording double after the fixture has installed it. The bank cell 2 loses 3e-5
  // m/s of solids and water together and the channel cell 3 gains the same, a change of 3e-4 m in
  // 10 s.
  sedtox_members().BANKEROS = [](float) {
    BEVOLSBK(1) = 2e-5f, BEVOLWBK(1) = 1e-5f, BEVOLSCH(1) = -2e-5f, BEVOLWCH(1) = -1e-5f;
  };
  ASSERT_EQ(run_step_v2(dir), 0);
  // The pair rates are added to the bed rates only for the layer update. If they stayed in QSBEDF
  // and QWBEDF, later use of those arrays would count the bank erosion a second time.
  EXPECT_EQ(QSBEDF(2), 0.0f);
  EXPECT_EQ(QWBEDF(2), 0.0f);
  EXPECT_EQ(QSBEDF(3), 0.0f);
  EXPECT_EQ(QWBEDF(3), 0.0f);
  EXPECT_NEAR(HBED(2, 2), 0.01f - 10.0f * 3e-5f, 1e-7f);
  EXPECT_NEAR(HBED(3, 2), 0.01f + 10.0f * 3e-5f, 1e-7f);
  NBEPAIR = 0, ISBANKERO = 0;
}

TEST(SedToxStepV2, CellEmptiedByTheBedDriesAtTheDryingDepth) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  IPWFLOW = 1, HDRYTH = 0.05f, IDRYST.fill(0);
  // The top layer grows by 1.01 m: the depth becomes -0.01 m.
  g_bed_change = [] { HBED(2, 2) = 1.02f; };
  std::string console;
  ASSERT_EQ(run_step_v2(dir, &console), 0);
  // The computed depth of -0.01 m is replaced by the drying depth and the run goes on, whereas the
  // version-1 step stops on a depth that is not positive.
  EXPECT_EQ(HP(2), 0.05f);
  EXPECT_EQ(RHP(2), 1.0f / 0.05f);
  EXPECT_EQ(IDRYST(2), 2);
  EXPECT_FALSE(WETMASK(2));
  EXPECT_TRUE(WETMASK(3));
  // The mass over a unit of area is kept while the depth goes from 1 to 0.05 m, so a concentration
  // of 10 becomes 200.
  for (int K = 1; K <= KC; ++K) EXPECT_FLOAT_EQ(SED(2, K, 1), 10.0f / 0.05f);
  const std::vector<std::string> log = dir.lines("TAMOLOG.OUT");
  const std::string dried = io::fstring("(' CELL DRIED BY MORPH CHANGE',2I5,F12.5)", {IL(2), JL(2), 0.05f});
  EXPECT_NE(std::find(log.begin(), log.end(), dried), log.end());
  for (const std::string& line : log) EXPECT_EQ(line.find("NEG DEPTH"), std::string::npos);
  for (const char* name : {"BEDBINOUT(0)", "SURFCON", "RSTWRITE(1)"})
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), name), g_calls.end()) << name;
  HDRYTH = 0.0f;
}

TEST(SedToxStepV2, NegativeDryingDepthWritesBothSnapshotsThenTheDumpAndStops) {
  ScratchDir dir("ssedtox");
  StepFixture f;
  // With a negative drying depth the replaced value is itself negative, so drying cannot rescue
  // the cell and the step takes its fatal path.
  IPWFLOW = 1, HDRYTH = -0.001f;
  g_bed_change = [] { HBED(2, 2) = 1.02f; };
  EXPECT_EQ(run_step_v2(dir), 1);
  // Gives the position of the first matching call, or end() when there is none. Since end()
  // compares greater than any call, the order checks need the separate test that RSTWRITE was
  // recorded; SURFCON is then proved present as well.
  const auto at = [](const char* name) { return std::find(g_calls.begin(), g_calls.end(), name); };
  ASSERT_NE(at("BEDBINOUT(0)"), g_calls.end());
  EXPECT_LT(at("BEDBINOUT(0)"), at("SURFCON"));
  EXPECT_LT(at("SURFCON"), at("RSTWRITE(1)"));
  EXPECT_NE(at("RSTWRITE(1)"), g_calls.end());
  EXPECT_EQ(HP(2), -0.001f);
  const std::vector<std::string> log = dir.lines("TAMOLOG.OUT");
  bool found = false;
  for (const std::string& line : log)
    if (line.rfind("NEG DEPTH DUE TO MORPH CHANGE", 0) == 0 && line.size() > 30) {
      found = true;
      EXPECT_NE(line.find("-0.00100"), std::string::npos) << line;
    }
  EXPECT_TRUE(found);
  // With the model's own writers the snapshots and the dump are all there.
  ScratchDir d2("ssedtox");
  {
    // The inner scope ends the fixture, and with it the use of the real writers, before HDRYTH is
    // set back.
    StepFixture f2;
    IPWFLOW = 1, HDRYTH = -0.001f, ICONHOUT.fill(0);
    ICONHOUT(8) = 1;
    sedtox_members().RSTWRITE = real_sedtox_members().RSTWRITE;
    sedtox_members().BEDBINOUT = real_sedtox_members().BEDBINOUT;
    sedtox_members().SURFCON = real_sedtox_members().SURFCON;
    g_bed_change = [] { HBED(2, 2) = 1.02f; };
    EXPECT_EQ(run_step_v2(d2), 1);
    testing::expect_crash_dump(d2);
    EXPECT_TRUE(d2.exists("BED_TOP.OUT"));
    EXPECT_TRUE(d2.exists("SURFCON.OUT"));
  }
  HDRYTH = 0.0f;
}

// ---- Generalized vertical wrapper ---------------------------------------------

// Three cells of four layers of unequal thickness whose lowest active layers
// are 1, 2 and 4; every moved field holds 100 L + K (velocities 10 L + K)
// and QQ(L, K) = 0.001 (K + 1), so a value names its cell and layer.
struct GvcFixture : StepFixture {
  // The base fixture is built first with four water layers, and this body then replaces the water
  // fields with values that name their place. The layer thicknesses must add up to 1.
  GvcFixture() : StepFixture(3, 1, 1, 1, {"..."}, 4) {
    IGVC = 1, NCORPER = 0;
    const float dz[] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int K = 1; K <= 4; ++K) DZC(K) = dz[K - 1];
    DZIGSQ.allocate(KS);
    // One quarter over the squared distance between the centres of layers K and K + 1. For K = 1
    // the distance is 0.15, which gives 0.25 / 0.0225 = 11.11.
    for (int K = 1; K <= KS; ++K) DZIGSQ(K) = 0.25f / (0.5f * (dz[K - 1] + dz[K]) * 0.5f * (dz[K - 1] + dz[K]));
    GVCDZA.ensure(LC, KC), GVCDZB.ensure(LC, KC), GVCDZC.ensure(LC, KC);
    const int kg[] = {1, 1, 2, 4, 1};
    for (int L = 1; L <= LC; ++L) {
      KGVCP(L) = kg[std::min(L, 5) - 1];
      for (int K = 0; K <= KC; ++K) QQ(L, K) = 0.001f * static_cast<float>(K + 1);
      for (int K = 1; K <= KC; ++K) {
        const float v = 100.0f * static_cast<float>(L) + static_cast<float>(K);
        for (RArr2* a : {&SAL, &TEM, &DYE, &SFL, &POCW, &DOCW, &SEDAUX, &SEDAUX2, &SEDAUX3}) (*a)(L, K) = v;
        SED(L, K, 1) = SND(L, K, 1) = TOX(L, K, 1) = FPOCW(L, K, 1) = v;
        U(L, K) = V(L, K) = 10.0f * static_cast<float>(L) + static_cast<float>(K);
      }
    }
  }
};

// What the members saw of the compact columns, captured by the cohesive double.
std::vector<float> g_compact;

TEST(SedToxStepGvc, ColumnsMoveDownForTheStepAndBackWithZerosBelowTheirLowestLayer) {
  ScratchDir dir("ssedtox");
  GvcFixture f;
  // Captured inside the step because the columns are moved back before SSEDTOXGVC returns. By then
  // the compact form could no longer be seen.
  sedtox_members().CALSEDGVC = [] {
    g_compact.clear();
    for (int L = 2; L <= 4; ++L)
      for (int K = 1; K <= KC; ++K) g_compact.insert(g_compact.end(), {SED(L, K, 1), TOX(L, K, 1), U(L, K)});
  };
  ASSERT_EQ(testing::run_with_logs(dir, [] { SSEDTOXGVC(2, 1); }), 0);
  // During the step: cell 2 as it was, cell 3 three layers, cell 4 one layer.
  const std::vector<float> compact{
      201, 201, 21, 202, 202, 22, 203, 203, 23, 204, 204, 24,
      302, 302, 32, 303, 303, 33, 304, 304, 34, 0,   0,   0,
      404, 404, 44, 0,   0,   0,  0,   0,   0,  0,   0,   0,
  };
  // Layer K of the compact column is grid layer K + KGVCP - 1. Cell 3 starts at layer 2, so 302,
  // 303 and 304 fill its layers 1 to 3 and the fourth holds 0.
  EXPECT_EQ(g_compact, compact);
  // After it: the active layers back in place, zeros below, every field.
  for (int L = 2; L <= 4; ++L)
    for (int K = 1; K <= KC; ++K) {
      const bool active = K >= KGVCP(L);
      const float v = active ? 100.0f * static_cast<float>(L) + static_cast<float>(K) : 0.0f;
      const float u = active ? 10.0f * static_cast<float>(L) + static_cast<float>(K) : 0.0f;
      for (const RArr2* a : {&SAL, &TEM, &DYE, &SFL, &POCW, &DOCW, &SEDAUX, &SEDAUX2, &SEDAUX3})
        EXPECT_EQ((*a)(L, K), v) << "cell " << L << " layer " << K;
      EXPECT_EQ(SED(L, K, 1), v);
      EXPECT_EQ(SND(L, K, 1), v);
      EXPECT_EQ(TOX(L, K, 1), v);
      EXPECT_EQ(FPOCW(L, K, 1), v);
      EXPECT_EQ(U(L, K), u);
      EXPECT_EQ(V(L, K), u);
    }
  // The bed turbulence of the lowest active interface stays in QQ(L, 0).
  EXPECT_EQ(QQ(2, 0), 0.001f);
  // Cell 3 has its lowest active layer at 2, so the bed lies at interface 1, where the fixture put
  // 0.001 times 2. For cell 4 it is interface 3 with 0.004. Unlike the layer fields, this value is
  // not moved back.
  EXPECT_EQ(QQ(3, 0), 0.002f);
  EXPECT_EQ(QQ(4, 0), 0.004f);
}

TEST(SedToxStepGvc, CompactLayerSharesFollowTheirGridLayers) {
  ScratchDir dir("ssedtox");
  GvcFixture f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { SSEDTOXGVC(2, 1); }), 0);
  for (int L = 2; L <= 4; ++L) {
    // Cell 3 has kg = 2 and three active layers, so its compact layers take the shares of grid
    // layers 2, 3 and 4, together 0.9. Its fourth, empty layer keeps the share of grid layer 4.
    // Cell 4 has one active layer with a share of 0.4.
    const int kg = KGVCP(L), nact = KC - kg + 1;
    float sum = 0.0f, grid = 0.0f;
    for (int K = 1; K <= KC; ++K) {
      EXPECT_EQ(GVCDZB(L, K), GVCDZA(L, K));
      // The empty layers above the compact column keep their own share.
      const int g = K <= nact ? K + kg - 1 : K;
      EXPECT_EQ(GVCDZA(L, K), DZC(g));
      // DZIGSQ has KS entries, one for each interface between layers. The uppermost grid layer has
      // no interface above it, so its value is 0.
      EXPECT_EQ(GVCDZC(L, K), g <= KS ? DZIGSQ(g) : 0.0f);
      if (K <= nact) sum += GVCDZA(L, K);
    }
    for (int K = kg; K <= KC; ++K) grid += DZC(K);
    // The compact column holds the water of the active layers, no more.
    EXPECT_FLOAT_EQ(sum, grid) << "cell " << L;
  }
}

TEST(SedToxStepGvc, AColumnOfAllLayersGivesTheSigmaStep) {
  auto run = [](bool wrapped) {
    ScratchDir dir("ssedtox");
    GvcFixture f;
    // With the lowest active layer at 1 everywhere the columns are not shifted, so the wrapper
    // must give exactly the plain result. IGVC stays 1 in both runs, so both call CALSEDGVC, and
    // the erosion rates are set through that member.
    for (int L = 1; L <= LC; ++L) KGVCP(L) = 1;
    ISEDSTRB = 1, COEFR4 = 4.0f, COEFR5 = 1e-6f, IPWFLOW = 1;
    sedtox_members().CALSEDGVC = [] { QSBEDF(3) = 1e-6f, QWBEDF(3) = 1e-6f; };
    EXPECT_EQ(testing::run_with_logs(dir, [&] { wrapped ? SSEDTOXGVC(2, 1) : SSEDTOX(2, 1); }), 0);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      for (const RArr1* a : {&BSTRCOH, &TAUBED, &HP, &QMORPH}) out.push_back((*a)(L));
      for (int K = 1; K <= KC; ++K) out.insert(out.end(), {SED(L, K, 1), SAL(L, K), U(L, K)});
      out.push_back(HBED(L, 2));
    }
    return out;
  };
  EXPECT_EQ(run(true), run(false));
}

TEST(SedToxStepGvc, DiagnosticFilesAtTheStepBeforeTheCorrectionPassOnly) {
  const char* names[] = {"SSEDTOXGVC1.OUT", "SSEDTOXGVC2.OUT", "SSEDTOXGVC3.OUT", "SSEDTOXGVC0.OUT",
                         "SSEDTOXGVC4.OUT"};
  {
    ScratchDir dir("ssedtox");
    GvcFixture f;
    NCORPER = 3, N = 1;
    ASSERT_EQ(testing::run_with_logs(dir, [] { SSEDTOXGVC(2, 1); }), 0);
    for (const char* name : names) EXPECT_FALSE(dir.exists(name)) << name;
  }
  ScratchDir dir("ssedtox");
  GvcFixture f;
  // The files are written at N = NCORPER - 1, so a period of 3 gives them at step 2 and none at
  // step 1. Each then has one line for each of the three cells.
  NCORPER = 3, N = 2;
  ASSERT_EQ(testing::run_with_logs(dir, [] { SSEDTOXGVC(2, 1); }), 0);
  for (const char* name : names) EXPECT_EQ(dir.lines(name).size(), 3u) << name;
  // File 1 shows the column of cell 3 before the move and file 2 the compact one. File 4 shows it
  // after the return, with zeros below the lowest active layer, so its third line holds 404 in the
  // last place alone.
  EXPECT_EQ(dir.lines("SSEDTOXGVC1.OUT")[1],
            io::fstring("(3I5,25E10.2)", {IL(3), JL(3), 2, 301.0f, 302.0f, 303.0f, 304.0f}));
  EXPECT_EQ(dir.lines("SSEDTOXGVC2.OUT")[1],
            io::fstring("(3I5,25E10.2)", {IL(3), JL(3), 2, 302.0f, 303.0f, 304.0f, 0.0f}));
  EXPECT_EQ(dir.lines("SSEDTOXGVC4.OUT")[2],
            io::fstring("(3I5,25E10.2)", {IL(4), JL(4), 4, 0.0f, 0.0f, 0.0f, 404.0f}));
  EXPECT_EQ(dir.lines("SSEDTOXGVC0.OUT")[0],
            io::fstring("(3I5,8E14.5)", {IL(2), JL(2), 1, UBEDMAG(2), CDBED(2), TAUBED(2), BSTRCOH(2), BSTRSND(2)}));
}

}  // namespace
}  // namespace tamo
