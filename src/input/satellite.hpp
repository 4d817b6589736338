// The satellite input files: the frame every reader of the satellite stage
// of INREAD shares.
//
// A satellite file is a text file of the working directory with a fixed
// name. It begins with a fixed number of header lines, skipped whatever
// they hold; its data reads follow, each starting on a new line, in the
// free-format value syntax of the control file. A file the run reads must
// exist: a missing one stops the run with a message naming it (the reader
// never creates an input file). Reads come in two kinds:
//
// - tested reads: a value that does not fit its item, or the end of the
//   file before the read has all its values, stops the run with the file's
//   read-error message "  READ ERROR FOR FILE <name> " on the console and
//   in "TAMOLOG.OUT" (on the console only for a few files);
// - untested reads (the header lines and the reads the file's layout does
//   not test): a fault or an end of file stops the run with a report naming
//   the file and the line, as the file system would.
//
// Records placed by grid position name their cell by column and row: the
// cell must be a water cell of the cell map, else the run stops with a
// message naming the file and the record.
#pragma once

#include <string>
#include <string_view>

#include "platform/freeformat.hpp"
#include "platform/units.hpp"

namespace tamo {

// Where the read-error message of a tested read goes.
enum class ReadErrorTo { ConsoleAndLog, Console };

class SatelliteFile {
 public:
  // Opens the existing file on the unit (1 unless a reader keeps another
  // file open there) and skips its header lines.
  SatelliteFile(std::string name, int header_lines,
                ReadErrorTo channels = ReadErrorTo::ConsoleAndLog, int unit = 1);
  ~SatelliteFile();
  SatelliteFile(const SatelliteFile&) = delete;
  SatelliteFile& operator=(const SatelliteFile&) = delete;

  const std::string& name() const { return name_; }
  // Replaces the read-error message of the tested reads (a few files use
  // their own wording).
  void set_read_error_message(std::string text) { message_ = std::move(text); }
  io::TextBuffer& text() { return unit_->text(); }

  // A tested read of the given items.
  template <class... T>
  void read(T&... items) {
    io::ListReader r(text());
    (r >> ... >> items);
    check(r.finish());
  }
  // A tested read whose items a function lists: items(io::ListReader&).
  template <class F>
  void read_with(F&& items) {
    io::ListReader r(text());
    items(r);
    check(r.finish());
  }
  // A tested read of a record in cell order that begins with `skip` values
  // which are passed over (the three integers of some layouts).
  template <class... T>
  void read_skipping(int skip, T&... items) {
    io::ListReader r(text());
    for (int i = 0; i < skip; ++i) r.skip();
    (r >> ... >> items);
    check(r.finish());
  }
  // An untested read.
  template <class... T>
  void read_untested(T&... items) {
    io::ListReader r(text());
    (r >> ... >> items);
    const io::IoStatus st = r.finish();
    if (st != io::IoStatus::Ok) untested_fault(st, r.line_number());
  }
  template <class F>
  void read_untested_with(F&& items) {
    io::ListReader r(text());
    items(r);
    const io::IoStatus st = r.finish();
    if (st != io::IoStatus::Ok) untested_fault(st, r.line_number());
  }

  // The next whole line (fixed-column layouts). A missing line is an end of
  // file: tested, the read-error stop; untested, the file-system report.
  std::string_view line(bool tested = true);

  // Stops with the file's read-error message.
  [[noreturn]] void read_error() const;
  // Stops with the file-system report of an untested read.
  [[noreturn]] void untested_fault(io::IoStatus st, long line) const;

  // The cell of record `record` placed at column i, row j; stops unless it
  // is a water cell.
  int cell_at(int i, int j, long record) const;

  // Stops, before anything is sized by it, when a count of series read on
  // card `card` (item `position` of "TAMO.INP") asks for more series than
  // the rest of this file holds, each series taking one line at least.
  void check_series_count(std::string_view item, int card, int position, long long count);

  void close();

 private:
  void check(io::IoStatus st) const {
    if (st != io::IoStatus::Ok) read_error();
  }
  std::string name_;
  std::string message_;
  ReadErrorTo channels_;
  int number_ = 1;
  io::Unit* unit_ = nullptr;
};

// The water cell at column i, row j that record `record` of the grid-position
// file `file` names; any other position stops the run naming the record and
// the file.
int record_cell_at(std::string_view file, int i, int j, long record);

// Opens a file the run writes on unit 1, emptied (an older file is replaced).
io::Unit& open_output_file(std::string_view name);

}  // namespace tamo
