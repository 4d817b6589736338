// Pieces shared by the advection schemes of one constituent: the settings of
// a call, the open-boundary cells with their outflow memory, and the
// limited anti-diffusive correction with the final update.
#pragma once

#include "platform/farray.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

using adv::held_zero;
using adv::neg;
using adv::obc_face;
using adv::ObcFace;
using adv::ObcSide;
using adv::ObcSides;
using adv::pos;
using adv::stored_flux;
using adv::velocity_form;

// Settings of one advection call.
struct Pass {
  int ISTL, IS2TL, MVCLS, NC;
  bool aux;      // the auxiliary cohesive field (class code 9)
  bool masked;   // wet-cell tables and the alternative anti-diffusive form (IDTDHDT != 0)
  int advopt, adifopt, fctopt;
  float delt, delta, delta4;
  bool lold;     // the old level is shifted to the entry field
  bool gvc = false;  // generalized vertical layers: active layers, stretched layers and faces
  // The channel network: the cell's flow area (ACHSTART before, ACHNEW after
  // the step, RACHNEW its reciprocal) weighs the concentration in place of
  // the depth, and the anti-diffusive correction takes the velocity form.
  bool chan = false;
  // Per-call inputs a job of the threaded step brings along; null means the
  // shared ones: the open-boundary sides with their outflow memory, the net
  // source flux and the inflow mass and volume of the sources.
  const ObcSides* obc = nullptr;
  const RArr2* fqsrc = nullptr;
  const RArr2* fqsrcin = nullptr;
  const RArr2* qsrcin = nullptr;
  bool listing = true;  // the limiter's bound violations to the console
};

// The open-boundary sides of call p: its own, or the master sides with the
// shared outflow memory of its constituent.
inline ObcSides sides_of(const Pass& p) { return p.obc ? *p.obc : adv::master_sides(p.NC); }

// Layer scale of cell L and its reciprocal, and the layer scale of the west
// (U) and south (V) face of L: 1 on sigma layers.
inline float cell_scale(const Pass& p, int L) { return p.gvc ? GVCSCL(L) : 1.0f; }
inline float cell_rscale(const Pass& p, int L) { return p.gvc ? GVCSCLI(L) : 1.0f; }
inline float face_scale(const Pass& p, bool u, int L) { return !p.gvc ? 1.0f : u ? GVCSCU(L) : GVCSCV(L); }
// The depth that weighs a cell's concentration at the step's end, and its
// reciprocal: the flow area ACHNEW in the channel network.
inline const RArr1& end_depth(const Pass& p) { return p.chan ? ACHNEW : HP; }
inline const RArr1& end_rdepth(const Pass& p) { return p.chan ? RACHNEW : RHP; }
// Whether layer K of cell L holds water (every layer on sigma layers).
inline bool active(const Pass& p, int L, int K) { return !p.gvc || LGVCP(L, K); }

// The extremes SMAX, SMIN of the open-boundary cells anew, from their values
// as their own treatment has set them and the field the bounds start from,
// kept in CONOLD by the low-order step; 0 outside the active layers on
// generalized layers (Gvc) and outside the wet cells with the wet-cell
// tables (Wet).
template <bool Gvc = false, bool Wet = false>
void boundary_extremes(const Pass& p, const RArr2& CON, const AdvectionScratch& w) {
  for (const ObcSide& s : sides_of(p))
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      for (int K = 1; K <= KC; ++K) {
        const bool has = Gvc ? LGVCP(L, K) : Wet ? WETMASK(L) : true;
        const float c = CON(L, K), o = w.CONOLD(L, K);
        w.SMAX(L, K) = has ? max_of(c, o) : 0.0f;
        w.SMIN(L, K) = has ? min_of(c, o) : 0.0f;
      }
    }
}

// Open-boundary cells of the master sides: upwind with the outgoing flow
// (the inner face carrying the low-order fluxes FLUXU, FLUXV of w), or the
// boundary value (series plus the two constants weighted over the layers)
// on inflow, reached linearly from the last outflow value over the return
// period.
void open_boundaries(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w);

// Completes the anti-diffusive correction of CON from the raw fluxes in
// FLUXU, FLUXV, FLUXW of w: no flux through the face between a boundary
// cell and the interior; with a limiter option the limiter (switch_off,
// when given, clears the correction sums of further cells before the
// ratios), and with store the limited fluxes in the flux store of the
// residual averaging; the update of CON; with the limiter option
// diag_option the cells outside their bounds on the console.
void limit_and_apply(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool store, int diag_option = 99,
                     void (*switch_off)(const AdvectionScratch&) = nullptr);

// No correction in a cell and layer that a point source, a control
// structure or a withdrawal-return pair feeds or drains this step: clears
// their correction sums ADIN, ADOUT (a structure without a downstream cell
// clears the dummy cell LC). Table entries outside the water cells are
// passed over.
void clear_source_cell_sums(const AdvectionScratch& w);

}  // namespace tamo::advection
