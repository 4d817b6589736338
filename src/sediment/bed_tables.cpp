#include "sediment/bed_tables.hpp"

#include "platform/stop.hpp"

namespace tamo {

// The tables come with the sediment bed; until then a sediment run cannot
// reach this point, since the bed initialisation stops it first.
void write_bed_restart_tables(int /*mode*/) { not_built("BEDRST_SED.OUT"); }

}  // namespace tamo
