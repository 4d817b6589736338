// The file life cycle and the time words that the snapshot and time-series
// writers share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"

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

}  // namespace tamo::outfile
