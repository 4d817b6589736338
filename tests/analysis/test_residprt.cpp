// The residual print: its maps in order, the layers it draws, the
// face-to-centre velocities and the open-boundary flows, and the line that
// stands in for the residual maps while no period has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/map_listing.hpp"
#include "input/cellmap.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A 3 x 2 water block inside closed cells, kc layers, prepared means: still
// depth 2 m, mean transports 3 m2/s (Eulerian) and 1 m2/s (correction) at
// every face, salinity 30 at the bed falling by 5 per layer.
void prepared_means(int kc) {
  testing::reset_grid_controls();
  testing::set_cell_map({"99999", "9...9", "9...9", "99999"}, kc);
  ScratchDir grid("resid-grid");
  ASSERT_EQ(testing::run_with_logs(grid, [] { CELLMAP(); }), 0);
  KS = KC > 1 ? KC - 1 : 1;
  NLETTER = 49;
  GI = 0.1019368f;
  N = 120;
  HSTATIC.fill(2.0f);
  HLPF.fill(2.1f);
  P.fill(9.81f);
  UHLPF.fill(3.0f);
  VHLPF.fill(3.0f);
  UCORLPF.fill(1.0f);
  VCORLPF.fill(1.0f);
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) SAL(l, k) = SALLPF(l, k) = 30.0f - 5.0f * (k - 1);
  QXW = 1.5f;
  QXE = -1.5f;
  QYS = QYN = QXWVP = QXEVP = QYSVP = QYNVP = 0.0f;
  IMMTMEAN = 1;
}

std::vector<std::string> residual_listing() {
  ScratchDir dir("resid");
  EXPECT_EQ(testing::run_with_logs(dir, [] { RESIDPRT(); }), 0);
  return dir.lines("TAMO.OUT");
}

// The title and averaging lines of the listing, in order (lines opening
// with the carriage-control "1", less the letter maps' own).
std::vector<std::string> titles(const std::vector<std::string>& lines) {
  std::vector<std::string> t;
  for (const std::string& s : lines)
    if (s.size() > 1 && s[0] == '1' && s.rfind("1VALUES FOR J=", 0) != 0) t.push_back(s);
  return t;
}

std::string avg() { return "1AVERAGED OVER TWO TIDAL CYCLES ENDING AT N=  120"; }

std::vector<std::string> expected_titles(const std::vector<int>& layers, bool means) {
  std::vector<std::string> t = {"1 SURFACE ELEVATION IN METERS AT TIMESTEP    120"};
  auto i5 = [](int k) {
    std::string s = std::to_string(k);
    return std::string(5 - s.size(), ' ') + s;
  };
  for (int k : layers) t.push_back("1 SALINITY, PPT, LAYER" + i5(k) + "   AT TIME STEP    120");
  const bool strat = layers.size() > 1;
  if (strat) t.push_back("1 SALINITY STRATIFICATION, PPT, AT TIME STEP    120");
  if (!means) {
    t.push_back("1 RESIDUAL MAPS SKIPPED: NO AVERAGING PERIOD ENDS AT N=     120");
    return t;
  }
  t.push_back("1RESIDUAL TOTAL DEPTH IN METERS");
  t.push_back(avg());
  for (const char* kind : {" X EULERIAN RESID TRANSPORT VEL, M/S, LAYER", " Y EULERIAN RESID TRANSPORT VEL, M/S, LAYER",
                           " X VECTOR POTENTIAL TRANSPORT VEL, M/S, LAYER",
                           " Y VECTOR POTENTIAL TRANSPORT VEL, M/S, LAYER",
                           " X LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER",
                           " Y LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER"})
    for (int k : layers) {
      t.push_back("1" + std::string(kind) + i5(k));
      t.push_back(avg());
    }
  t.push_back("1 RESIDUAL FLOW ACROSS OPEN BOUNDARIES, M3/S");
  t.push_back(avg());
  for (int k : layers) {
    t.push_back("1 RESIDUAL SALINITY, PPT, LAYER" + i5(k));
    t.push_back(avg());
  }
  if (strat) {
    t.push_back("1 RESIDUAL SALINITY STRATIFICATION, PPT ");
    t.push_back(avg());
  }
  return t;
}

struct PrintCase {
  int kc;
  std::vector<int> layers;  // layers drawn: the bed and, above one layer, the surface
  int means;                // IMMTMEAN: a period ended in this pass
};

TEST(ResidualPrint, PrintsItsMapsInOrderForTheBedAndSurfaceLayers) {
  const PrintCase cases[] = {{1, {1}, 1}, {3, {1, 3}, 1}, {2, {1, 2}, 1}, {1, {1}, 0}, {3, {1, 3}, 0}};
  for (const PrintCase& c : cases) {
    SCOPED_TRACE("KC = " + std::to_string(c.kc) + ", means " + std::to_string(c.means));
    prepared_means(c.kc);
    IMMTMEAN = c.means;
    EXPECT_EQ(titles(residual_listing()), expected_titles(c.layers, c.means == 1));
  }
}

TEST(ResidualPrint, TakesFaceTransportsToTheCentreOverTheStillDepth) {
  prepared_means(3);
  const int shallow = LIJMAP(3, 2);
  HSTATIC(shallow) = 0.0f;  // a cell without depth maps 0, not a division by zero
  const std::vector<std::string> lines = residual_listing();
  struct Expect {
    std::string title;
    float top, bottom;
  };
  const Expect expect[] = {
      {"1 SURFACE ELEVATION IN METERS AT TIMESTEP    120", 1.0f, 1.0f},
      {"1 SALINITY STRATIFICATION, PPT, AT TIME STEP    120", 10.0f, 10.0f},
      {"1 X EULERIAN RESID TRANSPORT VEL, M/S, LAYER    3", 1.5f, 0.0f},
      {"1 Y VECTOR POTENTIAL TRANSPORT VEL, M/S, LAYER    1", 0.5f, 0.0f},
      {"1 X LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER    1", 2.0f, 0.0f},
      {"1 Y LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER    3", 2.0f, 0.0f},
      {"1 RESIDUAL SALINITY, PPT, LAYER    3", 20.0f, 20.0f},
  };
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.title);
    int at = testing::find_line(lines, e.title);
    ASSERT_GE(at, 0);
    if (lines[at + 3] == avg()) at += 3;
    const testing::ListedMap m = testing::read_map(lines, at, ICOLS);
    EXPECT_NEAR(m.top, e.top, 1.0E-3f);
    // A constant field keeps the start value of the minimum search
    // (99999) for its lower bound; only ranges are compared.
    if (e.top != e.bottom) EXPECT_NEAR(m.bottom, e.bottom, 1.0E-3f);
  }
  const int flows = testing::find_line(lines, "1 RESIDUAL FLOW ACROSS OPEN BOUNDARIES, M3/S");
  ASSERT_GE(flows, 0);
  const std::vector<std::string> q(lines.begin() + flows + 6, lines.begin() + flows + 9);
  EXPECT_EQ(q, (std::vector<std::string>{"      QXW=       0.1500E+01           QXE=      -0.1500E+01", "", ""}));
}

}  // namespace
}  // namespace tamo
