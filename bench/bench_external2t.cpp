// Speed of the two-level free-surface step on a 200x200 basin of 500 m
// cells, 10 layers, 10 m deep, with a stratified column (buoyancy
// integrals and baroclinic forcing on) and a moving surface (the first
// basin mode, 0.2 m), over 50 steps of 30 s from the same start: the time
// per cell-layer per step of the stages (everything but the solve) and of
// the solve, and the iterations per solve, for the conjugate gradient
// (ISOLVER 9) and the compact-vector conjugate gradient (ICOMPACT 1), on
// one thread and on four. The solve itself stays on one thread.
//
// Usage: bench_external2t [quick]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "external/external.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

using namespace tamo;

namespace {

constexpr int kNx = 200, kNy = 200, kKc = 10;
constexpr float kDx = 500.0f, kDepth = 10.0f;

// The basin: water cells inside a ring of closed cells, set up as the
// main program does from the cell map to the derived face geometry.
void build() {
  ZRADD = 0.01f;
  ZRFAC = DEPFAC = BELFAC = 1.0f;
  DEPMIN = 0.1f;
  HDRYTH = 0.05f;
  HWETTH = 0.1f;
  bench::ringed_basin(kNx, kNy, kKc, kDx, [](int l) {
    HSTATIC(l) = kDepth;
    BELV(l) = -kDepth;
  });
  bench::surface_forcing_fields();
  GI = 1.0f / G;
  DT = 30.0f;
  RSQTOL = 1.0e-10f;
  MAXITER = 1000;
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  BFIMPWT = 1.0f;
  BFEXPWT = 0.0f;
  RAMPFAC = 1.0f;
}

// The first basin mode at rest over a column whose buoyancy grows with
// depth; flows and the level copies cleared.
void start() {
  const float pi = 3.14159265f;
  for (int L = 2; L <= LA; ++L) {
    const float eta = 0.2f * std::cos(pi * (IL(L) - 1.5f) / kNx) * std::cos(pi * (JL(L) - 1.5f) / kNy);
    HP(L) = H1P(L) = H2P(L) = eta + kDepth;
    P(L) = P1(L) = G * eta;
    for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-4f * (1.0f - Z(K));
  }
  bench::face_depths_from_cells();
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE, &BAROEXU,
                   &BAROEXV})
    a->fill(0.0f);
  N = 0;
}

void run(const char* name, int isolver, int icompact, int threads, int steps) {
  omp_set_num_threads(threads);
  ISOLVER = isolver;
  ICOMPACT = icompact;
  start();
  TCONG = 0.0f;
  long iters = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s) {
    N = N + 1;
    CALPUV2T();
    iters += ITER;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double per = 1.0e9 / (static_cast<double>(LA - 1) * kKc * steps);
  std::printf("%-10s %2d thread(s): stages %7.3f ns, solve %7.3f ns per cell-layer per step, "
              "%5.1f iterations per solve\n",
              name, threads, (total - TCONG) * per, TCONG * per, double(iters) / steps);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  // The set-up writes its face table in the scratch folder.
  return bench::run_in_scratch("bench_external2t", false, [quick] {
    build();
    const int steps = quick ? 5 : 50;
    std::printf("two-level free-surface step, %dx%d cells, %d layers, %d steps\n", kNx, kNy, kKc,
                steps);
    for (int threads : {1, 4}) {
      run("CONGRAD", 9, 0, threads, steps);
      run("CONGRADC", 9, 1, threads, steps);
    }
    return 0;
  });
}
