// The jet model against the similarity laws of jets and plumes: a pure jet
// (no buoyancy, still water), a pure plume in uniform water, a buoyant
// plume trapped by a linear stratification, and the volume the plume
// carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forcing/jetplume.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/jet_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::jet_column;
using testing::jet_tables;
using testing::kJetCell;
using testing::numeric_lines;
using testing::ScratchDir;

// Runs the jet model once in dir; the console text in *out when given.
void run_jets(const ScratchDir& dir, std::string* out = nullptr) {
  ASSERT_EQ(testing::run_with_logs(dir, [] { JETPLUME(); }, out), 0);
}

// Value after NJ, NE and TIME of each record of a record file.
std::vector<std::vector<double>> records(const ScratchDir& dir, const std::string& name) {
  std::vector<std::vector<double>> r = numeric_lines(dir, name);
  for (auto& v : r) v.erase(v.begin(), v.begin() + 3);
  return r;
}

// Final volume flux per port, the last value of the end line.
double final_flux(const ScratchDir& dir) {
  const auto end = testing::lines_starting(dir.read("JPLOG01.OUT"), " END JET/PLUME");
  EXPECT_FALSE(end.empty());
  if (end.empty()) return 0.0;
  return std::stod(end.back().substr(end.back().size() - 12));
}

// A vertical jet of the ambient water into still water: no buoyancy and no
// cross flow, so the shear coefficient is 1.414 x 0.057 and each element
// keeps its momentum M V. Entrainment proportional to b and to the element
// length makes Q/Q0 = 1 + 2 alpha s/b0 and b = b0 + 2 alpha s.
TEST(JetPhysics, PureJetSpreadsLinearlyAndKeepsItsMomentum) {
  jet_column(1, 3.0f);
  jet_tables(1);
  JPOUTOPT(1) = 1;
  JPNOUTLV(1) = 22;
  ScratchDir dir("purejet");
  std::string out;
  run_jets(dir, &out);
  const double alpha = 1.414 * 0.057, b0 = 0.05;
  const auto geo = records(dir, "JPGEO01.OUT");  // x y z s b h
  const auto vel = records(dir, "JPVEL01.OUT");  // V u v w Ua_par M DRM DRHO
  ASSERT_GE(geo.size(), 10u);
  ASSERT_EQ(geo.size(), vel.size());
  const double MV0 = vel[0][5] * vel[0][0];
  for (std::size_t i = 1; i < geo.size(); ++i) {
    SCOPED_TRACE(i);
    const double s = geo[i][3], b = geo[i][4];
    EXPECT_NEAR(b, b0 + 2 * alpha * s, 0.005 * (b0 + 2 * alpha * s));
    EXPECT_NEAR(vel[i][5] * vel[i][0], MV0, 1e-3 * MV0);
    // Straight up, but for the 90 x 0.0175 rad of the port angle.
    EXPECT_NEAR(geo[i][0], 0.0, 0.005 * (geo[i][2] - geo[0][2]));
  }
  const double sF = geo.back()[3];
  EXPECT_NEAR(final_flux(dir) / 0.01, 1 + 2 * alpha * sF / b0, 0.01 * (1 + 2 * alpha * sF / b0));
  EXPECT_NE(out.find(" JET/PLUME CTRLN PEN SURF NJ,NE,NI,Z,ZS = "), std::string::npos) << out;
  EXPECT_EQ(KEFFJP(1), 1);
  EXPECT_FLOAT_EQ(G, 9.81f);
}

// Least-squares slope of log y against log x.
double log_slope(const std::vector<double>& x, const std::vector<double>& y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double lx = std::log(x[i]), ly = std::log(y[i]);
    sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Straight line y = a + c z through the points by least squares, and the
// largest deviation of a point from it relative to the point.
struct LineFit {
  double a, c, residual;
};

LineFit fit_line(const std::vector<double>& z, const std::vector<double>& y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) sx += z[i], sy += y[i], sxx += z[i] * z[i], sxy += z[i] * y[i];
  LineFit f;
  f.c = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  f.a = (sy - f.c * sx) / n;
  f.residual = 0;
  for (std::size_t i = 0; i < z.size(); ++i) f.residual = std::max(f.residual, std::fabs(y[i] - f.a - f.c * z[i]) / y[i]);
  return f;
}

// Fresh water from a small, slow port into still sea water of 30 PSU: past
// the jet length (about a centimetre here) the plume is driven by its
// buoyancy alone, its radius grows as the height z above the port and its
// element mass (b^2 times a thickness that scales with w ~ z^-1/3) as
// z^5/3. Both lines, b and M^3/5 against z, point back to one virtual
// origin a few centimetres below the port.
TEST(JetPhysics, PurePlumeFollowsItsSimilarityLaws) {
  jet_column(1, 6.0f);
  testing::layer_salinity({30.0f});
  jet_tables(1);
  JPDIAM(1) = 0.02f;
  JPQCON(1) = 2e-5f;
  JPFRFAC(1) = 3.0f;
  JPMAXEL(1) = 200000;
  JPOUTOPT(1) = 1;
  JPNOUTLV(1) = 32;
  ScratchDir dir("pureplume");
  std::string out;
  run_jets(dir, &out);
  EXPECT_NE(out.find(" JET/PLUME CTRLN PEN SURF"), std::string::npos) << out;
  const auto geo = records(dir, "JPGEO01.OUT");
  const auto vel = records(dir, "JPVEL01.OUT");
  std::vector<double> z, b, M, M35;
  for (std::size_t i = 1; i + 1 < geo.size(); ++i) {
    const double h = geo[i][2] - JPZPORT(1);
    if (h < 1.0) continue;
    z.push_back(h);
    b.push_back(geo[i][4]);
    M.push_back(vel[i][5]);
    M35.push_back(std::pow(vel[i][5], 0.6));
  }
  ASSERT_GE(z.size(), 10u);
  EXPECT_NEAR(log_slope(z, b), 1.0, 0.05);
  EXPECT_NEAR(log_slope(z, M), 5.0 / 3.0, 0.05 * 5.0 / 3.0);
  const LineFit fb = fit_line(z, b), fm = fit_line(z, M35);
  EXPECT_LT(fb.residual, 0.005);
  EXPECT_LT(fm.residual, 0.005);
  const double origin_b = -fb.a / fb.c, origin_m = -fm.a / fm.c;
  EXPECT_LT(origin_b, 0.0);
  EXPECT_GT(origin_b, -0.2);
  EXPECT_NEAR(origin_m, origin_b, 0.02);
}

// Rise height of a buoyant plume to its neutral level in a linear
// stratification of buoyancy frequency N (salinity rising with depth):
// z ~ (B/N^3)^(1/4), so doubling N lowers it by 2^(-3/4). The plume ends
// at the neutral-level test and releases its water in the layer there.
struct RiseResult {
  double rise;
  int layer;
};

RiseResult rise_in_stratification(double dSdz) {
  const int kc = 10;
  const float depth = 20.0f;
  jet_column(kc, depth);
  std::vector<float> s;
  for (int K = 1; K <= kc; ++K) s.push_back(static_cast<float>(30.0 - dSdz * depth * (K - 0.5) / kc));
  testing::layer_salinity(s);
  jet_tables(1);
  JPDIAM(1) = 0.02f;
  JPQCON(1) = 2e-5f;
  JPFRFAC(1) = 3.0f;
  JPOUTOPT(1) = 1;
  JPZPORT(1) = BELV(kJetCell) + 0.5f * depth / kc;  // the lowest layer centre
  JPMAXEL(1) = 200000;
  ScratchDir dir("stratified");
  std::string out;
  run_jets(dir, &out);
  const auto ends = testing::lines_starting(out, " JET/PLUME AT NEUTRAL LEVEL");
  EXPECT_EQ(ends.size(), 1u) << out;
  if (ends.empty()) return {-1.0, 0};
  const double z = records(dir, "JPGEO01.OUT").back()[2];
  return {z - JPZPORT(1), KEFFJP(1)};
}

TEST(JetPhysics, StratificationTrapsThePlumeAtARiseThatScalesWithNToTheMinusThreeQuarters) {
  const RiseResult weak = rise_in_stratification(0.05);
  const RiseResult strong = rise_in_stratification(0.2);  // N doubled
  ASSERT_GT(weak.rise, 2.0);
  ASSERT_LT(weak.rise, 18.0);
  EXPECT_NEAR(strong.rise / weak.rise, std::pow(2.0, -0.75), 0.05 * std::pow(2.0, -0.75));
  for (const RiseResult& r : {weak, strong}) {
    const double height = r.rise + 1.0;  // above the bed
    EXPECT_EQ(r.layer, std::clamp(static_cast<int>(std::lround(10 * height / 20.0)), 1, 10));
  }
  EXPECT_EQ(weak.layer, 2);
  EXPECT_EQ(strong.layer, 1);
}

// The water leaving the plume's end is the discharge plus what every layer
// gave: QVJTOT = Q0 + QJPENTT when the plume ends inside the column.
TEST(JetPhysics, PlumeCarriesTheDischargeAndTheEntrainedWater) {
  rise_in_stratification(0.2);
  ScratchDir dir("volume");
  run_jets(dir);
  double sum = 0.0;
  for (int K = 1; K <= KC; ++K) {
    EXPECT_GE(QJPENT(K, 1), 0.0f);
    sum += QJPENT(K, 1);
  }
  EXPECT_NEAR(QJPENTT(1), sum, 1e-6 * sum);
  // The layer sums gather single-precision rounding over thousands of elements.
  EXPECT_NEAR(final_flux(dir), 2e-5 + QJPENTT(1), 1e-3 * final_flux(dir));
  EXPECT_GT(QJPENTT(1), 10 * 2e-5);
}

// Cooling water of the sea's salinity, 10 deg C warmer, rising through
// 20 m of still sea water at a tolerance of 0.001: diluted some three
// hundredfold on its way up, the plume differs from the sea by a few
// hundredths of a kg/m3, yet every element converges within a few
// iterations, the plume reaches the surface and goes in at the top layer,
// having drawn water from every layer on its way.
TEST(JetPhysics, DilutedPlumeConvergesAtATightToleranceAndEntersTheSurfaceLayer) {
  jet_column(10, 20.0f);
  testing::layer_salinity(std::vector<float>(10, 30.0f));
  jet_tables(1);
  JPDIAM(1) = 0.05f;
  JPQCON(1) = 0.002f;
  JPCQ(1, 1, 1) = 30.0f;
  JPCQ(1, 1, 2) = 30.0f;
  JPFRFAC(1) = 3.0f;
  JPTOL(1) = 1e-3f;
  JPMAXIT(1) = 100;
  JPMAXEL(1) = 400000;
  JPLOGOPT(1) = 1;  // an iteration line every hundredth element
  KEFFJP(1) = 1;
  N = 2;  // a later call: the insertion layer of the last call is 1
  ScratchDir dir("diluted");
  std::string out;
  run_jets(dir, &out);
  EXPECT_EQ(out.find("MAXIMUM ITERATIONS"), std::string::npos) << out;
  EXPECT_NE(out.find(" JET/PLUME CTRLN PEN SURF"), std::string::npos) << out;
  EXPECT_EQ(KEFFJP(1), 10);
  const auto end = testing::lines_starting(out, " END JET/PLUME");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].substr(76, 12), "   0  10   1");
  EXPECT_GT(final_flux(dir) / 0.002, 250.0);
  for (int K = 1; K <= KC; ++K) EXPECT_GT(QJPENT(K, 1), 0.0f) << K;
  int most = 0, lines = 0;
  for (const std::string& l : testing::lines_starting(dir.read("JPLOG01.OUT"), "NJ,NE,NI,IT")) {
    most = std::max(most, std::stoi(l.substr(40, 6)));
    ++lines;
  }
  EXPECT_GT(lines, 1000);
  EXPECT_LE(most, 4);
}

}  // namespace
}  // namespace tamo
