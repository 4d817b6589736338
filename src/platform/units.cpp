/*
 * Maps unit numbers to open files and carries out their formatted and binary transfers. A
 * formatted unit is either whole text in memory while it is read or a buffered stream while it is
 * written, and ensure_text and ensure_write switch between the two, carrying the position over. A
 * binary unit keeps one stream from attach until it is closed, with flags that tell which
 * direction was used last. Unit 6 is the console, which has no file and stays in the table. A
 * failed write is reported once per unit and remembered, so that close_checked can return it.
 */
#include "platform/units.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/console.hpp"
#include "platform/stop.hpp"

namespace tamo::io {

namespace {

// The stdio buffers of the units. They are left unset (stdio fills them),
// so a file that writes a few lines maps a page or two of its buffer, not
// the whole of it.
constexpr std::size_t kTextBufferBytes = std::size_t{1} << 19;    // formatted output
constexpr std::size_t kBinaryBufferBytes = std::size_t{1} << 18;  // unformatted files

// Whole contents of a file; empty when it cannot be read.
std::string load_file(const std::string& path) {
  std::string s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0) s.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = s.empty() ? 0 : std::fread(s.data(), 1, s.size(), f);
  // Cut to what arrived, so that the zero fill of a short read is not taken for text.
  s.resize(got);
  // A file that grew since fstat (or reports no size) is read to its end.
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, n);
  std::fclose(f);
  return s;
}

// Low byte first on any machine: 258 is stored as 2, 1, 0, 0.
void put_le32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

std::int32_t get_le32(const unsigned char* p) {
  const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                          (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  // A word with its top bit set comes out negative, which the record readers refuse as a length.
  return static_cast<std::int32_t>(v);
}

// Counts only bytes that stdio has handed to the system, so output still in the buffer must be
// flushed before asking. Returns -1 on failure.
long long file_size(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

// The unit table; the console is in it from the start.
struct UnitTable {
  std::map<int, std::unique_ptr<Unit>> units;
  UnitTable() { units.emplace(6, std::unique_ptr<Unit>(new Unit())); }
};

namespace {
std::map<int, std::unique_ptr<Unit>>& table() {
  // Destroyed at normal program exit, when the destructors of units still open close their files.
  static UnitTable t;
  return t.units;
}
}  // namespace

// ---------------------------------------------------------------- TextBuffer

bool TextBuffer::next_line(std::string_view& line) {
  // The view points into data_ and holds only until the text is replaced. For "AB\r\nCD" the first
  // call moves pos_ to 4 and gives "AB", the second finds no newline and gives "CD", and the third
  // returns false.
  if (pos_ >= data_.size()) return false;
  const char* b = data_.data() + pos_;
  const std::size_t rem = data_.size() - pos_;
  const void* nl = std::memchr(b, '\n', rem);
  std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - b) : rem;
  pos_ += nl ? len + 1 : len;
  if (len > 0 && b[len - 1] == '\r') --len;
  line = std::string_view(b, len);
  ++line_no_;
  return true;
}

void TextBuffer::backspace() {
  if (pos_ == 0) return;
  std::size_t e = pos_;
  if (data_[e - 1] == '\n') --e;  // the terminator of the line last returned
  // The search starts before the line's own terminator. In "A\nB\n" at position 4, e is 3 and the
  // newline found at 1 puts pos_ at 2. An empty first line leaves e at 0, where e - 1 would wrap
  // round.
  const std::size_t nl = e == 0 ? std::string::npos : data_.rfind('\n', e - 1);
  pos_ = nl == std::string::npos ? 0 : nl + 1;
  if (line_no_ > 0) --line_no_;
}

void TextBuffer::seek_end() {
  long lines = 0;
  for (char c : data_) lines += c == '\n';
  // A last line without a newline counts too, as it does when next_line returns it.
  if (!data_.empty() && data_.back() != '\n') ++lines;
  pos_ = data_.size();
  line_no_ = lines;
}

long TextBuffer::lines_left() const {
  if (pos_ >= data_.size()) return 0;
  long lines = 0;
  for (std::size_t i = pos_; i < data_.size(); ++i) lines += data_[i] == '\n';
  return data_.back() == '\n' ? lines : lines + 1;
}

bool TextBuffer::only_blanks_left() const {
  for (std::size_t i = pos_; i < data_.size(); ++i) {
    const char c = data_[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// ---------------------------------------------------------------------- Unit

Unit::Unit(int number, std::string path, const OpenOptions& opt)
    : number_(number), path_(std::move(path)), opt_(opt) {}

Unit::Unit() : number_(6), console_(true) {}

Unit::~Unit() {
  // The stream is closed here, before the members go, because stdio still uses buf_ until then. A
  // failure of this last flush goes unreported; release() is the path that checks it.
  if (fp_) std::fclose(fp_);
  if (opt_.status == FileStatus::Scratch && !path_.empty()) std::remove(path_.c_str());
}

void Unit::misuse(const char* what) const {
  // The message goes to the console only: writing it to the misused unit could lead straight back
  // here. fatal does not return, so callers may rely on the condition they tested.
  const std::string line = " UNIT " + std::to_string(number_) + " (" + path_ + "): " + what;
  fatal({std::string_view(line)}, {6});
}

IoStatus Unit::attach() {
  const bool formatted = opt_.form == FileForm::Formatted;
  if (opt_.access == FileAccess::Direct && opt_.recl <= 0) return IoStatus::Fault;
  bool present = false;
  bool truncate = false;
  if (opt_.status == FileStatus::Scratch) {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/tamo_scratch_XXXXXX";
    // mkstemp both picks an unused name, written over the X's, and creates the file. Only the name
    // is kept, since the file is opened again by path and removed by the destructor.
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) return IoStatus::Fault;
    ::close(fd);
    path_ = tmpl;
    truncate = true;
  } else {
    if (path_.empty()) return IoStatus::Fault;
    std::error_code ec;
    // With the error code this does not throw; a path whose status cannot be had counts as not
    // present.
    const auto st = std::filesystem::status(path_, ec);
    if (std::filesystem::is_directory(st)) return IoStatus::Fault;
    present = std::filesystem::exists(st);
    if (opt_.status == FileStatus::Old && !present) return IoStatus::Fault;
    if (opt_.status == FileStatus::New && present) return IoStatus::Fault;
    truncate = opt_.status == FileStatus::Replace || opt_.status == FileStatus::New;
  }

  if (formatted) {
    // The file exists from the open on (a missing one is created empty); it
    // is read into memory or written through a buffer when the first
    // transfer happens.
    if (!present || truncate) {
      // Append mode creates a missing file but would not erase one that has appeared since the
      // check.
      std::FILE* f = std::fopen(path_.c_str(), truncate ? "wb" : "ab");
      if (!f) return IoStatus::Fault;
      std::fclose(f);
    }
    // Only noted here; the first read, write or backspace acts on it.
    at_end_ = opt_.position == FilePosition::Append;
    return IoStatus::Ok;
  }

  const bool keep = present && !truncate;
  fp_ = std::fopen(path_.c_str(), keep ? "r+b" : "w+b");
  if (!fp_ && keep) fp_ = std::fopen(path_.c_str(), "rb");  // a read-only file
  if (!fp_) return IoStatus::Fault;
  buf_ = std::make_unique_for_overwrite<char[]>(kBinaryBufferBytes);
  // setvbuf has to come before any other operation on the stream, the seek below included.
  std::setvbuf(fp_, buf_.get(), _IOFBF, kBinaryBufferBytes);
  if (opt_.position == FilePosition::Append) fseeko(fp_, 0, SEEK_END);
  return IoStatus::Ok;
}

// ------------------------------------------------------------ formatted I/O

void Unit::ensure_text() {
  if (text_loaded_) return;
  if (opt_.form != FileForm::Formatted) misuse("FORMATTED READ ON AN UNFORMATTED FILE");
  // Text in memory and an open writer exclude each other, so the writer is closed before its file
  // is loaded.
  if (writing_) {
    writer_to_reader();
    return;
  }
  text_.assign(console_ ? std::string() : load_file(path_));
  if (at_end_) text_.seek_end();
  at_end_ = false;
  text_loaded_ = true;
}

void Unit::writer_to_reader() {
  if (fp_) {
    // Closing first puts the buffered output in the file, which load_file then reads back. The
    // position is set to the end, so a read meets End while a backspace steps onto the last line
    // written.
    std::fclose(fp_);
    fp_ = nullptr;
  }
  writing_ = false;
  text_.assign(load_file(path_));
  text_.seek_end();
  text_loaded_ = true;
}

void Unit::ensure_write() {
  if (writing_ || console_ || write_failed_) return;
  if (opt_.form != FileForm::Formatted) misuse("FORMATTED WRITE ON AN UNFORMATTED FILE");
  // Sequential output replaces everything after the current position.
  bool newline_due = false;
  if (text_loaded_) {
    // The text is the whole file, so its position is also a byte offset in the file. After two
    // lines of "A\nB\nC\n" it is 4: the file is cut there and the next line replaces C. If "A\nB"
    // was read to its end, byte 2 is B, so a newline is due before new output. Both values must be
    // taken before the text is dropped.
    const std::size_t at = text_.position();
    newline_due = at > 0 && text_.data()[at - 1] != '\n';
    text_.assign(std::string());
    text_loaded_ = false;
    if (at == 0) {
      fp_ = std::fopen(path_.c_str(), "wb");
    } else {
      fp_ = std::fopen(path_.c_str(), "r+b");
      if (fp_ && (ftruncate(fileno(fp_), static_cast<off_t>(at)) != 0 ||
                  fseeko(fp_, static_cast<off_t>(at), SEEK_SET) != 0)) {
        std::fclose(fp_);
        fp_ = nullptr;
      }
    }
  } else {
    // Nothing has been read yet: an append position keeps the contents, any other start empties
    // the file.
    fp_ = std::fopen(path_.c_str(), at_end_ ? "ab" : "wb");
    if (fp_ && at_end_) {
      const long long size = file_size(fp_);
      if (size > 0) {  // a last line without its newline is ended first
        // The append stream cannot read, so the last byte is fetched through a second one.
        std::FILE* r = std::fopen(path_.c_str(), "rb");
        if (r && fseeko(r, static_cast<off_t>(size - 1), SEEK_SET) == 0)
          newline_due = std::fgetc(r) != '\n';
        if (r) std::fclose(r);
      }
    }
  }
  at_end_ = false;
  if (!fp_) {
    // From now on ensure_write returns at once and write_line drops its text, so the message
    // appears a single time.
    write_failed_ = true;
    const std::string line =
        " CANNOT WRITE UNIT " + std::to_string(number_) + " FILE " + path_ + "; ITS OUTPUT IS LOST";
    console_line(line);
    return;
  }
  // The buffer is kept across switches; the stream that used it before has been closed by now.
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kTextBufferBytes);
  std::setvbuf(fp_, buf_.get(), _IOFBF, kTextBufferBytes);
  if (newline_due) std::fputc('\n', fp_);
  writing_ = true;
}

void Unit::report_write_failure() {
  if (write_failed_) return;
  write_failed_ = true;
  console_line(" CANNOT WRITE UNIT " + std::to_string(number_) + " FILE " + path_);
}

void Unit::write_line(std::string_view text) {
  if (console_) {
    console_line(text);
    return;
  }
  ensure_write();
  if (!fp_ || write_failed_) return;
  // The text may itself hold newlines, as when RecordBuffer passes many records in one call; only
  // the last one gets its newline here.
  if (std::fwrite(text.data(), 1, text.size(), fp_) != text.size() ||
      std::fputc('\n', fp_) == EOF)
    report_write_failure();
}

bool Unit::release() {
  bool ok = !write_failed_;
  if (fp_) {
    // ferror also catches a failure from an earlier write, and fclose may still fail after a good
    // flush. Clearing fp_ keeps the destructor from closing the stream twice.
    if (std::fflush(fp_) != 0 || std::ferror(fp_)) ok = false;
    if (std::fclose(fp_) != 0) ok = false;
    fp_ = nullptr;
  }
  if (!ok) report_write_failure();
  return ok;
}

IoStatus Unit::read_line(std::string_view& line) {
  ensure_text();
  return text_.next_line(line) ? IoStatus::Ok : IoStatus::End;
}

IoStatus Unit::read_line(std::string& line) {
  std::string_view v;
  const IoStatus st = read_line(v);
  // At the end of the file the caller's string keeps its old contents.
  if (st == IoStatus::Ok) line.assign(v.data(), v.size());
  return st;
}

TextBuffer& Unit::text() {
  // Readers move the position of this same buffer, so a later write continues from where they
  // stopped. The reference outlives a switch to writing, but the contents do not.
  ensure_text();
  return text_;
}

void Unit::rewind() {
  if (console_) return;
  if (opt_.form == FileForm::Formatted) {
    // After the close neither text nor stream is held, so a following read loads the file afresh
    // and a following write empties it.
    if (writing_) {
      std::fclose(fp_);
      fp_ = nullptr;
      writing_ = false;
    }
    at_end_ = false;
    if (text_loaded_) text_.rewind();
    return;
  }
  fseeko(fp_, 0, SEEK_SET);
  reading_ = writing_ = false;
}

void Unit::backspace() {
  if (console_) return;
  if (opt_.form == FileForm::Formatted) {
    if (writing_) writer_to_reader();
    // A unit opened for append but not used yet has no text either, but it stands at the end and
    // must be loaded to step back.
    if (!text_loaded_ && !at_end_) return;  // at the start of the file
    ensure_text();
    text_.backspace();
    return;
  }
  if (opt_.access != FileAccess::Sequential) return;
  // The length word that ends the previous record tells how far back it starts.
  std::fflush(fp_);
  const off_t pos = ftello(fp_);
  reading_ = writing_ = false;
  // Even an empty record takes two length words, 8 bytes, so there is no record to step over.
  if (pos < 8) return;
  unsigned char h[4];
  if (fseeko(fp_, pos - 4, SEEK_SET) != 0 || std::fread(h, 1, 4, fp_) != 4) {
    fseeko(fp_, pos, SEEK_SET);
    return;
  }
  const std::int32_t len = get_le32(h);
  // A 10-byte record fills 18 bytes: from position 18 the word at 14 says 10, and 18 - 8 - 10
  // gives its start, 0. A length that is negative or reaches before the file leaves the position
  // as it was.
  const off_t start = pos - 8 - static_cast<off_t>(len);
  fseeko(fp_, (len < 0 || start < 0) ? pos : start, SEEK_SET);
}

void Unit::flush() {
  if (console_) {
    console_flush();
  } else if (fp_) {
    std::fflush(fp_);
  }
}

// ---------------------------------------------------------- unformatted I/O

std::FILE* Unit::binary() {
  // misuse does not return, so callers get a stream that is not null.
  if (console_ || opt_.form != FileForm::Unformatted || !fp_)
    misuse("UNFORMATTED TRANSFER ON A FORMATTED FILE");
  return fp_;
}

void Unit::binary_mode(bool write) {
  // Both flags are false after an open or a rewind, so the first write there also cuts a
  // sequential file at its position. With three 18-byte records, reading one and then writing
  // drops the other two. Further writes return here and cut nothing.
  if (write ? writing_ : reading_) return;
  // stdio needs a positioning call between reads and writes.
  fseeko(fp_, 0, SEEK_CUR);
  if (write && opt_.access == FileAccess::Sequential) {
    // A sequential write makes its record the last one of the file.
    if (ftruncate(fileno(fp_), ftello(fp_)) != 0) {
      // A read-only file: the write itself fails below and is reported.
    }
  }
  writing_ = write;
  reading_ = !write;
}

void Unit::write_record(const void* data, std::size_t bytes) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Sequential) misuse("RECORD WRITE ON A NON-SEQUENTIAL FILE");
  // The length is read back as a signed word, whose largest value this is.
  if (bytes > 0x7fffffffu) misuse("UNFORMATTED RECORD LONGER THAN 2 GIB");
  binary_mode(true);
  unsigned char h[4];
  put_le32(h, static_cast<std::uint32_t>(bytes));
  bool ok = std::fwrite(h, 1, 4, f) == 4;
  ok = ok && (bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes);
  ok = ok && std::fwrite(h, 1, 4, f) == 4;
  if (!ok && !write_failed_) {
    write_failed_ = true;
    console_line(" CANNOT WRITE UNIT " + std::to_string(number_) + " FILE " + path_);
  }
}

IoStatus Unit::read_record(std::vector<unsigned char>& out) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Sequential) misuse("RECORD READ ON A NON-SEQUENTIAL FILE");
  binary_mode(false);
  unsigned char h[4];
  const std::size_t n = std::fread(h, 1, 4, f);
  // No bytes at all is the regular end; one to three bytes are a broken length word.
  if (n == 0) return IoStatus::End;
  if (n < 4) return IoStatus::Fault;
  const std::int32_t len = get_le32(h);
  if (len < 0) return IoStatus::Fault;
  // A corrupt length must not make a huge allocation: large records are
  // checked against what the file still holds.
  if (len > (1 << 20)) {
    const long long size = file_size(f);
    const long long pos = ftello(f);
    // Checks that the data and the closing length word both fit. The seek in binary_mode has
    // already flushed earlier output, so the size is current.
    if (size < 0 || pos < 0 || pos + len + 4 > size) return IoStatus::Fault;
  }
  out.resize(static_cast<std::size_t>(len));
  if (len > 0 && std::fread(out.data(), 1, out.size(), f) != out.size()) return IoStatus::Fault;
  // The closing word must repeat the opening one, otherwise the record is damaged. By then out has
  // been overwritten, so its contents count only with Ok.
  if (std::fread(h, 1, 4, f) != 4 || get_le32(h) != len) return IoStatus::Fault;
  return IoStatus::Ok;
}

void Unit::write_bytes(const void* data, std::size_t bytes) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Stream) misuse("BYTE WRITE ON A NON-STREAM FILE");
  binary_mode(true);
  if (bytes > 0 && std::fwrite(data, 1, bytes, f) != bytes && !write_failed_) {
    write_failed_ = true;
    console_line(" CANNOT WRITE UNIT " + std::to_string(number_) + " FILE " + path_);
  }
}

IoStatus Unit::read_bytes(void* data, std::size_t bytes) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Stream) misuse("BYTE READ ON A NON-STREAM FILE");
  binary_mode(false);
  if (bytes == 0) return IoStatus::Ok;
  // A short read also gives End, and the bytes that were there may already be in data.
  return std::fread(data, 1, bytes, f) == bytes ? IoStatus::Ok : IoStatus::End;
}

void Unit::write_direct(long rec, const void* data, std::size_t bytes) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Direct) misuse("DIRECT WRITE ON A NON-DIRECT FILE");
  if (rec < 1) misuse("DIRECT-ACCESS RECORD NUMBER BELOW 1");
  const std::size_t recl = static_cast<std::size_t>(opt_.recl);
  if (bytes > recl) misuse("DIRECT-ACCESS WRITE LONGER THAN THE RECORD LENGTH");
  // With a record length of 80, record 3 starts at byte 160. This seek is also the positioning
  // call stdio needs after a read, so binary_mode is not used and the file is never cut.
  bool ok = fseeko(f, static_cast<off_t>(rec - 1) * static_cast<off_t>(recl), SEEK_SET) == 0;
  ok = ok && (bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes);
  static const char zeros[4096] = {};
  // Fills the record to its full length, since read_direct refuses one that the file holds only in
  // part. For 10000 bytes left the pieces are 4096, 4096 and 1808.
  for (std::size_t left = recl - bytes; ok && left > 0;) {
    const std::size_t k = left < sizeof zeros ? left : sizeof zeros;
    ok = std::fwrite(zeros, 1, k, f) == k;
    left -= k;
  }
  writing_ = true;
  reading_ = false;
  if (!ok && !write_failed_) {
    write_failed_ = true;
    console_line(" CANNOT WRITE UNIT " + std::to_string(number_) + " FILE " + path_);
  }
}

IoStatus Unit::read_direct(long rec, void* data, std::size_t bytes) {
  std::FILE* f = binary();
  if (opt_.access != FileAccess::Direct) misuse("DIRECT READ ON A NON-DIRECT FILE");
  const long long recl = opt_.recl;
  if (rec < 1 || bytes > static_cast<std::size_t>(recl)) return IoStatus::Fault;
  // Must come before file_size, which would miss records still in the buffer.
  if (writing_) std::fflush(f);
  writing_ = false;
  reading_ = true;
  const long long size = file_size(f);
  const long long start = static_cast<long long>(rec - 1) * recl;
  if (size < 0) return IoStatus::Fault;
  // In a 200-byte file with records of 80, record 4 starts at 240 and gives End, while record 3
  // starts at 160 but would reach 240 and is a Fault.
  if (start >= size) return IoStatus::End;
  if (start + recl > size) return IoStatus::Fault;
  if (fseeko(f, static_cast<off_t>(start), SEEK_SET) != 0) return IoStatus::Fault;
  if (bytes > 0 && std::fread(data, 1, bytes, f) != bytes) return IoStatus::Fault;
  return IoStatus::Ok;
}

// ---------------------------------------------------------------- the table

Unit* find(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  // The pointer holds until the unit is closed or opened again.
  return it == t.end() ? nullptr : it->second.get();
}

bool is_open(int unit) { return find(unit) != nullptr; }

Unit& get(int unit) {
  Unit* u = find(unit);
  if (!u) {
    const std::string line = " UNIT " + std::to_string(unit) + " IS NOT OPEN";
    fatal({std::string_view(line)}, {6});
  }
  return *u;
}

IoStatus open(int unit, std::string_view path, const OpenOptions& opt) {
  if (unit == 6) return IoStatus::Fault;
  // The old file is closed before the new one is attached, so reopening the same path sees all its
  // output. If attach then fails, the number is left closed.
  close(unit);
  auto u = std::make_unique<Unit>(unit, std::string(path), opt);
  const IoStatus st = u->attach();
  if (st != IoStatus::Ok) return st;
  table().emplace(unit, std::move(u));
  return IoStatus::Ok;
}

void close(int unit, CloseMode mode) {
  if (unit == 6) return;
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end()) return;
  // Copied, because the erase destroys the unit that owns the string.
  const std::string path = it->second->path();
  t.erase(it);  // the destructor flushes and closes the file
  if (mode == CloseMode::Delete) std::remove(path.c_str());
}

IoStatus close_checked(int unit, CloseMode mode) {
  if (unit == 6) {
    console_flush();
    return IoStatus::Ok;
  }
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end()) return IoStatus::Fault;
  const std::string path = it->second->path();
  // Closed explicitly first, as the destructor has no way to return a failure.
  const bool ok = it->second->release();
  t.erase(it);
  if (mode == CloseMode::Delete) std::remove(path.c_str());
  return ok ? IoStatus::Ok : IoStatus::Fault;
}

void close_all() {
  auto& t = table();
  for (auto it = t.begin(); it != t.end();) {
    // The console stays, so messages can still be written after this. erase returns the next
    // entry, which keeps the loop valid.
    if (it->first == 6) {
      ++it;
    } else {
      it = t.erase(it);
    }
  }
}

void flush_all() {
  for (auto& [n, u] : table()) u->flush();
  console_flush();
}

bool exists(std::string_view path) {
  // The error code form does not throw; a failed check reads as false.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

bool remove_file(std::string_view path) { return std::remove(std::string(path).c_str()) == 0; }

int free_unit(int lo, int hi) {
  for (int u = lo; u <= hi; ++u)
    if (!is_open(u)) return u;
  // Zero means that every number in the range is open, or that hi is below lo.
  return 0;
}

}  // namespace tamo::io
