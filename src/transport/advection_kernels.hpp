// Point formulas shared by the flux-corrected advection routines: the
// positive and negative parts of a flow, the limiter's bounds through the
// open faces, the stored form of an anti-diffusive flux, and the return of
// an open-boundary concentration from its last outflow value to the inflow
// value.
#pragma once

#include <algorithm>

#include "platform/cells.hpp"
#include "platform/farray.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::adv {

// The limiter's bounds of cell i widened by the extremes smax, smin of its
// four horizontal neighbours (north in, east i + 1, south is, west i - 1),
// each through its open face only: the face switches sn, se, ss, sw are 1
// or 0, and a closed face offers 0 as a maximum and 1e6 as a minimum.
inline void widen_by_neighbours(float& cmax, float& cmin, const float* smax, const float* smin, int i, int in,
                                int is, float sn, float se, float ss, float sw) {
  cmax = max_of(cmax, smax[in] * sn);
  cmax = max_of(cmax, smax[i + 1] * se);
  cmax = max_of(cmax, smax[is] * ss);
  cmax = max_of(cmax, smax[i - 1] * sw);
  cmin = min_of(cmin, smin[in] * sn + (1.0f - sn) * 1e6f);
  cmin = min_of(cmin, smin[i + 1] * se + (1.0f - se) * 1e6f);
  cmin = min_of(cmin, smin[is] * ss + (1.0f - ss) * 1e6f);
  cmin = min_of(cmin, smin[i - 1] * sw + (1.0f - sw) * 1e6f);
}

inline float pos(float x) { return x > 0.0f ? x : 0.0f; }
inline float neg(float x) { return x < 0.0f ? x : 0.0f; }

// The same parts against a +0 held in a register (held_zero): the same bits,
// but a vector loop takes each as one maximum or minimum, where against the
// literal 0 the compiler forms a compare and a mask.
inline float pos(float x, float zero) { return zero < x ? x : zero; }
inline float neg(float x, float zero) { return x < zero ? x : zero; }

// +0 as a value the compiler cannot fold into the expressions that take it.
inline float held_zero() {
  float z = 0.0f;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("" : "+x"(z));
#endif
  return z;
}

// A raw anti-diffusive flux q through a face after the limiter: its positive
// part times the smaller of the upstream cell's outflow fraction and the
// downstream cell's inflow fraction, its negative part times the smaller of
// the upstream inflow and the downstream outflow fraction (upstream being
// the west, south or lower cell of the face).
inline float limited_flux(float q, float out_up, float in_down, float in_up, float out_down) {
  return min_of(out_up, in_down) * pos(q) + min_of(in_up, out_down) * neg(q);
}
// The same with the parts against zero (pos(x, zero)).
inline float limited_flux(float q, float out_up, float in_down, float in_up, float out_down, float zero) {
  return min_of(out_up, in_down) * pos(q, zero) + min_of(in_up, out_down) * neg(q, zero);
}

// Horizontal diffusive mass flux through a face per unit layer fraction,
// positive from the cell a on its west or south to the cell b: half the
// face switch sw times the face width, its depth h, the sum ah of the two
// cells' diffusivities (m2/s) and the difference of the concentrations
// over the distance between the centres (rdist its reciprocal).
inline float diffusive_face_flux(float sw, float width, float h, float ah, float ca, float cb, float rdist) {
  return 0.5f * sw * width * h * ah * (ca - cb) * rdist;
}

// Velocity form of an anti-diffusive flux: the flux as a velocity times the
// upwind one of the two concentrations.
inline float velocity_form(float a, float ca, float cb) {
  const float v = a / (ca + cb + 1e-6f);
  return pos(v) * ca + neg(v) * cb;
}
// The same with the parts against zero (pos(x, zero)).
inline float velocity_form(float a, float ca, float cb, float zero) {
  const float v = a / (ca + cb + 1e-6f);
  return pos(v, zero) * ca + neg(v, zero) * cb;
}

// The anti-diffusive flux a as the limiter takes it: in velocity form below
// option 2, whole with option 3, halved with every other option.
inline float stored_flux(int fctopt, float a, float ca, float cb) {
  if (fctopt < 2) return velocity_form(a, ca, cb);
  if (fctopt == 3) return a;
  return 0.5f * a;
}

// Inflow concentration of an open-boundary cell: the boundary value cbin,
// reached linearly from the last outflow value cout over `period` steps.
// A stored step above N (a counter restored from a restart) counts as an
// outflow in this step; a period of 0 or less gives cbin at once.
inline float recovered_inflow(float cout, float cbin, int N, int last_out, int period) {
  const int nsout = std::max(N - last_out, 0);
  if (nsout >= period) return cbin;
  return cout + (cbin - cout) * static_cast<float>(nsout) / static_cast<float>(period);
}

// The flux-corrected limiter of the anti-diffusive fluxes in FLUXU, FLUXV,
// FLUXW of the scratch w, for the field C after its low-order step and the
// field CONOLD before it: the bounds CMAX, CMIN of each cell from itself,
// the layers above and below and the neighbours across open faces (SMAX,
// SMIN of w hold the cell extremes), the admissible fractions of the incoming
// and outgoing fluxes, and the limited fluxes. depth is the depth of the
// step's end (reciprocal true: its reciprocal); masked skips the cells that
// are not wet. The faces between master open-boundary cells and the
// interior take no correction. switch_off, when given, may clear the
// inflow and outflow sums ADIN, ADOUT of further cells before the ratios.
// With gvc (generalized vertical layers) the bounds come from each cell's
// active layers KGVCP..KC and the open face layers (SUBK2, SVBK2), the sums
// are taken over the stretched layers (GVCSCLI), and the limited vertical
// fluxes pass only between two active layers (SWBK2).
void limit_antidiffusive_fluxes(const RArr2& C, const AdvectionScratch& w, float delt, const RArr1& depth,
                                bool reciprocal, bool masked,
                                void (*switch_off)(const AdvectionScratch&) = nullptr, bool gvc = false);

// One side of the concentration open boundaries of the master input: its
// cell count and cells, recovery periods (steps), series numbers and
// bottom/surface constants per constituent, and the outflow memory
// (concentration and step of the last outflow) per cell and layer at
// column col of cout and nout.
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

// The four sides in the order S, W, E, N. Built per call, so that calls
// running at once on different threads share no table.
struct ObcSides {
  ObcSide s[4];
  ObcSide* begin() { return s; }
  ObcSide* end() { return s + 4; }
  const ObcSide* begin() const { return s; }
  const ObcSide* end() const { return s + 4; }
  ObcSide& operator[](int i) { return s[i]; }
};

// The face between boundary cell L of a side and its interior neighbour:
// the cell whose west (U) or south (V) face it is, and the neighbour.
struct ObcFace {
  int face;
  int interior;
  bool u;
};
ObcFace obc_face(char side, int L);

// The four master sides S, W, E, N with their present counts and the
// outflow memory cout (COUTS..COUTN), nout (NOUTS..NOUTN) at column col.
ObcSides master_sides(int col = 1);
// The master sides with an outflow memory of their own (a job's copy of
// the memory of one constituent), at column col.
ObcSides master_sides(RArr3& couts, RArr3& coutw, RArr3& coute, RArr3& coutn, IArr3& nouts, IArr3& noutw,
                      IArr3& noute, IArr3& noutn, int col);

// No anti-diffusive flux through the face between a master open-boundary
// cell and the interior.
void clear_boundary_faces(const AdvectionScratch& w);

// No anti-diffusive inflow or outflow (ADIN, ADOUT) in the interior
// neighbour of a master open-boundary cell.
void clear_boundary_neighbours(const AdvectionScratch& w);

// Clears the face fluxes, differences, limiter sums and bounds and the
// mid-level field of the scratch w for cells 1..LC (and the bed and surface
// vertical fluxes).
void clear_work_arrays(const AdvectionScratch& w);

// Upwind fluxes of the old level C1 through the west and south faces (flows
// QU, QV per unit layer fraction) and the interior interfaces (QW per unit
// area) into FLUXU, FLUXV, FLUXW of the scratch w, cells 2..LA.
void upwind_fluxes(const RArr2& QU, const RArr2& QV, const RArr2& QW, const RArr2& C1, const AdvectionScratch& w);

// The console lines of the limiter's bound violations of CON at step N.
void fct_diagnostics(const RArr2& CON, const AdvectionScratch& w, bool gvc = false);

}  // namespace tamo::adv
