/*
 * Sets up the global model state in dependency order: controls and cell map, then grid and
 * geometry, then options, constants and mixing fields sized by LC and KC. Tests then fill in layer
 * flows and call layer_flows_to_velocities to make the depth-integrated flows and velocities agree
 * with them.
 */
#include "support/flow_fixture.hpp"

#include "control/setup.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

void flow_basin(const std::vector<std::string>& rows, int kc,
                const std::function<void()>& after_sizes) {
  reset_grid_controls();
  set_cell_map(rows, kc);
  build_grid_through_geometry(after_sizes);
  set_grid_metrics();
  IMOMALT = IAB2T = ICORFORM = IEX2TFLG = IVEGSW = IHDIFF = IFBODY = INONHYD = 0;
  IDTDYN = IWAVEOPT = IMOMOPT = IMDCHAN = ICFLOUT = ICFLMAX = 0;
  IBSTROPT2 = IBSTROPT3 = IBSTROPT4 = IMUDVIS = 0;
  NMDCH = 0;
  DT = 10.0f;
  // Twice DT; the two must change together.
  DT2 = 20.0f;
  RAMPFAC = 1.0f;
  GBUOYNOW = 9.81f;
  GI = 1.0f / 9.81f;
  N = 1;
  NSTEPS = 100;
  AVBKGK = 0.0f;
  AHBKG = 0.0f;
  AHDCOEF = 0.0f;
  TAUBPAR = 1e-6f;
  ABDAMP = 1.0f;
  CFLNOTED = false;
  ITAUBFST = 1;
  FBODYX.allocate(LC, KC);
  FBODYY.allocate(LC, KC);
  QWRSERT.allocate(Dim(0, 0));
  for (int l = 1; l <= LC; ++l) {
    CORIOLIS(l) = CORCON;
    for (int k = 1; k <= KS; ++k) {
      AV(l, k) = 1e-3f;
      // The reciprocal of the viscosity above, 1 / 1e-3 = 1e3, so both must change together.
      RAVU(l, k) = RAVV(l, k) = 1e3f;
    }
  }
}

void one_withdrawal_return_pair() {
  NQWR = 1;
  for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN, &NSERWR, &IWRMOMU, &IWRMOMD})
    a->allocate(1);
  for (RArr1* a : {&QWR, &WRMOMFU, &WRMOMFD, &WRANGD}) a->allocate(1);
}

// UHDY and VHDX must be set beforehand. Two layers of thickness fraction 0.5 with flows 1 and 3
// give UHDYE = 0.5 + 1.5 = 2.
void layer_flows_to_velocities() {
  for (int l = 1; l <= LC; ++l) {
    float su = 0.0f, sv = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      su += DZC(k) * UHDY(l, k);
      sv += DZC(k) * VHDX(l, k);
      // RHU and RDYFACU multiply as reciprocals of face depth and width.
      U(l, k) = UHDY(l, k) * RHU(l) * RDYFACU(l);
      V(l, k) = VHDX(l, k) * RHV(l) * RDXFACV(l);
    }
    UHDYE(l) = su;
    VHDXE(l) = sv;
    UHE(l) = su * RDYFACU(l);
    VHE(l) = sv * RDXFACV(l);
  }
}

}  // namespace tamo::testing
