// Equation of state and buoyancy.
//
// Fields read: KC, LA, SAL, TEM, SED, SND, TRANSW (rows 1, 2, 6, 7),
// IBUOYLIN, TEMREF, SEDSVOL (particle volume per unit mass, m3/g) and SEDSG
// (specific gravity) of the sediment classes, cohesive classes first.
// Fields written: BUOY of the water cells, BUOYZERO (whether every value
// written is +0), SAL (clipped at zero under the equation of state with
// salinity on).
#include "internal/calbuoy.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/cells.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"

namespace tamo {

namespace {

// Coefficients of the sea-water density at atmospheric pressure
// (UNESCO 1981), single precision.
inline float rw(float t) {
  return ((((6.536332e-9f * t - 1.120083e-6f) * t + 1.001685e-4f) * t - 9.095290e-3f) * t +
          6.793952e-2f) * t + 999.842594f;
}
inline float coef_a(float t) {
  return (((5.3875e-9f * t - 8.2467e-7f) * t + 7.6438e-5f) * t - 4.0899e-3f) * t + 0.824493f;
}
inline float coef_b(float t) { return (-1.6546e-6f * t + 1.0227e-4f) * t - 5.72466e-3f; }
constexpr float kC = 4.8314e-4f;

// Square root of a non-negative salinity without the error path of the
// library function, so that the cell loops vectorise: a first guess of the
// reciprocal root from the bits of the value, refined by three Newton steps
// (relative error below 2e-7, about one rounding of a float; 0 for 0).
inline float sqrt_nonneg(float s) {
  float y = std::bit_cast<float>(0x5f375a86u - (std::bit_cast<std::uint32_t>(s) >> 1));
  const float h = 0.5f * s;
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  return s * y;
}

inline float rs(float s, float rw_t, float a, float b) {
  return rw_t + s * (a + b * sqrt_nonneg(s) + kC * s);
}

// Particle volume and specific gravity of sediment class n (0 past the tables).
float class_entry(const FArray<float, 1>& t, int n) {
  return t.allocated() && n >= t.lbound(1) && n <= t.ubound(1) ? t(n) : 0.0f;
}

// The bits of n buoyancies or-ed together: 0 exactly when every one is +0.
inline std::uint32_t bits_of(const float* b, int n) {
  std::uint32_t bits = 0;
  for (int i = 0; i < n; ++i) bits |= std::bit_cast<std::uint32_t>(b[i]);
  return bits;
}

// Mixes the suspended sediment of layer k into the buoyancy of the n cells
// from l0, 64 at a time: per cell the classes are summed in ascending
// order, cohesive classes before sand classes. Returns the bits of the new
// values or-ed.
std::uint32_t add_sediment(int l0, int n, int k, bool cohesive, bool sand) {
  std::uint32_t bits = 0;
  constexpr int kSub = 64;
  float vf[kSub], ex[kSub];
  float* buoy = BUOY.ptr(l0, k);  // buoy[i] is cell l0 + i
  for (int i0 = 0; i0 < n; i0 += kSub) {
    const int m = std::min(kSub, n - i0);
    std::fill(vf, vf + m, 0.0f);
    std::fill(ex, ex + m, 0.0f);
    auto add = [&](const float* c, float vol, float grav) {
      const float exc = (grav - 1.0f) * vol;
      for (int i = 0; i < m; ++i) {
        vf[i] += vol * c[i0 + i];
        ex[i] += exc * c[i0 + i];
      }
    };
    if (cohesive)
      for (int ns = 1; ns <= NSED; ++ns)
        add(SED.ptr(l0, k, ns), class_entry(SEDSVOL, ns), class_entry(SEDSG, ns));
    if (sand)
      for (int nx = 1; nx <= NSND; ++nx)
        add(SND.ptr(l0, k, nx), class_entry(SEDSVOL, NSED + nx), class_entry(SEDSG, NSED + nx));
    for (int i = 0; i < m; ++i) buoy[i0 + i] = (1.0f - vf[i]) * buoy[i0 + i] + ex[i];
    bits |= bits_of(buoy + i0, m);
  }
  return bits;
}

}  // namespace

float fresh_water_density(float t) { return rw(t); }
float sea_water_density(float s, float t) { return rs(s, rw(t), coef_a(t), coef_b(t)); }

bool buoyancy_constant() {
  return IBUOYLIN != 1 && TRANSW(1) <= 0 && TRANSW(2) <= 0 && TRANSW(6) <= 0 && TRANSW(7) <= 0;
}

void CALBUOY() {
  if (KC < 1 || LA < 2) return;
  // Without salinity, heat or sediment the water has the reference density
  // everywhere: a field already known to be +0 would be written again as is.
  const bool constant = buoyancy_constant();
  if (constant && BUOYZERO) return;
  // Blocks of cells shared among the team, the layers of a block inside:
  // b[i] is cell l0 + i of layer k. Every value depends on its own cell and
  // layer alone, so any split gives the same field.
  const SweepBlocks blocks(2, LA, layered_team());
  std::uint32_t bits = 0;
  if (IBUOYLIN == 1) {
#pragma omp parallel for schedule(static) reduction(| : bits) if (layered_team())
    for (int blk = 0; blk < blocks.count; ++blk) {
      const auto [l0, n] = blocks[blk];
      for (int k = 1; k <= KC; ++k) {
        float* b = BUOY.ptr(l0, k);
        const float* s = SAL.ptr(l0, k);
        for (int i = 0; i < n; ++i) b[i] = 7.5e-4f * s[i];
        bits |= bits_of(b, n);
      }
    }
    BUOYZERO = bits == 0;
    return;
  }
  const float rho0 = rw(TEMREF);
  const bool salt = TRANSW(1) > 0;
  const bool heat = TRANSW(2) > 0;
  const float a_ref = coef_a(TEMREF), b_ref = coef_b(TEMREF);
  const bool cohesive = TRANSW(6) > 0;
  const bool sand = TRANSW(7) > 0;
#pragma omp parallel for schedule(static) reduction(| : bits) if (layered_team())
  for (int blk = 0; blk < blocks.count; ++blk) {
    const auto [l0, n] = blocks[blk];
    for (int k = 1; k <= KC; ++k) {
      float* b = BUOY.ptr(l0, k);
      float* s = SAL.ptr(l0, k);
      const float* t = TEM.ptr(l0, k);
      if (!salt && !heat) {
        for (int i = 0; i < n; ++i) b[i] = rho0;
      } else if (!salt) {
        for (int i = 0; i < n; ++i) b[i] = rw(t[i]);
      } else {
        // Negative salinities are clipped in the field first, in a loop of
        // its own, so that the density loop runs without a branch.
        for (int i = 0; i < n; ++i) s[i] = std::max(s[i], 0.0f);
        if (!heat) {
          for (int i = 0; i < n; ++i) b[i] = rs(s[i], rho0, a_ref, b_ref);
        } else {
          for (int i = 0; i < n; ++i) {
            const float ti = t[i];
            b[i] = rs(s[i], rw(ti), coef_a(ti), coef_b(ti));
          }
        }
      }
      for (int i = 0; i < n; ++i) b[i] = b[i] / rho0 - 1.0f;
      // With sediment, the bits are those of the values it leaves.
      bits |= cohesive || sand ? add_sediment(l0, n, k, cohesive, sand) : bits_of(b, n);
    }
  }
  BUOYZERO = bits == 0;
}

}  // namespace tamo
