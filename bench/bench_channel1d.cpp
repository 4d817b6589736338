// Speed of the channel-network step: 200 channels of 200 cells of 100 m
// along I (cell type 6, one layer), a rectangular section 20 m wide, 2 m
// deep with a surface tilted along each channel, salinity falling along
// the channels. Over 20 steps of 10 s from the same start: ns per cell per
// step of the explicit momentum forcing CALEXP1D, of the free-surface step
// CALPUV1D with its section lookups CALAREA, and of the advection of
// salinity CALTRAN1D (flux-corrected with the limiter), on one thread and
// on four. The free-surface step runs on one thread whatever the count.
//
// Usage: bench_channel1d [quick]
#include <omp.h>

#include <chrono>
#include <cstdio>

#include "bench_common.hpp"
#include "external/channel.hpp"
#include "momentum/momentum.hpp"
#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/transport.hpp"
#include "transport/transport.hpp"

using namespace tamo;

namespace {

constexpr float kDx = 100.0f, kDepth = 2.0f, kWidth = 20.0f;

void build(int n) {
  ZRADD = 0.03f;  // Manning's n
  ZRFAC = DEPFAC = BELFAC = 1.0f;
  DEPMIN = 0.1f;
  HDRYTH = 0.05f;
  HWETTH = 0.1f;
  I1DCHAN = 1;
  bench::ringed_basin(n, n, 1, kDx, [](int l) {
    HSTATIC(l) = kDepth;
    BELV(l) = -kDepth;
  });
  bench::surface_forcing_fields();
  GI = 1.0f / G;
  DT = 10.0f;
  DT2 = 20.0f;
  RSQTOL = 1.0e-10f;
  MAXITER = 1000;
  IBSTROPT3 = 2;
  BFIMPWT = 1.0f;
  BFEXPWT = 0.0f;
  RAMPFAC = 1.0f;
  // Every row is a channel of its own: no flow between the rows.
  NCHSEC.allocate(LC);
  for (RArr2* a : {&ZCHSEC, &ACHSECX, &BCHSECX, &CCHSECX, &ACHSECY, &BCHSECY, &CCHSECY}) a->allocate(2, LC);
  for (int L = 2; L <= LA; ++L) {
    LCTYPE(L) = 6;
    SVBINI(L) = 0.0f;
    NCHSEC(L) = 2;
    const float z[2] = {0.0f, 10.0f};
    for (int m = 1; m <= 2; ++m) {
      ZCHSEC(m, L) = z[m - 1];
      ACHSECX(m, L) = kWidth * z[m - 1];
      BCHSECX(m, L) = kWidth + 2.0f * z[m - 1];
      CCHSECX(m, L) = kWidth;
      ACHSECY(m, L) = BCHSECY(m, L) = 1.0f;
    }
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(1) = 1;
  ADVOPT(1) = 0;
  ADVOPT2(1) = 1;
  ADVOPT3(1) = 1;
}

// The tilted surface at rest, salinity falling along the channels, the
// section geometry of that state.
void start(int n) {
  for (int L = 2; L <= LA; ++L) {
    const float eta = 0.1f * (static_cast<float>(IL(L) - 2) / n - 0.5f);
    HP(L) = H1P(L) = H2P(L) = kDepth + eta;
    P(L) = P1(L) = G * eta;
    SAL(L, 1) = SAL1(L, 1) = 30.0f * (1.0f - static_cast<float>(IL(L) - 2) / n);
  }
  bench::face_depths_from_cells();
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE}) a->fill(0.0f);
  for (RArr2* a : {&U, &V, &U1, &V1, &UHDY, &VHDX, &UHDY2, &VHDX2, &U2, &V2}) a->fill(0.0f);
  CALAREA(1);
  CALAREA(2);
  N = 0;
}

void run(int n, int threads, int steps) {
  omp_set_num_threads(threads);
  start(n);
  double t_exp = 0.0, t_puv = 0.0, t_tran = 0.0;
  auto clock = [] { return std::chrono::steady_clock::now(); };
  auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  for (int s = 0; s < steps; ++s) {
    N = N + 1;
    const auto t0 = clock();
    CALEXP1D(2);
    const auto t1 = clock();
    CALPUV1D(2);
    const auto t2 = clock();
    for (int L = 2; L <= LA; ++L) {
      UHDY2(L, 1) = 0.5f * (UHDYE(L) + UHDY1E(L));
      U2(L, 1) = ACHU(L) > 0.0f ? UHDY2(L, 1) / ACHU(L) : 0.0f;
      U(L, 1) = ACHU(L) > 0.0f ? UHDYE(L) / ACHU(L) : 0.0f;
      UHDY(L, 1) = UHDYE(L);
    }
    const auto t3 = clock();
    CALTRAN1D(2, 1, 1, SAL, SAL1);
    const auto t4 = clock();
    t_exp += seconds(t0, t1);
    t_puv += seconds(t1, t2);
    t_tran += seconds(t3, t4);
  }
  const double per = 1.0e9 / (static_cast<double>(LA - 1) * steps);
  std::printf("%2d thread(s): CALEXP1D %8.2f  CALPUV1D+CALAREA %8.2f  CALTRAN1D %8.2f  ns per cell per step\n",
              threads, t_exp * per, t_puv * per, t_tran * per);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int n = quick ? 20 : 200;
  return bench::run_in_scratch("bench_channel1d", true, [quick, n] {
    build(n);
    const int steps = quick ? 3 : 20;
    std::printf("channel-network step, %d channels of %d cells, salinity, %d steps\n", n, n, steps);
    for (int threads : {1, 4}) run(n, threads, steps);
    return 0;
  });
}
