/*
 * Keeps one process-wide set of solver tables and ends the run when a solve fails. The ensure
 * functions enlarge tables that are too small and leave large enough ones in place, so a solver
 * calls them before it takes pointers into the tables. The fail functions write to the console,
 * three of them also dump the equations to unit 8, and all finish in stop_run. They read the
 * global fields as the solver left them, so the dump shows the state at the failure.
 */
#include "solvers/solver_work.hpp"

#include <algorithm>
#include <string>

#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo::solver_detail {

namespace {

constexpr std::string_view kCapLine = "  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION";
constexpr std::string_view kNotFiniteLine =
    "  RESIDUAL OF THE EXTERNAL SOLUTION IS NOT A FINITE NUMBER";

// The run log, opened for appending when the caller has not opened it.
io::Unit* run_log() {
  // A null result makes the callers skip their dump, but they still stop the run.
  if (io::Unit* u = io::find(8)) return u;
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  if (io::open(8, "TAMOLOG.OUT", opt) != io::IoStatus::Ok) return nullptr;
  return io::find(8);
}

// A field value for the dumps; 0 where the field has no such slot, so that
// a dump never reads outside an array.
template <class A>
auto slot(const A& a, int L) -> typename A::value_type {
  // Tests allocation first, then both bounds, because the dumped fields need not share one index
  // range.
  if (!a.allocated() || L < a.lbound(1) || L > a.ubound(1)) return 0;
  return a(L);
}

}  // namespace

SolverWork& work() {
  // Built on the first call and shared by all callers, so references to its members refer to the
  // same tables everywhere.
  static SolverWork w;
  return w;
}

void ensure_cg_tables(int ndom) {
  SolverWork& w = work();
  for (RArr1* a : {&CGRES, &CGDIR, &CGADIR})
    if (!a->allocated() || a->lbound(1) != 1 || a->ubound(1) < LC) a->allocate(std::max(LC, 2));
  const std::size_t cells = LA >= 2 ? static_cast<std::size_t>(LA - 1) : 1;
  if (w.runs.size() < cells) w.runs.resize(cells);
  const std::size_t nd = ndom > 0 ? static_cast<std::size_t>(ndom) : 1;
  // The four domain tables grow together, so the size of dom_first stands for all of them.
  if (w.dom_first.size() < nd) {
    w.dom_first.resize(nd);
    w.dom_last.resize(nd);
    w.dom_runs.resize(nd);
    w.sums.resize(nd);
  }
}

void ThreadDirections::ensure(int nthreads, int ncells) {
  const std::size_t nt = static_cast<std::size_t>(std::max(nthreads, 1));
  const std::size_t cells = static_cast<std::size_t>(std::max(ncells, 2));
  // Whole pages from a copy's page boundary to the next copy's.
  const std::size_t stride = (kShift + cells + kPage - 1) / kPage * kPage;
  // With 1024 floats a page and a shift of 512, 1000 cells give (512 + 1000 + 1023) / 1024 = 2
  // pages, a stride of 2048 floats. Growth in either measure replaces the whole store, so pointers
  // taken earlier from of() become invalid and the old directions are lost.
  if (nt <= threads_ && stride <= stride_) return;
  threads_ = std::max(nt, threads_);
  stride_ = std::max(stride, stride_);
  const std::size_t n = threads_ * stride_;
  // The alignment must match the one PageFree passes to delete.
  store_.reset(new (std::align_val_t(4096)) float[n]);
  std::fill_n(store_.get(), n, 0.0f);
}

void ensure_thread_dirs(int nthreads) { work().thread_dirs.ensure(nthreads, LC); }

void ensure_par_tables(int ndom, int nthreads) {
  SolverWork& w = work();
  const std::size_t cells = LA >= 2 ? static_cast<std::size_t>(LA - 1) : 1;
  const std::size_t slots = static_cast<std::size_t>(std::max(LC, 2));
  const std::size_t nd = static_cast<std::size_t>(std::max(ndom, 1));
  const std::size_t nt = static_cast<std::size_t>(std::max(nthreads, 1));
  // A new LA marks the kept domain bounds and reaches as unset with -1, even where the tables are
  // already long enough. par_la starts at -1.
  if (w.par_la != LA) {
    w.par_la = LA;
    std::fill(w.par_first.begin(), w.par_first.end(), -1);
    for (SolverWork::Reach& r : w.reach) r = SolverWork::Reach{};
  }
  if (w.par_runs.size() < cells) w.par_runs.resize(cells);
  if (w.map_ln.size() < slots) {
    w.map_ln.resize(slots, 0);
    w.map_ls.resize(slots, 0);
  }
  // Added domains start at -1, the same unset mark, while existing entries keep their values.
  if (w.par_first.size() < nd) {
    w.par_first.resize(nd, -1);
    w.par_last.resize(nd, -1);
    w.par_nruns.resize(nd, 0);
    w.par_built.resize(nd, -1);
  }
  if (w.reach.size() < nt) w.reach.resize(nt);
  // The waits of any team of up to nthreads threads, a thread publishing
  // two totals for each of its domains (all of them on one thread).
  w.rounds.ensure(static_cast<int>(nt), static_cast<int>(2 * nd));
}

void fail_with_crash_dump(bool not_finite) {
  console_line(kCapLine);
  if (not_finite) console_line(kNotFiniteLine);
  if (io::Unit* log = run_log()) {
    const io::FFormat& f = io::cached_format("(2I5,11E13.4)");
    io::FList row;
    for (int L = 1; L <= LC; ++L) {
      const float cs = slot(CGCS, L), cw = slot(CGCW, L), cc = slot(CGCC, L);
      const float ce = slot(CGCE, L), cn = slot(CGCN, L);
      row.clear();
      row << slot(IL, L) << slot(JL, L) << cs << cw << cc << ce << cn << (cc + ce + cn + cs + cw)
          << slot(CGFP, L) << slot(HP, L) << slot(HU, L) << slot(HV, L) << slot(P, L);
      f.write(*log, row);
    }
  }
  // Closed before crash_dump, and also when no log could be opened.
  io::close(8);
  crash_dump();
  stop_run(1, std::string(kCapLine));
}

void fail_channel_solve(bool not_finite) {
  console_line(kCapLine);
  if (not_finite) console_line(kNotFiniteLine);
  if (io::Unit* log = run_log()) {
    const io::FFormat& f = io::cached_format("(2I6,6E13.4)");
    io::FList row;
    // Water cells only, so LA below 2 writes no rows.
    for (int L = 2; L <= LA; ++L) {
      row.clear();
      row << slot(IL, L) << slot(JL, L) << slot(CGCS, L) << slot(CGCW, L) << slot(CGCC, L)
          << slot(CGCE, L) << slot(CGCN, L) << slot(CGFP, L);
      f.write(*log, row);
    }
  }
  stop_run(1, std::string(kCapLine));
}

void fail_relax2t(bool not_finite) {
  const std::string_view head = " MAX ITERATIONS EXCEEDED IN EXTERNAL SOLUTION, relax2t";
  // RSQ is read from the global, so the solver must store it before calling.
  const std::string rsq = io::fstring("(' RSQ = ',E14.5)", {RSQ});
  console_line(head);
  console_line(rsq);
  if (not_finite) console_line(kNotFiniteLine);
  io::Unit* log = run_log();
  if (log) {
    log->write_line(head);
    log->write_line(rsq);
    if (not_finite) log->write_line(kNotFiniteLine);
    const io::FFormat& f = io::cached_format("(I6,7E13.5)");
    io::FList row;
    for (int L = 2; L <= LA; ++L) {
      row.clear();
      row << L << slot(CGCS, L) << slot(CGCW, L) << slot(CGCC, L) << slot(CGCE, L)
          << slot(CGCN, L) << slot(P, L) << slot(CGFP, L);
      f.write(*log, row);
    }
  }
  stop_run(1, std::string(head));
}

void fail_plain(std::string_view line, bool not_finite) {
  if (!line.empty()) console_line(line);
  if (not_finite) console_line(kNotFiniteLine);
  // The stop text is never empty: an empty line with not_finite set gives kNotFiniteLine, and
  // without it kCapLine.
  stop_run(1, std::string(!line.empty() ? line : not_finite ? kNotFiniteLine : kCapLine));
}

}  // namespace tamo::solver_detail
