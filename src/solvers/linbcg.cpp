// Preconditioned biconjugate gradient (LINBCG) on the assembled five-point
// system CC, CS, CW, CE, CN, with its matrix product BCGAMULT, its
// preconditioning step BCGPSOLV and its norm BCGNORM.
//
// The system is symmetric, so one product serves for the transposed product
// too. All vector operations run over slots 1..N, dummy cells included.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "solvers/kernels.hpp"
#include "solvers/solver_work.hpp"
#include "solvers/solvers.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

void BCGAMULT(const float* X, float* Y) {
  const float* cc = CC.data();
  const float* cs = CS.data();
  const float* cw = CW.data();
  const float* ce = CE.data();
  const float* cn = CN.data();
  const int* ls = LSCELL.data();
  const int* ln = LNCELL.data();
  for (int i = 1; i <= LA - 1; ++i)  // slot of cell L = i + 1
    Y[i] = cc[i] * X[i] + cs[i] * X[ls[i] - 1] + cw[i] * X[i - 1] + ce[i] * X[i + 1] +
           cn[i] * X[ln[i] - 1];
  Y[0] = 0.0f;
  if (LC >= 1) Y[LC - 1] = 0.0f;
}

void BCGPSOLV(const float* X, float* Y) {
  const float* cc = CC.data();
  for (int i = 1; i <= LA - 1; ++i) Y[i] = cc[i] * X[i];
  Y[0] = 0.0f;
  if (LC >= 1) Y[LC - 1] = 0.0f;
}

float BCGNORM(int N, const float* V, int ITOL) {
  if (ITOL <= 3) {
    if (N < 1) return 0.0f;
    float s = 0.0f;
    for (int i = 0; i < N; ++i) s = s + V[i] * V[i];
    return std::sqrt(s);
  }
  float m = std::fabs(V[0]);
  for (int i = 1; i < N; ++i) m = std::max(m, std::fabs(V[i]));
  return m;
}

void LINBCG(int N, const float* B, float* X, int ITOL, float TOL, int ITMAX, int& ITER,
            float& ERR, int IOPT) {
  constexpr float EPS = 1.0E-14f;
  solver_detail::SolverWork& w = solver_detail::work();
  const int n = std::max(N, LC);
  for (RArr1* v : {&w.BR, &w.BRT, &w.BZ, &w.BZT, &w.BP, &w.BPT}) v->ensure(n);
  float* r = w.BR.data();
  float* rt = w.BRT.data();
  float* z = w.BZ.data();
  float* zt = w.BZT.data();
  float* p = w.BP.data();
  float* pt = w.BPT.data();
  auto sdot = [&](const float* a, const float* b) { return solver_kernels::dot(0, N - 1, a, b); };

  ITER = 0;
  BCGAMULT(X, r);
  for (int i = 0; i < N; ++i) {
    r[i] = B[i] - r[i];
    rt[i] = r[i];
  }
  if (IOPT >= 50) BCGAMULT(r, rt);  // minimum-residual variant

  float bnrm = 0.0f, znrm = 1.0f;
  const bool legal = ITOL >= 1 && ITOL <= 4;
  if (ITOL == 1) {
    bnrm = BCGNORM(N, B, ITOL);
  } else if (ITOL == 2) {
    BCGPSOLV(B, z);
    bnrm = BCGNORM(N, z, ITOL);
  } else if (ITOL == 3 || ITOL == 4) {
    BCGPSOLV(B, z);
    bnrm = BCGNORM(N, z, ITOL);
    BCGPSOLV(r, z);
    znrm = BCGNORM(N, z, ITOL);
  } else {
    console_line("ILLEGAL ITOL IN LINBCG");
    console_wait_enter();
  }
  BCGPSOLV(r, z);

  // An exact guess is a solved system; a zero right side makes the error
  // estimate absolute instead of relative.
  bool zero_residual = true;
  for (int i = 0; i < N && zero_residual; ++i) zero_residual = r[i] == 0.0f;
  if (zero_residual) {
    ERR = 0.0f;
    return;
  }
  if (legal && bnrm == 0.0f) bnrm = 1.0f;

  float bkden = 0.0f;
  while (ITER <= ITMAX) {
    ++ITER;
    BCGPSOLV(rt, zt);
    const float bknum = sdot(z, rt);
    if (ITER == 1) {
      for (int i = 0; i < N; ++i) {
        p[i] = z[i];
        pt[i] = zt[i];
      }
    } else {
      const float bk = bknum / bkden;
      for (int i = 0; i < N; ++i) {
        p[i] = bk * p[i] + z[i];
        pt[i] = bk * pt[i] + zt[i];
      }
    }
    bkden = bknum;
    BCGAMULT(p, z);
    const float akden = sdot(z, pt);
    const float ak = bknum / akden;
    BCGAMULT(pt, zt);
    for (int i = 0; i < N; ++i) {
      X[i] = X[i] + ak * p[i];
      r[i] = r[i] - ak * z[i];
      rt[i] = rt[i] - ak * zt[i];
    }
    BCGPSOLV(r, z);

    bool test = legal;
    if (ITOL == 1 || ITOL == 2) {
      ERR = BCGNORM(N, r, ITOL) / bnrm;
    } else if (ITOL == 3 || ITOL == 4) {
      const float zm1nrm = znrm;
      znrm = BCGNORM(N, z, ITOL);
      if (std::fabs(zm1nrm - znrm) > EPS * znrm) {
        const float dxnrm = std::fabs(ak) * BCGNORM(N, p, ITOL);
        ERR = znrm / std::fabs(zm1nrm - znrm) * dxnrm;
        const float xnrm = BCGNORM(N, X, ITOL);
        if (ERR <= 0.5f * xnrm) {
          ERR = ERR / xnrm;
        } else {
          ERR = znrm / bnrm;
          test = false;
        }
      } else {
        ERR = znrm / bnrm;
        test = false;
      }
    } else {
      test = true;  // the estimate keeps its entry value
    }
    // A non-finite estimate can never converge: report it as not converged.
    if (legal && !std::isfinite(ERR)) {
      ITER = ITMAX + 1;
      return;
    }
    if (test && ERR <= TOL) return;
  }
}

}  // namespace tamo
