// Where a field first holds a value that is not a finite number (a NaN or
// an infinity): the scans the time loop makes of its state so that a broken
// value stops the run instead of travelling on into its files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/farray.hpp"

namespace tamo {

// Whether a value is not a finite number: every exponent bit set.
inline bool not_finite_bits(float x) {
  return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0x7f800000u;
}

// The index of the first of the n values from p that is not a finite
// number, n when all of them are finite. Blocks of values are tested in a
// branch-free sweep that the compiler turns into vector code; only a block
// holding a bad value is searched.
inline std::size_t first_not_finite(const float* p, std::size_t n) {
  constexpr std::size_t kBlock = 256;
  for (std::size_t b = 0; b < n; b += kBlock) {
    const std::size_t e = b + kBlock < n ? b + kBlock : n;
    std::uint32_t bad = 0;
    for (std::size_t i = b; i < e; ++i) bad |= static_cast<std::uint32_t>(not_finite_bits(p[i]));
    if (bad == 0) continue;
    for (std::size_t i = b; i < e; ++i)
      if (not_finite_bits(p[i])) return i;
  }
  return n;
}

// The place of the first value that is not finite: cell L, layer K and
// member M (the third index of a field of classes); L = 0 when there is none.
struct NonFinitePlace {
  int L = 0, K = 0, M = 0;
  explicit operator bool() const { return L != 0; }
};

// The first cell of l0..l1 where f is not finite.
inline NonFinitePlace first_non_finite(const RArr1& f, int l0, int l1) {
  if (l1 < l0) return {};
  const std::size_t n = static_cast<std::size_t>(l1 - l0 + 1);
  const std::size_t i = first_not_finite(f.ptr(l0), n);
  return i < n ? NonFinitePlace{l0 + static_cast<int>(i), 0, 0} : NonFinitePlace{};
}

// The first cell of l0..l1 in layer k0..k1, layer by layer, where f is not
// finite.
inline NonFinitePlace first_non_finite(const RArr2& f, int l0, int l1, int k0, int k1) {
  if (l1 < l0) return {};
  const std::size_t n = static_cast<std::size_t>(l1 - l0 + 1);
  for (int K = k0; K <= k1; ++K)
    if (const std::size_t i = first_not_finite(f.ptr(l0, K), n); i < n) return {l0 + static_cast<int>(i), K, 0};
  return {};
}

// The same over the members m0..m1 of a field of classes, member by member.
inline NonFinitePlace first_non_finite(const RArr3& f, int l0, int l1, int k0, int k1, int m0, int m1) {
  if (l1 < l0) return {};
  const std::size_t n = static_cast<std::size_t>(l1 - l0 + 1);
  for (int M = m0; M <= m1; ++M)
    for (int K = k0; K <= k1; ++K)
      if (const std::size_t i = first_not_finite(f.ptr(l0, K, M), n); i < n)
        return {l0 + static_cast<int>(i), K, M};
  return {};
}

}  // namespace tamo
