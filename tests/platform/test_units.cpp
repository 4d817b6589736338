// The unit table and formatted sequential files: open statuses, positions,
// rewind, backspace, deletion, and the console unit.
#include "platform/units.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "support/scratch.hpp"

namespace tamo::io {
namespace {

using tamo::testing::ScratchDir;

// Closing all units after each test keeps the shared unit table from carrying an open unit into
// the next one, and lets go of the files before the scratch directory is destroyed.
class Units : public ::testing::Test {
 protected:
  void TearDown() override { close_all(); }
  std::string path(const char* name) const { return dir.file(name).string(); }
  ScratchDir dir{"units"};
};

OpenOptions with_status(FileStatus s) {
  OpenOptions o;
  o.status = s;
  return o;
}

TEST_F(Units, OpenStatusDecidesWhetherTheFileMayOrMustExist) {
  struct Case {
    const char* what;
    FileStatus status;
    bool present;  // file there before the open, holding "old"
    IoStatus result;
    const char* after;  // contents after the open ("-" for no file)
  };
  // Old needs the file, New needs its absence, and Unknown takes either. Replace empties the file
  // at the open itself, while Unknown leaves "old" in place because nothing is written here. A
  // refused open must leave an existing file as it was.
  const Case cases[] = {
      {"old_missing", FileStatus::Old, false, IoStatus::Fault, "-"},
      {"old_present", FileStatus::Old, true, IoStatus::Ok, "old\n"},
      {"new_missing", FileStatus::New, false, IoStatus::Ok, ""},
      {"new_present", FileStatus::New, true, IoStatus::Fault, "old\n"},
      {"unknown_missing", FileStatus::Unknown, false, IoStatus::Ok, ""},
      {"unknown_present", FileStatus::Unknown, true, IoStatus::Ok, "old\n"},
      {"replace_present", FileStatus::Replace, true, IoStatus::Ok, ""},
      {"replace_missing", FileStatus::Replace, false, IoStatus::Ok, ""},
  };
  for (const Case& c : cases) {
    if (c.present) dir.write(c.what, "old\n");
    EXPECT_EQ(open(3, path(c.what), with_status(c.status)), c.result) << c.what;
    EXPECT_EQ(is_open(3), c.result == IoStatus::Ok) << c.what;
    // Runs after refused opens too, where it does nothing, so unit 3 can serve every case.
    close(3);
    EXPECT_EQ(dir.exists(c.what) ? dir.read(c.what) : "-", c.after) << c.what;
  }
}

TEST_F(Units, OpenRefusesDirectoriesUncreatableFilesAndDirectAccessWithoutLength) {
  EXPECT_EQ(open(3, dir.path().string()), IoStatus::Fault);
  EXPECT_EQ(open(3, path("no_such_dir/x.out")), IoStatus::Fault);
  // The record length keeps its default here, and direct access cannot be opened without one.
  OpenOptions o;
  o.form = FileForm::Unformatted;
  o.access = FileAccess::Direct;
  EXPECT_EQ(open(3, path("d.bin"), o), IoStatus::Fault);
  EXPECT_FALSE(is_open(3));
}

TEST_F(Units, WrittenLinesReadBackInOrder) {
  ASSERT_EQ(open(7, path("TAMO.OUT")), IoStatus::Ok);
  get(7).write_line(" INPUT ECHO NCARD =     1");
  get(7).write_line("");
  get(7).write_line("  3 4.5 T 'name'");
  close(7);
  EXPECT_EQ(dir.read("TAMO.OUT"), " INPUT ECHO NCARD =     1\n\n  3 4.5 T 'name'\n");

  ASSERT_EQ(open(1, path("TAMO.OUT"), with_status(FileStatus::Old)), IoStatus::Ok);
  std::string line;
  ASSERT_EQ(get(1).read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, " INPUT ECHO NCARD =     1");
  int n = 0;
  float x = 0;
  bool t = false;
  std::string name;
  // The list read starts at the next line and passes over the blank one.
  ASSERT_EQ(list_read(get(1), n, x, t, name), IoStatus::Ok);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 4.5f);
  EXPECT_TRUE(t);
  EXPECT_EQ(name, "name");
  // The list read took its whole line, so no rest of it is left to read.
  EXPECT_EQ(get(1).read_line(line), IoStatus::End);
}

TEST_F(Units, FirstWriteEmptiesAnExistingFileUnlessAppending) {
  dir.write("a.out", "old 1\nold 2\n");
  dir.write("b.out", "old 1\nno newline");
  // The open alone keeps the old lines; it is the first write that drops them.
  ASSERT_EQ(open(3, path("a.out")), IoStatus::Ok);
  get(3).write_line("new");
  OpenOptions app;
  app.position = FilePosition::Append;
  ASSERT_EQ(open(4, path("b.out"), app), IoStatus::Ok);
  get(4).write_line("added");
  close_all();
  EXPECT_EQ(dir.read("a.out"), "new\n");
  // The old text lacked a final newline. One is put in before the new line, as otherwise the file
  // would end in "no newlineadded".
  EXPECT_EQ(dir.read("b.out"), "old 1\nno newline\nadded\n");
}

TEST_F(Units, CheckedCloseReportsOutputThatNeverReachedTheFile) {
  // A device that refuses every write: the loss shows at the final flush.
  std::filesystem::create_symlink("/dev/full", dir.file("full.txt"));
  // The open has to succeed on this Linux device, so that the failure comes from the write and not
  // from the open.
  ASSERT_EQ(open(12, path("full.txt")), IoStatus::Ok);
  get(12).write_line("lost");
  EXPECT_FALSE(get(12).write_failed());  // still in the buffer
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(close_checked(12), IoStatus::Fault);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(" CANNOT WRITE UNIT 12"),
            std::string::npos);
  // A close that reports a fault still frees the unit, so the number can be opened again right
  // away.
  EXPECT_FALSE(is_open(12));

  ASSERT_EQ(open(12, path("kept.txt")), IoStatus::Ok);
  get(12).write_line("kept");
  EXPECT_EQ(close_checked(12), IoStatus::Ok);
  EXPECT_EQ(dir.read("kept.txt"), "kept\n");
  EXPECT_EQ(close_checked(12), IoStatus::Fault);  // no longer open
}

TEST_F(Units, OutputIsBufferedUntilFlushOrClose) {
  ASSERT_EQ(open(9, path("TIME.LOG")), IoStatus::Ok);
  get(9).write_line("line");
  // The file is read past the unit's buffer. It is empty because one short line does not fill that
  // buffer.
  EXPECT_EQ(dir.read("TIME.LOG"), "");
  flush_all();
  EXPECT_EQ(dir.read("TIME.LOG"), "line\n");
}

TEST_F(Units, RewindAfterWritingReadsFromTheStart) {
  ASSERT_EQ(open(2, path("s.out")), IoStatus::Ok);
  Unit& u = get(2);
  u.write_line("first");
  u.write_line("second");
  std::string line;
  // The End read leaves the unit usable: the rewind that follows makes both lines readable.
  EXPECT_EQ(u.read_line(line), IoStatus::End);  // positioned after the last record
  u.rewind();
  ASSERT_EQ(u.read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, "first");
  // A write after a read ends the file there.
  u.write_line("replaced");
  // Only "first" had been read when "replaced" was written, so "second" is gone and the file holds
  // two lines.
  u.rewind();
  ASSERT_EQ(u.read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, "first");
  ASSERT_EQ(u.read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, "replaced");
  EXPECT_EQ(u.read_line(line), IoStatus::End);
  // Rewind then write starts the file afresh.
  u.rewind();
  // At the start no record lies before the write, so nothing of the old contents is kept.
  u.write_line("only");
  close(2);
  EXPECT_EQ(dir.read("s.out"), "only\n");
}

TEST_F(Units, BackspaceStepsOverTheLastRecord) {
  dir.write("in.inp", "1 2\n3 4\n");
  ASSERT_EQ(open(1, path("in.inp")), IoStatus::Ok);
  Unit& u = get(1);
  u.backspace();  // at the start: nothing to step over
  int a = 0, b = 0;
  ASSERT_EQ(list_read(u, a), IoStatus::Ok);
  // Each list read uses up a whole record. The 2 left over on the first line is skipped, and a
  // becomes 3.
  ASSERT_EQ(list_read(u, a), IoStatus::Ok);
  EXPECT_EQ(a, 3);
  u.backspace();
  // Stepping back makes "3 4" the next record again, this time read for both of its values.
  ASSERT_EQ(list_read(u, a, b), IoStatus::Ok);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(list_read(u, a), IoStatus::End);

  // After output the last record written is re-read and then replaced.
  ASSERT_EQ(open(2, path("out.txt")), IoStatus::Ok);
  Unit& w = get(2);
  w.write_line("keep");
  w.write_line("draft");
  w.backspace();
  std::string line;
  ASSERT_EQ(w.read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, "draft");
  // Reading "draft" moved past it. Without this second step back "final" would be added after it
  // instead of taking its place.
  w.backspace();
  w.write_line("final");
  close(2);
  EXPECT_EQ(dir.read("out.txt"), "keep\nfinal\n");
}

TEST_F(Units, CloseWithDeleteRemovesTheFileAndReopenClosesFirst) {
  ASSERT_EQ(open(10, path("DRYWET.LOG")), IoStatus::Ok);
  get(10).write_line("gone");
  close(10, CloseMode::Delete);
  EXPECT_FALSE(dir.exists("DRYWET.LOG"));
  EXPECT_FALSE(is_open(10));
  close(10);  // closing a closed unit does nothing

  ASSERT_EQ(open(1, path("one.out")), IoStatus::Ok);
  get(1).write_line("kept");
  ASSERT_EQ(open(1, path("two.out")), IoStatus::Ok);  // flushes and closes one.out
  // Read while unit 1 is open on two.out, so the line can have reached one.out only through the
  // implied close.
  EXPECT_EQ(dir.read("one.out"), "kept\n");
  EXPECT_EQ(get(1).path(), path("two.out"));
}

TEST_F(Units, ScratchFilesVanishAtClose) {
  ASSERT_EQ(open(2, "", with_status(FileStatus::Scratch)), IoStatus::Ok);
  // The path is kept now because get(2) stops the run once the unit is closed.
  const std::string p = get(2).path();
  EXPECT_TRUE(exists(p));
  get(2).write_line("temporary");
  get(2).rewind();
  std::string line;
  ASSERT_EQ(get(2).read_line(line), IoStatus::Ok);
  EXPECT_EQ(line, "temporary");
  close(2);
  EXPECT_FALSE(exists(p));
}

TEST_F(Units, AnyUnitNumberAndFreeUnitSearch) {
  for (int u : {1, 99, 101, 1001}) {
    ASSERT_EQ(open(u, path(("u" + std::to_string(u)).c_str())), IoStatus::Ok);
    EXPECT_EQ(get(u).number(), u);
  }
  // Unit 1 is taken by the loop above, so the search moves on to 2.
  EXPECT_EQ(free_unit(), 2);
  ASSERT_EQ(open(2, path("u2")), IoStatus::Ok);
  // A range can be given, with both ends included: 2 was just opened, which leaves 3 as the lowest
  // free number.
  EXPECT_EQ(free_unit(2, 99), 3);
  EXPECT_EQ(free_unit(5, 7), 5);
  EXPECT_EQ(free_unit(6, 7), 7);   // the console is always in use
  // 0 stands for no free unit, so a caller must test for it before opening.
  EXPECT_EQ(free_unit(99, 99), 0);  // all in use
  close_all();
  EXPECT_FALSE(is_open(1001));
  // The same one-number range that gave 0 above now yields 99, since close_all released it.
  EXPECT_EQ(free_unit(99, 99), 99);
}

TEST_F(Units, ConsoleIsAlwaysOpen) {
  ASSERT_TRUE(is_open(6));
  EXPECT_TRUE(get(6).is_console());
  // The console cannot be moved to a file; the refused open must not create console.out either, as
  // checked below.
  EXPECT_EQ(open(6, path("console.out")), IoStatus::Fault);
  close(6);
  close_all();
  EXPECT_TRUE(is_open(6));
  EXPECT_FALSE(dir.exists("console.out"));
  std::string line;
  // Reading the console gives End at once and does not wait for input.
  EXPECT_EQ(get(6).read_line(line), IoStatus::End);
}

TEST_F(Units, FileHelpers) {
  dir.write("f.txt", "x");
  EXPECT_TRUE(exists(path("f.txt")));
  EXPECT_TRUE(remove_file(path("f.txt")));
  EXPECT_FALSE(exists(path("f.txt")));
  // Removing a file that is not there returns false and does not throw.
  EXPECT_FALSE(remove_file(path("f.txt")));
}

// Wrong use of a unit is thrown as RunStop, unlike a failed open, which comes back as an IoStatus.
// Covered are a unit that is not open, an unformatted record on a formatted unit, a text line on
// an unformatted one, and a direct write on a unit not opened for direct access.
TEST_F(Units, MisuseStopsTheRun) {
  EXPECT_THROW(get(42), RunStop);
  ASSERT_EQ(open(3, path("text.out")), IoStatus::Ok);
  const int v = 1;
  EXPECT_THROW(get(3).write_record(&v, sizeof v), RunStop);
  // The access keeps its default, which is not Direct: this open succeeds without a record length.
  OpenOptions bin;
  bin.form = FileForm::Unformatted;
  ASSERT_EQ(open(4, path("bin.out"), bin), IoStatus::Ok);
  EXPECT_THROW(get(4).write_line("text"), RunStop);
  EXPECT_THROW(get(4).write_direct(1, &v, sizeof v), RunStop);
}

}  // namespace
}  // namespace tamo::io
