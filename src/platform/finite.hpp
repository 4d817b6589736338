// Finite-value checks of model fields: a run that has produced a NaN or an
// infinity stops instead of writing it to its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tamo {

// The index of the first of the n values from p that is not a finite number
// (NaN or infinite: every exponent bit set), n when all of them are finite.
// Blocks of values are tested in a branch-free sweep that the compiler
// turns into vector code; only a block holding a bad value is searched.
inline std::size_t first_not_finite(const float* p, std::size_t n) {
  constexpr std::size_t kBlock = 256;
  constexpr std::uint32_t kExponent = 0x7f800000u;
  for (std::size_t b = 0; b < n; b += kBlock) {
    const std::size_t e = b + kBlock < n ? b + kBlock : n;
    std::uint32_t bad = 0;
    for (std::size_t i = b; i < e; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, p + i, sizeof bits);
      bad |= static_cast<std::uint32_t>((bits & kExponent) == kExponent);
    }
    if (bad == 0) continue;
    for (std::size_t i = b; i < e; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, p + i, sizeof bits);
      if ((bits & kExponent) == kExponent) return i;
    }
  }
  return n;
}

}  // namespace tamo
