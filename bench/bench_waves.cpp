// Wave work of one pass on a 200 x 200 grid of 10 layers: the computation
// pass of the stationary wave field (k h at centres, corners and faces, the
// layer shares, the bottom stresses and the face forcing), in ns per
// cell-layer, and the bottom drag of the wave-current boundary layer, in
// ns per cell (each call from the same start); serial and on 4 threads,
// with the check that both leave the same fields.
#include <omp.h>

#include <cstdio>

#include "bench_common.hpp"
#include "forcing/forcing.hpp"
#include "internal/internal.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"

namespace {

using namespace tamo;

void build_model(int side, int layers) {
  bench::rectangle_basin(side, side, layers);
  bench::equal_layers(KC);
  bench::open_rectangle_faces(side, side);
  Z.allocate(Dim(0, KC));
  for (int k = 1; k <= KC; ++k) Z(k) = static_cast<float>(k) / KC;
  G = 9.81f, GI = 1.0f / G, CTE2P667 = 1.0f, CTE2P333 = 1.0f;
  NSED = 0, NSND = 1;
  for (FArray<float, 1>* a : {&TCSURF0, &TCBOT, &TAUDEP}) a->allocate(1);
  TCSURF0(1) = 2e-4f, TCBOT(1) = 3e-4f, TAUDEP(1) = 1e-3f;
  WVOMEGA = 2.0f * PI / 6.0f;
  IWVRSDIR = IWVRSPRS = 1;
  IWCBLOPT = 1;
  DT = 10.0f;
  ABDAMP = 1.0f;
  for (int L = 1; L <= LC; ++L) {
    const float h = 2.0f + 0.01f * static_cast<float>(L % 101);
    DXCELL(L) = DYCELL(L) = DYFACU(L) = DXFACV(L) = 100.0f;
    PBMASK(L) = 1.0f;
    ZROUGH(L) = 0.01f;
    H1U(L) = H1V(L) = H1P(L) = h;
    STBXINI(L) = STBYINI(L) = 1.0f;
    QQ(L, 0) = 1e-4f;
    if (L == 1 || L == LC) continue;
    WVDEPTH(L) = WVDEPTHC(L) = WVDEPTHU(L) = WVDEPTHV(L) = h;
    WVENRGY(L) = 0.05f + 1e-4f * static_cast<float>(L % 13);
    WVHGT(L) = std::sqrt(2.0f * WVENRGY(L) / G);
    WVSXXE(L) = 0.02f * static_cast<float>(L % 7), WVSYYE(L) = 0.01f, WVSXYE(L) = 0.001f, WVDISSE(L) = 1e-3f;
    for (int k = 1; k <= KC; ++k) U1(L, k) = 0.3f, V1(L, k) = 0.1f;
  }
  build_dispersion_table(1.5f * GI * WVOMEGA * WVOMEGA * 4.0f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  return bench::run_in_scratch("tamo_bench_waves", false, [quick] {
    const int side = quick ? 40 : 200, layers = 10;
    build_model(side, layers);
    const double cells = static_cast<double>(side) * side;
    const int reps = quick ? 2 : 10;
    double ns[2];
    const bool same_pass = bench::one_and_four_threads(
        [](int count) {
          return bench::time_of(3, [count] {
            for (int c = 0; c < count; ++c) wave_field_pass();
          });
        },
        reps, cells * layers, WVFX, ns);
    std::printf("wave field pass: %.2f ns per cell-layer serial, %.2f on 4 threads%s\n", ns[0], ns[1],
                same_pass ? "" : " (THREADED FIELDS DIFFER)");
    NWVDIAG = -1;
    const bool same_drag = bench::one_and_four_threads(
        [](int count) {
          return bench::time_of(3, [count] {
            // The skin stress of the previous call feeds the roughness:
            // start each call from the same one.
            for (int c = 0; c < count; ++c) {
              WVTAUS.fill(1e-12f);
              wave_current_drag(2, 1, false);
            }
          });
        },
        reps, cells, STBX, ns);
    std::printf("wave-current bottom drag: %.2f ns per cell serial, %.2f on 4 threads%s\n", ns[0], ns[1],
                same_drag ? "" : " (THREADED FIELDS DIFFER)");
    return same_pass && same_drag ? 0 : 1;
  });
}
