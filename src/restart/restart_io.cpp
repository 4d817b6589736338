/*
 * Carries the file handling that the restart writers and readers share. Output goes through
 * OutputFile, whose close decides whether the file counts as written; input goes through a text
 * buffer whose line number feeds the error messages. Field access is checked against the array
 * bounds, so a missing slot is skipped or read as 0.
 */
#include "restart/restart_io.hpp"

#include <cstdio>

#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo::restart {

// A failed open leaves unit_ null, which ok() reports and close() turns into false.
OutputFile::OutputFile(int unit, std::string name, bool via_temp)
    : number_(unit), name_(std::move(name)), path_(via_temp ? name_ + ".TMP" : name_),
      via_temp_(via_temp) {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  if (io::open(number_, path_, fresh) == io::IoStatus::Ok) unit_ = io::find(number_);
}

OutputFile::~OutputFile() {
  if (unit_) close();
}

bool OutputFile::close() {
  if (!unit_) return false;
  // Cleared first, so the destructor does not close the unit a second time.
  unit_ = nullptr;
  bool ok = io::close_checked(number_) == io::IoStatus::Ok;
  // The rename comes only after a clean close, so a failed write never replaces the previous file.
  if (ok && via_temp_) ok = std::rename(path_.c_str(), name_.c_str()) == 0;
  if (!ok && via_temp_) std::remove(path_.c_str());
  return ok;
}

void side_read_error(const std::string& name, long line) {
  fatal("  READ ERROR FOR FILE " + name + " AT LINE " + std::to_string(line), {6, 8});
}

std::string read_position(const io::TextBuffer& text, const std::string& name) {
  if (text.line_number() < 1) return "  " + name + " HOLDS NO LINES";
  return "  AT LINE " + std::to_string(text.line_number()) + " OF " + name;
}

void check_nothing_left(io::TextBuffer& text, const std::string& name) {
  if (text.only_blanks_left()) return;
  std::string_view line;
  while (text.next_line(line) && line.find_first_not_of(" \t") == std::string_view::npos) {
  }
  fatal({"  READ ERROR ON FILE " + name + " AT LINE " + std::to_string(text.line_number()),
         "  DATA AFTER THE LAST RECORD: THE FILE HOLDS MORE RECORDS THAN THE RUN'S SETTINGS READ"},
        {6, 8});
}

// The entries hold references, so a reader storing through them fills the state arrays directly.
std::vector<BoundarySide> boundary_sides() {
  return {BoundarySide{NOBS, NOUTS, COUTS}, BoundarySide{NOBW, NOUTW, COUTW},
          BoundarySide{NOBE, NOUTE, COUTE}, BoundarySide{NOBN, NOUTN, COUTN}};
}

// A value without a slot is still consumed, which keeps the rest of the record aligned.
void read_levels(io::ListReader& r, RArr2& f, int L, int k0, int count) {
  for (int K = k0; K < k0 + count; ++K) {
    if (has(f, L, K))
      r >> f(L, K);
    else
      r.skip();
  }
}

void read_levels(io::ListReader& r, RArr3& f, int L, int k0, int count, int m) {
  for (int K = k0; K < k0 + count; ++K) {
    if (has(f, L, K, m))
      r >> f(L, K, m);
    else
      r.skip();
  }
}

bool read_header(io::TextBuffer& text) {
  int step = 0;
  return io::cached_format("(I10)").read(text, {step}) == io::IoStatus::Ok;
}

// When the open fails, rows is not called and close() returns false, so open, write and close
// failures all end in the same stop.
void write_checked(const char* name, int unit, const std::function<void(io::Unit&)>& rows) {
  OutputFile f(unit, name, false);
  if (f.ok()) rows(f.unit());
  if (!f.close()) {
    report_write_failure(name, false);
    stop_run(1, std::string("  WRITE ERROR ON FILE ") + name);
  }
}

void write_restart_header(io::Unit& u) {
  // With a fixed step, TUNIT = 86400, TSTART = 10, N = 8640 and DT = 10 give (864000 + 86400) /
  // 86400 = 11.
  const float t = IDTDYN != 0 ? static_cast<float>(TIMESEC) / TUNIT
                              : (TUNIT * TSTART + static_cast<float>(N) * DT) / TUNIT;
  io::fwrite(u, "(I20,4X,F12.4)", {N, t});
}

// The tracer moves from 5 to 4 because slot 4 no longer means the cohesive class, which is looked
// up through NCSED; 1 to 3 are unchanged.
int old_class_slot(int j) {
  if (j == 4) return NSED > 0 ? at(NCSED, 1) : 0;
  if (j == 5) return 4;
  return j;
}

void report_write_failure(const std::string& name, bool kept_previous) {
  const std::string line = "  WRITE ERROR ON FILE " + name +
                           (kept_previous ? "; THE PREVIOUS FILE IS KEPT" : "");
  console_line(line);
  if (io::Unit* log = io::find(8)) log->write_line(line);
}

bool report_bad_depth(int L) {
  const float hp = at(HP, L), h1p = at(H1P, L);
  // Testing for positive depths, not for negative ones, also catches NaN and zero.
  if (hp > 0.0f && h1p > 0.0f) return false;
  console_line(io::fstring("('  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P = ',3I7,2F10.4)",
                           {L, at(IL, L), at(JL, L), hp, h1p}));
  return true;
}

}  // namespace tamo::restart
