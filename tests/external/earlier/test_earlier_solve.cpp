// The solver hand-over of the earlier three-level passes: which solver each
// member calls for each option, the thread-count choice of CALPUVA2, the
// wet/dry members' colour preparation, and the options CALPUVA1 and
// CALPUVA3 refuse before they change anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "solvers/solvers.hpp"
#include "state/grid.hpp"

namespace tamo::testing {
namespace {

using S = EarlierSolver;
using M = EarlierMember;

struct ChoiceRow {
  M member;
  int isolver;
  S solver;
  int itol;
  bool colour_preparation;
};

TEST(EarlierSolverChoice, FollowsTheOptionTableOfEachMember) {
  const ChoiceRow rows[] = {
      {M::CALPUVA1, 0, S::RELAXRB, 0, false},   {M::CALPUVA1, 1, S::RELAXRBV, 0, false},
      {M::CALPUVA1, 2, S::CONGRAD, 0, false},   {M::CALPUVA1, 3, S::CONGRADRB, 0, false},
      {M::CALPUVA1, -1, S::None, 0, false},     {M::CALPUVA1, 5, S::None, 0, false},
      {M::CALPUVA3, 3, S::CONGRADRB, 0, false}, {M::CALPUVA3, 9, S::None, 0, false},
      {M::CALPUVA4, 0, S::RELAXRB, 0, true},    {M::CALPUVA4, 1, S::RELAXRBV, 0, true},
      {M::CALPUVA4, 2, S::CONGRAD, 0, false},   {M::CALPUVA4, 3, S::CONGRADRB, 0, true},
      {M::CALPUVA4, -1, S::None, 0, true},      {M::CALPUVA4, 5, S::LINBCG, -45, false},
      {M::CALPUVA4, 9, S::LINBCG, -41, false},  {M::CALPUVA5, 40, S::LINBCG, 0, false},
      {M::CALPUVA5, 41, S::LINBCG, 1, false},   {M::CALPUVA5, 45, S::LINBCG, 5, false},
      {M::CALPUVA5, 49, S::LINBCG, 9, false},   {M::CALPUVA5, 50, S::LINBCG, 0, false},
      {M::CALPUVA5, 51, S::LINBCG, 1, false},   {M::CALPUVA5, 55, S::LINBCG, 5, false},
      {M::CALPUVA5, 99, S::LINBCG, 49, false},
  };
  for (const ChoiceRow& r : rows) {
    SCOPED_TRACE("member " + std::to_string(int(r.member)) + " option " + std::to_string(r.isolver));
    const EarlierChoice c = earlier_solver_choice(r.member, r.isolver, 0, 0);
    EXPECT_EQ(c.solver, r.solver);
    if (r.solver == S::LINBCG) {
      EXPECT_EQ(c.itol, r.itol);
    }
    EXPECT_EQ(c.colour_preparation, r.colour_preparation);
  }
}

// CALPUVA2 reads the thread counts, not the option: the serial solver for
// one thread or none asked for, the threaded one from two on.
TEST(EarlierSolverChoice, CalpuvaTwoTakesTheLargerOfTheDomainAndThreadCounts) {
  struct Row {
    int ndm, nthrq;
    S solver;
  };
  for (const Row& r : {Row{1, 0, S::CONGRAD}, Row{0, 0, S::CONGRAD}, Row{-1, 0, S::CONGRAD},
                       Row{0, 4, S::CONGRAD_PAR}, Row{4, 0, S::CONGRAD_PAR},
                       Row{1, 2, S::CONGRAD_PAR}}) {
    SCOPED_TRACE(std::to_string(r.ndm) + ", " + std::to_string(r.nthrq));
    for (const int isolver : {0, 2, 9})
      EXPECT_EQ(earlier_solver_choice(M::CALPUVA2, isolver, r.ndm, r.nthrq).solver, r.solver);
  }
}

using EarlierSolve = SurfaceTest;

// A seiche in a 12 x 3 basin after 20 steps of CALPUVA2.
std::vector<float> calpuva2_seiche(int ndm, int nthrq) {
  SurfaceSpec spec;
  spec.map = {"99999999999999", "9............9", "9............9", "9............9",
              "99999999999999"};
  spec.depth = 1.0f;
  spec.bed = -1.0f;
  build_basin(spec);
  prepare_earlier(2);
  NDM = ndm;
  NTHRQ = nthrq;
  set_surface([](int l) { return 0.02f * std::cos(0.27f * IL(l)) * std::cos(0.4f * JL(l)); });
  for (int s = 0; s < 20; ++s) earlier_step(CALPUVA2, 5);
  std::vector<float> e;
  for (int l = 2; l <= LA; ++l) e.push_back(elevation(l));
  return e;
}

// Four domains whether NDM or NTHRQ asks for them: the same surface, bit
// for bit, and the serial one to solver tolerance. (Four threads are
// forced, so that a machine with fewer processors forms the same domains.)
TEST_F(EarlierSolve, CalpuvaTwoSolvesOnFourDomainsAsOnOne) {
  const std::vector<float> serial = calpuva2_seiche(1, 0);
  const std::vector<float> none = calpuva2_seiche(0, 0);
  set_congrad_par_threads(4);
  const std::vector<float> by_ndm = calpuva2_seiche(4, 0);
  const std::vector<float> by_threads = calpuva2_seiche(0, 4);
  set_congrad_par_threads(0);
  ASSERT_EQ(serial.size(), by_ndm.size());
  for (std::size_t i = 0; i < serial.size(); ++i) {
    EXPECT_EQ(none[i], serial[i]) << i;
    EXPECT_EQ(by_threads[i], by_ndm[i]) << i;
    EXPECT_NEAR(by_ndm[i], serial[i], 1e-6f) << i;
  }
}

// The wet/dry members' rows: a negative option only prepares the colour
// system (each row of the solver copy, right side included, divided by its
// own centre coefficient) and leaves P, ITER and RSQ; option
// 2 solves the full system and leaves the colour arrays as they were.
TEST_F(EarlierSolve, WetDryRowsPrepareTheColourSystemOrLeaveIt) {
  SurfaceSpec spec;
  spec.map = closed_channel(6);
  build_basin(spec);
  prepare_earlier(0);
  set_surface([](int l) { return 0.01f * IL(l); });
  for (int L = 2; L <= LA; ++L) {
    CGCS(L) = 2.0f * CS(L);
    CGCW(L) = 2.0f * CW(L);
    CGCE(L) = 2.0f * CE(L);
    CGCN(L) = 2.0f * CN(L);
    CGCC(L) = 2.0f * CC(L);
    CGCCI(L) = 1.0f / CGCC(L);
    CGFP(L) = CGCC(L) * P(L) + 0.5f;
  }
  ITER = 17;
  RSQ = 0.25f;
  const std::vector<float> p0(&P(2), &P(2) + (LA - 1));
  ISOLVER = -1;
  earlier_solve(M::CALPUVA4, 3);
  for (int L = 2; L <= LA; ++L) EXPECT_EQ(P(L), p0[L - 2]);
  EXPECT_EQ(ITER, 17);
  EXPECT_EQ(RSQ, 0.25f);
  for (int i = 1; i <= NRED; ++i) {
    const int L = LRED(i);
    EXPECT_EQ(FPRED(i), CGFP(L) * CGCCI(L));
    EXPECT_EQ(CERED3(i), CGCE(L) * CGCCI(L));
  }
  for (int j = 1; j <= NBLACK; ++j)
    EXPECT_EQ(CWBLK3(j), CGCW(LBLACK(j)) * CGCCI(LBLACK(j)));

  for (int i = 1; i <= NRED; ++i) FPRED(i) = CERED2(i) = -7.0f;
  ISOLVER = 2;
  earlier_solve(M::CALPUVA5, 2);
  for (int i = 1; i <= NRED; ++i) EXPECT_EQ(FPRED(i) + CERED2(i), -14.0f);
}

// An option the member has no solver for (9 and 99 are the live
// generation's) stops the run at the call's entry with the option named,
// the state as it was.
TEST_F(EarlierSolve, RefusedOptionsStopBeforeAnythingChanges) {
  for (const Member m : {Member(CALPUVA1), Member(CALPUVA3)}) {
    for (const int isolver : {9, 99, -1, 4}) {
      SurfaceSpec spec;
      spec.map = closed_channel(6);
      build_basin(spec);
      prepare_earlier(0);
      set_surface([](int l) { return 0.01f * IL(l); });
      ISOLVER = isolver;
      const std::string name = m == Member(CALPUVA1) ? "CALPUVA1" : "CALPUVA3";
      SCOPED_TRACE(name + " " + std::to_string(isolver));
      std::vector<float> before;
      for (const RArr1* f : {&P, &P1, &HP, &H1P, &HU, &UHDYE, &FBUOYU, &CS, &CGCS})
        for (int L = 1; L <= LC; ++L) before.push_back((*f)(L));
      ::testing::internal::CaptureStdout();
      int status = 0;
      std::string reason;
      try {
        m(3);
      } catch (const RunStop& s) {
        status = s.status;
        reason = s.reason;
      }
      console_flush();
      const std::string console = ::testing::internal::GetCapturedStdout();
      EXPECT_NE(status, 0);
      const std::string line = " ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(isolver) + ": " +
                               name + " TAKES 0, 1, 2 OR 3";
      EXPECT_EQ(reason, line);
      EXPECT_NE(console.find(line), std::string::npos);
      std::size_t k = 0;
      for (const RArr1* f : {&P, &P1, &HP, &H1P, &HU, &UHDYE, &FBUOYU, &CS, &CGCS})
        for (int L = 1; L <= LC; ++L) ASSERT_EQ((*f)(L), before[k++]);
    }
  }
}

// CALPUVA1 solves on the start-up system: in a run that formed none it
// stops at its first call.
TEST_F(EarlierSolve, StaticPassNeedsTheStartupSystem) {
  SurfaceSpec spec;
  spec.map = closed_channel(6);
  build_basin(spec);
  prepare_earlier(0);
  set_surface([](int) { return 0.0f; });
  for (RArr1* a : {&CSR, &CWR, &CER, &CNR, &CSB, &CWB, &CEB, &CNB}) a->deallocate();
  try {
    CALPUVA1(3);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.status, 0);
    EXPECT_EQ(s.reason,
              " CALPUVA1 NEEDS THE START-UP FREE-SURFACE SYSTEM, WHICH THIS RUN DID NOT FORM");
  }
}

}  // namespace
}  // namespace tamo::testing
