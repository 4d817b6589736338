// The diagonally scaled two-pass surface step CALPUVF on prepared basins,
// the test playing the three-level driver: still water stays still, the
// seiche of a closed basin keeps its period, sources change the volume by
// exactly what they bring, the scaled system solves the unscaled one, the
// open boundaries hold their level, the equation files follow their
// lifecycle and the threaded sweeps give the serial answer.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "external/earlier/scaled.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo::testing {
namespace {

using ScaledPassTest = SurfaceTest;

// The controls of the earlier passes with a tolerance the scaled single
// precision system reaches, and the corrector terms the momentum step of
// a driver would reset before each step.
void prepare_scaled(int isolver) {
  prepare_earlier(isolver);
  RSQTOL = 1.0e-9f;
  FCORCU.fill(0.0f);
  FCORCV.fill(0.0f);
}

// CALPUVF with the corrector terms reset first, as the momentum step of a
// driver resets them each step.
void calpuvf_reset(int istl) {
  FCORCU.fill(0.0f);
  FCORCV.fill(0.0f);
  CALPUVF(istl);
}

struct ScaledMember {
  const char* name;
  Member run;
};
const ScaledMember kScaledMembers[] = {
    {"CALPUVF", calpuvf_reset}, {"CALPUVB1", CALPUVB1}, {"CALPUVB2", CALPUVB2}};

// One step of the driver.
void scaled_step(int ncorper, Member m = calpuvf_reset) { earlier_step(m, ncorper); }

Outcome run_call(int istl, Member m = CALPUVF) { return run_member_call(m, istl); }

// Still water at 0.25 m over a bed that rises and falls from cell to cell,
// run for 50 steps of m (a two-level pass every ncorper-th step): no flow,
// the surface level to rounding.
void expect_lake_at_rest(Member m, int ncorper) {
  SurfaceSpec spec;
  spec.map = ringed_map(12, 3);
  spec.bed_at = [](int i, int j) { return -6.0f - 3.0f * std::sin(1.3f * i + 0.7f * j); };
  build_basin(spec);
  prepare_scaled(2);
  RALTPUV = 0.1f;
  set_surface([](int) { return 0.25f; });
  for (int s = 0; s < 50; ++s) earlier_step(m, ncorper);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(elevation(L), 0.25f, 2e-6f) << "cell " << IL(L) << "," << JL(L);
    EXPECT_NEAR(UHDYE(L), 0.0f, 1e-3f);
    EXPECT_NEAR(VHDXE(L), 0.0f, 1e-3f);
  }
}

// Still water over a bed that rises and falls from cell to cell stays
// still through 50 steps of both pass kinds (a two-level pass every third
// step): no flow, the surface level to rounding.
TEST_F(ScaledPassTest, LakeAtRestOverAnUnevenBedStaysAtRest) {
  for (const ScaledMember& m : kScaledMembers) {
    SCOPED_TRACE(m.name);
    expect_lake_at_rest(m.run, 3);
  }
}

// A closed basin of 40 cells of 500 m, 10 m deep, frictionless, released
// from its first mode: the period is 2 L / sqrt(g H) within 2 % and the
// volume is kept to 1e-6, with and without two-level passes between the
// leapfrog steps.
TEST_F(ScaledPassTest, SeichePeriodIsTwiceTheLengthOverTheWaveSpeed) {
  for (const ScaledMember& m : kScaledMembers) {
    SCOPED_TRACE(m.name);
    const SeicheResult r = closed_basin_seiche(m.run, prepare_scaled, 2);
    EXPECT_NEAR(r.period, 1.0, 0.02);
    EXPECT_NEAR(r.volume, 1.0, 1e-6);
  }
}

// A closed basin with a source in one cell and a withdrawal in another
// larger than the cell can give over some passes: each pass changes the
// volume by its span of continuity times the net source it kept (the
// two-pass step over 2 DT from two levels back on a leapfrog step, the
// single-solve passes over one DT from the current level), and the
// withdrawal meets the drying depth.
TEST_F(ScaledPassTest, ClosedBasinGainsExactlyItsLimitedSources) {
  for (const ScaledMember& m : kScaledMembers) {
    SCOPED_TRACE(m.name);
    const bool two_pass = m.run == calpuvf_reset;
    expect_limited_sources_kept(m.run, two_pass, two_pass ? 2.0 : 1.0, -400.0f, 20.0f, 0.05f);
  }
}

// On two-level passes the single-solve passes are one pass, bit for bit,
// and the two-pass step is that pass too when the open boundaries hold
// fixed levels: a channel driven by a tide at its west end.
TEST_F(ScaledPassTest, TwoLevelPassesOfTheMembersAgreeBitForBit) {
  std::vector<std::vector<float>> runs;
  for (const ScaledMember& m : kScaledMembers) {
    SurfaceSpec spec;
    spec.map = closed_channel(12);
    spec.periods = {3000.0f};
    BoundaryCell w;
    w.i = 2, w.j = 2;
    w.acos = {0.2f};
    w.asin = {0.1f};
    spec.west = {w};
    build_basin(spec);
    prepare_scaled(2);
    RALTPUV = 0.0f;
    set_surface([](int) { return 0.0f; });
    for (int s = 0; s < 20; ++s) {
      N = N + 1;
      m.run(2);
    }
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      out.push_back(HP(L));
      out.push_back(P(L));
      out.push_back(UHDYE(L));
    }
    runs.push_back(out);
  }
  EXPECT_NE(runs[0][3 * 4 + 2], 0.0f) << "the tide moves the channel";
  EXPECT_EQ(runs[1], runs[2]) << "CALPUVB1 and CALPUVB2";
  EXPECT_EQ(runs[0], runs[1]) << "CALPUVF and CALPUVB1";
}

// A radiating row of the single-solve pass keeps a positive centre
// coefficient and lets a wave leave the channel; with a boundary Courant
// number above 1 (a deep static face) no positive one exists and the run
// stops naming the cell.
TEST_F(ScaledPassTest, SinglePassRadiationRowsArePositiveOrStop) {
  for (const Member m : {Member(CALPUVB1), Member(CALPUVB2)}) {
    SurfaceSpec spec;
    spec.map = closed_channel(6);
    BoundaryCell e;
    e.i = 7, e.j = 2, e.flag = 1;
    spec.east = {e};
    build_basin(spec);
    prepare_scaled(2);
    set_surface([](int L) { return IL(L) == 3 ? 0.1f : 0.0f; });
    const int L = LIJMAP(7, 2);
    Outcome o = run_call(3, m);
    EXPECT_EQ(o.status, 0);
    EXPECT_GT(CC(L), 0.0f);
    HSTATU(L) = 1.0e4f;
    o = run_call(3, m);
    EXPECT_NE(o.status, 0);
    const std::string name = m == Member(CALPUVB1) ? "CALPUVB1" : "CALPUVB2";
    EXPECT_EQ(o.reason.rfind(" " + name + ": NON-POSITIVE CENTRE COEFFICIENT -", 0), 0u) << o.reason;
    EXPECT_NE(o.reason.find(" AT 7,2"), std::string::npos) << o.reason;
  }
}

// On a 3 x 1 basin with a raised west cell the scaled system has a unit
// diagonal and the pass's P solves the unscaled rows CC..CN, FP that it
// leaves behind, as a dense elimination of the 3 x 3 system in double
// precision finds it.
TEST_F(ScaledPassTest, ScaledSolveSolvesTheUnscaledSystem) {
  SurfaceSpec spec;
  spec.map = closed_channel(3);
  build_basin(spec);
  prepare_scaled(2);
  RSQTOL = 1.0e-12f;
  set_surface([](int L) { return IL(L) == 2 ? 0.3f : 0.0f; });
  N = 1;
  CALPUVF(2);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(CGCC(L), 1.0f);
    EXPECT_EQ(CGCCI(L), 1.0f);
  }
  EXPECT_EQ(CC(1), 1.0f);
  EXPECT_EQ(CC(LC), 1.0f);
  ASSERT_EQ(LA, 4);
  double a[3][4] = {};
  for (int r = 0; r < 3; ++r) {
    const int L = r + 2;
    a[r][r] = CC(L);
    if (r > 0) a[r][r - 1] = CW(L);
    if (r < 2) a[r][r + 1] = CE(L);
    a[r][3] = FP(L);
  }
  for (int c = 0; c < 3; ++c)
    for (int r = c + 1; r < 3; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
    }
  double x[3];
  for (int r = 2; r >= 0; --r) {
    double s = a[r][3];
    for (int k = r + 1; k < 3; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(P(r + 2) / G, x[r] / G, 1e-6) << "cell " << r + 2;
}

// A cell between two fixed-level cells takes both their known terms:
// still water at the prescribed level stays still; and a fixed-level cell
// ends each pass at its boundary level, here a harmonic tide (the corrector
// doubles the east cell's centre coefficient, which its level ignores).
TEST_F(ScaledPassTest, FixedLevelCellsHoldTheirLevel) {
  {
    SCOPED_TRACE("cell between two fixed levels");
    SurfaceSpec spec;
    spec.map = closed_channel(3);
    spec.npser = 1;
    BoundaryCell w, e;
    w.i = 2, e.i = 4, w.j = e.j = 2, w.ser = e.ser = 1;
    spec.west = {w};
    spec.east = {e};
    build_basin(spec);
    prepare_scaled(2);
    PSERT(1) = G * 0.1f;
    set_surface([](int) { return 0.1f; });
    for (int s = 0; s < 10; ++s) scaled_step(5);
    for (int L = 2; L <= LA; ++L) EXPECT_NEAR(elevation(L), 0.1f, 1e-5f) << "cell " << IL(L);
  }
  {
    SCOPED_TRACE("tide at both ends");
    const float per = 3600.0f, a = 0.2f;
    SurfaceSpec spec;
    spec.map = closed_channel(12);
    spec.periods = {per};
    BoundaryCell w, e;
    w.i = 2, e.i = 13, w.j = e.j = 2, w.flag = 0, e.flag = -1;
    w.acos = e.acos = {a};
    w.asin = e.asin = {0.0f};
    spec.west = {w};
    spec.east = {e};
    build_basin(spec);
    prepare_scaled(2);
    set_surface([&](int) { return a; });
    for (int s = 0; s < 30; ++s) {
      scaled_step(4);
      const float t = N * DT;
      const float eta = a * std::cos(6.2831855f * std::fmod(t, per) / per);
      EXPECT_NEAR(elevation(LIJMAP(2, 2)), eta, 1e-5f) << "step " << N;
      EXPECT_NEAR(elevation(LIJMAP(13, 2)), eta, 1e-5f) << "step " << N;
    }
  }
}

// A radiating boundary face with no static depth has no wave speed: the
// call stops at its entry, naming the side and slot, and changes nothing.
TEST_F(ScaledPassTest, RadiationSlotWithoutStaticDepthStopsAtEntry) {
  SurfaceSpec spec;
  spec.map = closed_channel(6);
  BoundaryCell e;
  e.i = 7, e.j = 2, e.flag = 1;
  spec.east = {e};
  build_basin(spec);
  prepare_scaled(2);
  set_surface([](int) { return 0.0f; });
  HSTATU(LIJMAP(7, 2)) = 0.0f;
  const float before = HP(3);
  const Outcome o = run_call(2);
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.reason, " CALPUVF: RADIATION BOUNDARY SLOT (EAST, 1) HAS NO STATIC FACE DEPTH");
  EXPECT_EQ(HP(3), before);
}

// A radiating east end lets a long wave leave a channel: after the wave
// has crossed the boundary the channel keeps only a small part of it.
TEST_F(ScaledPassTest, RadiatingBoundaryLetsTheWaveLeave) {
  SurfaceSpec spec;
  spec.map = closed_channel(40);
  BoundaryCell e;
  e.i = 41, e.j = 2, e.flag = 1;
  spec.east = {e};
  build_basin(spec);
  prepare_scaled(2);
  // A hump moving east: elevation and flow of a progressive wave.
  const float c = std::sqrt(G * 10.0f);
  auto hump = [](int L) { return 0.1f * std::exp(-std::pow((IL(L) - 15.0f) / 4.0f, 2.0f)); };
  set_surface(hump);
  for (int L = 2; L <= LA; ++L) {
    const float q = c * 0.5f * (hump(L) + hump(L - 1)) * DYFACU(L) * SUB(L);
    UHDYE(L) = UHDY1E(L) = UHDY2E(L) = q;
  }
  double e0 = 0.0;
  for (int L = 2; L <= LA; ++L) e0 += elevation(L) * elevation(L);
  const int steps = static_cast<int>(40.0f * 500.0f / c / DT);
  for (int s = 0; s < steps; ++s) scaled_step(0);
  double e1 = 0.0;
  for (int L = 2; L <= LA; ++L) e1 += elevation(L) * elevation(L);
  EXPECT_LT(e1, 0.1 * e0);
}

// The equation files by IEQDUMP on the calls N = 1, 2, 3 (a two-level
// pass, then two leapfrog steps, of two solves each for the two-pass
// step): the blocks "EQCOEF.OUT" and "EQTERM.OUT" hold after the third
// call, and the lines of "EQCOEF1.OUT" per cell (0: no file; the two-pass
// step writes the unscaled row below the scaled one). "FP.OUT" is never
// written.
TEST_F(ScaledPassTest, EquationFilesFollowTheirLifecycle) {
  const struct {
    const char* name;
    Member run;
    int ieqdump;
    std::size_t blocks;
    std::size_t first_lines;
  } cases[] = {{"CALPUVF", calpuvf_reset, 0, 0, 0},  {"CALPUVF", calpuvf_reset, 1, 2, 2},
               {"CALPUVF", calpuvf_reset, 3, 5, 2},  {"CALPUVB1", CALPUVB1, 0, 0, 0},
               {"CALPUVB1", CALPUVB1, 1, 1, 0},      {"CALPUVB1", CALPUVB1, 3, 3, 1},
               {"CALPUVB2", CALPUVB2, 3, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " IEQDUMP " + std::to_string(c.ieqdump));
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "EQCOEF1.OUT", "EQTERM1.OUT", "FP.OUT"})
      std::filesystem::remove(f);
    SurfaceSpec spec;
    spec.map = closed_channel(4);
    build_basin(spec);
    prepare_scaled(2);
    set_surface([](int L) { return 0.01f * IL(L); });
    IEQDUMP = c.ieqdump;
    for (int s = 0; s < 3; ++s) scaled_step(0, c.run);
    const std::size_t cells = static_cast<std::size_t>(LA - 1);
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT"}) {
      if (c.blocks == 0) {
        EXPECT_FALSE(dir_.exists(f)) << f;
        continue;
      }
      EXPECT_EQ(split_lines(dir_.read(f)).size(), c.blocks * (1 + cells)) << f;
    }
    EXPECT_EQ(dir_.exists("EQCOEF1.OUT"), c.first_lines > 0);
    EXPECT_EQ(dir_.exists("EQTERM1.OUT"), c.first_lines > 0);
    EXPECT_FALSE(dir_.exists("FP.OUT"));
    if (c.first_lines == 0) continue;
    const std::vector<std::string> l = split_lines(dir_.read("EQCOEF1.OUT"));
    ASSERT_EQ(l.size(), 1 + c.first_lines * cells);
    EXPECT_EQ(l[0], "    1    2");
    for (std::size_t i = 1; i < l.size(); ++i) EXPECT_EQ(l[i].size(), 10u + 7u * 13u) << i;
  }
}

// A withdrawal far beyond what a cell holds with the limit off and
// INEGDCHK = 2: the negative depth is reported, the restart state and both
// equation files are written afresh (the face terms of the two-pass step
// in I4 and E9.2 fields, of the single-solve passes in I5 and E12.4), and
// the run stops with its reason line.
TEST_F(ScaledPassTest, NegativeDepthCrashPathWritesItsDumpsAndStops) {
  const struct {
    Member run;
    const char* reason;
    std::string term_start;
    std::size_t term_width;
  } cases[] = {{CALPUVF, " CALPUVF: NEGATIVE DEPTH, CRASH DUMP WRITTEN", "   2   2", 8 + 6 * 10},
               {CALPUVB1, " CALPUVB1: NEGATIVE DEPTH, CRASH DUMP WRITTEN", "    2    2",
                10 + 6 * 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    SurfaceSpec spec;
    spec.map = closed_channel(5);
    build_basin(spec);
    prepare_scaled(2);
    set_surface([](int) { return 0.0f; });
    IGWATER = -1;
    INEGDCHK = 2;
    IEQDUMP = 3;
    const int L = LIJMAP(4, 2);
    QSUME(L) = QSUM(L, 1) = -2.0e5f;
    const Outcome o = run_call(2, c.run);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_NE(o.console.find("  NEG DEPTH AT I,J =   4   2  HP,H1P,H2P ="), std::string::npos);
    EXPECT_NE(o.console.find(o.reason), std::string::npos);
    EXPECT_NE(dir_.read("TAMOLOG.OUT").find(o.reason), std::string::npos);
    EXPECT_TRUE(dir_.exists("CRASHST.OUT"));
    const std::vector<std::string> coef = split_lines(dir_.read("EQCOEF.OUT"));
    const std::vector<std::string> term = split_lines(dir_.read("EQTERM.OUT"));
    ASSERT_EQ(coef.size(), static_cast<std::size_t>(LA));
    ASSERT_EQ(term.size(), static_cast<std::size_t>(LA));
    EXPECT_EQ(term[1].size(), c.term_width);
    EXPECT_EQ(term[1].substr(0, c.term_start.size()), c.term_start);
    std::filesystem::remove("TAMOLOG.OUT");
    io::close(8);
    io::open(8, "TAMOLOG.OUT");
  }
}

// The continuity-residual lines of a basin at rest: no residual beyond the
// starting extremes, so no cell is named (I, J = 0, 0) for the largest.
TEST_F(ScaledPassTest, ResidualLinesNameNoCellWhenNoneIsReached) {
  SurfaceSpec spec;
  spec.map = closed_channel(4);
  build_basin(spec);
  prepare_scaled(2);
  set_surface([](int) { return 0.0f; });
  IDIVEX = 1;
  const Outcome o = run_call(2);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.console.find("  DIVEXMX="), std::string::npos);
  EXPECT_NE(o.console.find("         0         0\n"), std::string::npos);
}

// Four threads give the serial bits on a basin above the threading size,
// for every member.
TEST_F(ScaledPassTest, ThreadedSweepsGiveTheSerialAnswer) {
  const ScaledMember members[] = {{"CALPUVF", calpuvf_reset}, {"CALPUVB1", CALPUVB1},
                                  {"CALPUVB2", CALPUVB2},     {"CALPUVB3", CALPUVB3},
                                  {"CALPUVB4", CALPUVB4}};
  for (const ScaledMember& m : members) {
    SCOPED_TRACE(m.name);
    static Member run;
    run = m.run;
    expect_thread_count_free([](int threads) {
      omp_set_num_threads(threads);
      SurfaceSpec spec;
      spec.map = threading_basin();
      build_basin(spec);
      prepare_scaled(2);
      RALTPUV = 0.1f;
      set_surface(threading_mode);
      for (int s = 0; s < 3; ++s) scaled_step(0, run);
      std::vector<float> out;
      for (int L = 2; L <= LA; ++L) {
        out.push_back(HP(L));
        out.push_back(UHDYE(L));
        out.push_back(VHDXE(L));
      }
      return out;
    });
  }
}

}  // namespace
}  // namespace tamo::testing

namespace tamo::testing {
namespace {

const ScaledMember kExplicitMembers[] = {{"CALPUVB3", CALPUVB3}, {"CALPUVB4", CALPUVB4}};

// The explicit members on leapfrog steps (the first a two-level pass) at
// half the gravity-wave limit dx / sqrt(g H) of about 50 s: the period is
// 2 L / sqrt(g H) within 3 % and the amplitude does not grow over 20
// periods (to 2 %). At 1.5 times the limit they blow up within a few
// dozen steps (run to document the limit; its figure is not asserted).
TEST_F(ScaledPassTest, ExplicitSeicheKeepsPeriodAndAmplitudeBelowTheWaveLimit) {
  for (const ScaledMember& m : kExplicitMembers) {
    SCOPED_TRACE(m.name);
    const ExplicitSeiche r = explicit_seiche(m.run, 25.0f, 20.0, 0);
    EXPECT_NEAR(r.period, 1.0, 0.03);
    EXPECT_LT(r.growth, 1.02);
    ::testing::internal::CaptureStdout();
    try {
      explicit_seiche(m.run, 75.0f, 2.0, 0);
    } catch (const RunStop&) {
    }
    ::testing::internal::GetCapturedStdout();
  }
}

// Still water over an uneven bed stays still on leapfrog steps of the
// explicit members, and a closed basin with a source and a limited
// withdrawal changes its volume by the pass's span times the kept source:
// CALPUVB4 (no filter) over 2 DT from two levels back, CALPUVB3 over one
// two-level pass from the level before; CALPUVB3's leapfrog pass adds the
// source over 2 DT to the current level, twice its physical gain per step.
TEST_F(ScaledPassTest, ExplicitMembersKeepStillWaterAndGainTheirSources) {
  for (const ScaledMember& m : kExplicitMembers) {
    SCOPED_TRACE(m.name);
    expect_lake_at_rest(m.run, 0);
    expect_limited_sources_kept(m.run, m.run == CALPUVB4, 2.0, -400.0f, 20.0f, 0.0f);
  }
}

// A radiating slot has no row the explicit pass could take a depth from:
// the call stops at its entry, naming side and slot, and changes nothing.
TEST_F(ScaledPassTest, ExplicitPassRefusesRadiationSlots) {
  for (const ScaledMember& m : kExplicitMembers) {
    SurfaceSpec spec;
    spec.map = closed_channel(6);
    BoundaryCell s;
    s.i = 4, s.j = 2, s.flag = 2;
    spec.west = {s};
    build_basin(spec);
    prepare_scaled(2);
    set_surface([](int) { return 0.0f; });
    const float before = HP(3);
    const Outcome o = run_call(3, m.run);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.reason, " " + std::string(m.name) +
                            ": RADIATION BOUNDARY SLOT (WEST, 1) IS NOT DEFINED FOR THE EXPLICIT PASS");
    EXPECT_EQ(HP(3), before);
  }
}

}  // namespace
}  // namespace tamo::testing

namespace tamo::testing {
namespace {

// The water exchange of a pass over 2 DT on one cell of two layers (0.3 and
// 0.7 of the depth), HDRYTH 0.1 m: what is left of a source and what the
// layers lose, and with soil water that the groundwater surface stays
// between BELAGW and the bed.
TEST_F(ScaledPassTest, WaterExchangeLimitsWithdrawalsAtTheDryingDepth) {
  const struct {
    const char* name;
    int igwater;
    float h1p, q;
    float kept;  // the source left (m3/s); NaN: the limit (H1P - HDRYTH) A / pass
  } cases[] = {
      {"dry at HDRYTH exactly", 0, 0.1f, -5.0f, 0.0f},
      {"wet withdrawal limited", 0, 0.2f, -1.0e4f, NAN},
      {"wet withdrawal kept", 0, 2.0f, -5.0f, -5.0f},
      {"inflow to a dry cell", 0, 0.05f, 7.0f, 7.0f},
      {"no exchange at all", -1, 0.05f, -5.0f, -5.0f},
      {"soil water, dry cell", 1, 0.1f, -5.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSpec spec;
    spec.map = closed_channel(1);
    spec.kc = 2;
    build_basin(spec);
    prepare_earlier(2);
    set_surface([](int) { return 0.0f; });
    DZC(1) = 0.3f;
    DZC(2) = 0.7f;
    HDRYTH = 0.1f;
    IGWATER = c.igwater;
    GWCOEF1 = 0.3f;
    GWCOEF2 = 1.0e-5f;
    const int L = 2;
    H1P(L) = c.h1p;
    BELAGW.ensure(LC);
    BELAGW(L) = BELV(L) - 2.0f;
    AGWELV(L) = AGWELV1(L) = AGWELV2(L) = BELV(L) - 0.5f;
    EVAPFLX(L) = 1.0e-6f;
    QSUME(L) = c.q;
    QSUM(L, 1) = 0.3f * c.q;
    QSUM(L, 2) = 0.7f * c.q;
    const earlier_detail::ScaledPass p = earlier_detail::scaled_pass(3);
    earlier_detail::water_exchange(p);
    const float kept = std::isnan(c.kept) ? -(c.h1p - 0.1f) * CELLAREA(L) / p.dtpass : c.kept;
    EXPECT_FLOAT_EQ(QSUME(L), kept);
    EXPECT_NEAR(QSUM(L, 1), 0.3f * kept, 1e-3f * std::fabs(c.q));
    EXPECT_NEAR(QSUM(L, 2), 0.7f * kept, 1e-3f * std::fabs(c.q));
    if (c.igwater <= 0) continue;
    EXPECT_EQ(INFILQ(L), 0.0f);
    EXPECT_EQ(EVAPQ(L), 0.0f);
    earlier_detail::groundwater(p);
    EXPECT_LE(AGWELV(L), BELV(L));
    EXPECT_GE(AGWELV(L), BELAGW(L));
    EXPECT_GT(GWEVAPQ(L), 0.0f) << "the evaporation demand is drawn from the ground";
  }
}

}  // namespace
}  // namespace tamo::testing
