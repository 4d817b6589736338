// Particle-mixing coefficients of one toxic at the interfaces of the bed
// layers, from the depth profiles of the mixing zones ("PARTMIX.INP",
// "PMXMAP.INP").
//
// Each layer's mean coefficient is the mean of ten samples of its zone's
// profile, taken at one tenth, two tenths, ... of the layer's thickness below
// its top, the depth running on from the bed surface downward. A sample above
// the profile's first point, at or below its last point, or in a profile of
// fewer than two points is zero but still counts. The coefficient at the
// interface between layers K and K+1 is the thickness-weighted harmonic mean
// of the two layer means, divided by the mean mobile (dissolved plus
// complexed) fraction of the two layers. A layer of zero mean blocks the
// mixing through both of its faces; interfaces at and above the top layer
// get no coefficient.
//
// Read: LA, KB, KBT, HBED, TOXPFTB, NPMXPT, PMXDEP, PMXCOEF, LPMXZ.
// Written: out(L, K), K = 1..KB, L = 2..LA.
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

// Profile value of zone z at depth d below the bed surface (linear between
// points, intervals closed above and open below).
float profile_value(int z, float d) {
  float v = 0.0f;
  for (int p = 1; p < NPMXPT; ++p) {
    const float d1 = PMXDEP(p, z), d2 = PMXDEP(p + 1, z);
    if (d1 <= d && d < d2) v += ((d2 - d) * PMXCOEF(p, z) + (d - d1) * PMXCOEF(p + 1, z)) / (d2 - d1);
  }
  return v;
}

}  // namespace

void TOXBCOEF(int NT, RArr2& out) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    for (int K = 1; K <= KB; ++K) out(L, K) = 0.0f;
    const int top = KBT(L);
    if (top < 1) continue;
    const int z = LPMXZ(L);
    float d = 0.0f;
    float c_above = 0.0f;  // mean of the layer above the one at hand
    for (int K = top; K >= 1; --K) {
      const float h = HBED(L, K);
      float sum = 0.0f;
      for (int i = 0; i < 10; ++i) {
        d += h / 10.0f;
        sum += profile_value(z, d);
      }
      const float c = sum / 10.0f;
      if (K < top) {
        const float h_above = HBED(L, K + 1);
        float q = 0.0f;
        if (c > 0.0f && c_above > 0.0f) q = (h + h_above) / (h / c + h_above / c_above);
        const float mobile2 = 2.0f - TOXPFTB(L, K + 1, NT) - TOXPFTB(L, K, NT);
        out(L, K) = mobile2 > 0.0f ? q * 2.0f / mobile2 : 0.0f;
      }
      c_above = c;
    }
  }
}

}  // namespace tamo
