// Singular value decomposition A = U diag(W) V' of a small dense matrix,
// and the least-squares solution of A x = b with it, in single or double
// precision from one kernel.
//
// Householder reduction to bidiagonal form, accumulation of the right- and
// left-hand transformations, then implicitly shifted QR sweeps on the
// bidiagonal form (the shift from the bottom 2 x 2 minor). Matrices are
// stored by columns with a declared leading dimension; indices below are
// 1-based as in the model's tables. Negligibility is tested against ANORM,
// the largest |W(i)| + |superdiagonal(i)| of the reduction, in the working
// precision. This file is compiled without contraction of multiply-adds, so
// every rounding is the one the formulas state.
#include "analysis/svd.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamo {

namespace {

// sqrt(a^2 + b^2) without destructive overflow or underflow.
template <class R>
R pythag(R a, R b) {
  const R absa = std::fabs(a), absb = std::fabs(b);
  if (absa > absb) {
    const R r = absb / absa;
    return absa * std::sqrt(R(1) + r * r);
  }
  if (absb == R(0)) return R(0);
  const R r = absa / absb;
  return absb * std::sqrt(R(1) + r * r);
}

// |a| with the sign of b.
template <class R>
R sign_of(R a, R b) {
  return b >= R(0) ? std::fabs(a) : -std::fabs(a);
}

// Superdiagonal of the bidiagonal form and the back-substitution's work
// vector; kept per thread between calls so that a solve allocates only when
// a larger matrix than before comes and threads decomposing their own
// matrices never share them.
template <class R>
std::vector<R>& work(int n, int which) {
  thread_local std::vector<R> v[2];
  std::vector<R>& w = v[which];
  if (static_cast<int>(w.size()) < n + 1) w.resize(static_cast<std::size_t>(n) + 1);
  return w;
}

template <class R>
int decompose(R* Ap, int M, int N, int MP, int NP, R* Wp, R* Vp) {
  if (N <= 0) return 0;
  auto a = [Ap, MP](int i, int j) -> R& { return Ap[(i - 1) + static_cast<long>(j - 1) * MP]; };
  auto v = [Vp, NP](int i, int j) -> R& { return Vp[(i - 1) + static_cast<long>(j - 1) * NP]; };
  auto w = [Wp](int i) -> R& { return Wp[i - 1]; };
  std::vector<R>& rv1 = work<R>(N, 0);

  R g = R(0), scale = R(0), anorm = R(0);
  int l = 1;
  // 1. Householder reduction to bidiagonal form.
  for (int i = 1; i <= N; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = R(0);
    R s = R(0);
    scale = R(0);
    if (i <= M) {
      for (int k = i; k <= M; ++k) scale += std::fabs(a(k, i));
      if (scale != R(0)) {
        for (int k = i; k <= M; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        R f = a(i, i);
        g = -sign_of(std::sqrt(s), f);
        const R h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= N; ++j) {
          s = R(0);
          for (int k = i; k <= M; ++k) s += a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k <= M; ++k) a(k, j) += f * a(k, i);
        }
        for (int k = i; k <= M; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = R(0);
    s = R(0);
    scale = R(0);
    if (i <= M && i != N) {
      for (int k = l; k <= N; ++k) scale += std::fabs(a(i, k));
      if (scale != R(0)) {
        for (int k = l; k <= N; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const R f = a(i, l);
        g = -sign_of(std::sqrt(s), f);
        const R h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= N; ++k) rv1[k] = a(i, k) / h;
        for (int j = l; j <= M; ++j) {
          s = R(0);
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
      if (g != R(0)) {
        // Double division avoids a possible underflow.
        for (int j = l; j <= N; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= N; ++j) {
          R s = R(0);
          for (int k = l; k <= N; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k <= N; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= N; ++j) v(i, j) = v(j, i) = R(0);
    }
    v(i, i) = R(1);
    g = rv1[i];
    l = i;
  }
  // Left-hand transformations: A becomes U.
  for (int i = std::min(M, N); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    for (int j = l; j <= N; ++j) a(i, j) = R(0);
    if (g != R(0)) {
      g = R(1) / g;
      for (int j = l; j <= N; ++j) {
        R s = R(0);
        for (int k = l; k <= M; ++k) s += a(k, i) * a(k, j);
        const R f = (s / a(i, i)) * g;
        for (int k = i; k <= M; ++k) a(k, j) += f * a(k, i);
      }
      for (int j = i; j <= M; ++j) a(j, i) *= g;
    } else {
      for (int j = i; j <= M; ++j) a(j, i) = R(0);
    }
    a(i, i) += R(1);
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
        R c = R(0), s = R(1);
        for (int i = l; i <= k; ++i) {
          const R f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w(i);
          R h = pythag(f, g);
          w(i) = h;
          h = R(1) / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= M; ++j) {
            const R y = a(j, nm), z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      R z = w(k);
      if (l == k) {
        // Converged: make the singular value non-negative.
        if (z < R(0)) {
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
      R x = w(l);
      nm = k - 1;
      R y = w(nm);
      g = rv1[nm];
      R h = rv1[k];
      R f = ((y - z) * (y + z) + (g - h) * (g + h)) / (R(2) * h * y);
      g = pythag(f, R(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      // Next QR transformation, chasing the bulge down.
      R c = R(1), s = R(1);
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
        if (z != R(0)) {
          z = R(1) / z;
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
      rv1[l] = R(0);
      rv1[k] = f;
      w(k) = x;
    }
  }
  return unconverged;
}

template <class R>
void back_substitute(const R* Up, const R* Wp, const R* Vp, int M, int N, int MP, int NP, const R* B, R* X) {
  if (N <= 0) return;
  std::vector<R>& t = work<R>(N, 1);
  for (int j = 1; j <= N; ++j) {
    R s = R(0);
    if (Wp[j - 1] != R(0)) {
      for (int i = 1; i <= M; ++i) s += Up[(i - 1) + static_cast<long>(j - 1) * MP] * B[i - 1];
      s /= Wp[j - 1];
    }
    t[j] = s;
  }
  for (int j = 1; j <= N; ++j) {
    R s = R(0);
    for (int jj = 1; jj <= N; ++jj) s += Vp[(j - 1) + static_cast<long>(jj - 1) * NP] * t[jj];
    X[j - 1] = s;
  }
}

}  // namespace

int SVDDECOMP(float* A, int M, int N, int MP, int NP, float* W, float* V) {
  return decompose(A, M, N, MP, NP, W, V);
}
int SVDDECOMP(double* A, int M, int N, int MP, int NP, double* W, double* V) {
  return decompose(A, M, N, MP, NP, W, V);
}
void SVDBACKSUB(const float* U, const float* W, const float* V, int M, int N, int MP, int NP,
                const float* B, float* X) {
  back_substitute(U, W, V, M, N, MP, NP, B, X);
}
void SVDBACKSUB(const double* U, const double* W, const double* V, int M, int N, int MP, int NP,
                const double* B, double* X) {
  back_substitute(U, W, V, M, N, MP, NP, B, X);
}

}  // namespace tamo
