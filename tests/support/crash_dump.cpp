/*
 * Checks that a run left a dump with content, reading it only once it exists.
 */
#include "support/crash_dump.hpp"

#include <gtest/gtest.h>

namespace tamo::testing {

void expect_crash_dump(const ScratchDir& dir) {
  EXPECT_TRUE(dir.exists("CRASHST.OUT")) << "no crash dump CRASHST.OUT";
  if (dir.exists("CRASHST.OUT")) {
    EXPECT_FALSE(dir.read("CRASHST.OUT").empty());
  }
}

}  // namespace tamo::testing
