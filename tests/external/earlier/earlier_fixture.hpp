// The earlier three-level surface passes on the basins of the surface
// fixture; the test plays the three-level driver: each step a leapfrog
// pass, every NCORPER-th step then recomputed by a two-level correction
// pass, and the first step of a run taken by a two-level pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace tamo::testing
