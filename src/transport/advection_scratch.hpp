// The advection's work arrays laid out in the calling thread's scratch
// blocks: each (L, K) array takes NLAYM cell slabs, each interface array
// (L, 0..KC) NLAYM + 1 slabs.
//   TPSCR1: UGRAD, VGRAD, ADIN, ADOUT (tendency terms, limiter sums)
//   TPSCR2: FLUXU, CHLO, FLUXV, FLUXVN (horizontal face fluxes, masses)
//   TPSCR3: FLUXW, FLUXWN, WGRAD (vertical fluxes and tendency)
//   TPSCR4: FLUXUN, CMAX, CMIN, CHALF, CONOLD (negative fluxes, bounds,
//           saved field)
// A first-order pass writes only FLUXU, CHLO, FLUXV and FLUXW: the first
// three lie in TPSCR2, whose first rows the turbulence transport of every
// step also holds its face fluxes in, so that the pass maps few pages of
// its own.
// and, beside the blocks, the thread's own SMAX, SMIN (the limiter's
// extremes of each cell before and after the low-order step).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// A cell-fastest (L, K) view of consecutive slabs of a scratch block.
class LayerView {
 public:
  LayerView() = default;
  LayerView(float* base, int ld, int k0, int nk) : p_(base), ld_(ld), k0_(k0), nk_(nk) {}
  float& operator()(int L, int K) const {
#ifdef TAMO_BOUNDS_CHECK
    if (L < 1 || L > ld_) farray_bounds_fault(1, L, 1, ld_);
    if (K < k0_ || K >= k0_ + nk_) farray_bounds_fault(2, K, k0_, k0_ + nk_ - 1);
#endif
    return p_[static_cast<std::ptrdiff_t>(K - k0_) * ld_ + (L - 1)];
  }

 private:
  float* p_ = nullptr;
  int ld_ = 0, k0_ = 1, nk_ = 0;
};

struct AdvectionScratch {
  LayerView UGRAD, VGRAD, ADIN, ADOUT;
  LayerView FLUXU, FLUXUN, FLUXV, FLUXVN;
  LayerView FLUXW, FLUXWN, WGRAD;
  LayerView CHLO, CMAX, CMIN, CHALF, CONOLD;
  LayerView SMAX, SMIN;
};

// The calling thread's work arrays (looked up once per call).
AdvectionScratch advection_scratch();

}  // namespace tamo
