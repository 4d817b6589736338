#include "platform/fpmode.hpp"

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#include <xmmintrin.h>
#define TAMO_FP_MXCSR 1
#endif

namespace tamo {

namespace {
#if defined(TAMO_FP_MXCSR)
// MXCSR bit 15: results too small for a normal number become zero (FTZ);
// bit 6: subnormal operands are read as zero (DAZ).
constexpr unsigned kFlushBits = (1u << 15) | (1u << 6);
#elif defined(__aarch64__)
// FPCR bit 24 (FZ) flushes both subnormal results and operands.
constexpr std::uint64_t kFlushBits = std::uint64_t{1} << 24;
#endif
}  // namespace

void set_flush_to_zero() {
#if defined(TAMO_FP_MXCSR)
  _mm_setcsr(_mm_getcsr() | kFlushBits);
#elif defined(__aarch64__)
  std::uint64_t fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr | kFlushBits));
#endif
}

bool flush_to_zero_active() {
#if defined(TAMO_FP_MXCSR)
  return (_mm_getcsr() & kFlushBits) == kFlushBits;
#elif defined(__aarch64__)
  std::uint64_t fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return (fpcr & kFlushBits) == kFlushBits;
#else
  return false;  // no such mode on this processor: subnormals are kept
#endif
}

void init_floating_point_mode() { set_flush_to_zero(); }

void set_team_floating_point_mode(int nthreads) {
  // Threads created later inherit the mode of the thread that creates them;
  // a pool that already exists (a team opened before the mode was set) gets
  // it here, from one region of the team that the run's loops will take.
  if (nthreads <= 1) return;
#pragma omp parallel num_threads(nthreads)
  { set_flush_to_zero(); }
}

}  // namespace tamo
