// The dispersion analysis of the last reference period on prepared columns:
// Taylor's shear dispersion, the invariants of the tensor, the call pattern
// of the three-level drivers, the repair of the LU form, the file layouts
// and the start-up checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "platform/stop.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

constexpr double kPi = 3.14159265358979;

// A column model: cells of the map, layers (uniform when dzc is empty) of
// a water column of depth h with a constant diffusivity kz, and a run whose
// reference period of nstepref steps of dt is its last.
struct Column {
  std::vector<std::string> map = {"."};
  int kc = 20;
  std::vector<float> dzc;
  float h = 10.0f, kz = 0.01f;
  int nstepref = 2000, nsteps = 2000;
  float dt = 100.0f;
  int i2tlmode = 1, ncorper = 1;
};

// Layer velocities (east, north) of cell L and layer k at step n, the same
// at both faces of the cell.
using Field = std::function<void(int L, int k, int n, float& u, float& v)>;

void set_up(int idisp, const Column& c) {
  testing::reset_grid_controls();
  testing::set_cell_map(c.map, c.kc);
  for (std::size_t k = 0; k < c.dzc.size(); ++k) DZC(static_cast<int>(k) + 1) = c.dzc[k];
  testing::build_grid_through_geometry(testing::uniform_depth(c.h, -c.h));
  IDISP = idisp;
  I2TLMODE = c.i2tlmode;
  NCORPER = c.ncorper;
  IDTDYN = 0;
  DT = c.dt;
  NSTEPREF = c.nstepref;
  NSTEPS = c.nsteps;
  NDISPBEG = NSTEPS - NSTEPREF + 2;
  GI = 0.1019368f;
  allocate_analysis_fields();
  // The tidal amplitudes of another analysis: none ran.
  for (RArr1* a : {&AMCP, &AMSP, &AMCUE, &AMSUE, &AMCVE, &AMSVE}) a->allocate(LC);
  for (int L = 1; L <= LC; ++L) {
    HP(L) = c.h;
    RHP(L) = 1.0f / c.h;
    HLPF(L) = c.h;
    for (int k = 1; k <= KS; ++k) AB(L, k) = c.kz / c.h;  // diffusivity over depth (m/s)
  }
}

void set_velocities(const Field& f, int n) {
  for (int L = 2; L <= LA; ++L)
    for (int k = 1; k <= KC; ++k) {
      float u = 0.0f, v = 0.0f;
      f(L, k, n, u, v);
      U(L, k) = U(L + 1, k) = u;
      V(L, k) = V(LNCELL(L), k) = v;
    }
}

// Calls the analysis as a driver does: every step from NDISPBEG on, or
// every `every` steps for a three-level driver's correction cycles.
void run_analysis(int idisp, const Field& f, int every = 1) {
  for (N = 1; N <= NSTEPS; ++N) {
    if (N < NDISPBEG || N % every != 0) continue;
    set_velocities(f, N);
    idisp == 2 ? DISTENSVD() : DISTENLU();
  }
}

struct Tensor {
  float xx, xy, yx, yy;
};
Tensor tensor(int L) { return {DXX(L), DXY(L), DYX(L), DYY(L)}; }

// Linear shear over the depth, oscillating with the reference period:
// u' = dU cos(2 pi t / T) (sigma - 1/2).
Field linear_shear(float du, const Column& c) {
  return [du, c](int, int k, int n, float& u, float& v) {
    const double sigma = (k - 0.5) / c.kc;
    u = static_cast<float>(du * std::cos(2 * kPi * n / c.nstepref) * (sigma - 0.5));
    v = 0.0f;
  };
}

// A rotating shear with a depth-mean flow: the four coefficients differ.
Field rotating_shear(float scale) {
  return [scale](int L, int k, int n, float& u, float& v) {
    const double w = 2 * kPi * n / 48.0, z = (k - 0.5) / KC;
    u = scale * static_cast<float>(0.3 + 0.8 * std::cos(w) * z * z - 0.2 * std::sin(w + L));
    v = scale * static_cast<float>(0.1 + 0.5 * std::sin(w) * z + 0.3 * std::cos(2 * w) * (1 - z));
  };
}

// One column, 20 uniform layers, a period 200 times the mixing time:
// the period mean of dU^2 H^2 cos^2 / (120 Kz), i.e. dU^2 H^2 / (240 Kz).
TEST(Dispersion, LinearOscillatingShearGivesTaylorsCoefficient) {
  const Column c;
  const double taylor = 1.0 * c.h * c.h / (240.0 * c.kz);  // 41.7 m2/s
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    set_up(idisp, c);
    ScratchDir dir("taylor");
    ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(idisp, linear_shear(1.0f, c)); }), 0);
    const Tensor t = tensor(2);
    EXPECT_NEAR(t.xx, taylor, 0.03 * taylor);
    EXPECT_NEAR(t.yy, 0.0, 1e-6 * taylor);
    EXPECT_NEAR(t.xy, 0.0, 1e-6 * taylor);
    EXPECT_NEAR(t.yx, 0.0, 1e-6 * taylor);
    EXPECT_EQ(IDISPEND, 0);
  }
}

// The small case of the invariants: two cells, six layers, a period of 48
// steps of 60 s.
Column small_case() {
  Column c;
  c.map = {".."};
  c.kc = 6;
  c.h = 4.0f;
  c.kz = 0.002f;
  c.nstepref = 48;
  c.nsteps = 96;
  c.dt = 60.0f;
  return c;
}

Tensor run_small(int idisp, const Field& f, const Column& c = small_case(), int L = 2) {
  set_up(idisp, c);
  ScratchDir dir("invariants");
  EXPECT_EQ(testing::run_with_logs(dir, [&] { run_analysis(idisp, f); }), 0);
  return tensor(L);
}

TEST(Dispersion, TensorInvariants) {
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    const Tensor base = run_small(idisp, rotating_shear(1.0f));
    EXPECT_GT(std::fabs(base.xy), 1e-3f * base.xx);
    // A flow uniform over the depth has no shear and disperses nothing.
    const Tensor uniform = run_small(idisp, [](int, int, int n, float& u, float& v) {
      u = static_cast<float>(std::cos(n / 7.0));
      v = -0.4f;
    });
    for (float d : {uniform.xx, uniform.xy, uniform.yx, uniform.yy}) EXPECT_NEAR(d, 0.0f, 1e-6f * base.xx);
    // Three times the velocities, nine times the coefficients.
    const Tensor tripled = run_small(idisp, rotating_shear(3.0f));
    EXPECT_NEAR(tripled.xx, 9 * base.xx, 1e-4f * std::fabs(base.xx));
    EXPECT_NEAR(tripled.xy, 9 * base.xy, 1e-4f * std::fabs(base.xx));
    EXPECT_NEAR(tripled.yx, 9 * base.yx, 1e-4f * std::fabs(base.xx));
    EXPECT_NEAR(tripled.yy, 9 * base.yy, 1e-4f * std::fabs(base.yy));
    // The field turned by 90 degrees, (u, v) -> (-v, u): the tensor turns.
    const Field f = rotating_shear(1.0f);
    const Tensor turned = run_small(idisp, [&f](int L, int k, int n, float& u, float& v) {
      float u0 = 0.0f, v0 = 0.0f;
      f(L, k, n, u0, v0);
      u = -v0;
      v = u0;
    });
    EXPECT_EQ(turned.xx, base.yy);
    EXPECT_EQ(turned.yy, base.xx);
    EXPECT_EQ(turned.xy, -base.yx);
    EXPECT_EQ(turned.yx, -base.xy);
  }
}

TEST(Dispersion, BothFormsAgreeOnUniformLayersAndStayFiniteOnUneven) {
  const Tensor svd = run_small(2, rotating_shear(1.0f));
  const Tensor lu = run_small(3, rotating_shear(1.0f));
  const float tol = 1e-3f * svd.xx;
  EXPECT_NEAR(lu.xx, svd.xx, tol);
  EXPECT_NEAR(lu.xy, svd.xy, tol);
  EXPECT_NEAR(lu.yx, svd.yx, tol);
  EXPECT_NEAR(lu.yy, svd.yy, tol);
  Column uneven = small_case();
  uneven.dzc = {0.05f, 0.1f, 0.15f, 0.2f, 0.2f, 0.3f};
  for (int idisp : {2, 3}) {
    const Tensor t = run_small(idisp, rotating_shear(1.0f), uneven);
    for (float d : {t.xx, t.xy, t.yx, t.yy}) EXPECT_TRUE(std::isfinite(d)) << idisp;
  }
}

// A single layer has no deviation: zero coefficients, and in the LU form a
// singular periodic correction in every analysed cell, reported and passed
// over.
TEST(Dispersion, SingleLayerGivesZerosAndReportsTheSingularCorrection) {
  Column c = small_case();
  c.kc = 1;
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    set_up(idisp, c);
    ScratchDir dir("one_layer");
    std::string console;
    ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(idisp, rotating_shear(1.0f)); }, &console), 0);
    for (int L = 2; L <= LA; ++L)
      for (float d : {DXX(L), DXY(L), DYX(L), DYY(L)}) EXPECT_EQ(d, 0.0f);
    const std::string line = " DISTENLU: 2 CELLS WITH A SINGULAR PERIODIC-CORRECTION MATRIX; COEFFICIENTS SET TO 0";
    const std::string log = dir.read("TAMOLOG.OUT");
    if (idisp == 3) {
      EXPECT_NE(console.find(line), std::string::npos) << console;
      EXPECT_NE(log.find("  SINGULAR MATRIX AT I=    1  J=    1\n  SINGULAR MATRIX AT I=    2  J=    1\n"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log.find("SINGULAR"), std::string::npos);
    }
  }
}

// A three-level driver calls once per correction cycle, each call standing
// for NCORPER steps; the two-level drivers call every step whatever NCORPER.
TEST(Dispersion, CallsStandForTheStepsOfTheirCycle) {
  Column c;
  c.kc = 10;
  c.nsteps = 2000;  // not a multiple of 3: the last cycle's call is at 1998
  const Field f = linear_shear(1.0f, c);
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    set_up(idisp, c);
    ScratchDir every_step("two_level");
    ASSERT_EQ(testing::run_with_logs(every_step, [&] { run_analysis(idisp, f); }), 0);
    const float reference = DXX(2);
    Column three = c;
    three.i2tlmode = 0;
    three.ncorper = 3;
    set_up(idisp, three);
    ScratchDir cycles("three_level");
    ASSERT_EQ(testing::run_with_logs(cycles, [&] { run_analysis(idisp, f, 3); }), 0);
    EXPECT_EQ(IDISPEND, 0);
    EXPECT_TRUE(cycles.exists("DISTEN.OUT"));
    EXPECT_NEAR(DXX(2), reference, 0.03f * reference);
    // NCORPER plays no part in a two-level run, not even as 0.
    for (int ncorper : {0, 8}) {
      Column two = c;
      two.ncorper = ncorper;
      set_up(idisp, two);
      ScratchDir dir("ncorper");
      ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(idisp, f); }), 0);
      EXPECT_EQ(DXX(2), reference) << ncorper;
    }
  }
}

// The LU form replaces out-of-range coefficients by the mean of the valid
// ones of the open neighbours, in cell order and in place, and logs them.
TEST(Dispersion, LuFormRepairsOutOfRangeCoefficients) {
  Column c;
  c.map = {"99999", "9...9", "99999"};
  c.kc = 2;
  c.nstepref = c.nsteps = 4;
  set_up(3, c);
  DEPMIN = 1.0f;
  for (int L = 1; L <= LC; ++L) HLPF(L) = 1.0f;
  ScratchDir dir("repair");
  // At rest the sums keep what is put in them: a sum s ends as -s / 4.
  auto prepare = [](std::vector<float> xx, std::vector<float> xy) {
    for (int L = 2; L <= LA; ++L) {
      DXX(L) = -4.0f * xx[L - 2];
      DXY(L) = -4.0f * xy[L - 2];
    }
  };
  const Field rest = [](int, int, int, float& u, float& v) { u = v = 0.0f; };
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     N = 2;
                                     set_velocities(rest, N);
                                     DISTENLU();
                                     prepare({-5.0f, -7.0f, 4.0f}, {1.0f, 20000.0f, -3.0f});
                                     for (N = 3; N <= 4; ++N) DISTENLU();
                                   }),
            0);
  // West cell: its only neighbour is out of range too, so it becomes 0;
  // the middle one then sees that 0 and the east cell's 4.
  EXPECT_EQ(DXX(2), 0.0f);
  EXPECT_EQ(DXX(3), 2.0f);
  EXPECT_EQ(DXX(4), 4.0f);
  EXPECT_EQ(DXY(3), -1.0f);
  const std::vector<std::string> log = dir.lines("DISDIA.OUT");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "  I=    2  J=    2  DXX=  -0.5000E+01");
  EXPECT_EQ(log[1], "  I=    3  J=    2  DXX=  -0.7000E+01");
  EXPECT_EQ(log[2], "  I=    3  J=    2  DXY=   0.2000E+05");
  const std::vector<std::string> table = dir.lines("DISTEN.OUT");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[2].substr(32, 14), "    0.2000E+01");
}

// The file set of a 3 x 3 grid with two layers: headers, one row per cell
// in cell order, the fields of the other analyses; the singular values of
// ten layers continue on a second line.
TEST(Dispersion, FilesListEveryCellInTheirLayouts) {
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    Column c = small_case();
    c.map = {"...", "...", "..."};
    c.kc = 2;
    set_up(idisp, c);
    for (int L = 2; L <= LA; ++L) {
      DLONG(L) = -70.5f + 0.01f * L;
      DLAT(L) = 41.25f;
      AMCP(L) = 9.81f;
      AMCUE(L) = 0.5f;
      SALLPF(L, 1) = 30.0f;
      SALLPF(L, 2) = 20.0f;
    }
    ScratchDir dir("files");
    ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(idisp, rotating_shear(1.0f)); }), 0);
    auto sp = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    const std::string head = sp(3) + "I" + sp(3) + "J" + sp(3) + "LON" + sp(9) + "LAT" + sp(9);
    const struct {
      const char* name;
      std::string header;
      std::size_t values;
    } tables[] = {
        {"DISTEN.OUT", head + "DXX" + sp(10) + "DXY" + sp(10) + "DYX" + sp(10) + "DYY", 4},
        {"UVTSC.OUT",
         head + "AMCPT" + sp(8) + "AMSPT" + sp(8) + "AMCUE" + sp(8) + "AMSUE" + sp(8) + "AMCVE" + sp(8) + "AMSVE", 6},
        {"UVERV.OUT",
         head + "HLPF" + sp(9) + "UELPF" + sp(8) + "VELPF" + sp(8) + "SALLPFBOT" + sp(4) + "SALLPFSURF", 5},
    };
    for (const auto& t : tables) {
      SCOPED_TRACE(t.name);
      const std::vector<std::string> lines = dir.lines(t.name);
      ASSERT_EQ(lines.size(), 10u);
      EXPECT_EQ(lines[0], t.header);
      for (int L = 2; L <= LA; ++L) {
        const std::string& row = lines[static_cast<std::size_t>(L - 1)];
        EXPECT_EQ(row.size(), 32 + 14 * t.values);
        EXPECT_EQ(std::stoi(row.substr(0, 4)), IL(L));
        EXPECT_EQ(std::stoi(row.substr(4, 4)), JL(L));
        EXPECT_NEAR(std::stof(row.substr(10, 10)), DLONG(L), 1e-6);
        EXPECT_EQ(row.substr(22, 10), " 41.250000");
        EXPECT_EQ(row.find("NaN"), std::string::npos);
      }
    }
    EXPECT_EQ(dir.lines("UVTSC.OUT")[1].substr(32, 28), "    0.1000E+01    0.0000E+00");
    EXPECT_EQ(dir.lines("UVERV.OUT")[1].substr(74, 28), "    0.3000E+02    0.2000E+02");
    EXPECT_EQ(dir.exists("SINVAL.OUT"), idisp == 2);
    EXPECT_EQ(dir.exists("DISDIA.OUT"), idisp == 3);
    if (idisp == 3) EXPECT_EQ(dir.read("DISDIA.OUT"), "");
    if (idisp == 2) {
      const std::vector<std::string> sv = dir.lines("SINVAL.OUT");
      ASSERT_EQ(sv.size(), 9u);
      EXPECT_EQ(sv[0].size(), 8u + 2 * 14);
    }
  }
  Column c = small_case();
  c.kc = 10;
  set_up(2, c);
  ScratchDir dir("sinval");
  ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(2, rotating_shear(1.0f)); }), 0);
  const std::vector<std::string> sv = dir.lines("SINVAL.OUT");
  ASSERT_EQ(sv.size(), 4u);  // two cells, two lines each
  EXPECT_EQ(sv[0].size(), 8u + 8 * 14);
  EXPECT_EQ(sv[1].size(), 2u * 14);
  EXPECT_EQ(sv[1].substr(0, 2), "  ");
  EXPECT_EQ(std::stoi(sv[2].substr(0, 4)), IL(3));
  EXPECT_NEAR(std::stof(sv[1].substr(2, 12)), SINGVAL(9, 2), 1e-4f * SINGVAL(9, 2) + 1e-30f);
}

// A cell without a period-mean depth has no coefficient; a cell closed to
// the surface solve is not analysed.
TEST(Dispersion, CellsWithoutMeanDepthOrAnalysisAreWrittenAsZero) {
  Column c = small_case();
  c.map = {"...."};
  set_up(2, c);
  HLPF(3) = 0.0f;
  PBMASK(4) = 0.0f;
  ScratchDir dir("no_depth");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [&] { run_analysis(2, rotating_shear(1.0f)); }, &console), 0);
  EXPECT_NE(DXX(2), 0.0f);
  EXPECT_NE(DXX(5), 0.0f);
  for (int L : {3, 4})
    for (float d : {DXX(L), DXY(L), DYX(L), DYY(L)}) EXPECT_EQ(d, 0.0f) << L;
  const std::string line = " DISPERSION ANALYSIS: 1 CELLS WITH HLPF <= 0; THEIR COEFFICIENTS ARE WRITTEN AS 0";
  EXPECT_NE(console.find(line), std::string::npos) << console;
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(line), std::string::npos);
  EXPECT_EQ(dir.lines("SINVAL.OUT")[2].substr(8, 14), "    0.0000E+00");
}

// The three-level driver with NCORPER < 1 never calls the analysis: a
// warning; a minimum depth of 0 would scale the responses by 1/0: a stop.
TEST(Dispersion, StartUpChecks) {
  struct Case {
    int idisp, i2tlmode, ncorper;
    float depmin;
    const char* expected;  // warning or stop; "" for neither
    bool stops;
  };
  const Case cases[] = {
      {2, 1, 0, 0.1f, "", false},
      {3, 0, 4, 0.1f, "", false},
      {3, 0, 0, 0.1f,
       " WARNING: IDISP = 3 ON CARD 5 WITH NCORPER = 0 ON CARD 7:"
       " THE THREE-TIME-LEVEL DRIVER NEVER CALLS THE DISPERSION ANALYSIS",
       false},
      {1, 0, 0, 0.1f, "", false},
      {2, 1, 1, 0.0f, " IDISP = 2 ON CARD 5 NEEDS A POSITIVE MINIMUM DEPTH DEPMIN (ITEM 7 OF CARD 11)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    IDISP = c.idisp;
    I2TLMODE = c.i2tlmode;
    NCORPER = c.ncorper;
    DEPMIN = c.depmin;
    IRESTRAN = I1DCHAN = 0;
    ScratchDir dir("startup");
    std::string console;
    const int status = testing::run_with_logs(dir, check_dispersion_step, &console);
    EXPECT_EQ(status, c.stops ? 1 : 0);
    if (*c.expected) {
      EXPECT_NE(console.find(c.expected), std::string::npos) << console;
      EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.expected), std::string::npos);
    } else {
      EXPECT_EQ(console, "");
    }
  }
  IDISP = 0;
  DEPMIN = 0.1f;
}

}  // namespace
}  // namespace tamo
