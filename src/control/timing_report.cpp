/*
 * Marks the start of the run on two clocks and, once the driver has finished, prints the
 * accumulated section timers, processor times and peak memory. The start must be recorded first,
 * since the elapsed time is the difference from that stored monotonic instant. Units 6 and 8 get
 * tables in seconds from one shared routine; unit 9 gets its own listing, which ends in hours. A
 * unit that is not open is skipped.
 */
#include "control/timing_report.hpp"

#include <algorithm>

#include "platform/clock.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/grid.hpp"
#include "state/section_timers.hpp"

namespace tamo {

namespace {
float WALLT0 = 0.0f;          // wall-clock seconds since midnight at start
double run_start_mono = 0.0;  // the same instant on the monotonic clock
}  // namespace

void set_run_start() {
  WALLT0 = wall_seconds_since_midnight();
  run_start_mono = monotonic_seconds();
}

void write_timing_report() {
  // Elapsed time from the monotonic clock, so that a run crossing midnight
  // or lasting longer than a day reports its true length.
  float elapsed = static_cast<float>(monotonic_seconds() - run_start_mono);
  (void)WALLT0;
  float cpuuser = 0.0f, cpusys = 0.0f;
  process_times(cpuuser, cpusys);
  float cputot = cpuuser + cpusys;
  TIMELOG(N, TIMEDAY);

  const char* pair = "(A,F16.2,A,F16.2)";
  // One layout serves both timer sets: with wt false it prints the heading, the T timers and the
  // processor and elapsed lines; with wt true only the WT timers, as a continuation without a
  // heading.
  auto seconds_block = [&](io::Unit& u, bool wt) {
    const io::FFormat& f = io::cached_format(pair);
    auto line = [&](const char* a, float x, const char* b, float y) {
      f.write(u, {a, x, b, y});
      u.write_line("");
    };
    if (!wt) {
      u.write_line("");
      u.write_line("");
      u.write_line(" TIMING INFORMATION IN SECONDS");
      u.write_line("");
    }
    line(" THDMT  = ", wt ? WTHDMT : THDMT, "  TCONG  = ", wt ? WTCONG : TCONG);
    line(" TPUV   = ", wt ? WTPUV : TPUV, "  TSSED  = ", wt ? WTSSED : TSSED);
    line(" TCEXP  = ", wt ? WTCEXP : TCEXP, "  TAVB   = ", wt ? WTAVB : TAVB);
    line(" TUVW   = ", wt ? WTUVW : TUVW, "  TQQQ   = ", wt ? WTQQQ : TQQQ);
    line(" TVDIF  = ", wt ? WTVDIF : TVDIF, "  TSADV  = ", wt ? WTSADV : TSADV);
    line(" TLRPD  = ", wt ? WTLRPD : TLRPD, "  TTBXY  = ", wt ? WTTBXY : TTBXY);
    line(" TWQDIF = ", wt ? WTWQDIF : TWQDIF, "  TWQADV = ", wt ? WTWQADV : TWQADV);
    line(" TWQKIN = ", wt ? WTWQKIN : TWQKIN, "  TWQSED = ", wt ? WTWQSED : TWQSED);
    if (!wt) {
      line(" USER CPU      = ", cpuuser, "  SYSTEM CPU  = ", cpusys);
      line(" ELLAPSED TIME = ", elapsed, "  CPU TIME    = ", cputot);
    }
  };
  for (int unit : {6, 8})
    if (io::Unit* u = io::find(unit)) seconds_block(*u, false);
  if (ITIMING != 0)
    for (int unit : {6, 8})
      if (io::Unit* u = io::find(unit)) seconds_block(*u, true);
  // What the grid cost: the peak resident size of the run and its share
  // per water cell and layer.
  if (io::Unit* u = io::find(8)) {
    const double peak = peak_resident_bytes();
    // With LC = 1002 and KC = 10 a peak of 50,000,000 bytes is shared by 10,000 cell-layers, 5000
    // bytes each. The lower bounds of 1 keep an empty grid from dividing by zero.
    const double cell_layers = std::max(1.0, double(LC - 2) * std::max(KC, 1));
    io::cached_format("(A,F12.1,A,F10.0,A)")
        .write(*u, {" PEAK RESIDENT MEMORY =", float(peak / 1048576.0), " MB,", float(peak / cell_layers),
                    " BYTES PER CELL-LAYER"});
    u->write_line("");
  }

  // Converted in place, so the blocks in seconds must be written before this point; 7200 s becomes
  // 2.0.
  elapsed /= 3600.0f;
  cputot /= 3600.0f;
  io::Unit* t = io::find(9);
  if (!t) return;
  const io::FFormat& f = io::cached_format(pair);
  auto wline = [&](const char* a, float x, const char* b, float y) {
    f.write(*t, {a, x, b, y});
    t->write_line("");
  };
  // These WT values are still in seconds and are written whatever ITIMING holds.
  wline(" WTHDMT = ", WTHDMT, "  WTCONG = ", WTCONG);
  wline(" WTPUV  = ", WTPUV, "  WTCGRS = ", WTCGRS);
  wline(" WTCEXP = ", WTCEXP, "  WTAVB  = ", WTAVB);
  wline(" WTUVW  = ", WTUVW, "  WTQQQ  = ", WTQQQ);
  wline(" WTVDIF = ", WTVDIF, "  WTSADV = ", WTSADV);
  io::cached_format("(A,F16.2)").write(*t, {" WTLRPD = ", WTLRPD});
  t->write_line("");
  wline(" WTWQDIF = ", WTWQDIF, "  WTWQADV = ", WTWQADV);
  wline(" WTWQKIN = ", WTWQKIN, "  WTWQSED = ", WTWQSED);

  // Works on a copy, leaving the global timers in seconds. elapsed and cputot are already in hours
  // and must not pass through it again.
  auto hr = [](float x) { return x / 3600.0f; };
  t->write_line("");
  t->write_line("");
  t->write_line("***TIMING (Hours)");
  f.write(*t, {"T HDMT       = ", hr(THDMT), "  T CONG GRAD  = ", hr(TCONG)});
  f.write(*t, {"T P&UV VELS  = ", hr(TPUV), "  T SSEDTOX    = ", hr(TSSED)});
  f.write(*t, {"T EXPLICIT   = ", hr(TCEXP), "  T C VERT V&D = ", hr(TAVB)});
  f.write(*t, {"T CALC UVW   = ", hr(TUVW), "  T TURB QQQ   = ", hr(TQQQ)});
  f.write(*t, {"T VERT DFUSN = ", hr(TVDIF), "  T ADV TRANSP = ", hr(TSADV)});
  f.write(*t, {"TLRPD        = ", hr(TLRPD), "  T MISC TIME  = ", hr(TMISC)});
  f.write(*t, {"CPU USER     = ", hr(cpuuser), "  CPU SYSTEM   = ", hr(cpusys)});
  f.write(*t, {"ELAPSED TIME = ", elapsed, "  CPU TIME     = ", cputot});
}

}  // namespace tamo
