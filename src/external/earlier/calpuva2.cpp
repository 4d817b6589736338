// CALPUVA2 and CALPUVA3: the earlier three-level surface passes on the
// evolving face depths (see README.md of this folder).
//
// CALPUVA2 reads, beyond the stages, WTL1, WTL2, RAMPFAC, the stresses and
// the Coriolis and explicit momentum terms, NDM and NTHRQ; CALPUVA3 reads
// EXFUE, EXFVE as the complete explicit face transports of the pass and
// ISOLVER, and keeps its unfiltered baroclinic forcing in FBUOYU, FBUOYV
// from one call to the next.
#include "external/earlier/earlier.hpp"
#include "external/earlier/stages.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "external/eqdump.hpp"

namespace tamo {

using namespace earlier_detail;

namespace {

// From the coefficients of the pass on: dumps, colour set, right side,
// boundary rows, sources, level shift, residuals, the solve, transports,
// depths and the reports.
void assemble_and_solve(EarlierMember member, const Pass& p, std::string_view divex_field) {
  const Rows three = leapfrog_rows(), two = correction_rows();
  if (IEQDUMP == 1) write_dumps(p);
  colour_coefficients(p, p.three ? three : two);
  const RArr1& q = p.istl == 2 ? CGCCI : CCI;
  surface_equation(p, q, three, two);
  const EarlierRows rows = three.view();
  earlier_solve(member, p.istl, p.three ? &rows : nullptr);
  new_transports(p);
  new_depths(p);
  if (INEGDCHK == 1) negative_depth_blocks();
  if (IDIVEX == 1) divergence_report(p, divex_field);
}

}  // namespace

void CALPUVA2(int ISTL) {
  if (LA < 2) return;
  ensure_colour_fields();
  if (IEQDUMP == 1) reset_dumps();
  const Pass p = pass_constants(ISTL);
  baroclinic_forcing(true, false);
  explicit_transports(p);
  if (p.three)
    leapfrog_coefficients(p);
  else
    correction_coefficients();
  assemble_and_solve(EarlierMember::CALPUVA2, p, "E13.5");
}

void CALPUVA3(int ISTL) {
  check_earlier_solver(EarlierMember::CALPUVA3);
  if (LA < 2) return;
  ensure_colour_fields();
  if (IEQDUMP == 1) reset_dumps();
  const Pass p = pass_constants(ISTL);
  const int la = LA;
  // A leapfrog pass first takes the previous pass's baroclinic term out,
  // so that the pass carries 2 DT new - DT old of it: the forcing
  // extrapolated in time.
  if (p.three) {
    const float dt = DT;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      FUHDYE(L) = EXFUE(L) - SUB(L) * dt * RDXFACU(L) * FBUOYU(L);
      FVHDXE(L) = EXFVE(L) - SVB(L) * dt * RDYFACV(L) * FBUOYV(L);
    }
  }
  baroclinic_forcing(false, false);
  if (p.three) {
    const float dt = p.delt;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      FUHDYE(L) = FUHDYE(L) + SUB(L) * dt * RDXFACU(L) * FBUOYU(L);
      FVHDXE(L) = FVHDXE(L) + SVB(L) * dt * RDYFACV(L) * FBUOYV(L);
    }
    leapfrog_coefficients(p);
  } else {
    const float hdt = p.deltd2;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      FUHDYE(L) = EXFUE(L) + SUB(L) * hdt * RDXFACU(L) * FBUOYU(L);
      FVHDXE(L) = EXFVE(L) + SVB(L) * hdt * RDYFACV(L) * FBUOYV(L);
    }
    correction_coefficients();
  }
  assemble_and_solve(EarlierMember::CALPUVA3, p, "E12.4");
}

}  // namespace tamo
