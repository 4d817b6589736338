// Speed of the sediment diagenesis step on a 200 x 200 basin of 10 layers
// (the step reads the bottom layer only), half the cells salt water with
// sulfide and half fresh water with methane.
//
// Per thread count (1 and 4): the median time of one SMSTEP call, in ns per
// cell. Each cell runs the oxygen-demand root search (up to 102 residual
// evaluations of two or three two-by-two solutions) and the phosphate and
// silica balances.
//
// Usage: bench_smstep [quick]
#include <omp.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_common.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"

namespace {

// A diagenesis control file in heading mode: each card after its label
// line or skipped line.
void write_control_file() {
  std::ofstream f("WQ3DSD.INP");
  f << "BENCHMARK\nOF THE DIAGENESIS\nSTEP\n"
    << "* CARD 1\nskip\n1 0 0 0 0\nskip\n0 0.0 0.0 1.0 0\n       I       J  ICSMTS\n"
    << "skip\n  0.0000\n"
    << "* CARD 5\nskip\n0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10\n"
    << "skip\n0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10\n"
    << "skip\n0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10\n"
    << "* CARD 8\nskip\n0.035 0.0018 0.0 0.035 0.0018 0.0 0.035 0.0018 0.0\n"
    << "skip\n1.10 1.15 1.17 1.10 1.15 1.17 1.10 1.15 1.17\n"
    << "* CARD 10\nskip\n0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.00001 1.0\nskip\n1.0 14.0 3.0\n"
    << "* CARD 12\nskip\n1.0 1.0 0.728 0.37 1.123 1.08 100.0 2.0\n"
    << "* CARD 13\nskip\n100.0 100.0 0.2 0.4 1.08 4.0 0.7 1.079 1.0\nskip\n2.6667 2.8571 4.33\n"
    << "* CARD 15\nskip\n0.5 1.1 50.0 40.0 100.0 10.0 1.0 0.0\n"
    << "* CARD 16\nlabel\n1.0 2.0 3.0 0.1 0.2 0.3 10.0 20.0 30.0\n"
    << "* CARD 17\n1.0 2.0 0.1 0.5 1.0 10.0 5.0 0.0 20.0\n"
    << "* CARD 18\nlabel\n1 0.1 0.25 0.001 0.00012 0.131 0.1 0.25 20.0 1.0\n"
    << "* CARD 19\nlabel\n1 0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10\n";
}

void basin(int nx, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, nx, kc);
  bench::equal_layers(kc);
  bench::link_dummy_cells();
  NSMG = 3;
  NSMZ = 1;
  NWQTS = 1;
  NTSSMV = 1;
  NWQTD = 800;
  NWQV = 21;
  DT = 60.0f;
  IS2TIN = 1;
  DTDWQ = DT / 86400.0f;
  DTWQ = 0.25f;
  TSOUTFAC = 86400.0f;
  IWQSI = 1;
  ANCC = ANCD = ANCG = 0.167f;
  WQWC.ensure(LC, KC, 22);
  SMSETUP();
  for (int l = 2; l <= LA; ++l) {
    PBMASK(l) = 1.0f;
    KGVCP(l) = 1;
    HP(l) = 2.0f;
    TEM(l, 1) = 15.0f + 0.001f * static_cast<float>(l % 1000);
    SAL(l, 1) = l % 2 == 0 ? 30.0f : 0.0f;
    WQWC(l, 1, 19) = 4.0f + 0.0001f * static_cast<float>(l % 5000);
    WQWC(l, 1, 14) = 0.1f;
    WQWC(l, 1, 15) = 0.2f;
    PO4DWQ(l, 1) = 0.01f;
    SADWQ(l, 1) = 1.0f;
    DEPLPC(l) = 1.0f;
    DEPRPC(l) = 0.5f;
    DEPLPN(l) = 0.15f;
    DEPRPN(l) = 0.08f;
    DEPLPP(l) = 0.02f;
    DEPRPP(l) = 0.01f;
    DEPBD(l) = 0.1f;
    ALGPCR(l) = 0.01f;
  }
  write_control_file();
  int step = 1;
  RWQ3DSD(step);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int nx = quick ? 70 : 200, kc = 10;
  try {
    basin(nx, kc);
  } catch (const tamo::RunStop& s) {
    std::fprintf(stderr, "set-up stopped: %s\n", s.reason.c_str());
    return 1;
  }
  const double cells = static_cast<double>(nx) * nx;
  std::printf("SMSTEP on %dx%d cells, %d layers (ns per cell per call)\n", nx, nx, kc);
  std::printf("%8s %12s\n", "threads", "SMSTEP");
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    tamo::SMSTEP();  // warm-up
    const double t = tamo::bench::time_of(quick ? 3 : 15, [] { tamo::SMSTEP(); });
    std::printf("%8d %12.1f\n", threads, t / cells * 1e9);
  }
  return 0;
}
