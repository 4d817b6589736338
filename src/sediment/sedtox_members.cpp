// The table of the routines the sediment and toxic step calls, the check
// that a run selects none of them while it is still a stub, and the
// start-up checks of the step's inputs.
#include "sediment/sedtox_members.hpp"

#include <string>

#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "sediment/bank_erosion.hpp"
#include "sediment/bed.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/controls.hpp"
#include "state/output.hpp"

namespace tamo {

const SedToxMembers& real_sedtox_members() {
  // An entry left out of this list would be a null pointer, and the initializers must follow the
  // declaration order of SedToxMembers.
  static const SedToxMembers table{
      .CALSED = &CALSED,
      .CALSEDGVC = &CALSEDGVC,
      .CALSND = &CALSND,
      .CALSNDGVC = &CALSNDGVC,
      .BANKEROS = &BANKEROS,
      .BANKEROSGVC = &BANKEROSGVC,
      .TOXFLX = &TOXFLX,
      .BEDLAYER = &BEDLAYER,
      .BEDCONS = &BEDCONS,
      .BEDCONS9 = &BEDCONS9,
      .CALTOXB = &CALTOXB,
      .TOXKIN = &TOXKIN,
      .FOODCHAIN = &FOODCHAIN,
      .RSTWRITE = &RSTWRITE,
  };
  return table;
}

// Hands out a reference to the single changeable table, filled from the real one on first use. The
// sediment step calls through it, so a replaced entry takes effect on its next call.
SedToxMembers& sedtox_members() {
  static SedToxMembers table = real_sedtox_members();
  return table;
}

// Overwrites the entries in place, so references taken earlier stay valid.
void reset_sedtox_members() { sedtox_members() = real_sedtox_members(); }

const char* first_unbuilt_sedtox_member() {
  // These switches must follow the conditions in sedtox_step, or a run could pass this check and
  // still reach a stub. ICONSOL selects exactly one consolidation routine when cohesive or sand
  // transport is on.
  const bool coh = TRANSW(6) >= 1, snd = TRANSW(7) >= 1, tox = TRANSW(5) >= 1;
  const struct {
    bool selected;
    const char* name;
  } order[] = {
      {coh, "CALSED"},
      {snd, "CALSND"},
      {(coh || snd) && ISBANKERO >= 1, "BANKEROS"},
      {tox, "TOXFLX"},
      {coh || snd, "BEDLAYER"},
      {(coh || snd) && ICONSOL == 9, "BEDCONS9"},
      {(coh || snd) && ICONSOL != 9, "BEDCONS"},
      {tox && NCALTOXB >= 1, "CALTOXB"},
      {tox, "TOXKIN"},
      {tox && IFOODCH >= 1, "FOODCHAIN"},
  };
  // The first match wins, so the array order decides which name is reported.
  for (const auto& m : order)
    if (m.selected && is_not_built(m.name)) return m.name;
  return nullptr;
}

void sedtox_startup_checks() {
  const bool coh = TRANSW(6) >= 1 && NSED >= 1;
  // The size test must precede the read of ISURFERO(1), which an unallocated array could not
  // serve.
  if (coh && ISURFERO.size() > 0 && ISURFERO(1) == 999 && ILAYTAUC != 1)
    fatal({" CARD 40: SURFACE-EROSION OPTION 999 TAKES THE CRITICAL STRESS OF EVERY BED LAYER",
           " FROM \"TAU_CRIT_COH.INP\", BUT CARD 361 DOES NOT READ IT (ILAYTAUC = 1):",
           " THE CRITICAL STRESS WOULD BE ZERO"},
          {6, 7, 8});
  auto warn = [](const std::string& line) {
    console_line(line);
    // Unit 8 may not be open yet; the console still gets the line.
    if (io::is_open(8)) io::get(8).write_line(line);
  };
  if (TRANSW(5) >= 1 && !(TRANSW(6) >= 1 || TRANSW(7) >= 1))
    warn(" WARNING: TOXICS ARE ON WITHOUT COHESIVE OR SAND TRANSPORT: NO PARTITIONING, BED EXCHANGE OR DECAY "
         "OF THE TOXICS WILL RUN");
  if (TRANSW(5) >= 1 && (ITOXB2 < 0 || ITOXB2 > 2))
    warn(" WARNING: BED TOXIC CORRECTION OPTION ITOXB2 = " + std::to_string(ITOXB2) +
         " IS NOT 0, 1 OR 2: THE BED TOXIC STEP APPLIES NO CORRECTION");
}

}  // namespace tamo
