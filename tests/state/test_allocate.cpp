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
#include <filesystem>
#include <string>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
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

// The per-layer tables of generalized vertical layers exist on that grid
// alone, the source factor of the floc carrier with its settling law alone;
// the per-cell bottom layers and stretch factors, which the shared kernels
// read on every grid, stay.
TEST(FieldAllocation, GridOptionTablesExistOnlyWithTheirSwitches) {
  struct Case {
    int igvc, isetvel;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 99}, Case{1, 99}, Case{0, 0}}) {
    SCOPED_TRACE(testing::values(c.igvc, c.isetvel));
    IGVC = c.igvc;
    ISETVEL = c.isetvel;
    size_grid({2, 0, 0, 0, false});
    const bool gvc = c.igvc == 1;
    EXPECT_EQ(gvc_layer_fields_needed(), gvc);
    for (const FArray<bool, 2>* a : {&LGVCP, &LGVCU, &LGVCV}) EXPECT_EQ(a->allocated(), gvc);
    for (const RArr2* a : {&SUBK1, &SUBK4, &SVBK1, &SVBK4, &SWBK1, &SWBK2, &BINTGVC, &BMOMGVC, &BDEPGVC})
      EXPECT_EQ(a->allocated(), gvc);
    if (gvc) {
      EXPECT_EQ(LGVCP.ubound(2), KC);
      EXPECT_EQ(SWBK2.lbound(2), 0);
      EXPECT_EQ(SWBK2.ubound(2), KC);
    }
    EXPECT_EQ(AUXFAC.allocated(), c.isetvel == 99);
    if (c.isetvel == 99) {
      EXPECT_EQ(AUXFAC(LC, KC), 1.0f);
    }
    for (const IArr1* a : {&KGVCP, &KGVCU, &KGVCV}) EXPECT_EQ(a->ubound(1), LC);
    for (const RArr1* a : {&GVCSCL, &GVCSCU, &GVCSCV, &GVCSCLI}) EXPECT_EQ(a->ubound(1), LC);
  }
  IGVC = 0;
  ISETVEL = 0;
  reset_switches();
}

// The tidal channel with its river on sigma and on generalized layers (every
// cell keeping its 3 layers), each written to a restart file and started
// again from it: every run ends normally with the fields of its grid (in
// the checked build a member reading a table its grid left out stops it),
// and the restarted run of each grid ends as the first.
TEST(FieldAllocation, ChannelRunsAndRestartsOnEitherGridWithTheTablesOfItsGrid) {
  for (const bool gvc : {false, true}) {
    SCOPED_TRACE(gvc ? "generalized layers" : "sigma layers");
    ScratchDir dir(gvc ? "allocation-gvc" : "allocation-sigma");
    testing::write_channel(dir, {3, 30.0, 0.0, 10.0, 1});
    const std::string card2 = "0 0 0 0 0 0 0 0 1 0 0";
    testing::replace_deck_line(dir, "C CARD 2 COMMENT", card2, "0 -1 0 0 0 0 0 0 1 0 0");
    if (gvc) {
      testing::replace_deck_line(dir, "C CARD 1 COMMENT", "0 0 0 1 0 0 1 1 0", "0 0 1 1 0 0 1 1 0");
      testing::write_gvc_files(dir, 10, 4, [](int, int) { return 3; });
    }
    const testing::RunResult first = testing::run_tamo(dir, 300);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(dir.exists("RESTART.OUT"));
    std::filesystem::copy_file(dir.file("RESTART.OUT"), dir.file("RESTART.INP"));
    std::filesystem::rename(dir.file("RESTART.OUT"), dir.file("FIRST.OUT"));
    testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 -1 0 0 0 0 0 0 1 0 0", "1 -1 0 0 0 0 0 0 1 0 0");
    const testing::RunResult again = testing::run_tamo(dir, 300);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(dir.exists("RESTART.OUT"));
  }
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
