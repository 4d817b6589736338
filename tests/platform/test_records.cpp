// Unformatted files: length-framed sequential records (the layout other
// programs read), raw streams and fixed-length direct-access records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "support/scratch.hpp"

namespace tamo::io {
namespace {

using tamo::testing::ScratchDir;
using Bytes = std::vector<unsigned char>;

// The units live in a table outside the fixture, so TearDown closes them all: a unit left open by
// one test would still be open in the next. It runs before dir is destroyed, so the files are
// closed while their directory still exists.
class Records : public ::testing::Test {
 protected:
  void TearDown() override { close_all(); }
  std::string path(const char* name) const { return dir.file(name).string(); }
  // The open is checked with EXPECT because ASSERT needs a function returning void. After a failed
  // open the code therefore goes on to get(u), which stops the run for a unit that is not open.
  Unit& open_bin(int u, const char* name, FileAccess access = FileAccess::Sequential,
                 int recl = 0, FilePosition pos = FilePosition::AsIs) {
    OpenOptions o;
    o.form = FileForm::Unformatted;
    o.access = access;
    o.recl = recl;
    o.position = pos;
    EXPECT_EQ(open(u, path(name), o), IoStatus::Ok);
    return get(u);
  }
  ScratchDir dir{"records"};
};

// The values keep the host's float layout. An initializer_list is backed by a contiguous array,
// which is what lets one memcpy take them all.
Bytes bytes_of(std::initializer_list<float> v) {
  Bytes b(v.size() * sizeof(float));
  std::memcpy(b.data(), v.begin(), b.size());
  return b;
}

// Shifting puts the low byte first whatever the host's byte order: 300000 is 0x000493E0 and gives
// E0 93 04 00.
Bytes le32(std::uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

TEST_F(Records, SequentialRecordsAreFramedByLittleEndianLengths) {
  Unit& u = open_bin(2, "EE_VEL.OUT");
  const Bytes r1 = bytes_of({1.5f, -2.0f, 3.25f});
  const Bytes big(300000, 0xAB);
  u.write_record(r1.data(), r1.size());
  // A record without data still takes its two length words, 8 zero bytes in the file.
  u.write_record(nullptr, 0);
  u.write_record(big.data(), big.size());
  close(2);

  const std::string f = dir.read("EE_VEL.OUT");
  ASSERT_EQ(f.size(), (4 + 12 + 4) + (4 + 0 + 4) + (4 + 300000 + 4));
  Bytes expect = le32(12);
  expect.insert(expect.end(), r1.begin(), r1.end());
  const Bytes tail12 = le32(12), zero = le32(0);
  expect.insert(expect.end(), tail12.begin(), tail12.end());
  expect.insert(expect.end(), zero.begin(), zero.end());
  expect.insert(expect.end(), zero.begin(), zero.end());
  const Bytes head_big = le32(300000);
  expect.insert(expect.end(), head_big.begin(), head_big.end());
  // Compares the first 32 bytes: 20 for r1, 8 for the empty record and the 4 of the big record's
  // leading length. The big body is checked by the total size above and by reading it back below.
  EXPECT_EQ(Bytes(f.begin(), f.begin() + static_cast<long>(expect.size())), expect);

  Unit& r = open_bin(2, "EE_VEL.OUT");
  Bytes got;
  ASSERT_EQ(r.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, r1);
  ASSERT_EQ(r.read_record(got), IoStatus::Ok);
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(r.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, big);
  EXPECT_EQ(r.read_record(got), IoStatus::End);
}

TEST_F(Records, BackspaceRereadsAndAWriteEndsTheFile) {
  Unit& u = open_bin(3, "rst.bin");
  for (int k = 1; k <= 3; ++k) u.write_record(&k, sizeof k);
  // Three writes leave the unit after record 3, so one step back makes record 3 the next one read.
  u.backspace();
  Bytes got;
  ASSERT_EQ(u.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, le32(3));
  // Reading record 3 moved the unit past it again, so two steps are needed to stand in front of
  // record 2.
  u.backspace();
  u.backspace();
  const int nine = 9;
  u.write_record(&nine, sizeof nine);  // replaces records 2 and 3
  u.rewind();
  ASSERT_EQ(u.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, le32(1));
  ASSERT_EQ(u.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, le32(9));
  // Reaching the end here shows that the old record 3 was cut off, not left behind the new record
  // 2.
  EXPECT_EQ(u.read_record(got), IoStatus::End);
  u.rewind();
  u.backspace();  // at the start: no effect
  ASSERT_EQ(u.read_record(got), IoStatus::Ok);
  EXPECT_EQ(got, le32(1));

  // Reopening without Append and writing starts the file afresh; Append adds.
  close(3);
  const int seven = 7;
  open_bin(3, "rst.bin", FileAccess::Sequential, 0, FilePosition::Append).write_record(&seven, 4);
  close(3);
  // Each record is 4 + 4 + 4 = 12 bytes. The two left from above and the appended one make 36.
  EXPECT_EQ(dir.read("rst.bin").size(), 3u * 12u);
  open_bin(3, "rst.bin").write_record(&seven, 4);
  close(3);
  EXPECT_EQ(dir.read("rst.bin").size(), 12u);
}

TEST_F(Records, DamagedFilesGiveFaultNotGarbage) {
  const Bytes head = le32(8), body(8, 1), tail = le32(8);
  auto file = [](std::initializer_list<Bytes> parts) {
    std::string s;
    for (const Bytes& p : parts) s.append(p.begin(), p.end());
    return s;
  };
  struct Case {
    const char* what;
    std::string content;
  };
  // Mind the brackets: Bytes{8, 0} is the two bytes 8 and 0, half a length word, while Bytes(5, 1)
  // is five bytes of value 1 where the head promises 8. 0xFFFFFFF0 is -16 as a signed length;
  // 0x7FFFFFF0 is positive but far exceeds the 12 bytes that follow it.
  const Case cases[] = {
      {"cut_in_length_word", file({head, body, tail, Bytes{8, 0}})},
      {"cut_in_data", file({head, Bytes(5, 1)})},
      {"missing_trailer", file({head, body})},
      {"lengths_disagree", file({head, body, le32(9)})},
      {"negative_length", file({le32(0xFFFFFFF0u), body, tail})},
      {"length_beyond_file", file({le32(0x7FFFFFF0u), body, tail})},
  };
  for (const Case& c : cases) {
    dir.write(c.what, c.content);
    Unit& u = open_bin(4, c.what);
    Bytes got;
    IoStatus st = u.read_record(got);
    if (std::string(c.what) == "cut_in_length_word") {
      ASSERT_EQ(st, IoStatus::Ok);  // the first record is whole
      st = u.read_record(got);
    }
    EXPECT_EQ(st, IoStatus::Fault) << c.what;
    close(4);
  }
}

TEST_F(Records, StreamBytesRoundTrip) {
  Unit& u = open_bin(5, "s.bin", FileAccess::Stream);
  const double d[3] = {1.0, 2.5, -4.0};
  u.write_bytes(d, sizeof d);
  u.rewind();
  double back[3] = {};
  ASSERT_EQ(u.read_bytes(back, sizeof back), IoStatus::Ok);
  EXPECT_EQ(back[1], 2.5);
  // The three doubles have been used up, so even one more byte is past the end.
  EXPECT_EQ(u.read_bytes(back, 1), IoStatus::End);
  close(5);
  // A stream adds no length words: the file is exactly the 24 bytes of d.
  EXPECT_EQ(dir.read("s.bin").size(), sizeof d);
}

TEST_F(Records, DirectAccessRecordsByNumber) {
  constexpr int kRecl = 16;
  Unit& u = open_bin(99, "WQ.BIN", FileAccess::Direct, kRecl);
  const float a[4] = {1, 2, 3, 4};
  const float b[2] = {5, 6};
  // Writing record 3 first stretches the file to 48 bytes and leaves record 2 as a gap, which must
  // read as zeros.
  u.write_direct(3, a, sizeof a);
  u.write_direct(1, b, sizeof b);  // padded with zero bytes
  // Starting from -1 shows that the zeros found below came from the file.
  float got[4] = {-1, -1, -1, -1};
  ASSERT_EQ(u.read_direct(3, got, sizeof got), IoStatus::Ok);
  EXPECT_EQ(got[3], 4.0f);
  ASSERT_EQ(u.read_direct(1, got, sizeof got), IoStatus::Ok);
  EXPECT_EQ(got[1], 6.0f);
  EXPECT_EQ(got[2], 0.0f);
  ASSERT_EQ(u.read_direct(2, got, sizeof got), IoStatus::Ok);  // never written
  EXPECT_EQ(got[0], 0.0f);
  // A record past the end gives End, whereas number 0 is Fault because records count from 1.
  EXPECT_EQ(u.read_direct(4, got, sizeof got), IoStatus::End);
  EXPECT_EQ(u.read_direct(0, got, sizeof got), IoStatus::Fault);
  char wide[kRecl + 1];
  // 17 bytes are asked of a 16-byte record.
  EXPECT_EQ(u.read_direct(1, wide, sizeof wide), IoStatus::Fault);
  u.write_direct(2, b, sizeof b);  // overwrites in place
  close(99);
  EXPECT_EQ(dir.read("WQ.BIN").size(), 3u * kRecl);

  // A file cut inside its last record.
  std::string cut = dir.read("WQ.BIN");
  // 48 - 3 = 45 bytes: records 1 and 2 stay whole and record 3 keeps 13 of its 16.
  cut.resize(cut.size() - 3);
  dir.write("cut.bin", cut);
  Unit& c = open_bin(99, "cut.bin", FileAccess::Direct, kRecl);
  EXPECT_EQ(c.read_direct(2, got, sizeof got), IoStatus::Ok);
  EXPECT_EQ(got[0], 5.0f);
  // A record that is partly there is damage, so it gives Fault and not the End of a missing
  // record.
  EXPECT_EQ(c.read_direct(3, got, sizeof got), IoStatus::Fault);
}

}  // namespace
}  // namespace tamo::io
