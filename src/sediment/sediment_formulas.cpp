/*
 * Evaluates the empirical laws for how sand and cohesive sediment settle, deposit, go into
 * suspension and erode. An option number picks one law in a switch, and a caller passes plain
 * values and gets a plain value back. The erodibility pass of the sediment step calls the four
 * layer laws at the end once per cell and bed layer. The van Rijn options of the reference height
 * and the near-bed concentration share two helpers, so both work from the same transport stage.
 * Cohesive settling option 5 alone reads shared state, the version-2 parameters.
 */
#include "sediment/sediment_formulas.hpp"

#include <algorithm>
#include <cmath>

#include "state/sediment_v2.hpp"

namespace tamo {

namespace {
constexpr float kGrav = 9.82f;      // gravity of the sand formulas (m/s2)
constexpr float kVisc = 1.0e-6f;    // kinematic viscosity of water (m2/s)
// Kept by hand as the square of kVisc; change both together, or the settling and Shields laws use
// different viscosities.
constexpr float kVisc2 = 1.0e-12f;  // its square (m4/s2)
}  // namespace

// Needs s > 1. The laws do not join exactly: for s = 2.65 at d = 0.1 mm, w is 0.0403 m/s and re
// 4.03, so Stokes gives 0.0090 m/s and the transitional law 0.0078.
float SNDSETVEL(float d, float s) {
  // Velocity scale of the reduced gravity and the grain Reynolds number.
  const float w = std::sqrt((s - 1.0f) * kGrav * d);
  const float re = d * w / kVisc;
  if (d < 1.0e-4f) return w * re / 18.0f;
  if (d < 1.0e-3f) return 10.0f * w * (std::sqrt(0.01f * re * re + 1.0f) - 1.0f) / re;
  return 1.1f * w;
}

void CRSHIELDS(float& TAUCR, float& SHIELDS, float d, float s, float& DSTAR, float& USTARC) {
  // With d = 0.0002 m and s = 2.65, DSTAR is 5.06, the second branch gives SHIELDS = 0.0496, TAUCR
  // comes to 1.6e-4 m2/s2 and USTARC to 0.0127 m/s.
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

namespace {
// Differs from kGrav on purpose of the laws' constants; merging the two would shift every result
// that uses one of them.
constexpr float kGravRef = 9.8f;  // gravity of the reference height and concentration (m/s2)

// Dimensionless grain diameter of the reference-height and concentration
// laws.
float dstar98(float d, float s) { return 1.0e4f * d * std::pow((s - 1.0f) * kGravRef, 0.333f); }

// Critical stress of the van Rijn bed-form and concentration laws.
float taucrit_vr(float ws, float dstar) {
  if (dstar <= 10.0f) {
    const float r = 4.0f * ws / dstar;
    return r * r;
  }
  return 0.016f * ws * ws;
}

// max(x, 0), a NaN giving 0.
float pos(float x) { return x > 0.0f ? x : 0.0f; }
}  // namespace

// Needs a * c < 1, since beyond that the base turns negative. With a = 3.77e-7, c = 100000 and n =
// 4 the factor is 0.9623^4 = 0.858.
float HINDSET(float c, float a, int n) { return std::pow(1.0f - a * c, static_cast<float>(n)); }

float SNDZREF(float d, float gpd, float taucr, float taub, float d50, float H, int option, float s, float ws) {
  switch (option) {
    case 1:
      return 0.05f;
    case 2:
      // A bed stress below critical makes the quotient negative, and the floor of 0.01 takes over.
      return std::max(26.3f * (taub - taucr) * d * d50 / (gpd * H * d50), 0.01f);
    case 3: {
      const float t = taucrit_vr(ws, dstar98(d, s));
      const float T = pos(taub / t - 1.0f);
      // The height is zero at T = 0 and negative above T = 25, so both ends fall to the floor. T =
      // 5 with d50 = 0.0002 and H = 2 gives 0.064.
      const float hb = (1.0f - std::exp(-0.5f * T)) * 0.11f * (25.0f - T) * 0.5f * std::pow(H, 0.7f) *
                       std::pow(d50, 0.3f) / H;
      return std::max(hb, 0.01f);
    }
    default:
      return 0.0f;
  }
}

float SNDEQCONC(float d, float s, float ws, float taucr, float taub, float d50, float sigphi, float z, float e,
                int option, int m) {
  const float ustar = std::sqrt(taub);
  // Comes before the switch, so every law below sees ustar / ws of at least 1 for a positive ws.
  if (ws > ustar) return 0.0f;
  switch (option) {
    case 1: {
      const float rp = 1.0e6f * d * std::sqrt((s - 1.0f) * kGravRef * d);
      // Hiding lowers the entrainment of grains finer than the mean: d at half of d50 gives h =
      // 0.87, which then enters Z to the fifth power.
      const float h = m > 0 ? std::pow(d / d50, 0.2f) : 1.0f;
      const float Z = h * (1.0f - 0.29f * sigphi) * std::pow(rp, 0.6f) * ustar / ws;
      const float A = 1.3e-7f * std::pow(Z, 5.0f);
      // The quotient levels off at 1 / 3.33, a volume share of 0.3, however large the stress; 1e6
      // * s turns volume share into g/m3.
      return 1.0e6f * s * A / (1.0f + 3.33f * A);
    }
    case 2: {
      const float T = pos(0.0024f * (taub / taucr - 1.0f));
      return 1.0e6f * s * 0.65f * T / (1.0f + T);
    }
    case 3: {
      const float ds = dstar98(d, s);
      const float T = pos(taub / taucrit_vr(ws, ds) - 1.0f);
      return 1.0e6f * s * 0.015f * d / (3.0f * z) * std::pow(T, 1.5f) / std::pow(ds, 0.3f);
    }
    case 4:
    case 5: {
      const float X = std::pow(dstar98(d, s), 1.333f) * ustar / ws;
      // As ustar / ws is at least 1 here, X drops below 1 only for dstar98 below 1, about 0.04 mm
      // at s = 2.65. Option 4 then goes negative: X = 0.5 gives f = -0.031.
      const float f = option == 5 && X <= 1.0f ? 0.0f : std::pow(X - 1.0f, 5.0f);
      return 1.0e6f * s * 4.0e-9f * f / (1.0f + e);
    }
    default:
      return 0.0f;
  }
}

float SNDSUSFRAC(float ws, float u1, float u2, float rc, int option, int sel, int part) {
  if (!(ws > 0.0f)) return 1.0f;
  const float r = (sel != 0 ? u2 : u1) / ws;
  // Rises linearly from 0 at r = 0.4 to 1 at r = 10; r = 5.2 gives 0.5.
  const float f = std::max(std::min((r - 0.4f) / 9.6f, 1.0f), 0.0f);
  const bool bed = part == 1;
  // The bed and suspended shares add up to 1 only under options 3 and 4; options 0 to 2 give bed
  // load the full share whatever the suspension takes.
  switch (option) {
    case 0:
      return 1.0f;
    case 1:
      return bed || r >= rc ? 1.0f : 0.0f;
    case 2:
      return bed ? 1.0f : f;
    case 3:
      return (bed ? r < rc : r >= rc) ? 1.0f : 0.0f;
    case 4:
      return bed ? 1.0f - f : f;
    default:
      return 0.0f;
  }
}

float BLCOEF(float d, float gpd, float d50, float H, float pe, float ph, float thetac, float c0, int option) {
  switch (option) {
    case 0:
      return c0;
    case 1: {
      const float rp = 1.0e6f * d * std::sqrt(gpd);
      return 0.053f * std::pow(1.0f / rp, 0.2f) / std::pow(thetac, 2.1f);
    }
    case 2:
      return 2.0367f * std::pow(H / d50, 0.33333f) * std::pow(pe / ph, 1.125f);
    case 3:
      return 0.0053f / std::pow(0.03f * std::pow(ph / pe, 0.6f), 2.2f);
    default:
      return 0.0f;
  }
}

float WSETCOH(int /*L*/, float C, float G, int option) {
  // Written so that a NaN, like a negative value, is taken as 0.
  const float c = C > 0.0f ? C : 0.0f;
  const float g = G > 0.0f ? G : 0.0f;
  const float x = (10000.0f * g) * c;
  switch (option) {
    case 1: {  // largest, 0.0008 m/s, at 2000 g/m3
      // At c = 0 the logarithm is minus infinity and the power becomes 0, so clear water needs no
      // test of its own.
      const float lam = std::log10(c / 2000.0f);
      const float y = 16.0f * lam * lam / -9.0f;
      return std::pow(10.0f, y) * 0.0008f;
    }
    case 2: {  // per hour
      const float cc = 0.001f * c;
      return std::exp(0.1465f * g - 4.20706f) * std::pow(cc, 0.0386f * g + 0.11075f) / 3600.0f;
    }
    case 3: {
      const float cc = 1.0e-6f * c;
      // The floor keeps the logarithm's argument below positive; at the floor it is 1e-8 and a is
      // 1.6.
      const float x3 = std::max(10000.0f * g * cc, 7.51e-6f);
      const float a = -0.4f - 0.25f * std::log10(x3 - 7.5e-6f);
      return std::pow(1.0e-8f, a) * 0.00096f * 0.01f * std::pow(x3, -0.85f - a);
    }
    case 4:
      // The three pieces meet near 8.0e-5 m/s at x = 40 and x = 400, so moving one limit alone
      // would open a jump.
      if (x < 40.0f) return 1.51e-5f * std::pow(x, 0.45f);
      if (x <= 400.0f) return 8.0e-5f;
      return 8.93e-7f * std::pow(x, 0.75f);
    case 5:  // per day, from the version-2 reference concentration
      if (c <= CREFWS) return WSREF / 86400.0f;
      // Mass-weighted mean of WSREF for the first CREFWS and WSEXCESS for the rest; c = 2 * CREFWS
      // gives their plain average.
      return (WSREF * CREFWS + (c - CREFWS) * WSEXCESS) / c / 86400.0f;
    case 6:
      if (x < 100.0f) return 2.32e-5f * std::sqrt(x);
      return 3.68e-5f * std::pow(x, 0.4f);
    case 7:
      return 0.0052f * std::pow(g * c, 0.470138f);
    case 8:  // per day
      if (x < 3.8f) return 1.27f * std::pow(x, 0.79f) / 86400.0f;
      return 3.024f * std::pow(x, 0.14f) / 86400.0f;
    default:
      return 0.0f;
  }
}

float DEPPROB(float taud, float taub) {
  if (!(taub > taud)) return 1.0f;
  // For a small taud, taub = 5 * taud gives s = 1, y = 0 and a probability of one half; higher
  // stress lowers it.
  const float s = ((taub / taud - 1.0f) * 0.25f) * std::exp(1.27f * taud);
  const float y = 2.04f * std::log(s);
  const float z = std::fabs(y);
  const float t = 1.0f / (1.0f + 0.3327f * z);
  // Upper tail of the standard normal distribution (rational approximation
  // with four-digit coefficients).
  const float q = 0.3989f * std::exp(-0.5f * z * z) * t * (0.4362f + t * (-0.1202f + 0.9373f * t));
  // The approximation holds for z >= 0 only, so negative y is handled by symmetry.
  const float phi = y >= 0.0f ? 1.0f - q : q;
  return 1.0f - phi;
}

float TAUCRSURF(float rho, float tau0, float e0, float e, float e2, int option, int L) {
  const float rg = 0.001f * rho;  // g/cm3
  if (option >= 99) return L <= 265 ? 2.0e-4f : 4.0e-4f;
  switch (option) {
    case 1:
      return rg <= 1.065f ? 0.0f : (0.883f * std::pow(rg - 1.065f, 0.2f) + 0.05f) * 0.001f;
    case 2:
      return tau0 * (1.0f + e0) / (1.0f + e);
    case 3:
      return tau0 * (1.0f + e0) / (1.0f + e2);
    case 4:
    case 5:
      return tau0;
    default:
      return 0.0f;
  }
}

float ERATESURF(float rho, float E0, float e0, float e, float e2, int option) {
  const float rg = 0.001f * rho;  // g/cm3
  if (option >= 99) return E0;
  switch (option) {
    case 1:  // ten to the power exp(...): very large rates just above the threshold
      return rg <= 1.065f ? 0.62f : 0.00064f * std::pow(10.0f, std::exp(0.198f / (rg - 1.0023f)));
    case 2:
      return E0 * (1.0f + e0) / (1.0f + e);
    case 3:
      return E0 * (1.0f + e0) / (1.0f + e2);
    case 4: {
      const float r = (1.0f + e0) / (1.0f + e);
      // r * exp(-r) peaks at r = 1, so the rate never exceeds 0.368 * E0 for a nonnegative E0.
      return std::exp(-r) * E0 * r;
    }
    case 5: {
      const float r = (1.0f + e0) / (1.0f + e2);
      return std::exp(-r) * E0 * r;
    }
    default:
      return 0.0f;
  }
}

float TAUCRMASS(float rho, float /*tau0*/, float /*e0*/, float /*e*/, float /*e2*/, int option) {
  const float rg = 0.001f * rho;  // g/cm3
  if (option != 1 && option != 2) return 0.0f;
  // The line is almost zero at the threshold, so the cut avoids negative stresses without a
  // visible jump; rho = 1200 gives 0.0018.
  return rg <= 1.013f ? 0.0f : (9.808f * rg - 9.934f) * 0.001f;
}

float ERATEMASS(float /*rho*/, float /*E0*/, float /*e0*/, float /*e*/, float /*e2*/, int /*option*/) {
  return 0.0f;
}

}  // namespace tamo
