// The run-time inputs of the water-quality step on the 3 x 3, two-layer
// test basin, called as the step calls them: boundary series, point-source
// and wet-deposition loads with their diagnostic files, the block files,
// the benthic fluxes by zone and day, the daily solar radiation, and the
// stops on missing or bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/wq_run.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::heading_lines;
using testing::read_basin;
using testing::run_with_logs;
using testing::ScratchDir;
using testing::WqDeck;

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

long count_of(const std::string& text, const std::string& part) {
  long n = 0;
  // The search resumes one character after the last hit, so overlapping occurrences count too:
  // "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Variable 1 with one series: layer split 0.2/0.8, hours shifted by one
// hour, values (v + 1) x 2: 10, 20, 10 at 1, 2 and 4 hours. Variable 21
// with two series of per-layer values: 1 and 2, and 5 in both layers.
void series_deck(WqDeck& d) {
  // The number of series for each of the 21 variables: one for variable 1, none for 2 to 20, two
  // for 21.
  d.data["C30"] = "1" + repeat(" 0", 19) + " 2";
  // The head holds the layer switch, the number of points, the time factor, the time shift, the
  // value factor and the addition. The first point becomes (0 + 1) x 3600 s and (4 + 1) x 2 = 10.
  // With layer switch 1 a line of layer fractions follows; with 0 each point carries one value per
  // layer.
  d.files["CWQSR01.INP"] = heading_lines(15) + "1 3 3600 1 2 1\n0.2 0.8\n0 4\n1 9\n3 4\n";
  d.files["CWQSR21.INP"] =
      heading_lines(15) + "0 2 1 0 1 0\n0 1 2\n100000 1 2\n0 2 1 0 1 0\n0 5 5\n100000 5 5\n";
}

// One load point: the time and 21 loads (kg/day) in three lines.
std::string load_point(int t, const std::string& v) {
  return std::to_string(t) + repeat(" " + v, 7) + "\n" + repeat(" " + v, 7) + "\n" + repeat(" " + v, 7) + "\n";
}

// Two sources: cell (3, 3) spread over the layers with constant loads
// (1 kg/day, oxygen and bacteria as concentrations of 0.5 m3/s) and series
// 1 (2 kg/day); cell (2, 2) into layer 2 with series 2 only, falling from 3
// kg/day at 0 s to -5 kg/day (kept as 0) at 600 s.
void loads_deck(WqDeck& d) {
  d.data["PS"] = "2 2";
  // Each source gives I, J, layer (0 spreads over the layers), series number and flow, then 21
  // loads split 6, 7 and 8 to a line. Variable 14 is thus the 2 that starts the third line and
  // oxygen, variable 19, is the 8.
  d.data["PSR"] = "3 3 0 1 0.5 1 1 1 1 1 1\n1 1 1 1 1 1 1\n2 1 1 1 1 8 1 1\n" +
                  std::string("2 2 2 2 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0");
  // The last number of the head, 99 for series 1, does not enter the loads: 2 kg/day still arrives
  // as 2000 g/day.
  d.files["WQPSL.INP"] = heading_lines(13) + "2 1 0 1 99\n" + load_point(0, "2") + load_point(600, "2") +
                         "2 1 0 1 0\n" + load_point(0, "3") + load_point(600, "-5");
}

TEST(WqBoundarySeries, InterpolateWithTimeFactorShiftLayerSplitAndAdjustments) {
  ScratchDir dir("wqser");
  std::string console;
  ASSERT_TRUE(read_basin(dir, series_deck, &console)) << console;
  struct Case {
    const char* what;
    int n;        // step (DT = 60 s)
    float total;  // value before the layer split
  };
  // Steps are 60 s, so step 90 is 1.5 hours, halfway from 10 to 20. At step 30 the line through
  // the first two points, 10 per hour, is carried back to 5.
  const Case cases[] = {
      {"before the first point, extrapolated", 30, 5.0f},
      {"at the first point", 60, 10.0f},
      {"between the first two points", 90, 15.0f},
      {"between the last two points", 180, 15.0f},
      {"at the last point", 240, 10.0f},
  };
  const int status = run_with_logs(
      dir,
      [&] {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.what);
          N = c.n;
          RCWQSR();
          EXPECT_NEAR(CWQSRT(1, 1, 1), 0.2f * c.total, 1e-5f);
          EXPECT_NEAR(CWQSRT(2, 1, 1), 0.8f * c.total, 1e-5f);
          EXPECT_EQ(CWQSRT(1, 0, 1), 0.0f);
          EXPECT_EQ(CWQSRT(2, 0, 21), 0.0f);
          // Series 0 stands for a boundary without a series and must read zero. The 7 written here
          // would still be there in the next pass if RCWQSR did not clear it on each call.
          CWQSRT(1, 0, 1) = CWQSRT(2, 0, 21) = 7.0f;
          // ITNWQ is 0 on the first call of a run; any later pass must show a larger value, so
          // that the call goes on from what the first one set up.
          ITNWQ += 2;
        }
        // The two points of each series of variable 21 hold equal values, so the results do not
        // depend on the time of the last pass.
        EXPECT_FLOAT_EQ(CWQSRT(1, 1, 21), 1.0f);
        EXPECT_FLOAT_EQ(CWQSRT(2, 1, 21), 2.0f);
        EXPECT_FLOAT_EQ(CWQSRT(1, 2, 21), 5.0f);
        // The two ends are treated differently: before the first point the series is extrapolated,
        // past the last one the run stops with status 1 and names the file.
        N = 300;  // 5 hours: past the last point at 4 hours
        RCWQSR();
      },
      &console);
  EXPECT_EQ(status, 1);
  EXPECT_NE(console.find("CWQSR01.INP"), std::string::npos) << console;
}

TEST(WqBoundarySeries, OutflowMemoryStartsAtTheInflowProfileOnTheFirstCallOnly) {
  ScratchDir dir("wqobl");
  std::string console;
  ASSERT_TRUE(read_basin(dir, series_deck, &console)) << console;
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            // The memory of a boundary cell starts at its constant concentration
                            // plus its series, layer by layer; a cell that names no series gets
                            // the constant alone.
                            RCWQSR();
                            // East cell 1 has series 1 of variable 21 (1 at the bottom, 2 at the
                            // top) and constants 0.5 at the bottom and at the surface.
                            EXPECT_FLOAT_EQ(WQOBLASTE(1, 1, 21), 0.5f + 1.0f);
                            EXPECT_FLOAT_EQ(WQOBLASTE(1, 2, 21), 2.0f + 0.5f);
                            // East cell 2 has no series: its constants 0.25.
                            EXPECT_FLOAT_EQ(WQOBLASTE(2, 1, 21), 0.25f);
                            EXPECT_FLOAT_EQ(WQOBLASTE(2, 2, 21), 0.25f);
                            // South cell: 1 at the bottom, 2 at the surface.
                            EXPECT_FLOAT_EQ(WQOBLASTS(1, 1, 5), 1.0f);
                            EXPECT_FLOAT_EQ(WQOBLASTS(1, 2, 5), 2.0f);
                            EXPECT_EQ(NWQOBLASTE(1, 2, 21), 0);
                            // Neither 99 nor 7 can come from the deck, so they survive only if the
                            // second call leaves the memory alone. Resetting it there would wipe
                            // out what the outflow steps have stored.
                            WQOBLASTE(1, 1, 21) = 99.0f;
                            NWQOBLASTE(1, 1, 21) = 7;
                            ITNWQ = 2;
                            N = 10;
                            RCWQSR();
                            EXPECT_EQ(WQOBLASTE(1, 1, 21), 99.0f);
                            EXPECT_EQ(NWQOBLASTE(1, 1, 21), 7);
                          }),
            0);
}

TEST(WqPointSourceLoads, ConstantAndSeriesLoadsReachTheirLayersAndClearWhenTheSeriesFalls) {
  ScratchDir dir("wqpsl");
  std::string console;
  ASSERT_TRUE(read_basin(dir, loads_deck, &console)) << console;
  ASSERT_EQ(run_with_logs(dir,
                          [&] {
                            const int a = cell(3, 3), b = cell(2, 2);
                            RWQPSL();
                            // (1000 + 2000) g/day, half in each layer.
                            EXPECT_FLOAT_EQ(WQWPSL(a, 1, 1), 1500.0f);
                            EXPECT_FLOAT_EQ(WQWPSL(a, 2, 1), 1500.0f);
                            // Oxygen: 8 g/m3 of 0.5 m3/s plus the series.
                            EXPECT_FLOAT_EQ(WQWPSL(a, 2, 19), 0.5f * (8.0f * 0.5f * 86400.0f + 2000.0f));
                            // Source 2 names layer 2, so its whole 3 kg/day goes there and layer 1
                            // below stays at zero.
                            EXPECT_FLOAT_EQ(WQWPSL(b, 2, 7), 3000.0f);
                            EXPECT_EQ(WQWPSL(b, 1, 7), 0.0f);
                            EXPECT_EQ(WQWPSL(cell(4, 4), 1, 1), 0.0f);
                            ITNWQ = 2;
                            // The negative end point is cut to 0 before the interpolation, giving
                            // (3 + 0) / 2 = 1.5 kg/day. Interpolating to -5 first would give -1.
                            N = 5;  // 300 s: halfway to the -5 kept as 0
                            RWQPSL();
                            EXPECT_FLOAT_EQ(WQWPSL(b, 2, 7), 1500.0f);
                            EXPECT_FLOAT_EQ(WQWPSL(a, 1, 1), 1500.0f);
                            ITNWQ = 4;
                            // At 600 s the series itself is zero. The 1500 g/day of the call
                            // before must not stay behind in the layer, which would happen if zero
                            // loads were merely skipped.
                            N = 10;
                            RWQPSL();
                            EXPECT_EQ(WQPSSRT(7, 2), 0.0f);
                            EXPECT_EQ(WQWPSL(b, 2, 7), 0.0f);
                          }),
            0);
}

// The load of a source with layer 0 is shared equally by the active layers of its cell, so the sum
// over the layers stays 3000 g/day whatever the vertical grid is.
TEST(WqPointSourceLoads, SpreadOverTheActiveLayersOfTheCell) {
  ScratchDir dir("wqpslgvc");
  std::string console;
  ASSERT_TRUE(read_basin(dir, loads_deck, &console)) << console;
  struct Case {
    const char* what;
    int igvc, bottom;  // vertical grid and the bottom active layer of the cell
    float layer1, layer2;
  };
  const Case cases[] = {
      {"sigma layers", 0, 1, 1500.0f, 1500.0f},
      {"generalized layers, both active", 1, 1, 1500.0f, 1500.0f},
      {"generalized layers, only the top one active", 1, 2, 0.0f, 3000.0f},
  };
  // The array needs room for all cells before fill and the assignment of one cell below can be
  // used.
  KGVCP.ensure(LC);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IGVC = c.igvc;
    // Every cell goes back to a bottom layer of 1 first, so that a case does not inherit the
    // bottom of the one before.
    KGVCP.fill(1);
    KGVCP(cell(3, 3)) = c.bottom;
    ASSERT_EQ(run_with_logs(dir, [] { RWQPSL(); }), 0);
    EXPECT_FLOAT_EQ(WQWPSL(cell(3, 3), 1, 1), c.layer1);
    EXPECT_FLOAT_EQ(WQWPSL(cell(3, 3), 2, 1), c.layer2);
  }
  // IGVC is global; left at 1 it would change the layers of the tests that follow.
  IGVC = 0;
}

TEST(WqPointSourceLoads, DiagnosticFilesHoldTheFirstCallOnly) {
  ScratchDir dir("wqpsldia");
  std::string console;
  ASSERT_TRUE(read_basin(dir, loads_deck, &console)) << console;
  ASSERT_EQ(run_with_logs(dir, [] { RWQPSL(); }), 0);
  const std::string time = " N, TIME =          0     0.00000\n\n";
  // Expected text of one series: 21 loads, seven to a line, with the series number on the first
  // line only. The values are in g/day, so 2 kg/day prints as 0.2000E+04.
  const auto series = [](const char* ns, const char* v) {
    const std::string e = repeat(std::string("  ") + v, 7);
    return std::string("    ") + ns + "  " + e + "\n       " + e + "\n       " + e + "\n";
  };
  const std::string series_file = time + series("1", "0.2000E+04") + series("2", "0.3000E+04");
  EXPECT_EQ(dir.read("WQPSLT.DIA"), series_file);
  const std::vector<std::string> loads = dir.lines("WQPSL.DIA");
  // The time and a blank line, two lines for each of the 2 sources, then three lines for each of 2
  // cells and 2 layers: 2 + 4 + 12 = 18.
  ASSERT_EQ(loads.size(), 18u);
  const std::string zero = repeat("  0.0000E+00", 7), full = repeat("  0.3000E+04", 7);
  const std::vector<std::string> head = {
      " N, TIME =          0     0.00000", "",
      " NS,L,I,J,K,ITMP =     1    6    3    3    0    1", "",
      " NS,L,I,J,K,ITMP =     2    2    2    2    2    2", "",
      "    2   2   2   1  " + zero, std::string(19, ' ') + zero, std::string(19, ' ') + zero,
      "    2   2   2   2  " + full, std::string(19, ' ') + full, std::string(19, ' ') + full};
  // The load table follows the cells, not the sources: cell (2, 2), L = 2, comes first although
  // source 2 feeds it, and cell (3, 3), L = 6, starts at entry 12.
  EXPECT_EQ(std::vector<std::string>(loads.begin(), loads.begin() + 12), head);
  EXPECT_EQ(loads[12].substr(0, 19), "    1   3   3   1  ");
  const std::string loads_file = dir.read("WQPSL.DIA");
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            ITNWQ = 2;
                            N = 5;
                            RWQPSL();
                          }),
            0);
  // The loads have changed by 300 s, so unchanged files prove that the second call wrote nothing.
  EXPECT_EQ(dir.read("WQPSLT.DIA"), series_file);
  EXPECT_EQ(dir.read("WQPSL.DIA"), loads_file);
}

TEST(WqWetDeposition, SurfaceLoadFromRainAndCellArea) {
  ScratchDir dir("wqatm");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  RAINFLX.fill(1.0e-7f);          // m/s
  RAINFLX(cell(3, 2)) = 0.0f;     // no rain
  // The load uses the area of the cell itself: 0.01 x 86400 x 1e-7 x 2500 = 0.216 g/day, against
  // 0.864 for a full cell of 10000 m2.
  CELLAREA(cell(2, 2)) = 2500.0f;  // a cut corner cell
  WQATML.allocate(LC, KC, NWQV);
  // A value that no deposition can give marks the layers which WQATMDEP does not write.
  WQATML.fill(-1.0f);
  ASSERT_EQ(run_with_logs(dir, [] { WQATMDEP(); }), 0);
  // 0.01 g/m3 in rain x 86400 s/day x rain x area.
  EXPECT_NEAR(WQATML(cell(4, 4), 2, 3), 0.864f, 1e-6f);
  EXPECT_NEAR(WQATML(cell(2, 2), 2, 21), 0.216f, 1e-6f);
  EXPECT_EQ(WQATML(cell(3, 2), 2, 1), 0.0f);
  EXPECT_EQ(WQATML(cell(4, 4), 1, 3), -1.0f);  // the lower layer is not touched
  const std::vector<std::string> dia = dir.lines("WQATM.DIA");
  // Three heading lines, then 21 values at seven to a line for each of the nine cells. Cell (3, 2)
  // is the second one and starts at entry 6; it is listed with zeros although it gets no rain.
  ASSERT_EQ(dia.size(), 3u + 9u * 3u);
  EXPECT_EQ(dia[0], "# WET ATMOSPHERIC DEPOSITION DIAGNOSTIC FILE");
  EXPECT_EQ(dia[1], " N, TIME =          0     0.00000");
  EXPECT_EQ(dia[2], "");
  EXPECT_EQ(dia[3], "    2   2  " + repeat("  2.160E-01", 7));
  EXPECT_EQ(dia[4], std::string(15, ' ') + repeat("  2.160E-01", 7));
  EXPECT_EQ(dia[6], "    3   2  " + repeat("  0.000E+00", 7));
  const std::string first = dir.read("WQATM.DIA");
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            ITNWQ = 2;
                            // Without rain the surface load has to be set to zero, not left at the
                            // value of the step before, while the diagnostic file keeps the first
                            // call.
                            RAINFLX.fill(0.0f);
                            WQATMDEP();
                          }),
            0);
  EXPECT_EQ(WQATML(cell(4, 4), 2, 3), 0.0f);
  EXPECT_EQ(dir.read("WQATM.DIA"), first);
}

// A fixed-layout state record (3I5, 21E12.4) of cell (i, j), layer k; the
// first value is written without a point (implied decimals).
std::string state_record(int i, int j, int k, const std::string& first, const std::vector<float>& rest) {
  // The fields have fixed widths and no separators, so each must fill its columns exactly. "12345"
  // in a field with four implied decimals reads as 1.2345, while "2.0" keeps its own point.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d%5d%5d", i, j, k);
  std::string s = buf;
  std::snprintf(buf, sizeof buf, "%12s", first.c_str());
  s += buf;
  for (float v : rest) {
    std::snprintf(buf, sizeof buf, "%12.4f", v);
    s += buf;
  }
  return s + "\n";
}

// A block of the nine cells: variable 1 as given, PO4T 6, SA 3, O2 8, TAM 3,
// every other variable 1; cell (3, 3) in layer 2.
std::string state_block(const std::string& bc) {
  // Holds variables 2 to 21, the first one being a separate argument, so variable v sits at index
  // v - 2.
  std::vector<float> rest(20, 1.0f);
  rest[10 - 2] = 6.0f;
  rest[17 - 2] = 3.0f;
  rest[19 - 2] = 8.0f;
  rest[20 - 2] = 3.0f;
  std::string s = "skipped line\n    I    J    K   BC   BD ...\n";
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 4; ++i) s += state_record(i, j, i == 3 && j == 3 ? 2 : 1, bc, rest);
  return s;
}

TEST(WqBlockFiles, TwoStateBlocksThenEndRefreshTheDerivedFields) {
  // The dissolved part is total / (1 + partition coefficient x sorbent). Option 0 leaves all of it
  // dissolved. Option 1 has 3 - 1 = 2 of metal as sorbent: 6 / (1 + 0.5 x 2) = 3 and 3 / (1 + 0.25
  // x 2) = 2. Option 2 has the 4 g/m3 of sediment: 6 / 3 = 2 and 3 / 2 = 1.5.
  struct Case {
    int srp;
    float po4d, sad;
  };
  // PO4T 6 and SA 3 with KPO4P 0.5 and KSAP 0.25: metal sorption takes
  // TAM 3 above the solubility 1; sediment sorption 4 g/m3 of sediment.
  const Case cases[] = {{0, 6.0f, 3.0f}, {1, 3.0f, 2.0f}, {2, 2.0f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("sorption option " + std::to_string(c.srp));
    ScratchDir dir("wqici");
    std::string console;
    ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
    // Three title lines open the file. Each block ends with a marker line: NXT gives the step of
    // the next block, END closes the file.
    dir.write("WQICI.INP", "INITIAL STATES A\nINITIAL STATES B\nINITIAL STATES C\n" + state_block("12345") +
                               "      2 NXT\n" + state_block("2.0") + "      4 END\n");
    ICIFN = "WQICI.INP";
    IWQICI = 1;
    IWQSRP = c.srp;
    WQTAMSOL = 1.0f, WQTAMDO = 0.0f, KPO4P = 0.5f, KSAP = 0.25f;
    CCHLC = 0.1f, CCHLD = 0.2f, CCHLG = 0.3f;
    TRANSW(6) = c.srp == 2 ? 1 : 0;
    NSED = 1;
    SED.allocate(LC, KC, 1);
    SED.fill(4.0f);
    ASSERT_EQ(run_with_logs(dir,
                            [] {
                              // Returns the step at which the next block is due, taken from the
                              // marker line that ended the block just read.
                              int next = 0;
                              RWQICI(next);
                              EXPECT_EQ(next, 2);
                              EXPECT_FLOAT_EQ(WQWC(cell(2, 2), 1, 1), 1.2345f);
                              EXPECT_FLOAT_EQ(WQWC(cell(3, 3), 2, 1), 1.2345f);
                              // The writers of the step open and close their own units.
                              for (int unit : {1, 3, 11, 99}) {
                                io::open(unit, "OTHER.OUT");
                                io::close(unit);
                              }
                              RWQICI(next);
                              EXPECT_EQ(next, 4);
                            }),
              0);
    // END switched the option off, so the step will not ask for another block.
    EXPECT_EQ(IWQICI, 0);
    const int L = cell(4, 2);
    EXPECT_FLOAT_EQ(WQWC(L, 1, 1), 2.0f);
    // The algal groups 1 to 3 hold 2, 1 and 1 after the second block, which gives 0.2 + 0.2 + 0.3
    // = 0.7. The first block would have given about 0.62.
    EXPECT_FLOAT_EQ(CHLWQ(L, 1), 2.0f * 0.1f + 0.2f + 0.3f);
    EXPECT_FLOAT_EQ(PO4DWQ(L, 1), c.po4d);
    EXPECT_FLOAT_EQ(SADWQ(L, 1), c.sad);
    const std::string listing = dir.read("WQ3D.OUT");
    // The titles are copied on the first call only, whereas each block gets a heading of its own.
    EXPECT_EQ(count_of(listing, "INITIAL STATES A"), 1);
    EXPECT_EQ(count_of(listing, "* INITIAL CONDITIONS AT     0 TH DAY FROM MODEL START"), 1);
    EXPECT_EQ(count_of(listing, "* INITIAL CONDITIONS AT     2 TH DAY FROM MODEL START"), 1);
    EXPECT_NE(listing.find("      4 END"), std::string::npos);
    // The sediment array and its switches belong to this test; the next pass and later tests must
    // not find them set.
    SED.deallocate();
    TRANSW(6) = 0;
    NSED = 0;
  }
}

TEST(WqBlockFiles, ZoneRatesAndFluxesFillTheZonesInFileOrder) {
  ScratchDir dir("wqagr");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  // The zone numbers 7 and 3 exceed or contradict the position of their records on purpose of the
  // check below: the first record fills zone 1 and the second zone 2, whatever number it carries.
  dir.write("WQAGR.INP", "T1\nT2\nT3\nskipped\n  ZONE  PMC ...\n"
                         "7 1 2 3 4 5 6 7 8 9 10 11 12 0.5\n3 21 22 23 24 25 26 27 28 29 30 31 32 0.9\n"
                         "      0 END\n");
  dir.write("WQSTL.INP", "T1\nT2\nT3\nskipped\n  ZONE  WSC ...\n"
                         "1 0.1 0.2 0.3 0.4 0.5 0.6 1.5\n2 1.1 1.2 1.3 1.4 1.5 1.6 2.5\n      2 NXT\n");
  // Fluxes per parameter zone in fixed columns, the last without points.
  dir.write("WQBEN.INP", "T1\nT2\nT3\nskipped\n    ZONE    FPO4 ...\n"
                         "       1   1.000   2.000   3.000   4.000   5.000   6.000\n"
                         "       2     100     200     300     400     500     600\n      0 END\n");
  AGRFN = "WQAGR.INP", STLFN = "WQSTL.INP", BENFN = "WQBEN.INP";
  IWQAGR = IWQSTL = 1;
  IWQBEN = 1;
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            int agr = 0, stl = 0, ben = 0;
                            RWQAGR(agr);
                            RWQSTL(stl);
                            RWQBEN(ben);
                            // This file ends its block with NXT, so the step is handed back and
                            // IWQSTL stays 1, while the END of the other two sets their switches
                            // to 0.
                            EXPECT_EQ(stl, 2);
                          }),
            0);
  // The east column lies in zone 2, the others in zone 1.
  EXPECT_FLOAT_EQ(FNH4(cell(4, 3)), 0.2f);
  // Three decimals are implied in the fixed columns of WQBEN.INP: 600 without a point reads as
  // 0.6, while 6.000 in zone 1 stays 6.
  EXPECT_FLOAT_EQ(BFO2(cell(4, 3)), 0.6f);
  EXPECT_FLOAT_EQ(BFO2(cell(3, 3)), 6.0f);
  EXPECT_EQ(IWQBEN, 0);
  EXPECT_FLOAT_EQ(PMC(1), 1.0f);
  EXPECT_FLOAT_EQ(PMC(2), 21.0f);
  EXPECT_FLOAT_EQ(KEBASE(2), 0.9f);
  EXPECT_FLOAT_EQ(WSS(2), 1.6f);
  EXPECT_FLOAT_EQ(WSM, 2.5f);  // one value for all zones: the last record's
  EXPECT_EQ(IWQAGR, 0);
  EXPECT_EQ(IWQSTL, 1);
  const std::string listing = dir.read("WQ3D.OUT");
  // The listing shows the zone number as the file gives it, 3, although the values went to zone 2.
  EXPECT_NE(listing.find("       3  21.000  22.000"), std::string::npos);
  EXPECT_NE(listing.find("  2   1.100   1.200"), std::string::npos);
}

TEST(WqBlockFiles, UnreachableNextStepWarnsOnceAndTheRunGoesOn) {
  struct Case {
    const char* what;
    const char* next;
  };
  // Step 3 is never hit when ITNWQ runs over even values, and step 0 is the one being served. In
  // both cases the block just read stays in force for the rest of the run.
  for (const Case& c : {Case{"odd on three time levels", "      3 NXT"}, Case{"not after the step served", "      0 NXT"}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wqnext");
    std::string console;
    ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
    IS2TIN = I2TLMODE = 0;  // ITNWQ takes even values only
    dir.write("WQAGR.INP", std::string("T1\nT2\nT3\nskipped\nheader\n1 1 2 3 4 5 6 7 8 9 10 11 12 0.5\n") +
                               "2 1 2 3 4 5 6 7 8 9 10 11 12 0.5\n" + c.next + "\n");
    AGRFN = "WQAGR.INP";
    IWQAGR = 1;
    ASSERT_EQ(run_with_logs(
                  dir,
                  [] {
                    int next = 0;
                    RWQAGR(next);
                  },
                  &console),
              0);
    EXPECT_EQ(count_of(console, "IS NEVER REACHED"), 1) << console;
    EXPECT_NE(console.find("WQAGR.INP"), std::string::npos);
    EXPECT_EQ(count_of(dir.read("WQ3D.OUT"), "IS NEVER REACHED"), 1);
    // An unreachable step is a warning, not an end marker, so the option stays on.
    EXPECT_EQ(IWQAGR, 1);
  }
}

// Three zones; day 0 and day 10, the day-10 zones out of order.
const char* kBenthicDays =
    "# BENTHIC FLUXES BY ZONE AND DAY\n# FPO4 FNH4 FNO3 FSAD FCOD FSOD\n# test basin\n3\n"
    "0\n1 1 1 1 1 1 1\n2 2 2 2 2 2 2\n3 3 3 3 3 3 3\n"
    "10\n3 30 30 30 30 30 30\n1 10 10 10 10 10 10\n2 20 20 20 20 20 20\n";

// The flux of a cell is that of its mud zone times the mud fraction plus that of its sand zone
// times the rest. On day 0 the mixed cell gets 2 x 0.4 + 3 x 0.6 = 2.6.
TEST(WqBenthicZones, DayBlocksMixedByMudFraction) {
  ScratchDir dir("wqbenz");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  dir.write("WQBENZ.INP", kBenthicDays);
  const int mixed = cell(3, 4);  // 40 % mud of zone 2, sand of zone 3
  const int mud = cell(2, 2);
  // With a mud fraction of 1 the sand zone has no weight and the cell takes the values of zone 2
  // unchanged.
  MUD(mud) = 1.0f, IZMUD(mud) = 2, IZSAND(mud) = 3;
  ASSERT_EQ(run_with_logs(dir,
                          [&] {
                            float day = 0.0f;
                            RWQBENZ(day);
                            EXPECT_FLOAT_EQ(FNH4(mixed), 2.0f * 0.4f + 3.0f * 0.6f);
                            EXPECT_FLOAT_EQ(BFO2(mud), 2.0f);
                            // The call reads ahead to the day of the next block, which tells the
                            // step when to call again.
                            EXPECT_FLOAT_EQ(BENDAY, 10.0f);
                            day = 10.0f;  // a block day itself takes that block
                            RWQBENZ(day);
                            // The records of day 10 come as zones 3, 1, 2 and are placed by their
                            // zone number, unlike those of WQAGR.INP: 20 x 0.4 + 30 x 0.6 = 26.
                            EXPECT_FLOAT_EQ(FPO4D(mixed), 20.0f * 0.4f + 30.0f * 0.6f);
                            EXPECT_FLOAT_EQ(BFCOD(mud), 20.0f);
                          }),
            0);
  const std::string listing = dir.read("WQ3D.OUT");
  EXPECT_NE(listing.find(" * BENTHIC FLUXES AT       10.00000 DAYS OF MODEL RUN\n NUMBER OF BENTHIC FLUX ZONES =    3"),
            std::string::npos);
  EXPECT_NE(listing.find(" DAY IN BENTHIC FLUX FILE:   10.00000\n    ZONE    FPO4    FNH4    FNO3    FSAD    FCOD    "
                         "FSOD\n       3  30.000  30.000"),
            std::string::npos);
  // Reaching the end after the last block is noted in the listing and does not stop the run.
  EXPECT_EQ(count_of(listing, "END-OF-FILE ENCOUNTERED IN FILE: WQBENZ.INP"), 1);
}

TEST(WqBenthicZones, OneDayFileWarnsOnceOverTheRun) {
  ScratchDir dir("wqbenz0");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  dir.write("WQBENZ.INP", "# one day\n# of fluxes\n# only\n3\n0\n1 1 1 1 1 1 1\n2 2 2 2 2 2 2\n3 3 3 3 3 3 3\n");
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            // Called as the step calls it: when the day reaches BENDAY.
                            for (int step = 0; step < 20; ++step) {
                              float day = 0.25f * static_cast<float>(step);
                              // After the only block BENDAY must lie beyond the days of this loop,
                              // 0 to 4.75. Otherwise each step would call again and repeat the
                              // message.
                              if (day >= BENDAY) RWQBENZ(day);
                            }
                          }),
            0);
  EXPECT_FLOAT_EQ(FNH4(cell(2, 2)), 1.0f);
  EXPECT_EQ(count_of(dir.read("WQ3D.OUT"), "END-OF-FILE ENCOUNTERED"), 1);
}

TEST(WqSolarRadiation, HoursStoredAsDaysAndTheActivePartInterpolated) {
  ScratchDir dir("wqsun");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  // The time factor is 1/24, so the hours 0, 24 and 48 are stored as days 0, 1 and 2.
  dir.write("SUNDAY.INP", heading_lines(7) + "3 0.0416666667 0 1 0\n0 100 0.5\n24 200 0.6\n48 300 0.7\n");
  WQPARFR = 0.5f;
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            N = 720;  // 12 hours
                            RWQSUN();
                            EXPECT_NEAR(SUNT(2), 1.0f, 1e-6f);
                            // At 12 hours the radiation is halfway from 100 to 200, of which
                            // WQPARFR keeps half: 75. The day fraction is interpolated too, but
                            // not multiplied by it.
                            EXPECT_NEAR(SUNSOLT, 0.5f * 150.0f, 1e-3f);
                            EXPECT_NEAR(SUNFRDT, 0.55f, 1e-6f);
                            ITNWQ = 2;
                            // N = 1 would mean 60 s here. The expected 125, half of the 250 at 36
                            // hours, comes out only if the time is taken from TIMESEC.
                            IDTDYN = 1;  // dynamic steps: the model time is TIMESEC
                            N = 1;
                            TIMESEC = 129600.0;  // 36 hours
                            RWQSUN();
                            EXPECT_NEAR(SUNSOLT, 0.5f * 250.0f, 1e-3f);
                            IDTDYN = 0;
                          }),
            0);
}

TEST(WqInputFaults, MissingOrBadInputStopsNamingTheFile) {
  // One fault: the deck changes made before the set-up, a file put in place after it, the routine
  // that must stop and a part of its message. An empty deck function leaves the standard deck as
  // it is.
  struct Case {
    const char* what;
    std::function<void(WqDeck&)> deck;
    const char* file;  // written into the directory unless empty
    std::string text;
    void (*call)();
    std::string message;
  };
  const auto series = [](WqDeck& d) { series_deck(d); };
  const auto loads = [](WqDeck& d) { loads_deck(d); };
  // Drops the file from the deck while C30 still announces a series for variable 1, so the fault
  // appears when RCWQSR looks for it.
  const auto no_series1 = [](WqDeck& d) {
    series_deck(d);
    d.files.erase("CWQSR01.INP");
  };
  // Supplies the day argument; having no captures, the lambda converts to the plain function
  // pointer of Case.
  const auto benz = [] {
    float day = 0.0f;
    RWQBENZ(day);
  };
  const std::vector<Case> cases = {
      {"a boundary names a series the file does not hold", {}, "", "", RCWQSR,
       "ERROR!! EAST BOUNDARY CELL 1 OF FILE WQ3DWC.INP NAMES SERIES 1 OF VARIABLE 21 BUT FILE CWQSR21.INP HOLDS 0"},
      {"series file missing", no_series1, "", "", RCWQSR,
       " THE INPUT FILE CWQSR01.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"series head with a bad value", series, "CWQSR01.INP", heading_lines(15) + "1 3 3600 x 2 1\n", RCWQSR,
       " READ ERROR WQ TIME SERIES, NWQ,NSER,MDATA =     1    1    0 IN FILE CWQSR01.INP AT LINE 16"},
      {"series file cut short", series, "CWQSR01.INP", heading_lines(15) + "1 3 3600 1 2 1\n0.2 0.8\n0 4\n1 9\n",
       RCWQSR, " READ ERROR WQ TIME SERIES, NWQ,NSER,MDATA =     1    1    3 IN FILE CWQSR01.INP AT LINE"},
      {"load file missing", loads, "", "", [] {
         // Removed at the time of the call, when the set-up has already gone through with the
         // deck's file in place.
         std::remove("WQPSL.INP");
         RWQPSL();
       },
       " THE INPUT FILE WQPSL.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"load point with a bad value", loads, "WQPSL.INP", heading_lines(13) + "2 1 0 1 0\n0 1 1 1 1 1 1 1\n1 1 1 q\n",
       RWQPSL, " READ ERROR WQPS TIME SERIES, NSER,MDATA =     1    1 IN FILE WQPSL.INP AT LINE 16"},
      {"load file cut short", loads, "WQPSL.INP", heading_lines(13) + "2 1 0 1 0\n" + load_point(0, "1"), RWQPSL,
       " READ ERROR WQPS TIME SERIES, NSER,MDATA =     1    2 IN FILE WQPSL.INP AT LINE"},
      {"sun file missing", {}, "", "", RWQSUN, " THE INPUT FILE SUNDAY.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"sun point with a bad value", {}, "SUNDAY.INP", heading_lines(7) + "2 1 0 1 0\n0 100 0.5\n1 2OO 0.5\n", RWQSUN,
       " READ ERROR FILE SUNDAY.INP  AT LINE 10"},
      {"sun file cut short", {}, "SUNDAY.INP", heading_lines(7) + "3 1 0 1 0\n0 100 0.5\n", RWQSUN,
       " READ ERROR FILE SUNDAY.INP  AT LINE"},
      {"benthic file missing", {}, "", "", benz,
       " THE INPUT FILE WQBENZ.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"benthic zone beyond the zones of the map", {}, "WQBENZ.INP", "# t\n# t\n# t\n2\n0\n1 1 1 1 1 1 1\n2 2 2 2 2 2 2\n",
       benz, "ZONES    2    3 BEYOND THE 2 ZONES OF FILE WQBENZ.INP"},
      {"benthic record naming zone 4 of 3", {}, "WQBENZ.INP",
       "# t\n# t\n# t\n3\n0\n1 1 1 1 1 1 1\n4 2 2 2 2 2 2\n3 3 3 3 3 3 3\n", benz,
       "ERROR!! BENTHIC FLUX ZONE 4 IN FILE WQBENZ.INP AT LINE 7"},
      {"benthic file starting after the model time", {}, "WQBENZ.INP",
       "# t\n# t\n# t\n3\n5\n1 1 1 1 1 1 1\n2 2 2 2 2 2 2\n3 3 3 3 3 3 3\n", benz,
       "ERROR!! FIRST DAY IN FILE WQBENZ.INP IS AFTER THE MODEL TIME"},
      {"benthic file without a day", {}, "WQBENZ.INP", "# t\n# t\n# t\n3\n", benz,
       "ERROR!! NO DAY OF BENTHIC FLUXES IN FILE WQBENZ.INP"},
      {"state file missing", {}, "", "", [] {
         int next = 0;
         ICIFN = "WQICI.INP";
         RWQICI(next);
       },
       " THE INPUT FILE WQICI.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"state record on a closed cell", {}, "WQICI.INP", "T1\nT2\nT3\n" + state_block("1.0").replace(
                                                             state_block("1.0").find("    3    3    2"), 15,
                                                             "    5    3    1"),
       [] {
         // The replaced text is 15 characters long like the new one, so the columns after it do
         // not move and the cell indices alone are at fault.
         int next = 0;
         ICIFN = "WQICI.INP";
         RWQICI(next);
       },
       "ERROR!! INVALID (I,J) IN FILE 1\n FILE: WQICI.INP"},
      {"rate file ending before its marker", {}, "WQAGR.INP",
       "T1\nT2\nT3\nskipped\nheader\n1 1 2 3 4 5 6 7 8 9 10 11 12 0.5\n", [] {
         // The file has one record and neither NXT nor END, so the reader runs into the end of the
         // file while still looking for zones.
         int next = 0;
         AGRFN = "WQAGR.INP";
         RWQAGR(next);
       },
       " END OF FILE WHILE READING FILE WQAGR.INP AT LINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wqfault");
    std::string console;
    ASSERT_TRUE(read_basin(dir, c.deck, &console)) << console;
    // Written after read_basin so that it replaces the file of the deck and the set-up itself
    // still succeeds; the fault is met by the run-time call.
    if (*c.file) dir.write(c.file, c.text);
    // Being static, the pointer can be used in the lambda below without a capture. It is assigned
    // separately because an initializer would run in the first pass only.
    static void (*call)();
    call = c.call;
    EXPECT_EQ(run_with_logs(dir, [] { call(); }, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
  }
}

}  // namespace
}  // namespace tamo
