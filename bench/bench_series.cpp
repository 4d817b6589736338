// Series-file reading speed: a year of ten-minute records (52560 points)
// read by the series readers of the satellite stage, as a "QSER.INP" flow
// series with 20 layers (21 values a line) and an "ASER.INP" atmospheric
// series (8 values a line), written to a temporary directory. Prints the
// seconds each read takes (the best of three, file loading included) and
// checks a few stored values.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_common.hpp"
#include "input/series.hpp"
#include "platform/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace {

constexpr int kPoints = 365 * 144;  // ten-minute records over a year
constexpr int kLayers = 20;

std::string header(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "C header line\n";
  return s;
}

void write_file(const std::string& name, const std::string& head, int columns, int digits_case) {
  std::FILE* fp = std::fopen(name.c_str(), "w");
  if (!fp) {
    std::perror(name.c_str());
    std::exit(1);
  }
  std::fputs(head.c_str(), fp);
  for (int m = 0; m < kPoints; ++m) {
    std::fprintf(fp, "%.6f", m / 144.0);  // days
    for (int c = 0; c < columns; ++c) {
      const double v = 100.0 + 50.0 * std::sin(0.001 * m + c) + (digits_case ? 1.0e-3 * c : 0.0);
      std::fprintf(fp, " %.4f", v);
    }
    std::fputc('\n', fp);
  }
  std::fclose(fp);
}

template <class F>
double best_of_three(F read) {
  double best = 1e30;
  for (int pass = 0; pass < 3; ++pass) {
    const double t0 = tamo::monotonic_seconds();
    read();
    best = std::min(best, tamo::monotonic_seconds() - t0);
  }
  return best;
}

}  // namespace

int main() {
  using namespace tamo;
  return bench::run_in_scratch("tamo_bench_series", false, [] {
    write_file("QSER.INP", header(14) + "0 52560 86400. 0. 1. 0. 0\n", kLayers, 0);
    write_file("ASER.INP",
               header(36) + "52560 86400. 0. 1 1. 1. 1. 1.\n1 0. 0. 0. 0. 0. 0. 10. 0. 0.\n", 7, 1);

    KC = kLayers;
    NQSER = 1;
    const double qser = best_of_three([] { read_qser(); });
    const double qmb = static_cast<double>(std::filesystem::file_size("QSER.INP")) / 1e6;

    LC = 3;
    LA = 2;
    NASER = 1;
    const double aser = best_of_three([] { read_atmosphere(); });
    const double amb = static_cast<double>(std::filesystem::file_size("ASER.INP")) / 1e6;

    const bool ok = QSERNPT(1) == kPoints && std::fabs(QSERTIME(kPoints, 1) - (kPoints - 1) / 144.0) < 1e-3 &&
                    ASERNPT(1) == kPoints && std::fabs(ASERTIME(kPoints, 1) - (kPoints - 1) / 144.0) < 1e-3;
    std::printf("QSER.INP: %d points x %d layers (%.0f values, %.1f MB): %.3f s, %.1f million values/s\n",
                kPoints, kLayers, kPoints * (kLayers + 1.0), qmb, qser, kPoints * (kLayers + 1.0) / qser / 1e6);
    std::printf("ASER.INP: %d points x 7 columns (%.0f values, %.1f MB): %.3f s, %.1f million values/s\n",
                kPoints, kPoints * 8.0, amb, aser, kPoints * 8.0 / aser / 1e6);
    if (!ok) {
      std::printf("stored values do not match the file\n");
      return 1;
    }
    return 0;
  });
}
