// Concentrations of an open-boundary cell: the inflow value from the series
// and the two layer-weighted constants, the linear return from the last
// outflow value, the upwind outflow with the salinity cap, and the outflow
// memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/boundaries.hpp"
#include "state/grid.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

struct Case {
  const char* name;
  int kc;
  float q;        // flow on the boundary cell's interior face (m3/s), > 0 into the model
  int n, nout;    // step now and step of the last outflow
  int period;     // return period (steps)
  int ns;         // concentration series of the cell, 0 none
  int nc;         // 1 salinity, 3 dye
  std::vector<float> expect;  // boundary value per layer
  bool outflow;
};

TEST(OpenBoundary, InflowReturnAndOutflowOfAWestBoundaryCell) {
  // Constants 4 (bottom) and 8 (top); last outflow value 20; the series
  // holds 2 in layer 1 and 3 in layer 2; the interior holds 30.
  const std::vector<Case> cases = {
      {"return complete when the steps reach the period", 2, 100, 10, 6, 4, 0, 1, {4, 8}, false},
      {"half way back after half the period", 2, 100, 8, 6, 4, 0, 1, {12, 14}, false},
      {"zero flow counts as inflow", 2, 0, 7, 6, 4, 0, 1, {16, 17}, false},
      {"series value added to the constants", 2, 100, 10, 0, 4, 1, 1, {6, 11}, false},
      {"one layer weighs both constants by half", 1, 100, 10, 0, 4, 1, 1, {8}, false},
      {"series 0 gives the constants alone", 1, 100, 10, 0, 4, 0, 1, {6}, false},
      {"a stored step above N keeps the outflow value", 2, 100, 3, 9, 4, 0, 1, {20, 20}, false},
      {"period 0 with a stored step above N gives the inflow value", 2, 100, 3, 9, 0, 0, 1,
       {4, 8}, false},
      {"salinity outflow capped by the bottom value", 2, -100, 5, 0, 4, 0, 1, {4, 4}, true},
      {"dye outflow is not capped", 2, -100, 5, 0, 4, 0, 3, {30, 30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("obc");
    testing::build_transport_basin(dir, 5, 1, c.kc);
    for (int K = 1; K <= KC; ++K)
      for (int i = 2; i <= 5; ++i) UHDY2(cell(i, 1), K) = c.q;
    testing::close_continuity(DT);
    const int L = cell(1, 1);
    testing::add_open_boundary('W', L, c.period, 4.0f, 8.0f);
    HP(L) = H1P(L);
    N = c.n;
    RArr2& con = c.nc == 1 ? SAL : DYE;
    RArr2& con1 = c.nc == 1 ? SAL1 : DYE1;
    for (int K = 1; K <= KC; ++K) {
      ISOBW(1, c.nc) = c.ns;
      CSERT(K, 1, c.nc) = K == 1 ? 2.0f : 3.0f;
      COUTW(1, K, c.nc) = 20.0f;
      NOUTW(1, K, c.nc) = c.nout;
      for (int i = 1; i <= 5; ++i) con(cell(i, 1), K) = con1(cell(i, 1), K) = 30.0f;
    }
    CALTRAN(2, 1, c.nc, c.nc, con, con1);
    for (int K = 1; K <= KC; ++K) {
      EXPECT_NEAR(con(L, K), c.expect[K - 1], 1e-5f) << "layer " << K;
      EXPECT_EQ(NOUTW(1, K, c.nc), c.outflow ? c.n : c.nout);
      EXPECT_EQ(COUTW(1, K, c.nc), c.outflow ? con(L, K) : 20.0f);
    }
  }
}

}  // namespace
}  // namespace tamo
