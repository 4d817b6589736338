// Residual averaging: period means of the pass fields, weighted by the base
// steps of each pass, the period ends, the open-boundary
// flows, the Lagrangian correction, the hand-over to the residual writers
// and the linkage writers a run cannot have yet.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "linkage/averaging_fixture.hpp"
#include "control/setup.hpp"
#include "linkage/linkage.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/bed.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::averaging_basin;
using testing::run_calmmt;
using testing::ScratchDir;

const std::vector<std::string> kBlock = {"9999999", "9.....9", "9.....9", "9.....9", "9999999"};

// The pass fields as functions of the cell, the layer and a time s (s).
// The face flows and the vertical velocity are the pass means with which
// the continuity moved the water; the new level of each holds another
// value, which no mean may take.
void set_pass_fields(double s) {
  for (int l = 2; l <= LA; ++l) {
    const double x = IL(l), y = JL(l);
    HP(l) = static_cast<float>(2.0 + 0.1 * std::sin(1e-3 * s + x));
    QSUME(l) = static_cast<float>(0.5 * std::cos(2e-3 * s + y));
    for (int k = 1; k <= KC; ++k) {
      const double z = k;
      SAL(l, k) = static_cast<float>(30.0 - 2.0 * z + std::sin(1.5e-3 * s + x * y));
      UHDY2(l, k) = static_cast<float>(100.0 * std::sin(1e-3 * s + 0.3 * x + 0.2 * z));
      VHDX2(l, k) = static_cast<float>(80.0 * std::cos(1e-3 * s + 0.4 * y - 0.1 * z));
      UHDY(l, k) = 3.0f * UHDY2(l, k) + 1.0f;
      VHDX(l, k) = 3.0f * VHDX2(l, k) + 1.0f;
      U(l, k) = static_cast<float>(0.5 * std::sin(1e-3 * s + 0.3 * x + 0.7 * y + 0.2 * z));
      V(l, k) = static_cast<float>(0.4 * std::cos(1.3e-3 * s + 0.5 * x - 0.3 * y + 0.1 * z));
      AHCELL(l, k) = static_cast<float>(1.0 + 0.1 * x);
    }
    for (int k = 1; k < KC; ++k) {
      W(l, k) = static_cast<float>(1e-3 * std::sin(0.9e-3 * s + 0.6 * x - 0.4 * y + k));
      W2(l, k) = 0.5f * W(l, k) - 1e-4f;
      AB(l, k) = static_cast<float>(1e-3 * (1.0 + 0.1 * k));
    }
  }
}

// Each field's present value, for comparing a mean with the field itself.
struct Probe {
  const char* name;
  float (*mean)(int l, int k);
  float (*now)(int l, int k);
};

const Probe kProbes[] = {
    {"HLPF", [](int l, int) { return HLPF(l); }, [](int l, int) { return HP(l); }},
    {"QSUMELPF", [](int l, int) { return QSUMELPF(l); }, [](int l, int) { return QSUME(l); }},
    {"SALLPF", [](int l, int k) { return SALLPF(l, k); }, [](int l, int k) { return SAL(l, k); }},
    {"UHLPF", [](int l, int k) { return UHLPF(l, k); }, [](int l, int k) { return UHDY2(l, k) / DYFACU(l); }},
    {"VHLPF", [](int l, int k) { return VHLPF(l, k); }, [](int l, int k) { return VHDX2(l, k) / DXFACV(l); }},
    {"WLPF", [](int l, int k) { return k < KC ? WLPF(l, k) : 0.0f; },
     [](int l, int k) { return k < KC ? W2(l, k) : 0.0f; }},
};

TEST(ResidualAveraging, OneStepPeriodsGiveThePresentValues) {
  ASSERT_EQ(averaging_basin(kBlock, 2, 1, 12), 0);
  for (int pass = 1; pass <= 3; ++pass) {
    N = pass;
    set_pass_fields(100.0 * pass);
    ASSERT_EQ(run_calmmt(), 0);
    EXPECT_EQ(IMMTMEAN, 1);
    EXPECT_EQ(NMMTCNT, 1);
    for (const Probe& p : kProbes)
      for (int k = 1; k <= KC; ++k)
        for (int l = 2; l <= LA; ++l) ASSERT_FLOAT_EQ(p.mean(l, k), p.now(l, k)) << p.name << " L=" << l;
  }
}

// Passes of 1, 3, 2 and 4 base steps fill a period of 10: constant fields
// average to themselves and a field linear in time, sampled at the middle
// of each pass, to its value at the middle of the period. A period of
// equal weights would give neither.
TEST(ResidualAveraging, WeighsEachPassByItsBaseStepsAndEndsOnTheCompletingPass) {
  struct Case {
    int nlogper, nstepref;  // short and long periods
  };
  for (const Case c : {Case{10, 100}, Case{10, 10}}) {
    SCOPED_TRACE("NSTEPREF = " + std::to_string(c.nstepref));
    ASSERT_EQ(averaging_basin(kBlock, 3, c.nlogper, c.nstepref), 0);
    const int steps[] = {1, 3, 2, 4};
    const float a = 2.0f, b = 1e-3f;  // depth a + b t (m, t in s)
    int done = 0;
    for (int w : steps) {
      NSTEPINC = w;
      const float tmid = (static_cast<float>(done) + 0.5f * static_cast<float>(w)) * DT;
      for (int l = 2; l <= LA; ++l) {
        HP(l) = a + b * tmid;
        for (int k = 1; k <= KC; ++k) {
          SAL(l, k) = 25.0f;
          U(l, k) = 0.2f;
        }
      }
      done += w;
      N = done;
      ASSERT_EQ(run_calmmt(), 0);
      EXPECT_EQ(IMMTMEAN, done == 10 ? 1 : 0) << "after " << done << " steps";
    }
    EXPECT_EQ(NMMTCNT, 1);
    const float period = 10.0f * DT;
    for (int l = 2; l <= LA; ++l) {
      EXPECT_NEAR(HLPF(l), a + b * 0.5f * period, 1e-5f);
      EXPECT_FLOAT_EQ(SALLPF(l, 2), 25.0f);
    }
    EXPECT_EQ(HLPF(1), DEPMIN);
    EXPECT_EQ(HLPF(LC), DEPMIN);
    if (c.nstepref == 10) {
      // The displacement of the period is u T, the mean of t u is u T / 2.
      EXPECT_NEAR(UTLPF(3, 2), 0.2f * period, 1e-4f);
      EXPECT_NEAR(UTTLPF(3, 2), 0.2f * 0.5f * period, 1e-4f);
      EXPECT_FLOAT_EQ(ULPF(3, 2), 0.2f);
    }
  }
}

TEST(ResidualAveraging, OneLayerLeavesTheInterfaceMeansAtZero) {
  ASSERT_EQ(averaging_basin(kBlock, 1, 1, 1), 0);
  for (int l = 2; l <= LA; ++l) {
    W(l, 1) = W2(l, 1) = 0.01f;
    AB(l, 1) = 0.02f;
    U(l, 1) = V(l, 1) = 0.3f;
  }
  N = 1;
  ASSERT_EQ(run_calmmt(), 0);
  for (int l = 1; l <= LC; ++l)
    for (int k = 0; k <= KC; ++k) {
      EXPECT_EQ(WLPF(l, k), 0.0f);
      EXPECT_EQ(ABLPF(l, k), 0.0f);
      EXPECT_EQ(CORWULPF(l, k), 0.0f);
      EXPECT_EQ(WCORLPF(l, k), 0.0f);
    }
}

// The face diffusivities are summed only for the WASP linkage files and the
// diffusive salinity flux only for the residual salinity sections, the one
// writer that reads each; without it they stay at zero. One pass of a
// two-pass period, so that no writer runs.
TEST(ResidualAveraging, SumsReadByOneWriterOnlyWhenItIsSelected) {
  struct Case {
    int iwasp, ircnvout1;
    bool diffusivities, salinity_flux;
  };
  for (const Case c : {Case{0, 0, false, false}, Case{4, 0, true, false}, Case{7, 0, true, false},
                       Case{99, 1, false, true}}) {
    SCOPED_TRACE("IWASP = " + std::to_string(c.iwasp) + ", IRCNVOUT(1) = " + std::to_string(c.ircnvout1));
    ASSERT_EQ(averaging_basin(kBlock, 3, 2, 12), 0);
    IWASP = c.iwasp;
    IRCNVOUT(1) = c.ircnvout1;
    N = 1;
    set_pass_fields(100.0);
    ASSERT_EQ(run_calmmt(), 0);
    ASSERT_EQ(IMMTMEAN, 0);
    for (int l = 2; l <= LA; ++l) {
      const int ls = LSCELL(l);
      for (int k = 1; k <= KC; ++k) {
        const float ahu = 0.5f * (AHCELL(l, k) + AHCELL(l - 1, k)), ahv = 0.5f * (AHCELL(l, k) + AHCELL(ls, k));
        EXPECT_EQ(AHULPF(l, k), c.diffusivities ? ahu : 0.0f) << "L=" << l << " K=" << k;
        EXPECT_EQ(AHVLPF(l, k), c.diffusivities ? ahv : 0.0f) << "L=" << l << " K=" << k;
      }
      for (int k = 1; k < KC; ++k)
        EXPECT_EQ(ABSALLPF(l, k), c.salinity_flux ? AB(l, k) * (SAL(l, k + 1) - SAL(l, k)) : 0.0f)
            << "L=" << l << " K=" << k;
    }
  }
  IWASP = 0;
  IRCNVOUT(1) = 0;
}

// A field that is zero over a run of cells adds nothing there, but a single
// value anywhere in the run, however far past its start, is still summed:
// over a basin wider than the scan's chunks, a salinity of zeros of both
// signs with one value near the end of the cells, a source flow zero in one
// layer and live only in the last cell of another; the means of the
// two-pass period match the passes' own sums bit for bit.
TEST(ResidualAveraging, ZeroFieldsAddNothingAndOneLiveCellStillCounts) {
  std::vector<std::string> rows(4, std::string(602, '.'));
  rows.front() = rows.back() = std::string(602, '9');
  for (std::string& r : rows) r.front() = r.back() = '9';
  ASSERT_EQ(averaging_basin(rows, 2, 2, 100), 0);
  ASSERT_GT(LA, 1000);
  // The residual transport file reads the layer sources; it is written at
  // the end of the run only, which these passes do not reach.
  IRESAVG = 1;
  IRESTROUT = 1;
  const int live = LA - 3;
  for (int pass = 1; pass <= 2; ++pass) {
    N = pass;
    set_pass_fields(100.0 * pass);
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) {
        SAL(l, k) = l % 2 ? -0.0f : 0.0f;
        QSUM(l, k) = 0.0f;
      }
    SAL(live, 2) = 3.0f * static_cast<float>(pass);
    QSUM(LA, 1) = -0.25f;
    ASSERT_EQ(run_calmmt(), 0);
  }
  ASSERT_EQ(IMMTMEAN, 1);
  const float sal = (3.0f + 6.0f) * 0.5f;
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k <= KC; ++k) {
      ASSERT_EQ(std::signbit(SALLPF(l, k)), false) << "L=" << l << " K=" << k;
      ASSERT_EQ(SALLPF(l, k), l == live && k == 2 ? sal : 0.0f) << "L=" << l << " K=" << k;
      ASSERT_EQ(QSUMLPF(l, k), l == LA && k == 1 ? -0.25f : 0.0f) << "L=" << l << " K=" << k;
    }
}

// A dry cell (no depth) adds no depth-mean velocity instead of an
// infinite one; the withdrawal-return means follow the series, however many
// pairs share them.
TEST(ResidualAveraging, DryCellsAddNoVelocityAndWithdrawalSeriesKeepTheirOwnMeans) {
  ASSERT_EQ(averaging_basin(kBlock, 1, 1, 100, [] { NQWRSER = 3; }), 0);
  NQWR = 1;  // one pair drawing on series 3
  QWRSERT.allocate(Dim(0, 3));
  for (int m = 1; m <= 3; ++m) QWRSERT(m) = 2.0f * m;
  UHDYE.fill(40.0f);
  VHDXE.fill(-20.0f);
  const int dry = LIJMAP(3, 3);
  HP(dry) = 0.0f;
  N = 1;
  ASSERT_EQ(run_calmmt(), 0);
  for (int l = 2; l <= LA; ++l) {
    // 40 m3/s through faces 100 m wide at a depth of 2 m: 0.2 m/s east.
    EXPECT_FLOAT_EQ(UELPF(l), l == dry ? 0.0f : 0.2f) << "L=" << l;
    EXPECT_FLOAT_EQ(VELPF(l), l == dry ? 0.0f : -0.1f) << "L=" << l;
  }
  for (int m = 1; m <= 3; ++m) EXPECT_FLOAT_EQ(QWRSLPF(m), 2.0f * m);
}

// The series load of a source goes with the water the continuity takes
// from the series, its flow times the series factor and the width factor:
// inflow at the series concentration, outflow at the cell's, per layer.
TEST(ResidualAveraging, SeriesSourceLoadsGoWithTheWaterOfTheSource) {
  ASSERT_EQ(averaging_basin(kBlock, 2, 1, 100,
                            [] {
                              NSED = NSND = 1;
                              NTOX = 0;
                              NCMAX = 6;
                            }),
            0);
  NCSED.allocate(1);
  NCSND.allocate(1);
  NCSED(1) = 5;
  NCSND(1) = 6;
  const int l = LIJMAP(3, 3);
  NQSIJ = 1;
  LQS.allocate(1);
  LQS(1) = l;
  QSSERFAC.allocate(1);
  QSSERFAC(1) = 0.5f;
  QSWFAC.allocate(1);
  QSWFAC(1) = 100.0f;  // a flow per metre of the cell's width
  NSERQS.allocate(1, Dim(0, NCMAX));
  NSERQS(1, 0) = NSERQS(1, 5) = NSERQS(1, 6) = 1;
  QSERT.allocate(2, Dim(0, 1));
  QSERT(1, 1) = 0.04f;   // inflow into layer 1
  QSERT(2, 1) = -0.02f;  // outflow from layer 2
  CSERT.allocate(2, Dim(0, 1), NCMAX);
  CSERT(1, 1, 5) = 8.0f;
  CSERT(1, 1, 6) = 3.0f;
  SED(l, 2, 1) = 2.0f;
  SND(l, 2, 1) = 5.0f;
  N = 1;
  ASSERT_EQ(run_calmmt(), 0);
  // Water of the series in the source cell: 0.5 x 100 x (0.04, -0.02) m3/s.
  const float in = 0.5f * 100.0f * 0.04f, out = 0.5f * 100.0f * -0.02f;
  EXPECT_FLOAT_EQ(SEDQLPF(l, 1), in * 8.0f + out * 2.0f);
  EXPECT_FLOAT_EQ(SNDQLPF(l, 1), in * 3.0f + out * 5.0f);
  for (int m = 2; m <= LA; ++m) {
    if (m != l) EXPECT_EQ(SEDQLPF(m, 1), 0.0f) << "L=" << m;
  }
  NQSIJ = 0;
}

TEST(ResidualAveraging, OpenBoundaryFlowsAreTheMeanFlowsThroughTheBoundaryCellsInnerFaces) {
  ASSERT_EQ(averaging_basin(kBlock, 2, 2, 100), 0);
  // West boundary cells in column 2, east boundary cells in column 6; the
  // south and north lists hold the cells of rows 2 and 4 in column 4.
  NELW = NELE = 3;
  NELS = NELN = 1;
  for (IArr1* a : {&LELW, &LELE, &LELS, &LELN}) a->allocate(3);
  for (int n = 1; n <= 3; ++n) {
    LELW(n) = LIJMAP(2, n + 1);
    LELE(n) = LIJMAP(6, n + 1);
  }
  LELS(1) = LIJMAP(4, 2);
  LELN(1) = LIJMAP(4, 4);
  UHDY2.fill(0.0f);
  VHDX2.fill(0.0f);
  // Depth-integrated flows (m3/s) through the inner faces, in two passes
  // whose mean is 10 (west), -4 (east), 6 (south) and 2 (north) per cell;
  // a layer of fraction DZC carries DZC x UHDY2.
  const float west[] = {8.0f, 12.0f}, east[] = {-5.0f, -3.0f}, south[] = {6.0f, 6.0f}, north[] = {0.0f, 4.0f};
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 1; n <= 3; ++n)
      for (int k = 1; k <= KC; ++k) {
        UHDY2(LELW(n) + 1, k) = west[pass];
        UHDY2(LELE(n), k) = east[pass];
      }
    for (int k = 1; k <= KC; ++k) {
      VHDX2(LNCELL(LELS(1)), k) = south[pass];
      VHDX2(LELN(1), k) = north[pass];
    }
    N = pass + 1;
    ASSERT_EQ(run_calmmt(), 0);
  }
  EXPECT_NEAR(QXW, 30.0f, 1e-4f);
  EXPECT_NEAR(QXE, -12.0f, 1e-4f);
  EXPECT_NEAR(QYS, 6.0f, 1e-4f);
  EXPECT_NEAR(QYN, 2.0f, 1e-4f);
  // Short periods carry no correction.
  EXPECT_EQ(QXWVP, 0.0f);
  EXPECT_EQ(QYNVP, 0.0f);
}

// A reference period of oscillating, sheared flow in a closed 5 x 3 basin
// with three layers: the correction transports are the curl of a vector
// potential, so their discrete divergence vanishes in every interior cell;
// and corners on the closed sides carry no potential.
TEST(ResidualAveraging, LagrangianCorrectionIsDivergenceFreeAndVanishesAtClosedCorners) {
  const std::vector<std::string> basin = {"99999999", "9......9", "9......9", "9......9", "9......9",
                                          "99999999"};
  ASSERT_EQ(averaging_basin(basin, 3, 12, 12), 0);
  for (int pass = 1; pass <= 12; ++pass) {
    N = pass;
    set_pass_fields(600.0 * pass);
    ASSERT_EQ(run_calmmt(), 0);
  }
  ASSERT_EQ(IMMTMEAN, 1);
  float largest = 0.0f;
  for (int l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    for (int k = 1; k <= KC; ++k) {
      largest = std::max(largest, std::fabs(UCORLPF(l, k)));
      // South-west corners on the west or south wall.
      if (i == 2 || j == 2) EXPECT_EQ(CORUVLPF(l, k), 0.0f) << "I=" << i << " J=" << j;
    }
    if (i == 2 || i == 7 || j == 2 || j == 5) continue;
    const int ln = LNCELL(l);
    for (int k = 1; k <= KC; ++k) {
      const double fx1 = UCORLPF(l + 1, k) * DYFACU(l + 1) * DZC(k), fx0 = UCORLPF(l, k) * DYFACU(l) * DZC(k);
      const double fy1 = VCORLPF(ln, k) * DXFACV(ln) * DZC(k), fy0 = VCORLPF(l, k) * DXFACV(l) * DZC(k);
      const double fz1 = WCORLPF(l, k) * CELLAREA(l), fz0 = WCORLPF(l, k - 1) * CELLAREA(l);
      const double scale = std::fabs(fx1) + std::fabs(fx0) + std::fabs(fy1) + std::fabs(fy0) + std::fabs(fz1) +
                           std::fabs(fz0);
      EXPECT_LE(std::fabs(fx1 - fx0 + fy1 - fy0 + fz1 - fz0), 1e-5 * scale + 1e-12)
          << "I=" << i << " J=" << j << " K=" << k;
    }
  }
  EXPECT_GT(largest, 1e-6f);  // the correction is there to test
}

TEST(ResidualAveraging, ThreadedPassesGiveTheSerialSumsBitForBit) {
  std::vector<std::string> rows(56, std::string(56, '.'));
  rows.front() = rows.back() = std::string(56, '9');
  for (std::string& r : rows) r.front() = r.back() = '9';
  std::vector<float> serial;
  // Three and four threads: shares that start at the first cell of a row
  // and in the middle of one, so that correlations wait for neighbours of
  // another thread's share both to the west and to the south.
  for (int threads : {1, 3, 4}) {
    ASSERT_EQ(averaging_basin(rows, 3, 4, 4), 0);
    ASSERT_GE(LA, 2048);
    // The residual transport file reads the vertical diffusivity; it is
    // written at the end of the run only, which these passes do not reach.
    IRESAVG = 1;
    IRESTROUT = 1;
    omp_set_num_threads(threads);
    for (int pass = 1; pass <= 4; ++pass) {
      N = pass;
      set_pass_fields(500.0 * pass);
      // Depth-integrated flows, and a dry cell in every block of cells.
      for (int l = 2; l <= LA; ++l) {
        UHDYE(l) = 40.0f + 0.1f * static_cast<float>(l % 97);
        VHDXE(l) = -20.0f + 0.05f * static_cast<float>(l % 89);
        if (l % 301 == 0) HP(l) = 0.0f;
      }
      ASSERT_EQ(run_calmmt(), 0);
    }
    std::vector<float> all;
    for (const RArr2* a : {&UHLPF, &SALLPF, &CORUVLPF, &CORWULPF, &CORVWLPF, &UCORLPF, &VCORLPF, &WCORLPF, &ABLPF})
      all.insert(all.end(), a->data(), a->data() + a->size());
    for (const RArr1* a : {&HLPF, &UELPF, &VELPF}) all.insert(all.end(), a->data(), a->data() + a->size());
    if (threads == 1)
      serial = all;
    else
      EXPECT_TRUE(all == serial);
  }
  omp_set_num_threads(omp_get_num_procs());
}

// A mean that no switched-on reader uses is left at zero, and a reader's
// switch alone forms it, bit for bit as with every reader on. The outputs
// wait for the end of the run, so no writer is called; the residual print
// and the dispersion analysis are called by the drivers, not here. The
// print alone reads the correction at the layers it maps (1 and KC) and,
// through the open-boundary flows, at every layer of a boundary cell: the
// mapped layers are bit for bit those of every reader, and with an open
// boundary every layer is.
TEST(ResidualAveraging, MeansAreFormedExactlyWhenAReaderIsSwitchedOn) {
  enum Group { kCorrection, kMapped, kCentre, kDiffusivity, kSources, kTemperature, kDye, kTracer, kGroups };
  struct Case {
    const char* name;
    void (*on)();
    std::vector<Group> formed;
    std::vector<Group> partly = {};  // formed where the reader reads it: not compared whole
  };
  auto none = [] {};
  const std::vector<Case> cases = {
      {"no reader", none, {}},
      {"every reader", [] { NRESPRTP = IRESTROUT = IR3DOUT = IRCONH(4) = 1, IDISP = 2; },
       {kCorrection, kMapped, kCentre, kDiffusivity, kSources, kTemperature, kDye, kTracer}},
      {"residual print", [] { NRESPRTP = 1; }, {kMapped}, {kCorrection}},
      {"residual print with an open boundary",
       [] {
         NRESPRTP = 1;
         NELE = 1;
         LELE.allocate(1);
         LELE(1) = LIJMAP(6, 3);
       },
       {kCorrection, kMapped}},
      {"dispersion analysis", [] { IDISP = 3; }, {kCentre}},
      {"residual transport file", [] { IRESTROUT = 1; }, {kDiffusivity, kSources}},
      {"salinity sections", [] { IRCNVOUT(3) = 1; }, {kDiffusivity}},
      {"residual vector maps", [] { IRVECHOUT = 1; }, {kCorrection, kMapped}},
      {"residual section velocities", [] { IRVCNVOUT = 1; }, {kCorrection, kMapped}},
      {"residual 3-D files", [] { IR3DOUT = 1; }, {kCorrection, kMapped, kTemperature, kDye}},
      {"temperature contours", [] { IRCONH(2) = 1; }, {kTemperature}},
      {"dye contours", [] { IRCONH(3) = 1; }, {kDye}},
      {"tracer contours", [] { IRCONH(4) = 1; }, {kTracer}},
  };
  auto group = [](Group g) -> std::vector<const RArr2*> {
    switch (g) {
      case kCorrection: return {&ULPF, &VLPF, &UTLPF, &WTTLPF, &CORUVLPF, &CORWULPF, &UCORLPF, &VCORLPF, &WCORLPF};
      case kDiffusivity: return {&ABLPF};
      case kSources: return {&QSUMLPF};
      case kTemperature: return {&TEMLPF};
      case kDye: return {&DYELPF};
      case kTracer: return {&SFLLPF};
      default: return {};
    }
  };
  auto values = [&](Group g) {
    std::vector<float> v;
    for (const RArr2* a : group(g)) v.insert(v.end(), a->data(), a->data() + a->size());
    if (g == kCentre)
      for (const RArr1* a : {&UELPF, &VELPF}) v.insert(v.end(), a->data(), a->data() + a->size());
    if (g == kMapped)
      for (const RArr2* a : {&UCORLPF, &VCORLPF})
        for (int k : {1, KC}) v.insert(v.end(), a->ptr(1, k), a->ptr(1, k) + LC);
    return v;
  };
  std::vector<std::vector<float>> all(kGroups), always;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A long period of two passes.
    ASSERT_EQ(averaging_basin(kBlock, 5, 2, 2), 0);
    IRESAVG = 1;
    NRESPRTP = IDISP = 0;
    c.on();
    for (int pass = 1; pass <= 2; ++pass) {
      N = pass;
      set_pass_fields(300.0 * pass);
      for (int l = 2; l <= LA; ++l) {
        UHDYE(l) = 30.0f + static_cast<float>(l);
        VHDXE(l) = -10.0f + 0.5f * static_cast<float>(l);
        for (int k = 1; k <= KC; ++k) {
          TEM(l, k) = 10.0f + static_cast<float>(k + pass);
          DYE(l, k) = 0.5f * static_cast<float>(l + pass);
          SFL(l, k) = 2.0f * static_cast<float>(k * pass);
          QSUM(l, k) = 0.01f * static_cast<float>(l - k * pass);
        }
      }
      ASSERT_EQ(run_calmmt(), 0);
    }
    ASSERT_EQ(IMMTMEAN, 1);
    std::vector<float> shared;
    for (const RArr2* a : {&UHLPF, &VHLPF, &WLPF, &SALLPF})
      shared.insert(shared.end(), a->data(), a->data() + a->size());
    shared.insert(shared.end(), HLPF.data(), HLPF.data() + HLPF.size());
    if (always.empty()) always.push_back(shared);
    EXPECT_TRUE(shared == always.front()) << "a mean every reader shares moved";
    for (int g = 0; g < kGroups; ++g) {
      const std::vector<float> v = values(static_cast<Group>(g));
      const bool formed = std::find(c.formed.begin(), c.formed.end(), static_cast<Group>(g)) != c.formed.end();
      if (std::string(c.name) == "every reader") all[static_cast<std::size_t>(g)] = v;
      if (std::find(c.partly.begin(), c.partly.end(), static_cast<Group>(g)) != c.partly.end()) continue;
      if (formed) {
        EXPECT_TRUE(v == all[static_cast<std::size_t>(g)]) << "group " << g;
        EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](float x) { return x != 0.0f; })) << "group " << g;
      } else {
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; })) << "group " << g;
      }
    }
  }
}

// The eutrophication linkage starts at the very first averaging call,
// before anything is averaged: without its control file the run stops
// there, naming the file, with the period counter untouched.
TEST(ResidualAveraging, EutrophicationLinkageStartsBeforeTheFirstAveraging) {
  ASSERT_EQ(averaging_basin(kBlock, 1, 10, 100), 0);
  IWASP = 99;
  IICM = 1;
  ILINK1ST = 1;
  N = 1;
  std::string console;
  EXPECT_EQ(run_calmmt(&console), 1);
  EXPECT_NE(console.find(" THE LINKAGE CONTROL FILE TAMO.ICM WAS NOT FOUND IN THE WORKING DIRECTORY"), std::string::npos)
      << console;
  EXPECT_EQ(NMMTCNT, 1);
}

// Lines of a file that are the time record of step n.
int time_records(const std::vector<std::string>& lines, int n) {
  char head[16];
  std::snprintf(head, sizeof head, "%10d", n);
  int count = 0;
  for (const std::string& l : lines) count += l.size() == 22 && l.compare(0, 10, head) == 0;
  return count;
}

// Every residual family on, over four steps in periods of two: each file
// holds its header and one block per period end (the toxic kind once per
// period, whatever the number of toxics), or the last period alone when
// the outputs wait for the end of the run.
TEST(ResidualAveraging, HandsEachPeriodOnceToEveryResidualWriter) {
  for (const int iresavg : {0, 1}) {
    SCOPED_TRACE(iresavg);
    ASSERT_EQ(averaging_basin(kBlock, 2, 2, 100), 0);
    // Two toxics and one bed layer, sized after the grid set-up.
    NTOX = 2;
    KB = 1;
    TOX.allocate(LC, KC, NTOX);
    TOXB.allocate(LC, KB, NTOX);
    TOXPFW.allocate(LC, KC, 1, NTOX);
    allocate_residual_fields();
    ZZ.allocate(KC);
    for (int k = 1; k <= KC; ++k) ZZ(k) = (k - 0.5f) / static_cast<float>(KC);
    IRESAVG = iresavg;
    NSTEPS = 4;
    for (int k : {1, 5}) TRANSW(k) = IRCONH(k) = IRCONH1ST(k) = 1, ICONHFMT(k) = 0;
    IRCNVOUT(1) = IRCNV1ST(1) = 1;
    IRSURFOUT = IRSURF1ST = 1;
    IRVECHOUT = IRVEC1ST = 1;
    IVECHFMT = 0;
    IRVCNVOUT = IRVCNV1ST = 1;
    NCNVSEC = NVCNVSEC = 1;
    for (IArr1* a : {&NCNVCELL, &NVCNVCELL}) a->allocate(1), (*a)(1) = 2;
    for (IArr2* a : {&ICNVSEC, &JCNVSEC, &IVCNVSEC, &JVCNVSEC}) a->allocate(2, 1);
    for (int m = 1; m <= 2; ++m) ICNVSEC(m, 1) = IVCNVSEC(m, 1) = m + 1, JCNVSEC(m, 1) = JVCNVSEC(m, 1) = 2;
    CNVSECNM = VCNVSECNM = {"ROW 2"};
    VCNVANG.allocate(1);
    VCNVANG(1) = 0.0f;
    IR3DOUT = 1;
    NR3DCNT = 0;
    N3DLEV = 2;
    ELV3DMIN = -2.0f;
    ELV3DMAX = 0.0f;
    I3DVAR.fill(0);
    I3DVAR(4) = 1;
    I3DSCL(4) = 0;
    for (int l = 2; l <= LA; ++l) {
      HP(l) = 2.0f;
      RHP(l) = 0.5f;
      KBT(l) = 1;
      for (int nt = 1; nt <= 2; ++nt) TOXB(l, 1, nt) = 0.5f * nt;
    }
    ScratchDir dir("handover");
    ASSERT_EQ(testing::run_with_logs(dir, [] {
      set_3d_output_levels();
      for (int n = 1; n <= 4; ++n) {
        N = n;
        CALMMT();
      }
    }), 0);
    const std::vector<int> ends = iresavg == 0 ? std::vector<int>{2, 4} : std::vector<int>{4};
    for (const char* f : {"RSALCNH.OUT", "RTOXCNH.OUT", "RTXPCNH.OUT", "RSURFCN.OUT", "RVELVCH.OUT", "PVELVCH.OUT",
                          "MVELVCH.OUT", "RSALCV1.OUT", "RVISCV1.OUT", "RVEFCV1.OUT", "RVLCNV1.OUT", "MVLVCV1.OUT"}) {
      SCOPED_TRACE(f);
      const auto lines = dir.lines(f);
      for (int n : {2, 4}) EXPECT_EQ(time_records(lines, n), iresavg == 0 || n == 4 ? 1 : 0) << n;
    }
    // The toxic file's bed column is a thousand times the mean bed toxic 1.
    EXPECT_EQ(dir.lines("RTOXCNH.OUT")[4].substr(29), "  0.500000E+03");
    EXPECT_FLOAT_EQ(TOXBLPF(2, 1, 2), 1.0f);
    EXPECT_EQ(NR3DCNT, static_cast<int>(ends.size()));
    EXPECT_TRUE(dir.exists(iresavg == 0 ? "RSAL3D02.ASC" : "RSAL3D01.ASC"));
    EXPECT_FALSE(dir.exists(iresavg == 0 ? "RSAL3D03.ASC" : "RSAL3D02.ASC"));
  }
}

}  // namespace
}  // namespace tamo
