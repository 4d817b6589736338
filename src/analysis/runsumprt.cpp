// Run summary: the statistics of the free-surface solutions and the maps of
// the tidal surface amplitude and phase.
//
// Fields read: RP, RSQMAX, RSQMIN, ITRMAX, ITRMIN, AMCP, AMSP, GI, TREFPER,
// PI, LA. Written: LMAPFLD, LMAPFLD2 and "TAMO.OUT" (unit 7).
#include <cmath>

#include "analysis/lettermap.hpp"
#include "analysis/analysis.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

void RUNSUMPRT() {
  if (!io::is_open(7)) return;
  constexpr const char* kHead = "('1',' RESULTS OF RELAX SOLUTION - RP=',F5.2,//)";
  io::fwrite(7, kHead, {RP});
  io::fwrite(7, "(' GLOBAL SQUARED ERROR',//)", {});
  io::fwrite(7, "('ERRMAX =',3X,E12.4,5X,'ERRMIN =',3X,E12.4)", {RSQMAX, RSQMIN});
  io::fwrite(7, kHead, {RP});
  io::fwrite(7, "(' ITERATIONS TO CONVERGENCE',//)", {});
  io::fwrite(7, "('ITRMAX =',I5,5X,'ITRMIN =',I5)", {ITRMAX, ITRMIN});

  // Amplitude of the surface displacement (m) from the cosine and sine
  // coefficients of the surface potential; the phase angle (rad) is kept
  // aside, 999999 where the analysis found no tide at all.
  for (int l = 2; l <= LA; ++l) {
    const float c = AMCP(l), s = AMSP(l);
    LMAPFLD(l) = GI * std::sqrt(c * c + s * s);
    LMAPFLD2(l) = c == 0.0f && s == 0.0f
                      ? 999999.0f
                      : static_cast<float>(std::atan2(static_cast<double>(s), static_cast<double>(c)));
  }
  io::fwrite(7, "('1','TIDAL SURFACE DISPLACEMENT AMPLITUDE IN METERS',//)", {});
  LETTERMAP(1);

  // Phase lag in seconds of the reference period, as the angle gives it
  // (negative lags stay negative).
  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = LMAPFLD2(l) * 0.5f * TREFPER / PI;
  io::fwrite(7, "('1','TIDAL SURFACE DISPLACEMENT PHASE IN SEC',//)", {});
  LETTERMAP(1);
}

}  // namespace tamo
