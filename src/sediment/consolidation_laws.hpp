// Mechanical laws of a consolidating cohesive bed layer as functions of its
// void ratio e: the effective stress, minus its slope against e (positive),
// and the hydraulic conductivity (m/s).
//
// A positive first coefficient a selects the exponential laws of the run's
// consolidation card,
//   stress        a exp(-(e - r)/s),
//   minus slope   (a/s) exp(-(e - r)/s),
//   conductivity  a exp((e - r)/s), divided by (1 + e) when the form switch
//                 is 0;
// a of 0 or below selects curves fitted to a laboratory mud, and then r, s
// and the form switch are ignored. The stress decays with growing void
// ratio and the conductivity grows with it. Single precision throughout;
// the functions keep no state and may be called from any thread.
#pragma once

#include <cmath>

namespace tamo {

namespace consol_detail {
// Exponent of the fitted effective-stress curve.
inline float fitted_stress_exponent(float e) {
  return 7.34698f - 2.96371f * e + 0.311854f * e * e - 0.0147351f * e * e * e;
}
}  // namespace consol_detail

inline float BEDSIGEFF(float e, float a, float r, float s) {
  if (a > 0.0f) return a * std::exp(-(e - r) / s);
  return std::exp(consol_detail::fitted_stress_exponent(e));
}

// The fitted slope's bracket has no real root, so the result is positive for
// every void ratio.
inline float BEDDSIGDE(float e, float a, float r, float s) {
  if (a > 0.0f) return (a / s) * std::exp(-(e - r) / s);
  return (2.96371f - 0.623708f * e + 0.0442053f * e * e) * std::exp(consol_detail::fitted_stress_exponent(e));
}

inline float BEDHYDCON(float e, float a, float r, float s, int iform) {
  if (a > 0.0f) {
    const float k = a * std::exp((e - r) / s);
    return iform == 0 ? k / (1.0f + e) : k;
  }
  return std::exp(0.00816448f * e * e * e - 0.232453f * e * e + 2.5759f * e - 28.581f);
}

}  // namespace tamo
