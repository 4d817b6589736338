// WQ3D: one water-quality step. The run-time inputs are brought to the
// model time (keyed to ITNWQ before its advance), the step counter advances
// by the base steps the call covers, the state is transported (bracketed by
// the dissolved-oxygen transport budget) and copied to WQWCO, and on every
// IWQDT-th call the kinetics, the negative-value log, the time series and
// the diagenesis step run. A state that is not finite stops the run, with
// the crash dump, before any output of the call.
//
// Reads the option switches of "WQ3DWC.INP" and "WQ3DSD.INP", the clock,
// the solar radiation SOLRAD and ice cover ICECOVF; writes ITNWQ, WQKCNT,
// the next update steps, the light history WQIOD, WQIOL.., WQIO, WQDAYFR,
// WQWC, WQWCO, the oxygen-component sums and TWQKIN, TWQSED.
#include <algorithm>
#include <string>

#include "platform/finite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/section_timers.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wq3dinit.hpp"
#include "waterquality/wqmembers.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

// Slots of the transport and total components in the oxygen-component sums
// (the order of "WQDOCOMP.BIN": DO_TRANSPORT, DO_ALL_COMPONENTS).
constexpr int kDoTransport = 31, kDoAll = 32;

// Adds sign x DTWQ dz DO of every water cell and layer to the transport
// and total components, dz = DZC HP the layer thickness (GVCSCL DZC HP on
// generalized layers, as the kinetics components take it); before and
// after the transport, the two calls add the transport's change of the
// layer's oxygen content (g/m2 per step).
void oxygen_transport_budget(float sign) {
  if (!DOCOMPSUM.allocated() || DOCOMPSUM.ubound(3) < kDoAll) return;
  const bool gvc = IGVC == 1 && GVCSCL.allocated();
  for (int K = 1; K <= KC; ++K) {
    const float f = DTWQ * DZC(K);
    for (int L = 2; L <= LA; ++L) {
      const float m = gvc ? sign * (DTWQ * (GVCSCL(L) * DZC(K) * HP(L)) * WQWC(L, K, 19))
                          : sign * (f * HP(L) * WQWC(L, K, 19));
      DOCOMPSUM(L, K, kDoTransport) += m;
      DOCOMPSUM(L, K, kDoAll) += m;
    }
  }
}

// Stops the run when the water-column state holds a value that is not a
// finite number: the variable, cell and value on the console and in the
// run log, the crash dump, exit status 1. No output of the step sees it.
void stop_if_state_not_finite() {
  const int nv = std::min(IWQMALG > 0 ? NWQV + 1 : NWQV, WQWC.ubound(3));
  const std::size_t n = static_cast<std::size_t>(std::max(LA - 1, 0));
  for (int nw = 1; nw <= nv; ++nw)
    for (int K = 1; K <= KC; ++K) {
      const std::size_t i = first_not_finite(WQWC.ptr(2, K, nw), n);
      if (i == n) continue;
      const int L = 2 + static_cast<int>(i);
      const std::string line =
          io::fstring("(A,A,A,4I5,A,I8,A,E11.3)", {" WATER-QUALITY VARIABLE ", WQVCODE[static_cast<std::size_t>(std::min(nw, 22))],
                                                   " IS NOT A FINITE NUMBER AT L, I, J, K =", L, IL(L), JL(L), K,
                                                   ", ITNWQ =", ITNWQ, ": ", WQWC(L, K, nw)});
      for (int u : {6, 8})
        if (io::Unit* unit = io::find(u)) unit->write_line(line);
      io::close(8);
      RSTWRITE(1);
      stop_run(1, line);
    }
}

bool in_window(int beg, int end) { return beg <= ITNWQ && ITNWQ <= end; }
bool on_interval(int every) { return every > 0 && ITNWQ % every == 0; }

}  // namespace

namespace wq {

int steps_per_day() {
  // Single precision, the division first, truncated toward zero.
  const float perday = (86400.0f / TREFPER) * static_cast<float>(NSTEPREF);
  return perday >= 1.0f && perday < 2.0e9f ? static_cast<int>(perday) : 0;
}

}  // namespace wq

void WQ3D() {
  const WqMembers& m = wq_members();

  // 1-4. Block readers and boundary series, keyed to ITNWQ before its advance.
  if (IWQICI == 1 && ITNWQ == NXTICI) m.RWQICI(NXTICI);
  m.RCWQSR();
  if (IWQAGR == 1 && ITNWQ == NXTAGR) m.RWQAGR(NXTAGR);
  if (IWQSTL == 1 && ITNWQ == NXTSTL) m.RWQSTL(NXTSTL);

  // 5. Day boundary: the domain light of the last three days moves on.
  const int nday = wq::steps_per_day();
  if (nday > 0 && N % nday == 0) {
    WQIOD[2] = WQIOD[1];
    WQIOD[1] = WQIOD[0];
    WQIOD[0] = WQIO;
  }
  // 6. Daily light from "SUNDAY.INP".
  if (IWQSUN == 1) {
    m.RWQSUN();
    WQIO = SUNSOLT;
    WQDAYFR = SUNFRDT;
  }
  // 7. Light of each cell from the solar radiation (W/m2 to Ly/day of
  // photosynthetically active light), dimmed under ice; the last two calls
  // kept.
  if (IWQSUN == 2) {
    for (int L = 2; L <= LA; ++L) {
      WQIOL2(L) = WQIOL1(L);
      WQIOL1(L) = WQIOL(L);
      const float ice = ICECOVF.allocated() ? ICECOVF(L) : 0.0f;
      WQIOL(L) = SOLRAD(L) * 2.065f * WQPARFR * ((1.0f - ice) + ice * WQLIGHTF);
    }
    WQDAYFR = 1.0f;
  }
  // 8-11. Benthic fluxes by day, point-source and deposition loads, the
  // diagenesis initial-state blocks.
  if (IWQBEN == 2) {
    float tday = IDTDYN == 0 ? (static_cast<float>(N) * DT + TUNIT * TSTART) / 86400.0f
                             : static_cast<float>(TIMESEC / 86400.0);
    if (tday >= BENDAY) m.RWQBENZ(tday);
  }
  if (IWQPSL > 0) m.RWQPSL();
  m.WQATMDEP();
  if (IWQBEN == 1 && ISMICI == 1 && ITNWQ == NXTSDICI) m.RWQSDICI(NXTSDICI);

  // 12. The base steps this call covers: a pair of levels on three-level
  // runs, the pass (NSTEPINC steps under dynamic stepping) on two-level runs.
  ITNWQ += wq_base_steps();

  // 13-15. Transport within the oxygen budget.
  oxygen_transport_budget(-1.0f);
  if (IGVC == 1)
    m.CALWQCGVC();
  else
    m.CALWQC();
  oxygen_transport_budget(1.0f);

  // 16. The kinetics start from the transported state; until they advance
  // a variable its WQWCO is its value, not a sum of two.
  const int ncopy = IWQMALG > 0 ? NWQV + 1 : NWQV;
  for (int nw = 1; nw <= ncopy; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWCO(L, K, nw) = WQWC(L, K, nw);
  WQADVANCED.fill(false);

  // 17. Every IWQDT-th call goes on.
  ++WQKCNT;
  if (WQKCNT != IWQDT) {
    stop_if_state_not_finite();
    return;
  }
  WQKCNT = 0;

  // 18. Kinetics of the option (none outside 0..3).
  if (WqMembers::Fn0 kinetics = selected_kinetics(m)) {
    SectionTimer timer;
    kinetics();
    timer.add_to(TWQKIN, &WTWQKIN);
  }
  stop_if_state_not_finite();
  // 19-20. Outputs.
  m.WWQNEG();
  if (in_window(IWQTSBEG, IWQTSEND) && on_interval(IWQTSDT)) m.WWQWCTS();
  if (wq_binary_output_on()) m.WWQWCBIN();
  // 21. Diagenesis and its outputs.
  if (IWQBEN == 1) {
    SectionTimer timer;
    // The overlying water is each cell's bottom active layer on
    // generalized layers.
    if (IGVC == 1)
      m.SMSTEPGVC();
    else
      m.SMSTEP();
    timer.add_to(TWQSED, &WTWQSED);
    if (ISMTS > 0 && in_window(ISMTSB, ISMTSE) && on_interval(ISMTSDT)) m.WWQSDTS();
    if (in_window(ISMTSB, ISMTSE)) m.WWQSDBIN();
  }
}

}  // namespace tamo
