// Whole runs with the turbulence closure off: the vertical diffusivity is
// the background value of card 12 in m2/s, whatever the depth.
//
// Two columns at rest side by side, 4 m and 8 m deep, in 20 layers, with a
// salt bump of 20 above a background of 10 at mid-depth and no buoyancy.
// The variance of the bump's vertical profile grows as
//   sigma^2(t) = sigma^2(0) + 2 kappa t,   kappa = ABBKG,
// exactly for the implicit layer diffusion while the bump stays clear of
// bed and surface (its tails there are below 2e-3 of the peak). Checked to
// 2 % of 2 kappa t in both columns, on two and three time levels, on sigma
// and on generalized vertical layers. A diffusivity taken as stored (the
// depth times ABBKG) would spread 4 and 8 times as fast.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

constexpr int kKc = 20, kSteps = 100;
constexpr double kDt = 10.0, kKappa = 1.25e-4;
const double kDepth[2] = {4.0, 8.0};

// Salinity of the layer at fractional height z (0 at the bed layer, 1 at
// the top one) as the initial file holds it, three decimals.
double initial_salinity(double z) {
  const double s = 10.0 + 20.0 * std::exp(-0.5 * std::pow((z - 0.5) / 0.06, 2));
  return std::round(s * 1000.0) / 1000.0;
}

// Variance (m2) of the excess over 10 of a profile of layer values, bottom
// first, in a column of depth h.
double variance(const std::vector<double>& s, double h) {
  double m = 0.0, m1 = 0.0, m2 = 0.0;
  for (int k = 0; k < kKc; ++k) {
    const double z = (k + 0.5) * h / kKc, c = s[k] - 10.0;
    m += c, m1 += c * z, m2 += c * z * z;
  }
  const double mean = m1 / m;
  return m2 / m - mean * mean;
}

struct Road {
  const char* name;
  const char* card1;  // items 3 (generalized layers) and 4 (two levels)
};

void write_columns(const ScratchDir& dir, const Road& road) {
  Deck d = testing::common_deck(2, 1, kKc, kSteps, kDt, 10, "1 1 0 0 0 0 0 0 0 1");
  d.card_number(1, road.card1)
      .card_number(2, "0 -1 0 0 0 0 0 0 1 0 0")  // restart file at the end
      .card_number(12, values("1.", "0.2", "1E-4", kKappa, "1E-7", "1E-8", "0.", "0.", "0."))
      .card_number(46, "0. 20. 0. 0 0 0. 0 0 0 0");  // no buoyancy
  d.write(dir);
  testing::write_cells(
      dir, 2, 1, kKc, [](int i, int) { return -kDepth[i - 2]; }, [](int, int) { return 0.0; },
      [](int, int, double z) { return initial_salinity(z); });
  testing::write_gvc_files(dir, 2, 1, [](int, int) { return kKc; });
}

TEST(BackgroundMixingRun, ASaltBumpSpreadsAtTheCardDiffusivityAtEveryDepth) {
  std::vector<double> s0(kKc);
  for (int k = 0; k < kKc; ++k) s0[k] = initial_salinity(k / double(kKc - 1));
  const double growth = 2.0 * kKappa * kSteps * kDt;
  for (const Road& road : {Road{"two levels", "0 0 0 1 0 0 1 1 0"}, Road{"three levels", "0 0 0 0 0 0 1 1 0"},
                           Road{"two levels, generalized layers", "0 0 1 1 0 0 1 1 0"},
                           Road{"three levels, generalized layers", "0 0 1 0 0 0 1 1 0"}}) {
    SCOPED_TRACE(road.name);
    ScratchDir dir("background-mixing");
    write_columns(dir, road);
    const testing::RunResult run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Per cell the depths, the face flows, U, U1, V, V1, five turbulence
    // records, then salinity at the two levels and dye at the two levels.
    const std::vector<std::string> rst = dir.lines("RESTART.OUT");
    constexpr std::size_t per_cell = 15;
    ASSERT_GE(rst.size(), 1 + 2 * per_cell);
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(kDepth[c]);
      const std::vector<double> s = testing::numbers(rst[1 + c * per_cell + 11]);
      ASSERT_EQ(s.size(), std::size_t(kKc));
      const double spread = variance(s, kDepth[c]) - variance(s0, kDepth[c]);
      EXPECT_NEAR(spread / growth, 1.0, 0.02) << "variance grew by " << spread << " m2";
      // The column stays at rest: no salt moves sideways.
      double salt = 0.0, salt0 = 0.0;
      for (int k = 0; k < kKc; ++k) salt += s[k], salt0 += s0[k];
      EXPECT_NEAR(salt, salt0, 1e-3);
    }
  }
}

}  // namespace
}  // namespace tamo
