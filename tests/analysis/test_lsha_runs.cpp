// The harmonic analysis of a whole run of the example estuary in trend
// mode, whose mouth prescribes the surface: the M2 tide of 1.2 m, a quarter
// period late (11178 s: over one period a trend removed before the fit
// takes half of such a tide), on a sea level rising 2 cm a day from 0 at
// model time zero. Two tidal cycles from day 30, the analysis over the
// second, the time series at the analysis' sampling interval, both at the
// mouth cell (on the open boundary) and at a cell of the middle reach.
//
// Against the forcing: at the mouth the report gives P0 = 0,
// P1 = 0.02 / 86400 m/s, M2 1.2 m at 11178 s. Against the time series of
// the same run: at both cells the depth-mean east velocity's M2 constants
// are those of a double-precision least-squares fit of mean, trend and M2
// to the "UVETS" series at the same steps.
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

constexpr double kTcp = 44712.0;       // M2 period of card 15 (s)
constexpr double kDt = 44712.0 / 744;  // time step (s)
constexpr double kStart = 30 * 86400.0;  // model time of step 0 (s)
constexpr int kFirst = 744, kLast = 1488, kInc = 31;  // the analysis' sample steps

void replace_line(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find("\n" + from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at + 1, from.size(), to);
}

// Replaces lines of one file of the directory.
void edit(const ScratchDir& dir, const std::string& name,
          const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string text = dir.read(name);
  for (const auto& [from, to] : lines) replace_line(text, from, to);
  dir.write(name, text);
}

void write_model(const ScratchDir& dir) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  std::vector<std::pair<std::string, std::string>> deck = {
      {"4 744 0 1 0 8 0 1 744 1 0", "2 744 0 1 0 8 0 1 744 1 0"},
      {"86400. 0. 44712. 9.0E-5 0 1 0 0 0. 0. 0.", "86400. 30. 44712. 9.0E-5 0 1 0 0 0. 0. 0."},
      {"1 'M2 MOUTH' 1.2 0.", "1 'M2 MOUTH' 1.2 11178."},
      {"1 3 2 0 0", "1 3 1 1 0"},
      {"3 5 1 1 1 0 'MOUTH'", "2 5 1 1 1 0 'MOUTH'"},
      {"1 3 0 0 12 1 3600.", "1 3 0 0 31 1 3600."},
      {"3 5 1 1 1 0 1 0 0 0 0 'MOUTH'", "2 5 1 1 1 0 1 0 0 0 0 'MOUTH'"}};
  for (int j = 2; j <= 8; ++j) {  // flag 0: the surface prescribed
    const std::string row = "2 " + std::to_string(j);
    deck.push_back({row + " 1 1 1", row + " 0 1 1"});
  }
  edit(dir, "TAMO.INP", deck);
  edit(dir, "PSER.INP", {{"10.   0.", "40.   0.8"}});
  // The river's flow series, days 0 to 10, shifted to the run.
  edit(dir, "QSER.INP",
       {{"1  5  86400.  0.  1.  0.  0    RIVER FLOW", "1  5  86400.  30.  1.  0.  0    RIVER FLOW"}});
}

struct Constants {
  double amp, lag;  // m/s, s
};

// Least-squares fit of mean, trend and M2 to the east velocity of a
// "UVETS" file at the analysis' sample steps, by the normal equations in
// double precision.
Constants fit_series(const ScratchDir& dir, const std::string& file) {
  const std::vector<std::string> lines = dir.lines(file);
  constexpr int n = 4;
  double a[n][n + 1] = {};
  int samples = 0;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::istringstream s(lines[i]);
    double hours = 0, ue = 0;
    s >> hours >> ue;
    const int step = static_cast<int>(std::lround((hours * 3600.0 - kStart) / kDt));
    if (step < kFirst || step > kLast || (step - kFirst) % kInc != 0) continue;
    ++samples;
    const double th = 2 * M_PI * (kStart + step * kDt) / kTcp;
    const double x[n] = {1.0, std::cos(th), std::sin(th), (step - kFirst) * kDt / kTcp};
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

// The first line from `from` on that starts with `head`.
std::size_t find(const std::vector<std::string>& f, const std::string& head, std::size_t from = 0) {
  while (from < f.size() && f[from].rfind(head, 0) != 0) ++from;
  return from;
}

// AMU and PHU of the depth-mean velocity section of a location.
Constants analysed(const std::vector<std::string>& f, const std::string& location) {
  for (std::size_t i = find(f, " HORIZONTAL EXTERNAL MODE VELOCITY"); i + 3 < f.size();
       i = find(f, " HORIZONTAL EXTERNAL MODE VELOCITY", i + 1))
    if (f[i + 3].rfind(location, 0) == 0) {
      const std::size_t j = find(f, "  SYMBOL   TCP            AMU", i);
      if (j + 2 >= f.size()) break;
      const std::string& row = f[j + 2];  // the R15 row of M2
      EXPECT_EQ(row.substr(0, 6), " M2   ") << row;
      return {std::stod(row.substr(24, 12)), std::stod(row.substr(39, 12))};
    }
  ADD_FAILURE() << "no velocity section at " << location;
  return {0, 0};
}

TEST(LshaRuns, TrendModeGivesBackThePrescribedTideAndAgreesWithTheTimeSeries) {
  ScratchDir dir("lsha_estuary");
  write_model(dir);
  const testing::RunResult run = testing::run_tamo(dir, 900, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> f = dir.lines("LSHA.OUT");

  // The surface at the mouth: R7, R8, R13, R14, then the amplitude and the
  // phase (hours) lists.
  const std::size_t at = find(f, " FREE SURFACE DISPLACEMENT, TREND REMOVED");
  ASSERT_LT(at + 23, f.size());
  ASSERT_EQ(f[at + 3].substr(0, 7), " MOUTH ");
  const double rise = 0.02 / 86400.0;
  EXPECT_NEAR(std::stod(f[at + 6].substr(12)), 0.0, 1e-4);  // 30 days back
  EXPECT_NEAR(std::stod(f[at + 9].substr(8)), rise, 3e-4 * rise);
  EXPECT_EQ(f[at + 14].substr(0, 6), " M2   ");
  EXPECT_NEAR(std::stod(f[at + 14].substr(24, 12)), 1.2, 1.2e-4);
  EXPECT_NEAR(std::stod(f[at + 23]), 11178.0 / 3600.0, 1e-3);  // 0.01 degrees

  // The depth-mean velocity at the mouth and inside; both files print four
  // digits.
  for (const auto& [location, file] :
       {std::pair{" MOUTH ", "UVETS001.OUT"}, std::pair{" MIDDLE", "UVETS002.OUT"}}) {
    SCOPED_TRACE(location);
    const Constants series = fit_series(dir, file);
    const Constants lsha = analysed(f, location);
    EXPECT_GT(series.amp, 0.1);
    EXPECT_NEAR(lsha.amp, series.amp, 1e-3 * series.amp);
    EXPECT_NEAR(std::remainder(lsha.lag - series.lag, kTcp), 0.0, 1e-3 * kTcp);  // lags are cyclic
  }
}

}  // namespace
}  // namespace tamo
