// The surface stages the earlier wet/dry passes share with the live steps,
// run in both forms on the same prepared fields (a basin of mixed open and
// closed faces, scattered depths, conductances, friction factors and
// flows): what both generations write alike comes out bit for bit, what
// they write apart (the storage of the surface over the pass, the order a
// cell's face flows are summed in, which of equal smallest diagonals is
// named) agrees to one rounding, and bit for bit where the roundings
// coincide (a pass length that is a power of two).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "earlier_fixture.hpp"
#include "external/step_stages.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo::testing {
namespace {

using namespace external_detail;
using SharedStages = SurfaceTest;

// A 6 x 5 basin with a prescribed west entry; every field a stage reads
// scattered from a fixed seed, a fifth of the faces closed.
void scattered_fields() {
  SurfaceSpec spec;
  spec.map = {"99999999", "9......9", "9......9", "9......9", "9......9", "9......9", "99999999"};
  BoundaryCell w;
  w.i = 2;
  w.j = 3;
  spec.west = {w};
  build_basin(spec);
  prepare_earlier(2);
  std::mt19937 gen(66);
  auto u = [&gen](float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); };
  for (int L = 2; L <= LA; ++L) {
    SUB(L) = u(0, 1) < 0.2f ? 0.0f : SUB(L);
    SVB(L) = u(0, 1) < 0.2f ? 0.0f : SVB(L);
    GCONDU(L) *= u(0.5f, 1.5f);
    GCONDV(L) *= u(0.5f, 1.5f);
    RFRICU(L) = u(0.3f, 1.0f);
    RFRICV(L) = u(0.3f, 1.0f);
    HUSOLV(L) = u(2.0f, 12.0f);
    HVSOLV(L) = u(2.0f, 12.0f);
    CELLAREA(L) *= u(0.7f, 1.3f);
    RCELLAREA(L) = 1.0f / CELLAREA(L);
    P1(L) = G * u(-0.3f, 0.3f);
    P(L) = G * u(-0.3f, 0.3f);
    for (RArr1* q : {&UHDY1E, &VHDX1E, &UHDY2E, &VHDX2E, &FUHDYE, &FVHDXE}) (*q)(L) = u(-40, 40);
    H2P(L) = u(5.0f, 10.0f);
    QSUME(L) = u(-1, 1);
    INFILQ(L) = u(0, 5);
    EVAPQ(L) = u(0, 5);
    U(L, 1) = u(-0.5f, 0.5f);
    V(L, 1) = u(-0.5f, 0.5f);
    VATU(L) = u(-0.5f, 0.5f);
    UATV(L) = u(-0.5f, 0.5f);
    RHU(L) = 1.0f / u(2.0f, 12.0f);
    RHV(L) = 1.0f / u(2.0f, 12.0f);
    STBX(L) = STBY(L) = u(0.001f, 0.004f);
  }
}

std::vector<float> snapshot(std::initializer_list<const RArr1*> fields) {
  std::vector<float> v;
  for (const RArr1* f : fields)
    for (int L = 2; L <= LA; ++L) v.push_back((*f)(L));
  return v;
}

void expect_bits(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(float)), 0) << what << " " << i << ": " << a[i] << " " << b[i];
}

void expect_rounding(const std::vector<float>& a, const std::vector<float>& b, float scale,
                     const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-6f * scale) << what << " " << i;
}

// The rows: couplings alike to the bit; the centre coefficient, whose
// storage term the earlier passes form with the reciprocal pass length,
// to one rounding, and to the bit over a pass of 16 s.
TEST_F(SharedStages, RowsDifferOnlyInTheRoundingOfTheStorage) {
  for (float dt : {40.0f, 16.0f}) {
    SCOPED_TRACE(dt);
    scattered_fields();
    coefficients<kEarlierRounding>(dt, HUSOLV, HVSOLV, GCONDU, GCONDV);
    const std::vector<float> ec = snapshot({&CS, &CW, &CE, &CN}), ed = snapshot({&CC});
    coefficients<kLiveRounding>(dt, HUSOLV, HVSOLV, GCONDU, GCONDV);
    expect_bits(ec, snapshot({&CS, &CW, &CE, &CN}), "coupling");
    if (dt == 16.0f)
      expect_bits(ed, snapshot({&CC}), "centre");
    else
      expect_rounding(ed, snapshot({&CC}), *std::max_element(ed.begin(), ed.end()), "centre");
  }
}

// The old level's storage and divergence in the right side: to one
// rounding of its largest term.
TEST_F(SharedStages, OldLevelRightSideDiffersOnlyInRounding) {
  scattered_fields();
  const float dt = 40.0f;
  FPEXPL.fill(0.0f);
  old_level_continuity<kEarlierRounding>(dt, P1, UHDY1E, VHDX1E);
  const std::vector<float> e = snapshot({&FPEXPL});
  FPEXPL.fill(0.0f);
  old_level_continuity<kLiveRounding>(dt, P1, UHDY1E, VHDX1E);
  float scale = 0.0f;
  for (int L = 2; L <= LA; ++L) scale = std::max(scale, CELLAREA(L) * std::fabs(P1(L)) / dt);
  expect_rounding(e, snapshot({&FPEXPL}), scale, "FPEXPL");
}

// New transports alike to the bit; the depths by continuity, with and
// without the soil-water losses, to one rounding of the depth, and P from
// each depth alike.
TEST_F(SharedStages, NewTransportsAlikeAndDepthsToRounding) {
  for (int igw : {0, 1}) {
    SCOPED_TRACE(igw);
    scattered_fields();
    IGWATER = igw;
    const std::vector<float> p0 = snapshot({&P});
    const OldLevel o{H2P, UHDY2E, VHDX2E};
    transports_and_continuity<kEarlierRounding>(40.0f, 20.0f, HUSOLV, HVSOLV, o, GCONDU, GCONDV);
    const std::vector<float> eq = snapshot({&UHDYE, &VHDXE, &UHE, &VHE}), eh = snapshot({&HP});
    for (int L = 2; L <= LA; ++L) P(L) = p0[L - 2];
    transports_and_continuity<kLiveRounding>(40.0f, 20.0f, HUSOLV, HVSOLV, o, GCONDU, GCONDV);
    expect_bits(eq, snapshot({&UHDYE, &VHDXE, &UHE, &VHE}), "transport");
    expect_rounding(eh, snapshot({&HP}), 10.0f, "HP");
    for (int L = 2; L <= LA; ++L)
      EXPECT_EQ(P(L), G * (HP(L) + BELV(L))) << L;
    IGWATER = 0;
  }
}

// The implicit bottom drag of the earlier passes is the live factor on one
// layer without vegetation or assimilation, to the bit, transports damped
// alike.
TEST_F(SharedStages, BottomDragIsTheLiveOneLayerFactor) {
  scattered_fields();
  KC = 1;
  IVEGSW = 0;
  UVDAIMPU.fill(0.0f);
  UVDAIMPV.fill(0.0f);
  const std::vector<float> f0 = snapshot({&FUHDYE, &FVHDXE});
  bottom_drag_factors(40.0f);
  const std::vector<float> e = snapshot({&RFRICU, &RFRICV, &FUHDYE, &FVHDXE});
  for (int L = 2; L <= LA; ++L) {
    FUHDYE(L) = f0[L - 2];
    FVHDXE(L) = f0[LA - 1 + L - 2];
  }
  friction_factors(40.0f, true, false);
  expect_bits(e, snapshot({&RFRICU, &RFRICV, &FUHDYE, &FVHDXE}), "friction");
  for (int L = 2; L <= LA; ++L) EXPECT_LT(RFRICU(L), 1.0f) << L;
}

// Equal smallest diagonals: the same value, the earlier passes naming the
// first cell, the live steps the last.
TEST_F(SharedStages, EqualSmallestDiagonalsNameTheirCellByTheRule) {
  scattered_fields();
  for (int L = 2; L <= LA; ++L) CC(L) = 5.0f + static_cast<float>(L);
  CC(4) = CC(9) = 1.5f;
  int first = 0, last = 0;
  EXPECT_EQ(smallest_diagonal<kEarlierRounding>(first), 1.5f);
  EXPECT_EQ(smallest_diagonal<kLiveRounding>(last), 1.5f);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 9);
}

// On a basin whose sweeps thread, equal smallest diagonals in blocks far
// apart, and one that is not a number (which no rule takes): each rule names the cell of
// one pass in cell order, on any thread count.
TEST_F(SharedStages, EqualSmallestDiagonalsOfAThreadedBasinNameTheCellOfOnePass) {
  SurfaceSpec spec;
  spec.map = threading_basin();
  build_basin(spec);
  for (int L = 2; L <= LA; ++L) CC(L) = 5.0f + static_cast<float>(L % 97);
  const int lo = 300, mid = 2500, hi = LA - 10;
  CC(lo) = CC(mid) = CC(hi) = 1.5f;
  CC(LA - 3) = std::nanf("");  // never the smallest
  expect_thread_count_free([&](int threads) {
    omp_set_num_threads(threads);
    int first = 0, last = 0;
    const float a = smallest_diagonal<kEarlierRounding>(first);
    const float b = smallest_diagonal<kLiveRounding>(last);
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 1.5f);
    EXPECT_EQ(first, lo);
    EXPECT_EQ(last, hi);
    return std::vector<float>{a, b, static_cast<float>(first), static_cast<float>(last)};
  });
}

}  // namespace
}  // namespace tamo::testing
