// The transport adjustment and the period reader, in process on the small
// basins of the averaging fixture.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "linkage/averaging_fixture.hpp"
#include "linkage/restran_work.hpp"
#include "linkage/restranrun.hpp"
#include "output/basin.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// The fields of the flow step that the grid fixture does not size.
void size_flow_fields() {
  for (RArr1* a : {&CC, &CS, &CW, &CE, &CN, &FP, &P, &HP, &H1P, &H2P, &RHP, &UHDYE, &UHDY1E, &UHDY2E, &VHDXE,
                   &VHDX1E, &VHDX2E})
    if (!a->allocated()) a->allocate(LC);
  for (RArr2* a : {&U, &U2, &V, &V2, &UHDY, &UHDY1, &UHDY2, &VHDX, &VHDX1, &VHDX2, &SAL, &SAL1, &DYE, &TEM, &AHCELL})
    if (!a->allocated()) a->allocate(LC, KC);
  for (RArr2* a : {&W, &W2, &AB})
    if (!a->allocated()) a->allocate(LC, Dim(0, KC));
  DZIC.ensure(KC);
  for (int K = 1; K <= KC; ++K) DZIC(K) = 1.0f / DZC(K);
}

// Volume residual of cell L from the depth-integrated flows, in double.
double residual(int L, double tp) {
  const double store = (double(HLPF(L)) - restran_work.HSTART(L)) / tp * CELLAREA(L);
  return PBMASK(L) * (store - QSUMELPF(L) + double(UHDY2E(L + 1)) - UHDY2E(L) + double(VHDX2E(LNCELL(L))) -
                      VHDX2E(L));
}

// 6 x 4 cells in two layers with one east and one west elevation boundary
// cell in the third row, random flows of the two periods and a depth change.
void adjustment_basin(unsigned seed, int nx = 6, int ny = 4) {
  ASSERT_EQ(testing::averaging_basin(testing::ringed_map(nx, ny), 2, 50, 100), 0);
  size_flow_fields();
  IRESTRAN = 1;
  NELE = NELW = 1;
  NELN = NELS = 0;
  for (IArr1* a : {&LELE, &LELW, &LELN, &LELS}) a->allocate(1);
  LELE(1) = LIJMAP(nx + 1, 3);
  LELW(1) = LIJMAP(2, 3);
  PBMASK(LELE(1)) = PBMASK(LELW(1)) = 0.0f;
  set_initial_surface_system();
  size_restran_work();
  TREFPER = 3600.0f;
  RPADJ = 1.8f;
  RSQTOLADJ = 1e-14f;
  MAXITADJ = 5000;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> q(-5.0f, 5.0f), dh(-0.01f, 0.01f);
  for (int L = 1; L <= LC; ++L) {
    UHDYE(L) = UHDY1E(L) = VHDXE(L) = VHDX1E(L) = 0.0f;
    for (int K = 1; K <= KC; ++K) UHDY(L, K) = UHDY1(L, K) = VHDX(L, K) = VHDX1(L, K) = 0.0f;
  }
  // Flows only through faces between water cells.
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      if (FCONDU(L) > 0) UHDY(L, K) = q(gen), UHDY1(L, K) = q(gen);
      if (FCONDV(L) > 0) VHDX(L, K) = q(gen), VHDX1(L, K) = q(gen);
    }
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      UHDYE(L) += UHDY(L, K) * DZC(K), UHDY1E(L) += UHDY1(L, K) * DZC(K);
      VHDXE(L) += VHDX(L, K) * DZC(K), VHDX1E(L) += VHDX1(L, K) * DZC(K);
    }
  for (int L = 2; L <= LA; ++L) {
    restran_work.HSTART(L) = 2.0f;
    HLPF(L) = 2.0f + dh(gen);
    QSUMELPF(L) = 0.0f;
  }
  P.fill(0.0f);
}

TEST(TransportAdjustment, RemovesTheResidualAndKeepsTheBoundaryShares) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    adjustment_basin(seed);
    const double tp = TREFPER * 50.0 / 100.0;
    // Interval flows through the boundary faces and the grid total before.
    const int le = LELE(1), lw = LELW(1);
    const double qe = 0.5 * (UHDYE(le) + UHDY1E(le)), qw = 0.5 * (UHDYE(lw + 1) + UHDY1E(lw + 1));
    double before = 0;
    for (int L = 2; L <= LA; ++L) {
      UHDY2E(L) = 0.5f * (UHDYE(L) + UHDY1E(L));
      VHDX2E(L) = 0.5f * (VHDXE(L) + VHDX1E(L));
    }
    UHDY2E(LC) = 0.5f * (UHDYE(LC) + UHDY1E(LC));
    VHDX2E(LC) = 0.5f * (VHDXE(LC) + VHDX1E(LC));
    double scale = 0;
    for (int L = 2; L <= LA; ++L) {
      before += residual(L, tp);
      scale = std::max(scale, std::fabs(residual(L, tp)));
    }
    ScratchDir dir("adjmmt");
    std::string console;
    ASSERT_EQ(testing::run_with_logs(dir, [] { ADJMMT(); }, &console), 0) << console;

    double after = 0, worst = 0;
    for (int L = 2; L <= LA; ++L) {
      after += residual(L, tp);
      worst = std::max(worst, std::fabs(residual(L, tp)));
    }
    EXPECT_LT(worst, 1e-4 * scale);
    EXPECT_NEAR(after, 0.0, 1e-4 * scale);
    // The grid total goes out through the two boundary faces in proportion
    // to their flows: less out of the east one, more in through the west one.
    const double total = std::fabs(qe) + std::fabs(qw);
    EXPECT_NEAR(UHDY2E(le), qe - before * std::fabs(qe) / total, 1e-5 * (1 + std::fabs(qe)));
    EXPECT_NEAR(UHDY2E(lw + 1), qw + before * std::fabs(qw) / total, 1e-5 * (1 + std::fabs(qw)));
    EXPECT_EQ(P(le), 0.0f);
    EXPECT_EQ(P(lw), 0.0f);
    EXPECT_GE(ITER, 1);
    EXPECT_LE(ITER, MAXITADJ);
    // No vector potential: the Eulerian transport per width is the
    // advecting flow, the correction transports are zero.
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        EXPECT_FLOAT_EQ(UHLPF(L, K) * DYFACU(L), UHDY2(L, K));
        EXPECT_EQ(UCORLPF(L, K), 0.0f);
        EXPECT_EQ(VCORLPF(L, K), 0.0f);
      }
    // Layer flows sum to the corrected depth-integrated flows, and the
    // vertical velocity closes each layer's volume balance at the surface.
    for (int L = 2; L <= LA; ++L) {
      double s = 0;
      for (int K = 1; K <= KC; ++K) s += UHDY2(L, K) * DZC(K);
      EXPECT_NEAR(s, UHDY2E(L), 1e-4);
    }
    // The report: two blocks, and the file with both boundary cells.
    EXPECT_EQ(console.find("  ITER=         0   DIVERTEG="), console.find("  ITER="));
    const auto dia = dir.lines("ADJMMT.DIA");
    ASSERT_GE(dia.size(), 8u);
    EXPECT_EQ(dia[0].substr(0, 30), "EAST , I,J,UHDY2E =     7    3");
    EXPECT_EQ(dia[5].substr(0, 30), "WEST , I,J,UHDY2E =     2    3");
    // The adjusted flow in the file is the flow the transport step gets.
    EXPECT_EQ(dia[1].substr(32), io::fstring("(E12.4)", {UHDY2E(le)}));
    EXPECT_EQ(dia.back().substr(0, 10), "FPSUM =   ");
  }
}

// A channel of three cells between a west and an east elevation boundary,
// by hand: interval flows 4 and 12 m3/s through the interior cell's west
// and east face leave it 8 m3/s short; the shares 8 x 4/16 and 8 x 12/16
// raise the west inflow to 6 and cut the east outflow to 6, which balances
// the cell without any potential.
TEST(TransportAdjustment, ThreeCellChannelReportAndDiagnosticFile) {
  ASSERT_EQ(testing::averaging_basin(testing::ringed_map(3, 1), 1, 50, 100), 0);
  size_flow_fields();
  IRESTRAN = 1;
  NELE = NELW = 1;
  NELN = NELS = 0;
  for (IArr1* a : {&LELE, &LELW, &LELN, &LELS}) a->allocate(1);
  LELW(1) = 2;
  LELE(1) = 4;
  PBMASK(2) = PBMASK(4) = 0.0f;
  set_initial_surface_system();
  size_restran_work();
  TREFPER = 3600.0f;
  RPADJ = 1.0f;
  RSQTOLADJ = 1e-12f;
  MAXITADJ = 10;
  for (int L = 1; L <= LC; ++L) {
    const float q = L == 3 ? 4.0f : L == 4 ? 12.0f : 0.0f;
    UHDYE(L) = UHDY1E(L) = UHDY(L, 1) = UHDY1(L, 1) = q;
    VHDXE(L) = VHDX1E(L) = VHDX(L, 1) = VHDX1(L, 1) = 0.0f;
    HLPF(L) = restran_work.HSTART(L) = 2.0f;
    QSUMELPF(L) = 0.0f;
  }
  P.fill(0.0f);
  ScratchDir dir("adjmmt-3");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { ADJMMT(); }, &console), 0);
  EXPECT_EQ(console,
            "  ITER=         0   DIVERTEG=    0.8000E+01\n"
            "  DIVMAX=    0.8000E+01     I,J=         3         2\n"
            "  DIVMIN=    0.0000E+00     I,J=         2         2\n"
            "  ITER=         1   DIVERTEG=    0.0000E+00\n"
            "  DIVMAX=    0.0000E+00     I,J=         2         2\n"
            "  DIVMIN=    0.0000E+00     I,J=         2         2\n");
  const auto dia = dir.lines("ADJMMT.DIA");
  ASSERT_EQ(dia.size(), 22u);
  const std::vector<std::string> head = {"EAST , I,J,UHDY2E =     4    2    0.1200E+02",
                                         "EAST , I,J,UHDY2E =     4    2    0.6000E+01",
                                         "", "", "",
                                         "WEST , I,J,UHDY2E =     2    2    0.4000E+01",
                                         "WEST , I,J,UHDY2E =     2    2    0.6000E+01",
                                         "", "", "", "", "", "",
                                         "    I    J          CC          CS          CW          CE          CN"
                                         "          FP    QSUMELPF",
                                         ""};
  EXPECT_EQ(std::vector<std::string>(dia.begin(), dia.begin() + 15), head);
  EXPECT_EQ(dia[16].substr(0, 10), "    3    2");
  EXPECT_EQ(dia.back(), "FPSUM =    0.0000E+00");
  EXPECT_EQ(UHDY2E(3), 6.0f);
  EXPECT_EQ(UHDY2E(4), 6.0f);
  EXPECT_EQ(UHDY2(3, 1), 6.0f);
  EXPECT_EQ(ITER, 1);
}

// Within a colour the relaxation updates are independent: threads give the
// same potential, bit for bit, and stop at the same sweep.
TEST(TransportAdjustment, ThreadedRelaxationMatchesTheSerialOne) {
  std::vector<float> p[2];
  int iter[2] = {0, 0};
  for (int t = 0; t < 2; ++t) {
    adjustment_basin(5, 100, 90);
    RSQTOLADJ = 1e-6f;
    MAXITADJ = 60;
    omp_set_num_threads(t == 0 ? 1 : 4);
    ScratchDir dir("adjmmt-threads");
    ASSERT_EQ(testing::run_with_logs(dir, [] { ADJMMT(); }), 0);
    for (int L = 2; L <= LA; ++L) p[t].push_back(P(L));
    iter[t] = ITER;
  }
  omp_set_num_threads(1);
  EXPECT_EQ(iter[0], iter[1]);
  EXPECT_EQ(p[0], p[1]);
}

// Writes one long-layout cell record set per water cell: cell L has
// HSTATIC = L, flows and potentials tagged by L and K.
std::string long_period(int kc, bool long_layout) {
  const int ks = std::max(kc - 1, 1);
  std::string s;
  char f[16];
  auto rec = [&](int n, auto value) {
    for (int i = 1; i <= n; ++i) {
      std::snprintf(f, sizeof f, "%12.4E", double(value(i)));
      s += f;
      if (i % 12 == 0 && i < n) s += '\n';
    }
    s += '\n';
  };
  for (int L = 2; L <= LA; ++L) {
    rec(3, [&](int i) { return i == 1 ? L : i == 2 ? 2.0 * L : 0.5; });
    rec(kc, [&](int k) { return 0.1 * k; });
    rec(kc, [&](int k) { return 0.2 * k; });
    if (long_layout) rec(kc, [&](int k) { return 7.0 + k; });
    rec(kc, [&](int) { return L; });        // west-face diffusivity
    rec(kc, [&](int) { return 2.0 * L; });  // south-face diffusivity
    rec(kc, [&](int k) { return 30.0 + k; });
    if (long_layout) {
      rec(ks, [&](int k) { return 3.0 + k; });
      rec(ks, [&](int k) { return 4.0 + k; });
    }
    rec(ks, [&](int) { return 1e-3; });
  }
  return s;
}

TEST(TransportOnlyReader, FieldsOfTheTwelveColumnLayout) {
  struct Case {
    const char* record;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"       12345", {1.2345f, 0.0f}},
      {"                    ", {0.0f, 0.0f}},
      {"     1.5E+01    -2.5E-01", {15.0f, -0.25f}},
      {"  1.0", {1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    io::TextBuffer buf(std::string(c.record) + "\n");
    std::vector<float> v(2, 9.0f);
    ASSERT_EQ(io::cached_format("(12E12.4)").read(buf, std::span<float>(v)), io::IoStatus::Ok);
    EXPECT_EQ(v, c.want);
  }
  // Fourteen values run over two records.
  std::string two;
  for (int i = 1; i <= 14; ++i) two += "         " + std::to_string(i % 10) + ".0" + (i == 12 ? "\n" : "");
  io::TextBuffer buf(two + "\n");
  std::vector<float> v(14);
  ASSERT_EQ(io::cached_format("(12E12.4)").read(buf, std::span<float>(v)), io::IoStatus::Ok);
  EXPECT_EQ(v[11], 2.0f);
  EXPECT_EQ(v[13], 4.0f);
}

TEST(TransportOnlyReader, LayoutByPeriodLengthAndTheDerivedDiffusivities) {
  struct Case {
    int nlogper, irestran;
    bool long_layout, potential_kept;
  };
  for (const Case& c : {Case{100, 1, true, true}, Case{99, 1, false, false}, Case{100, 2, true, false}}) {
    SCOPED_TRACE(c.nlogper * 10 + c.irestran);
    ASSERT_EQ(testing::averaging_basin(testing::ringed_map(3, 2), 2, c.nlogper, 100), 0);
    IRESTRAN = c.irestran;
    AHBKG = 0.5f;
    ScratchDir dir("restranrd");
    dir.write("RESTRAN.INP", long_period(KC, c.long_layout));
    std::string console;
    const int status = testing::run_with_logs(
        dir,
        [] {
          io::OpenOptions opt;
          opt.status = io::FileStatus::Old;
          io::open(99, "RESTRAN.INP", opt);
          NRESTRANPER = 0;
          RESTRANRD();
          io::close(99);
        },
        &console);
    ASSERT_EQ(status, 0) << console;
    for (int L = 2; L <= LA; ++L) {
      EXPECT_EQ(HSTATIC(L), float(L));
      EXPECT_EQ(HLPF(L), 2.0f * L);
      EXPECT_FLOAT_EQ(UHLPF(L, 2), 0.2f);
      EXPECT_FLOAT_EQ(SALLPF(L, 2), 32.0f);
      EXPECT_FLOAT_EQ(ABLPF(L, 1), 1e-3f);
      EXPECT_FLOAT_EQ(AHULPF(L, 1), L + 0.5f);
      EXPECT_EQ(VPZLPF(L, 1), c.potential_kept ? 8.0f : 0.0f);
      EXPECT_EQ(VPYLPF(L, 1), c.potential_kept ? 5.0f : 0.0f);
      // Centre diffusivity: the mean of the four faces; cell LC's face
      // value is never read and stays 0.
      const float east = L + 1 == LC ? 0.0f : L + 1.5f;
      const float north = LNCELL(L) == LC ? 0.0f : 2.0f * LNCELL(L) + 0.5f;
      EXPECT_FLOAT_EQ(AHCELL(L, 1), 0.25f * (L + 0.5f + east + 2.0f * L + 0.5f + north));
    }
  }
}

// The loop's bookkeeping through doubles of the transport step and the
// display: the depth each step sees, the periods read and the adjustments.
std::vector<float> seen_depth;
int shown = 0;
void record_depth(int, int) { seen_depth.push_back(HP(2)); }
void count_show() { ++shown; }

TEST(TransportOnlyLoop, InterpolatesTheDepthAndReadsOnePeriodPerPeriodEnd) {
  ASSERT_EQ(testing::averaging_basin(testing::ringed_map(3, 2), 2, 4, 100), 0);
  size_flow_fields();
  IRESTRAN = 1;
  IRESAVG = 0;
  IRTOPT = 1;
  ISHOWSW = 1;
  IEXTREM = 1;
  NSTEPS = 8;
  RPADJ = 1.8f;
  RSQTOLADJ = 1e-12f;
  MAXITADJ = 10;
  TREFPER = 1000.0f;
  set_initial_surface_system();
  restran_members = {record_depth, count_show};
  seen_depth.clear();
  shown = 0;
  ScratchDir dir("restran-loop");
  // Three periods of rising depth: 2, 3, 4 m (in cell 2).
  std::string file;
  const float depths[3] = {2.0f, 3.0f, 4.0f};
  for (float d : depths) {
    for (int L = 2; L <= LA; ++L) {
      char r[64];
      std::snprintf(r, sizeof r, "%12.4E%12.4E\n", double(d), double(d));
      file += r;
      for (int n = 0; n < 5; ++n) file += "\n";
      file += "  1.0000E-03\n";
    }
  }
  dir.write("RESTRAN.INP", file);
  std::string console;
  const int status = testing::run_with_logs(dir, [] { RESTRANRUN(); }, &console);
  restran_members = {};
  ASSERT_EQ(status, 0) << console;
  // Step k of a period sees start + (end - start) k / 4.
  const std::vector<float> want = {2.25f, 2.5f, 2.75f, 3.0f, 3.25f, 3.5f, 3.75f, 4.0f};
  EXPECT_EQ(seen_depth, want);
  EXPECT_EQ(shown, 8);
  EXPECT_EQ(NRESTRANPER, 3);
  // Two adjustments (start-up and the end of the first period), two
  // reports each; one extremes report per step.
  std::size_t iters = 0, steps = 0;
  for (std::size_t p = console.find("  ITER="); p != std::string::npos; p = console.find("  ITER=", p + 1)) ++iters;
  for (std::size_t p = console.find("  N="); p != std::string::npos; p = console.find("  N=", p + 1)) ++steps;
  EXPECT_EQ(iters, 4u);
  EXPECT_EQ(steps, 8u);
  // Uniform salinity 0 from the file: ties keep the first cell, layer 1.
  EXPECT_NE(console.find("  SALMAX=        0.0000     I,J,K=         2         2         1"), std::string::npos)
      << console;
}

TEST(TransportOnlyLoop, NoStepRunsStartUpAndTheEndOfRunOutputOnly) {
  ASSERT_EQ(testing::averaging_basin(testing::ringed_map(3, 2), 1, 4, 100), 0);
  size_flow_fields();
  IRESTRAN = 1;
  IRESAVG = 1;
  IRTOPT = 1;
  NSTEPS = 0;
  MAXITADJ = 1;
  set_initial_surface_system();
  restran_members = {record_depth, count_show};
  seen_depth.clear();
  ScratchDir dir("restran-nostep");
  std::string file;
  for (int L = 2; L <= LA; ++L) file += "  2.0000E+00  2.0000E+00\n\n\n\n\n  3.0000E+01\n\n";
  dir.write("RESTRAN.INP", file);
  std::string console;
  const int status = testing::run_with_logs(dir, [] { RESTRANRUN(); }, &console);
  restran_members = {};
  ASSERT_EQ(status, 0) << console;
  EXPECT_TRUE(seen_depth.empty());
  EXPECT_EQ(SALLPF(2, 1), 30.0f);  // the initial salinity stands in for the mean
  EXPECT_TRUE(dir.exists("ADJMMT.DIA"));
}

TEST(TransportOnlyLoop, ASelectedWriterThatIsAStubStopsBeforeTheFileIsOpened) {
  ASSERT_EQ(testing::averaging_basin(testing::ringed_map(3, 2), 1, 4, 100), 0);
  mark_not_built("RVECHOUT");
  IRESAVG = 1;
  IRVECHOUT = 1;
  ScratchDir dir("restran-stub");
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { RESTRANRUN(); }, &console), 1);
  EXPECT_NE(console.find("RVECHOUT"), std::string::npos) << console;
  IRVECHOUT = 0;
}

}  // namespace
}  // namespace tamo
