// Singular value decomposition A = U diag(W) V' of a small dense matrix in
// single precision, and the least-squares solution of A x = b with it.
//
// Householder reduction to bidiagonal form, accumulation of the right- and
// left-hand transformations, then implicitly shifted QR sweeps on the
// bidiagonal form (the shift from the bottom 2 x 2 minor). Matrices are
// stored by columns with a declared leading dimension; indices below are
// 1-based as in the model's tables. Negligibility is tested against ANORM,
// the largest |W(i)| + |superdiagonal(i)| of the reduction, in single
// precision. This file is compiled without contraction of multiply-adds, so
// every rounding is the one the formulas state.
#include "analysis/svd.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamo {

namespace {

// sqrt(a^2 + b^2) without destructive overflow or underflow.
float pythag(float a, float b) {
  const float absa = std::fabs(a), absb = std::fabs(b);
  if (absa > absb) {
    const float r = absb / absa;
    return absa * std::sqrt(1.0f + r * r);
  }
  if (absb == 0.0f) return 0.0f;
  const float r = absa / absb;
  return absb * std::sqrt(1.0f + r * r);
}

// |a| with the sign of b.
float sign_of(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }

// Superdiagonal of the bidiagonal form; kept per thread between calls so
// that a decomposition allocates only when a larger matrix than before comes
// and threads decomposing their own matrices never share it.
std::vector<float>& superdiagonal(int n) {
  thread_local std::vector<float> rv1;
  if (static_cast<int>(rv1.size()) < n + 1) rv1.resize(static_cast<std::size_t>(n) + 1);
  return rv1;
}

std::vector<float>& backsub_work(int n) {
  thread_local std::vector<float> t;
  if (static_cast<int>(t.size()) < n + 1) t.resize(static_cast<std::size_t>(n) + 1);
  return t;
}

}  // namespace

int SVDDECOMP(float* Ap, int M, int N, int MP, int NP, float* Wp, float* Vp) {
  if (N <= 0) return 0;
  auto a = [Ap, MP](int i, int j) -> float& { return Ap[(i - 1) + static_cast<long>(j - 1) * MP]; };
  auto v = [Vp, NP](int i, int j) -> float& { return Vp[(i - 1) + static_cast<long>(j - 1) * NP]; };
  auto w = [Wp](int i) -> float& { return Wp[i - 1]; };
  std::vector<float>& rv1 = superdiagonal(N);

  float g = 0.0f, scale = 0.0f, anorm = 0.0f;
  int l = 1;
  // 1. Householder reduction to bidiagonal form.
  for (int i = 1; i <= N; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = 0.0f;
    float s = 0.0f;
    scale = 0.0f;
    if (i <= M) {
      for (int k = i; k <= M; ++k) scale += std::fabs(a(k, i));
      if (scale != 0.0f) {
        for (int k = i; k <= M; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        float f = a(i, i);
        g = -sign_of(std::sqrt(s), f);
        const float h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= N; ++j) {
          s = 0.0f;
          for (int k = i; k <= M; ++k) s += a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k <= M; ++k) a(k, j) += f * a(k, i);
        }
        for (int k = i; k <= M; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0.0f;
    s = 0.0f;
    scale = 0.0f;
    if (i <= M && i != N) {
      for (int k = l; k <= N; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0f) {
        for (int k = l; k <= N; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const float f = a(i, l);
        g = -sign_of(std::sqrt(s), f);
        const float h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= N; ++k) rv1[k] = a(i, k) / h;
        for (int j = l; j <= M; ++j) {
          s = 0.0f;
          for (int k = l; k <= N; ++k) s += a(j, k) * a(i, k);
          for (int k = l; k <= N; ++k) a(j, k) += s * rv1[k];
        }
        for (int k = l; k <= N; ++k) a(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(rv1[i]));
  }

  // 2. Right-hand transformations into V.
  for (int i = N; i >= 1; --i) {
    if (i < N) {
      if (g != 0.0f) {
        // Double division avoids a possible underflow.
        for (int j = l; j <= N; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= N; ++j) {
          float s = 0.0f;
          for (int k = l; k <= N; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k <= N; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= N; ++j) v(i, j) = v(j, i) = 0.0f;
    }
    v(i, i) = 1.0f;
    g = rv1[i];
    l = i;
  }
  // Left-hand transformations: A becomes U.
  for (int i = std::min(M, N); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    for (int j = l; j <= N; ++j) a(i, j) = 0.0f;
    if (g != 0.0f) {
      g = 1.0f / g;
      for (int j = l; j <= N; ++j) {
        float s = 0.0f;
        for (int k = l; k <= M; ++k) s += a(k, i) * a(k, j);
        const float f = (s / a(i, i)) * g;
        for (int k = i; k <= M; ++k) a(k, j) += f * a(k, i);
      }
      for (int j = i; j <= M; ++j) a(j, i) *= g;
    } else {
      for (int j = i; j <= M; ++j) a(j, i) = 0.0f;
    }
    a(i, i) += 1.0f;
  }

  // 3. Diagonalisation of the bidiagonal form, from the last value up.
  int unconverged = 0;
  for (int k = N; k >= 1; --k) {
    for (int its = 1;; ++its) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1[1] is always zero, so the loop ends at l = 1 at the latest.
        if (std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w(nm)) + anorm == anorm) break;
      }
      if (cancel) {
        // W(l-1) is negligible: cancel superdiagonal element l.
        float c = 0.0f, s = 1.0f;
        for (int i = l; i <= k; ++i) {
          const float f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w(i);
          float h = pythag(f, g);
          w(i) = h;
          h = 1.0f / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= M; ++j) {
            const float y = a(j, nm), z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      float z = w(k);
      if (l == k) {
        // Converged: make the singular value non-negative.
        if (z < 0.0f) {
          w(k) = -z;
          for (int j = 1; j <= N; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its > 30) {
        // Left as it stands; the caller goes on with the partial result.
        ++unconverged;
        break;
      }
      // Shift from the bottom 2 x 2 minor.
      float x = w(l);
      nm = k - 1;
      float y = w(nm);
      g = rv1[nm];
      float h = rv1[k];
      float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
      g = pythag(f, 1.0f);
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      // Next QR transformation, chasing the bulge down.
      float c = 1.0f, s = 1.0f;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w(i);
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 1; jj <= N; ++jj) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = pythag(f, h);
        w(j) = z;
        if (z != 0.0f) {
          z = 1.0f / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= M; ++jj) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0.0f;
      rv1[k] = f;
      w(k) = x;
    }
  }
  return unconverged;
}

void SVDBACKSUB(const float* Up, const float* Wp, const float* Vp, int M, int N, int MP, int NP,
                const float* B, float* X) {
  if (N <= 0) return;
  std::vector<float>& t = backsub_work(N);
  for (int j = 1; j <= N; ++j) {
    float s = 0.0f;
    if (Wp[j - 1] != 0.0f) {
      for (int i = 1; i <= M; ++i) s += Up[(i - 1) + static_cast<long>(j - 1) * MP] * B[i - 1];
      s /= Wp[j - 1];
    }
    t[j] = s;
  }
  for (int j = 1; j <= N; ++j) {
    float s = 0.0f;
    for (int jj = 1; jj <= N; ++jj) s += Vp[(j - 1) + static_cast<long>(jj - 1) * NP] * t[jj];
    X[j - 1] = s;
  }
}

}  // namespace tamo
