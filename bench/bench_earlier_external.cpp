// Speed of the earlier three-level surface passes on a 200x200 basin of
// 500 m cells, 10 layers, 10 m deep, with a stratified column (buoyancy
// integrals and baroclinic forcing on) and a moving surface (the first
// basin mode, 0.2 m): 20 steps of 30 s, each a leapfrog pass and every
// fifth also a correction pass, the first step a correction pass. Printed
// per member: the time per cell-layer per call of everything but the solve
// and of the solve (conjugate gradient, or the colour-ordered one for
// CALPUVA1), and the solver iterations per call, on one thread and on four.
// The wet/dry passes CALPUVA4 and CALPUVA6 (IWETDRY 10) run on the same
// basin with its west tenth raised into a shoal 0.3 m above the still
// water with 2 cm of water on it, which dries at the first call and keeps
// the wet/dry re-solves and the dry-cell counting busy. The solvers stay on
// one thread. The diagonally scaled passes follow: CALPUVF (stages and its
// two solves per leapfrog step), CALPUVB1 (one solve) and the explicit
// CALPUVB3 (no solve), and the explicit step CALPUV8 (IWETDRY 10, upwind
// momentum advection, one resolve pass when nothing dries); the rows of
// the scaled passes carrying sqrt(CELLAREA/DT) times the
// potential, so the solver stops at the sum of squares the single
// precision residual of 40 000 such rows reaches.
//
// Usage: bench_earlier_external [quick]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "external/earlier/earlier.hpp"
#include "solvers/solvers.hpp"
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

void build() {
  ZRADD = 0.01f;
  ZRFAC = DEPFAC = BELFAC = 1.0f;
  DEPMIN = 0.1f;
  HDRYTH = 0.05f;
  HWETTH = 0.1f;
  ISOLVER = 0;  // the colour lists and the start-up system are formed
  bench::ringed_basin(kNx, kNy, kKc, kDx, [](int l) {
    HSTATIC(l) = kDepth;
    BELV(l) = -kDepth;
  });
  for (RArr1* a : {&TAUSX, &TAUSY, &AGWELV, &AGWELV1, &AGWELV2}) a->allocate(LC);
  GI = 1.0f / G;
  DT = 30.0f;
  DT2 = 2.0f * DT;
  RSQTOL = 1.0e-10f;
  MAXITER = 2000;
  RP = 1.2f;
  GBUOYNOW = 9.81f;
  RAMPFAC = 1.0f;
}

// Cells of the shoal of the wet/dry runs: the west tenth of the columns.
bool shoal(int L) { return IL(L) <= 1 + kNx / 10; }

void start(bool drying = false) {
  const float pi = 3.14159265f;
  for (int L = 2; L <= LA; ++L) BELV(L) = drying && shoal(L) ? 0.3f : -kDepth;
  for (int L = 2; L <= LA; ++L) {
    const float eta =
        0.2f * std::cos(pi * (IL(L) - 1.5f) / kNx) * std::cos(pi * (JL(L) - 1.5f) / kNy);
    const float h = drying && shoal(L) ? 0.02f : eta + kDepth;
    HP(L) = H1P(L) = H2P(L) = h;
    P(L) = P1(L) = G * (h + BELV(L));
    for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-4f * (1.0f - Z(K));
  }
  bench::face_depths_from_cells();
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE, &FBUOYU,
                   &FBUOYV, &EXFUE, &EXFVE})
    a->fill(0.0f);
  // Each member starts from the start-up system, which the other members'
  // passes overwrite.
  set_initial_surface_system();
  reset_earlier_members();
  N = 0;
  // Wet/dry controls, the face thresholds raised by half the bed step.
  IWETDRY = 10;
  IBSTROPT3 = 0;
  IDRYOPT = 5;
  IALTPUV1 = 0;
  IALTPUV2 = 20;
  IDRY.fill(0);
  for (int L = 2; L <= LA; ++L) {
    const float du = 0.5f * std::fabs(BELV(L) - BELV(L - 1));
    const float dv = 0.5f * std::fabs(BELV(L) - BELV(LSCELL(L)));
    HWETU(L) = HWETTH + du;
    HDRYU(L) = HDRYTH + du;
    HWETV(L) = HWETTH + dv;
    HDRYV(L) = HDRYTH + dv;
  }
}

// The complete explicit transports CALPUVA3 takes from a linear momentum
// step: the old transport less the old-level surface gradient.
void linear_momentum(int istl) {
  const float hdt = istl == 3 ? DT : 0.5f * DT;
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    EXFUE(L) = UHDY1E(L) - SUB(L) * GCONDU(L) * hdt * H1U(L) * (P1(L) - P1(L - 1));
    EXFVE(L) = VHDX1E(L) - SVB(L) * GCONDV(L) * hdt * H1V(L) * (P1(L) - P1(LS));
  }
}

void run(const char* name, void (*member)(int), int isolver, int threads, int steps,
         bool drying = false) {
  omp_set_num_threads(threads);
  ISOLVER = isolver;
  start(drying);
  const bool scaled = member == CALPUVF || member == CALPUVB1 || member == CALPUVB3 ||
                      member == CALPUV8;
  if (scaled) {
    IWETDRY = member == CALPUV8 ? 10 : 0;
    RALTPUV = 0.1f;
  }
  RSQTOL = scaled ? 1.0e-3f : 1.0e-10f;
  TCONG = 0.0f;
  long iters = 0;
  int calls = 0;
  double total = 0.0;
  auto pass = [&](int istl) {
    WTL1 = istl == 3 ? 1.0f : 0.5f;
    WTL2 = istl == 3 ? 0.0f : 0.5f;
    if (member == CALPUVA3) linear_momentum(istl);
    if (member == CALPUVF) {  // the corrector terms, as the momentum step resets them
      FCORCU.fill(0.0f);
      FCORCV.fill(0.0f);
    }
    const auto t0 = std::chrono::steady_clock::now();
    member(istl);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    iters += ITER;
    ++calls;
  };
  for (int s = 1; s <= steps; ++s) {
    N = s;
    if (s == 1) {
      pass(2);
      continue;
    }
    pass(3);
    if (s % 5 == 0) pass(2);
  }
  const double per = 1.0e9 / (static_cast<double>(LA - 1) * kKc * calls);
  std::printf("%-20s %d thread(s): stages %7.3f ns, solve %8.3f ns per cell-layer per call, "
              "%6.1f iterations per call\n",
              name, threads, (total - TCONG) * per, TCONG * per, double(iters) / calls);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return bench::run_in_scratch("bench_earlier_external", false, [quick] {
    build();
    const int steps = quick ? 3 : 20;
    std::printf("earlier three-level surface passes, %dx%d cells, %d layers, %d steps\n", kNx, kNy,
                kKc, steps);
    for (int threads : {1, 4}) {
      run("CALPUVA1 CONGRADRB", CALPUVA1, 3, threads, steps);
      run("CALPUVA2 CONGRAD", CALPUVA2, 2, threads, steps);
      run("CALPUVA3 CONGRAD", CALPUVA3, 2, threads, steps);
      run("CALPUVA4 CONGRAD", CALPUVA4, 2, threads, steps, true);
      run("CALPUVA6 CONGRAD", CALPUVA6, 2, threads, steps, true);
      run("CALPUVF CONGRAD", CALPUVF, 2, threads, steps);
      run("CALPUVB1 CONGRAD", CALPUVB1, 2, threads, steps);
      run("CALPUVB3", CALPUVB3, 2, threads, steps);
      // Six steps at most: the explicit step amplifies the shortest waves at
      // this DT and the basin would dry in its checkerboard later on.
      run("CALPUV8 IWETDRY 10", CALPUV8, 2, threads, std::min(steps, 6));
    }
    return 0;
  });
}
