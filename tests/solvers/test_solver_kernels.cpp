// The sweeps that read fewer arrays: on a bitwise symmetric copy (west and
// south coefficients only) and on a unit diagonal, every sweep gives the
// bits of the five-coefficient sweep, and the solvers pick those sweeps by
// themselves only where they apply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "solvers/basin_fixture.hpp"
#include "solvers/kernels.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"

namespace tamo {
namespace {

using namespace solver_kernels;
using testing::Basin;
using testing::BasinLayout;

// An irregular basin with an island and an open west side.
BasinLayout island_basin() {
  BasinLayout s;
  for (int j = 0; j < 19; ++j) {
    std::string row;
    for (int i = 0; i < 23; ++i) {
      const bool island = i >= 8 && i <= 12 && j >= 6 && j <= 10;
      const bool coast = i > 20 - (j % 4);
      row += island || coast ? '#' : '.';
    }
    s.map.push_back(row);
  }
  s.kx = 1.1f;
  s.ky = 0.7f;
  s.storage = 0.3f;
  s.open_west = true;
  return s;
}

FivePoint copy_of_solver_fields() {
  return classify_system(CGCC.data(), CGCS.data(), CGCW.data(), CGCE.data(), CGCN.data(),
                         CGCCI.data(), LNCELL.data(), LA);
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The three sweeps of one form over cells 2..LA: product, residual with
// direction, final residual, with their partial sums.
std::vector<float> sweeps(const FivePoint& a) {
  std::vector<StencilRun> runs(LA);
  const int nr = build_runs(2, LA, LNCELL.data(), LSCELL.data(), nullptr, runs.data());
  std::vector<float> x(LC), out1(LC), out2(LC), all;
  for (int L = 1; L <= LC; ++L) x[L - 1] = 0.01f * float(L % 37) - 0.2f;
  float acc[LANES];
  auto keep = [&] {
    all.insert(all.end(), out1.begin(), out1.end());
    all.insert(all.end(), out2.begin(), out2.end());
    all.insert(all.end(), acc, acc + LANES);
  };
  lanes_zero(acc);
  sweep_product(runs.data(), nr, a, nullptr, x.data(), out1.data(), acc);
  keep();
  lanes_zero(acc);
  sweep_residual(runs.data(), nr, a, nullptr, x.data(), CGFP.data(), CGCCI.data(), out1.data(),
                 out2.data(), acc);
  keep();
  lanes_zero(acc);
  sweep_final_residual(runs.data(), nr, a, nullptr, x.data(), CGFP.data(), CGCCI.data(),
                       out1.data(), acc);
  keep();
  return all;
}

TEST(SolverKernels, ShortFormsGiveTheBitsOfTheFiveCoefficientSweeps) {
  Basin b(island_basin());
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unscaled");
    if (scaled) b.load_scaled();
    else b.load_unscaled();
    const FivePoint found = copy_of_solver_fields();
    EXPECT_TRUE(found.symmetric);
    EXPECT_EQ(found.unit, scaled);
    FivePoint five = found;
    five.symmetric = five.unit = false;
    const std::vector<float> ref = sweeps(five);
    EXPECT_TRUE(same_bits(ref, sweeps(found)));
    FivePoint sym_only = found;
    sym_only.unit = false;
    EXPECT_TRUE(same_bits(ref, sweeps(sym_only)));
  }
}

TEST(SolverKernels, CopiesThatAreNotBitwiseSymmetricOrUnitKeepTheFiveCoefficients) {
  Basin b(island_basin());
  b.load_scaled();
  const int L = b.cell(5, 5);
  // One face with its two values a last bit apart.
  CGCE(L) = std::nextafter(CGCE(L), 0.0f);
  EXPECT_FALSE(copy_of_solver_fields().symmetric);
  b.load_scaled();
  // A zero of the other sign on a closed north face.
  const int top = b.cell(2, b.ny());
  ASSERT_EQ(LNCELL(top), LC);
  CGCN(top) = -0.0f;
  EXPECT_FALSE(copy_of_solver_fields().symmetric);
  b.load_scaled();
  CGCCI(L) = 0.999999f;
  const FivePoint f = copy_of_solver_fields();
  EXPECT_TRUE(f.symmetric);
  EXPECT_FALSE(f.unit);
}

// The whole solve: the scaled basin (symmetric, unit diagonal) and the same
// system with one coefficient moved by a bit-neutral sign of zero (five
// coefficients) give the same surface and iteration count.
TEST(SolverKernels, SolveOnTheShortFormsMatchesTheFiveCoefficientSolve) {
  Basin b(island_basin());
  auto solve = [&](bool perturb) {
    b.load_scaled();
    if (perturb) CGCN(b.cell(2, b.ny())) = -0.0f;
    RSQTOL = 1e-10f;
    MAXITER = 1000;
    CONGRAD(3);
    return std::vector<float>(P.data(), P.data() + LC);
  };
  const std::vector<float> fast = solve(false);
  const int iter = ITER;
  const std::vector<float> five = solve(true);
  EXPECT_EQ(ITER, iter);
  ASSERT_EQ(fast.size(), five.size());
  for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], five[i]) << "cell " << i + 1;
  EXPECT_LT(b.relative_error(), 1e-4);
}

}  // namespace
}  // namespace tamo
