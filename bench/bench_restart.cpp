// Speed of the restart file: one write of "RESTART.OUT" and one read of it
// as "RESTART.INP", on a 200 x 200 basin of 10 layers with salinity and
// temperature, in ns per cell-layer and in seconds. The files go to the
// current directory.
//
// Usage: bench_restart [quick]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bench_common.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Fills the state with uniform geometry and simple flow, salinity and temperature patterns. The
// grid has to be built first, since LC and LA bound the allocation and the loops.
void basin(int nx, int ny, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, ny, kc);
  bench::equal_layers(kc);
  TEMBL.allocate(LC, 8);
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = DXFACU(l) = DYFACU(l) = DXFACV(l) = DYFACV(l) = 100.0f;
    // Inverse of the 100 m by 100 m cell area, so it has to change together with the sides above.
    RCELLAREA(l) = 1e-4f;
    SUB(l) = SVB(l) = SWVEL(l) = 1.0f;
    BELV(l) = -5.0f;
    // Depths repeat every 97 cells between 5.000 and 5.096 m: cell 100 has remainder 3 and gets
    // 5.003 m.
    HP(l) = H1P(l) = HPWQ(l) = HPWQ1(l) = 5.0f + 0.001f * (l % 97);
    UHDYE(l) = VHDXE(l) = 50.0f;
    for (int k = 1; k <= kc; ++k)
      U(l, k) = V(l, k) = 0.2f * std::cos(0.02f * (l + k)), SAL(l, k) = 30.0f - k, TEM(l, k) = 12.0f;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamo;
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int side = quick ? 60 : 200, kc = 10;
  basin(side, side, kc);
  RSTOUTC(1) = RSTOUTC(2) = RSTINC(1) = RSTINC(2) = 1;
  IRSTIN = 1;
  IWETDRY = 1;
  TUNIT = 86400.0f;
  DT = 60.0f;
  N = 100;
  // Cells run from 2 to LA, hence LA - 1; a full 200 x 200 grid of 10 layers gives 400,000
  // cell-layers.
  const double cells = double(LA - 1) * kc;
  const auto t0 = Clock::now();
  RSTWRITE(0);
  const double tw = std::chrono::duration<double>(Clock::now() - t0).count();
  // Copying falls between the two timed spans and counts in neither. Overwriting lets the
  // benchmark run again in the same directory, where copy_file would otherwise throw on the
  // existing file.
  std::filesystem::copy_file("RESTART.OUT", "RESTART.INP",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("TEMPB_RST.OUT", "TEMPB_RST.INP",
                             std::filesystem::copy_options::overwrite_existing);
  const auto t1 = Clock::now();
  RSTREAD1();
  const double tr = std::chrono::duration<double>(Clock::now() - t1).count();
  io::close_all();
  std::printf("RSTWRITE(0), %d cells, %d layers: %.1f ns per cell-layer (%.3f s)\n", LA - 1, kc,
              tw / cells * 1e9, tw);
  // Seconds per cell-layer times 1e9 gives ns: 0.04 s over 400,000 prints 100.0.
  std::printf("RSTREAD1, the same file: %.1f ns per cell-layer (%.3f s)\n", tr / cells * 1e9, tr);
  return 0;
}
