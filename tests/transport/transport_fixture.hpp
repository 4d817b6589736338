// Small basins for the transport tests: a rectangle of water inside a ring
// of closed cells, equal layers, 100 m cells, prescribed step-averaged
// flows made volume-consistent by closing the continuity of every layer,
// and every transport control at a plain serial two-level run.
#pragma once

#include <string>

#include "platform/farray.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

// Builds an nx x ny basin with kc layers and depth h (m) in dir; the grid
// set-up runs with the logs open. Classes off, upwind first order, DT = 60 s,
// N = 1, no boundaries, sources or diffusivity.
void build_transport_basin(const ScratchDir& dir, int nx, int ny, int kc, float h = 2.0f);

// Cell index of water cell (i, j), 1 <= i <= nx, 1 <= j <= ny.
int cell(int i, int j);

// Zeroes the flows of closed faces, sets HP = H1P + dt/A (depth sum of the
// horizontal divergence), the vertical flows W2 from each layer's balance,
// the face velocities U2, V2 and the reciprocal depths.
void close_continuity(float dt);

// Starts the next pass: the present depths become the previous level.
void next_pass();

// Sum of c HP A DZC over the water cells, in double.
double column_mass(const RArr2& c);

// Adds cell L as a concentration open boundary on side 'S', 'W', 'E' or
// 'N', with return period period (steps), constants c1 (bottom) and c2
// (top) for every constituent, no series.
void add_open_boundary(char side, int L, int period, float c1, float c2);

// Sizes the tables of one point source, one control structure and one
// withdrawal-return pair (all counts stay 0; factors 1).
void allocate_source_tables();

// Volume-consistent flows of the nx x ny basin in every layer: a gyre from a
// stream function that vanishes on the basin's edge, reversing with depth,
// plus a depth-varying exchange that drives vertical flow and a small
// sloshing that moves the surface; the sign turns every ten passes.
void gyre_flows(int nx, int ny, int pass);

// The same basin on generalized vertical layers: a gyre carried evenly by
// the open layers of every face (so that the depth-integrated flow has no
// divergence) plus an exchange between the layers of each U face that sums
// to nothing over them, both reversing every ten passes; the depth and the
// vertical flows from the continuity of each cell's stretched active
// layers.
void gvc_gyre_flows(int nx, int ny, int pass);

// A channel of n cells along I (or J) with uniform flow at Courant number
// cr (negative: against the axis), open boundaries at both ends with inflow
// value 10 and no return period, salinity 30 in cells 10..20 and 0 elsewhere.
struct Channel {
  bool along_j;
  float cr;
  int n = 40;
  int at(int m) const { return along_j ? cell(1, m) : cell(m, 1); }
};
void build_channel(const ScratchDir& dir, const Channel& c, int kc);

}  // namespace tamo::testing
