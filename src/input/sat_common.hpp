// Shared pieces of the readers of the cell-order satellite files: passing
// over the header lines between blocks, and the check of a bed layer count.
#pragma once

#include <string>

#include "input/satellite.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"

namespace tamo::sat_detail {

// Passes over `lines` whole lines (the header of a further block), untested.
inline void skip_header(SatelliteFile& f, int lines) {
  for (int i = 0; i < lines; ++i) f.line(false);
}

// A bed layer count that the record layout asks for must name layers of
// the bed: the values go into layers 1..NL and layer NL is copied below.
inline void check_bed_layers(const SatelliteFile& f, int nl) {
  if (nl >= 1 && nl <= KB) return;
  fatal(" THE LAYER COUNT NL = " + std::to_string(nl) + " OF FILE " + f.name() +
            " IS NOT A NUMBER OF BED LAYERS OF THE MODEL (1.." + std::to_string(KB) + ")",
        {6, 8});
}

}  // namespace tamo::sat_detail
