// The transport-only run mode driven by stored period-averaged transports.
#pragma once

namespace tamo {

void RESTRANRUN();

}  // namespace tamo
