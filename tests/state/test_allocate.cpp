// Fields are allocated by the switches that use them: the per-layer
// residual sums and the stored transport face fluxes exist only in a run
// that averages, reads a residual file, prints the averages or analyses the
// dispersion, and a grid sized after one that had them leaves none behind.
// Whole runs of the executable with the averaging off and on end normally
// (in the checked build every index is bounds-checked, so a member reading
// a field its switches left out stops the run) and report their peak
// memory in "TAMOLOG.OUT". The sediment classes, the toxics, the bed
// layers and the water-quality transport fields exist only in runs with
// their classes or switches, and small models of each kind run to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/residual.hpp"
#include "state/sediment_step.hpp"
#include "state/sedtox.hpp"
#include "state/transport.hpp"
#include "state/waterquality.hpp"
#include "support/basin_deck.hpp"
#include "waterquality/wqtransport.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"
#include "support/toxic_cards.hpp"

namespace tamo {
namespace {

using testing::Deck;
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

// The advected turbulence level of the leapfrog passes exists in the runs
// of the three-level drivers and of the channel network alone, the upwind
// tables of the transport with one of their readers alone: the wet-cell
// upwind fluxes (IDTDHDT != 0) or the toxic budget sums (ITOXALL = 1 with a
// toxic), and never on the channel network.
TEST(FieldAllocation, LeapfrogLevelAndUpwindTablesExistOnlyWithTheirReaders) {
  struct Case {
    const char* what;
    int i2tlmode, i1dchan, idtdhdt, itoxall, ntox;
    bool leapfrog, tables;
  };
  const Case cases[] = {
      {"three time levels", 0, 0, 0, 0, 0, true, false},
      {"two time levels", 1, 0, 0, 0, 0, false, false},
      {"channel network", 1, 1, 0, 0, 0, true, false},
      {"wet-cell form", 1, 0, 1, 0, 0, false, true},
      {"wet-cell form on the channel network", 1, 1, 1, 0, 0, true, false},
      {"toxic budget sums", 1, 0, 0, 1, 1, false, true},
      {"budget switch without toxics", 1, 0, 0, 1, 0, false, false},
      {"three levels with the wet-cell form", 0, 0, 1, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    I2TLMODE = c.i2tlmode;
    I1DCHAN = c.i1dchan;
    IDTDHDT = c.idtdhdt;
    ITOXALL = c.itoxall;
    NTOX = c.ntox;
    size_grid({2, 0, 0, 0, false});
    EXPECT_EQ(leapfrog_turbulence_fields_needed(), c.leapfrog);
    EXPECT_EQ(upwind_tables_needed(), c.tables);
    for (const RArr2* a : {&QQ2, &QQLEN2}) EXPECT_EQ(a->allocated(), c.leapfrog);
    for (const IArr2* a : {&LUPU, &LUPV, &KUPW}) EXPECT_EQ(a->allocated(), c.tables);
    if (c.leapfrog) {
      EXPECT_EQ(QQ2.lbound(2), 0);
      EXPECT_EQ(QQLEN2.ubound(2), KC);
    }
    if (c.tables) EXPECT_EQ(LUPU.ubound(1), LC);
  }
  I2TLMODE = I1DCHAN = IDTDHDT = ITOXALL = NTOX = 0;
  reset_switches();
}

TEST(FieldAllocation, ClosureB2ExistsOnlyForClosure2OrTheBuoyancyVariance) {
  struct Case {
    const char* what;
    int iturbopt, classopt0;
    bool b2;
  };
  const Case cases[] = {
      {"closure 1", 1, 0, false},
      {"closure 1 with the buoyancy variance", 1, 2, true},
      {"closure 2", 2, 0, true},
      {"no closure", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ITURBOPT = c.iturbopt;
    CLASSOPT(0) = c.classopt0;
    size_grid({2, 0, 0, 0, false});
    EXPECT_EQ(TURBB2.allocated(), c.b2);
    EXPECT_TRUE(TURBB1.allocated());
    if (c.b2) EXPECT_EQ(TURBB2.lbound(2), 0);
  }
  ITURBOPT = 0;
  CLASSOPT(0) = 0;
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

// ---- Class, bed and water-quality groups ------------------------------------

struct ClassCase {
  const char* what;
  int nsed, nsnd, ntox;
  int t5, t6, t7, t8;  // TRANSW of the toxics, cohesive, sand and water-quality classes
  int imudvis;
  bool sed, tox, bed, wq;  // the groups expected
};

struct Field {
  const char* name;
  bool allocated;
};

TEST(FieldAllocation, ClassBedAndWaterQualityFieldsExistOnlyWithTheirClassesOrSwitches) {
  const ClassCase cases[] = {
      {"hydrodynamics only", 0, 0, 0, 0, 0, 0, 0, 0, false, false, false, false},
      {"one cohesive class", 1, 0, 0, 0, 1, 0, 0, 0, true, false, true, false},
      {"two sand classes", 0, 2, 0, 0, 0, 1, 0, 0, true, false, true, false},
      {"cohesive switch without classes", 0, 0, 0, 0, 1, 0, 0, 0, true, false, true, false},
      {"mud viscosity of the bottom stress", 0, 0, 0, 0, 0, 0, 0, 1, true, false, true, false},
      {"toxics without sediment", 0, 0, 2, 1, 0, 0, 0, 0, false, true, true, false},
      {"toxic on a cohesive class", 1, 0, 1, 1, 1, 0, 0, 0, true, true, true, false},
      {"water quality", 0, 0, 0, 0, 0, 0, 1, 0, false, false, false, true},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.what);
    NSED = c.nsed;
    NSND = c.nsnd;
    NTOX = c.ntox;
    TRANSW(5) = c.t5;
    TRANSW(6) = c.t6;
    TRANSW(7) = c.t7;
    TRANSW(8) = c.t8;
    IMUDVIS = c.imudvis;
    KB = 2;
    LC = 12;
    LA = 11;
    KC = 3;
    size_cell_fields();
    size_wq_transport();  // the water-quality start-up's own sizing
    EXPECT_EQ(sediment_fields_needed(), c.sed);
    EXPECT_EQ(toxic_fields_needed(), c.tox);
    EXPECT_EQ(bed_fields_needed(), c.bed);
    EXPECT_EQ(water_quality_fields_needed(), c.wq);
    const std::vector<Field> sediment = {
        {"SED", SED.allocated()},       {"SND1", SND1.allocated()},       {"SEDB", SEDB.allocated()},
        {"SNDBIC", SNDBIC.allocated()}, {"SEDBINI", SEDBINI.allocated()}, {"SEDSAV", SEDSAV.allocated()},
        {"SNDSAV", SNDSAV.allocated()}, {"WSETCOHA", WSETCOHA.allocated()}, {"BEDMTOT", BEDMTOT.allocated()},
        {"USTARBED", USTARBED.allocated()}, {"SEDF", SEDF.allocated()},   {"SNDF", SNDF.allocated()},
        {"CQSX", CQSX.allocated()},     {"QSBDLDX", QSBDLDX.allocated()}, {"SEDTDA", SEDTDA.allocated()}};
    for (const Field& f : sediment) EXPECT_EQ(f.allocated, c.sed) << f.name;
    const std::vector<Field> toxics = {
        {"TOX", TOX.allocated()},       {"TOX1", TOX1.allocated()},       {"TOXB", TOXB.allocated()},
        {"TOXPFB", TOXPFB.allocated()}, {"TOXPFW", TOXPFW.allocated()},   {"TOXPFTW", TOXPFTW.allocated()},
        {"TOXPFTB", TOXPFTB.allocated()}, {"TOXF", TOXF.allocated()},     {"TOXFB", TOXFB.allocated()},
        {"TOXSAV", TOXSAV.allocated()}};
    for (const Field& f : toxics) EXPECT_EQ(f.allocated, c.tox) << f.name;
    const std::vector<Field> bed = {
        {"HBED", HBED.allocated()},     {"HBED1", HBED1.allocated()},     {"VRDBED", VRDBED.allocated()},
        {"PORBED", PORBED.allocated()}, {"BDENBED", BDENBED.allocated()}, {"BEDVFRAC", BEDVFRAC.allocated()},
        {"DOCB", DOCB.allocated()},     {"PORBED1", PORBED1.allocated()}, {"QPWBED", QPWBED.allocated()}};
    for (const Field& f : bed) EXPECT_EQ(f.allocated, c.bed) << f.name;
    for (const Field& f : {Field{"WQTRAN", WQTRAN.allocated()}, Field{"WQTRAN1", WQTRAN1.allocated()}})
      EXPECT_EQ(f.allocated, c.wq) << f.name;
    // What every run's outputs and partitioning read stays: the class-1
    // carbon fractions, the floc size and settling speed of the vector
    // output, the total bed thickness and the water-quality state's slots.
    for (const Field& f : {Field{"FPOCW", FPOCW.allocated()}, Field{"FPOCB", FPOCB.allocated()},
                           Field{"FLOCSIZE", FLOCSIZE.allocated()}, Field{"WSETOUT", WSETOUT.allocated()},
                           Field{"HBEDT", HBEDT.allocated()}, Field{"WQWC", WQWC.allocated()}})
      EXPECT_TRUE(f.allocated) << f.name;
    // A group that exists is sized by the run's counts.
    if (c.sed) {
      EXPECT_EQ(SED.ubound(3), std::max(NSED, 1));
      EXPECT_EQ(SNDB.ubound(2), KB);
      EXPECT_EQ(SEDF.lbound(2), 0);
      EXPECT_EQ(SEDF.ubound(2), KC);
    }
    if (c.tox) {
      EXPECT_EQ(TOX.ubound(3), NTOX);
      EXPECT_EQ(TOXPFB.ubound(3), NSED + NSND + 2);
      EXPECT_EQ(TOXPFB.ubound(4), NTOX);
    }
    if (c.bed) EXPECT_EQ(HBED.ubound(2), KB);
  }
  NSED = NSND = NTOX = 0;
  for (int c = 5; c <= 8; ++c) TRANSW(c) = 0;
  IMUDVIS = 0;
  KB = 0;
}

// Three cells in a row, 2 m deep, two time levels, 12 steps: the cards of
// card 22 on give one toxic and one cohesive class, whose bed of two layers
// is read from "SEDB.INP" (2650 g/m2 in layer 1).
struct ClassDeck {
  const char* what;
  bool cohesive, toxic;
  bool restart;  // written at the end and read back by a second run
};

void write_class_model(const ScratchDir& dir, const ClassDeck& c, int irstin) {
  const std::string off = "0 0 0 0 0 0 0 0 0 0";
  // Card 6: salinity on; the restart input and output columns of every class set.
  auto row = [](bool on) { return std::string(on ? "1" : "0") + " 0 0 0 0 0 0 0 1 1"; };
  Deck d;
  d.card_number(1, "0 0 0 1 0 0 1 1 0")
      .card_number(2, testing::values(irstin, c.restart ? 1 : 0, 0, 0, 0, 0, 0, 0, 1, 0, 0))
      .card_number(3, "1.8 1E-12 500 9 1.8 1E-12 500 0 0 0 0.")
      .card_number(6, row(true) + "\n" + off + "\n" + off + "\n" + off + "\n" + off + "\n" + row(c.toxic) +
                          "\n" + row(c.cohesive) + "\n" + off + "\n" + off)
      .card_number(22, testing::values(c.toxic ? 1 : 0, c.cohesive ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  if (c.cohesive)
    d.card(44, "2 0 0 0 0 1 0 2 0")
        .card(45, "0 0 0 4.0 0 0 0")
        .card(46, "0 1 0 0 0 0 0 0")
        .card(47, "1 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0")
        .card(48, "0 0 0 0 0 0 0")
        .card(49, "10 1000 3.77358E-7 2.65 1E-4 0 0 0.1 1 2")
        .card(50, "4 0 0.001 0.2 0.3 1.5 2.0 0.7");
  if (c.toxic) testing::one_toxic_on_the_mud(d);
  d.write(dir);
  dir.write("CELL.INP", "C\nC\nC\nC\n  4  99999\n  3  95559\n  2  99999\n  1  00000\n");
  dir.write("DXDY.INP",
            "C\nC\nC\nC\n2 3 100. 100. 2.0 -2.0 0.0\n3 3 100. 100. 2.0 -2.0 0.0\n4 3 100. 100. 2.0 -2.0 0.0\n");
  if (c.cohesive) dir.write("SEDB.INP", "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n2650. 0.\n2650. 0.\n2650. 1325.\n");
}

TEST(FieldAllocation, ModelsOfEachKindRunToTheEndWithTheFieldsOfTheirSwitches) {
  const ClassDeck decks[] = {
      {"hydrodynamics only, restart written and read back", false, false, true},
      {"cohesive class and its bed", true, false, false},
      {"cohesive class, restart written and read back", true, false, true},
      {"toxic on a cohesive class", true, true, false},
  };
  for (const ClassDeck& c : decks) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("allocation-classes");
    write_class_model(dir, c, 0);
    const testing::RunResult run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(" PEAK RESIDENT MEMORY ="), std::string::npos);
    if (!c.restart) continue;
    // The second run starts from the first one's end.
    ASSERT_TRUE(dir.exists("RESTART.OUT"));
    dir.write("RESTART.INP", dir.read("RESTART.OUT"));
    write_class_model(dir, c, 1);
    const testing::RunResult again = testing::run_tamo(dir, 120);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(" PEAK RESIDENT MEMORY ="), std::string::npos);
  }
}

}  // namespace
}  // namespace tamo
