// Pieces shared by the linkage files of the three-dimensional eutrophication
// program (ICMLINK) and of the whole-grid water-quality program (RCALINK):
// the flow map of the internal connections ("FLWMAP.INP") with the
// internal-flow table of its lines, the inflow cell list, the inflow record
// ("INFLOW.DAT"), the check of the connection cells against the grid, and
// unformatted records of reals written from one buffer.
//
// The flow map joins, line by line, the dump cell (the outside cell that
// stands for every flow entering or leaving the grid) and the cells of the
// flow sources, the hydraulic structures, the withdrawal-return pairs and
// the two partners of the sub-grid channel links.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/units.hpp"
#include "state/gridlink.hpp"

namespace tamo::gridlink {

enum class Kind : std::uint8_t { Source, Structure, Pair, ChannelU, ChannelV };

// One line of the flow map: from cell (i1, j1) to cell (i2, j2); entry n of
// the table it comes from.
struct Line {
  int i1, j1, i2, j2;
  Kind kind;
  int n;
};

// The lines of the flow map in their fixed order: every flow source (from
// the dump cell), every structure (to the dump cell when it has no
// downstream cell), every withdrawal-return pair (withdrawal to return),
// the links with a first partner (partner to host), then those with a
// second partner. Kept for the run; sets NINTFL when written is true, else
// NINTFL = 0 and no line is kept.
void build_flow_map(int idmp, int jdmp, bool written);
const std::vector<Line>& lines();

// Stops the run when the dump cell, read from the control file `control`,
// or a cell of the sources, structures, pairs or channel links lies outside
// the grid, naming the file and the entry.
void check_cells(std::string_view control, int idmp, int jdmp);

// "FLWMAP.INP" started afresh: the lines, 4I10 each.
void write_flow_map();

// The inflow cell list `name` started afresh: four heading lines, then per
// flow source its number, column and row.
void write_inflow_cells(std::string_view name);

// Period-mean inflow of each flow source (m3/s): the inflowing part of its
// constant layer flows plus, with a flow series, the series' inflowing
// part. inflow holds NQSIJ values.
void form_inflows(std::vector<float>& inflow);

// Appends one line group to "INFLOW.DAT": the time (days), then the inflows,
// thirteen a line, each continuation line starting again with the wide field.
void append_inflows(float time, const std::vector<float>& inflow);

// The internal-flow table of the period, NINTFL lines x KC layers, line
// index fastest (m3/s, positive from the first cell of a line to the
// second): the outflowing parts of the sources, the structure flows, the
// pair flows in the withdrawal layer, the channel flows shared over the
// layers by their thickness fractions.
void form_internal_flows(std::vector<float>& q);
inline float qintfl(const std::vector<float>& q, int line, int k) {
  return q[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(NINTFL) + static_cast<std::size_t>(line - 1)];
}

// Text twin of the internal-flow record: its heading and an empty line, then
// per line its number and the flows of layers 1..KC, six a line.
void write_internal_flows_text(io::Unit& u, const std::vector<float>& q);

// Text twin of the hydrology records: its heading and an empty line, then
// per water cell its index, column, row and the period-mean rain,
// surface-water and groundwater evaporation, infiltration and groundwater
// exchange (m3/s) in the given line layout.
void write_hydrology_text(io::Unit& u, std::string_view line_format);

// Deletes a file (opened and closed with deletion), as the linkage empties
// the files that a run appends to.
void empty(std::string_view name);

// Writes n reals as one unformatted record.
void record(io::Unit& u, const float* values, std::size_t n);
inline void record(io::Unit& u, std::span<const float> values) { record(u, values.data(), values.size()); }
inline void record(io::Unit& u, float value) { record(u, &value, 1); }

}  // namespace tamo::gridlink
