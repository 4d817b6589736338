// A closed basin prepared for one two-level pass of the three-dimensional
// flow: grid, geometry, layer constants and every field the momentum
// forcing, the layer-velocity solve and the bottom drag read, at rest.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tamo::testing {

// Builds the basin of the picture (see grid_fixture.hpp; 100 m cells, 2 m
// deep, bottom at -2 m) with kc equal layers inside run_with_logs: every
// face open, wet, at rest; uniform vertical viscosity 1e-3 m2/s; the
// controls of a plain two-level run (no options), DT = 10 s, RAMPFAC = 1,
// GBUOYNOW = 9.81, N = 1 of 100 steps. after_sizes runs as in
// build_grid_through_setbc.
void flow_basin(const std::vector<std::string>& rows, int kc,
                const std::function<void()>& after_sizes = {});

// Sets the depth-integrated flows UHDYE, VHDXE and UHE, VHE of every face
// to the thickness-weighted sums of UHDY, VHDX, and U, V to the layer
// flows over face depth and width.
void layer_flows_to_velocities();

// Sizes the withdrawal-return tables for one pair (NQWR = 1), every entry
// zero, no flow series.
void one_withdrawal_return_pair();

}  // namespace tamo::testing
