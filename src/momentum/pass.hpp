// The frame shared by the explicit momentum routines of the three-level
// passes: the pass constants, the scratch slabs of one call and the blocks
// that follow the momentum fluxes.
#pragma once

#include "platform/farray.hpp"
#include "state/work.hpp"

namespace tamo::momentum_detail {

// One pass: its time-level switch, span DELT (DT2 or DT) and inverse, and
// the member's terms: the open/closed face switches applied to the forces,
// vegetation, body forces and the non-hydrostatic gradient (extras), the
// curvature metric as face-width differences, the bed height of the
// baroclinic force as minus the static depth, and generalized vertical
// layers (gvc): transports, Coriolis factor, body forces and shear stretched
// by the layer scales, the layer switches SUBK1, SVBK1 of the faces in
// place of the face switches; and the radiation-stress forcing of the
// waves (waves).
struct PassForm {
  int istl = 3;
  float delt = 0.0f, delti = 0.0f;
  bool faces = false, extras = false, metric_in_place = false, static_bed = false, gvc = false;
  // Vegetation drag without the other added forces.
  bool vegetation = false;
  bool waves = false;
};
PassForm pass_form(int istl);

// Momentum fluxes FLXUU, FLXVU, FLXUV, FLXVV (block 2), the vertical fluxes
// FLXWU, FLXWV on interfaces 0..KC (block 3), the jet momentum QWRMU, QWRMV
// (block 4) of the calling thread, and the shear right-hand sides SHRFU,
// SHRFV (block 1).
struct PassWork {
  ScratchSlabs fuu, fvu, fuv, fvv, fwu, fwv, qmu, qmv, shu, shv;
};
PassWork pass_work();

// Clears what the sweeps leave unwritten (dummy cells, bed and surface
// interfaces, the jet slabs when jets are added).
void clear_edges(const PassWork& w, bool jets);

// out = f (a + b) for layer k of the n cells from l0.
void level_block(RArr2& out, const RArr2& a, const RArr2& b, float f, int l0, int n, int k);

// The Coriolis-curvature factor CORCUR (m3/s) of the n cells from l0 in
// every layer: the Coriolis part and the grid-curvature part ramped in by
// ramp, the curvature metric stored (DYDI, DXDJ) or with in_place as the
// face-width differences, with gvc times the layer scale GVCSCL. Returns,
// with track, the largest frequency of the cells, else 0.
float coriolis_block(int l0, int n, bool in_place, bool gvc, bool track, float ramp);

// Horizontal and vertical momentum fluxes of transports tu, tv, tw carrying
// du, dv: first-order upwind or centred, weight c on the horizontal
// transport sums and cw on the vertical ones; with scaled, the horizontal
// transports stretched by the face layer scales GVCSCU, GVCSCV.
void fluxes(const PassWork& w, bool centred, const RArr2& tu, const RArr2& tv, const RArr2& tw,
            const RArr2& du, const RArr2& dv, float c, float cw, bool scaled = false);

// Everything after the fluxes, per block of the n cells from l0, of a
// member that forms them in the slabs of w (the corner-transport upwind
// CALEXP9), once the Coriolis-curvature factor and the baroclinic force of
// every cell are formed: the layer forces, with diffusion the horizontal
// diffusion, the depth integrals, the vertical advection, the wave forcing
// ramped by wave_r (with p.waves), the shear right-hand sides (the
// explicit terms ramped in by ramp) and, in a correction pass, the surface
// stress. The member adds no vegetation, body force or non-hydrostatic
// gradient.
void slab_columns(int l0, int n, const PassForm& p, const PassWork& w, bool diffusion, float wave_r,
                  float ramp);

}  // namespace tamo::momentum_detail
