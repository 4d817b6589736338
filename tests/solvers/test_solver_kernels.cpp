// The sweeps that read fewer arrays: on a bitwise symmetric copy (west and
// south coefficients only) and on a unit diagonal, every sweep gives the
// bits of the five-coefficient sweep, and the solvers pick those sweeps by
// themselves only where they apply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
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

// A coast as the model assembles it: every cell whose north neighbour is
// the closed cell LC couples to it with -0 (and so does cell LA through its
// east face), while the closed cell's own couplings are +0. The solve gives
// the bits and iterations of the same system with one of those couplings
// +0 (which only the five-coefficient sweeps can take), and leaves the
// closed cell's couplings as they were.
TEST(SolverKernels, ACoastOfNegativeZeroCouplingsSolvesAsTheFiveCoefficientSystem) {
  Basin b(island_basin());
  auto solve = [&](bool one_positive) {
    b.load_scaled();
    int coast = 0;
    for (int L = 2; L <= LA; ++L)
      if (LNCELL(L) == LC) {
        CGCN(L) = -0.0f;
        ++coast;
      }
    EXPECT_GT(coast, 2);
    if (one_positive) CGCN(b.cell(2, b.ny())) = 0.0f;
    CGCE(LA) = -0.0f;
    CGCS(LC) = CGCW(LC) = 0.0f;
    RSQTOL = 1e-10f;
    MAXITER = 1000;
    CONGRAD(3);
    EXPECT_FALSE(std::signbit(CGCS(LC)));
    EXPECT_FALSE(std::signbit(CGCW(LC)));
    return std::vector<float>(P.data(), P.data() + LC);
  };
  const std::vector<float> coast = solve(false);
  const int iter = ITER;
  const std::vector<float> five = solve(true);
  EXPECT_EQ(ITER, iter);
  EXPECT_TRUE(same_bits(coast, five));
  EXPECT_LT(b.relative_error(), 1e-4);
}

// The sweeps against their definition, cell by cell through the neighbour
// tables: cell L of a run adds its term to lane (L - first) % LANES, the
// run's lanes summed from zero and then added to the sweep's. A basin whose
// rows hold 1 to 40 cells gives runs of every length about one and two
// vector blocks, where the remainder of a run is formed on vectors.
TEST(SolverKernels, RunsOfEveryLengthGiveTheCellByCellSums) {
  BasinLayout s;
  for (int j = 0; j < 40; ++j) s.map.push_back(std::string(j + 1, '.') + std::string(40 - j, '#'));
  Basin b(s);
  b.load_unscaled();
  const FivePoint a = copy_of_solver_fields();
  std::vector<StencilRun> runs(LA);
  const int nr = build_runs(2, LA, LNCELL.data(), LSCELL.data(), nullptr, runs.data());
  std::vector<float> x(LC);
  for (int L = 1; L <= LC; ++L) x[L - 1] = 0.01f * float(L % 37) - 0.2f;
  enum { Product, Residual, Final };
  for (int kind : {Product, Residual, Final}) {
    SCOPED_TRACE("sweep " + std::to_string(kind));
    std::vector<float> ref1(LC), ref2(LC), out1(LC), out2(LC);
    float ref_acc[LANES] = {}, acc[LANES] = {};
    for (int k = 0; k < nr; ++k) {
      float lane[LANES] = {};
      for (int L = runs[k].first; L <= runs[k].last; ++L) {
        const int i = L - 1;
        const float v = a.cc[i] * x[i] + a.cs[i] * x[LSCELL(L) - 1] + a.cw[i] * x[i - 1] +
                        a.ce[i] * x[i + 1] + a.cn[i] * x[LNCELL(L) - 1];
        float term;
        if (kind == Product) {
          ref1[i] = v;
          term = x[i] * v;
        } else if (kind == Residual) {
          ref1[i] = CGFP(L) - v;
          ref2[i] = CGCCI(L) * ref1[i];
          term = ref1[i] * ref2[i];
        } else {
          ref1[i] = CGCCI(L) * (v - CGFP(L));
          term = ref1[i] * ref1[i];
        }
        lane[(L - runs[k].first) % LANES] += term;
      }
      for (int j = 0; j < LANES; ++j) ref_acc[j] += lane[j];
    }
    if (kind == Product) sweep_product(runs.data(), nr, a, nullptr, x.data(), out1.data(), acc);
    if (kind == Residual)
      sweep_residual(runs.data(), nr, a, nullptr, x.data(), CGFP.data(), CGCCI.data(),
                     out1.data(), out2.data(), acc);
    if (kind == Final)
      sweep_final_residual(runs.data(), nr, a, nullptr, x.data(), CGFP.data(), CGCCI.data(),
                           out1.data(), acc);
    EXPECT_TRUE(same_bits(ref1, out1));
    EXPECT_TRUE(same_bits(ref2, out2));
    EXPECT_TRUE(same_bits(std::vector<float>(ref_acc, ref_acc + LANES),
                          std::vector<float>(acc, acc + LANES)));
  }
}

// The direction formed run by run just ahead of the product that reads it
// gives the bits of the direction over the whole range followed by the
// product, on a coast of fixed dummy neighbours and runs of every length,
// on a rectangle (whose run of rows reads north up to the closed cell
// beyond the top row), with and without a unit diagonal, and with the
// cells swept in several consecutive parts as the threads' domains are.
TEST(SolverKernels, TheDirectionFormedAheadOfTheProductGivesTheBitsOfTwoSweeps) {
  BasinLayout triangle, rectangle;
  for (int j = 0; j < 40; ++j)
    triangle.map.push_back(std::string(j + 1, '.') + std::string(40 - j, '#'));
  rectangle.map = testing::rectangle(23, 9);
  for (const BasinLayout& layout : {island_basin(), triangle, rectangle}) {
    Basin b(layout);
    for (const bool scaled : {false, true}) {
      SCOPED_TRACE(scaled ? "unit diagonal" : "five coefficients");
      if (scaled) b.load_scaled();
      else b.load_unscaled();
      const FivePoint a = copy_of_solver_fields();
      const float* cci = a.unit ? nullptr : CGCCI.data();
      std::vector<StencilRun> runs(LA);
      const int nr = build_runs(2, LA, LNCELL.data(), LSCELL.data(), nullptr, runs.data());
      std::vector<float> r(LC), d0(LC, 0.0f);
      for (int L = 2; L <= LA; ++L) {
        r[L - 1] = 0.03f * float(L % 11) - 0.1f;
        d0[L - 1] = 0.01f * float(L % 37) - 0.2f;
      }
      const float beta = 0.37f;
      std::vector<float> ref_d = d0, ref_ad(LC);
      float ref_acc[LANES] = {};
      cg_direction(2, LA, beta, cci, r.data(), ref_d.data());
      sweep_product(runs.data(), nr, a, nullptr, ref_d.data(), ref_ad.data(), ref_acc);
      for (const int parts : {1, 3}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        std::vector<float> d = d0, ad(LC);
        float acc[LANES] = {};
        int formed = 1;
        for (int q = 0; q < parts; ++q) {
          const int k0 = q * nr / parts, k1 = (q + 1) * nr / parts;
          sweep_direction_product(formed, LA, beta, cci, r.data(), runs.data() + k0, k1 - k0, a,
                                  d.data(), ad.data(), acc);
        }
        if (formed < LA) cg_direction(formed + 1, LA, beta, cci, r.data(), d.data());
        EXPECT_TRUE(same_bits(ref_d, d));
        EXPECT_TRUE(same_bits(ref_ad, ad));
        EXPECT_TRUE(same_bits(std::vector<float>(ref_acc, ref_acc + LANES),
                              std::vector<float>(acc, acc + LANES)));
      }
      // The same with the surface of no cell, of every cell and of a middle
      // range (a thread's cells) advanced along the old direction on the way:
      // the direction and product as before, the surface as the update of
      // cg_update leaves it.
      const float alpha = 0.61f;
      for (const auto [lo, hi] : {std::pair{2, 1}, std::pair{2, LA}, std::pair{LA / 3, 2 * LA / 3}}) {
        SCOPED_TRACE("surface of cells " + std::to_string(lo) + ".." + std::to_string(hi));
        std::vector<float> p0(LC), p, ref_p, d = d0, ad(LC);
        for (int L = 2; L <= LA; ++L) p0[L - 1] = 0.002f * float(L % 53) - 0.05f;
        p = ref_p = p0;
        std::vector<float> r_copy = r, zero(LC, 0.0f);
        float rz[LANES] = {}, rr[LANES] = {};
        cg_update(lo, hi, alpha, ref_p.data(), r_copy.data(), d0.data(), zero.data(), cci, rz, rr);
        const SurfaceAdvance adv{p.data(), alpha, lo, hi};
        float acc[LANES] = {};
        int formed = 1;
        sweep_direction_product(formed, LA, beta, cci, r.data(), adv, runs.data(), nr, a, d.data(),
                                ad.data(), acc);
        if (formed < LA) cg_advance_direction(formed + 1, LA, adv, beta, cci, r.data(), d.data());
        EXPECT_TRUE(same_bits(ref_d, d));
        EXPECT_TRUE(same_bits(ref_ad, ad));
        EXPECT_TRUE(same_bits(ref_p, p));
      }
    }
  }
}

// The update of the residual alone gives the residual and both sums of the
// full update, with and without a unit diagonal.
TEST(SolverKernels, TheResidualUpdateGivesTheBitsOfTheFullUpdate) {
  const int n = 203;
  std::vector<float> p(n + 2), r(n + 2), d(n + 2), ad(n + 2), cci(n + 2);
  for (int L = 1; L <= n + 2; ++L) {
    p[L - 1] = 0.01f * float(L % 17);
    r[L - 1] = 0.03f * float(L % 11) - 0.1f;
    d[L - 1] = 0.02f * float(L % 7) - 0.05f;
    ad[L - 1] = 0.05f * float(L % 13) - 0.3f;
    cci[L - 1] = 1.0f / (1.5f + 0.1f * float(L % 5));
  }
  for (const float* c : {static_cast<const float*>(cci.data()), static_cast<const float*>(nullptr)}) {
    std::vector<float> pf = p, rf = r, rr_only = r;
    float rz1[LANES] = {}, rr1[LANES] = {}, rz2[LANES] = {}, rr2[LANES] = {};
    cg_update(2, n + 1, 0.7f, pf.data(), rf.data(), d.data(), ad.data(), c, rz1, rr1);
    cg_residual_update(2, n + 1, 0.7f, rr_only.data(), ad.data(), c, rz2, rr2);
    EXPECT_TRUE(same_bits(rf, rr_only));
    EXPECT_TRUE(same_bits(std::vector<float>(rz1, rz1 + LANES), std::vector<float>(rz2, rz2 + LANES)));
    EXPECT_TRUE(same_bits(std::vector<float>(rr1, rr1 + LANES), std::vector<float>(rr2, rr2 + LANES)));
  }
}

}  // namespace
}  // namespace tamo
