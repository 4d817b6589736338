// Interval statistics of the water column and their binary snapshots:
// averages, minima and maxima ("WQWCAVG.BIN", "WQWCMIN.BIN",
// "WQWCMAX.BIN") with the averaged lines of the time-series cells in
// "WQWCTS.OUT", the dissolved-oxygen components ("WQDOCOMP.BIN") and the
// diurnal oxygen terms ("WQDIURDO.BIN").
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/wqbin.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqout_column.hpp"

namespace tamo {

namespace {

using wq::kStateSlots;

// Quantities of the water-column statistics after the 22 state variables;
// those up to kFold have minima and maxima, the last three sums only.
enum Quantity : int {
  kSal = kStateSlots + 1,
  kTem,
  kTss,
  kKet,
  kToc,
  kPoc,
  kTn,
  kPon,
  kTp,
  kPop,
  kSad,
  kFold = kSad,
  kPo4d,
  kTsi,
  kBod5,
  kQuantities = kBod5
};

constexpr int kComponents = 33;
constexpr int kDiurnal = 20;
constexpr float kUnvisitedMinimum = 9.99E21f;

bool g_first_call = true;
std::vector<wq::Bod5Factors> g_bod5;   // per parameter zone
std::vector<unsigned char> g_series;   // 1 for a time-series cell

void size_fields() {
  WCSUM.ensure(LC, KC, kQuantities);
  if (ISWQMIN > 0) WCMIN.ensure(LC, KC, kFold);
  if (ISWQMAX > 0) WCMAX.ensure(LC, KC, kFold);
  if (ISDIURDO > 0) DIUSUM.ensure(LC, KC, kDiurnal);
  DOCOMPSUM.ensure(LC, KC, kComponents);
  for (RArr2* a : {&KETOT, &WQPC, &WQPD, &WQPG, &WQPM, &WQBMC, &WQBMD, &WQBMG, &WQBMM}) a->ensure(LC, KC);
  for (RArr1* a : {&WQSODA, &WQREAK}) a->ensure(LC);
}

// The record of the water-column list from statistics s (the average,
// minimum or maximum of each quantity), with the chlorophyll entries from
// the algal carbon and the dissolved phosphate its interval average.
template <class Stat>
int column_record(const Stat& s, float po4d_avg, float* v) {
  v[0] = s(kSal);
  v[1] = CCHLC * s(1) + CCHLD * s(2) + CCHLG * s(3);
  v[2] = s(19);
  v[3] = s(kToc);
  v[4] = s(6);
  v[5] = s(kPoc);
  v[6] = s(kTn);
  v[7] = s(13);
  v[8] = s(14);
  v[9] = s(15);
  v[10] = s(kPon);
  v[11] = s(kTp);
  v[12] = s(9);
  v[13] = s(kPop);
  v[14] = po4d_avg;
  v[15] = s(kSad);
  v[16] = s(21);
  v[17] = s(18);
  v[18] = CCHLD * s(2);
  v[19] = CCHLG * s(3);
  v[20] = s(kTss);
  v[21] = s(kKet);
  v[22] = s(kTem);
  if (IWQMALG <= 0) return 23;
  v[23] = CCHLM * s(22);
  return 24;
}

// The averages, minima and maxima of the interval, with the time-series
// lines of "WQWCTS.OUT".
void water_column_output() {
  const float tavg = static_cast<float>(TSUMWC / NSUMWC);
  ++NRECWC;
  const float rn = 1.0f / static_cast<float>(NSUMWC);
  g_series.assign(static_cast<std::size_t>(LC) + 1, 0);
  for (int m = 1; m <= IWQTS; ++m) {
    const int L = LWQTS(m);
    if (L >= 2 && L <= LA) g_series[static_cast<std::size_t>(L)] = 1;
  }

  outfile::open_append(1, "WQWCTS.OUT");
  long rec = 0;
  if (ISWQAVG > 0) {
    if (io::is_open(2)) fatal({"ERROR:  UNIT=2 ALREADY OPENED.", "TAMO HALTED"});
    rec = wq::open_snapshot(2, "WQWCAVG.BIN", RECLWC, NRECWC, tavg, IRECAVG);
  }
  io::FList line;
  line.reserve(26);
  float v[24];
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      auto avg = [&](int q) { return WCSUM(L, K, q) * rn; };
      if (g_series[static_cast<std::size_t>(L)]) {
        line.clear();
        line << IL(L) << JL(L) << K << tavg << CCHLC * avg(1) + CCHLD * avg(2) + CCHLG * avg(3) << avg(kToc)
             << avg(6) << avg(kTp) << avg(9) << avg(10) << avg(kPo4d) << CCHLC * avg(1) << avg(kTn) << avg(13)
             << avg(14) << avg(15) << avg(kTsi) << avg(16) << avg(17) << avg(kSad) << avg(kBod5) << avg(19)
             << CCHLD * avg(2) << CCHLG * avg(3) << avg(NWQV);
        if (IWQMALG > 0) line << CCHLM * avg(22);
        io::fwrite(1, IWQMALG > 0 ? "(3I5,F11.5,1P,22E11.3)" : "(3I5,F11.5,1P,21E11.3)", line);
      }
      if (ISWQAVG > 0) {
        const int n = column_record(avg, avg(kPo4d), v);
        io::get(2).write_direct(rec++, v, sizeof(float) * n);
      }
    }
  io::close(1);
  if (ISWQAVG > 0) {
    IRECAVG = static_cast<int>(rec);
    wq::close_snapshot(2, "WQWCAVG.BIN");
  }

  // Minima and maxima, the dissolved phosphate entry the interval average.
  struct Extreme {
    int sw;
    const char* file;
    const RArr3* stat;
    int* irec;
  };
  for (const Extreme& e : {Extreme{ISWQMIN, "WQWCMIN.BIN", &WCMIN, &IRECMIN},
                           Extreme{ISWQMAX, "WQWCMAX.BIN", &WCMAX, &IRECMAX}}) {
    if (e.sw <= 0) continue;
    rec = wq::open_snapshot(2, e.file, RECLWC, NRECWC, tavg, *e.irec);
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= KC; ++K) {
        auto s = [&](int q) { return (*e.stat)(L, K, q); };
        const int n = column_record(s, WCSUM(L, K, kPo4d) * rn, v);
        io::get(2).write_direct(rec++, v, sizeof(float) * n);
      }
    *e.irec = static_cast<int>(rec);
    wq::close_snapshot(2, e.file);
  }
}

// Interval means of the dissolved-oxygen components. An interval without
// a kinetics call has no mean and writes no snapshot.
void component_output() {
  if (NSUMCOMP < 1) return;
  const float tavg = static_cast<float>(TSUMCOMP / NSUMCOMP);
  ++NRECCOMP;
  long rec = wq::open_snapshot(2, "WQDOCOMP.BIN", RECLCOMP, NRECCOMP, tavg, IRECCOMP);
  const float rn = 1.0f / static_cast<float>(NSUMCOMP);
  float v[kComponents];
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      for (int q = 1; q <= kComponents; ++q) v[q - 1] = DOCOMPSUM(L, K, q) * rn;
      io::get(2).write_direct(rec++, v, sizeof v);
    }
  IRECCOMP = static_cast<int>(rec);
  wq::close_snapshot(2, "WQDOCOMP.BIN");
}

// Interval means of the diurnal terms; the total chlorophyll is the sum of
// the three group means, macroalgae last when modelled.
void diurnal_output() {
  const float tavg = static_cast<float>(TSUMDIU / NSUMDIU);
  ++NRECDIU;
  long rec = wq::open_snapshot(2, "WQDIURDO.BIN", RECLDIU, NRECDIU, tavg, IRECDIU);
  const float rn = 1.0f / static_cast<float>(NSUMDIU);
  const std::size_t n = IWQMALG > 0 ? 20 : 19;
  float v[kDiurnal];
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      for (int q = 1; q <= 18; ++q) v[q - 1] = DIUSUM(L, K, q) * rn;
      v[18] = v[15] + v[16] + v[17];
      v[19] = DIUSUM(L, K, 20) * rn;
      io::get(2).write_direct(rec++, v, sizeof(float) * n);
    }
  IRECDIU = static_cast<int>(rec);
  wq::close_snapshot(2, "WQDIURDO.BIN");
}

// Adds the quantities of a cell and layer to the statistics.
void accumulate(int L, int K, bool fold_min, bool fold_max, bool diurnal) {
  float q[kQuantities + 1];
  {
    wq::step_average(L, K, q);
    const float sedsum = wq::suspended_sediment(L, K);
    const wq::Totals t = wq::totals(q, sedsum, g_bod5[static_cast<std::size_t>(IWQZMAP(L, K))]);
    const float sal = std::max(SAL(L, K), 0.0f);
    q[kSal] = sal;
    q[kTem] = TEM(L, K);
    q[kTss] = std::max(sedsum, 0.0f);
    q[kKet] = KETOT(L, K);
    q[kToc] = t.toc;
    q[kPoc] = t.poc;
    q[kTn] = t.tn;
    q[kPon] = t.pon;
    q[kTp] = t.tp;
    q[kPop] = t.pop;
    q[kSad] = t.sad;
    q[kPo4d] = t.po4d;
    q[kTsi] = t.tsi;
    q[kBod5] = t.bod5;
    for (int n = 1; n <= kQuantities; ++n) WCSUM(L, K, n) += q[n];
    if (fold_min)
      for (int n = 1; n <= kFold; ++n) WCMIN(L, K, n) = std::min(WCMIN(L, K, n), q[n]);
    if (fold_max)
      for (int n = 1; n <= kFold; ++n) WCMAX(L, K, n) = std::max(WCMAX(L, K, n), q[n]);
    if (!diurnal) return;
    const float bc = q[1], bd = q[2], bg = q[3], malg = q[22];
    const float o2c = 0.5f * WQO2C;
    float d[kDiurnal + 1];
    d[1] = sal;
    d[2] = TEM(L, K);
    d[3] = dosat(TEM(L, K), sal);
    d[4] = std::max(q[19], 0.0f);
    d[5] = K == 1 ? WQSODA(L) : 0.0f;
    d[6] = K == KC ? WQREAK(L) : 0.0f;
    d[7] = DZC(K) * HP(L);
    d[8] = WQPC(L, K) * o2c * bc;
    d[9] = WQBMC(L, K) * o2c * bc;
    d[10] = WQPD(L, K) * o2c * bd;
    d[11] = WQBMD(L, K) * o2c * bd;
    d[12] = WQPG(L, K) * o2c * bg;
    d[13] = WQBMG(L, K) * o2c * bg;
    d[14] = WQPM(L, K) * 0.5f * WQO2CMP * malg;
    d[15] = WQBMM(L, K) * 0.5f * WQO2CMR * malg;
    d[16] = CCHLC * bc;
    d[17] = CCHLD * bd;
    d[18] = CCHLG * bg;
    d[19] = 0.0f;
    d[20] = CCHLM * malg;
    for (int n = 1; n <= kDiurnal; ++n)
      if (n != 19) DIUSUM(L, K, n) += d[n];
  }
}

}  // namespace

bool wq_binary_output_on() {
  return ISWQAVG > 0 || ISWQMIN > 0 || ISWQMAX > 0 || ISDIURDO > 0 || ISCOMP > 0;
}

void WQWCAVG0() {
  size_fields();
  WCSUM.fill(0.0f);
  if (WCMIN.allocated()) WCMIN.fill(kUnvisitedMinimum);
  if (WCMAX.allocated()) WCMAX.fill(0.0f);
  TSUMWC = 0.0;
  NSUMWC = 0;
}

void WQDOCOMP0() {
  size_fields();
  DOCOMPSUM.fill(0.0f);
  TSUMCOMP = 0.0;
  NSUMCOMP = 0;
}

void WQDIUR0() {
  size_fields();
  if (DIUSUM.allocated()) DIUSUM.fill(0.0f);
  TSUMDIU = 0.0;
  NSUMDIU = 0;
}

void WWQWCBIN() {
  if (g_first_call) {
    INITBIN();
    INITBIN2();
    g_first_call = false;
    // Nothing has been added to the statistics before the first call; the
    // component sums may already hold the kinetics' additions and are kept.
    WQWCAVG0();
    WQDIUR0();
  }
  const double time = sm::output_time();

  // The five-day oxygen demand factors of the zones, from the rates as the
  // reader left them.
  g_bod5.resize(static_cast<std::size_t>(std::max(IWQZ, 1)) + 1);
  for (int z = 1; z <= std::max(IWQZ, 1); ++z) g_bod5[static_cast<std::size_t>(z)] = wq::bod5_factors(z);

  const bool fold_min = ISWQMIN > 0 && WCMIN.allocated(), fold_max = ISWQMAX > 0 && WCMAX.allocated();
  const bool diurnal = ISDIURDO > 0 && DIUSUM.allocated();
  // Layer by layer over the cells, so that each quantity is swept at unit
  // stride; every cell and layer is independent of the others.
#pragma omp parallel for collapse(2) schedule(static) if (wide_grid())
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) accumulate(L, K, fold_min, fold_max, diurnal);
  TSUMWC += time;
  TSUMDIU += time;
  ++NSUMWC;
  ++NSUMDIU;

  if (IWQTSDT > 0 && ITNWQ % IWQTSDT == 0) {
    water_column_output();
    if (ISCOMP > 0) {
      component_output();
      WQDOCOMP0();
    }
    WQWCAVG0();
  }
  if (IWQDIUDT > 0 && ITNWQ % IWQDIUDT == 0) {
    if (ISDIURDO > 0) diurnal_output();
    WQDIUR0();
  }
}

namespace wq {

// Lets a test start the writer afresh, as at program start.
void reset_binary_writer() { g_first_call = true; }

}  // namespace wq

}  // namespace tamo
