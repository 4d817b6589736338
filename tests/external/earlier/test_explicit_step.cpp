// The explicit step CALPUV8 with its upwind momentum advection and wet/dry
// resolve passes on prepared basins, the test playing the three-level
// driver: still water kept, sources kept
// to the volume, uniform flow advecting nothing, cells that dry logged once
// per resolve pass up to the limit, and threaded sweeps giving the serial
// answer.
//
// The step as built amplifies the shortest waves (the provisional surface
// from the leapfrog divergence feeding a trapezoidal step over 2 DT): a
// two-cell mode grows from rounding by about 0.6 % a step already at
// DT = 2 s on 500 m cells 10 m deep, so no long seiche is run here.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {
namespace {

using ExplicitStepTest = SurfaceTest;

// CALPUV8 under a wet/dry option, as a member the fixture drives.
template <int Iwetdry>
void calpuv8_with(int istl) {
  IWETDRY = Iwetdry;
  CALPUV8(istl);
}

struct Option {
  const char* name;
  Member run;
};
const Option kOptions[] = {{"IWETDRY 9", calpuv8_with<9>},
                           {"IWETDRY 10", calpuv8_with<10>},
                           {"IWETDRY 11", calpuv8_with<11>},
                           {"IWETDRY 12", calpuv8_with<12>}};

// Still water over an uneven bed stays still, and a closed basin with a
// source and a limited withdrawal changes its volume by the pass's span
// times the kept source (2 DT from two levels back on a leapfrog step),
// with the continuity depth of IWETDRY 10 and 12.
TEST_F(ExplicitStepTest, StillWaterStaysAndSourcesAreKept) {
  for (const Option& o : kOptions) {
    SCOPED_TRACE(o.name);
    SurfaceSpec spec;
    spec.map = ringed_map(12, 3);
    spec.bed_at = [](int i, int j) { return -6.0f - 3.0f * std::sin(1.3f * i + 0.7f * j); };
    build_basin(spec);
    prepare_earlier(2);
    set_surface([](int) { return 0.25f; });
    for (int s = 0; s < 50; ++s) earlier_step(o.run, 0);
    for (int L = 2; L <= LA; ++L) EXPECT_NEAR(elevation(L), 0.25f, 2e-6f) << "cell " << IL(L);
  }
  for (Member m : {Member(calpuv8_with<10>), Member(calpuv8_with<12>)})
    expect_limited_sources_kept(m, true, 2.0, -4000.0f, 10.0f, 0.0f);
}

// A uniform flow along a channel carries as much momentum into each cell
// as out of it: the upwind advective terms of the inner cells vanish.
TEST_F(ExplicitStepTest, UniformFlowAdvectsNoMomentum) {
  for (int istl : {3, 2}) {
    SurfaceSpec spec;
    spec.map = closed_channel(12);
    build_basin(spec);
    prepare_earlier(2);
    IWETDRY = 10;
    set_surface([](int) { return 0.0f; });
    for (int L = 2; L <= LA; ++L)
      if (IL(L) > 2) UHDYE(L) = UHDY1E(L) = 0.5f * 10.0f * DYFACU(L);
    N = 2;
    CALPUV8(istl);
    for (int L = 2; L <= LA; ++L)
      if (IL(L) >= 5 && IL(L) <= 10) EXPECT_NEAR(EXFUE(L), 0.0f, 1e-3f) << "cell " << IL(L);
  }
}

// A cell emptied by a strong outflow through its east face is dried in
// every resolve pass, one exact line each in "DRYWET.LOG" and on the
// console, and the run stops once the passes exceed NRESMAX + 1 (a
// negative NRESMAX at the first closure); IWETDRY 9 and 11 make no resolve
// pass and leave no "DRYWET.LOG".
TEST_F(ExplicitStepTest, DryingCellIsLoggedOncePerResolvePass) {
  const struct {
    int iwetdry, nresmax;
    std::size_t lines;  // 0: no log
  } cases[] = {{10, -1, 1}, {10, 0, 2}, {12, 2, 4}, {9, 2, 0}, {11, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iwetdry) + " " + std::to_string(c.nresmax));
    std::filesystem::remove("DRYWET.LOG");
    SurfaceSpec spec;
    spec.map = closed_channel(6);
    spec.depth = 1.0f;
    spec.bed = -1.0f;
    build_basin(spec);
    prepare_earlier(2);
    IWETDRY = c.iwetdry;
    IALTPUV2 = c.nresmax;
    RAMPFAC = 0.0f;  // the outflow alone, without its advection of momentum
    set_surface([](int) { return 0.0f; });
    const int L = LIJMAP(4, 2);
    UHDYE(L + 1) = UHDY1E(L + 1) = 40000.0f;
    const Outcome o = run_member_call(CALPUV8, 2);
    if (c.lines == 0) {
      EXPECT_EQ(o.status, 0);
      EXPECT_FALSE(dir_.exists("DRYWET.LOG"));
      continue;
    }
    EXPECT_NE(o.status, 0);
    const std::string stop =
        " CALPUV8: WET/DRY RESOLVE PASSES EXCEED " + std::to_string(c.nresmax) + " AT N = 1";
    EXPECT_EQ(o.reason, stop);
    EXPECT_NE(o.console.find(stop), std::string::npos);
    const std::vector<std::string> log = split_lines(dir_.read("DRYWET.LOG"));
    ASSERT_EQ(log.size(), c.lines);
    EXPECT_EQ(log[0].substr(0, 45), "  RESOLVE NEG,  N,I,J =         1     4     2");
    EXPECT_EQ(log[0].substr(45, 13), " HP,H1P,H2P =");
    EXPECT_EQ(log[0].size(), 58u + 3u * 14u);
    for (const std::string& l : log) EXPECT_NE(o.console.find(l), std::string::npos);
  }
}

// Four threads give the serial bits on a basin above the threading size.
TEST_F(ExplicitStepTest, ThreadedSweepsGiveTheSerialAnswer) {
  expect_thread_count_free([](int threads) {
    omp_set_num_threads(threads);
    SurfaceSpec spec;
    spec.map = threading_basin();
    spec.dt = 10.0f;
    build_basin(spec);
    prepare_earlier(2);
    set_surface(threading_mode);
    for (int s = 0; s < 3; ++s) earlier_step(calpuv8_with<10>, 0);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      out.push_back(HP(L));
      out.push_back(UHDYE(L));
      out.push_back(VHDXE(L));
      out.push_back(EXFUE(L));
    }
    return out;
  });
}

}  // namespace
}  // namespace tamo::testing
