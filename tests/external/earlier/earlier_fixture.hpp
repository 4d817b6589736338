// The earlier three-level surface passes on the basins of the surface
// fixture; the test plays the three-level driver: each step a leapfrog
// pass, every NCORPER-th step then recomputed by a two-level correction
// pass, and the first step of a run taken by a two-level pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "control/setup.hpp"
#include "external/earlier/earlier.hpp"
#include "external/surface_fixture.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo::testing {

using Member = void (*)(int);

// CALPUVA3 as a linear frictionless momentum step feeds it: the complete
// explicit face transports of the pass, the old transport less the
// old-level surface gradient on the old face depth, in EXFUE, EXFVE.
inline void calpuva3_linear(int istl) {
  const float hdt = istl == 3 ? DT : 0.5f * DT;
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    EXFUE(L) = UHDY1E(L) - SUB(L) * GCONDU(L) * hdt * H1U(L) * (P1(L) - P1(L - 1));
    EXFVE(L) = VHDX1E(L) - SVB(L) * GCONDV(L) * hdt * H1V(L) * (P1(L) - P1(LS));
  }
  CALPUVA3(istl);
}

struct MemberRow {
  const char* name;
  Member run;
  int isolver;  // solver option (CALPUVA2 takes max(NDM, NTHRQ) instead)
};

// Every member with every solver it accepts.
inline const MemberRow kEveryMemberAndSolver[] = {
    {"CALPUVA1 RELAXRB", CALPUVA1, 0},  {"CALPUVA1 RELAXRBV", CALPUVA1, 1},
    {"CALPUVA1 CONGRAD", CALPUVA1, 2},  {"CALPUVA1 CONGRADRB", CALPUVA1, 3},
    {"CALPUVA2 CONGRAD", CALPUVA2, 2},
    {"CALPUVA3 RELAXRB", calpuva3_linear, 0},  {"CALPUVA3 RELAXRBV", calpuva3_linear, 1},
    {"CALPUVA3 CONGRAD", calpuva3_linear, 2},  {"CALPUVA3 CONGRADRB", calpuva3_linear, 3},
};

// The controls of the three-level passes on a basin that build_basin has
// set up (still water set afterwards): the start-up system of the solver
// option, relaxation factor and tolerances the colour solvers converge
// under, no reports or dumps, no ramps.
inline void prepare_earlier(int isolver) {
  ISOLVER = isolver;
  set_initial_surface_system();
  reset_earlier_members();
  DT2 = 2.0f * DT;
  WTL1 = 1.0f;
  WTL2 = 0.0f;
  NALTRMPS = 0;
  NDM = NTHRQ = 0;
  RP = 1.2f;
  RSQTOL = 1.0e-12f;
  MAXITER = 5000;
  FBUOYU.fill(0.0f);
  FBUOYV.fill(0.0f);
}

inline void earlier_pass(Member m, int istl) {
  WTL1 = istl == 3 ? 1.0f : 0.5f;
  WTL2 = istl == 3 ? 0.0f : 0.5f;
  m(istl);
}

// One step N: the first by a two-level pass, later ones by a leapfrog pass
// and, every ncorper-th step (ncorper > 0), a correction pass.
inline void earlier_step(Member m, int ncorper) {
  N = N + 1;
  TIMESEC = static_cast<double>(N) * DT;
  if (N == 1) {
    earlier_pass(m, 2);
    return;
  }
  earlier_pass(m, 3);
  if (ncorper > 0 && N % ncorper == 0) earlier_pass(m, 2);
}

// The first-mode seiche of a closed basin of n cells of dx m, a m high at
// its ends, run by m for 2.6 expected periods 2 L / sqrt(g H), with a
// correction pass every fifth step (prepare sets the controls once the
// basin stands): the measured period over the expected one (from the
// downward zero crossings at the west end) and the final volume over the
// first; period 0 when fewer than two crossings were seen.
struct SeicheResult {
  double period = 0.0, volume = 0.0;
};
inline SeicheResult closed_basin_seiche(Member m, void (*prepare)(int), int isolver, int n = 40) {
  constexpr double pi = 3.14159265358979323846;
  SurfaceSpec spec;
  spec.map = closed_channel(n);
  build_basin(spec);
  prepare(isolver);
  const double L = n * spec.dx, a = 0.1;
  set_surface([&](int l) {
    return static_cast<float>(a * std::cos(pi * ((IL(l) - 1.5) * spec.dx) / L));
  });
  const double v0 = basin_volume();
  const double expected = 2.0 * L / std::sqrt(9.81 * spec.depth);
  const int west = LIJMAP(2, 2);
  double first = -1.0, second = -1.0;
  float prev = elevation(west);
  const int steps = static_cast<int>(2.6 * expected / DT);
  for (int s = 0; s < steps; ++s) {
    earlier_step(m, 5);
    const float e = elevation(west);
    if (prev > 0.0f && e <= 0.0f) {
      const double t = DT * (N - 1) + DT * prev / (prev - e);
      if (first < 0.0) first = t;
      else if (second < 0.0) second = t;
    }
    prev = e;
  }
  SeicheResult r;
  if (second > 0.0) r.period = (second - first) / expected;
  r.volume = basin_volume() / v0;
  return r;
}

// One call of member m as step N + 1, with its stop (status and reason)
// and its console output caught.
struct Outcome {
  int status = 0;
  std::string reason, console;
};
inline Outcome run_member_call(Member m, int istl) {
  Outcome o;
  ::testing::internal::CaptureStdout();
  try {
    N = N + 1;
    m(istl);
  } catch (const RunStop& s) {
    o.status = s.status;
    o.reason = s.reason;
  }
  console_flush();
  o.console = ::testing::internal::GetCapturedStdout();
  return o;
}

// The first-mode seiche of the closed 40-cell basin run by an explicit
// member for the given number of expected periods at time step dt: the
// mean period over the expected one, from the downward zero crossings at
// the west end, and the largest elevation there in the last period over
// that in the first.
struct ExplicitSeiche {
  double period = 0.0, growth = 0.0;
};
inline ExplicitSeiche explicit_seiche(Member m, float dt, double periods, int ncorper) {
  constexpr double pi = 3.14159265358979323846;
  SurfaceSpec spec;
  spec.map = closed_channel(40);
  spec.dt = dt;
  build_basin(spec);
  prepare_earlier(2);
  RSQTOL = 1.0e-9f;
  RALTPUV = 0.0f;
  const double L = 40 * spec.dx, a = 0.1;
  set_surface([&](int l) {
    return static_cast<float>(a * std::cos(pi * ((IL(l) - 1.5) * spec.dx) / L));
  });
  const double expected = 2.0 * L / std::sqrt(9.81 * spec.depth);
  const int west = LIJMAP(2, 2);
  const int steps = static_cast<int>(periods * expected / DT);
  std::vector<double> crossings;
  double first_max = 0.0, last_max = 0.0;
  float prev = elevation(west);
  for (int s = 0; s < steps; ++s) {
    earlier_step(m, ncorper);
    const float e = elevation(west);
    if (!std::isfinite(e)) return {};
    const double t = DT * N;
    if (t < expected) first_max = std::max(first_max, std::fabs(double(e)));
    if (t > (periods - 1.0) * expected) last_max = std::max(last_max, std::fabs(double(e)));
    if (prev > 0.0f && e <= 0.0f) crossings.push_back(DT * (N - 1) + DT * prev / (prev - e));
    prev = e;
  }
  ExplicitSeiche r;
  if (crossings.size() >= 2)
    r.period = (crossings.back() - crossings.front()) / (crossings.size() - 1) / expected;
  r.growth = last_max / first_max;
  return r;
}

// A closed basin of 10 cells 5 m deep with a source of 40 m3/s in its
// first cell and a withdrawal from a cell 0.3 m deep beside the last, run
// by m for 30 steps of dt (leapfrog steps after the first, time filter
// tfilt, HDRYTH 0.1 m): each step changes the volume by its span of
// continuity times the net source the pass kept, counted from the volume
// two levels back (from_older) or one level back on a leapfrog step over
// leap_span DT; the layer source follows the cell's, and the withdrawal
// meets the drying depth.
inline void expect_limited_sources_kept(Member m, bool from_older, double leap_span,
                                        float withdrawal, float dt, float tfilt) {
  SurfaceSpec spec;
  spec.map = closed_channel(10);
  spec.dt = dt;
  spec.bed_at = [](int i, int) { return i == 9 ? -0.3f : -5.0f; };
  build_basin(spec);
  prepare_earlier(2);
  RSQTOL = 1.0e-9f;
  RALTPUV = tfilt;
  HDRYTH = 0.1f;
  set_surface([](int) { return 0.0f; });
  const int src = LIJMAP(2, 2), sink = LIJMAP(9, 2);
  double older = basin_volume(), now = older;
  bool limited = false;
  for (int s = 0; s < 30; ++s) {
    QSUME.fill(0.0f);
    QSUM.fill(0.0f);
    QSUME(src) = QSUM(src, 1) = 40.0f;
    QSUME(sink) = QSUM(sink, 1) = withdrawal;
    earlier_step(m, 0);
    limited = limited || QSUME(sink) > withdrawal;
    double q = 0.0;
    for (int L = 2; L <= LA; ++L) q += QSUME(L);
    const bool leap = N > 1;
    const double from = leap && from_older ? older : now;
    const double span = (leap ? leap_span : 1.0) * DT;
    const double v = basin_volume();
    EXPECT_NEAR((v - from - span * q) / v, 0.0, 1e-6) << "step " << N;
    EXPECT_NEAR(QSUM(sink, 1), QSUME(sink), 1e-3f) << "the layer keeps the cell's source";
    older = now;
    now = v;
  }
  EXPECT_TRUE(limited) << "the withdrawal met the drying depth";
}

}  // namespace tamo::testing
