// Speed of the two-level members on generalized vertical layers beside
// their sigma twins.
//
// A basin of 200 x 200 water cells of 500 m in 10 equal layers over a bed
// falling from 3 m to 10 m below the surface, the cells keeping from 3
// (shallow edge) to 10 (deep edge) active layers, stratified, with a
// swirling flow and the first basin mode of the surface (0.2 m). The
// explicit momentum forcing (CALEXP2TGVC, CALEXP2T) and the free-surface
// step (CALPUV2TGVC, CALPUV2T: stages, solve and iterations per solve) run
// on that state, the sigma twin taking every layer as active: ns per
// cell-layer per call, serially and on four threads.
//
// Usage: bench_gvc_2tl [quick]   (quick: 3 calls)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "external/external.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

namespace {

using namespace tamo;
using Clock = std::chrono::steady_clock;

constexpr int kNx = 200, kNy = 200, kKc = 10;
constexpr float kDx = 500.0f;

int active_layers(int i) { return 3 + (7 * (i - 2)) / (kNx - 1); }
float depth(int i) { return 3.0f + 7.0f * float(i - 2) / float(kNx - 1); }

void build() {
  ZRADD = 0.01f;
  ZRFAC = DEPFAC = BELFAC = 1.0f;
  DEPMIN = 0.1f;
  HDRYTH = 0.05f;
  HWETTH = 0.1f;
  NSED = NSND = NTOX = 0;
  bench::ringed_basin(kNx, kNy, kKc, kDx, [](int l) {
    HSTATIC(l) = l >= 2 && l < LC ? depth(IL(l)) : 10.0f;
    BELV(l) = -HSTATIC(l);
  });
  bench::surface_forcing_fields();
  set_grid_metrics();
  G = 9.81f;
  GI = 1.0f / G;
  DT = 30.0f;
  RSQTOL = 1.0e-10f;
  MAXITER = 1000;
  ISOLVER = 9;
  BSC = 1.0f;
  GBUOYNOW = 9.81f;
  // The layer velocities stand still between the calls here, so the
  // implicit drag (linearised on their ratio to the new depth-mean flow)
  // is left out.
  BFIMPWT = 0.0f;
  BFEXPWT = 0.0f;
  RAMPFAC = 1.0f;
  I2TLMODE = 1;
  IMASK = 0;
  NQSIJ = NQWR = 0;
  IGVCOPT = 0;
  // The layer counts of the sloping bed through the layer set-up.
  std::string cells = "C\nC\nC\nC\n", layers = "C\nC\nC\nC\n";
  for (int i1 = 1; i1 <= kNx + 2; i1 += 120)
    for (int j = kNy + 2; j >= 1; --j) {
      std::string row = bench::fmt("%3d  ", j % 1000);
      for (int i = i1; i <= std::min(i1 + 119, kNx + 2); ++i)
        row += (i == 1 || j == 1 || i == kNx + 2 || j == kNy + 2) ? '0' : '1';
      cells += row + "\n";
    }
  for (int l = 2; l <= LA; ++l) layers += bench::fmt("%d %d %d\n", IL(l), JL(l), active_layers(IL(l)));
  bench::write_file("CELLGVC.INP", cells);
  bench::write_file("GVCLAYER.INP", layers);
  SETGVC();
}

// The first basin mode over a stratified column, a swirling flow in the
// open face layers.
void start(bool gvc) {
  IGVC = gvc ? 1 : 0;
  const float pi = 3.14159265f;
  for (int L = 2; L <= LA; ++L) {
    const float eta = 0.2f * std::cos(pi * (IL(L) - 1.5f) / kNx) * std::cos(pi * (JL(L) - 1.5f) / kNy);
    HP(L) = H1P(L) = H2P(L) = eta + HSTATIC(L);
    P(L) = P1(L) = G * eta;
    for (int K = 1; K <= KC; ++K) {
      BUOY(L, K) = 1.0e-4f * (1.0f - Z(K));
      const float su = gvc ? SUBK1(L, K) : SUB(L), sv = gvc ? SVBK1(L, K) : SVB(L);
      UHDY(L, K) = UHDY1(L, K) = su * 60.0f * std::sin(0.01f * L + 0.1f * K);
      VHDX(L, K) = VHDX1(L, K) = sv * 60.0f * std::cos(0.013f * L);
    }
  }
  bench::face_depths_from_cells();
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      U(L, K) = U1(L, K) = UHDY(L, K) * RHU(L) * RDYFACU(L);
      V(L, K) = V1(L, K) = VHDX(L, K) * RHV(L) * RDXFACV(L);
    }
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE, &BAROEXU, &BAROEXV})
    a->fill(0.0f);
  N = 0;
}

double seconds(const std::function<void()>& fn, int calls) {
  fn();  // warm-up
  const auto t0 = Clock::now();
  for (int c = 0; c < calls; ++c) fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

int run(int calls) {
  build();
  const double per = 1.0e9 / (static_cast<double>(LA - 1) * kKc * calls);
  std::printf("two-level members, %dx%dx%d basin, 3 to 10 active layers, %d calls, ns per cell-layer per call\n",
              kNx, kNy, kKc, calls);
  for (bool gvc : {false, true}) {
    for (int threads : {1, 4}) {
      // The run's thread count, which the generalized-layer solve takes
      // (with none given it would take every processor).
      NTHRQ = threads;
      omp_set_num_threads(threads);
      start(gvc);
      const double exp = seconds(gvc ? CALEXP2TGVC : CALEXP2T, calls);
      start(gvc);
      TCONG = 0.0f;
      long iters = 0;
      const double puv = seconds(
          [&] {
            N = N + 1;
            gvc ? CALPUV2TGVC() : CALPUV2T();
            iters += ITER;
          },
          calls);
      std::printf("  %-6s %d thread(s): %s %7.2f   %s stages %7.2f solve %7.2f (%5.1f iterations)\n",
                  gvc ? "GVC" : "sigma", threads, gvc ? "CALEXP2TGVC" : "CALEXP2T   ", exp * per,
                  gvc ? "CALPUV2TGVC" : "CALPUV2T   ", (puv - TCONG) * per, TCONG * per,
                  double(iters) / (calls + 1));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = tamo::bench::quick_run(argc, argv) ? 3 : 20;
  return tamo::bench::run_in_scratch("bench_gvc_2tl", true, [calls] { return run(calls); });
}
