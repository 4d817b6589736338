// Flush-to-zero mode: a product below the smallest normal float becomes
// zero, on the main thread and on the OpenMP workers.
#include "platform/fpmode.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace tamo {
namespace {

float denormal_product() {
  volatile float a = 1.0e-20f, b = 1.0e-20f;  // 1e-40 lies below 1.18e-38
  return a * b;
}

float denormal_operand_doubled() {
  volatile float d = 1.0e-40f;  // a subnormal stored in memory
  return d * 2.0f;
}

#if defined(__SSE2__)
TEST(FloatingPointMode, FlushesSubnormalsOnMainThreadAndWorkers) {
  const unsigned saved = _mm_getcsr();
  const unsigned cleared = saved & ~((1u << 15) | (1u << 6));
  _mm_setcsr(cleared);
  // The worker pool exists before the mode is set, so inheriting it at
  // thread creation cannot be what gives the workers the mode.
  std::atomic<int> workers_keeping{0};
#pragma omp parallel num_threads(4)
  {
    _mm_setcsr(cleared);
    if (denormal_product() > 0.0f) ++workers_keeping;
  }
  ASSERT_EQ(workers_keeping.load(), 4);
  EXPECT_FALSE(flush_to_zero_active());

  init_floating_point_mode();
  EXPECT_TRUE(flush_to_zero_active());
  EXPECT_EQ(denormal_product(), 0.0f);
  EXPECT_EQ(denormal_operand_doubled(), 0.0f);
  set_team_floating_point_mode(4);

  std::atomic<int> flushed{0}, threads{0};
#pragma omp parallel num_threads(4)
  {
    ++threads;
    if (flush_to_zero_active() && denormal_product() == 0.0f && denormal_operand_doubled() == 0.0f)
      ++flushed;
  }
  EXPECT_EQ(threads.load(), 4);
  EXPECT_EQ(flushed.load(), 4);

#pragma omp parallel num_threads(4)
  _mm_setcsr(saved);
  _mm_setcsr(saved);
}
#else
TEST(FloatingPointMode, SetsTheModeWhereTheProcessorHasIt) {
  init_floating_point_mode();
  if (flush_to_zero_active()) EXPECT_EQ(denormal_product(), 0.0f);
}
#endif

}  // namespace
}  // namespace tamo
