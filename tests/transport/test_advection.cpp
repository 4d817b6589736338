// Flux-corrected advection on prepared, volume-consistent flows: salt is
// conserved in a closed basin, the limiter makes no new extrema, the
// first-order step is the upwind recurrence and reads none of the scratch it
// leaves uncleared, threads change nothing, and the flux store is written
// only when the residual averaging asks for it.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "state/work.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

struct Lcg {
  std::uint32_t s = 12345u;
  float next() {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) * (1.0f / 16777216.0f);
  }
};

// Size of the gyre basin: small for the invariants, large enough for the
// OpenMP team in the thread test.
int NX = 8, NY = 6;
constexpr int KL = 3;

void set_basin_flows(int pass) { testing::gyre_flows(NX, NY, pass); }

void fill_random_salinity() {
  Lcg r;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) SAL(L, K) = SAL1(L, K) = 30.0f * r.next();
}

// Runs passes of the transport step over the gyre basin; returns the largest
// relative change of the salt content after any pass.
double run_basin(int passes) {
  const double m0 = testing::column_mass(SAL);
  double worst = 0.0;
  for (int p = 0; p < passes; ++p) {
    set_basin_flows(p);
    CALCONC(2, 1);
    worst = std::max(worst, std::fabs(testing::column_mass(SAL) - m0) / m0);
    testing::next_pass();
  }
  return worst;
}

void prepare_basin(const ScratchDir& dir, int fct, int nx = 8, int ny = 6) {
  NX = nx;
  NY = ny;
  testing::build_transport_basin(dir, NX, NY, KL);
  TRANSW(1) = 1;
  ADVOPT2(1) = 1;
  ADVOPT3(1) = fct;
  AB.fill(0.01f);
  fill_random_salinity();
}

TEST(Advection, ClosedBasinKeepsItsSaltForEveryLimiter) {
  for (int fct : {0, 1, 2, 3, 99}) {
    SCOPED_TRACE("FCTOPT " + std::to_string(fct));
    ScratchDir dir("basin");
    prepare_basin(dir, fct);
    static double worst;
    std::string console;
    testing::run_with_logs(dir, [] { worst = run_basin(40); }, &console);
    EXPECT_LT(worst, 2e-6);
    EXPECT_GT(TVDIF + TSADV, 0.0f);
  }
}

// The wet-cell form (IDTDHDT != 0): upwind fluxes from the index tables and
// the alternative anti-diffusive fluxes, with one isolated dry cell whose
// faces carry no flow and whose content is held.
TEST(Advection, WetCellFormKeepsTheSaltAndHoldsAnIsolatedCell) {
  for (int fct : {0, 2}) {
    SCOPED_TRACE("FCTOPT " + std::to_string(fct));
    ScratchDir dir("wetform");
    prepare_basin(dir, fct);
    IDTDHDT = 1;
    allocate_upwind_tables();  // their reader is on from here
    const int dry = cell(NX / 2, NY / 2);
    static int dry_cell;
    dry_cell = dry;
    WETMASK(dry) = false;
    IDRYST(dry) = 2;
    static double worst;
    static std::vector<float> held;
    held.assign(SAL.data(), SAL.data() + SAL.size());
    testing::run_with_logs(dir, [] {
      const double m0 = testing::column_mass(SAL);
      worst = 0.0;
      for (int p = 0; p < 20; ++p) {
        set_basin_flows(p);
        const int L = dry_cell;
        for (int K = 1; K <= KC; ++K) {
          UHDY2(L, K) = UHDY2(L + 1, K) = VHDX2(L, K) = VHDX2(LNCELL(L), K) = 0.0f;
        }
        testing::close_continuity(DT);
        CALCONC(2, 1);
        worst = std::max(worst, std::fabs(testing::column_mass(SAL) - m0) / m0);
        testing::next_pass();
      }
    });
    EXPECT_LT(worst, 2e-6);
    // Vertical diffusion mixes the dry column, but its content stays.
    double before = 0.0, after = 0.0;
    for (int K = 1; K <= KC; ++K) {
      before += double(held[(K - 1) * SAL.extent(1) + (dry - 1)]) * DZC(K);
      after += double(SAL(dry, K)) * DZC(K);
    }
    EXPECT_NEAR(after, before, 1e-5 * before);
    IDTDHDT = 0;
  }
}

// Three-level passes over 2 DT from the depth two levels back: upwind,
// centred (no correction) and mid-level fluxes all keep the salt.
TEST(Advection, ThreeLevelPassesKeepTheSaltForEveryScheme) {
  for (int advopt : {0, 1, 2}) {
    SCOPED_TRACE("ADVOPT " + std::to_string(advopt));
    ScratchDir dir("threelevel");
    prepare_basin(dir, 2);
    ADVOPT(1) = advopt;
    I2TLMODE = 0;
    DT = 30.0f;  // the same Courant numbers over 2 DT as the two-level passes
    DT2 = 60.0f;
    static double worst;
    testing::run_with_logs(dir, [] {
      const double m0 = testing::column_mass(SAL);
      worst = 0.0;
      // Leapfrog: the depth two levels back steps over 2 DT to the new one,
      // and each of the two interleaved chains keeps its salt.
      std::vector<float> h1(LC + 1);
      for (int p = 0; p < 20; ++p) {
        set_basin_flows(p);
        for (int L = 2; L <= LA; ++L) {
          h1[L] = H1P(L);
          H1P(L) = H2P(L);
        }
        testing::close_continuity(DT2);
        for (int L = 2; L <= LA; ++L) H1P(L) = h1[L];
        CALCONC(3, 0);
        worst = std::max(worst, std::fabs(testing::column_mass(SAL) - m0) / m0);
        testing::next_pass();
      }
    });
    EXPECT_LT(worst, 2e-6);
    I2TLMODE = 1;
    DT = 60.0f;
    DT2 = 120.0f;
  }
}

// One thread sweeps the upwind step layer by layer, its low-order step a
// block or two behind the faces, and limits block by block; a team gives
// each thread a slab of consecutive cells to sweep so, whose first row's
// faces and limited fluxes it forms apart: the same bits, also where a row
// of the basin is longer than a block (the north and south neighbours a
// block or more away), where a slab ends within a row, where a slab holds
// little more than a row (its first row's updates wait for the next slab)
// or less than one (its faces read the slab before and its low-order step
// the faces of the two after), with open-boundary cells whose faces the
// layer sweep keeps apart, with and without the flux store, and in the
// wet-cell form with a dry cell.
TEST(Advection, ThreadCountLeavesTheResultBitIdentical) {
  struct Case {
    const char* what;
    int adifopt, fctopt, nx, ny;
    int iresavg;  // -1: as the basin leaves it
    bool boundaries;
    int threads;
    bool wet = false;
  };
  const Case cases[] = {{"limited correction", 2, 2, 40, 20, -1, false, 4},
                        {"upwind only, long rows, open boundaries", 0, 0, 300, 8, 2, true, 4},
                        {"upwind only, long rows, open boundaries, flux store", 0, 0, 300, 8, 0, true, 4},
                        {"limited correction, long rows, open boundaries", 2, 2, 300, 8, 2, true, 4},
                        {"limited correction, slabs ending within rows, flux store", 2, 2, 40, 20, 0, false, 3},
                        {"limited correction, slabs ending within rows", 2, 2, 40, 20, 2, false, 3},
                        {"limited correction, slabs of little more than a row", 2, 1, 300, 8, 0, false, 7},
                        {"limited correction, slabs of less than a row", 2, 3, 300, 8, 2, false, 12},
                        {"upwind only, slabs of less than a row, open boundaries", 0, 0, 300, 8, 2, true, 12},
                        {"wet-cell form with a dry cell, limited", 2, 2, 40, 20, -1, false, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.threads) + " threads");
    std::vector<float> fields[2];
    for (int t = 0; t < 2; ++t) {
      ScratchDir dir("threads");
      prepare_basin(dir, c.fctopt, c.nx, c.ny);
      ASSERT_TRUE(transport_team());
      ADVOPT2(1) = c.adifopt;
      if (c.iresavg >= 0) IRESAVG = c.iresavg;
      if (c.boundaries)
        for (int j : {2, c.ny - 1}) {
          testing::add_open_boundary('W', cell(1, j), 3, 12.0f, 18.0f);
          testing::add_open_boundary('E', cell(c.nx, j), 0, 25.0f, 5.0f);
        }
      if (c.wet) {
        IDTDHDT = 1;
        allocate_upwind_tables();
        const int dry = cell(c.nx / 2, c.ny / 2);
        WETMASK(dry) = false;
        IDRYST(dry) = 2;
      }
      const int saved = omp_get_max_threads();
      omp_set_num_threads(t == 0 ? 1 : c.threads);
      testing::run_with_logs(dir, [] { run_basin(15); });
      omp_set_num_threads(saved);
      IDTDHDT = 0;
      fields[t].assign(SAL.data(), SAL.data() + SAL.size());
    }
    ASSERT_EQ(fields[0].size(), fields[1].size());
    for (std::size_t i = 0; i < fields[0].size(); ++i) ASSERT_EQ(fields[0][i], fields[1][i]) << i;
  }
}

// A serial pass keeps what it derives from the cell map for the passes
// after it; a basin of another shape but as many cells, built in its place
// (whose tables may well land where the last ones lay), must find it set up
// anew: the serial passes over it give the bits of a team's that has seen
// no other map.
TEST(Advection, SerialPassesFollowANewCellMapOfTheSameSize) {
  auto run = [](int nx, int ny, int threads) {
    ScratchDir dir("remap");
    prepare_basin(dir, 1, nx, ny);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    testing::run_with_logs(dir, [] { run_basin(6); });
    omp_set_num_threads(saved);
    return std::vector<float>(SAL.data(), SAL.data() + SAL.size());
  };
  run(40, 20, 1);
  const std::vector<float> serial = run(20, 40, 1);
  const std::vector<float> team = run(20, 40, 4);
  ASSERT_EQ(serial.size(), team.size());
  for (std::size_t i = 0; i < serial.size(); ++i) ASSERT_EQ(serial[i], team[i]) << i;
}

// The team's roads keep what they derive from the cell map too, each thread
// for its slab, and must see a change of the tables in place, where they
// lie: a face closed in the middle of the basin between two runs of passes
// leaves the team's passes with the bits of the serial ones.
TEST(Advection, TeamPassesFollowACellMapChangedInPlace) {
  auto run = [](int threads) {
    ScratchDir dir("remap-team");
    prepare_basin(dir, 1, 20, 40);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    EXPECT_EQ(transport_team(), threads > 1);
    testing::run_with_logs(dir, [] {
      run_basin(3);
      const int L = cell(10, 20), LN = LNCELL(L);
      LNCELL(L) = LC;
      LSCELL(LN) = 1;
      run_basin(3);
    });
    omp_set_num_threads(saved);
    return std::vector<float>(SAL.data(), SAL.data() + SAL.size());
  };
  const std::vector<float> serial = run(1);
  for (const int threads : {4, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::vector<float> team = run(threads);
    ASSERT_EQ(serial.size(), team.size());
    for (std::size_t i = 0; i < serial.size(); ++i) ASSERT_EQ(serial[i], team[i]) << i;
  }
}

using testing::Channel;

using testing::build_channel;

TEST(Advection, LimitedCorrectionMakesNoNewExtremaUnderUniformFlow) {
  for (int fct : {1, 2, 3, 99})
    for (const Channel& c : {Channel{false, 0.5f}, Channel{false, -0.3f}, Channel{true, 0.7f}}) {
      SCOPED_TRACE("FCTOPT " + std::to_string(fct) + (c.along_j ? " along J" : " along I") +
                   " Courant " + std::to_string(c.cr));
      ScratchDir dir("channel");
      build_channel(dir, c, 2);
      ADVOPT2(1) = 1;
      ADVOPT3(1) = fct;
      std::string console;
      testing::run_with_logs(dir, [] { for (int p = 0; p < 30; ++p) CALCONC(2, 1); }, &console);
      float lo = 1e9f, hi = -1e9f;
      for (int K = 1; K <= KC; ++K)
        for (int m = 1; m <= c.n; ++m) {
          lo = std::min(lo, SAL(c.at(m), K));
          hi = std::max(hi, SAL(c.at(m), K));
        }
      EXPECT_GE(lo, -1e-4f);
      EXPECT_LE(hi, 30.0f + 1e-4f);
      // The front has moved: the correction did something to a field that
      // is still sharper than pure upwinding would leave it.
      EXPECT_GT(hi, 5.0f);
      if (fct == 99) {
        const std::vector<std::string> lines = testing::split_lines(console);
        ASSERT_EQ(lines.size(), 30u);
        for (const std::string& l : lines) EXPECT_EQ(l, "  FCT DIAGNOSTICS AT N =     1");
      }
    }
}

TEST(Advection, FirstOrderStepIsTheUpwindRecurrence) {
  for (float cr : {1.0f, 0.5f, 0.25f, -0.5f}) {
    SCOPED_TRACE("Courant " + std::to_string(cr));
    ScratchDir dir("upwind");
    const Channel c{false, cr};
    build_channel(dir, c, 1);
    Lcg r;
    for (int m = 1; m <= c.n; ++m) SAL(c.at(m), 1) = SAL1(c.at(m), 1) = 30.0f * r.next();
    std::vector<double> old(c.n + 1);
    for (int m = 1; m <= c.n; ++m) old[m] = SAL(c.at(m), 1);
    testing::run_with_logs(dir, [] { CALCONC(2, 1); });
    for (int m = 2; m < c.n; ++m) {
      const double up = cr > 0 ? old[m - 1] : old[m + 1];
      EXPECT_NEAR(SAL(c.at(m), 1), old[m] + std::fabs(cr) * (up - old[m]), 3e-5) << m;
    }
  }
}

// A first-order pass clears only the face fluxes (and, upwind on three
// levels, the mid-level field) of its scratch: with every other value of
// the scratch blocks garbage (NaN) it gives the same bits as on cleared
// blocks.
TEST(Advection, AFirstOrderPassReadsNoScratchItLeavesUncleared) {
  struct Case {
    const char* what;
    int i2tlmode, advopt;
  };
  const Case cases[] = {{"two levels", 1, 0}, {"three levels, centred", 0, 1}, {"three levels, upwind", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> result[2];
    for (int garbage = 0; garbage < 2; ++garbage) {
      ScratchDir dir("firstorder");
      prepare_basin(dir, 0);
      ADVOPT2(1) = 0;
      ADVOPT(1) = c.advopt;
      I2TLMODE = c.i2tlmode;
      static float fill;
      static bool three;
      fill = garbage ? std::nanf("") : 0.0f;
      three = c.i2tlmode == 0;
      if (three) DT = 30.0f, DT2 = 60.0f;
      testing::run_with_logs(dir, [] {
        set_basin_flows(0);
        if (three) testing::close_continuity(DT2);
        ThreadScratch& s = thread_scratch();
        for (RArr2* b : {&s.TPSCR1, &s.TPSCR2, &s.TPSCR3, &s.TPSCR4}) b->fill(fill);
        if (three)
          CALCONC(3, 0);
        else
          CALCONC(2, 1);
      });
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) result[garbage].push_back(SAL(L, K));
    }
    ASSERT_EQ(result[0].size(), result[1].size());
    for (std::size_t i = 0; i < result[0].size(); ++i) {
      ASSERT_TRUE(std::isfinite(result[1][i])) << i;
      ASSERT_EQ(std::memcmp(&result[0][i], &result[1][i], sizeof(float)), 0) << i;
    }
    I2TLMODE = 1;
    ADVOPT(1) = 0;
    DT = 60.0f;
    DT2 = 120.0f;
  }
}

TEST(Advection, FluxStoreIsWrittenOnlyForTheResidualAveraging) {
  for (int avg : {0, 1, 2}) {
    SCOPED_TRACE("IRESAVG " + std::to_string(avg));
    ScratchDir dir("store");
    const Channel c{false, 0.5f};
    build_channel(dir, c, 2);
    ADVOPT2(1) = 1;
    ADVOPT3(1) = 2;
    IRESAVG = avg;
    for (int K = 1; K <= KC; ++K)
      for (int m = 1; m <= c.n; ++m)
        SAL(c.at(m), K) = SAL1(c.at(m), K) = 15.0f + 10.0f * std::sin(0.4f * float(m));
    for (RArr3* a : {&MFLXU, &MFLXV, &MFLXW, &AFLXU, &AFLXV, &AFLXW}) a->fill(-7.0f);
    const float q = UHDY2(c.at(5), 1);
    const float upstream = SAL(c.at(4), 1);
    testing::run_with_logs(dir, [] { CALCONC(2, 1); });
    if (avg == 0) {
      EXPECT_FLOAT_EQ(MFLXU(c.at(5), 1, 1), q * upstream);
      EXPECT_EQ(MFLXW(c.at(5), 1, 1), 0.0f);
      EXPECT_EQ(AFLXV(c.at(5), 2, 1), 0.0f);
      // Along the smooth profile the limited correction is at work.
      int corrected = 0;
      for (int m = 3; m < c.n; ++m) corrected += AFLXU(c.at(m), 1, 1) != 0.0f;
      EXPECT_GT(corrected, c.n / 2);
    } else {
      for (RArr3* a : {&MFLXU, &MFLXV, &MFLXW, &AFLXU, &AFLXV, &AFLXW})
        EXPECT_EQ((*a)(c.at(5), 1, 1), -7.0f);
    }
  }
}

}  // namespace
}  // namespace tamo
