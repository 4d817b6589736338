// A wait of a team of threads that is also the hand-over of the totals each
// thread formed before it.
//
// Each thread of the team has, for the even and for the odd rounds, a block
// of cache lines of its own: a round counter and the totals it publishes in
// that round beside it, on the counter's line and the lines after. A thread
// writes its totals of round n, then marks round n reached (a release store
// of the counter); a thread that needs the team's totals of round n waits
// until every thread has reached it (acquire loads), and then reads them
// from the lines the wait has just brought in. Unlike a team barrier there is
// no shared counter that every thread updates in turn: each line is written
// by one thread and read by the others, and one line carries both the mark
// and (for up to 14 totals) the totals.
//
// What a thread publishes in round n stays unchanged until every thread has
// reached round n + 1: its next write to the same block is in round n + 2,
// after its own wait for round n + 1, and every reader of round n reads
// before it arrives at round n + 1.
//
// The rounds only grow. A team numbers its rounds on from where the last
// team left them (next_round), so that the counters of threads that took no
// part in a later team never read as ahead of it.
//
// A waiting thread spins with a pause for a bounded time and then sleeps
// until the thread it waits for arrives, so that a machine with more
// runnable threads than processors gives the late thread a processor: a
// team whose waiting threads kept their processors (spinning, or yielding
// them only to what else runs there) would make every wait of a descheduled
// thread's team last a scheduler slice. A thread that arrives wakes the
// sleepers only when there are any, which the spinning waits of a team that
// has its processors never make.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tamo {

class TeamRounds {
 public:
  // Blocks for teams of up to nthreads threads, each thread publishing up to
  // ntotals totals a round. Keeps the rounds reached; not to be called while
  // a team waits.
  void ensure(int nthreads, int ntotals) {
    const std::size_t nt = static_cast<std::size_t>(std::max(nthreads, 1));
    const std::size_t lines =
        (static_cast<std::size_t>(std::max(ntotals, 0)) + kPerLine - 1) / kPerLine + (ntotals <= 0);
    if (nt <= threads_ && lines <= lines_per_block_) return;
    threads_ = std::max(nt, threads_);
    lines_per_block_ = std::max(lines, lines_per_block_);
    lines_ = std::make_unique<Line[]>(threads_ * 2 * lines_per_block_);
    for (std::size_t i = 0; i < threads_ * 2 * lines_per_block_; ++i)
      lines_[i].round.store(base_, std::memory_order_relaxed);
  }

  // The first round of a new team: above every round reached so far.
  // Called by one thread outside the team's waits.
  std::uint64_t next_round() const { return base_ + 1; }
  // Records that a team has used its rounds up to last.
  void used_up_to(std::uint64_t last) { base_ = std::max(base_, last); }

  // Total j of thread t in round n: written by thread t before it arrives
  // at round n, read by any thread after its wait for round n.
  float& total(int t, std::uint64_t n, int j) {
    return block(t, n)[j / kPerLine].v[j % kPerLine];
  }
  float total(int t, std::uint64_t n, int j) const {
    return block(t, n)[j / kPerLine].v[j % kPerLine];
  }

  // Thread t has reached round n: what it wrote before is seen by every
  // thread whose wait for round n returns.
  // The mark and the count of sleepers are ordered both ways (a sleeper
  // counts itself before it looks at the mark once more), so that either the
  // sleeper sees the mark or the arriving thread sees the sleeper.
  void arrive(int t, std::uint64_t n) {
    std::atomic<std::uint64_t>& r = block(t, n)->round;
    r.store(n, std::memory_order_seq_cst);
    if (sleepers_.n.load(std::memory_order_seq_cst) > 0) wake(r);
  }

  // Waits until threads 0..nt-1 have all reached round n.
  void wait_all(int nt, std::uint64_t n) const {
    for (int u = 0; u < nt; ++u) {
      const std::atomic<std::uint64_t>& r = block(u, n)->round;
      int spins = 0;
      while (r.load(std::memory_order_acquire) < n) {
        if (spins < kSpins) {
          ++spins;
          pause();
          continue;
        }
        sleepers_.n.fetch_add(1, std::memory_order_seq_cst);
        const std::uint64_t seen = r.load(std::memory_order_seq_cst);
        if (seen < n) sleep_while(r, seen);
        sleepers_.n.fetch_sub(1, std::memory_order_relaxed);
      }
    }
  }

  // Arrives at round n and waits for the rest of the team.
  void arrive_and_wait(int t, int nt, std::uint64_t n) {
    arrive(t, n);
    wait_all(nt, n);
  }

 private:
  static constexpr std::size_t kPerLine = 14;  // totals on a line beside its counter
  // Some 0.1 to 0.3 ms of pauses before the first sleep: far above a
  // sweep's lateness on a loaded machine, far below a scheduler slice.
  static constexpr int kSpins = 4096;

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }

  // The futex word of a counter: its low half, which changes with every
  // round the counter reaches. The sleep returns at once when the word no
  // longer holds what the sleeper saw, on a wake, or after a millisecond
  // at the most (a bound that keeps a lost wake from holding a team).
  static const std::uint32_t* low_word(const std::atomic<std::uint64_t>& r) {
    static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    return reinterpret_cast<const std::uint32_t*>(&r);
  }
  static void sleep_while(const std::atomic<std::uint64_t>& r, std::uint64_t seen) {
    const struct timespec limit{0, 1000000};
    syscall(SYS_futex, low_word(r), FUTEX_WAIT_PRIVATE, static_cast<std::uint32_t>(seen), &limit, nullptr, 0);
  }
  static void wake(const std::atomic<std::uint64_t>& r) {
    syscall(SYS_futex, low_word(r), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
  }

  struct alignas(64) Line {
    std::atomic<std::uint64_t> round{0};  // read on the block's first line only
    float v[kPerLine];
  };
  Line* block(int t, std::uint64_t n) const {
    return lines_.get() + (static_cast<std::size_t>(t) * 2 + (n & 1)) * lines_per_block_;
  }

  // Threads of the team asleep in a wait, on a line of its own that only a
  // sleeper writes.
  struct alignas(64) Sleepers {
    mutable std::atomic<int> n{0};
  };
  Sleepers sleepers_;
  std::unique_ptr<Line[]> lines_;
  std::size_t threads_ = 0, lines_per_block_ = 0;
  std::uint64_t base_ = 0;
};

}  // namespace tamo
