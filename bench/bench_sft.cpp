// Speed of the behaving-tracer step.
//
// The gyre basin of the transport benchmark (200 x 200 cells of 100 m, 10
// layers, 5 m deep, 60 s steps) carrying the tracer with the flood/ebb test
// (flood towards the north-east), the daily window and the migration path
// (sinking, swimming, bed settling), first-order loss and vertical mixing.
// Reports ns per cell-layer per step on 1 and on 4 threads, and whether the
// 4-thread state after the steps equals the serial one bit for bit.
//
// Usage: bench_sft [steps]   ("quick": one step)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_common.hpp"
#include "platform/stop.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wqtransport.hpp"

namespace {

using namespace tamo;

constexpr int NX = 200, NY = 200, NK = 10;

void set_up() {
  NCMAX = 4;
  bench::transport_basin(NX, NY, NK, 100.0f, 5.0f);
  bench::gyre_flows(NX, NY, NK, 100.0f, 5.0f);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = ADVOPT(c) = 0;
  TRANSW(4) = 1;
  ADVOPT2(4) = 1;
  ADVOPT3(4) = 2;
  size_wq_transport();
  SFL.ensure(LC, NK);
  SFL1.ensure(LC, NK);
  SFLBED.ensure(LC);
  FLDANG1.ensure(LC);
  FLDANG2.ensure(LC);
  SFBSERT.ensure(7);
  SFBPAR3 = 0.25f;
  SFBPAR4 = 0.75f;
  SFBPAR5 = SFBPAR6 = 1;
  const float values[7] = {1e-6f, 1e-4f, 5e-4f, 1.0f, 2.0f, 0.5f, 1.0f};
  for (int i = 1; i <= 7; ++i) SFBSERT(i) = values[i - 1];
  for (int L = 2; L <= LA; ++L) {
    FLDANG1(L) = FLDANG2(L) = 0.785398f;
    HPWQ(L) = HP(L);
    HPWQ1(L) = H1P(L);
    for (int k = 0; k <= NK; ++k) WWQ(L, k) = W2(L, k);
    for (int k = 1; k < NK; ++k) AB(L, k) = 1e-3f;
  }
  for (int k = 1; k <= NK; ++k)
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, k) = UHDY2(L, k);
      VHDXWQ(L, k) = VHDX2(L, k);
      UWQ(L, k) = U2(L, k);
      VWQ(L, k) = V2(L, k);
    }
}

void set_state() {
  for (int L = 2; L <= LA; ++L) SFLBED(L) = 0.0f;
  for (int k = 1; k <= NK; ++k)
    for (int L = 2; L <= LA; ++L) SFL(L, k) = SFL1(L, k) = IL(L) % 40 < 20 ? 1.0f : 0.01f * float(JL(L) % 17 + k);
}

double time_steps(int steps) {
  set_state();
  CALSFT(2);  // warm-up
  set_state();
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s) {
    N = s + 1;
    CALSFT(2);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int steps = quick ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  try {
    set_up();
    const double cells = double(NX) * NY * NK;
    double ns[2];
    const bool same = bench::one_and_four_threads(time_steps, steps, cells, SFL, ns);
    std::printf("behaving tracer, %dx%dx%d, flood/ebb test, daily window, migration path, %d steps\n", NX, NY, NK,
                steps);
    std::printf("%12s %12s   ns per cell-layer per step\n", "1 thread", "4 threads");
    std::printf("%12.2f %12.2f\n", ns[0], ns[1]);
    std::printf("4 threads bitwise equal to 1 thread: %s\n", same ? "yes" : "NO");
    if (!same) return 1;
  } catch (const RunStop& s) {
    std::fprintf(stderr, "stopped: %s\n", s.reason.c_str());
    return 1;
  }
  return 0;
}
