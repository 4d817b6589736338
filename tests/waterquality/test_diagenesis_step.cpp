// The diagenesis step on prepared fields of a basin of two cells (cell 2
// salt water with sulfide, cell 3 fresh water with methane): the
// closed-form steady state, the per-step budgets of N, P and C, the
// temperature tables, stress, hysteresis, open boundaries and silica.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "state/constituents.hpp"
#include "state/diagenesis.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/waterquality.hpp"
#include "support/scratch.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/sd_deck.hpp"

namespace tamo {
namespace {

using testing::read_sd_control;
using testing::run_sd;
using testing::ScratchDir;
using testing::SdDeck;

// A deck whose class-3 fractions and rates are 0, with decay and burial
// fast enough for a steady state within a few hundred days.
SdDeck steady_deck() {
  SdDeck d;
  d.data["C5"] = "0.7 0.3 0.0 0.7 0.3 0.0 0.7 0.3 0.0";
  d.data["C6"] = "0.7 0.3 0.0 0.7 0.3 0.0 0.7 0.3 0.0";
  d.data["C7"] = "0.7 0.3 0.0 0.7 0.3 0.0 0.7 0.3 0.0";
  d.data["C8"] = "0.5 0.1 0.0 0.4 0.08 0.0 0.3 0.05 0.0";
  d.data["C16"] = "1.0 2.0 0.0 0.1 0.2 0.0 10.0 20.0 0.0";
  d.data["C19"] = "1 0.6 0.4 0.0 0.6 0.4 0.0 0.6 0.4 0.0";
  // Burial of 100 cm/yr empties layer 2 of strongly sorbed phosphate within
  // weeks rather than decades.
  d.data["C18"] = "1 0.1 100.0 0.001 0.00012 0.131 0.1 0.25 20.0 1.0";
  return d;
}

// Constant settling from the water column (g/m2/day).
void set_deposition() {
  for (int L = 2; L <= LA; ++L) {
    DEPBC(L) = 0.2f;
    DEPBD(L) = 0.1f;
    DEPBG(L) = 0.05f;
    DEPRPC(L) = 0.5f;
    DEPLPC(L) = 1.0f;
    DEPRPN(L) = 0.08f;
    DEPLPN(L) = 0.15f;
    DEPRPP(L) = 0.01f;
    DEPLPP(L) = 0.02f;
    DEPSU(L) = 0.1f;
    ALGPCR(L) = 0.01f;
  }
}

void steps(int n) {
  for (int i = 0; i < n; ++i) SMSTEP();
}

// The steady two-layer balances of one cell at a trial SOD, solved in
// double precision by the test itself.
struct Steady {
  double s, n1, n2, m1, m2, h1, h2, jnit, jden, csod, f;
};

Steady steady_at(int L, double sod, double dgfn, double dgfc) {
  const int m = ISMT(L);
  const double o2 = SMO2(L), kl = SMKL12(L), w12 = SMW12(L), w2 = SMW2(1), h = SMHSED(1);
  Steady r{};
  r.s = sod / o2;
  const double s = r.s;
  const auto solve = [](double a11, double a12, double a21, double a22, double b1, double b2, double& x1,
                        double& x2) {
    const double det = a11 * a22 - a12 * a21;
    x1 = (b1 * a22 - a12 * b2) / det;
    x2 = (a11 * b2 - a21 * b1) / det;
  };
  // Nitrification with the layer-1 ammonium of the steady state itself.
  const double xnh4 =
      SMTNH4(m) * SMKNH4(1) * o2 / ((o2 + 1.0E-12 + KMNH4O2) * (static_cast<double>(G1NH4(L)) + KMNH4));
  const double q = xnh4 / s;
  const double a21 = SMFD1NH4 * kl + w2 + SMFP1NH4 * w12, a12 = SMFD2NH4 * kl + SMFP2NH4 * w12;
  solve(SMFD1NH4 * s + a21 + q, -a12, -a21, a12 + w2, s * WQWC(L, 1, 14), dgfn, r.n1, r.n2);
  r.jnit = q * r.n1;
  const double x1 = SMK1NO3(1) * SMTNO3(m) / s, k2 = SMK2NO3(1) * SMTNO3(m);
  solve(kl + w2 + s + x1, -kl, -(kl + w2), kl + w2 + k2, r.jnit + s * WQWC(L, 1, 15), 0.0, r.m1, r.m2);
  r.jden = x1 * r.m1 + k2 * r.m2;
  const double jc = std::max(dgfc * SMO2C - SMO2NO3 * r.jden, 0.0);
  if (SAL(L, 1) > SMSALCR) {
    const double u = SMK1H2S(m) * o2 / s;
    const double b21 = SMFD1H2S * kl + SMFP1H2S * w12 + w2, b12 = SMFD2H2S * kl + SMFP2H2S * w12;
    solve(b21 + u + s * SMFD1H2S, -b12, -b21, w2 + b12, 0.0, jc, r.h1, r.h2);
    r.csod = u * r.h1;
  } else {
    const double csat = SMCSCH4(m) * kl * (HP(L) + 10.0 + h);
    const double most = std::min(std::sqrt(csat * jc), jc);
    r.csod = most * (1.0 - 1.0 / std::cosh(SMK1CH4(m) / s));
  }
  r.f = r.csod + SMO2NH4 * r.jnit - sod;
  return r;
}

double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-12); }

TEST(DiagenesisStep, MeetsTheClosedFormSteadyStateForAnyStep) {
  for (float dtwq : {0.25f, 2.0f}) {
    ScratchDir dir("smstep");
    steady_deck().write(dir, true);
    ASSERT_EQ(read_sd_control(dir, nullptr, {}, 1, dtwq), 0);
    set_deposition();
    ASSERT_EQ(run_sd(dir, [&] { steps(static_cast<int>(1500.0f / dtwq)); }), 0);
    for (int L = 2; L <= LA; ++L) {
      const int m = ISMT(L);
      const double h = SMHSED(1), w2 = SMW2(1);
      // Class fluxes: algal groups by their splits, refractory by the zone
      // split, labile wholly to G1.
      const double fn[3] = {0.0, 0.7, 0.3}, fr[3] = {0.0, 0.6, 0.4};
      double dgfn = 0, dgfp = 0, dgfc = 0;
      for (int g = 1; g <= 2; ++g) {
        double jn = (0.2 * ANCC + 0.1 * ANCD + 0.05 * ANCG) * fn[g] + fr[g] * 0.08;
        double jp = 0.35 * fn[g] * 0.01 + fr[g] * 0.01;
        double jc = 0.35 * fn[g] + fr[g] * 0.5;
        if (g == 1) jn += 0.15, jp += 0.02, jc += 1.0;
        const double pon = jn / (SMTDN(m, g) * h + w2), pop = jp / (SMTDP(m, g) * h + w2),
                     poc = jc / (SMTDC(m, g) * h + w2);
        EXPECT_LT(rel(GPON(L, g), pon), 1e-4) << "cell " << L << " class " << g << " dt " << dtwq;
        EXPECT_LT(rel(GPOP(L, g), pop), 1e-4);
        EXPECT_LT(rel(GPOC(L, g), poc), 1e-4);
        dgfn += h * SMTDN(m, g) * pon;
        dgfp += h * SMTDP(m, g) * pop;
        dgfc += h * SMTDC(m, g) * poc;
      }
      EXPECT_FLOAT_EQ(GPON(L, 3), 0.0f);
      EXPECT_NEAR(GBST(L), 0.0f, 1e-12);
      // SOD by bisection of the steady balances.
      double lo = 1.0E-4, hi = 100.0;
      for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        if ((steady_at(L, lo, dgfn, dgfc).f > 0) == (steady_at(L, mid, dgfn, dgfc).f > 0))
          lo = mid;
        else
          hi = mid;
      }
      const Steady st = steady_at(L, 0.5 * (lo + hi), dgfn, dgfc);
      EXPECT_LT(rel(-BFO2(L) / SMSODF(1), 0.5 * (lo + hi)), 1e-4) << "cell " << L;
      EXPECT_LT(rel(G1NH4(L), st.n1), 1e-4);
      EXPECT_LT(rel(G2NH4(L), st.n2), 1e-4);
      EXPECT_LT(rel(G1NO3(L), st.m1), 1e-4);
      EXPECT_LT(rel(G2NO3(L), st.m2), 1e-4);
      EXPECT_LT(rel(JDEN(L), st.jden), 1e-4);
      EXPECT_LT(rel(-CSOD(L), st.csod), 1e-4);
      EXPECT_LT(rel(FNH4(L), st.s * (SMFD1NH4 * st.n1 - WQWC(L, 1, 14))), 1e-4);
      if (L == 2) EXPECT_LT(rel(G2H2S(L), st.h2), 1e-4);
      // Phosphate: layer 2 loses to burial what diagenesis gives it.
      const double kl = SMKL12(L), w12 = SMW12(L), s = st.s;
      const double fd1 = 1.0 / (1.0 + RM1 * SMP2PO4 * SMDP1PO4(1));
      const double a21 = kl * fd1 + w2 + (1 - fd1) * w12, a12 = SMFD2PO4 * kl + SMFP2PO4 * w12;
      const double a11 = s * fd1 + a21, a22 = a12 + w2, b1 = s * PO4DWQ(L, 1);
      const double p2 = (a11 * dgfp + a21 * b1) / (a11 * a22 - a12 * a21);
      const double p1 = (b1 + a12 * p2) / a11;
      EXPECT_LT(rel(G2PO4(L), p2), 1e-4);
      // The flux is a difference of near terms: compared to the larger.
      EXPECT_NEAR(FPO4D(L), s * (fd1 * p1 - PO4DWQ(L, 1)), 1e-4 * s * fd1 * p1);
    }
    // The fresh-water cell holds methane; its sulfide stays as it started.
    EXPECT_FLOAT_EQ(G2H2S(3), 1.0f);
    EXPECT_GT(JGCH4(3) + JAQH2S(3), 0.0f);
  }
}

// Totals of one element in layer 2 per unit area, (g/m2) / SMHSED.
struct Totals {
  double n, p, c;
};
Totals totals(int L) {
  Totals t{G2NH4(L) + G2NO3(L), G2PO4(L), 0.0};
  for (int g = 1; g <= 3; ++g) {
    t.n += GPON(L, g);
    t.p += GPOP(L, g);
    t.c += GPOC(L, g);
  }
  return t;
}

TEST(DiagenesisStep, ConservesNitrogenPhosphorusAndCarbonEveryStep) {
  ScratchDir dir("smstep");
  SdDeck d = steady_deck();
  d.data["C8"] = "0.5 0.1 0.0 0.4 0.08 0.0 0.3 0.05 0.0";
  d.write(dir, false);
  ASSERT_EQ(read_sd_control(dir, nullptr, {}, 1, 0.5f), 0);
  set_deposition();
  for (int step = 0; step < 20; ++step) {
    Totals before[4];
    for (int L = 2; L <= LA; ++L) before[L] = totals(L);
    ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
    for (int L = 2; L <= LA; ++L) {
      const Totals after = totals(L);
      const double h = SMHSED(1), w2 = SMW2(1), dt = DTWQ;
      double dfn = 0, dfp = 0, dfc = 0;
      for (int g = 1; g <= 3; ++g) dfn += DFN(L, g), dfp += DFP(L, g), dfc += DFC(L, g);
      const double n = dt * (dfn - FNH4(L) - FNO3(L) - JDEN(L) - w2 * after.n);
      const double p = dt * (dfp - FPO4D(L) - w2 * after.p);
      const double c = dt * (dfc - DGFC(L) - w2 * after.c);
      EXPECT_NEAR(h * (after.n - before[L].n), n, 2e-6 * h * after.n) << "N, step " << step << " cell " << L;
      EXPECT_NEAR(h * (after.p - before[L].p), p, 2e-6 * h * after.p) << "P, step " << step << " cell " << L;
      EXPECT_NEAR(h * (after.c - before[L].c), c, 2e-6 * h * after.c) << "C, step " << step << " cell " << L;
    }
  }
}

TEST(DiagenesisStep, TableEntryIsTruncatedAndClampedWithOneLogRecord) {
  ScratchDir dir("smstep");
  SdDeck d;
  d.data["C4"] = "  0.0000";  // no heat exchange: the sediment keeps its temperature
  d.write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  SMT(2) = -5.05f;
  SMT(3) = -5.0f;
  TEM(2, 1) = -5.05f;
  std::string console;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }, &console), 0);
  EXPECT_EQ(ISMT(2), 1);
  EXPECT_EQ(ISMT(3), 1);
  EXPECT_FLOAT_EQ(SMT(2), -5.05f);  // clamped index, temperature kept
  EXPECT_EQ(dir.read("ERROR.LOG"),
            " \nERROR!! INVALID SEDIMENT TEMPERATURE\n"
            "TIME, L, I, J, TEM(L,1), SMT(L) =    0.00000   2   2   2   -5.0500   -5.0500\n");
  EXPECT_NE(console.find("L, TEM(L,1), SMT(L) =  2 -5.05 -5.05"), std::string::npos) << console;
}

TEST(DiagenesisStep, DecayAloneFollowsTheImplicitFormula) {
  ScratchDir dir("smstep");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  std::vector<float> pon, poc;
  for (int g = 1; g <= 3; ++g) pon.push_back(GPON(2, g)), poc.push_back(GPOC(2, g));
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  const int m = ISMT(2);
  for (int g = 1; g <= 3; ++g) {
    EXPECT_FLOAT_EQ(GPON(2, g), pon[g - 1] / (SMTDN(m, g) * DTWQ + SMW2DTH(1)));
    EXPECT_FLOAT_EQ(GPOC(2, g), poc[g - 1] / (SMTDC(m, g) * DTWQ + SMW2DTH(1)));
    EXPECT_FLOAT_EQ(DFN(2, g), 0.0f);
  }
}

TEST(DiagenesisStep, OpenBoundaryCellKeepsItsFluxesAndLosesItsParticulates) {
  ScratchDir dir("smstep");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  set_deposition();
  PBMASK(3) = 0.0f;
  FNH4(3) = 7.0f;
  BFO2(3) = -7.0f;
  G2NH4(3) = 9.0f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  PBMASK(3) = 1.0f;
  EXPECT_FLOAT_EQ(FNH4(3), 7.0f);
  EXPECT_FLOAT_EQ(BFO2(3), -7.0f);
  EXPECT_FLOAT_EQ(G2NH4(3), 9.0f);
  for (int g = 1; g <= 3; ++g) {
    EXPECT_FLOAT_EQ(DFC(3, g), 0.0f);
    EXPECT_FLOAT_EQ(GPOC(3, g), 0.0f);
  }
  EXPECT_FLOAT_EQ(DGFC(3), 0.0f);
  EXPECT_FLOAT_EQ(SMKL12(3), 0.0f);
  EXPECT_GT(DFC(2, 1), 0.0f);
}

TEST(DiagenesisStep, LowOxygenIsRaisedToThreeAndBuildsStress) {
  ScratchDir dir("smstep");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  WQWC(2, 1, 19) = 0.5f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_FLOAT_EQ(SMO2(2), 3.0f);
  EXPECT_FLOAT_EQ(SMO2(3), 8.0f);
  // GBST = (GBST0 + (1 - O2/KMDP) dt) / (1 + KBST dt) from 0.
  EXPECT_FLOAT_EQ(GBST(2), SMBSTF * (1.0f - 3.0f / 4.0f) * DTWQ);
  EXPECT_FLOAT_EQ(GBST(3), 0.0f);
}

TEST(DiagenesisStep, HysteresisHoldsTheStressAfterThreeLowOxygenSteps) {
  ScratchDir dir("smstep");
  SdDeck d;
  d.data["C1"] = "1 0 0 1 0";
  d.data["C11"] = "5.0 0.5 0.75";  // critical O2 5; hold 2 steps, trigger 3 steps
  d.write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  ASSERT_EQ(ISMTDMBS, 3);
  ASSERT_EQ(ISMTCMBS, 2);
  // Low (3.5), high (8), low, high, low: on after the third low step.
  const float dos[] = {3.5f, 8.0f, 3.5f, 8.0f, 3.5f};
  for (float o : dos) {
    WQWC(2, 1, 19) = o;
    EXPECT_EQ(SMHYPD(2), 0);
    ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  }
  EXPECT_EQ(SMHYPD(2), 1);
  const float held = GBST(2);
  ASSERT_GT(held, 0.0f);
  // Stress frozen through two steps at or above the critical oxygen, the
  // second of which ends the hysteresis.
  WQWC(2, 1, 19) = 3.5f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_FLOAT_EQ(GBST(2), held);
  WQWC(2, 1, 19) = 8.0f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_FLOAT_EQ(GBST(2), held);
  EXPECT_EQ(SMHYPD(2), 1);
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_FLOAT_EQ(GBST(2), held);
  EXPECT_EQ(SMHYPD(2), 0);
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_LT(GBST(2), held);
}

TEST(DiagenesisStep, WithoutSilicaTheSilicaStateStays) {
  ScratchDir dir("smstep");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir, nullptr, [] { IWQSI = 0; }), 0);
  FSAD(2) = 4.0f;
  G1SI(2) = 3.0f;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_FLOAT_EQ(GPSI(2), 10.0f);
  EXPECT_FLOAT_EQ(G2SI(2), 5.0f);
  EXPECT_FLOAT_EQ(G1SI(2), 3.0f);
  EXPECT_FLOAT_EQ(FSAD(2), 4.0f);
  IWQSI = 1;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  EXPECT_NE(G2SI(2), 5.0f);
}

TEST(DiagenesisStep, UnbracketedRootLogsTheCellAndZeroesItsOxygenFlux) {
  ScratchDir dir("smstep");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  // A carbon load whose demand exceeds 100 g O2/m2/day at any trial SOD.
  DEPLPC(2) = 1.0E7f;
  ITNWQ = 12;
  ASSERT_EQ(run_sd(dir, [] { SMSTEP(); }), 0);
  ITNWQ = 0;
  DEPLPC(2) = 0.0f;
  EXPECT_EQ(dir.lines("ZBRENT.LOG"),
            (std::vector<std::string>{"      ITNWQ    L    I    J         SOD          ",
                                      "      12    2    2    2   0.000E+00 ROOT MUST BE BRACKETED FOR ZBRENT  "}));
  EXPECT_FLOAT_EQ(BFO2(2), 0.0f);
  EXPECT_FLOAT_EQ(SMSS(2), 100.0f / 8.0f);  // fluxes of the evaluation at SOD = 100
  EXPECT_LT(BFO2(3), 0.0f);
}

TEST(DiagenesisStep, GeneralizedLayersReadTheBottomActiveLayer) {
  // The same bottom water in layer 1 (SMSTEP) and in layer 2 under other
  // water in layer 1 (SMSTEPGVC) gives the same sediment.
  std::vector<float> results[2];
  for (int gvc = 0; gvc < 2; ++gvc) {
    ScratchDir dir("smstepgvc");
    SdDeck().write(dir, true);
    ASSERT_EQ(read_sd_control(dir, nullptr, {}, 1, 0.25f, 2), 0);
    set_deposition();
    for (int L = 2; L <= LA; ++L) {
      const int bottom = gvc ? 2 : 1;
      for (int k = 1; k <= 2; ++k) {
        const bool b = k == bottom;
        TEM(L, k) = b ? 12.0f : 25.0f;
        WQWC(L, k, 19) = b ? 5.0f : 9.0f;
        WQWC(L, k, 14) = b ? 0.3f : 0.0f;
        WQWC(L, k, 18) = b ? 0.5f : 0.0f;
        PO4DWQ(L, k) = b ? 0.02f : 0.0f;
        SAL(L, k) = b ? (L == 2 ? 20.0f : 0.5f) : 35.0f;
      }
      KGVCP(L) = bottom;
    }
    ASSERT_EQ(run_sd(dir, [&] { gvc ? SMSTEPGVC() : SMSTEP(); }), 0);
    for (int L = 2; L <= LA; ++L)
      for (float v : {SMT(L), BFO2(L), FNH4(L), BFCOD(L), FPO4D(L), G2H2S(L), JGCH4(L)}) results[gvc].push_back(v);
    for (int L = 2; L <= LA; ++L) KGVCP(L) = 1;
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(DiagenesisStep, ThreadedStepMatchesTheSerialOne) {
  // A basin large enough for the threaded sweep, with salt and fresh
  // cells, varied oxygen and one cell whose root is not bracketed.
  std::vector<float> results[2];
  std::string logs[2];
  for (int threads : {1, 4}) {
    ScratchDir dir("smstepomp");
    SdDeck().write(dir, true);
    testing::set_sd_basin(65, 65);
    const int status = read_sd_control(dir);
    testing::set_sd_basin(2, 1);
    ASSERT_EQ(status, 0);
    ASSERT_GT(LA, 4000);
    set_deposition();
    for (int L = 2; L <= LA; ++L) {
      SAL(L, 1) = L % 3 == 0 ? 0.0f : 25.0f;
      WQWC(L, 1, 19) = 2.0f + 0.002f * static_cast<float>(L % 4000);
    }
    DEPLPC(777) = 1.0E7f;
    omp_set_num_threads(threads);
    ASSERT_EQ(run_sd(dir, [] { steps(3); }), 0);
    omp_set_num_threads(4);
    for (int L = 2; L <= LA; ++L)
      for (float v : {BFO2(L), FNH4(L), FNO3(L), FPO4D(L), FSAD(L), BFCOD(L), G2H2S(L), GPOC(L, 1), SDFLXSUM(L, 1)})
        results[threads == 4].push_back(v);
    logs[threads == 4] = dir.read("ZBRENT.LOG");
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_NE(logs[0].find("  777   "), std::string::npos);
}

}  // namespace
}  // namespace tamo
