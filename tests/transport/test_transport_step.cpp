// The serial transport step: which classes it advects and diffuses, dye
// decay, the sediment schedule, the stops of the members not built yet, and
// the start-up warnings for class settings that advect nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/output.hpp"
#include "state/restart_fields.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

// Two cells side by side, two layers, an eastward flow and a vertical
// diffusivity; salinity 10 west, 0 east, bottom layers 4 units saltier.
void build_pair(const ScratchDir& dir) {
  testing::build_transport_basin(dir, 2, 1, 2);
  // The flow crosses the one face between the cells, the west face of the second. close_continuity
  // turns it into 60 * 50 / 10000 = 0.3 m of depth, leaving 1.7 m west and 2.3 m east. Both layers
  // carry the same flow, so W2 is 0 and vertical exchange comes from diffusion alone.
  for (int K = 1; K <= 2; ++K) UHDY2(cell(2, 1), K) = 50.0f;
  testing::close_continuity(DT);
  AB.fill(0.01f);
  for (int K = 1; K <= 2; ++K) {
    SAL(cell(1, 1), K) = 10.0f + (K == 1 ? 4.0f : 0.0f);
    SAL(cell(2, 1), K) = K == 1 ? 4.0f : 0.0f;
  }
  SAL1 = SAL;
}

// The two layers are equally thick, so vertical mixing keeps this plain sum: 14 + 10 = 24 west and
// 4 + 0 = 4 east. A change beyond rounding means that advection moved salt.
double layer_sum(int L) { return double(SAL(L, 1)) + double(SAL(L, 2)); }

TEST(TransportStep, ClassesThatAreDiffusedButNotAdvected) {
  struct Case {
    const char* name;
    int transw, advopt, i1dchan;
    bool advected;
  };
  const std::vector<Case> cases = {
      {"an active class is advected", 1, 0, 0, true},
      {"TRANSW 2 is diffused only", 2, 0, 0, false},
      {"ADVOPT 6 is diffused only", 1, 6, 0, false},
      {"a negative channel control advects nothing", 1, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("step");
    build_pair(dir);
    TRANSW(1) = c.transw;
    ADVOPT(1) = c.advopt;
    I1DCHAN = c.i1dchan;
    const double west = layer_sum(cell(1, 1));
    const float bottom = SAL(cell(1, 1), 1);
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC(2, 1); }), 0);
    EXPECT_LT(SAL(cell(1, 1), 1), bottom);  // mixed toward the surface layer in every case
    // First-order upwind advection carries 0.3 m of western water into the 2 m of the east cell,
    // so the eastern sum rises from 4 to about (2 * 4 + 0.3 * 24) / 2.3 = 6.6. Without advection
    // the western sum stays at 24.
    if (c.advected)
      EXPECT_GT(layer_sum(cell(2, 1)), 4.0 + 1e-3);
    else
      EXPECT_NEAR(layer_sum(cell(1, 1)), west, 1e-5);
  }
}

TEST(TransportStep, DyeDecaysByOneOverOnePlusRateTimesStep) {
  for (float rate : {0.0f, 1.0f / 60.0f}) {
    ScratchDir dir("dye");
    build_pair(dir);
    TRANSW(3) = 1;
    DYEDECAY = rate;
    // A uniform field gives advection and mixing nothing to change, which leaves the decay. At
    // rate 1/60 per second and DT = 60 s the factor is 1 / (1 + 60/60) = 0.5, so 8 becomes 4.
    for (int K = 1; K <= 2; ++K) DYE(cell(1, 1), K) = DYE(cell(2, 1), K) = 8.0f;
    DYE1 = DYE;
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC(2, 1); }), 0);
    for (int K = 1; K <= 2; ++K) EXPECT_FLOAT_EQ(DYE(cell(2, 1), K), rate == 0.0f ? 8.0f : 4.0f);
  }
}

TEST(TransportStep, SedimentStepIsDueEveryNsedperCalls) {
  ScratchDir dir("sedper");
  build_pair(dir);
  TRANSW(6) = 1;
  // The fields of a run with the cohesive switch on.
  allocate_class_fields();
  allocate_restart_fields();
  allocate_output_fields();
  // build_pair leaves NSEDPER at 1, so the period is set after it. Calls 1 and 2 raise both
  // counters and sum DT to 60 and 120 s; the third reaches the period, puts ISEDCNT back to 0 and
  // leaves 180 s in DTSED.
  NSEDPER = 3;
  for (int call = 1; call <= 2; ++call) {
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC(2, 1); }), 0);
    EXPECT_EQ(ISEDCNT, call);
    EXPECT_EQ(ICALTOXB, call);
    EXPECT_FLOAT_EQ(DTSEDSUM, call * DT);
  }
  // The third call runs the sediment step over the three passes (its
  // members, here doing nothing, are the sediment layer's concern).
  for (IArr1* a : {&ISURFERO, &IMASSERO}) a->allocate(1), a->fill(0);
  for (RArr1* a : {&ESURF0, &TCSURF0, &VRDREF}) a->allocate(1), a->fill(0.0f);
  // The reference reaches members that the step itself calls, so the stubs must be in place before
  // the third call and are taken out again before the checks.
  SedToxMembers& m = sedtox_members();
  m.CALSED = [] {};
  m.BEDLAYER = [](io::Unit*) {};
  m.BEDCONS = [](const ConsolidationStep&) {};
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC(2, 1); }), 0);
  reset_sedtox_members();
  EXPECT_EQ(ISEDCNT, 0);
  EXPECT_FLOAT_EQ(DTSED, 3 * DT);
}

TEST(TransportStep, StartupWarnsOnceForEachSettingThatAdvectsNothing) {
  struct Case {
    const char* name;
    void (*set)();
    const char* warning;  // nullptr: no warning
  };
  // The lambdas capture nothing and so convert to the plain function pointer. They run after
  // build_transport_basin, which would otherwise undo their settings.
  const std::vector<Case> cases = {
      {"plain settings", [] { TRANSW(1) = 1; }, nullptr},
      {"TRANSW 2", [] { TRANSW(2) = 2; },
       " WARNING: CLASS 2 (TEMPERATURE) HAS TRANSW = 2: IT IS DIFFUSED BUT NOT ADVECTED"},
      {"ADVOPT 7", [] { TRANSW(5) = 1; ADVOPT(5) = 7; },
       " WARNING: CLASS 5 (TOXIC) HAS ADVOPT = 7: IT IS DIFFUSED BUT NOT ADVECTED"},
      {"no sediment period", [] { TRANSW(7) = 1; NSEDPER = 0; },
       " WARNING: NSEDPER = 0: THE SEDIMENT AND TOXIC STEP NEVER RUNS"},
      {"residual fluxes on generalized layers", [] { IGVC = 1; IRESTROUT = 1; IRESAVG = 0; },
       " WARNING: THE GENERALIZED VERTICAL LAYERS KEEP NO CONSTITUENT FLUXES: THE RESIDUAL CONSTITUENT FLUXES STAY 0"},
      {"generalized layers without the residual averaging", [] { IGVC = 1; IRESTROUT = 1; IRESAVG = 2; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("warn");
    testing::build_transport_basin(dir, 2, 1, 1);
    c.set();
    std::string console;
    ASSERT_EQ(testing::run_with_logs(dir, [] { transport_startup_warnings(); }, &console), 0);
    // reset_transport_controls does not clear these two, so without this line they could carry
    // over into the next case.
    IGVC = IRESTROUT = 0;
    std::vector<std::string> log;
    for (const std::string& l : dir.lines("TAMOLOG.OUT"))
      if (l.find("WARNING") != std::string::npos) log.push_back(l);
    if (!c.warning) {
      EXPECT_EQ(console, "");
      EXPECT_TRUE(log.empty());
    } else {
      EXPECT_EQ(console, std::string(c.warning) + "\n");
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0], c.warning);
    }
  }
}

}  // namespace
}  // namespace tamo
