// Quadratic functional of the free-surface system, F = 1/2 v'Av - CGFP'v
// over the water cells, and its gradient G = Av - CGFP (the residual of the
// system), for the values v of cells 2..LA given in X(1..LA-1). Neighbours
// in the dummy cells count as zero. Reads the solver copy CGCC..CGFP and
// LNCELL, LSCELL.
#include <algorithm>

#include "solvers/solver_work.hpp"
#include "solvers/solvers.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

void EXTRESID(int /*NDUM*/, const float* X, float& F, float* G, int& IFLAG) {
  IFLAG = -1;
  F = 0.0f;
  if (LA < 2) return;
  solver_detail::SolverWork& w = solver_detail::work();
  w.V.ensure(std::max(LC, 2));
  float* v = w.V.data();
  v[0] = 0.0f;
  v[LC - 1] = 0.0f;
  for (int L = 2; L <= LA; ++L) v[L - 1] = X[L - 2];
  const float* cc = CGCC.data();
  const float* cs = CGCS.data();
  const float* cw = CGCW.data();
  const float* ce = CGCE.data();
  const float* cn = CGCN.data();
  const float* f = CGFP.data();
  const int* ls = LSCELL.data();
  const int* ln = LNCELL.data();
  float sum = 0.0f;
  for (int i = 1; i <= LA - 1; ++i) {  // slot of cell L = i + 1
    const float a = cc[i] * v[i] + cs[i] * v[ls[i] - 1] + cw[i] * v[i - 1] + ce[i] * v[i + 1] +
                    cn[i] * v[ln[i] - 1];
    G[i - 1] = a - f[i];
    sum = sum + v[i] * (0.5f * a - f[i]);
  }
  F = sum;
}

}  // namespace tamo
