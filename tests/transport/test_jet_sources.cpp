// The constituent fluxes of a jet from the jet model's own results: the
// plume takes each layer's entrained water at that layer's concentration
// and releases all of it with the discharge in its insertion layer, so the
// column gains the discharge's mass only.
#include <gtest/gtest.h>

#include "forcing/jetplume.hpp"
#include "state/allocate.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;

TEST(JetSourceFluxes, EntrainedMassMovesBetweenLayersAndTheDischargeAddsItsOwn) {
  const testing::ScratchDir dir("jetmass");
  testing::build_transport_basin(dir, 3, 1, 3, 6.0f);
  const int L = cell(2, 1);
  const float s[] = {30.0f, 26.0f, 22.0f};
  for (int l = 1; l <= LC; ++l)
    for (int K = 1; K <= KC; ++K) {
      SAL(l, K) = SAL1(l, K) = s[K - 1];
      TEM(l, K) = TEM1(l, K) = 20.0f;
    }
  if (!QSERT.allocated()) QSERT.allocate(KC, Dim(0, 1));
  if (!ZZ.allocated()) {
    ZZ.allocate(KC);
    for (int K = 1; K <= KC; ++K) ZZ(K) = 0.5f * (Z(K - 1) + Z(K));
  }
  NQJPIJ = 1;
  allocate_jet_tables();
  JPTYPE(1) = 1;
  IQJPIJ(1) = IL(L);
  JQJPIJ(1) = JL(L);
  KQJP(1) = 1;
  JPNPORT(1) = 2;
  JPZPORT(1) = BELV(L) + 0.5f;
  JPVANG(1) = 90.0f;
  JPDIAM(1) = 0.02f;
  JPFRFAC(1) = 3.0f;
  JPTOL(1) = 0.01f;
  JPMAXEL(1) = 200000;
  JPMAXIT(1) = 50;
  JPENTOPT(1) = JPPENOPT(1) = 1;
  JPNOUTLV(1) = 12;
  const float q0 = 2e-5f, s0 = 5.0f;
  JPQCON(1) = q0;
  JPCQ(1, 1, 1) = s0;
  JPCQ(1, 1, 2) = 20.0f;
  allocate_transport_fields();
  ASSERT_EQ(testing::run_with_logs(dir, [] { JETPLUME(); }), 0);
  ASSERT_GT(QJPENTT(1), 10 * q0);

  CALFQC(2, 1, 1, 1, SAL, SAL1, FQSRCIN, QSRCIN, QSRCOUT);
  double total = 0.0, moved = 0.0;
  for (int K = 1; K <= KC; ++K) {
    total += FQSRC(L, K);
    moved += 2.0 * QJPENT(K, 1) * s[K - 1];
    if (K != KEFFJP(1)) EXPECT_NEAR(FQSRC(L, K), -2.0f * QJPENT(K, 1) * s[K - 1], 1e-6f) << K;
  }
  EXPECT_NEAR(total, 2.0 * q0 * s0, 1e-6 * moved);
  for (int l = 1; l <= LC; ++l)
    if (l != L)
      for (int K = 1; K <= KC; ++K) EXPECT_EQ(FQSRC(l, K), 0.0f);
  NQJPIJ = 0;
}

}  // namespace
}  // namespace tamo
