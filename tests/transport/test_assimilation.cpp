// Relaxation toward observed concentrations at assimilation points: the
// targets and their conditions, the period totals and the balance, and the
// listing "CDATASM.DIA"; on generalized vertical layers the same relaxation
// of the water each column holds, with no flow condition.
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "state/balance.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/restart_fields.hpp"
#include "state/geometry.hpp"
#include "state/series.hpp"
#include "support/gvc_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

// Three cells in a row, two layers of 1e4 m3 each; salinity 10 and
// temperature 5 everywhere; series 1 holds salinity 20 and temperature 8.
// Points n = 1..npoints, all at cell (2, 1) on series 1, mode 0. In kc
// layers of 2 / kc m the layers hold 2e4 / kc m3.
void build_row(const ScratchDir& dir, int npoints, int kc = 2) {
  testing::build_transport_basin(dir, 3, 1, kc);
  NCDA = npoints;
  for (IArr1* a : {&ICDASRC, &ICDA, &JCDA, &ICDAREF, &JCDAREF, &ICDADIR}) a->allocate(npoints), a->fill(0);
  NCDASER.allocate(npoints, 7);
  NCDASER.fill(0);
  for (int n = 1; n <= npoints; ++n) {
    ICDA(n) = 3, JCDA(n) = 2;  // grid column and row of cell (2, 1)
    NCDASER(n, 1) = NCDASER(n, 2) = 1;
  }
  ICDASW.fill(0);
  ICDASW(1) = 1;
  CDAWT = 0.5f;
  SAL.fill(10.0f);
  TEM.fill(5.0f);
  for (int K = 1; K <= kc; ++K) CSERT(K, 1, 1) = 20.0f, CSERT(K, 1, 2) = 8.0f;
  NSTEPREF = 4;
  NREFPER = 2;
  N = 2;
  DAACC1.fill(0.0f), DAACC2.fill(0.0f), DAACC3.fill(0.0f);
}

void assimilate(const ScratchDir& dir) {
  ASSERT_EQ(testing::run_with_logs(dir, [] { assimilate_concentrations(false); }), 0);
}

TEST(Assimilation, TargetsAndTheirConditions) {
  struct Case {
    const char* name;
    void (*set)();
    float expected;  // salinity of the point afterwards, both layers
  };
  const std::vector<Case> cases = {
      {"weight 1 imposes the series value", [] { CDAWT = 1.0f; }, 20.0f},
      {"weight 0 changes nothing", [] { CDAWT = 0.0f; }, 10.0f},
      {"a zero series value is no target", [] { CSERT(1, 1, 1) = CSERT(2, 1, 1) = 0.0f; }, 10.0f},
      {"no series is no target", [] { NCDASER(1, 1) = 0; }, 10.0f},
      {"northward only, flow northward", [] { ICDADIR(1) = 2; VHDX2.fill(1.0f); }, 15.0f},
      {"northward only, flow southward", [] { ICDADIR(1) = 2; VHDX2.fill(-1.0f); }, 10.0f},
      {"westward only, flow eastward", [] { ICDADIR(1) = -1; UHDY2.fill(1.0f); }, 10.0f},
      {"a passive point", [] { ICDASRC(1) = 3; }, 10.0f},
      {"from the source cell", [] {
         ICDASRC(1) = 1, ICDAREF(1) = 2, JCDAREF(1) = 2;
         SAL(cell(1, 1), 1) = SAL(cell(1, 1), 2) = 30.0f;
       }, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("targets");
    build_row(dir, 1);
    c.set();
    assimilate(dir);
    for (int K = 1; K <= 2; ++K) EXPECT_FLOAT_EQ(SAL(cell(2, 1), K), c.expected);
    EXPECT_FLOAT_EQ(SAL(cell(3, 1), 1), 10.0f);
  }
}

TEST(Assimilation, SourceCellChainsTakeValuesSetEarlierInTheSweep) {
  ScratchDir dir("chain");
  build_row(dir, 2);
  CDAWT = 1.0f;
  // Point 1: cell (2, 1) from cell (1, 1); point 2: cell (3, 1) from cell (2, 1).
  ICDASRC(1) = ICDASRC(2) = 1;
  ICDAREF(1) = 2, JCDAREF(1) = 2;
  ICDA(2) = 4, ICDAREF(2) = 3, JCDAREF(2) = 2;
  for (int K = 1; K <= 2; ++K) SAL(cell(1, 1), K) = 30.0f;
  assimilate(dir);
  EXPECT_FLOAT_EQ(SAL(cell(2, 1), 1), 30.0f);
  EXPECT_FLOAT_EQ(SAL(cell(3, 1), 2), 30.0f);
}

TEST(Assimilation, TotalsAndBalanceBookWhatWasAdded) {
  ScratchDir dir("totals");
  build_row(dir, 1);
  ICDASW(2) = ICDASW(3) = 1;
  NCDASER(1, 3) = 1;
  CSERT(1, 1, 3) = CSERT(2, 1, 3) = 4.0f;
  DYE.fill(2.0f);
  I2TLMODE = 1, IBALSW = 1;
  SALOUT = DYEOUT = 0.0f;
  N = 6;
  assimilate(dir);
  const float V = 1.0e4f;  // layer volume
  const int d = (6 - 6 % 4) / 4 + 1;
  EXPECT_FLOAT_EQ(DAACC1(d, 1), 2 * 0.5f * (20.0f - 10.0f) * V);
  EXPECT_FLOAT_EQ(DAACC2(d, 1), 2 * 0.5f * (1.0f - 20.0f / 10.0f) * V);
  EXPECT_FLOAT_EQ(DAACC3(d, 1), 2 * 0.5f * (8.0f - 5.0f) * V);
  EXPECT_FLOAT_EQ(SALOUT, -2 * 5.0f * V);  // salt added counts as negative outflow
  EXPECT_FLOAT_EQ(DYEOUT, -2 * 1.0f * V);
  EXPECT_EQ(DAACC1(1, 1), 0.0f);

  // Fresh water at the point adds no fresh-water equivalent.
  SAL.fill(0.0f);
  assimilate(dir);
  EXPECT_FLOAT_EQ(DAACC2(d, 1), 2 * 0.5f * (1.0f - 20.0f / 10.0f) * V);
}

TEST(Assimilation, LastStepOfTheRunBooksThePeriodAfterTheLast) {
  ScratchDir dir("lastperiod");
  build_row(dir, 1);
  NREFPER = 3, NSTEPREF = 4;
  allocate_restart_fields();
  EXPECT_GE(DAACC1.ubound(1), 1024);
  NREFPER = 2000;
  allocate_restart_fields();
  EXPECT_EQ(DAACC1.ubound(1), 2001);
  NSTEPREF = 2;
  N = 4000;  // NSTEPS = NREFPER x NSTEPREF
  assimilate(dir);
  EXPECT_GT(DAACC1(2001, 1), 0.0f);
}

// Two lines per layer for salinity, then for temperature: the value before
// and after the change, behind step, point, cell and series.
std::vector<std::string> listed(const char* n, const char* s0, const char* s1, const char* t0,
                                const char* t1) {
  const std::string head = std::string(" SAL ") + n + "    1    3    2    1    20.000";
  const std::string temp = std::string(" TEM ") + n + "    1    3    2    1     8.000";
  return {head + s0, head + s1, head + s0, head + s1, temp + t0, temp + t1, temp + t0, temp + t1};
}

TEST(Assimilation, ListingOnTheFirstAndThePeriodStep) {
  ScratchDir dir("listing");
  build_row(dir, 1);
  ICDASW(2) = 1;
  const std::vector<std::string> first = listed("    1", "    10.000", "    15.000", "     5.000", "     6.500");
  N = 1;
  assimilate(dir);
  EXPECT_EQ(dir.lines("CDATASM.DIA"), first);
  N = 2;  // relaxes without listing: salinity 17.5, temperature 7.25
  assimilate(dir);
  EXPECT_EQ(dir.lines("CDATASM.DIA"), first);
  N = 4;
  assimilate(dir);
  std::vector<std::string> both = first;
  both.push_back(" N,NDAYA =            4           2");
  for (const std::string& l : listed("    4", "    17.500", "    18.750", "     7.250", "     7.625"))
    both.push_back(l);
  EXPECT_EQ(dir.lines("CDATASM.DIA"), both);

  // One step per period: the first step recreates the file and appends its header.
  ScratchDir one("listing1");
  build_row(one, 1);
  ICDASW(2) = 1;
  NSTEPREF = 1, N = 1;
  ASSERT_EQ(testing::run_with_logs(one, [] { assimilate_concentrations(false); }), 0);
  std::vector<std::string> expected{" N,NDAYA =            1           2"};
  for (const std::string& l : first) expected.push_back(l);
  EXPECT_EQ(one.lines("CDATASM.DIA"), expected);
}


// The generalized-layer basin of three columns in kc layers, count(i)
// active layers in column i, with the points of build_row: point 1 at
// column 2, point 2 (when there are two) at column 3; salinity 10 in the
// active layers and 0 below them.
void build_gvc_row(const ScratchDir& dir, int npoints, int kc, const std::function<int(int)>& count) {
  build_row(dir, npoints, kc);
  ASSERT_EQ(testing::gvc_layers(dir, [&](int i, int) { return count(i - 1); }), 0);
  if (npoints > 1) ICDA(2) = 4;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) SAL(L, K) = K >= KGVCP(L) ? 10.0f : 0.0f;
}

// Salt of the active layers, each DZC GVCSCL HP thick.
double stretched_salt() {
  double m = 0.0;
  for (int L = 2; L <= LA; ++L)
    for (int K = KGVCP(L); K <= KC; ++K) m += double(SAL(L, K)) * DZC(K) * GVCSCL(L) * HP(L) * CELLAREA(L);
  return m;
}

// Where every column keeps all its layers the generalized transport step
// relaxes as the sigma step does, to the bit, totals included, over passes
// that list, book and relax toward a source cell.
TEST(Assimilation, AllActiveGeneralizedLayersRelaxAsTheSigmaStep) {
  std::vector<float> sigma;
  for (bool gvc : {false, true}) {
    SCOPED_TRACE(gvc ? "generalized layers" : "sigma layers");
    ScratchDir dir("gvc_all_cda");
    build_gvc_row(dir, 2, 2, [](int) { return 2; });
    ICDASW(2) = 1;
    ICDASRC(2) = 1, ICDAREF(2) = 3, JCDAREF(2) = 2;  // point 2 follows point 1's cell
    N = 1;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [gvc] {
                                       for (; N <= 4; ++N) gvc ? CALCONCGVC(2, 1) : CALCONC(2, 1);
                                     }),
              0);
    std::vector<float> now{DAACC1(1, 1), DAACC2(1, 1), DAACC3(1, 1), DAACC1(2, 1)};
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) now.push_back(SAL(L, K)), now.push_back(TEM(L, K));
    // Four passes at weight 0.5 toward 20 from 10.
    for (int K = 1; K <= 2; ++K) EXPECT_FLOAT_EQ(SAL(cell(2, 1), K), 20.0f - 10.0f * 0.0625f);
    EXPECT_EQ(dir.lines("CDATASM.DIA").size(), 2u * (8u + 8u) + 1u);
    if (!gvc)
      sigma = now;
    else
      EXPECT_TRUE(now == sigma);
  }
}

// Four layers, the point's column (2, 1) keeping its top two, so that each
// is twice as thick, the column (3, 1) of point 2 all four: the points relax
// whatever the direction of the flow, only the layers that hold water, and
// the totals and the balance count the salt the columns gained.
TEST(Assimilation, StretchedLayersRelaxTheWaterTheColumnHolds) {
  ScratchDir dir("gvc_stretched_cda");
  build_gvc_row(dir, 2, 4, [](int i) { return i == 2 ? 2 : 4; });
  const int L = cell(2, 1);
  ASSERT_EQ(KGVCP(L), 3);
  ASSERT_FLOAT_EQ(GVCSCL(L), 2.0f);
  ICDADIR(1) = 2;  // northward only: the flow goes southward
  VHDX2.fill(-1.0f);
  I2TLMODE = 1, IBALSW = 1;
  SALOUT = 0.0f;
  N = 6;
  const double before = stretched_salt();
  ASSERT_EQ(testing::run_with_logs(dir, [] { assimilate_concentrations(true); }), 0);
  const double gained = stretched_salt() - before;
  for (int K = 1; K <= 4; ++K) {
    EXPECT_FLOAT_EQ(SAL(L, K), K >= 3 ? 15.0f : 0.0f) << K;
    EXPECT_FLOAT_EQ(SAL(cell(3, 1), K), 15.0f) << K;
  }
  // Each column of 2e4 m3 gained 5 psu.
  const int d = (6 - 6 % 4) / 4 + 1;
  EXPECT_NEAR(gained, 2 * 5.0 * 2.0e4, 1.0);
  EXPECT_FLOAT_EQ(DAACC1(d, 1), 5.0f * 2.0e4f);
  EXPECT_FLOAT_EQ(DAACC1(d, 2), 5.0f * 2.0e4f);
  EXPECT_FLOAT_EQ(DAACC2(d, 1), (1.0f - 20.0f / 10.0f) * 0.5f * 2.0e4f);
  EXPECT_NEAR(-SALOUT, gained, 1.0);
}

}  // namespace
}  // namespace tamo
