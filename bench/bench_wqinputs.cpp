// Run-time water-quality inputs of one water-quality step on a 200 x 200
// grid of 10 layers: the boundary series (one series of per-layer values
// for each of the 21 variables), the point-source loads of 50 sources on 5
// load series, and the wet deposition of every cell. Prints ns per
// cell-layer per step of the three calls together, serial (the inputs run
// on the main thread, so a threaded figure does not apply), in a temporary
// folder. "quick" runs a 50 x 50 grid for a check that it runs.
#include <cstdio>
#include <string>

#include "bench_common.hpp"
#include "platform/clock.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/wqcontrol.hpp"

namespace {

using namespace tamo;

constexpr int kLayers = 10;
constexpr int kPoints = 1000;  // series points, ten minutes apart
constexpr int kSources = 50;
constexpr int kLoadSeries = 5;

void write_series_files() {
  std::string head;
  for (int i = 0; i < 15; ++i) head += "C heading\n";
  for (int nw = 1; nw <= 21; ++nw) {
    std::string name = "CWQSR" + std::string(nw < 10 ? "0" : "") + std::to_string(nw) + ".INP";
    std::FILE* fp = std::fopen(name.c_str(), "w");
    std::fputs(head.c_str(), fp);
    std::fprintf(fp, "0 %d 1 0 1 0\n", kPoints);
    for (int m = 0; m < kPoints; ++m) {
      std::fprintf(fp, "%d", 600 * m);
      for (int k = 0; k < kLayers; ++k) std::fprintf(fp, " %.3f", 1.0 + 0.01 * (m % 17) + 0.1 * k);
      std::fputc('\n', fp);
    }
    std::fclose(fp);
  }
  std::FILE* fp = std::fopen("WQPSL.INP", "w");
  for (int i = 0; i < 13; ++i) std::fputs("C heading\n", fp);
  for (int ns = 1; ns <= kLoadSeries; ++ns) {
    std::fprintf(fp, "%d 1 0 1 0\n", kPoints);
    for (int m = 0; m < kPoints; ++m)
      for (int line = 0; line < 3; ++line) {
        if (line == 0) std::fprintf(fp, "%d", 600 * m);
        for (int v = 0; v < 7; ++v) std::fprintf(fp, " %.3f", 0.5 + 0.01 * ((m + v) % 13));
        std::fputc('\n', fp);
      }
  }
  std::fclose(fp);
}

void build_model(int side) {
  bench::rectangle_basin(side, side, kLayers);
  WTLBOT.allocate(KC);
  WTLTOP.allocate(KC);
  for (int k = 1; k <= KC; ++k) {
    WTLBOT(k) = static_cast<float>(KC - k) / static_cast<float>(KC - 1);
    WTLTOP(k) = static_cast<float>(k - 1) / static_cast<float>(KC - 1);
  }
  NWQV = 21;
  NWQZ = NWQTD = NWQTS = 1;
  NWQPS = kSources;
  wq::size_wq_fields();
  for (int nw = 1; nw <= NWQV; ++nw) {
    NWQCSR(nw) = 1;
    ATMCWQ(nw) = 0.01f;
  }
  IWQPS = kSources;
  NPSSER = kLoadSeries;
  for (int m = 1; m <= kSources; ++m) {
    IPSWQ(m) = 1 + (37 * m) % side;
    JPSWQ(m) = 1 + (53 * m) % side;
    KPSWQ(m) = m % 3 == 0 ? 0 : 1 + m % KC;
    NSPSWQ(m) = m % (kLoadSeries + 1);
    for (int nw = 1; nw <= NWQV; ++nw) PSLWQ(m, nw) = 100.0f;
    const int L = LIJMAP(IPSWQ(m), JPSWQ(m));
    for (int k = 1; k <= KC; ++k) LPSWQ(L, k) = m;
  }
  RAINFLX.allocate(LC);
  RAINFLX.fill(1.0e-7f);
  CELLAREA.allocate(LC);
  CELLAREA.fill(10000.0f);
  DT = 60.0f;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  IDTDYN = 0;
  IGVC = 0;
}

void step() {
  RCWQSR();
  RWQPSL();
  WQATMDEP();
  ITNWQ += 2;
  ++N;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int side = quick ? 50 : 200;
  return bench::run_in_scratch("tamo_bench_wqinputs", false, [&] {
    write_series_files();
    build_model(side);
    N = 0;
    ITNWQ = 0;
    step();  // reads the files and writes the diagnostics
    const int calls = quick ? 5 : 200;
    const double s = bench::time_of(quick ? 1 : 5, [&] {
      for (int c = 0; c < calls; ++c) step();
    });
    const double ns = s * 1e9 / (static_cast<double>(side) * side * kLayers * calls);
    std::printf("water-quality inputs, %d x %d x %d, %d sources, 21 series, serial: %.3f ns per cell-layer per step\n",
                side, side, kLayers, kSources, ns);
    return 0;
  });
}
