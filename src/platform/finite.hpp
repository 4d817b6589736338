// Where a field first holds a value that is not a finite number (a NaN or
// an infinity): the scan the time loop makes of its state so that a broken
// value stops the run instead of travelling on into its files.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/farray.hpp"

namespace tamo {

// Whether any of the n values from x on is not a finite number: one pass
// over the exponent bits without a branch, so that the loop vectorizes.
inline bool any_non_finite(const float* x, int n) {
  std::uint32_t bad = 0;
  for (int i = 0; i < n; ++i) bad |= (std::bit_cast<std::uint32_t>(x[i]) & 0x7f800000u) == 0x7f800000u;
  return bad != 0;
}

// The place of the first value that is not finite: cell L, layer K and
// member M (the third index of a field of classes); L = 0 when there is none.
struct NonFinitePlace {
  int L = 0, K = 0, M = 0;
  explicit operator bool() const { return L != 0; }
};

// The first cell of l0..l1 where f is not finite.
inline NonFinitePlace first_non_finite(const RArr1& f, int l0, int l1) {
  if (l1 < l0 || !any_non_finite(f.ptr(l0), l1 - l0 + 1)) return {};
  for (int L = l0; L <= l1; ++L)
    if (!std::isfinite(f(L))) return {L, 0, 0};
  return {};
}

// The first cell of l0..l1 in layer k0..k1, layer by layer, where f is not
// finite.
inline NonFinitePlace first_non_finite(const RArr2& f, int l0, int l1, int k0, int k1) {
  if (l1 < l0) return {};
  for (int K = k0; K <= k1; ++K)
    if (any_non_finite(f.ptr(l0, K), l1 - l0 + 1))
      for (int L = l0; L <= l1; ++L)
        if (!std::isfinite(f(L, K))) return {L, K, 0};
  return {};
}

// The same over the members m0..m1 of a field of classes, member by member.
inline NonFinitePlace first_non_finite(const RArr3& f, int l0, int l1, int k0, int k1, int m0, int m1) {
  if (l1 < l0) return {};
  for (int M = m0; M <= m1; ++M)
    for (int K = k0; K <= k1; ++K)
      if (any_non_finite(f.ptr(l0, K, M), l1 - l0 + 1))
        for (int L = l0; L <= l1; ++L)
          if (!std::isfinite(f(L, K, M))) return {L, K, M};
  return {};
}

}  // namespace tamo
