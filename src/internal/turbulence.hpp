// Vertical mixing from turbulence closure 1 and the two-time-level
// transport of its turbulence quantities on sigma layers.
//
// The closure carries QQ (twice the turbulent kinetic energy, m2/s2) and
// QQLEN (QQ times the turbulent length scale as a fraction of the depth) at
// the interior layer interfaces; TURBLEN = QQLEN / QQ. The viscosity and
// diffusivity at an interface are a stability function times the length
// scale times the velocity scale sqrt(QQ); the stability functions depend on
// the stability parameter GH = -g l^2 (db/dz) / QQ of the stratification.
#pragma once

#include "internal/internal.hpp"  // CALAVB, CALAVBOLD, CALAVB2, CALQQ2T, CALQQ2TOLD, CALQQ1, CALQQ1OLD, CALQQ2

namespace tamo {

// Constant set of the stability functions SV (viscosity) and SB
// (diffusivity): SV = c1 (1 + c2 GH) / ((1 + c3 GH)(1 + c4 GH)), SB = c5 /
// (1 + c3 GH); ghlower is the lower bound of GH, at which 1 + c3 GH is 0.001.
struct StabilityConstants {
  float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f, c5 = 0.0f;
  float ghlower = 0.0f;
  bool has_ghlower = false;  // false: the set of zeros, which leaves GHLOWER as it is
};

// The constant set of closure variant classopt (1, 2, 3; any other value
// gives zeros, so that only the background mixing remains).
StabilityConstants stability_constants(int classopt);
float stability_sv(const StabilityConstants& c, float gh);
float stability_sb(const StabilityConstants& c, float gh);

// Stability functions of closure 2 at the closure constants B1, B2 of a
// cell and interface and the stability parameter GH.
struct Closure2Stability {
  float sv, sb;
};
inline Closure2Stability closure2_stability(float b1, float b2, float gh) {
  const float p = 1.0f - 5.52f / b1;
  const float d = 0.92f * (p - 0.24f);
  const float r = 1.0f + 2.22f * (5.52f + b2) * gh;
  const float f = 2.22f * (p * (b2 - 2.22f) - 0.24f * (5.52f + b2)) / d;
  return {d * (1.0f + f * gh) / ((1.0f + 6.1271996f * gh) * r), 0.74f * p / r};
}

}  // namespace tamo
