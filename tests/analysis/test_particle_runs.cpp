// Drifters and residual particles in whole two-level runs of the real
// executable: a closed basin of 6 by 3 cells released from a tilted surface
// sloshes for two reference periods with two drifters and the particles of
// each method, and the run writes the drifter file, the particle log, both
// vector files and the section families, ending normally. One and four
// threads give the same files. And the start-up stops on trackers it cannot
// run: a drifter on land or outside the layers, a release rectangle outside
// the grid, a section cell off the water, and particles with a multiplied
// or dynamic time step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

constexpr int kNx = 6, kNy = 3, kSteps = 40;  // two reference periods of 20 steps of 30 s

struct Tracking {
  int ilrpd = 1;
  int releases = 2;
  std::string rectangle = "2 7 2 4";      // card 67 items 6-9
  std::string drifters = "3.2 3. 1.5\n5.5 2.9 2.";
  std::string card7 = values(2, kSteps / 2, 0, 0, 1, 4, 0, 0, 10, 1, 0);
  std::string dtdynfac = "0.";
  int sections = 2;
  std::string cells = "0. 3 3\n0. 4 3\n0. 5 3\n0. 4 2\n0. 4 3\n0. 4 4";  // card 79
};

// The basin deck: two layers, two time levels, the conjugate-gradient
// surface solve; its bed falls 1 m towards the east and its surface starts
// 10 cm higher at the west end.
void write_basin(const ScratchDir& dir, const Tracking& t) {
  Deck d;
  std::string sections = "1 3 0. 'ALONG ROW 3'\n2 3 90. 'ACROSS COLUMN 4'";
  std::string cells = t.cells;
  if (t.sections == 0) sections = cells = "";
  d.card_number(1, "0 0 0 1 0 0 1 1 0")
      .card_number(3, "1.8 1E-12 500 9 1.8 1E-12 500 0 0 0 0.")
      .card_number(7, t.card7)
      .card_number(8, values("86400.", "0.", 600.0, "1E-4", 0, 0, 0, 0, t.dtdynfac, "0.", "0."))
      .card_number(9, values(kNx + 2, kNy + 2, kNx * kNy + 2, kNx * kNy, 0, 1, kNx * kNy, 0, 0, 0, 0, "0.", "0."))
      .card_number(67, values(1, 2, 1, 5, t.ilrpd, t.rectangle, t.releases, 1))
      .card_number(68, t.drifters)
      .card_number(69, "0. 1. 0. 10. 1. 0.")
      .card_number(77, values(t.sections, 0, 0, 0))
      .card_number(78, sections)
      .card_number(79, cells);
  d.write(dir);
  std::string map = "C\nC\nC\nC\n", dxdy = "C\nC\nC\nC\n";
  char rec[128];
  for (int j = kNy + 2; j >= 1; --j) {
    std::snprintf(rec, sizeof rec, "%3d  ", j);
    map += rec;
    for (int i = 1; i <= kNx + 2; ++i) map += (j == 1 || j == kNy + 2 || i == 1 || i == kNx + 2) ? '9' : '5';
    map += '\n';
  }
  for (int j = 2; j <= kNy + 1; ++j)
    for (int i = 2; i <= kNx + 1; ++i) {
      const double x = (i - 2) / double(kNx - 1), bed = -2.0 - x;
      std::snprintf(rec, sizeof rec, "%d %d 100. 100. %.4f %.4f 0.01\n", i, j, 0.05 - 0.1 * x - bed, bed);
      dxdy += rec;
    }
  dir.write("CELL.INP", map);
  dir.write("DXDY.INP", dxdy);
}

const char* const kOutputs[] = {"DRIFTER.OUT", "LRPD.LOG",    "LMVVECH.OUT", "ALMVVCH.OUT", "LMVCNV1.OUT",
                                "ALVCNV1.OUT", "LMVCVT2.OUT", "ALVCVT2.OUT", "LMVVCV2.OUT", "ALVVCV2.OUT"};

TEST(ParticleRuns, EveryMethodRunsToTheEndAndWritesItsFilesTheSameOnOneAndFourThreads) {
  for (int ilrpd : {1, 2, 3}) {
    SCOPED_TRACE("ILRPD = " + std::to_string(ilrpd));
    std::vector<std::string> first;
    for (int threads : {1, 4}) {
      ScratchDir dir("particles");
      Tracking t;
      t.ilrpd = ilrpd;
      write_basin(dir, t);
      const testing::RunResult run = testing::run_tamo(dir, 300, threads);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      std::vector<std::string> files;
      for (const char* name : kOutputs) {
        ASSERT_TRUE(dir.exists(name)) << name;
        files.push_back(dir.read(name));
      }
      if (first.empty()) {
        first = files;
      } else {
        for (std::size_t f = 0; f < files.size(); ++f) EXPECT_EQ(files[f], first[f]) << kOutputs[f];
      }
      // Header, start positions, and a block of the two drifters every
      // fifth call from step 1 on: 40 calls, 8 blocks.
      const std::vector<std::string> drift = dir.lines("DRIFTER.OUT");
      ASSERT_EQ(drift.size(), 5u + 8u * 3u);
      EXPECT_EQ(drift[1], "         2         2");
      EXPECT_EQ(drift[2], "         1");
      EXPECT_EQ(drift[5], "         5");
      // Releases at steps 10 and 20; the first ends after its 21st move.
      EXPECT_EQ(dir.read("LRPD.LOG"),
                "  LRPDRT     1  ACTIVATED AT TIME STEP    10\n"
                "  LRPDRT     2  ACTIVATED AT TIME STEP    20\n"
                "  LRPDRT     1  DEACTIVATED AT TIME STEP    30\n");
      // 18 columns per release block, both layers' velocities: the basin
      // sloshes, so the particles moved.
      const std::vector<std::string> vec = dir.lines("LMVVECH.OUT");
      ASSERT_EQ(vec.size(), 3u + 2u * 19u);
      EXPECT_EQ(vec[3], "        10");
      EXPECT_EQ(vec[22], "        20");
      EXPECT_EQ(dir.lines("ALMVVCH.OUT")[3], "        40");
      bool moved = false;
      for (std::size_t i = 4; i < 22; ++i) moved = moved || vec[i].find("0.000000E+00 0.000000E+00 0.000000E+00 0.000000E+00") == std::string::npos;
      EXPECT_TRUE(moved);
      // Section 1: header, then per release the step, and per cell its
      // record and one line of two layer values.
      EXPECT_EQ(dir.lines("LMVCNV1.OUT").size(), 3u + 2u * (1u + 3u * 2u));
      EXPECT_EQ(dir.lines("LMVVCV2.OUT").size(), 3u + 2u * (1u + 3u * 3u));
      EXPECT_EQ(dir.lines("ALVVCV2.OUT").size(), 3u + 1u + 3u * 3u);
    }
  }
}

TEST(ParticleRuns, StartUpStopsOnTrackersItCannotRun) {
  struct Case {
    const char* what;
    Tracking t;
    const char* message;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, const char* message, auto change) {
    Tracking t;
    change(t);
    cases.push_back({what, t, message});
  };
  add("drifter on the closed ring", "  THE CELL I,J = 1,3 OF DRIFTER 2 OF CARD 68 IS NOT A WATER CELL OF THE GRID",
      [](Tracking& t) { t.drifters = "3. 3. 1.\n1.4 3. 1."; });
  add("drifter start on x = I + 0.5 rounds into the ring",
      "  THE CELL I,J = 8,3 OF DRIFTER 1 OF CARD 68 IS NOT A WATER CELL OF THE GRID",
      [](Tracking& t) { t.drifters = "7.5 3. 1.\n3. 3. 1."; });
  add("drifter above the surface", "  THE START LAYER 2.5 OF DRIFTER 1 OF CARD 68 IS NOT INSIDE THE LAYERS 1..2",
      [](Tracking& t) { t.drifters = "3. 3. 2.5\n3. 3. 1."; });
  add("drifter below the bed", "  THE START LAYER 0.4 OF DRIFTER 2 OF CARD 68 IS NOT INSIDE THE LAYERS 1..2",
      [](Tracking& t) { t.drifters = "3. 3. 1.\n3. 3. 0.4"; });
  add("rectangle past the east edge",
      "  THE PARTICLE RELEASE RECTANGLE I = 2..9, J = 2..4 OF CARD 67 IS NOT INSIDE THE GRID I = 1..8, J = 1..5",
      [](Tracking& t) { t.rectangle = "2 9 2 4"; });
  add("rectangle below the first row",
      "  THE PARTICLE RELEASE RECTANGLE I = 2..7, J = 0..4 OF CARD 67 IS NOT INSIDE THE GRID I = 1..8, J = 1..5",
      [](Tracking& t) { t.rectangle = "2 7 0 4"; });
  add("section cell on the closed ring, read for the particles alone",
      "  THE CELL I,J = 1,3 OF CELL 1 OF SECTION 1 OF CARD 79 IS NOT A WATER CELL OF THE GRID",
      [](Tracking& t) { t.cells = "0. 1 3\n0. 4 3\n0. 5 3\n0. 4 2\n0. 4 3\n0. 4 4"; });
  add("multiplied step",
      " ILRPD = 2 ON CARD 67 NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)",
      [](Tracking& t) {
        t.ilrpd = 2;
        t.card7 = values(2, kSteps / 2, 0, 0, 1, 4, 0, 0, 10, 2, 0);
      });
  add("dynamic step",
      " ILRPD = 3 ON CARD 67 NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)",
      [](Tracking& t) {
        t.ilrpd = 3;
        t.dtdynfac = "0.5";
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("particles_bad");
    write_basin(dir, c.t);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(has(run.out, c.message)) << run.out;
    EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), c.message));
    EXPECT_FALSE(dir.exists("DRIFTER.OUT"));
  }
  // A reversed rectangle releases nothing and runs.
  ScratchDir dir("particles_none");
  Tracking t;
  t.rectangle = "7 2 2 4";
  write_basin(dir, t);
  const testing::RunResult run = testing::run_tamo(dir, 300, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> vec = dir.lines("LMVVECH.OUT");
  ASSERT_EQ(vec.size(), 5u);
  EXPECT_EQ(vec[1], "         0         2");
}

}  // namespace
}  // namespace tamo
