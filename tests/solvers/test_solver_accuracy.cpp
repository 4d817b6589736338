// Every free-surface solver brings small basins with a known solution to
// that solution: a uniform basin, a basin with open-boundary rows, an
// anisotropic basin with land, and basins with sub-grid channel links.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solvers/basin_fixture.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"

namespace tamo {
namespace {

using testing::Basin;
using testing::BasinLayout;

// Each test builds a Basin, which fills the global solver arrays with a system whose solution is
// known, sets the global controls, calls one solver and reads the results back from P, ITER and
// RSQ. The first test runs a table of solvers over a table of basins, with prepare loading the
// form of the system each solver takes. The later tests compare solvers with one another,
// recompute the reported residual, or check which coefficients a call reads. Because everything
// passes through globals, a second solve needs the system loaded again and the first results
// copied beforehand.
BasinLayout uniform_basin() {
  BasinLayout s;
  s.map = testing::rectangle(7, 6);
  return s;
}

BasinLayout channel_basin() {
  // A link gives the grid positions of its two ends first and its coefficient last, so the first
  // one joins (1,1) to (4,4) with 0.7.
  BasinLayout s;
  s.map = testing::rectangle(6, 6);
  s.links = {{1, 1, 4, 4, 1, 0.7f}, {6, 2, 2, 5, 2, 0.4f}, {1, 6, 6, 6, 3, 5.0f}};
  return s;
}

// Two cells of one row with land between them, joined only by a link.
BasinLayout two_cell_link() {
  BasinLayout s;
  s.map = {".#."};
  // The ends are columns 1 and 3 of row 1, which the solvers number as cells 2 and 3.
  s.links = {{1, 1, 3, 1, 1, 0.5f}};
  return s;
}

// Squared-residual tolerance for a residual about 1e-6 of the right side.
float cg_tolerance() {
  // Reads the right side now in CGFP, so it must be called after the system is loaded. The factor
  // is 1e-6 squared because the solvers compare a sum of squares: a right side of norm 10 gives f2
  // = 100 and a tolerance of 1e-10, a residual norm of 1e-5.
  double f2 = 0.0;
  for (int L = 2; L <= LA; ++L) f2 += double(CGFP(L)) * CGFP(L);
  return float(1e-12 * f2);
}

// Tells prepare what to load: Colour means the scaled system plus the colour system built on top
// of it.
enum class Form { Unscaled, Scaled, Colour };

// The solve entries are plain function pointers, so a lambda here can capture nothing and hands
// its settings to the solver through the globals.
struct SolverCase {
  const char* name;
  Form form;
  void (*solve)();
};

// The lambdas run after prepare, so a control set in one replaces the value prepare gave it.
const SolverCase kSolvers[] = {
    {"CONGRAD", Form::Unscaled, [] { CONGRAD(3); }},
    {"CONGRAD_PAR", Form::Unscaled,
     [] {
       NTHRQ = 3;
       NDM = 0;
       CONGRAD_PAR(3);
     }},
    {"CONGRADCH", Form::Unscaled, [] { CONGRADCH(3); }},
    {"CONGRADPD", Form::Unscaled,
     [] {
       NDM = 2;
       // Evaluated at the call, when LA already belongs to the current basin; 42 water cells in
       // two domains give 21.
       LDW = (LA - 1) / 2;
       CONGRADPD(3);
     }},
    {"CONGRADC0", Form::Unscaled, [] { CONGRADC0(); }},
    {"RELAX2T", Form::Unscaled,
     [] {
       RSQTOL = 1e-6f;
       RP = 0.6f;
       // Replaces the cap of 500 from prepare, which is meant for the gradient solvers; relaxation
       // may need many more sweeps.
       MAXITER = 20000;
       RELAX2T();
     }},
    {"RELAXRB", Form::Colour,
     [] {
       RSQTOL = cg_tolerance();
       RP = 1.2f;
       MAXITER = 20000;
       RELAXRB(3);
     }},
    {"RELAXRBV", Form::Colour,
     [] {
       RSQTOL = cg_tolerance();
       RP = 1.2f;
       MAXITER = 20000;
       RELAXRBV(2);
     }},
    {"CONGRADRB", Form::Colour, [] { CONGRADRB(3); }},
    {"LINBCG_ITOL1", Form::Scaled,
     [] { LINBCG(LC, CGFP.data(), P.data(), 1, 1e-6f, 500, ITER, RSQ, 41); }},
    {"LINBCG_ITOL3_MINRES", Form::Scaled,
     [] { LINBCG(LC, CGFP.data(), P.data(), 3, 1e-6f, 500, ITER, RSQ, 53); }},
};

struct BasinCase {
  const char* name;
  BasinLayout (*spec)();
};

const BasinCase kBasins[] = {
    {"uniform", uniform_basin},
    {"open_boundary_rows", testing::open_boundary_basin},
    {"anisotropic_with_land", testing::anisotropic_basin},
};

void prepare(Basin& b, Form form) {
  if (form == Form::Unscaled) b.load_unscaled();
  else b.load_scaled();
  if (form == Form::Colour) b.load_colour_system();
  // Must follow the loads, since scaling changes the right side the tolerance is derived from.
  RSQTOL = cg_tolerance();
  MAXITER = 500;
  NMDCH = 0;
}

TEST(SolverAccuracy, EverySolverReachesTheKnownSolutionOfEveryBasin) {
  for (const BasinCase& bc : kBasins) {
    for (const SolverCase& sc : kSolvers) {
      SCOPED_TRACE(std::string(bc.name) + " / " + sc.name);
      // A new basin for every pair keeps one solver from starting on the surface another has
      // already solved.
      Basin b(bc.spec());
      prepare(b, sc.form);
      // An impossible count, so a solver that returns without setting ITER fails the check below.
      ITER = -1;
      sc.solve();
      EXPECT_GT(ITER, 0);
      EXPECT_LT(b.relative_error(), 1e-4);
      // ASSERT leaves the whole test at the first non-finite value, so the remaining pairs are
      // then not run.
      for (int L = 2; L <= LA; ++L) ASSERT_TRUE(std::isfinite(P(L)));
    }
  }
}

TEST(SolverAccuracy, ChannelLinksAreSolvedByCongradch) {
  for (BasinLayout (*spec)() : {channel_basin, two_cell_link}) {
    Basin b(spec());
    b.load_unscaled();
    RSQTOL = cg_tolerance();
    MAXITER = 500;
    CONGRADCH(3);
    EXPECT_LT(b.relative_error(), 1e-4);
    // The same links on the symmetrically scaled system.
    b.load_scaled();
    // The scaled right side differs from the unscaled one, so the earlier tolerance no longer
    // fits.
    RSQTOL = cg_tolerance();
    CONGRADCH(3);
    EXPECT_LT(b.relative_error(), 1e-4);
  }
}

TEST(SolverAccuracy, TwoCellLinkGivesTheSolutionOfItsTwoByTwoSystem) {
  Basin b(two_cell_link());
  // Storage 1 and link 0.5: [[1.5, -0.5], [-0.5, 1.5]] P = F.
  CGFP(2) = 1.0f;
  CGFP(3) = 2.0f;
  RSQTOL = 1e-12f;
  MAXITER = 10;
  CONGRADCH(3);
  EXPECT_NEAR(P(2), (1.5 * 1.0 + 0.5 * 2.0) / 2.0, 1e-6);
  EXPECT_NEAR(P(3), (0.5 * 1.0 + 1.5 * 2.0) / 2.0, 1e-6);
  // In exact arithmetic conjugate gradients solve a system of two unknowns in at most two
  // iterations.
  EXPECT_LE(ITER, 2);
}

TEST(SolverAccuracy, CongradchWithZeroLinkCoefficientsMatchesCongrad) {
  BasinLayout s = channel_basin();
  // The links stay in the list with no weight, so the link terms are still formed but add nothing.
  for (auto& l : s.links) l.coef = 0.0f;
  Basin b(s);
  RSQTOL = cg_tolerance();
  MAXITER = 500;
  CONGRAD(3);
  // The copy counts from 0 while P counts from 1, hence p[L - 1] below.
  const std::vector<float> p(P.data(), P.data() + LC);
  const int iter = ITER;
  b.load_unscaled();
  CONGRADCH(3);
  EXPECT_NEAR(ITER, iter, 1);
  for (int L = 2; L <= LA; ++L) EXPECT_NEAR(P(L), p[L - 1], 1e-5f * std::fabs(p[L - 1]));
}

TEST(SolverAccuracy, CongradReturnsTheScaledResidualOfTheFinalSurface) {
  Basin b(testing::anisotropic_basin());
  RSQTOL = cg_tolerance();
  MAXITER = 500;
  CONGRAD(3);
  double rsq = 0.0;
  for (int L = 2; L <= LA; ++L) {
    const double a = double(CGCC(L)) * P(L) + double(CGCS(L)) * P(LSCELL(L)) +
                     double(CGCW(L)) * P(L - 1) + double(CGCE(L)) * P(L + 1) +
                     double(CGCN(L)) * P(LNCELL(L));
    // The residual is weighted by CGCCI before squaring, as in the solver's RSQ; the plain
    // residual gives another sum wherever CGCCI is not 1.
    const double r = CGCCI(L) * (a - CGFP(L));
    rsq += r * r;
  }
  EXPECT_NEAR(RSQ, rsq, 0.05 * rsq + 1e-12);
}

TEST(SolverAccuracy, CongradpdWithOneDomainFollowsCongradBitForBit) {
  Basin b(testing::anisotropic_basin());
  RSQTOL = cg_tolerance();
  MAXITER = 500;
  CONGRAD(3);
  const std::vector<float> p(P.data(), P.data() + LC);
  const int iter = ITER;
  const float rsq = RSQ;
  b.load_unscaled();
  NDM = 1;
  // One domain holding all LA - 1 water cells; the comparisons below are exact, with no rounding
  // allowance.
  LDW = LA - 1;
  CONGRADPD(3);
  EXPECT_EQ(ITER, iter);
  EXPECT_EQ(RSQ, rsq);
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), p[L - 1]);
}

TEST(SolverAccuracy, RelaxrbAndRelaxrbvGiveIdenticalResults) {
  for (float rp : {1.0f, 1.35f}) {
    Basin b(testing::anisotropic_basin());
    b.load_scaled();
    b.load_colour_system();
    RSQTOL = cg_tolerance();
    RP = rp;
    MAXITER = 20000;
    RELAXRB(2);
    const std::vector<float> p(P.data(), P.data() + LC);
    const int iter = ITER;
    const float rsq = RSQ;
    // Resets the system for the second solver; the colour system loaded above serves both.
    b.load_scaled();
    RELAXRBV(2);
    EXPECT_EQ(ITER, iter);
    EXPECT_EQ(RSQ, rsq);
    for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), p[L - 1]);
  }
}

TEST(SolverAccuracy, RedBlackSolversChooseTheCoefficientSetByTimeLevel) {
  Basin b(uniform_basin());
  b.load_scaled();
  b.load_colour_system();
  // Spoil the set each call must not read.
  for (int i = 1; i <= NRED; ++i) CSRED2(i) = CWRED2(i) = 0.45f;
  RSQTOL = cg_tolerance();
  RP = 1.0f;
  MAXITER = 20000;
  RELAXRB(3);
  EXPECT_LT(b.relative_error(), 1e-4);
  b.load_scaled();
  CONGRADRB(3);
  EXPECT_LT(b.relative_error(), 1e-4);
  b.load_scaled();
  // Restores the set spoiled above before the level 3 set is spoiled in its turn.
  b.load_colour_system();
  for (int i = 1; i <= NRED; ++i) CSRED3(i) = CWRED3(i) = 0.45f;
  CONGRADRB(2);
  EXPECT_LT(b.relative_error(), 1e-4);
  b.load_scaled();
  RELAXRBV(1);  // any level other than 3 reads the two-level set
  EXPECT_LT(b.relative_error(), 1e-4);
}

TEST(SolverAccuracy, CongradrbReportsTheResidualOfTheWholeColourSystem) {
  Basin b(testing::anisotropic_basin());
  b.load_scaled();
  b.load_colour_system();
  RSQTOL = cg_tolerance();
  MAXITER = 500;
  CONGRADRB(3);
  double rsq = 0.0;
  for (int L = 2; L <= LA; ++L) {
    // No CGCCI factor is needed here, because the scaled system has a unit diagonal.
    const double r = double(CGCC(L)) * P(L) + double(CGCS(L)) * P(LSCELL(L)) +
                     double(CGCW(L)) * P(L - 1) + double(CGCE(L)) * P(L + 1) +
                     double(CGCN(L)) * P(LNCELL(L)) - CGFP(L);
    rsq += r * r;
  }
  EXPECT_NEAR(RSQ, rsq, 0.1 * rsq + 1e-13);
}

}  // namespace
}  // namespace tamo
