// Whole runs of the executable with wetting and drying: the example estuary
// with tidal flats along both banks of its lower reach (bed 0.4 m above
// mean sea level under a 1.2 m tide), with and without a sub-grid channel
// link, run to its end; and the decks the start-up refuses for the wet/dry
// solve and its links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/deck.hpp"
#include "support/flats_deck.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {
namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The solves of the run log's steps: one per step and one per repeated pass.
int passes(const std::string& log) {
  int n = 0;
  const std::string key = " NCORDRY =";
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    n += 1 + std::atoi(log.c_str() + at + key.size());
  return n;
}

struct Flats {
  int iwetdry = 1;      // item 5 of card 5 as given (negative: with the dry-cell classes)
  bool link = false;    // one link from (10, 4) to (40, 5), layout 2 of "MODCHAN.INP"
  bool flats = true;    // the tidal flats on the banks
  int isolver = 9;
  int iwdalt = 0;
  bool three_level = false;  // the three-time-level driver, a correction pass every 3 steps
};

// The estuary with balances and the negative-depth report on, with its
// tidal flats.
void write_flats(const ScratchDir& dir, const Flats& f) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  replace_deck_line(dir, "C CARD 5:", "0 0 0 0 0 1 0 0 0 0 0 0",
               "0 0 0 0 " + std::to_string(f.iwetdry) + " 1 " + std::to_string(f.iwdalt) + " 0 0 0 0 0");
  replace_deck_line(dir, "C CARD 2:", "0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 1 0 1 0 0");
  // Two tidal cycles (one under the three-level driver, a correction pass
  // every third step), the harmonic analysis of the last one off.
  replace_deck_line(dir, "C CARD 7:", "4 744 0 1 0 8 0 1 744 1 0",
                    f.three_level ? "1 744 0 1 0 3 0 1 744 1 0" : "2 744 0 1 0 8 0 1 744 1 0");
  if (f.three_level) replace_deck_line(dir, "C CARD 1:", "0 0 0 1 0 0 0 1 0", "0 0 0 0 0 0 0 1 0");
  replace_deck_line(dir, "C CARD 82:", "1 3 2 0 0", "0 3 2 0 0");
  if (f.isolver != 9)
    replace_deck_line(dir, "C CARD 3:", "1.8 1.E-9 500 9 1.8 1.E-12 1000 0 0 0 0.",
                 "1.8 1.E-9 500 " + std::to_string(f.isolver) + " 1.8 1.E-12 1000 0 0 0 0.");
  if (f.link) {
    replace_deck_line(dir, "C CARD 14:", "1 0 0 0 0 0 0 0 0 0", "1 0 0 0 2 0 0 0 0 0");
    write_one_link(dir);
  }
  if (f.flats) raise_bank_flats(dir);
}

// The relative volume errors " R VOL/END ER" of every balance period.
std::vector<double> volume_errors(const ScratchDir& dir, const std::string& file = "BAL2T.OUT") {
  const std::vector<std::string> lines = dir.lines(file);
  std::vector<double> e;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].rfind(" R VOL/END ER", 0) == 0) e.push_back(std::strtod(lines[i + 2].c_str(), nullptr));
  return e;
}

// Two tidal cycles of the estuary with its flats: with drying passes and
// the dry-cell classes, with and without a link, and with rewetting passes
// and a link, the run ends
// normally; its pass counts go to the run log, its wet-cell changes to
// "WETDRYCHG.OUT", its link table to "MODCHAN.OUT"; its volume error stays
// at the level of the same estuary without flats or drying (a few 1e-7).
TEST(WetDryRuns, TidalFlatsRunToTheirEndAndKeepTheirVolume) {
  ScratchDir plain_dir("flatsplain");
  write_flats(plain_dir, {.iwetdry = 0, .flats = false});
  const RunResult plain = run_tamo(plain_dir, 300);
  ASSERT_EQ(plain.status, 0) << plain.out;
  double plain_err = 0.0;
  for (double e : volume_errors(plain_dir)) plain_err = std::max(plain_err, std::fabs(e));
  ASSERT_GT(plain_err, 0.0);

  struct Case {
    const char* name;
    Flats flats;
  };
  const Case cases[] = {
      {"drying passes with dry-cell classes", {.iwetdry = -1}},
      {"drying passes with dry-cell classes and a link", {.iwetdry = -1, .link = true}},
      {"rewetting passes with dry-cell classes and a link", {.iwetdry = -99, .link = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("flats");
    write_flats(dir, c.flats);
    if (c.flats.iwetdry == -99 || c.flats.iwetdry == 99) write_wet_start(dir);
    const RunResult run = run_tamo(dir, 300);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string log = dir.read("TAMOLOG.OUT");
    EXPECT_GT(count(log, " NCORDRY =    1"), 0);
    EXPECT_EQ(count(log, " NCORDRY ="), 744);  // the log's last period
    EXPECT_FALSE(has(log, "NEG DEPTH"));
    const std::vector<std::string> changes = dir.lines("WETDRYCHG.OUT");
    EXPECT_EQ(changes.size() > 1, c.flats.iwetdry < 0) << changes.size();
    if (c.flats.link) {
      EXPECT_EQ(count(log, " N, # ACTIVE 2 GRID FLOWS = "), passes(log));
      EXPECT_TRUE(has(dir.read("MODCHAN.OUT"), "    N    NMD  MTYP   I    J  IDRY"));
    }
    const std::vector<double> err = volume_errors(dir);
    ASSERT_EQ(err.size(), 2u);
    for (double e : err) EXPECT_LT(std::fabs(e), 5.0 * plain_err) << e;
  }
}

// The same estuary under the three-time-level driver over one tidal cycle:
// with its flats and drying passes, and without flats with one link and no
// drying, the run ends normally, every cell reported with a negative depth
// marked dry (none without flats), the drying log present only with
// drying, and the volume error of the cycle at the level of the same run
// without flats, drying or link.
TEST(WetDryRuns, ThreeLevelTidalFlatsAndALinkRunToTheirEnd) {
  ScratchDir plain_dir("flats3plain");
  write_flats(plain_dir, {.iwetdry = 0, .flats = false, .three_level = true});
  const RunResult plain = run_tamo(plain_dir, 300);
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::vector<double> plain_err = volume_errors(plain_dir, "BAL.OUT");
  ASSERT_EQ(plain_err.size(), 1u);
  EXPECT_LT(std::fabs(plain_err[0]), 1e-6);

  struct Case {
    const char* name;
    Flats flats;
  };
  const Case cases[] = {
      {"drying passes on the flats", {.iwetdry = 1, .three_level = true}},
      {"one link without drying", {.iwetdry = 0, .link = true, .flats = false, .three_level = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("flats3");
    write_flats(dir, c.flats);
    const RunResult run = run_tamo(dir, 300);
    ASSERT_EQ(run.status, 0) << run.out;
    // The older level's outflow of a flat cell the drying closed no longer
    // empties it below zero: no depth is reported negative.
    const std::string log = dir.read("TAMOLOG.OUT");
    EXPECT_FALSE(has(log, "NEG DEPTH"));
    EXPECT_EQ(std::filesystem::exists(dir.path() / "DRYWET.LOG"), c.flats.iwetdry > 0);
    const std::vector<double> err = volume_errors(dir, "BAL.OUT");
    ASSERT_EQ(err.size(), 1u);
    for (double e : err) EXPECT_LT(std::fabs(e), 1e-6) << e;
  }
}

// Decks the start-up refuses, each with its message on the console and in
// both listings and a failing exit.
TEST(WetDryRuns, StartUpRefusesDecksItCannotSolve) {
  struct Case {
    const char* what;
    Flats flats;
    std::string modchan;  // records of "MODCHAN.INP" (empty: the deck's own)
    std::string message;
  };
  const Case cases[] = {
      {"wet/dry solve with the scaled solver", {.iwetdry = 1, .isolver = 99}, "",
       " ISOLVER (ITEM 4 OF CARD 3) IS 99: THE TWO-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {"three-level link solve with the scaled solver", {.iwetdry = 0, .link = true, .isolver = 99, .three_level = true}, "",
       " ISOLVER (ITEM 4 OF CARD 3) IS 99: THE THREE-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {"alternative wet/dry option: no solve", {.iwetdry = 0, .iwdalt = 1}, "",
       " NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = -1 (CARD 5 ITEM 5, -1 WHEN IWDALT = 1 AT ITEM 7), "
       "IMDCHAN = 0 (CARD 14 ITEM 5)"},
      {"link without partner", {.iwetdry = 1, .link = true}, "1 10 4 1 1 1 1 200. -1.\n",
       "  CONNECTION 1 OF FILE MODCHAN.INP HAS TYPE 1 AND NO PARTNER"},
      {"link to the open boundary", {.iwetdry = 1, .link = true}, "2 10 4 1 1 2 5 200. -1.\n",
       "  CONNECTION 1 OF FILE MODCHAN.INP JOINS THE OPEN-BOUNDARY CELL I,J = 2,5"},
      {"link of length 0", {.iwetdry = 1, .link = true}, "1 10 4 40 5 1 1 0. -1.\n",
       "  CONNECTION 1 OF FILE MODCHAN.INP HAS LENGTH 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wdbad");
    write_flats(dir, c.flats);
    if (!c.modchan.empty()) dir.write("MODCHAN.INP", modchan_head() + c.modchan);
    const RunResult run = run_tamo(dir);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(has(run.out, c.message)) << run.out;
    EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), c.message));
    EXPECT_TRUE(has(dir.read("TAMO.OUT"), c.message));
  }
}

}  // namespace
}  // namespace tamo::testing
