// Clocks of the run: elapsed time, time of day, processor time, date strings.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace tamo {
namespace {

TEST(Clock, MonotonicSecondsMeasureASleep) {
  const double t0 = monotonic_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double dt = monotonic_seconds() - t0;
  EXPECT_GE(dt, 0.029);
  EXPECT_LT(dt, 5.0);
}

TEST(Clock, ProcessTimeGrowsWithWork) {
  float u0, s0, u1, s1;
  process_times(u0, s0);
  EXPECT_GE(u0, 0.0f);
  EXPECT_GE(s0, 0.0f);
  // Busy work until the processor clock has moved on (bounded by the wall
  // clock, so a loaded machine only makes the loop longer).
  volatile double sink = 0;
  const double start = monotonic_seconds();
  do {
    for (int i = 0; i < 100000; ++i) sink = sink + i * 1e-9;
    process_times(u1, s1);
  } while (u1 + s1 < u0 + s0 + 0.05f && monotonic_seconds() - start < 20.0);
  EXPECT_GE(u1 + s1, u0 + s0 + 0.05f);
}

TEST(Clock, DateAndTimeStringsAgreeWithTheTimeOfDay) {
  std::string date, time;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const float before = wall_seconds_since_midnight();
    date_and_time(date, time);
    const float after = wall_seconds_since_midnight();
    ASSERT_EQ(date.size(), 8u);
    ASSERT_EQ(time.size(), 10u);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7}) EXPECT_TRUE(std::isdigit(date[i])) << date;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_TRUE(std::isdigit(time[i])) << time;
    EXPECT_EQ(time[6], '.');
    const int month = std::stoi(date.substr(4, 2)), day = std::stoi(date.substr(6, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << date;
    EXPECT_GE(before, 0.0f);
    EXPECT_LT(after, 86400.0f);
    if (after < before) continue;  // midnight passed between the readings
    const double of_string = std::stoi(time.substr(0, 2)) * 3600.0 +
                             std::stoi(time.substr(2, 2)) * 60.0 + std::stod(time.substr(4));
    EXPECT_GE(of_string, before - 0.01);
    EXPECT_LE(of_string, after + 0.01);
    return;
  }
}

}  // namespace
}  // namespace tamo
