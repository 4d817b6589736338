// The register of stub entry points and the stop they make.
#include <gtest/gtest.h>

#include "platform/stop.hpp"

namespace tamo {
namespace {

TAMO_NOT_BUILT(STUBFORTEST, (int))

TEST(NotBuilt, AStubIsMarkedAndStopsNamingItself) {
  EXPECT_TRUE(is_not_built("STUBFORTEST"));
  EXPECT_FALSE(is_not_built("STUBFORTES"));
  EXPECT_FALSE(is_not_built("NEVERDECLARED"));
  try {
    STUBFORTEST(2);
    FAIL() << "the stub returned";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.reason.find(" STUBFORTEST: THIS PART OF THE MODEL IS NOT BUILT YET"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tamo
