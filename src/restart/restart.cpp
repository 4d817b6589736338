#include "restart/restart.hpp"

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace tamo {

void RSTREAD1() { not_built("RSTREAD1"); }
void RSTREAD2() { not_built("RSTREAD2"); }
void RSTREAD10() { not_built("RSTREAD10"); }

void RSTWRITE(int mode) {
  // Called on fatal paths just before their stop: the crash dump needs the
  // restart layout, which this build does not have yet, so say so in the log
  // and let the caller stop.
  if (mode == 1) {
    if (io::Unit* log = io::find(8))
      log->write_line(" RSTWRITE: THE CRASH DUMP CRASHST.OUT IS NOT AVAILABLE IN THIS BUILD");
    return;
  }
  not_built("RSTWRITE");
}

}  // namespace tamo
