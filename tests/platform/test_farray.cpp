// Field storage: a fill leaves every value equal to the one asked for, bit
// for bit, however much of the field already held it; and a large field
// takes memory only where it is written, so a start-up fill of a field with
// the zero it already holds maps none of its pages, not even the shared
// zero page (whose replacement on a later write would cost every thread a
// flush of its address cache).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "platform/farray.hpp"

namespace tamo {
namespace {

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(FieldFill, EveryValueTakesTheFillBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float held;         // value of the first `prefix` values before the fill
    int prefix;
    float fill;
  };
  // 3000 values span three blocks of 1024; the prefix ends inside a block,
  // on a block boundary, or covers the field.
  const Case cases[] = {
      {"zero over a field already zero", 0.0f, 3000, 0.0f},
      {"zero over a field in use", 0.0f, 0, 0.0f},
      {"prefix inside the second block", 0.0f, 1500, 0.0f},
      {"prefix ending on a block boundary", 2.5f, 2048, 2.5f},
      {"positive zero over negative zero", -0.0f, 3000, 0.0f},
      {"negative zero over positive zero", 0.0f, 3000, -0.0f},
      {"not-a-number over itself", nan, 3000, nan},
      {"one over zero", 0.0f, 3000, 1.0f},
  };
  for (const Case& c : cases) {
    RArr1 a(3000);
    for (int i = 1; i <= 3000; ++i) a(i) = i <= c.prefix ? c.held : 7.0f + i;
    a.fill(c.fill);
    int wrong = 0;
    for (int i = 1; i <= 3000; ++i) wrong += bits(a(i)) != bits(c.fill);
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(FieldFill, PlainValuesOfEveryKind) {
  FArray<bool, 2> mask(Dim(0, 40), 100);
  mask(7, 50) = true;
  mask.fill(false);
  EXPECT_FALSE(mask(7, 50));
  mask.fill(true);
  EXPECT_TRUE(mask(0, 1) && mask(40, 100));
  DArr1 sums(5000);
  sums(4999) = 3.0;
  sums.fill(0.0);
  EXPECT_EQ(sums(4999), 0.0);
  IArr1 none;
  none.fill(3);  // a field with no storage stays without
  EXPECT_EQ(none.size(), 0u);
}

// Resident size of this process (bytes), from /proc/self/statm.
long long resident_bytes() {
  std::ifstream f("/proc/self/statm");
  long long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * 4096;
}

TEST(FieldStorage, ALargeFieldTakesMemoryOnlyWhereWritten) {
  constexpr int n = 16 << 20;  // 64 MB of values
  constexpr long long bytes = 4LL * n;
  const long long before = resident_bytes();
  RArr1 a(n);
  a.fill(0.0f);  // the zero it holds: nothing written
  const long long after_zero_fill = resident_bytes();
  EXPECT_LT(after_zero_fill - before, bytes / 4);
  EXPECT_EQ(a(n / 2), 0.0f);
  a(n / 2) = 1.0f;
  a.fill(1.0f);  // every page written
  EXPECT_GT(resident_bytes() - before, bytes * 3 / 4);
  EXPECT_EQ(a(1), 1.0f);
  EXPECT_EQ(a(n), 1.0f);
  // A copy has storage of its own with the same values.
  RArr1 b = a;
  b(1) = 2.0f;
  EXPECT_EQ(a(1), 1.0f);
  EXPECT_EQ(b(n), 1.0f);
}

// How many of the pages of [p, p + bytes) the process has mapped, the
// shared zero page included (the resident size leaves that one out).
int mapped_pages(const void* p, std::size_t bytes) {
  const int fd = open("/proc/self/pagemap", O_RDONLY);
  if (fd < 0) return -1;
  const auto first = reinterpret_cast<std::uintptr_t>(p) / 4096;
  const auto last = (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) / 4096;
  int mapped = 0;
  for (auto page = first; page <= last; ++page) {
    std::uint64_t e = 0;
    if (pread(fd, &e, sizeof e, static_cast<off_t>(page * sizeof e)) != sizeof e) mapped = -1;
    if (mapped >= 0 && (e >> 62) != 0) ++mapped;
  }
  close(fd);
  return mapped;
}

// Whether a field has pages of its own (the sanitizer build takes every
// field from the allocator's blocks instead).
bool page_aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096 == 0; }

// A field larger than the machine's memory is refused when it is sized,
// before the lazy mapping could grant it and the filling of it kill the run;
// the field is left as it was.
TEST(FieldStorage, AFieldLargerThanTheMachineIsRefusedWhenSized) {
  ASSERT_GT(machine_bytes(), 0u);
  const int rows = 1024;
  const int columns = static_cast<int>(machine_bytes() / (4u * rows) + 1);
  RArr2 a;
  EXPECT_THROW(a.allocate(rows, columns), std::bad_alloc);
  EXPECT_FALSE(a.allocated());
  a.allocate(rows, 2);
  EXPECT_EQ(a(rows, 2), 0.0f);
}

TEST(FieldStorage, AZeroFillReadsNoPageNothingHasWritten) {
  constexpr int n = 1 << 20;  // 4 MB of values, 1024 pages
  RArr1 a(n);
  if (mapped_pages(a.data(), 4u * n) < 0 || !page_aligned(a.data())) GTEST_SKIP() << "no page map or own pages";
  a.fill(0.0f);
  EXPECT_EQ(mapped_pages(a.data(), 4u * n), 0);
  // A written page is compared and cleared; its neighbours stay unmapped.
  a(3 * 1024 + 5) = -0.0f;
  a(3 * 1024 + 6) = 4.0f;
  a.fill(0.0f);
  EXPECT_EQ(mapped_pages(a.data(), 4u * n), 1);
  EXPECT_EQ(bits(a(3 * 1024 + 5)), 0u);
  EXPECT_EQ(bits(a(3 * 1024 + 6)), 0u);
}

TEST(FieldStorage, WrittenRunsCoverEveryWrittenValueAndNoUntouchedPage) {
  constexpr int n = 1 << 18;  // 256 pages
  RArr1 a(n);
  if (mapped_pages(a.data(), 4u * n) < 0 || !page_aligned(a.data())) GTEST_SKIP() << "no page map or own pages";
  // Pages 10, 11 and 12 written (one stretch), page 200 written, page 255
  // the last; the range asked for starts and ends inside pages.
  for (int i : {10 * 1024 + 1, 11 * 1024 + 500, 12 * 1024 + 1023, 200 * 1024 + 9, 255 * 1024 + 1000}) a(i) = 1.0f;
  float* base = a.data();
  const std::size_t from = 10 * 1024 + 300, to = 255 * 1024 + 600;  // element offsets, [from, to)
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  each_written_run(base + from, to - from, [&](float* p, std::size_t m) {
    runs.emplace_back(static_cast<std::size_t>(p - base), static_cast<std::size_t>(p - base) + m);
  });
  const std::vector<std::pair<std::size_t, std::size_t>> want = {
      {from, 13 * 1024}, {200 * 1024, 201 * 1024}, {255 * 1024, to}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(mapped_pages(a.data(), 4u * n), 5);  // asking read no page
}

// Fields below a megabyte share larger mappings, carved on cache lines.
// Set-up frees and reallocates fields as it learns the counts: a piece
// given back must read zero when carved again, no live neighbour may lose a
// value, and freeing must let the memory be used again rather than reserve
// more. (The sanitizer build takes fields from the allocator, which aligns
// less and holds freed blocks back to catch late uses.)
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSharedMappings = false;
#else
constexpr bool kSharedMappings = true;
#endif
TEST(FieldStorage, SharedMappingsKeepNeighboursApartAndReuseWhatIsGivenBack) {
  const int sizes[] = {1, 15, 16, 17, 1000, 3000, 5000, 70000};
  std::vector<RArr1> live;
  for (int n : sizes) {
    live.emplace_back(n);
    RArr1& a = live.back();
    if (kSharedMappings) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u) << n;
    }
    for (int i = 1; i <= n; ++i) a(i) = 100.0f * n + i;
  }
  for (std::size_t j = 0; j < live.size(); ++j) {
    const auto lo = reinterpret_cast<std::uintptr_t>(live[j].data()), hi = lo + 4 * live[j].size();
    for (std::size_t k = 0; k < live.size(); ++k) {
      const auto lo2 = reinterpret_cast<std::uintptr_t>(live[k].data()), hi2 = lo2 + 4 * live[k].size();
      EXPECT_TRUE(j == k || hi <= lo2 || hi2 <= lo) << sizes[j] << " overlaps " << sizes[k];
    }
  }
  // Give back the middle ones and carve again, larger, smaller and the same.
  for (int j : {3, 4, 5}) live[j].deallocate();
  for (int n : {6000, 17, 999, 4}) {
    RArr1 b(n);
    int nonzero = 0;
    for (int i = 1; i <= n; ++i) nonzero += bits(b(i)) != 0;
    EXPECT_EQ(nonzero, 0) << "fresh field of " << n << " values";
    for (int i = 1; i <= n; ++i) b(i) = -1.0f;
  }
  for (std::size_t j : {0, 1, 2, 6, 7}) {
    const int n = sizes[j];
    int wrong = 0;
    for (int i = 1; i <= n; ++i) wrong += live[j](i) != 100.0f * n + i;
    EXPECT_EQ(wrong, 0) << "live field of " << n << " values";
  }
  // A field resized two hundred times, written each time, takes no more
  // address space than a few of its size.
  auto mapped_bytes = [] {
    std::ifstream f("/proc/self/statm");
    long long pages = 0;
    f >> pages;
    return pages * 4096;
  };
  const long long before = mapped_bytes();
  RArr2 c;
  for (int round = 0; round < 200; ++round) {
    c.allocate(Dim(0, 400 + round % 7), 300);
    c.fill(1.0f);
  }
  if (kSharedMappings) {
    EXPECT_LT(mapped_bytes() - before, 16LL << 20);
  }
}

TEST(FieldStorage, SmallFieldsNeverWrittenTakeNoPage) {
  if (!kSharedMappings) GTEST_SKIP() << "the sanitizer build takes fields from the allocator";
  // Forty one-dimensional fields of a grid of 3000 cells, side by side; one
  // of them written.
  std::vector<RArr1> fields(40);
  for (RArr1& f : fields) f.allocate(3000);
  if (mapped_pages(fields[0].data(), 4) < 0) GTEST_SKIP() << "no page map";
  auto pages_of = [](const RArr1& f) { return mapped_pages(f.data(), 4 * f.size()); };
  std::vector<int> before;
  for (const RArr1& f : fields) before.push_back(pages_of(f));
  for (RArr1& f : fields) f.fill(0.0f);
  fields[17].fill(2.0f);
  // The written field has every page it spans; a neighbour at most gains
  // the page it shares with it; the others gain none.
  const auto first = reinterpret_cast<std::uintptr_t>(fields[17].data()) / 4096;
  const auto last = (reinterpret_cast<std::uintptr_t>(fields[17].data()) + 4 * 3000 - 1) / 4096;
  EXPECT_EQ(pages_of(fields[17]), static_cast<int>(last - first + 1));
  for (int j = 0; j < 40; ++j) {
    if (j == 17) continue;
    EXPECT_LE(pages_of(fields[j]) - before[j], j == 16 || j == 18 ? 1 : 0) << "field " << j;
  }
}

}  // namespace
}  // namespace tamo
