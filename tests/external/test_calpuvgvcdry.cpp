// The three-level wet/dry pass on generalized vertical layers, on basins set
// in the model state, the test playing the driver: on a grid whose cells
// keep every layer it is the sigma pass; a tidal beach of stretched columns
// keeps its volume and marks its dry cells; the wet/dry check by IWETDRY;
// a rising dry cell reopens the face it is fed through; the count of
// repeated solves goes twice to the run log, links alone included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

using external_detail::last_call_passes;

using GvcWetDry = SurfaceTest;

// The passes of a run with a correction pass after every third leapfrog
// pass.
int istl_of_call(int k) { return k % 4 == 3 ? 2 : 3; }

float open_faces(int L) { return SUB(L) + SUB(L + 1) + SVB(L) + SVB(LNCELL(L)); }

// Generalized vertical layers with count(i, j) active layers of the basin
// already built, set up in the test's folder.
void generalized_layers(const ScratchDir& dir, const std::function<int(int, int)>& count) {
  write_gvc_layer_files(dir, count);
  IGVC = 1;
  IGVCOPT = 0;
  SETGVC();
}

// Active layers of a beach column in 1 m layers of a 4 m water column: one
// per metre of still-water depth, at least one.
int beach_layers(int i, int) {
  const float bed = -4.0f + 6.0f * static_cast<float>(i - 3) / 79.0f;
  return std::clamp(static_cast<int>(std::ceil(-bed)), 1, 4);
}

// Three hours of the ebb through leapfrog and correction passes: with
// every layer active the generalized pass gives the sigma pass's depths,
// flows, dry flags and face switches to the bit, and as many solves.
TEST_F(GvcWetDry, AllActiveLayersGiveTheSigmaPass) {
  std::vector<float> runs[2];
  std::vector<int> passes[2];
  for (int g = 0; g < 2; ++g) {
    build_tidal_beach(1, 3);
    if (g == 1) generalized_layers(dir_, [](int, int) { return 3; });
    for (int k = 0; k < 480; ++k) {
      three_level_pass(istl_of_call(k), g == 0 ? CALPUVDRY : CALPUVGVCDRY);
      for (int L = 2; L <= LA; ++L) U(L, 1) = U(L, 2) = U(L, 3) = UHE(L) * RHU(L);
      passes[g].push_back(last_call_passes());
    }
    for (int L = 2; L <= LA; ++L)
      runs[g].insert(runs[g].end(), {HP(L), UHDYE(L), VHDXE(L), static_cast<float>(IDRY(L)), SUB(L), HU(L)});
    IGVC = 0;
  }
  EXPECT_EQ(passes[1], passes[0]);
  EXPECT_GT(*std::max_element(passes[0].begin(), passes[0].end()), 1);  // the ebb dries cells
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[1][i], runs[0][i]) << i;
}

// The beach in 1 m z-like layers, shallow columns keeping fewer of them,
// over three hours of the ebb: in every pass the beach volume changes by
// the flow through its seaward face (to 1e-6 of the volume), every cell at
// or below the drying depth is marked dry with its faces closed, and no
// closed face carries water; each call logs its count of repeated solves
// twice.
TEST_F(GvcWetDry, AStretchedBeachKeepsItsVolumeAndMarksItsDryCells) {
  build_tidal_beach(1, 4);
  generalized_layers(dir_, beach_layers);
  const int l3 = 3;  // the first beach cell (the boundary cell is L = 2)
  auto beach_volume = [&](const RArr1& h) {
    double v = 0.0;
    for (int L = l3; L <= LA; ++L) v += static_cast<double>(CELLAREA(L)) * h(L);
    return v;
  };
  const double v0 = beach_volume(HP);
  double worst = 0.0;
  int dried = 0, calls = 0, repeats = 0;
  for (int k = 0; k < 480; ++k) {
    const int istl = istl_of_call(k);
    three_level_pass(istl, CALPUVGVCDRY);
    ++calls;
    repeats += last_call_passes() - 1;
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) U(L, K) = UHE(L) * RHU(L);
    const bool three = istl == 3;
    const double inflow = (three ? DT2 : DT) * 0.5 * (UHDYE(l3) + (three ? UHDY2E(l3) : UHDY1E(l3)));
    worst = std::max(worst, std::fabs(beach_volume(HP) - beach_volume(three ? H2P : H1P) - inflow));
    for (int L = 2; L <= LA; ++L) {
      if (SUB(L) == 0.0f) {
        ASSERT_EQ(UHDYE(L), 0.0f) << "call " << k << " face " << IL(L);
      }
      if (HP(L) > HDRYTH) continue;
      ASSERT_EQ(IDRY(L), 1) << "call " << k << " cell " << IL(L);
      ASSERT_EQ(open_faces(L), 0.0f) << "call " << k << " cell " << IL(L);
      ++dried;
    }
  }
  IGVC = 0;
  EXPECT_LE(worst, 1e-6 * v0);
  EXPECT_GT(dried, 0);
  EXPECT_GT(repeats, 0);
  const std::string log = flushed_run_log(dir_);
  EXPECT_EQ(occurrences(log, " NCORDRY ="), 2 * calls);
  EXPECT_EQ(log.find("NEG DEPTH"), std::string::npos);
}

// The check by IWETDRY on the lake with an island under a 4.5 cm film, the
// drying depth 5 cm, one leapfrog pass: 98 and 99 dry the island in one
// repeated solve (the island has no inflow to reopen a face by) and the
// lake stays level, 100 and 999 check nothing (the film runs off the
// island); the drying log is created by 98, 99 and 999, and stays empty.
TEST_F(GvcWetDry, TheWetDryCheckFollowsIWETDRY) {
  const struct {
    int iwetdry;
    bool dries, log;
  } rows[] = {{98, true, true}, {99, true, true}, {100, false, false}, {999, false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.iwetdry);
    std::filesystem::remove("DRYWET.LOG");
    build_island_lake(r.iwetdry);
    generalized_layers(dir_, [](int, int) { return 1; });
    const std::string before = flushed_run_log(dir_);
    three_level_pass(3, CALPUVGVCDRY);
    IGVC = 0;
    const std::string line = r.dries ? " NCORDRY =    1" : " NCORDRY =    0";
    EXPECT_EQ(occurrences(flushed_run_log(dir_).substr(before.size()), line), 2);
    EXPECT_EQ(last_call_passes(), r.dries ? 2 : 1);
    for (int L = 2; L <= LA; ++L) {
      const bool island = BELV(L) > 0.0f;
      ASSERT_EQ(IDRY(L), island && r.dries ? 1 : 0) << IL(L) << "," << JL(L);
      if (island && r.dries) {
        ASSERT_EQ(open_faces(L), 0.0f);
      }
      if (!island && r.dries) {
        ASSERT_NEAR(elevation(L), 0.0f, 1e-6f);
      }
    }
    EXPECT_EQ(std::filesystem::exists("DRYWET.LOG"), r.log);
    if (r.log) {
      EXPECT_EQ(std::filesystem::file_size("DRYWET.LOG"), 0u);
    }
  }
}

// Option 99 in a closed channel: a dry cell 2 cm deep, fed from a deep
// neighbour on its west 1 cm higher, rises over the leapfrog pass: it
// reopens only its west face, with the face's stored half width, and counts
// as wet; its east neighbour, a 4 cm film on a bank, falls and keeps its
// faces closed. One repeated solve.
TEST_F(GvcWetDry, ARisingDryCellReopensOnlyTheFaceItIsFedThrough) {
  build_fed_dry_cell();
  generalized_layers(dir_, [](int, int) { return 1; });
  const int l = LIJMAP(5, 2), le = LIJMAP(6, 2);
  HWFACU(l) = 0.5f;  // a stored half width other than 1
  three_level_pass(3, CALPUVGVCDRY);
  IGVC = 0;
  EXPECT_GT(HP(l), H1P(l));
  EXPECT_LE(HP(l), HDRYTH);
  EXPECT_EQ(SUB(l), 1.0f);
  EXPECT_EQ(HWFACU1(l), 0.5f);
  EXPECT_EQ(SUB(le), 0.0f);
  EXPECT_EQ(IDRY(l), 0);
  EXPECT_EQ(IDRY(le), 1);
  EXPECT_EQ(SUB(le + 1) + SVB(le) + SVB(LNCELL(le)), 0.0f);
  EXPECT_EQ(occurrences(flushed_run_log(dir_), " NCORDRY =    1"), 2);
}

// Links alone (IWETDRY 0): two basins joined by one link keep their volume,
// no drying log is made, and every call logs " NCORDRY =    0" twice.
TEST_F(GvcWetDry, LinksAloneKeepTheVolumeAndLogNoRepeats) {
  std::filesystem::remove("DRYWET.LOG");
  build_linked_basins(0);
  generalized_layers(dir_, [](int, int) { return 1; });
  const double v0 = basin_volume();
  double worst = 0.0;
  const int calls = 12;
  for (int k = 0; k < calls; ++k) {
    three_level_pass(istl_of_call(k), CALPUVGVCDRY);
    worst = std::max(worst, std::fabs(basin_volume() - v0));
  }
  IGVC = 0;
  EXPECT_LT(QCHNU(1), 0.0f);  // from the host into the channel cell
  EXPECT_LE(worst, 1e-6 * v0);
  EXPECT_FALSE(std::filesystem::exists("DRYWET.LOG"));
  EXPECT_EQ(occurrences(flushed_run_log(dir_), " NCORDRY =    0"), 2 * calls);
}

}  // namespace
}  // namespace tamo::testing
