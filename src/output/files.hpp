// The file life cycle and the time words that the snapshot and time-series
// writers share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo::outfile {

// Model time in input time units, formed in single precision in this order.
inline float model_time() {
  return IDTDYN == 0 ? (TUNIT * TSTART + DT * static_cast<float>(N)) / TUNIT
                     : static_cast<float>(TIMESEC / TUNIT);
}

// Model time in days.
inline float model_days() {
  return IDTDYN == 0 ? (TUNIT * TSTART + DT * static_cast<float>(N)) / 86400.0f
                     : static_cast<float>(TIMESEC / 86400.0);
}

// Starts a text file afresh on a unit: open, close with deletion, open.
inline void recreate(int unit, std::string_view name) {
  io::open(unit, name);
  io::close(unit, io::CloseMode::Delete);
  io::open(unit, name);
}

// Opens a file that replaces any earlier one of the name on a free unit;
// 0 when no unit is free or the file cannot be created.
inline int open_fresh(const char* name) {
  const int u = io::free_unit();
  if (u == 0) return 0;
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  return io::open(u, name, fresh) == io::IoStatus::Ok ? u : 0;
}

// Opens a text file in append position, creating it when it is missing.
inline void open_append(int unit, std::string_view name) {
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  io::open(unit, name, opt);
}

// Opens a binary stream afresh (any earlier file of the name deleted).
inline void recreate_stream(int unit, std::string_view name) {
  io::OpenOptions opt;
  opt.form = io::FileForm::Unformatted;
  opt.access = io::FileAccess::Stream;
  io::open(unit, name, opt);
  io::close(unit, io::CloseMode::Delete);
  io::open(unit, name, opt);
}

// Text padded with blanks (or cut) to a field width, as a text field of that
// many characters holds it.
inline std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// The time record of a snapshot block: the step and the model time.
inline void time_record(io::Unit& u, float time) { io::cached_format("(I10,F12.4)").write(u, {N, time}); }

// Header of a horizontal contour file: the title, the number of cell
// records per block and of value columns, and the level code of each
// column (0 the surface layer, 99 the bottom layer, -99 the bed).
inline void contour_header(io::Unit& u, std::string_view title, int cells, int columns) {
  static const float codes[3] = {0.0f, 99.0f, -99.0f};
  io::fwrite(u, "(A80)", {padded(title, 80)});
  io::fwrite(u, "(2I10)", {cells, columns});
  io::cached_format("(12E12.4)").write(u, std::span<const float>(codes, static_cast<std::size_t>(std::clamp(columns, 0, 3))));
}

// Values of the layers K = 1..KC of one cell, bed layer first, twelve a line.
inline void layer_record(io::Unit& u, std::span<const float> values) {
  io::cached_format("(12E12.4)").write(u, values);
}

// Header of a vertical-section file: the title's first 40 characters and
// the section name, the cell and layer counts, the layer-centre heights ZZ.
inline void section_header(io::Unit& u, std::string_view title, std::string_view section_name, int cells) {
  io::fwrite(u, "(A40,2X,A20)", {padded(title, 40), padded(section_name, 20)});
  io::fwrite(u, "(2I10)", {cells, KC});
  layer_record(u, std::span<const float>(ZZ.data(), static_cast<std::size_t>(std::max(KC, 0))));
}

// The record of water cell L in a contour file by its layout: 0 the values
// alone, 1 after the cell's column and row, 2 after these and the cell's
// centre coordinates; other layouts write nothing.
inline void cell_record(io::Unit& u, int layout, int L, std::span<const float> values) {
  static io::FList list;
  if (layout == 0) {
    io::cached_format("(1X,8E14.6)").write(u, values);
    return;
  }
  if (layout != 1 && layout != 2) return;
  list.clear();
  list << IL(L) << JL(L);
  if (layout == 2) list << DLONG(L) << DLAT(L);
  list.add(values);
  io::cached_format("(2I5,1X,8E14.6)").write(u, list);
}

}  // namespace tamo::outfile
