// Fields are allocated by the switches that use them: the per-layer
// residual sums and the stored transport face fluxes exist only in a run
// that averages, reads a residual file, prints the averages or analyses the
// dispersion, and a grid sized after one that had them leaves none behind.
// Whole runs of the executable with the averaging off and on end normally
// (in the checked build every index is bounds-checked, so a member reading
// a field its switches left out stops the run) and report their peak
// memory in "TAMOLOG.OUT".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "state/allocate.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/residual.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

struct Switches {
  int iresavg, irestran, npresprt, idisp;
  bool residual;  // the per-layer residual sums expected
};

void size_grid(const Switches& s) {
  IRESAVG = s.iresavg;
  IRESTRAN = s.irestran;
  NPRESPRT = s.npresprt;
  IDISP = s.idisp;
  LC = 12;
  LA = 11;
  KC = 3;
  size_cell_fields();
}

void reset_switches() {
  IRESAVG = 0;
  IRESTRAN = 0;
  NPRESPRT = 0;
  IDISP = 0;
}

TEST(FieldAllocation, ResidualSumsExistOnlyWhereASwitchUsesThem) {
  const Switches cases[] = {
      {2, 0, 0, 0, false},  // no averaging, no residual file, print or dispersion
      {0, 0, 0, 0, true},   // averaged every period
      {1, 0, 0, 0, true},   // averaged over the last period
      {2, 1, 0, 0, true},   // transport on a residual file
      {2, 0, 1, 0, true},   // residual prints of zero sums
      {2, 0, 0, 2, true},   // dispersion analysis
  };
  for (const Switches& s : cases) {
    SCOPED_TRACE(testing::values(s.iresavg, s.irestran, s.npresprt, s.idisp));
    size_grid(s);
    EXPECT_EQ(residual_fields_needed(), s.residual);
    for (const RArr2* a : {&SALLPF, &UHLPF, &VHLPF, &UCORLPF, &WLPF, &ABLPF})
      EXPECT_EQ(a->allocated(), s.residual);
    for (const RArr3* a : {&SEDLPF, &TOXLPF, &MFLXU, &AFLXU, &MFLXW, &AFLXW})
      EXPECT_EQ(a->allocated(), s.residual);
    if (s.residual) {
      EXPECT_EQ(UHLPF.ubound(1), LC);
      EXPECT_EQ(WLPF.lbound(2), 0);
      EXPECT_EQ(WLPF.ubound(2), KC);
      EXPECT_EQ(MFLXU.ubound(3), NCMAX);
    } else {
      // The store of the transport skips constituents beyond this bound.
      EXPECT_EQ(MFLXU.ubound(3), 0);
    }
    // The per-cell sums the run-summary and section outputs read stay.
    EXPECT_TRUE(HLPF.allocated());
    EXPECT_TRUE(LMAPFLD2.allocated());
  }
  reset_switches();
}

TEST(FieldAllocation, AGridWithoutAveragingKeepsNoSumsOfAnEarlierGrid) {
  size_grid({0, 0, 0, 0, true});
  ASSERT_TRUE(MFLXU.allocated());
  size_grid({2, 0, 0, 0, false});
  EXPECT_FALSE(MFLXU.allocated());
  EXPECT_FALSE(SALLPF.allocated());
  reset_switches();
}

// A closed lake at rest, 4 x 3 cells in two layers, 8 steps: card 4 item 2
// sets the averaging, card 7 item 5 the residual print periods.
struct LakeRun {
  const char* what;
  int iresavg, npresprt;
};

TEST(FieldAllocation, LakeRunsToTheEndWithTheFieldsOfItsSwitchesAndReportsItsPeakMemory) {
  const LakeRun runs[] = {{"hydrodynamics only", 2, 0}, {"averaging every period", 0, 0},
                          {"residual print without averaging", 2, 1}};
  for (const LakeRun& r : runs) {
    SCOPED_TRACE(r.what);
    ScratchDir dir("allocation-run");
    testing::common_deck(4, 3, 2, 8, 10.0, 4, "1 1 0 0 0 0 0 0 0 0")
        .card_number(4, testing::values(0, r.iresavg, 0, 0, "0.", "0.", 0, 0))
        .card_number(7, testing::values(1, 8, 0, 0, r.npresprt, 4, 0, 0, 4, 1, 0))
        .write(dir);
    testing::write_cells(
        dir, 4, 3, 2, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
        [](int, int, double) { return 30.0; });
    const testing::RunResult run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = dir.read("TAMOLOG.OUT");
    const auto at = log.find(" PEAK RESIDENT MEMORY =");
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" BYTES PER CELL-LAYER"), std::string::npos) << line;
    double mb = 0.0, per_cell_layer = 0.0;
    ASSERT_EQ(std::sscanf(line.c_str(), " PEAK RESIDENT MEMORY =%lf MB,%lf", &mb, &per_cell_layer), 2) << line;
    EXPECT_GT(mb, 1.0);  // a process holds more than a megabyte
    // Over the 12 water cells of 2 layers, to the rounding of the two figures.
    EXPECT_NEAR(per_cell_layer, mb * 1048576.0 / (12 * 2), 0.06 * 1048576.0 / 24 + 1.0) << line;
  }
}

}  // namespace
}  // namespace tamo
