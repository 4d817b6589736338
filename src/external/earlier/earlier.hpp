// An earlier generation of three-level external-mode passes, kept as
// complete routines beside the live ones; no driver calls them.
//
// One call of a member advances the depth-integrated face transports, the
// surface potential P and the cell depths by one leapfrog pass over DT2
// (ISTL = 3) or one two-level correction pass over DT (ISTL = 2). Each
// assembles the five-point surface equation with every row divided by its
// centre coefficient, imposes the open-boundary rows (prescribed surface or
// radiation), and solves for the increment of P over its first guess
// through earlier_solve. See README.md in this folder.
#pragma once

#include <string_view>

namespace tamo {

// Static-depth pass: the start-up five-point system (static face depths)
// is used unchanged, the rest of the surface gradient is carried explicitly
// as a surface correction of the baroclinic face forcing. Solver by ISOLVER
// 0..3; stops at entry on any other value.
void CALPUVA1(int ISTL);

// Pass with evolving face depths (extrapolated to mid-pass on a leapfrog
// pass), equation dumps, the conjugate gradient on one or more threads by
// max(NDM, NTHRQ).
void CALPUVA2(int ISTL);

// CALPUVA2 with the explicit face transports supplied whole by the momentum
// step (EXFUE, EXFVE), the baroclinic forcing extrapolated in time, and the
// solver by ISOLVER 0..3; stops at entry on any other value.
void CALPUVA3(int ISTL);

// Pass with wetting and drying: face depths and friction by IWETDRY, faces
// of dry cells closed and reopened after IDRYOPT leapfrog passes, limited
// withdrawals and soil water, sub-grid channel links iterated to a common
// surface, and the solve repeated while the wet/dry state changes (at most
// IALTPUV2 + 1 times). Rows unscaled (continuity times G), the solver copy
// divided by the smallest centre coefficient; solver by ISOLVER 0..3,
// 41..44, 51..54 or negative (none); stops at entry on any other value.
void CALPUVA4(int ISTL);

// CALPUVA4 with predictive face blocking: depths cut at zero in the
// buoyancy force, the old surface gradient floored at the bed, faces closed
// ahead of the solve where the extrapolated surface leaves a dry side
// (IDRY only a 0/1 flag of the call), no implicit friction, new depths
// clamped at zero with guarded inverses, no negative-depth report.
void CALPUVA5(int ISTL);

// CALPUVA4 with the faces of a drying cell closed outright (no fractional
// switch), a dry cell's east and north faces reopening one pass before its
// own, sub-grid channel links that always level to the common surface, the
// conjugate gradient over NDM domains (CONGRADPD when NDM >= 2) and the
// negative-depth report only with INEGDCHK = 1.
void CALPUVA6(int ISTL);

// CALPUVA4 with the faces of a drying cell closed outright, no soil-water
// losses taken from the partners of V-side links, the link iteration line
// in the run log only with ILOGSTEP > 0, and the negative-depth report only
// with INEGDCHK = 1.
void CALPUVA7(int ISTL);

// Explicit step without a linear solve: a provisional depth from the
// limited sources and (by IWETDRY 9, 10 upwind depths, 11, 12 the flows)
// the old flows gives the surface of the new-level gradient; the flows
// advance with their own first-order upwind advection of momentum (in
// EXFUE, EXFVE) in two halves; for IWETDRY other than 9 and 11 the depth
// follows from continuity, and a cell left without a positive depth has its
// faces closed and the flows and depths recomputed, each closure logged to
// "DRYWET.LOG" and the console, at most NRESMAX (card 3 item 9) + 1 passes
// before the run stops.
void CALPUV8(int ISTL);

// ---- Diagonally scaled passes ----------------------------------------------

// Two-pass step with the five-point system scaled symmetrically to a unit
// diagonal and solved by CONGRAD: one pass over DT (ISTL = 2), or a
// leapfrog predictor over 2 DT and a corrector with the Coriolis-curvature
// forcing of the predicted flows (ISTL = 3). Open boundaries held at their
// prescribed level or radiating, withdrawals limited at HDRYTH, soil water
// with IGWATER > 0, negative depths reported (INEGDCHK > 0) and with
// INEGDCHK = 2 the crash path. Stops at entry when a radiating boundary
// face has no static depth.
void CALPUVF(int ISTL);

// One pass with one solve of the diagonally scaled system: the two-level
// pass over DT, or a leapfrog pass whose surface gradient is taken 1/2 at
// the old and 1/2 at the new level (CALPUVB1) or 1/4, 1/2, 1/4 at the old,
// current and new levels (CALPUVB2), continuity over one DT from the current
// level, and the level-1 flows time-filtered with weight TFILTCOEF (card 3
// item 11). Radiating boundary rows are taken with a positive centre
// coefficient; a row that still has none stops the run, as does a radiating
// face with a boundary Courant number of exactly 1 at the call's entry.
void CALPUVB1(int ISTL);
void CALPUVB2(int ISTL);

// Passes without a linear solve: the face flows advanced explicitly from
// the momentum terms and the surface of the previous passes, the depths by
// continuity cell by cell; open boundaries at a fixed level only (a
// radiating slot stops the call at its entry). CALPUVB3 takes the new
// flows into the divergence, DTPASS/4 times the mean of the new and
// current flows on a leapfrog pass; CALPUVB4 advances the depth with the
// flows at entry, on a leapfrog pass from level 1 with the current level
// filtered by TFILTCOEF.
void CALPUVB3(int ISTL);
void CALPUVB4(int ISTL);

// ---- Solver hand-over of the generation ------------------------------------

enum class EarlierMember { CALPUVA1 = 1, CALPUVA2, CALPUVA3, CALPUVA4, CALPUVA5, CALPUVA6, CALPUVA7 };
enum class EarlierSolver {
  None,
  RELAXRB,
  RELAXRBV,
  CONGRAD,
  CONGRAD_PAR,
  CONGRADPD,
  CONGRADRB,
  LINBCG
};

// What a member calls for a solver option (NDM, NTHRQ for CALPUVA2): the
// solver, the stopping-test selector ITOL handed to LINBCG, and whether the
// colour-ordered system is prepared from the assembled one first.
struct EarlierChoice {
  EarlierSolver solver = EarlierSolver::None;
  int itol = 0;
  bool colour_preparation = false;
};
EarlierChoice earlier_solver_choice(EarlierMember member, int isolver, int ndm, int nthrq);

// The rows of a pass as assembled, before their division by the centre
// coefficient, for the full-system solvers: the neighbour and centre
// coefficients of each cell and the reciprocal centre coefficient.
struct EarlierRows {
  const float *cs, *cw, *ce, *cn, *cc, *cci;  // element 1 = cell 1
};

// The solve of one pass of a member. CALPUVA1..3 (increment form): the
// colour right sides already hold the residuals of the first guess P; P is
// saved in LMAPFLD, the increment solved from zero and added back. The
// full-system solvers get the pass's rows (rows, or the solver copy as it
// stands when rows is null) and the residual times each row's centre
// coefficient. CALPUVA4, CALPUVA5: colour preparation from CS..CN, CGFP and
// CCI where the option asks for it, then the solver on P as it stands.
void earlier_solve(EarlierMember member, int ISTL, const EarlierRows* rows = nullptr);

// Stops the run, before a member changes anything, when ISOLVER names no
// solver of that member (the accepted values are one table per member).
void check_earlier_solver(EarlierMember member);

// Forgets what the members set up at their first call (private copies of
// the start-up system, face correction coefficients), for a new grid.
void reset_earlier_members();

}  // namespace tamo
