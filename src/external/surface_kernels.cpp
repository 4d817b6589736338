// Pieces of the free-surface passes that every three-level external step
// forms the same way: the phases of the harmonic constituents of the open
// boundaries, the surface potential of a boundary entry, and the lines of
// the continuity residual.
//
// Reads N, DT, TUNIT, TSTART, IDTDYN, TIMESEC, NTIDCON, TCPERIOD, PI2,
// PSERT, IL, JL. Writes HARMCOS, HARMSIN and the console.
#include <cmath>
#include <string>

#include "external/eqdump.hpp"
#include "platform/console.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo::external_detail {

float harmonic_time() {
  if (IDTDYN != 0) return static_cast<float>(TIMESEC);
  return TUNIT * TSTART + DT * static_cast<float>(N);
}

void harmonic_phases(float t) {
  if (NTIDCON <= 0) return;
  if (!HARMCOS.allocated() || HARMCOS.ubound(1) < NTIDCON) {  // constituents known late
    HARMCOS.allocate(NTIDCON);
    HARMSIN.allocate(NTIDCON);
  }
  for (int m = 1; m <= NTIDCON; ++m) {
    const float per = TCPERIOD(m);
    const float phase = PI2 * std::fmod(t, per) / per;
    HARMCOS(m) = std::cos(phase);
    HARMSIN(m) = std::sin(phase);
  }
}

float boundary_potential(int series, const RArr2& pcos, const RArr2& psin, int M) {
  float pb = PSERT(series);
  for (int m = 1; m <= NTIDCON; ++m) pb = pb + (pcos(M, m) * HARMCOS(m) + psin(M, m) * HARMSIN(m));
  return pb;
}

void divergence_lines(float mx, int lmx, float mn, int lmn, std::string_view efield) {
  auto ij = [](int L, bool i) { return L == 0 ? 0 : i ? IL(L) : JL(L); };
  const std::string e(efield);
  console_line(io::fstring("('  DIVEXMX='," + e + ",5X,2I10)", {mx, ij(lmx, true), ij(lmx, false)}));
  console_line(io::fstring("('  DIVEXMN='," + e + ",5X,2I10)", {mn, ij(lmn, true), ij(lmn, false)}));
}

}  // namespace tamo::external_detail
