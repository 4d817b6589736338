// RCWQSR, RWQPSL, WQATMDEP: the boundary concentration series, the
// point-source loads and the wet-deposition loads of the water-quality step.
#include <algorithm>
#include <string>
#include <vector>

#include "input/satellite.hpp"
#include "input/series.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "waterquality/inputs.hpp"

namespace tamo {

namespace wq {

float model_seconds() {
  // The result is a float, so past 16,777,216 s (about 194 days) neighbouring values are 2 s
  // apart. The readers here divide it by a series' own time factor or by 86400.
  return IDTDYN != 0 ? static_cast<float>(TIMESEC) : static_cast<float>(N) * DT + TUNIT * TSTART;
}

namespace {

// Cells that received a point-source load on the last call: only they are
// cleared on the next one.
std::vector<int> g_loaded_cells;
// Names of the series files by variable, formed once when they are read.
std::vector<std::string> g_series_names;
// The point of the last series read, as the read-error line gives it: a
// failed series head names the last point read before it (0 at the start).
int g_last_point = 0;

// I2.2 pads the variable number to two digits, so variable 7 gives CWQSR07.INP.
std::string series_file(int nw) {
  return io::fstring("('CWQSR',I2.2,'.INP')", {nw});
}

// One series of a file as read: head, point times (shift included) and
// values point by point, KC a point.
struct StagedSeries {
  int points = 0;
  // tfac is the number of seconds in one time unit of the series: callers divide the model time by
  // it, so 86400 means times in days. tadd is in those same units and is already contained in
  // time.
  float tfac = 1.0f, tadd = 0.0f;
  std::vector<float> time, value;
};

// A tested free-format read of a series file; a fault or an early end stops
// the run with the file's read-error line, the file and the line.
template <class E, class F>
void series_read(SatelliteFile& f, const E& error_line, F&& items) {
  // error_line is a callable run only after a failure, and it captures the point counter by
  // reference, so the message carries the point reached at that moment.
  io::ListReader r(f.text());
  items(r);
  if (r.finish() != io::IoStatus::Ok)
    fatal(error_line() + " IN FILE " + f.name() + " AT LINE " + std::to_string(r.line_number()), {6, 8});
}

// Stages one file without touching the shared tables, whose sizes are known only once all files
// are read. With flag 1 a point holds one value, spread over the layers by the fractions that
// follow the head; otherwise it holds KC values of its own.
std::vector<StagedSeries> read_concentration_file(int nw) {
  SatelliteFile f(series_file(nw), 15);
  std::vector<StagedSeries> out(static_cast<std::size_t>(NWQCSR(nw)));
  std::vector<float> frac(static_cast<std::size_t>(KC));
  int& md = g_last_point;
  for (int ns = 1; ns <= NWQCSR(nw); ++ns) {
    const auto error = [&] {
      return io::fstring("(A,3I5)", {" READ ERROR WQ TIME SERIES, NWQ,NSER,MDATA = ", nw, ns, md});
    };
    StagedSeries& s = out[static_cast<std::size_t>(ns - 1)];
    int flag = 0;
    float mult = 1.0f, add = 0.0f;
    series_read(f, error, [&](io::ListReader& r) { r >> flag >> s.points >> s.tfac >> s.tadd >> mult >> add; });
    // A negative count becomes zero, which skips the point loop and leaves the series empty.
    s.points = std::max(s.points, 0);
    if (flag == 1)
      series_read(f, error, [&](io::ListReader& r) {
        for (float& x : frac) r >> x;
      });
    for (int m = 1; m <= s.points; ++m) {
      md = m;
      float t = 0.0f, v[1] = {0.0f};
      const std::size_t base = s.value.size();
      s.value.resize(base + static_cast<std::size_t>(KC), 0.0f);
      // The row pointer is taken after the resize, which may move the storage, and is valid only
      // until the next point grows the vector.
      float* row = s.value.data() + base;
      if (flag == 1) {
        series_read(f, error, [&](io::ListReader& r) { r >> t >> v[0]; });
        // The offset is applied before the multiplier and the layer fraction: value 2, add 1, mult
        // 3 and fraction 0.5 give (2 + 1) x 3 x 0.5 = 4.5.
        for (int k = 0; k < KC; ++k) row[k] = (v[0] + add) * mult * frac[static_cast<std::size_t>(k)];
      } else {
        series_read(f, error, [&](io::ListReader& r) {
          r >> t;
          for (int k = 0; k < KC; ++k) r >> row[k];
        });
        for (int k = 0; k < KC; ++k) row[k] = (row[k] + add) * mult;
      }
      s.time.push_back(t + s.tadd);
    }
  }
  return out;
}

// A boundary cell that names series NS of variable NW needs that series in
// the file of the variable.
void check_boundary_series() {
  struct Side {
    const char* name;
    int count;
    const IArr2& series;
  };
  for (const Side& s : {Side{"SOUTH", NWQOBS, IWQOBS}, Side{"WEST", NWQOBW, IWQOBW}, Side{"EAST", NWQOBE, IWQOBE},
                        Side{"NORTH", NWQOBN, IWQOBN}})
    for (int nw = 1; nw <= NWQV; ++nw)
      for (int m = 1; m <= s.count; ++m) {
        const int ns = s.series(m, nw);
        // Series 0 is valid and means no series: RCWQSR holds its concentration at zero. A number
        // above the variable's own count could still lie inside CWQSRT, which is sized for the
        // largest count, but would name a slot that RCWQSR does not fill.
        if (ns >= 0 && ns <= NWQCSR(nw)) continue;
        fatal("ERROR!! " + std::string(s.name) + " BOUNDARY CELL " + std::to_string(m) + " OF FILE WQ3DWC.INP NAMES " +
              "SERIES " + std::to_string(ns) + " OF VARIABLE " + std::to_string(nw) + " BUT FILE " + series_file(nw) +
              " HOLDS " + std::to_string(NWQCSR(nw)));
      }
}

// Works in two passes: the boundary references are checked and every file is staged while the
// largest series and point counts are gathered, then the tables are allocated once and filled.
void read_concentration_series() {
  check_boundary_series();
  g_last_point = 0;
  // The extra element lets the list be indexed by the variable number from 1. RCWQSR passes these
  // names to the bracket search on each call without formatting them again.
  g_series_names.assign(static_cast<std::size_t>(NWQV) + 1, std::string());
  for (int nw = 1; nw <= NWQV; ++nw) g_series_names[static_cast<std::size_t>(nw)] = series_file(nw);
  std::vector<std::vector<StagedSeries>> staged(static_cast<std::size_t>(NWQV) + 1);
  // At least two points are allocated because the interpolation addresses rows b.j and b.j + 1,
  // even when the longest series has a single point.
  int nsmax = 1, mmax = 2;
  for (int nw = 1; nw <= NWQV; ++nw) {
    if (NWQCSR(nw) <= 0) continue;
    staged[static_cast<std::size_t>(nw)] = read_concentration_file(nw);
    nsmax = std::max(nsmax, NWQCSR(nw));
    for (const StagedSeries& s : staged[static_cast<std::size_t>(nw)]) mmax = std::max(mmax, s.points);
  }
  MCWQSR.allocate(nsmax, NWQV);
  MCWQPTR.allocate(nsmax, NWQV);
  TCCWQSR.allocate(nsmax, NWQV);
  TACWQSR.allocate(nsmax, NWQV);
  TCWQSR.allocate(mmax, nsmax, NWQV);
  CWQSER.allocate(mmax, KC, nsmax, NWQV);
  // The series dimension starts at 0 to hold the zero series used by boundary cells that name
  // none.
  CWQSRT.allocate(KC, Dim(0, nsmax), NWQV);
  for (int nw = 1; nw <= NWQV; ++nw)
    for (int ns = 1; ns <= std::max(NWQCSR(nw), 0); ++ns) {
      const StagedSeries& s = staged[static_cast<std::size_t>(nw)][static_cast<std::size_t>(ns - 1)];
      MCWQSR(ns, nw) = s.points;
      MCWQPTR(ns, nw) = 1;
      TCCWQSR(ns, nw) = s.tfac;
      TACWQSR(ns, nw) = s.tadd;
      // Staged values run layer by layer within a point, while CWQSER has the point as its first
      // index. With KC = 4, point 3 and layer 2 come from element (3 - 1) x 4 + 2 - 1 = 9.
      for (int m = 1; m <= s.points; ++m) {
        TCWQSR(m, ns, nw) = s.time[static_cast<std::size_t>(m - 1)];
        for (int k = 1; k <= KC; ++k)
          CWQSER(m, k, ns, nw) = s.value[static_cast<std::size_t>((m - 1) * KC + k - 1)];
      }
    }
}

// The last outflow concentration of every boundary cell starts at its
// inflow value: bottom constant x bottom weight + series + surface constant
// x surface weight, the profile the transport forms at inflow.
void start_outflow_memory() {
  // Needs CWQSRT already interpolated for the current time, and series numbers already checked,
  // since they index it directly. The reference members let the loop write the global arrays
  // through a const Side.
  struct Side {
    int count;
    const IArr2& series;
    const RArr3& cb;
    RArr3& last;
    IArr3& nlast;
  };
  for (RArr3* a : {&WQOBLASTS, &WQOBLASTW, &WQOBLASTE, &WQOBLASTN}) a->ensure(NBBSM, KC, NWQV);
  for (IArr3* a : {&NWQOBLASTS, &NWQOBLASTW, &NWQOBLASTE, &NWQOBLASTN}) a->ensure(NBBSM, KC, NWQV);
  for (const Side& s : {Side{NWQOBS, IWQOBS, CBWQS, WQOBLASTS, NWQOBLASTS},
                        Side{NWQOBW, IWQOBW, CBWQW, WQOBLASTW, NWQOBLASTW},
                        Side{NWQOBE, IWQOBE, CBWQE, WQOBLASTE, NWQOBLASTE},
                        Side{NWQOBN, IWQOBN, CBWQN, WQOBLASTN, NWQOBLASTN}})
    for (int nw = 1; nw <= NWQV; ++nw)
      for (int k = 1; k <= KC; ++k)
        for (int m = 1; m <= s.count; ++m) {
          s.nlast(m, k, nw) = 0;
          // With bottom constant 4 at weight 0.25, series value 1 and surface constant 8 at weight
          // 0.75, the start value is 1 + 1 + 6 = 8.
          s.last(m, k, nw) =
              s.cb(m, 1, nw) * WTLBOT(k) + CWQSRT(k, s.series(m, nw), nw) + s.cb(m, 2, nw) * WTLTOP(k);
        }
}

// Point-source load series of "WQPSL.INP": loads in kg/day kept in g/day,
// never negative; always the 21 standard variables.
void read_load_series() {
  constexpr int kLoads = 21;
  SatelliteFile f("WQPSL.INP", 13);
  std::vector<StagedSeries> staged(static_cast<std::size_t>(NPSSER));
  int md = 0;
  int mmax = 2;
  for (int ns = 1; ns <= NPSSER; ++ns) {
    const auto error = [&] {
      return io::fstring("(A,2I5)", {" READ ERROR WQPS TIME SERIES, NSER,MDATA = ", ns, md});
    };
    StagedSeries& s = staged[static_cast<std::size_t>(ns - 1)];
    // The fifth head value must be present for the read to succeed, but it enters no load; only
    // the multiplier scales them.
    float mult = 1.0f, unused = 0.0f;
    series_read(f, error, [&](io::ListReader& r) { r >> s.points >> s.tfac >> s.tadd >> mult >> unused; });
    s.points = std::max(s.points, 0);
    mmax = std::max(mmax, s.points);
    for (int m = 1; m <= s.points; ++m) {
      md = m;
      float t = 0.0f;
      const std::size_t base = s.value.size();
      s.value.resize(base + kLoads, 0.0f);
      float* row = s.value.data() + base;
      // Each point takes three separate reads of seven loads, the first led by the time; a failure
      // in any of them reports the same point number.
      series_read(f, error, [&](io::ListReader& r) {
        r >> t;
        for (int n = 0; n < 7; ++n) r >> row[n];
      });
      series_read(f, error, [&](io::ListReader& r) {
        for (int n = 7; n < 14; ++n) r >> row[n];
      });
      series_read(f, error, [&](io::ListReader& r) {
        for (int n = 14; n < kLoads; ++n) r >> row[n];
      });
      // The factor 1000 turns kg into g: 0.5 kg/day with multiplier 2 is kept as 1000 g/day. The
      // floor comes after scaling, so a negative product is stored as zero whichever factor made
      // it negative.
      for (int n = 0; n < kLoads; ++n) row[n] = std::max(row[n] * mult * 1000.0f, 0.0f);
      s.time.push_back(t + s.tadd);
    }
  }
  MWQPSR.allocate(NPSSER);
  MWQPSPTR.allocate(NPSSER);
  TCWQPSR.allocate(NPSSER);
  TAWQPSR.allocate(NPSSER);
  TWQPSER.allocate(mmax, NPSSER);
  // The variable dimension covers both the 21 loads filled below and the NWQV columns that RWQPSL
  // interpolates, whichever is larger.
  WQPSSER.allocate(mmax, std::max(NWQV, kLoads), NPSSER);
  for (int ns = 1; ns <= NPSSER; ++ns) {
    const StagedSeries& s = staged[static_cast<std::size_t>(ns - 1)];
    MWQPSR(ns) = s.points;
    MWQPSPTR(ns) = 1;
    TCWQPSR(ns) = s.tfac;
    TAWQPSR(ns) = s.tadd;
    for (int m = 1; m <= s.points; ++m) {
      TWQPSER(m, ns) = s.time[static_cast<std::size_t>(m - 1)];
      for (int nw = 1; nw <= kLoads; ++nw) WQPSSER(m, nw, ns) = s.value[static_cast<std::size_t>((m - 1) * kLoads + nw - 1)];
    }
  }
}

// Adds load c of variable nw of a source in cell L: into layer k, or spread
// over the active layers of the cell when k <= 0.
void add_load(int L, int k, int nw, float c) {
  // Loads are added, not assigned, so several sources may share a cell; the caller must have
  // cleared the previous call's loads first.
  if (k > 0) {
    WQWPSL(L, k, nw) += c;
    return;
  }
  // With IGVC set, the active layers are KGVCP(L) to KC. For KC = 8 and KGVCP(L) = 3, n is 6 and
  // layers 3 to 8 each get a sixth of the load.
  const int n = IGVC == 0 ? KC : KC - KGVCP(L) + 1;
  if (n <= 0) return;
  const float share = c * (1.0f / static_cast<float>(n));
  for (int kk = KC - n + 1; kk <= KC; ++kk) WQWPSL(L, kk, nw) += share;
}

}  // namespace

}  // namespace wq

void RCWQSR() {
  if (ITNWQ <= 0) wq::read_concentration_series();
  const float tsec = wq::model_seconds();
  for (int nw = 1; nw <= NWQV; ++nw) {
    for (int k = 1; k <= KC; ++k) CWQSRT(k, 0, nw) = 0.0f;
    for (int ns = 1; ns <= NWQCSR(nw); ++ns) {
      // Converts the time to the units of this series: 172800 s with a factor of 86400 is 2. The
      // factor must therefore not be zero.
      const float t = tsec / TCCWQSR(ns, nw);
      const SeriesBracket b = series_bracket(TCWQSR.ptr(1, ns, nw), MCWQSR(ns, nw), MCWQPTR(ns, nw), t,
                                             wq::g_series_names[static_cast<std::size_t>(nw)], ns);
      for (int k = 1; k <= KC; ++k)
        CWQSRT(k, ns, nw) = CWQSER(b.j, k, ns, nw) * b.w1 + CWQSER(b.j + 1, k, ns, nw) * b.w2;
    }
  }
  // Runs after the loop above because the starting profile reads the series values just
  // interpolated.
  if (ITNWQ == 0) wq::start_outflow_memory();
}

void RWQPSL() {
  if (ITNWQ <= 0) {
    if (NPSSER > 0) wq::read_load_series();
    // Slot 0 stays zero, so a source with series number 0 receives its constant load alone.
    WQPSSRT.allocate(std::max(NWQV, 21), Dim(0, std::max(NPSSER, 0)));
    WQWPSL.allocate(LC, KC, NWQV);
    // The list is emptied together with the new load array, since its entries describe cells
    // filled in the old one.
    wq::g_loaded_cells.clear();
    wq::g_loaded_cells.reserve(static_cast<std::size_t>(std::max(IWQPS, 0)));
  }
  const float tsec = wq::model_seconds();
  float tdiag = 0.0f;
  for (int nw = 1; nw <= NWQV; ++nw) WQPSSRT(nw, 0) = 0.0f;
  for (int ns = 1; ns <= NPSSER; ++ns) {
    const float t = tsec / TCWQPSR(ns);
    // The diagnostic headers show the time of the last series, in that series' units, or 0 when
    // there are no series.
    tdiag = t;
    const SeriesBracket b = series_bracket(TWQPSER.ptr(1, ns), MWQPSR(ns), MWQPSPTR(ns), t, "WQPSL.INP", ns);
    for (int nw = 1; nw <= NWQV; ++nw)
      WQPSSRT(nw, ns) = WQPSSER(b.j, nw, ns) * b.w1 + WQPSSER(b.j + 1, nw, ns) * b.w2;
  }
  const bool diagnose = ITNWQ == 0;
  if (diagnose) {
    open_output_file("WQPSLT.DIA");
    io::fwrite(1, "(' N, TIME = ',I10,F12.5)", {N, tdiag});
    io::get(1).write_line("");
    io::FList rec;
    for (int ns = 1; ns <= NPSSER; ++ns) {
      rec.clear();
      rec << ns;
      for (int nw = 1; nw <= NWQV; ++nw) rec << WQPSSRT(nw, ns);
      io::fwrite(1, "(1X,I4,2X,7E12.4,/,7X,7E12.4,/,7X,7E12.4)", rec);
    }
    // Unit 1 has to be released here because WQPSL.DIA is opened on the same unit further down.
    io::close(1);
  }
  // Only the cells loaded on the last call hold loads to clear.
  for (int L : wq::g_loaded_cells)
    for (int nw = 1; nw <= NWQV; ++nw)
      for (int k = 1; k <= KC; ++k) WQWPSL(L, k, nw) = 0.0f;
  // The list is rebuilt by the source loop below. Any new code that adds to WQWPSL must also list
  // its cell, or that load would pile up from call to call.
  wq::g_loaded_cells.clear();
  if (diagnose) {
    open_output_file("WQPSL.DIA");
    io::fwrite(1, "(' N, TIME = ',I10,F12.5)", {N, tdiag});
    io::get(1).write_line("");
  }
  for (int m = 1; m <= IWQPS; ++m) {
    const int i = IPSWQ(m), j = JPSWQ(m);
    const int L = LIJMAP(i, j);
    const int k = KPSWQ(m), s = NSPSWQ(m);
    if (diagnose) {
      io::fwrite(1, "(' NS,L,I,J,K,ITMP = ',6I5)", {m, L, i, j, k, s});
      io::get(1).write_line("");
    }
    // The number s indexes WQPSSRT directly and must lie in 0..NPSSER.
    for (int nw = 1; nw <= NWQV; ++nw) wq::add_load(L, k, nw, PSLWQ(m, nw) + WQPSSRT(nw, s));
    // A cell with two sources is listed twice, which merely zeroes it twice on the next call.
    wq::g_loaded_cells.push_back(L);
  }
  if (diagnose) {
    io::FList rec;
    for (int L = 2; L <= LA; ++L) {
      if (LPSWQ(L, 1) <= 0) continue;
      for (int k = 1; k <= KC; ++k) {
        rec.clear();
        rec << LPSWQ(L, 1) << IL(L) << JL(L) << k;
        for (int nw = 1; nw <= NWQV; ++nw) rec << WQWPSL(L, k, nw);
        io::fwrite(1, "(1X,4I4,2X,7E12.4,/,19X,7E12.4,/,19X,7E12.4)", rec);
      }
    }
    io::close(1);
  }
}

void WQATMDEP() {
  if (!WQATML.allocated()) WQATML.allocate(LC, KC, NWQV);
  const int n = LA - 1;
  const float* rain = RAINFLX.ptr(2);
  const float* area = CELLAREA.ptr(2);
  for (int nw = 1; nw <= NWQV; ++nw) {
    // g/m3 x m/s x m2 is g/s, and 86400 makes it g/day: 0.5 g/m3 in rain of 1.0E-7 m/s over 10000
    // m2 gives 43.2 g/day.
    const float c = ATMCWQ(nw) * 86400.0f;
    // The three pointers start at cell 2, so offset i stands for cell i + 2 and n = LA - 1 ends
    // the loop at LA. Only the surface layer KC is written, and by assignment, so no clearing
    // between calls is needed.
    float* load = WQATML.ptr(2, KC, nw);
    for (int i = 0; i < n; ++i) load[i] = c * rain[i] * area[i];
  }
  // The loads are refreshed on each call; the diagnostic file below is written only on the step
  // with ITNWQ = 0.
  if (ITNWQ != 0) return;
  open_output_file("WQATM.DIA");
  io::get(1).write_line("# WET ATMOSPHERIC DEPOSITION DIAGNOSTIC FILE");
  io::fwrite(1, "(' N, TIME = ',I10,F12.5)", {N, wq::model_seconds() / 86400.0f});
  io::get(1).write_line("");
  io::FList rec;
  for (int L = 2; L <= LA; ++L) {
    rec.clear();
    rec << IL(L) << JL(L);
    for (int nw = 1; nw <= NWQV; ++nw) rec << WQATML(L, KC, nw);
    io::fwrite(1, "(1X,2I4,2X,1P,7E11.3,/,15X,7E11.3,/,15X,7E11.3)", rec);
  }
  io::close(1);
}

}  // namespace tamo
