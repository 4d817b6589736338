// Speed of the water-quality transport on sigma layers.
//
// The gyre basin of the transport benchmark (200 x 200 cells of 100 m, 10
// layers, 5 m deep, 60 s steps) carrying 21 active water-quality variables
// with the anti-diffusive correction and inflow-cell clearing (ANTIDIFF = 1)
// and the half-flux limiter (FCTOPT = 2), then the implicit vertical mixing
// of the 21 variables (kinetics option 4, the mixing forced on). Reports ns
// per cell-layer per step for all 21 variables together, on 1 and on 4
// threads, and whether the 4-thread state after the steps equals the serial
// one bit for bit; then the same on generalized vertical layers (IGVC = 1,
// CALWQCGVC) with every third column of cells using only its upper 5
// layers.
//
// Usage: bench_wq_transport [steps]   ("quick": one step)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench_common.hpp"
#include "platform/stop.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/hydro.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqtransport.hpp"

namespace {

using namespace tamo;

constexpr int NX = 200, NY = 200, NK = 10, NV = 21;

void set_up() {
  NCMAX = 4;
  TRANSW(8) = 1;  // water quality on before the grid sizes its transport fields
  bench::transport_basin(NX, NY, NK, 100.0f, 5.0f);
  bench::gyre_flows(NX, NY, NK, 100.0f, 5.0f);
  NWQV = NV;
  NWQZ = NWQTD = NWQPS = NWQTS = 1;
  NTSWQV = NV;
  wq::size_wq_fields();
  for (int nw = 1; nw <= NV; ++nw) IWQACT(nw) = 1;
  IWQFCB = 1;
  IWQKIN = 4;  // no kinetics; the columns mix whatever the option
  for (int c = 0; c <= 8; ++c) TRANSW(c) = ADVOPT(c) = 0;
  TRANSW(8) = 1;
  ADVOPT2(8) = 1;
  ADVOPT3(8) = 2;
  size_wq_transport();
  // The driver's transport fields of the interval.
  for (int L = 2; L <= LA; ++L) {
    HPWQ(L) = HP(L);
    HPWQ1(L) = H1P(L);
    for (int k = 0; k <= NK; ++k) WWQ(L, k) = W2(L, k);
  }
  for (int k = 1; k <= NK; ++k)
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, k) = UHDY2(L, k);
      VHDXWQ(L, k) = VHDX2(L, k);
      UWQ(L, k) = U2(L, k);
      VWQ(L, k) = V2(L, k);
    }
}

// Fronts and gradients of a different form in each variable.
void set_state() {
  for (int nw = 1; nw <= NV; ++nw)
    for (int k = 1; k <= NK; ++k)
      for (int L = 2; L <= LA; ++L) {
        const int i = IL(L), j = JL(L);
        WQWC(L, k, nw) = (i + nw) % 40 < 20 ? 1.0f + 0.1f * nw : 0.05f * float(j % 17) + 0.01f * float(k);
      }
}

// The transport being timed.
void (*g_transport)() = &CALWQC;

double time_steps(int steps) {
  set_state();
  g_transport();  // warm-up
  set_state();
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s) g_transport();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int steps = quick ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  try {
    set_up();
    for (int L = 2; L <= LA; ++L) SWVEL(L) = 1.0f;
    bench::gvc_layers(NX, NY, [](int i, int) { return i % 3 == 0 ? 5 : NK; });
    const double cells = double(NX) * NY * NK;
    std::printf("water-quality transport, %dx%dx%d, %d variables, ANTIDIFF = 1, FCTOPT = 2, mixing on, %d steps\n",
                NX, NY, NK, NV, steps);
    std::printf("%-24s %12s %12s   ns per cell-layer per step (all %d variables)\n", "", "1 thread", "4 threads",
                NV);
    bool all_same = true;
    for (const auto& [name, transport] :
         {std::pair{"sigma (CALWQC)", &CALWQC}, std::pair{"generalized (CALWQCGVC)", &CALWQCGVC}}) {
      g_transport = transport;
      double ns[2];
      const bool same = bench::one_and_four_threads(time_steps, steps, cells, WQWC, ns);
      std::printf("%-24s %12.2f %12.2f   4 threads bitwise equal to 1: %s\n", name, ns[0], ns[1],
                  same ? "yes" : "NO");
      all_same = all_same && same;
    }
    if (!all_same) return 1;
  } catch (const RunStop& s) {
    std::fprintf(stderr, "stopped: %s\n", s.reason.c_str());
    return 1;
  }
  return 0;
}
