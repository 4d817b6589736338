// The diagenesis state in files: the restart file written and read back,
// the binary restart input, the block-wise initial states of
// "WQSDICI.INP" and the series records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "support/scratch.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/sd_deck.hpp"

namespace tamo {
namespace {

using testing::read_sd_control;
using testing::run_sd;
using testing::ScratchDir;
using testing::SdDeck;

// The eighteen restart values of a cell in file order.
std::vector<float> restart_state(int L) {
  // Three classes of three particulates give values 1 to 9 and the single arrays 10 to 18, so
  // GPON1 comes first and SMT last. The order has to match the columns of the restart file.
  std::vector<float> v;
  for (RArr2* a : {&GPON, &GPOP, &GPOC})
    for (int g = 1; g <= 3; ++g) v.push_back((*a)(L, g));
  for (RArr1* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &SMT}) v.push_back((*a)(L));
  return v;
}

// Overwrites all the restart arrays, so that values found after a read can only have come from the
// file.
void scramble() {
  for (RArr2* a : {&GPON, &GPOP, &GPOC}) a->fill(-1.0f);
  for (RArr1* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &SMT}) a->fill(-1.0f);
}

// A cell of the prepared state, stepped once so every value differs.
void prepare(const ScratchDir& dir) {
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  // Set after read_sd_control, which zeroes the deposition arrays. The carbon rate depends on the
  // cell, 1.4 in cell 2 and 2.1 in cell 3, so the two cells receive different deposits and a
  // mix-up of rows would show.
  for (int L = 2; L <= LA; ++L) DEPLPC(L) = 0.7f * L, DEPLPN(L) = 0.1f, DEPLPP(L) = 0.01f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
}

TEST(DiagenesisRestart, WrittenFileReadsBackAsTheRestartInput) {
  ScratchDir dir("wqsdrst");
  prepare(dir);
  // 1440 steps of 60 s make 86400 s, the 1.00000 day expected in the title line.
  N = 1440;
  ASSERT_EQ(run_sd(dir, [] { WWQSDRST(); }), 0);
  ASSERT_EQ(run_sd(dir, [] { WWQSDRST(); }), 0);  // replaces the first
  N = 0;
  const std::vector<std::string> lines = dir.lines("WQSDRST.OUT");
  // Two heading lines, then one row for each water cell from 2 to LA.
  ASSERT_EQ(lines.size(), 2u + static_cast<std::size_t>(LA - 1));
  EXPECT_EQ(lines[0], "CC  SM RESTART FILE TIME STEP, TIME =       1440      1.00000");
  EXPECT_EQ(lines[1],
            "    L       GPON1       GPON2       GPON3       GPOP1       GPOP2       GPOP3       GPOC1       GPOC2"
            "       GPOC3       G1NH4       G2NH4       G2NO3       G2PO4       G2H2S        GPSI        G2SI"
            "        GBST          GT");
  // A cell number of 5 characters and 18 values of 12 make a row of 221.
  EXPECT_EQ(lines[2].size(), 5u + 18u * 12u);
  char first[32];
  std::snprintf(first, sizeof first, "%5d%12.4E", 2, GPON(2, 1));
  EXPECT_EQ(lines[2].substr(0, 17), first);
  EXPECT_FALSE(dir.exists("WQSDRST.OUT.TMP"));

  // Indexed by the cell number itself: the 2 x 1 basin uses slots 2 and 3, and 0 and 1 stay empty.
  std::vector<float> saved[4];
  for (int L = 2; L <= LA; ++L) saved[L] = restart_state(L);
  std::filesystem::rename(dir.file("WQSDRST.OUT"), dir.file("WQSDRST.INP"));
  scramble();
  ASSERT_EQ(run_sd(dir, [] { RWQSDRST(); }), 0);
  for (int L = 2; L <= LA; ++L) {
    const std::vector<float> back = restart_state(L);
    // Four decimals in the E format round a value by at most 5e-5 of its size, which is the
    // tolerance. A value saved as zero has to come back as exactly zero.
    for (std::size_t n = 0; n < back.size(); ++n)
      EXPECT_NEAR(back[n], saved[L][n], 5e-5f * std::fabs(saved[L][n])) << "cell " << L << " value " << n + 1;
  }
}

// A framed record of the binary restart file.
void record(std::ofstream& o, const std::vector<unsigned char>& body) {
  // The body length in bytes stands before and after the body, as in Fortran sequential
  // unformatted files. The framing adds 8 bytes to each record.
  const std::int32_t n = static_cast<std::int32_t>(body.size());
  o.write(reinterpret_cast<const char*>(&n), 4);
  o.write(reinterpret_cast<const char*>(body.data()), n);
  o.write(reinterpret_cast<const char*>(&n), 4);
}
// Appends the raw bytes of a value; T has to be exactly 4 bytes wide, since the copy size is
// fixed.
template <class T>
void put(std::vector<unsigned char>& b, T v) {
  unsigned char x[4];
  std::memcpy(x, &v, 4);
  b.insert(b.end(), x, x + 4);
}

// Writes a step and time record, then one record per cell. Value n of cell L is 100 L + n, so 201
// is the first value of cell 2 and 318 the last of cell 3. A first_cell other than 2 changes only
// the number on the first cell record, not its values.
void write_binary_restart(const ScratchDir& dir, int first_cell) {
  std::ofstream o(dir.file("WQSDRST.BIN"), std::ios::binary);
  std::vector<unsigned char> b;
  put<std::int32_t>(b, 2880);
  put<float>(b, 2.0f);
  record(o, b);
  for (int L = 2; L <= 3; ++L) {
    b.clear();
    put<std::int32_t>(b, L == 2 ? first_cell : L);
    for (int n = 1; n <= 18; ++n) put<float>(b, 100.0f * L + n);
    record(o, b);
  }
}

TEST(DiagenesisRestart, BinaryFileWinsOverTheTextFile) {
  ScratchDir dir("wqsdrst");
  prepare(dir);
  write_binary_restart(dir, 2);
  // This text could not be parsed as a restart, so a clean exit already shows that the binary file
  // was taken.
  dir.write("WQSDRST.INP", "not read\n");
  std::string console;
  ASSERT_EQ(run_sd(dir, [] { RWQSDRST(); }, &console), 0);
  EXPECT_EQ(console, " READING BINARY WQSDRST.BIN FILE ...    NN, TIME =    2880    2.00000\n");
  EXPECT_FLOAT_EQ(GPON(2, 1), 201.0f);
  EXPECT_FLOAT_EQ(SMT(3), 318.0f);
}

TEST(DiagenesisRestart, StopsOnAWrongCellAShortFileOrNoFile) {
  struct Case {
    const char* what;
    const char* stop;
  };
  const Case cases[] = {
      {"bin-swap", "ERROR!! CELL 3 IN FILE WQSDRST.INP (OR .BIN) WHERE CELL 2 EXPECTED"},
      {"inp-swap", "ERROR!! CELL 3 IN FILE WQSDRST.INP (OR .BIN) WHERE CELL 2 EXPECTED"},
      {"inp-short", "  READ ERROR FOR FILE WQSDRST.INP AT LINE 4"},
      {"bin-short", "  READ ERROR FOR FILE WQSDRST.BIN AT LINE 3"},
      {"none", " THE INPUT FILE WQSDRST.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("wqsdrst");
    prepare(dir);
    const std::string w = c.what;
    const std::string row = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n";
    if (w == "bin-swap") write_binary_restart(dir, 3);
    // The row begins with a blank, so the digit put before it becomes the cell number; here cell 3
    // comes ahead of cell 2.
    if (w == "inp-swap") dir.write("WQSDRST.INP", "h1\nh2\n3" + row + "2" + row);
    if (w == "inp-short") dir.write("WQSDRST.INP", "h1\nh2\n2" + row + "3 1 2 3\n");
    if (w == "bin-short") {
      write_binary_restart(dir, 2);
      std::filesystem::resize_file(dir.file("WQSDRST.BIN"), 16 + 2 * 84 - 10);
    }
    std::string console;
    EXPECT_EQ(run_sd(dir, [] { RWQSDRST(); }, &console), 1) << w;
    EXPECT_NE(console.find(c.stop), std::string::npos) << w << "\n" << console;
  }
}

TEST(DiagenesisRestart, FailedWriteKeepsThePreviousFile) {
  ScratchDir dir("wqsdrst");
  prepare(dir);
  dir.write("WQSDRST.OUT", "the previous restart\n");
  // A directory under the temporary name keeps the writer from opening its file there, which
  // forces the failure before the previous restart can be replaced.
  std::filesystem::create_directory(dir.file("WQSDRST.OUT.TMP"));
  std::string console;
  EXPECT_EQ(run_sd(dir, [] { WWQSDRST(); }, &console), 1);
  EXPECT_NE(console.find("  WRITE ERROR ON FILE WQSDRST.OUT; THE PREVIOUS FILE IS KEPT"), std::string::npos);
  EXPECT_EQ(dir.read("WQSDRST.OUT"), "the previous restart\n");
  // The driver calls the writer, which is no stub any more.
  EXPECT_FALSE(is_not_built("WWQSDRST"));
}

// One block of "WQSDICI.INP": its skipped and header lines, one record per
// cell (2I5, 22E16.4) and the next-block record (I7, 1X, A3).
std::string ici_block(float base, int next, const char* code) {
  // Value v of cell L is base + 10 L + v: with base 0, 21 is the first value of cell 2 and 48 the
  // last of cell 3. With base 500 the first becomes 521, which tells the blocks apart.
  std::string s = "skipped line\n    I    J  GPON1 ...\n";
  for (int L = 2; L <= 3; ++L) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%5d%5d", L, 2);
    // n is the length so far, so each value is appended behind the last. A full row takes 10 + 18
    // x 16 = 298 characters and fits the buffer.
    for (int v = 1; v <= 18; ++v) n += std::snprintf(buf + n, sizeof buf - n, "%16.4f", base + 10.0f * L + v);
    s += std::string(buf) + "\n";
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, "%7d %s\n", next, code);
  return s + tail;
}

TEST(DiagenesisInitialStates, BlocksAreReadUntilTheEndCode) {
  ScratchDir dir("wqsdici");
  SdDeck d;
  d.data["C1"] = "1 1 0 0 0";
  d.write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  dir.write("WQSDICI.INP", "TITLE 1\nTITLE 2\nTITLE 3\n" + ici_block(0.0f, 10, "NXT") + ici_block(500.0f, 0, "END"));
  int next = 0;
  // The file stays open between the blocks of one run, also through the
  // series writer that runs in between.
  ASSERT_EQ(run_sd(dir,
                   [&] {
                     RWQSDICI(next);
                     // After a block closed by NXT the caller gets the step of the next block and
                     // ISMICI stays 1; after END both are 0.
                     EXPECT_EQ(next, 10);
                     EXPECT_EQ(ISMICI, 1);
                     EXPECT_FLOAT_EQ(GPON(2, 1), 21.0f);
                     EXPECT_FLOAT_EQ(SMT(3), 48.0f);
                     ISMTS = 1;
                     WWQSDTS();
                     RWQSDICI(next);
                   }),
            0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(ISMICI, 0);
  EXPECT_FLOAT_EQ(GPON(2, 1), 521.0f);
  const std::string listing = dir.read("WQ3D.OUT");
  EXPECT_NE(listing.find("\n \nTITLE 1"), std::string::npos);
  // The two headings show the value next held on entry to each call, 0 and then 10, not the one it
  // returned with.
  EXPECT_NE(listing.find("\n* INITIAL CONDITIONS AT     0 TH DAY FROM MODEL START\n"), std::string::npos);
  EXPECT_NE(listing.find("\n* INITIAL CONDITIONS AT    10 TH DAY FROM MODEL START\n"), std::string::npos);
  EXPECT_NE(listing.find("\n      0 END\n"), std::string::npos);
  EXPECT_NE(listing.find("\n    2    2      0.2100E+02      0.2200E+02"), std::string::npos);
}

TEST(DiagenesisInitialStates, MissingFileStopsNamingIt) {
  ScratchDir dir("wqsdici");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  int next = 0;
  std::string console;
  EXPECT_EQ(run_sd(dir, [&] { RWQSDICI(next); }, &console), 1);
  EXPECT_NE(console.find(" THE INPUT FILE WQSDICI.INP WAS NOT FOUND IN THE WORKING DIRECTORY"), std::string::npos);
  SMSETUP();
}

TEST(DiagenesisInitialStates, WarnsOfANextBlockTheCounterNeverReaches) {
  struct Case {
    int is2tin, next;
    bool warns;
  };
  // Step 5 draws the warning with the switches at 0 but not at 1, while 6 passes at 0. A negative
  // step is warned of even at 1.
  const Case cases[] = {{0, 5, true}, {0, 6, false}, {1, 5, false}, {1, -4, true}};
  for (const Case& c : cases) {
    ScratchDir dir("wqsdici");
    SdDeck d;
    d.data["C1"] = "1 1 0 0 0";
    d.write(dir, true);
    ASSERT_EQ(read_sd_control(dir), 0);
    dir.write("WQSDICI.INP", "T1\nT2\nT3\n" + ici_block(0.0f, c.next, "NXT"));
    // Has to follow read_sd_control, which sets both switches to 1.
    IS2TIN = I2TLMODE = c.is2tin;
    int next = 0;
    std::string console;
    ASSERT_EQ(run_sd(
                  dir,
                  [&] {
                    RWQSDICI(next);
                    SMSETUP();  // closes the file left open for the next block
                  },
                  &console),
              0);
    IS2TIN = I2TLMODE = 1;
    const std::string warn =
        " WARNING: NEXT BLOCK STEP " + std::to_string(c.next) + " IN FILE WQSDICI.INP IS NEVER REACHED BY ITNWQ";
    // The warning must be in both the console and the listing, or in neither.
    EXPECT_EQ(console.find(warn) != std::string::npos, c.warns) << c.next << " " << console;
    EXPECT_EQ(dir.read("WQ3D.OUT").find(warn) != std::string::npos, c.warns);
  }
}

TEST(DiagenesisSeries, RecordsFollowTheHeaderInBothFiles) {
  ScratchDir dir("wqsdts");
  prepare(dir);
  // 720 steps of 60 s are half a day, printed as 0.50000 in the records.
  N = 720;
  ASSERT_EQ(run_sd(dir, [] { WWQSDTS(); }), 0);
  N = 0;
  for (const char* f : {"WQSDTS1.OUT", "WQSDTS2.OUT"}) {
    const std::vector<std::string> lines = dir.lines(f);
    // The heading and a single record, as the default deck names one series location.
    ASSERT_EQ(lines.size(), 2u) << f;
    // Two cell indices of 5 characters, the time in 11 and 21 values of 11 make 252.
    EXPECT_EQ(lines[1].size(), 10u + 11u + 21u * 11u);
    EXPECT_EQ(lines[1].substr(0, 21), "    2    2    0.50000");
  }
  char csod[16];
  std::snprintf(csod, sizeof csod, "%11.3E", CSOD(2));
  // The first value after the 21 characters of indices and time is CSOD.
  EXPECT_EQ(dir.lines("WQSDTS2.OUT")[1].substr(21, 11), csod);
  EXPECT_LT(CSOD(2), 0.0f);  // oxygen taken up by the bed
}

}  // namespace
}  // namespace tamo
