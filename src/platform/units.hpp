// File units: the table of unit numbers bound to files.
//
// Every file the model reads or writes is opened on a unit number, as the
// model's routines name them (6 the console, 7 "TAMO.OUT", 8 "TAMOLOG.OUT",
// 9 "TIME.LOG", 1 the short-lived reader and writer unit, 2..99 searched for a
// free one by the binary writers, and a few larger numbers used by some
// readers). A unit is formatted (text records, one line each) or unformatted
// (sequential records framed by 4-byte lengths, a raw byte stream, or
// direct-access records of fixed length).
//
// Formatted input is read from memory: the file is loaded once when the first
// read happens, so the free-format reader tokenizes a plain buffer and
// rewind/backspace are cursor moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamo::io {

enum class FileStatus { Unknown, Old, New, Replace, Scratch };
enum class FileForm { Formatted, Unformatted };
enum class FileAccess { Sequential, Direct, Stream };
enum class FilePosition { AsIs, Rewind, Append };
enum class CloseMode { Keep, Delete };

struct OpenOptions {
  FileStatus status = FileStatus::Unknown;  // Unknown: created when missing
  FileForm form = FileForm::Formatted;
  FileAccess access = FileAccess::Sequential;
  FilePosition position = FilePosition::AsIs;
  int recl = 0;  // record length in bytes for direct access
};

// Outcome of an input or open operation, as an I/O status: 0 success,
// negative end of file, positive a fault.
enum class IoStatus { Ok = 0, End = -1, Fault = 1 };

// Text held in memory with a read position, one record per line. Lines end
// at '\n'; a '\r' before it is dropped. Used for formatted units and for
// reads from a string.
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::string text) : data_(std::move(text)) {}

  void assign(std::string text) {
    data_ = std::move(text);
    pos_ = 0;
    line_no_ = 0;
  }
  // Next line without its terminator; false at end of data. The view stays
  // valid until the buffer is assigned again.
  bool next_line(std::string_view& line);
  // Steps back one line: to the start of the line last returned, and on a
  // second call to the start of the line before it. No effect at the start.
  void backspace();
  void rewind() {
    pos_ = 0;
    line_no_ = 0;
  }
  // Moves the read position to the end of the data (past the last line).
  void seek_end();
  bool at_end() const { return pos_ >= data_.size(); }
  // Lines from the read position to the end of the data (a last line
  // without a terminator counts): the most records a count read here can
  // still find in the file.
  long lines_left() const;
  // True when nothing but blanks and line ends follows the read position.
  bool only_blanks_left() const;
  // 1-based number of the line last returned by next_line (0 before any).
  long line_number() const { return line_no_; }
  const std::string& data() const { return data_; }
  std::size_t position() const { return pos_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
  long line_no_ = 0;
};

class Unit {
 public:
  Unit(int number, std::string path, const OpenOptions& opt);
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int number() const { return number_; }
  const std::string& path() const { return path_; }
  const OpenOptions& options() const { return opt_; }
  bool is_console() const { return console_; }

  // Formatted sequential output: one record (a newline is added). Output is
  // buffered; the first write at the start of the file empties it, except
  // when the unit was opened with position Append.
  void write_line(std::string_view text);
  // Formatted sequential input: the next record, without its newline. A
  // read after output without a rewind meets the end of the file.
  IoStatus read_line(std::string& line);
  IoStatus read_line(std::string_view& line);
  // The unit's input text with its read position (loads the file on first use).
  TextBuffer& text();

  // True once an output to the unit has failed; the failure is reported on
  // the console once and later output to the unit is dropped.
  bool write_failed() const { return write_failed_; }

  void rewind();
  // One record back (formatted or unformatted sequential). After output the
  // last record written is the one stepped over; the next write replaces it.
  void backspace();
  void flush();

  // Unformatted sequential records: 4-byte little-endian length, data, the
  // length again. Writing a record ends the file after it (sequential write
  // semantics). read_record gives End at the end of the file and Fault on a
  // record that is truncated or whose two lengths disagree (out is then
  // unspecified).
  void write_record(const void* data, std::size_t bytes);
  IoStatus read_record(std::vector<unsigned char>& out);
  // Raw byte stream. read_bytes gives End when fewer than bytes remain.
  void write_bytes(const void* data, std::size_t bytes);
  IoStatus read_bytes(void* data, std::size_t bytes);
  // Direct-access records of options().recl bytes, numbered from 1. A short
  // write is padded with zero bytes to the record length; a longer one, or a
  // record number below 1, stops the run. read_direct gives End for a record
  // that starts at or beyond the end of the file, Fault for one that the file
  // holds only in part or for bytes > recl; a record never written inside
  // the file reads as zero bytes.
  void write_direct(long rec, const void* data, std::size_t bytes);
  IoStatus read_direct(long rec, void* data, std::size_t bytes);

 private:
  friend void close(int, CloseMode);
  friend IoStatus close_checked(int, CloseMode);
  friend IoStatus open(int, std::string_view, const OpenOptions&);
  friend struct UnitTable;
  Unit();  // the console
  IoStatus attach();  // opens the file as the options say
  void ensure_write();
  void report_write_failure();
  bool release();  // flushes and closes the file; false when output was lost
  void ensure_text();
  void writer_to_reader();  // ends formatted output, loads the file, stands at its end
  std::FILE* binary();      // the unformatted stream; a stop when the unit is formatted
  void binary_mode(bool write);
  [[noreturn]] void misuse(const char* what) const;

  int number_;
  std::string path_;
  OpenOptions opt_;
  bool console_ = false;
  std::FILE* fp_ = nullptr;    // binary streams and formatted output
  std::unique_ptr<char[]> buf_;  // stdio buffer of fp_
  bool text_loaded_ = false;   // formatted input loaded into text_
  bool writing_ = false;       // formatted output has begun / last binary op was a write
  bool at_end_ = false;        // formatted position is the end of the file (Append)
  bool reading_ = false;       // last binary operation was a read
  bool write_failed_ = false;  // a failed output was reported once
  TextBuffer text_;
};

// Opens a file on a unit; an open unit is closed first. Status Old fails
// (Fault) when the file is missing, New when it exists; Replace empties it;
// Unknown creates it when missing; Scratch makes a nameless temporary file
// that close removes. A directory, a file that cannot be created, or direct
// access without a positive recl also fail, and nothing is opened then. The
// console is unit 6 and is always open: opening 6 fails, closing it does
// nothing.
IoStatus open(int unit, std::string_view path, const OpenOptions& opt = {});
void close(int unit, CloseMode mode = CloseMode::Keep);
// Closes a unit as close does and tells whether everything written to it
// reached the file: Fault when a write, the final flush or the close of the
// file failed (or the unit is not open), Ok otherwise.
IoStatus close_checked(int unit, CloseMode mode = CloseMode::Keep);
void close_all();  // flushes and closes every unit except the console
void flush_all();
bool is_open(int unit);
Unit& get(int unit);       // the open unit; a programming error when not open
Unit* find(int unit);      // nullptr when not open
bool exists(std::string_view path);
bool remove_file(std::string_view path);
// First unit number in lo..hi that is not open, 0 when all are in use.
int free_unit(int lo = 2, int hi = 99);

}  // namespace tamo::io
