// The interface advection: only the interior interfaces move, a uniform
// field stays uniform, boundary cells copy their neighbour. The implicit
// upwind advection: still water steps each cell to its old
// content at the new depth in one iteration, a closed basin keeps its salt
// and a uniform field stays uniform once the relaxation converges, inflow
// boundary rows fix the boundary value, the limited correction stays within
// the range of the field, and the iteration stops and reports as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

void iteration(float rp, float rsq, int maxit) {
  RPADV = rp;
  RSQADV = rsq;
  MAXITADV = maxit;
}

TEST(ImplicitAdvection, StillWaterTakesTheOldContentAtTheNewDepthInOneIteration) {
  for (const int kc : {1, 2, 4})
    for (const int maxit : {1, 2}) {
      SCOPED_TRACE("KC " + std::to_string(kc) + " MAXITADV " + std::to_string(maxit));
      ScratchDir dir("implicit");
      testing::build_transport_basin(dir, 5, 4, kc);
      iteration(1.0f, 0.0f, maxit);
      for (int L = 2; L <= LA; ++L) HP(L) = 2.5f;
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) {
          SAL1(L, K) = float(L + 3 * K);
          SAL(L, K) = 7.0f;  // the first guess
        }
      const std::vector<float> old(SAL1.data(), SAL1.data() + SAL1.size());
      std::string console;
      testing::run_with_logs(dir, [] { CALTRANI(2, 1, SAL, SAL1); }, &console);
      EXPECT_EQ(ITER, maxit);
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L)
          EXPECT_NEAR(SAL(L, K), float(L + 3 * K) * 2.0f / 2.5f, 1e-5f) << L << " " << K;
      if (maxit == 2) EXPECT_LT(RSQ, 1e-10f);
      // A two-level pass keeps the old level.
      EXPECT_EQ(std::vector<float>(SAL1.data(), SAL1.data() + SAL1.size()), old);
      EXPECT_TRUE(std::regex_match(console, std::regex("  CALTRANI VALUES, ITER=    [12]   RSQ=  0\\.\\d{4}E[-+]\\d\\d\n")))
          << console;
    }
}

// A basin with a gyre, relaxed until converged: salt is kept and a uniform
// field stays uniform; on a three-level pass the old level is shifted.
TEST(ImplicitAdvection, ConvergedPassesKeepTheSaltAndAUniformField) {
  for (const int kc : {1, 3})
    for (const int fct : {-1, 0, 1}) {
      SCOPED_TRACE("KC " + std::to_string(kc) + " FCTOPT " + std::to_string(fct));
      ScratchDir dir("implicit");
      testing::build_transport_basin(dir, 8, 6, kc);
      iteration(1.0f, 1e-10f, 200);
      ADVOPT2(1) = fct >= 0 ? 1 : 0;
      ADVOPT3(1) = std::max(fct, 0);
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) {
          SAL(L, K) = SAL1(L, K) = 10.0f + 20.0f * float((L * 7 + K * 3) % 11) / 11.0f;
          TEM(L, K) = TEM1(L, K) = 12.0f;
        }
      static double drift;
      static float spread;
      testing::run_with_logs(dir, [] {
        const double m0 = testing::column_mass(SAL);
        drift = 0.0;
        spread = 0.0f;
        for (int p = 0; p < 10; ++p) {
          testing::gyre_flows(8, 6, p);
          // A two-level caller starts each pass from the present level.
          SAL1 = SAL;
          TEM1 = TEM;
          CALTRANI(2, 1, SAL, SAL1);
          CALTRANI(2, 2, TEM, TEM1);
          drift = std::max(drift, std::fabs(testing::column_mass(SAL) - m0) / m0);
          for (int K = 1; K <= KC; ++K)
            for (int L = 2; L <= LA; ++L) spread = std::max(spread, std::fabs(TEM(L, K) - 12.0f));
          testing::next_pass();
        }
      });
      EXPECT_LT(drift, 1e-5);
      EXPECT_LT(spread, 1e-4f);
      EXPECT_LT(ITER, 200);
    }
}

TEST(ImplicitAdvection, InflowRowsFixTheBoundaryValueAndTheLimiterKeepsTheRange) {
  for (const int fct : {1, 2}) {
    SCOPED_TRACE("FCTOPT " + std::to_string(fct));
    ScratchDir dir("implicit");
    testing::build_channel(dir, testing::Channel{false, 0.8f}, 2);
    iteration(1.0f, 1e-14f, 500);
    ADVOPT2(1) = 1;
    ADVOPT3(1) = fct;
    std::string console;
    testing::run_with_logs(dir, [] {
      for (int p = 0; p < 20; ++p) {
        SAL1 = SAL;
        CALTRANI(2, 1, SAL, SAL1);
      }
    }, &console);
    const int west = cell(1, 1), east = cell(40, 1);
    for (int K = 1; K <= KC; ++K) {
      EXPECT_FLOAT_EQ(SAL(west, K), 10.0f);  // inflow with no return period
      EXPECT_EQ(NOUTE(1, K, 1), N);          // outflow recorded at the east end
      EXPECT_EQ(COUTE(1, K, 1), SAL(east, K));
    }
    float lo = 1e9f, hi = -1e9f;
    for (int K = 1; K <= KC; ++K)
      for (int m = 1; m <= 40; ++m) {
        lo = std::min(lo, SAL(cell(m, 1), K));
        hi = std::max(hi, SAL(cell(m, 1), K));
      }
    EXPECT_GE(lo, -1e-4f);
    EXPECT_LE(hi, 30.0f + 1e-4f);
    // The diagnostics of option 2 list no cell outside its bounds.
    if (fct == 2)
      for (const std::string& l : testing::split_lines(console))
        EXPECT_TRUE(l.rfind("  CALTRANI", 0) == 0 || l == "  FCT DIAGNOSTICS AT N =     1") << l;
  }
}

// An interface field (L, 0..KC) of the basin: bed value 0.7, surface 0.9,
// interior interfaces value(L, K).
template <class F>
void interface_field(RArr2& q, RArr2& q1, F value) {
  q.allocate(LC, Dim(0, KC));
  q1.allocate(LC, Dim(0, KC));
  for (int L = 1; L <= LC; ++L)
    for (int K = 0; K <= KC; ++K) q(L, K) = q1(L, K) = K == 0 ? 0.7f : K == KC ? 0.9f : value(L, K);
}

TEST(InterfaceAdvection, OnlyTheInteriorInterfacesMoveAndAUniformFieldStaysUniform) {
  for (const int kc : {2, 4})
    for (const int fct : {0, 1, 2}) {
      SCOPED_TRACE("KC " + std::to_string(kc) + " FCTOPT " + std::to_string(fct));
      ScratchDir dir("interface");
      testing::build_transport_basin(dir, 8, 6, kc);
      ADVOPT2(1) = 1;
      ADVOPT3(1) = fct;
      static RArr2 q, q1, u, u1;
      interface_field(q, q1, [](int L, int K) { return 0.1f * float((L * 5 + K) % 7); });
      static float spread, bed, top;
      std::string console;
      testing::run_with_logs(dir, [kc] {
        spread = bed = top = 0.0f;
        for (int p = 0; p < 20; ++p) {
          testing::gyre_flows(8, 6, p);
          // Uniform: the interior value everywhere, bed and surface too.
          interface_field(u, u1, [](int, int) { return 0.5f; });
          for (int L = 1; L <= LC; ++L) u(L, 0) = u1(L, 0) = u(L, KC) = u1(L, KC) = 0.5f;
          CALTRANQ(2, 1, u, u1);
          for (int K = 0; K <= KC; ++K)
            for (int L = 2; L <= LA; ++L) spread = std::max(spread, std::fabs(u(L, K) - 0.5f));
          for (int K = 0; K <= KC; ++K)
            for (int L = 1; L <= LC; ++L) q1(L, K) = q(L, K);
          CALTRANQ(2, 1, q, q1);
          for (int L = 2; L <= LA; ++L) {
            bed = std::max(bed, std::fabs(q(L, 0) - 0.7f));
            top = std::max(top, std::fabs(q(L, kc) - 0.9f));
          }
          testing::next_pass();
        }
      }, &console);
      EXPECT_LT(spread, 1e-5f);
      EXPECT_EQ(bed, 0.0f);
      EXPECT_EQ(top, 0.0f);
      if (fct == 2) EXPECT_NE(console.find("  FCT DIAGNOSTICS AT N =     1"), std::string::npos);
    }
}

TEST(InterfaceAdvection, BoundaryCellsCopyTheirInteriorNeighbour) {
  ScratchDir dir("interface");
  testing::build_channel(dir, testing::Channel{false, 0.5f}, 3);
  ADVOPT2(1) = 1;
  ADVOPT3(1) = 1;
  static RArr2 q, q1;
  interface_field(q, q1, [](int L, int) { return L < 10 ? 1.0f : 0.2f; });
  testing::run_with_logs(dir, [] { CALTRANQ(2, 1, q, q1); });
  for (int K = 1; K < KC; ++K) {
    EXPECT_EQ(q(cell(1, 1), K), q(cell(2, 1), K));
    EXPECT_EQ(q(cell(40, 1), K), q(cell(39, 1), K));
  }
}

}  // namespace
}  // namespace tamo
