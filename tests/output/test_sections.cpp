// The vertical-section writers and the vertical profiles on a small grid of
// prepared fields: file layouts record by record, the first-event and
// later-event life cycle, and the velocities and elevations a modeller can
// check by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A 3 x 3 basin of 4 m static depth, two layers, at rest at its static
// level; one section of the bottom row's three cells.
void set_up(int kc = 2) {
  testing::reset_grid_controls();
  testing::set_cell_map({"...", "...", "..."}, kc);
  testing::build_grid_through_setbc(testing::uniform_depth(4.0f, -3.0f));
  GI = 1.0f / G;
  ZZ.allocate(kc);
  for (int K = 1; K <= kc; ++K) ZZ(K) = (K - 0.5f) / kc;
  for (int L = 1; L <= LC; ++L) {
    P(L) = P1(L) = G * (HSTATIC(L) + BELV(L));
    DLONG(L) = 100.0f * IL(L);
    DLAT(L) = 50.0f * JL(L);
  }
  N = 10;
  DT = 60.0f;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  IDTDYN = 0;
  NSTEPINC = 1;
  for (int k = 1; k <= 7; ++k) {
    TRANSW(k) = k <= 2 ? 1 : 0;
    ICNVOUT(k) = 1;
    ICNV1ST(k) = 1;
    ICNVZREF(k) = 0;
    CNVZFAC(k) = 1.0f;
  }
  NCNVSEC = 2;
  NCNVCELL.allocate(2);
  NCNVCELL(1) = 3;
  NCNVCELL(2) = 0;
  CNVSECNM = {"BOTTOM ROW          ", "EMPTY"};
  ICNVSEC.allocate(3, 2);
  JCNVSEC.allocate(3, 2);
  for (int m = 1; m <= 3; ++m) ICNVSEC(m, 1) = m, JCNVSEC(m, 1) = 1;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= kc; ++K) SAL(L, K) = 30.0f + K, TEM(L, K) = 10.0f * K;
}

TEST(SectionContours, FilesHoldHeaderThenOneSnapshotPerEvent) {
  set_up();
  ScratchDir dir("cnv");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CNVOUT(1); CNVOUT(2); CNVOUT(3); }), 0);
  N = 20;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CNVOUT(1); }), 0);
  const auto sal = dir.lines("SALCNV01.OUT");
  const std::vector<std::string> head = {
      "INSTANTANEOUS SALINITY CONTOURS           BOTTOM ROW          ",
      "         3         2",
      "  0.2500E+00  0.7500E+00",
      "        10      1.0069",
      "    1    1   0.100000E+03  0.500000E+02  0.100000E+01 -0.300000E+01",
      "  0.3100E+02  0.3200E+02",
  };
  ASSERT_GE(sal.size(), 3u + 2u * (1u + 3u * 2u));
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(sal[i], head[i]) << i;
  // Second event: a time line and three cells more, no second header.
  EXPECT_EQ(sal.size(), 3u + 2u * 7u);
  EXPECT_EQ(sal[10], "        20      1.0139");
  // The empty section: header with count 0 and the time lines.
  EXPECT_EQ(dir.lines("SALCNV02.OUT"),
            (std::vector<std::string>{"INSTANTANEOUS SALINITY CONTOURS           EMPTY               ",
                                      "         0         2", "  0.2500E+00  0.7500E+00",
                                      "        10      1.0069", "        20      1.0139"}));
  // Temperature: at rest the displacement is 0 and column 6 the depth.
  const auto tem = dir.lines("TEMCNV01.OUT");
  EXPECT_EQ(tem[4], "    1    1   0.100000E+03  0.500000E+02  0.000000E+00  0.400000E+01");
  // Dye is not transported: no file, and its flag is cleared.
  EXPECT_FALSE(dir.exists("DYECNV01.OUT"));
  EXPECT_EQ(ICNV1ST(3), 0);
}

TEST(SectionContours, EachMemberOfAClassKindWritesItsOwnField) {
  set_up();
  TRANSW(6) = 1;
  for (RArr3* a : {&SED, &SED1}) a->ensure(LC, KC, std::max(NSED, 1));  // sized by the switch in a run
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= 2; ++K)
      for (int n = 1; n <= std::max(NSED, 1); ++n) SED(L, K, n) = 5.0f * n + K;
  ScratchDir dir("sed");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CNVOUT(6); }), 0);
  const auto sed = dir.lines("SEDCNV01.OUT");
  // One record per cohesive class; none with no classes.
  EXPECT_EQ(sed.size(), 3u + 1u + 3u * (1u + static_cast<unsigned>(NSED)));
}

TEST(SectionVelocities, NormalTangentialAndVerticalVelocity) {
  set_up();
  NVCNVSEC = 2;
  IVCNVOUT = 1;
  IVCNV1ST = 1;
  NVCNVCELL.allocate(2);
  NVCNVCELL(1) = NVCNVCELL(2) = 1;
  VCNVANG.allocate(2);
  VCNVANG(1) = 0.0f;
  VCNVANG(2) = 90.0f;
  VCNVSECNM = {"ALONG X", "ALONG Y"};
  IVCNVSEC.allocate(1, 2);
  JVCNVSEC.allocate(1, 2);
  IVCNVSEC(1, 1) = IVCNVSEC(1, 2) = 2;
  JVCNVSEC(1, 1) = JVCNVSEC(1, 2) = 2;
  const int L = LIJMAP(2, 2);
  // A uniform current of 0.1 m/s along x and 0.05 along y, and a surface
  // rise of 0.01 m over the step.
  for (int l = 1; l <= LC; ++l)
    for (int K = 1; K <= 2; ++K) U(l, K) = 0.1f, V(l, K) = 0.05f;
  for (int l = 1; l <= LC; ++l) P(l) = P1(l) + G * 0.01f;
  ScratchDir dir("velcnv");
  ASSERT_EQ(testing::run_with_logs(dir, [] { VELCNVOUT(); }), 0);
  const auto n1 = dir.lines("VELCNV01.OUT");
  const auto t1 = dir.lines("VELVCV01.OUT");
  const auto n2 = dir.lines("VELCNV02.OUT");
  EXPECT_EQ(t1[0], "INSTANTANEOUS TANGENTIAL VELOCITY VECTOR  ALONG X             ");
  ASSERT_EQ(n1.size(), 6u);
  ASSERT_EQ(t1.size(), 7u);
  auto values = [](const std::string& s) {
    std::vector<float> v;
    for (std::size_t p = 0; p + 12 <= s.size(); p += 12) v.push_back(std::stof(s.substr(p, 12)));
    return v;
  };
  // Angle 0: normal = x component, tangential = y component (cm/s).
  EXPECT_NEAR(values(n1[5])[0], 10.0f, 1e-4f);
  EXPECT_NEAR(values(t1[5])[1], 5.0f, 1e-4f);
  // Angle 90: normal = y, tangential = -x.
  EXPECT_NEAR(values(n2[5])[0], 5.0f, 1e-4f);
  EXPECT_NEAR(values(dir.lines("VELVCV02.OUT")[5])[0], -10.0f, 1e-4f);
  // Flat bed and level surface: the vertical velocity is the surface rise
  // carried down by the layer height, ZZ(K) 100 D / DT cm/s.
  const std::vector<float> w = values(t1[6]);
  EXPECT_NEAR(w[0], 0.25f * 100.0f * 0.01f / 60.0f, 1e-6f);
  EXPECT_NEAR(w[1], 0.75f * 100.0f * 0.01f / 60.0f, 1e-6f);
  // Elevation above the static level.
  EXPECT_NEAR(std::stof(n1[4].substr(39, 14)), 0.01f, 1e-6f) << n1[4];
  EXPECT_EQ(n1[4].substr(53), "  0.400000E+01");
  (void)L;
}

// Profiles at a 6 m cell with depths 1, 2, 5 and 10 m listed.
void set_up_profiles(int ntox) {
  set_up(3);
  for (int L = 1; L <= LC; ++L) HP(L) = 6.0f, RHP(L) = 1.0f / 6.0f;
  DZC.allocate(3);
  for (int K = 1; K <= 3; ++K) DZC(K) = 1.0f / 3.0f;
  KS = 2;
  NTOX = ntox;
  TOX.allocate(LC, 3, std::max(ntox, 1));
  NVSFPZ = 4;
  VSFPZ.allocate(4);
  const float z[] = {1, 2, 5, 10};
  for (int n = 1; n <= 4; ++n) VSFPZ(n) = z[n - 1];
  NVSFPT = 1;
  for (IArr1* a : {&IVSFPC, &JVSFPC, &NVSFPSTEP}) a->allocate(1);
  VSFPTIME.allocate(1);
  IVSFPC(1) = 2, JVSFPC(1) = 2, NVSFPSTEP(1) = N, VSFPTIME(1) = 1.25f;
  IVSFP1ST = 1;
  // Salinity linear in the height above the bed: 30 + 6 sigma.
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= 3; ++K) SAL(L, K) = 30.0f + 6.0f * ZZ(K);
}

TEST(VerticalProfiles, ListedDepthsAboveTheBedAndLayersTopFirst) {
  set_up_profiles(7);
  ScratchDir dir("vsfp");
  ASSERT_EQ(testing::run_with_logs(dir, [] { VSFPOUT(); }), 0);
  const auto f1 = dir.lines("VSFP1.OUT");
  const auto f2 = dir.lines("VSFP2.OUT");
  EXPECT_EQ(f1[0], "  TIME =       1.2500 N =       10  I,J =    2   2  H =       6.00");
  EXPECT_EQ(f1[1], "  DEP BEL SURF     SAL,TEM,DYE,SFL");
  EXPECT_EQ(f1[2], "");
  // Depths 1, 2 and 5 m only: 10 m lies below the bed. Salinity there is
  // the linear field itself: 30 + 6 (6 - d) / 6.
  ASSERT_EQ(f1[6], "");
  EXPECT_EQ(f1[3].substr(0, 9), "     1.00");
  EXPECT_NEAR(std::stof(f1[3].substr(13, 11)), 35.0f, 1e-4f);
  EXPECT_NEAR(std::stof(f1[5].substr(13, 11)), 31.0f, 1e-4f);
  // Four blocks of 3 + 3 + 2 lines each with seven toxics.
  EXPECT_EQ(f1.size(), 4u * 8u);
  EXPECT_EQ(f1[24 + 1], "  DEP BEL SURF     TOX(N= 7,12)");
  // The layer file lists the top layer first.
  EXPECT_EQ(f2[1], "  LAY     DBS     HAB       SAL,TEM,DYE,SFL");
  EXPECT_EQ(f2[3].substr(0, 21), "  3      1.00    5.00");
  EXPECT_EQ(f2[5].substr(0, 21), "  1      5.00    1.00");
  EXPECT_EQ(f2.size(), 4u * 8u);
}

}  // namespace
}  // namespace tamo
