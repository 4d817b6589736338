// A pass of the three-dimensional flow on a grid large enough to run
// threaded gives the same fields, bit for bit, on one thread and on teams
// of three and four (whose block splits differ from the serial one), with
// the layer velocities of a two-level and of a three-level pass (whose
// means, depths and Courant maxima are formed in the same sweeps), then the
// horizontal viscosity with the log-law walls and the non-hydrostatic
// pressure of the new velocities: on a grid of many cells in few layers,
// and on one of few cells in many layers, whose layered members open their
// team on the work of the layers.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <utility>

#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

std::vector<std::string> basin(int nx, int ny) {
  std::vector<std::string> rows(ny + 2, "9" + std::string(nx, '.') + "9");
  rows.front() = rows.back() = std::string(nx + 2, '9');
  return rows;
}

struct Grid {
  const char* name;
  int nx, ny, kc;
  bool wide;  // more water cells than NPARCELLS
};

const Grid kGrids[] = {
    {"80 x 60 cells, 3 layers", 80, 60, 3, true},
    {"40 x 30 cells, 30 layers", 40, 30, 30, false},
};

struct Snapshot {
  RArr2 u, v, w, exfu, exfv, uhdy2, vhdx2, w2, cflw;
  RArr2 ahcell, hdfux, hdfuy, hdfvx, hdfvy, pnhyds, wphys;
  RArr1 hp, stbx, exfue;
  float cfmax = 0.0f;
};

Snapshot one_pass(const Grid& g, int threads, int istl) {
  Snapshot s;
  testing::ScratchDir dir("threads");
  const int status = testing::run_with_logs(dir, [&] {
    testing::flow_basin(basin(g.nx, g.ny), g.kc, [] {
      for (int l = 2; l <= LA; ++l) {
        HSTATIC(l) = 3.0f + 0.05f * static_cast<float>(IL(l)) + 0.02f * static_cast<float>(JL(l));
        BELV(l) = -HSTATIC(l);
      }
    });
    ICORFORM = 2;
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) {
        UHDY(l, k) = UHDY1(l, k) = SUB(l) * 30.0f * std::sin(0.013f * l + k);
        VHDX(l, k) = VHDX1(l, k) = SVB(l) * 20.0f * std::cos(0.021f * l - k);
        UHDY2(l, k) = 0.9f * UHDY(l, k);
        VHDX2(l, k) = 1.1f * VHDX(l, k);
        BUOY(l, k) = 0.001f * (KC - k) + 1e-5f * IL(l);
      }
    testing::layer_flows_to_velocities();
    for (int l = 2; l <= LA; ++l) {
      U1(l, 1) = U(l, 1);
      V1(l, 1) = V(l, 1);
      W(l, 1) = 1e-5f * std::sin(0.3f * l);
      W(l, 2) = -1e-5f * std::cos(0.2f * l);
    }
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    CALTAUB(2, 1);
    CALTAUB(2, 1);
    CALEXP2T();
    CALUVW(istl, 1);
    IHDIFF = 2;
    AHDCOEF = 0.2f;
    AHBKG = 0.5f;
    AHDPAR = 0.01f;
    CALHDIFF();
    N = 3;
    for (int l = 2; l <= LA; ++l) {
      P1(l) = P(l) - 0.002f * std::sin(0.11f * l);
      BELV1(l) = BELV(l);
    }
    CALPNHS();
    // The set-up of the next pass's basin fills the viscosity with AHBKG.
    IHDIFF = 0;
    AHBKG = AHDCOEF = 0.0f;
    omp_set_num_threads(before);
    s.ahcell = AHCELL, s.hdfux = HDFUX, s.hdfuy = HDFUY, s.hdfvx = HDFVX, s.hdfvy = HDFVY;
    s.pnhyds = PNHYDS, s.wphys = WPHYS;
    s.u = U, s.v = V, s.w = W, s.exfu = EXFU, s.exfv = EXFV;
    s.uhdy2 = UHDY2, s.vhdx2 = VHDX2, s.w2 = W2, s.cflw = CFLW;
    s.hp = HP, s.stbx = STBX, s.exfue = EXFUE;
    s.cfmax = CFMAX;
  });
  EXPECT_EQ(status, 0);
  return s;
}

template <class A>
void expect_same(const A& a, const A& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.data()[i] != b.data()[i]) {
      ADD_FAILURE() << what << " differs at " << i << ": " << a.data()[i] << " " << b.data()[i];
      return;
    }
}

TEST(FlowThreads, OneThreeAndFourThreadsGiveTheSameFields) {
  for (const Grid& g : kGrids) {
    for (int istl : {2, 3}) {
      SCOPED_TRACE(std::string(g.name) + ", pass of " + std::to_string(istl) + " levels");
      const Snapshot a = one_pass(g, 1, istl);
      ASSERT_EQ(LA > NPARCELLS, g.wide);
      ASSERT_TRUE(layered_team());
      for (int threads : {3, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Snapshot b = one_pass(g, threads, istl);
        using Layered = RArr2 Snapshot::*;
        using Columns = RArr1 Snapshot::*;
        for (const auto& [f, what] : {std::pair<Layered, const char*>{&Snapshot::u, "U"}, {&Snapshot::v, "V"},
                                      {&Snapshot::w, "W"}, {&Snapshot::exfu, "EXFU"}, {&Snapshot::exfv, "EXFV"},
                                      {&Snapshot::uhdy2, "UHDY2"}, {&Snapshot::vhdx2, "VHDX2"},
                                      {&Snapshot::w2, "W2"}, {&Snapshot::cflw, "CFLW"},
                                      {&Snapshot::ahcell, "AHCELL"}, {&Snapshot::hdfux, "HDFUX"},
                                      {&Snapshot::hdfuy, "HDFUY"}, {&Snapshot::hdfvx, "HDFVX"},
                                      {&Snapshot::hdfvy, "HDFVY"}, {&Snapshot::pnhyds, "PNHYDS"},
                                      {&Snapshot::wphys, "WPHYS"}})
          expect_same(a.*f, b.*f, what);
        for (const auto& [f, what] : {std::pair<Columns, const char*>{&Snapshot::hp, "HP"},
                                      {&Snapshot::stbx, "STBX"}, {&Snapshot::exfue, "EXFUE"}})
          expect_same(a.*f, b.*f, what);
        EXPECT_EQ(a.cfmax, b.cfmax);
      }
    }
  }
}

}  // namespace
}  // namespace tamo
