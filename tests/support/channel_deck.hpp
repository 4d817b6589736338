// A channel network for whole runs of the executable: a main channel along
// I open to a tide at its mouth, with a branch along J meeting it at a
// junction and a river entering at the head of the branch, salinity by the
// flux-corrected scheme; optionally the behaving tracer.
#pragma once

#include <functional>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

// Writes the deck and its files into dir for a run of the given steps of
// 10 s; edit changes the master cards before they are written. With
// tracer, the behaving tracer rides along: 5 in the river, 0 at the sea,
// none at the start, neither lost, sinking nor swimming.
void write_channel_network(const ScratchDir& dir, int steps, bool tracer = false,
                           const std::function<void(Deck&)>& edit = {});

// Closes the network's mouth: no tide, no open boundary and no sea
// salinity, so only the river's water enters.
void close_channel_mouth(Deck& d);

}  // namespace tamo::testing
