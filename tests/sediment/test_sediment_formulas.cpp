// Settling velocity and critical Shields values of sand grains, against
// numbers worked by hand from the laws (gravity 9.82 m/s2, viscosity 1e-6
// m2/s).
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/sediment_formulas.hpp"

namespace tamo {
namespace {

// Relative closeness for single-precision results.
void expect_close(float got, double want, const char* what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want)) << what;
}

TEST(SandSettling, FollowsStokesTransitionalAndCoarseLawsByGrainSize) {
  struct Case {
    float d, s;
    double ws;
  };
  // w = sqrt((s-1) 9.82 d), Re = d w / 1e-6.
  const Case cases[] = {
      // Stokes, w Re / 18 = (s-1) 9.82 d^2 / 18e-6: 1.65 x 9.82 x 2.5e-9 / 1.8e-5.
      {5.0e-5f, 2.65f, 0.002250417},
      // 0.1 mm starts the transitional law 10 w (sqrt(0.01 Re^2 + 1) - 1) / Re:
      // w = 0.0402542, Re = 4.02542 (Stokes would give 0.0090017).
      {1.0e-4f, 2.65f, 0.007797495},
      // w = 0.0569263, Re = 11.3853, sqrt(2.296241) = 1.515335.
      {2.0e-4f, 2.65f, 0.02576675},
      {2.0e-4f, 2.0f, 0.01681317},
      {9.99e-4f, 2.65f, 0.1176105},
      // 1 mm and above: 1.1 w, 1.1 x sqrt(1.65 x 9.82 x 0.001).
      {1.0e-3f, 2.65f, 0.1400201},
      {2.0e-3f, 2.65f, 0.1980183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    expect_close(SNDSETVEL(c.d, c.s), c.ws, "settling velocity");
  }
}

TEST(ShieldsCurve, GivesCriticalValuesInEachRangeOfTheGrainDiameter) {
  struct Case {
    float d;
    double dstar, shields, taucr, ustarc;
  };
  // d* = d ((s-1) 9.82 / 1e-12)^0.333333 = 25304.3 d for s = 2.65;
  // tau = 1.65 x 9.82 x d x Shields, u* = sqrt(tau).
  const Case cases[] = {
      {1.0e-4f, 2.530429, 0.0948456, 0.0001536783, 0.01239671},   // 0.24 / d*
      {2.0e-4f, 5.060857, 0.04959349, 0.0001607126, 0.01267725},  // 0.14 / d*^0.64
      {6.0e-4f, 15.18257, 0.03047372, 0.0002962594, 0.01721219},  // 0.04 / d*^0.1
      {2.0e-3f, 50.60857, 0.04056657, 0.0013146, 0.03625742},     // 0.013 d*^0.29
      {1.0e-2f, 253.0429, 0.055, 0.00891165, 0.09440154},         // 0.055
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    float taucr = -1.0f, shields = -1.0f, dstar = -1.0f, ustarc = -1.0f;
    CRSHIELDS(taucr, shields, c.d, 2.65f, dstar, ustarc);
    expect_close(dstar, c.dstar, "dimensionless diameter");
    expect_close(shields, c.shields, "critical Shields parameter");
    expect_close(taucr, c.taucr, "critical stress");
    expect_close(ustarc, c.ustarc, "critical shear velocity");
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// ---- Cohesive settling, deposition and erosion ------------------------------

void expect_rel(float got, double want, double rel, const char* what) {
  EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-30) << what;
}

TEST(CohesiveSettling, EachLawAtItsBreakPointsAndOutsideItsDomain) {
  struct Case {
    const char* what;
    int law;
    float C, G;
    double ws, rel;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"no law 0", 0, 100.0f, 1.0f, 0.0, 0.0},
      {"no law 9", 9, 100.0f, 1.0f, 0.0, 0.0},
      {"no law 99", 99, 100.0f, 1.0f, 0.0, 0.0},
      {"law 1 peaks at 2000 g/m3", 1, 2000.0f, 0.0f, 0.0008, 1e-6},
      {"law 1 clear water", 1, 0.0f, 0.0f, 0.0, 0.0},
      // c = 0.05, G = 2: exp(0.293 - 4.20706) 0.05^0.18795 / 3600.
      {"law 2 per hour", 2, 50.0f, 2.0f, 3.1572884e-6, 1e-5},
      // G C = 0: x3 takes its floor 7.51e-6 and the logarithm stays finite.
      {"law 3 floor", 3, 0.0f, 0.0f, 5.4571e-6, 1e-3},
      // x = 10000 G C with G = 1e-4: x = C.
      {"law 4 at x = 40", 4, 40.0f, 1e-4f, 8.0e-5, 1e-6},
      {"law 4 at x = 400", 4, 400.0f, 1e-4f, 8.0e-5, 1e-6},
      {"law 4 below 40", 4, 20.0f, 1e-4f, 1.51e-5 * std::pow(20.0, 0.45), 1e-5},
      {"law 5 outside the version-2 mode", 5, 10.0f, 1.0f, 0.0, 0.0},
      {"law 6 at x = 100 takes the power law", 6, 100.0f, 1e-4f, 2.3219230e-4, 1e-5},
      {"law 7", 7, 50.0f, 2.0f, 0.045318898, 1e-5},
      {"law 8 at x = 3.8 takes the second law", 8, 3.8f, 1e-4f, 4.2192742e-5, 1e-5},
      // A negative concentration settles as clear water, not as NaN.
      {"law 4 negative C", 4, -5.0f, 1.0f, 0.0, 0.0},
      {"law 1 negative C", 1, -5.0f, 1.0f, 0.0, 0.0},
      {"law 3 negative C", 3, -5.0f, 1.0f, 5.4571e-6, 1e-3},
      {"law 6 NaN C", 6, nan, 1.0f, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const float ws = WSETCOH(7, c.C, c.G, c.law);
    EXPECT_FALSE(std::isnan(ws)) << c.what;
    expect_rel(ws, c.ws, c.rel, c.what);
  }
}

TEST(CohesiveDeposition, ProbabilityFallsFromOneThroughOneHalf) {
  // s = ((taub/taud - 1)/4) exp(1.27 taud) = 1 at taub = taud (1 + 4/exp(1.27)).
  const float taud = 1.0f;
  const float at_one = taud * (1.0f + 4.0f / std::exp(1.27f));
  EXPECT_NEAR(DEPPROB(taud, at_one), 0.49994, 2e-5);
  const float below = DEPPROB(taud, at_one * 0.99999f), above = DEPPROB(taud, at_one * 1.00001f);
  EXPECT_GT(below, DEPPROB(taud, at_one));
  EXPECT_LT(above, DEPPROB(taud, at_one));
  EXPECT_LT(below - above, 5e-4);  // no jump through s = 1
  EXPECT_GT(DEPPROB(taud, 1.0001f * taud), 0.999f);
  EXPECT_LT(DEPPROB(taud, 50.0f * taud), 0.01f);
  for (float taub : {0.5f, 1.0f}) EXPECT_EQ(DEPPROB(taud, taub), 1.0f) << taub;
}

TEST(CohesiveErosion, SurfaceAndMassLawsByOption) {
  struct Case {
    const char* what;
    float value;
    double want, rel;
  };
  const float rho = 1200.0f, tau0 = 0.3f, E0 = 0.02f, e0 = 1.5f;
  const Case cases[] = {
      {"split of the grid at cell 265", TAUCRSURF(rho, tau0, e0, 2.0f, 2.0f, 99, 265), 2.0e-4, 1e-6},
      {"split of the grid at cell 266", TAUCRSURF(1000.0f, tau0, e0, 9.0f, 9.0f, 999, 266), 4.0e-4, 1e-6},
      {"density law, no strength at 1000 kg/m3", TAUCRSURF(1000.0f, tau0, e0, e0, e0, 1, 2), 0.0, 0.0},
      {"density law at 1200 kg/m3", TAUCRSURF(rho, tau0, e0, e0, e0, 1, 2), 6.4159904e-4, 1e-5},
      {"void-ratio law at e = e0", TAUCRSURF(rho, tau0, e0, e0, 3.0f, 2, 2), tau0, 1e-6},
      {"second void-ratio law at e2 = e0", TAUCRSURF(rho, tau0, e0, 3.0f, e0, 3, 2), tau0, 1e-6},
      {"void-ratio law, looser bed", TAUCRSURF(rho, tau0, e0, 4.0f, 4.0f, 2, 2), tau0 * 2.5 / 5.0, 1e-6},
      {"given stress", TAUCRSURF(rho, tau0, e0, 4.0f, 4.0f, 5, 2), tau0, 0.0},
      {"no surface law 6", TAUCRSURF(rho, tau0, e0, e0, e0, 6, 2), 0.0, 0.0},
      {"no surface law -1", TAUCRSURF(rho, tau0, e0, e0, e0, -1, 2), 0.0, 0.0},
      {"rate at 1000 kg/m3", ERATESURF(1000.0f, E0, e0, e0, e0, 1), 0.62, 1e-6},
      // Ten to the power exp(0.198 / 0.1977).
      {"rate at 1200 kg/m3", ERATESURF(rho, E0, e0, e0, e0, 1), 0.33774567, 2e-4},
      {"rate void-ratio law at e = e0", ERATESURF(rho, E0, e0, e0, 3.0f, 2), E0, 1e-6},
      {"rate second void-ratio law at e2 = e0", ERATESURF(rho, E0, e0, 3.0f, e0, 3), E0, 1e-6},
      {"rate option 4 at e = e0", ERATESURF(rho, E0, e0, e0, 3.0f, 4), E0 * 0.36787944, 1e-6},
      {"rate option 5 at e2 = e0", ERATESURF(rho, E0, e0, 3.0f, e0, 5), E0 * 0.36787944, 1e-6},
      {"given rate", ERATESURF(rho, E0, e0, 3.0f, 3.0f, 99), E0, 0.0},
      {"no rate law 0", ERATESURF(rho, E0, e0, e0, e0, 0), 0.0, 0.0},
      {"mass erosion, no strength at 1013 kg/m3", TAUCRMASS(1013.0f, tau0, e0, e0, e0, 1), 0.0, 0.0},
      {"mass erosion option 2 at 1100 kg/m3", TAUCRMASS(1100.0f, tau0, e0, e0, e0, 2), 8.548e-4, 1e-4},
      {"no mass law 3", TAUCRMASS(1100.0f, tau0, e0, e0, e0, 3), 0.0, 0.0},
      {"mass-erosion rate", ERATEMASS(1100.0f, E0, e0, e0, e0, 1), 0.0, 0.0},
  };
  for (const Case& c : cases) expect_rel(c.value, c.want, c.rel, c.what);
  // Just above the density threshold the rate is very large, as the law says.
  EXPECT_GT(ERATESURF(1065.1f, E0, e0, e0, e0, 1), 1.0e19f);
}

// The sand exchange laws, against values worked from the laws (gravity 9.8
// m/s2 in the reference height and concentration): d = 0.2 mm quartz, whose
// dimensionless diameter 1e4 d (1.65 x 9.8)^0.333 is 5.05278.
TEST(SandExchangeLaws, ReferenceHeightConcentrationAndHinderedSettling) {
  const float d = 2.0e-4f, s = 2.65f, gpd = 1.65f * 9.81f * d;
  struct Zref {
    int option;
    float taub, ws;
    double want;
  };
  const Zref zref[] = {
      {1, 0.1f, 0.02f, 0.05},
      {2, 0.1f, 0.02f, 0.08107806},   // 26.3 (taub - tauc) d / (g'd H)
      {2, 1.0e-4f, 0.02f, 0.01},      // no excess stress: the lower bound
      {3, 0.001f, 0.02f, 0.05924735}, // bed forms of transport stage 2.989
      {3, 1.0e-5f, 0.02f, 0.01},
      {4, 0.1f, 0.02f, 0.0},
      {5, 0.1f, 0.02f, 0.0},
      {0, 0.1f, 0.02f, 0.0},
  };
  for (const Zref& c : zref) {
    SCOPED_TRACE(c.option);
    expect_close(SNDZREF(d, gpd, 2.0e-4f, c.taub, 2.0e-4f, 2.0f, c.option, s, c.ws), c.want, "reference height");
  }
  struct Ceq {
    const char* what;
    int option;
    float ws, taub;
    double want;  // < 0: only the sign is checked
  };
  const Ceq ceq[] = {
      {"1, hiding by D50 = 0.4 mm, spread 0.5 phi", 1, 0.02f, 0.0025f, 11149.67},
      {"2, excess-stress stage", 2, 0.02f, 0.0025f, 46264.11},
      {"3 at the reference height 0.05", 3, 0.02f, 0.0025f, 876.2238},
      {"4", 4, 0.02f, 0.0025f, 24963.0},
      {"settling as fast as the shear velocity computes", 2, 0.05f, 0.0025f, 46264.11},
      {"settling just faster gives nothing", 2, 0.0501f, 0.0025f, 0.0},
      {"unknown option", 6, 0.02f, 0.0025f, 0.0},
  };
  for (const Ceq& c : ceq) {
    SCOPED_TRACE(c.what);
    expect_close(SNDEQCONC(d, s, c.ws, 2.0e-4f, c.taub, 4.0e-4f, 0.5f, 0.05f, 0.6f, c.option, 1), c.want,
                 "concentration");
  }
  // A fine grain settling as fast as the shear velocity: X = D*^1.333 < 1,
  // option 4 goes negative, option 5 gives 0.
  EXPECT_LT(SNDEQCONC(2.0e-5f, s, 0.05f, 2.0e-4f, 0.0025f, 2.0e-5f, 0.0f, 0.05f, 0.6f, 4, 0), 0.0f);
  EXPECT_EQ(SNDEQCONC(2.0e-5f, s, 0.05f, 2.0e-4f, 0.0025f, 2.0e-5f, 0.0f, 0.05f, 0.6f, 5, 0), 0.0f);

  EXPECT_FLOAT_EQ(HINDSET(0.5f, 1.0f, 2), 0.25f);
  EXPECT_EQ(HINDSET(1.0f, 1.0f, 3), 0.0f);  // a packed suspension does not settle
  EXPECT_EQ(HINDSET(0.3f, 1.0f, 0), 1.0f);
}

TEST(SandExchangeLaws, SuspendedShareAndBedLoadCoefficient) {
  struct Split {
    int option, part;
    float ustar;  // with ws = 0.01 and critical ratio 2: r = 100 ustar
    double want;
  };
  const Split split[] = {
      {0, 2, 0.05f, 1}, {1, 2, 0.03f, 1}, {1, 2, 0.01f, 0}, {1, 1, 0.01f, 1},
      {2, 2, 0.004f, 0}, {2, 2, 0.1f, 1}, {2, 2, 0.05f, 4.6 / 9.6}, {2, 1, 0.05f, 1},
      {3, 2, 0.03f, 1}, {3, 1, 0.03f, 0}, {3, 1, 0.01f, 1},
      {4, 2, 0.05f, 4.6 / 9.6}, {4, 1, 0.05f, 5.0 / 9.6}, {7, 2, 0.05f, 0},
  };
  for (const Split& c : split) {
    SCOPED_TRACE(10 * c.option + c.part);
    EXPECT_NEAR(SNDSUSFRAC(0.01f, 0.0f, c.ustar, 2.0f, c.option, 1, c.part), c.want, 1e-6);
  }
  EXPECT_EQ(SNDSUSFRAC(0.01f, 0.05f, 0.0f, 2.0f, 2, 0, 2), SNDSUSFRAC(0.01f, 0.0f, 0.05f, 2.0f, 2, 1, 2));
  EXPECT_EQ(SNDSUSFRAC(0.0f, 0.0f, 0.0f, 2.0f, 7, 0, 2), 1.0f);  // no settling: all of it

  const float d = 2.0e-4f;
  struct Coef {
    int option;
    float pe, ph;
    double want;
  };
  const Coef coef[] = {
      {0, 1, 1, 3.5}, {1, 1, 1, 10.62517}, {2, 0.5f, 2, 9.224218}, {2, 1, 1, 2.0367 * std::pow(1.0e4, 0.33333)},
      {3, 0.5f, 2, 1.904978}, {3, 1, 1, 11.87433}, {4, 1, 1, 0},
  };
  for (const Coef& c : coef) {
    SCOPED_TRACE(c.option);
    expect_close(BLCOEF(d, 0.5f, 2.0e-4f, 2.0f, c.pe, c.ph, 0.05f, 3.5f, c.option), c.want, "coefficient");
  }
}

}  // namespace
}  // namespace tamo
