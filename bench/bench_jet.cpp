// The jet model on one jet: a small, light discharge rising through a
// weakly stratified cell of 10 layers and 20 m, followed for 2000 elements
// (the neutral level lies higher). Prints microseconds per call of
// JETPLUME without record files (output option 0) and with the record
// files and the formatted near-field table (option 3), in a temporary
// folder. The model runs the jet on the main thread only.
#include <cstdio>
#include <string>

#include "bench_common.hpp"
#include "forcing/jetplume.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"

namespace {

using namespace tamo;

constexpr int kLayers = 10;
constexpr float kDepth = 20.0f;

void build_column() {
  bench::rectangle_basin(1, 1, kLayers);
  bench::link_dummy_cells();
  bench::equal_layers(KC);
  Z.allocate(Dim(0, KC));
  ZZ.allocate(KC);
  for (int k = 1; k <= KC; ++k) {
    Z(k) = static_cast<float>(k) / KC;
    ZZ(k) = (k - 0.5f) / KC;
  }
  for (int L = 1; L <= LC; ++L) {
    HP(L) = kDepth;
    RHP(L) = 1.0f / kDepth;
    BELV(L) = -kDepth;
    ROTEU(L) = ROTNV(L) = 1.0f;
    RDXFACU(L) = RDYFACV(L) = 0.01f;
    for (int k = 1; k <= KC; ++k) {
      SAL(L, k) = SAL1(L, k) = 30.0f - 0.01f * kDepth * (k - 0.5f) / KC;  // 0.01 PSU per m
      TEM(L, k) = TEM1(L, k) = 20.0f;
    }
  }
  N = 1;
  DT = 10.0f;
  DTI = 0.1f;
  TUNIT = 1.0f;
  GI = 1.0f / G;
  NCMAX = 4;
  QSERT.allocate(KC, Dim(0, 1));
  QWRSERT.allocate(Dim(0, 1));
  CQWRSERT.allocate(Dim(0, 1), NCMAX);

  NQJPIJ = 1;
  allocate_jet_tables();
  JPTYPE(1) = IQJPIJ(1) = JQJPIJ(1) = KQJP(1) = JPNPORT(1) = 1;
  JPZPORT(1) = -kDepth + 0.5f * kDepth / KC;
  JPVANG(1) = 90.0f;
  JPDIAM(1) = 0.02f;
  JPFRFAC(1) = 3.0f;
  JPTOL(1) = 0.01f;
  JPMAXEL(1) = 2000;
  JPMAXIT(1) = 50;
  JPENTOPT(1) = 1;
  JPPENOPT(1) = 1;
  JPNOUTLV(1) = 12;
  JPQCON(1) = 2e-5f;
  JPCQ(1, 1, 2) = 20.0f;
  allocate_transport_fields();
}

double us_per_call(int option, int reps) {
  JPOUTOPT(1) = option;
  N = 1;
  JETPLUME();  // starts the files afresh
  N = 2;
  return 1e6 * bench::time_of(reps, [] { JETPLUME(); });
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = bench::quick_run(argc, argv) ? 2 : 20;
  return bench::run_in_scratch("tamo_bench_jet", true, [reps] {
    build_column();
    double t[2];
    int i = 0;
    for (int option : {0, 3}) t[i++] = us_per_call(option, reps);
    std::printf("jet model, one jet of %d elements in %d layers: %.1f us per call (output option 0), "
                "%.1f us per call (option 3)\n",
                JPMAXEL(1), KC, t[0], t[1]);
    return 0;
  });
}
