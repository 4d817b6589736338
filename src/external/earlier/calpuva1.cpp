// CALPUVA1: the earlier three-level surface pass on the start-up system of
// static face depths (see README.md of this folder).
//
// Reads, beyond the stages, the start-up system CS..CN, CC, CCI and CGCS..
// CGCN, CGCC, CGCCI with its compact colour tables CSR..CNB, CGSR..CGNB (at
// the first call), GI, DYFACU, DXFACV, HSTATIC, ISOLVER. Writes FSCORU,
// FSCORV at the first call, its private copies of the two systems (the
// radiating rows on every pass) and both colour sets.
#include <string>

#include "external/earlier/earlier.hpp"
#include "external/earlier/stages.hpp"
#include "external/eqdump.hpp"
#include "platform/stop.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

using namespace earlier_detail;

namespace {

// The start-up leapfrog and correction systems as the first call found
// them: the full-system solvers' copy is overwritten by every such solve,
// so the pass keeps its own rows.
struct StartupSystems {
  bool ready = false;
  RArr1 cs, cw, ce, cn, cc, cci;
  RArr1 gcs, gcw, gce, gcn, gcc, gcci;
  Rows three() { return {&cs, &cw, &ce, &cn, &cc, &cci}; }
  Rows two() { return {&gcs, &gcw, &gce, &gcn, &gcc, &gcci}; }
};
StartupSystems startup;

void first_call() {
  // The compact tables are sized to the colour lists when the start-up
  // system is formed (not in a transport-only run, nor with ISOLVER 9).
  const auto sized = [](const RArr1& a, int n) { return n == 0 || (a.allocated() && a.ubound(1) == n); };
  if (!sized(CSR, NRED) || !sized(CSB, NBLACK))
    fatal(" CALPUVA1 NEEDS THE START-UP FREE-SURFACE SYSTEM, WHICH THIS RUN DID NOT FORM",
          {6, 8, 7});
  for (int L = 1; L <= LC; ++L) {
    FSCORU(L) = 0.5f * GI * DYFACU(L);
    FSCORV(L) = 0.5f * GI * DXFACV(L);
  }
  const RArr1* from[] = {&CS, &CW, &CE, &CN, &CC, &CCI, &CGCS, &CGCW, &CGCE, &CGCN, &CGCC, &CGCCI};
  RArr1* to[] = {&startup.cs,  &startup.cw,  &startup.ce,  &startup.cn,
                 &startup.cc,  &startup.cci, &startup.gcs, &startup.gcw,
                 &startup.gce, &startup.gcn, &startup.gcc, &startup.gcci};
  for (int k = 0; k < 12; ++k) {
    to[k]->allocate(LC);
    for (int L = 1; L <= LC; ++L) (*to[k])(L) = (*from[k])(L);
  }
  for (int i = 1; i <= NRED; ++i) {
    CSRED3(i) = CSR(i), CWRED3(i) = CWR(i), CERED3(i) = CER(i), CNRED3(i) = CNR(i);
    CSRED2(i) = CGSR(i), CWRED2(i) = CGWR(i), CERED2(i) = CGER(i), CNRED2(i) = CGNR(i);
  }
  for (int j = 1; j <= NBLACK; ++j) {
    CSBLK3(j) = CSB(j), CWBLK3(j) = CWB(j), CEBLK3(j) = CEB(j), CNBLK3(j) = CNB(j);
    CSBLK2(j) = CGSB(j), CWBLK2(j) = CGWB(j), CEBLK2(j) = CGEB(j), CNBLK2(j) = CGNB(j);
  }
  startup.ready = true;
}

}  // namespace

void reset_earlier_members() { startup.ready = false; }

void CALPUVA1(int ISTL) {
  check_earlier_solver(EarlierMember::CALPUVA1);
  if (LA < 2) return;
  ensure_colour_fields();
  if (!startup.ready) first_call();
  const Pass p = pass_constants(ISTL);
  const Rows three = startup.three(), two = startup.two();
  baroclinic_forcing(true, true);
  explicit_transports_static(p);
  const RArr1& q = ISTL == 2 ? *two.cci : *three.cci;
  surface_equation(p, q, three, two);
  const EarlierRows rows = (p.three ? three : two).view();
  earlier_solve(EarlierMember::CALPUVA1, ISTL, &rows);
  new_transports_static(p);
  new_depths(p);
  if (INEGDCHK == 1) negative_depth_lines();
  if (IDIVEX == 1) divergence_report(p, "E13.5");
}

}  // namespace tamo
