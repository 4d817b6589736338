// Steps of the reader after the last card of "TAMO.INP".
#include "input/cards_output.hpp"
#include "input/inread.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

// With wetting and drying on, the wet/dry change log "WETDRYCHG.OUT" is
// started afresh with its head line: the start time of the run in days and
// the two wet-cell counters as they stand after the input. The two-level
// wet/dry solvers append to it during the run.
void start_wetdry_change_log() {
  if (IWETDRY <= 0) return;
  const int unit = io::free_unit();
  io::open(unit, "WETDRYCHG.OUT");
  io::close(unit, io::CloseMode::Delete);
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(unit, "WETDRYCHG.OUT", append);
  const float start_days = TUNIT * TSTART / 86400.0f;
  io::fwrite(unit, "(F12.4,2I8)", {start_days, LWETCNT, LWETCNT1});
  io::close(unit);
}

}  // namespace

// Checks that follow the cards, made before the final copy of the file: the
// output families that are switched on must have non-zero divisors in their
// triggers. Then the wet/dry change log gets its head.
void finish_control_cards() {
  check_output_divisors();
  start_wetdry_change_log();
}

}  // namespace tamo
