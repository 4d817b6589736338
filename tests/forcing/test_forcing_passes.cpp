// A small model whose forcing comes from its series files: a flow source
// with a temperature series, a withdrawal-return pair, a control structure,
// groundwater, one wind and one atmospheric series with surface heat
// exchange and a bed. The files go through the series stage of the
// start-up; the forcing calls of the set-up and of each pass then run in
// the drivers' order until the flow series runs out.
#include <gtest/gtest.h>

#include <string>

#include "forcing/forcing.hpp"
#include "forcing_fixture.hpp"
#include "input/series.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

std::string header(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "C HEADER LINE " + std::to_string(i) + "\n";
  return s;
}

// Four cells in a row, two layers: a source of 2 m3/s plus its series in
// cell (1, 1), a pair from (2, 1) to (3, 1), a structure from (3, 1) to
// (4, 1), groundwater under every cell.
void write_model(const testing::ScratchDir& d) {
  testing::forcing_model({"...."}, 2);
  IGWOPT = 2;
  if (IPMXOPT.allocated()) IPMXOPT.fill(0);
  NUVSER = 0;
  TRANSW(2) = 1;
  CLASSOPT(2) = 1;
  NCSER(2) = 1;
  NQSER = NQWRSER = NQCTLTAB = 1;
  NASER = NWSER = 1;
  NTEMBL = 3;
  IQSRCOPT = 1;
  NQSIJ = 1;
  for (IArr1* a : {&IQSIJ, &JQSIJ, &LQS}) a->allocate(1);
  QSSERFAC.allocate(1);
  QSWFAC.allocate(1);
  QSS.allocate(2, 1);
  NSERQS.allocate(1, Dim(0, NCMAX));
  CQS.allocate(2, 1, NCMAX);
  IQSIJ(1) = JQSIJ(1) = 1;
  LQS(1) = LIJMAP(1, 1);
  QSSERFAC(1) = QSWFAC(1) = 1.0f;
  QSS(1, 1) = QSS(2, 1) = 1.0f;
  NSERQS(1, 0) = 1;
  NSERQS(1, 2) = 1;
  NQWR = 1;
  for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN, &NSERWR}) a->allocate(1);
  QWR.allocate(1);
  CQWR.allocate(1, NCMAX);
  IWRUP(1) = 2, JWRUP(1) = 1, KWRUP(1) = 1, IWRDN(1) = 3, JWRDN(1) = 1, KWRDN(1) = 2, NSERWR(1) = 1;
  QWR(1) = 0.5f;
  NQCTL = 1;
  for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND, &NCTLTAB, &ICTLWOPT}) a->allocate(1);
  QCTL.allocate(2, 1);
  QCTLREL.allocate(2, 1);
  QCTLWFAC.allocate(1);
  QCTLWFAC(1) = 1.0f;
  ICTLUP(1) = 3, JCTLUP(1) = 1, ICTLDN(1) = 4, JCTLDN(1) = 1, NCTLTAB(1) = 1;
  for (int L = 2; L <= LA; ++L) {
    IGWMAP(L) = 1;
    GWMAPFAC(L) = 0.5f;
    WINDFAC(L) = 1.0f;
    for (int K = 1; K <= 2; ++K) TEM(L, K) = 15.0f;
  }
  HP(LIJMAP(3, 1)) = 2.5f;  // half a metre above the downstream surface

  // The flow series ends at 30 s; every other series reaches 100 s.
  d.write("QSER.INP", header(14) + "0 2 1. 0. 1. 0. 0\n0. 0.2 0.2\n30. 0.4 0.4\n");
  d.write("TSER.INP", header(15) + "0 2 1. 0. 1. 0.\n0. 10. 10.\n100. 20. 20.\n");
  d.write("QWRS.INP", header(16) + "0 2 1. 0. 1. 0.\n0. 0.1\n100. 0.1\n");
  d.write("GWSER.INP", header(14) + "1\n2 1. 0. 1. 0.\n0. 1e-3 0 0 0 0\n100. 1e-3 0 0 0 0\n");
  d.write("QCTL.INP", header(14) + "0 3 0. 1. 0. 1. 1. 0. 0.\n0. 0. 0.\n1. 4. 4.\n4. 16. 16.\n");
  d.write("ASER.INP", header(36) + "2 1. 0. 1 1. 1. 1. 1.\n1 1.3 1.3 0. 0. 0. 1. 8. 0.002 3e-7\n"
                                   "0. 1010. 12. 0.7 0. 0. 400. 0.3\n100. 1010. 12. 0.7 0. 0. 400. 0.3\n");
  d.write("WSER.INP", header(17) + "2 1. 0. 1. 0\n0. 6. 90.\n100. 6. 90.\n");
}

TEST(ForcingPasses, SeriesFilesDriveEveryForcingUntilTheFlowSeriesRunsOut) {
  const testing::ScratchDir dir("passes");
  write_model(dir);
  static float total_source = 0.0f, tausx = 0.0f, surface_rise = 0.0f, groundwater = 0.0f;
  static int last_pass = 0;
  std::string console;
  const int status = testing::run_with_logs(
      dir,
      [] {
        read_series_files();
        reset_series_cursors();
        N = -1;
        CALTSWIND();
        N = 0;
        CALTSWIND();
        for (N = 1; N <= 10; ++N) {
          last_pass = N;
          const float before = TEM(2, 2);
          CSERTUPD(2);
          CALVEGTS(2);
          CALQSRC(2);
          CALTSWIND();
          CALHTEX(2);
          total_source = 0.0f;
          for (int L = 2; L <= LA; ++L) total_source += QSUME(L);
          tausx = TAUSX(2);
          groundwater = QGWL(3);
          surface_rise = TEM(2, 2) - before;
        }
      },
      &console);
  EXPECT_EQ(status, 1);
  // Pass 4 asks for the flow at 35 s, past the series' last point.
  EXPECT_EQ(last_pass, 4);
  EXPECT_NE(console.find("QSER.INP"), std::string::npos) << console;
  // Pass 3 (25 s): the source's 2 m3/s and series 2 x 0.367 m3/s; the pair
  // and the structure only move water.
  EXPECT_NEAR(total_source, 2.0f + 2.0f * (0.2f + 0.2f * 25.0f / 30.0f), 1e-5f);
  EXPECT_NEAR(tausx, 0.0012f * wind_drag_coefficient(6.0f) * 36.0f, 1e-8f);
  EXPECT_GT(surface_rise, 0.0f);  // 400 W/m2 of sun on water warmer than the air

  EXPECT_EQ(dir.lines("WINDSHELT.OUT").size(), 4u);
  EXPECT_TRUE(dir.exists("CDIAG.OUT"));
  const auto first = dir.lines("QDIAG1.OUT");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], "  SOURCE/SINK DIAGNOSTICS AT TIME STEP =       1");
  EXPECT_EQ(dir.lines("TEMBINIT.OUT").size(), 4u);
  EXPECT_FLOAT_EQ(groundwater, 0.5e-3f);
}

}  // namespace
}  // namespace tamo
