// Residual print: letter maps of the present surface and salinity and of
// the period means that the residual averaging leaves in storage.
//
// Fields read: N, LA, KC, KS, GI, P, SAL, HSTATIC, LNCELL, IMMTMEAN, HLPF,
// UHLPF, VHLPF, UCORLPF, VCORLPF, SALLPF, QXW .. QYNVP. Written: LMAPFLD
// and "TAMO.OUT" (unit 7).
#include <initializer_list>

#include "analysis/analysis.hpp"
#include "analysis/lettermap.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

void averaged_line() {
  io::fwrite(7, "('1','AVERAGED OVER TWO TIDAL CYCLES ENDING AT N=',I5,//)", {N});
}

// One map per printed layer K = 1, 1 + KS, ... <= KC: the title (with K),
// the averaging line when asked, then the field that value(L, K) gives.
template <class F>
void layer_maps(const char* title, bool with_n, bool averaged, int mode, F value) {
  for (int k = 1; k <= KC; k += KS) {
    if (with_n)
      io::fwrite(7, title, {k, N});
    else
      io::fwrite(7, title, {k});
    if (averaged) averaged_line();
    for (int l = 2; l <= LA; ++l) LMAPFLD(l) = value(l, k);
    LETTERMAP(mode);
  }
}

// Mean transports per unit width (m2/s) at a pair of opposite faces of cell
// l, taken to the centre as a velocity over the still-water depth (m/s); 0
// in a cell without depth.
float centre_velocity(float own, float other, int l) {
  return HSTATIC(l) > 0.0f ? 0.5f * (own + other) / HSTATIC(l) : 0.0f;
}

}  // namespace

void RESIDPRT() {
  if (!io::is_open(7)) return;

  io::fwrite(7, "('1',' SURFACE ELEVATION IN METERS AT TIMESTEP  ',I5,//)", {N});
  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = GI * P(l);
  LETTERMAP(1);
  layer_maps("('1',' SALINITY, PPT, LAYER',I5,3X,'AT TIME STEP  ',I5,//)", true, false, 1,
             [](int l, int k) { return SAL(l, k); });
  if (KC > 1) {
    io::fwrite(7, "('1',' SALINITY STRATIFICATION, PPT, AT TIME STEP  ',I5,//)", {N});
    for (int l = 2; l <= LA; ++l) LMAPFLD(l) = SAL(l, 1) - SAL(l, KC);
    LETTERMAP(1);
  }

  // The residual maps need means: they stand only in a pass whose residual
  // averaging has just ended a period.
  if (IMMTMEAN != 1) {
    io::fwrite(7, "('1',' RESIDUAL MAPS SKIPPED: NO AVERAGING PERIOD ENDS AT N=',I8,//)", {N});
    return;
  }

  io::fwrite(7, "('1','RESIDUAL TOTAL DEPTH IN METERS',//)", {});
  averaged_line();
  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = HLPF(l);
  LETTERMAP(2);

  layer_maps("('1',' X EULERIAN RESID TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) { return centre_velocity(UHLPF(l, k), UHLPF(l + 1, k), l); });
  layer_maps("('1',' Y EULERIAN RESID TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) { return centre_velocity(VHLPF(l, k), VHLPF(LNCELL(l), k), l); });
  layer_maps("('1',' X VECTOR POTENTIAL TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) { return centre_velocity(UCORLPF(l, k), UCORLPF(l + 1, k), l); });
  layer_maps("('1',' Y VECTOR POTENTIAL TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) { return centre_velocity(VCORLPF(l, k), VCORLPF(LNCELL(l), k), l); });
  layer_maps("('1',' X LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) {
               return centre_velocity(UHLPF(l, k) + UCORLPF(l, k), UHLPF(l + 1, k) + UCORLPF(l + 1, k), l);
             });
  layer_maps("('1',' Y LAGRANGIAN RESID TRANSPORT VEL, M/S, LAYER',I5,//)", false, true, 2,
             [](int l, int k) {
               const int ln = LNCELL(l);
               return centre_velocity(VHLPF(l, k) + VCORLPF(l, k), VHLPF(ln, k) + VCORLPF(ln, k), l);
             });

  io::fwrite(7, "('1',' RESIDUAL FLOW ACROSS OPEN BOUNDARIES, M3/S',//)", {});
  averaged_line();
  io::fwrite(7, "(5X,' QXW=',5X,E12.4,10X,' QXE=',5X,E12.4,//)", {QXW, QXE});
  io::fwrite(7, "(5X,' QYS=',5X,E12.4,10X,' QYN=',5X,E12.4,//)", {QYS, QYN});
  io::fwrite(7, "(5X,' QXWVP=',5X,E12.4,10X,' QXEVP=',5X,E12.4,//)", {QXWVP, QXEVP});
  io::fwrite(7, "(5X,' QYSVP=',5X,E12.4,10X,' QYNVP=',5X,E12.4,//)", {QYSVP, QYNVP});

  layer_maps("('1',' RESIDUAL SALINITY, PPT, LAYER',I5,//)", false, true, 1,
             [](int l, int k) { return SALLPF(l, k); });
  if (KC > 1) {
    io::fwrite(7, "('1',' RESIDUAL SALINITY STRATIFICATION, PPT ',//)", {});
    averaged_line();
    for (int l = 2; l <= LA; ++l) LMAPFLD(l) = SALLPF(l, 1) - SALLPF(l, KC);
    LETTERMAP(1);
  }
}

}  // namespace tamo
