// Edge cases of the solvers: one water cell, a system that is already
// solved, convergence exactly at the cap, the vector kernels, the
// biconjugate gradient's norms and options, and the quadratic functional.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solvers/basin_fixture.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Basin;
using testing::BasinLayout;

// These tests put the solvers in states an ordinary run seldom meets and pin down the exact ITER,
// RSQ and P they leave. Most build the irregular basin below, overwrite part of the loaded system
// or the controls, and solve. Result variables are often preset to impossible or recognisable
// values, which shows whether a solver wrote them. Controls and fields are globals that outlive a
// test, so each test sets the ones it depends on.
BasinLayout basin() {
  BasinLayout s;
  s.map = {"##....", "......", ".....#", "......"};
  s.kx = 1.5f;
  s.ky = 0.7f;
  return s;
}

// Depends on the right side loaded at the time of the call, so call it after the basin is built or
// reloaded.
float tol() {
  double f2 = 0.0;
  for (int L = 2; L <= LA; ++L) f2 += double(CGFP(L)) * CGFP(L);
  return float(1e-12 * f2);
}

TEST(SolverEdges, OneWaterCellIsSolvedDirectlyWithoutTouchingTheResults) {
  BasinLayout s;
  s.map = {"."};
  Basin b(s);
  // Water cells start at number 2, so LA = 2 means exactly one of them.
  ASSERT_EQ(LA, 2);
  CGCC(2) = 4.0f;
  CGCCI(2) = 0.0f;  // the direct solve divides by CGCC itself
  CGFP(2) = 2.0f;
  // Recognisable values that must survive the call: the direct solve reports no iterations,
  // residual or time.
  ITER = 77;
  RSQ = 3.5f;
  TCONG = 1.25f;
  CONGRAD(3);
  // 2 / 4 is exact in binary, so equality is the right test; multiplying by the zeroed CGCCI would
  // give 0 instead.
  EXPECT_EQ(P(2), 0.5f);
  EXPECT_EQ(ITER, 77);
  EXPECT_EQ(RSQ, 3.5f);
  EXPECT_EQ(TCONG, 1.25f);
}

TEST(SolverEdges, SystemSolvedWithinTheToleranceStillTakesOneIteration) {
  Basin b(basin());
  // Rounding the solution to float leaves a residual that is tiny but in general not zero.
  // Convergence is tested only after an iteration, so the count is 1; an exactly zero residual is
  // the case that gives 0.
  for (int L = 2; L <= LA; ++L) P(L) = float(b.solution(L));
  RSQTOL = 1e-3f;
  MAXITER = 50;
  CONGRAD(3);
  EXPECT_EQ(ITER, 1);
}

// A zero right side and a zero guess: the initial residual is exactly zero.
// The conjugate-gradient solvers do no iteration; the relaxation solvers
// count the sweep that found every equation solved.
TEST(SolverEdges, ZeroInitialResidualIsASolvedSystem) {
  struct Case {
    const char* name;
    bool colour;
    void (*solve)();
    int iter;
  };
  const Case cases[] = {
      {"CONGRAD", false, [] { CONGRAD(3); }, 0},
      {"CONGRAD_PAR", false, [] { NTHRQ = 2; NDM = 2; CONGRAD_PAR(3); }, 0},
      {"CONGRADCH", false, [] { CONGRADCH(3); }, 0},
      {"CONGRADPD", false, [] { NDM = 1; LDW = LA - 1; CONGRADPD(3); }, 0},
      {"CONGRADC0", false, [] { CONGRADC0(); }, 0},
      {"RELAX2T", false, [] { RELAX2T(); }, 1},
      {"RELAXRB", true, [] { RELAXRB(3); }, 1},
      {"RELAXRBV", true, [] { RELAXRBV(3); }, 1},
      {"CONGRADRB", true, [] { CONGRADRB(3); }, 0},
      {"LINBCG", false, [] { LINBCG(LC, CGFP.data(), P.data(), 2, 1e-6f, 50, ITER, RSQ, 42); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b(basin());
    b.load_scaled();
    for (int L = 1; L <= LC; ++L) CGFP(L) = 0.0f;
    // Loaded after the right side is cleared, so that the colour system belongs to the zero
    // problem.
    if (c.colour) b.load_colour_system();
    RSQTOL = -1.0f;  // no residual could pass this test
    RP = 1.0f;
    MAXITER = 5;
    // Both presets differ from every expected result, so the zeros checked below must have been
    // written by the solver.
    ITER = -1;
    RSQ = -1.0f;
    c.solve();
    EXPECT_EQ(ITER, c.iter);
    EXPECT_EQ(RSQ, 0.0f);
    for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), 0.0f);
  }
}

TEST(SolverEdges, Relax2tWithZeroRightSideConvergesOnTheAbsoluteResidual) {
  Basin b(basin());
  for (int L = 1; L <= LC; ++L) CGFP(L) = 0.0f;
  // With a zero right side the only solution is zero, so starting from 1 gives the solver real
  // work. There is no right-side norm to measure against, and RSQ is held to the tolerance as it
  // stands.
  for (int L = 2; L <= LA; ++L) P(L) = 1.0f;
  RSQTOL = 1e-6f;
  RP = 0.5f;
  MAXITER = 5000;
  RELAX2T();
  EXPECT_GT(ITER, 1);
  EXPECT_LE(RSQ, 1e-6f);
  for (int L = 2; L <= LA; ++L) EXPECT_NEAR(P(L), 0.0f, 1e-5f);
}

TEST(SolverEdges, ConvergenceExactlyAtTheCapIsASuccess) {
  struct Case {
    const char* name;
    void (*solve)();
  };
  const Case cases[] = {
      {"CONGRAD", [] { CONGRAD(3); }},
      {"CONGRAD_PAR", [] { NTHRQ = 2; NDM = 0; CONGRAD_PAR(3); }},
      {"CONGRADCH", [] { CONGRADCH(3); }},
      {"CONGRADC0", [] { CONGRADC0(); }},
      {"RELAX2T", [] { RELAX2T(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b(basin());
    // RELAX2T gets a fixed tolerance, the others one derived from their right side.
    RSQTOL = std::string(c.name) == "RELAX2T" ? 1e-5f : tol();
    RP = 0.5f;
    // The first solve has a generous cap and only measures how many iterations are needed. The
    // second repeats it with the cap set to that count: the cap is a failure only if the last
    // allowed iteration has not converged.
    MAXITER = 10000;
    c.solve();
    const int needed = ITER;
    ASSERT_GT(needed, 1);
    const std::vector<float> p(P.data(), P.data() + LC);
    // Without the reload the second solve would start from the solved surface and need fewer
    // iterations.
    b.load_unscaled();
    MAXITER = needed;
    c.solve();
    EXPECT_EQ(ITER, needed);
    for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), p[L - 1]);
  }
}

TEST(SolverEdges, SolversAddTheirTimeToTheSolverTotal) {
  Basin b(basin());
  RSQTOL = tol();
  MAXITER = 100;
  ITIMING = 0;
  TCONG = 0.0f;
  CONGRAD(3);
  EXPECT_GT(TCONG, 0.0f);
  // With the timing switch set the clock stubs make every reading zero.
  ITIMING = 1;
  TCONG = 0.0f;
  WTCONG = 0.0f;
  // Gives the second solve real work again, so the zero times come from the switch and not from a
  // solve with nothing to do.
  b.load_unscaled();
  CONGRAD(3);
  EXPECT_EQ(TCONG, 0.0f);
  EXPECT_EQ(WTCONG, 0.0f);
  // The switch is global, so it is put back for the tests that follow in the same process.
  ITIMING = 0;
}

TEST(VectorKernels, CgaxpyIsElementWiseAndWorksInPlace) {
  std::vector<float> y{1, 2, 3, 4, 5}, b{2, 2, 2, 2, 2}, c{1, -1, 0.5f, 3, 9};
  std::vector<float> out(5, -7.0f);
  // Each slot is y + b * c, for instance 4 + 2 * 3 = 10; a count of 4 leaves the fifth slot at its
  // preset -7.
  CGAXPY(8448, 4, out.data(), y.data(), b.data(), c.data());
  EXPECT_EQ(out, (std::vector<float>{3, 0, 4, 10, -7}));  // slot 5 untouched
  // The output is y itself, which works because each slot depends only on its own inputs: 5 + 2 *
  // 9 = 23.
  CGAXPY2(5, y.data(), y.data(), b.data(), c.data());
  EXPECT_EQ(y, (std::vector<float>{3, 0, 4, 10, 23}));
}

TEST(Linbcg, NormsAreEuclideanUpToItolThreeAndLargestValueForFour) {
  const float v[] = {3.0f, -4.0f, 0.0f};
  // The root of 9 + 16 is 5, whereas the largest magnitude is 4.
  for (int itol : {1, 2, 3}) EXPECT_FLOAT_EQ(BCGNORM(3, v, itol), 5.0f);
  EXPECT_EQ(BCGNORM(3, v, 4), 4.0f);
  EXPECT_EQ(BCGNORM(0, v, 1), 0.0f);
  // The largest-value norm starts from the first element, so even a count of zero reads v[0] and
  // returns 3; the array must hold at least one value.
  EXPECT_EQ(BCGNORM(0, v, 4), 3.0f);
}

TEST(Linbcg, OptionsFortyOneAndFiftyOneBothSolveWithTheirVariant) {
  for (int iopt : {41, 51, 44, 54}) {
    SCOPED_TRACE(iopt);
    Basin b(basin());
    b.load_scaled();
    // The option carries the norm in its last digit, so 51 gives 1 and 44 gives 4.
    const int itol = iopt >= 50 ? iopt - 50 : iopt - 40;
    LINBCG(LC, CGFP.data(), P.data(), itol, 1e-6f, 200, ITER, RSQ, iopt);
    EXPECT_LE(ITER, 200);
    EXPECT_LE(RSQ, 1e-6f);
    EXPECT_LT(b.relative_error(), 1e-4);
  }
}

TEST(Linbcg, UnconvergedSolveReturnsWithOneIterationPastTheCap) {
  Basin b(basin());
  b.load_scaled();
  LINBCG(LC, CGFP.data(), P.data(), 1, 1e-12f, 2, ITER, RSQ, 41);
  // The cap of 2 plus one. LINBCG returns instead of ending the run, so a caller recognises
  // failure by an iteration count above the cap.
  EXPECT_EQ(ITER, 3);
  EXPECT_GT(RSQ, 1e-12f);
}

TEST(Linbcg, IllegalItolWarnsWaitsAndIteratesOnTheStaleEstimate) {
  Basin b(basin());
  b.load_scaled();
  // The warning waits for Enter; with no terminal the wait returns at once.
  std::FILE* in = std::freopen("/dev/null", "r", stdin);
  ASSERT_NE(in, nullptr);
  ::testing::internal::CaptureStdout();
  // With an illegal norm number no new estimate is computed, so this value is what every
  // convergence test sees: 1 never passes, and the count ends at 5 + 1 = 6.
  float err = 1.0f;
  int iter = 0;
  LINBCG(LC, CGFP.data(), P.data(), 4 - 40, 1e-6f, 5, iter, err, 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ILLEGAL ITOL IN LINBCG\n");
  EXPECT_EQ(iter, 6);
  EXPECT_EQ(err, 1.0f);
  // A stale estimate within the tolerance ends after the first iteration.
  b.load_scaled();
  ::testing::internal::CaptureStdout();
  err = 0.0f;
  LINBCG(LC, CGFP.data(), P.data(), 0, 1e-6f, 5, iter, err, 40);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(iter, 1);
}

TEST(Linbcg, ZeroRightSideIsSolvedOnTheAbsoluteResidual) {
  Basin b(basin());
  b.load_scaled();
  for (int L = 1; L <= LC; ++L) CGFP(L) = 0.0f;
  for (int L = 2; L <= LA; ++L) P(L) = 1.0f;
  LINBCG(LC, CGFP.data(), P.data(), 1, 1e-6f, 200, ITER, RSQ, 41);
  EXPECT_LE(ITER, 200);
  EXPECT_LE(RSQ, 1e-6f);
  for (int L = 2; L <= LA; ++L) EXPECT_NEAR(P(L), 0.0f, 1e-5f);
}

TEST(Linbcg, NonFiniteEstimateIsReportedAsNotConverged) {
  Basin b(basin());
  b.load_scaled();
  // The NaN spreads into the error estimate, and no comparison of a NaN with the tolerance can
  // succeed.
  CC(5) = std::nanf("");
  LINBCG(LC, CGFP.data(), P.data(), 1, 1e-6f, 50, ITER, RSQ, 41);
  EXPECT_EQ(ITER, 51);
}

TEST(Extresid, FunctionalAndGradientMatchADirectEvaluation) {
  Basin b(basin());
  const int n = LA - 1;
  // Entry k belongs to cell k + 2. The gradient is preset to 99 so that an entry left unwritten
  // stands out.
  std::vector<float> x(n), g(n, 99.0f);
  float f = 0.0f;
  int iflag = 0;
  // An arbitrary surface against a double-precision evaluation.
  for (int k = 0; k < n; ++k) x[k] = 0.3f * std::sin(1.7f * k) + 0.1f * k;
  EXTRESID(0, x.data(), f, g.data(), iflag);
  EXPECT_EQ(iflag, -1);
  // Neighbours outside 2..LA count as zero, so closed faces add nothing to the sums.
  auto v = [&](int L) { return L >= 2 && L <= LA ? double(x[L - 2]) : 0.0; };
  double fd = 0.0;
  for (int L = 2; L <= LA; ++L) {
    const double a = CGCC(L) * v(L) + CGCS(L) * v(LSCELL(L)) + CGCW(L) * v(L - 1) +
                     CGCE(L) * v(L + 1) + CGCN(L) * v(LNCELL(L));
    EXPECT_NEAR(g[L - 2], a - CGFP(L), 1e-4 * (std::fabs(a) + std::fabs(CGFP(L))));
    // F is the sum of p * (0.5 * Ap - f); for a symmetric A its gradient is Ap - f, which is what
    // g is checked against.
    fd += v(L) * (0.5 * a - CGFP(L));
  }
  EXPECT_NEAR(f, fd, 1e-4 * std::fabs(fd));
  // At the solution the gradient vanishes and F is the minimum; at zero F = 0, G = -CGFP.
  for (int L = 2; L <= LA; ++L) x[L - 2] = float(b.solution(L));
  EXTRESID(0, x.data(), f, g.data(), iflag);
  double gmax = 0.0, fpmax = 0.0;
  for (int L = 2; L <= LA; ++L) {
    gmax = std::max(gmax, std::fabs(double(g[L - 2])));
    fpmax = std::max(fpmax, std::fabs(double(CGFP(L))));
  }
  EXPECT_LT(gmax, 1e-5 * fpmax);
  // fd is still the value for the arbitrary surface above, which must lie higher than the minimum.
  EXPECT_LT(f, fd);
  std::fill(x.begin(), x.end(), 0.0f);
  EXTRESID(0, x.data(), f, g.data(), iflag);
  EXPECT_EQ(f, 0.0f);
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(g[L - 2], -CGFP(L));
}

}  // namespace
}  // namespace tamo
