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
  return s == EarlierSolver::CONGRAD || s == EarlierSolver::CONGRAD_PAR;
}

// The members' accepted solver options, for the stop at entry.
struct Accepted {
  EarlierMember member;
  const char* name;
  int lo, hi;
  const char* values;
};
constexpr Accepted kAccepted[] = {
    {EarlierMember::CALPUVA1, "CALPUVA1", 0, 3, "0, 1, 2 OR 3"},
    {EarlierMember::CALPUVA3, "CALPUVA3", 0, 3, "0, 1, 2 OR 3"},
};

// The colour-ordered system of the wet/dry members from their assembled
// rows and right side, each times the reciprocal centre coefficient held
// in CCI.
void colour_preparation(int istl) {
  ensure_colour_fields();
  const bool three = istl == 3;
  auto fill = [&](const IArr1& cells, int count, RArr1& s, RArr1& w, RArr1& e, RArr1& n,
                  RArr1& f) {
    for (int i = 1; i <= count; ++i) {
      const int L = cells(i);
      s(i) = CS(L) * CCI(L);
      w(i) = CW(L) * CCI(L);
      e(i) = CE(L) * CCI(L);
      n(i) = CN(L) * CCI(L);
    }
    for (int i = 1; i <= count; ++i) f(i) = CGFP(cells(i)) * CCI(cells(i));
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

void run_solver(const EarlierChoice& c, int istl) {
  switch (c.solver) {
    case EarlierSolver::RELAXRB: RELAXRB(istl); break;
    case EarlierSolver::RELAXRBV: RELAXRBV(istl); break;
    case EarlierSolver::CONGRAD: CONGRAD(istl); break;
    case EarlierSolver::CONGRAD_PAR: CONGRAD_PAR(istl); break;
    case EarlierSolver::CONGRADRB: CONGRADRB(istl); break;
    case EarlierSolver::LINBCG:
      LINBCG(LC, CGFP.data(), P.data(), c.itol, RSQTOL, MAXITER, ITER, RSQ, ISOLVER);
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
      c.colour_preparation = isolver <= 1 || isolver == 3;
      if (isolver == 0) c.solver = EarlierSolver::RELAXRB;
      if (isolver == 1) c.solver = EarlierSolver::RELAXRBV;
      if (isolver == 2) c.solver = EarlierSolver::CONGRAD;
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
  if (member == EarlierMember::CALPUVA4 || member == EarlierMember::CALPUVA5) {
    if (c.colour_preparation) colour_preparation(ISTL);
    run_solver(c, ISTL);
    return;
  }
  if (full_system(c.solver)) full_system_increment(rows);
  for (int L = 2; L <= LA; ++L) {
    LMAPFLD(L) = P(L);
    P(L) = 0.0f;
  }
  run_solver(c, ISTL);
  for (int L = 2; L <= LA; ++L) P(L) = P(L) + LMAPFLD(L);
}

void check_earlier_solver(EarlierMember member) {
  for (const Accepted& a : kAccepted) {
    if (a.member != member || (ISOLVER >= a.lo && ISOLVER <= a.hi)) continue;
    fatal(" ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(ISOLVER) + ": " + a.name +
              " TAKES " + a.values,
          {6, 8, 7});
  }
}

}  // namespace tamo
