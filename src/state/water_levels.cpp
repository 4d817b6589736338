// Moving the water values of a layer field between the storage of its time
// levels (see water_levels.hpp).
#include "state/water_levels.hpp"

#include <algorithm>
#include <utility>

#include "state/grid.hpp"

namespace tamo {

namespace {

bool same_bounds(const RArr2& a, const RArr2& b) {
  for (int d = 1; d <= 2; ++d)
    if (a.lbound(d) != b.lbound(d) || a.ubound(d) != b.ubound(d)) return false;
  return true;
}

// f(K, L0, L1) for every run L0..L1 of a field shaped like a outside the
// water cells 2..LA of the layers 1..KC (the dummy cells, the bed
// interface), each run consecutive in memory, so that the few values kept
// in place are put back by plain loops rather than entry by entry.
template <class F>
void outside_water(const RArr2& a, F&& f) {
  const int la = LA, kc = KC, l0 = a.lbound(1), l1 = a.ubound(1);
  for (int K = a.lbound(2); K <= a.ubound(2); ++K) {
    if (K >= 1 && K <= kc && l0 <= 2) {
      if (l0 <= std::min(1, l1)) f(K, l0, std::min(1, l1));
      if (std::max(la + 1, 2) <= l1) f(K, std::max(la + 1, 2), l1);
    } else {
      f(K, l0, l1);
    }
  }
}

}  // namespace

void exchange_water_values(RArr2& a, RArr2& b) {
  if (!a.allocated() || !b.allocated() || !same_bounds(a, b)) {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) std::swap(a(L, K), b(L, K));
    return;
  }
  std::swap(a, b);
  outside_water(a, [&](int K, int L0, int L1) { std::swap_ranges(a.ptr(L0, K), a.ptr(L1, K) + 1, b.ptr(L0, K)); });
}

void rotate_water_values(RArr2& a, RArr2& a1, RArr2& a2) {
  if (!a.allocated() || !a1.allocated() || !a2.allocated() || !same_bounds(a, a1) ||
      !same_bounds(a, a2)) {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        a2(L, K) = a1(L, K);
        a1(L, K) = a(L, K);
      }
    return;
  }
  RArr2 t = std::move(a2);
  a2 = std::move(a1);
  a1 = std::move(a);
  a = std::move(t);
  outside_water(a, [&](int K, int L0, int L1) {
    float* __restrict__ x = a.ptr(L0, K);
    float* __restrict__ x1 = a1.ptr(L0, K);
    float* __restrict__ x2 = a2.ptr(L0, K);
    for (int i = 0, n = L1 - L0 + 1; i < n; ++i) {
      const float v = x[i];
      x[i] = x1[i];
      x1[i] = x2[i];
      x2[i] = v;
    }
  });
}

}  // namespace tamo
