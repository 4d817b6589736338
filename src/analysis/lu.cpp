// Crout LU factorisation with row-scaled partial pivoting, and the forward
// and back substitution with its factors. Indices below are 1-based as in
// the model's tables; matrices are stored by columns. This file is compiled
// without contraction of multiply-adds, so every rounding is the one the
// formulas state.
#include "analysis/lu.hpp"

#include <cmath>
#include <vector>

namespace tamo {

namespace {

constexpr float kTiny = 1.0e-20f;  // floor that replaces a zero pivot

// Row scales, kept per thread between calls so that a factorisation
// allocates only when a larger matrix than before comes.
std::vector<float>& row_scales(int n) {
  thread_local std::vector<float> vv;
  if (static_cast<int>(vv.size()) < n + 1) vv.resize(static_cast<std::size_t>(n) + 1);
  return vv;
}

}  // namespace

int LUDECOMP(float* Ap, int N, int NP, int* INDX, float* D) {
  auto a = [Ap, NP](int i, int j) -> float& { return Ap[(i - 1) + static_cast<long>(j - 1) * NP]; };
  std::vector<float>& vv = row_scales(N);
  // Implicit scaling: each row's figure of merit is relative to its largest
  // entry. A row of zeros has no scale; it is reported before A is touched.
  for (int i = 1; i <= N; ++i) {
    float aamax = 0.0f;
    for (int j = 1; j <= N; ++j)
      if (std::fabs(a(i, j)) > aamax) aamax = std::fabs(a(i, j));
    if (aamax == 0.0f) return i;
    vv[i] = 1.0f / aamax;
  }
  *D = 1.0f;
  for (int j = 1; j <= N; ++j) {
    for (int i = 1; i < j; ++i) {
      float sum = a(i, j);
      for (int k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    // The rest of the column, and the row with the largest scaled pivot; a
    // later row wins a tie.
    float big = 0.0f;
    int imax = j;
    for (int i = j; i <= N; ++i) {
      float sum = a(i, j);
      for (int k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      const float merit = vv[i] * std::fabs(sum);
      if (merit >= big) {
        big = merit;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 1; k <= N; ++k) {
        const float t = a(imax, k);
        a(imax, k) = a(j, k);
        a(j, k) = t;
      }
      *D = -*D;
      vv[imax] = vv[j];
    }
    INDX[j - 1] = imax;
    if (a(j, j) == 0.0f) a(j, j) = kTiny;
    if (j < N)
      for (int i = j + 1; i <= N; ++i) a(i, j) = a(i, j) / a(j, j);
  }
  if (N >= 1 && a(N, N) == 0.0f) a(N, N) = kTiny;
  return 0;
}

void LUBACKSUB(const float* Ap, int N, int NP, const int* INDX, float* Bp) {
  auto a = [Ap, NP](int i, int j) { return Ap[(i - 1) + static_cast<long>(j - 1) * NP]; };
  auto b = [Bp](int i) -> float& { return Bp[i - 1]; };
  // Forward substitution, undoing the interchanges as it goes; ii is the
  // first non-zero entry of the permuted right side.
  int ii = 0;
  for (int i = 1; i <= N; ++i) {
    const int ll = INDX[i - 1];
    float sum = b(ll);
    b(ll) = b(i);
    if (ii != 0) {
      for (int j = ii; j < i; ++j) sum -= a(i, j) * b(j);
    } else if (sum != 0.0f) {
      ii = i;
    }
    b(i) = sum;
  }
  for (int i = N; i >= 1; --i) {
    float sum = b(i);
    for (int j = i + 1; j <= N; ++j) sum -= a(i, j) * b(j);
    b(i) = sum / a(i, i);
  }
}

}  // namespace tamo
