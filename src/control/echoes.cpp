// The last stretch of the start-up before the driver choice: the optional
// smoothing of the initial salinity, the letter maps of the static depths
// and of the initial salinity of the bottom and surface layers in
// "TAMO.OUT", the bottom-elevation listing, the cleared assimilation
// accumulators, the water-quality set-up and the first binary bed snapshot.
//
// Fields read: NSM, HSTATIC, SAL, KC, KS, LA, TRANSW(8), ICONHOUT(8),
// IBEDBIN. Fields written: LMAPFLD, DAACC1, DAACC2, DAACC3 (and SAL, SAL1
// through SALSMOOTH).
#include "analysis/lettermap.hpp"
#include "control/depthsmooth.hpp"
#include "control/initial_state.hpp"
#include "control/setup.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/bedinit.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "waterquality/wq3dinit.hpp"

namespace tamo {

namespace {

// A title line and the two empty lines under it, in "TAMO.OUT".
void listing_title(const std::string& title) {
  io::Unit* out = io::find(7);
  if (!out) return;
  out->write_line(title);
  out->write_line("");
  out->write_line("");
}

}  // namespace

void startup_echoes() {
  if (NSM > 0) SALSMOOTH();

  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = HSTATIC(l);
  listing_title("1 CELL CENTER STATIC DEPTHS");
  LETTERMAP(2);

  BELVCON();

  // The bottom and the surface layer (layer 1 alone in a one-layer model),
  // whether or not salinity is simulated.
  const int step = KS >= 1 ? KS : 1;
  for (int k = 1; k <= KC; k += step) {
    for (int l = 2; l <= LA; ++l) LMAPFLD(l) = SAL(l, k);
    listing_title(io::fstring("('1','INITIAL SALINITY IN LAYER',I5)", {k}));
    LETTERMAP(1);
  }

  for (RArr2* a : {&DAACC1, &DAACC2, &DAACC3}) a->fill(0.0f);

  if (TRANSW(8) > 0) WQ3DINIT();
  if (ICONHOUT(8) == 1 || IBEDBIN == 1) BEDBINOUT(1);
}

}  // namespace tamo
