// Speed of the column members on generalized vertical layers against their
// sigma twins.
//
// A basin of 200 x 200 water cells and 10 layers of 100 m cells over a bed
// sloping from 3 to 10 m, where the cells keep from 3 (shallow edge) to 10
// (deep edge) active layers, with a stratified, sheared, turbulent state and
// step-averaged flows that close the continuity of every cell's stretched
// active layers. Each generalized member runs on that grid, its sigma twin
// on the same state with every layer taken as active: the buoyancy
// integrals (CALEBIGVC, CALEBI), the vertical mixing (CALAVBGVC, CALAVB),
// the turbulence transport (CALQQ2TGVC, CALQQ2T), the layer velocities
// (CALUVWGVC, CALUVW, with the shear forcing restored before each call, in
// a two-level pass and in a leapfrog pass of three levels),
// the flux-corrected advection of salinity (CALTRANGVC, CALTRAN), the
// vertical diffusion and the surface heat balance (CALHTEXGVC, CALHTEX).
// Reports ns per cell-layer and call, serial and on four threads, and the
// ratio of the generalized member to its twin.
//
// Usage: bench_gvc_columns [calls | quick] [MEMBER]
//   calls defaults to 10; quick: a 40 x 40 basin, one call; MEMBER: only
//   the members whose name starts with it (e.g. "layer").
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "external/external.hpp"
#include "forcing/forcing.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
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
#include "state/sizes.hpp"
#include "state/transport.hpp"
#include "state/work.hpp"
#include "transport/transport.hpp"

namespace {

using namespace tamo;
using Clock = std::chrono::steady_clock;

int NX = 200, NY = 200;
constexpr int kKc = 10;
constexpr float kDx = 100.0f;

int cell(int i, int j) { return 2 + (j - 1) * NX + (i - 1); }
int active_layers(int i) { return 3 + (7 * (i - 1)) / std::max(NX - 1, 1); }

// The basin, its generalized layers from the layer files, the controls.
void build_basin() {
  NSED = NSND = NTOX = KB = 0;
  NCMAX = 4;
  bench::rectangle_basin(NX, NY, kKc);
  bench::link_dummy_cells();
  bench::equal_layers(kKc);
  bench::closure_constants();
  bench::open_rectangle_faces(NX, NY);
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const int L = cell(i, j);
      SWVEL(L) = SCONC(L) = PBMASK(L) = 1.0f;
      WETMASK(L) = true;
      DXCELL(L) = DYCELL(L) = DXFACU(L) = DYFACU(L) = DXFACV(L) = DYFACV(L) = kDx;
      CELLAREA(L) = kDx * kDx;
      RCELLAREA(L) = 1.0f / (kDx * kDx);
      RDXFACU(L) = RDYFACU(L) = RDXFACV(L) = RDYFACV(L) = 1.0f / kDx;
      RAREAU(L) = RAREAV(L) = 1.0f / (kDx * kDx);
      const float h = 3.0f + 7.0f * float(i - 1) / float(std::max(NX - 1, 1));
      HP(L) = H1P(L) = H2P(L) = h;
      RHP(L) = 1.0f / h;
      BELV(L) = -h;
    }
  for (int c = 0; c <= 8; ++c) {
    TRANSW(c) = 0;
    ADVOPT(c) = 0;
    ADVOPT2(c) = 2;
    ADVOPT3(c) = 2;
  }
  TRANSW(1) = TRANSW(2) = 1;
  IMASK = 0;
  NQSIJ = NQWR = 0;
  // The layer counts of the sloping bed through the layer set-up.
  bench::gvc_layers(NX, NY, [](int i, int) { return active_layers(i); });
  for (int l = 2; l <= LA; ++l) {
    HU(l) = HV(l) = H1U(l) = H1V(l) = HP(l);
    RHU(l) = RHV(l) = RH1U(l) = RH1V(l) = RHP(l);
  }
  CLASSOPT(0) = 1;
  ITURBOPT = 1;
  IAVBOPT1 = IAVBOPT2 = IAVBOPT3 = 0;
  ITURBOPT2 = 2;
  AVBKG = 1e-4f, ABBKG = 1e-6f, ABDAMP = 1.0f;
  G = 9.81f, GI = 1.0f / 9.81f;
  GBUOYNOW = 9.81f;
  DT = 30.0f, DT2 = 60.0f;
  N = 1;
  I2TLMODE = 1;
  IRESAVG = 2;
  CLASSOPT(2) = 1;
  HTXOPT = 0;
  HTXCOF1 = 1.0f, HTXCOF2 = 0.3f, HTXCOF3 = 0.45f;
  BEDHTX1 = 0.0f;
}

// Stratified, sheared turbulence over the active layers; a gyre carried
// evenly by the open face layers plus an exchange that sums to nothing over
// them, the depth and the vertical flows from each cell's continuity.
void set_state() {
  const float pi = 3.14159265f;
  for (int k = 1; k <= kKc; ++k) {
    const float z = (float(k) - 0.5f) / kKc;
    for (int l = 2; l <= LA; ++l) {
      BUOY(l, k) = 0.004f - 0.003f * z;
      SAL(l, k) = SAL1(l, k) = k < KGVCP(l) ? 0.0f : 30.0f - 8.0f * z;
      TEM(l, k) = TEM1(l, k) = k < KGVCP(l) ? 0.0f : 10.0f + 6.0f * z;
      U(l, k) = U1(l, k) = SUBK1(l, k) * 0.6f * z;
      V(l, k) = V1(l, k) = SVBK1(l, k) * 0.2f * z;
    }
  }
  for (int k = 0; k <= kKc; ++k)
    for (int l = 1; l <= LC; ++l) {
      QQ(l, k) = QQ1(l, k) = 1e-3f;
      TURBLEN(l, k) = k == 0 || k == kKc ? 0.0f : 0.1f;
      QQLEN(l, k) = QQ(l, k) * TURBLEN(l, k);
      TURBB1(l, k) = CTE2;
    }
  auto psi = [&](int i, int j) {
    if (i <= 1 || i >= NX + 1 || j <= 1 || j >= NY + 1) return 0.0f;
    return 2000.0f * std::sin(pi * float(i - 1) / NX) * std::sin(pi * float(j - 1) / NY);
  };
  for (int k = 1; k <= kKc; ++k)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        const int L = cell(i, j);
        const float mid = 0.5f * float(KGVCU(L) + kKc);
        UHDY(L, k) = UHDY1(L, k) = UHDY2(L, k) = SUBK1(L, k) * (psi(i, j + 1) - psi(i, j) + 5.0f * (float(k) - mid));
        VHDX(L, k) = VHDX1(L, k) = VHDX2(L, k) = SVBK1(L, k) * -(psi(i + 1, j) - psi(i, j));
        U2(L, k) = UHDY2(L, k) / (kDx * HU(L));
        V2(L, k) = VHDX2(L, k) / (kDx * HV(L));
      }
  for (int L = 2; L <= LA; ++L) {
    float su = 0.0f, sv = 0.0f;
    for (int k = 1; k <= kKc; ++k) {
      su += GVCSCU(L) * DZC(k) * UHDY2(L, k);
      sv += GVCSCV(L) * DZC(k) * VHDX2(L, k);
    }
    UHDYE(L) = UHDY1E(L) = UHDY2E(L) = su;
    VHDXE(L) = VHDX1E(L) = VHDX2E(L) = sv;
    UHE(L) = su / kDx;
    VHE(L) = sv / kDx;
  }
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    auto div = [&](int K) {
      return RCELLAREA(L) * (GVCSCU(L) * UHDY2(L, K) - GVCSCU(L + 1) * UHDY2(L + 1, K) + GVCSCV(L) * VHDX2(L, K) -
                             GVCSCV(LN) * VHDX2(LN, K));
    };
    for (int K = 0; K <= kKc; ++K) W(L, K) = W1(L, K) = W2(L, K) = 0.0f;
    for (int K = KGVCP(L); K < kKc; ++K) W2(L, K) = W1(L, K) = W(L, K) = W2(L, K - 1) + DZC(K) * div(K);
    STBX(L) = STBY(L) = 0.003f;
    for (int k = 1; k < kKc; ++k) {
      AV(L, k) = LGVCP(L, k) ? 1e-3f * RHP(L) * GVCSCLI(L) : 0.0f;
      AB(L, k) = LGVCP(L, k) ? 1e-4f * RHP(L) * GVCSCLI(L) : 0.0f;
      RAVU(L, k) = LGVCU(L, k) ? 1e3f : 0.0f;
      RAVV(L, k) = LGVCV(L, k) ? 1e3f : 0.0f;
    }
    for (int k = 1; k <= kKc; ++k) QQDIF(L, k) = 2e-4f * RHP(L);
    AIRTEM(L) = 15.0f, VAPRES(L) = 10.0f, ATMPRES(L) = 1013.0f, WINDSPD(L) = 5.0f;
    CLOUDCOV(L) = 0.5f, SOLRAD(L) = 500.0f, CEVAP(L) = CSENS(L) = 0.0013f;
  }
}

void restore_shear_forcing() {
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs su{&ts.TPSCR1, shear_u_base()}, sv{&ts.TPSCR1, shear_v_base()};
  for (int k = 1; k < kKc; ++k)
    for (int l = 2; l <= LA; ++l) su(l, k) = sv(l, k) = 1e-5f;
}

// Best time per cell-layer and call (ns) of `calls` calls.
double time_member(const std::function<void()>& f, int calls, int threads) {
  omp_set_num_threads(threads);
  set_state();
  f();  // first touch of the work arrays
  double best = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    set_state();
    const auto t0 = Clock::now();
    for (int c = 0; c < calls; ++c) f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best * 1e9 / (static_cast<double>(calls) * (LA - 1) * kKc);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (quick) NX = NY = 40;
  try {
    build_basin();
    allocate_work_arrays();
    allocate_external_fields();
    allocate_forcing_fields();
    allocate_flow_fields();
    for (RArr1* a : {&ATMPRES, &AIRTEM, &SOLRAD, &VAPRES, &CLOUDCOV, &WINDSPD, &CEVAP, &CSENS, &ICECOVF})
      a->allocate(LC);
    struct Pair {
      const char* name;
      std::function<void()> gvc, sigma;
    };
    const Pair pairs[] = {
        {"buoyancy integrals", [] { CALEBIGVC(); }, [] { CALEBI(); }},
        {"vertical mixing", [] { CALAVBGVC(2); }, [] { CALAVB(2); }},
        {"turbulence transport", [] { CALQQ2TGVC(2); }, [] { CALQQ2T(2); }},
        {"layer velocities",
         [] {
           restore_shear_forcing();
           CALUVWGVC(2, 1);
         },
         [] {
           restore_shear_forcing();
           CALUVW(2, 1);
         }},
        {"layer velocities (3)",
         [] {
           restore_shear_forcing();
           CALUVWGVC(3, 1);
         },
         [] {
           restore_shear_forcing();
           CALUVW(3, 1);
         }},
        {"advection of salinity", [] { CALTRANGVC(2, 1, 1, 1, SAL, SAL1); }, [] { CALTRAN(2, 1, 1, 1, SAL, SAL1); }},
        {"vertical diffusion", [] { diffuse_constituents_vertically_gvc(DT); },
         [] { diffuse_constituents_vertically(DT); }},
        {"surface heat balance", [] { CALHTEXGVC(2); }, [] { CALHTEX(2); }},
    };
    std::printf("%d x %d cells, %d layers (3 to 10 active), %d calls\n", NX, NY, kKc, calls);
    std::printf("%-22s %10s %10s %7s %10s %10s %7s   ns per cell-layer per call\n", "member", "gvc 1", "sigma 1",
                "ratio", "gvc 4", "sigma 4", "ratio");
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Pair& p : pairs) {
      if (std::string(p.name).rfind(only, 0) != 0) continue;
      double t[2][2];
      // Each of the two measured in turn, twice, the better kept, so that
      // neither pays for the thread team's first use after the other.
      for (int th = 0; th < 2; ++th) {
        t[th][0] = t[th][1] = 1e30;
        for (int round = 0; round < 2; ++round) {
          t[th][1] = std::min(t[th][1], time_member(p.sigma, calls, th == 0 ? 1 : 4));
          t[th][0] = std::min(t[th][0], time_member(p.gvc, calls, th == 0 ? 1 : 4));
        }
      }
      std::printf("%-22s %10.2f %10.2f %7.2f %10.2f %10.2f %7.2f\n", p.name, t[0][0], t[0][1], t[0][0] / t[0][1],
                  t[1][0], t[1][1], t[1][0] / t[1][1]);
    }
  } catch (const RunStop& s) {
    std::fprintf(stderr, "stopped: %s\n", s.reason.c_str());
    return 1;
  }
  return 0;
}
