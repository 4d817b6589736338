// Speed of the vertical mixing and of the turbulence transport.
//
// A basin of 200 x 200 water cells and 10 layers with a stratified and
// sheared state (salinity falling and temperature rising towards the
// surface, a current growing with height above the bed, depths from 5 to
// 15 m, transport flows through every face) runs per step, in the order of
// a two-level pass, the equation of state with salinity and temperature on
// (CALBUOY), the viscosity and diffusivity (CALAVB), and the turbulence
// transport in its newer (CALQQ2T) and older (CALQQ2TOLD) form. It reports
// for each routine the time per cell-layer and step, serial and on four
// threads.
//
// Usage: bench_mixing [steps]   (default 20)
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "internal/calbuoy.hpp"
#include "internal/turbulence.hpp"
#include "mixing_basin.hpp"

using namespace tamo;
using bench::kKc;
using bench::kNx;
using bench::kNy;
using bench::prepare_basin;
using bench::time_routine;

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  prepare_basin();
  struct Routine {
    const char* name;
    std::function<void()> call;
  };
  const Routine routines[] = {
      {"CALBUOY", [] { CALBUOY(); }},
      {"CALAVB", [] { CALAVB(2); }},
      {"CALQQ2T", [] { CALQQ2T(2); }},
      {"CALQQ2TOLD", [] { CALQQ2TOLD(2); }},
  };
  std::printf("%d x %d cells, %d layers, %d steps\n", kNx, kNy, kKc, steps);
  std::printf("%-12s %14s %14s\n", "routine", "ns/cell-layer", "4 threads");
  for (const Routine& r : routines) {
    N = 1;
    const double serial = time_routine(r.call, steps, 1);
    const double four = time_routine(r.call, steps, 4);
    std::printf("%-12s %14.2f %14.2f\n", r.name, serial, four);
  }
  return 0;
}
