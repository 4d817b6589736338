// Jacobi-preconditioned conjugate gradient for the free-surface system,
// written on compact vectors: the values at the west, east, south and north
// neighbours are first gathered into cell-aligned copies, so that every
// product is an element-by-element loop over the whole range 1..LC without
// indirect addressing. Slots 1 and LC of the system, of P and of every work
// vector are held at zero, so the dummy cells stay zero through the loops.
//
// Reads CGCC, CGCS, CGCW, CGCE, CGCN, CGFP, CGCCI, LNCELL, LSCELL, LA, LC,
// RSQTOL, MAXITER, ITIMING. Writes P (solution; P(1) = P(LC) = 0), CGRES,
// CGDIR, CGADIR, ITER, RSQ, and adds its time to TCONG.
//
// The iteration stops when the preconditioned residual product r.z is at
// most RSQTOL. At MAXITER iterations (or when r.z stops being a finite
// number) the console gets the cap line and the run stops, without the
// crash dump. A start that already solves the system exactly (r.z = 0)
// returns with P unchanged, ITER = 0 and RSQ = 0.
#include <algorithm>
#include <cmath>

#include "external/external.hpp"
#include "solvers/kernels.hpp"
#include "solvers/solver_work.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/section_timers.hpp"

namespace tamo {

namespace {

// Work vectors of cells 1..LC: neighbour copies of P and of the search
// direction, the preconditioned residual, and the r.z products.
struct CompactWork {
  RArr1 PW, PE, PS, PN, DIRW, DIRE, DIRS, DIRN, Z;
};

CompactWork& compact_work() {
  static CompactWork w;
  return w;
}

// Gathers the four neighbour values of x into cell-aligned copies.
void gather(const RArr1& x, RArr1& w, RArr1& e, RArr1& s, RArr1& n) {
  for (int L = 2; L <= LA; ++L) {
    w(L) = x(L - 1);
    e(L) = x(L + 1);
    s(L) = x(LSCELL(L));
    n(L) = x(LNCELL(L));
  }
}

// Sum of a(L)*b(L) over the water cells 2..LA, in the solvers' fixed lane order.
float water_dot(const RArr1& a, const RArr1& b) {
  return solver_kernels::dot(1, LA - 1, a.data(), b.data());
}

}  // namespace

void CONGRADC(int /*ISTL*/) {
  if (LA < 2) return;
  SectionTimer timer;
  CompactWork& w = compact_work();
  const int lc = LC;
  for (RArr1* v : {&w.PW, &w.PE, &w.PS, &w.PN, &w.DIRW, &w.DIRE, &w.DIRS, &w.DIRN, &w.Z})
    if (!v->allocated() || v->lbound(1) != 1 || v->ubound(1) < lc) v->allocate(lc);
  for (RArr1* v : {&CGRES, &CGDIR, &CGADIR})
    if (!v->allocated() || v->lbound(1) != 1 || v->ubound(1) < lc) v->allocate(lc);

  for (RArr1* v : {&P, &CGFP, &CGCC, &CGCS, &CGCW, &CGCE, &CGCN, &CGCCI, &CGRES, &CGDIR, &CGADIR,
                   &w.PW, &w.PE, &w.PS, &w.PN, &w.DIRW, &w.DIRE, &w.DIRS, &w.DIRN, &w.Z}) {
    (*v)(1) = 0.0f;
    (*v)(lc) = 0.0f;
  }

  float* p = P.data();
  float* r = CGRES.data();
  float* d = CGDIR.data();
  float* q = CGADIR.data();
  float* z = w.Z.data();
  const float *cc = CGCC.data(), *cs = CGCS.data(), *cw = CGCW.data(), *ce = CGCE.data(),
              *cn = CGCN.data(), *cci = CGCCI.data(), *f = CGFP.data();

  // Initial residual, preconditioned residual and first search direction.
  gather(P, w.PW, w.PE, w.PS, w.PN);
  {
    const float *pw = w.PW.data(), *pe = w.PE.data(), *ps = w.PS.data(), *pn = w.PN.data();
    for (int i = 0; i < lc; ++i) {
      r[i] = f[i] - (cc[i] * p[i] + cs[i] * ps[i] + cw[i] * pw[i] + ce[i] * pe[i] + cn[i] * pn[i]);
      z[i] = cci[i] * r[i];
      d[i] = z[i];
    }
  }
  float rho = water_dot(CGRES, w.Z);

  ITER = 0;
  if (rho == 0.0f) {
    RSQ = 0.0f;
    timer.add_to(TCONG, &WTCONG);
    return;
  }

  const float *dw = w.DIRW.data(), *de = w.DIRE.data(), *ds = w.DIRS.data(),
              *dn = w.DIRN.data();
  for (int k = 1;; ++k) {
    gather(CGDIR, w.DIRW, w.DIRE, w.DIRS, w.DIRN);
    for (int i = 0; i < lc; ++i)
      q[i] = cc[i] * d[i] + cs[i] * ds[i] + cw[i] * dw[i] + ce[i] * de[i] + cn[i] * dn[i];
    const float alpha = rho / water_dot(CGADIR, CGDIR);
    for (int i = 0; i < lc; ++i) {
      p[i] += alpha * d[i];
      r[i] -= alpha * q[i];
      z[i] = cci[i] * r[i];
    }
    const float rho_new = water_dot(CGRES, w.Z);
    ITER = k;
    if (rho_new <= RSQTOL) break;
    const bool not_finite = !std::isfinite(rho_new);
    if (not_finite || k >= MAXITER) {
      RSQ = rho_new;
      solver_detail::fail_plain(" MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION", not_finite);
    }
    const float beta = rho_new / rho;
    for (int i = 0; i < lc; ++i) d[i] = z[i] + beta * d[i];
    rho = rho_new;
  }

  // Squared norm of the diagonally scaled residual of the final P.
  double rsq = 0.0;
  for (int L = 2; L <= LA; ++L) {
    const float e = (CGCC(L) * P(L) + CGCS(L) * P(LSCELL(L)) + CGCW(L) * P(L - 1) +
                     CGCE(L) * P(L + 1) + CGCN(L) * P(LNCELL(L)) - CGFP(L)) *
                    CGCCI(L);
    rsq += static_cast<double>(e) * e;
  }
  RSQ = static_cast<float>(rsq);
  timer.add_to(TCONG, &WTCONG);
}

}  // namespace tamo
