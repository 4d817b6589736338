// Implicit vertical diffusion of the constituents: zero-flux bed and surface
// keep the column content, a uniform column stays uniform, no diffusivity
// changes nothing, and two equal layers relax by the analytic factor; on
// a basin of many blocks of columns, sigma and generalized layers, the
// fields keep the bits of the column-by-column solve on any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "control/setup.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Two columns of kc layers of the given thickness fractions, depth 2 m.
void build_columns(const ScratchDir& dir, const std::vector<float>& dz) {
  const int kc = int(dz.size());
  testing::build_transport_basin(dir, 2, 1, kc);
  for (int k = 1; k <= kc; ++k) DZC(k) = dz[k - 1];
  testing::run_with_logs(dir, [] { set_layer_constants(); });
  TRANSW(1) = 1;
}

TEST(VerticalDiffusion, ColumnCasesAgainstTheirInvariants) {
  struct Case {
    const char* name;
    std::vector<float> dz;
    float ab;          // diffusivity of every interface (m2/s); < 0: varied per interface
    bool uniform;      // start from a uniform column
  };
  const std::vector<Case> cases = {
      {"unequal layers keep the column content", {0.1f, 0.2f, 0.3f, 0.4f}, -1.0f, false},
      {"a uniform column stays uniform", {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, -1.0f, true},
      {"no diffusivity changes nothing", {0.25f, 0.25f, 0.5f}, 0.0f, false},
      {"two layers: only sweeps 1, 3 and 4", {0.5f, 0.5f}, 0.05f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("vdif");
    build_columns(dir, c.dz);
    for (int K = 1; K <= KS; ++K)
      for (int L = 1; L <= LC; ++L) AB(L, K) = c.ab >= 0 ? c.ab : 0.003f * float(K * K + L);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) SAL(L, K) = c.uniform ? 17.5f : float(3 * K + L * K * K);
    std::vector<float> before(SAL.data(), SAL.data() + SAL.size());
    diffuse_constituents_vertically(600.0f);
    for (int L = 2; L <= LA; ++L) {
      double m0 = 0, m1 = 0;
      for (int K = 1; K <= KC; ++K) {
        m0 += double(before[(K - 1) * SAL.extent(1) + (L - 1)]) * DZC(K);
        m1 += double(SAL(L, K)) * DZC(K);
        if (c.uniform) EXPECT_NEAR(SAL(L, K), 17.5f, 17.5f * 1e-5f);
        if (c.ab == 0.0f) EXPECT_EQ(SAL(L, K), before[(K - 1) * SAL.extent(1) + (L - 1)]);
      }
      EXPECT_NEAR(m1, m0, 1e-5 * std::fabs(m0));
    }
  }
}

// Two equal layers: the sum is kept and the difference shrinks by
// 1/(1 + 2a), a = dt AB / (HP dz dzg) with dz = dzg = 0.5.
TEST(VerticalDiffusion, TwoEqualLayersRelaxByTheAnalyticFactor) {
  ScratchDir dir("vdif2");
  build_columns(dir, {0.5f, 0.5f});
  const float dt = 100.0f, ab = 0.01f;
  AB.fill(ab);
  const int L = 2;
  SAL(L, 1) = 10.0f;
  SAL(L, 2) = 2.0f;
  diffuse_constituents_vertically(dt);
  const double a = dt * (1.0 / 0.5) * (1.0 / 0.5) * ab / HP(L);  // 1
  const double diff = 8.0 / (1.0 + 2.0 * a);
  EXPECT_NEAR(SAL(L, 1), 6.0 + 0.5 * diff, 1e-5);
  EXPECT_NEAR(SAL(L, 2), 6.0 - 0.5 * diff, 1e-5);
}

TEST(VerticalDiffusion, DiffusesEverySwitchedClassAndRebuildsTheTotals) {
  ScratchDir dir("vdif3");
  testing::build_transport_basin(dir, 2, 1, 2);
  NSED = 2;
  NSND = 1;
  KB = 2;
  for (RArr3* a : {&SED, &SED1}) a->allocate(LC, KC, 2);
  for (RArr3* a : {&SND, &SND1}) a->allocate(LC, KC, 1);
  SEDB.allocate(LC, KB, 2);
  SNDB.allocate(LC, KB, 1);
  for (RArr2* a : {&SEDBT, &SNDBT}) a->allocate(LC, KB);
  TRANSW(1) = 2;  // diffused whatever the advection does with it
  TRANSW(6) = 1;
  TRANSW(7) = 0;  // sand stays as it is
  AB.fill(0.01f);
  const int L = 2;
  for (int m = 1; m <= 2; ++m) {
    SED(L, 1, m) = 4.0f * m;
    SED(L, 2, m) = 0.0f;
    SEDB(L, 1, m) = 1.0f * m;
    SEDB(L, 2, m) = 10.0f * m;
  }
  SND(L, 1, 1) = 5.0f;
  SND(L, 2, 1) = 1.0f;
  SNDB(L, 2, 1) = 3.0f;
  SAL(L, 1) = 1.0f;
  diffuse_constituents_vertically(100.0f);
  EXPECT_LT(SAL(L, 1), 1.0f);
  EXPECT_LT(SED(L, 1, 1), 4.0f);
  EXPECT_EQ(SND(L, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(SEDT(L, 1), SED(L, 1, 1) + SED(L, 1, 2));
  EXPECT_FLOAT_EQ(SEDT(L, 2), SED(L, 2, 1) + SED(L, 2, 2));
  EXPECT_FLOAT_EQ(SNDT(L, 1), 5.0f);
  EXPECT_FLOAT_EQ(SEDBT(L, 2), 30.0f);
  EXPECT_FLOAT_EQ(SNDBT(L, 2), 3.0f);
  NSED = NSND = 0;
  KB = 0;
}

// FNV-1a checksum of the bits of salinity, temperature and dye over the
// water cells and layers.
std::uint64_t field_bits() {
  std::uint64_t h = 1469598103934665603ull;
  for (const RArr2* a : {&SAL, &TEM, &DYE})
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) h = (h ^ std::bit_cast<std::uint32_t>((*a)(L, K))) * 1099511628211ull;
  return h;
}

// A 57 x 41 basin (2337 columns: nine whole blocks of 256 and a short one
// in a serial pass, other edges on a team) with depths, diffusivities and
// fields varying from cell to cell. On generalized layers cell L has
// 1 + L mod KC active layers, the top ones, with the interface switches and
// the reciprocal layer scale to match; the layers below keep their values.
TEST(VerticalDiffusion, BlocksOfColumnsKeepTheBitsOfTheColumnSolveOnAnyTeam) {
  struct Case {
    bool gvc;
    int kc;
    std::uint64_t bits;  // field_bits() after two passes, from the column-by-column solve
  };
  const Case cases[] = {
      {false, 2, 8681885729441012266ull}, {false, 5, 14548618035161209336ull},
      {true, 2, 3424579726517037980ull},   {true, 5, 10068173746121902554ull},
      {true, 21, 1606606670245114748ull},
  };
  const int threads = omp_get_max_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gvc ? "generalized" : "sigma") + " layers, KC " + std::to_string(c.kc));
    ScratchDir dir("vdif_blocks");
    testing::build_transport_basin(dir, 57, 41, c.kc);
    TRANSW(1) = TRANSW(2) = TRANSW(3) = 1;
    if (c.gvc) {
      GVCSCLI.allocate(LC);
      SWBK2.allocate(LC, Dim(0, KC));
      SWBK2.fill(0.0f);
    }
    auto set = [&] {
      for (int L = 2; L <= LA; ++L) {
        HP(L) = 1.0f + 0.37f * float(L % 11);
        RHP(L) = 1.0f / HP(L);
        if (!c.gvc) continue;
        const int active = 1 + L % KC;
        GVCSCLI(L) = float(active) / float(KC);
        for (int K = KC - active + 1; K < KC; ++K) SWBK2(L, K) = 1.0f;
      }
      for (int K = 1; K <= KS; ++K)
        for (int L = 2; L <= LA; ++L) AB(L, K) = 1e-4f * float(1 + (L * 7 + K * 13) % 29);
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) {
          SAL(L, K) = float((L * K) % 31);
          TEM(L, K) = 10.0f + 0.01f * float(L % 97) * float(K);
          DYE(L, K) = L % 5 == 0 ? 100.0f / float(K) : 0.0f;
        }
    };
    std::uint64_t got[2] = {};
    for (int t = 0; t < 2; ++t) {
      omp_set_num_threads(t == 0 ? 1 : 4);
      set();
      const float sal_below = c.gvc ? SAL(2 + 1, 1) : 0.0f;  // cell 3 of 1 + 3 mod KC active layers
      for (int pass = 0; pass < 2; ++pass)
        c.gvc ? diffuse_constituents_vertically_gvc(600.0f) : diffuse_constituents_vertically(600.0f);
      if (c.gvc && 1 + 3 % KC < KC) {
        EXPECT_EQ(SAL(3, 1), sal_below);
      }
      got[t] = field_bits();
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(got[0], c.bits) << "{" << c.gvc << ", " << c.kc << ", " << got[0] << "ull},";
    EXPECT_EQ(got[1], got[0]) << "4 threads";
  }
}

}  // namespace
}  // namespace tamo
