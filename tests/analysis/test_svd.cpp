// The singular value decomposition of the analyses: small cases whose
// decomposition is known, and a random matrix rebuilt from its factors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/svd.hpp"

namespace tamo {
namespace {

constexpr int LD = 22;  // declared size, as the analyses pass it

struct Case {
  const char* what;
  int n;
  std::vector<float> diag;  // a diagonal matrix (empty: the identity)
  std::vector<float> w;     // singular values in the order returned
  std::vector<float> b;
  std::vector<float> x;     // solution of A x = b (zero singular values dropped)
};

TEST(Svd, KnownDecompositionsAndSolutions) {
  const std::vector<Case> cases = {
      {"identity", 3, {1, 1, 1}, {1, 1, 1}, {2, -1, 5}, {2, -1, 5}},
      {"one zero on the diagonal", 3, {2, 0, 4}, {2, 0, 4}, {2, 7, 2}, {1, 0, 0.5f}},
      {"one by one, negative", 1, {-3}, {3}, {6}, {-2}},
      {"diag(1, 3) keeps its order", 2, {1, 3}, {1, 3}, {1, 3}, {1, 1}},
      {"zero matrix", 2, {0, 0}, {0, 0}, {1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> a(LD * LD, 0.0f), v(LD * LD, 0.0f), w(LD, 0.0f), x(LD, 0.0f);
    for (int i = 0; i < c.n; ++i) a[i + i * LD] = c.diag[i];
    EXPECT_EQ(SVDDECOMP(a.data(), c.n, c.n, LD, LD, w.data(), v.data()), 0);
    for (int j = 0; j < c.n; ++j) EXPECT_FLOAT_EQ(w[j], c.w[j]) << j;
    SVDBACKSUB(a.data(), w.data(), v.data(), c.n, c.n, LD, LD, c.b.data(), x.data());
    for (int j = 0; j < c.n; ++j) EXPECT_NEAR(x[j], c.x[j], 1e-6f) << j;
  }
  // The 1 x 1 factors themselves: U = -1, V = 1.
  float a = -3.0f, v = 0.0f, w = 0.0f;
  SVDDECOMP(&a, 1, 1, 1, 1, &w, &v);
  EXPECT_EQ(a, -1.0f);
  EXPECT_EQ(v, 1.0f);
  // Nothing to decompose.
  EXPECT_EQ(SVDDECOMP(&a, 0, 0, 1, 1, &w, &v), 0);
}

// A random 21 x 21 matrix (the largest harmonic fit of mean mode) is
// rebuilt from its factors, and the factors are orthogonal, to the rounding
// level of each precision: single precision for the analyses' own sums,
// double for the harmonic fit.
template <class R>
void rebuild_random_matrix(double tolerance) {
  const int n = 21;
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<R> a0(LD * LD, R(0));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a0[i + j * LD] = u(gen);
  std::vector<R> a = a0, v(LD * LD), w(LD);
  ASSERT_EQ(SVDDECOMP(a.data(), n, n, LD, LD, w.data(), v.data()), 0);
  double err = 0.0, ortho = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0, uu = 0.0, vv = 0.0;
      for (int k = 0; k < n; ++k) {
        s += double(a[i + k * LD]) * w[k] * v[j + k * LD];
        uu += double(a[k + i * LD]) * a[k + j * LD];
        vv += double(v[k + i * LD]) * v[k + j * LD];
      }
      err = std::max(err, std::fabs(s - a0[i + j * LD]));
      ortho = std::max({ortho, std::fabs(uu - (i == j)), std::fabs(vv - (i == j))});
    }
  EXPECT_LT(err, tolerance);
  EXPECT_LT(ortho, tolerance);
  for (int j = 0; j < n; ++j) EXPECT_GE(w[j], R(0));
}

TEST(Svd, RandomMatrixIsRebuiltFromItsFactors) {
  rebuild_random_matrix<float>(1e-5);
  rebuild_random_matrix<double>(1e-13);
}

}  // namespace
}  // namespace tamo
