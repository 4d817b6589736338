// The dense LU factorisation and solution of the dispersion analysis: small
// cases whose pivots are known, solutions of random systems, and the rows
// and pivots that leave nothing to pivot on.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/lu.hpp"

namespace tamo {
namespace {

constexpr int LD = 22;  // declared size larger than the matrix, as a caller may pass it

// A x for the matrix given by rows.
std::vector<float> times(const std::vector<std::vector<float>>& a, const std::vector<float>& x) {
  std::vector<float> b(a.size(), 0.0f);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < x.size(); ++j) b[i] += a[i][j] * x[j];
  return b;
}

struct Case {
  const char* what;
  std::vector<std::vector<float>> a;  // by rows
  std::vector<float> b;
  std::vector<int> indx;              // expected pivot rows (empty: not checked)
  float d;                            // expected parity (0: not checked)
};

TEST(Lu, FactorsWithScaledPivotsAndSolves) {
  const std::vector<Case> cases = {
      {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, -1, 5}, {1, 2, 3}, 1.0f},
      // Both rows have scale 1/2 and merit 1 in the first column: the later
      // row is the pivot.
      {"tie in scaled pivots", {{2, 1}, {2, 2}}, {3, 4}, {2, 2}, -1.0f},
      // Row 1 has the larger entry, row 2 the larger scaled one.
      {"scaled, not absolute, pivot", {{10, 1000}, {1, 1}}, {1010, 2}, {2, 2}, -1.0f},
      // The permuted right side starts with zeros, which the forward
      // substitution skips.
      {"leading zeros of the right side", {{0, 0, 3}, {0, 2, 1}, {4, 1, 1}}, {6, 0, 0}, {3, 2, 3}, -1.0f},
      {"leading zeros, no interchange", {{4, 1, 0}, {1, 4, 1}, {0, 1, 4}}, {0, 0, 1}, {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.a.size());
    std::vector<float> a(LD * LD, -7.0f), b = c.b;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i + j * LD] = c.a[i][j];
    const std::vector<float> a0 = a;
    std::vector<int> indx(n, 0);
    float d = 0.0f;
    ASSERT_EQ(LUDECOMP(a.data(), n, LD, indx.data(), &d), 0);
    if (!c.indx.empty()) EXPECT_EQ(indx, c.indx);
    if (c.d != 0.0f) EXPECT_EQ(d, c.d);
    for (std::size_t p = 0; p < a.size(); ++p)
      if (static_cast<int>(p % LD) >= n || static_cast<int>(p / LD) >= n) ASSERT_EQ(a[p], -7.0f) << "outside the block";
    const std::vector<float> a_factored = a;
    LUBACKSUB(a.data(), n, LD, indx.data(), b.data());
    EXPECT_EQ(a, a_factored);
    const std::vector<float> back = times(c.a, b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], c.b[i], 1e-5f) << i;
    if (std::string(c.what) == "identity") {
      EXPECT_EQ(a, a0);
      EXPECT_EQ(b, c.b);
    }
  }
}

// Random systems, one of them larger than the hundred rows a fixed scale
// vector would hold.
TEST(Lu, SolvesRandomSystems) {
  std::mt19937 gen(62);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const auto& [n, dominance] : {std::pair{6, 0.0f}, std::pair{120, 4.0f}}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<float>> rows(n, std::vector<float>(n));
    std::vector<float> a(static_cast<std::size_t>(n) * n), x(n), b(n);
    for (int i = 0; i < n; ++i) {
      x[i] = u(gen);
      for (int j = 0; j < n; ++j) rows[i][j] = u(gen) + (i == j ? dominance * std::sqrt(float(n)) : 0.0f);
    }
    b = times(rows, x);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i + j * n] = rows[i][j];
    std::vector<int> indx(n);
    float d = 0.0f;
    ASSERT_EQ(LUDECOMP(a.data(), n, n, indx.data(), &d), 0);
    LUBACKSUB(a.data(), n, n, indx.data(), b.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-4f) << i;
  }
}

TEST(Lu, ZeroRowIsReportedAndZeroPivotBecomesTheFloor) {
  // A row of zeros: its number comes back, nothing is written and the
  // matrix is left as it came.
  for (int zero_row : {1, 3}) {
    std::vector<float> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int j = 0; j < 3; ++j) a[(zero_row - 1) + 3 * j] = 0.0f;
    const std::vector<float> a0 = a;
    std::vector<int> indx = {-1, -1, -1};
    float d = 5.0f;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LUDECOMP(a.data(), 3, 3, indx.data(), &d), zero_row);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(a, a0);
    EXPECT_EQ(d, 5.0f);
  }
  // A zero column has nothing to pivot on: the pivot becomes 1E-20.
  std::vector<float> a = {0, 0, 1, 2};  // by columns: [[0 1] [0 2]]
  std::vector<int> indx(2);
  float d = 0.0f;
  EXPECT_EQ(LUDECOMP(a.data(), 2, 2, indx.data(), &d), 0);
  EXPECT_EQ(indx[0], 2);  // a tie at zero merit goes to the later row
  EXPECT_EQ(a[0], 1.0e-20f);
  EXPECT_TRUE(std::isfinite(a[3]));
}

}  // namespace
}  // namespace tamo
