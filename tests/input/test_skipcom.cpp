// The comment-line skipper: where the caller's next read starts.
#include <gtest/gtest.h>

#include <string>

#include "input/skipcom.hpp"
#include "platform/units.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

struct SkipCase {
  const char* name;
  const char* file;
  const char* next_line;  // the line the caller reads next; nullptr: end of file
};

TEST(SkipCom, LeavesTheUnitAtTheNextDataLine) {
  // In the quoted row the marker counts although an apostrophe stands before it, yet the data line
  // 'X' must come back with its quotes.
  const SkipCase cases[] = {
      {"hash in column 1", "# one\n1 2 3\n", "1 2 3"},
      {"hash after blanks", "   # indented\n4.5\n", "4.5"},
      {"upper-case C marks a comment", "C comment\nC another\n7\n", "7"},
      {"a word beginning with C is taken for a comment", "CELLS 12\n8\n", "8"},
      {"lower-case c is data", "c data\n9\n", "c data"},
      {"blank lines are consumed", "# x\n\n   \n10 11\n", "10 11"},
      {"a data line is returned to whole", "  12 13 # remark\n", "  12 13 # remark"},
      {"quoted item without its quotes", "'# quoted'\n'X'\n", "'X'"},
      {"leading comma is data", ",5\n", ",5"},
      {"only comments left", "# a\nC b\n", nullptr},
      {"empty file", "", nullptr},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir("skipcom");
    dir.write("WQ.INP", c.file);
    ASSERT_EQ(io::open(3, (dir.path() / "WQ.INP").string()), io::IoStatus::Ok);
    SKIPCOM(3, '#');
    std::string line;
    // Reading through the same unit shows where SKIPCOM left it. The whole line is compared, so a
    // skipper that used up the leading blanks of "  12 13 # remark" would fail.
    const io::IoStatus st = io::get(3).read_line(line);
    if (c.next_line) {
      ASSERT_EQ(st, io::IoStatus::Ok);
      EXPECT_EQ(line, c.next_line);
    } else {
      // With no data line left, as in "# a\nC b\n" or an empty file, the caller's own read must
      // report the end.
      EXPECT_EQ(st, io::IoStatus::End);
    }
    // The next row opens unit 3 again on its own file.
    io::close(3);
  }
}

TEST(SkipCom, ConsecutiveCallsSkipEachCommentBlock) {
  testing::ScratchDir dir("skipcom2");
  dir.write("WQ.INP", "# head\n1\n# second block\n# more\n2\n");
  ASSERT_EQ(io::open(3, (dir.path() / "WQ.INP").string()), io::IoStatus::Ok);
  std::string line;
  SKIPCOM(3, '#');
  io::get(3).read_line(line);
  EXPECT_EQ(line, "1");
  // The unit now stands at "# second block", so this call has two comment lines to pass before
  // "2".
  SKIPCOM(3, '#');
  io::get(3).read_line(line);
  EXPECT_EQ(line, "2");
  io::close(3);
}

}  // namespace
}  // namespace tamo
