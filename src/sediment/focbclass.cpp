// Organic-carbon fraction of the sediment classes of a bed layer
// (FOCBCLASS): power-law fits of the carbon fraction of each of the first
// four classes in the layer's class volume fractions (taken as percentages),
// rescaled so that their composition-weighted sum is the layer's bulk
// fraction PFOCB, each capped at 1.
//
// Fields read: BEDVFRAC, PFOCB, KBT, KB, LA. Written: FPOCB (classes 1..4).
#include <algorithm>
#include <cmath>

#include "sediment/bed.hpp"
#include "state/bed.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// Class carbon fractions of one layer from the fits of the first four
// classes, rescaled to the layer's bulk fraction and capped at 1.
void focb_layer(int L, int K, int mode) {
  const float f1 = BEDVFRAC(L, K, 1), f2 = BEDVFRAC(L, K, 2), f3 = BEDVFRAC(L, K, 3), f4 = BEDVFRAC(L, K, 4);
  const float F = PFOCB(L, K);
  float c1 = 0.0f, c2 = 0.0f, c34 = 0.0f;
  if (f1 > 0.0f) c1 = std::min(1.0f, std::exp(std::log(0.0384f * std::pow(100.0f * f1, 0.0366f)) + 0.17731012f));
  if (f2 > 0.0f && f1 > 0.0f) {
    const float r = std::pow(f1 / (f3 + f2 + f4), 0.9204f);
    const float s = std::pow(100.0f * f2, 0.9189f);
    c2 = std::min(1.0f, std::exp(std::log(0.7428f * r / s) + 0.6464982f));
  }
  // Mode 0 fits classes 3 and 4 where either is present, mode 1 only where
  // class 3 is.
  const bool fit34 = mode == 0 ? f3 + f4 > 0.0f : f3 > 0.0f;
  if (fit34)
    c34 = std::min(1.0f, std::exp(std::log(0.4084f / std::pow(100.0f * (f3 + f4), 1.116f)) + 1.0419905f));
  float c[4] = {c1, c2, c34, c34};
  const float T = f1 * c[0] + f2 * c[1] + f3 * c[2] + f4 * c[3];
  if (T > 0.0f)
    for (float& v : c) v = v * F / T;
  for (int n = 0; n < 4; ++n) FPOCB(L, K, n + 1) = std::min(1.0f, c[n]);
}

}  // namespace

void FOCBCLASS(int mode) {
  if (mode != 0 && mode != 1) return;
  for (int L = 2; L <= LA; ++L) {
    if (mode == 1) {
      focb_layer(L, KBT(L), 1);
      continue;
    }
    for (int K = 1; K <= std::min(KB, KBT(L)); ++K) focb_layer(L, K, 0);
  }
}

}  // namespace tamo
