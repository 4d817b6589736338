// Set-up of the direct-access binary result files: reopening for append,
// creating the header, the cell coordinates of "LXLY.INP".
#include "output/binheader.hpp"

#include <cstdint>
#include <cstring>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"

namespace tamo::binfile {

namespace {

// Every record has this one length, so with nvar = 3 each takes 48 bytes, and a lone 4-byte row
// number or coordinate still occupies a whole record.
io::OpenOptions direct(int nvar) {
  io::OpenOptions o;
  o.form = io::FileForm::Unformatted;
  o.access = io::FileAccess::Direct;
  o.recl = record_bytes(nvar);
  return o;
}

// A record of 4-byte values, assembled in place.
struct Record {
  // Room for eight values, the full content of record 1; a chain of i and r calls must not go
  // beyond eight.
  unsigned char bytes[32] = {};
  int n = 0;
  // Copies the raw bytes to offset 4 * n and returns the record itself, so the order of the
  // chained calls fixes the file layout: the third value lands in bytes 8 to 11.
  Record& i(std::int32_t v) {
    std::memcpy(bytes + 4 * n++, &v, 4);
    return *this;
  }
  Record& r(float v) {
    std::memcpy(bytes + 4 * n++, &v, 4);
    return *this;
  }
};

// Pads with blanks and cuts text longer than width, without a terminating null: "mg/L" at width 10
// becomes four characters and six blanks. The width must not exceed the 20 bytes of buf.
void write_text(io::Unit& u, long rec, const char* text, std::size_t width) {
  char buf[20];
  std::memset(buf, ' ', sizeof buf);
  const std::size_t len = std::min(std::strlen(text), width);
  std::memcpy(buf, text, len);
  u.write_direct(rec, buf, width);
}

[[noreturn]] void open_failed(const std::string& name) { fatal(" THE FILE " + name + " CANNOT BE OPENED"); }

}  // namespace

int unit_or_stop(const Layout& f, int lo, const char* which) {
  const int u = io::free_unit(lo, 99);
  // A result of 0 means that no unit is free.
  if (u != 0) return u;
  console_line(std::string(" NO AVAILABLE IO UNITS ... ") + which + " > 99");
  fatal(" TAMO HALTED IN SUBROUTINE " + f.routine, {6});
}

void read_coordinates(const Layout& f, std::vector<float>& x, std::vector<float>& y) {
  // Sized LC + 1 so that the cell index L subscripts the arrays directly.
  x.assign(static_cast<std::size_t>(LC + 1), 0.0f);
  y.assign(static_cast<std::size_t>(LC + 1), 0.0f);
  SatelliteFile in("LXLY.INP", 4, ReadErrorTo::ConsoleAndLog, unit_or_stop(f, 1, "IO1"));
  for (int n = 0; n < LVC; ++n) {
    int i = 0, j = 0;
    float xv = 0, yv = 0;
    in.read_untested(i, j, xv, yv);
    const int L = cell_index_at(i, j);
    // Tested before L is used as a subscript. When a cell is listed twice, the later record wins.
    if (L < 2 || L > LA) {
      if (f.water_cells_only)
        fatal(" RECORD " + std::to_string(n + 1) + " OF LXLY.INP NAMES NO WATER CELL, I,J = " +
                  std::to_string(i) + "," + std::to_string(j),
              {6, 8});
      continue;  // no water cell
    }
    x[static_cast<std::size_t>(L)] = xv;
    y[static_cast<std::size_t>(L)] = yv;
  }
  in.close();
}

void set_up(const Layout& f, int& sw, int& nrec, int& irec, std::vector<float>& x, std::vector<float>& y,
            bool& have_xy) {
  const int nvar = static_cast<int>(f.vars->size());
  const int ncell = LA - 1;
  // Cleared for every switch value: a call with a switch other than 1 or 2 still resets the
  // caller's count, while irec keeps its value.
  nrec = 0;
  if (sw == 2) {
    const int u = unit_or_stop(f, 2, "IO");
    if (io::exists(f.file)) {
      if (io::open(u, f.file, direct(nvar)) != io::IoStatus::Ok) open_failed(f.file);
      console_line("OLD FILE " + f.file + " FOUND...OPENING FOR APPEND");
      unsigned char head[32] = {};
      if (io::get(u).read_direct(1, head, sizeof head) != io::IoStatus::Ok) {
        io::close(u);
        fatal("  READ ERROR FOR FILE " + f.file + " AT LINE 1");
      }
      io::close(u);
      std::int32_t stored_nrec = 0, stored_nvar = 0, stored_ncell = 0, stored_nlay = 0;
      // The offsets follow the order in which record 1 is written below: the count at byte 0, then
      // two times, DT and the interval, which puts NVAR at byte 20.
      std::memcpy(&stored_nrec, head, 4);
      std::memcpy(&stored_nvar, head + 20, 4);
      std::memcpy(&stored_ncell, head + 24, 4);
      std::memcpy(&stored_nlay, head + 28, 4);
      // Snapshots of another layout cannot follow the stored ones.
      if (stored_nvar != nvar || stored_ncell != ncell || stored_nlay != f.nlay)
        fatal("ERROR!! " + f.file + " HOLDS ANOTHER LAYOUT; USE SWITCH 1 TO REPLACE IT");
      nrec = stored_nrec;
      // With 3 variables, 10 cells, 1 layer and 2 stored snapshots this gives 2 + 9 + 10 * (2 + 4)
      // + 2 = 73: the header ends at record 50 and each snapshot takes 11 records.
      irec = static_cast<int>(next_record(stored_nrec, stored_nvar, stored_ncell, stored_nlay));
      return;
    }
    // No file to append to: the caller's switch is changed as well, and control falls through to
    // the creation below.
    sw = 1;
  }
  if (sw != 1) return;

  const int u = unit_or_stop(f, 2, "IO");
  if (io::exists(f.file)) {
    // Removed rather than overwritten, so that no old snapshot remains behind the new header.
    if (!io::remove_file(f.file)) open_failed(f.file);
    console_line("OLD FILE " + f.file + " DELETED...");
  }
  // The coordinates are shared between files through have_xy, so the water_cells_only setting of
  // the file that triggers the reading decides how stray records are treated.
  if (!have_xy) {
    read_coordinates(f, x, y);
    have_xy = true;
  }
  if (io::open(u, f.file, direct(nvar)) != io::IoStatus::Ok) open_failed(f.file);
  io::Unit& out = io::get(u);
  Record r1;
  // The count starts at 0 and TSTART stands for both the first and the latest time until a
  // snapshot is written. Reordering these values would break the offsets used on reopening.
  r1.i(0).r(TSTART).r(TSTART).r(DT).i(f.interval).i(nvar).i(ncell).i(f.nlay);
  out.write_direct(1, r1.bytes, sizeof r1.bytes);
  long rec = 2;
  for (const Variable& v : *f.vars) write_text(out, rec++, v.name, 20);
  for (const Variable& v : *f.vars) write_text(out, rec++, v.unit, 10);
  for (const Variable& v : *f.vars) write_text(out, rec++, v.code, 3);
  for (int L = 2; L <= LA; ++L) {
    const std::int32_t i = IL(L);
    out.write_direct(rec++, &i, 4);
  }
  for (int L = 2; L <= LA; ++L) {
    const std::int32_t j = JL(L);
    out.write_direct(rec++, &j, 4);
  }
  for (int L = 2; L <= LA; ++L) out.write_direct(rec++, &x[static_cast<std::size_t>(L)], 4);
  for (int L = 2; L <= LA; ++L) out.write_direct(rec++, &y[static_cast<std::size_t>(L)], 4);
  if (io::close_checked(u) != io::IoStatus::Ok) fatal("  WRITE ERROR ON FILE " + f.file);
  // Equals next_record for zero snapshots: 3 variables and 10 cells give 2 + 9 + 40 = 51.
  irec = static_cast<int>(rec);
}

long open_snapshot(int unit, const char* file, int recl_units, int nrec, float tavg, long irec) {
  io::OpenOptions o;
  o.form = io::FileForm::Unformatted;
  o.access = io::FileAccess::Direct;
  // Must agree with record_bytes, so recl_units is 4 times the number of variables: 12 units, or
  // 48 bytes, for 3 variables.
  o.recl = 4 * recl_units;
  if (io::open(unit, file, o) != io::IoStatus::Ok) fatal(std::string(" THE FILE ") + file + " CANNOT BE OPENED");
  io::Unit& u = io::get(unit);
  unsigned char head[32] = {};
  // Read first because the whole record is written back: only bytes 0 to 11 are replaced, and DT,
  // the interval and the layout counts keep their stored values.
  u.read_direct(1, head, sizeof head);
  const std::int32_t n = nrec;
  std::memcpy(head, &n, 4);
  std::memcpy(head + 4, &TSTART, 4);
  std::memcpy(head + 8, &tavg, 4);
  u.write_direct(1, head, sizeof head);
  u.write_direct(irec, &tavg, 4);
  // The unit stays open, so the caller can write the cell values from this record on and then call
  // close_snapshot.
  return irec + 1;
}

void close_snapshot(int unit, const char* file) {
  if (io::close_checked(unit) != io::IoStatus::Ok) fatal(std::string("  WRITE ERROR ON FILE ") + file);
}

}  // namespace tamo::binfile
