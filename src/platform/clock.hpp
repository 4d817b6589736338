// Clocks of the run: wall clock, monotonic elapsed time, processor times,
// date and time strings.
#pragma once

#include <string>

namespace tamo {

// Wall-clock seconds since local midnight, to the millisecond.
float wall_seconds_since_midnight();
// Seconds on a monotonic clock from an arbitrary origin; differences of two
// readings give the elapsed time, however long the run.
double monotonic_seconds();
// User and system processor seconds used by the process so far.
void process_times(float& user_seconds, float& system_seconds);
// The largest resident size the process has reached so far, in bytes (0
// where the system does not say).
double peak_resident_bytes();
// Local date as "YYYYMMDD" and time of day as "HHMMSS.mmm".
void date_and_time(std::string& date8, std::string& time10);

}  // namespace tamo
