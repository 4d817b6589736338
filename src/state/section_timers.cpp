/*
 * Measures sections with the monotonic clock when ITIMING is 0, otherwise with stubs that read
 * zero, and writes the time line to unit 9.
 */
#include "state/section_timers.hpp"

#include "platform/clock.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"

namespace tamo {

std::string timelog_line(int n, float timeday, const std::string& date8,
                         const std::string& time10) {
  return io::fstring("(' N =',I10,5X,'TIMEDAY =',F12.4,5X,'DATE = ',A8,5X,'TIME = ',A10)",
                     {n, timeday, date8, time10});
}

void TIMELOG(int n, float timeday) {
  std::string date, time;
  date_and_time(date, time);
  // Nothing is written when no unit 9 is found.
  if (io::Unit* u = io::find(9)) u->write_line(timelog_line(n, timeday, date, time));
}

float SECZERO() { return 0.0f; }
float SECZERO2() { return 0.0f; }
void TIMECLR(float& t) { t = 0.0f; }

SectionTimer::SectionTimer() {
  if (ITIMING == 0) {
    start_ = monotonic_seconds();
  } else {
    start_ = SECZERO();
    TIMECLR(ms_start_);
  }
}

void SectionTimer::add_to(float& acc, float* wt_acc) {
  if (ITIMING == 0) {
    const double now = monotonic_seconds();
    // Subtracting in double before narrowing keeps a short interval exact against a large clock
    // reading.
    acc += static_cast<float>(now - start_);
    // Reusing the same reading leaves no gap between adds: readings 10.0, 10.5 and 11.25 add 0.5,
    // then 0.75.
    start_ = now;
  } else {
    acc += SECZERO() - static_cast<float>(start_);
    float ms_end = 0.0f;
    TIMECLR(ms_end);
    if (wt_acc) *wt_acc += (ms_end - ms_start_) * 0.001f;
  }
}

}  // namespace tamo
