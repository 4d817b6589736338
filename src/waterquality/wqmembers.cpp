/*
 * Holds one writable table of function pointers, first filled as a copy of a constant table and
 * refilled from it on reset. Callers get it by reference, so a replaced entry acts on the next
 * call through it. The kinetics choice reads IWQKIN and IGVC at each request.
 */
#include "waterquality/wqmembers.hpp"

#include "state/controls.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/rwq3dwc.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {

namespace {

// Rows and columns must stay in step with the kinetics initialiser below, because name and routine
// are looked up separately with the same indices.
const char* const kKineticsNames[4][2] = {
    {"WQSKE0", "WQSKE0"}, {"WQSKE1", "WQSKE1"}, {"WQSKE2", "WQSKE2"}, {"WQSKE3", "WQSKE3GVC"}};

int grid_column() { return IGVC == 1 ? 1 : 0; }

}  // namespace

const WqMembers& real_wq_members() {
  static const WqMembers real{
      .RWQ3DWC = &RWQ3DWC,
      .RWQ3DSD = &RWQ3DSD,
      .WQWCAVG0 = &WQWCAVG0,
      .RWQWCRST = &RWQWCRST,
      .SMSETUP = &SMSETUP,
      .RWQSDRST = &RWQSDRST,
      .RWQICI = &RWQICI,
      .RWQAGR = &RWQAGR,
      .RWQSTL = &RWQSTL,
      .RWQSDICI = &RWQSDICI,
      .RCWQSR = &RCWQSR,
      .RWQSUN = &RWQSUN,
      .RWQPSL = &RWQPSL,
      .WQATMDEP = &WQATMDEP,
      .RWQBENZ = &RWQBENZ,
      .CALWQC = &CALWQC,
      .CALWQCGVC = &CALWQCGVC,
      .kinetics = {{&WQSKE0, &WQSKE0}, {&WQSKE1, &WQSKE1}, {&WQSKE2, &WQSKE2}, {&WQSKE3, &WQSKE3GVC}},
      .WWQNEG = &WWQNEG,
      .WWQWCTS = &WWQWCTS,
      .WWQWCBIN = &WWQWCBIN,
      .SMSTEP = &SMSTEP,
      .SMSTEPGVC = &SMSTEPGVC,
      .WWQSDTS = &WWQSDTS,
      .WWQSDBIN = &WWQSDBIN,
  };
  return real;
}

WqMembers& wq_members() {
  static WqMembers table = real_wq_members();
  return table;
}

void reset_wq_members() { wq_members() = real_wq_members(); }

// The range test keeps the array index valid; a caller must check for null before calling the
// result.
WqMembers::Fn0 selected_kinetics(const WqMembers& m) {
  if (IWQKIN < 0 || IWQKIN > 3) return nullptr;
  return m.kinetics[IWQKIN][grid_column()];
}

const char* selected_kinetics_name() {
  if (IWQKIN < 0 || IWQKIN > 3) return nullptr;
  return kKineticsNames[IWQKIN][grid_column()];
}

}  // namespace tamo
