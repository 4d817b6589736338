// Pieces shared by the advection schemes of one constituent: the settings of
// a call, the open-boundary cells with their outflow memory, and the
// flux limiter with the final update of the anti-diffusive correction.
#pragma once

#include "platform/farray.hpp"
#include "state/boundaries.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

inline float pos(float x) { return x > 0.0f ? x : 0.0f; }
inline float neg(float x) { return x < 0.0f ? x : 0.0f; }

// Settings of one advection call.
struct Pass {
  int ISTL, IS2TL, MVCLS, NC;
  bool aux;      // the auxiliary cohesive field (class code 9)
  bool masked;   // wet-cell tables and the alternative anti-diffusive form (IDTDHDT != 0)
  int advopt, adifopt, fctopt;
  float delt, delta, delta4;
  bool lold;     // the old level is shifted to the entry field
  bool gvc = false;  // generalized vertical layers: active layers, stretched layers and faces
};

// Layer scale of cell L and its reciprocal, and the layer scale of the west
// (U) and south (V) face of L: 1 on sigma layers.
inline float cell_scale(const Pass& p, int L) { return p.gvc ? GVCSCL(L) : 1.0f; }
inline float cell_rscale(const Pass& p, int L) { return p.gvc ? GVCSCLI(L) : 1.0f; }
inline float face_scale(const Pass& p, bool u, int L) { return !p.gvc ? 1.0f : u ? GVCSCU(L) : GVCSCV(L); }
// Whether layer K of cell L holds water (every layer on sigma layers).
inline bool active(const Pass& p, int L, int K) { return !p.gvc || LGVCP(L, K); }

// One side of the concentration open boundaries.
struct ObcSide {
  int count;
  const IArr1& lob;
  const IArr1& nrcv;
  const IArr2& isob;
  const RArr3& cob;
  RArr3& cout;
  IArr3& nout;
  char side;  // 'S', 'W', 'E', 'N'
};

inline ObcSide sides[4] = {
    {0, LOBS, NRCVS, ISOBS, COBS, COUTS, NOUTS, 'S'},
    {0, LOBW, NRCVW, ISOBW, COBW, COUTW, NOUTW, 'W'},
    {0, LOBE, NRCVE, ISOBE, COBE, COUTE, NOUTE, 'E'},
    {0, LOBN, NRCVN, ISOBN, COBN, COUTN, NOUTN, 'N'},
};

inline void refresh_side_counts() {
  sides[0].count = NOBS;
  sides[1].count = NOBW;
  sides[2].count = NOBE;
  sides[3].count = NOBN;
}

// The face between boundary cell L and its interior neighbour: its index in
// the U or V face arrays, and the interior neighbour.
struct ObcFace {
  int face;      // cell whose west (U) or south (V) face it is
  int interior;  // the interior neighbour
  bool u;        // a U face
};
inline ObcFace obc_face(char side, int L) {
  switch (side) {
    case 'S': return {LNCELL(L), LNCELL(L), false};
    case 'W': return {L + 1, L + 1, true};
    case 'E': return {L, L - 1, true};
    default: return {L, LSCELL(L), false};
  }
}

// Open-boundary cells: upwind with the outgoing flow (the inner face
// carrying the low-order fluxes FLUXU, FLUXV of w), or the boundary value
// (series plus the two constants weighted over the layers) on inflow,
// reached linearly from the last outflow value over the return period.
void open_boundaries(const Pass& p, RArr2& CON, RArr2& CON1, const AdvectionScratch& w);

// Velocity form of an anti-diffusive flux: the flux as a velocity times the
// upwind one of the two concentrations.
inline float velocity_form(float a, float ca, float cb) {
  const float v = a / (ca + cb + 1e-6f);
  return pos(v) * ca + neg(v) * cb;
}

// The anti-diffusive flux of raw term a by the limiter option: the
// velocity form below 2, the whole term for 3, half of it otherwise.
inline float stored_flux(int fctopt, float a, float ca, float cb) {
  if (fctopt < 2) return velocity_form(a, ca, cb);
  if (fctopt == 3) return a;
  return 0.5f * a;
}

// Completes the anti-diffusive correction of CON from the raw fluxes in
// FLUXU, FLUXV, FLUXW of w: no flux through the face between a boundary
// cell and the interior; with a limiter option the bounds from CONOLD and
// CON, the split fluxes and the limiting ratios (switch_off, when given,
// may clear the inflow and outflow sums ADIN, ADOUT of further cells before
// the ratios); the update of CON; with the limiter option diag_option the
// cells outside their bounds on the console. With store the limited fluxes
// go to the flux store of the residual averaging.
void limit_and_apply(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool store, int diag_option = 99,
                     void (*switch_off)(const AdvectionScratch&) = nullptr);

// No correction in a cell and layer that a point source, a control
// structure or a withdrawal-return pair feeds or drains this step: clears
// their correction sums ADIN, ADOUT (a structure without a downstream cell
// clears the dummy cell LC). Table entries outside the water cells are
// passed over.
void clear_source_cell_sums(const AdvectionScratch& w);

}  // namespace tamo::advection
