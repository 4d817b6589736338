// Section timers of the run: the start and end of a timed section, the
// time line of "TIME.LOG" and the timing stubs. They write the timing
// accumulators of state/clock.hpp by the timing switch ITIMING.
#pragma once

#include <string>

namespace tamo {

// Appends " N =", N in I10, 5X, "TIMEDAY =", TIMEDAY in F12.4, 5X,
// "DATE = " and the date, 5X, "TIME = " and the time of day to unit 9.
void TIMELOG(int n, float timeday);
std::string timelog_line(int n, float timeday, const std::string& date8,
                         const std::string& time10);

// Stand-ins for the processor clock when timing is switched off.
float SECZERO();
float SECZERO2();
void TIMECLR(float& t);

// Start and end of a timed section: add the elapsed seconds to an
// accumulator of the first set (and, under ITIMING != 0, the stub readings
// to its twin of the second set).
class SectionTimer {
 public:
  SectionTimer();
  // Adds the time since construction (or the last add) to acc and restarts.
  void add_to(float& acc, float* wt_acc = nullptr);

 private:
  double start_;
  float ms_start_ = 0.0f;
};

}  // namespace tamo
