// The cell-type maps "CELL.INP" and "CELLLT.INP" (one digit per grid cell,
// fixed columns), the rewrite of an old transposed "CELL.INP" as
// "NEWCELL.INP", and the extra north-south connections of "MAPPGNS.INP".
#include "input/cellmaps.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "state/allocate.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// Grid columns (or rows, in the old form) per block of map lines.
constexpr int kBlock = 640;

// An integer in fixed columns [first, first + width) of a line, read as a
// Fortran I edit descriptor does: blanks are ignored, an all-blank field is
// 0, columns past the end of the line are blanks.
bool fixed_int(std::string_view line, std::size_t first, std::size_t width, int& v) {
  std::string digits;
  for (std::size_t c = first; c < first + width && c < line.size(); ++c)
    if (line[c] != ' ') digits.push_back(line[c]);
  if (digits.empty()) {
    v = 0;
    return true;
  }
  return io::parse_int(digits, v);
}

// The type digit in column c of a line: a blank (or a column past the end
// of the line) is land, 0; anything but a digit is a read fault.
bool type_digit(std::string_view line, std::size_t c, int& v) {
  const char ch = c < line.size() ? line[c] : ' ';
  if (ch == ' ') {
    v = 0;
    return true;
  }
  if (ch < '0' || ch > '9') return false;
  v = ch - '0';
  return true;
}

// Current form: per block of grid columns, one line per row from JROWS
// down to 1: the row number in `width` columns, two ignored columns, then
// one digit per grid column of the block.
void read_current_form(SatelliteFile& f, IArr2& map, std::size_t width) {
  for (int i0 = 1; i0 <= ICOLS; i0 += kBlock) {
    const int i1 = std::min(i0 + kBlock - 1, ICOLS);
    for (int j = JROWS; j >= 1; --j) {
      const std::string_view line = f.line();
      int row = 0;
      if (!fixed_int(line, 0, width, row)) f.read_error();
      for (int i = i0; i <= i1; ++i)
        if (!type_digit(line, width + 2 + static_cast<std::size_t>(i - i0), map(i, j)))
          f.read_error();
    }
  }
}

// Old transposed form: per block of grid rows, one line per grid column,
// one digit per row of the block from line column 1.
void read_old_form(SatelliteFile& f, IArr2& map) {
  for (int j0 = 1; j0 <= JROWS; j0 += kBlock) {
    const int j1 = std::min(j0 + kBlock - 1, JROWS);
    for (int i = 1; i <= ICOLS; ++i) {
      const std::string_view line = f.line();
      for (int j = j0; j <= j1; ++j)
        if (!type_digit(line, static_cast<std::size_t>(j - j0), map(i, j))) f.read_error();
    }
  }
}

// "NEWCELL.INP": IJCT in the current form without the 4 header lines.
void write_newcell() {
  io::Unit& out = open_output_file("NEWCELL.INP");
  std::string line;
  for (int i0 = 1; i0 <= ICOLS; i0 += kBlock) {
    const int i1 = std::min(i0 + kBlock - 1, ICOLS);
    for (int j = JROWS; j >= 1; --j) {
      line = io::fstring("(I3)", {j}) + "  ";
      for (int i = i0; i <= i1; ++i) line.push_back(static_cast<char>('0' + IJCT(i, j)));
      out.write_line(line);
    }
  }
  io::close(1);
}

void read_connections() {
  SatelliteFile f("MAPPGNS.INP", 8);
  f.read(NNSLINK);
  const int n = std::max(NNSLINK, 0);
  for (IArr1* a : {&INLINK, &JNLINK, &ISLINK, &JSLINK}) a->allocate(n);
  for (int p = 1; p <= NNSLINK; ++p) f.read(INLINK(p), JNLINK(p), ISLINK(p), JSLINK(p));
}

}  // namespace

bool read_cell_type_file(const char* name, IArr2& map, bool wide_row_numbers) {
  if (wide_row_numbers) {
    SatelliteFile f(name, 4);
    read_current_form(f, map, 4);
    return false;
  }
  int probe = 0;
  {
    SatelliteFile f(name, 4);
    const std::string_view line = f.line(false);
    if (!fixed_int(line, 0, 3, probe)) f.untested_fault(io::IoStatus::Fault, f.text().line_number());
  }
  SatelliteFile f(name, 4);
  if (probe == JROWS) {
    read_current_form(f, map, 3);
    return false;
  }
  read_old_form(f, map);
  return true;
}

void read_cell_type_maps() {
  allocate_grid_maps();
  if (read_cell_type_file("CELL.INP", IJCT, JROWS > 999)) write_newcell();
  if (IWASP > 0) {
    read_cell_type_file("CELLLT.INP", IJCTCLT, false);
    if (IRESTRAN > 0)
      for (int j = 1; j <= JROWS; ++j)
        for (int i = 1; i <= ICOLS; ++i) IJCT(i, j) = IJCTCLT(i, j);
  }
  if (ICONNECT > 0) read_connections();
}

}  // namespace tamo
