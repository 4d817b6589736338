// Vertical eddy viscosity and diffusivity of closure 1: the stability
// functions, the ways new values enter the stored ones, dry and open-
// boundary cells, and the turbulence diffusivity, on small prepared basins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "internal/turbulence.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "water_column.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::water_column;

TEST(StabilityFunctions, MatchHandValuesAndReachTheirBoundAtTheLowerLimit) {
  struct Case {
    int classopt;
    float gh, sv, sb;
  };
  // SV and SB worked out by hand at GHLOWER, neutral and GH = 0.02.
  const Case cases[] = {
      {1, -0.028809184f, 369.595f, 493.899f}, {1, 0.0f, 0.39201f, 0.493928f},
      {1, 0.02f, 0.238209f, 0.291656f},       {2, -0.033088237f, 350.499f, 493.953f},
      {2, 0.0f, 0.39201f, 0.493928f},         {2, 0.02f, 0.255536f, 0.307966f},
      {3, -0.040962264f, 183.33f, 490.017f},  {3, 0.0f, 0.39201f, 0.490025f},
      {3, 0.02f, 0.319282f, 0.32937f},
  };
  for (const Case& c : cases) {
    const StabilityConstants s = stability_constants(c.classopt);
    // At the lower limit 1 + c3 GH is 0.001 to single precision: the
    // functions carry a cancellation error of a few parts in 1e4 there.
    const float tol = c.gh < 0.0f ? 2e-3f : 2e-6f;
    EXPECT_NEAR(stability_sv(s, c.gh), c.sv, tol * c.sv) << c.classopt << " " << c.gh;
    EXPECT_NEAR(stability_sb(s, c.gh), c.sb, tol * c.sb) << c.classopt << " " << c.gh;
    if (c.gh < 0.0f) {
      EXPECT_EQ(s.ghlower, c.gh);
      EXPECT_NEAR(1.0f + s.c3 * s.ghlower, 0.001f, 1e-7f);
      EXPECT_NEAR(stability_sb(s, s.ghlower), 1000.0f * s.c5, 1000.0f * s.c5 * 2e-3f);
    }
  }
  for (int other : {0, 4, -1}) {
    const StabilityConstants s = stability_constants(other);
    EXPECT_FALSE(s.has_ghlower);
    EXPECT_EQ(stability_sv(s, 0.01f), 0.0f);
    EXPECT_EQ(stability_sb(s, -0.01f), 0.0f);
  }
}

// Three cells in a row, three layers, neutral water, length scale 0.1 of
// the 2 m depth, QQ of 0.01, 0.04 and 0.0025 (velocity scales 0.1, 0.2 and
// 0.05 m/s); the east cell lies where an open boundary prescribes the
// surface. Stored values before the call: AV 0.001, AB 0.002.
const float kQ[3] = {0.1f, 0.2f, 0.05f};

void three_cells() {
  water_column(3, 1, 3);
  for (int k = 1; k <= KS; ++k)
    for (int l = 1; l <= LC; ++l) {
      TURBLEN(l, k) = 0.1f;
      AV(l, k) = 0.001f;
      AB(l, k) = 0.002f;
    }
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= KS; ++k) QQ(cell(i, 1), k) = kQ[i - 1] * kQ[i - 1];
  PBMASK(cell(3, 1)) = 0.0f;
}

TEST(VerticalMixing, NewValuesEnterTheStoredOnesAsTheBlendOptionSays) {
  enum Mode { Replace, Arithmetic, Geometric, Keep };
  struct Case {
    bool old;
    int floors, blend, n;
    Mode mode;
  };
  const Case cases[] = {
      // The newer member takes new values at the first step whatever the blend.
      {false, 0, 0, 1, Replace},    {false, 0, 1, 1, Replace},     {false, 0, 2, 1, Replace},
      {false, 0, 3, 1, Replace},    {false, 0, 0, 2, Replace},     {false, 0, 1, 2, Arithmetic},
      {false, 0, 2, 2, Geometric},  {false, 0, 3, 2, Keep},        {false, 1, 1, 1, Replace},
      {false, 1, 2, 2, Geometric},  {false, 1, 3, 2, Keep},
      // The older member blends from the first step on.
      {true, 0, 0, 1, Replace},     {true, 0, 1, 1, Arithmetic},   {true, 0, 2, 1, Geometric},
      {true, 0, 3, 1, Keep},        {true, 0, 1, 2, Arithmetic},   {true, 1, 0, 1, Replace},
      {true, 1, 3, 1, Keep},
  };
  for (const Case& c : cases) {
    three_cells();
    IAVBOPT2 = c.floors;
    IAVBOPT3 = c.blend;
    AVMINF = ABMINF = 0.004f;  // 0.002 once divided by the depth
    N = c.n;
    CLASSOPT(0) = c.old ? 3 : 1;  // the older member ignores it
    c.old ? CALAVBOLD(1) : CALAVB(1);
    const std::string what = std::string(c.old ? "old" : "new") + " floors " +
                             std::to_string(c.floors) + " blend " + std::to_string(c.blend) +
                             " N " + std::to_string(c.n);

    const float bkg = c.floors ? 0.0f : 1.0f;
    float avmax = 0, avmin = 1, abmax = 0, abmin = 1;
    for (int i = 1; i <= 3; ++i) {
      const int l = cell(i, 1);
      const float ql = 0.1f * 2.0f * kQ[i - 1];  // l q (m2/s)
      const float avn = 0.39201f * ql + bkg * 1e-4f, abn = 0.493928f * ql + bkg * 1e-6f;
      avmax = std::max(avmax, avn), avmin = std::min(avmin, avn);
      abmax = std::max(abmax, abn), abmin = std::min(abmin, abn);
      auto blend = [&](float stored, float fresh) {
        switch (c.mode) {
          case Replace: return fresh;
          case Arithmetic: return 0.5f * (fresh + stored);
          case Geometric: return std::sqrt(stored * fresh);
          default: return stored;
        }
      };
      float av = blend(0.001f, avn / 2.0f);
      // A kept value was stored with its open-boundary factor already.
      float ab = c.mode == Keep ? 0.002f : PBMASK(l) * blend(0.002f, abn / 2.0f);
      if (c.floors) av = std::max(av, 0.002f), ab = std::max(ab, 0.002f);
      for (int k = 1; k <= KS; ++k) {
        EXPECT_NEAR(AV(l, k), av, 2e-6f * av) << what << " cell " << i;
        EXPECT_NEAR(AB(l, k), ab, 2e-6f * ab + 1e-12f) << what << " cell " << i;
      }
    }
    if (c.mode == Keep) {
      EXPECT_EQ(AVMA, 1e-4f) << what;
      EXPECT_EQ(ABMA, 1e-6f) << what;
      EXPECT_EQ(AVMI, 10.0f) << what;
      EXPECT_EQ(ABMI, 10.0f) << what;
    } else {
      EXPECT_NEAR(AVMA, avmax, 1e-6f * avmax) << what;
      EXPECT_NEAR(AVMI, avmin, 1e-6f * avmin) << what;
      EXPECT_NEAR(ABMA, abmax, 1e-6f * abmax) << what;
      EXPECT_NEAR(ABMI, abmin, 1e-6f * abmin) << what;
    }
    // Reciprocal mean viscosities of the west and south faces of the middle cell.
    const int m = cell(2, 1);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_FLOAT_EQ(RAVU(m, k), 2.0f / (AV(m, k) + AV(m - 1, k))) << what;
      EXPECT_FLOAT_EQ(RAVV(m, k), 2.0f / (AV(m, k) + AV(1, k))) << what;
    }
  }
}

TEST(VerticalMixing, DryCellsAndCellsWithoutDepthKeepOrRestartTheirValues) {
  const int dried = cell(1, 1), dry = cell(2, 1), emptied = cell(3, 1);
  for (bool old : {false, true}) {
    three_cells();
    WETMASK(dried) = WETMASK(dry) = false;
    IDRYST(dried) = 1;  // dried in this step: back to the background, no open-boundary factor
    PBMASK(dried) = 0.0f;
    IDRYST(dry) = 2;  // dry with an unchanged depth: keeps what it held
    testing::set_depth(emptied, -0.5f);  // a depth the external mode should not have left
    IAVBOPT1 = 1;  // the turbulence diffusivity from the length scale too
    for (int k = 1; k <= KC; ++k) QQDIF(emptied, k) = 0.3f;
    old ? CALAVBOLD(1) : CALAVB(1);
    for (int k = 1; k <= KS; ++k) {
      EXPECT_FLOAT_EQ(AV(dried, k), 1e-4f / 2.0f) << old;
      EXPECT_FLOAT_EQ(AB(dried, k), 1e-6f / 2.0f) << old;
      EXPECT_EQ(AV(dry, k), 0.001f) << old;
      EXPECT_EQ(AB(dry, k), 0.002f) << old;
      EXPECT_EQ(AV(emptied, k), 0.001f) << old;
      EXPECT_EQ(AB(emptied, k), 0.002f) << old;
    }
    // No computed cell: the extremes keep their start values.
    EXPECT_EQ(AVMA, 1e-4f);
    EXPECT_EQ(AVMI, 10.0f);
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) {
        EXPECT_TRUE(std::isfinite(QQDIF(l, k))) << l << " " << k;
        if (k <= KS) EXPECT_TRUE(std::isfinite(RAVU(l, k)) && std::isfinite(RAVV(l, k)));
      }
  }
}

TEST(VerticalMixing, AStronglyUnstableColumnIsBoundedAtTheLowerLimit) {
  for (int classopt : {1, 2, 3}) {
    three_cells();
    CLASSOPT(0) = classopt;
    GHLOWER = 99.0f;
    // Heavy water over light: GH far below any lower limit.
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) BUOY(l, k) = 0.01f * static_cast<float>(k);
    CALAVB(1);
    const StabilityConstants s = stability_constants(classopt);
    EXPECT_EQ(GHLOWER, s.ghlower);
    const int l = cell(1, 1);
    const float ql = 0.1f * 2.0f * kQ[0];
    // SB = 1000 c5 at the limit.
    EXPECT_NEAR(AB(l, 1), (1000.0f * s.c5 * ql + 1e-6f) / 2.0f, 2e-3f * 500.0f * s.c5 * ql);
  }
  // The older member always works with the first constant set; a variant
  // without constants leaves only the background and the limit as it was.
  three_cells();
  CLASSOPT(0) = 2;
  CALAVBOLD(1);
  EXPECT_EQ(GHLOWER, -0.028809184f);
  EXPECT_NEAR(AV(cell(1, 1), 1), (0.39201f * 0.02f + 1e-4f) / 2.0f, 1e-8f);
  CLASSOPT(0) = 4;
  GHLOWER = -0.5f;
  CALAVB(1);
  EXPECT_EQ(GHLOWER, -0.5f);
  EXPECT_FLOAT_EQ(AV(cell(2, 1), 2), 1e-4f / 2.0f);
  EXPECT_FLOAT_EQ(AB(cell(2, 1), 2), 1e-6f / 2.0f);
}

TEST(VerticalMixing, TurbulenceDiffusivityFollowsItsFormTable) {
  enum Expect { A, AB_, ZN, PrevZN, Prev };
  struct Case {
    int classopt, iqqdif, blend, n;
    Expect e;
  };
  const Case cases[] = {
      {1, 0, 0, 1, A},      {2, 2, 0, 1, A},      {1, 1, 0, 1, AB_},    {3, 0, 0, 1, AB_},
      {3, 2, 0, 1, PrevZN}, {4, 0, 0, 1, A},      {4, 1, 0, 1, PrevZN}, {4, 2, 0, 1, Prev},
      {1, 1, 1, 2, ZN},     {3, 1, 1, 2, ZN},     {3, 0, 1, 1, AB_},
  };
  for (const Case& c : cases) {
    three_cells();
    CLASSOPT(0) = c.classopt;
    IAVBOPT1 = c.iqqdif;
    IAVBOPT3 = c.blend;
    N = c.n;
    for (int l = 1; l <= LC; ++l)
      for (int k = 0; k <= KC; ++k) QQDIF(l, k) = 0.5f;
    CALAVB(1);
    const int l = cell(2, 1);
    const float t = 0.1f * kQ[1];  // TURBLEN sqrt(QQ); 0 at the surface
    const float bg = 1e-4f / 2.0f;
    const float zn[4] = {0, bg + 0.314f * t, bg + 0.314f * 2.0f * t, bg};
    const float a[4] = {0, 0.205f * AV(l, 1), 0.205f * (AV(l, 1) + AV(l, 2)), 0.205f * AV(l, 2)};
    for (int k = 1; k <= KC; ++k) {
      float want = 0.0f;
      switch (c.e) {
        case A: want = a[k]; break;
        case AB_: want = 0.5f * (a[k] + zn[k]); break;
        case ZN: want = zn[k]; break;
        case PrevZN: want = 0.5f * (0.5f + zn[k]); break;
        case Prev: want = 0.5f; break;
      }
      EXPECT_NEAR(QQDIF(l, k), want, 1e-6f * want) << c.classopt << " " << c.iqqdif << " k " << k;
    }
  }
  // One interface: both layers take 0.205 AV of that interface.
  water_column(2, 1, 2);
  CALAVB(1);
  EXPECT_FLOAT_EQ(QQDIF(2, 1), 0.205f * AV(2, 1));
  EXPECT_FLOAT_EQ(QQDIF(2, 2), 0.205f * AV(2, 1));
}

}  // namespace
}  // namespace tamo
