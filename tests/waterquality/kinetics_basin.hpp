// The 3 x 3 two-layer test basin of the control-file tests read with a
// kinetics option, and the helpers the kinetics tests share.
#pragma once

#include <functional>

#include "support/scratch.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wq_deck.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo::testing {

// Reads the basin with kinetics option 2 and temperature tables from -30 to
// +70 degC, then puts the run state the kinetics read: 20 degC fresh water
// at rest, every cell inside the model, the clock at the start, and the
// state after transport copied into WQWCO.
void read_kinetics_basin(const ScratchDir& dir, const std::function<void(WqDeck&)>& edit = {});

// Every process that leaves a closed box switched off: no loads, benthic
// fluxes, bed settling, denitrification or macroalgal floor; fixed P:C
// ratio; distribution fractions that sum to one.
void close_the_box();

// Every rate set to zero, so that a test switches on one process.
void silence_processes();

// The kinetic step as the water-quality step makes it: WQWCO from WQWC,
// then the kinetics.
void kinetic_step(void (*kinetics)() = &WQSKE2);

// Water-column mass (g) of a weighted sum of variables over the basin.
double mass(const std::function<double(int, int)>& conc);

}  // namespace tamo::testing
