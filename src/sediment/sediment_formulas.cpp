#include "sediment/sediment_formulas.hpp"

#include <cmath>

namespace tamo {

namespace {
constexpr float kGrav = 9.82f;      // gravity of the sand formulas (m/s2)
constexpr float kVisc = 1.0e-6f;    // kinematic viscosity of water (m2/s)
constexpr float kVisc2 = 1.0e-12f;  // its square (m4/s2)
}  // namespace

float SNDSETVEL(float d, float s) {
  // Velocity scale of the reduced gravity and the grain Reynolds number.
  const float w = std::sqrt((s - 1.0f) * kGrav * d);
  const float re = d * w / kVisc;
  if (d < 1.0e-4f) return w * re / 18.0f;
  if (d < 1.0e-3f) return 10.0f * w * (std::sqrt(0.01f * re * re + 1.0f) - 1.0f) / re;
  return 1.1f * w;
}

void CRSHIELDS(float& TAUCR, float& SHIELDS, float d, float s, float& DSTAR, float& USTARC) {
  DSTAR = d * std::pow((s - 1.0f) * kGrav / kVisc2, 0.333333f);
  if (DSTAR <= 4.0f)
    SHIELDS = 0.24f / DSTAR;
  else if (DSTAR <= 10.0f)
    SHIELDS = 0.14f / std::pow(DSTAR, 0.64f);
  else if (DSTAR <= 20.0f)
    SHIELDS = 0.04f / std::pow(DSTAR, 0.1f);
  else if (DSTAR <= 150.0f)
    SHIELDS = 0.013f * std::pow(DSTAR, 0.29f);
  else
    SHIELDS = 0.055f;
  TAUCR = (s - 1.0f) * kGrav * d * SHIELDS;
  USTARC = std::sqrt(TAUCR);
}

}  // namespace tamo
