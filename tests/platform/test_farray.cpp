// Field storage: a fill leaves every value equal to the one asked for, bit
// for bit, however much of the field already held it; and a large field
// takes memory only where it is written, so a start-up fill of a field with
// the zero it already holds maps none of its pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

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

}  // namespace
}  // namespace tamo
