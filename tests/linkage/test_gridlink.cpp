// Linkage files of the three-dimensional eutrophication program (ICMLINK)
// and of the whole-grid water-quality program (RCALINK) on a three by two
// basin with one flow source, one structure without a downstream cell and
// one withdrawal-return pair: the text files against files written by hand,
// the unformatted files read back by a reader of their own (record frames,
// layer orders, grid positions, values against the text twins), the volume
// books of both programs, the files each switch creates, empties or leaves
// alone, and the faults of the control files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "linkage/averaging_fixture.hpp"
#include "linkage/linkage.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/gridlink.hpp"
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
using testing::ScratchDir;

// Three by two water cells of 100 m x 100 m, 2 m deep, columns 2..4 and
// rows 2..3 of a 5 x 4 grid.
const std::vector<std::string> kBasin = {"99999", "9...9", "9...9", "99999"};

// The source and transfer tables: source 1 at (3, 2) with flow series 1;
// structure 1 from (4, 3) with no downstream cell; pair 1 from (2, 2) in
// layer kw to (4, 2) in layer 1 with series 1. Extra sources (n > 1) sit at
// (2, 3) without series.
void tables(int sources, int kw) {
  NQSIJ = sources;
  NQSER = 1;
  NQCTL = 1;
  NQWR = 1;
  NQWRSER = 1;
  for (IArr1* t : {&IQSIJ, &JQSIJ, &IQSWOPT, &LQS}) t->allocate(sources);
  QSS.allocate(KC, sources);
  NSERQS.allocate(sources, Dim(0, 8));
  QSSERFAC.allocate(sources);
  for (int n = 1; n <= sources; ++n) {
    IQSIJ(n) = n == 1 ? 3 : 2;
    JQSIJ(n) = n == 1 ? 2 : 3;
    for (int k = 1; k <= KC; ++k) QSS(k, n) = n == 1 ? (k == 1 ? -0.5f : 1.0f) : 0.01f * static_cast<float>(n);
  }
  NSERQS(1, 0) = 1;
  for (IArr1* t : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN}) t->allocate(1);
  ICTLUP(1) = 4;
  JCTLUP(1) = 3;
  for (IArr1* t : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN, &NSERWR}) t->allocate(1);
  QWR.allocate(1);
  IWRUP(1) = 2;
  JWRUP(1) = 2;
  KWRUP(1) = kw;
  IWRDN(1) = 4;
  JWRDN(1) = 2;
  KWRDN(1) = 1;
  QWR(1) = 0.7f;
  NSERWR(1) = 1;
}

float wave(int l, int k, int m) { return std::sin(0.7f * static_cast<float>(l) + 1.3f * static_cast<float>(k) + static_cast<float>(m)); }

// The basin with kc layers, periods of nlogper steps of 100 s (reference
// period nstepref), the tables above and period means that differ from
// cell to cell and layer to layer.
void basin(int kc, int nlogper = 100, int nstepref = 100, int sources = 1, int kw = 2) {
  ASSERT_EQ(averaging_basin(kBasin, kc, nlogper, nstepref, [] {
              NQSER = 1;
              NQWRSER = 1;
            }),
            0);
  set_layer_constants();
  tables(sources, kw);
  DT = 100.0f;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  N = nlogper;
  ILINK1ST = 1;
  for (int l = 1; l <= LC; ++l) {
    HP(l) = 2.0f + 0.01f * static_cast<float>(l);
    HPWQ(l) = HP(l) + 0.001f;
    HPWQ1(l) = 2.0f + 0.02f * static_cast<float>(l);
    RAINLPF(l) = 0.001f * static_cast<float>(l);
    EVPSLPF(l) = 0.0005f * static_cast<float>(l);
    EVPGLPF(l) = 0.0001f;
    RINFLPF(l) = 0.0002f * static_cast<float>(l);
    GWLPF(l) = 0.0003f;
    QSUMELPF(l) = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      UHLPF(l, k) = SUB(l) * 0.1f * wave(l, k, 0);
      VHLPF(l, k) = SVB(l) * 0.1f * wave(l, k, 1);
      UCORLPF(l, k) = SUB(l) * 0.01f * wave(l, k, 2);
      VCORLPF(l, k) = SVB(l) * 0.01f * wave(l, k, 3);
      QSUMLPF(l, k) = 0.0f;
      SALLPF(l, k) = 10.0f * static_cast<float>(k) + static_cast<float>(l);
      TEMLPF(l, k) = 20.0f + static_cast<float>(k) + 0.1f * static_cast<float>(l);
      QSUMELPF(l) += QSUMLPF(l, k);
    }
    for (int k = 0; k <= KC; ++k) {
      WLPF(l, k) = k > 0 && k < KC ? 1e-5f * wave(l, k, 4) : 0.0f;
      ABLPF(l, k) = k > 0 && k < KC ? 1e-3f * static_cast<float>(l + k) : 0.0f;
    }
    for (int k = 1; k <= KS; ++k) AB(l, k) = 1e-4f * static_cast<float>(l + k);
  }
  // The layer sources of the source, the structure and the pair, as the
  // averaging keeps them.
  for (int k = 1; k <= KC; ++k) {
    QSERTPLPF(k, 1) = 0.2f + 0.1f * static_cast<float>(k);
    QSERTNLPF(k, 1) = k == 1 ? -0.1f : 0.0f;
    QCTLLPF(k, 1) = 0.4f * static_cast<float>(k);
  }
  QWRSLPF(1) = 0.1f;
}

// ---- An independent reader of the unformatted files ---------------------------

// The records of a sequential unformatted file: each a 4-byte little-endian
// length, the data, the length again. ok is false at a frame that does not
// close.
struct Records {
  std::vector<std::vector<float>> r;
  bool ok = true;
};

Records records(const ScratchDir& dir, const std::string& name) {
  std::ifstream in(dir.file(name), std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Records out;
  std::size_t at = 0;
  auto u32 = [&](std::size_t p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[p + static_cast<std::size_t>(i)]);
    return v;
  };
  while (at < b.size()) {
    if (at + 4 > b.size()) return out.ok = false, out;
    const std::uint32_t n = u32(at);
    if (n % 4 != 0 || at + 8 + n > b.size() || u32(at + 4 + n) != n) return out.ok = false, out;
    std::vector<float> v(n / 4);
    if (n > 0) std::memcpy(v.data(), b.data() + at + 4, n);
    out.r.push_back(std::move(v));
    at += 8 + n;
  }
  return out;
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

const char* kIcmControl =
    "H1\nH2\nH3\nH4\nH5\nH6\nH7\nH8\nH9\n"
    "1 1 1 1 1 2 3\n";
// ICM cells: the two layers of cells 2; faces: west face of cell 3 in both
// layers, south face of cell 5 in layer 2.
const char* kIcmCells = "C\nC\nC\nC\nC\nC\nC\n1 0 2 2 0\n2 0 2 1 0\n";
const char* kIcmFaces = "F\nF\nF\nF\nF\nF\nF\nF\n1 0 3 2 0 1\n2 0 3 1 0 1\n3 0 5 2 0 2\n";

void icm_inputs(const ScratchDir& dir, const std::string& control = kIcmControl) {
  dir.write("TAMO.ICM", control);
  dir.write("TAMO_C_ICM.INP", kIcmCells);
  dir.write("TAMO_F_ICM.INP", kIcmFaces);
}

int run(ScratchDir& dir, void (*writer)(), std::string* console = nullptr) {
  return testing::run_with_logs(dir, writer, console);
}

// ---- Golden text files ----------------------------------------------------------

// The flow map: the source from the dump cell, the structure to it, the
// pair; and the inflow cells.
const char* kFlowMap =
    "         1         1         3         2\n"
    "         4         3         1         1\n"
    "         2         2         4         2\n";
const char* kInflowCells =
    " LOCATION OF INFLOWS \n\n INFLOW #   ROW INDEX   COLUMN INDEX \n\n"
    "      1           3           2\n";

TEST(GridLinkage, EutrophicationStartFilesMatchTheHandWrittenOnes) {
  basin(2);
  ScratchDir dir("icm-golden");
  icm_inputs(dir);
  ASSERT_EQ(run(dir, ICMLINK), 0);
  EXPECT_EQ(ILINK1ST, 0);
  EXPECT_EQ(NINTFL, 3);
  EXPECT_EQ(dir.read("FLWMAP.INP"), kFlowMap);
  EXPECT_EQ(dir.read("INFLOWIJ.DAT"), kInflowCells);
  // N = 100 steps of 100 s after day 1.
  EXPECT_EQ(dir.read("TAMOICM.LOG"),
            "\n TIME AT ICM INTERFACE INITIALIZATION =       1.1157\n\n"
            "\n NROW,NCOL,NLAYR =          5         4         2\n\n"
            "\n NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP =          3\n\n"
            "\n ROW, COLUMN INDICES OF DUMP CELL =          1         1\n\n"
            "\n SIGMA LAYER FRACTIONAL THICKNESS: KICM, DZ, KTAMO\n\n"
            "\n HORIZONTAL CELL SURFACE AREAS, TOP LAYER : LICM, AREA LTAMO\n\n"
            "\n DEPTH INTEGRATED HORIZONTAL FLOW FACE AREAS: NF, AREA IDIR, LTAMO\n\n"
            "\n X DIRECTION CELL LENTHS, TOP LAYER: LICM, DX, LTAMO\n\n"
            "\n Y DIRECTION CELL LENTHS, TOP LAYER: LICM, DY, LTAMO\n\n"
            "\n INITIAL DEPTH AVERGE CELL VOLUMES: LICM, VOL, LTAMO\n\n");
  // The geometry twin: the layer fractions surface down, then the first
  // cells of the areas and the one face of a layer (3 faces / 2 layers).
  const std::vector<std::string> asc = dir.lines("TAMOHYD.ASC");
  ASSERT_GE(asc.size(), 12u);
  EXPECT_EQ(asc[1], " TIME AT ICM INTERFACE INITIALIZATION =       1.1157");
  EXPECT_EQ(asc[6], "       1  0.50000E+00       2");
  EXPECT_EQ(asc[7], "       2  0.50000E+00       1");
  EXPECT_EQ(asc[11], "       1  0.10000E+05       2");
  EXPECT_NE(dir.read("TAMOHYD.ASC").find(" DEPTH INTEGRATED HORIZONTAL FLOW FACE AREAS: NF, AREA IDIR, LTAMO\n\n"
                                         "       1  0.20000E+03       1       3\n\n"),
            std::string::npos);
}

TEST(GridLinkage, EutrophicationPeriodTextFilesMatchTheHandWrittenOnes) {
  basin(2);
  ScratchDir dir("icm-golden-period");
  icm_inputs(dir);
  ASSERT_EQ(run(dir, ICMLINK), 0);
  N = 200;
  ASSERT_EQ(run(dir, ICMLINK), 0);
  // Source 1: inflow 1.0 (layer 2) + 0.3 + 0.4 from its series; internal
  // flows -0.5 - 0.1 in layer 1, the structure's 0.4 and 0.8, the pair's
  // 0.7 + 0.1 in its withdrawal layer 2 only.
  EXPECT_EQ(dir.read("INFLOW.DAT"), "    1.231481      1.7000\n");
  const std::string log = dir.read("TAMOICM.LOG");
  EXPECT_NE(log.find("\n TIME IN DAYS AT END OF AVERAGING PERIOD =     1.231481\n\n"
                     "\n DEPTH AVERGE CELL VOLUMES: LICM, VOL, LTAMO\n\n"
                     "\n HORIZONTAL FLOWS: NF, FLOW, IDIR, LTAMO, KTAMO\n\n"
                     "\n VERTICAL DIFFUSIVITY: ND, DIFF, LTAMO, KTAMO\n\n"
                     "\n VERTICAL SIGMA FLOW: ND, FLOWZ, LTAMO, KTAMO\n\n"),
            std::string::npos);
  EXPECT_EQ(dir.read("INTFLW.ASC"),
            "\n TIME IN DAYS AT END OF AVERAGING PERIOD =     1.231481\n\n"
            " NQINTFL,QINTFL \n\n"
            "    1    -0.600000E+00   0.000000E+00\n"
            "    2     0.400000E+00   0.800000E+00\n"
            "    3     0.000000E+00   0.800000E+00\n");
  const std::vector<std::string> rme = dir.lines("TAMORME.ASC");
  ASSERT_EQ(rme.size(), 3u + 6u);
  EXPECT_EQ(rme[3], "     1     2  0.10000E-02");  // cell 2: 0.002 - 0.001
  const std::vector<std::string> hyd = dir.lines("HYDRLGY.ASC");
  ASSERT_EQ(hyd.size(), 5u + 6u);
  EXPECT_EQ(hyd[3], " L,I(ROW),J(ROW),RAINLPF(I,J),EVPSLPF(I,J),EVPGLPF(I,J),RINFLPF(I,J),GWLPF(I,J) ");
  EXPECT_EQ(hyd[5], "    2    2    2  0.200000E-02  0.100000E-02  0.100000E-03  0.400000E-03  0.300000E-03");
  const std::vector<std::string> sal = dir.lines("SALICM.ASC");
  ASSERT_EQ(sal.size(), 6u + 12u);
  EXPECT_EQ(sal[4], " HYDRO SALINITY: NICM, SAL, LTAMO, KTAMO");
  EXPECT_EQ(sal[6], "       1  0.22000E+02       2       2");   // surface layer first
  EXPECT_EQ(sal[12], "       7  0.12000E+02       2       1");
}

TEST(GridLinkage, InflowRecordsContinueOnLinesThatStartWithTheWideField) {
  basin(2, 100, 100, 14);
  ScratchDir dir("icm-inflows");
  icm_inputs(dir);
  ASSERT_EQ(run(dir, ICMLINK), 0);
  N = 200;
  ASSERT_EQ(run(dir, ICMLINK), 0);
  // Sources 2..14 carry 0.01 n in each of the two layers.
  std::string line1 = "    1.231481      1.7000";
  for (int n = 2; n <= 13; ++n) {
    char f[16];
    std::snprintf(f, sizeof f, "%12.4f", 0.02 * n);
    line1 += f;
  }
  EXPECT_EQ(dir.read("INFLOW.DAT"), line1 + "\n    0.280000\n");
  const std::vector<std::string> ij = dir.lines("INFLOWIJ.DAT");
  ASSERT_EQ(ij.size(), 4u + 14u);
  EXPECT_EQ(ij[17], "     14           2           3");
}

TEST(GridLinkage, WholeGridStartAndPeriodTextFilesMatchTheHandWrittenOnes) {
  basin(2);
  ScratchDir dir("rca-golden");
  dir.write("TAMO.RCA", "H\nH\nH\nH\n1 1 1\n");
  ASSERT_EQ(run(dir, RCALINK), 0);
  EXPECT_EQ(ILINK1ST, 0);
  EXPECT_EQ(dir.read("FLWMAP.INP"), kFlowMap);
  EXPECT_EQ(dir.read("INFLWIJ.DAT"), kInflowCells);
  // Period middle: day 1 + 50 steps of 100 s.
  EXPECT_EQ(dir.read("TAMORCA.LOG"),
            " NROW,NCOL,NLAYR =          5         4         2\n\n"
            " NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP =          3\n\n"
            " ROW, COLUMN INDICES OF DUMP CELL =          1         1\n\n"
            " SIMULATION STARTING TIME IN DAYS =     1.000000\n\n"
            " TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD =     1.057870\n\n");
  EXPECT_EQ(dir.read("INFLOW.DAT"), "    1.115741      1.7000\n");
  EXPECT_EQ(dir.read("INTFLW.ASC"),
            " TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD =     1.057870\n\n"
            " NQINTFL,QINTFL \n\n"
            "    1    -0.600000E+00   0.000000E+00\n"
            "    2     0.400000E+00   0.800000E+00\n"
            "    3     0.000000E+00   0.800000E+00\n");
  const std::string asc = dir.read("TAMOHYD.ASC");
  EXPECT_EQ(asc.substr(0, asc.find("    2    2    2")),
            " TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD =     1.057870\n\n"
            " L,I(ROW),J(COL),QX(I,J,K),K=1,KC \n\n");
  // The start elevation block of the first period: zero everywhere.
  EXPECT_NE(asc.find(" L,I(ROW),J(COL),SURFELV START AVG INTERVAL\n\n"
                     "    2    2    2       0.000000\n"
                     "    3    3    2       0.000000\n"
                     "    4    4    2       0.000000\n"
                     "    5    2    3       0.000000\n"
                     "    6    3    3       0.000000\n"
                     "    7    4    3       0.000000\n\n\n\n"),
            std::string::npos);
  const std::vector<std::string> hyd = dir.lines("HYDRLGY.ASC");
  ASSERT_EQ(hyd.size(), 4u + 6u);
  EXPECT_EQ(hyd[4], "    2    2    2       0.002000       0.001000       0.000100       0.000400       0.000300");
}

// ---- Round trip of the unformatted files ----------------------------------------

TEST(GridLinkage, EutrophicationRecordsReadBackWithTheirFramesAndOrders) {
  for (int kc : {1, 2}) {
    SCOPED_TRACE(kc);
    basin(kc);
    ScratchDir dir("icm-records");
    icm_inputs(dir, std::string("H\nH\nH\nH\nH\nH\nH\nH\nH\n1 1 1 1 1 2 ") + (kc == 1 ? "2\n" : "3\n"));
    if (kc == 1) dir.write("TAMO_F_ICM.INP", "F\nF\nF\nF\nF\nF\nF\nF\n1 0 3 1 0 1\n2 0 5 1 0 2\n");
    if (kc == 1) dir.write("TAMO_C_ICM.INP", "C\nC\nC\nC\nC\nC\nC\n1 0 2 1 0\n2 0 3 1 0\n");
    ASSERT_EQ(run(dir, ICMLINK), 0);
    for (int p = 1; p <= 2; ++p) {
      N = 100 * (p + 1);
      ASSERT_EQ(run(dir, ICMLINK), 0);
    }
    const int cells = LA - 1;
    const Records hyd = records(dir, "TAMOHYD.INP");
    ASSERT_TRUE(hyd.ok);
    ASSERT_EQ(hyd.r.size(), 6u + 2u * 5u);
    EXPECT_EQ(hyd.r[0].size(), static_cast<std::size_t>(KC));
    EXPECT_EQ(hyd.r[2].size(), kc == 1 ? 2u : 1u);  // NFACICM / KC face areas
    EXPECT_FLOAT_EQ(hyd.r[2][0], 100.0f * HSTATU(3));
    for (std::size_t r : {1u, 3u, 4u, 5u}) EXPECT_EQ(hyd.r[r].size(), static_cast<std::size_t>(cells));
    EXPECT_FLOAT_EQ(hyd.r[5][0], 1e4f * HPWQ1(2));
    for (int p = 0; p < 2; ++p) {
      const std::size_t at = 6u + 5u * static_cast<std::size_t>(p);
      EXPECT_EQ(hyd.r[at].size(), 1u);
      EXPECT_FLOAT_EQ(hyd.r[at][0], static_cast<float>((86400.0 + 100.0 * (100 * (p + 2))) / 86400.0));
      EXPECT_EQ(hyd.r[at + 2].size(), static_cast<std::size_t>(kc == 1 ? 2 : 3));
      EXPECT_EQ(hyd.r[at + 3].size(), static_cast<std::size_t>(KS * cells));
      EXPECT_EQ(hyd.r[at + 4].size(), static_cast<std::size_t>(KS * cells));
    }
    // The interface records with one layer: one value per cell, no flow
    // and no mixing through the bottom of the only layer.
    if (kc == 1)
      for (int c = 0; c < cells; ++c) {
        EXPECT_EQ(hyd.r[9][static_cast<std::size_t>(c)], 0.0f);
        EXPECT_EQ(hyd.r[10][static_cast<std::size_t>(c)], 0.0f);
      }
    // Sources surface down, each period a time and KC records.
    const Records flw = records(dir, "TAMOFLW.INP");
    ASSERT_TRUE(flw.ok);
    ASSERT_EQ(flw.r.size(), 2u * (1u + static_cast<std::size_t>(KC)));
    EXPECT_FLOAT_EQ(flw.r[1][0], QSUMLPF(2, KC) - RAINLPF(2) + EVPSLPF(2));
    const Records rme = records(dir, "TAMORME.INP");
    ASSERT_EQ(rme.r.size(), 4u);
    EXPECT_FLOAT_EQ(rme.r[1][3], RAINLPF(5) - EVPSLPF(5));
    // Internal flows: the whole table, line index fastest.
    const Records intf = records(dir, "INTFLW.INP");
    ASSERT_TRUE(intf.ok);
    ASSERT_EQ(intf.r.size(), 2u);
    ASSERT_EQ(intf.r[0].size(), 3u * static_cast<std::size_t>(KC));
    EXPECT_FLOAT_EQ(intf.r[0][1], 0.4f);
    EXPECT_FLOAT_EQ(intf.r[0][2], kc == 1 ? 0.0f : 0.0f);
    if (kc == 2) {
      EXPECT_FLOAT_EQ(intf.r[0][5], 0.8f);
    }
    // Salinity in the program's cell order against its twin.
    const Records sal = records(dir, "SALICM.INP");
    ASSERT_EQ(sal.r.size(), 2u);
    ASSERT_EQ(sal.r[1].size(), static_cast<std::size_t>(KC * cells));
    const std::vector<std::string> twin = dir.lines("SALICM.ASC");
    for (int nicm = 1; nicm <= KC * cells; ++nicm) {
      const int k = KC - (nicm - 1) / cells, l = (nicm - 1) % cells + 2;
      EXPECT_EQ(sal.r[1][static_cast<std::size_t>(nicm - 1)], SALLPF(l, k));
      const std::vector<double> v = numbers(twin.at(6 + static_cast<std::size_t>(nicm - 1)));
      EXPECT_EQ(v, (std::vector<double>{double(nicm), std::round(SALLPF(l, k) * 1e3) / 1e3, double(l), double(k)}));
    }
    const Records hl = records(dir, "HYDRLGY.INP");
    ASSERT_EQ(hl.r.size(), 8u);
    EXPECT_FLOAT_EQ(hl.r[7][5], RINFLPF(7));
  }
}

TEST(GridLinkage, WholeGridRecordsReadBackWithTheirFramesPositionsAndOrders) {
  for (int kc : {1, 3}) {
    SCOPED_TRACE(kc);
    basin(kc, 101);
    ScratchDir dir("rca-records");
    dir.write("TAMO.RCA", "H\nH\nH\nH\n1 1 1\n");
    for (int p = 1; p <= 2; ++p) {
      N = 101 * p;
      ASSERT_EQ(run(dir, RCALINK), 0);
    }
    const std::size_t grid = static_cast<std::size_t>(ICOLS * JROWS);
    auto at = [&](int l) { return static_cast<std::size_t>((JL(l) - 1) * ICOLS + IL(l) - 1); };
    std::set<std::size_t> water;
    for (int l = 2; l <= LA; ++l) water.insert(at(l));

    const Records geom = records(dir, "GCM_GEOM");
    ASSERT_TRUE(geom.ok);
    ASSERT_EQ(geom.r.size(), 5u);
    std::vector<float> layers(2 * static_cast<std::size_t>(kc + 1), 0.0f);
    for (int k = kc; k >= 1; --k) layers[static_cast<std::size_t>(kc - k)] = DZC(k);
    for (int k = kc - 1; k >= 1; --k) layers[static_cast<std::size_t>(kc + 1 + kc - k)] = DZG(k);
    EXPECT_EQ(geom.r[0], layers);
    for (std::size_t r = 1; r < 5; ++r) ASSERT_EQ(geom.r[r].size(), grid);
    for (std::size_t g = 0; g < grid; ++g) {
      const bool w = water.count(g) > 0;
      EXPECT_EQ(geom.r[1][g], w ? 2.0f : 1.0E-6f);
      EXPECT_EQ(geom.r[2][g], w ? 100.0f : DXCON);
      EXPECT_EQ(geom.r[4][g], w ? 1.0f : 0.0f);
    }

    const Records hyd = records(dir, "TAMOHYD.INP");
    ASSERT_TRUE(hyd.ok);
    const std::size_t per = kc > 1 ? 6u * static_cast<std::size_t>(kc) + 5u : 7u;
    ASSERT_EQ(hyd.r.size(), 2u * per);
    // Middle of a period of 101 steps: 50 steps back from its end.
    EXPECT_FLOAT_EQ(hyd.r[per][0], static_cast<float>((86400.0 + 100.0 * (202 - 50)) / 86400.0));
    for (std::size_t r = 1; r < per; ++r) {
      ASSERT_EQ(hyd.r[r].size(), grid);
      for (std::size_t g = 0; g < grid; ++g)
        if (!water.count(g)) {
          EXPECT_EQ(hyd.r[r][g], 0.0f) << r << " " << g;
        }
    }
    // QX surface down, then QY, against the formula.
    for (int k = kc; k >= 1; --k)
      for (int l = 2; l <= LA; ++l) {
        EXPECT_FLOAT_EQ(hyd.r[1 + static_cast<std::size_t>(kc - k)][at(l)], DYFACU(l) * DZC(k) * UHLPF(l, k));
        EXPECT_FLOAT_EQ(hyd.r[1 + static_cast<std::size_t>(2 * kc - k)][at(l)], DXFACV(l) * DZC(k) * VHLPF(l, k));
      }
    // Salinity surface down in the records before the temperatures.
    const std::size_t sal = per - 2 * static_cast<std::size_t>(kc);
    for (int k = kc; k >= 1; --k)
      for (int l = 2; l <= LA; ++l) EXPECT_EQ(hyd.r[sal + static_cast<std::size_t>(kc - k)][at(l)], SALLPF(l, k));
    // The twin's salinity block holds the same values, layer 1 first.
    const std::string asc = dir.read("TAMOHYD.ASC");
    const std::size_t b = asc.find(" L,I(ROW),J(COL),SAL(I,J,K),K=1,KC \n\n");
    ASSERT_NE(b, std::string::npos);
    const std::vector<std::string> lines = testing::split_lines(asc.substr(b));
    for (int l = 2; l <= LA; ++l) {
      const std::vector<double> v = numbers(lines.at(static_cast<std::size_t>(l)));
      ASSERT_EQ(v.size(), 3u + static_cast<std::size_t>(kc));
      EXPECT_EQ(v[0], l);
      for (int k = 1; k <= kc; ++k) EXPECT_NEAR(v[2 + static_cast<std::size_t>(k)], SALLPF(l, k), 5e-7);
    }
    if (kc > 1) {
      // The vertical mixing: two zero records, then depth x diffusivity from
      // the top interior interface down, as they stand at the call.
      const std::size_t az = 1 + 2 * static_cast<std::size_t>(kc) + static_cast<std::size_t>(kc + 1);
      for (std::size_t g = 0; g < grid; ++g) EXPECT_EQ(hyd.r[az][g] + hyd.r[az + 1][g], 0.0f);
      EXPECT_FLOAT_EQ(hyd.r[az + 2][at(3)], HP(3) * AB(3, KS));
    }
    const Records hl = records(dir, "HYDRLGY.INP");
    ASSERT_EQ(hl.r.size(), 8u);
    EXPECT_FLOAT_EQ(hl.r[5][at(4)], RAINLPF(4));
    const Records intf = records(dir, "INTFLW.INP");
    ASSERT_EQ(intf.r.size(), 2u);
    EXPECT_EQ(intf.r[1].size(), 3u * static_cast<std::size_t>(kc));
  }
}

// With dynamic steps the period's end and middle come from the model clock:
// the last pass of 4 steps overshoots the period of 100 to 101 steps.
TEST(GridLinkage, DynamicStepsTakeBothTimesFromTheModelClock) {
  basin(2);
  IDTDYN = 1;
  NMMTCNT = 98;
  NSTEPINC = 4;
  N = 77;  // not the clock of a dynamic run
  TIMESEC = 86400.0 + 101 * 100.0;
  ScratchDir dir("rca-dynamic");
  dir.write("TAMO.RCA", "H\nH\nH\nH\n0 1 1\n");
  ASSERT_EQ(run(dir, RCALINK), 0);
  EXPECT_EQ(dir.read("INFLOW.DAT").substr(0, 12), "    1.116898");
  const Records hyd = records(dir, "TAMOHYD.INP");
  ASSERT_FALSE(hyd.r.empty());
  EXPECT_FLOAT_EQ(hyd.r[0][0], static_cast<float>((86400.0 + 50.5 * 100.0) / 86400.0));
  IDTDYN = 0;
}

// ---- Volume books -----------------------------------------------------------------

// The net inflow of the layer (m3/s) from the period means, in double.
double layer_inflow(int l, int k) {
  const double dz = DZC(k);
  return dz * (DYFACU(l) * UHLPF(l, k) - DYFACU(l + 1) * UHLPF(l + 1, k) + DXFACV(l) * VHLPF(l, k) -
               DXFACV(LNCELL(l)) * VHLPF(LNCELL(l), k)) +
         QSUMLPF(l, k);
}

TEST(GridLinkage, EutrophicationLayersKeepTheirShareOfTheColumnVolumeChange) {
  basin(3);
  // Flows of a few cm a period over the 2 m depth.
  for (int l = 1; l <= LC; ++l)
    for (int k = 1; k <= KC; ++k) {
      UHLPF(l, k) *= 0.01f;
      VHLPF(l, k) *= 0.01f;
      QSUMLPF(l, k) = 0.005f * wave(l, k, 5);
    }
  ScratchDir dir("icm-volumes");
  icm_inputs(dir, "H\nH\nH\nH\nH\nH\nH\nH\nH\n0 0 0 1 1 0 0\n");
  dir.write("TAMO_C_ICM.INP", "C\nC\nC\nC\nC\nC\nC\n");
  dir.write("TAMO_F_ICM.INP", "F\nF\nF\nF\nF\nF\nF\nF\n");
  ASSERT_EQ(run(dir, ICMLINK), 0);
  std::vector<double> start(static_cast<std::size_t>(LC + 1));
  for (int l = 2; l <= LA; ++l) start[static_cast<std::size_t>(l)] = HPWQ1(l);
  for (int p = 0; p < 2; ++p) {
    N = 100 * (p + 2);
    ASSERT_EQ(run(dir, ICMLINK), 0);
  }
  const Records hyd = records(dir, "TAMOHYD.INP");
  ASSERT_EQ(hyd.r.size(), 16u);
  const int cells = LA - 1;
  for (int p = 0; p < 2; ++p) {
    const std::vector<float>& vol = hyd.r[7 + 5 * static_cast<std::size_t>(p)];
    const std::vector<float>& qz = hyd.r[10 + 5 * static_cast<std::size_t>(p)];
    for (int l = 2; l <= LA; ++l) {
      double qnet = 0.0;
      for (int k = 1; k <= KC; ++k) qnet += layer_inflow(l, k);
      // Volume: start volume plus the net inflow over the period.
      const double v = 1e4 * start[static_cast<std::size_t>(l)] + qnet * 100.0 * 100.0;
      EXPECT_NEAR(vol[static_cast<std::size_t>(l - 2)], v, 1e-5 * std::fabs(v));
      start[static_cast<std::size_t>(l)] = v / 1e4;
      // Flow through the top of layer K (interfaces KS..1 in the record,
      // none at the bed or the surface): each layer gains DZC(K) of QNET.
      auto z = [&](int k) {
        return k == 0 || k == KC ? 0.0 : static_cast<double>(qz[static_cast<std::size_t>((KS - k) * cells + l - 2)]);
      };
      for (int k = 1; k <= KC; ++k) EXPECT_NEAR(z(k - 1) - z(k) + layer_inflow(l, k), DZC(k) * qnet, 1e-6);
    }
  }
}

TEST(GridLinkage, WholeGridElevationChangeFollowsTheColumnBooks) {
  basin(2);
  // Cell 7 lies on an open boundary.
  PBMASK(7) = 0.0f;
  SWVEL(7) = 0.0f;
  for (int l = 1; l <= LC; ++l) HSTATIC(l) = 1.5f;
  ScratchDir dir("rca-volumes");
  dir.write("TAMO.RCA", "H\nH\nH\nH\n0 1 1\n");
  ASSERT_EQ(run(dir, RCALINK), 0);
  N = 200;
  ASSERT_EQ(run(dir, RCALINK), 0);
  const Records hyd = records(dir, "TAMOHYD.INP");
  ASSERT_EQ(hyd.r.size(), 2u * 17u);
  auto at = [&](int l) { return static_cast<std::size_t>((JL(l) - 1) * ICOLS + IL(l) - 1); };
  const std::size_t sels = 11, dsel = 12;
  const double tp = 100.0 * 100.0;
  std::vector<double> change(static_cast<std::size_t>(LC + 1), 0.0);
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k <= KC; ++k) change[static_cast<std::size_t>(l)] += layer_inflow(l, k);
    change[static_cast<std::size_t>(l)] += RAINLPF(l) - EVPSLPF(l) - RINFLPF(l);
  }
  // Source at cell 3: inflow 1.7, internal flow -0.6; structure from cell
  // 7 out of the grid; the pair from cell 2 (layer 2) to cell 4.
  change[3] += 1.7 - 0.6;
  change[7] -= 1.2;
  change[2] -= 0.8;
  change[4] += 0.8;
  for (int l = 2; l <= LA; ++l) {
    // First period: the start elevation is 0 whatever the water level.
    EXPECT_EQ(hyd.r[sels][at(l)], 0.0f);
    const double d = l == 7 ? 0.0 : change[static_cast<std::size_t>(l)] * tp / 1e4;
    EXPECT_NEAR(hyd.r[dsel][at(l)], d, 1e-5) << l;
    // Second period: it starts where the first ended; the open-boundary
    // cell at the current depth.
    const double next = l == 7 ? HP(7) - 1.5 : d;
    EXPECT_NEAR(hyd.r[17 + sels][at(l)], next, 1e-5) << l;
  }
  // The vertical flows: none at the open-boundary cell; at a closed cell
  // the bottom layer takes its share of the column's volume change.
  const std::size_t qz = 5;  // zeros, then K = 2 (surface), K = 1
  EXPECT_EQ(hyd.r[qz + 2][at(7)], 0.0f);
  for (int l = 2; l <= 6; ++l) {
    double column = 0.0;
    for (int k = 1; k <= KC; ++k) column += layer_inflow(l, k);
    EXPECT_NEAR(hyd.r[qz + 2][at(l)], layer_inflow(l, 1) - DZC(1) * column, 1e-6) << l;
  }
}

// A sub-grid channel link of both kinds from host cell 6 at (3, 3) to
// cell 2 at (2, 2) and cell 4 at (4, 2): two flow-map lines (partner to
// host), their flows shared over the layers, and in the elevation change
// the host gains both flows while each partner loses its own.
TEST(GridLinkage, ChannelLinkOfBothKindsJoinsTheHostToEachPartner) {
  std::vector<float> dsel[2];
  for (int on = 0; on <= 1; ++on) {
    ASSERT_EQ(averaging_basin(kBasin, 2, 100, 100, [] {
                NQSER = 1;
                NQWRSER = 1;
                NMDCH = 1;
                for (IArr1* a : {&ICHNTYP, &ICHNH, &JCHNH, &ICHNU, &JCHNU, &ICHNV, &JCHNV, &LCHNH, &LCHNU, &LCHNV})
                  a->allocate(1);
                CHNLEN.allocate(1);
                CHNDRY.allocate(1);
                ICHNTYP(1) = 3;
                ICHNH(1) = 3, JCHNH(1) = 3;
                ICHNU(1) = 2, JCHNU(1) = 2;
                ICHNV(1) = 4, JCHNV(1) = 2;
              }),
              0);
    set_layer_constants();
    tables(1, 2);
    ASSERT_EQ(LCHNH(1), LIJMAP(3, 3));
    QCHANULPF(1) = on ? 0.3f : 0.0f;
    QCHANVLPF(1) = on ? 0.2f : 0.0f;
    DT = 100.0f;
    TUNIT = 86400.0f;
    N = 100;
    ILINK1ST = 1;
    ScratchDir dir("rca-channel");
    dir.write("TAMO.RCA", "H\nH\nH\nH\n0 1 1\n");
    ASSERT_EQ(run(dir, RCALINK), 0);
    EXPECT_EQ(dir.read("FLWMAP.INP"), std::string(kFlowMap) +
                                          "         2         2         3         3\n"
                                          "         4         2         3         3\n");
    const Records intf = records(dir, "INTFLW.INP");
    ASSERT_EQ(intf.r.size(), 1u);
    ASSERT_EQ(intf.r[0].size(), 10u);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_FLOAT_EQ(intf.r[0][static_cast<std::size_t>(5 * (k - 1) + 3)], on * 0.3f * DZC(k));
      EXPECT_FLOAT_EQ(intf.r[0][static_cast<std::size_t>(5 * (k - 1) + 4)], on * 0.2f * DZC(k));
    }
    dsel[on] = records(dir, "TAMOHYD.INP").r.at(12);
  }
  const float f = 100.0f * 100.0f / 1e4f;
  auto at = [](int i, int j) { return static_cast<std::size_t>((j - 1) * ICOLS + i - 1); };
  EXPECT_NEAR(dsel[1][at(3, 3)] - dsel[0][at(3, 3)], 0.5f * f, 1e-5);
  EXPECT_NEAR(dsel[1][at(2, 2)] - dsel[0][at(2, 2)], -0.3f * f, 1e-5);
  EXPECT_NEAR(dsel[1][at(4, 2)] - dsel[0][at(4, 2)], -0.2f * f, 1e-5);
  EXPECT_NEAR(dsel[1][at(3, 2)] - dsel[0][at(3, 2)], 0.0f, 1e-6);
  NMDCH = 0;
}

// ---- Switches ------------------------------------------------------------------

const std::vector<std::string> kIcmFiles = {
    "FLWMAP.INP",  "INFLOWIJ.DAT", "TAMOHYD.INP", "TAMOFLW.INP", "TAMORME.INP", "INFLOW.DAT", "INTFLW.INP",
    "HYDRLGY.INP", "SALICM.INP",   "TEMICM.INP",  "TAMOHYD.ASC", "TAMOFLW.ASC", "TAMORME.ASC", "HYDRLGY.ASC",
    "INTFLW.ASC",  "SALICM.ASC",   "TEMICM.ASC",  "TAMOICM.LOG"};

TEST(GridLinkage, EutrophicationSwitchesChooseTheFilesStartedEmptiedAndWritten) {
  struct Case {
    int asc, flw, st;
    std::set<std::string> fresh;    // written anew at the first call
    std::set<std::string> emptied;  // gone after the first call
    std::set<std::string> period;   // grown by the period
  };
  const std::set<std::string> always_fresh = {"INFLOWIJ.DAT", "TAMOHYD.INP", "TAMOICM.LOG"};
  auto with = [](std::set<std::string> a, std::initializer_list<const char*> b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const std::set<std::string> base_period = {"TAMOHYD.INP", "TAMOFLW.INP", "TAMORME.INP", "TAMOICM.LOG"};
  const std::vector<Case> cases = {
      {0, 0, 0, always_fresh, {"TAMOFLW.INP", "TAMORME.INP"}, base_period},
      {0, 2, 0, with(always_fresh, {"FLWMAP.INP"}), {"TAMOFLW.INP", "TAMORME.INP"},
       with(base_period, {"INFLOW.DAT", "INTFLW.INP"})},
      {0, 1, 1, with(always_fresh, {"FLWMAP.INP"}),
       {"TAMOFLW.INP", "TAMORME.INP", "INFLOW.DAT", "HYDRLGY.INP", "INTFLW.INP", "SALICM.INP", "TEMICM.INP"},
       with(base_period, {"INFLOW.DAT", "INTFLW.INP", "HYDRLGY.INP", "SALICM.INP", "TEMICM.INP"})},
      {1, 2, 0, with(always_fresh, {"FLWMAP.INP", "TAMOHYD.ASC"}),
       {"TAMOFLW.INP", "TAMORME.INP", "TAMOFLW.ASC", "TAMORME.ASC"},
       with(base_period, {"INFLOW.DAT", "INTFLW.INP", "INTFLW.ASC", "TAMOHYD.ASC", "TAMOFLW.ASC", "TAMORME.ASC"})},
      {1, 1, 1, with(always_fresh, {"FLWMAP.INP", "TAMOHYD.ASC"}),
       {"TAMOFLW.INP", "TAMORME.INP", "INFLOW.DAT", "HYDRLGY.INP", "INTFLW.INP", "SALICM.INP", "TEMICM.INP",
        "TAMOFLW.ASC", "TAMORME.ASC", "HYDRLGY.ASC", "INTFLW.ASC", "SALICM.ASC", "TEMICM.ASC"},
       with(base_period, {"INFLOW.DAT", "INTFLW.INP", "HYDRLGY.INP", "SALICM.INP", "TEMICM.INP", "TAMOHYD.ASC",
                          "TAMOFLW.ASC", "TAMORME.ASC", "HYDRLGY.ASC", "INTFLW.ASC", "SALICM.ASC", "TEMICM.ASC"})},
  };
  const std::string old = "OLD\n";
  for (const Case& c : cases) {
    SCOPED_TRACE("switches " + std::to_string(c.asc) + std::to_string(c.flw) + std::to_string(c.st));
    basin(2);
    ScratchDir dir("icm-switches");
    icm_inputs(dir, "H\nH\nH\nH\nH\nH\nH\nH\nH\n" + std::to_string(c.asc) + " " + std::to_string(c.flw) + " " +
                        std::to_string(c.st) + " 1 1 2 3\n");
    for (const std::string& f : kIcmFiles) dir.write(f, old);
    ASSERT_EQ(run(dir, ICMLINK), 0);
    std::vector<std::string> after(kIcmFiles.size());
    for (std::size_t i = 0; i < kIcmFiles.size(); ++i) {
      const std::string& f = kIcmFiles[i];
      if (c.emptied.count(f)) {
        EXPECT_FALSE(dir.exists(f)) << f;
      } else if (c.fresh.count(f)) {
        EXPECT_NE(dir.read(f).substr(0, 4), old) << f;
      } else {
        EXPECT_EQ(dir.read(f), old) << f;
      }
      after[i] = dir.exists(f) ? dir.read(f) : std::string();
    }
    N = 200;
    ASSERT_EQ(run(dir, ICMLINK), 0);
    for (std::size_t i = 0; i < kIcmFiles.size(); ++i) {
      const std::string& f = kIcmFiles[i];
      const std::string now = dir.exists(f) ? dir.read(f) : std::string();
      if (c.period.count(f)) {
        EXPECT_GT(now.size(), after[i].size()) << f;
        EXPECT_EQ(now.substr(0, after[i].size()), after[i]) << f;  // appended
      } else {
        EXPECT_EQ(now, after[i]) << f;
      }
    }
  }
}

TEST(GridLinkage, WholeGridTwinsFollowTheirSwitch) {
  for (int asc : {0, 1}) {
    SCOPED_TRACE(asc);
    basin(2);
    ScratchDir dir("rca-switches");
    dir.write("TAMO.RCA", "H\nH\nH\nH\n" + std::to_string(asc) + " 1 1\n");
    for (const char* f : {"TAMOHYD.ASC", "HYDRLGY.ASC", "INTFLW.ASC", "TAMOHYD.INP", "INFLOW.DAT"}) dir.write(f, "OLD\n");
    ASSERT_EQ(run(dir, RCALINK), 0);
    for (const char* f : {"TAMOHYD.ASC", "HYDRLGY.ASC", "INTFLW.ASC"}) {
      if (asc == 1) {
        EXPECT_EQ(dir.read(f).substr(0, 45), " TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD =") << f;
      } else {
        EXPECT_EQ(dir.read(f), "OLD\n") << f;
      }
    }
    // The period files start afresh in either case.
    EXPECT_EQ(records(dir, "TAMOHYD.INP").r.size(), 17u);
    EXPECT_EQ(dir.lines("INFLOW.DAT").size(), 1u);
  }
}

TEST(GridLinkage, ShortPeriodsCarryNoCorrectionTransport) {
  for (int nstepref : {100, 200}) {
    SCOPED_TRACE(nstepref);
    basin(2, 100, nstepref);
    ScratchDir dir("icm-correction");
    icm_inputs(dir);
    ASSERT_EQ(run(dir, ICMLINK), 0);
    N = 200;
    ASSERT_EQ(run(dir, ICMLINK), 0);
    const Records hyd = records(dir, "TAMOHYD.INP");
    ASSERT_EQ(hyd.r.size(), 11u);
    const float c = nstepref <= 100 ? 1.0f : 0.0f;
    const std::vector<float>& faces = hyd.r[8];
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_FLOAT_EQ(faces[0], (UHLPF(3, 2) + c * UCORLPF(3, 2)) * DYFACU(3) * DZC(2));
    EXPECT_FLOAT_EQ(faces[1], (UHLPF(3, 1) + c * UCORLPF(3, 1)) * DYFACU(3) * DZC(1));
    EXPECT_FLOAT_EQ(faces[2], (VHLPF(5, 2) + c * VCORLPF(5, 2)) * DXFACV(5) * DZC(2));
  }
}

TEST(GridLinkage, PeriodMeansAreLeftForTheResidualWriters) {
  basin(3);
  for (int l = 2; l <= LA; ++l) QSUMLPF(l, KC) = 0.01f;
  const RArr2 qsum = QSUMLPF, w = WLPF;
  ScratchDir dir("means");
  icm_inputs(dir);
  dir.write("TAMO_C_ICM.INP", "C\nC\nC\nC\nC\nC\nC\n");
  dir.write("TAMO_F_ICM.INP", "F\nF\nF\nF\nF\nF\nF\nF\n");
  dir.write("TAMO.ICM", "H\nH\nH\nH\nH\nH\nH\nH\nH\n0 1 0 1 1 0 0\n");
  dir.write("TAMO.RCA", "H\nH\nH\nH\n0 1 1\n");
  ASSERT_EQ(run(dir, ICMLINK), 0);
  N = 200;
  ASSERT_EQ(run(dir, ICMLINK), 0);
  ILINK1ST = 1;
  ASSERT_EQ(run(dir, RCALINK), 0);
  for (int l = 2; l <= LA; ++l) {
    for (int k = 1; k <= KC; ++k) EXPECT_EQ(QSUMLPF(l, k), qsum(l, k));
    for (int k = 0; k <= KC; ++k) EXPECT_EQ(WLPF(l, k), w(l, k));
  }
}

// ---- Faults of the control files --------------------------------------------------

TEST(GridLinkage, FaultyControlFilesStopBeforeAnyFileIsStarted) {
  struct Case {
    const char* file;
    std::string text;
    const char* message;
  };
  const std::string h9 = "H\nH\nH\nH\nH\nH\nH\nH\nH\n";
  const std::string c7 = "C\nC\nC\nC\nC\nC\nC\n", f8 = "F\nF\nF\nF\nF\nF\nF\nF\n";
  const std::vector<Case> cases = {
      {"TAMO.ICM", "", "THE LINKAGE CONTROL FILE TAMO.ICM WAS NOT FOUND"},
      {"TAMO.ICM", "H\nH\n", "END OF FILE TAMO.ICM BEFORE THE HEADING LINES OF THE CONTROL VALUES"},
      {"TAMO.ICM", h9 + "1 1 1 1 1\n", "END OF FILE TAMO.ICM IN THE CONTROL VALUES: VALUE NCELICM IS MISSING"},
      {"TAMO.ICM", h9 + "1 1 X 1 1 2 3\n", "READ ERROR IN FILE TAMO.ICM, THE CONTROL VALUES: VALUE ISTICM"},
      {"TAMO.ICM", h9 + "1 1 1 1 1 -2 3\n", "VALUE NCELICM IS NEGATIVE"},
      {"TAMO.ICM", h9 + "1 1 1 9 1 2 3\n", "THE DUMP CELL OF FILE TAMO.ICM LIES OUTSIDE THE GRID"},
      {"TAMO_C_ICM.INP", c7 + "1 0 2 2 0\n", "END OF FILE TAMO_C_ICM.INP IN RECORD 2: VALUE ICM CELL IS MISSING"},
      {"TAMO_C_ICM.INP", c7 + "1 0 2 2 0\n2 0 8 1 0\n", "FILE TAMO_C_ICM.INP, RECORD 2: VALUE LTAMO IS NO WATER CELL"},
      {"TAMO_F_ICM.INP", f8 + "1 0 3 3 0 1\n", "FILE TAMO_F_ICM.INP, RECORD 1: VALUE KTAMO IS NO LAYER 1..KC"},
      {"TAMO_F_ICM.INP", f8 + "1 0 3 2 0 1\n2 0 3 1 0 3\n", "FILE TAMO_F_ICM.INP, RECORD 2: VALUE IDIR IS NEITHER"},
      {"TAMO.RCA", "H\nH\nH\nH\n1 1\n", "END OF FILE TAMO.RCA IN THE CONTROL VALUES: VALUE JDMPRCA IS MISSING"},
      {"TAMO.RCA", "H\nH\nH\nH\n1 1 0\n", "THE DUMP CELL OF FILE TAMO.RCA LIES OUTSIDE THE GRID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    basin(2);
    ScratchDir dir("link-faults");
    const bool rca = std::string(c.file) == "TAMO.RCA";
    if (!rca) icm_inputs(dir);
    if (c.text.empty())
      std::filesystem::remove(dir.file(c.file));
    else
      dir.write(c.file, c.text);
    for (const char* f : {"FLWMAP.INP", "TAMOHYD.INP", "TAMOICM.LOG", "TAMORCA.LOG", "TAMOFLW.INP"}) dir.write(f, "OLD\n");
    std::string console;
    EXPECT_EQ(run(dir, rca ? RCALINK : ICMLINK, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    if (c.text.empty()) {
      EXPECT_FALSE(dir.exists(c.file));  // not created by the open
    }
    for (const char* f : {"FLWMAP.INP", "TAMOHYD.INP", "TAMOICM.LOG", "TAMORCA.LOG", "TAMOFLW.INP"})
      EXPECT_EQ(dir.read(f), "OLD\n") << f;
  }
}

}  // namespace
}  // namespace tamo
