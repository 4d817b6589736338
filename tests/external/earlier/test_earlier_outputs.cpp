// What the earlier three-level passes write and leave: the equation dumps,
// the negative-depth reports, the continuity-residual lines, the stop on a
// zero depth, the baroclinic face forcing of CALPUVA1 and CALPUVA3, the
// agreement of CALPUVA3 with CALPUVA2 on one pass, and threaded sweeps.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/forcing.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/crash_dump.hpp"

namespace tamo::testing {
namespace {

using EarlierOutputs = SurfaceTest;

void wave_channel(int n, int isolver) {
  SurfaceSpec spec;
  spec.map = closed_channel(n);
  build_basin(spec);
  prepare_earlier(isolver);
  set_surface([n](int l) { return 0.1f * std::cos(3.14159265f * (IL(l) - 1.5f) / n); });
}

// One pass; the stop status (0 when the pass returns) and the console.
int captured_pass(Member m, int istl, std::string& console) {
  ::testing::internal::CaptureStdout();
  int status = 0;
  try {
    earlier_pass(m, istl);
  } catch (const RunStop& s) {
    status = s.status;
  }
  console_flush();
  console = ::testing::internal::GetCapturedStdout();
  return status;
}

// "EQCOEF.OUT" holds the last call only (a header N, 0 and a row per cell:
// the coefficients of the pass kind and the previous call's right side);
// "EQTERM.OUT" exists after calls at N = 1 and 2 only; "FP.OUT" never.
TEST_F(EarlierOutputs, EquationDumpsHoldTheLastCall) {
  for (const Member m : {Member(CALPUVA2), Member(calpuva3_linear)}) {
    wave_channel(6, 2);
    IEQDUMP = 1;
    std::ofstream(dir_.file("FP.OUT")) << "left by an earlier run\n";
    const std::size_t block = static_cast<std::size_t>(LA);
    float fp_before = 0.0f, cgcc_start = 0.0f;
    for (int s = 1; s <= 5; ++s) {
      // The first step a correction pass, then leapfrog passes; the fifth
      // step corrected as well.
      N = s;
      for (const int istl : {s == 1 ? 2 : 3, s == 5 ? 2 : 0}) {
        if (istl == 0) continue;
        fp_before = FP(2);
        earlier_pass(m, istl);
      }
      if (s == 1) cgcc_start = CGCC(2);
      SCOPED_TRACE("N = " + std::to_string(N));
      EXPECT_FALSE(dir_.exists("FP.OUT"));
      const std::vector<std::string> eq = dir_.lines("EQCOEF.OUT");
      ASSERT_EQ(eq.size(), block);
      EXPECT_EQ(eq[0], "    " + std::to_string(N) + "    0");
      EXPECT_EQ(eq[1].size(), 10u + 6u * 13u);
      if (s == 1) {  // the correction system of step 1
        EXPECT_NEAR(std::stod(eq[1].substr(10 + 2 * 13, 13)), cgcc_start, 1e-3 * cgcc_start);
      }
      EXPECT_NEAR(std::stod(eq[1].substr(10 + 5 * 13, 13)), fp_before,
                  1e-3 * std::fabs(fp_before) + 1e-30);
      EXPECT_EQ(dir_.exists("EQTERM.OUT"), N <= 2);
      if (N <= 2) {
        const std::vector<std::string> term = dir_.lines("EQTERM.OUT");
        ASSERT_EQ(term.size(), block);
        EXPECT_EQ(term[0], "    " + std::to_string(N) + "    0");
        EXPECT_EQ(term[1].size(), 12u + 8u * 10u);
      }
    }
  }
}

// A cell drained below its bed: CALPUVA2 writes the five depth lines of
// the cell to the console and the run log, CALPUVA1 one line to the
// console only; both go on.
TEST_F(EarlierOutputs, NegativeDepthsAreReportedAndTheRunGoesOn) {
  for (const Member m : {Member(CALPUVA1), Member(CALPUVA2)}) {
    const bool one_line = m == Member(CALPUVA1);
    SurfaceSpec spec;
    spec.map = closed_channel(4);
    spec.depth = 1.0f;
    spec.bed = -1.0f;
    build_basin(spec);
    prepare_earlier(2);
    set_surface([](int) { return 0.0f; });
    NALTRMPS = 10;  // the surface solve does not see the sink
    INEGDCHK = 1;
    const int l = LIJMAP(4, 2);
    QSUME(l) = -4.0f * CELLAREA(l) / DT;
    N = 1;
    std::string console;
    ASSERT_EQ(captured_pass(m, 2, console), 0);
    EXPECT_LT(HP(l), 0.0f);
    EXPECT_LT(RHP(l), 0.0f);
    io::flush_all();
    const std::string log = dir_.read("TAMOLOG.OUT");
    const std::string block = "  NEG DEPTH AT I,J =   4   2  HP,H1P,H2P =";
    if (one_line) {
      EXPECT_NE(console.find("  NEG DEPTH AT L,I,J,HP=     4     4     2   -0.3000E+01\n"),
                std::string::npos)
          << console;
      EXPECT_EQ(console.find(block), std::string::npos);
      EXPECT_EQ(log.find("NEG DEPTH"), std::string::npos);
    } else {
      for (const std::string& text : {block, std::string("  HUW,H1UW ="), std::string("  HUE,H1UE ="),
                                      std::string("  HVS,H1VS ="), std::string("  HVN,H1VN =")}) {
        EXPECT_NE(console.find(text), std::string::npos) << text;
        EXPECT_NE(log.find(text), std::string::npos) << text;
      }
      EXPECT_EQ(console.find("DEPTH AT CELL CENTER"), std::string::npos);
    }
  }
}

// A cell whose bed is at the still surface has depth 0 after the pass,
// which has no reciprocal: the run stops with the report and the crash
// dump, whatever the negative-depth switch.
TEST_F(EarlierOutputs, AZeroDepthStopsTheRun) {
  SurfaceSpec spec;
  spec.map = closed_channel(4);
  spec.depth = 1.0f;
  spec.bed = -1.0f;
  build_basin(spec);
  BELV(LIJMAP(3, 2)) = 0.0f;
  prepare_earlier(0);
  set_surface([](int) { return 0.0f; });
  N = 1;
  std::string console;
  EXPECT_NE(captured_pass(CALPUVA2, 2, console), 0);
  EXPECT_NE(console.find(" ZERO OR NON-FINITE DEPTH AT CELL CENTER\n"), std::string::npos);
  EXPECT_NE(console.find("  NEG DEPTH AT I,J =   3   2  HP,H1P,H2P ="), std::string::npos);
  expect_crash_dump(dir_);
}

// A prescribed west cell takes the surface of its pressure series plus its
// constituents at the pass's time (DT N): alone, or with three of them.
TEST_F(EarlierOutputs, PrescribedBoundaryCellTakesTheSeriesAndItsConstituents) {
  struct Row {
    std::vector<float> periods, acos, asin;
  };
  const Row rows[] = {{{}, {}, {}},
                      {{1000.0f, 1500.0f, 2100.0f}, {0.05f, -0.02f, 0.03f}, {0.01f, 0.04f, -0.02f}}};
  for (const Member m : {Member(CALPUVA1), Member(CALPUVA2), Member(calpuva3_linear)})
    for (const Row& r : rows) {
      SurfaceSpec spec;
      spec.map = closed_channel(5);
      spec.periods = r.periods;
      spec.npser = 1;
      BoundaryCell b;
      b.i = 2;
      b.j = 2;
      b.ser = 1;
      b.acos = r.acos;
      b.asin = r.asin;
      spec.west = {b};
      build_basin(spec);
      prepare_earlier(0);
      set_surface([](int) { return 0.0f; });
      PSERT(1) = 9.81f * 0.07f;
      N = 3;
      earlier_pass(m, 2);
      double eta = 0.07;
      for (std::size_t k = 0; k < r.periods.size(); ++k) {
        const double ph = 2.0 * 3.14159265358979 * N * DT / r.periods[k];
        eta += r.acos[k] * std::cos(ph) + r.asin[k] * std::sin(ph);
      }
      EXPECT_NEAR(elevation(LIJMAP(2, 2)), eta, 2e-6) << r.periods.size() << " constituents";
    }
}

// Still water: no residual exceeds 0, so the largest names no cell (0, 0);
// the smallest, 0, is first met at the first cell. CALPUVA3 prints the
// residual in E12.4 where the others print E13.5.
TEST_F(EarlierOutputs, ContinuityResidualLines) {
  struct Row {
    Member m;
    const char *mx, *mn;
  };
  for (const Row& r :
       {Row{CALPUVA1, "  DIVEXMX=  0.00000E+00              0         0\n",
            "  DIVEXMN=  0.00000E+00              2         2\n"},
        Row{CALPUVA2, "  DIVEXMX=  0.00000E+00              0         0\n",
            "  DIVEXMN=  0.00000E+00              2         2\n"},
        Row{calpuva3_linear, "  DIVEXMX=  0.0000E+00              0         0\n",
            "  DIVEXMN=  0.0000E+00              2         2\n"}}) {
    SurfaceSpec spec;
    spec.map = closed_channel(4);
    build_basin(spec);
    prepare_earlier(0);
    set_surface([](int) { return 0.0f; });
    IDIVEX = 1;
    N = 1;
    std::string console;
    ASSERT_EQ(captured_pass(r.m, 2, console), 0);
    EXPECT_EQ(console, std::string(r.mx) + r.mn);
  }
}

// CALPUVA1 carries the part of the surface gradient its static depths leave
// out: with no buoyancy the face forcing is -e (P(L) - P(L-1)) W, e the
// mean surface elevation at the face and W its width; zero on a level
// surface.
TEST_F(EarlierOutputs, StaticPassCarriesTheSurfaceCorrection) {
  for (const float slope : {0.02f, 0.0f}) {
    SurfaceSpec spec;
    spec.map = closed_channel(6);
    spec.dx = 300.0f;
    build_basin(spec);
    prepare_earlier(0);
    set_surface([slope](int l) { return 0.3f + slope * IL(l); });
    const std::vector<float> p(&P(1), &P(1) + LC);
    N = 1;
    earlier_pass(CALPUVA1, 3);
    for (int L = 3; L <= LA; ++L) {
      const double e = 0.5 * (p[L - 1] + p[L - 2]) / 9.81, dp = p[L - 1] - p[L - 2];
      const double expected = -e * dp * DYFACU(L);
      EXPECT_NEAR(FBUOYU(L), expected, 1e-5 * std::fabs(expected)) << L;
      if (slope == 0.0f) {
        EXPECT_EQ(FBUOYU(L), 0.0f);
      }
    }
  }
}

// CALPUVA3 keeps its last baroclinic forcing: on the first leapfrog pass it
// is still zero, so the pass carries EXFUE + SUB DT2 RDXFACU FB of the new
// forcing; the next one EXFUE - SUB DT RDXFACU FB_old + SUB DT2 RDXFACU
// FB_new, the forcing extrapolated in time.
TEST_F(EarlierOutputs, ExtrapolatedPassCarriesTwiceTheNewLessTheOldForcing) {
  SurfaceSpec spec;
  spec.map = closed_channel(6);
  spec.kc = 2;
  build_basin(spec);
  prepare_earlier(0);
  set_surface([](int) { return 0.0f; });
  GBUOYNOW = 9.81f;
  for (int L = 2; L <= LA; ++L) {
    EXFUE(L) = 0.5f * IL(L);
    for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-3f * IL(L) * (3 - K);
  }
  N = 1;
  CALPUVA3(3);
  std::vector<float> old(LC + 1);
  bool forced = false;
  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(FUHDYE(L), EXFUE(L) + SUB(L) * DT2 * RDXFACU(L) * FBUOYU(L)) << L;
    forced = forced || (SUB(L) > 0.0f && FBUOYU(L) != 0.0f);
    old[L] = FBUOYU(L);
  }
  EXPECT_TRUE(forced);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) BUOY(L, K) *= 2.0f;
  N = 2;
  CALPUVA3(3);
  for (int L = 2; L <= LA; ++L)
    EXPECT_FLOAT_EQ(FUHDYE(L), EXFUE(L) - SUB(L) * DT * RDXFACU(L) * old[L] +
                                   SUB(L) * DT2 * RDXFACU(L) * FBUOYU(L))
        << L;
}

// A correction pass of CALPUVA3 (conjugate gradient) fed as EXFUE, EXFVE the
// explicit transports CALPUVA2 forms, with no buoyancy, is CALPUVA2's pass
// on one thread, bit for bit.
TEST_F(EarlierOutputs, ExtrapolatedPassMatchesTheEvolvingPassBitForBit) {
  auto setup = [] {
    SurfaceSpec spec;
    spec.map = {"9999999999", "9........9", "9........9", "9........9", "9999999999"};
    spec.depth = 2.0f;
    spec.bed = -2.0f;
    build_basin(spec);
    prepare_earlier(2);
    set_surface([](int l) { return 0.05f * std::sin(0.7f * IL(l)) * std::cos(0.9f * JL(l)); });
    for (int L = 2; L <= LA; ++L) {
      UHDYE(L) = UHDY1E(L) = SUBINI(L) * 30.0f * std::cos(0.4f * L);
      VHDXE(L) = VHDX1E(L) = SVBINI(L) * 20.0f * std::sin(0.3f * L);
    }
    N = 1;
  };
  auto fields = [] {
    std::vector<float> out;
    for (const RArr1* f : {&HP, &P, &HU, &HV, &UHDYE, &VHDXE, &RHP})
      for (int L = 2; L <= LA; ++L) out.push_back((*f)(L));
    return out;
  };
  setup();
  NDM = 1;  // one thread: the serial conjugate gradient
  earlier_pass(CALPUVA2, 2);
  const std::vector<float> fu(&FUHDYE(1), &FUHDYE(1) + LC), fv(&FVHDXE(1), &FVHDXE(1) + LC);
  const std::vector<float> a2 = fields();
  setup();
  for (int L = 1; L <= LC; ++L) {
    EXFUE(L) = fu[L - 1];
    EXFVE(L) = fv[L - 1];
  }
  earlier_pass(CALPUVA3, 2);
  const std::vector<float> a3 = fields();
  ASSERT_EQ(a2.size(), a3.size());
  for (std::size_t i = 0; i < a2.size(); ++i) ASSERT_EQ(a3[i], a2[i]) << i;
}

// A basin large enough for the sweeps to run on several threads: the
// fields after a few steps are the same, bit for bit, on one thread and on
// four.
TEST_F(EarlierOutputs, ThreadedSweepsGiveTheSerialAnswer) {
  for (const MemberRow& row : {MemberRow{"CALPUVA1", CALPUVA1, 3},
                               MemberRow{"CALPUVA2", CALPUVA2, 2},
                               MemberRow{"CALPUVA3", calpuva3_linear, 3}}) {
    SCOPED_TRACE(row.name);
    expect_thread_count_free([&row](int threads) {
      omp_set_num_threads(threads);
      SurfaceSpec spec;
      spec.map = threading_basin();
      spec.kc = 2;
      build_basin(spec);
      prepare_earlier(row.isolver);
      RSQTOL = 1.0e-8f;
      set_surface(threading_mode);
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) BUOY(L, K) = 1.0e-4f * (IL(L) % 7) * (3 - K);
      GBUOYNOW = 9.81f;
      for (int s = 0; s < 3; ++s) earlier_step(row.run, 2);
      std::vector<float> out;
      for (const RArr1* f : {&HP, &HU, &HV, &P, &UHDYE, &VHDXE, &FBUOYU, &FBUOYV, &RHU})
        for (int L = 2; L <= LA; ++L) out.push_back((*f)(L));
      return out;
    });
  }
}

}  // namespace
}  // namespace tamo::testing
