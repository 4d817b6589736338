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
