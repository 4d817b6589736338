// Field dumps on the 3 x 3 basin: the names of each form and the clean
// start of the first event, the scaled whole numbers and their rounding,
// the text and record-file layouts, the float members' records, the bed,
// toxic and water-quality members on prepared fields, and a whole run that
// dumps on its period inside the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "output/output.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/wqoutput.hpp"
#include "state/waterquality.hpp"
#include "support/basin_deck.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/wqout.hpp"

namespace tamo {
namespace {

using testing::numbers;
using testing::ScratchDir;

// The 3 x 3 basin (9 cells, L = 2..10) in kc layers with only the
// salinity active and every dump switch off; form `option`, fresh files.
void set_up(int option, int kc = 2, int nsed = 0, int ntox = 0, int kb = 0) {
  testing::basin_3x3(kc, nsed, 0, ntox, kb);
  GI = 1.0f / G;
  IDUMP = option, IDUMPAPP = 0, IDUMP1ST = 1;
  IDUMPSEL = IDUMPVEL = IDUMPW = IDUMPWQ = IDUMPOFF = 0;
  IDUMPCON = 1;
  HBEDT.allocate(LC);
  KBT.allocate(LC);
  for (int L = 2; L <= LA; ++L) KBT(L) = std::max(kb, 1);
}

int run(const ScratchDir& dir) { return testing::run_with_logs(dir, [] { FLDDUMP(); }); }

// The records of a record file: each framed by its length before and after.
std::vector<std::string> records(const ScratchDir& dir, const std::string& name) {
  const std::string b = dir.read(name);
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 4 <= b.size()) {
    std::uint32_t n;
    std::memcpy(&n, b.data() + at, 4);
    EXPECT_LE(at + 8 + n, b.size());
    out.push_back(b.substr(at + 4, n));
    std::uint32_t tail;
    std::memcpy(&tail, b.data() + at + 4 + n, 4);
    EXPECT_EQ(tail, n);
    at += 8 + n;
  }
  return out;
}
template <class T>
T word(const std::string& rec, std::size_t i) {
  T v;
  std::memcpy(&v, rec.data() + 4 * i, 4);
  return v;
}

// Salinity with the extremes 0 and 65535 (so the scale is 1) and a
// half-way value in cell 3, layer 1.
void salinity_of_unit_scale(float half) {
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) SAL(L, K) = 1000.0f;
  SAL(2, 1) = 0.0f;
  SAL(10, 2) = 65535.0f;
  SAL(3, 1) = half;
}

TEST(FieldDumpFiles, EachFormNamesItsFilesAndTheFirstEventClearsEveryNameOnly) {
  const struct {
    int option;
    const char* sal;
    const char* tox;
    const char* qal;  // nullptr: the form has no such name
  } forms[] = {{1, "SALDMPI.ASC", "TBP01DPI.ASC", nullptr},
               {2, "SALDMPI.BIN", "TBP01DPI.BIN", nullptr},
               {3, "SALDMPF.ASC", "TBP01DPF.ASC", "QALDMPF.ASC"},
               {4, "SALDMPF.BIN", "TBP01DPF.BIN", nullptr}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.option);
    for (int app : {0, 1}) {
      ScratchDir dir("flddump_names");
      set_up(f.option, 2, 0, 1, 1);
      IDUMPAPP = app;
      // Files of an earlier run: the salinity, a switched-off toxic member,
      // a water-quality name and a file that is no dump.
      dir.write(f.sal, "OLD\n");
      dir.write(f.tox, "OLD\n");
      dir.write("QALDMPF.ASC", "OLD\n");
      dir.write("SALDMPI.TXT", "OLD\n");
      ASSERT_EQ(run(dir), 0);
      EXPECT_EQ(IDUMP1ST, 0);
      const bool has_tox = std::filesystem::exists(dir.path() / f.tox);
      EXPECT_EQ(has_tox, app != 0);
      const bool has_qal = std::filesystem::exists(dir.path() / "QALDMPF.ASC");
      EXPECT_EQ(has_qal, app != 0 || f.qal == nullptr);
      EXPECT_TRUE(std::filesystem::exists(dir.path() / "SALDMPI.TXT"));
      const std::string sal = dir.read(f.sal);
      EXPECT_EQ(sal.rfind("OLD\n", 0) == 0, app != 0);
      EXPECT_GT(sal.size(), 4u);
      // A second event appends to the files without clearing them.
      const std::size_t once = sal.size() - (app != 0 ? 4 : 0);
      ASSERT_EQ(run(dir), 0);
      EXPECT_EQ(dir.read(f.sal).size(), 2 * once + (app != 0 ? 4 : 0));
    }
  }
}

TEST(FieldDumpFiles, FormsPastFourRunTheEventButTouchNoFile) {
  ScratchDir dir("flddump_none");
  set_up(5);
  IDUMPSEL = IDUMPVEL = IDUMPW = 1;
  dir.write("SALDMPI.ASC", "OLD\n");
  ASSERT_EQ(run(dir), 0);
  EXPECT_EQ(IDUMP1ST, 0);
  EXPECT_EQ(dir.read("SALDMPI.ASC"), "OLD\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3u);  // the old file and the two logs
}

TEST(FieldDumpFiles, MoreThanNinetyNineClassesStopTheFirstEventNamingCard70) {
  ScratchDir dir("flddump_classes");
  set_up(1, 1, 0, 0);
  NTOX = 100;
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { FLDDUMP(); }, &console), 1);
  EXPECT_NE(console.find("CARD 70"), std::string::npos) << console;
}

TEST(ScaledFieldDump, TextHeaderEightWholeNumbersALineRoundedHalvesAway) {
  ScratchDir dir("flddump_text");
  set_up(1);
  IDUMPSEL = 1;
  salinity_of_unit_scale(2.5f);
  for (int L = 2; L <= LA; ++L) P(L) = G * 0.1f * static_cast<float>(L);
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> sal = dir.lines("SALDMPI.ASC");
  // 18 positions (9 cells, 2 layers): the header and three lines.
  ASSERT_EQ(sal.size(), 4u);
  const std::vector<double> head = numbers(sal[0]);
  ASSERT_EQ(head.size(), 3u);
  EXPECT_FLOAT_EQ(head[0], (86400.0f + 600.0f) / 86400.0f);  // step 10 of 60 s after day 1
  EXPECT_EQ(head[1], 65535.0);
  EXPECT_EQ(head[2], 0.0);
  EXPECT_EQ(sal[1], "     0     3  1000  1000  1000  1000  1000  1000");
  EXPECT_EQ(sal[2], "  1000  1000  1000  1000  1000  1000  1000  1000");
  EXPECT_EQ(sal[3], "  1000 65535");
  // The surface: 9 positions over the elevations 0.2 .. 1.0 m.
  const std::vector<std::string> sel = dir.lines("SELDMPI.ASC");
  ASSERT_EQ(sel.size(), 3u);
  EXPECT_NEAR(numbers(sel[0])[1], 1.0, 1e-6);
  EXPECT_NEAR(numbers(sel[0])[2], 0.2, 1e-6);
  EXPECT_EQ(sel[1].substr(0, 12), "     0  8192");
  EXPECT_EQ(sel[2], " 65535");
}

TEST(ScaledFieldDump, AUniformFieldWritesZerosUnderItsRangeAndAnOutlierAsterisks) {
  ScratchDir dir("flddump_flat");
  set_up(1, 1, 1);
  TRANSW(6) = 1;
  for (int L = 2; L <= LA; ++L) SAL(L, 1) = 30.0f, SEDT(L, 1) = 0.1f * L, SED(L, 1, 1) = 0.1f * L;
  SED(4, 1, 1) = 1000.0f;                         // far above the total's range
  SED(5, 1, 1) = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> sal = dir.lines("SALDMPI.ASC");
  ASSERT_EQ(sal.size(), 3u);
  EXPECT_EQ(numbers(sal[0])[1], 30.0);
  EXPECT_EQ(numbers(sal[0])[2], 30.0);
  EXPECT_EQ(sal[1], "     0     0     0     0     0     0     0     0");
  EXPECT_EQ(sal[2], "     0");
  const std::vector<std::string> sdw = dir.lines("SDW01DPI.ASC");
  ASSERT_EQ(sdw.size(), 3u);
  EXPECT_EQ(sdw[1].substr(0, 24), "     0  8192******     0");
  EXPECT_EQ(sdw[2], " 65535");
}

TEST(ScaledFieldDump, BinaryRecordsCarryTheOffsetAndFractionsTheirFixedRange) {
  ScratchDir dir("flddump_bin");
  set_up(2, 2, 0, 1, 1);
  IDUMPOFF = -32768;
  IDUMPCON = 2;
  TRANSW(5) = 1;
  salinity_of_unit_scale(0.5f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) TOXFDW(L, K, 1) = 0.5f, TOXPFTB(L, 1, 1) = 1.0f;
  TOXFDW(2, 1, 1) = 1.0f;
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> sal = records(dir, "SALDMPI.BIN");
  ASSERT_EQ(sal.size(), 2u);
  ASSERT_EQ(sal[0].size(), 12u);
  ASSERT_EQ(sal[1].size(), 4u * 18);
  EXPECT_EQ(word<float>(sal[0], 1), 65535.0f);
  EXPECT_EQ(word<float>(sal[0], 2), 0.0f);
  EXPECT_EQ(word<std::int32_t>(sal[1], 0), -32768);
  EXPECT_EQ(word<std::int32_t>(sal[1], 1), 1 - 32768);  // 0.5 rounds away from zero
  EXPECT_EQ(word<std::int32_t>(sal[1], 17), 32767);
  const std::vector<std::string> twf = records(dir, "TWF01DPI.BIN");
  ASSERT_EQ(twf.size(), 2u);
  EXPECT_EQ(word<float>(twf[0], 1), 1.0f);
  EXPECT_EQ(word<float>(twf[0], 2), 0.0f);
  EXPECT_EQ(word<std::int32_t>(twf[1], 0), 65535 - 32768);
  EXPECT_EQ(word<std::int32_t>(twf[1], 1), 32768 - 32768);  // 0.5 of 65535 gives 32768
  // A bed fraction is a plane field of the top bed layer.
  const std::vector<std::string> tbp = records(dir, "TBP01DPI.BIN");
  ASSERT_EQ(tbp.size(), 2u);
  ASSERT_EQ(tbp[1].size(), 4u * 9);
  EXPECT_EQ(word<std::int32_t>(tbp[1], 8), 65535 - 32768);
  // The unselected partition of the particulate fraction in water is zero.
  EXPECT_EQ(word<std::int32_t>(records(dir, "TWP01DPI.BIN")[1], 3), -32768);
}

TEST(ScaledFieldDump, BedClassesShareTheTopBedTotalRangeAndTakeTheTopLayer) {
  ScratchDir dir("flddump_bed");
  set_up(1, 1, 2, 1, 2);
  TRANSW(6) = TRANSW(5) = 1;
  IDUMPCON = 2;
  for (int L = 2; L <= LA; ++L) {
    KBT(L) = L % 2 + 1;  // top layer 1 or 2
    for (int K = 1; K <= 2; ++K) {
      SEDB(L, K, 1) = K == KBT(L) ? 10.0f : 99.0f;
      SEDB(L, K, 2) = K == KBT(L) ? 30.0f : 99.0f;
      SEDBT(L, K) = K == KBT(L) ? 40.0f + L : 0.0f;
      HBED(L, K) = 0.5f;
    }
  }
  ASSERT_EQ(run(dir), 0);
  for (const char* name : {"SDB01DPI.ASC", "SDB02DPI.ASC"}) {
    const std::vector<std::string> l = dir.lines(name);
    ASSERT_EQ(l.size(), 3u) << name;
    EXPECT_EQ(numbers(l[0])[1], 50.0);
    EXPECT_EQ(numbers(l[0])[2], 42.0);
  }
  // (10 - 42) 65535 / 8 and (30 - 42) 65535 / 8.
  EXPECT_EQ(dir.lines("SDB01DPI.ASC")[1].substr(0, 6), "******");
  EXPECT_EQ(numbers(dir.lines("SDB02DPI.ASC")[1])[0], -98303.0);  // -98302.5 rounded away from zero
  // A uniform bed thickness: the added 1.0E-10 is lost in single
  // precision, so the range is zero and the whole numbers are zeros.
  EXPECT_EQ(dir.lines("BDHDMPI.ASC")[1], "     0     0     0     0     0     0     0     0");
}

TEST(FloatFieldDump, TextRecordsOfSurfaceVelocityAndVerticalVelocity) {
  ScratchDir dir("flddump_float");
  set_up(3, 2);
  IDUMPSEL = IDUMPW = 1;
  for (int L = 2; L <= LA; ++L) {
    P(L) = G * 0.25f;
    BELV(L) = -2.0f;
    HBEDT(L) = 0.125f;
    for (int K = 0; K <= KC; ++K) W(L, K) = 0.001f * K;
  }
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> sel = dir.lines("SELDMPF.ASC");
  ASSERT_EQ(sel.size(), 10u);
  EXPECT_FLOAT_EQ(static_cast<float>(numbers(sel[0])[0]), (86400.0f + 600.0f) / 86400.0f);
  EXPECT_EQ(sel[1], "  0.250000E+00 -0.200000E+01  0.125000E+00");
  const std::vector<std::string> www = dir.lines("WWWDMPF.ASC");
  ASSERT_EQ(www.size(), 10u);
  EXPECT_EQ(www[5], "  0.500000E-03  0.150000E-02");
  // IDUMPW = 2 writes the inner interfaces; with one layer the surface one.
  for (int kc : {2, 1}) {
    ScratchDir d2("flddump_w2");
    set_up(3, kc);
    IDUMPW = 2;
    for (int L = 2; L <= LA; ++L)
      for (int K = 0; K <= KC; ++K) W(L, K) = 0.001f * K;
    ASSERT_EQ(run(d2), 0);
    EXPECT_EQ(d2.lines("WWWDMPF.ASC")[1], "  0.100000E-02");
  }
}

TEST(FloatFieldDump, EastNorthVelocityOfAnUnrotatedGridEqualsTheGridVelocity) {
  std::vector<std::string> files[2];
  for (int form : {1, 2}) {
    for (int option : {3, 4}) {
      ScratchDir dir("flddump_vel");
      set_up(option, 2);
      IDUMPVEL = form;
      for (int L = 1; L <= LC; ++L) {
        ROTEU(L) = ROTNV(L) = 1.0f;
        ROTEV(L) = ROTNU(L) = 0.0f;
        for (int K = 1; K <= KC; ++K) U(L, K) = 0.01f * L + 0.1f * K, V(L, K) = -0.02f * L + 0.3f * K;
      }
      ASSERT_EQ(run(dir), 0);
      const char* uname = option == 3 ? "UUUDMPF.ASC" : "UUUDMPF.BIN";
      const char* vname = option == 3 ? "VVVDMPF.ASC" : "VVVDMPF.BIN";
      files[form - 1].push_back(dir.read(uname) + dir.read(vname));
      if (option == 4) {
        const std::vector<std::string> u = records(dir, uname);
        ASSERT_EQ(u.size(), 2u);
        ASSERT_EQ(u[1].size(), 4u * 18);
        // Cell 6 in layer 2, at position 9 + 4: the mean of faces 6 and 7.
        EXPECT_FLOAT_EQ(word<float>(u[1], 13), 0.5f * (U(6, 2) + U(7, 2)));
      }
    }
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST(FloatFieldDump, BedMembersWriteEveryBedLayerAndTheBinaryArrayIsCellsTimesLayers) {
  ScratchDir dir("flddump_fbed");
  set_up(4, 2, 1, 0, 3);
  TRANSW(6) = 1;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= 3; ++K) HBED(L, K) = 0.1f * K + 0.01f * L;
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> bdh = records(dir, "BDHDMPF.BIN");
  ASSERT_EQ(bdh.size(), 2u);
  ASSERT_EQ(bdh[0].size(), 4u);
  ASSERT_EQ(bdh[1].size(), 4u * 27);
  EXPECT_FLOAT_EQ(word<float>(bdh[1], 18 + 4), HBED(6, 3));
  EXPECT_EQ(records(dir, "SDW01DPF.BIN")[1].size(), 4u * 18);
}

// The dumps take the step average: half the start-plus-end sum of a
// variable the kinetics advanced, the value of one they held.
TEST(FloatFieldDump, WaterQualityDumpsTakeTheStepAverageAndAddTheSaturation) {
  ScratchDir dir("flddump_wq");
  set_up(3, 2);
  TRANSW(8) = 1;
  IDUMPWQ = 1;
  WQADVANCED.fill(true);
  WQWCO.allocate(LC, KC, 22);
  WQWC.allocate(LC, KC, 22);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      TEM(L, K) = 10.0f + 5.0f * K;
      for (int nw = 1; nw <= 22; ++nw) WQWCO(L, K, nw) = 2.0f * nw, WQWC(L, K, nw) = 100.0f + nw;
    }
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> qdo = dir.lines("QDODMPF.ASC");
  ASSERT_EQ(qdo.size(), 10u);
  const std::vector<double> c = numbers(qdo[1]);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], 19.0);
  EXPECT_EQ(c[1], 19.0);
  EXPECT_NEAR(c[2], dosat(15.0f, 0.0f), 1e-4);  // six digits written
  EXPECT_NEAR(c[3], 9.09, 0.05);  // fresh water at 20 degC
  WQADVANCED[19] = false;  // oxygen held: its value
  ScratchDir held("flddump_wq_held");
  ASSERT_EQ(run(held), 0);
  EXPECT_EQ(numbers(held.lines("QDODMPF.ASC")[1])[0], 119.0);
  WQADVANCED[19] = true;
  // The bottom-layer record, and no file of the binary form.
  IDUMPWQ = 2;
  ASSERT_EQ(run(dir), 0);
  const std::vector<std::string> qal = dir.lines("QALDMPF.ASC");
  ASSERT_EQ(qal.size(), 10u);  // the time line and one line of 21 values per cell
  const std::vector<double> q = numbers(qal[1]);
  ASSERT_EQ(q.size(), 21u);
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(q[18], 19.0);
  EXPECT_NEAR(q[19], dosat(15.0f, 0.0f), 1e-4);  // six digits written
  EXPECT_EQ(q[20], 122.0);
  ScratchDir d4("flddump_wq4");
  IDUMP = 4, IDUMP1ST = 1;
  ASSERT_EQ(run(d4), 0);
  EXPECT_FALSE(std::filesystem::exists(d4.path() / "QALDMPF.BIN"));
  EXPECT_FALSE(std::filesystem::exists(d4.path() / "QDODMPF.BIN"));
}

// A closed 3 x 3 basin at rest in two layers, stably stratified (31 PSU
// under 30): 25 steps of 10 s from time 0, dumping every 10 steps in a
// window from 45 s (5.2083333E-4 days) on, which step 5 enters first.
void dump_run(const ScratchDir& dir, int option) {
  const int nx = 3, ny = 3, kc = 2, steps = 25;
  testing::Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(70, std::to_string(option) + " 0 10 5.2083333E-4 1.0E6 1 2 1 1 0 0");
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double z) { return z < 0.5 ? 31.0 : 30.0; });
}

TEST(FieldDumpRun, EachFormDumpsFirstOnTheTenthStepInsideTheWindow) {
  // Lines or records of one salinity event per form: the header and three
  // lines of 8 whole numbers, two records, the time line and 9 cell
  // records, two records.
  const struct {
    int option;
    const char* name;
    std::size_t per_event;
  } forms[] = {{1, "SALDMPI.ASC", 4}, {2, "SALDMPI.BIN", 2}, {3, "SALDMPF.ASC", 10}, {4, "SALDMPF.BIN", 2}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.option);
    ScratchDir dir("flddump_run");
    dump_run(dir, f.option);
    const testing::RunResult r = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const bool text = f.option == 1 || f.option == 3;
    for (const char* code : {"SAL", "SEL", "UUU", "VVV", "WWW"}) {
      const std::string name = std::string(code) + (f.name + 3);
      EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    }
    const std::size_t n = text ? dir.lines(f.name).size() : records(dir, f.name).size();
    ASSERT_EQ(n, 2 * f.per_event);
    if (f.option != 3) continue;
    // Steps 14 and 24 (days); the basin at rest keeps its salinity.
    const std::vector<std::string> sal = dir.lines(f.name);
    EXPECT_NEAR(numbers(sal[0])[0], 140.0 / 86400.0, 1e-8);
    EXPECT_NEAR(numbers(sal[10])[0], 240.0 / 86400.0, 1e-8);
    for (int c = 1; c <= 9; ++c) {
      const std::vector<double> a = numbers(sal[c]), b = numbers(sal[10 + c]);
      ASSERT_EQ(a.size(), 2u);
      EXPECT_NEAR(a[0], 31.0, 0.01);  // slow vertical mixing
      EXPECT_NEAR(a[1], 30.0, 0.01);
      EXPECT_NEAR(b[0] + b[1], a[0] + a[1], 1e-4);
    }
  }
}

}  // namespace
}  // namespace tamo
