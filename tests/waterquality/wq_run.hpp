// The test basin of the water-quality control-file tests, read and made
// ready for the run-time water-quality inputs: clock at the start, profile
// weights of the open boundaries, no rain, the readers' memory cleared.
#pragma once

#include <functional>
#include <string>

#include "support/scratch.hpp"
#include "waterquality/wq_deck.hpp"

namespace tamo::testing {

// Writes the deck (changed by edit) and the extra files into dir and reads
// the control file; false when the reading stopped (the console in *console).
bool read_basin(const ScratchDir& dir, const std::function<void(WqDeck&)>& edit = {},
                std::string* console = nullptr);

// Cell index of column i, row j of the basin.
int cell(int i, int j);

// n lines of text, as the fixed heading lines of an input file.
std::string heading_lines(int n);

}  // namespace tamo::testing
