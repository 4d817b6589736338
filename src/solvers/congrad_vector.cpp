// The conjugate gradient written as whole-vector operations (CONGRADC0) and
// its element-wise kernels CGAXPY and CGAXPY2.
//
// CONGRADC0 gathers the neighbour values into shifted copies and forms every
// product with the kernel over all slots 1..LC, dummy cells included; slot 1
// and slot LC of the system, of P and of its work vectors are set to zero on
// entry so that the dummy entries stay zero. Reads and writes as CONGRAD.
#include <algorithm>
#include <cmath>

#include "solvers/kernels.hpp"
#include "solvers/solver_work.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/section_timers.hpp"

namespace tamo {

using namespace solver_kernels;

void CGAXPY(int /*NMAX*/, int N, float* Y, const float* A, const float* B, const float* C) {
  for (int i = 0; i < N; ++i) Y[i] = A[i] + B[i] * C[i];
}

void CGAXPY2(int N, float* Y, const float* A, const float* B, const float* C) {
  for (int i = 0; i < N; ++i) Y[i] = A[i] + B[i] * C[i];
}

void CONGRADC0() {
  if (LA < 2) return;
  SectionTimer timer;
  solver_detail::ensure_cg_tables(1);
  solver_detail::SolverWork& w = solver_detail::work();
  const int lc = LC;
  RArr1* vecs[] = {&w.PS, &w.PW, &w.PE, &w.PN, &w.DS, &w.DW, &w.DE, &w.DN,
                   &w.ZERO, &w.SCR1, &w.SCR2, &w.STEP, &w.Z};
  for (RArr1* v : vecs) v->ensure(lc);

  RArr1* zeroed[] = {&P,      &CGCC,   &CGCS,   &CGCW,   &CGCE,  &CGCN,  &CGFP,  &CGCCI,
                     &CGRES,  &CGDIR,  &CGADIR, &w.PS,   &w.PW,  &w.PE,  &w.PN,  &w.DS,
                     &w.DW,   &w.DE,   &w.DN,   &w.ZERO, &w.SCR1, &w.SCR2, &w.STEP, &w.Z};
  for (RArr1* v : zeroed) {
    (*v)(1) = 0.0f;
    (*v)(lc) = 0.0f;
  }

  for (int L = 2; L <= LA; ++L) {
    const int ls = LSCELL(L), ln = LNCELL(L);
    w.PS(L) = P(ls);
    w.PW(L) = P(L - 1);
    w.PE(L) = P(L + 1);
    w.PN(L) = P(ln);
    w.ZERO(L) = 0.0f;
    w.SCR1(L) = 0.0f;
    w.SCR2(L) = 0.0f;
    CGRES(L) = -CGFP(L);
  }

  // A*P - CGFP by five kernel calls, alternating between CGRES and scratch.
  float* res = CGRES.data();
  float* s1 = w.SCR1.data();
  CGAXPY(lc, lc, s1, res, CGCC.data(), P.data());
  CGAXPY(lc, lc, res, s1, CGCS.data(), w.PS.data());
  CGAXPY(lc, lc, s1, res, CGCW.data(), w.PW.data());
  CGAXPY(lc, lc, res, s1, CGCE.data(), w.PE.data());
  CGAXPY(lc, lc, s1, res, CGCN.data(), w.PN.data());
  for (int L = 2; L <= LA; ++L) CGRES(L) = -w.SCR1(L);

  float* zero = w.ZERO.data();
  float* z = w.Z.data();
  float* dir = CGDIR.data();
  float* adir = CGADIR.data();
  float* step = w.STEP.data();
  CGAXPY(lc, lc, dir, zero, res, CGCCI.data());
  CGAXPY(lc, lc, z, zero, res, CGCCI.data());
  float rho = dot(1, LA - 1, res, z);

  ITER = 0;
  if (rho != 0.0f) {
    ITER = 1;
    for (;;) {
      for (int L = 2; L <= LA; ++L) {
        w.DS(L) = CGDIR(LSCELL(L));
        w.DW(L) = CGDIR(L - 1);
        w.DE(L) = CGDIR(L + 1);
        w.DN(L) = CGDIR(LNCELL(L));
      }
      float* s2 = w.SCR2.data();
      CGAXPY(lc, lc, s1, zero, CGCC.data(), dir);
      CGAXPY(lc, lc, s2, s1, CGCS.data(), w.DS.data());
      CGAXPY(lc, lc, s1, s2, CGCW.data(), w.DW.data());
      CGAXPY(lc, lc, s2, s1, CGCE.data(), w.DE.data());
      CGAXPY(lc, lc, adir, s2, CGCN.data(), w.DN.data());
      const float sigma = dot(1, LA - 1, dir, adir);
      const float alpha = rho / sigma;
      std::fill(step, step + lc, alpha);
      CGAXPY(lc, lc, P.data(), P.data(), step, dir);
      std::fill(step, step + lc, -alpha);
      CGAXPY(lc, lc, res, res, step, adir);
      CGAXPY(lc, lc, z, zero, res, CGCCI.data());
      const float rz = dot(1, LA - 1, res, z);
      const float eps = dot(1, LA - 1, res, res);
      if (eps <= RSQTOL) break;
      if (!std::isfinite(eps) || ITER >= MAXITER) {
        RSQ = eps;
        solver_detail::fail_plain(" MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION",
                                  !std::isfinite(eps));
      }
      const float beta = rz / rho;
      rho = rz;
      std::fill(step, step + lc, beta);
      CGAXPY(lc, lc, dir, z, step, dir);
      ++ITER;
    }
  }

  // Scaled residual of the final P, as CONGRAD reports it.
  const int nr = build_runs(2, LA, LNCELL.data(), LSCELL.data(), nullptr, w.runs.data());
  const FivePoint a{CGCC.data(), CGCS.data(), CGCW.data(), CGCE.data(), CGCN.data()};
  float acc[LANES];
  lanes_zero(acc);
  sweep_final_residual(w.runs.data(), nr, a, nullptr, P.data(), CGFP.data(), CGCCI.data(), res,
                       acc);
  RSQ = lane_sum(acc);
  if (!std::isfinite(RSQ))
    solver_detail::fail_plain(" MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION", true);
  timer.add_to(TCONG, &WTCONG);
}

}  // namespace tamo
