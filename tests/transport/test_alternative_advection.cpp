// The alternative advection schemes (options 4 and 5) on prepared,
// volume-consistent flows: a closed basin keeps its salt and a uniform
// field stays uniform for every correction and limiter option, on two- and
// three-level passes and with one layer; a square wave stays within its
// range and a cosine hill keeps its shape better than upwinding; the
// superbee face values and the Courant set-up follow their tables; threads
// change nothing.
#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "support/basin_deck.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

// Salinity on scheme advopt with correction adif and limiter fct.
void choose(int advopt, int adif, int fct) {
  TRANSW(1) = 1;
  ADVOPT(1) = advopt;
  ADVOPT2(1) = adif;
  ADVOPT3(1) = fct;
  IADVALT = advopt >= 4 ? 1 : 0;
  if (IADVALT == 1) allocate_alternative_advection_fields();
}

struct Options {
  int advopt, adif, fct;
  std::string name() const {
    return "ADVOPT " + std::to_string(advopt) + " ANTIDIF " + std::to_string(adif) + " FCTOPT " +
           std::to_string(fct);
  }
};

std::vector<Options> every_option() {
  std::vector<Options> v{{4, 0, 0}};
  for (int adif : {0, 1, 2})
    for (int fct : {0, 1, 2, 3, 99, -1}) v.push_back({5, adif, fct});
  return v;
}

// A leapfrog pass: the depth two levels back steps over 2 DT to the new one.
void three_level_flows(int nx, int ny, int pass) {
  std::vector<float> h1(LC + 1);
  for (int L = 2; L <= LA; ++L) {
    h1[L] = H1P(L);
    H1P(L) = H2P(L);
  }
  testing::gyre_flows(nx, ny, pass);
  // gyre_flows closes the continuity over DT; redo it over 2 DT.
  testing::close_continuity(DT2);
  for (int L = 2; L <= LA; ++L) H1P(L) = h1[L];
}

TEST(AlternativeAdvection, ClosedBasinKeepsItsSaltAndAUniformFieldStaysUniform) {
  for (const int kc : {1, 3})
    for (const bool three : {false, true})
      for (const Options& o : every_option()) {
        SCOPED_TRACE(o.name() + " KC " + std::to_string(kc) + (three ? " three-level" : " two-level"));
        ScratchDir dir("alternative");
        testing::build_transport_basin(dir, 8, 6, kc);
        choose(o.advopt, o.adif, o.fct);
        AB.fill(0.0f);
        // Salinity varies; temperature is uniform and rides on the same scheme.
        TRANSW(2) = 1;
        ADVOPT(2) = o.advopt;
        ADVOPT2(2) = o.adif;
        ADVOPT3(2) = o.fct;
        for (int K = 1; K <= KC; ++K)
          for (int L = 2; L <= LA; ++L) {
            SAL(L, K) = SAL1(L, K) = 10.0f + 20.0f * float((L * 7 + K * 3) % 11) / 11.0f;
            TEM(L, K) = TEM1(L, K) = 12.0f;
          }
        if (three) {
          I2TLMODE = 0;
          DT = 30.0f;
          DT2 = 60.0f;
        }
        static double worst;
        static float spread;
        std::string console;
        testing::run_with_logs(
            dir,
            [three] {
              const double m0 = testing::column_mass(SAL);
              worst = 0.0;
              spread = 0.0f;
              for (int p = 0; p < (three ? 40 : 200); ++p) {
                if (three)
                  three_level_flows(8, 6, p);
                else
                  testing::gyre_flows(8, 6, p);
                CALCONC(three ? 3 : 2, three ? 0 : 1);
                // Each leapfrog chain keeps its own content: compare the
                // two-level runs every pass, the three-level ones every
                // second pass (both chains start from the same field).
                if (!three || p % 2 == 1)
                  worst = std::max(worst, std::fabs(testing::column_mass(SAL) - m0) / m0);
                for (int K = 1; K <= KC; ++K)
                  for (int L = 2; L <= LA; ++L) spread = std::max(spread, std::fabs(TEM(L, K) - 12.0f));
                testing::next_pass();
              }
            },
            &console);
        EXPECT_LT(worst, 2e-6);
        EXPECT_LT(spread, 2e-4f);
        I2TLMODE = 1;
        DT = 60.0f;
        DT2 = 120.0f;
      }
}

// A channel at Courant 0.5 with no inflow from outside; profile(m) of cell m.
template <class Profile>
void channel_with(const ScratchDir& dir, Profile profile, int kc = 1) {
  testing::build_channel(dir, testing::Channel{false, 0.5f, 60}, kc);
  for (RArr3* cob : {&COBW, &COBE}) cob->fill(0.0f);
  for (int K = 1; K <= KC; ++K)
    for (int m = 1; m <= 60; ++m) SAL(cell(m, 1), K) = SAL1(cell(m, 1), K) = profile(m);
}

TEST(AlternativeAdvection, SquareWaveStaysWithinItsRange) {
  const std::vector<Options> cases{{4, 0, 0}, {5, 1, 1}, {5, 1, 2}, {5, 1, 3}, {5, 2, 99}};
  for (const Options& o : cases) {
    SCOPED_TRACE(o.name());
    ScratchDir dir("square");
    channel_with(dir, [](int m) { return m >= 10 && m <= 20 ? 1.0f : 0.0f; }, 2);
    choose(o.advopt, o.adif, o.fct);
    std::string console;
    testing::run_with_logs(dir, [] { for (int p = 0; p < 40; ++p) CALCONC(2, 1); }, &console);
    float lo = 1e9f, hi = -1e9f;
    for (int K = 1; K <= KC; ++K)
      for (int m = 1; m <= 60; ++m) {
        lo = std::min(lo, SAL(cell(m, 1), K));
        hi = std::max(hi, SAL(cell(m, 1), K));
      }
    EXPECT_GE(lo, -1e-6f);
    EXPECT_LE(hi, 1.0f + 1e-6f);
    EXPECT_GT(hi, 0.9f);  // still a wave, not smeared away
    if (o.fct == 99) {
      const std::vector<std::string> lines = testing::split_lines(console);
      ASSERT_EQ(lines.size(), 40u);
      for (const std::string& l : lines) EXPECT_EQ(l, "  FCT DIAGNOSTICS AT N =     1");
    }
  }
}

// After 40 passes at Courant 0.5 a cosine hill has moved exactly 20 cells.
double hill_error(int advopt, int adif, int fct) {
  const float pi = 3.14159265f;
  auto hill = [pi](float m) { return m >= 8 && m <= 20 ? 0.5f * (1.0f - std::cos(2.0f * pi * (m - 8) / 12.0f)) : 0.0f; };
  ScratchDir dir("hill");
  channel_with(dir, [&](int m) { return hill(float(m)); });
  choose(advopt, adif, fct);
  testing::run_with_logs(dir, [] { for (int p = 0; p < 40; ++p) CALCONC(2, 1); });
  double e = 0.0;
  for (int m = 1; m <= 60; ++m) e += std::fabs(double(SAL(cell(m, 1), 1)) - hill(float(m - 20)));
  return e;
}

TEST(AlternativeAdvection, CosineHillKeepsItsShapeBetterThanUpwinding) {
  const double upwind = hill_error(0, 0, 0);
  const double superbee = hill_error(4, 0, 0);
  const double corrected = hill_error(5, 1, 2);
  EXPECT_LT(superbee, 0.6 * upwind);
  EXPECT_LT(corrected, 0.6 * upwind);
  // Option 5 without a correction is the split upwind step: in one
  // dimension the upwind recurrence itself.
  EXPECT_NEAR(hill_error(5, 0, 0), upwind, 1e-4 * upwind);
}

TEST(AlternativeAdvection, SuperbeeFaceValuesFollowTheLimiter) {
  struct Case {
    const char* what;
    float cu, cd, cuu;
    bool has_cuu, downwind;
    float c, face;
  };
  const Case cases[] = {
      {"extremum at the upwind cell (r < 0)", 2.0f, 3.0f, 3.0f, true, true, 0.4f, 2.0f},
      {"r = 0", 2.0f, 3.0f, 2.0f, true, true, 0.4f, 2.0f},
      {"linear profile: Lax-Wendroff", 2.0f, 3.0f, 1.0f, true, true, 0.4f, 2.3f},
      {"r = 2", 2.0f, 3.0f, 0.0f, true, true, 0.4f, 2.6f},
      {"r = 4 stays at 2", 2.0f, 2.5f, 0.0f, true, true, 0.5f, 2.25f},
      {"r = 1/2", 2.0f, 4.0f, 1.0f, true, true, 0.0f, 3.0f},
      {"no far-upwind value", 2.0f, 3.0f, 0.0f, false, true, 0.4f, 2.0f},
      {"no far-upwind value, flat", 2.0f, 2.0f, 0.0f, false, true, 0.4f, 2.0f},
      {"failed downwind test", 2.0f, 3.0f, 1.0f, true, false, 0.4f, 2.0f},
      {"Courant 1 gives the upwind value", 2.0f, 3.0f, 1.0f, true, true, 1.0f, 2.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(superbee_face(c.cu, c.cd, c.cuu, c.has_cuu, c.downwind, c.c), c.face, 1e-6f) << c.what;
}

TEST(AlternativeAdvection, CourantNumbersSplitBySignAndFlagReversals) {
  for (const int kc : {1, 3}) {
    SCOPED_TRACE("KC " + std::to_string(kc));
    ScratchDir dir("courant");
    testing::build_transport_basin(dir, 4, 1, kc);
    choose(5, 0, 0);
    const int a = cell(1, 1), b = cell(2, 1), c = cell(3, 1), d = cell(4, 1);
    for (int K = 1; K <= KC; ++K) {
      U2(b, K) = 0.5f;   // into b from a
      U2(c, K) = -0.25f; // into b from c: b's faces carry flows of opposite sign
      U2(d, K) = 0.0f;
    }
    for (int L = 2; L <= LA; ++L)
      for (int K = 0; K <= KC; ++K) W2(L, K) = K == 0 || K == KC ? 0.0f : (K == 1 ? 1e-3f : -1e-3f);
    HP.fill(2.0f);
    H1P.fill(2.0f);
    store_alternative_courant_numbers(2, 60.0f);
    for (int K = 1; K <= KC; ++K) {
      EXPECT_FLOAT_EQ(CRUPOS(b, K), 0.5f * 60.0f / 100.0f);
      EXPECT_EQ(CRUNEG(b, K), 0.0f);
      EXPECT_EQ(CRUPOS(c, K), 0.0f);
      EXPECT_FLOAT_EQ(CRUNEG(c, K), -0.25f * 60.0f / 100.0f);
      EXPECT_EQ(CRUPOS(d, K), 0.0f);  // zero velocity: zero in both parts
      EXPECT_EQ(CRUNEG(d, K), 0.0f);
      EXPECT_EQ(UREVS(b, K), 0.0f);
      EXPECT_EQ(UREVS(a, K), -1.0f);  // a zero product keeps -1
      EXPECT_EQ(UREVS(1, K), 0.0f);   // dummy cells hold 0
      EXPECT_EQ(CRUPOS(LC, K), 0.0f);
    }
    EXPECT_EQ(WREVS(b, 1), -1.0f);  // the bed carries no flow
    if (kc == 3) {
      EXPECT_EQ(WREVS(b, 2), 0.0f);  // up below, down above
      // Two-level with HP = H1P: W DELT DZIG / HP.
      EXPECT_FLOAT_EQ(CRWPOS(b, 1), 1e-3f * 60.0f * DZIG(1) / 2.0f);
      EXPECT_FLOAT_EQ(CRWNEG(b, 2), -1e-3f * 60.0f * DZIG(2) / 2.0f);
      EXPECT_EQ(CRWNEG(b, 1), 0.0f);
    }
    for (int L = 1; L <= LC; ++L) {
      EXPECT_EQ(CRWPOS(L, 0), 0.0f);
      EXPECT_EQ(CRWNEG(L, KC), 0.0f);
    }
  }
}

// The 800 cells of the basin fall in four blocks of a serial sweep and in
// other ones on a team: salinity keeps the bits of the cell-by-cell
// evaluation of the starting build on either.
TEST(AlternativeAdvection, ThreadCountLeavesTheResultBitIdentical) {
  struct Case {
    Options o;
    std::uint64_t bits;  // FNV-1a checksum of the bits of SAL after the run
  };
  for (const Case& c : {Case{{4, 0, 0}, 12075711190282774025ull},
                        Case{{5, 2, 2}, 12777832904944875481ull},
                        Case{{5, 1, 1}, 410765541594380332ull}}) {
    const Options& o = c.o;
    SCOPED_TRACE(o.name());
    std::vector<float> fields[2];
    for (int t = 0; t < 2; ++t) {
      ScratchDir dir("threads");
      testing::build_transport_basin(dir, 40, 20, 3);
      ASSERT_TRUE(transport_team());
      choose(o.advopt, o.adif, o.fct);
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) SAL(L, K) = SAL1(L, K) = float((L * 13 + K * 5) % 17);
      const int saved = omp_get_max_threads();
      omp_set_num_threads(t == 0 ? 1 : 4);
      testing::run_with_logs(dir, [] {
        for (int p = 0; p < 15; ++p) {
          testing::gyre_flows(40, 20, p);
          CALCONC(2, 1);
          testing::next_pass();
        }
      });
      omp_set_num_threads(saved);
      fields[t].assign(SAL.data(), SAL.data() + SAL.size());
    }
    for (std::size_t i = 0; i < fields[0].size(); ++i) ASSERT_EQ(fields[0][i], fields[1][i]) << i;
    std::uint64_t h = 1469598103934665603ull;
    for (float f : fields[0]) h = (h ^ std::bit_cast<std::uint32_t>(f)) * 1099511628211ull;
    EXPECT_EQ(h, c.bits) << "{{" << o.advopt << ", " << o.adif << ", " << o.fct << "}, " << h << "ull}";
  }
}

// Through the program: a two-level run of a salt wedge with salinity on
// option 5 (corrected and limited) and temperature on option 4 runs to its
// end and writes its restart file.
TEST(AlternativeAdvection, ATwoLevelRunWithBothSchemesRunsToItsEnd) {
  ScratchDir dir("altrun");
  const int nx = 12, ny = 4, kc = 3;
  testing::Deck d = testing::common_deck(nx, ny, kc, 30, 10.0, 30, "0 0 0 0 0 0 0 0 0 0");
  std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 5 2 2 0 0 0 0 0\n1 0 4 0 0 0 0 0 0 0";
  for (int c = 3; c <= 8; ++c) classes += "\n0 0 0 0 0 0 0 0 0 0";
  d.card_number(6, classes);
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int i, int) { return -4.0 - 0.1 * i; }, [](int, int) { return 0.0; },
      [](int i, int, double z) { return (i <= 7 ? 30.0 : 20.0) - 2.0 * z; });
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(dir.exists("RESTART.OUT"));
}

}  // namespace
}  // namespace tamo
