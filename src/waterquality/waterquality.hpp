// The water-quality step, the behaving tracer and the water-quality restart
// files that the drivers call.
#pragma once

namespace tamo {

// One water-quality step on the depths and transports the driver prepares.
void WQ3D();
// Advances the behaving tracer SFL; the argument is not read.
void CALSFT(int mode);
// Water-quality restart "WQWCRST.OUT" and diagenesis restart "WQSDRST.OUT".
void WWQWCRST();
void WWQSDRST();

}  // namespace tamo
