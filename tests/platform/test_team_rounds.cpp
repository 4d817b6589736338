#include "platform/team_rounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace tamo {
namespace {

// The totals thread t publishes in round n: values that differ from round
// to round and thread to thread, so that a total read from the wrong round
// (a wait that returned early, or a block overwritten too soon) shows.
float published(int t, std::uint64_t n, int j) {
  return static_cast<float>((n * 131 + static_cast<std::uint64_t>(t) * 17 + j) % 1009) * 0.37f + 1.0f;
}

// How many totals thread t publishes: from one to past two lines' worth.
int totals_of(int t) { return 1 + (t * 7) % 33; }

// Runs a team of nt threads through the given rounds. In each round every
// thread publishes its totals, one thread (a different one each round) late,
// and after the wait every thread checks the totals of every thread of that
// round and forms their sum in thread order. Returns the number of wrong
// totals seen; each thread's sums are compared with the serial sums.
int run_team(TeamRounds& rounds, int nt, int nrounds) {
  const std::uint64_t first = rounds.next_round();
  std::vector<float> serial(static_cast<std::size_t>(nrounds), 0.0f);
  for (int i = 0; i < nrounds; ++i)
    for (int u = 0; u < nt; ++u)
      for (int j = 0; j < totals_of(u); ++j)
        serial[static_cast<std::size_t>(i)] += published(u, first + i, j);

  std::atomic<int> wrong{0};
  std::vector<std::thread> team;
  for (int t = 0; t < nt; ++t)
    team.emplace_back([&, t] {
      for (int i = 0; i < nrounds; ++i) {
        const std::uint64_t n = first + static_cast<std::uint64_t>(i);
        if (i % nt == t) std::this_thread::yield();  // this round's late thread
        for (int j = 0; j < totals_of(t); ++j) rounds.total(t, n, j) = published(t, n, j);
        rounds.arrive_and_wait(t, nt, n);
        float sum = 0.0f;
        int bad = 0;
        for (int u = 0; u < nt; ++u)
          for (int j = 0; j < totals_of(u); ++j) {
            const float v = rounds.total(u, n, j);
            bad += v != published(u, n, j);
            sum += v;
          }
        bad += sum != serial[static_cast<std::size_t>(i)];
        if (bad) wrong += bad;
      }
    });
  for (std::thread& th : team) th.join();
  rounds.used_up_to(first + static_cast<std::uint64_t>(nrounds) - 1);
  return wrong.load();
}

TEST(TeamRounds, EveryThreadSeesTheWholeTeamsTotalsOfEachRoundAndTheSerialSums) {
  const int procs = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
  struct Case {
    int threads, rounds;
  };
  // Teams growing and shrinking on one set of counters (threads that sat out
  // a team must not read as ahead of the next), the last one with more
  // threads than processors.
  const Case cases[] = {{1, 50}, {2, 3000}, {8, 2000}, {3, 2000}, {5, 1000}, {2 * procs + 1, 200}};
  TeamRounds rounds;
  for (const Case& c : cases) {
    rounds.ensure(c.threads, 33);
    EXPECT_EQ(run_team(rounds, c.threads, c.rounds), 0) << c.threads << " threads";
  }
}

TEST(TeamRounds, AWaitDoesNotReturnBeforeTheLastThreadArrives) {
  TeamRounds rounds;
  rounds.ensure(2, 1);
  const std::uint64_t n = rounds.next_round();
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    rounds.arrive_and_wait(0, 2, n);
    returned = true;
  });
  // Long enough for the waiter to pass its spins and sleep: the arrival
  // below must wake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  rounds.arrive(1, n);
  waiter.join();
  EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace tamo
