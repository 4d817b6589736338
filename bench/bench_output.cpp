// Speed of the snapshot and time-series writers on a 200 x 200 basin of 10
// layers (40,000 water cells): one event each of the salinity contours
// (layout 2), the surface snapshot (layout 2 and binary), the vectors
// (layout 1 and binary), the binary bed snapshot, the time series at 999
// locations with the hydrodynamic families, and the residual writers of a
// period end: the salinity contours (layout 2), the vectors (layout 1), the
// section velocities on 9 sections of 200 cells (per section cell), and the
// residual three-dimensional dump on 20 levels with every row selected and
// the box slices of the whole grid, and the field dumps of the salinity
// and the velocities as scaled text and as float binary. The writers run
// on the main thread, so one figure per writer: the median ms per event and ns per
// water cell (per location for the time series), files written in a
// scratch folder.
//
// Usage: bench_output [quick]
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "linkage/linkage.hpp"
#include "output/output.hpp"
#include "platform/units.hpp"
#include "sediment/bedinit.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/sizes.hpp"

namespace {

// A rectangle of nx x ny water cells numbered row by row, closed around.
void basin(int nx, int ny, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, ny, kc);
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = DXFACV(l) = DYFACU(l) = 100.0f;
    CELLAREA(l) = 1.0e4f;
    ROTEU(l) = ROTNV(l) = 1.0f;
    SFULLC(l) = PBMASK(l) = 1.0f;
    UCWGTW(l) = UCWGTE(l) = VCWGTS(l) = VCWGTN(l) = 1.0f;
    HP(l) = 2.0f + 0.001f * static_cast<float>(l % 97);
    BELV(l) = -2.0f;
    DLONG(l) = 100.0f * IL(l);
    DLAT(l) = 100.0f * JL(l);
    UHDYE(l) = VHDXE(l) = 50.0f;
    RHU(l) = RHV(l) = 0.5f;
    for (int k = 1; k <= kc; ++k) {
      const float s = std::sin(0.01f * static_cast<float>(l + 7 * k));
      U(l, k) = 0.3f * s;
      V(l, k) = 0.2f * s;
      SAL(l, k) = 30.0f - static_cast<float>(k);
      SALLPF(l, k) = SAL(l, k) + 0.1f * s;
      UHLPF(l, k) = ULPF(l, k) = U(l, k);
      VHLPF(l, k) = VLPF(l, k) = V(l, k);
      UCORLPF(l, k) = 0.1f * U(l, k);
      VCORLPF(l, k) = 0.1f * V(l, k);
    }
    HLPF(l) = HSTATIC(l) = HP(l);
    RHP(l) = 1.0f / HP(l);
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(1) = 1;
  N = 100;
  DT = 10.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  CTE2P667 = 1.0f;
  QQMIN = 1e-8f;
}

// The timings and their table, in the current folder.
int run(bool quick) {
  using namespace tamo;
  const int nx = quick ? 60 : 200, kc = 10, reps = quick ? 3 : 7;
  basin(nx, nx, kc);
  const double cells = static_cast<double>(LA - 1);

  struct Row {
    const char* what;
    double s;
    double per;  // items the ns figure divides by
  };
  std::vector<Row> rows;
  ICONHFMT(1) = 2;
  rows.push_back({"CONHOUT kind 1, layout 2", bench::time_of(reps, [] {
                    ICONH1ST(1) = 1;
                    CONHOUT(1, SAL);
                  }),
                  cells});
  ISURFFMT = 2;
  rows.push_back({"SURFCON layout 2", bench::time_of(reps, [] {
                    ISURF1ST = 1;
                    SURFCON();
                  }),
                  cells});
  ISURFFMT = 3;
  ISURF1ST = 1;
  rows.push_back({"SURFCON binary", bench::time_of(reps, [] { SURFCON(); }), cells});
  IVECHOUT = 1;
  IVECHFMT = 1;
  rows.push_back({"VECHOUT layout 1", bench::time_of(reps, [] {
                    IVECH1ST = 1;
                    VECHOUT();
                  }),
                  cells});
  IVECHFMT = 3;
  IVECH1ST = 1;
  rows.push_back({"VECHOUT binary", bench::time_of(reps, [] { VECHOUT(); }), cells});
  ICONHOUT(8) = 1;
  BEDBINOUT(1);
  rows.push_back({"BEDBINOUT(0)", bench::time_of(reps, [] { BEDBINOUT(0); }), cells});

  // 999 locations spread over the basin, with the hydrodynamic families.
  const int m = 999;
  ITSOUT = 1;
  MLTMSR = m;
  NTSWSET = 1;
  for (IArr1* a : {&ILTMSR, &JLTMSR, &NTSWSETL, &MTSSEL, &MTSCON, &MTSAVB, &MTSUVE, &MTSUVT, &MTSUV3, &MTSQQE,
                   &MTSQQ3})
    a->allocate(m);
  TSLABEL.assign(static_cast<std::size_t>(m), "");
  for (int i = 1; i <= m; ++i) {
    ILTMSR(i) = 1 + (i * 7) % nx;
    JLTMSR(i) = 1 + (i * 13) % nx;
    NTSWSETL(i) = 1;
    MTSSEL(i) = MTSAVB(i) = MTSUVE(i) = MTSUVT(i) = MTSUV3(i) = MTSQQE(i) = MTSQQ3(i) = 1;
  }
  NTSWIN.allocate(1);
  NTSWIN(1) = 1;
  TSWBEG.allocate(1, 1);
  TSWEND.allocate(1, 1);
  TSWEND(1, 1) = 1.0e9f;
  TSOUTFAC = 86400.0f;
  ITS1ST = 1;
  TSOUT();  // the headers
  rows.push_back({"TSOUT 999 locations", bench::time_of(reps, [] { TSOUT(); }), static_cast<double>(m)});

  // The residual writers of one period end.
  ICONHFMT(1) = 2;
  IRCONH1ST(1) = 1;
  RCNHOUT(1, SALLPF);  // the headers
  rows.push_back({"RCNHOUT kind 1, layout 2", bench::time_of(reps, [] { RCNHOUT(1, SALLPF); }), cells});
  IRVECHOUT = 1;
  IVECHFMT = 1;
  IRVEC1ST = 1;
  RVECHOUT();
  rows.push_back({"RVECHOUT layout 1", bench::time_of(reps, [] { RVECHOUT(); }), cells});
  // Nine sections (the most the residual files name) along grid rows.
  const int sections = 9, length = nx;
  NVCNVSEC = sections;
  NVCNVCELL.allocate(sections);
  VCNVANG.allocate(sections);
  VCNVSECNM.assign(static_cast<std::size_t>(sections), "ROW");
  IVCNVSEC.allocate(length, sections);
  JVCNVSEC.allocate(length, sections);
  for (int n = 1; n <= sections; ++n) {
    NVCNVCELL(n) = length;
    VCNVANG(n) = 10.0f * n;
    for (int i = 1; i <= length; ++i) IVCNVSEC(i, n) = i, JVCNVSEC(i, n) = 1 + (n * 17) % nx;
  }
  ZZ.allocate(kc);
  for (int k = 1; k <= kc; ++k) ZZ(k) = (static_cast<float>(k) - 0.5f) / static_cast<float>(kc);
  KS = kc - 1;
  IRVCNVOUT = IRVCNV1ST = 1;
  RVLCNVOUT();
  rows.push_back({"RVLCNVOUT 9 x 200 cells", bench::time_of(reps, [] { RVLCNVOUT(); }),
                  static_cast<double>(sections * length)});
  // Twenty levels through the water column, every row, box slices on.
  IR3DOUT = 1;
  N3DLEV = 20;
  ELV3DMIN = -2.2f;
  ELV3DMAX = 0.2f;
  I3DGRID = 1;
  I3DWIN1 = J3DWIN1 = 1;
  I3DWIN2 = ICOLSG = ICOLS;
  J3DWIN2 = JROWSG = JROWS;
  set_3d_output_levels();
  for (int r = 1; r <= 9; ++r) I3DVAR(r) = 1, I3DSCL(r) = 1;
  rows.push_back({"ROUT3D 20 levels, box", bench::time_of(reps, [] { ROUT3D(); }), cells});
  // Field dumps of the salinity and the three velocity components, scaled
  // text and float binary, each event starting its files afresh.
  IDUMPAPP = IDUMPSEL = IDUMPWQ = IDUMPOFF = 0;
  IDUMPVEL = IDUMPW = IDUMPCON = 1;
  for (int option : {1, 4}) {
    IDUMP = option;
    rows.push_back({option == 1 ? "FLDDUMP option 1, 4 fields" : "FLDDUMP option 4, 4 fields",
                    bench::time_of(reps,
                                   [] {
                                     IDUMP1ST = 1;
                                     FLDDUMP();
                                   }),
                    cells});
  }
  io::close_all();

  std::printf("bench_output: %d x %d cells, %d layers, main thread\n", nx, nx, kc);
  for (const Row& r : rows)
    std::printf("  %-26s %9.2f ms per event %10.1f ns per %s\n", r.what, 1e3 * r.s, 1e9 * r.s / r.per,
                r.per == cells ? "cell" : r.per == 999 ? "location" : "section cell");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return tamo::bench::run_in_scratch("tamo_bench_output", false, [quick] { return run(quick); });
}
