// Listings formed on a team of threads and written in item order: the file
// holds the bytes of the plain serial loop of writes, whatever the team.
#include "platform/ordered_records.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <string>

#include "support/scratch.hpp"

namespace tamo::io {
namespace {

using tamo::testing::ScratchDir;

// Item i writes one record, a second one on every third item, and an
// empty record on every seventh: the stretches then hold uneven numbers of
// records, some of them empty lines.
void plain_loop(Unit& u, int lo, int hi, const FFormat& a, const FFormat& b) {
  for (int i = lo; i <= hi; ++i) {
    a.write(u, {i, 0.5f * static_cast<float>(i)});
    if (i % 3 == 0) b.write(u, {-i});
    if (i % 7 == 0) u.write_line("");
  }
}

void ordered(Unit& u, int lo, int hi, bool threaded, const FFormat& a, const FFormat& b, const FFormat& blank) {
  write_ordered(u, lo, hi, threaded, [&](int i, RecordBuffer& r) {
    r.values.assign({i, 0.5f * static_cast<float>(i)});
    r.add(a);
    if (i % 3 == 0) {
      r.values.assign({-i});
      r.add(b);
    }
    if (i % 7 == 0) {
      r.values.clear();
      r.add(blank);
    }
  });
}

TEST(OrderedRecords, GiveTheBytesOfTheSerialLoopOnAnyTeam) {
  ScratchDir dir{"ordered_records"};
  const FFormat a("(I8,F10.2)"), b("(5X,I6)"), blank("()");
  const int saved = omp_get_max_threads();
  OpenOptions fresh;
  fresh.status = FileStatus::Replace;
  struct Case {
    int lo, hi;
  };
  // Empty, shorter than a stretch, several rounds with a part-filled last
  // stretch.
  for (const Case c : {Case{5, 4}, Case{2, 100}, Case{2, 40000}}) {
    const std::string ref = dir.file("ref.txt").string();
    open(10, ref, fresh);
    plain_loop(get(10), c.lo, c.hi, a, b);
    close(10);
    const std::string expected = dir.read("ref.txt");
    for (const int threads : {1, 3, 4}) {
      for (const bool threaded : {false, true}) {
        omp_set_num_threads(threads);
        open(11, dir.file("new.txt").string(), fresh);
        ordered(get(11), c.lo, c.hi, threaded, a, b, blank);
        close(11);
        EXPECT_EQ(dir.read("new.txt"), expected)
            << "items " << c.lo << ".." << c.hi << ", " << threads << " threads, threaded " << threaded;
      }
    }
  }
  omp_set_num_threads(saved);
  close_all();
}

}  // namespace
}  // namespace tamo::io
