// Shared pieces of the series readers: series held as read until the
// kind's tables can be sized, the copy into the tables, and the log line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "input/satellite.hpp"
#include "platform/farray.hpp"

namespace tamo::series_detail {

// One series as read, point by point: the time of point m (1-based) and its
// value columns in a row, column c (0-based) at (m - 1) x columns + c.
// Storage grows with the points actually read, whatever count the head gave.
struct Staged {
  int count = 0;      // point count as stored in the kind's ...NPT
  int columns = 0;
  float tfac = 0.0f;  // time factor
  float tadd = 0.0f;  // time offset
  std::vector<float> time;
  std::vector<float> value;

  // Clears the series for a head of count_read points of `columns` values
  // with the head's time factor and time offset.
  void start(int count_read, int columns_per_point, float time_factor, float time_offset);
  // Appends point time t with its values 0 and returns its row.
  float* add_point(float t);
  int points() const { return static_cast<int>(time.size()); }
  float& at(int m, int c) { return value[slot(m, c)]; }
  float at(int m, int c) const { return value[slot(m, c)]; }

 private:
  std::size_t slot(int m, int c) const {
    return static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
  }
};

using StagedKind = std::vector<Staged>;

// Point extent of a kind's tables: its longest series, at least 2.
int point_extent(const StagedKind& s);

// Sizes the head fields (series 1..slots) and the time column (points x
// slots) of a kind and copies the staged series in; cursors start at 1.
void store_heads(const StagedKind& s, int slots, int points, IArr1& npt, RArr1& tfac, RArr1& tadd,
                 IArr1* ptr, RArr2& time);
// Sizes val (points x slots) and copies value column col of every series.
void store_column(const StagedKind& s, int slots, int points, int col, RArr2& val);
// Sizes val (points x layers x slots) and copies columns col0 .. col0 +
// layers - 1 of every series as layers 1..layers.
void store_layers(const StagedKind& s, int slots, int points, int col0, int layers, RArr3& val);

// Layer count of the per-layer columns (KC, at least 1).
int layer_count();

// One line in "TAMOLOG.OUT" (passed over when the log is not open).
void log_line(std::string_view text);

// A tested read of a series head whose values are logged before the read
// status is looked at: items(r) reads, after(status) logs; a fault then
// stops with the file's read-error message.
template <class Items, class After>
void read_head_then(SatelliteFile& f, Items&& items, After&& after) {
  io::ListReader r(f.text());
  items(r);
  const io::IoStatus st = r.finish();
  after();
  if (st != io::IoStatus::Ok) f.read_error();
}

}  // namespace tamo::series_detail
