// Pieces shared by the advection schemes of one constituent: the settings of
// a call, the open-boundary cells with their outflow memory, and the
// flux limiter with the final update of the anti-diffusive correction.
#pragma once

#include "platform/farray.hpp"
#include "state/boundaries.hpp"
#include "state/grid.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

inline float pos(float x) { return x > 0.0f ? x : 0.0f; }
inline float neg(float x) { return x < 0.0f ? x : 0.0f; }

struct ObcSides;

// Settings of one advection call.
struct Pass {
  int ISTL, IS2TL, MVCLS, NC;
  bool aux;      // the auxiliary cohesive field (class code 9)
  bool masked;   // wet-cell tables and the alternative anti-diffusive form (IDTDHDT != 0)
  int advopt, adifopt, fctopt;
  float delt, delta, delta4;
  bool lold;     // the old level is shifted to the entry field
  // Per-call inputs a job of the threaded step brings along; null means the
  // shared ones: the open-boundary sides with their outflow memory, the net
  // source flux and the inflow mass and volume of the sources.
  const ObcSides* obc = nullptr;
  const RArr2* fqsrc = nullptr;
  const RArr2* fqsrcin = nullptr;
  const RArr2* qsrcin = nullptr;
  bool listing = true;  // the limiter's bound violations to the console
};

// One side of the concentration open boundaries: its cells, return
// periods, series numbers and constants, and the outflow memory (step and
// concentration of the last outflow) at column col of cout and nout.
struct ObcSide {
  int count;
  const IArr1& lob;
  const IArr1& nrcv;
  const IArr2& isob;
  const RArr3& cob;
  RArr3& cout;
  IArr3& nout;
  char side;  // 'S', 'W', 'E', 'N'
  int col;
};

// The four sides in the order south, west, east, north. Built per call, so
// that calls running at once on different threads share no table.
struct ObcSides {
  ObcSide s[4];
  ObcSide* begin() { return s; }
  ObcSide* end() { return s + 4; }
  const ObcSide* begin() const { return s; }
  const ObcSide* end() const { return s + 4; }
};

// The sides with the shared outflow memory of constituent nc.
inline ObcSides shared_sides(int nc) {
  return {{{NOBS, LOBS, NRCVS, ISOBS, COBS, COUTS, NOUTS, 'S', nc},
           {NOBW, LOBW, NRCVW, ISOBW, COBW, COUTW, NOUTW, 'W', nc},
           {NOBE, LOBE, NRCVE, ISOBE, COBE, COUTE, NOUTE, 'E', nc},
           {NOBN, LOBN, NRCVN, ISOBN, COBN, COUTN, NOUTN, 'N', nc}}};
}

// The sides of call p: its own, or the shared ones of its constituent.
inline ObcSides sides_of(const Pass& p) { return p.obc ? *p.obc : shared_sides(p.NC); }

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

}  // namespace tamo::advection
