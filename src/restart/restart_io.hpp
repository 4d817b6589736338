// Shared pieces of the restart writers and readers: field access that never
// leaves an array, the record writer, output files that are checked (and
// optionally written under a temporary name), free-format record reads of
// the restart inputs, and the open-boundary outflow memory by side.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/farray.hpp"
#include "platform/freeformat.hpp"
#include "input/satellite.hpp"
#include "platform/units.hpp"

namespace tamo::restart {

// The value of a field at an index, 0 where the field has no such slot: a
// crash dump is written from whatever state a failing run is in and must
// not fail itself.
template <class T, int R, class... I>
T at(const FArray<T, R>& a, I... idx) {
  const int ix[] = {static_cast<int>(idx)...};
  for (int d = 0; d < R; ++d)
    if (ix[d] < a.lbound(d + 1) || ix[d] > a.ubound(d + 1)) return T{};
  return a(idx...);
}
// True when the field has the slot (so that a reader may store into it).
template <class T, int R, class... I>
bool has(const FArray<T, R>& a, I... idx) {
  const int ix[] = {static_cast<int>(idx)...};
  for (int d = 0; d < R; ++d)
    if (ix[d] < a.lbound(d + 1) || ix[d] > a.ubound(d + 1)) return false;
  return true;
}

// An output file of the restart writers on a unit. With via_temp the file
// is written as "<name>.TMP" and renamed to its name when it is closed
// without a failed write; otherwise it is written in place. A failure is
// remembered with the file's name.
class OutputFile {
 public:
  OutputFile(int unit, std::string name, bool via_temp);
  ~OutputFile();  // an unclosed file is closed and counts as failed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return unit_ != nullptr; }
  io::Unit& unit() { return *unit_; }
  const std::string& name() const { return name_; }
  // Closes the unit; true when every write, the close and the rename
  // succeeded. Otherwise the temporary file is removed.
  bool close();

 private:
  int number_;
  std::string name_;
  std::string path_;  // the name written to
  bool via_temp_;
  io::Unit* unit_ = nullptr;
};

// Records of reals in one layout (26E17.8 and the like), assembled in a
// buffer that is reused from record to record.
class RealRecord {
 public:
  explicit RealRecord(std::string_view format) : fmt_(io::cached_format(format)) { buf_.reserve(64); }
  RealRecord& clear() {
    buf_.clear();
    return *this;
  }
  RealRecord& operator<<(float v) {
    buf_.push_back(v);
    return *this;
  }
  void write(io::Unit& u) const { fmt_.write(u, std::span<const float>(buf_)); }

 private:
  const io::FFormat& fmt_;
  std::vector<float> buf_;
};

// One tested free-form record of a restart side input (the per-cell
// tables), its items listed by items(io::ListReader&): a short or bad record
// stops the run with "  READ ERROR FOR FILE <name> AT LINE <n>".
[[noreturn]] void side_read_error(const std::string& name, long line);
template <class F>
void side_record(SatelliteFile& f, F&& items) {
  io::ListReader r(f.text());
  items(r);
  if (r.finish() != io::IoStatus::Ok) side_read_error(f.name(), r.line_number());
}
// The open-boundary outflow memory of one side: the count of boundary
// cells and the step counters and saved concentrations, (M, K, NC).
struct BoundarySide {
  const int& count;
  IArr3& NOUT;
  RArr3& COUT;
};
// South, west, east, north, the order of the restart records.
std::vector<BoundarySide> boundary_sides();

// Reads one free-form record of a restart file; items(io::ListReader&)
// lists its items. Returns the status of the read: a fault also when the
// record's last line holds more values than its layout, so that a record
// out of place is not taken for the one the layout expects.
template <class F>
io::IoStatus read_record(io::TextBuffer& text, F&& items) {
  io::ListReader r(text);
  items(r);
  const bool longer = r.ok() && r.values_left_on_line();
  const io::IoStatus st = r.finish();
  return st == io::IoStatus::Ok && longer ? io::IoStatus::Fault : st;
}
// After the last record of a restart file: anything but blank lines left
// stops the run with "  READ ERROR ON FILE <name> AT LINE <n>" and the
// reason, the file holding more records than the run's layout.
void check_nothing_left(io::TextBuffer& text, const std::string& name);
// The second line of a restart read error: "  AT LINE <n> OF <name>", the
// line where the read stood, or "  <name> HOLDS NO LINES".
std::string read_position(const io::TextBuffer& text, const std::string& name);
// Reads count values of a record into f(L, k0..k0+count-1); values beyond
// the field's slots are passed over.
void read_levels(io::ListReader& r, RArr2& f, int L, int k0, int count);
void read_levels(io::ListReader& r, RArr3& f, int L, int k0, int count, int m);

// The header of "RESTART.INP": one integer in the first 10 columns, discarded.
bool read_header(io::TextBuffer& text);

// Writes an output file of the restart readers on unit 1 through rows(unit);
// a failed write stops the run naming the file.
void write_checked(const char* name, int unit, const std::function<void(io::Unit&)>& rows);

// The header record of the restart files: the step N in I20 and the model
// time in input time units in F12.4, after four blanks.
void write_restart_header(io::Unit& u);

// The slot of the outflow memory that a constituent class of the older
// five-class numbering (1 salinity, 2 temperature, 3 dye, 4 the first
// cohesive class, 5 the tracer) stands for; 0 for the cohesive class of a
// run without one.
int old_class_slot(int j);

// Writes the failure line of a restart output file to the console and, when
// it is open, the run log.
void report_write_failure(const std::string& name, bool kept_previous);

// The depth check of the restart readers: a cell whose depth at the new or
// the previous level is not positive is reported on the console with
// "  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P = ". Returns true for such a cell.
bool report_bad_depth(int L);

}  // namespace tamo::restart
