// The equation dumps of the free-surface step, and threaded stages that
// give the serial answer.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

void seiche_channel(int n) {
  SurfaceSpec spec;
  spec.map = closed_channel(n);
  build_basin(spec);
  set_surface([n](int L) { return 0.1f * std::cos(3.14159265f * (IL(L) - 1.5f) / n); });
}

using EquationDumps = SurfaceTest;

// Every call appends a header (N, time level 2) and a record per cell; the
// copies hold steps 1 and 2; with IEQDUMP = 1 each call starts the files
// afresh, so they hold the latest step only.
TEST_F(EquationDumps, AppendOrRestartWithTheCopiesOfSteps1And2) {
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    seiche_channel(5);
    IEQDUMP = mode;
    for (const char* f : {"FUV.OUT", "FP.OUT", "EQCOEF.OUT", "EQTERM.OUT", "FUV1.OUT", "FUV2.OUT"})
      if (dir_.exists(f)) std::filesystem::remove(dir_.file(f));
    for (int n = 0; n < 3; ++n) step_surface();
    const std::size_t per_step = static_cast<std::size_t>(LA);  // header and LA - 1 cells
    for (const char* f : {"FUV.OUT", "FP.OUT", "EQCOEF.OUT", "EQTERM.OUT"})
      EXPECT_EQ(dir_.lines(f).size(), (mode == 1 ? 1 : 3) * per_step) << f;
    for (const char* stem : {"FUV", "FP", "EQCOEF", "EQTERM"})
      for (int copy : {1, 2}) {
        const std::string f = std::string(stem) + std::to_string(copy) + ".OUT";
        const std::vector<std::string> lines = dir_.lines(f);
        ASSERT_EQ(lines.size(), per_step) << f;
        EXPECT_EQ(lines[0], "    " + std::to_string(copy) + "    2") << f;
      }
    const std::vector<std::string> eq = dir_.lines("EQCOEF.OUT");
    const std::string& last = eq[eq.size() - 1];
    EXPECT_EQ(last.size(), 10u + 7u * 13u);
    // The per-step dump holds the coefficients before any scaling.
    EXPECT_NEAR(std::stod(last.substr(10 + 2 * 13, 13)), CC(LA), 1e-3 * CC(LA));
  }
}

using ThreadedStages = SurfaceTest;

// The stages run on the team over a basin of many cells in few layers, and
// over one of few cells in many layers, whose layered members run on theirs:
// every field of the step is the same, bit for bit, on one thread and on four.
TEST_F(ThreadedStages, GiveTheSerialAnswer) {
  struct Basin {
    const char* name;
    std::vector<std::string> map;
    int kc;
    bool wide;  // more water cells than the stages' own threshold
  };
  std::vector<std::string> tall(32, "9" + std::string(40, '.') + "9");
  tall.front() = tall.back() = std::string(42, '9');
  const Basin basins[] = {{"70 x 70 cells, 3 layers", threading_basin(), 3, true},
                          {"40 x 30 cells, 30 layers", tall, 30, false}};
  for (const Basin& b : basins) {
    SCOPED_TRACE(b.name);
    auto run = [&b](int threads) {
      omp_set_num_threads(threads);
      SurfaceSpec spec;
      spec.map = b.map;
      spec.kc = b.kc;
      build_basin(spec);
      set_surface(threading_mode);
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-4f * (IL(L) % 7) * (b.kc + 1 - K) / b.kc;
      BSC = 1.0f;
      GBUOYNOW = 9.81f;
      for (int n = 0; n < 4; ++n) step_surface();
      std::vector<float> out;
      for (const RArr1* f : {&HP, &HU, &HV, &P, &UHDYE, &VHDXE, &BAROEXU, &BAROEXV, &RHU})
        for (int L = 2; L <= LA; ++L) out.push_back((*f)(L));
      return out;
    };
    const int before = omp_get_max_threads();
    const std::vector<float> one = run(1);
    ASSERT_EQ(LA - 1 > 4096, b.wide);
    ASSERT_TRUE(layered_team());
    const std::vector<float> four = run(4);
    omp_set_num_threads(before);
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << i;
  }
}

// With the equation dumps on, the explicit transports, their drag and the
// face restore run as a sweep each; with them off as one fused sweep. On
// four threads, with buoyancy and bottom friction acting, both give the
// same bits.
TEST_F(ThreadedStages, FusedExplicitSweepGivesTheBitsOfOneSweepPerStage) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(4);
  auto run = [](int ieqdump) {
    SurfaceSpec spec;
    spec.map = threading_basin();
    spec.kc = 3;
    build_basin(spec);
    set_surface(threading_mode);
    for (int L = 2; L <= LA; ++L) {
      for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-4f * (IL(L) % 7) * (4 - K);
      STBX(L) = STBY(L) = 0.003f;
      U(L, 1) = 0.2f + threading_mode(L);  // bottom flows the surface step does not change
      V(L, 1) = 0.1f - threading_mode(L);
    }
    BSC = 1.0f;
    GBUOYNOW = 9.81f;
    IEQDUMP = ieqdump;
    for (int n = 0; n < 4; ++n) step_surface();
    IEQDUMP = 0;
    std::vector<float> out;
    for (const RArr1* f : {&HP, &UHDYE, &VHDXE, &RFRICU, &RFRICV, &FUHDYE, &FVHDXE, &SUB, &FP})
      for (int L = 1; L <= LC; ++L) out.push_back((*f)(L));
    return out;
  };
  const std::vector<float> fused = run(0);
  const std::vector<float> staged = run(1);
  omp_set_num_threads(before);
  ASSERT_EQ(fused.size(), staged.size());
  for (std::size_t i = 0; i < fused.size(); ++i) ASSERT_EQ(fused[i], staged[i]) << i;
  EXPECT_NE(RFRICU(LA / 2), 1.0f);  // the drag acted
}

}  // namespace
}  // namespace tamo::testing
