// Speed of the residual averaging on a 200 x 200 basin of 10 layers.
//
// Per variant (a period shorter than the reference period, and one of a
// whole reference period with the Lagrangian correlations, each with every
// reader of the means switched on; and the long period with none) and per thread
// count (1 and 4): the median time of an averaging pass that adds the
// fields of the pass, and of a pass that also ends the period (the scaling,
// the correction and the open-boundary sums; no files), in ns per
// cell-layer.
//
// Then the linkage writers of the box-model water-quality program, versions
// 4 to 7, on a ringed basin of the same size whose every water cell is a
// linkage cell: the time of the first call (control file, set-up files and
// the first period) and the median time of a later period, in ms; and the
// same for the linkage writers of the three-dimensional eutrophication
// program (with no face map) and of the whole-grid water-quality program,
// without and with their text twins.
//
// Usage: bench_calmmt [quick]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "platform/units.hpp"
#include "linkage/linkage.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/constituents.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/sizes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A rectangle of nx x ny water cells numbered row by row, closed around.
void basin(int nx, int ny, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, ny, kc);
  bench::equal_layers(kc);
  bench::link_dummy_cells();
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = DXFACV(l) = DYFACU(l) = 100.0f;
    CELLAREA(l) = 1.0e4f;
    ROTEU(l) = ROTNV(l) = 1.0f;
    SUB(l) = SVB(l) = l >= 2 && l <= LA ? 1.0f : 0.0f;
    HSTATCOR(l) = HSTATIC(l) = 2.0f;
    HP(l) = 2.0f + 0.001f * static_cast<float>(l % 97);
    UHDYE(l) = VHDXE(l) = 50.0f;
    for (int k = 1; k <= kc; ++k) {
      const float s = std::sin(0.01f * static_cast<float>(l + 7 * k));
      U(l, k) = 0.3f * s;
      V(l, k) = 0.2f * s;
      UHDY(l, k) = VHDX(l, k) = 60.0f * s;
      SAL(l, k) = 30.0f - static_cast<float>(k);
      AHCELL(l, k) = 1.0f;
    }
    for (int k = 1; k < kc; ++k) {
      W(l, k) = 1e-4f;
      AB(l, k) = 1e-3f;
    }
  }
  DT = 10.0f;
  DEPMIN = 0.1f;
  IWASP = IRCA = IICM = 0;
  NSTEPINC = 1;
}

// Every reader of the means switched on (all means formed), or none (only
// the means that the depth, the flows and the salinity give every reader).
// The outputs wait for the end of the run, which the passes never reach,
// so no file is written.
void readers(bool on) {
  using namespace tamo;
  IRESAVG = 1;
  NSTEPS = 1 << 30;
  NRESPRTP = IDISP = IRESTROUT = on ? 1 : 0;
  if (on) IDISP = 2;
  for (int k = 2; k <= 4; ++k) IRCONH(k) = on ? 1 : 0;
}

// Median times (s) of an adding pass and of a period-ending pass.
void time_variant(int nlogper, int nstepref, int reps, double& add, double& end) {
  using namespace tamo;
  NLOGPER = nlogper;
  NSTEPREF = nstepref;
  std::vector<double> adds, ends;
  for (int r = 0; r < reps; ++r) {
    NMMTCNT = 1;
    for (int pass = 1; pass <= nlogper; ++pass) {
      N = pass;
      const auto t0 = Clock::now();
      CALMMT();
      const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
      (pass == nlogper ? ends : adds).push_back(dt);
    }
  }
  add = bench::median(adds);
  end = bench::median(ends);
}

// The linkage numbering of the basin: every water cell a linkage cell, in
// the order of the model's own numbering.
void link_every_cell() {
  using namespace tamo;
  for (int j = 0; j <= JROWS + 1; ++j)
    for (int i = 0; i <= ICOLS + 1; ++i) {
      IJCTCLT(i, j) = IJCT(i, j);
      LIJCLT(i, j) = LIJMAP(i, j);
    }
  LACLT = LA;
  LCLT = LACLT + 1;
  for (IArr1* a : {&ILCLT, &JLCLT, &LCTCLT, &LNCLT, &LSCLT}) a->allocate(LCLT);
  for (int lt = 2; lt <= LACLT; ++lt) {
    ILCLT(lt) = IL(lt);
    JLCLT(lt) = JL(lt);
    LCTCLT(lt) = 5;
    LSCLT(lt) = LSCELL(lt) == LC ? LCLT : LSCELL(lt);
    LNCLT(lt) = LNCELL(lt) == LC ? LCLT : LNCELL(lt);
  }
  for (int l = 1; l <= LC; ++l) {
    HLPF(l) = 2.0f;
    QSUMELPF(l) = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      UHLPF(l, k) = 0.5f * SUB(l);
      VHLPF(l, k) = 0.25f * SVB(l);
      AHULPF(l, k) = AHVLPF(l, k) = 1.0f;
    }
    for (int k = 1; k < KC; ++k) {
      WLPF(l, k) = 1e-5f;
      ABLPF(l, k) = 1e-3f;
    }
  }
}

const char* kControl[4] = {
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75\nC\nC\n4 5 1.25 1.75\nC\nC\n.1\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n4 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n4 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02 .5 .6 .7\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n4 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02 .5 .6 .7\n",
};

// Times (s) of the first call and the median of later periods of the
// writer of one version; the hydrodynamic file of versions 6 and 7 is the
// unformatted one.
int time_writer(int version, int reps, double& first, double& later) {
  using namespace tamo;
  void (*writers[4])() = {WASPOUT4, WASPOUT5, WASPOUT6, WASPOUT7};
  return bench::run_in_scratch("bench_wasp", false, [&] {
    io::open(1, "TAMO.WSP");
    io::get(1).write_line(kControl[version - 4]);
    io::close(1);
    IWASP = version;
    ILINK1ST = 1;
    N = NLOGPER = 100;
    NSTEPREF = 100;
    NSTEPS = 100 * (reps + 1);
    const auto t0 = Clock::now();
    writers[version - 4]();
    first = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
      N += NLOGPER;
      const auto t1 = Clock::now();
      writers[version - 4]();
      times.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
    }
    later = bench::median(times);
    return 0;
  });
}

// Times (s) of the first call and the median of later periods of the
// eutrophication linkage (icm) or of the whole-grid one, with the text
// twins when asc is 1.
int time_grid_writer(bool icm, int asc, int reps, double& first, double& later) {
  using namespace tamo;
  return bench::run_in_scratch("bench_gridlink", false, [&] {
    auto control = [](const char* name, const std::string& text) {
      io::open(1, name);
      io::get(1).write_line(text);
      io::close(1);
    };
    if (icm) {
      control("TAMO.ICM", "C\nC\nC\nC\nC\nC\nC\nC\nC\n" + std::to_string(asc) + " 1 1 1 1 0 0");
      control("TAMO_C_ICM.INP", "C\nC\nC\nC\nC\nC\nC");
      control("TAMO_F_ICM.INP", "C\nC\nC\nC\nC\nC\nC\nC");
    } else {
      control("TAMO.RCA", "C\nC\nC\nC\n" + std::to_string(asc) + " 1 1");
    }
    void (*writer)() = icm ? ICMLINK : RCALINK;
    ILINK1ST = 1;
    N = NLOGPER = 100;
    NSTEPREF = 100;
    const auto t0 = Clock::now();
    writer();
    first = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
      N += NLOGPER;
      const auto t1 = Clock::now();
      writer();
      times.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
    }
    later = bench::median(times);
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int nx = quick ? 60 : 200, kc = 10;
  basin(nx, nx, kc);
  const double cl = static_cast<double>(nx) * nx * kc;
  std::printf("CALMMT on %dx%dx%d (ns per cell-layer per call)\n", nx, nx, kc);
  std::printf("%-8s %8s %12s %12s\n", "variant", "threads", "adding", "period end");
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (int v = 0; v <= 2; ++v) {
      double add = 0, end = 0;
      readers(v < 2);
      time_variant(10, v == 0 ? 100 : 10, quick ? 2 : 8, add, end);
      const char* name = v == 0 ? "short" : v == 1 ? "long" : "unread";
      std::printf("%-8s %8d %12.2f %12.2f\n", name, threads, add / cl * 1e9, end / cl * 1e9);
    }
  }

  tamo::IRESAVG = tamo::IRESTROUT = tamo::NRESPRTP = tamo::IDISP = 0;
  for (int k = 2; k <= 4; ++k) tamo::IRCONH(k) = 0;
  tamo::bench::ringed_basin(nx, nx, kc, 100.0f, [](int l) {
    tamo::HSTATIC(l) = 2.0f;
    tamo::BELV(l) = -2.0f;
  });
  link_every_cell();
  std::printf("Linkage writers on %dx%dx%d (ms per call)\n", nx, nx, kc);
  std::printf("%-8s %12s %12s\n", "version", "first call", "period");
  int status = 0;
  for (int version = 4; version <= 7; ++version) {
    double first = 0, later = 0;
    status |= time_writer(version, quick ? 1 : 3, first, later);
    std::printf("%-8d %12.1f %12.1f\n", version, first * 1e3, later * 1e3);
  }
  std::printf("%-14s %12s %12s\n", "writer", "first call", "period");
  for (int icm = 1; icm >= 0; --icm)
    for (int asc = 0; asc <= 1; ++asc) {
      double first = 0, later = 0;
      status |= time_grid_writer(icm == 1, asc, quick ? 1 : 3, first, later);
      const std::string name = std::string(icm ? "ICMLINK" : "RCALINK") + (asc ? " text" : "");
      std::printf("%-14s %12.1f %12.1f\n", name.c_str(), first * 1e3, later * 1e3);
    }
  return status;
}
