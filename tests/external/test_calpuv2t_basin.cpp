// Closed basins: a lake at rest stays at rest, a seiche keeps its period and
// the basin its volume, on every solve path.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

// One row drives a whole run of a basin: use_path copies the first three settings to the solver's
// globals, and conjugate_gradient only decides whether the lake test also bounds the iteration
// count.
struct SolvePath {
  const char* name;
  int isolver;
  int icompact;
  float rsqtol;
  bool conjugate_gradient;
};

const SolvePath kPaths[] = {
    {"CONGRAD", 9, 0, 1.0e-10f, true},
    {"CONGRAD on the diagonally scaled system", 99, 0, 1.0e-8f, true},
    {"RELAX2T", 9999, 0, 1.0e-6f, false},
    {"CONGRADC", 9, 1, 1.0e-10f, true},
    {"CONGRADC on the diagonally scaled system", 99, 1, 1.0e-8f, true},
};

// Writes all three globals on each call, so no setting of the preceding row carries over into the
// next path.
void use_path(const SolvePath& p) {
  ISOLVER = p.isolver;
  ICOMPACT = p.icompact;
  RSQTOL = p.rsqtol;
}

using LakeAtRest = SurfaceTest;

TEST_F(LakeAtRest, KeepsItsSurfaceAndStillWaterOnEverySolvePath) {
  for (const SolvePath& path : kPaths) {
    SCOPED_TRACE(path.name);
    SurfaceSpec spec;
    // The two closed cells in the middle form an island, so the 22 water cells also meet closed
    // faces inside the basin.
    spec.map = {"99999999", "9......9", "9..99..9", "9......9", "9......9", "99999999"};
    build_basin(spec);
    use_path(path);
    const float eta0 = 0.5f;
    set_surface([&](int) { return eta0; });
    // Largest count over all 100 steps, so one step that iterates longer is not hidden by the last
    // one.
    int most = 0;
    for (int n = 0; n < 100; ++n) {
      step_surface();
      most = std::max(most, ITER);
    }
    for (int L = 2; L <= LA; ++L) {
      EXPECT_NEAR(elevation(L), eta0, 1.0e-6f) << "cell " << L;
      EXPECT_NEAR(UHDYE(L), 0.0f, 1.0e-3f) << "cell " << L;
      EXPECT_NEAR(VHDXE(L), 0.0f, 1.0e-3f) << "cell " << L;
    }
    // A level surface already solves the system, so conjugate gradients have next to nothing to
    // do; the relaxation path is exempt from this bound.
    if (path.conjugate_gradient) EXPECT_LE(most, 1);
  }
}

// A closed channel of 40 cells of 500 m, 10 m deep, started from the first
// mode cos(pi x / L) at rest: the period is 2L / sqrt(gH).
struct Seiche {
  static constexpr int kCells = 40;
  static constexpr float kDx = 500.0f, kDepth = 10.0f, kAmp = 0.1f;
  // 2 x 40 x 500 / sqrt(9.81 x 10) gives about 4039 s.
  static double period() { return 2.0 * kCells * kDx / std::sqrt(9.81 * kDepth); }
  static void build() {
    SurfaceSpec spec;
    spec.map = closed_channel(kCells);
    spec.dx = kDx;
    spec.depth = kDepth;
    spec.bed = -kDepth;
    build_basin(spec);
    set_surface([](int L) {
      // Water cells start at I = 2, so the first centre lies at 0.5 x 500 = 250 m from the west
      // wall and the last, I = 41, at 19750 m.
      const double x = (IL(L) - 1.5) * kDx;
      return static_cast<float>(kAmp * std::cos(3.14159265358979 * x / (kCells * kDx)));
    });
  }
};

using SeicheTest = SurfaceTest;

TEST_F(SeicheTest, KeepsThePeriodOfTheFirstModeAndTheVolumeOnEverySolvePath) {
  for (const SolvePath& path : kPaths) {
    SCOPED_TRACE(path.name);
    Seiche::build();
    use_path(path);
    // At the west end.
    const SeicheRecord r = record_seiche(LIJMAP(2, 2), 1000, step_surface);
    // Too few crossings end the test here, before the period is compared, and the remaining paths
    // are then not run.
    ASSERT_GE(r.crossings, 3u);
    EXPECT_NEAR(r.period / Seiche::period(), 1.0, 0.02);
    EXPECT_LE(r.volume_change, 1.0e-6);
  }
}

TEST_F(SeicheTest, ASourceAddsItsVolume) {
  Seiche::build();
  const int src = LIJMAP(13, 2);
  const float q = 5.0f;  // m3/s
  const double v0 = basin_volume();
  const int steps = 1000;
  for (int n = 0; n < steps; ++n) {
    // The total and its single layer must agree, and both are set anew before each step.
    QSUME(src) = q;
    QSUM(src, 1) = q;
    step_surface();
  }
  const double added = static_cast<double>(q) * steps * DT;
  // The error is scaled by the starting volume, not by the inflow of 5000 x DT.
  EXPECT_NEAR((basin_volume() - v0 - added) / v0, 0.0, 1.0e-6);
}

// The continuity residual of every cell is at rounding level: well below a
// ten-thousandth of the flows of the seiche (about 500 m3/s).
TEST_F(SeicheTest, ContinuityResidualLinesShowRoundingOnly) {
  Seiche::build();
  IDIVEX = 1;
  ::testing::internal::CaptureStdout();
  for (int n = 0; n < 50; ++n) step_surface();
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  std::string line;
  int mx = 0, mn = 0;
  while (std::getline(in, line)) {
    const bool is_mx = line.rfind("  DIVEXMX=", 0) == 0;
    const bool is_mn = line.rfind("  DIVEXMN=", 0) == 0;
    if (!is_mx && !is_mn) continue;
    ASSERT_EQ(line.size(), 10u + 13u + 5u + 20u) << line;
    const double v = std::stod(line.substr(10, 13));
    const int i = std::stoi(line.substr(28, 10)), j = std::stoi(line.substr(38, 10));
    if (is_mx) {
      ++mx;
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 0.05) << line;
      // A maximum of exactly zero belongs to no cell and carries the indices 0, 0.
      if (v == 0.0) EXPECT_EQ(i + j, 0) << line;
    } else {
      ++mn;
      EXPECT_GE(v, -0.05) << line;
      EXPECT_GE(i, 1);
    }
  }
  // One line of each kind per step; without these counts, output lacking the lines would pass.
  EXPECT_EQ(mx, 50);
  EXPECT_EQ(mn, 50);
}

}  // namespace
}  // namespace tamo::testing
