#pragma once

#include "input/control_file.hpp"

namespace tamo {}  // namespace tamo
