// The 3 x 3 two-layer basin of the kinetics tests: see kinetics_basin.hpp.
#include "waterquality/kinetics_basin.hpp"

#include <gtest/gtest.h>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "state/diagenesis.hpp"
#include "support/grid_fixture.hpp"
#include "waterquality/wq_deck.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo::testing {

// Reads the basin with kinetics option 2 and temperature tables from -30 to
// +70 degC, then puts the run state the kinetics read: 20 degC fresh water
// at rest, every cell inside the model, the clock at the start, and the
// state after transport copied into WQWCO.
void read_kinetics_basin(const ScratchDir& dir, const std::function<void(WqDeck&)>& edit) {
  WqDeck d;
  d.data["C1"] = "2 21 2 2 401 2 21 3 2 26 0 1";
  if (edit) edit(d);
  d.write(dir, true);
  ASSERT_EQ(testing::read_wq_control(dir), 0);
  TEM.ensure(LC, KC);
  SAL.ensure(LC, KC);
  U.ensure(LC, KC);
  V.ensure(LC, KC);
  WINDSPD.ensure(LC);
  TEM.fill(20.0f);
  SAL.fill(0.0f);
  U.fill(0.0f);
  V.fill(0.0f);
  WINDSPD.fill(0.0f);
  SCONC.fill(1.0f);
  ZTOPFR.ensure(KC);
  for (int K = 1; K <= KC; ++K) ZTOPFR(K) = float(KC - K) / float(KC);
  N = 0;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  TSOUTFAC = 86400.0f;
  IDTDYN = 0;
  NSTEPREF = 4;
  WQWCO = WQWC;
}

// Every process that leaves a closed box switched off: no loads, benthic
// fluxes, bed settling, denitrification or macroalgal floor; fixed P:C
// ratio; distribution fractions that sum to one.
void close_the_box() {
  IWQBEN = 0;
  NPSLWQ.fill(0.0f);
  if (WQWPSL.allocated()) WQWPSL.fill(0.0f);
  if (WQATML.allocated()) WQATML.fill(0.0f);
  for (RArr1* f : {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2}) f->fill(0.0f);
  // Bed layer in zone 2 with no settling; the upper layer settles into it.
  for (int L = 2; L <= LA; ++L) {
    IWQZMAP(L, 1) = 2;
    IWQZMAP(L, 2) = 1;
  }
  for (RArr1* w : {&WSC, &WSD, &WSG, &WSRP, &WSLP, &WSS}) {
    (*w)(1) = 0.5f;
    (*w)(2) = 0.0f;
  }
  WSM = 0.0f;
  MALGMIN = 0.0f;
  AANOX = 0.0f;
  CPPRM2 = 0.0f;
  FNRC = FNRD = FNRG = 0.2f;
  FNLC = FNLD = FNLG = 0.3f;
  FNDC = FNDD = FNDG = 0.1f;
  FNIC = FNID = FNIG = 0.4f;
  FNRP = 0.25f, FNLP = 0.25f, FNDP = 0.25f, FNIP = 0.25f;
  FNM1 = 0.1f, FNM2 = 0.2f, FNM3 = 0.3f, FNM4 = 0.4f;
  FNM5 = 0.3f, FNM6 = 0.3f, FNDM = 0.2f, FNIM = 0.2f;
  FPRC = FPRD = FPRG = 0.1f;
  FPLC = FPLD = FPLG = 0.2f;
  FPDC = FPDD = FPDG = 0.3f;
  FPIC = FPID = FPIG = 0.4f;
  FPRP = 0.1f, FPLP = 0.2f, FPDP = 0.3f, FPIP = 0.4f;
  FPM1 = 0.4f, FPM2 = 0.3f, FPM3 = 0.2f, FPM4 = 0.1f;
  FPM5 = 0.25f, FPM6 = 0.25f, FPDM = 0.25f, FPIM = 0.25f;
  MALGCELL.fill(1.0f);
}

// Every rate set to zero, so that a test switches on one process.
void silence_processes() {
  close_the_box();
  for (RArr1* r : {&PMC, &PMD, &PMG, &PMM, &BMRC, &BMRD, &BMRG, &BMRM, &PRRC, &PRRD, &PRRG, &PRRM, &WSC, &WSD,
                   &WSG, &WSRP, &WSLP, &WSS, &KDC, &KDCALGM, &REAC})
    r->fill(0.0f);
  KRC = KLC = KRCALG = KLCALG = KDCALG = 0.0f;
  KRP = KLP = KDP = KRPALG = KLPALG = KDPALG = 0.0f;
  KRN = KLN = KDN = KRNALG = KLNALG = KDNALG = 0.0f;
  TTNITR.fill(0.0f);
  TTPSID.fill(0.0f);
  TTCODX.fill(0.0f);
  TTTAMR.fill(0.0f);
  TTFCB1.fill(1.0f);
  TTFCB2.fill(1.0f);
}

// The kinetic step as the water-quality step makes it: WQWCO from WQWC,
// then the kinetics.
void kinetic_step(void (*kinetics)()) {
  WQWCO = WQWC;
  kinetics();
}

// Water-column mass (g) of a weighted sum of variables over the basin.
double mass(const std::function<double(int, int)>& conc) {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) m += conc(L, K) * HP(L) * DZC(K) * CELLAREA(L);
  return m;
}

}  // namespace tamo::testing
