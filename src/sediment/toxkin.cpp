// Toxic kinetics of one sediment step (TOXKIN): first-order decay of every
// toxic in the water and in every bed slot, and in the version-2 mode 1 the
// volatilization of the freely dissolved toxic from the surface layer.
//
// Decay is implicit, C' = C / (1 + k DTSED), with the water rate TOXRATE(NT, 1)
// and the bed rate TOXRATE(NT, 3) (1/s). Volatilization uses a two-film
// transfer velocity KV (m/day): the liquid film by the Owens-Gibbs form in
// water shallower than 0.61 m, by O'Connor-Dobbins in slow or deep water
// (U < 0.518 m/s or H > 13.584 U**2.9135) and by Churchill otherwise, the
// gas film at 100 m/day, in series through the dimensionless Henry constant,
// and never below the current-independent velocity KV2. The loss rate
// R = TOXFDW C KV / (86400 H) is taken from the surface layer over DTSED.
//
// Read: IMODEV2, TRANSW(5), NTOX, DTSED, TOXRATE, TOXFDW, HP, UHDYE, VHDXE,
// DXCELL, DYCELL, LNCELL, PBMASK, ROTEU .. ROTNV, CELLAREA, DZC, ITOXALL.
// Written: TOX, TOXB, TOXMW (mode 1: 320.39 for every toxic), TOXKINL.
#include <algorithm>
#include <cmath>

#include "platform/cells.hpp"
#include "sediment/cell_sweep.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/sediment_step.hpp"

namespace tamo {

namespace {

// Properties the volatilization assumes for every toxic.
constexpr float kMolWeight = 320.39f;        // g/mol
constexpr float kHenry = 3.85e-4f;           // atm m3/mol
constexpr float kGasRT = 0.0232352894f;      // 8.206e-5 x 283.15 atm m3/mol
constexpr float kWaterViscLog = -1.88367069f;  // log10 of the viscosity of water at 10 C (poise)
constexpr float kWaterDensity = 0.99912f;    // g/cm3
constexpr float kFilmFactor = 0.78886044f;
constexpr float kGasFilm = 100.0f;           // gas-film velocity of the current-driven term (m/day)

using sediment::over_cells;

void decay(int NT) {
  const float fw = 1.0f / (1.0f + TOXRATE(NT, 1) * DTSED), fb = 1.0f / (1.0f + TOXRATE(NT, 3) * DTSED);
  over_cells([&](int lo, int hi) {
    for (int K = 1; K <= KC; ++K)
      for (int L = lo; L <= hi; ++L) TOX(L, K, NT) *= fw;
    for (int K = 1; K <= KB; ++K)
      for (int L = lo; L <= hi; ++L) TOXB(L, K, NT) *= fb;
  });
}

void volatilize(int NT) {
  TOXMW(NT) = kMolWeight;
  const float da = 1.9e-4f * std::pow(kMolWeight, -0.666666687f);
  const float dw = 2.2e-8f * std::pow(kMolWeight, -0.666666687f);
  const float sa = 14.1f / da;
  const float nuw = std::pow(10.0f, kWaterViscLog) / kWaterDensity * 1.0e-4f;
  const float hd = kHenry / kGasRT;
  const float r32 = std::sqrt(32.0f / TOXMW(NT));
  const float klw = 0.000947976892f * std::pow(dw / nuw, 0.666f) + 1.0e-9f;
  const float kgw = 0.0268308148f * std::pow(1.0f / sa, 0.666f) + 1.0e-9f;
  const float kv2 = kFilmFactor * 86400.0f / (1.0f / klw + 1.0f / (hd * kgw));
  const bool book = ITOXALL == 1 && NT == 1;
  over_cells([&](int lo, int hi) {
    for (int L = lo; L <= hi; ++L) {
      const float h = HP(L);
      if (!(h > 0.0f)) continue;
      float u = (UHDYE(L) + UHDYE(L + 1)) / (2.0f * DYCELL(L) * h);
      float v = (VHDXE(L) + VHDXE(LNCELL(L))) / (2.0f * DXCELL(L) * h);
      if (PBMASK(L) == 0.0f) u *= 2.0f, v *= 2.0f;
      const float e = ROTEU(L) * u + ROTEV(L) * v, n = ROTNU(L) * u + ROTNV(L) * v;
      const float s = std::sqrt(e * e + n * n);
      float kl;
      if (h < 0.61f) kl = 5.349f * r32 * std::pow(s, 0.67f) / std::pow(h, 0.85f);
      else if (s < 0.518f || h > 13.584f * std::pow(s, 2.9135f)) kl = 86400.0f * std::sqrt(s * dw / h);
      else kl = 5.049f * r32 * std::pow(s, 0.969f) / std::pow(h, 0.673f);
      kl += 1.0e-12f;
      const float kv1 = kFilmFactor / (1.0f / kl + 1.0f / (kGasFilm * hd));
      const float kv = std::max(kv2, std::max(0.0f, kv1));
      const float k = kv / h / 86400.0f;
      const float c = TOX(L, KC, NT);
      // The explicit loss never takes more than the surface layer holds.
      const float loss = std::min(TOXFDW(L, KC, NT) * c * k * DTSED, std::max(c, 0.0f));
      TOX(L, KC, NT) = c - loss;
      if (book) TOXKINL(L) -= CELLAREA(L) * h * DZC(KC) * loss;
    }
  });
}

}  // namespace

void TOXKIN() {
  if (!(TRANSW(5) > 0 && NTOX > 0)) return;
  if (IMODEV2 != 0 && IMODEV2 != 1) return;
  for (int NT = 1; NT <= NTOX; ++NT) {
    if (IMODEV2 == 1) volatilize(NT);
    decay(NT);
  }
}

}  // namespace tamo
