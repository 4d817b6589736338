// The three-level balance, its even-step and odd-step books and the budget,
// driven by a leapfrog step double over a small closed basin: the books
// close at round-off, report on their own schedules and write their blocks
// and lines as laid out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/balance_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using namespace balance_test;
using testing::ScratchDir;

// The basin of the balance fixture under the three-level drivers: a volume
// source of q m3/s in cell 2 and levels n-1 and n consistent with it.
void set_up3(double q) {
  set_up();
  I2TLMODE = 0;
  IBUDGET = 1;
  NBALEVC = NBALODC = NBUDCNT = 1;
  IBALEV1ST = IBALOD1ST = IBUD1ST = 1;
  H1P(2) = static_cast<float>(HP(2) - q * DT / CELLAREA(2));
  for (RArr1* a : {&P, &P1, &UHDYE, &UHDY1E, &VHDXE, &VHDX1E}) a->fill(0.0f);
  QSUME(2) = static_cast<float>(q);
}

// One leapfrog step: the level n+1 of the depths and salinities from level
// n-1 over 2 DT, with face flows alternating in time and the source; then
// the levels shift. Volume and salt change only by what the source brings.
void leapfrog(double q) {
  const double dt2 = 2.0 * DT, s = std::sin(0.7 * N);
  std::vector<double> dv(LC + 1, 0.0), ds(static_cast<std::size_t>(2 * (LC + 1)), 0.0);
  for (int L = 2; L <= LA; ++L) {
    if (IL(L) <= 1) continue;
    for (int K = 1; K <= 2; ++K) {
      const float u = static_cast<float>(2.0 * s * K);
      UHDY2(L, K) = u;
      const double f = double(DZC(K)) * u * dt2;
      const int up = f > 0 ? L - 1 : L;
      dv[L] += f, dv[L - 1] -= f;
      ds[2 * L + K - 1] += f * SAL(up, K), ds[2 * (L - 1) + K - 1] -= f * SAL(up, K);
    }
  }
  dv[2] += q * dt2;
  for (int L = 2; L <= LA; ++L) {
    const double a = CELLAREA(L), h = H1P(L) + dv[L] / a;
    for (int K = 1; K <= 2; ++K) {
      const double m = double(H1P(L)) * SAL1(L, K) * a + ds[2 * L + K - 1];
      SAL1(L, K) = SAL(L, K);
      SAL(L, K) = static_cast<float>(m / (h * a));
    }
    H2P(L) = H1P(L);
    H1P(L) = HP(L);
    HP(L) = static_cast<float>(h);
  }
}

// One step as the three-level driver and its transport step call the
// stages: openings, transport stages, work, closings.
void step3(double q) {
  ++N;
  const bool even = N % 2 == 0;
  CALBAL1();
  even ? CBALEV1() : CBALOD1();
  BUDGET1();
  leapfrog(q);
  CALBAL2();
  CALBAL3();
  even ? CBALEV2() : CBALOD2();
  even ? CBALEV3() : CBALOD3();
  BUDGET2();
  BUDGET3();
  CALBAL4();
  even ? CBALEV4() : CBALOD4();
  CALBAL5();
  even ? CBALEV5() : CBALOD5();
  BUDGET5();
}

// The step numbers at which a file's blocks end.
std::vector<int> report_steps(const ScratchDir& dir, const std::string& name) {
  std::vector<int> at;
  if (!dir.exists(name)) return at;
  for (const std::string& l : dir.lines(name))
    if (l.rfind(" VOLUME, MASS, AND ENERGY BALANCE OVER", 0) == 0) at.push_back(std::stoi(l.substr(l.size() - 5)));
  return at;
}

TEST(ThreeLevelBalance, EachBookReportsAtTheEndOfItsPeriod) {
  struct Case {
    int nlogper;
    std::vector<int> bal, bale, balo;
  };
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (const Case& c : {Case{1, all, {}, {}}, Case{2, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20},
                                                   {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
                        Case{10, {10, 20}, {10, 20}, {9, 19}}}) {
    SCOPED_TRACE("NLOGPER " + std::to_string(c.nlogper));
    set_up3(0.0);
    NLOGPER = c.nlogper;
    ScratchDir dir("schedule");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [] {
                                       for (int n = 0; n < 20; ++n) step3(0.0);
                                     }),
              0);
    EXPECT_EQ(report_steps(dir, "BAL.OUT"), c.bal);
    EXPECT_EQ(report_steps(dir, "BALE.OUT"), c.bale);
    EXPECT_EQ(report_steps(dir, "BALO.OUT"), c.balo);
    EXPECT_EQ(dir.exists("BUDGET2.OUT") ? dir.lines("BUDGET2.OUT").size() - 14 : 0u, c.bal.size());
    // The parity books' periods count their own steps.
    if (!c.bale.empty())
      EXPECT_EQ(dir.lines("BALE.OUT")[0].substr(38, 5), std::string(5 - std::to_string(c.nlogper / 2).size(), ' ') +
                                                            std::to_string(c.nlogper / 2));
  }
}

TEST(ThreeLevelBalance, BooksCloseAtRoundOffUnderALeapfrogStepWithASource) {
  const double q = 0.25;
  set_up3(q);
  NLOGPER = 4;
  ScratchDir dir("closing");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [q] {
                                     for (int n = 0; n < 12; ++n) step3(q);
                                   }),
            0);
  for (const char* name : {"BAL.OUT", "BALE.OUT", "BALO.OUT"}) {
    SCOPED_TRACE(name);
    const auto f = dir.lines(name);
    const auto blocks = block_starts(f);
    ASSERT_GE(blocks.size(), 2u);
    for (std::size_t b : blocks) {
      // Every step of a period stands for DT (main book) or 2 DT (parity
      // books): the source's volume enters as negative outflow.
      EXPECT_NEAR(block_value(f, b, " VOLUME OUT", 0), -q * DT * 4, 1e-3);
      EXPECT_LT(std::fabs(block_value(f, b, " R VOL/END ER", 0)), 1e-6f);
      EXPECT_LT(std::fabs(block_value(f, b, " R VOL/END ER", 1)), 1e-6f);
      // Salt has no outflow: its error over the outflow is undefined, the
      // momenta's are 0.
      EXPECT_EQ(block_value(f, b, " R VOL/OUT ER", 1), -9999.0f);
      EXPECT_EQ(block_value(f, b, " R VOL/OUT ER", 4), 0.0f);
    }
  }
  // The volume budget closes too; no sediment gives -9999 for both
  // relative errors of the sediment budget.
  const auto v = dir.lines("BUDGET2.OUT");
  ASSERT_EQ(v.size(), 14u + 3u);
  for (std::size_t i = 14; i < v.size(); ++i) {
    const float beg = std::stof(v[i].substr(10, 16)), in = std::stof(v[i].substr(26, 16));
    const float err = std::stof(v[i].substr(90, 16));
    EXPECT_NEAR(in, q * DT * 4, 1e-3);
    EXPECT_LT(std::fabs(err / beg), 1e-6f);
  }
  const auto s = dir.lines("BUDGET.OUT");
  EXPECT_EQ(s.back().substr(s.back().size() - 32), "   -0.999900E+04   -0.999900E+04");
}

// The first lines of a block and of the budget files as laid out, and a
// step number too wide for its field written as asterisks.
TEST(ThreeLevelBalance, ReportsKeepTheirLayout) {
  set_up3(0.0);
  NLOGPER = 1;
  N = 99999;
  ScratchDir dir("layout");
  ASSERT_EQ(testing::run_with_logs(dir, [] { step3(0.0); }), 0);
  const auto f = dir.lines("BAL.OUT");
  ASSERT_GT(f.size(), 60u);
  EXPECT_EQ(f[0], " VOLUME, MASS, AND ENERGY BALANCE OVER    1 TIME STEPS ENDING AT TIME STEP*****");
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(f[3], " INITIAL VOLUME    INITIAL SALT    INITIAL DYE     INITIAL ENER    INITIAL UMO     INITIAL VMO     "
                  "INITIAL AMO");
  EXPECT_EQ(f[5].substr(0, 17), "   0.240000E+06  ");
  std::vector<std::string> labels;
  for (const auto& l : f)
    if (l.find(" =  ") != std::string::npos) labels.push_back(l.substr(0, 11));
  ASSERT_EQ(labels.size(), 16u);
  EXPECT_EQ(labels[0], " UUEBEG =  ");
  EXPECT_EQ(labels[15], " BBEEND =  ");
  EXPECT_EQ(f.size(), 80u);

  set_up3(0.0);
  NLOGPER = 2;
  TSTART = 12.5f;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     step3(0.0);
                                     step3(0.0);
                                   }),
            0);
  for (const auto& l : dir.lines("BALE.OUT"))
    if (l.find(" =  ") != std::string::npos) EXPECT_EQ(l[7], 'E') << l;
  EXPECT_EQ(dir.lines("BALO.OUT")[0], " VOLUME, MASS, AND ENERGY BALANCE OVER    1 TIME STEPS ENDING AT TIME STEP    1");

  const auto b = dir.lines("BUDGET.OUT");
  ASSERT_EQ(b.size(), 18u);
  EXPECT_EQ(b[0], "       SEDIMENT BUDGET CALCULATIONS");
  EXPECT_EQ(b[2], "      SEDIMENT BUDGET OVER     2 TIME STEPS");
  EXPECT_EQ(b[3], "      STARTING ON JULIAN DAY  12.50");
  EXPECT_EQ(b[5], "      BSEDBEG  = TOTAL BED SEDIMENT IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD");
  EXPECT_EQ(b[15], "        N         BSEDBEG         SSEDBEG        SEDIN           SEDOUT          SEDBMO          "
                   "BSEDEND          SSEDEND          SEDERR        RSDERDE          RSDERDO");
  EXPECT_EQ(b[17].substr(0, 26), "         2    0.000000E+00");
  const auto t = dir.lines("BUDGET3.OUT");
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[12], "        N        SMASSBEG       SMASSIN        SMASSOUT        SMASSBMO       SMASSEND         "
                   "SMASSERR");
}

// The budget's first period is measured at the previous level at both
// ends; later periods at the present level.
TEST(ThreeLevelBudget, FirstPeriodReadsThePreviousLevel) {
  set_up3(0.0);
  NLOGPER = 1;
  N = 0;
  H1P.fill(1.0f);
  BUDGET1();
  EXPECT_FLOAT_EQ(VOLMBEG, 12.0f * CELLAREA(2));
  N = 2;
  NBUDCNT = 1;
  BUDGET1();
  EXPECT_FLOAT_EQ(VOLMBEG, 24.0f * CELLAREA(2));
}

}  // namespace
}  // namespace tamo
