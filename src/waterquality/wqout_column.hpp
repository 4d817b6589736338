// Derived water-column quantities of the water-quality result writers,
// formed from a step average c[1..22] of the state variables (BC, BD, BG,
// RPOC, LPOC, DOC, RPOP, LPOP, DOP, PO4T, RPON, LPON, DON, NH4, NO3, SU,
// SA, COD, DO, TAM, FCB, MALG).
#pragma once

#include <algorithm>
#include <cmath>

#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo::wq {

// Slots of WQWCO per cell and layer: the 21 standard variables and
// macroalgae.
inline constexpr int kStateSlots = 22;

// The step average of variable nw at a cell and layer: half the
// start-plus-end sum WQWCO of a variable the kinetics advanced, the value
// itself of one they held.
inline float step_mean(int L, int K, int nw) {
  return WQADVANCED[static_cast<std::size_t>(nw)] ? 0.5f * WQWCO(L, K, nw) : WQWC(L, K, nw);
}
// The step averages c[1..22] of the state at a cell and layer (c[0] 0).
inline void step_average(int L, int K, float* c) {
  c[0] = 0.0f;
  for (int nw = 1; nw <= kStateSlots; ++nw) c[nw] = step_mean(L, K, nw);
}
// Reaeration velocity of option 2 from the cell-centre current of the
// layer and the depth; 0 for other options and for a dry cell.
float reaeration_velocity(int L, int K);
// Wind part of the reaeration at wind speed w (m/s).
float wind_term(float w);

struct Totals {
  float chl, toc, poc, tn, pon, tp, pop, po4d, sad, tsi, bod5;
};

// The five-day oxygen demand per unit of LPOC, DOC, COD, BC, BD, BG and NH4
// in parameter zone z.
struct Bod5Factors {
  float lpoc, doc, cod, bc, bd, bg, nh4;
};
inline Bod5Factors bod5_factors(int z) {
  auto f = [](float k) { return 1.0f - std::exp(-5.0f * k); };
  return {2.67f * f(KLC),     2.67f * f(KDC(z)),  2.67f * f(KCD(z)),    2.67f * f(BMRC(z)),
          2.67f * f(BMRD(z)), 2.67f * f(BMRG(z)), 4.57f * f(WQNITMAX)};
}

// Totals of carbon, nitrogen and phosphorus, the dissolved phosphate and
// silica by the sorption option (sediment sorption on sedsum), the algal
// phosphorus, total silica and the five-day oxygen demand.
inline Totals totals(const float* c, float sedsum, const Bod5Factors& b) {
  Totals t{};
  const float algae = c[1] + c[2] + c[3];
  t.chl = CCHLC * c[1] + CCHLD * c[2] + CCHLG * c[3];
  t.poc = c[4] + c[5] + algae;
  t.toc = c[6] + t.poc;
  t.pon = c[11] + c[12] + ANCC * c[1] + ANCD * c[2] + ANCG * c[3];
  t.tn = t.pon + c[13] + c[14] + c[15];
  float tamp = 0.0f;
  dissolved_parts(c, sedsum, tamp, t.po4d, t.sad);
  const float ap = algae / (CPPRM1 + CPPRM2 * std::exp(-CPPRM3 * std::max(t.po4d, 0.0f)));
  t.pop = ap + c[7] + c[8];
  t.tp = t.pop + c[9] + c[10];
  t.tsi = IWQSI == 1 ? c[16] + c[17] + WQSICD * c[2] : 0.0f;
  t.bod5 = b.lpoc * c[5] + b.doc * c[6] + b.cod * c[18] + b.bc * c[1] + b.bd * c[2] + b.bg * c[3] + b.nh4 * c[14];
  return t;
}

inline Totals totals(int L, int K, const float* c, float sedsum) {
  return totals(c, sedsum, bod5_factors(IWQZMAP(L, K)));
}

}  // namespace tamo::wq
