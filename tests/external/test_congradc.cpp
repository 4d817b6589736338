// The compact-vector conjugate gradient against the known solutions of the
// solver basins and against CONGRAD, its stops and its dummy cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "platform/stop.hpp"
#include "solvers/basin_fixture.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {
namespace {

using testing::Basin;
using testing::BasinLayout;

// Runs CONGRADC on systems that Basin loads into global state and reads the answer back from the
// globals P, ITER and RSQ. The cases cover convergence, the iteration cap, a NaN residual and
// starts that are exactly or nearly solved. Where a case needs its own guess or right-hand side,
// it overwrites P or CGFP between the load and the solve.
TEST(Congradc, ReachesTheKnownSolutionAndAgreesWithCongrad) {
  for (const BasinLayout& spec : {testing::anisotropic_basin(), testing::open_boundary_basin()}) {
    for (bool scaled : {false, true}) {
      SCOPED_TRACE(scaled ? "scaled" : "unscaled");
      Basin b(spec);
      RSQTOL = 1.0e-12f;
      MAXITER = 1000;
      scaled ? b.load_scaled() : b.load_unscaled();
      CONGRAD(2);
      std::vector<float> cg(static_cast<std::size_t>(LC) + 1);
      // Both solvers leave their answer in P, so this one is copied out before the second load and
      // solve.
      for (int L = 2; L <= LA; ++L) cg[static_cast<std::size_t>(L)] = P(L);
      const int cg_iter = ITER;
      scaled ? b.load_scaled() : b.load_unscaled();
      CONGRADC(2);
      EXPECT_LT(b.relative_error(), 1.0e-4);
      // The allowance is relative with a small floor: a solution of 0.1 gives 1e-5 + 1e-5 = 2e-5.
      for (int L = 2; L <= LA; ++L)
        EXPECT_NEAR(P(L), cg[static_cast<std::size_t>(L)],
                    1.0e-4 * std::fabs(b.solution(L)) + 1.0e-5);
      EXPECT_NEAR(ITER, cg_iter, 2);
      EXPECT_GE(RSQ, 0.0f);
      EXPECT_EQ(P(1), 0.0f);
      EXPECT_EQ(P(LC), 0.0f);
    }
  }
}

TEST(Congradc, StopsAtTheIterationCapWithoutACrashDump) {
  Basin b(testing::anisotropic_basin());
  b.load_unscaled();
  RSQTOL = 1.0e-12f;
  MAXITER = 1;
  ::testing::internal::CaptureStdout();
  int status = 0;
  // If CONGRADC returns normally, status stays 0 and the check below fails.
  try {
    CONGRADC(2);
  } catch (const RunStop& s) {
    status = s.status;
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(status, 0);
  EXPECT_EQ(ITER, 1);
  EXPECT_GT(RSQ, RSQTOL);
  EXPECT_NE(out.find(" MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION\n"), std::string::npos);
  // The search above would also match text with two leading blanks, so this one rules that out.
  EXPECT_EQ(out.find("  MAXIMUM"), std::string::npos) << "one blank before the text";
}

TEST(Congradc, ANonFiniteResidualTakesTheCapPathWithItsLine) {
  Basin b(testing::anisotropic_basin());
  b.load_unscaled();
  // One NaN term makes a sum over the cells NaN.
  CGFP(5) = std::nanf("");
  RSQTOL = 1.0e-12f;
  MAXITER = 100;
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(CONGRADC(2), RunStop);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  RESIDUAL OF THE EXTERNAL SOLUTION IS NOT A FINITE NUMBER"), std::string::npos);
}

TEST(Congradc, AGuessThatSolvesTheSystemIsReturnedUnchanged) {
  Basin b(testing::anisotropic_basin());
  b.load_unscaled();
  // With guess and right-hand side both zero the residual is exactly zero, so exact comparisons
  // hold.
  for (int L = 2; L <= LA; ++L) {
    P(L) = 0.0f;
    CGFP(L) = 0.0f;
  }
  CONGRADC(2);
  EXPECT_EQ(ITER, 0);
  EXPECT_EQ(RSQ, 0.0f);
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), 0.0f);
}

// Close to converged but not exactly: one iteration, whatever the tolerance.
TEST(Congradc, ANearlySolvedStartStillTakesOneIteration) {
  Basin b(testing::anisotropic_basin());
  b.load_unscaled();
  // Rounding to float leaves a small residual.
  for (int L = 2; L <= LA; ++L) P(L) = static_cast<float>(b.solution(L));
  RSQTOL = 1.0f;
  CONGRADC(2);
  EXPECT_EQ(ITER, 1);
}

}  // namespace
}  // namespace tamo
