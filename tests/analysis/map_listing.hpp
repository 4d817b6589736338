// Reading the letter maps of a run listing back: the legend's range and the
// picture under a title line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamo::testing {

struct ListedMap {
  float top = 0;     // upper bound of the first class
  float bottom = 0;  // lower bound of the last class
  // The picture, one text per grid column I = 1..ICOLS (rows J from left to
  // right), of the first block of rows.
  std::vector<std::string> columns;
};

// Index of the first line equal to title at or after from; -1 when none.
inline int find_line(const std::vector<std::string>& lines, const std::string& title, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == title) return i;
  return -1;
}

// The map printed after the title line at index at: the title's two empty
// lines, nlev legend lines, the "1" line, the block header with its two
// empty lines, then ncols picture lines.
inline ListedMap read_map(const std::vector<std::string>& lines, int at, int ncols, int nlev = 49) {
  ListedMap m;
  const int legend = at + 3;
  if (legend + nlev + 4 + ncols > static_cast<int>(lines.size())) {
    ADD_FAILURE() << "listing ends inside the map after line " << at;
    return m;
  }
  m.top = std::stof(lines[legend].substr(5, 12));
  m.bottom = std::stof(lines[legend + nlev - 1].substr(28, 12));
  const int pic = legend + nlev + 4;
  for (int i = 0; i < ncols; ++i) {
    const std::string& row = lines[pic + i];
    m.columns.push_back(row.size() > 9 ? row.substr(9) : std::string());
  }
  return m;
}

}  // namespace tamo::testing
