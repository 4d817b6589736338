// The routines that the water-quality step and its set-up call, reached
// through one table of entry points. In a run every entry is the model's
// own routine (a kinetics option or grid form still to be built is a stub
// that stops with the not-built message); tests replace entries with
// doubles, and reset_wq_members() puts the routines back.
#pragma once

namespace tamo {

struct WqMembers {
  using Fn0 = void (*)();
  using FnNext = void (*)(int&);
  using FnDay = void (*)(float&);

  // set-up
  FnNext RWQ3DWC, RWQ3DSD;
  Fn0 WQWCAVG0, RWQWCRST, SMSETUP, RWQSDRST;
  // run-time inputs
  FnNext RWQICI, RWQAGR, RWQSTL, RWQSDICI;
  Fn0 RCWQSR, RWQSUN, RWQPSL, WQATMDEP;
  FnDay RWQBENZ;
  // transport on sigma and on generalized vertical layers
  Fn0 CALWQC, CALWQCGVC;
  // kinetics by option 0..3 and grid (0 sigma, 1 generalized vertical)
  Fn0 kinetics[4][2];
  // outputs and diagenesis
  Fn0 WWQNEG, WWQWCTS, WWQWCBIN, SMSTEP, SMSTEPGVC, WWQSDTS, WWQSDBIN;
};

// The table the water-quality step calls through.
WqMembers& wq_members();
// The table with every entry set to the model's own routine.
const WqMembers& real_wq_members();
// Puts the model's own routines back into every entry.
void reset_wq_members();

// The kinetics routine of option IWQKIN on the grid of IGVC, or none for
// an option outside 0..3 (no kinetics), and its name.
WqMembers::Fn0 selected_kinetics(const WqMembers& m);
const char* selected_kinetics_name();

}  // namespace tamo
