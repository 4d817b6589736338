// The positive and negative parts of a flow taken against a +0 held in a
// register give the bits of the parts against the literal 0, in a vector
// loop and its remainder alike: +0 for -0 and NaN, the value itself beyond
// zero, denormals and infinities kept. The limited flux and the velocity
// form built on them follow.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "transport/advection_kernels.hpp"

namespace tamo {
namespace {

using Bits = std::vector<std::uint32_t>;

Bits bits_of(const std::vector<float>& v) {
  Bits b;
  for (const float x : v) b.push_back(std::bit_cast<std::uint32_t>(x));
  return b;
}

// The values of the table, repeated with a shift so that each falls in the
// vector body and in the remainder of a loop over them.
std::vector<float> table() {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::vector<float> cases = {0.0f, -0.0f, nan, -nan, inf, -inf, tiny, -tiny, 1.5f, -2.25f, 1e-30f, -3e20f};
  std::vector<float> v;
  for (int r = 0; r < 5; ++r)
    for (std::size_t i = 0; i < cases.size(); ++i) v.push_back(cases[(i + r) % cases.size()]);
  v.push_back(-0.0f);  // an odd count leaves a remainder
  return v;
}

TEST(AdvectionKernels, PartsAgainstAHeldZeroKeepTheBitsOfTheLiteralZero) {
  const std::vector<float> x = table();
  const int n = static_cast<int>(x.size());
  std::vector<float> p0(n), n0(n), p1(n), n1(n), l0(n), l1(n), v0(n), v1(n);
  const float* xs = x.data();
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    p0[i] = adv::pos(xs[i]);
    n0[i] = adv::neg(xs[i]);
    l0[i] = adv::limited_flux(xs[i], 0.25f, 0.5f, 0.75f, 0.125f);
    v0[i] = adv::velocity_form(xs[i], 2.0f, -0.5f);
  }
  const float z = adv::held_zero();
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    p1[i] = adv::pos(xs[i], z);
    n1[i] = adv::neg(xs[i], z);
    l1[i] = adv::limited_flux(xs[i], 0.25f, 0.5f, 0.75f, 0.125f, z);
    v1[i] = adv::velocity_form(xs[i], 2.0f, -0.5f, z);
  }
  EXPECT_EQ(bits_of(p1), bits_of(p0));
  EXPECT_EQ(bits_of(n1), bits_of(n0));
  EXPECT_EQ(bits_of(l1), bits_of(l0));
  EXPECT_EQ(bits_of(v1), bits_of(v0));
  // The parts themselves: +0 for both zeros and for NaN.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(adv::pos(-0.0f, z)), 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(adv::neg(-0.0f, z)), 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(adv::pos(std::nanf(""), z)), 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(adv::neg(-std::nanf(""), z)), 0u);
}

}  // namespace
}  // namespace tamo
