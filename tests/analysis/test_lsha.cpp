// The least-squares harmonic analysis, sampled over a record of known tides
// at one location of a small grid, and its report "LSHA.OUT".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "platform/stop.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

struct Tide {
  const char* symbol;
  float period, amp, tau;  // s, m (or m/s), s
};

// A row of three cells, one analysis location at the middle one with every
// series reported, the constituents given, NSTEPREF steps of DT per
// reference period.
void set_up(const std::vector<Tide>& tides, int trend, int periods) {
  testing::reset_grid_controls();
  ILSHA = 1;
  NLSHALOC = 1;
  testing::set_cell_map({"...."}, 2);
  testing::build_grid_through_setbc();
  NTIDCON = static_cast<int>(tides.size());
  TCPERIOD.allocate(std::max(NTIDCON, 1));
  TCSYMBOL.assign(NTIDCON + 1, std::string(5, ' '));
  for (int m = 1; m <= NTIDCON; ++m) {
    TCPERIOD(m) = tides[m - 1].period;
    TCSYMBOL[m] = tides[m - 1].symbol;
  }
  ILSHATRD = trend;
  NPLSHA = periods;
  for (IArr1* a : {&ILSHALOC, &JLSHALOC, &LSHASEL, &LSHASAL, &LSHAUVE, &LSHAUV}) a->allocate(1);
  ILSHALOC(1) = 2;
  JLSHALOC(1) = 1;
  LSHASEL(1) = LSHASAL(1) = LSHAUVE(1) = LSHAUV(1) = 1;
  LSHANAME.assign(1, "MOUTH               ");
  allocate_analysis_fields();
  ILSHA1ST = 1;
  LSHAFIN = 0;
  IDTDYN = 0;
  GI = 1.0f / G;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  NSTEPREF = 744;
  DT = 44712.0f / NSTEPREF;
}

// Samples every NSTEPREF/24 steps of `periods` reference periods; the
// surface and a layer velocity from the given functions of time.
template <class Surface, class Velocity>
void sample(int periods, Surface zeta, Velocity uv) {
  const int L = LIJMAP(2, 1);
  for (int j = 0; j <= 24 * periods; ++j) {
    N = 1 + j * (NSTEPREF / 24);
    const double t = double(TUNIT) * TSTART + double(DT) * N;  // model time (s)
    P(L) = G * static_cast<float>(zeta(t));
    float u = 0, v = 0;
    uv(t, u, v);
    for (int k = 1; k <= KC; ++k) {
      U(L, k) = U(L + 1, k) = u;
      V(L, k) = V(LNCELL(L), k) = v;
      SAL(L, k) = 30.0f;
    }
    LSHA();
  }
}

std::vector<std::string> finish(const ScratchDir& dir) {
  LSHAFIN = 1;
  EXPECT_EQ(testing::run_with_logs(dir, [] { LSHA(); }), 0);
  return dir.lines("LSHA.OUT");
}

// The lines that follow the first line equal to `head`, n of them.
std::vector<std::string> after(const std::vector<std::string>& f, const std::string& head, int skip,
                               int n) {
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i] == head) return {f.begin() + i + 1 + skip, f.begin() + i + 1 + skip + n};
  ADD_FAILURE() << "no line " << head;
  return {};
}

float value(const std::string& line) { return std::stof(line); }

TEST(Lsha, MeanModeRecoversThreeConstituentsOverThirtyPeriods) {
  const std::vector<Tide> tides = {{"M2   ", 44712.0f, 1.0f, 3600.0f},
                                   {"S2   ", 43200.0f, 0.3f, 10000.0f},
                                   {"K1   ", 86164.09f, 0.2f, 20000.0f}};
  set_up(tides, 0, 30);
  sample(30,
         [&](double t) {
           double z = 0.5;
           for (const Tide& d : tides) z += d.amp * std::cos(2 * M_PI * (t - d.tau) / d.period);
           return z;
         },
         [](double, float& u, float& v) { u = v = 0.0f; });
  EXPECT_EQ(LSCOUNT, 721.0f);
  ScratchDir dir("lsha");
  const std::vector<std::string> f = finish(dir);
  ASSERT_GT(f.size(), 10u);
  EXPECT_EQ(f[0], " " + std::string("TREND NOT REMOVED") + std::string(63, ' '));
  EXPECT_EQ(f[3], "  SINGULAR VALUES");
  // The surface section: mean, then amplitudes (m) and phase lags (s).
  const std::string head = " FREE SURFACE DISPLACEMENT, NO TREND REMOVED" + std::string(37, ' ');
  const auto sect = after(f, head, 2, 40);
  EXPECT_EQ(sect[0], " MOUTH                   I=    2    J=    1");
  EXPECT_EQ(sect[3].substr(0, 17), "  MEAN=    0.5000");
  // R13, empty, three R14 rows with empty lines, three empty, amplitudes.
  const auto amps = after(f, "  SYMBOL   TCP            AMPLITUDE      PHASE", 10, 3);
  const auto lags = after(f, "  SYMBOL   TCP            AMPLITUDE      PHASE", 16, 3);
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(tides[m].symbol);
    EXPECT_NEAR(value(amps[m]), tides[m].amp, 1e-3);
    EXPECT_NEAR(value(lags[m]), tides[m].tau, 1e-4 * tides[m].period);
  }
  EXPECT_EQ(dir.read("LSHA.OUT").find("NaN"), std::string::npos);
}

TEST(Lsha, TidalEllipseOfALayerVelocity) {
  // M2 over two periods: a = 1, b = +-0.4, axis at 30 degrees, phase lag g.
  const float tcp = 44712.0f;
  const double th = 30.0 * M_PI / 180.0, g = 1.0;
  for (const double b : {0.4, -0.4}) {
    SCOPED_TRACE(b);
    set_up({{"M2   ", tcp, 0, 0}}, 0, 2);
    LSHAUVE(1) = 0;  // the layer section only
    sample(2, [](double) { return 0.0; },
           [&](double t, float& u, float& v) {
             const double w = 2 * M_PI * t / tcp - g;
             u = float(std::cos(th) * std::cos(w) - b * std::sin(th) * std::sin(w));
             v = float(std::sin(th) * std::cos(w) + b * std::cos(th) * std::sin(w));
           });
    ScratchDir dir("ellipse");
    const std::vector<std::string> f = finish(dir);
    const auto row = after(f, "  SYMBOL   TCP            MAJ            MIN            ANG            PHE", 1, 1);
    ASSERT_EQ(row.size(), 1u);
    // R17: symbol, then TCP, MAJ, MIN, ANG, PHE in E12.4 fields 3 apart.
    auto field = [&](int i) { return std::stof(row[0].substr(6 + 15 * i + 3, 12)); };
    EXPECT_NEAR(field(1), 1.0, 1e-3);
    EXPECT_NEAR(field(2), b, 1e-3);
    EXPECT_NEAR(field(3), 30.0, 0.05);
    EXPECT_NEAR(field(4), std::fmod(g * tcp / (2 * M_PI), tcp / 2), 5.0);
  }
}

TEST(Lsha, ConstantSeriesGivesItsMeanOrItsInterceptAndNoTide) {
  for (const int trend : {0, 1}) {
    SCOPED_TRACE(trend);
    set_up({{"M2   ", 44712.0f, 0, 0}}, trend, 2);
    sample(2, [](double) { return 2.5; }, [](double, float& u, float& v) { u = v = 0.0f; });
    ScratchDir dir("constant");
    const std::vector<std::string> f = finish(dir);
    const std::string text = dir.read("LSHA.OUT");
    if (trend) {
      EXPECT_NE(text.find("  INTERSEPT=    0.2500E+01"), std::string::npos) << text;
      EXPECT_NE(text.find("  SLOPE=  "), std::string::npos);
    } else {
      EXPECT_NE(text.find("  MEAN=    0.2500E+01"), std::string::npos) << text;
    }
    const auto amp = after(f, "  SYMBOL   TCP            AMPLITUDE      PHASE", 6, 1);
    EXPECT_NEAR(value(amp[0]), 0.0, 1e-3);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
  }
}

// The numbers of an R14 row: TCP, amplitude, phase lag (E12.4 fields).
std::vector<double> row_numbers(const std::string& row, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(std::stod(row.substr(9 + 15 * i, 12)));
  return v;
}

double after_equals(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 0.0 : std::stod(text.substr(at + key.size(), 16));
}

// A tide of 0.5 m on a level rising 1.7 cm a day, over one and two periods
// of M2 analysed with M4, at model time zero and at 30 days: the trend is
// fitted with the tide, so the tide keeps its amplitude and phase, the
// absent M4 stays absent, and intercept (at model time zero) and slope come
// back. A line removed before the fit would give M2 0.24 m, 6.7 degrees
// late, and an M4 of 0.13 m over one period.
TEST(Lsha, TrendModeRecoversTideAndTrendOverShortRecordsAtAnyModelTime) {
  const float m2 = 44712.0f;
  const double A = 0.5, tau = 3600.0, p0 = 0.3, p1 = 2e-7;
  for (const int periods : {1, 2})
    for (const float start_day : {0.0f, 30.0f}) {
      SCOPED_TRACE(std::to_string(periods) + " periods from day " + std::to_string(start_day));
      set_up({{"M2   ", m2, 0, 0}, {"M4   ", m2 / 2, 0, 0}}, 1, periods);
      TUNIT = 86400.0f;
      TSTART = start_day;
      sample(periods,
             [&](double t) { return p0 + p1 * t + A * std::cos(2 * M_PI * (t - tau) / m2); },
             [](double, float& u, float& v) { u = v = 0.0f; });
      ScratchDir dir("trend");
      const std::vector<std::string> f = finish(dir);
      const std::string text = dir.read("LSHA.OUT");
      EXPECT_NEAR(after_equals(text, "  INTERSEPT="), p0, 1e-4 * p0);
      EXPECT_NEAR(after_equals(text, "  SLOPE="), p1, 1e-4 * p1);
      const std::string head = "  SYMBOL   TCP            AMPLITUDE      PHASE";
      const std::vector<double> M2 = row_numbers(after(f, head, 1, 1).at(0), 3);
      const std::vector<double> M4 = row_numbers(after(f, head, 3, 1).at(0), 3);
      EXPECT_NEAR(M2[1], A, 1e-4 * A);
      EXPECT_NEAR(M2[2], tau, 1.0);  // s: 0.008 degrees
      EXPECT_LT(M4[1], 1e-5 * A);
    }
}

// At a cell whose surface the open boundary prescribes, the outer face is
// closed and the inner one carries the flow: the analysed velocity is that
// face's, as in the time series, not half of it. Inside the model the cell
// takes the mean of its two faces.
TEST(Lsha, OpenBoundaryCellTakesItsInnerFaceVelocity) {
  const float m2 = 44712.0f;
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open-boundary cell" : "interior cell");
    set_up({{"M2   ", m2, 0, 0}}, 0, 2);
    const int L = LIJMAP(2, 1);
    PBMASK(L) = open ? 0.0f : 1.0f;
    for (int j = 0; j <= 48; ++j) {
      N = 1 + j * (NSTEPREF / 24);
      const float u = 0.4f * static_cast<float>(std::cos(2 * M_PI * double(DT) * N / m2));
      P(L) = 0.0f;
      HP(L) = 2.0f;
      UHDYE(L) = open ? 0.0f : u * DYCELL(L) * HP(L);
      UHDYE(L + 1) = u * DYCELL(L) * HP(L);
      VHDXE(L) = VHDXE(LNCELL(L)) = 0.0f;
      for (int k = 1; k <= KC; ++k) {
        U(L, k) = open ? 0.0f : u;
        U(L + 1, k) = u;
        V(L, k) = V(LNCELL(L), k) = 0.0f;
      }
      LSHA();
    }
    ScratchDir dir("boundary_cell");
    const std::vector<std::string> f = finish(dir);
    // Each velocity section's R15 row: AMU, PHU, AMV, PHV.
    const std::string head = "  SYMBOL   TCP            AMU            PHU            AMV            PHV";
    int sections = 0;
    for (std::size_t i = 0; i + 2 < f.size(); ++i)
      if (f[i] == head) {
        ++sections;
        const std::vector<double> r = row_numbers(f[i + 2], 5);
        EXPECT_NEAR(r[1], 0.4, 1e-5);
        EXPECT_NEAR(r[3], 0.0, 1e-6);
      }
    EXPECT_EQ(sections, 1 + KC);  // the depth mean and every layer
  }
}

// Too short a record stops the run at start-up; a record cut short at the
// end writes a no-fit line instead of dividing by zero; a rank-deficient
// system says how many singular values it left out.
TEST(Lsha, ShortRecordsAndRankDeficientFits) {
  set_up({{"M2   ", 44712.0f, 0, 0}, {"S2   ", 43200.0f, 0, 0}}, 0, 1);
  NSTEPS = 744;
  NLSHANXT = 744 - 2 * 31;  // three samples; the fit needs five
  EXPECT_EQ(lsha_samples_due(), 3);
  std::string console;
  ScratchDir dir("short");
  EXPECT_EQ(testing::run_with_logs(dir, [] { check_lsha_record(); }, &console), 1);
  EXPECT_NE(console.find(" THE HARMONIC ANALYSIS OF CARD 82 TAKES 3 SAMPLES; ITS FIT NEEDS 5"),
            std::string::npos);
  NLSHANXT = 0;
  EXPECT_EQ(lsha_samples_due(), 0);
  NSTEPREF = 12;  // an increment of 0: one sample
  NLSHANXT = 5;
  EXPECT_EQ(lsha_samples_due(), 1);

  // Two samples taken when five were needed.
  set_up({{"M2   ", 44712.0f, 0, 0}, {"S2   ", 43200.0f, 0, 0}}, 0, 1);
  LSHA();
  LSHA();
  ScratchDir dir2("nofit");
  LSHAFIN = 1;
  ASSERT_EQ(testing::run_with_logs(dir2, [] { LSHA(); }, &console), 0);
  const auto f = dir2.lines("LSHA.OUT");
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[3], "  NO HARMONIC FIT:        2 SAMPLES TAKEN,    5 NEEDED");
  EXPECT_NE(console.find("  NO HARMONIC FIT:"), std::string::npos);
  EXPECT_NE(dir2.read("TAMO.OUT").find("  NO HARMONIC FIT:"), std::string::npos);

  // Two constituents of one period: the normal matrix has rank 3 of 5.
  set_up({{"M2   ", 44712.0f, 0, 0}, {"M2B  ", 44712.0f, 0, 0}}, 0, 2);
  sample(2, [](double t) { return std::cos(2 * M_PI * t / 44712.0); },
         [](double, float& u, float& v) { u = v = 0.0f; });
  ScratchDir dir3("rank");
  const std::string text = (finish(dir3), dir3.read("LSHA.OUT"));
  EXPECT_NE(text.find("  RANK-DEFICIENT HARMONIC FIT:  2 OF  5 SINGULAR VALUES LEFT OUT, BELOW"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("NaN"), std::string::npos);
}

}  // namespace
}  // namespace tamo
