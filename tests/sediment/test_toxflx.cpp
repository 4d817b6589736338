// The toxic water-bed exchange on small prepared columns: the equilibrium
// partition in water and bed, the coupled update of the bottom water layer
// with the top bed layer, the toxic carried by sand bed load and by bank
// erosion, the closed-basin toxic budget over many steps, and the layout of
// "TOXFLX.DIA".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "sediment/bed_fixture.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/sediment_step.hpp"
#include "state/sedtox.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Cells of the map given (two side by side by default), kc water layers
// 1 m deep, one cohesive class and one sand class, one toxic; two bed
// layers of 0.02 m at porosity 0.5 holding 1000 g/m2 of each class; water
// concentrations 10 g/m3 (mud) and 20 g/m3 (sand); linear sorption with
// Kd 1e-3 (water) and 2e-4 (bed), no carbon, 100 s steps.
void exchange_fixture(int kc, const std::vector<std::string>& map = {".."}) {
  testing::bed_fixture(1, 1, 1, 2, 0, map, kc);
  NSED = 1, NSND = 1, NTOX = 1, KB = 2;
  for (IArr2* a : {&ITXSWC}) a->allocate(2, 1), a->fill(0);
  for (RArr2* a : {&TXPCWC, &TXP2WC}) a->allocate(2, 1), a->fill(0.0f);
  ITXC1.allocate(2, 1), ITXC1.fill(0);
  for (RArr2* a : {&TXC1A, &TXC1B}) a->allocate(2, 1), a->fill(0.0f);
  TXPCWC(1, 1) = TXPCWC(2, 1) = 1.0e-3f;
  TXPCBD(1, 1) = TXPCBD(2, 1) = 2.0e-4f;
  ITXPOPT(1) = 0;
  TRANSW(5) = TRANSW(6) = TRANSW(7) = 1;
  DTSED = 100.0f, DTSEDI = 0.01f, S3TL = 1.0f, S2TL = 0.0f, N = 1;
  ISEDDIAG = 0, ISBANKERO = 0, NBEPAIR = 0, IBEDLOAD = 0, NSBLBC = 0, IBEDLAYM = 1, ITOXALL = 0, IPOCBD = 0;
  for (RArr3* a : {&SEDF, &SNDF, &TOXF, &TOXFB}) a->fill(0.0f);
  for (RArr2* a : {&QSBLLDXDY, &QSBDLDX, &QSBDLDY, &TOXBLDIV}) a->fill(0.0f);
  for (RArr1* a : {&QSBEDF, &QWBEDF, &TOXFBLT, &TOXBLB}) a->fill(0.0f);
  DZIC.allocate(kc);
  for (int K = 1; K <= kc; ++K) DZIC(K) = 1.0f / DZC(K);
  FPOCW.fill(1.0f), FPOCB.fill(1.0f), DOCW.fill(0.0f), POCW.fill(0.0f), DOCB.fill(0.0f), POCB.fill(0.0f);
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 1.0f, RHP(L) = 1.0f, WETMASK(L) = true;
    CELLAREA(L) = DXCELL(L) * DYCELL(L), RCELLAREA(L) = 1.0f / CELLAREA(L);
    KBT(L) = 2;
    for (int K = 1; K <= 2; ++K) {
      HBED(L, K) = 0.02f, PORBED(L, K) = 0.5f;
      SEDB(L, K, 1) = SNDB(L, K, 1) = 1000.0f;
      TOXB(L, K, 1) = TOXB1(L, K, 1) = 4.0f;
    }
    for (int K = 1; K <= KC; ++K) SED(L, K, 1) = 10.0f, SND(L, K, 1) = 20.0f, TOX(L, K, 1) = 1.0f;
  }
}

// Water plus bed toxic of the model (toxic mass), in double.
double total_toxic() {
  double t = 0.0;
  for (int L = 2; L <= LA; ++L) {
    for (int K = 1; K <= KC; ++K) t += double(CELLAREA(L)) * HP(L) * DZC(K) * TOX(L, K, 1);
    for (int K = 1; K <= KBT(L); ++K) t += double(CELLAREA(L)) * TOXB(L, K, 1);
  }
  return t;
}

TEST(ToxicExchange, EquilibriumPartitionInWaterAndBed) {
  struct Case {
    const char* what;
    int carbon, sand_option;
    float doc, poc;
  };
  const Case cases[] = {
      {"classes only", 0, 0, 5.0f, 7.0f},
      {"DOC and POC", 1, 0, 5.0f, 7.0f},
      {"DOC only", 2, 0, 5.0f, 7.0f},
      {"no carbon for another switch", 3, 0, 5.0f, 7.0f},
      {"a sand class of option 2 takes nothing", 0, 2, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("toxflx");
    exchange_fixture(1);
    ITXPOPT(1) = c.carbon, ITXSWC(2, 1) = c.sand_option;
    TXC1A(1, 1) = 0.01f, TXC1A(2, 1) = 0.02f, TXC2A(1, 1) = 0.03f, TXC2A(2, 1) = 0.04f;
    DOCW.fill(c.doc), POCW.fill(c.poc), DOCB.fill(c.doc), POCB.fill(c.poc);
    ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
    const bool doc = c.carbon == 1 || c.carbon == 2, poc = c.carbon == 1;
    const float wmud = 10.0f * 1e-3f, wsnd = c.sand_option == 0 ? 20.0f * 1e-3f : 0.0f;
    const float wdoc = doc ? 0.01f * c.doc : 0.0f, wpoc = poc ? 0.02f * c.poc : 0.0f;
    const float s = wmud + wsnd + wdoc + wpoc;
    EXPECT_FLOAT_EQ(TOXFDW(2, 1, 1), 1.0f / (1.0f + s));
    EXPECT_FLOAT_EQ(TOXPFW(2, 1, 1, 1), wmud / (1.0f + s));
    EXPECT_FLOAT_EQ(TOXCDW(2, 1, 1), wdoc / (1.0f + s));
    EXPECT_FLOAT_EQ(TOXPFTW(2, 1, 1), (wmud + wsnd + wpoc) / (1.0f + s));
    EXPECT_FLOAT_EQ(TOXFDW(2, 1, 1) + TOXCDW(2, 1, 1) + TOXPFTW(2, 1, 1), 1.0f);
    // Bed: pore water V = 0.01 m against the class and carbon weights.
    const float v = 0.01f;
    const float bdoc = doc ? v * 0.03f * c.doc : 0.0f, bpoc = poc ? 0.02f * 0.04f * c.poc : 0.0f;
    const float sb = 2.0f * 1000.0f * 2e-4f + bdoc + bpoc;
    EXPECT_FLOAT_EQ(TOXFDB(2, 1, 1), v / (v + sb));
    EXPECT_FLOAT_EQ(TOXCDB(2, 1, 1), bdoc / (v + sb));
    EXPECT_FLOAT_EQ(TOXFDB(2, 1, 1) + TOXCDB(2, 1, 1) + TOXPFTB(2, 1, 1), 1.0f);
  }
  // The power law leaves a class at zero concentration without weight.
  ScratchDir dir("toxflx");
  exchange_fixture(1);
  ITXSWC(1, 1) = 1, TXP2WC(1, 1) = 0.5f;
  SED(2, 1, 1) = 0.0f, SED(3, 1, 1) = 4.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  EXPECT_EQ(TOXPFW(2, 1, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(TOXPFW(3, 1, 1, 1), 4.0f * 1e-3f * 2.0f * TOXFDW(3, 1, 1));
}

// One water layer over the top bed layer: what the water loses the bed
// gains, and without exchange the bed changes by its bed load only.
TEST(ToxicExchange, CoupledUpdateKeepsWaterPlusBed) {
  ScratchDir dir("toxflx");
  exchange_fixture(1);
  for (int L = 2; L <= LA; ++L) SEDF(L, 0, 1) = -1.0e-3f, SNDF(L, 0, 1) = 2.0e-3f, QWBEDF(L) = 1.0e-7f;
  const float w0 = TOX(2, 1, 1), b0 = TOXB(2, 2, 1);
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  const float dw = HP(2) * (TOX(2, 1, 1) - w0), db = TOXB(2, 2, 1) - b0;
  EXPECT_NE(dw, 0.0f);
  EXPECT_NEAR(dw + db, 0.0f, 1e-6f * b0);
  EXPECT_NEAR(dw, DTSED * (TOXF(2, 0, 1) + TOXFB(2, 2, 1)), 1e-6f);
  EXPECT_LT(TOXF(2, 0, 1), 0.0f);  // deposition
  EXPECT_GT(TOXFB(2, 2, 1), 0.0f); // resuspension
  EXPECT_EQ(TOXB1(2, 2, 1), b0);
  EXPECT_EQ(TOXB(2, 1, 1), 4.0f);  // the layer below is not touched

  // F0 = R = 0: only the bed load leaves the bed.
  ScratchDir d2("toxflx");
  exchange_fixture(1);
  IBEDLOAD = 1;
  QSBDLDX(3, 1) = 0.5f;  // sand leaves cell 2 east into cell 3
  ASSERT_EQ(testing::run_with_logs(d2, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  EXPECT_FLOAT_EQ(TOXB(2, 2, 1), 4.0f - DTSED * TOXBLDIV(2, 1));
  EXPECT_EQ(TOX(2, 1, 1), 1.0f);
}

TEST(ToxicExchange, SandBedLoadCarriesItsSorbedToxic) {
  ScratchDir dir("toxflx");
  exchange_fixture(1, {"..."});
  IBEDLOAD = 1, ITOXALL = 1;
  TOXBLXC.fill(0.0f);
  const float q = 0.5f;  // g/s of sand through the face between cells 2 and 3
  QSBDLDX(3, 1) = q;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  // Toxic per unit sand mass of cell 2's top layer, as partitioned.
  const float t = TOXPFB(2, 2, 2, 1) * 4.0f / 1000.0f;
  EXPECT_FLOAT_EQ(TOXBLDIV(2, 1) * CELLAREA(2), q * t);
  EXPECT_FLOAT_EQ(TOXBLDIV(3, 1) * CELLAREA(3), -q * t);
  EXPECT_EQ(TOXBLDIV(4, 1), 0.0f);
  EXPECT_NEAR(TOXFBLT(1), 0.0f, 1e-9f);  // nothing leaves the model
  EXPECT_FLOAT_EQ(TOXBLXC(3, 1), q * t * DTSED);
  // A boundary entry without a receiving cell takes the load out of the model.
  ScratchDir d2("toxflx");
  exchange_fixture(1, {"..."});
  IBEDLOAD = 1, NSBLBC = 1, IBALSW = 0;
  for (IArr1* a : {&LSBLBCU, &LSBLBCD}) a->allocate(1);
  LSBLBCU(1) = 4, LSBLBCD(1) = 0;
  QSBLOUT.fill(0.0f);
  QSBLOUT(4, 1) = q;
  ASSERT_EQ(testing::run_with_logs(d2, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  const float t4 = TOXPFB(4, 2, 2, 1) * 4.0f / 1000.0f;
  EXPECT_FLOAT_EQ(TOXBLB(1), q * t4);
  EXPECT_FLOAT_EQ(TOXFBLT(1), q * t4);
  EXPECT_FLOAT_EQ(TOXBLDIV(4, 1) * CELLAREA(4), q * t4);
}

TEST(ToxicExchange, BankErosionMovesTheToxicOfTheBankInEveryColumn) {
  ScratchDir dir("toxflx");
  exchange_fixture(3);
  ISBANKERO = 1, NBEPAIR = 1;
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN}) a->allocate(1);
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC, &BESNDBK, &BESNDCH, &BESNDWC, &BETOXBK, &BETOXCH, &BETOXWC})
    a->allocate(1, 1), a->fill(0.0f);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) a->allocate(1), a->fill(0.0f);
  IBEBANK(1) = IL(2), JBEBANK(1) = JL(2), IBECHAN(1) = IL(3), JBECHAN(1) = JL(3);
  // 0.01 g/m2/s of mud leaves the bank bed: 60 % to the channel water, the
  // rest onto the channel bed; the pore water of the eroded solids goes too.
  BESEDBK(1, 1) = 0.01f, BESEDWC(1, 1) = 0.006f, BESEDCH(1, 1) = -0.004f;
  BEVOLSBK(1) = 0.01f / 2.65e6f, BEVOLWBK(1) = 0.01f / 2.65e6f;
  BEVOLSWC(1) = 0.6f * BEVOLSBK(1), BEVOLWWC(1) = 0.6f * BEVOLWBK(1);
  BEVOLSCH(1) = -0.4f * BEVOLSBK(1), BEVOLWCH(1) = -0.4f * BEVOLWBK(1);
  TOXFBANK.fill(1.0f);
  const double before = total_toxic();
  const float bank0 = TOXB(2, 2, 1);
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  const double lost = CELLAREA(2) * double(bank0 - TOXB(2, 2, 1));
  EXPECT_GT(lost, 0.0);
  EXPECT_NEAR(total_toxic(), before, 1e-6 * before);
  EXPECT_GT(TOX(3, 1, 1), 1.0f);
  EXPECT_EQ(TOXFBANK(2, 1), BETOXBK(1, 1));
  EXPECT_EQ(TOXFBANK(3, 1), 0.0f);
  EXPECT_EQ(TOXFCHAN(3, 1), BETOXCH(1, 1));
}

// A closed basin of four cells and three layers: settling, deposition and
// resuspension of one cohesive class, dissolved toxic carried by the bed's
// pore water; water plus bed toxic stays constant over 200 steps.
TEST(ToxicExchange, ClosedBasinKeepsItsToxic) {
  ScratchDir dir("toxflx");
  exchange_fixture(3, {"..", ".."});
  for (int L = 2; L <= LA; ++L) {
    const float f = 1.0f + 0.1f * static_cast<float>(L);
    for (int K = 1; K <= 2; ++K) SEDF(L, K, 1) = -1.0e-4f * f;
    SEDF(L, 0, 1) = L % 2 == 0 ? -2.0e-4f : 3.0e-4f;
    QWBEDF(L) = L % 2 == 0 ? -1.0e-8f : 2.0e-8f;
    TOX(L, 3, 1) = 2.0f * f;
  }
  const double before = total_toxic();
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     for (int n = 0; n < 200; ++n) TOXFLX(ToxGrid::Sigma);
                                   }),
            0);
  EXPECT_NEAR(total_toxic(), before, 1e-5 * before);
  EXPECT_NE(TOX(2, 3, 1), 2.0f * 1.2f);  // the toxic moved
}

// On the generalized vertical grid a layer holds GVCSCL of its sigma share
// of the depth: the exchange there equals the sigma exchange in water of
// that reduced depth.
TEST(ToxicExchange, GeneralizedLayersScaleTheLayerThickness) {
  auto run = [](ToxGrid grid, float hp, float scale) {
    ScratchDir dir("toxflx");
    exchange_fixture(2);
    for (int L = 1; L <= LC; ++L) {
      HP(L) = hp, RHP(L) = 1.0f / hp, GVCSCL(L) = scale, GVCSCLI(L) = 1.0f / scale;
      SEDF(L, 0, 1) = -1.0e-3f, SEDF(L, 1, 1) = -1.0e-3f, SNDF(L, 0, 1) = 2.0e-3f;
    }
    EXPECT_EQ(testing::run_with_logs(dir, [grid] { TOXFLX(grid); }), 0);
    return std::vector<float>{TOX(2, 1, 1), TOX(2, 2, 1), TOXB(2, 2, 1), TOXF(2, 0, 1), TOXFB(2, 2, 1)};
  };
  const std::vector<float> sigma = run(ToxGrid::Sigma, 0.5f, 1.0f);
  const std::vector<float> general = run(ToxGrid::Generalized, 1.0f, 0.5f);
  ASSERT_EQ(sigma.size(), general.size());
  for (std::size_t i = 0; i < sigma.size(); ++i) EXPECT_FLOAT_EQ(general[i], sigma[i]) << i;
}

TEST(ToxicExchange, DiagnosticsFileLayout) {
  ScratchDir dir("toxflx");
  exchange_fixture(1);
  for (int L = 2; L <= LA; ++L) SEDF(L, 0, 1) = -1.0e-3f, SNDF(L, 0, 1) = 2.0e-3f;
  ISEDDIAG = 1;
  dir.write("TOXFLX.DIA", "OLD\n");
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  // Cell, top-layer thickness, the bed weight sum, the erosion and the
  // deposition coefficient as they stand before the solve.
  const float sb = 2.0f * 1000.0f * 2e-4f, d = 0.01f + sb;
  const float r = 2.0e-3f * 2e-4f / d;
  const float f0 = -1.0e-3f * 1e-3f / (1.0f + 10.0f * 1e-3f + 20.0f * 1e-3f);
  std::vector<std::string> expect;
  for (int L = 2; L <= 3; ++L) expect.push_back(io::fstring("(2I5,7E14.5)", {IL(L), JL(L), 0.02f, sb, r, f0}));
  EXPECT_EQ(dir.lines("TOXFLX.DIA"), expect);
  // A later call with ISEDDIAG = 1 leaves the file alone; ISEDDIAG = 2
  // appends the bank rows (zeros beyond the pairs) and, with one layer, the
  // updated bed and water toxic of every cell.
  N = 2;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  EXPECT_EQ(dir.lines("TOXFLX.DIA"), expect);
  ISEDDIAG = 2;
  ASSERT_EQ(testing::run_with_logs(dir, [] { TOXFLX(ToxGrid::Sigma); }), 0);
  for (int L = 2; L <= 3; ++L) {
    expect.push_back(io::fstring("(3I5,7E14.5)", {2, IL(L), JL(L), 0.02f, 0.0f, 0.0f, 0.0f}));
    expect.push_back(io::fstring("(29X,7E14.5)", {0.0f, 0.0f, 0.0f}));
  }
  for (int L = 2; L <= 3; ++L) expect.push_back(io::fstring("(29X,7E14.5)", {TOXB(L, 2, 1), TOX(L, 1, 1)}));
  EXPECT_EQ(dir.lines("TOXFLX.DIA"), expect);
}

}  // namespace
}  // namespace tamo
