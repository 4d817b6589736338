// Plan-view snapshots on a 3 x 3 basin: horizontal contours of every kind,
// the surface elevation in text and binary, the vector files, and the
// binary bed snapshots, compared record by record and byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "sediment/bedinit.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/work.hpp"
#include "output/basin.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

using testing::pad;

// The basin of basin.hpp at rest, 2 m deep over a bottom at -2 m, cell
// coordinates 100 I and 50 J.
void set_up(int kc = 2, int nsed = 0, int nsnd = 0, int ntox = 0, int kb = 0) {
  // This must run first, because the loop below reads LA, IL and JL of the new basin. Tests that
  // loop over cases call set_up on each pass, which arms or clears the switches again after a
  // writer or an earlier case has changed them.
  testing::basin_3x3(kc, nsed, nsnd, ntox, kb);
  // P holds G times an elevation, so a test writes P(2) = 0.5 G to mean a surface at 0.5 m.
  GI = 1.0f / G;
  for (int L = 2; L <= LA; ++L) {
    DLONG(L) = 100.0f * IL(L);
    DLAT(L) = 50.0f * JL(L);
    P(L) = 0.0f;
  }
  // This loop runs to 8, one past the two below it: ICONHOUT(8) switches the records of
  // BED_TOP.OUT in the bed tests, and a value left on would carry over into the next test.
  for (int k = 1; k <= 8; ++k) ICONHOUT(k) = 0;
  for (int k = 1; k <= 7; ++k) ICONH1ST(k) = 0;
  for (int k = 1; k <= 7; ++k) ICONHFMT(k) = 0;
  ISURFFMT = 0, ISURF1ST = 1;
  IVECHOUT = 1, IVECHFMT = 0, IVECH1ST = 1;
  IWAVEOPT = 0;
  IBEDBIN = 0;
  I1DCHAN = 0;
}

// The plain function pointer accepts only lambdas without captures, so a case reaches the writer
// through the global state set before the call, not through the lambda.
int run(const ScratchDir& dir, void (*fn)()) { return testing::run_with_logs(dir, fn); }

// Little-endian words of a binary file.
struct Words {
  // Positions count 4-byte words from the start of the file, integers and floats alike, so a test
  // can add up header, time and cell words to find a value. The copy through memcpy avoids
  // alignment and aliasing trouble but does not swap bytes, so the host must be little-endian.
  // Nothing checks the position: assert the file's size before reading.
  std::string bytes;
  std::int32_t i(std::size_t w) const {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + 4 * w, 4);
    return v;
  }
  float f(std::size_t w) const {
    float v;
    std::memcpy(&v, bytes.data() + 4 * w, 4);
    return v;
  }
  // The division drops an incomplete last word, so a file with one to three stray bytes still
  // passes a check on words; compare bytes.size() where that matters.
  std::size_t size() const { return bytes.size() / 4; }
};

// The record expected in each layout is that of cell (1, 1). The top layer comes first: 32 is
// layer 2 and 31 is layer 1, the reverse of the order in the binary bed file.
TEST(HorizontalContours, HeaderTimeLineAndTheThreeLayouts) {
  const std::pair<int, std::string> layouts[] = {
      {0, "   0.320000E+02  0.310000E+02"},
      {1, "    1    1   0.320000E+02  0.310000E+02"},
      {2, "    1    1   0.100000E+03  0.500000E+02  0.320000E+02  0.310000E+02"},
  };
  for (const auto& [layout, record] : layouts) {
    set_up();
    ICONHFMT(1) = layout;
    // Armed once per layout. The first call writes the header and the second must only append, so
    // a flag that stayed set would change the line count below.
    ICONH1ST(1) = 1;
    ScratchDir dir("conh");
    ASSERT_EQ(run(dir, [] { CONHOUT(1, SAL); }), 0);
    N = 20;
    ASSERT_EQ(run(dir, [] { CONHOUT(1, SAL); }), 0);
    const auto lines = dir.lines("SALCONH.OUT");
    ASSERT_EQ(lines.size(), 3u + 2u * 10u) << layout;
    EXPECT_EQ(lines[0], pad("INSTANTANEOUS HORIZONTAL SALINITY CONTOURS", 80));
    EXPECT_EQ(lines[1], "         9         2");
    EXPECT_EQ(lines[2], "  0.0000E+00  0.9900E+02");
    // Ten steps of 60 s are 600 s or 0.0069 day, added to a start at day 1; step 20 gives 1.0139
    // in the same way.
    EXPECT_EQ(lines[3], "        10      1.0069");
    EXPECT_EQ(lines[4], record) << layout;
    EXPECT_EQ(lines[13], "        20      1.0139");
  }
  // Layout 3 belongs to the binary bed snapshots: no file, flag cleared.
  set_up();
  ICONHFMT(1) = 3;
  ICONH1ST(1) = 1;
  ScratchDir dir("conh3");
  ASSERT_EQ(run(dir, [] { CONHOUT(1, SAL); }), 0);
  EXPECT_FALSE(dir.exists("SALCONH.OUT"));
  EXPECT_EQ(ICONH1ST(1), 0);
}

TEST(HorizontalContours, OneLayerAndTheBedKinds) {
  // One water layer, one cohesive class, no sand, one toxic and two bed layers. With a single
  // layer the salinity record shrinks to one column.
  set_up(1, 1, 0, 1, 2);
  TRANSW(5) = TRANSW(6) = 1;
  for (int L = 2; L <= LA; ++L) {
    // Makes layer 2 the top of the bed, so the bed values below are stored at index 2. The fields
    // get different values, so that a column taken from the wrong field shows up in the
    // comparison.
    KBT(L) = 2;
    SEDT(L, 1) = 5.0f;
    SEDBT(L, 2) = 7.0f;
    SEDF(L, 0, 1) = -0.5f;
    TOX(L, 1, 1) = 3.0f;
    TOXB(L, 2, 1) = 4.0f;
    TOXPFTW(L, 1, 1) = 0.25f;
    TOXPFTB(L, 2, 1) = 0.75f;
  }
  for (int k : {1, 5, 6}) ICONH1ST(k) = 1;
  ScratchDir dir("bedkinds");
  // The test never fills WRK3DB, so the 3 and 0.25 expected for the toxic come from TOX and
  // TOXPFTW set above. The one call with kind 5 yields both TOXCONH.OUT and TXPCONH.OUT.
  ASSERT_EQ(run(dir, [] {
              CONHOUT(1, SAL);
              CONHOUT(5, WRK3DB);
              CONHOUT(6, SEDT);
            }),
            0);
  EXPECT_EQ(dir.lines("SALCONH.OUT")[4], "   0.310000E+02");
  // Cohesive: bottom value, top-bed-layer total, bed-water flux.
  EXPECT_EQ(dir.lines("SEDCONH.OUT")[4], "   0.500000E+01  0.700000E+01 -0.500000E+00");
  // The second number is the count of value columns, and the next header line carries one entry
  // for each: three here, two for two-layer salinity.
  EXPECT_EQ(dir.lines("SEDCONH.OUT")[1], "         9         3");
  EXPECT_EQ(dir.lines("SEDCONH.OUT")[2], "  0.0000E+00  0.9900E+02 -0.9900E+02");
  // Toxic: water, top bed layer, the two fluxes; and the particulate fractions.
  EXPECT_EQ(dir.lines("TOXCONH.OUT")[4], "   0.300000E+01  0.400000E+01  0.000000E+00  0.000000E+00");
  EXPECT_EQ(dir.lines("TXPCONH.OUT")[4], "   0.250000E+00  0.750000E+00");
}

// A single class gets only the total file, since its own file would repeat it. Two classes add a
// file each, while four classes still add no more than three.
TEST(HorizontalContours, SandFilesFollowTheNumberOfClasses) {
  struct Case {
    int nsnd;
    std::vector<const char*> files;
  };
  const Case cases[] = {
      {1, {"SNDCONH.OUT"}},
      {2, {"SNDCONH.OUT", "SNDCONH01.OUT", "SNDCONH02.OUT"}},
      {4, {"SNDCONH.OUT", "SNDCONH01.OUT", "SNDCONH02.OUT", "SNDCONH03.OUT"}},
  };
  for (const Case& c : cases) {
    set_up(2, 0, c.nsnd, 0, 1);
    TRANSW(7) = 1;
    for (int L = 2; L <= LA; ++L)
      for (int nx = 1; nx <= c.nsnd; ++nx) SND(L, 2, nx) = static_cast<float>(nx);
    // One call with kind 7 writes the total and the per-class files together. Each has 3 header
    // lines, 1 time line and 9 cells, hence 13 lines.
    ICONH1ST(7) = 1;
    ScratchDir dir("snd");
    ASSERT_EQ(run(dir, [] { CONHOUT(7, SNDT); }), 0);
    for (const char* f : c.files) EXPECT_EQ(dir.lines(f).size(), 13u) << c.nsnd << f;
    for (const char* f : {"SNDCONH01.OUT", "SNDCONH02.OUT", "SNDCONH03.OUT"}) {
      // Compares the text through std::string; comparing the two char pointers would compare
      // addresses.
      const bool listed = std::find_if(c.files.begin(), c.files.end(),
                                       [f](const char* g) { return std::string(g) == f; }) != c.files.end();
      EXPECT_EQ(dir.exists(f), listed) << c.nsnd << f;
    }
    // Class nx holds the value nx in layer 2, which is the first column, so a leading 4 proves
    // that file 03 carries class 4 and not class 3.
    if (c.nsnd == 4)  // the third per-class file holds the last class
      EXPECT_EQ(dir.lines("SNDCONH03.OUT")[4].substr(0, 15), "   0.400000E+01");
  }
}

// The last case asks for layout 0 yet expects cell indices and coordinates: the channel switch
// overrides the layout and adds the value of ACHY as a further column.
TEST(SurfaceSnapshots, TextLayoutsAndTheChannelRecord) {
  struct Case {
    int layout;
    int channel;
    const char* record;
  };
  const Case cases[] = {
      {0, 0, "   0.00000E+00  -0.20000E+01   0.20000E+01   0.00000E+00   0.00000E+00"},
      {1, 0, "    1    1    0.00000E+00  -0.20000E+01   0.20000E+01   0.00000E+00   0.00000E+00"},
      {2, 0,
       "    1    1    0.10000E+03   0.50000E+02   0.00000E+00  -0.20000E+01   0.20000E+01   0.00000E+00"
       "   0.00000E+00"},
      {0, 1,
       "    1    1    0.10000E+03   0.50000E+02   0.50000E+00  -0.20000E+01   0.20000E+01   0.30000E+01"
       "   0.00000E+00"},
  };
  for (const Case& c : cases) {
    set_up();
    ISURFFMT = c.layout;
    I1DCHAN = c.channel;
    // Cell L = 2 is (1, 1), the first record. Only the channel record is expected to show this
    // 0.5; the other layouts show 0, which is the bottom at -2 plus the depth of 2 and does not
    // follow P.
    P(2) = 0.5f * G;
    ACHY(2) = 3.0f;
    ScratchDir dir("surf");
    ASSERT_EQ(run(dir, [] { SURFCON(); }), 0);
    const auto lines = dir.lines("SURFCON.OUT");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], pad("INSTANTANEOUS SURFACE ELEVATION CONTOURS", 80));
    EXPECT_EQ(lines[1], "         9         1");
    EXPECT_EQ(lines[2], "  0.0000E+00");
    EXPECT_EQ(lines[4], c.record) << c.layout << " " << c.channel;
  }
  set_up();
  // Layout 4 is written neither as text nor as binary, so no file may appear.
  ISURFFMT = 4;
  ScratchDir dir("surf4");
  ASSERT_EQ(run(dir, [] { SURFCON(); }), 0);
  EXPECT_FALSE(dir.exists("SURFCON.OUT"));
}

TEST(SurfaceSnapshots, BinaryStreamGrowsByOneRecordPerEventAndSurvivesOtherWriters) {
  set_up();
  ISURFFMT = 3;
  IVECHFMT = 3;
  ScratchDir dir("surfb");
  // Both events run inside one call with TSOUT between them. If the time series closed or took
  // over a snapshot stream, the second record would be missing or misplaced.
  ASSERT_EQ(testing::run_in_dir(dir, [] {
              SURFCON();
              VECHOUT();
              // A time-series event in between, on the per-event units.
              ITSOUT = 1, ITS1ST = 1;
              testing::set_locations(1);
              MTSCON(1) = 1, MTSSEL(1) = 1, MTSUV3(1) = 1;
              TSOUTFAC = 86400.0f;
              TSOUT();
              N = 20;
              SURFCON();
              VECHOUT();
            }),
            0);
  const Words s{dir.read("SURFCON.OUT")};
  // A header of 4 words, then per event 3 words of step, time and a 60, and one float per cell: 16
  // + 2 x 48 = 112 bytes.
  ASSERT_EQ(s.bytes.size(), 16u + 2u * (12u + 4u * 9u));
  EXPECT_EQ(s.i(0), 101);
  EXPECT_EQ(s.i(1), 3);
  EXPECT_EQ(s.i(2), 3);
  EXPECT_EQ(s.i(3), 9);
  EXPECT_EQ(s.i(4), 10);
  EXPECT_FLOAT_EQ(s.f(5), 1.0069444f);
  EXPECT_FLOAT_EQ(s.f(6), 60.0f);
  EXPECT_FLOAT_EQ(s.f(7), 2.0f);  // a depth, not an elevation
  // A record is 3 + 9 = 12 words long, so the second one starts at word 4 + 12 with its step
  // number.
  EXPECT_EQ(s.i(4 + 12), 20);
  const Words tau{dir.read("TAUVECH.OUT")};
  // The header has 5 words here, and a cell takes 5 stress values. In the velocity file it takes 3
  // components in each of 2 layers.
  EXPECT_EQ(tau.bytes.size(), 20u + 2u * (12u + 9u * 5u * 4u));
  const Words vel{dir.read("VELVECH.OUT")};
  EXPECT_EQ(vel.bytes.size(), 20u + 2u * (12u + 9u * 2u * 3u * 4u));
  EXPECT_EQ(vel.i(0), 102);
  EXPECT_EQ(vel.i(3), 2);
}

TEST(SurfaceSnapshots, CrashPathCallWithoutAnOpenStreamStartsTheFile) {
  set_up();
  ISURFFMT = 3;
  ISURF1ST = 0;  // the switch is off: no periodic event opened the stream
  ScratchDir dir("crash");
  ASSERT_EQ(run(dir, [] { SURFCON(); }), 0);
  const Words s{dir.read("SURFCON.OUT")};
  // Exactly one header and one record, 64 bytes: the call has to write the header itself although
  // ISURF1ST is off.
  ASSERT_EQ(s.bytes.size(), 16u + 12u + 4u * 9u);
  EXPECT_EQ(s.i(0), 101);
}

TEST(VectorSnapshots, CornerCellsAreZeroedInTextButKeepTheirBinaryStress) {
  for (int layout : {1, 3}) {
    set_up();
    IVECHFMT = layout;
    // Marks cell (1, 1) as a corner. U and the stresses are set there as well, so a zero in the
    // output comes from the writer and not from the input.
    SFULLC(2) = 0.0f;
    for (int L = 2; L <= LA; ++L) {
      for (int K = 1; K <= 2; ++K) U(L, K) = 0.1f;
      BSTRX(L) = 0.001f;
      TAUBED(L) = 0.002f;
    }
    ScratchDir dir("vec");
    ASSERT_EQ(run(dir, [] { VECHOUT(); }), 0);
    if (layout == 1) {
      const auto vel = dir.lines("VELVECH.OUT"), tau = dir.lines("TAUVECH.OUT");
      EXPECT_EQ(vel[0], pad("INSTANTANEOUS HORIZ VELOCITY CM/S", 80));
      EXPECT_EQ(vel[1], "         9         2");
      ASSERT_EQ(vel.size(), 13u);
      // The corner cell (1, 1) shows nothing; its neighbour 10 cm/s east.
      EXPECT_EQ(vel[4], "    1    1   0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00");
      EXPECT_EQ(vel[5].substr(0, 25), "    2    1   0.100000E+02");
      // The stress is scaled by 10,000: TAUBED of 0.002 becomes 20 and stays even in the corner
      // cell, while the component from BSTRX is zeroed. The binary file keeps it as 0.001 x 10,000
      // = 10.
      EXPECT_EQ(tau[4], "    1    1   0.000000E+00  0.000000E+00  0.200000E+02  0.000000E+00  0.000000E+00  0.800000E-02");
      EXPECT_EQ(dir.lines("VELVECH.COC").size(), 13u);
    } else {
      const Words tau{dir.read("TAUVECH.OUT")};
      // First cell record after the header (5 words) and the time (3).
      EXPECT_FLOAT_EQ(tau.f(8), 10.0f);
      EXPECT_FLOAT_EQ(tau.f(10), 20.0f);
      const Words vel{dir.read("VELVECH.OUT")};
      // The corner velocity is zero in binary too; only the stress differs between the formats.
      // One cell fills 2 layers x 3 components = 6 words, so the neighbour starts at 8 + 6.
      EXPECT_FLOAT_EQ(vel.f(8), 0.0f);
      EXPECT_FLOAT_EQ(vel.f(8 + 6), 0.1f);  // the next cell, in m/s
    }
  }
}

TEST(VectorSnapshots, BinaryStreamsGrowByOneRecordPerEventAndSurviveATimeSeriesEvent) {
  set_up();
  IVECHFMT = 3;
  ScratchDir dir("vecb");
  ASSERT_EQ(testing::run_in_dir(dir, [] {
              VECHOUT();
              // A time-series event in between, on the per-event units.
              ITSOUT = 1, ITS1ST = 1;
              testing::set_locations(1);
              MTSCON(1) = 1, MTSSEL(1) = 1, MTSUV3(1) = 1;
              TSOUTFAC = 86400.0f;
              TSOUT();
              N = 20;
              VECHOUT();
            }),
            0);
  const Words tau{dir.read("TAUVECH.OUT")};
  ASSERT_EQ(tau.bytes.size(), 20u + 2u * (12u + 9u * 5u * 4u));
  const std::int32_t header[] = {102, 3, 3, 2, 9};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(tau.i(i), header[i]) << i;
  EXPECT_EQ(tau.i(5), 10);
  EXPECT_FLOAT_EQ(tau.f(6), 1.0069444f);  // days
  EXPECT_FLOAT_EQ(tau.f(7), 60.0f);
  // Second record: 5 header words, 3 time words and 9 x 5 = 45 stress words come before it. For
  // velocity the cells take 9 x 2 x 3 = 54 words.
  EXPECT_EQ(tau.i(5 + 3 + 45), 20);
  const Words vel{dir.read("VELVECH.OUT")};
  EXPECT_EQ(vel.bytes.size(), 20u + 2u * (12u + 9u * 2u * 3u * 4u));
  EXPECT_EQ(vel.i(0), 102);
  EXPECT_EQ(vel.i(5 + 3 + 54), 20);
}

TEST(VectorSnapshots, HeaderCountsTheRecordsOfTheLayout) {
  struct Case {
    int layout, option;
    const char* count;
    std::size_t lines;
  };
  // The line total is 3 header lines, a time line and the counted cells. Layout 2 thins the nine
  // cells to five, giving 9 lines, and the header count must follow the thinning.
  const Case cases[] = {{0, 2, "         9         2", 13u}, {2, 1, "         5         2", 9u}};
  for (const Case& c : cases) {
    set_up();
    IVECHFMT = c.layout;
    IVECHOUT = c.option;
    ScratchDir dir("vcount");
    ASSERT_EQ(run(dir, [] { VECHOUT(); }), 0);
    EXPECT_EQ(dir.lines("VELVECH.OUT")[1], c.count);
    EXPECT_EQ(dir.lines("VELVECH.OUT").size(), c.lines);
  }
  // Layout 5: nothing, and the flag stays armed.
  set_up();
  // Unlike CONHOUT, which clears its flag for a layout it does not write, VECHOUT leaves IVECH1ST
  // at 1.
  IVECHFMT = 5;
  ScratchDir dir("v5");
  ASSERT_EQ(run(dir, [] { VECHOUT(); }), 0);
  EXPECT_FALSE(dir.exists("VELVECH.OUT"));
  EXPECT_EQ(IVECH1ST, 1);
}

TEST(BedSnapshots, WithoutSedimentEachCellHoldsTheBedStressAndItsSalinity) {
  set_up();
  ICONHOUT(8) = 1;
  QQMIN = 1.0e-8f;
  CTE2P667 = 2.0f;
  // Index 0 is the bed level. Zero lies below QQMIN, so these cells take the floor, 1.0e-8 / 2 =
  // 0.5e-8; cell 3 lies above it and gives 0.01 / 2 = 0.005.
  for (int L = 1; L <= LC; ++L) QQ(L, 0) = 0.0f;
  QQ(3, 0) = 0.01f;
  ScratchDir dir("bedtop");
  // The call with 1 has to come first: it writes the header and a record at the start time. The
  // call with 0 appends a record at the current time.
  ASSERT_EQ(run(dir, [] {
              BEDBINOUT(1);
              BEDBINOUT(0);
            }),
            0);
  const Words w{dir.read("BED_TOP.OUT")};
  const std::int32_t header[] = {103, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
  // 13 header words, then per event the time, the cell count and three floats per cell: 13 + 2 x
  // 29 = 71 words. The second record thus starts at word 13 + 29.
  ASSERT_EQ(w.size(), 13u + 2u * (2u + 9u * 3u));
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(w.i(i), header[i]) << i;
  EXPECT_FLOAT_EQ(w.f(13), 1.0f);  // the start time
  EXPECT_EQ(w.i(14), 9);
  EXPECT_FLOAT_EQ(w.f(15), 0.5e-8f);  // the floor over the closure factor
  EXPECT_FLOAT_EQ(w.f(16), 31.0f);
  EXPECT_FLOAT_EQ(w.f(17), 32.0f);
  EXPECT_FLOAT_EQ(w.f(18), 0.005f);
  EXPECT_FLOAT_EQ(w.f(13 + 29), 1.0069444f);
  EXPECT_FALSE(dir.exists("BED_LAY.OUT"));
  EXPECT_FALSE(dir.exists("TAU_CRIT_COH.OUT"));
}

TEST(BedSnapshots, BedLayersGoToTheLayerFileAndTheTopFileKeepsItsHeaderOnly) {
  for (int top : {0, 1}) {
    set_up(2, 1, 0, 0, 2);
    TRANSW(6) = 1;
    IBEDBIN = 1;
    // ICONHOUT(8) governs only the records of the top file. With 0 the file still gets its 14
    // header words, and the layer file is the same in both passes.
    ICONHOUT(8) = top;
    ISEDSTRB = 1;
    SEDDIAM(1) = 0.0f;
    for (int L = 2; L <= LA; ++L) {
      KBT(L) = 2;
      // Thickness and concentration grow with the layer, so the values read back tell the layers
      // apart: 0.1 and 10 at the bottom, 0.2 and 20 at the top.
      for (int K = 1; K <= 2; ++K) HBED(L, K) = 0.1f * K, SEDB(L, K, 1) = 10.0f * K;
      BSTRCOH(L) = 0.3f;
      BSTRSND(L) = 0.4f;
    }
    ScratchDir dir("bedlay");
    ASSERT_EQ(run(dir, [] {
                BEDBINOUT(1);
                BEDBINOUT(0);
              }),
              0);
    const Words t{dir.read("BED_TOP.OUT")}, l{dir.read("BED_LAY.OUT")};
    const std::size_t header = 13u + 1u;  // one grain diameter
    // Per cell: two stresses, two salinities, the top layer's five items,
    // the class pair and its two layer concentrations.
    EXPECT_EQ(t.size(), header + (top ? 2u * (2u + 9u * 13u) : 0u)) << top;
    if (top) {
      // Words 0 and 1 of a record are the time and the cell count, so the first cell starts at
      // word 2. Its stresses take 2 and 3, the salinities 4 and 5, the top layer's index 6.
      EXPECT_FLOAT_EQ(t.f(header + 2), 0.3f);
      EXPECT_FLOAT_EQ(t.f(header + 3), 0.4f);
      EXPECT_EQ(t.i(header + 6), 2);
      EXPECT_FLOAT_EQ(t.f(header + 8), 0.2f);
      EXPECT_FLOAT_EQ(t.f(header + 11), 20.0f);
    }
    // Per event come the time, the cell count, nine layer counts, and five items for each of two
    // layers in nine cells. The first bottom layer therefore starts at word 2 + 9 = 11.
    ASSERT_EQ(l.size(), header + 2u * (2u + 9u + 9u * 2u * 5u));
    EXPECT_EQ(l.i(header + 2), 2);
    EXPECT_FLOAT_EQ(l.f(header + 11), 0.1f);   // bottom layer first
    EXPECT_FLOAT_EQ(l.f(header + 14), 10.0f);
    EXPECT_TRUE(dir.exists("TAU_CRIT_COH.OUT"));
    // With sediment the file is created but stays empty after both calls; without sediment, as in
    // the test before, it is not created.
    EXPECT_EQ(dir.read("TAU_CRIT_COH.OUT").size(), 0u);
  }
}

}  // namespace
}  // namespace tamo
