// Transport of the water-quality state on sigma layers over one
// water-quality interval: the advection of each active variable, then the
// implicit vertical mixing of the 21 standard variables.
//
// The mixing solves, per cell column and variable, the backward-Euler
// diffusion with the interface diffusivity AB (m2/s):
//   A(K) c(K-1) + (1 - A(K) - C(K)) c(K) + C(K) c(K+1) = c*(K),
//   C(K) = -dt CDZLT(K) AB(L,K) / H,  A(K) = -dt CDZLB(K) AB(L,K-1) / H,
// H the depth of the water column (wqspan.hpp), with no flux through the bed or the surface. Each row sums to 1 and
// DZC(K) C(K) = DZC(K+1) A(K+1), so a uniform column stays uniform and the
// column content sum DZC c is kept. With AB >= 0 every pivot is at least 1.
//
// On generalized vertical layers (CALWQCGVC) the advection is CALTRWQGVC
// and each coefficient takes the cell's reciprocal layer scale GVCSCLI and
// the interface switch SWBK2 (0 below the bottom active layer and at open
// boundaries): the layers below KGVCP keep their values and layer KGVCP
// takes no flux through its bottom.
//
// Reads the transport fields of the driver, AB and the layer factors;
// writes WQWC, WQTRAN, WQTRAN1, HWQI and TWQADV, TWQDIF (WTWQADV, WTWQDIF).
#include <algorithm>
#include <cassert>

#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/section_timers.hpp"
#include "state/waterquality.hpp"
#include "state/wqstep.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/team.hpp"
#include "waterquality/wqtransport.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

// Cells per block of the column solve.
constexpr int kBlock = 128;

// The 21 standard variables of every column of the cells [l0, l1]: the
// coefficients, pivot reciprocal RB and eliminated upper coefficient G of
// each cell and layer once, then the elimination bottom to top and the back
// substitution for each variable.
template <bool Gvc>
void mix_block(int l0, int l1, float dt, const LayerView& G, const LayerView& A, const LayerView& RB, int nvar) {
  for (int K = 1; K <= KC; ++K) {
    const float ct = -dt * CDZLT(K), cb = -dt * CDZLB(K);
    for (int L = l0; L <= l1; ++L) {
      const float r = HWQI(L);
      float c, a;
      if constexpr (Gvc) {
        const float s = GVCSCLI(L);
        c = K < KC ? s * ct * r * SWBK2(L, K) * AB(L, K) : 0.0f;
        a = K > 1 ? s * cb * r * SWBK2(L, K - 1) * AB(L, K - 1) : 0.0f;
      } else {
        c = K < KC ? ct * AB(L, K) * r : 0.0f;
        a = K > 1 ? cb * AB(L, K - 1) * r : 0.0f;
      }
      const float beta = K == 1 ? 1.0f - c : 1.0f - c - a - a * G(L, K - 1);
      const float rb = 1.0f / beta;
      A(L, K) = a;
      RB(L, K) = rb;
      G(L, K) = c * rb;
    }
  }
  for (int nw = 1; nw <= nvar; ++nw) {
    for (int L = l0; L <= l1; ++L) WQWC(L, 1, nw) *= RB(L, 1);
    for (int K = 2; K <= KC; ++K)
      for (int L = l0; L <= l1; ++L) WQWC(L, K, nw) = (WQWC(L, K, nw) - A(L, K) * WQWC(L, K - 1, nw)) * RB(L, K);
    for (int K = KC - 1; K >= 1; --K)
      for (int L = l0; L <= l1; ++L) WQWC(L, K, nw) -= G(L, K) * WQWC(L, K + 1, nw);
  }
}

template <bool Gvc>
void mix_columns(float dt) {
  // Work arrays of the calling thread's scratch; the advection is done.
  const AdvectionScratch w = advection_scratch();
  const int nvar = std::min(21, WQWC.ubound(3));
  const int ncell = LA - 1;
  const int nblock = (ncell + kBlock - 1) / kBlock;
  const bool team = transport_team();
#pragma omp parallel for schedule(static) if (team)
  for (int b = 0; b < nblock; ++b) {
    const int l0 = 2 + b * kBlock;
    const int l1 = std::min(LA, l0 + kBlock - 1);
    mix_block<Gvc>(l0, l1, dt, w.UGRAD, w.VGRAD, w.ADIN, nvar);
  }
}

// Copies variable nw of WQWC to and from the advection's two levels.
void to_levels(int nw, bool team) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) WQTRAN(L, K) = WQTRAN1(L, K) = WQWC(L, K, nw);
}
void from_level(int nw, bool team) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = WQTRAN(L, K);
}

// The transport on either grid.
template <bool Gvc>
void transport() {
  // 1. The interval of the transport, not of the driver's pass.
  const float dt = wq_interval();
  const bool team = transport_team();

  // 2-4. Advection of the active variables (only the value 1 counts);
  // fecal coliforms (21) only when they are modelled.
  SectionTimer advection;
  if (TRANSW(8) == 1) {
    for (int nw = 1; nw <= NWQV; ++nw) {
      if (IWQACT(nw) != 1 || (nw == 21 && IWQFCB == 0)) continue;
      to_levels(nw, team);
      if constexpr (Gvc)
        CALTRWQGVC(8, nw, WQTRAN, WQTRAN1);
      else
        CALTRWQ(8, nw, WQTRAN, WQTRAN1);
      from_level(nw, team);
    }
  }
  advection.add_to(TWQADV, &WTWQADV);

  // 5-9. Vertical mixing, whatever the kinetics option: the water mixes
  // the variables whether or not they react.
  if (KC == 1) return;
  for (int L = 2; L <= LA; ++L) {
    assert(HPWQ(L) > 0.0f && "water-quality transport depth must be positive");
    HWQI(L) = 1.0f / wq_column_depth(L);
  }
  SectionTimer mixing;
  mix_columns<Gvc>(dt);
  mixing.add_to(TWQDIF, &WTWQDIF);
}

}  // namespace

void CALWQC() { transport<false>(); }
void CALWQCGVC() { transport<true>(); }

}  // namespace tamo
