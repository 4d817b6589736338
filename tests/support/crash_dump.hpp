// The crash dump of a run stopped on a fatal numerical state.
#pragma once

#include "support/scratch.hpp"

namespace tamo::testing {

// Fails the calling test unless the directory holds the crash dump
// "CRASHST.OUT" (its layout is the restart file's, tested with it).
void expect_crash_dump(const ScratchDir& dir);

}  // namespace tamo::testing
