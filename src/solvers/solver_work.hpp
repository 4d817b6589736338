// Storage the solvers keep between calls, and their shared failure reports.
//
// Everything here is sized on a solver's first call (or by
// allocate_solver_arrays) and only grows when the cell count grows, so no
// solve allocates in the time loop.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "platform/team_rounds.hpp"
#include "solvers/kernels.hpp"

namespace tamo::solver_detail {

// Partial sums of one cell domain, each on its own cache line so that the
// threads that fill them never share one.
struct alignas(64) DomainSums {
  float rz0[solver_kernels::LANES];  // r.z of the start
  float dad[solver_kernels::LANES];  // d.Ad
  float rz[solver_kernels::LANES];   // r.z of the iteration
  float rr[solver_kernels::LANES];   // r.r of the iteration
  float fin[solver_kernels::LANES];  // squared scaled residual of the final surface
  solver_kernels::CopyFacts facts;    // symmetric and unit facts of the domain's cells
  solver_kernels::CoastCouplings coast;  // the domain's cells next to the closed cell
};

// The threaded solve's copies of the search direction, one per thread, each
// on pages of its own and starting half a page past a page boundary. The
// solver's other vectors are fields that start on a page boundary; a copy
// that started just beside one of them in the bits below the page would make
// the sweeps' loads of one vector wait on their stores to the other (the
// processor matches a load against pending stores by those bits first), and
// where the allocator happened to place each copy would make one thread's
// sweeps slower than another's.
class ThreadDirections {
 public:
  // Copies of cells 1..ncells for nthreads threads, zero where first made.
  void ensure(int nthreads, int ncells);
  float* of(int t) { return store_.get() + static_cast<std::size_t>(t) * stride_ + kShift; }

 private:
  static constexpr std::size_t kPage = 4096 / sizeof(float);  // floats a page
  static constexpr std::size_t kShift = kPage / 2;
  struct PageFree {
    void operator()(float* q) const { ::operator delete[](q, std::align_val_t(4096)); }
  };
  std::unique_ptr<float[], PageFree> store_;
  std::size_t stride_ = 0, threads_ = 0;
};

struct SolverWork {
  std::vector<solver_kernels::StencilRun> runs;  // one slot per water cell
  std::vector<int> dom_first, dom_last, dom_runs;
  std::vector<DomainSums> sums;
  // Search directions of the threaded solve, one copy of cells 1..LC per
  // thread, each thread writing only its own cells and those its product
  // reads around them.
  ThreadDirections thread_dirs;
  solver_kernels::ChannelTerms links;

  // The runs of the threaded solve and each thread's reach, built once and
  // again only when the domains or the cell map change (the wet/dry state
  // does not enter them). Per domain: the bounds and the solve the runs
  // were built in, its runs at its cells' slots of par_runs; map_ln and
  // map_ls the neighbour tables of cells 1..LC they were built from. Per
  // thread: its domains, its cells c0..c1 and the cells h0..h1 its product
  // reads, and the solve they were found in.
  struct Reach {
    int k0 = -1, k1 = -1, c0 = 0, c1 = 0, h0 = 0, h1 = 0;
    long long built = -1;
  };
  std::vector<solver_kernels::StencilRun> par_runs;
  std::vector<int> par_first, par_last, par_nruns;
  std::vector<long long> par_built;
  std::vector<int> map_ln, map_ls;
  std::vector<Reach> reach;
  // The threaded solve's waits, which also carry each thread's domain
  // totals of d.Ad (the product's round) and of r.z and r.r (the update's),
  // formed from the lane sums by the domain's own thread: a reduction moves
  // one line per thread between the caches (more only past 14 totals), and
  // no two threads write one line.
  TeamRounds rounds;
  long long par_solves = 0;  // threaded solves so far
  int par_la = -1;           // the LA the tables hold

  // Whole-vector form (CONGRADC0): shifted copies of P and of the search
  // direction, a zero vector, two scratch vectors, the step vector and the
  // preconditioned residual; cells 1..LC.
  RArr1 PS, PW, PE, PN, DS, DW, DE, DN, ZERO, SCR1, SCR2, STEP, Z;
  // Biconjugate gradient: r, r~, z, z~, p, p~.
  RArr1 BR, BRT, BZ, BZT, BP, BPT;
  // Quadratic functional: the values with zero dummy cells.
  RArr1 V;
  // Red-black forms, with spare zero entries at both ends: residual and
  // direction vectors of the red cells, the black intermediate of the
  // condensed operator, a padded copy of the black right side, and the
  // stored residuals of both colours.
  RArr1 RRES, RDIR, RADIR, RFP, TBLK, FPB, RESRED, RESBLK;
};

SolverWork& work();

// Sizes the run table and the domain tables for ndom domains.
void ensure_cg_tables(int ndom);
// Sizes the direction copies of nthreads threads to cells 1..LC, zero
// where first made.
void ensure_thread_dirs(int nthreads);
// Sizes the threaded solve's kept tables for ndom domains and nthreads
// threads; a change of LA drops what they hold.
void ensure_par_tables(int ndom, int nthreads);

// Reports of a failed solve. not_finite adds the line saying the residual
// stopped being a finite number.
// CONGRAD and CONGRAD_PAR: cap line, equation dump of cells 1..LC to the run
// log, the log closed, the crash dump, stop.
[[noreturn]] void fail_with_crash_dump(bool not_finite);
// CONGRADCH: cap line, dump of the water cells, stop.
[[noreturn]] void fail_channel_solve(bool not_finite);
// RELAX2T: two lines to console and log, dump of the water cells, stop.
[[noreturn]] void fail_relax2t(bool not_finite);
// Others: the given console line (none when empty), stop.
[[noreturn]] void fail_plain(std::string_view line, bool not_finite);

}  // namespace tamo::solver_detail
