// Decks of closed rectangular basins of square cells for whole runs of the
// executable: the shared cards (two time levels, balances on, the
// conjugate-gradient surface solve, salinity and dye) and the cell files.
#pragma once

#include <functional>
#include <string>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

// Cell types of an nx by ny block of water cells with a closed ring round it.
std::string cell_map(int nx, int ny);

// Card 6 with hydrodynamics, salinity (read from "SALT.INP") and dye (from
// "DYE.INP") on, both with the options of class_row.
std::string constituent_classes(const std::string& class_row);

// Card 10 with kc equal layers, bottom first.
std::string layer_card(int kc);

// The cards every basin run shares: nx by ny cells in kc layers, steps of
// dt seconds with a balance period of nlogper steps.
Deck common_deck(int nx, int ny, int kc, int steps, double dt, int nlogper, const std::string& class_row);

// "CELL.INP", "DXDY.INP", "SALT.INP" and "DYE.INP" of the cells in cell
// order (rows from the south, west to east): bed elevation and surface
// elevation of each cell, and the salinity of each layer from its column,
// row and height in the water column (0 at the bed layer, 1 at the top
// one). "DYE.INP" is the same field. Cells are dx metres square.
void write_cells(const ScratchDir& dir, int nx, int ny, int kc, const std::function<double(int, int)>& belv,
                 const std::function<double(int, int)>& surface,
                 const std::function<double(int, int, double)>& salinity, double dx = 100.0);

// "CELLGVC.INP" (every water cell of the nx by ny basin of cell_map on the
// variable layer scheme) and "GVCLAYER.INP" (count(i, j) active layers of
// each water cell) for a run on generalized vertical layers.
void write_gvc_files(const ScratchDir& dir, int nx, int ny, const std::function<int(int, int)>& count);
// The same for the water cells (type 5) of the cell map text map, in the
// layout of "CELL.INP".
void write_gvc_files(const ScratchDir& dir, const std::string& map, const std::function<int(int, int)>& count);

struct ChannelCase {
  int kc;
  double sea, river, channel;  // salinities (and dye concentrations)
  int flag;                    // elevation boundary: 0 prescribed surface, 1 radiating
  std::string sides = "W";     // the side of the mouth, or the two ends ("WE", "SN")
  bool three_level = false;    // three time levels (card 1 item 4 = 0) ...
  int ncorper = 0;             // ... with a correction pass every ncorper steps
  bool concentration_cells = true;  // the mouth's cells on the concentration boundary lists too
  int len = 10, wid = 4;            // cells along and across the channel
  int steps = 200;                  // steps of the run
};

// A channel 10 cells of 100 m long and 4 wide (or len by wid), 2 m deep, open at its mouth
// to a tide of 10 cm and 1000 s (the elevation and the concentration
// boundary cells the same), closed at its head, where a river of 5 m3/s
// enters as a point source spread over the layers: 200 steps (or steps) of
// 10 s with a balance period of 10 steps. Open at both ends, the
// channel has the tide a quarter period later at its second end, and the
// river enters in its middle.
void write_channel(const ScratchDir& dir, const ChannelCase& c);

// The cards of a mouth along the west column (2, 2..ny+1) under an M2
// tide of 1 m (44712 s): harmonic elevation boundary cells that are also
// the concentration boundary cells, salinity and dye 0 coming in, the
// inflow concentration recovering over 60 steps; each cell's line of the
// sediment boundary cards is sediment_line.
void west_tidal_mouth(Deck& d, int ny, const std::string& sediment_line = "NO SEDIMENT CLASSES: LINE PASSED OVER");

}  // namespace tamo::testing
