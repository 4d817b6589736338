#include "linkage/averaging_fixture.hpp"

#include "control/setup.hpp"
#include "linkage/linkage.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

int averaging_basin(const std::vector<std::string>& rows, int kc, int nlogper, int nstepref,
                    const std::function<void()>& counts) {
  reset_grid_controls();
  set_cell_map(rows, kc);
  if (counts) counts();
  ScratchDir dir("averaging-grid");
  const int status = run_with_logs(dir, [] {
    build_grid_through_setbc();
    set_cell_face_geometry();
  });
  // Still depth at each cell's south-west corner, as the drivers keep it.
  for (int l = 2; l <= LA; ++l)
    HSTATCOR(l) = 0.25f * (HSTATIC(l) + HSTATIC(l - 1) + HSTATIC(LSCELL(l)) + HSTATIC(LSWCELL(l)));
  NLOGPER = nlogper;
  NSTEPREF = nstepref;
  IRESAVG = 0;
  IRESTROUT = 0;
  IRESTR1ST = 0;
  IWASP = IRCA = IICM = 0;
  ILINK1ST = 0;
  for (int k = 1; k <= 7; ++k) IRCONH(k) = IRCNVOUT(k) = 0;
  for (int k = 0; k <= 8; ++k) TRANSW(k) = 0;
  IRVECHOUT = IRSURFOUT = IRVCNVOUT = IR3DOUT = 0;
  // The residual print and the dispersion analysis, which the drivers call
  // and the pass does not, read the Lagrangian correction and the centre
  // velocities: with them on, those means are formed.
  NRESPRTP = 1;
  IDISP = 2;
  NMMTCNT = 1;
  NSTEPINC = 1;
  IMMTMEAN = 0;
  IDTDYN = 0;
  N = 0;
  NSTEPS = 1000000;
  return status;
}

int run_calmmt(std::string* console) {
  ScratchDir dir("calmmt");
  return run_with_logs(dir, [] { CALMMT(); }, console);
}

}  // namespace tamo::testing
