// The cohesive sediment step on small columns: settling of a uniform
// suspension against the analytic answers, erosion against its formula,
// mass closing between water and bed cell by cell, the deposition rules of
// each form, the floc laws, the log of negative values, and the agreement of
// the generalized-vertical, version-2 and multi-threaded forms with the
// sigma step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "sediment/cohesive_fixture.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sediment_formulas.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::cohesive_fixture;
using testing::run_with_logs;
using testing::ScratchDir;
using testing::start_step;
using testing::water_mass;

// Runs fn in a scratch directory with the logs open; the step writes
// "NEGSEDSND.OUT" where it runs.
void in_scratch(const std::function<void()>& fn) {
  ScratchDir dir("calsed");
  ASSERT_EQ(run_with_logs(dir, fn), 0);
}

// Uniform suspension c0 settling at ws onto a bed that takes all of it.
void settling_column(int kc, float c0, float ws) {
  cohesive_fixture(kc);
  WSEDCL(1) = ws;
  TAUDEP(1) = 1.0f;  // above the zero bed stress: every settling grain deposits
  for (int L = 2; L <= LA; ++L) {
    for (int K = 1; K <= kc; ++K) SED(L, K, 1) = c0;
    SEDB(L, 1, 1) = 100.0f;
  }
}

// Settling column H = 2 m, ws = 1e-4 m/s, 20 layers: the suspended mass
// follows c0 (H - ws t) while the front has not reached the bed; water plus
// bed keeps its start mass at every step, and the bed gains exactly what
// the bed flux says.
TEST(CohesiveStep, SettlingColumnFollowsTheFallingFrontAndConservesMass) {
  in_scratch([] {
    const float c0 = 50.0f, ws = 1.0e-4f, H = 2.0f;
    settling_column(20, c0, ws);
    const int L = 2;
    const double total0 = water_mass(L) + SEDB(L, 1, 1);
    const int steps = static_cast<int>(H / (2.0f * ws) / DTSED);
    for (int n = 1; n <= steps; ++n) {
      start_step();
      const float bed0 = SEDB(L, 1, 1);
      CALSED();
      const double t = n * double(DTSED);
      EXPECT_NEAR(water_mass(L), c0 * (H - ws * t), 0.01 * c0 * (H - ws * t)) << "step " << n;
      EXPECT_NEAR(water_mass(L) + SEDB(L, 1, 1), total0, 1e-5 * total0) << "step " << n;
      EXPECT_NEAR(SEDB(L, 1, 1) - bed0, -DTSED * SEDF(L, 0, 1), 2e-5) << "step " << n;
    }
  });
}

// One layer: implicit settling gives c0 / (1 + ws DTSED / H)^n.
TEST(CohesiveStep, OneLayerDecaysGeometrically) {
  in_scratch([] {
    const float c0 = 50.0f, ws = 1.0e-4f;
    settling_column(1, c0, ws);
    for (int n = 1; n <= 40; ++n) {
      start_step();
      CALSED();
      const double expect = c0 / std::pow(1.0 + ws * DTSED / 2.0, n);
      EXPECT_NEAR(SED(2, 1, 1), expect, 2e-5 * expect) << "step " << n;
    }
  });
}

// Surface erosion of a one-layer column of clear water over a bed of
// volume fraction 0.6: the rate ESURF0 BEDVFRAC (tau / tauc - 1)^n, nothing
// at or below the critical stress; mass erosion above its critical stress
// at ERATEMASSA BEDVFRAC.
TEST(CohesiveStep, ErosionFollowsTheExcessStressLawAndTheMassRate) {
  struct Case {
    float ratio;  // bed stress / critical stress
    float n;      // exponent of the excess stress
  };
  const std::vector<Case> cases = {{0.5f, 1}, {1.0f, 1}, {1.5f, 1}, {3.0f, 1},
                                   {0.5f, 2}, {1.0f, 2}, {1.5f, 2}, {3.0f, 2}};
  in_scratch([&] {
    const float tauc = 0.2f, e0 = 0.003f, vf = 0.6f;
    for (const Case& c : cases) {
      cohesive_fixture(1);
      ISURFERO(1) = 0;  // the class constants set the bed-surface values
      TCSURF0(1) = tauc, ESURF0(1) = e0, EROEXP(1) = c.n;
      BEDVFRAC(2, 1, 1) = vf;
      BSTRCOH(2) = TAUBED(2) = c.ratio * tauc;
      start_step();
      CALSED();
      const double x = c.ratio > 1.0f ? std::pow(c.ratio - 1.0, c.n) : 0.0;
      const double e = e0 * vf * x;
      EXPECT_NEAR(SEDF(2, 0, 1), e, 1e-6 * e0) << c.ratio << " " << c.n;
      EXPECT_EQ(TAUCRSURFA(2, 1), tauc);
      EXPECT_NEAR(SED(2, 1, 1), e * DTSED / 2.0, 1e-5 * e0 * DTSED);
    }
    // Mass erosion, independent of the excess.
    cohesive_fixture(1);
    TAUCRSURFA(2, 1) = 0.1f, TAUCRMASSA(2, 1) = 0.5f, ERATEMASSA(2, 1) = 0.02f, ERATESURFA(2, 1) = 1.0f;
    BEDVFRAC(2, 1, 1) = vf;
    BSTRCOH(2) = 0.6f;
    start_step();
    CALSED();
    EXPECT_FLOAT_EQ(SEDF(2, 0, 1), 0.02f * vf);
  });
}

// A bed that cannot supply the erosion: with the cap it is emptied to exactly
// 0, the bed flux is SEDB / DTSED and the bottom layer takes all of it; an
// erosion factor of 2 overshoots and takes the empty-bed branch from the
// start concentration.
TEST(CohesiveStep, ThinBedIsEmptiedExactly) {
  in_scratch([] {
    for (float factor : {1.0f, 2.0f}) {
      cohesive_fixture(2);
      TAUCRSURFA(2, 1) = 0.1f, ERATESURFA(2, 1) = 10.0f;
      BSTRCOH(2) = 1.0f;
      SEDRFAC(2) = factor;
      SEDB(2, 1, 1) = 0.64f;
      SED(2, 1, 1) = 3.0f;
      start_step();
      CALSED();
      EXPECT_EQ(SEDB(2, 1, 1), 0.0f) << factor;
      EXPECT_FLOAT_EQ(SEDF(2, 0, 1), 0.64f / 64.0f) << factor;
      EXPECT_FLOAT_EQ(SEDBINI(2, 1, 1), 0.64f);
      EXPECT_FLOAT_EQ(SED(2, 1, 1), 3.0f + 0.64f / (2.0f * 0.5f)) << factor;
    }
  });
}

// A zero normalising stress (option 2 with a zero class stress) makes the
// excess infinite: the erosion takes the whole erodible mass, and a zero
// rate erodes nothing; no value becomes NaN.
TEST(CohesiveStep, ZeroNormalisingStressErodesTheCapOrNothing) {
  in_scratch([] {
    for (float rate : {5.0f, 0.0f}) {
      cohesive_fixture(1);
      ISURFERO(1) = 2, TCSURF0(1) = 0.0f;
      TAUCRSURFA(2, 1) = 0.1f, ERATESURFA(2, 1) = rate;
      BSTRCOH(2) = 0.3f;
      start_step();
      CALSED();
      EXPECT_FALSE(std::isnan(SED(2, 1, 1)));
      EXPECT_FLOAT_EQ(SEDF(2, 0, 1), rate > 0 ? 1.0e4f / 64.0f : 0.0f) << rate;
    }
  });
}

// The identity of the re-derived fluxes: per cell, the change of suspended
// mass is DTSED times the bed flux, with and without the anti-diffusive
// correction, on random non-negative columns with settling by law 1,
// erosion and deposition.
TEST(CohesiveStep, ColumnMassChangeEqualsTheBedFlux) {
  in_scratch([] {
    unsigned seed = 12345u;
    auto rnd = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / float(1u << 24);
    };
    for (int kc : {2, 3, 5})
      for (int adc : {0, 1}) {
        cohesive_fixture(kc, 1, {"........"});
        CLASSOPT(6) = adc;
        ISETVEL = 1;
        TAUDEP(1) = 0.3f;
        for (int L = 2; L <= LA; ++L) {
          for (int K = 1; K <= kc; ++K) SED(L, K, 1) = 2000.0f * rnd();
          BSTRCOH(L) = 0.4f * rnd();
          TAUCRSURFA(L, 1) = 0.2f, ERATESURFA(L, 1) = 0.01f;
        }
        start_step();
        CALSED();
        for (int L = 2; L <= LA; ++L) {
          double d = 0.0, scale = 0.0;
          for (int K = 1; K <= kc; ++K) {
            d += double(HP(L)) * DZC(K) * (double(SED(L, K, 1)) - SEDSAV(L, K, 1));
            scale += double(HP(L)) * DZC(K) * SEDSAV(L, K, 1);
          }
          EXPECT_NEAR(d, double(DTSED) * SEDF(L, 0, 1), 1e-5 * scale) << kc << " " << adc << " L " << L;
          EXPECT_EQ(SEDF(L, kc, 1), 0.0f);
        }
      }
  });
}

// The anti-diffusive correction acts where the profile has a gradient: in a
// settling column it moves sediment down across the front below the
// clearing surface layer and leaves the nearly uniform layers beneath
// almost as they were.
TEST(CohesiveStep, AntiDiffusionSharpensTheSettlingFront) {
  in_scratch([] {
    std::vector<float> plain;
    for (int adc : {0, 1}) {
      settling_column(5, 50.0f, 1.0e-4f);
      CLASSOPT(6) = adc;
      start_step();
      CALSED();
      if (adc == 0) {
        for (int K = 1; K <= 5; ++K) plain.push_back(SED(2, K, 1));
        continue;
      }
      const float wad_top = WSETCOHA(2, 5, 1);
      EXPECT_GT(wad_top, 0.0f);
      for (int K = 2; K <= 3; ++K) {
        EXPECT_GE(WSETCOHA(2, K, 1), 0.0f) << K;
        EXPECT_LT(WSETCOHA(2, K, 1), 1e-3f * wad_top) << K;
      }
      for (int K = 1; K <= 3; ++K) EXPECT_NEAR(SED(2, K, 1), plain[K - 1], 1e-5f * 50.0f) << K;
      EXPECT_LT(SED(2, 5, 1), plain[4]);
      EXPECT_GT(SED(2, 4, 1), plain[3]);
    }
  });
}

// The deposition probability of each form and option, read back from the
// step as -SEDF(L,0) / (ws SED(L,1)) (no erosion).
TEST(CohesiveStep, DepositionRulesByFormAndOption) {
  struct Case {
    const char* what;
    int kc, idep;
    bool v2;
    float taub, tauc, taubtot, sed;  // bed stresses as multiples of TAUDEP, concentration
    float p;                         // expected probability (< 0: DEPPROB at 2 TAUDEP)
  };
  const float td = 0.1f;
  const std::vector<Case> cases = {
      {"three layers, half the critical stress", 3, 0, false, 0.5f, 0, 0, 10, 0.5f},
      {"three layers, at the critical stress", 3, 0, false, 1.0f, 0, 0, 10, 0.0f},
      {"above the full-deposition concentration", 3, 0, false, 2.0f, 0, 0, 200, 1.0f},
      {"one layer reads the total stress", 1, 0, false, 5.0f, 0, 0.25f, 10, 0.75f},
      {"two layers, option 0", 2, 0, false, 0.5f, 5, 0, 10, 0.5f},
      {"two layers, option 1 reads the current stress", 2, 1, false, 5.0f, 0.25f, 0, 10, 0.75f},
      {"two layers, option 2 at the critical stress", 2, 2, false, 1.0f, 0, 0, 10, 1.0f},
      {"two layers, option 2 above it", 2, 2, false, 2.0f, 0, 0, 10, -1.0f},
      {"two layers, option 3 above it", 2, 3, false, 0.0f, 2.0f, 0, 10, -1.0f},
      {"two layers, unknown option", 2, 7, false, 0.0f, 0, 0, 10, 0.0f},
      {"version 2 ignores the option", 2, 2, true, 0.5f, 0, 0, 10, 0.5f},
      {"version 2, one layer reads the total stress", 1, 0, true, 5.0f, 0, 0.25f, 10, 0.75f},
  };
  in_scratch([&] {
    for (const Case& c : cases) {
      cohesive_fixture(c.kc);
      WSEDCL(1) = 1.0e-4f, TAUDEP(1) = td, IDEPOPT(1) = c.idep;
      SEDMIXGM = 100.0f;
      BSTRCOH(2) = c.taub * td, TAUBED(2) = c.taubtot * td, QQ(2, 0) = c.tauc * td;
      for (int K = 1; K <= c.kc; ++K) SED(2, K, 1) = c.sed;
      start_step();
      c.v2 ? CALSEDV2() : CALSED();
      const float p = c.p >= 0 ? c.p : DEPPROB(td, 2.0f * td);
      EXPECT_NEAR(-SEDF(2, 0, 1) / (WSETCOHA(2, 1, 1) * SED(2, 1, 1)), p, 1e-5) << c.what;
    }
  });
}

// An open-boundary cell (PBMASK = 0) settles nowhere and deposits nothing,
// yet erodes; a cell without water keeps its column and bed.
TEST(CohesiveStep, BoundaryCellsErodeOnlyAndDryCellsAreLeftAlone) {
  in_scratch([] {
    settling_column(3, 50.0f, 1.0e-4f);
    PBMASK(2) = 0.0f;
    TAUCRSURFA(2, 1) = 0.01f, ERATESURFA(2, 1) = 0.001f;
    BSTRCOH(2) = 0.02f;  // excess 1
    TAUDEP(1) = 1.0f;
    HP(3) = 0.0f, RHP(3) = 0.0f;
    SED(3, 2, 1) = -1.0f;
    start_step();
    CALSED();
    for (int K = 1; K <= 3; ++K) EXPECT_EQ(WSETCOHA(2, K, 1), 0.0f);
    EXPECT_FLOAT_EQ(SEDF(2, 0, 1), 0.001f);
    EXPECT_FLOAT_EQ(SED(2, 3, 1), 50.0f);
    EXPECT_EQ(SED(3, 2, 1), -1.0f);
    EXPECT_EQ(SED(3, 1, 1), 50.0f);
    EXPECT_EQ(SEDB(3, 1, 1), 100.0f);
    for (int K = 0; K <= 3; ++K) EXPECT_EQ(SEDF(3, K, 1), 0.0f) << K;
  });
}

// One layer: law 3 without waves receives half the current-only bed stress;
// the floc law gives the base velocity in still water and a velocity of the
// floc size in a flow; law 99 in an open-boundary cell (no settling kept) stays
// finite.
TEST(CohesiveStep, OneLayerStressAndFlocLaws) {
  in_scratch([] {
    cohesive_fixture(1);
    ISETVEL = 3;
    QQ(2, 0) = 0.04f;
    SED(2, 1, 1) = 100.0f;
    start_step();
    CALSED();
    EXPECT_EQ(WSETCOHA(2, 1, 1), WSETCOH(2, SEDSAV(2, 1, 1), 0.02f, 3));

    for (int law : {98, 99}) {
      cohesive_fixture(1, 1, {"...."});
      ISETVEL = law;
      WSEDCL(1) = 1.0e-3f;
      for (int L = 2; L <= LA; ++L) {
        SED(L, 1, 1) = 100.0f;
        SEDAUX(L, 1) = 172.0f * 100.0f / (0.0004f * 8.0E-5f);
      }
      QQ(3, 0) = QQ(4, 0) = 0.0025f, UBEDMAG(3) = UBEDMAG(4) = 0.3f;
      WSETOUT(4, 1) = 0.0f;  // as an open-boundary cell leaves it
      start_step();
      CALSED();
      EXPECT_FLOAT_EQ(WSETCOHA(2, 1, 1), 8.0E-5f) << law;
      EXPECT_EQ(FLOCSIZE(2, 1), 0.0004f) << law;
      EXPECT_NE(WSETCOHA(3, 1, 1), 8.0E-5f) << law;
      EXPECT_GT(WSETCOHA(3, 1, 1), 0.0f) << law;
      EXPECT_EQ(WSETOUT(3, 1), WSETCOHA(3, 1, 1));
      for (int L = 2; L <= LA; ++L) {
        EXPECT_TRUE(std::isfinite(FLOCSIZE(L, 1)) && FLOCSIZE(L, 1) > 0.0f) << law << " L " << L;
        EXPECT_TRUE(std::isfinite(SEDAUX(L, 1))) << law << " L " << L;
        EXPECT_TRUE(std::isfinite(SED(L, 1, 1))) << law << " L " << L;
      }
    }
  });
}

// The shear argument each settling law receives: the combined wave-current
// bed stress at the bottom (current along the waves, so cos = 1), the
// law-of-the-wall shear rate of option 2, the interface stress of the
// layers above, and the one-layer half stresses with waves.
TEST(CohesiveStep, SettlingLawsReceiveTheirShear) {
  in_scratch([] {
    const float tc = 0.01f, tb = 0.02f, c = 300.0f;
    const float tauwc = std::sqrt(tc * (tc + 4.0f / 3.14159265f * tb) + 0.5f * tb * tb);
    for (int law : {2, 3}) {
      cohesive_fixture(2);
      ISETVEL = law;
      QQ(2, 0) = tc, WVTAUB(2) = tb, WVDIR(2) = 0.0f;
      for (int K = 1; K <= 2; ++K) SED(2, K, 1) = c;
      U(2, 1) = U(3, 1) = 0.2f;
      U(2, 2) = U(3, 2) = 0.5f;  // shear 0.6 across the interface
      AV(2, 1) = 0.004f;
      start_step();
      CALSED();
      const float g1 = law == 2 ? 2.0f * 2.0f * 0.5f * std::sqrt(tauwc) / 0.4f : tauwc;
      const float g2 = law == 2 ? 0.5f * DZIG(1) * 0.5f * 0.6f : 0.5f * DZIG(1) * 0.004f * 0.6f;
      EXPECT_NEAR(WSETCOHA(2, 1, 1), WSETCOH(2, c, g1, law), 1e-6f * WSETCOH(2, c, g1, law)) << law;
      EXPECT_NEAR(WSETCOHA(2, 2, 1), WSETCOH(2, c, g2, law), 1e-6f * WSETCOH(2, c, g2, law)) << law;
    }
    cohesive_fixture(1);
    ISETVEL = 4, IWAVEOPT = 1;
    QQ(2, 0) = tc, QQ(2, 1) = 0.006f, WVTAUB(2) = tb;
    U(2, 1) = U(3, 1) = 0.2f;
    SED(2, 1, 1) = c;
    start_step();
    CALSED();
    const float g = 0.5f * tauwc + 0.5f * 0.006f;
    EXPECT_NEAR(WSETCOHA(2, 1, 1), WSETCOH(2, c, g, 4), 1e-6f * WSETCOH(2, c, g, 4));
  });
}

// A cell keeping one of its two layers: the moved arrangement has a clear
// layer 2 above, so the one active layer settles as the whole depth does,
// C0 / (1 + ws DTSED / H), as its thickness HP GVCDZA GVCSCL says.
TEST(CohesiveStep, OneActiveLayerSettlesOverTheWholeDepth) {
  in_scratch([] {
    settling_column(2, 40.0f, 1.0e-3f);
    SED(2, 2, 1) = 0.0f;
    GVCDZA(2, 1) = DZC(2);
    GVCSCL(2) = 2.0f, GVCSCLI(2) = 0.5f;
    start_step();
    CALSEDGVC();
    EXPECT_FLOAT_EQ(SED(2, 1, 1), 40.0f / (1.0f + 1.0e-3f * 64.0f / 2.0f));
    EXPECT_EQ(SED(2, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(SEDF(2, 1, 1), 0.0f);
  });
}

// Negative values already in the column and the bed are logged with the
// model time, also when the class work is switched off; a call with nothing
// negative leaves the file as it was. The period sums grow by the stored
// bed flux on every call.
TEST(CohesiveStep, NegativeValuesAreLoggedLineByLine) {
  ScratchDir dir("negsed");
  ASSERT_EQ(run_with_logs(dir, [] {
              cohesive_fixture(2);
              TRANSW(6) = 0;
              N = 3, DT = 0.5f;
              SED(3, 2, 1) = -0.001234f;
              SEDB(2, 1, 1) = -2.5f;
              SEDF(2, 0, 1) = -0.25f;
              SEDF(3, 0, 1) = 0.5f;
              CALSED();
              EXPECT_FLOAT_EQ(SEDFDTAN(2, 1), -0.25f * 64.0f);
              EXPECT_FLOAT_EQ(SEDFDTAP(3, 1), 0.5f * 64.0f);
            }),
            0);
  const std::vector<std::string> want = {
      " TIME,NS,I,J,K,NEGSED =       1.5000    1    2    1    2  -0.1234E-02",
      " TIME,NS,I,J,NEGSEDB,SEDF =       1.5000    1    1    1    1  -0.2500E+01  -0.2500E+00",
  };
  EXPECT_EQ(dir.lines("NEGSEDSND.OUT"), want);
  ASSERT_EQ(run_with_logs(dir, [] {
              cohesive_fixture(2);
              CALSED();
            }),
            0);
  EXPECT_EQ(dir.lines("NEGSEDSND.OUT"), want);
}

// A snapshot of everything the step writes, for comparisons of two forms.
struct Snapshot {
  std::vector<float> v;
  explicit Snapshot(int kc) {
    for (int L = 2; L <= LA; ++L) {
      for (int n = 1; n <= NSED; ++n) {
        for (int K = 1; K <= kc; ++K) v.insert(v.end(), {SED(L, K, n), WSETCOHA(L, K, n)});
        for (int K = 0; K <= kc; ++K) v.push_back(SEDF(L, K, n));
        v.insert(v.end(), {SEDB(L, 1, n), SEDBINI(L, 1, n), SEDFDTAP(L, n), SEDFDTAN(L, n)});
      }
      v.insert(v.end(), {QSBEDF(L), QWBEDF(L), FLOCSIZE(L, 1), WSETOUT(L, 1), SEDAUX(L, 1)});
    }
  }
};

// A busy state of two classes: random columns, stresses and beds, settling
// by law 1, erosion, deposition by option 2 and the correction on.
void busy_state(int kc, const std::vector<std::string>& map = {".........."}) {
  cohesive_fixture(kc, 2, map);
  unsigned seed = 777u;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / float(1u << 24);
  };
  ISETVEL = kc == 1 ? 99 : 1;
  CLASSOPT(6) = 1;
  for (int n = 1; n <= 2; ++n) TAUDEP(n) = 0.2f, IDEPOPT(n) = 2, WSEDCL(n) = 2.0e-4f;
  for (int L = 2; L <= LA; ++L) {
    for (int n = 1; n <= 2; ++n) {
      for (int K = 1; K <= kc; ++K) SED(L, K, n) = 1000.0f * rnd();
      SEDB(L, 1, n) = 5.0f * rnd();
    }
    SEDAUX(L, 1) = 172.0f * SED(L, 1, 1) / (0.0004f * 8.0E-5f);
    BSTRCOH(L) = TAUBED(L) = 0.4f * rnd();
    QQ(L, 0) = 0.01f * rnd();
    UBEDMAG(L) = rnd();
    TAUCRSURFA(L, 1) = 0.1f, ERATESURFA(L, 1) = 0.05f;
  }
  start_step();
}

// With every layer active, the generalized-vertical forms give the sigma
// forms' results bit for bit.
TEST(CohesiveStep, AllActiveGeneralizedVerticalFormsEqualTheSigmaForms) {
  in_scratch([] {
    for (int kc : {1, 2, 4})
      for (bool v2 : {false, true}) {
        busy_state(kc);
        v2 ? CALSEDV2() : CALSED();
        const Snapshot sigma(kc);
        busy_state(kc);
        v2 ? CALSEDV2GVC() : CALSEDGVC();
        EXPECT_EQ(Snapshot(kc).v, sigma.v) << kc << " " << v2;
      }
  });
}

// Halving a cell's active layers doubles its layer thicknesses: the fluxes
// re-derived from a given change of concentration double.
TEST(CohesiveStep, HalvedActiveLayersDoubleTheDerivedFluxes) {
  in_scratch([] {
    float base[3] = {};
    for (float scale : {1.0f, 2.0f}) {
      cohesive_fixture(3);
      for (int K = 1; K <= 3; ++K) SED(2, K, 1) = 10.0f;
      start_step();
      SED(2, 2, 1) = 12.0f, SED(2, 3, 1) = 13.0f;  // the change of the step so far
      GVCSCL(2) = scale, GVCSCLI(2) = 1.0f / scale;
      CALSEDGVC();
      for (int K = 1; K <= 2; ++K) {
        if (scale == 1.0f) base[K] = SEDF(2, K, 1);
        else EXPECT_FLOAT_EQ(SEDF(2, K, 1), 2.0f * base[K]) << K;
      }
    }
    EXPECT_FLOAT_EQ(base[2], 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(base[1], 2.0f / 64.0f + 2.0f * 2.0f / 3.0f / 64.0f);
  });
}

// The multi-threaded form equals the sigma step bit for bit for any thread
// count and block count, and the sigma step on a grid large enough to thread
// equals its serial run.
TEST(CohesiveStep, ThreadedFormsEqualTheSerialStepBitForBit) {
#ifdef _OPENMP
  const int threads0 = omp_get_max_threads();
#endif
  auto set_threads = [](int t) {
#ifdef _OPENMP
    omp_set_num_threads(t);
#else
    (void)t;
#endif
  };
  in_scratch([&] {
    for (int kc : {1, 2, 3, 4}) {
      set_threads(1);
      busy_state(kc);
      CALSED();
      const Snapshot serial(kc);
      for (int t : {1, 2, 4})
        for (int nblk = 1; nblk <= 4; ++nblk) {
          set_threads(t);
          busy_state(kc);
          CALSED_PAR(nblk);
          EXPECT_EQ(Snapshot(kc).v, serial.v) << "KC " << kc << " threads " << t << " blocks " << nblk;
        }
    }
    const std::vector<std::string> big(66, std::string(64, '.'));
    set_threads(1);
    busy_state(3, big);
    CALSED();
    const Snapshot serial(3);
    set_threads(4);
    busy_state(3, big);
    CALSED();
    EXPECT_EQ(Snapshot(3).v, serial.v);
  });
#ifdef _OPENMP
  omp_set_num_threads(threads0);
#endif
}

// The version-2 rules: the constant velocity as a floor and the open-boundary
// factor in the one-layer form only; options 4 and 7 divide the excess by
// the class stress as option 2 does; the one-layer exponent split at cell
// 2042; the floc iteration converging in a flow and, where it fails, the
// no-flow settling with one log line.
TEST(CohesiveStep, VersionTwoRules) {
  ScratchDir dir("calsedv2");
  ASSERT_EQ(run_with_logs(dir, [] {
              // Floor of the one-layer velocity.
              cohesive_fixture(1);
              ISETVEL = 1;
              WSEDCL(1) = 0.01f;
              SED(2, 1, 1) = 10.0f;
              start_step();
              CALSEDV2();
              EXPECT_EQ(WSETCOHA(2, 1, 1), 0.01f);
              // Open-boundary factor: one layer only.
              for (int kc : {1, 2}) {
                cohesive_fixture(kc);
                WSEDCL(1) = 1.0e-4f;
                PBMASK(2) = 0.0f;
                start_step();
                CALSEDV2();
                EXPECT_EQ(WSETCOHA(2, 1, 1), kc == 1 ? 0.0f : 1.0e-4f) << kc;
              }
              // Normalised excess of options 2, 4 and 7.
              for (int iso : {2, 4, 7}) {
                cohesive_fixture(2);
                ISURFERO(1) = iso, TCSURF0(1) = 0.5f;
                TAUCRSURFA(2, 1) = 0.1f, ERATESURFA(2, 1) = 0.01f;
                BSTRCOH(2) = 0.3f;
                start_step();
                CALSEDV2();
                EXPECT_FLOAT_EQ(SEDF(2, 0, 1), 0.01f * (0.3f - 0.1f) / 0.5f) << iso;
              }
            }),
            0);
  ASSERT_EQ(run_with_logs(dir, [] {
              // Exponents of cells 2042 and 2043.
              cohesive_fixture(1, 1, std::vector<std::string>(41, std::string(50, '.')));
              ISURFERO(1) = 99;
              CRESUS4 = 1.0f, CRESUS2 = 2.0f;
              for (int L : {2042, 2043}) {
                TAUCRSURFA(L, 1) = 0.1f, ERATESURFA(L, 1) = 0.01f;
                BSTRCOH(L) = 0.4f;  // excess 3
              }
              start_step();
              CALSEDV2();
              EXPECT_FLOAT_EQ(SEDF(2042, 0, 1), 0.01f * 3.0f);
              EXPECT_FLOAT_EQ(SEDF(2043, 0, 1), 0.01f * 9.0f);
            }),
            0);
  ASSERT_EQ(run_with_logs(dir, [] {
              // Floc iteration: a short step converges in a flow; a long one overshoots.
              for (float dts : {0.1f, 64.0f}) {
                cohesive_fixture(1, 1, {".."});
                ISETVEL = 98;
                WSEDCL(1) = 2.0e-5f;
                DTSED = dts, DTSEDI = 1.0f / dts;
                for (int L = 2; L <= 3; ++L) {
                  SED(L, 1, 1) = 200.0f;
                  SEDAUX(L, 1) = 0.001f * 200.0f;
                }
                QQ(2, 0) = 0.0025f, UBEDMAG(2) = 0.5f;
                start_step();
                CALSEDV2();
                // The still cell restarts from the size 0.001.
                EXPECT_EQ(FLOCSIZE(3, 1), 0.001f);
                EXPECT_FLOAT_EQ(WSETCOHA(3, 1, 1), 2.0e-5f);
                if (dts < 1.0f) {
                  EXPECT_TRUE(FLOCSIZE(2, 1) > 0.0f && std::isfinite(FLOCSIZE(2, 1)));
                  EXPECT_FLOAT_EQ(SEDAUX(2, 1), SEDSAV(2, 1, 1) * FLOCSIZE(2, 1));
                  EXPECT_LE(FLOCCHG, 1.0e-5f);
                } else {
                  EXPECT_EQ(FLOCSIZE(2, 1), 0.001f);
                  EXPECT_EQ(WSETCOHA(2, 1, 1), 2.0e-5f);
                }
              }
            }),
            0);
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_EQ(log.find("FLOC SIZE NOT CONVERGED IN 1 CELLS"), log.rfind("FLOC SIZE NOT CONVERGED")) << log;
  EXPECT_NE(log.find("FLOC SIZE NOT CONVERGED IN 1 CELLS"), std::string::npos) << log;
}

// Several cohesive classes under a one-layer floc law share one floc state:
// the start-up says so once, on the console and in the log; one class, or
// a law without floc state, says nothing.
TEST(CohesiveStep, SharedFlocStateIsWarnedAtStartUp) {
  struct Case {
    int kc, nsed, law;
    bool warned;
  };
  const Case cases[] = {{1, 2, 98, true}, {1, 2, 99, true}, {1, 1, 99, false}, {2, 2, 99, false}, {1, 2, 5, false}};
  for (const Case& c : cases) {
    ScratchDir dir("flocwarn");
    std::string console;
    ASSERT_EQ(run_with_logs(
                  dir,
                  [&] {
                    cohesive_fixture(c.kc, c.nsed);
                    ISETVEL = c.law;
                    cohesive_startup_warnings();
                  },
                  &console),
              0);
    const std::string line = " WARNING: SETTLING LAW ISETVEL = " + std::to_string(c.law) +
                             " (CARD 36 ITEM 6) WITH NSED = 2: THE COHESIVE CLASSES SHARE ONE FLOC STATE";
    EXPECT_EQ(console.find(line) != std::string::npos, c.warned) << console;
    EXPECT_EQ(dir.read("TAMOLOG.OUT").find(line) != std::string::npos, c.warned);
  }
}

}  // namespace
}  // namespace tamo
