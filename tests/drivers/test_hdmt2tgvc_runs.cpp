// Whole runs of the two-level and three-level drivers on generalized
// vertical layers.
//
// A grid whose every cell keeps all its layers is the sigma grid: the tidal
// channel of basin_deck (tide at the mouth, a river at the head) run with
// IGVC 0 and 1 gives the same restart file, to the bit in one layer without
// buoyancy and within single-precision drift in three salt layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {
namespace {

// "CELLGVC.INP" (every water cell of an nx by ny basin inside its closed
// ring on the variable layer scheme) and "GVCLAYER.INP" (count(i, j) active
// layers of each water cell).
void write_gvc_files(const ScratchDir& dir, int nx, int ny, const std::function<int(int, int)>& count) {
  // The cell map's layout with 1 for its water cells (type 5) and 0 for the
  // ring, past the label columns of each row.
  std::string cells = cell_map(nx, ny), layers = "C\nC\nC\nC\n";
  std::size_t col = 0;
  for (char& ch : cells) {
    if (ch == '\n') {
      col = 0;
      continue;
    }
    if (col++ >= 5) ch = ch == '5' ? '1' : ch == '9' ? '0' : ch;
  }
  for (int j = 2; j <= ny + 1; ++j)
    for (int i = 2; i <= nx + 1; ++i) layers += values(i, j, count(i, j)) + "\n";
  dir.write("CELLGVC.INP", cells);
  dir.write("GVCLAYER.INP", layers);
}

// The channel case on either grid with the restart file at the end, on two
// time levels or (three) on three with a correction pass every third step.
void write_tidal_channel(const ScratchDir& dir, int kc, bool gvc, bool buoyancy, bool three = false) {
  ChannelCase c{kc, 30.0, 0.0, 10.0, 1};
  c.three_level = three;
  c.ncorper = 3;
  write_channel(dir, c);
  replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
  if (gvc) {
    replace_deck_line(dir, "C CARD 1 COMMENT", three ? "0 0 0 0 0 0 1 1 0" : "0 0 0 1 0 0 1 1 0",
                      three ? "0 0 1 0 0 0 1 1 0" : "0 0 1 1 0 0 1 1 0");
    write_gvc_files(dir, 10, 4, [kc](int, int) { return kc; });
  }
  if (!buoyancy) replace_deck_line(dir, "C CARD 46 COMMENT", "1. 20. 0. 0 0 0. 0 4 0 0", "0. 20. 0. 0 0 0. 0 4 0 0");
}

std::vector<double> line_numbers(const std::string& l) { return numbers(l); }

struct Case {
  int kc;
  bool buoyancy;
  double tolerance;  // of the largest U; 0: to the bit
};

// The run on both grids compared through the restart files.
void expect_all_active_gives_sigma(bool three, const std::vector<Case>& cases) {
  for (const Case c : cases) {
    SCOPED_TRACE("KC " + std::to_string(c.kc) + (three ? " three levels" : " two levels"));
    ScratchDir sigma("gvc-sigma-" + std::to_string(c.kc)), gvc("gvc-gvc-" + std::to_string(c.kc));
    write_tidal_channel(sigma, c.kc, false, c.buoyancy, three);
    write_tidal_channel(gvc, c.kc, true, c.buoyancy, three);
    const RunResult rs = run_tamo(sigma, 300), rg = run_tamo(gvc, 300);
    ASSERT_EQ(rs.status, 0) << rs.out << rs.err;
    ASSERT_EQ(rg.status, 0) << rg.out << rg.err;
    EXPECT_TRUE(gvc.exists("CFLMAX.OUT"));
    const auto a = sigma.lines("RESTART.OUT"), b = gvc.lines("RESTART.OUT");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 40u);
    if (c.tolerance == 0.0) {
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "line " << i;
      continue;
    }
    // Per cell eleven records: depths and bed, face flows, U, U1, V, V1 and
    // the turbulence fields.
    const std::size_t cells = 40, per_cell = 11;
    struct Kind {
      const char* name;
      std::size_t record;
      double dmax = 0.0, vmax = 0.0;
    };
    Kind kinds[] = {{"depth", 0}, {"U", 2}, {"V", 4}};
    for (std::size_t i = 1; i <= cells * per_cell; ++i) {
      const std::size_t r = (i - 1) % per_cell;
      for (Kind& k : kinds) {
        if (k.record != r) continue;
        const auto x = numbers(a[i]), y = numbers(b[i]);
        ASSERT_EQ(x.size(), y.size()) << a[i];
        for (std::size_t j = 0; j < x.size(); ++j) {
          k.dmax = std::max(k.dmax, std::fabs(x[j] - y[j]));
          k.vmax = std::max(k.vmax, std::fabs(x[j]));
        }
      }
    }
    // The column members of the two grids round differently (about 1e-6 m
    // and 1e-5 m/s after 200 steps here): depths within 5e-6 m, velocities
    // within 5e-5 of the largest U.
    const double allowed[] = {5e-6, c.tolerance * kinds[1].vmax, c.tolerance * kinds[1].vmax};
    for (std::size_t k = 0; k < 3; ++k) {
      std::printf("%s: largest difference %.3e of largest value %.3e\n", kinds[k].name, kinds[k].dmax, kinds[k].vmax);
      EXPECT_LE(kinds[k].dmax, allowed[k]) << kinds[k].name;
    }
  }
}

TEST(GvcTwoLevelRun, AllActiveLayersGiveTheSigmaRun) {
  expect_all_active_gives_sigma(false, {Case{1, false, 0.0}, Case{3, true, 5e-5}});
}

// The three-level driver with its correction passes on both grids: the
// tide and salinity channel runs to its end, and every cell keeping all its
// layers gives the sigma run.
TEST(GvcThreeLevelRun, AllActiveLayersGiveTheSigmaRun) {
  expect_all_active_gives_sigma(true, {Case{1, false, 0.0}, Case{3, true, 5e-5}});
}

}  // namespace
}  // namespace tamo::testing
