// The multi-threaded conjugate gradients: CONGRAD_PAR's and CONGRAD's
// results depend on the grid alone, never on the number of threads that
// run them or that the deck asks for.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "solvers/basin_fixture.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Basin;
using testing::BasinLayout;

// A basin with an island and an irregular coast, large enough for several
// domains of several runs each (nx x ny cells; the island scales with them).
BasinLayout coast_basin(int nx = 31, int ny = 24) {
  BasinLayout s;
  for (int j = 0; j < ny; ++j) {
    std::string row;
    for (int i = 0; i < nx; ++i) {
      const bool island = i >= 12 * nx / 31 && i <= 17 * nx / 31 && j >= 9 * ny / 24 && j <= 14 * ny / 24;
      const bool coast = i < (j % 7) / 2 || i > nx - 3 - (j % 5);
      row += island || coast ? '#' : '.';
    }
    s.map.push_back(row);
  }
  s.kx = 1.3f;
  s.ky = 0.9f;
  s.storage = 0.2f;
  return s;
}

struct Result {
  std::vector<float> p;
  int iter;
  float rsq;
};

Result solve_par(Basin& b, int nthrq, int ndm, int threads) {
  b.load_unscaled();
  RSQTOL = 1e-9f;
  MAXITER = 1000;
  NTHRQ = nthrq;
  NDM = ndm;
  set_congrad_par_threads(threads);
  CONGRAD_PAR(3);
  set_congrad_par_threads(0);
  return {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ};
}

void expect_identical(const Result& a, const Result& b) {
  EXPECT_EQ(a.iter, b.iter);
  EXPECT_EQ(a.rsq, b.rsq);
  ASSERT_EQ(a.p.size(), b.p.size());
  for (std::size_t i = 0; i < a.p.size(); ++i) ASSERT_EQ(a.p[i], b.p[i]) << "cell " << i + 1;
}

Result congrad_of(Basin& b) {
  b.load_unscaled();
  RSQTOL = 1e-9f;
  MAXITER = 2000;
  CONGRAD(3);
  return {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ};
}

// Neither the thread count of the deck (NTHRQ, NDM) nor the threads that
// run the solve change a bit: the domains are the grid's, as CONGRAD's.
TEST(CongradPar, GivesCongradsBitsForEveryThreadCount) {
  for (const auto& [nx, ny] : {std::pair{31, 24}, std::pair{80, 64}}) {
    SCOPED_TRACE("grid " + std::to_string(nx) + " x " + std::to_string(ny));
    Basin b(coast_basin(nx, ny));
    const Result ref = congrad_of(b);
    EXPECT_LT(b.relative_error(), 1e-4);
    for (int nthrq : {1, 2, 3, 7})
      for (int threads : {0, 1, 3, 4, 8}) {
        SCOPED_TRACE("NTHRQ " + std::to_string(nthrq) + ", threads " + std::to_string(threads));
        expect_identical(ref, solve_par(b, nthrq, 0, threads));
      }
    expect_identical(ref, solve_par(b, 1, 4, 0));  // NDM sets the threads only
    expect_identical(ref, solve_par(b, 0, 0, 0));  // neither positive: the processor count
  }
}

TEST(CongradPar, UnevenDomainsCoverEveryWaterCell) {
  BasinLayout s;
  s.map = testing::rectangle(10, 1);
  Basin b(s);
  const Result r = solve_par(b, 3, 0, 3);
  EXPECT_LT(b.relative_error(), 1e-5);
  EXPECT_GT(r.iter, 0);
}

// The tolerance is an absolute bound on a sum of squares, so whether it is
// below or above 1 depends on the grid and the units: the parallel solver
// iterates as the serial one does in every case, and with one domain gives
// its bits.
TEST(CongradPar, IteratesAsCongradDoesForEveryTolerance) {
  Basin b(coast_basin());
  b.load_unscaled();
  double r0 = 0.0;  // initial sum of squares of the scaled residual
  for (int L = 2; L <= LA; ++L) r0 += double(CGFP(L)) * CGFP(L) * CGCCI(L) * CGCCI(L);
  for (const double tol : {1e-9, 1e-3 * r0, 1.0, 0.5 * r0, 2.0 * r0}) {
    for (const int domains : {1, 3}) {
      SCOPED_TRACE("tolerance " + std::to_string(tol) + ", domains " + std::to_string(domains));
      b.load_unscaled();
      RSQTOL = float(tol);
      MAXITER = 1000;
      NTHRQ = domains;
      NDM = 0;
      CONGRAD_PAR(3);
      const Result par{std::vector<float>(P.data(), P.data() + LC), ITER, RSQ};
      EXPECT_GE(par.iter, 1);
      b.load_unscaled();
      CONGRAD(3);
      expect_identical(par, {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ});
    }
  }
}

// More threads than processors run on as many threads as there are
// processors, with the result unchanged and one line in the run log.
TEST(CongradPar, ThreadsAreCappedAtTheProcessorCount) {
  Basin b(coast_basin());
  const int procs = omp_get_num_procs();
  const Result ref = solve_par(b, 3, 0, 3);
  testing::ScratchDir dir("threadcap");
  Result capped;
  ASSERT_EQ(testing::run_with_logs(dir, [&] { capped = solve_par(b, 3, 4 * procs, 0); }), 0);
  expect_identical(ref, capped);
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(" CONGRAD_PAR: " + std::to_string(4 * procs) +
                                         " THREADS ASKED FOR ON " + std::to_string(procs) +
                                         " PROCESSORS"),
            std::string::npos);
}

TEST(CongradPar, MoreDomainsThanCellsLeavesTheSpareDomainsEmpty) {
  BasinLayout s;
  s.map = testing::rectangle(3, 1);
  Basin b(s);
  solve_par(b, 8, 0, 4);
  EXPECT_LT(b.relative_error(), 1e-5);
}

// CONGRAD on a grid above the parallel cell count: solved over domains of a
// fixed number of cells on the run's threads, with a result that depends on
// the grid alone.
Result congrad(Basin& b, int threads) {
  b.load_unscaled();
  RSQTOL = 1e-9f;
  MAXITER = 2000;
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  CONGRAD(3);
  omp_set_num_threads(before);
  return {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ};
}

TEST(CongradWide, ThreadCountNeverChangesTheResult) {
  Basin b(coast_basin(80, 64));
  ASSERT_GT(LA - 1, NPARCELLS);
  const Result one = congrad(b, 1);
  EXPECT_LT(b.relative_error(), 1e-4);
  EXPECT_GT(one.iter, 10);
  for (int threads : {2, 3, 4, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    expect_identical(one, congrad(b, threads));
  }
}

// A thread forms the direction of the cells above its own that its product
// reads before its own cells, and updates the residual of its domains in
// another order than the domains': neither shows in a bit, whether a thread
// holds one domain or several, and whether the rows its product reads above
// and below belong to its neighbours alone (rows shorter than a thread's
// cells) or to threads beyond them (rows longer than a domain). The
// one-thread sweep over the same domains orders nothing.
TEST(CongradWide, HowAThreadOrdersItsSweepsNeverShowsInTheResult) {
  struct Case {
    const char* name;
    BasinLayout layout;
  };
  BasinLayout long_rows;
  long_rows.map = testing::rectangle(2500, 3);
  long_rows.kx = 0.7f;
  long_rows.ky = 1.6f;
  long_rows.storage = 0.3f;
  const Case cases[] = {{"several domains a thread", coast_basin(200, 90)},
                        {"rows longer than a domain", long_rows}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b(c.layout);
    ASSERT_GT(LA - 1, 3 * CONGRAD_DOMAIN);
    b.load_unscaled();
    RSQTOL = 1e-9f;
    MAXITER = 2000;
    LDW = CONGRAD_DOMAIN;
    NDM = (LA - 1 + LDW - 1) / LDW;
    CONGRADPD(3);
    const Result swept{std::vector<float>(P.data(), P.data() + LC), ITER, RSQ};
    EXPECT_LT(b.relative_error(), 1e-4);
    for (int threads : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      expect_identical(swept, congrad(b, threads));
    }
  }
}

// The threaded form against the independent one-thread sweep of CONGRADPD
// over domains of CONGRAD_DOMAIN cells from cell 2 on.
TEST(CongradWide, GivesTheBitsOfTheOneThreadSweepOverTheSameDomains) {
  Basin b(coast_basin(80, 64));
  const Result wide = congrad(b, 4);
  b.load_unscaled();
  LDW = CONGRAD_DOMAIN;
  NDM = (LA - 1 + LDW - 1) / LDW;
  ASSERT_GT(NDM, 4);
  CONGRADPD(3);
  expect_identical(wide, {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ});
}

// The threaded solve keeps its runs between solves while the cell map stays
// as it was. A second basin of as many cells and the same domains (the
// first one's rows in reverse order) has other neighbours: its solve after
// the first one's still gives the bits of the one-thread sweep over the
// same domains, which builds its own runs.
TEST(CongradWide, ANewCellMapOfTheSameSizeRebuildsTheRuns) {
  BasinLayout first = coast_basin(80, 64);
  BasinLayout second = first;
  std::reverse(second.map.begin(), second.map.end());
  Basin a(first);
  const int la = LA;
  congrad(a, 4);
  Basin b(second);
  ASSERT_EQ(LA, la);
  const Result wide = congrad(b, 4);
  EXPECT_LT(b.relative_error(), 1e-4);
  b.load_unscaled();
  LDW = CONGRAD_DOMAIN;
  NDM = (LA - 1 + LDW - 1) / LDW;
  CONGRADPD(3);
  expect_identical(wide, {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ});
}

// At the parallel cell count and below the solve is one domain, as the
// one-thread sweep over a single domain gives it, on any thread count.
TEST(CongradWide, AGridAtTheParallelCellCountIsOneDomain) {
  BasinLayout s;
  s.map = testing::rectangle(64, NPARCELLS / 64);
  Basin b(s);
  ASSERT_EQ(LA - 1, NPARCELLS);
  const Result four = congrad(b, 4);
  EXPECT_LT(b.relative_error(), 1e-4);
  b.load_unscaled();
  NDM = 1;
  LDW = 0;
  CONGRADPD(3);
  expect_identical(four, {std::vector<float>(P.data(), P.data() + LC), ITER, RSQ});
}

}  // namespace
}  // namespace tamo
