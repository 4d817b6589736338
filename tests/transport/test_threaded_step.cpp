// The threaded transport step: one job per constituent on ICONCSW threads
// gives the fields of the serial step; its job list; the thread count it
// leaves behind.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

constexpr int NXB = 12, NYB = 6;

// A 12 x 6 basin, three layers: salinity, temperature, dye and one toxic,
// each on other advection options (dye centred with horizontal diffusion),
// a west open boundary under reversing flow, a point source and a
// withdrawal-return pair, the flux store on. Dummy cells hold 7.
void build_mixed_basin(const ScratchDir& dir) {
  // The build resets the controls and sets NCMAX to 4, and allocate_source_tables sizes its tables
  // from KC and NCMAX, so the order of these calls matters. A class switch set any earlier would
  // be cleared.
  testing::build_transport_basin(dir, NXB, NYB, 3);
  testing::allocate_source_tables();
  NTOX = 1;
  NCTOX.allocate(1);
  // Constituent 4 is the last one the tables have room for at NCMAX = 4. The toxic's class switch
  // is TRANSW(5), which follows a different numbering.
  NCTOX(1) = 4;
  TOX.allocate(SAL.extent(1), SAL.extent(2), 1);
  TOX1.allocate(SAL.extent(1), SAL.extent(2), 1);
  for (int c : {1, 2, 3, 5}) TRANSW(c) = 1;
  ADVOPT2(1) = 2, ADVOPT3(1) = 2;
  ADVOPT2(2) = 1, ADVOPT3(2) = 99;
  ADVOPT(3) = 1;
  ADVOPT2(5) = 2, ADVOPT3(5) = 3;
  IHDIFF = 2;
  IRESAVG = 0;
  AHCELL.fill(2.0f);
  AB.fill(0.005f);
  testing::add_open_boundary('W', cell(1, 3), 3, 20.0f, 25.0f);
  NQSIJ = 1;
  LQS(1) = cell(6, 3);
  QSS(1, 1) = 2.0f;
  QSS(3, 1) = -1.0f;
  for (int K = 1; K <= 3; ++K)
    for (int nc = 1; nc <= NCMAX; ++nc) CQS(K, 1, nc) = 40.0f;
  NQWR = 1;
  // The pair is given by I, J and K, whereas LQS holds a cell number. cell() adds the ring offset
  // of one, so map position (9, 3) is cell(8, 2).
  IWRUP(1) = 9, JWRUP(1) = 3, KWRUP(1) = 1;
  IWRDN(1) = 10, JWRDN(1) = 5, KWRDN(1) = 3;
  QWR(1) = 1.5f;
  for (int nc = 1; nc <= NCMAX; ++nc) CQWR(1, nc) = 1.0f;
  // The fixed seed gives each build the same fields, without which the runs could not be compared
  // word for word. Unsigned arithmetic wraps by definition, and the upper 24 bits divided by 2^24
  // fit a float exactly, from 0 up to but not including 1.
  unsigned seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool dummy = L == 1 || L == LC;
      SAL(L, K) = SAL1(L, K) = dummy ? 7.0f : 30.0f * next();
      TEM(L, K) = TEM1(L, K) = dummy ? 7.0f : 10.0f + 5.0f * next();
      DYE(L, K) = DYE1(L, K) = dummy ? 7.0f : next();
      TOX(L, K, 1) = TOX1(L, K, 1) = dummy ? 7.0f : 100.0f * next();
    }
}

// Every field the pass writes, cell by cell.
std::vector<float> snapshot() {
  std::vector<float> v;
  for (const RArr2* a : {&SAL, &SAL1, &TEM, &TEM1, &DYE, &DYE1}) v.insert(v.end(), a->data(), a->data() + a->size());
  for (const RArr3* a : {&TOX, &TOX1, &COUTW, &MFLXU, &MFLXV, &MFLXW, &AFLXU, &AFLXV, &AFLXW})
    v.insert(v.end(), a->data(), a->data() + a->size());
  for (int i = 0; i < NOUTW.size(); ++i) v.push_back(float(NOUTW.data()[i]));
  return v;
}

void run_passes(int passes, int iconcsw, int istl, int is2tl) {
  for (int p = 0; p < passes; ++p) {
    N = p + 1;
    // The flows come before the step because they derive HP from H1P, and next_pass comes after it
    // because it overwrites H1P with HP. Their direction follows p, which starts at 0, while N
    // starts at 1.
    testing::gyre_flows(NXB, NYB, p);
    if (iconcsw == 0) {
      CALCONC(istl, is2tl);
    } else {
      ICONCSW = iconcsw;
      CALCONC_PAR(istl, is2tl);
    }
    testing::next_pass();
  }
}

TEST(ThreadedTransport, EveryThreadCountGivesTheSerialFields) {
  struct Case {
    const char* name;
    int istl, is2tl, passes;
  };
  // The flow turns every ten passes, so 50 passes hold four reversals and 20 hold one.
  for (const Case c : {Case{"two-level passes", 2, 1, 50}, Case{"three-level passes", 3, 0, 20}}) {
    SCOPED_TRACE(c.name);
    std::vector<float> serial;
    // 0 stands for the serial step and has to lead the list, since its snapshot is the reference
    // for the others.
    for (int iconcsw : {0, 1, 2, 3, 4, 7}) {
      SCOPED_TRACE("ICONCSW " + std::to_string(iconcsw));
      ScratchDir dir("jobs");
      build_mixed_basin(dir);
      // Set after the build, which puts I2TLMODE back to 1.
      I2TLMODE = c.is2tl;
      ASSERT_EQ(testing::run_with_logs(dir, [&] { run_passes(c.passes, iconcsw, c.istl, c.is2tl); }), 0);
      for (int K = 1; K <= KC; ++K)
        for (int L : {1, LC}) ASSERT_EQ(TOX1(L, K, 1), 7.0f) << "dummy cell " << L;
      // The open boundary has seen outflow and inflow.
      if (iconcsw == 0) {
        EXPECT_GT(NOUTW(1, 1, 1), 1);
        serial = snapshot();
        continue;
      }
      const std::vector<float> threaded = snapshot();
      ASSERT_EQ(threaded.size(), serial.size());
      // The comparison has no tolerance: a sum taken in another order that rounds differently
      // fails here.
      for (std::size_t i = 0; i < serial.size(); ++i) ASSERT_EQ(threaded[i], serial[i]) << "word " << i;
    }
  }
  // reset_transport_controls does not touch ICONCSW, so the test puts it back itself.
  ICONCSW = 1;
}

TEST(ThreadedTransport, JobListFollowsTheClassTable) {
  struct Case {
    const char* name;
    void (*set)();
    std::vector<int> constituents;
  };
  const std::vector<Case> cases = {
      {"salinity, temperature, dye and the members", [] {}, {1, 2, 3, 5, 6, 7}},
      {"all classes on options 4 and 5", [] {
         // Odd classes get option 5 and even ones option 4, so one case covers both.
         for (int c : {1, 2, 3, 5, 6, 7}) ADVOPT(c) = 4 + c % 2;
       }, {}},
      {"TRANSW 2 gives no job", [] { TRANSW(1) = 2; }, {2, 3, 5, 6, 7}},
      {"a toxic class without toxics", [] { NTOX = 0; }, {1, 2, 3, 6, 7}},
      {"only sand", [] { TRANSW(1) = TRANSW(2) = TRANSW(3) = TRANSW(5) = TRANSW(6) = 0; }, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("joblist");
    testing::build_transport_basin(dir, 4, 3, 1);
    NTOX = NSED = NSND = 1;
    for (IArr1* a : {&NCTOX, &NCSED, &NCSND}) a->allocate(1);
    NCTOX(1) = 5, NCSED(1) = 6, NCSND(1) = 7;
    for (RArr3* a : {&TOX, &TOX1, &SED, &SED1, &SND, &SND1}) a->allocate(SAL.extent(1), SAL.extent(2), 1);
    for (int cl : {1, 2, 3, 5, 6, 7}) TRANSW(cl) = 1;
    NSEDPER = 0;  // no sediment step
    // The case runs after the defaults above so that it can override them, for instance NTOX = 1.
    c.set();
    ICONCSW = 2;
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC_PAR(2, 1); }), 0);
    std::vector<int> got;
    // The job list outlives the step that built it and is numbered from 1. Its order counts too,
    // as the vectors are compared element by element.
    for (int J = 1; J <= transport_job_count(); ++J) got.push_back(transport_job_constituent(J));
    EXPECT_EQ(got, c.constituents);
  }
  ICONCSW = 1;
}

TEST(ThreadedTransport, LeavesTheRunThreadCountOnEveryPath) {
  struct Case {
    const char* name;
    int ndm, nthrq, i1dchan;
    int expected;  // 0: the processor count
  };
  const int procs = omp_get_num_procs();
  const int saved = omp_get_max_threads();
  // The expected count is the larger of NDM and NTHRQ, capped by the processors: 2 and 3 give 3,
  // or 2 on a machine with two processors. ICONCSW is 4 in these runs, so a team size left behind
  // by the step would show.
  for (const Case c : {Case{"sigma grid", 2, 3, 0, std::min(3, procs)},
                       Case{"channel network with nothing to advect", 3, 1, 1, std::min(3, procs)},
                       Case{"no thread controls", 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("threads");
    testing::build_transport_basin(dir, 4, 3, 2);
    TRANSW(1) = c.i1dchan == 0 ? 1 : 0;
    NDM = c.ndm, NTHRQ = c.nthrq, I1DCHAN = c.i1dchan;
    ICONCSW = 4;
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC_PAR(2, 1); }), 0);
    EXPECT_EQ(omp_get_max_threads(), c.expected == 0 ? procs : c.expected);
  }
  NDM = NTHRQ = 0;
  ICONCSW = 1;
  // The OpenMP setting outlasts the test, so later tests get back the count found at the start.
  omp_set_num_threads(saved);
}

}  // namespace
}  // namespace tamo
