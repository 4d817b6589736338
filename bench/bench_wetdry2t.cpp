// Speed of the two-level free-surface step with wetting and drying on a
// 200x200 basin of 100 m cells in 10 layers: a planar beach whose bed rises
// from 10 m below the still surface at its west end to 0.5 m above it at its
// east end, the surface swaying in the first basin mode of 0.5 m, so that
// about a tenth of the cells lie dry and the shoreline moves back and forth
// across some ten columns. Over 40 steps of 30 s from the same start: the
// time per cell-layer per call with drying passes (IWETDRY 1) and with
// rewetting passes (IWETDRY 99), the mean and largest count of repeated
// passes, and the ratio to the plain step (CALPUV2T, no wetting and
// drying) on the same basin with its beach lowered below the surface, on
// one thread and on four. Then the three-level pass with drying
// (CALPUVDRY, leapfrog passes over 2 DT with a correction pass after every
// third) against the plain three-level pass (CALPUV) the same way, with
// the mean and largest number of solves per call.
//
// Usage: bench_wetdry2t [quick]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_common.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

using namespace tamo;

namespace {

constexpr int kNx = 200, kNy = 200, kKc = 10;
constexpr float kDx = 100.0f;

float beach_bed(int i, float top) { return -10.0f + (10.0f + top) * static_cast<float>(i - 2) / (kNx - 1); }

void build() {
  ZRADD = 0.01f;
  ZRFAC = DEPFAC = BELFAC = 1.0f;
  DEPMIN = 0.01f;
  HDRYTH = 0.05f;
  HWETTH = 0.05f;
  IWETDRY = 1;  // cells may start dry
  bench::ringed_basin(kNx, kNy, kKc, kDx, [](int l) {
    BELV(l) = -10.0f;
    HSTATIC(l) = 10.0f;
  });
  bench::surface_forcing_fields();
  GI = 1.0f / G;
  DT = 30.0f;
  RSQTOL = 1.0e-10f;
  MAXITER = 1000;
  ISOLVER = 9;
  BFIMPWT = 1.0f;
  BFEXPWT = 0.0f;
  RAMPFAC = 1.0f;
  NSTEPS = 1 << 30;
}

// The beach with its top at top (m above the still surface), the surface
// in the first mode, a 4 cm film where the bed stands above it.
void start(float top) {
  const float pi = 3.14159265f;
  for (int L = 2; L <= LA; ++L) {
    BELV(L) = beach_bed(IL(L), top);
    const float eta = 0.5f * std::cos(pi * (IL(L) - 1.5f) / kNx);
    const float h = std::max(eta - BELV(L), 0.04f);
    HP(L) = H1P(L) = H2P(L) = h;
    P(L) = P1(L) = G * (h + BELV(L));
  }
  bench::face_depths_from_cells();
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE})
    a->fill(0.0f);
  for (int L = 1; L <= LC; ++L) {
    SUB(L) = SUBINI(L);
    SVB(L) = SVBINI(L);
    HWFACU1(L) = HWFACU(L);
    HWFACV1(L) = HWFACV(L);
    IDRY(L) = 0;
    IDRYST(L) = 0;
    WETMASK(L) = true;
  }
  N = 0;
}

// The repeated passes of every call, from the " NCORDRY =" lines of the run
// log, which is started afresh.
void pass_counts(double& mean, int& largest) {
  io::close(8);
  std::FILE* f = std::fopen("TAMOLOG.OUT", "r");
  long sum = 0, n = 0;
  largest = 0;
  char line[256];
  while (f && std::fgets(line, sizeof line, f))
    if (const char* at = std::strstr(line, " NCORDRY =")) {
      const int c = std::atoi(at + 10);
      sum += c;
      ++n;
      largest = std::max(largest, c);
    }
  if (f) std::fclose(f);
  std::remove("TAMOLOG.OUT");
  mean = n ? double(sum) / n : 0.0;
}

double run(const char* name, int iwetdry, int threads, int steps) {
  omp_set_num_threads(threads);
  IWETDRY = iwetdry;
  start(iwetdry > 0 ? 0.5f : -1.0f);
  int dry = 0;
  for (int L = 2; L <= LA; ++L) dry += HP(L) <= HDRYTH ? 1 : 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s) {
    N = N + 1;
    TIMESEC = N * DT;
    if (iwetdry > 0)
      CALPUV2TDRY();
    else
      CALPUV2T();
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double ns = total * 1.0e9 / (static_cast<double>(LA - 1) * kKc * steps);
  double mean = 0.0;
  int largest = 0;
  pass_counts(mean, largest);
  std::printf("%-22s %d thread(s): %8.3f ns per cell-layer per call, %4.1f%% dry at the start, "
              "repeated passes mean %.2f, largest %d\n",
              name, threads, ns, 100.0 * dry / (LA - 1), mean, largest);
  return ns;
}

// The three-level passes: leapfrog with a correction pass after every third
// (the correction pass does not advance N), CALPUVDRY on the beach or
// CALPUV on the lowered one.
double run_three_level(const char* name, bool drying, int threads, int steps) {
  omp_set_num_threads(threads);
  IWETDRY = drying ? 1 : 0;
  I2TLMODE = 0;
  start(drying ? 0.5f : -1.0f);
  DT2 = 2.0f * DT;
  long solves = 0;
  int calls = 0, largest = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; N < steps; ++k) {
    const int istl = k % 4 == 3 ? 2 : 3;
    if (istl == 3) {
      N = N + 1;
      TIMESEC = N * DT;
    }
    WTL1 = istl == 3 ? 1.0f : 0.5f;
    WTL2 = istl == 3 ? 0.0f : 0.5f;
    if (drying) {
      CALPUVDRY(istl);
      const int n = external_detail::last_call_passes();
      solves += n;
      largest = std::max(largest, n);
    } else {
      CALPUV(istl);
    }
    ++calls;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double ns = total * 1.0e9 / (static_cast<double>(LA - 1) * kKc * calls);
  std::printf("%-22s %d thread(s): %8.3f ns per cell-layer per call", name, threads, ns);
  if (drying) std::printf(", solves per call mean %.2f, largest %d", double(solves) / calls, largest);
  std::printf("\n");
  return ns;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return bench::run_in_scratch("bench_wetdry2t", false, [quick] {
    build();
    const int steps = quick ? 3 : 40;
    std::printf("two-level free surface with wetting and drying, %dx%d cells, %d layers, %d steps\n",
                kNx, kNy, kKc, steps);
    for (int threads : {1, 4}) {
      const double plain = run("CALPUV2T (no drying)", 0, threads, steps);
      const double drying = run("CALPUV2TDRY, IWETDRY 1", 1, threads, steps);
      const double rewet = run("CALPUV2TDRY, IWETDRY 99", 99, threads, steps);
      std::printf("ratio to the plain step, %d thread(s): %.2f (IWETDRY 1), %.2f (IWETDRY 99)\n",
                  threads, drying / plain, rewet / plain);
    }
    std::printf("three-level free surface, leapfrog with a correction pass every third step\n");
    for (int threads : {1, 4}) {
      const double plain = run_three_level("CALPUV (no drying)", false, threads, steps);
      const double drying = run_three_level("CALPUVDRY, IWETDRY 1", true, threads, steps);
      std::printf("ratio to the plain pass, %d thread(s): %.2f\n", threads, drying / plain);
    }
    return 0;
  });
}
