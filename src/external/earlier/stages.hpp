// Stages shared by the earlier three-level external passes CALPUVA1..3,
// each one sweep over the water cells 2..LA (see README.md of this folder
// for the equations and the order of a pass).
#pragma once

#include "external/earlier/earlier.hpp"
#include "external/step_stages.hpp"
#include "platform/farray.hpp"

namespace tamo::earlier_detail {

// Pass length DELT (DT2 leapfrog, DT correction), half of it, its inverse.
struct Pass {
  int istl = 3;
  bool three = true;
  float delt = 0.0f, deltd2 = 0.0f, delti = 0.0f;
};
Pass pass_constants(int istl);

// The older level of a pass, depths and face transports: two back after
// the leapfrog shift, one back on a correction pass.
using external_detail::OldLevel;
OldLevel old_level(const Pass& p);

// Sizes the colour-ordered system (coefficient sets, right sides, colour
// unknowns with their zero spare ends) once for the colour lists.
void ensure_colour_fields();

// One five-point system by rows: neighbour coefficients, centre coefficient
// and its reciprocal per cell.
struct Rows {
  RArr1 *cs, *cw, *ce, *cn, *cc, *cci;
  EarlierRows view() const {
    return {cs->data(), cw->data(), ce->data(), cn->data(), cc->data(), cci->data()};
  }
};
Rows leapfrog_rows();    // CS, CW, CE, CN, CC, CCI
Rows correction_rows();  // CGCS, CGCW, CGCE, CGCN, CGCC, CGCCI

// Equation dumps of the pass: "EQCOEF.OUT", "EQTERM.OUT" and "FP.OUT" removed
// at the start of a call; the rows of the pass's system with the previous
// right side appended to "EQCOEF.OUT", and at N = 1, 2 the face terms to
// "EQTERM.OUT".
void reset_dumps();
void write_dumps(const Pass& p);

// Baroclinic face forcing B into FBUOYU, FBUOYV, blended with the stored
// value as WTL2 old + WTL1 new when blend is set. With static_bed the bed
// term takes the face difference of HSTATIC with the opposite sign, and the
// surface correction -(P(L) + P(L-1)) FSCORU (P(L) - P(L-1)) is added.
void baroclinic_forcing(bool blend, bool static_bed);
// The blended forcing on the non-negative parts of the cell and face depths.
void baroclinic_forcing_clamped();

// Explicit face transports FUHDYE, FVHDXE of the evolving-depth pass (with
// the old-level surface gradient on the previous face depths) and of the
// static-depth pass (on the static conductances FCONDU, FCONDV).
void explicit_transports(const Pass& p);
void explicit_transports_static(const Pass& p);

// Leapfrog coefficients on the face depths 2 H - H1 into CS..CN, CC, CCI;
// correction coefficients on H into CGCS..CGCN, CGCC, CGCCI.
void leapfrog_coefficients(const Pass& p);
void correction_coefficients();

// The colour-ordered set of the pass from the rows: each neighbour
// coefficient times the reciprocal centre coefficient.
void colour_coefficients(const Pass& p, const Rows& r);

// Right side of every row, divided by its centre coefficient (q = the pass's
// reciprocal centre coefficients); then the open-boundary rows, which also
// write the radiating face coefficient into both systems and both colour
// sets; then the volume sources once N > NALTRMPS.
void right_side(const Pass& p, const RArr1& q);
void boundary_rows(const Pass& p, const Rows& three, const Rows& two);
void volume_sources(const Pass& p, const RArr1& q);

// The equation of the pass once its coefficients stand: right side,
// harmonic phases, boundary rows, sources, colour right sides, the leapfrog
// level shift and the residuals of the first guess.
void surface_equation(const Pass& p, const RArr1& q, const Rows& three, const Rows& two);

// FPRED, FPBLACK gathered from FP; the leapfrog level shift with the first
// guess P = 2 P - P1; then the colour right sides turned into the residuals
// of the first guess.
void gather_right_side();
void level_shift();
void colour_residuals(const Pass& p);

// New face transports from the solved P: on the new-surface face depth
// (evolving pass) or the static conductance (static pass).
void new_transports(const Pass& p);
void new_transports_static(const Pass& p);

// Depths by continuity from the older level, P from the depths, face
// depths; a zero or non-finite depth of a cell or open face stops the run;
// then the reciprocals.
void new_depths(const Pass& p);

// Negative-depth reports: the five-line block (console, then the run log)
// or the one console line of the static pass; the run goes on.
void negative_depth_blocks();
void negative_depth_lines();

// Continuity-residual lines with the residual in the exponent field efield.
void divergence_report(const Pass& p, std::string_view efield);

}  // namespace tamo::earlier_detail
