// The water-quality restart files on the 3 x 3, two-layer test basin with
// macroalgae: "WQWCRST.OUT" written at a restart point and read back as
// "WQWCRST.INP" or as "WQWCRST.BIN", and the stops on a bad file.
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
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wq_run.hpp"

namespace tamo {
namespace {

using testing::read_basin;
using testing::run_with_logs;
using testing::ScratchDir;

// A state with a distinct value in every cell, layer and variable, over
// several decades.
float state_value(int L, int K, int nw, float scale) {
  // The power of ten runs from -3 to 3 and repeats every seven variables. For cell 2, layer 1,
  // variable 1 at scale 1 this gives 2.1 x 0.01 x 1.2345678 = 0.025926, the 2.5926E-02 expected in
  // the first data line of the written file.
  return scale * (static_cast<float>(L) + 0.1f * static_cast<float>(K)) * std::pow(10.0f, static_cast<float>(nw % 7 - 3)) *
         1.2345678f;
}

void set_state(float scale) {
  for (int nw = 1; nw <= NWQVM(); ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = state_value(L, K, nw, scale);
}

TEST(WqRestart, WrittenStateReadBackToFiveDigitsWithMacroalgaeOnTheBedOnly) {
  ScratchDir dir("wqrst");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  // The line length and the loops to 22 below count on the macroalgae being variable 22.
  ASSERT_EQ(NWQVM(), 22);
  EXPECT_FALSE(is_not_built("WWQWCRST"));
  ASSERT_EQ(run_with_logs(dir,
                          [] {
                            // The first state is twice the second, so values left over from the
                            // first restart point would fail the comparison after the read.
                            set_state(2.0f);
                            N = 3;
                            WWQWCRST();  // a first restart point
                            set_state(1.0f);
                            N = 7;
                            WWQWCRST();
                          }),
            0);
  const std::vector<std::string> lines = dir.lines("WQWCRST.OUT");
  // Two heading lines and one line for each of 9 cells x 2 layers: the second restart point
  // replaces the first and is not appended to it.
  ASSERT_EQ(lines.size(), 2u + 9u * 2u);
  EXPECT_EQ(lines[0], "CC  WQ RESTART FILE TIME STEP, TIME =          7   420.00000");
  EXPECT_EQ(lines[1],
            "C   L    K  BC          BD          BG          RPOC        LPOC        DOC         RPOP        LPOP    "
            "    DOP         PTO4        RPON        LPON        DON         AMN         NIT         SU          SA  "
            "        COD         DO          TAM         FCB        MALG");
  // Ten columns for L and K, then 12 for each of the 22 values.
  EXPECT_EQ(lines[2].size(), 10u + 22u * 12u);
  EXPECT_EQ(lines[2].substr(0, 22), "    2    1  2.5926E-02");
  EXPECT_EQ(lines[3].substr(0, 10), "    2    2");
  // The layer runs fastest, so the last line is the top layer of cell 10.
  EXPECT_EQ(lines[19].substr(0, 10), "   10    2");

  std::filesystem::rename(dir.file("WQWCRST.OUT"), dir.file("WQWCRST.INP"));
  // No expected value is negative, so a value the reader leaves out shows up as -9.
  WQWC.fill(-9.0f);
  ASSERT_EQ(run_with_logs(dir, [] { RWQWCRST(); }), 0);
  for (int nw = 1; nw <= 22; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        // set_state gives variable 22 a nonzero value in layer 2 as well; after the read it must
        // be zero there.
        const float want = nw == 22 && K == 2 ? 0.0f : state_value(L, K, nw, 1.0f);
        // Five digits round by at most half a unit in the fifth, which is 5e-5 of the value when
        // the mantissa is near 1. Where zero is wanted the tolerance is zero too.
        ASSERT_NEAR(WQWC(L, K, nw), want, 5e-5f * std::fabs(want)) << "L " << L << " K " << K << " NW " << nw;
      }
}

// An unformatted sequential record: its length before and after it.
void record(std::ofstream& out, const void* data, std::uint32_t bytes) {
  out.write(reinterpret_cast<const char*>(&bytes), 4);
  out.write(static_cast<const char*>(data), bytes);
  out.write(reinterpret_cast<const char*>(&bytes), 4);
}

// "WQWCRST.BIN" of every cell and layer, layers in reverse order, each value
// L + K / 10 + NW / 1000; with cut_after the file ends after the head and
// cut_after - 1 cell-and-layer records, before the values of the last.
void write_binary(const ScratchDir& dir, int cut_after = -1) {
  std::ofstream out(dir.file("WQWCRST.BIN"), std::ios::binary);
  const std::int32_t head[2] = {3, 0};
  float time = 1.5f;
  // The step and the time share one 8-byte record: the integer 3, then the float 1.5. The second
  // element of head is not written.
  char first[8];
  std::memcpy(first, head, 4);
  std::memcpy(first + 4, &time, 4);
  record(out, first, 8);
  int n = 1;
  for (int L = 2; L <= LA; ++L)
    for (int K = KC; K >= 1; --K) {
      const std::int32_t lk[2] = {L, K};
      record(out, lk, 8);
      // n counts the head and the L,K records but not the value records. With cut_after = 3 the
      // file ends after the head, one L,K record with its 22 values and a second L,K record, 25
      // records in all, so the read fails at record 26. The default of -1 is never reached.
      if (++n == cut_after) return;
      for (int nw = 1; nw <= 22; ++nw) {
        const float v = static_cast<float>(L) + 0.1f * static_cast<float>(K) + 0.001f * static_cast<float>(nw);
        record(out, &v, 4);
      }
    }
}

TEST(WqRestart, BinaryFileWinsOverTheTextFile) {
  ScratchDir dir("wqrstbin");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  write_binary(dir);
  dir.write("WQWCRST.INP", "not a restart file\n");
  ASSERT_EQ(run_with_logs(dir, [] { RWQWCRST(); }, &console), 0) << console;
  EXPECT_NE(console.find(" READING BINARY WQWCRST.BIN FILE ...    NN, TIME =       3    1.50000"), std::string::npos)
      << console;
  // Layer 2 comes first in the file for each cell, so 5 + 0.1 + 0.003 in layer 1 shows that values
  // are placed by the L,K record and not by their position.
  EXPECT_NEAR(WQWC(5, 1, 3), 5.103f, 1e-5f);
  EXPECT_NEAR(WQWC(10, 1, 22), 10.122f, 1e-5f);
  // The file holds 10.222 here; the reader sets macroalgae above the bed layer to zero.
  EXPECT_EQ(WQWC(10, 2, 22), 0.0f);
}

TEST(WqRestart, FailedWriteKeepsThePreviousFile) {
  ScratchDir dir("wqrstfull");
  std::string console;
  ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
  dir.write("WQWCRST.OUT", "PREVIOUS\n");
  // Writes to /dev/full fail for lack of space. The link stands at the temporary name, so the
  // failure comes before the finished file would be replaced, yet the message names the final
  // file.
  std::filesystem::create_symlink("/dev/full", dir.file("WQWCRST.OUT.TMP"));
  EXPECT_EQ(run_with_logs(dir, [] { WWQWCRST(); }, &console), 1);
  EXPECT_NE(console.find("  WRITE ERROR ON FILE WQWCRST.OUT"), std::string::npos) << console;
  EXPECT_EQ(dir.read("WQWCRST.OUT"), "PREVIOUS\n");
}

// A text restart file of the basin with record n's L and K replaced.
std::string text_file(int n, const std::string& lk) {
  std::string s = "CC  WQ RESTART FILE\nC   L    K\n";
  int r = 0;
  for (int L = 2; L <= 10; ++L)
    for (int K = 1; K <= 2; ++K) {
      // Records count from 1, so n = 0 replaces none. Record r stands on line r + 2, after the two
      // heading lines.
      ++r;
      s += r == n ? lk : std::to_string(L) + " " + std::to_string(K);
      for (int nw = 1; nw <= 22; ++nw) s += " 1.0";
      s += "\n";
    }
  return s;
}

TEST(WqRestart, BadFilesStopNamingTheFile) {
  struct Case {
    const char* what;
    std::string inp;  // text file (empty: none)
    int bin_cut;      // binary file cut after this record (0: none)
    std::string message;
  };
  std::string truncated = text_file(0, "");
  truncated.resize(truncated.size() - 30);
  // Unaltered, record 1 is cell 2 layer 1, record 3 is cell 3 layer 1 and record 5 is cell 4 layer
  // 1. Thus "2 1" at record 2 repeats record 1, while 11 and 3 lie just past the last cell, 10,
  // and the top layer, 2.
  const Case cases[] = {
      {"no restart file", "", 0, " THE INPUT FILE WQWCRST.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"repeated cell and layer", text_file(2, "2 1"), 0,
       "ERROR!! BAD OR REPEATED L,K IN FILE WQWCRST.INP (OR .BIN) AT RECORD 2"},
      {"cell beyond the water cells", text_file(5, "11 1"), 0,
       "ERROR!! BAD OR REPEATED L,K IN FILE WQWCRST.INP (OR .BIN) AT RECORD 5"},
      {"layer beyond the top", text_file(6, "4 3"), 0,
       "ERROR!! BAD OR REPEATED L,K IN FILE WQWCRST.INP (OR .BIN) AT RECORD 6"},
      {"a bad value", text_file(3, "3 x"), 0, "  READ ERROR FOR FILE WQWCRST.INP AT LINE 5"},
      {"text file cut short", truncated, 0, "  READ ERROR FOR FILE WQWCRST.INP AT LINE 20"},
      {"binary file cut short", "", 3, "  READ ERROR FOR FILE WQWCRST.BIN AT RECORD 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case keeps a file of one case from being read in the next, above
    // all a binary file, which would win over the text file.
    ScratchDir dir("wqrstbad");
    std::string console;
    ASSERT_TRUE(read_basin(dir, {}, &console)) << console;
    if (!c.inp.empty()) dir.write("WQWCRST.INP", c.inp);
    if (c.bin_cut > 0) write_binary(dir, c.bin_cut);
    EXPECT_EQ(run_with_logs(dir, [] { RWQWCRST(); }, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
  }
}

}  // namespace
}  // namespace tamo
