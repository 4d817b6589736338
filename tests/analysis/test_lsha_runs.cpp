// The harmonic analysis of whole runs of the example estuary. Against the
// time series of the same run: at the radiating mouth cell and at a cell of
// the middle reach, the depth-mean east velocity's M2 constants in
// "LSHA.OUT" are those of a double-precision least-squares fit of the
// "UVETS" series sampled at the same steps, with the mean or with a linear
// trend fitted alongside. Against the forcing: where the mouth prescribes
// the surface, one period in trend mode gives back the tide and the rising
// sea level it rides on, at model time zero and at 30 days.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

constexpr double kTcp = 44712.0;  // M2 period of card 15 (s)
constexpr double kDt = 44712.0 / 744;  // time step (s)
constexpr int kFirst = 744, kLast = 2232, kInc = 31;  // the analysis' sample steps

void replace_line(std::string& deck, const std::string& from, const std::string& to) {
  const auto at = deck.find("\n" + from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  deck.replace(at + 1, from.size(), to);
}

// Replaces lines of one file of the directory.
void edit(const ScratchDir& dir, const std::string& name,
          const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string text = dir.read(name);
  for (const auto& [from, to] : lines) replace_line(text, from, to);
  dir.write(name, text);
}

// Three tidal cycles of the example, the analysis over the last two, the
// time series at the analysis' sampling interval; the mouth location of
// both moved onto the open-boundary cell of column 2.
void write_example(const ScratchDir& dir, int trend) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  edit(dir, "TAMO.INP",
       {{"4 744 0 1 0 8 0 1 744 1 0", "3 744 0 1 0 8 0 1 744 1 0"},
        {"1 3 2 0 0", "1 3 2 " + std::to_string(trend) + " 0"},
        {"3 5 1 1 1 0 'MOUTH'", "2 5 1 1 1 0 'MOUTH'"},
        {"1 3 0 0 12 1 3600.", "1 3 0 0 31 1 3600."},
        {"3 5 1 1 1 0 1 0 0 0 0 'MOUTH'", "2 5 1 1 1 0 1 0 0 0 0 'MOUTH'"}});
}

struct Constants {
  double amp, lag;  // m/s, s
};

// Least-squares fit of mean (and trend) and M2 to the east velocity of a
// "UVETS" file at the analysis' sample steps, by the normal equations in
// double precision.
Constants fit_series(const ScratchDir& dir, const std::string& file, bool trend) {
  const std::vector<std::string> lines = dir.lines(file);
  const int n = trend ? 4 : 3;
  double a[4][5] = {};
  int samples = 0;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::istringstream s(lines[i]);
    double hours = 0, ue = 0;
    s >> hours >> ue;
    const int step = static_cast<int>(std::lround(hours * 3600.0 / kDt));
    if (step < kFirst || step > kLast || (step - kFirst) % kInc != 0) continue;
    ++samples;
    const double t = step * kDt, th = 2 * M_PI * t / kTcp;
    double x[4] = {1.0, std::cos(th), std::sin(th), t / kTcp};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) a[r][c] += x[r] * x[c];
      a[r][n] += x[r] * ue / 100.0;  // cm/s to m/s
    }
  }
  EXPECT_EQ(samples, (kLast - kFirst) / kInc + 1) << file;
  for (int p = 0; p < n; ++p)  // Gauss-Jordan; the matrix is positive definite
    for (int r = 0; r < n; ++r) {
      if (r == p) continue;
      const double f = a[r][p] / a[p][p];
      for (int c = p; c <= n; ++c) a[r][c] -= f * a[p][c];
    }
  const double ca = a[1][n] / a[1][1], sb = a[2][n] / a[2][2];
  double lag = std::atan2(sb, ca) * kTcp / (2 * M_PI);
  if (lag < 0) lag += kTcp;
  return {std::hypot(ca, sb), lag};
}

// AMU and PHU of the depth-mean velocity section of a location.
Constants analysed(const std::vector<std::string>& f, const std::string& location) {
  for (std::size_t i = 0; i + 12 < f.size(); ++i)
    if (f[i].rfind(" HORIZONTAL EXTERNAL MODE VELOCITY", 0) == 0 && f[i + 3].rfind(location, 0) == 0)
      for (std::size_t j = i + 4; j + 2 < f.size(); ++j)
        if (f[j].rfind("  SYMBOL   TCP            AMU", 0) == 0) {
          const std::string& row = f[j + 2];  // the R15 row of M2
          EXPECT_EQ(row.substr(0, 6), " M2   ") << row;
          return {std::stod(row.substr(24, 12)), std::stod(row.substr(39, 12))};
        }
  ADD_FAILURE() << "no velocity section at " << location;
  return {0, 0};
}

TEST(LshaRuns, EstuaryVelocityConstantsAgreeWithTheTimeSeriesAtTheMouthAndInside) {
  for (const int trend : {0, 1}) {
    SCOPED_TRACE(trend ? "trend mode" : "mean mode");
    ScratchDir dir("lsha_estuary");
    write_example(dir, trend);
    const testing::RunResult run = testing::run_tamo(dir, 600, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> f = dir.lines("LSHA.OUT");
    for (const auto& [location, file] :
         {std::pair{" MOUTH ", "UVETS001.OUT"}, std::pair{" MIDDLE", "UVETS002.OUT"}}) {
      SCOPED_TRACE(location);
      const Constants series = fit_series(dir, file, trend == 1);
      const Constants lsha = analysed(f, location);
      // Both files print four digits.
      EXPECT_GT(series.amp, 0.1);
      EXPECT_NEAR(lsha.amp, series.amp, 1e-3 * series.amp);
      EXPECT_NEAR(lsha.lag, series.lag, 1e-3 * kTcp);
    }
  }
}

// The mouth prescribes the surface (flag 0): the M2 tide of 1.2 m, a quarter
// period late (11178 s: over one period a trend removed before the fit
// takes half of such a tide), on a sea level rising 2 cm a day from 0 at
// model time zero. Two tidal cycles from day 0 or day 30, the analysis
// over the second in trend mode. At the mouth cell the report gives
// P0 = 0, P1 = 0.02 / 86400 m/s, M2 1.2 m at 11178 s.
TEST(LshaRuns, TrendModeGivesBackThePrescribedTideAndRisingSeaAtTheMouth) {
  const double rise = 0.02 / 86400.0, amp = 1.2, lag_hours = 11178.0 / 3600.0;
  for (const int day : {0, 30}) {
    SCOPED_TRACE("from day " + std::to_string(day));
    ScratchDir dir("lsha_prescribed");
    dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
    std::vector<std::pair<std::string, std::string>> deck = {
        {"4 744 0 1 0 8 0 1 744 1 0", "2 744 0 1 0 8 0 1 744 1 0"},
        {"86400. 0. 44712. 9.0E-5 0 1 0 0 0. 0. 0.",
         "86400. " + std::to_string(day) + ". 44712. 9.0E-5 0 1 0 0 0. 0. 0."},
        {"1 'M2 MOUTH' 1.2 0.", "1 'M2 MOUTH' 1.2 11178."},
        {"1 3 2 0 0", "1 3 1 1 0"},
        {"3 5 1 1 1 0 'MOUTH'", "2 5 1 1 1 0 'MOUTH'"}};
    for (int j = 2; j <= 8; ++j) {
      const std::string row = "2 " + std::to_string(j);
      deck.push_back({row + " 1 1 1", row + " 0 1 1"});
    }
    edit(dir, "TAMO.INP", deck);
    edit(dir, "PSER.INP", {{"10.   0.", "40.   0.8"}});
    // The river's flow series, days 0 to 10, shifted to the run.
    edit(dir, "QSER.INP",
         {{"1  5  86400.  0.  1.  0.  0    RIVER FLOW",
           "1  5  86400.  " + std::to_string(day) + ".  1.  0.  0    RIVER FLOW"}});
    const testing::RunResult run = testing::run_tamo(dir, 600, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> f = dir.lines("LSHA.OUT");
    std::size_t at = 0;
    while (at < f.size() && f[at].rfind(" FREE SURFACE DISPLACEMENT, TREND REMOVED", 0) != 0) ++at;
    ASSERT_LT(at + 25, f.size());
    ASSERT_EQ(f[at + 3].substr(0, 7), " MOUTH ");
    // R7, R8, R13, R14, then the amplitude and the phase (hours) lists.
    EXPECT_NEAR(std::stod(f[at + 6].substr(12)), 0.0, 1e-4);
    EXPECT_NEAR(std::stod(f[at + 9].substr(8)), rise, 3e-4 * rise);
    EXPECT_EQ(f[at + 14].substr(0, 6), " M2   ");
    EXPECT_NEAR(std::stod(f[at + 14].substr(24, 12)), amp, 1e-4 * amp);
    EXPECT_NEAR(std::stod(f[at + 23]), lag_hours, 1e-3);  // 0.01 degrees
  }
}

}  // namespace
}  // namespace tamo
