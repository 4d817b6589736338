// One water column for the jet model: a single cell of a given depth with
// still, uniform water, and jet tables sized and filled as the reader
// leaves them, so a test changes only what it is about.
#pragma once

#include <string>
#include <vector>

#include "support/scratch.hpp"

namespace tamo::testing {

inline constexpr int kJetCell = 2;  // cell index L of the column

// The column: one cell of kc equal layers (grid_fixture's set-up), the
// series columns 0 that a jet without series reads, then
// jet_column_fields. N = 1, DT = 10 s, time unit 1 s, no class active.
void jet_column(int kc, float depth);
// On a grid already built: every cell with its bed at -depth (m) and still
// water of salinity 0 and 20 deg C, grid axes east and north.
void jet_column_fields(float depth);

// Jet tables for n jets, each a source jet (kind 1) in the column with one
// vertical port of 0.1 m at 0.5 m above the bed discharging 0.01 m3/s of
// the ambient water: Froude factor 1, tolerance 1e-2, 5000 elements of at
// most 50 iterations, summed entrainment, centreline penetration test, update
// every pass, no record files, 12 output levels. The jet results are
// sized last, as the model sizes them.
void jet_tables(int n);

// Salinity of layer K set to s(K) and temperature to t in the column.
void layer_salinity(const std::vector<float>& s);

// The numeric records of a jet file, header lines left out: each line's
// blank-separated numbers.
std::vector<std::vector<double>> numeric_lines(const ScratchDir& dir, const std::string& name);

// Lines of a text that start with prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);

}  // namespace tamo::testing
