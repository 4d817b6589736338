// Speed of the harmonic analyses and the section writers.
//
// On a 200 x 200 basin of 10 layers: the tidal amplitude analysis per pass
// (median, ns per cell-layer, on 1 and 4 threads), one sample of the
// least-squares analysis at 120 locations with 10 constituents (us), and
// one event of the section contour writer (10 sections of 200 cells), the
// section velocity writer (10 sections of 200 cells) and the profile
// writer (10 entries, 20 depths), in ms. The files go to the current
// directory.
//
// Usage: bench_analysis [quick]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "bench_common.hpp"
#include "output/output.hpp"
#include "state/allocate.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/sizes.hpp"
#include "platform/units.hpp"

namespace {

void basin(int nx, int ny, int kc) {
  using namespace tamo;
  ISURFAMP = 1;
  ILSHA = 1;
  NTIDCON = 10;
  NLSHALOC = 120;
  bench::rectangle_basin(nx, ny, kc);
  DZC.allocate(kc);
  ZZ.allocate(kc);
  for (int k = 1; k <= kc; ++k) DZC(k) = 1.0f / kc, ZZ(k) = (k - 0.5f) / kc;
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = 100.0f;
    RDXFACU(l) = RDYFACV(l) = 0.01f;
    ROTEU(l) = ROTNV(l) = 1.0f;
    HP(l) = HSTATIC(l) = 5.0f + 0.001f * (l % 97);
    RHP(l) = 1.0f / HP(l);
    P(l) = P1(l) = 9.81f * 0.1f * std::sin(0.01f * l);
    UHDYE(l) = VHDXE(l) = 50.0f;
    for (int k = 1; k <= kc; ++k) U(l, k) = V(l, k) = 0.2f * std::cos(0.02f * (l + k)), SAL(l, k) = 30.0f - k;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamo;
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int side = quick ? 60 : 200, kc = 10;
  basin(side, side, kc);
  GI = 1.0f / G;
  NSTEPREF = 744;
  N2PERIOD = 2 * NSTEPREF;
  HACOS1.allocate(N2PERIOD);
  HASIN1.allocate(N2PERIOD);
  for (int m = 1; m <= N2PERIOD; ++m) HACOS1(m) = std::cos(0.01f * m), HASIN1(m) = std::sin(0.01f * m);
  HAI11 = HAI22 = 1.0f / NSTEPREF;
  allocate_analysis_fields();
  const double cells = double(LA - 1) * kc;
  for (const int threads : {1, 4}) {
    omp_set_num_threads(threads);
    NSAMCNT = 2;  // inside a window: accumulation only
    const double t = bench::time_of(21, [] {
      SURFAMP();
      NSAMCNT = 2;
    });
    std::printf("SURFAMP, %d thread(s): %.3f ns per cell-layer per pass\n", threads, t / cells * 1e9);
  }
  omp_set_num_threads(1);

  // Least-squares analysis: one sample.
  TCPERIOD.allocate(NTIDCON);
  for (int m = 1; m <= NTIDCON; ++m) TCPERIOD(m) = 40000.0f + 3000.0f * m;
  for (IArr1* a : {&ILSHALOC, &JLSHALOC}) a->allocate(NLSHALOC);
  for (int l = 1; l <= NLSHALOC; ++l) ILSHALOC(l) = 1 + l % side, JLSHALOC(l) = 1 + l / side;
  ILSHA1ST = 1;
  LSHAFIN = 0;
  DT = 60.0f;
  N = 1;
  const double ts = bench::time_of(51, [] {
    ++N;
    LSHA();
  });
  std::printf("LSHA, one sample at %d locations, %d layers, %d constituents: %.1f us\n", NLSHALOC, kc,
              NTIDCON, ts * 1e6);

  // Section writers: 10 sections of 200 cells, salinity on.
  const int nsec = 10, ncell = std::min(200, side);
  NCNVSEC = NVCNVSEC = nsec;
  NCNVCELL.allocate(nsec);
  NVCNVCELL.allocate(nsec);
  VCNVANG.allocate(nsec);
  for (IArr2* a : {&ICNVSEC, &JCNVSEC, &IVCNVSEC, &JVCNVSEC}) a->allocate(ncell, nsec);
  CNVSECNM.assign(nsec, "SECTION");
  VCNVSECNM.assign(nsec, "SECTION");
  for (int s = 1; s <= nsec; ++s) {
    NCNVCELL(s) = NVCNVCELL(s) = ncell;
    VCNVANG(s) = 10.0f * s;
    for (int m = 1; m <= ncell; ++m)
      ICNVSEC(m, s) = IVCNVSEC(m, s) = m, JCNVSEC(m, s) = JVCNVSEC(m, s) = 1 + (s * 17) % side;
  }
  TRANSW(1) = 1;
  ICNV1ST(1) = 1;
  IVCNV1ST = 1;
  TUNIT = 86400.0f;
  CNVOUT(1);
  VELCNVOUT();
  const double tc = bench::time_of(7, [] { CNVOUT(1); });
  const double tv = bench::time_of(7, [] { VELCNVOUT(); });
  std::printf("CNVOUT salinity, %d sections of %d cells: %.2f ms per event\n", nsec, ncell, tc * 1e3);
  std::printf("VELCNVOUT, %d sections of %d cells: %.2f ms per event\n", nsec, ncell, tv * 1e3);

  // Profiles: 10 entries due at this step, 20 depths.
  NVSFPT = 10;
  NVSFPZ = 20;
  VSFPZ.allocate(NVSFPZ);
  for (int n = 1; n <= NVSFPZ; ++n) VSFPZ(n) = 0.25f * n;
  for (IArr1* a : {&IVSFPC, &JVSFPC, &NVSFPSTEP}) a->allocate(NVSFPT);
  VSFPTIME.allocate(NVSFPT);
  for (int m = 1; m <= NVSFPT; ++m) IVSFPC(m) = m, JVSFPC(m) = 2, NVSFPSTEP(m) = N;
  IVSFP1ST = 1;
  const double tp = bench::time_of(7, [] { VSFPOUT(); });
  std::printf("VSFPOUT, %d entries of %d depths: %.2f ms per event\n", NVSFPT, NVSFPZ, tp * 1e3);
  io::close_all();
  return 0;
}
