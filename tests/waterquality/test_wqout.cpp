// The water-quality result writers on prepared fields: the lines of
// "WQWCTS.OUT" and of the negative-concentration log byte by byte, and the
// interval statistics and snapshots of the binary result files of a
// two-cell, two-layer water column over three kinetics calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/wq_deck.hpp"
#include "waterquality/wqbin.hpp"
#include "waterquality/wqout.hpp"

namespace tamo {
namespace {

using testing::run_with_logs;
using testing::ScratchDir;

// Two water cells side by side, (2,2) and (3,2), of two equal layers and
// 2 m depth; 21 standard variables and one parameter zone; time in days,
// the clock at 1.5 days. Every switch of the writers off; the last
// kinetics call advanced every variable (WQWCO holds sums).
void two_cells() {
  ICOLS = 4;
  JROWS = 3;
  LA = 3;
  LC = 4;
  KC = 2;

  allocate_grid_maps();
  size_cell_fields();
  for (int L = 2; L <= 3; ++L) {
    IL(L) = L, JL(L) = 2, LIJMAP(L, 2) = L, IJCT(L, 2) = 5;
    LNCELL(L) = LC, LSCELL(L) = LC;
    HP(L) = 2.0f;
  }
  DZC.allocate(KC);
  DZC = 0.5f;
  WINDSPD.allocate(LC);
  TRANSW(6) = 0;
  NSED = 0;
  NWQV = 21;
  IWQZ = 1;
  IWQACT.allocate(22);
  WQWC.allocate(LC, KC, 22);
  WQWCO.allocate(LC, KC, 22);
  IWQZMAP.allocate(LC, KC);
  IWQZMAP = 1;
  IWQKA.allocate(1);
  for (RArr1* a : {&WQKRO, &KDC, &KCD, &BMRC, &BMRD, &BMRG}) a->allocate(1);
  CCHLC = CCHLD = CCHLG = 0.1f;
  CCHLM = 0.2f;
  ANCC = ANCD = ANCG = 0.0f;
  CPPRM1 = 40.0f, CPPRM2 = 0.0f, CPPRM3 = 0.0f;
  KLC = 0.0f, WQNITMAX = 0.0f, WQO2C = 2.67f;
  IWQSRP = 0, IWQSI = 0, IWQMALG = 0, IWQNC = 0;
  IWQTS = 0;
  LWQTS.allocate(2);
  ISWQAVG = ISWQMIN = ISWQMAX = ISDIURDO = ISCOMP = 0;
  IWQTSDT = IWQDIUDT = 0;
  IDTDYN = 0;
  DT = 60.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  TSOUTFAC = 86400.0f;
  N = 2160;
  ITNWQ = 0;
  for (RArr2* a : {&TEM, &SAL}) *a = 0.0f;
  for (RArr2* a : {&U, &V}) *a = 0.0f;
  wq::reset_binary_writer();
  for (RArr3* a : {&WCSUM, &WCMIN, &WCMAX, &DIUSUM, &DOCOMPSUM}) a->deallocate();
  WQADVANCED.fill(true);
}

struct WriterState : ::testing::Test {
  void SetUp() override { two_cells(); }
  void TearDown() override {
    ISWQAVG = ISWQMIN = ISWQMAX = ISDIURDO = ISCOMP = 0;
    IWQNC = 0;
    IWQTS = 0;
    N = 0;
    ITNWQ = 0;
    TSTART = 0.0f;
  }
};

int run(const ScratchDir& dir, void (*fn)(), std::string* console = nullptr) {
  return run_with_logs(dir, [fn] { fn(); }, console);
}

// Values of a line after its first 26 columns (3I5, F11.5), 11 columns each
// after the one blank that the series layout puts first.
std::vector<float> values(const std::string& line, int skip) {
  std::vector<float> v;
  for (std::size_t at = 26 + skip; at + 11 <= line.size(); at += 11) v.push_back(std::stof(line.substr(at, 11)));
  return v;
}

TEST(WaterQualityOutput, OxygenSaturationMatchesPublishedValues) {
  struct Case {
    float t, s, expected;
  };
  for (const Case& c : {Case{0, 0, 14.62f}, Case{10, 0, 11.29f}, Case{20, 0, 9.09f}, Case{30, 0, 7.56f},
                        Case{20, 35, 7.40f}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(dosat(c.t, c.s), c.expected, 0.01f);
  }
}

TEST_F(WriterState, SeriesLineHoldsTheActiveVariablesAndTheSixTrailingValues) {
  IWQTS = 1;
  LWQTS(1) = 2;
  WINDSPD(2) = 5.0f;
  TEM(2, 1) = 20.0f;
  for (int nw = 1; nw <= 22; ++nw) WQWCO(2, 1, nw) = 2.0f * nw;
  IWQKA(1) = 2;
  WQKRO(1) = 3.933f;
  // Cell-centre current of layer 1: east 0.4 m/s, north 0.3 m/s.
  U(2, 1) = 0.3f, U(3, 1) = 0.5f, V(2, 1) = 0.0f, V(LC, 1) = 0.6f;
  const float reaeration = 3.933f * std::sqrt(0.5f) / std::sqrt(2.0f);
  const float wind = 0.728f * std::sqrt(5.0f) - 0.317f * 5.0f + 0.0372f * 25.0f;
  struct Case {
    const char* name;
    int active;  // 0 none, 1 all, 2 the bacteria only
    int option;
    float depth;
    std::size_t count;
    float reaeration;
  };
  for (const Case& c : {Case{"all active", 1, 2, 2.0f, 27, reaeration}, Case{"none active", 0, 2, 2.0f, 6, reaeration},
                        Case{"option 1", 2, 1, 2.0f, 7, 0.0f}, Case{"dry cell", 2, 2, 0.0f, 7, 0.0f}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("wqts");
    for (int nw = 1; nw <= 22; ++nw) IWQACT(nw) = c.active == 1 || (c.active == 2 && nw == 21) ? 1 : 0;
    IWQKA(1) = c.option;
    HP(2) = c.depth;
    ASSERT_EQ(run(dir, WWQWCTS), 0);
    const auto lines = dir.lines("WQWCTS.OUT");
    ASSERT_EQ(lines.size(), 2u);  // one per layer
    EXPECT_EQ(lines[0].substr(0, 26), "    2    2    1    1.50000");
    const std::vector<float> v = values(lines[0], 1);
    ASSERT_EQ(v.size(), c.count);
    if (c.active == 1) {
      EXPECT_FLOAT_EQ(v[0], 0.1f);   // chlorophyll of cyanobacteria: 1 x 0.1
      EXPECT_FLOAT_EQ(v[2], 0.3f);   // greens: 3 x 0.1
      EXPECT_FLOAT_EQ(v[3], 4.0f);   // refractory carbon, half the sum
      EXPECT_FLOAT_EQ(v[20], 21.0f);
    }
    EXPECT_FLOAT_EQ(v[c.count - 6], 22.0f);  // macroalgae
    EXPECT_FLOAT_EQ(v[c.count - 5], 20.0f);  // temperature
    EXPECT_FLOAT_EQ(v[c.count - 3], 9.09f);
    EXPECT_NEAR(v[c.count - 2], c.reaeration, 5e-3f);  // three digits
    EXPECT_NEAR(v[c.count - 1], wind, 5e-4f);
  }
  // The writer reads the averages and leaves the sums as they were.
  for (int nw = 1; nw <= 22; ++nw) EXPECT_FLOAT_EQ(WQWCO(2, 1, nw), 2.0f * nw);
}

TEST_F(WriterState, SeriesLineHasTheFixedLayout) {
  IWQTS = 1;
  LWQTS(1) = 3;
  for (int nw = 1; nw <= 22; ++nw) IWQACT(nw) = nw == 1 || nw == 19 ? 1 : 0;
  WQWCO(3, 2, 1) = 2.0f;
  WQWCO(3, 2, 19) = 16.5f;
  TEM(3, 2) = 20.0f;
  WINDSPD(3) = 5.0f;
  ScratchDir dir("wqtsline");
  ASSERT_EQ(run(dir, WWQWCTS), 0);
  EXPECT_EQ(dir.lines("WQWCTS.OUT")[1],
            "    3    2    2    1.50000   0.100E+00  0.825E+01  0.000E+00  0.200E+02  0.000E+00  0.909E+01"
            "  0.000E+00  0.973E+00");
}

TEST_F(WriterState, OlderSeriesLayoutHoldsTheDerivedTotals) {
  IWQTS = 1;
  LWQTS(1) = 2;
  for (int nw = 1; nw <= 22; ++nw) WQWCO(2, 1, nw) = 2.0f * nw;  // averages 1..22
  KDC(1) = 0.1f;
  ScratchDir dir("wqts2");
  ASSERT_EQ(run(dir, WWQWCTS2), 0);
  const std::vector<float> v = values(dir.lines("WQWCTS.OUT")[0], 0);
  ASSERT_EQ(v.size(), 21u);
  struct Case {
    int at;
    float expected;
  };
  for (const Case& c : {Case{0, 0.6f},     // chlorophyll of the three groups
                        Case{1, 21.0f},    // organic carbon with the algae
                        Case{3, 34.15f},   // phosphorus with the algal 6 / 40
                        Case{6, 10.0f},    // no sorption: all phosphate dissolved
                        Case{8, 65.0f},    // nitrogen
                        Case{12, 0.0f},    // no silica model
                        Case{16, 2.67f * (1.0f - std::exp(-0.5f)) * 6.0f},  // five-day demand of DOC
                        Case{20, 21.0f}}) {
    SCOPED_TRACE(c.at);
    EXPECT_NEAR(v[static_cast<std::size_t>(c.at)], c.expected, 5e-3f * std::max(1.0f, c.expected));
  }
}

TEST_F(WriterState, NegativeConcentrationsAreLoggedInCellLayerVariableOrder) {
  WQWC(3, 1, 1) = -1.25e-3f;
  WQWC(2, 2, 6) = -0.5f;
  WQWC(2, 1, 19) = 3.0f;
  ITNWQ = 40;
  NCOFN = "NEGCONC.LOG";
  ScratchDir dir("wqneg");
  ASSERT_EQ(run(dir, WWQNEG), 0);
  EXPECT_FALSE(dir.exists("NEGCONC.LOG"));  // IWQNC = 0: nothing is opened
  IWQNC = 1;
  dir.write("NEGCONC.LOG", "* NEGATIVE CONCENTRATION OCCURS:\n");
  ASSERT_EQ(run(dir, WWQNEG), 0);
  EXPECT_EQ(dir.read("NEGCONC.LOG"),
            "* NEGATIVE CONCENTRATION OCCURS:\n"
            "DOC        40    2    2    2    2 -0.500E+00\n"
            "BC         40    3    3    2    1 -0.125E-02\n");
  EXPECT_FLOAT_EQ(WQWC(2, 2, 6), -0.5f);  // reported, not changed
}

// Direct-access bytes of a result file.
struct Bin {
  std::string bytes;
  int recl;
  template <class T>
  T at(long rec, int item) const {
    T v;
    std::memcpy(&v, bytes.data() + (rec - 1) * recl + 4 * item, 4);
    return v;
  }
  std::size_t records() const { return bytes.size() / static_cast<std::size_t>(recl); }
};

Bin load(const ScratchDir& dir, const std::string& name, int recl) {
  std::ifstream in(dir.file(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return Bin{ss.str(), recl};
}

// Three kinetics calls on the two cells: the algal groups take 1, 2 and 3
// in turns (each averages 2 with minimum 1 and maximum 3, while the total
// chlorophyll is 0.6 on every call), phosphate 0.1, 0.3, 0.2, oxygen and
// temperature constant. The diurnal and water-column intervals are the
// third call.
void three_calls() {
  const float algae[3][3] = {{1, 3, 2}, {3, 2, 1}, {2, 1, 3}};
  const float po4[3] = {0.1f, 0.3f, 0.2f};
  for (int call = 0; call < 3; ++call) {
    for (int L = 2; L <= 3; ++L)
      for (int K = 1; K <= 2; ++K) {
        for (int g = 0; g < 3; ++g) WQWCO(L, K, g + 1) = 2.0f * algae[g][call];
        WQWCO(L, K, 10) = 2.0f * po4[call];
        WQWCO(L, K, 19) = 16.0f;
        TEM(L, K) = 20.0f;
        SAL(L, K) = 5.0f;
      }
    N = 1440 * (call + 1);
    ITNWQ = 2 * (call + 1);
    WWQWCBIN();
  }
}

void write_lxly(const ScratchDir& dir) {
  dir.write("LXLY.INP", "h\nh\nh\nh\n2 2 100.0 50.0\n3 2 200.0 50.0\n");
  LVC = 2;
}

TEST_F(WriterState, IntervalStatisticsAndTheirSnapshots) {
  ScratchDir dir("wqwcbin");
  write_lxly(dir);
  ISWQAVG = ISWQMIN = ISWQMAX = ISDIURDO = 1;
  ISCOMP = 1;
  IWQTSDT = IWQDIUDT = 6;
  IWQTS = 1;
  LWQTS(1) = 3;
  ASSERT_EQ(run(dir, INITBIN3), 0);
  // Two kinetics calls of oxygen components: component q averages q.
  DOCOMPSUM.allocate(LC, KC, 33);
  for (int q = 1; q <= 33; ++q)
    for (int L = 2; L <= 3; ++L) DOCOMPSUM(L, 1, q) = DOCOMPSUM(L, 2, q) = 2.0f * q;
  TSUMCOMP = 3.0;
  NSUMCOMP = 2;
  ASSERT_TRUE(wq_binary_output_on());
  ASSERT_EQ(run(dir, three_calls), 0);
  EXPECT_FLOAT_EQ(WQWCO(2, 1, 1), 4.0f);  // the sums of the last call are kept

  const long header = 2 + 3 * 23 + 4 * 2;  // the first snapshot record
  const Bin avg = load(dir, "WQWCAVG.BIN", 368), lo = load(dir, "WQWCMIN.BIN", 368),
            hi = load(dir, "WQWCMAX.BIN", 368);
  for (const Bin* b : {&avg, &lo, &hi}) {
    EXPECT_EQ(b->at<std::int32_t>(1, 0), 1);
    EXPECT_FLOAT_EQ(b->at<float>(1, 1), 0.0f);  // TSTART
    EXPECT_FLOAT_EQ(b->at<float>(1, 2), 2.0f);  // mean of 1, 2 and 3 days
    EXPECT_EQ(b->at<std::int32_t>(1, 4), 6);
    EXPECT_FLOAT_EQ(b->at<float>(header, 0), 2.0f);
    EXPECT_EQ(b->records(), static_cast<std::size_t>(header + 4));
    EXPECT_EQ(b->at<std::int32_t>(header + 1, 23), 0);  // the record tail is zero
  }
  EXPECT_EQ(IRECAVG, header + 5);
  EXPECT_EQ(IRECMIN, header + 5);
  EXPECT_EQ(IRECMAX, header + 5);
  // Entries (0-based): 1 chlorophyll, 2 oxygen, 14 dissolved phosphate,
  // 18 diatoms, 22 temperature, 0 salinity.
  for (long r = header + 1; r <= header + 4; ++r) {
    EXPECT_FLOAT_EQ(avg.at<float>(r, 1), 0.6f);
    EXPECT_FLOAT_EQ(lo.at<float>(r, 1), 0.3f);  // below every chlorophyll that occurred
    EXPECT_FLOAT_EQ(hi.at<float>(r, 1), 0.9f);
    EXPECT_FLOAT_EQ(lo.at<float>(r, 18), 0.1f);
    for (const Bin* b : {&avg, &lo, &hi}) {
      EXPECT_FLOAT_EQ(b->at<float>(r, 2), 8.0f);
      EXPECT_FLOAT_EQ(b->at<float>(r, 14), 0.2f);  // the interval average
      EXPECT_FLOAT_EQ(b->at<float>(r, 22), 20.0f);
      EXPECT_FLOAT_EQ(b->at<float>(r, 0), 5.0f);
    }
    EXPECT_NEAR(lo.at<float>(r, 11), 0.1f + 6.0f / 40.0f, 1e-6f);  // total P: phosphate and algal P
  }

  // The time-series cell gets one averaged line per layer.
  const auto lines = dir.lines("WQWCTS.OUT");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 26), "    3    2    1    2.00000");
  const std::vector<float> v = values(lines[0], 0);
  ASSERT_EQ(v.size(), 21u);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[5], 0.2f);
  EXPECT_FLOAT_EQ(v[17], 8.0f);

  // Oxygen components: 33 means per cell and layer.
  const long chead = 2 + 3 * 33 + 4 * 2;
  const Bin comp = load(dir, "WQDOCOMP.BIN", 528);
  EXPECT_EQ(comp.at<std::int32_t>(1, 0), 1);
  EXPECT_FLOAT_EQ(comp.at<float>(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(comp.at<float>(chead, 0), 1.5f);
  EXPECT_FLOAT_EQ(comp.at<float>(chead + 4, 32), 33.0f);
  EXPECT_EQ(IRECCOMP, chead + 5);

  // Diurnal terms: 19 values without macroalgae, the 20th place zero.
  const long dhead = 2 + 3 * 20 + 4 * 2;
  const Bin diu = load(dir, "WQDIURDO.BIN", 320);
  EXPECT_EQ(diu.at<std::int32_t>(1, 0), 1);
  EXPECT_FLOAT_EQ(diu.at<float>(dhead, 0), 2.0f);
  EXPECT_NEAR(diu.at<float>(dhead + 1, 2), dosat(20.0f, 5.0f), 1e-5f);
  EXPECT_FLOAT_EQ(diu.at<float>(dhead + 1, 6), 1.0f);   // layer thickness
  EXPECT_FLOAT_EQ(diu.at<float>(dhead + 1, 18), 0.6f);  // total chlorophyll
  EXPECT_EQ(diu.at<std::int32_t>(dhead + 1, 19), 0);
  EXPECT_EQ(IRECDIU, dhead + 5);

  // Everything starts again after the output.
  EXPECT_EQ(NSUMWC, 0);
  EXPECT_EQ(NSUMDIU, 0);
  EXPECT_EQ(NSUMCOMP, 0);
  EXPECT_FLOAT_EQ(WCSUM(2, 1, 19), 0.0f);
  EXPECT_FLOAT_EQ(WCMIN(2, 1, 1), 9.99E21f);
  EXPECT_FLOAT_EQ(WCMAX(2, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(DOCOMPSUM(2, 1, 5), 0.0f);

  // The next snapshot follows the first.
  ASSERT_EQ(run(dir, three_calls), 0);
  const Bin again = load(dir, "WQWCAVG.BIN", 368);
  EXPECT_EQ(again.at<std::int32_t>(1, 0), 2);
  EXPECT_EQ(again.records(), static_cast<std::size_t>(header + 9));
  EXPECT_FLOAT_EQ(again.at<float>(header + 5, 0), 2.0f);
  EXPECT_EQ(NRECCOMP, 1);  // no kinetics call added components since
}

// A variable the kinetics held averages to its value, in the binary
// averages and in the series alike (its WQWCO is not read).
TEST_F(WriterState, HeldVariableAveragesToItsValue) {
  ScratchDir dir("wqwcheld");
  write_lxly(dir);
  ISWQAVG = 1;
  IWQTSDT = IWQDIUDT = 6;
  IWQTS = 1;
  LWQTS(1) = 3;
  ASSERT_EQ(run(dir, INITBIN3), 0);
  WQADVANCED[19] = false;
  for (int L = 2; L <= 3; ++L)
    for (int K = 1; K <= 2; ++K) WQWC(L, K, 19) = 7.0f;
  ASSERT_EQ(run(dir, three_calls), 0);
  const long header = 2 + 3 * 23 + 4 * 2;
  const Bin avg = load(dir, "WQWCAVG.BIN", 368);
  for (long r = header + 1; r <= header + 4; ++r) {
    EXPECT_FLOAT_EQ(avg.at<float>(r, 2), 7.0f);   // oxygen, held
    EXPECT_FLOAT_EQ(avg.at<float>(r, 14), 0.2f);  // phosphate, advanced: half its sums
  }
  const auto lines = dir.lines("WQWCTS.OUT");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(values(lines[0], 0)[17], 7.0f);
}

TEST_F(WriterState, OutputStepWithoutBinaryFilesStillWritesTheSeriesAndResets) {
  ScratchDir dir("wqwcnobin");
  IWQTSDT = 6;
  IWQTS = 1;
  LWQTS(1) = 2;
  ASSERT_FALSE(wq_binary_output_on());
  ASSERT_EQ(run(dir, three_calls), 0);
  EXPECT_EQ(dir.lines("WQWCTS.OUT").size(), 2u);
  EXPECT_FALSE(dir.exists("WQWCAVG.BIN"));
  EXPECT_EQ(NSUMWC, 0);
  EXPECT_FLOAT_EQ(WCSUM(2, 1, 1), 0.0f);
}

TEST_F(WriterState, AveragesStopWhenTheirUnitIsTaken) {
  ScratchDir dir("wqwcunit");
  write_lxly(dir);
  ISWQAVG = 1;
  IWQTSDT = 6;
  std::string console;
  ASSERT_EQ(run(
                dir,
                [] {
                  ITNWQ = 2;
                  WWQWCBIN();  // sets up the files on unit 2, no output yet
                  io::open(2, "OTHER.DAT");
                  ITNWQ = 6;
                  WWQWCBIN();
                },
                &console),
            1);
  EXPECT_NE(console.find("ERROR:  UNIT=2 ALREADY OPENED.\nTAMO HALTED\n"), std::string::npos);
}

TEST_F(WriterState, LostSnapshotWriteStopsNamingTheFile) {
  ScratchDir dir("wqdiufull");
  write_lxly(dir);
  ISDIURDO = 1;
  IWQDIUDT = 6;
  ITNWQ = 2;
  ASSERT_EQ(run(dir, WWQWCBIN), 0);  // the header, no snapshot yet
  std::filesystem::remove(dir.file("WQDIURDO.BIN"));
  std::filesystem::create_symlink("/dev/full", dir.file("WQDIURDO.BIN"));
  ITNWQ = 6;
  std::string console;
  EXPECT_EQ(run_with_logs(dir, [] { WWQWCBIN(); }, &console), 1);
  EXPECT_NE(console.find("  WRITE ERROR ON FILE WQDIURDO.BIN"), std::string::npos) << console;
}

TEST(WaterQualityOutput, ComponentFileIsSetUpWithTheControlFile) {
  ScratchDir dir("wqcomp");
  testing::WqDeck deck;
  deck.data["C6"] = "2 0.0 10.0 1.0 0 0 0 1";
  deck.write(dir, true);
  std::string lxly = "h\nh\nh\nh\n";
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 4; ++i) lxly += std::to_string(i) + " " + std::to_string(j) + " 10.0 20.0\n";
  dir.write("LXLY.INP", lxly);
  ASSERT_EQ(testing::read_wq_control(dir, nullptr, [] { LVC = 9; }), 0);
  const Bin b = load(dir, "WQDOCOMP.BIN", 528);
  EXPECT_EQ(b.at<std::int32_t>(1, 4), 60);  // one hour of 60 s steps
  EXPECT_EQ(IRECCOMP, 101 + 4 * 9);
  EXPECT_EQ(NSUMCOMP, 0);
  ISCOMP = 0;
}

}  // namespace
}  // namespace tamo
