// Solver hand-over of the earlier external passes: which solver each
// member calls for the solver option, the colour-ordered form of the
// system, and the increment form in which CALPUVA1..3 solve.
//
// Reads ISOLVER, NDM, NTHRQ, RSQTOL, MAXITER, the colour lists, FPRED,
// FPBLACK, the pass's rows (or the solver copy), CS..CN, CCI and CGFP (the
// wet/dry members). Writes P, LMAPFLD, the solver copy and CGFP for the
// full-system solvers, the colour sets and right sides of the colour
// preparation, ITER, RSQ (through the solvers).
#include <algorithm>
#include <string>

#include "external/earlier/earlier.hpp"
#include "external/earlier/stages.hpp"
#include "platform/stop.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

using namespace earlier_detail;

namespace {

bool full_system(EarlierSolver s) {
  return s == EarlierSolver::CONGRAD || s == EarlierSolver::CONGRAD_PAR ||
         s == EarlierSolver::CONGRADPD;
}

// The members' accepted solver options, for the stop at entry.
struct Accepted {
  EarlierMember member;
  const char* name;
  bool (*accepts)(int);
  const char* values;
};
bool relaxation_or_cg(int v) { return v >= 0 && v <= 3; }
// The wet/dry members also take LINBCG with a legal stopping test (ITOL 1
// to 4 from 41..44 or 51..54); a negative option solves nothing.
bool wet_dry_solver(int v) { return v <= 3 || (v >= 41 && v <= 44) || (v >= 51 && v <= 54); }
constexpr Accepted kAccepted[] = {
    {EarlierMember::CALPUVA1, "CALPUVA1", relaxation_or_cg, "0, 1, 2 OR 3"},
    {EarlierMember::CALPUVA3, "CALPUVA3", relaxation_or_cg, "0, 1, 2 OR 3"},
    {EarlierMember::CALPUVA4, "CALPUVA4", wet_dry_solver,
     "0 TO 3, 41 TO 44, 51 TO 54 OR A NEGATIVE VALUE"},
    {EarlierMember::CALPUVA5, "CALPUVA5", wet_dry_solver,
     "0 TO 3, 41 TO 44, 51 TO 54 OR A NEGATIVE VALUE"},
    {EarlierMember::CALPUVA6, "CALPUVA6", wet_dry_solver,
     "0 TO 3, 41 TO 44, 51 TO 54 OR A NEGATIVE VALUE"},
    {EarlierMember::CALPUVA7, "CALPUVA7", wet_dry_solver,
     "0 TO 3, 41 TO 44, 51 TO 54 OR A NEGATIVE VALUE"},
};

// The colour-ordered system of the wet/dry members from their solver copy:
// each row, right side included, divided by its own centre coefficient, so
// that the colour solvers see the same equations as the full-system ones.
void colour_preparation(int istl) {
  ensure_colour_fields();
  const bool three = istl == 3;
  auto fill = [&](const IArr1& cells, int count, RArr1& s, RArr1& w, RArr1& e, RArr1& n,
                  RArr1& f) {
    for (int i = 1; i <= count; ++i) {
      const int L = cells(i);
      s(i) = CGCS(L) * CGCCI(L);
      w(i) = CGCW(L) * CGCCI(L);
      e(i) = CGCE(L) * CGCCI(L);
      n(i) = CGCN(L) * CGCCI(L);
    }
    for (int i = 1; i <= count; ++i) f(i) = CGFP(cells(i)) * CGCCI(cells(i));
  };
  if (three) {
    fill(LRED, NRED, CSRED3, CWRED3, CERED3, CNRED3, FPRED);
    fill(LBLACK, NBLACK, CSBLK3, CWBLK3, CEBLK3, CNBLK3, FPBLACK);
  } else {
    fill(LRED, NRED, CSRED2, CWRED2, CERED2, CNRED2, FPRED);
    fill(LBLACK, NBLACK, CSBLK2, CWBLK2, CEBLK2, CNBLK2, FPBLACK);
  }
}

// The full-system solvers' copy of the pass: the rows with their centre
// coefficients, and the colour residuals scattered back to the cells times
// those coefficients, so that every option solves the increment equation
// the colour solvers get.
void full_system_increment(const EarlierRows* rows) {
  if (rows) {
    for (int L = 2; L <= LA; ++L) {
      const int k = L - 1;
      CGCS(L) = rows->cs[k];
      CGCW(L) = rows->cw[k];
      CGCE(L) = rows->ce[k];
      CGCN(L) = rows->cn[k];
      CGCC(L) = rows->cc[k];
      CGCCI(L) = rows->cci[k];
    }
  }
  for (int i = 1; i <= NRED; ++i) CGFP(LRED(i)) = CGCC(LRED(i)) * FPRED(i);
  for (int j = 1; j <= NBLACK; ++j) CGFP(LBLACK(j)) = CGCC(LBLACK(j)) * FPBLACK(j);
}

// rhs: the right side LINBCG solves with (its matrix is the assembled,
// unscaled one).
void run_solver(const EarlierChoice& c, int istl, const float* rhs) {
  switch (c.solver) {
    case EarlierSolver::RELAXRB: RELAXRB(istl); break;
    case EarlierSolver::RELAXRBV: RELAXRBV(istl); break;
    case EarlierSolver::CONGRAD: CONGRAD(istl); break;
    case EarlierSolver::CONGRAD_PAR: CONGRAD_PAR(istl); break;
    case EarlierSolver::CONGRADPD: CONGRADPD(istl); break;
    case EarlierSolver::CONGRADRB: CONGRADRB(istl); break;
    case EarlierSolver::LINBCG:
      LINBCG(LC, rhs, P.data(), c.itol, RSQTOL, MAXITER, ITER, RSQ, ISOLVER);
      break;
    case EarlierSolver::None: break;
  }
}

}  // namespace

EarlierChoice earlier_solver_choice(EarlierMember member, int isolver, int ndm, int nthrq) {
  EarlierChoice c;
  switch (member) {
    case EarlierMember::CALPUVA2:
      // One thread or none asked for: the serial solve, so that the
      // surface never depends on the processor count.
      c.solver = std::max(ndm, nthrq) >= 2 ? EarlierSolver::CONGRAD_PAR : EarlierSolver::CONGRAD;
      return c;
    case EarlierMember::CALPUVA1:
    case EarlierMember::CALPUVA3:
      switch (isolver) {
        case 0: c.solver = EarlierSolver::RELAXRB; break;
        case 1: c.solver = EarlierSolver::RELAXRBV; break;
        case 2: c.solver = EarlierSolver::CONGRAD; break;
        case 3: c.solver = EarlierSolver::CONGRADRB; break;
        default: break;
      }
      return c;
    case EarlierMember::CALPUVA4:
    case EarlierMember::CALPUVA5:
    case EarlierMember::CALPUVA6:
    case EarlierMember::CALPUVA7:
      c.colour_preparation = isolver <= 1 || isolver == 3;
      if (isolver == 0) c.solver = EarlierSolver::RELAXRB;
      if (isolver == 1) c.solver = EarlierSolver::RELAXRBV;
      if (isolver == 2) c.solver = EarlierSolver::CONGRAD;
      // The domain-ordered member hands a decomposed grid to the
      // domain-partitioned conjugate gradient.
      if (isolver == 2 && member == EarlierMember::CALPUVA6 && ndm >= 2)
        c.solver = EarlierSolver::CONGRADPD;
      if (isolver == 3) c.solver = EarlierSolver::CONGRADRB;
      if (isolver >= 4) {
        c.solver = EarlierSolver::LINBCG;
        c.itol = isolver >= 40 && isolver <= 49 ? isolver - 40 : isolver - 50;
      }
      return c;
  }
  return c;
}

void earlier_solve(EarlierMember member, int ISTL, const EarlierRows* rows) {
  const EarlierChoice c = earlier_solver_choice(member, ISOLVER, NDM, NTHRQ);
  if (member == EarlierMember::CALPUVA4 || member == EarlierMember::CALPUVA5 ||
      member == EarlierMember::CALPUVA6 || member == EarlierMember::CALPUVA7) {
    if (c.colour_preparation) colour_preparation(ISTL);
    run_solver(c, ISTL, FP.data());
    return;
  }
  if (full_system(c.solver)) full_system_increment(rows);
  for (int L = 2; L <= LA; ++L) {
    LMAPFLD(L) = P(L);
    P(L) = 0.0f;
  }
  run_solver(c, ISTL, CGFP.data());
  for (int L = 2; L <= LA; ++L) P(L) = P(L) + LMAPFLD(L);
}

void check_earlier_solver(EarlierMember member) {
  for (const Accepted& a : kAccepted) {
    if (a.member != member || a.accepts(ISOLVER)) continue;
    fatal(" ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(ISOLVER) + ": " + a.name +
              " TAKES " + a.values,
          {6, 8, 7});
  }
}

}  // namespace tamo
