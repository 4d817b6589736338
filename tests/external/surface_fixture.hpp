// Basins and channels set directly in the model state for the tests of the
// two-time-level free-surface step; the test plays the driver.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch.hpp"

namespace tamo::testing {

// One open-boundary cell of a side: its flag (0 prescribed, > 0 radiation),
// pressure series, second series with blend weight, and the cosine and sine
// amplitudes of each constituent (m; stored times G).
struct BoundaryCell {
  int i = 1, j = 1;
  int flag = 0;
  int ser = 0, ser2 = 0;
  float weight = 0.0f;
  std::vector<float> acos, asin;
};

// A row of n water cells between closed cells ('9'), rows of closed cells
// above and below: the water cells are I = 2..n+1 of row J = 2.
std::vector<std::string> closed_channel(int n);

struct SurfaceSpec {
  std::vector<std::string> map;  // top row first, '.' water, '9' closed, ' ' land
  float dx = 500.0f;             // cell size (m)
  float depth = 10.0f;           // still-water depth (m)
  float bed = -10.0f;            // bottom elevation (m)
  // Bottom elevation of column i, row j (m), when the bed is uneven; the
  // static depth is then -bed (still water at elevation 0).
  std::function<float(int, int)> bed_at;
  int kc = 1;                    // layers
  float dt = 20.0f;              // time step (s)
  std::vector<BoundaryCell> west, east, south, north;
  std::vector<float> periods;    // harmonic constituent periods (s)
  int npser = 0;                 // pressure series the test fills (PSERT)
  float dy = 0.0f;               // cell size along J (m) when not dx
};

// Builds the grid, its face set-up and geometry, and sets the controls of a
// plain two-level external step: CONGRAD (ISOLVER 9), no friction, no
// forcing, no checks, no dumps.
void build_basin(const SurfaceSpec& spec);

// Still water at elevation eta(L) (m) with zero flows at every level.
void set_surface(const std::function<float(int)>& eta);

// One step as the driver takes it: N advanced, the model time set, the
// free-surface step run.
void step_surface();

// Runs fn capturing the console into console; the stop status of the run
// (0 when fn returns).
int stop_status(const std::function<void()>& fn, std::string& console);

// Water volume sum of CELLAREA x HP over the water cells (m3).
double basin_volume();

// Surface elevation HP + BELV of cell L (m).
float elevation(int L);

// A seiche followed over steps calls of step (which advances N and the
// model time): the mean period (s) of the downward zero crossings of the
// elevation of cell L, their count, and the largest change of the basin
// volume relative to its start.
struct SeicheRecord {
  double period = 0.0;
  std::size_t crossings = 0;
  double volume_change = 0.0;
};
SeicheRecord record_seiche(int L, int steps, const std::function<void()>& step);

// A 70 x 70 basin ringed by closed cells: more cells than the threshold
// above which the cell sweeps thread. Its first-mode surface (m) of cell L.
std::vector<std::string> threading_basin();
float threading_mode(int L);

// Runs run(threads) on one thread and on four, restores the thread count
// and expects the returned fields to be the same, bit for bit.
void expect_thread_count_free(const std::function<std::vector<float>(int)>& run);

// Wet/dry controls on top of the plain step of build_basin: option
// iwetdry, drying and wetting depths hdryth, no links, no dry-cell classes,
// every cell wet with no dry flags.
void wet_dry_controls(int iwetdry, float hdryth);

// The basin of build_basin built as a wet/dry run builds it (cells may
// start dry).
void build_wet_dry_basin(SurfaceSpec s);

// The sub-grid link table of one link from host (ih, jh) to partner
// (ip, jp) of the given type and length (m), friction cd, weight wt.
void one_link(int type, int ih, int jh, int ip, int jp, float len, float cd, float wt);

// A 10 x 10 lake of 100 m cells 2 m deep, steps of 10 s, around a 2 x 2
// island (columns and rows 6, 7) whose bed stands 1 m above the still
// surface at 0 under a 4.5 cm film; wet/dry option iwetdry, drying depth
// 0.05 m.
void build_island_lake(int iwetdry);

// A beach of 80 cells of 50 m in a closed channel, its bed rising from 4 m
// below to 2 m above the mean level, under a tide of 1 m and 12.42 h at the
// prescribed cell (2, 2) at its deep end; steps of 30 s, wet/dry option
// iwetdry with drying depth 0.05 m, the negative-depth report on, bottom
// friction 0.003, still water at 1 m with a 4 cm film on the bed above it.
inline constexpr float kBeachTidePeriod = 12.42f * 3600.0f;
inline constexpr int kBeachColumns = 81;  // the boundary cell and 80 beach cells
// In kc layers when given.
void build_tidal_beach(int iwetdry, int kc = 1);
// A closed channel of 5 cells of 100 m, steps of 10 s, IWETDRY 99, drying
// depth 0.05 m: cells 2..4 2 m deep with their surface 1 cm up, cell 5 a
// dry cell 2 cm deep, cell 6 a 4 cm film on a bank 0.5 m up.
void build_fed_dry_cell();

// Two closed basins of 100 m cells 2 m deep, steps of 5 s, joined by one
// link from (4, 2) in the west basin (host) to (6, 2) in the east basin,
// the west surface 30 cm higher; wet/dry option iwetdry.
void build_linked_basins(int iwetdry);

// Column where the bed of the beach meets the surface elevation eta (m).
double beach_shore(float eta);

// One pass as the three-level driver takes it, through member: a leapfrog
// pass (istl 3) advances N; its weights WTL1, WTL2 are 1 and 0, those of a
// correction pass (istl 2) 1/2 and 1/2.
void three_level_pass(int istl, void (*member)(int));

// What the free-surface step reads beyond the flow basin of the layer
// tests (support/flow_fixture.hpp): the surface forcing fields and the
// solver controls.
void surface_step_on_flow_basin();

// How often what occurs in text.
int occurrences(const std::string& text, const std::string& what);
// The run log "TAMOLOG.OUT" of dir as written so far.
std::string flushed_run_log(const ScratchDir& dir);

// Runs each test in its own scratch directory with "TAMO.OUT" and
// "TAMOLOG.OUT" open; stops surface as RunStop.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScratchDir dir_{"extsurf"};
  std::filesystem::path here_;
};

}  // namespace tamo::testing
