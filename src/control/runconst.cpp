// Derived run constants and output bookkeeping: what the main program
// computes from the control file right after the input, before the defaults
// of the global state.
//
// Reads: the run clock (NREFPER, NSTEPREF, NDTMULT, the ramp and print
// periods, TUNIT, TSTART, TREFPER, CORCON), AVBKG, ABDAMP, CTE2, BSC, KC and
// the output controls of cards 67 to 90 with IRESTROUT, IWASP and IBALSW.
// Writes: NSTEPS, DT and the other clock values of state/clock.hpp, the
// constants of state/constants.hpp, the timing accumulators, and the
// counters, next-write steps, first-write flags and tidal-analysis tables of
// state/output.hpp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "analysis/analysis.hpp"
#include "control/setup.hpp"
#include "input/series.hpp"
#include "input/cards_output.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

// A step number of the run clock, computed wide and refused when it does not
// fit a step counter.
int step_value(long long v, const char* name) {
  if (v < INT_MIN || v > INT_MAX)
    fatal({std::string(" THE RUN-CLOCK VALUE ") + name + " DOES NOT FIT A STEP COUNTER",
           " CHECK NREFPER, NSTEPREF, NDTMULT AND THE PERIODS ON CARD     7"},
          {6, 8, 7});
  return static_cast<int>(v);
}

// Next-write step and first-write flag of one periodic output family:
// option 1 writes one interval after the start, option 2 within the last
// reference period; option 0 is off; other options keep their values.
void set_family(int opt, int wpp, int& nxt, int& first) {
  if (opt == 0) {
    nxt = 0;
    first = 0;
  } else if (opt == 1) {
    first = 1;
    nxt = step_value(static_cast<long long>(NSTEPREF / wpp) / NDTMULT, "OF AN OUTPUT'S FIRST WRITE");
  } else if (opt == 2) {
    first = 1;
    nxt = step_value(static_cast<long long>(NSTEPS) - (NSTEPREF - NSTEPREF / wpp) / NDTMULT,
                     "OF AN OUTPUT'S FIRST WRITE");
  }
}

void clear_timing() {
  ITIMING = 0;
  for (float* t : {&THDMT, &TCONG, &TPUV, &TSSED, &TCEXP, &TAVB, &TUVW, &TQQQ, &TVDIF, &TSADV, &TLRPD,
                   &TTBXY, &TWQDIF, &TWQADV, &TWQKIN, &TWQSED, &TMISC, &TCGRS, &WTHDMT, &WTCONG, &WTPUV,
                   &WTCGRS, &WTCEXP, &WTAVB, &WTUVW, &WTQQQ, &WTVDIF, &WTSADV, &WTLRPD, &WTWQDIF,
                   &WTWQADV, &WTWQKIN, &WTWQSED, &WTSSED, &WTTBXY})
    *t = 0.0f;
}

// Cosines and sines of the first and second harmonic of the reference
// period over the last two reference periods of the run, their sums of
// doubled squares and the inverses of the diagonal normal equations. The
// tables hold two periods of NSTEPREF steps (at least the 64 entries of the
// reference configuration).
void set_tidal_tables() {
  const long long wide = std::max<long long>(64, 2LL * NSTEPREF);
  if (wide > INT_MAX) bad_item("NSTEPREF", "7", 2, NSTEPREF, "TWO REFERENCE PERIODS OF STEPS MUST FIT A STEP COUNTER");
  check_request("HACOS1, HASIN1, HACOS2 AND HASIN2", "NSTEPREF (CARD 7 ITEM 2)", wide, 4 * sizeof(float));
  const int len = static_cast<int>(wide);
  for (RArr1* a : {&HACOS1, &HASIN1, &HACOS2, &HASIN2}) a->allocate(Dim(len));
  const float twopi = 6.2831855f;
  const float fourpi = 12.566371f;
  const float t0 = TUNIT * TSTART / DT;
  const float off = static_cast<float>(NREFPER - 2) * RSTEPREF + t0;
  S1C = S1S = S2C = S2S = 0.0f;
  for (int m = 1; m <= NSTEPREF; ++m) {
    const float t = static_cast<float>(m) + off;
    HACOS1(m) = std::cos(twopi * t / RSTEPREF);
    HASIN1(m) = std::sin(twopi * t / RSTEPREF);
    HACOS2(m) = std::cos(fourpi * t / RSTEPREF);
    HASIN2(m) = std::sin(fourpi * t / RSTEPREF);
    HACOS1(m + NSTEPREF) = HACOS1(m);
    HASIN1(m + NSTEPREF) = HASIN1(m);
    HACOS2(m + NSTEPREF) = HACOS2(m);
    HASIN2(m + NSTEPREF) = HASIN2(m);
    S1C += 2.0f * HACOS1(m) * HACOS1(m);
    S1S += 2.0f * HASIN1(m) * HASIN1(m);
    S2C += 2.0f * HACOS2(m) * HACOS2(m);
    S2S += 2.0f * HASIN2(m) * HASIN2(m);
  }
  const float det1 = S1C * S1S;
  HAI11 = S1S / det1;
  HAI12 = 0.0f;
  HAI22 = S1C / det1;
  const float det2 = S2C * S2S;
  HBI11 = S2S / det2;
  HBI12 = 0.0f;
  HBI22 = S2C / det2;
}

}  // namespace

void derive_run_constants() {
  // The triggers below divide by these counts.
  if (NSTEPREF == 0 || NDTMULT == 0)
    fatal({" NSTEPREF AND NDTMULT ON CARD     7 MUST NOT BE 0",
           " THE STEP COUNTS AND OUTPUT TRIGGERS DIVIDE BY THEM"},
          {6, 8, 7});
  check_output_divisors();

  // 1. Clock and step counts.
  NSTEPS = step_value(static_cast<long long>(NSTEPREF) * NREFPER / NDTMULT, "NSTEPS");
  RSTEPREF = static_cast<float>(NSTEPREF);
  DT = static_cast<float>(NDTMULT) * TREFPER / RSTEPREF;
  DTI = 1.0f / DT;
  DTMIN = DT;
  DT2 = 2.0f * DT;
  NRAMPBEG = step_value(static_cast<long long>(NPRAMPB) * NSTEPREF, "NRAMPBEG");
  NRAMPEND = step_value(static_cast<long long>(NPRAMPE) * NSTEPREF, "NRAMPEND");
  RAMPFAC = 0.0f;
  NRESPRTP = step_value(static_cast<long long>(NPRESPRT) * NSTEPREF / NDTMULT, "NRESPRTP");
  NRESPRTC = 1;
  NALTRMPS = step_value(static_cast<long long>(NPALTRMP) * NSTEPREF, "NALTRMPS");
  NBUOYRMP = step_value(static_cast<long long>(NPBUOYR) * NSTEPREF, "NBUOYRMP");
  NCORCNT = 1;
  N2PERIOD = step_value(2LL * NSTEPREF / NDTMULT, "N2PERIOD");
  NDISPBEG = step_value(static_cast<long long>(NSTEPS) - NSTEPREF + 2, "NDISPBEG");

  // 2. Physical, geometric and closure constants.
  PI = 3.1415927f;
  PI2 = 6.2831855f;
  G = 9.81f;
  GI = 1.0f / 9.81f;
  GI2 = 0.5f / 9.81f;
  GBUOY = 9.81f * BSC;
  CORCON2 = CORCON;
  CTE2P667 = std::pow(CTE2, 0.667f);
  CTE2P333 = std::pow(CTE2, 0.333f);
  KS = KC > 1 ? KC - 1 : 1;
  DZI = static_cast<float>(KC);
  DZ = 1.0f / DZI;
  DZSQ = DZ * DZ;
  AVBKGK = 2.0f * (1.0f - ABDAMP) * AVBKG * DZI;
  NLETTER = 49;

  // 3. Statistics and counters that the drivers and writers keep.
  ITRMAX = 0;
  ITRMIN = 1000;
  RSQMAX = 1.0E-9f;
  RSQMIN = 1000.0f;
  NMMTCNT = 1;
  NBALCNT = 1;
  NBALEVC = 1;
  NBALODC = 1;
  NBUDCNT = 1;
  NSAMCNT = 1;
  NSHOWC1 = 0;
  NSHOWC2 = 0;

  // 4. Timing accumulators.
  clear_timing();

  // 5. The interpolation cursors of the forcing series start at point 1.
  reset_series_cursors();

  // 6. Periodic output families.
  for (int k = 1; k <= 7; ++k) set_family(ICONHOUT(k), NCONHWPP(k), NCONHNXT(k), ICONH1ST(k));
  if (ICONHOUT(8) == 1)
    NCONHNXT(8) = step_value(static_cast<long long>(NSTEPREF / NCONHWPP(8)) / NDTMULT, "NCONHNXT(8)");
  set_family(IBEDOUT, NBEDWPP, NBEDNXT, IBED1ST);
  set_family(ISURFOUT, NSURFWPP, NSURFNXT, ISURF1ST);
  set_family(IVECHOUT, NVECHWPP, NVECHNXT, IVECH1ST);
  bool section_names = false;
  for (int k = 1; k <= 7; ++k) {
    set_family(ICNVOUT(k), NCNVWPP(k), NCNVNXT(k), ICNV1ST(k));
    section_names = section_names || ICNVOUT(k) == 1 || ICNVOUT(k) == 2;
  }
  if (section_names && NCNVSEC > 0)
    for (auto& names : CNVSECNMW) names = CNVSECNM;
  set_family(IVCNVOUT, NVCNVWPP, NVCNVNXT, IVCNV1ST);
  if ((IVCNVOUT == 1 || IVCNVOUT == 2) && NVCNVSEC > 0)
    for (auto& names : VCNVSECNMW) names = VCNVSECNM;

  // 7. Further first-write flags and start steps.
  if (I3DOUT == 1)
    N3DBEG = step_value(static_cast<long long>(NSTEPS) - (NSTEPREF - NSTEPREF / N3DWPP) / NDTMULT, "N3DBEG");
  N3DNXT = N3DBEG;
  for (int k = 1; k <= 7; ++k) {
    if (IRCONH(k) > 0) IRCONH1ST(k) = 1;
    if (IRCNVOUT(k) > 0) IRCNV1ST(k) = 1;
  }
  if (IRVECHOUT > 0) IRVEC1ST = 1;
  if (IRSURFOUT > 0) IRSURF1ST = 1;
  if (IRVCNVOUT > 0) IRVCNV1ST = 1;
  IDRIF1ST = 1;
  NDRIFTCNT = 1;
  IDRIF2ST = 1;
  ILSHA1ST = 1;
  if (ILSHA == 1) {
    NLSHANXT = step_value(static_cast<long long>(NSTEPS) - static_cast<long long>(NPLSHA) * NSTEPREF, "NLSHANXT");
    NLSHACNT = 0;
    check_lsha_record();
  }
  if (IRESTROUT == 1) IRESTR1ST = 1;
  ILINK1ST = IWASP > 0 ? 1 : 0;
  if (IBALSW > 0) {
    IBAL1ST = 1;
    IBALOD1ST = 1;
    IBALEV1ST = 1;
  }
  IBUD1ST = 1;
  NLRPDBEG.allocate(Dim(std::max(NLRPDREL, 1)));
  if (ILRPD > 0) {
    NLRPDBEG(1) = step_value(static_cast<long long>(NSTEPS) - NSTEPREF -
                                 (NSTEPREF - NSTEPREF / NLRPDREL) / NDTMULT,
                             "NLRPDBEG");
    for (int k = 1; k <= NLRPDREL - 1; ++k)
      NLRPDBEG(k + 1) = step_value(static_cast<long long>(NLRPDBEG(k)) + NSTEPREF / NLRPDREL, "NLRPDBEG");
    ILRPD1ST = 1;
  } else {
    ILRPD1ST = 0;
    NLRPDBEG(1) = step_value(static_cast<long long>(NSTEPS) + 2, "NLRPDBEG");
  }
  ITAUB1ST = 0;

  // 8. Tables of the tidal amplitude analysis.
  if (ISURFAMP > 0) set_tidal_tables();

  // 9. Layer weights of the open-boundary profiles.
  WTLBOT.allocate(Dim(std::max(KC, 1)));
  WTLTOP.allocate(Dim(std::max(KC, 1)));
  if (KC > 1) {
    for (int k = 1; k <= KC; ++k) {
      WTLBOT(k) = static_cast<float>(KC - k) / static_cast<float>(KC - 1);
      WTLTOP(k) = static_cast<float>(k - 1) / static_cast<float>(KC - 1);
    }
  } else if (KC == 1) {
    WTLBOT(1) = 0.5f;
    WTLTOP(1) = 0.5f;
  }
}

}  // namespace tamo
