// The two-time-level balance books, driven by a step double that moves
// water and salt through prescribed face flows and sources with exact
// discrete continuity: the books must close at round-off, and each kind of
// outflow must be booked with its sign, its upwind cell and its period.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A closed 4 x 3 basin of two layers, 2 m deep, salinity varying by cell.
void set_up() {
  testing::reset_grid_controls();
  IBALSW = 1;
  I2TLMODE = 1;
  testing::set_cell_map({"....", "....", "...."}, 2);
  testing::build_grid_through_setbc();
  Z.allocate(Dim(0, 2));
  Z(0) = 0.0f, Z(1) = 0.5f, Z(2) = 1.0f;
  GI = 1.0f / G;
  GBUOYNOW = G;
  DT = 30.0f;
  IDTDYN = 0;
  NSTEPINC = 1;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  N = 0;
  NBALCNT = 1;
  IBAL1ST = 1;
  for (int k = 0; k <= 8; ++k) TRANSW(k) = k == 1 ? 1 : 0;
  for (int L = 1; L <= LC; ++L) {
    CELLAREA(L) = DXCELL(L) * DYCELL(L);
    HP(L) = H1P(L) = H2P(L) = 2.0f;
    for (int K = 1; K <= 2; ++K) SAL(L, K) = SAL1(L, K) = 20.0f + L + K;
  }
  UHDY2.fill(0.0f);
  VHDX2.fill(0.0f);
  QSUME.fill(0.0f);
}

// One step of the double: face flows q(L) through the west face of every
// cell that has a water west neighbour, alternating in sign with time, and
// a source of flow qs into cell 2; depths and salinities follow the
// discrete continuity and the upwind salt flux of the faces exactly (in
// double, rounded once).
void step(double qs) {
  ++N;
  const double dt = DT;
  std::vector<double> dv(LC + 1, 0.0), ds(static_cast<std::size_t>(2 * (LC + 1)), 0.0);
  const double s = std::sin(0.3 * N);
  for (int L = 2; L <= LA; ++L) {
    const int W = L - 1;
    const bool open = IL(L) > 1;  // a water west neighbour in the same row
    for (int K = 1; K <= 2; ++K) {
      const float q = open ? static_cast<float>(3.0 * s * (1 + K) * (1 + L % 3)) : 0.0f;
      UHDY2(L, K) = q;
      const double f = double(DZC(K)) * q * dt;  // from W into L
      const int up = f > 0 ? W : L;
      dv[L] += f;
      dv[W] -= f;
      ds[2 * L + K - 1] += f * SAL1(up, K);
      ds[2 * W + K - 1] -= f * SAL1(up, K);
    }
  }
  QSUME(2) = static_cast<float>(qs);
  dv[2] += qs * dt;
  for (int L = 2; L <= LA; ++L) {
    const double a = CELLAREA(L);
    const double h = H1P(L) + dv[L] / a;
    for (int K = 1; K <= 2; ++K) {
      double m = double(H1P(L)) * SAL1(L, K) * a + ds[2 * L + K - 1];
      SAL(L, K) = static_cast<float>(m / (h * a));
    }
    HP(L) = static_cast<float>(h);
  }
}

// A pass as the driver and the transport step call the stages.
void pass(double qs) {
  BAL2T1();
  for (int L = 1; L <= LC; ++L) {
    H2P(L) = H1P(L);
    H1P(L) = HP(L);
    for (int K = 1; K <= 2; ++K) SAL1(L, K) = SAL(L, K);
  }
  step(qs);
  BAL2T3A();
  BAL2T2();
  BAL2T3B(0);
  BAL2T4();
  BAL2T5();
}

// The value under a header of a "BAL2T.OUT" block, column c (0-based).
float block_value(const std::vector<std::string>& f, std::size_t from, const std::string& head, int c) {
  for (std::size_t i = from; i < f.size(); ++i)
    if (f[i].rfind(head, 0) == 0) return std::stof(f[i + 2].substr(1 + 16 * c, 14));
  ADD_FAILURE() << "no header " << head;
  return 0;
}

std::vector<std::size_t> block_starts(const std::vector<std::string>& f) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].rfind(" VOLUME, MASS, AND ENERGY BALANCE OVER", 0) == 0) at.push_back(i);
  return at;
}

TEST(Balance, ClosedBasinBooksCloseAtRoundOffInEveryPeriod) {
  set_up();
  NLOGPER = 3;
  ScratchDir dir("balance");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     for (int n = 0; n < 8; ++n) pass(0.0);
                                   }),
            0);
  const auto f = dir.lines("BAL2T.OUT");
  const auto blocks = block_starts(f);
  // Reports at the ends of steps 2, 5 and 8.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(f[blocks[0]], " VOLUME, MASS, AND ENERGY BALANCE OVER           3 TIME STEPS ENDING AT TIME      60.0000");
  EXPECT_NE(f[blocks[2]].find("     240.0000"), std::string::npos);
  for (std::size_t b : blocks) {
    EXPECT_LT(std::fabs(block_value(f, b, " R VOL/END ER", 0)), 1e-6f);
    EXPECT_LT(std::fabs(block_value(f, b, " R VOL/END ER", 1)), 1e-5f);
    // Nothing leaves a closed basin: the errors over the outflow are
    // undefined (-9999) for volume and salt, 0 for the momenta.
    EXPECT_EQ(block_value(f, b, " R VOL/OUT ER", 0), -9999.0f);
    EXPECT_EQ(block_value(f, b, " R VOL/OUT ER", 1), -9999.0f);
    EXPECT_EQ(block_value(f, b, " R VOL/OUT ER", 4), 0.0f);
  }
  // One line per report in each ratio file: TIME alone without classes.
  EXPECT_EQ(dir.lines("BAL2TERSTT.OUT"), (std::vector<std::string>{"     60.00", "    150.00", "    240.00"}));
  EXPECT_EQ(dir.lines("BAL2TERVWT.OUT").size(), 3u);
  // A rerun recreates the files.
  set_up();
  NLOGPER = 1;
  ASSERT_EQ(testing::run_with_logs(dir, [] { pass(0.0); }), 0);
  EXPECT_EQ(block_starts(dir.lines("BAL2T.OUT")).size(), 1u);
}

TEST(Balance, ASourceAndTheVolumeItAddsCloseTheVolumeBook) {
  set_up();
  NLOGPER = 1;
  LQS.allocate(1);
  NSERQS.allocate(1, Dim(0, NCMAX));
  QSS.allocate(2, 1);
  CQS.allocate(2, 1, NCMAX);
  QSSERFAC.allocate(1);
  ScratchDir dir("source");
  ASSERT_EQ(testing::run_with_logs(dir, [] { pass(0.5); }), 0);
  const auto f = dir.lines("BAL2T.OUT");
  // The source's volume is booked as negative outflow: 0.5 m3/s over 30 s.
  EXPECT_NEAR(block_value(f, 0, " VOLUME OUT", 0), -15.0f, 1e-4f);
  EXPECT_LT(std::fabs(block_value(f, 0, " R VOL/END ER", 0)), 1e-6f);
  EXPECT_LT(std::fabs(block_value(f, 0, " R VOL/OUT ER", 0)), 1e-4f);
}

TEST(Balance, BoundaryFlowsAreBookedWithTheirSignAndUpwindCell) {
  struct Case {
    const char* side;
    float q;  // face flow, positive along +I or +J
    bool upwind_is_boundary;
    double sign;  // of the outward volume for q > 0
  };
  for (const Case& c : {Case{"west inflow", 2.0f, true, -1}, Case{"west outflow", -2.0f, false, -1},
                        Case{"east outflow", 2.0f, false, 1}, Case{"south inflow", 2.0f, true, -1},
                        Case{"north outflow", 2.0f, false, 1}}) {
    SCOPED_TRACE(c.side);
    set_up();
    BAL2T1();
    const std::string side(c.side);
    const int i = side[0] == 'w' ? 1 : side[0] == 'e' ? 4 : 2;
    const int j = side[0] == 's' ? 1 : side[0] == 'n' ? 3 : 2;
    const int L = LIJMAP(i, j);
    int C = 0;
    FArray<int, 1>* list = nullptr;
    NOBS = NOBW = NOBE = NOBN = 0;
    if (side[0] == 'w') list = &LOBW, NOBW = 1, C = L + 1, UHDY2(L + 1, 1) = UHDY2(L + 1, 2) = c.q;
    if (side[0] == 'e') list = &LOBE, NOBE = 1, C = L - 1, UHDY2(L, 1) = UHDY2(L, 2) = c.q;
    if (side[0] == 's') list = &LOBS, NOBS = 1, C = LNCELL(L), VHDX2(C, 1) = VHDX2(C, 2) = c.q;
    if (side[0] == 'n') list = &LOBN, NOBN = 1, C = LSCELL(L), VHDX2(L, 1) = VHDX2(L, 2) = c.q;
    list->allocate(1);
    (*list)(1) = L;
    BAL2T2();
    const double F = c.sign * c.q * DT;  // both layers of half the depth
    EXPECT_NEAR(VOLOUT, F, 1e-4);
    EXPECT_EQ(WVOLOUT, VOLOUT);
    const int W = c.upwind_is_boundary ? L : C;
    EXPECT_NEAR(SALOUT, 0.5 * F * (SAL(W, 1) + SAL(W, 2)), 1e-3) << "upwind cell " << W;
    EXPECT_EQ(DYEOUT2T, 0.0f);
  }
}

TEST(Balance, SourcesStructuresAndPairsTakeTheirConcentrations) {
  set_up();
  BAL2T1();
  const int L = LIJMAP(2, 2), LU = LIJMAP(3, 2), LD = LIJMAP(4, 3);
  // A source with a constant inflow of 1 at 5 psu in layer 1 and a series
  // outflow of -2 (factor 0.5) in layer 2.
  NQSIJ = 1;
  LQS.allocate(1);
  LQS(1) = L;
  NSERQS.allocate(1, Dim(0, NCMAX));
  NSERQS(1, 0) = 1;
  QSS.allocate(2, 1);
  QSS(1, 1) = 1.0f;
  CQS.allocate(2, 1, NCMAX);
  CQS(1, 1, 1) = 5.0f;
  QSSERFAC.allocate(1);
  QSSERFAC(1) = 0.5f;
  QSERT.allocate(2, Dim(0, 1));
  QSERT(2, 1) = -2.0f;
  CSERT.allocate(2, Dim(0, 1), NCMAX);
  // A structure out of the grid and a pair returning into a water cell.
  NQCTL = 1;
  for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN}) a->allocate(1);
  ICTLUP(1) = 3, JCTLUP(1) = 2, ICTLDN(1) = JCTLDN(1) = 0;
  QCTL.allocate(2, 1);
  QCTL(1, 1) = QCTL(2, 1) = 0.25f;
  NQWR = 1;
  for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &NSERWR}) a->allocate(1);
  IWRUP(1) = 3, JWRUP(1) = 2, KWRUP(1) = 1, IWRDN(1) = 4, JWRDN(1) = 3, NSERWR(1) = 0;
  QWR.allocate(1);
  QWR(1) = 0.1f;
  CQWR.allocate(1, NCMAX);
  CQWR(1, 1) = 2.0f;
  QWRSERT.allocate(Dim(0, 1));
  CQWRSERT.allocate(Dim(0, 1), NCMAX);
  BAL2T3A();
  const double dt = DT;
  const double src = -dt * (1.0 * 5.0 + 0.5 * -2.0 * SAL1(L, 2));
  const double ctl = dt * 0.25 * (SAL1(LU, 1) + SAL1(LU, 2));
  const double pair = dt * 0.1 * SAL1(LU, 1) - dt * 0.1 * (SAL1(LU, 1) + 2.0);
  EXPECT_NEAR(SALOUT, src + ctl + pair, 1e-3);
  (void)LD;
  // The same pair returning to the dummy cell only removes.
  IWRDN(1) = 0, JWRDN(1) = 0;
  SALOUT = 0;
  BAL2T3A();
  EXPECT_NEAR(SALOUT, src + ctl + dt * 0.1 * SAL1(LU, 1), 1e-3);
}

TEST(Balance, BedLevelChangeMovesVolumeBetweenTheWaterAndBedBooks) {
  set_up();
  BAL2T1();
  DTSEDSUM = 60.0f;
  QMORPH(3) = -1e-3f;  // the bed rises under cell 3
  BAL2T3B(0);
  EXPECT_EQ(WVOLOUT, 0.0f);
  BAL2T3B(1);
  EXPECT_NEAR(WVOLOUT, 0.06f, 1e-7f);
  EXPECT_NEAR(BVOLOUT2T, -0.06f, 1e-7f);
  EXPECT_EQ(VOLOUT, 0.0f);
  QMORPH(3) = 0.0f;
}

TEST(Balance, RatioLinesWriteLargeTimesAsAsterisks) {
  set_up();
  NLOGPER = 1;
  TSTART = 2.0e7f;
  ScratchDir dir("bigtime");
  ASSERT_EQ(testing::run_with_logs(dir, [] { pass(0.0); }), 0);
  EXPECT_EQ(dir.lines("BAL2TERSTT.OUT")[0], "**********");
  const auto f = dir.lines("BAL2T.OUT");
  // No class: each class table is its header and one empty line.
  std::size_t i = 0;
  while (i < f.size() && f[i].rfind("  NSED SEDBEG2T", 0) != 0) ++i;
  ASSERT_LT(i + 2, f.size());
  EXPECT_EQ(f[i + 1], "");
  EXPECT_EQ(f[i + 2], "");
  EXPECT_EQ(f[i + 5].rfind("  NSND SNDBEG2T", 0), 0u);
}

// One period of a two-cell, one-layer basin with one class of each kind,
// every field and book a short binary fraction so that each total is exact:
// the report and the ratio lines must match the golden files byte for byte.
// Among the books: no total-volume outflow (VOLOUT = 0 while the bed rose),
// no second-book dye outflow, no y momentum at the end, no cohesive bed
// exchange and a toxic absent from the bed, each an undefined ratio.
struct PeriodFields {
  float hp, sal, dye, sed, sedb, snd, sndb, tox, hbed, buoy, u3, vhdxe2;
};

void set_period_fields(const PeriodFields& f) {
  for (int L = 1; L <= LC; ++L) {
    const bool water = L >= 2 && L <= LA;
    HP(L) = f.hp;
    SAL(L, 1) = f.sal;
    DYE(L, 1) = f.dye;
    SED(L, 1, 1) = f.sed;
    SEDB(L, 1, 1) = f.sedb;
    SND(L, 1, 1) = f.snd;
    SNDB(L, 1, 1) = f.sndb;
    TOX(L, 1, 1) = f.tox;
    TOXB(L, 1, 1) = 0.0f;
    HBED(L, 1) = f.hbed;
    BUOY(L, 1) = f.buoy;
    U(L, 1) = L == 3 ? f.u3 : 0.0f;
    V(L, 1) = L == 2 ? 0.5f : 0.0f;
    UHDYE(L) = L == 3 ? 0.5f : 0.0f;
    VHDXE(L) = L == 2 ? f.vhdxe2 : 0.0f;
    KBT(L) = water ? 1 : 0;
  }
}

void set_up_period() {
  testing::reset_grid_controls();
  NSED = NSND = NTOX = 0;
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc();
  NSED = NSND = NTOX = 1;  // the one-class arrays are there for every run
  Z.allocate(Dim(0, 1));
  Z(0) = 0.0f, Z(1) = 1.0f;
  DZC(1) = 1.0f;
  G = 8.0f, GI = 0.125f, GBUOYNOW = 8.0f;
  DT = 30.0f, IDTDYN = 0, TUNIT = 1.0f, TSTART = 0.0f;
  N = 3;
  NLOGPER = 1, NBALCNT = 1, IBAL1ST = 1;
  SEDSG.allocate(2);
  SEDSG(2) = 2.5f;
  for (int L = 1; L <= LC; ++L) {
    CELLAREA(L) = 1.0e4f;
    PBMASK(L) = SCONC(L) = 1.0f;
    BELV(L) = 0.0f;
    P(L) = 16.0f;
    RDYFACU(L) = RDXFACV(L) = 0.25f;
    RHU(L) = RHV(L) = 0.5f;
  }
  set_period_fields({2.0f, 10.0f, 1.0f, 4.0f, 2.0f, 3.0f, 5.0f, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f});
}

// The outflows of the period, as the stages would have left them.
void set_period_outflows() {
  VOLOUT = 0.0f, WVOLOUT = 400.0f, BVOLOUT2T = VOLMORPH2T = -400.0f;
  SALOUT = 2000.0f, DYEOUT = 100.0f, DYEOUT2T = 0.0f;
  PPEOUT = 1000.0f, UUEOUT = 50.0f, VVEOUT = 25.0f, BBEOUT = 500.0f;
  SEDOUT2T(1) = 3000.0f, SEDFLUX2T(1) = 0.0f;
  SNDOUT2T(1) = 1500.0f, SNDFLUX2T(1) = 500.0f, SNDFBL2T(1) = 250.0f, SBLOUT2T(1) = 125.0f;
  TOXOUT2T(1) = 200.0f, TOXFLUXW2T(1) = 40.0f, TOXFLUXB2T(1) = 20.0f, TADFLUX2T(1) = 10.0f;
  TOXFBL2T(1) = 5.0f, TOXBLB2T(1) = 2.5f;
}

std::string golden(const std::string& name) {
  std::ifstream in(std::string(TAMO_TEST_DATA) + "/balance/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BalanceReport, OnePeriodWithEveryKindOfClassMatchesTheGoldenFiles) {
  set_up_period();
  ScratchDir dir("golden");
  const char* files[] = {"BAL2T.OUT", "BAL2TERSTT.OUT", "BAL2TERSTW.OUT", "BAL2TERSTB.OUT", "BAL2TERVWT.OUT"};
  for (const char* f : files) dir.write(f, "left by an earlier run\n");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     BAL2T1();
                                     set_period_outflows();
                                     set_period_fields({1.96875f, 9.875f, 0.9375f, 3.75f, 2.25f, 2.75f, 4.5f,
                                                        0.4375f, 0.53125f, 0.125f, 0.25f, 0.0f});
                                     BAL2T5();
                                     // A second report of the same books is appended: the
                                     // bed-load terms taken into the totals are back out.
                                     N = 6;
                                     BAL2T5();
                                   }),
            0);
  for (const char* f : files) EXPECT_EQ(dir.read(f), golden(f)) << f;
  EXPECT_EQ(SNDOUT2T(1), 1500.0f);
  EXPECT_EQ(TOXOUT2T(1), 200.0f);
  EXPECT_EQ(NBALCNT, 0);
  NSED = NSND = NTOX = 0;
}

// More than ten class ratios continue on a new line, the first value in the
// time's form; classes absent from water and bed have undefined ratios.
TEST(BalanceReport, RatioLinesRevertAfterTenValues) {
  testing::reset_grid_controls();
  NSED = 11;
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc();
  Z.allocate(Dim(0, 1));
  Z(0) = 0.0f, Z(1) = 1.0f;
  DT = 30.0f, IDTDYN = 0, TUNIT = 1.0f, TSTART = 0.0f, N = 3;
  NLOGPER = 1, NBALCNT = 1, IBAL1ST = 1;
  ScratchDir dir("revert");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     BAL2T1();
                                     BAL2T5();
                                   }),
            0);
  std::string first = "     90.00";
  for (int i = 0; i < 10; ++i) first += " -0.999900E+04";
  EXPECT_EQ(dir.lines("BAL2TERSTT.OUT"), (std::vector<std::string>{first, "  -9999.00"}));
  NSED = 0;
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// The budget series: one cohesive and one sand class give "TOXALL.OUT"
// lines of 20 values and "SEDALL.OUT" lines of 6; every event appends a
// block, a new run starts afresh.
TEST(ToxicBudgetSeries, BlocksOfATimeLineAndOneLinePerCell) {
  testing::reset_grid_controls();
  NSED = NSND = 1;
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc();
  DT = 3600.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  IDTDYN = 0;
  N = 12;
  TOXALLC = 0;
  TOXADXC(2, 1) = 1.5f;
  SNDBLY(3, 1) = -2.0f;
  ScratchDir dir("toxall");
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  const auto tox = dir.lines("TOXALL.OUT");
  ASSERT_EQ(tox.size(), 3u);
  EXPECT_EQ(tox[0], "     0.500");
  EXPECT_EQ(tox[1].size(), 12u + 20u * 14u);
  EXPECT_EQ(tox[1].substr(0, 26), "     1     1  0.150000E+01");
  const auto sed = dir.lines("SEDALL.OUT");
  EXPECT_EQ(sed[2].size(), 12u + 6u * 14u);
  EXPECT_EQ(sed[2].substr(12 + 5 * 14), " -0.200000E+01");
  EXPECT_EQ(dir.lines("TOXALLBWAD.OUT")[1].size(), 12u + 2u * 14u);
  N = 24;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  EXPECT_EQ(dir.lines("TOXALL.OUT").size(), 6u);
  EXPECT_EQ(dir.lines("TOXALL.OUT")[3], "     1.000");
  TOXALLC = 0;  // a new run
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  EXPECT_EQ(dir.lines("TOXALL.OUT").size(), 3u);
  NSED = NSND = 0;
}

}  // namespace
}  // namespace tamo
