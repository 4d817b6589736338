// The three-level free-surface pass on prepared basins, the test playing
// the driver: a lake at rest stays at rest on every solve path and in both
// passes, the first seiche mode keeps its period and the volume, fixed and
// radiating boundary rows, the volume balance of limited sources and soil
// water, negative depths reported or fatal, the dump files, and a
// correction pass that leaves the earlier levels as they were.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "external/external.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

using ThreeLevelSurface = SurfaceTest;

void pass(int istl, void (*member)(int) = CALPUV) { three_level_pass(istl, member); }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

BoundaryCell fixed(int i, int j) {
  BoundaryCell c;
  c.i = i;
  c.j = j;
  c.ser = 1;
  return c;
}

// Generalized vertical layers with count(i, j) active layers of the basin
// already built, set up in the test's folder.
void generalized_layers(const ScratchDir& dir, const std::function<int(int, int)>& count) {
  write_gvc_layer_files(dir, count);
  IGVC = 1;
  IGVCOPT = 0;
  SETGVC();
}

// The surface pass of the cases both grids share: CALPUV, or CALPUVGVC on
// two layers whose west column keeps only its top one.
void (*surface_member)(int) = CALPUV;

void grid_of_case(const ScratchDir& dir, bool gvc) {
  surface_member = gvc ? CALPUVGVC : CALPUV;
  if (gvc) generalized_layers(dir, [](int i, int) { return i == 2 ? 1 : 2; });
}

float bumpy(int i, int j) { return -3.0f - 0.7f * static_cast<float>(i % 4) - 0.4f * static_cast<float>(j % 3); }

TEST_F(ThreeLevelSurface, ALakeAtRestStaysAtRestOnEverySolvePathAndPass) {
  for (int isolver : {9, 99})
    for (int nt : {0, 1, 2})
      for (int istl : {3, 2}) {
        SCOPED_TRACE("ISOLVER " + std::to_string(isolver) + " NT " + std::to_string(nt) + " ISTL " +
                     std::to_string(istl));
        SurfaceSpec spec;
        spec.map = ringed_map(9, 6);
        spec.bed_at = bumpy;
        build_basin(spec);
        set_surface([](int) { return 0.25f; });
        ISOLVER = isolver;
        NDM = 0;
        NTHRQ = nt;
        for (int n = 0; n < 4; ++n) pass(istl);
        for (int L = 2; L <= LA; ++L) {
          EXPECT_NEAR(elevation(L), 0.25f, 1e-6f) << L;
          EXPECT_NEAR(UHDYE(L), 0.0f, 1e-3f) << L;
          EXPECT_NEAR(VHDXE(L), 0.0f, 1e-3f) << L;
        }
      }
  NTHRQ = 0;
}

// A closed channel of 40 cells of 500 m, 10 m deep, frictionless, started
// from the first mode at rest: period 2L/sqrt(gH) within 1 %, volume kept.
TEST_F(ThreeLevelSurface, TheFirstSeicheModeKeepsItsPeriodAndTheVolume) {
  const int cells = 40;
  const float dx = 500.0f, depth = 10.0f;
  SurfaceSpec spec;
  spec.map = closed_channel(cells);
  spec.dx = dx;
  spec.depth = depth;
  spec.bed = -depth;
  build_basin(spec);
  set_surface([&](int L) {
    return static_cast<float>(0.1 * std::cos(3.14159265358979 * (IL(L) - 1.5) / cells));
  });
  const double expected = 2.0 * cells * dx / std::sqrt(9.81 * depth);
  const double v0 = basin_volume();
  double maxdv = 0.0;
  const int west = LIJMAP(2, 2);
  std::vector<double> crossings;
  float prev = elevation(west);
  for (int n = 0; n < 1200; ++n) {
    pass(3);
    const float e = elevation(west);
    if (prev > 0.0f && e <= 0.0f) crossings.push_back(TIMESEC - DT * e / (e - prev));
    prev = e;
    maxdv = std::max(maxdv, std::fabs(basin_volume() - v0));
  }
  ASSERT_GE(crossings.size(), 4u);
  const double period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  EXPECT_NEAR(period / expected, 1.0, 0.01);
  EXPECT_LE(maxdv / v0, 1e-6);
}

// A channel of 40 cells of 500 m, 10 m deep, closed at its east end and
// forced at its west cell by a tide a cos(wt) of kL = 1 (L from the forced
// cell to the wall), started from the standing wave
// a cos(k(L - x))/cos(kL) at rest: after two periods of leapfrog passes with
// a correction pass every fifth step the closed-end cell still swings
// between plus and minus a cos(k dx/2)/cos(kL), within 2 %.
TEST_F(ThreeLevelSurface, ATideInAChannelClosedAtOneEndKeepsTheStandingWaveAmplitude) {
  const int cells = 40;
  const double dx = 500.0, depth = 10.0, a = 0.1, pi = 3.14159265358979;
  const double L = (cells - 0.5) * dx, k = 1.0 / L;
  const double period = 2.0 * pi / (k * std::sqrt(9.81 * depth));
  SurfaceSpec spec;
  spec.map = closed_channel(cells);
  spec.dx = static_cast<float>(dx);
  spec.depth = static_cast<float>(depth);
  spec.bed = static_cast<float>(-depth);
  spec.periods = {static_cast<float>(period)};
  BoundaryCell b = fixed(2, 2);
  b.ser = 0;
  b.acos = {static_cast<float>(a)};
  b.asin = {0.0f};
  spec.west = {b};
  build_basin(spec);
  set_surface([&](int l) {
    const double x = (IL(l) - 2) * dx;
    return static_cast<float>(a * std::cos(k * (L - x)) / std::cos(k * L));
  });
  const double expected = a * std::cos(0.5 * k * dx) / std::cos(k * L);
  const int end = LIJMAP(cells + 1, 2);
  double high = -1.0, low = 1.0;
  const int steps = static_cast<int>(2.0 * period / DT);
  for (int n = 1; n <= steps; ++n) {
    pass(3);
    if (n % 5 == 0) pass(2);
    if (n * DT < period) continue;
    high = std::max(high, static_cast<double>(elevation(end)));
    low = std::min(low, static_cast<double>(elevation(end)));
  }
  EXPECT_NEAR(high / expected, 1.0, 0.02) << "closed-end high water " << high << ", expected " << expected;
  EXPECT_NEAR(low / expected, -1.0, 0.02) << "closed-end low water " << low << ", expected " << -expected;
}

// Fixed entries hold their level; a cell between a fixed west and a fixed
// east entry carries both eliminated couplings, so it stays at their level.
TEST_F(ThreeLevelSurface, FixedEntriesHoldTheirLevelAndACellBetweenTwoKeepsBothCouplings) {
  for (int cells : {3, 8}) {
    SurfaceSpec spec;
    spec.map = ringed_map(cells, 4);
    spec.npser = 1;
    for (int j = 2; j <= 5; ++j) {
      spec.west.push_back(fixed(2, j));
      spec.east.push_back(fixed(cells + 1, j));
    }
    build_basin(spec);
    PSERT(1) = G * 0.3f;
    set_surface([](int) { return 0.3f; });
    for (int istl : {3, 3, 2, 3}) pass(istl);
    for (int L = 2; L <= LA; ++L) EXPECT_NEAR(elevation(L), 0.3f, 1e-6f) << IL(L) << "," << JL(L);
    for (int j = 2; j <= 5; ++j) EXPECT_NEAR(P(LIJMAP(2, j)), G * 0.3f, 1e-5f);
  }
}

// A radiating west entry: the row (1 + TM) cF/TM P(L) - cF P(L+1) with the
// wave speed of the static depth of its inward face.
TEST_F(ThreeLevelSurface, ARadiatingEntryGetsTheRowOfTheOutgoingWave) {
  SurfaceSpec spec;
  spec.map = closed_channel(8);
  BoundaryCell radiating;
  radiating.i = radiating.j = 2;
  radiating.flag = 1;
  spec.west.push_back(radiating);
  build_basin(spec);
  set_surface([](int) { return 0.0f; });
  pass(3);
  const int L = LIJMAP(2, 2);
  const float c = std::sqrt(G * HSTATU(L + 1));
  const float tm = DT * c * RDXFACU(L + 1);
  const float cf = 0.5f * G * DT * GCONDU(L + 1) * RFRICU(L + 1) * HUSOLV(L + 1);
  EXPECT_NEAR(CC(L), (1.0f + tm) * cf / tm, 1e-5f * CC(L));
  EXPECT_NEAR(CE(L), -cf, 1e-5f * cf);
  EXPECT_EQ(CW(L), 0.0f);
  EXPECT_EQ(CN(L), 0.0f);
}

// Sources, the withdrawal limiter and soil water in one table: whatever
// the exchange, the volume change of a closed basin over a pass is the pass
// times the net of the sources, infiltration and evaporation.
TEST_F(ThreeLevelSurface, TheVolumeChangeIsTheNetSourceOverThePass) {
  struct Row {
    const char* name;
    int igwater;
    float q;     // source of the cell (m3/s), negative a withdrawal
    bool limited;  // the withdrawal exceeds the water above HDRYTH
  };
  const Row rows[] = {{"inflow", 0, 300.0f, false},
                      {"limited withdrawal", 0, -1.0e5f, true},
                      {"withdrawal, no limit", -1, -200.0f, false},
                      {"soil water", 1, -200.0f, false}};
  for (const Row& r : rows)
    for (int istl : {3, 2}) {
      SCOPED_TRACE(std::string(r.name) + " ISTL " + std::to_string(istl));
      SurfaceSpec spec;
      spec.map = ringed_map(5, 4);
      spec.depth = 1.0f;
      spec.bed = -1.0f;
      build_basin(spec);
      set_surface([](int) { return 0.0f; });
      HDRYTH = 0.1f;
      IGWATER = r.igwater;
      if (r.igwater > 0) {
        GWCOEF1 = 0.3f;
        GWCOEF2 = 1e-5f;
        for (int L = 2; L <= LA; ++L) {
          AGWELV(L) = AGWELV1(L) = AGWELV2(L) = BELV(L) - 0.5f;
          BELAGW(L) = BELV(L) - 2.0f;
          EVAPFLX(L) = 2e-6f;
        }
      }
      const int src = LIJMAP(3, 3);
      QSUME(src) = r.q;
      QSUM(src, 1) = r.q;
      double before = 0.0;
      for (int L = 2; L <= LA; ++L) before += static_cast<double>(CELLAREA(L)) * H1P(L);
      pass(istl);
      const float delt = istl == 3 ? 2.0f * DT : DT;
      double net = 0.0;
      for (int L = 2; L <= LA; ++L) {
        net += static_cast<double>(QSUME(L));
        if (r.igwater > 0) net -= static_cast<double>(INFILQ(L)) + EVAPQ(L);
      }
      EXPECT_NEAR((basin_volume() - before) / (delt * net), 1.0, 1e-4);
      if (r.limited) {
        EXPECT_NEAR(QSUME(src), -(1.0f - HDRYTH) * CELLAREA(src) / delt, 1e-3f);
      }
      if (r.igwater > 0) {
        EXPECT_GT(INFILQ(src), 0.0f);
        EXPECT_GT(EVAPQ(src), 0.0f);
      }
    }
}

// A withdrawal that empties a cell: with INEGDCHK = 1 the five depth lines
// and the run goes on; with 2 the crash dump, the equation dumps and the
// Courant maxima are written and the run stops with a non-zero status; on
// sigma and on generalized layers.
TEST_F(ThreeLevelSurface, NegativeDepthsAreReportedOrEndTheRun) {
  for (const auto [gvc, check] : {std::pair{false, 1}, std::pair{false, 2}, std::pair{true, 1}, std::pair{true, 2}}) {
    SCOPED_TRACE(std::to_string(gvc) + " " + std::to_string(check));
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "CRASHST.OUT"})
      std::filesystem::remove(f);
    SurfaceSpec spec;
    spec.map = closed_channel(4);
    spec.depth = 1.0f;
    spec.bed = -1.0f;
    spec.kc = gvc ? 2 : spec.kc;
    build_basin(spec);
    grid_of_case(dir_, gvc);
    set_surface([](int) { return 0.0f; });
    IGWATER = -1;
    INEGDCHK = check;
    const int l = LIJMAP(4, 2);
    QSUME(l) = -4.0f * CELLAREA(l) / DT;
    QSUM(l, 1) = QSUME(l);
    std::string console;
    const int status = stop_status([] { pass(3, surface_member); }, console);
    IGVC = 0;
    EXPECT_GE(count(console, "  NEG DEPTH AT I,J ="), 5);
    EXPECT_EQ(count(console, "  NEG DEPTH AT I,J =") % 5, 0);
    if (check == 1) {
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(std::filesystem::exists("CRASHST.OUT"));
    } else {
      EXPECT_NE(status, 0);
      for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "CRASHST.OUT"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    }
  }
}

// Blocks (header lines) of a dump file.
int blocks(const std::string& name) {
  std::ifstream in(name);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.size() == 10) ++n;  // the header: N and ISTL in two I5 fields
  return n;
}

// IEQDUMP = 1 keeps the last pass of the run and of steps 1 and 2; more
// than 1 appends every pass; on sigma and on generalized layers.
TEST_F(ThreeLevelSurface, DumpFilesKeepTheLastPassOrGrowByOneBlockAPass) {
  for (const auto [gvc, dump] : {std::pair{false, 1}, std::pair{false, 2}, std::pair{true, 1}, std::pair{true, 2}}) {
    SCOPED_TRACE(std::to_string(gvc) + " " + std::to_string(dump));
    for (const char* s : {"FUV", "FP", "EQCOEF", "EQTERM"})
      for (const char* c : {"", "1", "2"}) std::filesystem::remove(std::string(s) + c + ".OUT");
    SurfaceSpec spec;
    spec.map = closed_channel(5);
    spec.kc = gvc ? 2 : spec.kc;
    build_basin(spec);
    grid_of_case(dir_, gvc);
    set_surface([](int L) { return 0.01f * static_cast<float>(IL(L)); });
    IEQDUMP = dump;
    for (int istl : {3, 2, 3, 3}) pass(istl, surface_member);  // steps 1, 1, 2, 3
    IGVC = 0;
    for (const char* s : {"FUV", "FP", "EQCOEF", "EQTERM"}) {
      EXPECT_EQ(blocks(std::string(s) + ".OUT"), dump == 1 ? 1 : 4) << s;
      EXPECT_EQ(blocks(std::string(s) + "1.OUT"), dump == 1 ? 1 : 2) << s;
      EXPECT_EQ(blocks(std::string(s) + "2.OUT"), 1) << s;
    }
  }
}

// A correction pass leaves every earlier level as it found it.
TEST_F(ThreeLevelSurface, ACorrectionPassLeavesTheEarlierLevels) {
  SurfaceSpec spec;
  spec.map = ringed_map(7, 4);
  spec.bed_at = bumpy;
  build_basin(spec);
  set_surface([](int L) { return 0.05f * std::sin(static_cast<float>(IL(L) + 2 * JL(L))); });
  for (int n = 0; n < 3; ++n) pass(3);
  const std::vector<RArr1*> levels = {&H1P, &H2P, &UHDY1E, &UHDY2E, &VHDX1E, &VHDX2E,
                                      &P1,  &H1U, &H1V,    &RH1U,   &RH1V,   &AGWELV1,
                                      &AGWELV2, &U1ATV, &V1ATU};
  std::vector<RArr1> kept;
  for (RArr1* a : levels) kept.push_back(*a);
  pass(2);
  for (std::size_t i = 0; i < levels.size(); ++i)
    for (int L = 1; L <= LC; ++L) ASSERT_EQ((*levels[i])(L), kept[i](L)) << "array " << i << " cell " << L;
}

// Salt water of uniform density at rest over a sloping bed stays at rest
// through leapfrog and correction passes.
TEST_F(ThreeLevelSurface, ASaltBasinAtRestStaysAtRest) {
  SurfaceSpec spec;
  spec.map = ringed_map(8, 5);
  spec.kc = 3;
  spec.bed_at = [](int i, int) { return -2.0f - 0.8f * static_cast<float>(i); };
  build_basin(spec);
  set_surface([](int) { return 0.0f; });
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  BUOY.fill(0.02f);
  for (int n = 1; n <= 300; ++n) {
    pass(3);
    if (n % 5 == 0) pass(2);
  }
  for (int L = 2; L <= LA; ++L) EXPECT_NEAR(elevation(L), 0.0f, 1e-5f) << L;
}

// The cell sweeps thread on a large basin and give the same surface, bit
// for bit, on one thread and on four.
TEST_F(ThreeLevelSurface, ThreadsDoNotChangeTheSurface) {
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    SurfaceSpec spec;
    spec.map = threading_basin();
    build_basin(spec);
    set_surface(threading_mode);
    for (int istl : {3, 3, 2, 3}) pass(istl);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      out.push_back(HP(L));
      out.push_back(UHDYE(L));
      out.push_back(VHDXE(L));
    }
    return out;
  });
}

// On a grid whose cells use every layer the generalized pass is the sigma
// pass: a stratified basin over a bumpy bed through leapfrog and correction
// passes gives the same surface, flows and open-face depths to the bit.
TEST_F(ThreeLevelSurface, AllActiveGeneralizedPassEqualsTheSigmaPass) {
  std::vector<float> runs[2];
  for (int g = 0; g < 2; ++g) {
    SurfaceSpec spec;
    spec.map = ringed_map(8, 5);
    spec.kc = 3;
    spec.bed_at = bumpy;
    build_basin(spec);
    if (g == 1) generalized_layers(dir_, [](int, int) { return 3; });
    set_surface([](int L) { return 0.05f * std::sin(static_cast<float>(IL(L) + 2 * JL(L))); });
    BSC = 1.0f;
    GBUOYNOW = 9.81f;
    for (int k = 1; k <= KC; ++k)
      for (int L = 1; L <= LC; ++L) BUOY(L, k) = 0.001f * static_cast<float>(KC - k) + 1e-4f * static_cast<float>(IL(L));
    for (int n = 1; n <= 20; ++n) {
      pass(3, g == 0 ? CALPUV : CALPUVGVC);
      if (n % 5 == 0) pass(2, g == 0 ? CALPUV : CALPUVGVC);
    }
    for (int L = 2; L <= LA; ++L)
      runs[g].insert(runs[g].end(), {HP(L), UHDYE(L), VHDXE(L), SUB(L) * HU(L), SVB(L) * HV(L)});
    IGVC = 0;
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[1][i], runs[0][i]) << i;
}

// A lake at rest over a step, stratified in level z-layers: 4 layers of
// 2.5 m over the 10 m deep half, the top 2 of them over the 5 m deep half.
// Through leapfrog passes with a correction pass every third step, over two
// days, the surface stays level and the water still.
TEST_F(ThreeLevelSurface, AStratifiedLakeAtRestOverAStepStaysAtRest) {
  SurfaceSpec spec;
  spec.map = ringed_map(10, 4);
  spec.kc = 4;
  spec.dt = 30.0f;
  spec.bed_at = [](int i, int) { return i <= 6 ? -10.0f : -5.0f; };
  build_basin(spec);
  generalized_layers(dir_, [](int i, int) { return i <= 6 ? 4 : 2; });
  set_surface([](int) { return 0.0f; });
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  for (int k = 1; k <= KC; ++k)
    for (int L = 1; L <= LC; ++L) BUOY(L, k) = 0.004f * static_cast<float>(KC - k);
  const int steps = static_cast<int>(2.0f * 86400.0f / DT);
  float emax = 0.0f, qmax = 0.0f;
  for (int n = 1; n <= steps; ++n) {
    pass(3, CALPUVGVC);
    if (n % 3 == 0) pass(2, CALPUVGVC);
    for (int L = 2; L <= LA; ++L) {
      emax = std::max(emax, std::fabs(elevation(L)));
      qmax = std::max({qmax, std::fabs(UHDYE(L) / (HU(L) * DYFACU(L))), std::fabs(VHDXE(L) / (HV(L) * DXFACV(L)))});
    }
  }
  IGVC = 0;
  EXPECT_LE(emax, 1e-6f);
  EXPECT_LE(qmax, 1e-6f);
}

}  // namespace
}  // namespace tamo::testing
