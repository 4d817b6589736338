// Whole runs of the executable with waves: the stationary wave field with
// its radiation-stress forcing (wave option 2, over an inactive sand class)
// on two and on three time levels, the wave boundary layer with
// wave-current drag (wave option 1), and the wave set-up of a closed
// channel at rest under the two-level and three-level drivers on sigma and
// on generalized vertical layers, and the wave source of turbulence under
// the three-level driver on generalized vertical layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

constexpr int kNx = 6, kNy = 3;

// The wave option and the one sand class that the run does not transport
// (card 22: the wave routines read its bed-stress parameters); on three
// time levels (card 1 item 4 = 0, a correction pass every fourth step)
// when three_level.
void wave_cards(testing::Deck& d, int wave_option, bool three_level) {
  if (three_level) d.card_number(1, "0 0 0 0 0 0 1 1 0");
  d.card_number(14, "0 0 0 0 0 " + std::to_string(wave_option) + " 0 0 0 0");
  d.card_number(22, "0 0 1 0 0 0 0 0 0 0 0 0 0");
  // The sediment cards of the one sand class: bed, step and class values.
  d.card(44, "0 0 0 0 0 1 0 1 0")
      .card(45, "0 0 0 4.0 0 0 0")
      .card(46, "0 1 0 0 0 0 0 0")
      .card(47, "1 1 0 0 0.05 0.5 0 0 7.0 8.0 0.001")
      .card(48, "0 0 0 0 0 0 0")
      .card(51, "0 0 3.77E-4 2.65 2E-4 0.01 0 0 0.0005 0")
      .card(52, "0 0 0.0002 0.0003 0.05 1 2 3 4 5 6.5")
      .card(53, "0 0 0 0 0 0 0 0 0 0");
}

// A flat basin 2 m deep of kNx x kNy cells of 100 m in kc layers with the
// wave cards.
void wave_basin(const ScratchDir& dir, int kc, int steps, int wave_option, bool three_level = false) {
  testing::Deck d = testing::common_deck(kNx, kNy, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  wave_cards(d, wave_option, three_level);
  d.write(dir);
  testing::write_cells(
      dir, kNx, kNy, kc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 30.0; });
}

// "WAVE.INP": energy 0.05 m3/s2 everywhere, the directional stress growing
// eastward by 0.01 m3/s2 a cell; every water cell (I = 2..kNx+1, J =
// 2..kNy+1) in both blocks.
std::string wave_inp(int update_interval) {
  std::ostringstream s;
  for (int i = 0; i < 40; ++i) s << "C\n";
  s << kNx * kNy << " 4.0 0 1 1 0 " << update_interval << " 5 0.5 0 0 0 0 0\n";
  for (int j = 2; j <= kNy + 1; ++j)
    for (int i = 2; i <= kNx + 1; ++i) s << i << ' ' << j << " 2 2 0.05 " << 0.01 * i << " 0 0 0.001\n";
  for (int j = 2; j <= kNy + 1; ++j)
    for (int i = 2; i <= kNx + 1; ++i) s << i << ' ' << j << " 2 2 1 0 0 0\n";
  return s.str();
}

TEST(WaveRun, AStationaryWaveFieldDrivesTheBasinToItsEnd) {
  for (bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three time levels" : "two time levels");
    ScratchDir dir("waverun2");
    wave_basin(dir, 2, 20, 2, three_level);
    dir.write("WAVE.INP", wave_inp(1));
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.lines("WVTAB.OUT").size(), 1001u);
    // The set-up call and one (leapfrog) pass per step: a snapshot each.
    const std::size_t cells = kNx * kNy;
    const std::vector<std::string> rxx = dir.lines("WVRXXH.OUT");
    ASSERT_GE(rxx.size(), 3u + 21u * (cells + 1));
    EXPECT_EQ((rxx.size() - 3u) % (cells + 1), 0u);
    EXPECT_EQ(dir.lines("WVDISP.COL").size(), cells);
  }
}

TEST(WaveRun, AWaveBoundaryLayerWithWaveCurrentDragRunsToItsEnd) {
  ScratchDir dir("waverun1");
  wave_basin(dir, 2, 20, 1);
  std::string control;
  for (int i = 0; i < 11; ++i) control += "C\n";
  dir.write("WAVEBL.INP", control + std::to_string(kNx * kNy) + " 0 1 10 5 3\n");
  std::string field;
  for (int c = 0; c < kNx * kNy; ++c) field += "0.5 45 4\n";
  for (const char* name : {"WV001.INP", "WV002.INP", "WV003.INP"}) dir.write(name, field);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" UPDATED WAVE FIELD N,FNWAVE = "), std::string::npos);
  EXPECT_EQ(dir.lines("WAVEBL.DIA").size(), static_cast<std::size_t>(kNx * kNy));
  EXPECT_EQ(dir.lines("WVTAB.OUT").size(), 1001u);
  EXPECT_EQ(dir.lines("CDDIAG.OUT").size(), 5u * kNx * kNy);
  EXPECT_FALSE(dir.lines("ZBREMX.OUT").empty());
}

// The numbers of each line of "RESTART.OUT".
std::vector<std::vector<double>> restart_numbers(const ScratchDir& dir) {
  std::vector<std::vector<double>> all;
  for (const std::string& line : dir.lines("RESTART.OUT")) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    all.push_back(v);
  }
  return all;
}

// The stationary wave field of the basin in two layers with the turbulence
// closure, under the three-level driver: on generalized vertical layers
// whose cells keep both layers the run ends with the restart file of the
// sigma run (depths, flows and turbulence within 1e-5 of the largest value
// of their line), and with the eastern columns down to one active layer it
// still runs to its end with finite turbulence.
TEST(WaveRun, TheWaveSourceOfTurbulenceRunsOnGeneralizedLayers) {
  std::vector<std::vector<double>> sigma;
  for (int grid : {0, 1, 2}) {
    SCOPED_TRACE(grid == 0 ? "sigma" : grid == 1 ? "generalized, all active" : "generalized, stretched");
    ScratchDir dir("wavegvc");
    testing::Deck d = testing::common_deck(kNx, kNy, 2, 20, 10.0, 20, "1 1 0 0 0 0 0 0 0 0");
    d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");  // the restart file at the end
    d.card_number(5, "0 0 0 0 0 1 0 0 0 0 0 0");  // turbulence closure 1
    d.card_number(121, "1 0 0 0 0 0 0 0 0.");     // its newer transport routines
    wave_cards(d, 2, true);
    if (grid > 0) d.card_number(1, "0 0 1 0 0 0 1 1 0");
    d.write(dir);
    testing::write_cells(
        dir, kNx, kNy, 2, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
        [](int, int, double) { return 30.0; });
    if (grid > 0) testing::write_gvc_files(dir, kNx, kNy, [grid](int i, int) { return grid == 2 && i > 4 ? 1 : 2; });
    dir.write("WAVE.INP", wave_inp(1));
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto now = restart_numbers(dir);
    ASSERT_GT(now.size(), 11u * kNx * kNy);
    for (const auto& line : now)
      for (double x : line) ASSERT_TRUE(std::isfinite(x));
    if (grid == 0) sigma = now;
    if (grid != 1) continue;
    ASSERT_EQ(now.size(), sigma.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
      ASSERT_EQ(now[i].size(), sigma[i].size()) << "line " << i;
      double scale = 0.0;
      for (double x : sigma[i]) scale = std::max(scale, std::fabs(x));
      for (std::size_t j = 0; j < now[i].size(); ++j)
        EXPECT_NEAR(now[i][j], sigma[i][j], 1e-5 * scale) << "line " << i << " value " << j;
    }
  }
}

// The depths HP of the cells in cell order, from the cell records of
// "RESTART.OUT" (each starts with HP, H1P, HPWQ, HPWQ1 and the bed -2 m).
std::vector<double> restart_depths(const ScratchDir& dir) {
  std::vector<double> hp;
  for (const std::vector<double>& v : restart_numbers(dir))
    if (v.size() == 5 && std::fabs(v[4] + 2.0) < 1e-6) hp.push_back(v[0]);
  return hp;
}

// Wave set-up in a closed channel of 30 cells of 100 m, 2 m deep, in one
// layer: the directional radiation stress grows eastward at s = 1e-4 m2/s2
// per m (no wave-pressure part), ramped in over 2000 steps of 10 s, far
// slower than the channel's seiche of 1400 s; fresh water, so that no
// buoyancy adds to the surface slope. At rest the surface slope
// balances the stress gradient: d(eta)/dx = -s / (g H), within 2 %, on
// two time levels and on three, on sigma and on generalized vertical
// layers.
void expect_wave_setup(bool three_level, bool gvc) {
  SCOPED_TRACE(std::string(three_level ? "three" : "two") + " time levels" + (gvc ? ", generalized layers" : ""));
  constexpr int nx = 30;
  const double s = 1.0e-4, H = 2.0;
  ScratchDir dir("wavesetup");
  testing::Deck d = testing::common_deck(nx, 1, 1, 3000, 10.0, 3000, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  wave_cards(d, 2, three_level);
  if (gvc) d.card_number(1, three_level ? "0 0 1 0 0 0 1 1 0" : "0 0 1 1 0 0 1 1 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, 1, 1, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 0.0; });
  if (gvc) testing::write_gvc_files(dir, nx, 1, [](int, int) { return 1; });
  std::ostringstream w;
  for (int i = 0; i < 40; ++i) w << "C\n";
  w << nx << " 4.0 0 0 1 0 100000 2000 0 0 0 0 0 0\n";
  for (int i = 2; i <= nx + 1; ++i) w << i << " 2 2 2 0.05 " << s * 100.0 * i << " 0 0 0\n";
  for (int i = 2; i <= nx + 1; ++i) w << i << " 2 2 2 1 0 0 0\n";
  dir.write("WAVE.INP", w.str());
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<double> hp = restart_depths(dir);
  ASSERT_EQ(hp.size(), static_cast<std::size_t>(nx));
  // Least-squares slope of the surface (depth over a flat bed).
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < nx; ++i) {
    const double x = 100.0 * i;
    sx += x, sy += hp[i], sxx += x * x, sxy += x * hp[i];
  }
  const double slope = (nx * sxy - sx * sy) / (nx * sxx - sx * sx);
  const double expected = -s / (9.81 * H);
  EXPECT_NEAR(slope, expected, 0.02 * std::fabs(expected));
}

TEST(WaveRun, RadiationStressGradientSetsUpTheSurface) {
  for (bool three_level : {false, true})
    for (bool gvc : {false, true}) expect_wave_setup(three_level, gvc);
}

}  // namespace
}  // namespace tamo
