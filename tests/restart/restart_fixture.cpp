/*
 * Puts a small model into the global state arrays and runs code on it with the logs open. Building
 * comes first: it makes the grid, sets the class counts and switches, and allocates the arrays
 * from those numbers. Filling then writes values through the allocated sizes and also uses the
 * link count and the step N, so it must follow the build. All of it is shared global state, so a
 * later build replaces the model of an earlier one.
 */
#include "restart/restart_fixture.hpp"

#include <gtest/gtest.h>

#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

namespace {

// The count runs on across calls, so two fields, or two fills, get different values until it wraps
// after 5000 calls. Values run from 1.0 to about 62.72, hence are valid as depths.
float next_value() {
  static int count = 0;
  ++count;
  return 1.0f + 0.0123457f * static_cast<float>(count % 5000);
}

template <class A>
void fill_distinct(A& a) {
  for (std::size_t i = 0; i < a.size(); ++i) a.data()[i] = next_value();
}

// The count keeps the true n, which may be 0, while the arrays get at least one row. KC and NCMAX
// must be set before the call.
void side(int& count, int n, IArr3& nout, RArr3& cout) {
  count = n;
  nout.allocate(std::max(n, 1), KC, NCMAX);
  cout.allocate(std::max(n, 1), KC, NCMAX);
}

}  // namespace

void build_restart_model(const RestartModelSpec& spec) {
  reset_grid_controls();
  set_cell_map({"...", "..."}, spec.kc);
  {
    ScratchDir dir("rstgrid");
    // A failed ASSERT returns from this function alone; the caller goes on with a model that is
    // not sized.
    ASSERT_EQ(run_with_logs(dir, [] { build_grid_through_setbc(); }), 0);
  }
  // The classes and the bed, sized after the plain grid set-up.
  NTOX = 2;
  NSED = spec.nsed;
  NSND = 1;
  KB = 2;
  for (RArr3* a : {&TOX, &TOX1}) a->allocate(LC, KC, NTOX);
  for (RArr3* a : {&SED, &SED1}) a->allocate(LC, KC, std::max(NSED, 1));
  for (RArr3* a : {&SND, &SND1}) a->allocate(LC, KC, NSND);
  for (RArr3* a : {&TOXB, &TOXB1}) a->allocate(LC, KB, NTOX);
  for (RArr3* a : {&SEDB, &SEDB1}) a->allocate(LC, KB, std::max(NSED, 1));
  for (RArr3* a : {&SNDB, &SNDB1}) a->allocate(LC, KB, NSND);
  for (RArr2* a : {&HBED, &HBED1, &VRDBED, &VRDBED1}) a->allocate(LC, KB);
  // With the default spec this is 4 + 2 + 1 + 1 = 8: the toxics get numbers 5 and 6, the cohesive
  // class 7 and the sand class 8. It has to be set before the side calls, which size their arrays
  // by it.
  NCMAX = 4 + NTOX + NSED + NSND;
  NCTOX.allocate(NTOX);
  NCSED.allocate(std::max(NSED, 1));
  NCSND.allocate(NSND);
  for (int nt = 1; nt <= NTOX; ++nt) NCTOX(nt) = 4 + nt;
  for (int ns = 1; ns <= NSED; ++ns) NCSED(ns) = 4 + NTOX + ns;
  NCSND(1) = 4 + NTOX + NSED + 1;
  side(NOBS, 1, NOUTS, COUTS);
  side(NOBW, 0, NOUTW, COUTW);
  side(NOBE, 2, NOUTE, COUTE);
  side(NOBN, 0, NOUTN, COUTN);
  NMDCH = spec.links;
  for (IArr1* a : {&ICHNH, &JCHNH, &ICHNU, &JCHNU, &ICHNV, &JCHNV}) a->allocate(std::max(NMDCH, 1));
  for (RArr1* a : {&QCHNU, &QCHNV}) a->allocate(std::max(NMDCH, 1));
  IGWATER = spec.groundwater;
  for (RArr1* a : {&AGWELV, &AGWELV1}) a->allocate(LC);
  TEMBL.allocate(LC, 8);
  // Classes 0 and 8 stay switched off even when all_classes is set.
  for (int c = 0; c <= 8; ++c) {
    TRANSW(c) = 0;
    RSTOUTC(c) = RSTINC(c) = (spec.all_classes && c >= 1 && c <= 7) ? 1 : 0;
  }
  IRSTIN = 1;
  IRSTOUT = 1;
  IWAVEOPT = 0;
  IDTDYN = 0;
  IPWFLOW = 0;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  DT = 3600.0f;
  N = 7;
  NSTEPS = 100;
  NREFPER = 1;
  GI = 1.0f / G;
  QQMIN = 1e-8f;
  QQLMIN = 1e-9f;
  TLENMIN = 1e-4f;
}

void fill_restart_fields() {
  for (RArr1* a : {&HP, &H1P, &HPWQ, &HPWQ1, &UHDYE, &UHDY1E, &VHDXE, &VHDX1E, &SFLBED, &QSUME,
                   &AGWELV, &AGWELV1, &QCHNU, &QCHNV})
    fill_distinct(*a);
  for (RArr2* a : {&U, &U1, &V, &V1, &QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN, &SAL, &SAL1, &TEM,
                   &TEM1, &DYE, &DYE1, &SFL, &SFL1, &HBED, &HBED1, &VRDBED, &VRDBED1, &QSUM,
                   &TEMBL})
    fill_distinct(*a);
  for (RArr3* a : {&TOX, &TOX1, &TOXB, &TOXB1, &SED, &SED1, &SEDB, &SEDB1, &SND, &SND1, &SNDB,
                   &SNDB1, &COUTS, &COUTW, &COUTE, &COUTN})
    fill_distinct(*a);
  // With N = 7 the counters repeat 7, 6, 5, 4, so none lies after the current step.
  for (IArr3* a : {&NOUTS, &NOUTW, &NOUTE, &NOUTN})
    for (std::size_t i = 0; i < a->size(); ++i) a->data()[i] = N - static_cast<int>(i % 4);
  // Every link gets the same cell indices. Without links the loop does nothing, though the arrays
  // still hold one element.
  for (int m = 1; m <= NMDCH; ++m) {
    ICHNH(m) = 1;
    JCHNH(m) = 1;
    ICHNU(m) = 3;
    JCHNU(m) = 2;
    ICHNV(m) = JCHNV(m) = 1;
  }
}

Run run_restart(const ScratchDir& dir, const std::function<void()>& fn) {
  Run r{0, {}};
  r.status = run_with_logs(dir, fn, &r.console);
  return r;
}

}  // namespace tamo::testing
