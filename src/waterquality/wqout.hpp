// Water-quality result writers: the water-column time series "WQWCTS.OUT",
// the negative-concentration log, and the interval statistics of the binary
// files "WQWCAVG.BIN", "WQWCMIN.BIN", "WQWCMAX.BIN", "WQDOCOMP.BIN" and
// "WQDIURDO.BIN" with their reset routines.
//
// After a kinetics call WQWCO holds the start plus the end value of every
// variable the kinetics advanced (WQADVANCED); the writers read half of it
// as the step average, and the value itself of a held variable, and never
// change either, so several writers after one step, or a location listed
// twice, all see the same average.
#pragma once

namespace tamo {

// Dissolved-oxygen saturation (g/m3) at temperature t (degC) and salinity
// s (ppt), the Benson and Krause equation.
float dosat(float t, float s);

// One line per layer of each time-series location: the chlorophyll of the
// active algal groups, the other active variables, macroalgae, temperature,
// salinity, DO saturation, the reaeration velocity and the wind term.
void WWQWCTS();
// The older 21-value layout of "WQWCTS.OUT" (derived totals).
void WWQWCTS2();
// Appends a line for every negative concentration to the log named by
// NCOFN when IWQNC = 1; the values are not changed.
void WWQNEG();

// Adds the water-column quantities of the step to their statistics and
// writes the binary snapshots on their output intervals.
void WWQWCBIN();
// True when any binary result switch asks for WWQWCBIN after each
// kinetics call.
bool wq_binary_output_on();

// Reset values of the statistics: sums 0, minima 9.99E21, maxima 0, time
// sums and counts 0.
void WQWCAVG0();
void WQDOCOMP0();
void WQDIUR0();

namespace wq {
// Makes the next WWQWCBIN call its first (the binary headers set up again).
void reset_binary_writer();
}  // namespace wq

}  // namespace tamo
