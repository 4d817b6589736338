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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/balance_fixture.hpp"
#include "output/basin.hpp"
#include "support/basin_deck.hpp"
#include "support/flats_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {
namespace {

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
  // Background viscosity 2e-4 and diffusivity 2e-6 m2/s: with less the
  // radiating mouth reverses sharply enough (step 27) for the two grids'
  // different rounding to part by 1e-4 m/s on two levels.
  replace_deck_line(dir, "C CARD 12 COMMENT", "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.", "1. 0.2 2E-4 2E-6 1E-7 1E-8 0. 0. 0.");
}

struct Case {
  int kc;
  bool buoyancy;
  double tolerance;  // of the largest U; 0: to the bit
};

// The channel on both grids, on two or three time levels, compared through
// the restart files.
void expect_all_active_gives_sigma(bool three) {
  for (const Case c : {Case{1, false, 0.0}, Case{3, true, 5e-5}}) {
    SCOPED_TRACE("KC " + std::to_string(c.kc) + (three ? ", three levels" : ", two levels"));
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

TEST(GvcTwoLevelRun, AllActiveLayersGiveTheSigmaRun) { expect_all_active_gives_sigma(false); }

// The three-level driver with a correction pass every third step: the tide
// and salinity channel runs to its end on both grids alike.
TEST(GvcThreeLevelRun, AllActiveLayersGiveTheSigmaRun) { expect_all_active_gives_sigma(true); }

// Largest surface elevation and velocity (absolute) over the cells of a
// restart file: per cell the depths and bed elevation, then U and V.
struct Motion {
  double eta = 0.0, u = 0.0, v = 0.0;
};

Motion motion_at_end(const ScratchDir& dir, int cells) {
  const auto lines = dir.lines("RESTART.OUT");
  const std::size_t per_cell = 11;
  Motion m;
  EXPECT_GE(lines.size(), 1 + cells * per_cell);
  if (lines.size() < 1 + cells * per_cell) return {1e30, 1e30, 1e30};
  for (int n = 0; n < cells; ++n) {
    const auto depth = numbers(lines[1 + n * per_cell]);
    if (depth.size() == 5) m.eta = std::max(m.eta, std::fabs(depth[0] + depth[4]));
    for (double u : numbers(lines[1 + n * per_cell + 2])) m.u = std::max(m.u, std::fabs(u));
    for (double v : numbers(lines[1 + n * per_cell + 4])) m.v = std::max(m.v, std::fabs(v));
  }
  return m;
}

// A closed lake of 40 x 3 cells of 500 m in ten equal layers, 10 m deep in
// its west half and 5 m in its east half, surface 0; on generalized layers
// the east half keeps its top five layers, so every layer lies at one
// height across the step. salt(west, height) gives the salinity at the
// height of a layer's centre; no mixing, wind, sources, tide or Coriolis;
// steps of 60 s (or dt) with one balance period over the run; on two time
// levels, or (three) on three with a correction pass every fourth step;
// the surface at rest, or surface(i) in column i; edit changes the cards.
void write_stepped_lake(const ScratchDir& dir, bool gvc, int steps,
                        const std::function<double(bool, double)>& salt, bool three = false, double dt = 60.0,
                        const std::function<double(int)>& surface = {},
                        const std::function<void(Deck&)>& edit = {}) {
  const int nx = 40, ny = 3, kc = 10;
  Deck d = common_deck(nx, ny, kc, steps, dt, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0").card_number(12, "1. 0.2 1E-4 0. 1E-7 0. 0. 0. 0.");
  if (gvc || three) d.card_number(1, std::string("0 0 ") + (gvc ? "1" : "0") + (three ? " 0" : " 1") + " 0 0 1 1 0");
  if (edit) edit(d);
  d.write(dir);
  auto west = [](int i) { return i <= 21; };
  write_cells(
      dir, nx, ny, kc, [&](int i, int) { return west(i) ? -10.0 : -5.0; },
      [&](int i, int) { return surface ? surface(i) : 0.0; },
      [&](int i, int, double z) {
        // On sigma layers the east half's layers are half as thick.
        const int k = static_cast<int>(std::lround(z * (kc - 1))) + 1;
        return salt(west(i), west(i) || gvc ? -10.0 + k - 0.5 : -5.0 + 0.5 * (k - 0.5));
      },
      500.0);
  if (gvc) write_gvc_files(dir, nx, ny, [&](int i, int) { return west(i) ? 10 : 5; });
}

// Salt 20 psu below -5 m, then 20, 15, 10, 5, 0 psu upward through the
// top five metres.
double level_strata(bool, double height) {
  const double s[] = {20.0, 20.0, 15.0, 10.0, 5.0, 0.0};
  return height < -5.0 ? 20.0 : s[static_cast<int>(height + 5.0)];
}

// The same lake under the three-level driver with its correction passes.
TEST(GvcThreeLevelRun, AStratifiedLakeOverAStepStaysAtRest) {
  ScratchDir gvc("gvc3-lake");
  write_stepped_lake(gvc, true, 2880, level_strata, true);
  const RunResult rg = run_tamo(gvc, 300);
  ASSERT_EQ(rg.status, 0) << rg.out << rg.err;
  EXPECT_TRUE(gvc.exists("CFLMAX.OUT"));
  const Motion m = motion_at_end(gvc, 120);
  std::printf("three levels, layers at one height: |eta| %.3e m, |U| %.3e m/s, |V| %.3e m/s\n", m.eta, m.u, m.v);
  EXPECT_LE(m.eta, 1e-6);
  EXPECT_LE(m.u, 1e-6);
  EXPECT_LE(m.v, 1e-6);
}

// The first seiche of the same lake of uniform salinity: 10 km at 10 m
// depth and 10 km at 5 m, closed at both ends, has the period T with
// c1 tan(w L1 / c1) = -c2 tan(w L2 / c2), w = 2 pi / T, c = sqrt(g h):
// T = 5012 s. Started from its mode shape (5 cm at the west end) under the
// three-level driver with its correction passes, the surface at the west
// end crosses level down and up again once a period: the time between its
// first two downward crossings is within 2% of T, and the lake ends with
// the volume it started with (its depths were written to 0.1 mm).
TEST(GvcThreeLevelRun, TheFirstSeicheOfAStepKeepsItsPeriodAndVolume) {
  const double g = 9.81, c1 = std::sqrt(g * 10.0), c2 = std::sqrt(g * 5.0), T = 5012.15, w = 2.0 * M_PI / T;
  const double th1 = w * 1e4 / c1, th2 = w * 1e4 / c2;
  // Column i's centre lies (i - 1.5) x 500 m from the west end.
  const auto surface = [&](int i) {
    const double x = (i - 1.5) * 500.0;
    const double mode =
        x < 1e4 ? std::cos(w * x / c1) : std::cos(th1) / std::cos(th2) * std::cos(w * (2e4 - x) / c2);
    return std::round(0.05 * mode * 1e4) / 1e4;
  };
  ScratchDir dir("gvc3-seiche");
  // 84 steps a period, a period and a half; the west end's surface every
  // step, to "SELTS001.OUT".
  const double dt = T / 84.0;
  const int steps = 126;
  write_stepped_lake(dir, true, steps, [](bool, double) { return 20.0; }, true, dt, surface, [](Deck& d) {
    d.card_number(84, "1 1 0 0 1 1 1.")
        .card_number(85, "1 1")
        .card_number(86, "1 1 0. 1E9")
        .card_number(87, "2 2 1 1 0 0 0 0 0 0 0 'WEST END'");
  });
  const RunResult run = run_tamo(dir, 300);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto ts = dir.lines("SELTS001.OUT");
  ASSERT_EQ(ts.size(), 4u + steps);
  std::vector<double> down;
  double t0 = 0.0, e0 = surface(2);
  for (std::size_t r = 4; r < ts.size(); ++r) {
    const auto v = numbers(ts[r]);
    ASSERT_GE(v.size(), 2u);
    const double t = dt * static_cast<double>(r - 3), e = v[1];
    if (e0 > 0.0 && e <= 0.0) down.push_back(t0 + (t - t0) * e0 / (e0 - e));
    t0 = t, e0 = e;
  }
  ASSERT_EQ(down.size(), 2u);
  std::printf("first seiche: period %.1f s (analytic %.1f s)\n", down[1] - down[0], T);
  EXPECT_NEAR(down[1] - down[0], T, 0.02 * T);
  const auto lines = dir.lines("RESTART.OUT");
  ASSERT_GE(lines.size(), 1u + 120u * 11u);
  double volume = 0.0, start = 0.0;
  for (int n = 0; n < 120; ++n) {
    const auto d = numbers(lines[1 + 11 * n]);
    ASSERT_EQ(d.size(), 5u);
    volume += d[0];
    start += surface(2 + n % 40) - d[4];
  }
  std::printf("volume change %.2e of the volume\n", (volume - start) / start);
  EXPECT_LT(std::fabs(volume - start) / start, 1e-6);
}

TEST(GvcTwoLevelRun, AStratifiedLakeOverAStepStaysAtRest) {
  ScratchDir gvc("gvc2t-lake"), sigma("gvc2t-lake-sigma");
  // Two days.
  write_stepped_lake(gvc, true, 2880, level_strata);
  write_stepped_lake(sigma, false, 2880, level_strata);
  const RunResult rg = run_tamo(gvc, 300), rs = run_tamo(sigma, 300);
  ASSERT_EQ(rg.status, 0) << rg.out << rg.err;
  const Motion m = motion_at_end(gvc, 120);
  std::printf("layers at one height: |eta| %.3e m, |U| %.3e m/s, |V| %.3e m/s\n", m.eta, m.u, m.v);
  EXPECT_LE(m.eta, 1e-6);
  EXPECT_LE(m.u, 1e-6);
  EXPECT_LE(m.v, 1e-6);
  if (rs.status == 0) {
    const Motion s = motion_at_end(sigma, 120);
    std::printf("sigma layers: |eta| %.3e m, |U| %.3e m/s, |V| %.3e m/s\n", s.eta, s.u, s.v);
  }
}

// Fresh water over the deep half and salt water over the shallow one slump
// into each other across the step for six hours: the books of the closed
// lake close, the volume to 1e-6 and the salt to 1e-5 of what it ends with;
// the salt of the shallow half's stretched layers counts in full (3e9 kg
// of it here). With two assimilation points drawn toward 25 psu at a
// weight of 0.05 a step, one in a full column of the deep half and one in
// a stretched column of the shallow half, the salt they add counts as
// negative outflow and the salt book closes as well (counted with the
// unstretched layers it would miss 5e-3 of the salt).
void write_assimilation_points(Deck& d) {
  d.card_number(22, "0 0 0 1 0 0 0 0 0 0 0 0 0")
      .card_number(66, "2 0.05 1 0 0 0 0 0 0", 2)
      .card_number(66, "0 10 3 0 0 0 1 0 0 0 0 0 0\n0 30 3 0 0 2 1 0 0 0 0 0 0", 3);
}

TEST(GvcTwoLevelRun, TheBooksOfAStretchedLakeClose) {
  for (bool points : {false, true}) {
    SCOPED_TRACE(points ? "with assimilation points" : "no assimilation");
    ScratchDir dir("gvc2t-books");
    write_stepped_lake(dir, true, 360, [](bool west, double) { return west ? 10.0 : 20.0; }, false, 60.0, {},
                       points ? write_assimilation_points : std::function<void(Deck&)>{});
    if (points) {
      // Salinity series 1: 25 psu in all ten layers.
      std::string sser;
      for (int i = 0; i < 15; ++i) sser += "C\n";
      sser += "0 2 1. 0. 1. 0.\n";
      for (const char* t : {"0.", "1.E7"}) sser += std::string(t) + " 25. 25. 25. 25. 25. 25. 25. 25. 25. 25.\n";
      dir.write("SSER.INP", sser);
    }
    const RunResult run = run_tamo(dir, 300);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto f = dir.lines("BAL2T.OUT");
    const auto blocks = balance_test::block_starts(f);
    ASSERT_FALSE(blocks.empty());
    const float vol = balance_test::block_value(f, blocks.back(), " R VOL/END ER", 0);
    const float sal = balance_test::block_value(f, blocks.back(), " R VOL/END ER", 1);
    std::printf("R VOL/END %.3e, R SAL/END %.3e\n", vol, sal);
    EXPECT_LT(std::fabs(vol), 1e-6);
    EXPECT_LT(std::fabs(sal), 1e-5);
    EXPECT_NEAR(balance_test::block_value(f, blocks.back(), " INITIAL VOLUME", 1), 3.0e9, 1e4);
    const Motion m = motion_at_end(dir, 120);
    EXPECT_GT(m.u, 1e-3);  // the exchange flow is under way
    // The listing of the period's last step.
    if (points) EXPECT_NE(dir.read("CDATASM.DIA").find(" SAL   360"), std::string::npos);
  }
}

// The example estuary with its tidal flats and drying passes on generalized
// vertical layers (every cell keeping its three layers): two tidal cycles
// on two time levels, or (three) one on three with a correction pass every
// third step.
void write_flats_on_generalized_layers(const ScratchDir& dir, bool three) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  replace_deck_line(dir, "C CARD 1:", "0 0 0 1 0 0 0 1 0", three ? "0 0 1 0 0 0 0 1 0" : "0 0 1 1 0 0 0 1 0");
  replace_deck_line(dir, "C CARD 5:", "0 0 0 0 0 1 0 0 0 0 0 0", "0 0 0 0 1 1 0 0 0 0 0 0");
  replace_deck_line(dir, "C CARD 2:", "0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 1 0 1 0 0");
  replace_deck_line(dir, "C CARD 7:", "4 744 0 1 0 8 0 1 744 1 0",
                    three ? "1 744 0 1 0 3 0 1 744 1 0" : "2 744 0 1 0 8 0 1 744 1 0");
  replace_deck_line(dir, "C CARD 82:", "1 3 2 0 0", "0 3 2 0 0");
  raise_bank_flats(dir);
  // The layer scheme of every water cell (type 5 of "CELL.INP"), all three
  // layers active.
  std::string cells, layers = "C\nC\nC\nC\n";
  for (const std::string& line : dir.lines("CELL.INP")) {
    if (line.rfind("C", 0) == 0) {
      cells += line + "\n";
      continue;
    }
    const int j = std::atoi(line.substr(0, 3).c_str());
    std::string out = line;
    for (std::size_t c = 5; c < out.size(); ++c) {
      if (out[c] == '5') layers += values(c - 4, j, 3) + "\n";
      out[c] = out[c] == '5' ? '1' : '0';
    }
    cells += out + "\n";
  }
  dir.write("CELLGVC.INP", cells);
  dir.write("GVCLAYER.INP", layers);
}

// The two-level run ends, the flats dry (steps take a second pass) and the
// volume books close.
TEST(GvcTwoLevelRun, TheEstuaryFlatsDryOnGeneralizedLayersAndKeepTheirVolume) {
  ScratchDir dir("gvc2t-flats");
  write_flats_on_generalized_layers(dir, false);
  const RunResult run = run_tamo(dir, 300);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_NE(log.find(" NCORDRY =    1"), std::string::npos);
  EXPECT_EQ(log.find("NEG DEPTH"), std::string::npos);
  const auto f = dir.lines("BAL2T.OUT");
  const auto blocks = balance_test::block_starts(f);
  ASSERT_EQ(blocks.size(), 2u);
  for (std::size_t b : blocks) EXPECT_LT(std::fabs(balance_test::block_value(f, b, " R VOL/END ER", 0)), 1e-5);
}

// Under the three-level driver the same flats dry in the wet/dry pass of
// stretched layers: the run ends normally with its Courant file and timing
// report, passes repeat their solve where the flats dry, every pass logs
// its count of repeats twice, and no depth goes negative.
TEST(GvcThreeLevelRun, TheEstuaryFlatsDryOnGeneralizedLayers) {
  ScratchDir dir("gvc3-flats");
  write_flats_on_generalized_layers(dir, true);
  const RunResult run = run_tamo(dir, 300);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(dir.exists("CFLMAX.OUT"));
  EXPECT_TRUE(dir.exists("DRYWET.LOG"));
  EXPECT_NE(run.out.find(" TIMING INFORMATION IN SECONDS"), std::string::npos);
  const auto log = dir.lines("TAMOLOG.OUT");
  int counts = 0, repeats = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind(" NCORDRY =", 0) != 0) continue;
    ++counts;
    if (log[i] != " NCORDRY =    0") ++repeats;
    // The two lines of a pass stand together.
    if (counts % 2 == 0) EXPECT_EQ(log[i], log[i - 1]) << i;
  }
  // 744 steps, a correction pass after every third: 992 passes.
  EXPECT_EQ(counts, 2 * (744 + 744 / 3));
  EXPECT_GT(repeats, 0);
  // The older level's outflow of a flat cell the drying closed no longer
  // empties it below zero: no depth is reported negative.
  EXPECT_EQ(dir.read("TAMOLOG.OUT").find("NEG DEPTH"), std::string::npos);
  // The volume book of the cycle closed to round-off, as is that of the
  // sigma run on the same grid (every layer active): the book follows the
  // leapfrog chain of levels that the present level descends from (before
  // it did, both were off by about 8e-4 here).
  ScratchDir sigma("gvc3-flats-sigma");
  write_flats_on_generalized_layers(sigma, true);
  replace_deck_line(sigma, "C CARD 1:", "0 0 1 0 0 0 0 1 0", "0 0 0 0 0 0 0 1 0");
  ASSERT_EQ(run_tamo(sigma, 300).status, 0);
  auto volume_error = [](const ScratchDir& d) {
    const auto f = d.lines("BAL.OUT");
    std::vector<double> err;
    for (std::size_t i = 0; i + 2 < f.size(); ++i)
      if (f[i].rfind(" R VOL/END ER", 0) == 0) err.push_back(std::strtod(f[i + 2].c_str(), nullptr));
    EXPECT_EQ(err.size(), 1u);
    return err.empty() ? 1e30 : err[0];
  };
  const double eg = volume_error(dir), es = volume_error(sigma);
  std::printf("three levels, drying flats: R VOL/END %.4e, sigma run %.4e\n", eg, es);
  EXPECT_LT(std::fabs(eg), 1e-6);
  EXPECT_LT(std::fabs(es), 1e-6);
}

}  // namespace
}  // namespace tamo::testing
