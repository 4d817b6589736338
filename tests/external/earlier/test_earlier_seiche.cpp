// Long waves in the earlier three-level surface passes: the seiche of a
// closed basin and the standing tide of a channel closed at one end, against
// linear long-wave theory, with the volume of the basin kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "state/forcing.hpp"
#include "state/clock.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

using EarlierWaveTest = SurfaceTest;

// A closed basin of 40 cells of 500 m, 10 m deep, frictionless, released
// from the first mode a cos(pi x / L): its period is 2 L / sqrt(g H) to
// within 2 %, and the volume stays what it was to 1e-6.
TEST_F(EarlierWaveTest, SeichePeriodIsTwiceTheLengthOverTheWaveSpeed) {
  for (const MemberRow& row : kEveryMemberAndSolver) {
    SCOPED_TRACE(row.name);
    const SeicheResult r = closed_basin_seiche(row.run, prepare_earlier, row.isolver);
    EXPECT_NEAR(r.period, 1.0, 0.02);
    EXPECT_NEAR(r.volume, 1.0, 1e-6);
  }
}

// A channel of 40 cells of 500 m, 10 m deep, closed at its east end and
// driven by a harmonic tide in its west cell, k L = 1 with L the distance
// from that cell's centre to the wall: the standing wave a cos(k (L - x)) /
// cos(kL) has at the last cell (half a cell from the wall) the amplitude
// ratio cos(k dx / 2) / cos(kL), about 1.85, to within 3 %.
TEST_F(EarlierWaveTest, ClosedChannelAnswersTheTideWithTheStandingWave) {
  const int n = 40;
  const double dx = 500.0, depth = 10.0, L = (n - 0.5) * dx, k = 1.0 / L;
  const double omega = k * std::sqrt(9.81 * depth), per = 2.0 * kPi / omega, a = 0.1;
  for (const MemberRow& row : kEveryMemberAndSolver) {
    SCOPED_TRACE(row.name);
    SurfaceSpec spec;
    spec.map = closed_channel(n);
    spec.periods = {static_cast<float>(per)};
    BoundaryCell b;
    b.i = 2;
    b.j = 2;
    b.acos = {static_cast<float>(a)};
    b.asin = {0.0f};
    spec.west = {b};
    build_basin(spec);
    prepare_earlier(row.isolver);
    set_surface([&](int l) {
      return static_cast<float>(a * std::cos(k * (L - (IL(l) - 2) * dx)) / std::cos(k * L));
    });
    const int wall = LIJMAP(n + 1, 2);
    const int steps = static_cast<int>(std::lround(2.0 * per / DT));
    double sc = 0, ss = 0, cc = 0, css = 0, cs = 0;
    for (int s = 1; s <= steps; ++s) {
      earlier_step(row.run, 5);
      const double ph = omega * N * DT;
      ASSERT_NEAR(elevation(LIJMAP(2, 2)), a * std::cos(ph), 1e-4) << "the boundary keeps its tide";
      if (s > steps / 2) {  // least squares of A cos + B sin over the last period
        const double e = elevation(wall), c = std::cos(ph), si = std::sin(ph);
        sc += e * c;
        ss += e * si;
        cc += c * c;
        css += si * si;
        cs += c * si;
      }
    }
    const double det = cc * css - cs * cs;
    const double A = (sc * css - ss * cs) / det, B = (ss * cc - sc * cs) / det;
    const double expected = std::cos(0.5 * k * dx) / std::cos(k * L);
    EXPECT_NEAR(std::hypot(A, B) / a / expected, 1.0, 0.03);
  }
}

// A long wave travelling east towards a radiating east boundary (flag 1,
// no forcing) leaves the channel: less than 15 % of it comes back. The
// radiating row's coefficient, (1 - C)/(1 + C), has the sign opposite to
// its neighbour's coupling, so the system is not symmetric, and the
// full-system conjugate gradient stalls a little above the tolerance of the
// other tests (1e-12); it meets 1e-10.
TEST_F(EarlierWaveTest, ARadiatingEastEndLetsALongWaveLeave) {
  for (const MemberRow& row : kEveryMemberAndSolver) {
    SCOPED_TRACE(row.name);
    SurfaceSpec spec;
    const int n = 100;
    spec.map = closed_channel(n);
    BoundaryCell b;
    b.i = n + 1;
    b.j = 2;
    b.flag = 1;
    spec.east = {b};
    build_basin(spec);
    prepare_earlier(row.isolver);
    RSQTOL = 1.0e-10f;
    const double dx = spec.dx, c = std::sqrt(9.81 * spec.depth), amp = 0.1;
    const double x0 = 50 * dx, sigma = 6 * dx;
    auto pulse = [&](double x) { return amp * std::exp(-std::pow((x - x0) / sigma, 2)); };
    set_surface([&](int l) { return static_cast<float>(pulse((IL(l) - 2) * dx)); });
    for (int l = 2; l <= LA; ++l) {
      if (SUBINI(l) < 0.5f) continue;
      UHDYE(l) = UHDY1E(l) = static_cast<float>(c * pulse((IL(l) - 2.5) * dx) * dx);
      UHE(l) = UHDYE(l) / static_cast<float>(dx);
    }
    const int steps = static_cast<int>((50 * dx + 4 * sigma) / c / DT);
    for (int s = 0; s < steps; ++s) earlier_step(row.run, 5);
    double left = 0.0;
    for (int l = 2; l <= LA; ++l) left = std::max(left, std::fabs(double(elevation(l))));
    EXPECT_LT(left / amp, 0.15);
  }
}

// Still water over an uneven bed, surface at 0.5 m, in a basin with an
// island: every member with every solver it takes, through leapfrog and
// correction passes, keeps it still to rounding for 50 passes.
TEST_F(EarlierWaveTest, ALakeAtRestStaysAtRest) {
  for (const MemberRow& row : kEveryMemberAndSolver) {
    SCOPED_TRACE(row.name);
    SurfaceSpec spec;
    spec.map = {"99999999",  //
                "9......9",  //
                "9..99..9",  //
                "9......9",  //
                "9......9",  //
                "99999999"};
    spec.bed_at = [](int i, int j) { return -(4.0f + 2.0f * std::sin(1.3f * i) + 0.7f * j); };
    build_basin(spec);
    prepare_earlier(row.isolver);
    set_surface([](int) { return 0.5f; });
    int passes = 0;
    while (passes < 50) {
      earlier_step(row.run, 2);
      passes += N == 1 ? 1 : N % 2 == 0 ? 2 : 1;
    }
    for (int l = 2; l <= LA; ++l) {
      EXPECT_NEAR(elevation(l), 0.5f, 1e-5f) << "cell " << l;
      EXPECT_LT(std::fabs(UHE(l)) / HU(l), 1e-5f) << "cell " << l;
      EXPECT_LT(std::fabs(VHE(l)) / HV(l), 1e-5f) << "cell " << l;
    }
  }
}

// The four solvers of a member solve one equation: the surfaces of a seiche
// in a basin 1 m deep (where a depth resolves 1e-7 m) agree to 1e-6 m after
// 100 steps.
TEST_F(EarlierWaveTest, EverySolverOfAMemberGivesTheSameSurface) {
  for (const Member m : {Member(CALPUVA1), Member(calpuva3_linear)}) {
    std::vector<std::vector<float>> surfaces;
    for (int isolver = 0; isolver <= 3; ++isolver) {
      SurfaceSpec spec;
      spec.map = {"999999999999",  //
                  "9..........9",  //
                  "9..........9",  //
                  "9..........9",  //
                  "999999999999"};
      spec.depth = 1.0f;
      spec.bed = -1.0f;
      build_basin(spec);
      prepare_earlier(isolver);
      set_surface([](int l) { return 0.02f * std::cos(0.3f * IL(l)) * std::sin(0.5f * JL(l)); });
      for (int s = 0; s < 100; ++s) earlier_step(m, 5);
      std::vector<float> e;
      for (int l = 2; l <= LA; ++l) e.push_back(elevation(l));
      surfaces.push_back(e);
    }
    for (int isolver = 1; isolver <= 3; ++isolver)
      for (std::size_t i = 0; i < surfaces[0].size(); ++i)
        EXPECT_NEAR(surfaces[isolver][i], surfaces[0][i], 1e-6f) << "option " << isolver;
  }
}

// A source of 5 m3/s in a closed basin: every pass raises the volume over
// the pass's older level by the pass length times the source, to 1e-6. The
// surface equation takes the source in only once N > NALTRMPS: on the first
// pass with N = NALTRMPS = 1 the solved surface, and so every face flow,
// stays still (the depth update alone carries the water), with
// NALTRMPS = 0 the water already leaves the cell through its faces.
TEST_F(EarlierWaveTest, ASourceAddsItsVolumeAndEntersTheSurfaceAfterItsStartSteps) {
  for (const MemberRow& row : kEveryMemberAndSolver) {
    for (const int start_steps : {0, 1}) {
      SCOPED_TRACE(std::string(row.name) + (start_steps ? ", NALTRMPS 1" : ", NALTRMPS 0"));
      SurfaceSpec spec;
      spec.map = closed_channel(20);
      build_basin(spec);
      prepare_earlier(row.isolver);
      NALTRMPS = start_steps;
      set_surface([](int) { return 0.0f; });
      const int src = LIJMAP(8, 2);
      const float q = 5.0f;
      QSUME(src) = q;
      for (int s = 1; s <= 12; ++s) {
        N = s;
        TIMESEC = static_cast<double>(N) * DT;
        for (const int istl : {s == 1 ? 2 : 3, s % 4 == 0 ? 2 : 0}) {
          if (istl == 0) continue;
          double old = 0.0;
          for (int l = 2; l <= LA; ++l) old += double(CELLAREA(l)) * H1P(l);
          earlier_pass(row.run, istl);
          const double added = basin_volume() - old;
          EXPECT_NEAR(added / (double(istl == 3 ? DT2 : DT) * q), 1.0, 1e-6 * old / (DT * q))
              << "step " << s << " pass " << istl;
        }
        if (s == 1) {
          const float out = std::fabs(UHDYE(src)) + std::fabs(UHDYE(src + 1));
          if (start_steps == 1) {
            EXPECT_EQ(out, 0.0f);
          } else {
            EXPECT_GT(out, 0.0f);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tamo::testing
