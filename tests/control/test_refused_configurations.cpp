// The configurations the model refuses, one small deck each, run by the
// real executable: each stops before its first step with the first line of
// its message on the console and in "TAMOLOG.OUT", and exit status 1. The README's list of what TAMO does not do follows this table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

constexpr int kNx = 4, kNy = 3, kKc = 2;

// Card 1 of a run on generalized vertical layers on two (or three) time
// levels, and card 5 with the turbulence closure 1.
constexpr const char* kGvc2 = "0 0 1 1 0 0 1 1 0";
constexpr const char* kGvc3 = "0 0 1 0 0 0 1 1 0";
constexpr const char* kClosure1 = "0 0 0 0 0 1 0 0 0 0 0 0";

// Card 8 with a dynamic step (DTDYNFAC, item 9).
std::string dynamic_step(int steps) { return testing::values("86400.", "0.", steps * 60.0, "1E-4", 0, 0, 0, 0, "0.5", "0.", "0."); }

struct Refusal {
  const char* what;
  std::function<void(Deck&)> edit;
  const char* message;  // first line of the message
  bool gvc = false;     // the layer files of generalized vertical layers
  std::string class_row = "1 1 0 0 0 0 0 0 0 0";
  bool linkage_map = false;  // the linkage cell map "CELLLT.INP", a copy of "CELL.INP"
};

TEST(RefusedConfigurations, StopBeforeTheFirstStepWithTheirReason) {
  const std::vector<Refusal> cases = {
      {"momentum option 3 on two time levels", [](Deck& d) { d.card_number(5, "3 0 0 0 0 0 0 0 0 0 0 0"); },
       " IMOMOPT = 3 (CARD 5 ITEM 1) HALVES THE STEP OF THE LAYER VELOCITIES, WHICH NO"},
      {"momentum option 7 on three time levels",
       [](Deck& d) { d.card_number(1, "0 0 0 0 0 0 1 1 0").card_number(5, "7 0 0 0 0 0 0 0 0 0 0 0"); },
       " IMOMOPT = 7 (CARD 5 ITEM 1) SELECTS NO MOMENTUM ROUTINE OF THE THREE-TIME-LEVEL DRIVER: CHOOSE 0, 1, 2, 5, 6 "
       "OR 9"},
      {"no free-surface solve", [](Deck& d) { d.card_number(5, "0 0 0 0 0 0 1 0 0 0 0 0"); },
       " NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = -1"},
      {"solver 14", [](Deck& d) { d.card_number(3, "1.8 1E-12 500 14 1.8 1E-12 500 0 0 0 0."); },
       " ISOLVER (ITEM 4 OF CARD 3) IS 14: THE TWO-TIME-LEVEL SIGMA SOLVE TAKES 9, 99 OR 9999"},
      {"half-implicit momentum on generalized layers", [](Deck& d) { d.card_number(1, "0 0 1 2 0 0 1 1 0"); },
       " I2TLMODE = 2 (CARD 1 ITEM 4): THE IMPLICIT MOMENTUM FORM HAS NO GENERALIZED-VERTICAL MEMBER", true},
      {"closure variant 3 on generalized layers",
       [](Deck& d) { d.card_number(1, kGvc3).card_number(5, kClosure1).card_number(121, "3 0 0 0 0 0 0 0 0."); },
       " CLASSOPT(0) (CARD 12.1 ITEM 1) IS 3: THE GENERALIZED-VERTICAL TURBULENCE TRANSPORT TAKES 1 OR 2", true},
      {"wave field with closure 1 on generalized layers, two time levels",
       [](Deck& d) {
         d.card_number(1, kGvc2).card_number(5, kClosure1).card_number(121, "1 0 0 0 0 0 0 0 0.");
         d.card_number(14, "0 0 0 0 0 2 0 0 0 0");
       },
       " IWAVEOPT (CARD 14 ITEM 6) IS 2: NO WAVE SOURCE OF TURBULENCE IN THE TWO-TIME-LEVEL DRIVER ON GENERALIZED "
       "VERTICAL LAYERS",
       true},
      {"advection scheme 5 on generalized layers", [](Deck& d) { d.card_number(1, kGvc2); },
       " ADVOPT (CARD 6 ITEM 3) OF CLASS 1 IS 5: THE ADVECTION SCHEMES 4 AND 5 DO NOT RUN ON GENERALIZED VERTICAL "
       "LAYERS",
       true, "1 1 5 0 0 0 0 0 0 0"},
      {"behaving tracer on generalized layers",
       [](Deck& d) {
         d.card_number(1, kGvc2);
         std::string rows = testing::constituent_classes("1 1 0 0 0 0 0 0 0 0");
         const std::size_t at = rows.find("0 0 0 0 0 0 0 0 0 0", rows.rfind("1 1 0 0 0 0 0 0 0 0") + 1);
         rows.replace(at, 19, "1 1 0 0 0 0 0 0 0 0");  // the row of class 4
         d.card_number(6, rows);
       },
       " TRANSW(4) (CARD 6) IS 1 WITH IGVC = 1 (ITEM 3 OF CARD 1): THE BEHAVING TRACER HAS NO GENERALIZED-VERTICAL-LAYER "
       "FORM",
       true},
      {"eutrophication-grid linkage on two time levels", [](Deck& d) { d.card_number(5, "0 0 0 99 0 0 0 0 0 0 0 0"); },
       " IWASP = 99 ON CARD 5 SELECTS THE ICM LINKAGE, WHICH THE TWO-TIME-LEVEL SIGMA DRIVER", false,
       "1 1 0 0 0 0 0 0 0 0", true},
      {"dynamic step with water quality",
       [](Deck& d) {
         d.card_number(8, dynamic_step(10));
         std::string rows = testing::constituent_classes("1 1 0 0 0 0 0 0 0 0");
         rows.replace(rows.rfind("0 0 0 0 0 0 0 0 0 0"), 19, "1 1 0 0 0 0 0 0 0 0");  // the row of class 8
         d.card_number(6, rows);
       },
       " TRANSW(8) = 1 ON CARD 6 NEEDS A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"},
      {"dynamic step with the dispersion analysis",
       [](Deck& d) { d.card_number(8, dynamic_step(10)).card_number(5, "0 0 2 0 0 0 0 0 0 0 0 0"); },
       " IDISP = 2 ON CARD 5 NEEDS A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"},
      {"dynamic step with residual particles",
       [](Deck& d) { d.card_number(8, dynamic_step(10)).card_number(67, "0 0 0 0 1 2 3 2 3 1 0"); },
       " ILRPD = 1 ON CARD 67 NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"},
      {"dynamic step with surface amplitude maps",
       [](Deck& d) { d.card_number(8, dynamic_step(10)).card_number(82, "0 0 0 0 1"); },
       " ISURFAMP = 1 ON CARD 82 NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"},
      {"transport only without an averaging period",
       [](Deck& d) {
         d.card_number(4, "1 0 0 0 0. 0. 0 0").card_number(7, testing::values(1, 10, 0, 0, 1, 4, 0, 0, 0, 1, 0));
       },
       " TRANSPORT-ONLY RUN: THE AVERAGING PERIOD NLOGPER (NINTH ITEM OF THE TIME CARD) MUST BE POSITIVE, NLOGPER = 0"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("refused");
    Deck d = testing::common_deck(kNx, kNy, kKc, 10, 60.0, 10, c.class_row);
    c.edit(d);
    d.write(dir);
    testing::write_cells(
        dir, kNx, kNy, kKc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
        [](int, int, double) { return 10.0; });
    if (c.gvc) testing::write_gvc_files(dir, kNx, kNy, [](int, int) { return kKc; });
    if (c.linkage_map) dir.write("CELLLT.INP", dir.read("CELL.INP"));
    const testing::RunResult run = testing::run_tamo(dir, 60);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out.substr(run.out.size() > 700 ? run.out.size() - 700 : 0);
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos);
    EXPECT_FALSE(dir.exists("RESTART.OUT"));
  }
}

// The channel network in two layers (its momentum forms no shear forcing
// for the layers, so the run is undefined) or under a dynamic step (it
// steps by the base step): refused before the first step.
TEST(RefusedConfigurations, TheChannelNetworkRunsOnOneLayerByTheBaseStep) {
  struct Case {
    const char* what;
    bool two_layers;
    const char* message;
  };
  const Case cases[] = {
      {"two layers", true,
       " IMOMOPT = 10 (CARD 5 ITEM 1) WITH KC = 2 (CARD 901 ITEM 1): THE CHANNEL NETWORK RUNS ON ONE LAYER; ITS "
       "MOMENTUM FORMS NO SHEAR FORCING FOR THE LAYERS"},
      {"dynamic step", false, ": THE CHANNEL NETWORK (IMOMOPT = 10) STEPS BY DT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("refused-channel");
    testing::write_channel_network(dir, 10, false, [&c](Deck& d) {
      if (c.two_layers)
        d.card_number(901, "2 1 0 0. 0. 0").card_number(10, testing::layer_card(2));
      else
        d.card_number(8, testing::values("86400.", "0.", 100.0, "1E-4", 0, 0, 1, 0, "0.5", "0.", "0."));
    });
    if (c.two_layers) {
      // The initial salinity of both layers: each cell's line gains a value.
      std::string salt;
      int line = 0;
      for (const std::string& l : dir.lines("SALT.INP")) salt += l + (++line > 5 ? " 10.\n" : "\n");
      dir.write("SALT.INP", salt);
    }
    const testing::RunResult run = testing::run_tamo(dir, 60);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos)
        << run.out.substr(run.out.size() > 700 ? run.out.size() - 700 : 0);
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos);
  }
}

}  // namespace
}  // namespace tamo
