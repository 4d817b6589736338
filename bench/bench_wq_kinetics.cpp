// Speed of the reference eutrophication kinetics (kinetics option 2) and
// of options 0, 1 and 3 (option 3 with per-cell light, ice cover and the
// temperature factor of the bed oxygen flux switched on), and option 3 on
// generalized vertical layers (WQSKE3GVC, ice cover on) with every third
// column of cells using only its upper 5 layers.
//
// The basin of the transport benchmark (200 x 200 cells of 100 m, 10
// layers, 5 m deep) in one block of cells, all 21 variables with silica,
// fecal bacteria and metal sorption modelled and macroalgae in every cell,
// rates of a temperate eutrophic lake. Reports ns per cell-layer per
// kinetics call on 1 and on 4 threads, and whether the 4-thread state after
// the calls equals the serial one bit for bit.
//
// Usage: bench_wq_kinetics [calls]   ("quick": one call)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_common.hpp"
#include "platform/stop.hpp"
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
#include "state/wqstep.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqtransport.hpp"

namespace {

using namespace tamo;

constexpr int NX = 200, NY = 200, NK = 10, NV = 21;

// The order matters here. The grid comes first because LA, LC and KC are read further down, and
// the variable, zone and table counts have to stand before size_wq_fields sizes the arrays that
// the rest of the function fills.
void set_up() {
  NCMAX = 4;
  bench::transport_basin(NX, NY, NK, 100.0f, 5.0f);
  NWQV = NV;
  NWQZ = NWQPS = NWQTS = 1;
  NWQTD = 401;
  NTSWQV = NV;
  IWQZ = 1;
  wq::size_wq_fields();
  IWQKIN = 2;
  IWQSI = IWQFCB = IWQSRP = 1;
  IWQSTOX = 1;
  IWQMALG = 1;
  IWQVLIM = 1;
  IWQBEN = 0;
  NDMWQ = 1;
  // Every interior cell, 2 to LA, goes into the one block, hence LA - 1 cells.
  LDW = LDMWQ = LA - 1;
  DTWQ = 0.01f;
  DTWQO2 = 0.005f;
  TUNIT = TSOUTFAC = 86400.0f;
  ZTOPFR.ensure(KC);
  // Share of the depth lying above the top of layer K, counted from the bed up: with 10 layers it
  // is 0.9 for K = 1 and 0 for the surface layer.
  for (int K = 1; K <= KC; ++K) ZTOPFR(K) = float(KC - K) / float(KC);
  // The temperature curves are tabulated once, one row per table temperature. The growth curve
  // peaks at 1 at 22 degrees and has fallen to about 0.67 at 32; the metabolic curve is 1 at 20
  // and roughly doubles by 30.
  for (int m = 1; m <= NWQTD; ++m) {
    const float t = wq::table_temperature(m);
    for (RArr1* a : {&TTGROWC, &TTGROWD, &TTGROWG, &TTGROWM, &TTDIAX}) (*a)(m) = std::exp(-0.004f * (t - 22.0f) * (t - 22.0f));
    for (RArr1* a : {&TTMETC, &TTMETD, &TTMETG, &TTMETM, &TTHYDR, &TTMINL}) (*a)(m) = std::exp(0.069f * (t - 20.0f));
    TTNITR(m) = 0.07f * std::exp(-0.0045f * (t - 27.0f) * (t - 27.0f));
    TTPSID(m) = 0.05f * std::exp(0.069f * (t - 20.0f));
    TTCODX(m, 1) = 20.0f * std::exp(0.041f * (t - 20.0f));
    WQTDKR(m, 1) = std::pow(1.024f, t - 20.0f);
    TTTAMR(m) = 0.01f * std::exp(0.05f * (t - 20.0f));
    // With x = 0.005 * 0.5 = 0.0025 the pair is 1 - x = 0.9975 and 1 / (1 + x), the explicit and
    // implicit halves of a centred decay step. The 0.005 repeats DTWQO2 as a literal, so a change
    // of the time step has to be made here too.
    TTFCB1(m) = 1.0f - 0.005f * 0.5f;
    TTFCB2(m) = 1.0f / (1.0f + 0.005f * 0.5f);
  }
  // Zone parameters need only entry 1, since NWQZ is 1 and IWQZMAP sends every cell to zone 1.
  PMC(1) = PMD(1) = PMG(1) = 2.5f, PMM(1) = 1.0f;
  BMRC(1) = BMRD(1) = BMRG(1) = 0.1f, BMRM(1) = 0.05f;
  PRRC(1) = PRRD(1) = PRRG(1) = 0.1f, PRRM(1) = 0.05f;
  WSC(1) = 0.1f, WSD(1) = 0.2f, WSG(1) = 0.3f, WSRP(1) = WSLP(1) = 1.0f, WSS(1) = 1.0f;
  KEBASE(1) = 0.45f, KDC(1) = 0.02f, KHRM(1) = 0.5f, DOPTM(1) = 1.0f, KHCOD(1) = 1.5f;
  REAC(1) = 1.0f, WQKRO(1) = 3.933f, IWQKA(1) = 1;
  KHNC = KHND = KHNG = KHNM = 0.01f, KHPC = KHPD = KHPG = KHPM = 0.001f, KHS = 0.05f, SALHALF = 9.0f;
  KECHL = -1.0f, CCHLC = CCHLD = CCHLG = 1.0f / 0.065f, DOPTC = DOPTD = DOPTG = 1.0f;
  // The three WQRADW weights add up to 1.
  WQIO = 300.0f, WQIOMIN = 40.0f, WQDAYFR = 0.5f, WQRADW0 = 0.7f, WQRADW1 = 0.2f, WQRADW2 = 0.1f;
  for (float& d : WQIOD) d = 300.0f;
  // Keep split fractions summing to 1 when changing them: 0.35 + 0.55 + 0.1 here, and likewise the
  // four FCM and the four FPRP to FPIP values below.
  FCRP = 0.35f, FCLP = 0.55f, FCDP = 0.1f, FCDC = FCDD = FCDG = 0.1f, KHRC = KHRD = KHRG = 0.5f;
  FCM1 = 0.35f, FCM2 = 0.55f, FCM3 = 0.1f, FCM4 = 0.0f;
  KRC = 0.005f, KLC = 0.075f, KHORDO = 0.5f, KHDNN = 0.1f, AANOX = 0.25f;
  FPRP = 0.1f, FPLP = 0.2f, FPDP = 0.5f, FPIP = 0.2f, KPO4P = 0.1f, KRP = 0.005f, KLP = 0.075f, KDP = 0.1f;
  CPPRM1 = 42.0f, CPPRM2 = 85.0f, CPPRM3 = 200.0f, FPM7 = 1.0f, FPDC = FPDD = FPDG = 0.5f, FPIC = FPID = FPIG = 0.5f;
  FNRP = 0.35f, FNLP = 0.55f, FNIP = 0.1f, FNIC = FNID = FNIG = 1.0f, ANCC = ANCD = ANCG = ANCM = 0.167f;
  WQNO3DOC = 0.933f, KHNITDO = 1.0f, KHNITN = 1.0f, KRN = 0.005f, KLN = 0.075f, KDN = 0.015f;
  FSIP = 1.0f, FSID = 1.0f, WQSICD = 0.5f, KSAP = 0.1f;
  WQO2C = 2.67f, WQO2NIT = 4.33f, WQO2CMP = WQO2CMR = 2.67f, WQTAMDOH = 1.0f, WQTAMSOL = 0.01f, WQTAMDO = 0.2f;
  MALGMIN = 0.001f;
  MALGCELL.fill(1.0f);
  PSHADE.fill(1.0f);
  IWQZMAP.fill(1);
  NPSLWQ.fill(0.0f);
  for (RArr1* f : {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2}) f->fill(0.0f);
  // Has to follow the loop above, which zeroes BFO2 along with the other fluxes.
  BFO2.fill(-1.0f);
  SCONC.fill(1.0f);
  for (RArr2* a : {&TEM, &SAL, &U, &V}) a->ensure(LC, KC);
  WINDSPD.ensure(LC);
  WINDSPD.fill(4.0f);
  for (RArr2* a : {&CHLWQ, &PO4DWQ, &SADWQ, &TAMPWQ}) a->fill(0.0f);
}

// The state depends on the indices alone, so each call rebuilds identical fields. The bitwise
// comparison of the serial and threaded runs rests on this.
void set_state() {
  for (int k = 1; k <= NK; ++k)
    for (int L = 2; L <= LA; ++L) {
      const int i = IL(L), j = JL(L);
      TEM(L, k) = 14.0f + 0.04f * float(i % 50) + 0.3f * float(k);
      SAL(L, k) = 0.02f * float(j % 60);
      // The remainders are shifted to give both signs: U spans -0.1 to 0.1 and V -0.08 to 0.08.
      U(L, k) = 0.01f * float((i + j) % 21 - 10);
      V(L, k) = 0.01f * float((i * 3 + j) % 17 - 8);
      // Runs one slot past the NV variables. Values lie between 0.2 and 0.8, so no concentration
      // starts at zero.
      for (int nw = 1; nw <= NV + 1; ++nw) WQWC(L, k, nw) = 0.2f + 0.05f * float((i + 3 * nw + k) % 13);
      // Replaces the general pattern in slot 19 with 6.0 to 7.9, and so must come after the loop.
      WQWC(L, k, 19) = 6.0f + 0.1f * float(j % 20);
      CHLWQ(L, k) = 10.0f;
      PO4DWQ(L, k) = 0.5f * WQWC(L, k, 10);
      SADWQ(L, k) = 0.5f * WQWC(L, k, 17);
      TAMPWQ(L, k) = 0.5f * WQWC(L, k, 20);
    }
}

// The kinetics option being timed.
void (*g_kinetics)() = &WQSKE2;

// Returns the seconds spent inside the kinetics alone. The state is not reset between timed calls,
// so each one continues from the result of the last.
double time_calls(int calls) {
  set_state();
  WQWCO = WQWC;
  g_kinetics();  // warm-up, sizes the work arrays
  // The warm-up call has altered the state; start the timed calls from the initial one again.
  set_state();
  double total = 0.0;
  for (int c = 0; c < calls; ++c) {
    // Refreshed before every call, ahead of the clock, so that this assignment stays out of the
    // figure.
    WQWCO = WQWC;
    const auto t0 = std::chrono::steady_clock::now();
    g_kinetics();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  // "quick" takes precedence. Otherwise the count is at least 1, also for text that atoi reads as
  // 0, and 10 without an argument.
  const int calls = quick ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  try {
    set_up();
    for (int nw = 1; nw <= NV; ++nw) IWQACT(nw) = 1;
    for (RArr1* a : {&WQIOL, &WQIOL1, &WQIOL2, &ICECOVF}) a->ensure(LC);
    for (int L = 2; L <= LA; ++L) {
      WQIOL(L) = 250.0f + 0.5f * float(IL(L) % 40);
      WQIOL1(L) = WQIOL2(L) = 300.0f;
      // Full ice on every fourth row and none elsewhere, so both cases occur in one run.
      ICECOVF(L) = JL(L) % 4 == 0 ? 1.0f : 0.0f;
    }
    // Nominal count, also used for the generalized option, where about a sixth of these
    // cell-layers are inactive; its figure is therefore not per active cell-layer.
    const double cells = double(NX) * NY * NK;
    std::printf("kinetics, %dx%dx%d, %d variables and macroalgae, silica, bacteria, metal sorption, %d calls\n", NX,
                NY, NK, NV, calls);
    std::printf("%-34s %12s %12s   ns per cell-layer per kinetics call\n", "", "1 thread", "4 threads");
    const struct {
      const char* name;
      void (*kinetics)();
      int sun, ice;
      float theta;
    } options[] = {{"option 2 (reference)", &WQSKE2, 0, 0, 0.0f},
                   {"option 0 (DOC, NH4, DO)", &WQSKE0, 0, 0, 0.0f},
                   {"option 1", &WQSKE1, 0, 0, 0.0f},
                   {"option 3, cell light, ice, THSOD", &WQSKE3, 2, 1, 1.05f},
                   {"option 3 generalized, ice", &WQSKE3GVC, 0, 1, 0.0f}};
    bool all_same = true;
    for (int L = 2; L <= LA; ++L) SWVEL(L) = 1.0f;
    // Set once ahead of the loop, so these layer counts are already in place while the first four
    // options run.
    bench::gvc_layers(NX, NY, [](int i, int) { return i % 3 == 0 ? 5 : NK; });
    for (const auto& o : options) {
      // time_calls receives only a call count, so the routine to time reaches it through this
      // global.
      g_kinetics = o.kinetics;
      // All three switches are rewritten for each row, so that no setting carries over from the
      // previous option.
      IWQSUN = o.sun;
      ICEOPT = o.ice;
      KTBFLX = o.theta;
      double ns[2];
      const bool same = bench::one_and_four_threads(time_calls, calls, cells, WQWC, ns);
      std::printf("%-34s %12.2f %12.2f   4 threads bitwise equal to 1: %s\n", o.name, ns[0], ns[1],
                  same ? "yes" : "NO");
      // A mismatch is remembered rather than returned at once: the remaining options still get
      // timed and printed before the exit status becomes 1.
      all_same = all_same && same;
    }
    if (!all_same) return 1;
  } catch (const RunStop& s) {
    std::fprintf(stderr, "stopped: %s\n", s.reason.c_str());
    return 1;
  }
  return 0;
}
