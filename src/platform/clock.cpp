/*
 * Turns system clock and getrusage readings into plain numbers and strings; the two calendar
 * functions share one local-time helper, while elapsed time comes from the steady clock, which
 * adjustments of the system time do not move.
 */
#include "platform/clock.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tamo {

namespace {

// Local calendar time now, with the milliseconds of the current second.
std::tm local_now(int& millis) {
  // A single reading yields both the second and its milliseconds, so the two cannot straddle a
  // second boundary.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto since_second = now - std::chrono::system_clock::from_time_t(t);
  millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count());
  if (millis < 0) millis = 0;  // clocks that round to_time_t upwards
  if (millis > 999) millis = 999;
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

float wall_seconds_since_midnight() {
  int ms;
  const std::tm tm = local_now(ms);
  // 01:02:03 gives 3600 + 120 + 3 = 3723.
  const long whole = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  return static_cast<float>(whole + ms / 1000.0);
}

double monotonic_seconds() {
  const auto d = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(d).count();
}

void process_times(float& user_seconds, float& system_seconds) {
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) != 0) {
    // A failed call still sets both outputs, to zero.
    user_seconds = system_seconds = 0.0f;
    return;
  }
  user_seconds = static_cast<float>(ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6);
  system_seconds = static_cast<float>(ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6);
}

double peak_resident_bytes() {
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0.0;
  return static_cast<double>(ru.ru_maxrss) * 1024.0;  // reported in kilobytes
}

void date_and_time(std::string& date8, std::string& time10) {
  int ms;
  const std::tm tm = local_now(ms);
  char d[32], t[32];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 prints 20240305; the remainder holds
  // the year to four digits.
  std::snprintf(d, sizeof d, "%04d%02d%02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1, tm.tm_mday);
  std::snprintf(t, sizeof t, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  date8 = d;
  time10 = t;
}

}  // namespace tamo
