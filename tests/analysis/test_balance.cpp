// The two-time-level balance books, driven by a step double that moves
// water and salt through prescribed face flows and sources with exact
// discrete continuity: the books must close at round-off, and each kind of
// outflow must be booked with its sign, its upwind cell and its period.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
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
#include "analysis/balance_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using namespace balance_test;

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

// One point source in cell L: a constant inflow of 1 m3/s in layer 1 (its
// concentrations CQS left to the caller) and a series outflow of -2 m3/s
// in layer 2 with a factor of 0.5, which takes the cell's concentrations;
// both flows times the width factor w.
void one_source(int L, float w = 1.0f) {
  NQSIJ = 1;
  LQS.allocate(1);
  LQS(1) = L;
  QSWFAC.allocate(1);
  QSWFAC(1) = w;
  NSERQS.allocate(1, Dim(0, NCMAX));
  NSERQS(1, 0) = 1;
  QSS.allocate(2, 1);
  QSS(1, 1) = 1.0f;
  CQS.allocate(2, 1, NCMAX);
  QSSERFAC.allocate(1);
  QSSERFAC(1) = 0.5f;
  QSERT.allocate(2, Dim(0, 1));
  QSERT(2, 1) = -2.0f;
  CSERT.allocate(2, Dim(0, 1), NCMAX);
}

// The source's and the structure's flows are booked times their width
// factors (1, then 2 for the source and 3 for the structure), the volumes
// the continuity receives.
TEST(Balance, SourcesStructuresAndPairsTakeTheirConcentrations) {
  for (const auto& [ws, wc] : {std::pair{1.0f, 1.0f}, std::pair{2.0f, 3.0f}}) {
    SCOPED_TRACE("width factors " + std::to_string(ws) + ", " + std::to_string(wc));
    set_up();
    BAL2T1();
    const int L = LIJMAP(2, 2), LU = LIJMAP(3, 2);
    // A source with a constant inflow of 1 at 5 psu in layer 1 and a series
    // outflow of -2 (factor 0.5) in layer 2.
    one_source(L, ws);
    CQS(1, 1, 1) = 5.0f;
    // A structure out of the grid and a pair returning into a water cell.
    NQCTL = 1;
    for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND}) a->allocate(1);
    ICTLUP(1) = 3, JCTLUP(1) = 2, ICTLDN(1) = JCTLDN(1) = 0;
    QCTL.allocate(2, 1);
    QCTL(1, 1) = QCTL(2, 1) = 0.25f;
    QCTLWFAC.allocate(1);
    QCTLWFAC(1) = wc;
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
    const double src = -dt * ws * (1.0 * 5.0 + 0.5 * -2.0 * SAL1(L, 2));
    const double ctl = dt * wc * 0.25 * (SAL1(LU, 1) + SAL1(LU, 2));
    const double pair = dt * 0.1 * SAL1(LU, 1) - dt * 0.1 * (SAL1(LU, 1) + 2.0);
    EXPECT_NEAR(SALOUT, src + ctl + pair, 1e-3);
    // The same pair returning to the dummy cell only removes.
    IWRDN(1) = 0, JWRDN(1) = 0;
    SALOUT = 0;
    BAL2T3A();
    EXPECT_NEAR(SALOUT, src + ctl + dt * 0.1 * SAL1(LU, 1), 1e-3);
    // A structure rated by the upstream depth alone sends its water out of
    // the model even when it names a downstream cell, and so its salt; one
    // of another kind returns both into that cell and books nothing.
    ICTLDN(1) = 4, JCTLDN(1) = 3;
    for (const int kind : {-1, 0}) {
      ICTLKIND(1) = kind;
      SALOUT = 0;
      BAL2T3A();
      EXPECT_NEAR(SALOUT, src + (kind == -1 ? ctl : 0.0) + dt * 0.1 * SAL1(LU, 1), 1e-3) << "kind " << kind;
    }
    NQCTL = NQWR = 0;
  }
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

// Stage 4 on a uniform shear over two layers of half the depth, 1e4 m2
// cells: the work of a bottom stress, the dissipation 2 dt A AV dU^2 / 1 at
// the interface, and the buoyancy flux of a stable density step.
TEST(Balance, StressWorkShearDissipationAndBuoyancyMixing) {
  set_up();
  BAL2T1();
  for (int L = 1; L <= LC; ++L) {
    U(L, 1) = 0.1f, U(L, 2) = 0.3f;
    V(L, 1) = -0.2f, V(L, 2) = 0.1f;
    BSTRX(L) = 1e-3f, BSTRY(L) = 0.0f, TAUSX(L) = TAUSY(L) = 0.0f;
    AV(L, 1) = 1e-2f, AB(L, 1) = 1e-3f;
    BUOY(L, 1) = 2e-3f, BUOY(L, 2) = 1e-3f;
  }
  BAL2T4();
  const double cells = LA - 1, dt = DT, a = 1e4;
  const double uu = cells * (0.5 * dt * a * 2 * 0.1 * 1e-3 + 2 * dt * a * 1e-2 * 0.2 * 0.2);
  const double vv = cells * 2 * dt * a * 1e-2 * 0.3 * 0.3, bb = cells * dt * G * a * 2.0 * 1e-3 * -1e-3;
  EXPECT_NEAR(UUEOUT, uu, 1e-5 * uu);
  EXPECT_NEAR(VVEOUT, vv, 1e-5 * vv);
  EXPECT_NEAR(BBEOUT, bb, -1e-5 * bb);
  // A second pass adds as much again.
  BAL2T4();
  EXPECT_NEAR(VVEOUT, 2 * vv, 2e-5 * vv);
}

// Stage 3B on prepared bed fluxes of one class of each kind over a
// sediment interval of 60 s, on cells of 1e4 m2: the bed-surface fluxes,
// the toxic flux into the top bed layer (KBT = 2), the in-bed and bed-load
// toxic terms, the bank-erosion pairs and the bed-load boundaries, one
// leaving the domain and one passing its load to a receiving cell.
TEST(Balance, BedExchangeIsBookedOverTheSedimentInterval) {
  struct Case {
    const char* what;
    int ised, bank, nblbc;
    double sedflux, sndflux, sndfbl, sblout, toxw, toxb, tad, toxfbl, toxblb;
  };
  const Case cases[] = {
      {"no sediment step", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"bed fluxes", 1, 0, 0, 1200, 1200, 600, 0, 60, 30, 12, 30, 0},
      {"bank erosion", 1, 1, 0, 1200 + 360, 1200 + 120, 600, 0, 60, 30 + 24, 12, 30, 0},
      {"bed-load boundary", 1, 0, 1, 1200, 1200, 600, 48, 60, 30, 12, 30, 15},
      {"bed-load boundary with a receiving cell", 1, 0, 2, 1200, 1200, 600, 48, 60, 30, 12, 30, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up(2, true);
    BAL2T1();
    DTSEDSUM = 60.0f;
    const int La = LIJMAP(2, 2), Lb = LIJMAP(3, 2), LB = LIJMAP(1, 3), LCH = LIJMAP(2, 3);
    for (int L = 1; L <= LC; ++L) KBT(L) = 2;
    SEDF(La, 0, 1) = 0.002f;
    SEDF(La, 1, 1) = 1.0f;  // a water-column interface: not the bed
    SNDF(La, 0, 1) = 0.003f;
    QSBLLDXDY(Lb, 1) = 0.001f;
    TOXF(La, 0, 1) = 1e-4f;
    TOXFB(La, 2, 1) = 5e-5f;
    TOXFB(La, 1, 1) = 1.0f;  // below the top layer
    TADFLUX(Lb, 1) = 2e-5f;
    TOXFBLT(1) = 0.5f;
    TOXBLB(1) = 0.25f;
    ISBANKERO = c.bank;
    NBEPAIR = 1;
    for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN}) a->allocate(1);
    IBEBANK(1) = 1, JBEBANK(1) = 3, IBECHAN(1) = 2, JBECHAN(1) = 3;
    SEDFBANK(LB, 1) = 0.001f, SEDFCHAN(LCH, 1) = -0.0004f;
    SNDFBANK(LB, 1) = 0.0002f;
    TOXFBANK(LB, 1) = 1e-5f, TOXFCHAN(LCH, 1) = 3e-5f;
    NSBLBC = c.nblbc;
    LSBLBCU.allocate(2);
    LSBLBCD.allocate(2);
    LSBLBCU(1) = LIJMAP(4, 2), LSBLBCD(1) = 0;
    LSBLBCU(2) = LIJMAP(4, 1), LSBLBCD(2) = LIJMAP(3, 1);
    QSBLOUT(LIJMAP(4, 2), 1) = 0.8f;
    QSBLOUT(LIJMAP(4, 1), 1) = 0.7f;  // passed on, not out
    BAL2T3B(c.ised);
    const double tol = 1e-4;
    EXPECT_NEAR(SEDFLUX2T(1), c.sedflux, tol * 1200);
    EXPECT_NEAR(SNDFLUX2T(1), c.sndflux, tol * 1200);
    EXPECT_NEAR(SNDFBL2T(1), c.sndfbl, tol * 600);
    EXPECT_NEAR(SBLOUT2T(1), c.sblout, tol * 48);
    EXPECT_NEAR(TOXFLUXW2T(1), c.toxw, tol * 60);
    EXPECT_NEAR(TOXFLUXB2T(1), c.toxb, tol * 60);
    EXPECT_NEAR(TADFLUX2T(1), c.tad, tol * 12);
    EXPECT_NEAR(TOXFBL2T(1), c.toxfbl, tol * 30);
    EXPECT_NEAR(TOXBLB2T(1), c.toxblb, tol * 15);
    // The bed exchange moves mass between water and bed: no outflow of
    // the domain.
    EXPECT_EQ(SEDOUT2T(1), 0.0f);
    EXPECT_EQ(SNDOUT2T(1), 0.0f);
    EXPECT_EQ(TOXOUT2T(1), 0.0f);
    ISBANKERO = 0, NBEPAIR = 0, NSBLBC = 0;
    NSED = NSND = NTOX = 0;
  }
}

// Two bank cells feeding one channel cell: the per-cell bank and channel
// fluxes already hold the sum over the pairs, so each cell is booked once.
TEST(Balance, BankCellsSharedByPairsAreBookedOnce) {
  set_up(2, true);
  BAL2T1();
  DTSEDSUM = 60.0f;
  ISBANKERO = 1;
  NBEPAIR = 2;
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN}) a->allocate(2);
  // An earlier case's bed and bank fluxes on the same grid.
  for (auto* a : {&SEDFBANK, &SEDFCHAN}) a->fill(0.0f);
  SEDF.fill(0.0f);
  IBEBANK(1) = 1, JBEBANK(1) = 3, IBEBANK(2) = 3, JBEBANK(2) = 3;
  IBECHAN(1) = IBECHAN(2) = 2, JBECHAN(1) = JBECHAN(2) = 3;
  SEDFBANK(LIJMAP(1, 3), 1) = 0.001f, SEDFBANK(LIJMAP(3, 3), 1) = 0.002f;
  SEDFCHAN(LIJMAP(2, 3), 1) = -0.0004f;  // both pairs' deposits
  BAL2T3B(1);
  // 60 s x 1e4 m2 x (0.001 + 0.002 - 0.0004) g/m2/s.
  EXPECT_NEAR(SEDFLUX2T(1), 1560.0, 1e-4 * 1560.0);
  ISBANKERO = 0, NBEPAIR = 0;
  NSED = NSND = NTOX = 0;
}

// The combined source-and-bed form against stage 3A followed by stage 3B,
// on a source with inflow and outflow, groundwater, a rising bed, bed
// fluxes and a bank-erosion pair, for salt, dye and one class of each kind.
TEST(Balance, CombinedFormIsStages3AAnd3BWithItsListedDifferences) {
  const int ncmax = NCMAX;
  auto prepare = [] {
    set_up(0, true);
    NCMAX = 7;
    for (int k : {1, 3, 5, 6, 7}) TRANSW(k) = 1;
    for (IArr1* a : {&NCTOX, &NCSED, &NCSND}) a->allocate(1);
    NCTOX(1) = 5, NCSED(1) = 6, NCSND(1) = 7;
    const int L = LIJMAP(2, 2);
    one_source(L);
    for (int nc = 1; nc <= NCMAX; ++nc) CQS(1, 1, nc) = 2.0f * nc;
    for (int LL = 1; LL <= LC; ++LL) {
      QGWL(LL) = 0.01f * LL;
      QMORPH(LL) = -1e-4f * LL;
      SEDF(LL, 0, 1) = 1e-3f, SNDF(LL, 0, 1) = 2e-3f, TOXF(LL, 0, 1) = 1e-5f;
      for (int K = 1; K <= 2; ++K) {
        DYE(LL, K) = DYE1(LL, K) = 1.0f + K;
        SED(LL, K, 1) = SED1(LL, K, 1) = 5.0f + LL;
        SND(LL, K, 1) = SND1(LL, K, 1) = 7.0f + K;
        TOX(LL, K, 1) = TOX1(LL, K, 1) = 0.25f * LL;
      }
    }
    NBEPAIR = 1;
    for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN}) a->allocate(1);
    IBEBANK(1) = 1, JBEBANK(1) = 3, IBECHAN(1) = 2, JBECHAN(1) = 3;
    SEDFBANK(LIJMAP(1, 3), 1) = 0.01f, SNDFBANK(LIJMAP(1, 3), 1) = 0.02f, TOXFBANK(LIJMAP(1, 3), 1) = 0.03f;
    DTSEDSUM = 60.0f;
    BAL2T1();
  };
  const char* names[] = {"WVOLOUT", "SALOUT", "DYEOUT", "DYEOUT2T", "PPEOUT", "SEDOUT2T", "SEDFLUX2T",
                         "SNDOUT2T", "SNDFLUX2T", "SNDFBL2T", "TOXOUT2T", "TOXFLUXW2T", "TOXFLUXB2T",
                         "TADFLUX2T", "TOXFBL2T"};
  auto books = [] {
    return std::vector<float>{WVOLOUT,   SALOUT,       DYEOUT,       DYEOUT2T,     PPEOUT,
                              SEDOUT2T(1), SEDFLUX2T(1), SNDOUT2T(1), SNDFLUX2T(1), SNDFBL2T(1),
                              TOXOUT2T(1), TOXFLUXW2T(1), TOXFLUXB2T(1), TADFLUX2T(1), TOXFBL2T(1)};
  };
  // Stages 3A and 3B without bank erosion, the previous level equal to the
  // present one.
  prepare();
  ISBANKERO = 0;
  BAL2T3A();
  BAL2T3B(1);
  const std::vector<float> staged = books();
  const float volout = VOLOUT;
  EXPECT_NE(BVOLOUT2T, 0.0f);
  EXPECT_NE(SALOUT, 0.0f);
  EXPECT_NE(SEDFLUX2T(1), 0.0f);
  // The combined form: bank erosion on (it books none), the previous level
  // changed (it reads the present one).
  prepare();
  ISBANKERO = 1;
  for (int L = 1; L <= LC; ++L)
    for (int K = 1; K <= 2; ++K) {
      SAL1(L, K) *= 2.0f, DYE1(L, K) *= 2.0f;
      SED1(L, K, 1) *= 2.0f, SND1(L, K, 1) *= 2.0f, TOX1(L, K, 1) *= 2.0f;
    }
  BAL2T3(1);
  const std::vector<float> combined = books();
  for (std::size_t i = 0; i < staged.size(); ++i) EXPECT_FLOAT_EQ(combined[i], staged[i]) << names[i];
  // Groundwater enters the total volume only; the bed-level change only
  // the water column.
  double gw = 0;
  for (int L = 2; L <= LA; ++L) gw += double(QGWL(L)) * DT;
  EXPECT_NEAR(VOLOUT, volout - gw, 1e-3);
  EXPECT_EQ(BVOLOUT2T, 0.0f);
  EXPECT_EQ(VOLMORPH2T, 0.0f);
  ISBANKERO = 0, NBEPAIR = 0, NQSIJ = 0;
  NSED = NSND = NTOX = 0;
  NCMAX = ncmax;
}

TEST(Balance, RatioLinesWriteLargeTimesAsAsterisks) {
  set_up();
  NLOGPER = 1;
  TSTART = 2.0e7f;
  ScratchDir dir("bigtime");
  ASSERT_EQ(testing::run_with_logs(dir, [] { pass(0.0); }), 0);
  EXPECT_EQ(dir.lines("BAL2TERSTT.OUT")[0], "**********");
  const auto f = dir.lines("BAL2T.OUT");
  EXPECT_EQ(f[5].substr(f[5].size() - 28), " ENDING AT TIME ************");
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
  NSED = NSND = NTOX = 1;  // one class of each kind, sized with the grid ...
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc([] { NSED = NSND = NTOX = 0; });  // ... started without
  NSED = NSND = NTOX = 1;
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

// Every series a distinct value with its own sign: series number s, plus
// 0.01 per cell number and 0.001 per class number.
void set_series() {
  int s = 0;
  auto value = [&s](int L, int c) { return static_cast<float>((s % 2 ? -1 : 1) * (s + 0.01 * L + 0.001 * c)); };
  for (RArr2* a : {&TOXADXC, &TOXADYC, &TOXBWC, &TOXB2WC, &TOXW2BC, &SEDADXC, &SEDADYC, &TOXBLXC, &TOXBLYC,
                   &SNDBLX, &SNDBLY}) {
    ++s;
    for (int L = 2; L <= LA; ++L)
      for (int c = 1; c <= a->ubound(2); ++c) (*a)(L, c) = value(L, c);
  }
  for (RArr1* a : {&TOXADXP, &TOXADYP, &TOXADXD, &TOXADYD, &TOXSRCP, &TOXSRCN, &TOXKINL, &TOXBWP, &TOXBWD,
                   &TOXBLS1, &TOXBLS2, &TOXBLS3, &TOXB2WP, &TOXB2WD, &TOXW2BP, &TOXW2BD, &TXBWAD1, &TXBWAD2,
                   &TXB2WAD1, &TXB2WAD2, &TXW2BAD1, &TXW2BAD2}) {
    ++s;
    for (int L = 2; L <= LA; ++L) (*a)(L) = value(L, 0);
  }
}

const char* kSeriesFiles[] = {"TOXALL.OUT",     "TOXALLBW.OUT",    "TOXALLB2W.OUT",   "TOXALLW2B.OUT",
                              "TOXALLBWAD.OUT", "TOXALLB2WAD.OUT", "TOXALLW2BAD.OUT", "SEDALL.OUT"};

void set_up_series(int nsnd) {
  testing::reset_grid_controls();
  NSED = 1, NSND = nsnd;
  testing::set_cell_map({".."}, 1);
  testing::build_grid_through_setbc();
  DT = 3600.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  IDTDYN = 0;
  N = 12;
  TOXALLC = 0;
  set_series();
}

// One cohesive and one sand class: "TOXALL.OUT" lines of 20 values and
// "SEDALL.OUT" lines of 6, two events of two cells, matched against the
// golden files byte for byte; the first event of a run deletes the files
// an earlier run left.
TEST(ToxicBudgetSeries, TwoEventsMatchTheGoldenFiles) {
  set_up_series(1);
  ScratchDir dir("toxall");
  for (const char* f : kSeriesFiles) dir.write(f, "left by an earlier run\n");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     TOXALL();
                                     N = 24;
                                     TOXALL();
                                   }),
            0);
  for (const char* f : kSeriesFiles) {
    std::ifstream in(std::string(TAMO_TEST_DATA) + "/toxall/" + f, std::ios::binary);
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(dir.read(f), golden.str()) << f;
  }
  EXPECT_EQ(TOXALLC, 1);
  TOXALLC = 0;  // a new run
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  EXPECT_EQ(dir.lines("TOXALL.OUT").size(), 3u);
  NSED = NSND = 0;
}

// Without sand the per-sand groups are empty; without water cells an event
// writes its time line alone.
TEST(ToxicBudgetSeries, NoSandAndNoWaterCells) {
  set_up_series(0);
  ScratchDir dir("toxall-nosand");
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  EXPECT_EQ(dir.lines("TOXALL.OUT")[1].size(), 12u + 15u * 14u);
  EXPECT_EQ(dir.lines("SEDALL.OUT")[2], "     2     1  0.603100E+01 -0.703100E+01");
  LA = 1;
  TOXALLC = 0;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXALL(); }), 0);
  for (const char* f : kSeriesFiles) EXPECT_EQ(dir.lines(f), std::vector<std::string>{"     0.500"}) << f;
  LA = 3;
  NSED = 0;
}

}  // namespace
}  // namespace tamo
