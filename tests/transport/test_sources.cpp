// Source and sink mass fluxes of one constituent, and the horizontal
// diffusion added to the advective face fluxes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "support/scratch.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

// One entry of the source table. The loop fills the whole field with con and con1, lets set switch
// on the sources and override single cells, runs the routine once, then calls check, so check sees
// the results of that one call only.
struct Case {
  const char* name;
  int mvcls;  // class code passed to the routine
  float con, con1;  // present and old level everywhere
  std::function<void()> set;
  std::function<void()> check;
};

// The sum runs over the dummy cells 1 and LC too, so a flux put into a cell behind the closed edge
// also counts. A sum equal to one cell's own flux therefore shows that no net mass went anywhere
// else.
float sum_fqsrc(int K) {
  float s = 0.0f;
  for (int L = 1; L <= LC; ++L) s += FQSRC(L, K);
  return s;
}

TEST(SourceFluxes, EdgeCasesOfTheSourceTables) {
  // A 3 x 1 basin, two layers, cells A, B, C from west to east; grid
  // positions carry the ring of closed cells (cell (i, 1) is at I = i + 1).
  const std::vector<Case> cases = {
      {"no sources leave every array zero", 1, 7, 7, [] {},
       [] {
         // The arrays hold -99 before the call, so a 0 here proves that the routine cleared the
         // cell, dummy cells included, and did not just skip it.
         for (int K = 1; K <= KC; ++K)
           for (int L = 1; L <= LC; ++L) {
             EXPECT_EQ(FQSRC(L, K), 0.0f);
             EXPECT_EQ(FQSRCIN(L, K), 0.0f);
             EXPECT_EQ(QSRCIN(L, K), 0.0f);
             EXPECT_EQ(QSRCOUT(L, K), 0.0f);
           }
       }},
      {"a source feeding layer 1 and draining layer 2", 1, 7, 7,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(2, 1);
         QSS(1, 1) = 2.0f;
         QSS(2, 1) = -1.0f;
         CQS(1, 1, 1) = CQS(2, 1, 1) = 5.0f;
       },
       [] {
         const int L = cell(2, 1);
         // Inflow carries the source's own concentration, 2 x 5 = 10, while the drain in layer 2
         // takes the cell's water, -1 x 7 = -7.
         EXPECT_FLOAT_EQ(FQSRC(L, 1), 10.0f);
         EXPECT_FLOAT_EQ(FQSRC(L, 2), -7.0f);
         EXPECT_FLOAT_EQ(FQSRCIN(L, 1), 10.0f);
         EXPECT_FLOAT_EQ(QSRCIN(L, 1), 2.0f);
         // Outflow keeps its negative sign in QSRCOUT. QSRCIN of the same layer stays 0, so the
         // two arrays split the flow by direction.
         EXPECT_FLOAT_EQ(QSRCOUT(L, 2), -1.0f);
         EXPECT_EQ(QSRCIN(L, 2), 0.0f);
       }},
      {"outflow at the extrapolated level of a field grown from 1 to 2", 1, 2, 1,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(1, 1);
         // The outflow concentration is 1.5 times the present level less 0.5 times the old one:
         // 1.5 x 2 - 0.5 x 1 = 2.5, which a flow of -1 turns into -2.5. Where both levels are 7,
         // as in most cases, the result is 7 again.
         QSS(1, 1) = -1.0f;
       },
       [] { EXPECT_FLOAT_EQ(FQSRC(cell(1, 1), 1), -2.5f); }},
      {"a series flow without a concentration series brings water of 0", 1, 7, 7,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(3, 1);
         // Index 0 picks the series of the flow itself. No series is named for the constituent, so
         // the 4 m3/s below raise the water inflow but bring no mass.
         NSERQS(1, 0) = 1;
         QSERT(1, 1) = QSERT(2, 1) = 4.0f;
       },
       [] {
         const int L = cell(3, 1);
         EXPECT_FLOAT_EQ(QSRCIN(L, 1), 4.0f);
         EXPECT_EQ(FQSRC(L, 1), 0.0f);
         EXPECT_EQ(FQSRCIN(L, 1), 0.0f);
       }},
      {"a structure discharging out of the model only removes", 1, 7, 7,
       [] {
         // No downstream cell is named, so each layer loses 3 x 7 = 21 at B and the sum over the
         // cells shows the same loss.
         NQCTL = 1;
         ICTLUP(1) = 3;  // cell B
         JCTLUP(1) = 2;
         QCTL(1, 1) = QCTL(2, 1) = 3.0f;
       },
       [] {
         const int L = cell(2, 1);
         for (int K = 1; K <= KC; ++K) {
           EXPECT_FLOAT_EQ(FQSRC(L, K), -21.0f);
           EXPECT_FLOAT_EQ(sum_fqsrc(K), -21.0f);
           EXPECT_FLOAT_EQ(QSRCOUT(L, K), -3.0f);
           EXPECT_EQ(QSRCIN(L, K), 0.0f);
         }
       }},
      {"a depth-rated structure naming a downstream cell sends its mass out with its water", 1, 7, 7,
       [] {
         NQCTL = 1;
         ICTLUP(1) = 3, JCTLUP(1) = 2;  // cell B, naming cell C
         ICTLDN(1) = 4, JCTLDN(1) = 2;
         // This value is what sets the case apart: C is named downstream just as in the
         // width-factor case further down, yet there C gains 42 and here it must gain nothing.
         ICTLKIND(1) = -1;
         QCTL(1, 1) = QCTL(2, 1) = 3.0f;
         QCTLWFAC(1) = 2.0f;
       },
       [] {
         const int B = cell(2, 1), C = cell(3, 1);
         for (int K = 1; K <= KC; ++K) {
           // Flow 3 times width factor 2 times concentration 7 gives 42 out of B. The equal sum
           // below shows that the mass leaves the model instead of landing in another cell.
           EXPECT_FLOAT_EQ(FQSRC(B, K), -42.0f);
           EXPECT_FLOAT_EQ(sum_fqsrc(K), -42.0f);
           EXPECT_FLOAT_EQ(QSRCOUT(B, K), -6.0f);
           EXPECT_EQ(FQSRC(C, K), 0.0f);
           EXPECT_EQ(FQSRCIN(C, K), 0.0f);
           EXPECT_EQ(QSRCIN(C, K), 0.0f);
         }
       }},
      {"a pair returning into its own layer without rise cancels", 1, 7, 7,
       [] {
         NQWR = 1;
         IWRUP(1) = IWRDN(1) = 2;  // cell A
         JWRUP(1) = JWRDN(1) = 2;
         KWRUP(1) = KWRDN(1) = 1;
         QWR(1) = 2.0f;
       },
       [] {
         const int L = cell(1, 1);
         // The mass cancels, 2 x 7 in and 2 x 7 out, but the water does not: the gross inflow and
         // outflow are still recorded apart.
         EXPECT_FLOAT_EQ(FQSRC(L, 1), 0.0f);
         EXPECT_FLOAT_EQ(QSRCIN(L, 1), 2.0f);
         EXPECT_FLOAT_EQ(QSRCOUT(L, 1), -2.0f);
       }},
      {"a sub-grid channel link moves mass without creating it", 1, 7, 7,
       [] {
         NMDCH = 1;
         ICHNTYP(1) = 3;
         LCHNH(1) = cell(2, 1);
         LCHNU(1) = cell(1, 1);
         LCHNV(1) = cell(3, 1);
         // One flow of each sign tries both directions of exchange. The two odd concentrations set
         // below keep the host and channel cells from all holding 7, one in each layer.
         QCHNU(1) = 4.0f;
         QCHNV(1) = -3.0f;
         SAL(cell(1, 1), 1) = 11.0f;
         SAL(cell(3, 1), 2) = 2.0f;
       },
       [] {
         for (int K = 1; K <= KC; ++K) {
           // Gains and losses are added in float, hence the tolerance. The nonzero flux asked of
           // the host cell rules out a sum of 0 from a link that did nothing.
           EXPECT_NEAR(sum_fqsrc(K), 0.0f, 1e-5f);
           EXPECT_NE(FQSRC(cell(2, 1), K), 0.0f);
           for (int L = 1; L <= LC; ++L) EXPECT_EQ(FQSRCIN(L, K), 0.0f);
         }
       }},
      {"width factors scale the source's and the structure's flows", 1, 7, 7,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(1, 1);
         QSS(1, 1) = 2.0f;
         QSS(2, 1) = -1.0f;
         CQS(1, 1, 1) = 5.0f;
         QSWFAC(1) = 3.0f;
         NQCTL = 1;
         ICTLUP(1) = 3, JCTLUP(1) = 2;  // cell B to cell C
         ICTLDN(1) = 4, JCTLDN(1) = 2;
         QCTL(1, 1) = QCTL(2, 1) = 3.0f;
         QCTLWFAC(1) = 2.0f;
       },
       [] {
         const int A = cell(1, 1), B = cell(2, 1), C = cell(3, 1);
         // The factor 3 scales both directions: 2 x 3 x 5 = 30 in and -1 x 3 x 7 = -21 out. The
         // water flows of the source carry it as well, 6 and -3.
         EXPECT_FLOAT_EQ(FQSRC(A, 1), 30.0f);
         EXPECT_FLOAT_EQ(FQSRC(A, 2), -21.0f);
         EXPECT_FLOAT_EQ(QSRCIN(A, 1), 6.0f);
         EXPECT_FLOAT_EQ(QSRCOUT(A, 2), -3.0f);
         for (int K = 1; K <= KC; ++K) {
           EXPECT_FLOAT_EQ(FQSRC(B, K), -42.0f);
           EXPECT_FLOAT_EQ(FQSRC(C, K), 42.0f);
           EXPECT_FLOAT_EQ(QSRCOUT(B, K), -6.0f);
           EXPECT_FLOAT_EQ(QSRCIN(C, K), 6.0f);
         }
       }},
      {"the behaving tracer takes the width factor too", 4, 7, 7,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(2, 1);
         QSS(1, 1) = 2.0f;
         QSS(2, 1) = -1.0f;
         CQS(1, 1, 1) = 5.0f;
         QSWFAC(1) = 3.0f;
       },
       [] {
         // The class code 4 must give the same 30 and -21 as class 1 does in the case before.
         EXPECT_FLOAT_EQ(FQSRC(cell(2, 1), 1), 30.0f);
         EXPECT_FLOAT_EQ(FQSRC(cell(2, 1), 2), -21.0f);
       }},
      {"water-quality variables leave at the old level", 8, 100, 3,
       [] {
         NQSIJ = 1;
         LQS(1) = cell(2, 1);
         QSS(1, 1) = -1.0f;
         QSS(2, 1) = 1.0f;
         CQS(2, 1, 1) = 50.0f;
       },
       [] {
         const int L = cell(2, 1);
         // The old level alone counts, -1 x 3 = -3. The present level would give -100 and the
         // extrapolated one -148.5, so the far apart levels tell the three apart.
         EXPECT_FLOAT_EQ(FQSRC(L, 1), -3.0f);
         EXPECT_EQ(FQSRC(L, 2), 0.0f);  // no inflow load on this path
         EXPECT_FLOAT_EQ(QSRCIN(L, 2), 1.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases never put back the counts and tables they set, so they rely on this setup to start
    // each one afresh.
    ScratchDir dir("sources");
    testing::build_transport_basin(dir, 3, 1, 2);
    testing::allocate_source_tables();
    SAL.fill(c.con);
    SAL1.fill(c.con1);
    // This must follow the fills, since a case may change the concentration of single cells.
    c.set();
    // A marker no case expects: a cell that the routine leaves alone shows up as -99.
    for (RArr2* a : {&FQSRC, &FQSRCIN, &QSRCIN, &QSRCOUT}) a->fill(-99.0f);
    // The fill above went past the routine's record of the cells it wrote. This call reports that,
    // so the next pass clears the arrays whole and not just the recorded cells.
    source_fluxes_written_elsewhere();
    CALFQC(2, 1, c.mvcls, 1, SAL, SAL1, FQSRCIN, QSRCIN, QSRCOUT);
    c.check();
  }
}

TEST(SourceFluxes, PassesWhoseSourcesMoveLeaveNothingBehind) {
  // Each pass is compared bit for bit with the same pass into arrays
  // cleared whole: the cells an earlier pass wrote, into these arrays or
  // into another caller's, must hold nothing of it, and the inflow test
  // from the pass's record must see what every cell holds.
  // A 4 x 1 basin, two layers: cells A, B, C and D from west to east.
  ScratchDir dir("sources-moving");
  testing::build_transport_basin(dir, 4, 1, 2);
  testing::allocate_source_tables();
  SAL.fill(7.0f);
  SAL1.fill(6.0f);
  for (RArr1* a : {&RAINFLX, &AIRTEM})
    if (!a->allocated()) a->allocate(LC);
  // Only these three arrays differ between the two callers. FQSRC is not an argument, so every
  // pass writes it, whichever caller's arrays are passed.
  RArr2 fin2, qin2, qout2;
  for (RArr2* a : {&fin2, &qin2, &qout2}) a->allocate(LC, KC);
  const int A = cell(1, 1), B = cell(2, 1), C = cell(3, 1);
  // One step of the sequence; own selects the arrays and nc the constituent whose loads and class
  // option apply.
  struct Pass {
    const char* name;
    bool own;  // the shared arrays, or a second caller's
    int mvcls, nc;
    std::function<void()> set;
  };
  // Only the counts and the class option go back. Flows, loads and cell numbers stay in their
  // tables, and later passes build on them.
  auto none = [] { NQSIJ = NQCTL = NQWR = 0; CLASSOPT(2) = 5; };
  // The order matters: all passes share one basin, and each one is there to meet what the passes
  // before it left in the arrays.
  const std::vector<Pass> passes = {
      {"a source at A, a structure B to C and rain on every cell", true, 1, 2,
       [&] {
         none();
         NQSIJ = 1;
         LQS(1) = A;
         QSS(1, 1) = 2.0f;
         QSS(2, 1) = -1.0f;
         CQS(1, 1, 2) = 5.0f;
         NQCTL = 1;
         ICTLUP(1) = 3, JCTLUP(1) = 2;
         ICTLDN(1) = 4, JCTLDN(1) = 2;
         QCTL(1, 1) = QCTL(2, 1) = 3.0f;
         CLASSOPT(2) = 1;
         RAINFLX.fill(1.0e-3f);
         AIRTEM.fill(20.0f);
       }},
      {"the source moved to C, no structure, no rain", true, 1, 1,
       [&] {
         none();
         NQSIJ = 1;
         // The flows of 2 and -1 still stand from the first pass, so only the place of the source
         // changes.
         LQS(1) = C;
       }},
      {"a pair from A to layer 2 of C into another caller's arrays", false, 1, 1,
       [&] {
         none();
         NQWR = 1;
         IWRUP(1) = 2, JWRUP(1) = 2, KWRUP(1) = 1;
         // Grid column 4 is cell C, as the columns count the closed ring. The inflow lands in
         // layer 2 of the second caller's arrays, where the drain pass later must find it cleared.
         IWRDN(1) = 4, JWRDN(1) = 2, KWRDN(1) = 2;
         QWR(1) = 2.0f;
       }},
      {"nothing into the shared arrays", true, 1, 1, none},
      {"a water-quality drain at B into the other caller's arrays", false, 8, 1,
       [&] {
         none();
         NQSIJ = 1;
         LQS(1) = B;
         QSS(1, 1) = QSS(2, 1) = -1.0f;
       }},
      {"nothing into the other caller's arrays", false, 1, 1, none},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.name);
    p.set();
    RArr2 &fin = p.own ? FQSRCIN : fin2, &qin = p.own ? QSRCIN : qin2, &qout = p.own ? QSRCOUT : qout2;
    CALFQC(2, 1, p.mvcls, p.nc, SAL, SAL1, fin, qin, qout);
    // Whether a cell takes inflow, from the cells the pass recorded, as a
    // look at every cell finds; no answer for arrays the pass did not fill.
    bool inflow = false;
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) inflow |= qin(L, K) > 0.0f;
    // A drain alone must give 0, which a leftover inflow of an earlier pass would turn into 1.
    EXPECT_EQ(recorded_source_inflow(qin), inflow ? 1 : 0);
    // The record belongs to the arrays filled last, so the other caller's inflow array gets -1,
    // meaning no answer, and not 0.
    EXPECT_EQ(recorded_source_inflow(p.own ? qin2 : QSRCIN), -1);
    // The results are taken before the refill below overwrites the arrays.
    const std::vector<RArr2> got = {FQSRC, fin, qin, qout};
    for (RArr2* a : {&FQSRC, &fin, &qin, &qout}) a->fill(-99.0f);
    source_fluxes_written_elsewhere();
    // The same sources again, now into arrays cleared whole, give the reference. The next pass
    // then starts from what this run leaves.
    CALFQC(2, 1, p.mvcls, p.nc, SAL, SAL1, fin, qin, qout);
    const RArr2* want[] = {&FQSRC, &fin, &qin, &qout};
    // Comparing bits also tells 0 from -0, which compare equal as floats.
    for (int i = 0; i < 4; ++i)
      for (int K = 1; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i](L, K)), std::bit_cast<std::uint32_t>((*want[i])(L, K)))
              << "array " << i << " cell " << L << " layer " << K;
  }
}

TEST(HorizontalDiffusion, AddsTheDownGradientFluxOfOpenFaces) {
  for (bool along_j : {false, true}) {
    SCOPED_TRACE(along_j ? "south face" : "west face");
    ScratchDir dir("caldiff");
    testing::build_transport_basin(dir, along_j ? 1 : 2, along_j ? 2 : 1, 1);
    const int a = cell(1, 1), b = along_j ? cell(1, 2) : cell(2, 1);
    AHCELL.fill(10.0f);
    SAL(a, 1) = 6.0f;
    SAL(b, 1) = 5.0f;
    // The value 40 is far from 5 and 6, so a closed face that let diffusion through would give a
    // large flux in the checks on cell a.
    SAL(1, 1) = SAL(LC, 1) = 40.0f;  // the dummy cells behind the closed faces
    const AdvectionScratch w = advection_scratch();
    // The diffusion is added to what the face arrays hold, so they must start from 0 for the flux
    // to stand alone.
    for (int L = 1; L <= LC; ++L) w.FLUXU(L, 1) = w.FLUXV(L, 1) = 0.0f;
    CALDIFF(2, 1, SAL);
    // 0.5 x 100 m x 2 m x (10 + 10) m2/s x 1 / 100 m.
    EXPECT_FLOAT_EQ((along_j ? w.FLUXV : w.FLUXU)(b, 1), 20.0f);
    // The basin is one cell wide across the tested direction, so b's other face is closed and must
    // stay at 0.
    EXPECT_EQ((along_j ? w.FLUXU : w.FLUXV)(b, 1), 0.0f);
    EXPECT_EQ(w.FLUXU(a, 1), 0.0f);  // closed faces carry nothing
    EXPECT_EQ(w.FLUXV(a, 1), 0.0f);
  }
}

}  // namespace
}  // namespace tamo
