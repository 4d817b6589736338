// Work the two-time-level drivers do themselves between their members'
// calls: level copies, corner depths and cross-face velocities, bottom
// stresses, slope ratios and the turbulence boundary values at the bed and
// the surface. Cells L = 2..LA.
//
// On sigma layers the bottom layer of every cell and face is layer 1 and
// the bed interface is 0; on generalized vertical layers each cell's bottom
// active layer is KGVCP, each U face's KGVCU and each V face's KGVCV, and
// the bed interface of the cell is KGVCP - 1. The surface interface is KC
// on both grids.
#pragma once

#include "state/run_threads.hpp"

namespace tamo::frame {

// The element-wise loops of the drivers run on the team of threads over
// grids large enough to repay starting it, and where the layered members
// run on theirs (layered_team): those leave the fields the loops read in
// the team's caches, which one thread would have to fetch.
inline bool wide() { return wide_grid() || layered_team(); }

// The vertical grid the loops below serve: false sigma layers (the
// start-up value), true generalized vertical layers. Set by the driver at
// its entry.
void set_generalized_layers(bool on);
bool generalized_layers();

// Bottom layer of cell L, of its U face and of its V face on the grid in
// force (1 on sigma layers).
int bottom_layer(int L);
int bottom_layer_u(int L);
int bottom_layer_v(int L);

// The cells l0..l1-1 in runs over which the bottom layers ka[L] and kb[L]
// (indexed by cell number) stay the same: run(a, b, ka, kb) for each run
// of at least kMinLayerRun cells, gather(a, b) for the cells between,
// whose layers change too often for a run to pay. A loop over a run reads
// each field at one fixed layer, contiguously; gather reads each cell's
// own layer.
inline constexpr int kMinLayerRun = 8;
template <class Run, class Gather>
void by_layer_runs(const int* ka, const int* kb, int l0, int l1, Run&& run, Gather&& gather) {
  int g0 = l0;  // first cell not yet handed on
  for (int a = l0; a < l1;) {
    int b = a + 1;
    while (b < l1 && ka[b] == ka[a] && kb[b] == kb[a]) ++b;
    if (b - a >= kMinLayerRun) {
      if (g0 < a) gather(g0, a);
      run(a, b, ka[a], kb[a]);
      g0 = b;
    }
    a = b;
  }
  if (g0 < l1) gather(g0, l1);
}

// Previous-level copies of the depths, face depths, face flows, layer
// velocities and layer flows; clears the run maxima of the Courant numbers.
void copy_levels_at_setup();

// Corner depth HPCOR and the bottom-layer cross-face velocities UATV, VATU
// of the new level; at set-up also the static corner depth HSTATCOR and the
// previous-level U1ATV, V1ATU.
// With plain_mean (the three-level drivers) HPCOR is the plain mean of the
// previous-level depths of the cell and its west, south and south-west
// neighbours.
void corner_depths(bool setup, bool plain_mean = false);

// Clears the run maxima of the Courant numbers (the three-level drivers,
// whose levels come from the cold start or the restart as they are).
void clear_courant_maxima();

// Kinematic bottom stress BSTRX, BSTRY of the new level (BSTRX1, BSTRY1 of
// the previous one): drag times speed plus the laminar term, times the
// bottom-layer face velocity.
void bottom_stress_new();
void bottom_stress_previous();

// Ratios of the bottom stress to the down-slope gravity term of each face
// (1 where the bed does not fall towards the cell).
void slope_ratios();

// Corner-exclusion mask: cells with a face stress weight above 1.5 keep
// the plain weights. Computed once per run.
void set_corner_mask();

// Closed-face weights TBCE, TBCW, TBCN, TBCS of the bed turbulence value.
void closed_face_weights();

// Turbulence boundary values QQ (new level) or QQ1 (previous level) at the
// bed and the surface from the bottom and surface stresses of that level,
// in the form the wave option and the corner option select. Returns false
// when the options leave the values as they were.
bool turbulence_boundary(bool previous_level);

// The form F7 uses: 0 none, 1 plain, 2 closed-face corrected, 3 wave.
int boundary_form();

// The turbulence boundary values of the three-level drivers: without face
// weights (IWAVEOPT = 0), the wave form at the bed (IWAVEOPT > 0), nothing
// for IWAVEOPT < 0 (returns false then).
bool turbulence_boundary_three_level(bool previous_level);

// bottom_stress_new(), then slope_ratios() with slope, then
// turbulence_boundary(false), in one parallel region (a barrier between
// the sweeps); returns what turbulence_boundary returns.
bool bottom_stress_and_turbulence_boundary(bool slope);
// bottom_stress_new(), then turbulence_boundary_three_level(false), in one
// parallel region.
bool bottom_stress_and_turbulence_boundary_three_level();

}  // namespace tamo::frame
