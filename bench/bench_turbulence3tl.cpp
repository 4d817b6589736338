// Speed of the turbulence members of the three-level drivers and of
// closure 2.
//
// The stratified, sheared basin of the mixing benchmark (200 x 200 cells, 10
// layers) with a length scale of a tenth of the depth and the depth of every
// level set, runs per pass the three-level transport of closure 1 in its
// newer form (CALQQ1) in a leapfrog and a correction pass and in its older
// form (CALQQ1OLD, leapfrog), the viscosity and diffusivity of closure 2
// (CALAVB2) and its turbulence transport (CALQQ2). It reports for each the
// time per cell-layer and pass, serial and on four threads.
//
// Usage: bench_turbulence3tl [steps]   (default 20; "quick" runs one)
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "internal/turbulence.hpp"
#include "mixing_basin.hpp"

using namespace tamo;

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  bench::prepare_basin();
  DT2 = 2.0f * DT;
  ADVOPT(0) = 2;
  CLASSOPT(0) = 2;
  TURBB2.allocate(LC, Dim(0, KC));  // the buoyancy variance's B2, switched on after sizing
  for (int l = 1; l <= LC; ++l) H2P(l) = HP(l);
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) {
      TURBLEN(l, k) = k == 0 || k == KC ? 0.0f : 0.1f;
      QQ1(l, k) = QQ(l, k);
      QQLEN(l, k) = QQLEN1(l, k) = QQ(l, k) * TURBLEN(l, k);
    }
  CALAVB(3);  // viscosities and the turbulence diffusivity of the state
  struct Routine {
    const char* name;
    std::function<void()> call;
  };
  const Routine routines[] = {
      {"CALQQ1 (3)", [] { CALQQ1(3); }},
      {"CALQQ1 (2)", [] { CALQQ1(2); }},
      {"CALQQ1OLD", [] { CALQQ1OLD(3); }},
      {"CALAVB2", [] { CALAVB2(3); }},
      {"CALQQ2", [] { CALQQ2(3, 0); }},
  };
  std::printf("%d x %d cells, %d layers, %d steps\n", bench::kNx, bench::kNy, bench::kKc, steps);
  std::printf("%-12s %14s %14s\n", "routine", "ns/cell-layer", "4 threads");
  for (const Routine& r : routines) {
    N = 1;
    const double serial = bench::time_routine(r.call, steps, 1);
    const double four = bench::time_routine(r.call, steps, 4);
    std::printf("%-12s %14.2f %14.2f\n", r.name, serial, four);
  }
  return 0;
}
