// The scan for values that are not finite: NaN and both infinities are
// found at their first place in the scan's order, the largest and the
// smallest finite values are not.
#include <gtest/gtest.h>

#include <limits>

#include "platform/finite.hpp"

namespace tamo {
namespace {

using lim = std::numeric_limits<float>;

TEST(Finite, TheFirstValueThatIsNotFiniteIsFoundInTheScansOrder) {
  const struct {
    float value;
    bool found;
  } cases[] = {{lim::quiet_NaN(), true},  {-lim::quiet_NaN(), true}, {lim::infinity(), true},
               {-lim::infinity(), true},  {lim::max(), false},       {-lim::max(), false},
               {lim::denorm_min(), false}, {0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RArr1 a(Dim(1, 40));
    a(17) = c.value;
    a(30) = c.value;
    const NonFinitePlace p1 = first_non_finite(a, 2, 39);
    EXPECT_EQ(static_cast<bool>(p1), c.found);
    if (c.found) EXPECT_EQ(p1.L, 17);
    EXPECT_FALSE(first_non_finite(a, 18, 29));  // outside the range scanned

    RArr2 b(Dim(1, 40), 3);
    b(30, 2) = c.value;
    b(5, 3) = c.value;
    b(1, 1) = c.value;  // the dummy cell below the range
    const NonFinitePlace p2 = first_non_finite(b, 2, 39, 1, 3);
    EXPECT_EQ(static_cast<bool>(p2), c.found);
    if (c.found) {  // layer by layer
      EXPECT_EQ(p2.L, 30);
      EXPECT_EQ(p2.K, 2);
    }

    RArr3 s(Dim(1, 40), 2, 3);
    s(8, 2, 3) = c.value;
    s(9, 1, 2) = c.value;
    const NonFinitePlace p3 = first_non_finite(s, 2, 39, 1, 2, 1, 3);
    EXPECT_EQ(static_cast<bool>(p3), c.found);
    if (c.found) {  // member by member
      EXPECT_EQ(p3.L, 9);
      EXPECT_EQ(p3.K, 1);
      EXPECT_EQ(p3.M, 2);
    }
    EXPECT_FALSE(first_non_finite(s, 2, 39, 1, 2, 1, 1));
  }
}

}  // namespace
}  // namespace tamo
