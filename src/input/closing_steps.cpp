// Steps of the reader after the last card of "TAMO.INP".
#include <string>

#include "input/cards_output.hpp"
#include "input/inread.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"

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

// Turbulence closure 1 divides by QQ, by the length scale and by the closure
// constant B1 at every interface: with more than one layer and closure 1
// switched on, the floors of QQ and of the length scale and the constant B1
// must be positive.
void check_turbulence_constants() {
  if (KC <= 1 || ITURBOPT != 1 || CLASSOPT(0) < 0) return;
  struct Entry {
    const char* name;
    int item;
    float value;
  };
  const Entry entries[] = {{"QQMIN", 10, QQMIN}, {"TLENMIN", 12, TLENMIN}, {"CTE2", 2, CTE2}};
  for (const Entry& e : entries)
    if (!(e.value > 0.0f)) {
      const std::string what = std::string(" OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, ") + e.name + " =";
      fatal(io::fstring("(A,I3,A,E12.4)", {" CARD 13 ITEM", e.item, what, e.value}), {6, 8, 7});
    }
}

// Checks that follow the cards, made before the final copy of the file: the
// output families that are switched on must have non-zero divisors in their
// triggers. Then the wet/dry change log gets its head.
void finish_control_cards() {
  check_output_divisors();
  check_turbulence_constants();
  start_wetdry_change_log();
}

}  // namespace tamo
