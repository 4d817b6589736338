// The advective sediment and toxic flux sums of the budget series, by hand
// on a row of three cells, and the same sums serial and on the team.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

// Cells A, B, C in a row, two layers of 0.5: eastward 10 m3/s through the
// west face of B and westward 4 m3/s through the west face of C, bottom
// layer only; one toxic (advected), one cohesive and one sand class (not
// advected); a source of 2 m3/s at 40 into B's bottom layer and a sink of
// 1 m3/s from its top layer; sand bed load 0.5 along I and 0.25 along J.
// One toxic (advected), one cohesive and one sand class on a basin of nx
// by ny cells in two layers, the budget series on.
void build_classes(const ScratchDir& dir, int nx, int ny) {
  testing::build_transport_basin(dir, nx, ny, 2);
  testing::allocate_source_tables();
  NTOX = NSED = NSND = 1;
  for (IArr1* a : {&NCTOX, &NCSED, &NCSND}) a->allocate(1);
  NCTOX(1) = 4, NCSED(1) = 3, NCSND(1) = 2;  // columns the fixture's tables have
  const int n = SAL.extent(1), k = SAL.extent(2);
  for (RArr3* a : {&TOX, &TOX1, &SED, &SED1, &SND, &SND1, &TOXFDW, &TOXCDW}) a->allocate(n, k, 1);
  TOXPFW.allocate(n, k, 4, 1);
  for (RArr2* a : {&SEDADXC, &SEDADYC, &TOXADXC, &TOXADYC}) a->allocate(n, 2);
  for (RArr2* a : {&SNDBLX, &SNDBLY, &QSBDLDX, &QSBDLDY}) a->allocate(n, 1);
  for (RArr1* a : {&TOXADXD, &TOXADYD, &TOXADXP, &TOXADYP, &TOXSRCP, &TOXSRCN}) a->allocate(n);
  TRANSW(5) = 1;
  ITOXALL = 1;
  allocate_upwind_tables();  // their reader is on from here
}

void build_row(const ScratchDir& dir) {
  build_classes(dir, 3, 1);
  UHDY2(cell(2, 1), 1) = 10.0f;
  UHDY2(cell(3, 1), 1) = -4.0f;
  testing::close_continuity(DT);
  for (int i = 1; i <= 3; ++i)
    for (int K = 1; K <= 2; ++K) {
      const int L = cell(i, 1);
      TOX(L, K, 1) = TOX1(L, K, 1) = 10.0f * float(i) + float(K);
      SED1(L, K, 1) = 100.0f * float(i);
      SND1(L, K, 1) = 1000.0f * float(i);
      TOXPFW(L, K, 1, 1) = 0.1f * float(i);
      TOXPFW(L, K, 2, 1) = 0.05f;
      TOXFDW(L, K, 1) = 0.2f * float(i);
      TOXCDW(L, K, 1) = 0.01f * float(i);
    }
  for (int L = 2; L <= LA; ++L) QSBDLDX(L, 1) = 0.5f, QSBDLDY(L, 1) = 0.25f;
  NQSIJ = 1;
  LQS(1) = cell(2, 1);
  QSS(1, 1) = 2.0f;
  QSS(2, 1) = -1.0f;
  for (int K = 1; K <= 2; ++K) CQS(K, 1, 4) = 40.0f;
}

TEST(FluxSums, UpwindMassesOfEachFaceSourcesAndBedLoad) {
  for (const char* form : {"serial", "threaded"}) {
    SCOPED_TRACE(form);
    ScratchDir dir("sums");
    build_row(dir);
    const int A = cell(1, 1), B = cell(2, 1), C = cell(3, 1);
    const float sink_conc = TOX(B, 2, 1);
    const std::string f = form;
    ASSERT_EQ(testing::run_with_logs(dir, [f] { f == "serial" ? CALCONC(2, 1) : CALCONC_PAR(2, 1); }), 0);
    // Face volumes DELT DZC UHDY2: 60 x 0.5 x 10 = 300 into B from A, -120 out of C into B.
    const float FB = 300.0f, FC = -120.0f;
    EXPECT_FLOAT_EQ(SEDADXC(B, 1), FB * 100.0f);
    EXPECT_FLOAT_EQ(SEDADXC(C, 1), FC * 300.0f);
    EXPECT_FLOAT_EQ(SEDADXC(B, 2), FB * 1000.0f);
    EXPECT_FLOAT_EQ(SEDADXC(C, 2), FC * 3000.0f);
    EXPECT_EQ(SEDADXC(A, 1), 0.0f);  // a closed face carries nothing
    EXPECT_EQ(SEDADYC(B, 1), 0.0f);
    const float TB = FB * 11.0f, TC = FC * 31.0f;  // the upwind cells' bottom-layer toxic
    EXPECT_FLOAT_EQ(TOXADXC(B, 1), 0.1f * TB);
    EXPECT_FLOAT_EQ(TOXADXC(C, 1), 0.3f * TC);
    EXPECT_FLOAT_EQ(TOXADXC(C, 2), 0.05f * TC);
    EXPECT_FLOAT_EQ(TOXADXD(B), 0.2f * TB);
    EXPECT_FLOAT_EQ(TOXADXD(C), 0.6f * TC);
    EXPECT_FLOAT_EQ(TOXADXP(B), 0.01f * TB);
    EXPECT_FLOAT_EQ(TOXADXP(C), 0.03f * TC);
    EXPECT_FLOAT_EQ(TOXSRCP(B), 60.0f * 2.0f * 40.0f);
    EXPECT_FLOAT_EQ(TOXSRCN(B), -60.0f * sink_conc);
    EXPECT_EQ(TOXSRCP(A), 0.0f);
    // Two layers, bed load counted once.
    EXPECT_FLOAT_EQ(SNDBLX(B, 1), 30.0f);
    EXPECT_FLOAT_EQ(SNDBLY(C, 1), 15.0f);
  }
}

// Every sum of every cell after three passes over a basin large enough for
// the OpenMP team, flows of both signs and fields from a pseudo-random
// sequence: the team's blocks take each cell's layers in the serial order.
TEST(FluxSums, TheTeamGivesEveryCellTheSerialSums) {
  std::vector<float> sums[2];
  for (int run : {0, 1}) {
    ScratchDir dir("teamsums");
    build_classes(dir, 60, 20);
    std::uint32_t seed = 2024u;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        UHDY2(L, K) = 20.0f * next() - 10.0f;
        VHDX2(L, K) = 20.0f * next() - 10.0f;
        LUPU(L, K) = UHDY2(L, K) >= 0.0f ? L - 1 : L;
        LUPV(L, K) = VHDX2(L, K) >= 0.0f ? LSCELL(L) : L;
        FQSRC(L, K) = 2.0f * next() - 1.0f;
        SED1(L, K, 1) = 100.0f * next();
        SND1(L, K, 1) = 1000.0f * next();
        TOX1(L, K, 1) = 10.0f * next();
        for (int M = 1; M <= 4; ++M) TOXPFW(L, K, M, 1) = next();
        TOXFDW(L, K, 1) = next();
        TOXCDW(L, K, 1) = next();
      }
    for (int L = 2; L <= LA; ++L) QSBDLDX(L, 1) = next(), QSBDLDY(L, 1) = next();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(run == 0 ? 1 : 4);
    EXPECT_EQ(transport_team(), run == 1);
    for (int pass = 0; pass < 3; ++pass) advective_flux_sums(60.0f, FQSRC);
    omp_set_num_threads(saved);
    for (const RArr2* a : {&SEDADXC, &SEDADYC, &TOXADXC, &TOXADYC, &SNDBLX, &SNDBLY})
      sums[run].insert(sums[run].end(), a->data(), a->data() + a->size());
    for (const RArr1* a : {&TOXADXD, &TOXADYD, &TOXADXP, &TOXADYP, &TOXSRCP, &TOXSRCN})
      sums[run].insert(sums[run].end(), a->data(), a->data() + a->size());
  }
  ITOXALL = 0;
  ASSERT_EQ(sums[0].size(), sums[1].size());
  EXPECT_EQ(std::memcmp(sums[0].data(), sums[1].data(), sums[0].size() * sizeof(float)), 0);
}

TEST(FluxSums, NotFormedWithoutTheSwitchOrAnAdvectedToxic) {
  struct Case {
    const char* name;
    void (*set)();
  };
  for (const Case c : {Case{"budget series off", [] { ITOXALL = 0; }},
                       Case{"toxic on option 4", [] { ADVOPT(5) = 4; }},
                       Case{"toxic diffused only", [] { TRANSW(5) = 2; }}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("nosums");
    build_row(dir);
    c.set();
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALCONC(2, 1); }), 0);
    EXPECT_EQ(SEDADXC(cell(2, 1), 1), 0.0f);
    EXPECT_EQ(SNDBLX(cell(2, 1), 1), 0.0f);
    EXPECT_EQ(TOXSRCP(cell(2, 1)), 0.0f);
  }
  ITOXALL = 0;
}

}  // namespace
}  // namespace tamo
