// Bottom drag of the wave-current boundary layer: the three regimes of the
// reference height against the wave boundary layer, the fallback to the
// stability limit, the 0.11 cap, and the diagnostic files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "internal/internal.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A strip 2 m deep in two layers (reference height 1 m), bottom speed
// 0.5 m/s along it, current stress q in every cell and no wave motion at
// the bed, so that the wave layer is set by TAUCWS = q (IWCBLOPT = 2):
// its thickness is 0.4 sqrt(q) / omega. The sand's critical stress q makes
// the effective roughness twice z0.
void wave_strip(float z0, float q, float omega) {
  testing::flow_basin({"99999", "9...9", "99999"}, 2, [z0] {
    for (int l = 1; l <= LC; ++l) ZROUGH(l) = z0;
  });
  for (int l = 1; l <= LC; ++l) {
    for (int k = 1; k <= KC; ++k) U1(l, k) = U(l, k) = 0.5f;
    QQ(l, 0) = q;
    WVTAUS(l) = WVUB2(l) = WVHGT(l) = WVTAUB(l) = 0.0f;
    WVKH(l) = 1.0f;
  }
  CTE2P667 = CTE2P333 = 1.0f;
  IWCBLOPT = 2;
  WVOMEGA = omega;
  NWVDIAG = 0;
  NSED = 0, NSND = 1;
  for (FArray<float, 1>* a : {&TCSURF0, &TCBOT, &TAUDEP}) a->allocate(1);
  TCSURF0(1) = TCBOT(1) = q > 0.0f ? q : 0.01f;
  TAUDEP(1) = 10.0f * q;
}

int regime_u(const ScratchDir& dir, int cell) {
  const std::vector<std::string> d = dir.lines("CDDIAG.OUT");
  const std::string& line = d.at(static_cast<std::size_t>(5 * (cell - 2)));
  return std::stoi(line.substr(line.size() - 16, 8));
}

TEST(WaveCurrentDrag, RegimesCapAndFallback) {
  struct Case {
    const char* what;
    float z0, q, omega, dt;
    int regime;
    float stbx;  // 0: not checked
  };
  // Regime 1, by hand: K = 0.4 sqrt(q) = 0.04, a = 1 / 0.02 = 50, b = 0.02;
  // CD0 = K / ((1 + b) ln(1 + a) - 1) over the speed 0.5.
  const float cd1 = 0.04f / (1.02f * std::log(51.0f) - 1.0f) / 0.5f;
  const Case cases[] = {
      {"layer of 4 m over a reference height of 1 m", 0.01f, 0.01f, 0.01f, 10.0f, 1, cd1},
      {"layer of 1.5 m", 0.01f, 0.01f, 0.027f, 10.0f, 2, 0.0f},
      {"layer of 0.4 m", 0.01f, 0.01f, 0.1f, 10.0f, 3, 0.0f},
      {"strong stress on a rough bed: capped at 0.11", 0.3f, 0.09f, 0.01f, 1.0f, 1, 0.11f},
      {"no stress on a smooth bed: no regime, the stability limit", 0.0f, 0.0f, 0.1f, 10.0f, 0,
       2.0f / (4.0f * 10.0f * 0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wcbl");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       wave_strip(c.z0, c.q, c.omega);
                                       DT = c.dt;
                                       CALTAUB(2, 1);
                                     }),
              0);
    EXPECT_EQ(regime_u(dir, 3), c.regime);
    if (c.stbx > 0.0f) EXPECT_NEAR(STBX(3), c.stbx, 1e-4f * c.stbx);
    EXPECT_NEAR(ZROUGHEFF(3), 2.0f * c.z0, 1e-6f);
    for (int l = 2; l <= LA; ++l) EXPECT_TRUE(std::isfinite(STBX(l)) && std::isfinite(STBY(l))) << l;
  }
}

TEST(WaveCurrentDrag, DiagnosticFilesAtTheirSteps) {
  ScratchDir dir("wcbldiag");
  dir.write("ZBREMX.OUT", "left from an earlier run\n");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     wave_strip(0.01f, 0.01f, 0.027f);
                                     NWVDIAG = 2;
                                     for (N = 1; N <= 3; ++N) CALTAUB(2, 1);
                                   }),
            0);
  const std::vector<std::string> z = dir.lines("ZBREMX.OUT");
  ASSERT_EQ(z.size(), 12u);
  EXPECT_EQ(z[0].substr(0, 29), " N,I,J =          0    2    2");
  EXPECT_NE(z[4].find("  ZBRMAX,HBTLYMX = "), std::string::npos);
  EXPECT_NE(z[11].find("  CDRGMIN,STBX,STBY = "), std::string::npos);
  const std::vector<std::string> d = dir.lines("CDDIAG.OUT");  // written at N = 2
  ASSERT_EQ(d.size(), 15u);
  EXPECT_EQ(d[5].substr(0, 48), " I, J, JWCBLU, JWCBLV =        3       2       2");
  EXPECT_EQ(d[1], "    ZBREU        WVDELU        HZREFU        CDTMPU       CDMAXU");
  EXPECT_EQ(d[2].size(), 60u);
}

}  // namespace
}  // namespace tamo
