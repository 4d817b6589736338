// Jacobi-preconditioned conjugate gradient for the free-surface system:
// CONGRAD (one domain on one thread; fixed-size domains on the run's threads
// above the parallel cell count), CONGRAD_PAR (the same domains on the
// deck's thread count, whatever the thread runtime's default),
// CONGRADCH (with sub-grid channel links) and CONGRADPD (cell domains on one
// thread).
//
// Reads CGCC, CGCS, CGCW, CGCE, CGCN, CGFP, CGCCI, LNCELL, LSCELL, LA and
// the controls RSQTOL, MAXITER (CONGRAD_PAR also NDM, NTHRQ; CONGRADPD NDM,
// LDW; CONGRADCH the channel links). Writes P (cells 2..LA), CGRES, CGDIR,
// CGADIR, ITER, RSQ and adds the elapsed time to TCONG.
//
// Each iteration is three passes over the cells: the matrix product with
// the curvature d.Ad; the update of P and of the residual with r.z and r.r;
// the new search direction d = CGCCI*r + beta*d (the preconditioned residual
// is formed where it is used instead of being stored). Without channel
// links the direction and the next product are one sweep, and P advances
// along the old direction in that sweep rather than in the update. A copy whose east and north
// couplings are bitwise its neighbours' west and south ones is swept on
// those two alone; the closed cell LC takes, for the length of the solve,
// the couplings of the coast cells to it, so that a grid with a coast
// qualifies.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/cells.hpp"
#include "platform/units.hpp"
#include "solvers/kernels.hpp"
#include "solvers/solver_work.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/run_threads.hpp"
#include "state/section_timers.hpp"
#include "state/sizes.hpp"

namespace tamo {

using namespace solver_kernels;
using solver_detail::SolverWork;

namespace {

int congrad_par_threads_override = 0;
bool thread_cap_reported = false;  // the thread cap is reported once a run

FivePoint solver_copy() {
  return FivePoint{CGCC.data(), CGCS.data(), CGCW.data(), CGCE.data(), CGCN.data()};
}

// The solver copy with the facts that let the sweeps read fewer arrays.
FivePoint classified_copy() {
  return classify_system(CGCC.data(), CGCS.data(), CGCW.data(), CGCE.data(), CGCN.data(),
                         CGCCI.data(), LNCELL.data(), LA);
}

// The dummy cell LC holds a zero value throughout a solve, and no water
// cell's row reads its own couplings. While a solve runs, its south and west
// couplings take the couplings of the water cells to it (the north coupling
// of every cell whose north neighbour is land, where they agree bit for bit,
// and the east coupling of cell LA): the symmetric sweeps, which read a
// north (east) coupling as the south (west) coupling of the neighbour, then
// serve a grid with a coast, and every sweep gives the bits it gave before.
// The dummy's couplings are restored when the solve ends, and before a
// failed solve lists the system.
struct SavedDummy {
  bool held = false;
  int lc = 0;
  float cs = 0.0f, cw = 0.0f;
};
SavedDummy saved_dummy;

void restore_dummy_couplings() {
  if (!saved_dummy.held) return;
  CGCS(saved_dummy.lc) = saved_dummy.cs;
  CGCW(saved_dummy.lc) = saved_dummy.cw;
  saved_dummy.held = false;
}

class DummyCouplings {
 public:
  // Saves the dummy's couplings only: the threaded solve sets them on its
  // team, from the coast cells of each domain.
  struct SaveOnly {};
  explicit DummyCouplings(SaveOnly) { saved_dummy = SavedDummy{true, LC, CGCS(LC), CGCW(LC)}; }
  DummyCouplings() {
    const int la = LA, lc = LC;
    saved_dummy = SavedDummy{true, lc, CGCS(lc), CGCW(lc)};
    const int* ln = LNCELL.data();
    const float* cn = CGCN.data();
    // The couplings agree when each equals that of any one coast cell: the
    // last one is found from the end (the coast of the last row lies there),
    // and the comparison is one pass without branches, which vectorises.
    int any = la;
    while (any >= 2 && ln[any - 1] != lc) --any;
    if (any >= 2) {
      const unsigned ref = std::bit_cast<unsigned>(cn[any - 1]);
      unsigned differ = 0;
      for (int L = 2; L < any; ++L)
        differ |= (std::bit_cast<unsigned>(cn[L - 1]) ^ ref) & -static_cast<unsigned>(ln[L - 1] == lc);
      if (differ == 0) CGCS(lc) = CGCN(any);
    }
    if (la >= 2) CGCW(lc) = CGCE(la);
  }
  ~DummyCouplings() { restore_dummy_couplings(); }
  DummyCouplings(const DummyCouplings&) = delete;
  DummyCouplings& operator=(const DummyCouplings&) = delete;
};

[[noreturn]] void fail_listing_system(bool not_finite) {
  restore_dummy_couplings();
  solver_detail::fail_with_crash_dump(not_finite);
}

enum class CapReport { CrashDump, Channel, Plain };

[[noreturn]] void cap_failure(CapReport report, bool not_finite) {
  restore_dummy_couplings();
  switch (report) {
    case CapReport::CrashDump:
      fail_listing_system(not_finite);
    case CapReport::Channel:
      solver_detail::fail_channel_solve(not_finite);
    case CapReport::Plain:
      break;
  }
  solver_detail::fail_plain("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION", not_finite);
}

// The conjugate-gradient iteration on one thread over the domains already
// set in the work tables (dom_first/dom_last, ndom of them). Dot products are
// one partial sum per domain, added in domain order.
void serial_cg(int ndom, bool with_links, CapReport report) {
  SolverWork& w = solver_detail::work();
  const ChannelTerms* t = with_links && !w.links.empty() ? &w.links : nullptr;
  // The link terms are applied on the five-coefficient path.
  const FivePoint a = with_links ? solver_copy() : classified_copy();
  float* p = P.data();
  float* r = CGRES.data();
  float* d = CGDIR.data();
  float* ad = CGADIR.data();
  const float* f = CGFP.data();
  const float* cci = CGCCI.data();
  const float* zci = a.unit ? nullptr : cci;  // preconditioner of the update and direction

  for (int k = 0; k < ndom; ++k) {
    const int lo = w.dom_first[k], hi = w.dom_last[k];
    w.dom_runs[k] =
        hi >= lo ? build_runs(lo, hi, LNCELL.data(), LSCELL.data(), t, w.runs.data() + (lo - 2)) : 0;
  }
  auto runs_of = [&](int k) { return w.runs.data() + std::max(w.dom_first[k] - 2, 0); };

  float acc[LANES], acc2[LANES];
  float rho = 0.0f;
  for (int k = 0; k < ndom; ++k) {
    lanes_zero(acc);
    sweep_residual(runs_of(k), w.dom_runs[k], a, t, p, f, cci, r, d, acc);
    rho = rho + lane_sum(acc);
  }

  int iter = 0;
  // Without links the new direction is formed run by run just ahead of the
  // product that reads it, and P advances along the old direction there
  // (the update then reads neither); the last advance follows the last
  // update.
  const bool fused = t == nullptr;
  SurfaceAdvance adv{p, 0.0f, 2, LA};
  auto last_advance = [&] {
    if (fused) cg_advance_surface(2, LA, adv.alpha, d, p);
  };
  float beta = 0.0f;
  // An initial residual that is exactly zero is a solved system.
  if (rho != 0.0f) {
    for (;;) {
      float sigma = 0.0f;
      int formed = 1;
      for (int k = 0; k < ndom; ++k) {
        lanes_zero(acc);
        if (fused && iter > 0)
          sweep_direction_product(formed, LA, beta, zci, r, adv, runs_of(k), w.dom_runs[k], a, d,
                                  ad, acc);
        else
          sweep_product(runs_of(k), w.dom_runs[k], a, t, d, ad, acc);
        sigma = sigma + lane_sum(acc);
      }
      if (fused && iter > 0 && formed < LA) cg_advance_direction(formed + 1, LA, adv, beta, zci, r, d);
      ++iter;
      const float alpha = rho / sigma;
      adv.alpha = alpha;
      float rz = 0.0f, eps = 0.0f;
      for (int k = 0; k < ndom; ++k) {
        lanes_zero(acc);
        lanes_zero(acc2);
        if (fused)
          cg_residual_update(w.dom_first[k], w.dom_last[k], alpha, r, ad, zci, acc, acc2);
        else
          cg_update(w.dom_first[k], w.dom_last[k], alpha, p, r, d, ad, zci, acc, acc2);
        rz = rz + lane_sum(acc);
        eps = eps + lane_sum(acc2);
      }
      if (eps <= RSQTOL) {
        last_advance();
        break;
      }
      if (!std::isfinite(eps) || iter >= MAXITER) {
        last_advance();
        RSQ = eps;
        ITER = iter;
        cap_failure(report, !std::isfinite(eps));
      }
      beta = rz / rho;
      rho = rz;
      if (!fused) cg_direction(2, LA, beta, zci, r, d);
    }
  }
  ITER = iter;

  float rsq = 0.0f;
  for (int k = 0; k < ndom; ++k) {
    lanes_zero(acc);
    sweep_final_residual(runs_of(k), w.dom_runs[k], a, t, p, f, cci, r, acc);
    rsq = rsq + lane_sum(acc);
  }
  RSQ = rsq;
  // A residual that is not a finite number is never a converged solve.
  if (!std::isfinite(rsq)) cap_failure(report, true);
}

// The serial solve over one domain of every water cell (cells 2..LA), with
// the sub-grid channel links when asked; its wall time is added to TCONG.
void one_domain_cg(bool with_links, CapReport report) {
  SectionTimer timer;
  if (with_links) build_channel_terms(LA, solver_detail::work().links);
  solver_detail::ensure_cg_tables(1);
  SolverWork& w = solver_detail::work();
  w.dom_first[0] = 2;
  w.dom_last[0] = LA;
  serial_cg(1, with_links, report);
  timer.add_to(TCONG, &WTCONG);
}

// The conjugate-gradient iteration over the ndom domains already set in the
// work tables, on nthreads threads in one parallel region, each thread
// sweeping a fixed run of consecutive domains. Every dot product is one
// partial sum per domain (its lanes summed by the domain's own thread), and
// every thread adds them itself, in domain order, right after the wait
// that ends the sweep which formed them: all
// threads get the same scalars bit for bit without a single-thread step,
// and the result depends on the domains alone, never on the thread count.
// A wait is a round of the team's counters (TeamRounds): each thread marks
// the sweep done once its totals are written and goes on when every thread
// has, with no shared counter for the threads to take in turn.
//
// An iteration takes two waits: the new search direction and the
// product with it form one sweep, each thread keeping its own copy of the
// direction over its cells and the neighbours its product reads around
// them. A neighbour's direction is formed by every thread that reads it,
// from the same residual and previous direction by the same operations,
// so every copy holds the bits the owner's holds. The residual of a
// neighbour is read only after the wait that ends the update. A
// partial sum is overwritten only two waits after it was read. A failed
// solve is reported from the calling thread, with RSQ and ITER as they
// stood. CGDIR receives each thread's direction of its own cells.
void threaded_cg(int ndom, int nthreads) {
  SolverWork& w = solver_detail::work();
  solver_detail::ensure_thread_dirs(nthreads);
  solver_detail::ensure_par_tables(ndom, nthreads);
  TeamRounds& rounds = w.rounds;
  const std::uint64_t first_round = rounds.next_round();
  std::uint64_t last_round = first_round;
  const long long solve_no = ++w.par_solves;
  const FivePoint base = solver_copy();
  float* p = P.data();
  float* r = CGRES.data();
  float* dshared = CGDIR.data();
  float* ad = CGADIR.data();
  const float* f = CGFP.data();
  const float* cci = CGCCI.data();
  const int* ln = LNCELL.data();
  const int* ls = LSCELL.data();
  solver_detail::DomainSums* sums = w.sums.data();
  StencilRun* runs = w.par_runs.data();
  const int* first = w.dom_first.data();
  const int* last = w.dom_last.data();
  int* nruns = w.par_nruns.data();
  int* built_first = w.par_first.data();
  int* built_last = w.par_last.data();
  long long* built_in = w.par_built.data();
  int* map_ln = w.map_ln.data();
  int* map_ls = w.map_ls.data();
  SolverWork::Reach* reaches = w.reach.data();
  solver_detail::ThreadDirections& dirs = w.thread_dirs;
  const int la = LA, lc = LC;
  const float* cn = CGCN.data();
  float* cs_mut = CGCS.data();
  float* cw_mut = CGCW.data();

  enum Status { Running, Done, Cap, NotFinite };
  int status = Running;
  int iter_out = 0;
  float rsq_out = 1.0f;
  const float rsqtol = RSQTOL;
  const int maxiter = MAXITER;

#pragma omp parallel num_threads(nthreads)
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    const int k0 = static_cast<int>(static_cast<long long>(t) * ndom / nt);
    const int k1 = static_cast<int>(static_cast<long long>(t + 1) * ndom / nt);
    float* d = dirs.of(t);
    d[0] = d[la] = 0.0f;  // the dummy cells 1 and LC
    // The wait for every thread of the team to finish the sweep before (and
    // to publish what it formed there); it returns the round waited for.
    std::uint64_t round = first_round;
    auto team_wait = [&] {
      const std::uint64_t n = round++;
      if (nt > 1) rounds.arrive_and_wait(t, nt, n);
      return n;
    };
    auto runs_of = [&](int k) { return runs + std::max(first[k] - 2, 0); };
    // The domains of thread u.
    auto domains_of = [&](int u) {
      return static_cast<int>(static_cast<long long>(u + 1) * ndom / nt) -
             static_cast<int>(static_cast<long long>(u) * ndom / nt);
    };
    const int mine = k1 - k0;
    // The totals of every domain published in round n, added in domain
    // order (the threads hold consecutive runs of domains in thread order):
    // each thread's first ones (d.Ad of the product, r.z of the update) or,
    // with second, those that follow them (r.r of the update).
    auto domain_sum = [&](std::uint64_t n, bool second) {
      float sum = 0.0f;
      for (int u = 0; u < nt; ++u) {
        const int m = domains_of(u), q = second ? m : 0;
        for (int j = 0; j < m; ++j) sum = sum + rounds.total(u, n, q + j);
      }
      return sum;
    };
    // The runs of each domain, kept from an earlier solve while its bounds
    // and its cells' neighbours are those they were built from.
    long long newest = -1;  // the latest solve that built one of the thread's domains
    for (int k = k0; k < k1; ++k) {
      const int lo = first[k], hi = last[k];
      const bool kept = built_first[k] == lo && built_last[k] == hi &&
                        (hi < lo || (std::equal(ln + (lo - 1), ln + hi, map_ln + (lo - 1)) &&
                                     std::equal(ls + (lo - 1), ls + hi, map_ls + (lo - 1))));
      if (!kept) {
        nruns[k] = hi >= lo ? build_runs(lo, hi, ln, ls, nullptr, runs_of(k)) : 0;
        if (hi >= lo) {
          std::copy(ln + (lo - 1), ln + hi, map_ln + (lo - 1));
          std::copy(ls + (lo - 1), ls + hi, map_ls + (lo - 1));
        }
        built_first[k] = lo;
        built_last[k] = hi;
        built_in[k] = solve_no;
      }
      newest = std::max(newest, built_in[k]);
      sums[k].facts = classify_cells_to_closed(base, cci, ln, lo, hi, lc, sums[k].coast);
    }
    // The thread's cells c0..c1 and the water cells h0..h1 its product
    // reads (its own and their neighbours), kept while its domains and their
    // runs are those it was found for. The dummy cells 1 and LC hold a zero
    // direction throughout and are left out: a coast cell next to one must
    // not stretch the range to the whole grid.
    SolverWork::Reach& rc = reaches[t];
    if (rc.k0 != k0 || rc.k1 != k1 || rc.built < newest) {
      int c0 = la + 1, c1 = 1, h0 = la + 1, h1 = 1;
      auto reach = [&](int m) {
        if (m >= 2 && m <= la) {
          h0 = std::min(h0, m);
          h1 = std::max(h1, m);
        }
      };
      for (int k = k0; k < k1; ++k)
        for (int L = first[k]; L <= last[k]; ++L) {
          c0 = std::min(c0, L);
          c1 = std::max(c1, L);
          reach(L - 1);
          reach(L);
          reach(L + 1);
          reach(ls[L - 1]);
          reach(ln[L - 1]);
        }
      rc = SolverWork::Reach{k0, k1, c0, c1, h0, h1, solve_no};
    }
    const int c0 = rc.c0, c1 = rc.c1, h0 = rc.h0, h1 = rc.h1;
    team_wait();
    // The copy has a fact when every domain has it; the closed cell takes
    // the coast couplings when they all agree (with those of the last coast
    // cell), and the symmetric fact needs them to.
    FivePoint a = base;
    a.symmetric = a.unit = true;
    for (int k = 0; k < ndom; ++k) {
      a.symmetric = a.symmetric && sums[k].facts.symmetric;
      a.unit = a.unit && sums[k].facts.unit;
    }
    int coast = 0;
    for (int k = ndom - 1; k >= 0 && coast == 0; --k) coast = sums[k].coast.last;
    unsigned differ = 0;
    for (int k = 0; k < ndom; ++k)
      if (sums[k].coast.last != 0)
        differ |= sums[k].coast.differ | (std::bit_cast<unsigned>(cn[sums[k].coast.last - 1]) ^
                                          std::bit_cast<unsigned>(cn[coast - 1]));
    a.symmetric = a.symmetric && differ == 0;
    // The dummy's couplings are read by the sweeps after the wait.
    if (t == 0) {
      if (coast != 0 && differ == 0) cs_mut[lc - 1] = cn[coast - 1];
      cw_mut[lc - 1] = base.ce[la - 1];
    }
    team_wait();
    const float* zci = a.unit ? nullptr : cci;  // preconditioner of the update and direction
    for (int k = k0; k < k1; ++k) {
      lanes_zero(sums[k].rz0);
      sweep_residual(runs_of(k), nruns[k], a, nullptr, p, f, cci, r, dshared, sums[k].rz0);
    }
    team_wait();
    float rho = 0.0f;
    for (int k = 0; k < ndom; ++k) rho = rho + lane_sum(sums[k].rz0);
    if (h0 <= h1) std::copy(dshared + (h0 - 1), dshared + h1, d + (h0 - 1));
    int iter = 0;
    float rsq = 0.0f, beta = 0.0f;
    // A zero initial residual is a solved system; any other takes at least
    // one iteration, whatever the tolerance, as the serial solver does.
    int st = rho == 0.0f ? Done : Running;
    // The surface of the thread's cells advances along a direction in the
    // sweep that forms the next one from it, which reads it anyway; the
    // update of the residual then reads neither.
    SurfaceAdvance adv{p, 0.0f, c0, c1};
    while (st == Running) {
      // The direction of the thread's reach h0..h1 is formed run by run
      // just ahead of the product that reads it, that of the cells above
      // its own first: the residual a neighbour updated is then read at the
      // start of the sweep, in one burst, long before that neighbour writes
      // it again. The direction of a cell is the same whenever it is formed.
      int formed = h0 - 1, top = h1;
      if (iter > 0 && c1 < h1) {
        cg_advance_direction(c1 + 1, h1, adv, beta, zci, r, d);
        top = c1;
      }
      for (int k = k0; k < k1; ++k) {
        lanes_zero(sums[k].dad);
        if (iter > 0)
          sweep_direction_product(formed, top, beta, zci, r, adv, runs_of(k), nruns[k], a, d, ad,
                                  sums[k].dad);
        else
          sweep_product(runs_of(k), nruns[k], a, nullptr, d, ad, sums[k].dad);
      }
      if (iter > 0 && formed < top) cg_advance_direction(formed + 1, top, adv, beta, zci, r, d);
      for (int k = k0; k < k1; ++k) rounds.total(t, round, k - k0) = lane_sum(sums[k].dad);
      const std::uint64_t product_round = team_wait();
      const float sigma = domain_sum(product_round, false);
      const float alpha = rho / sigma;
      adv.alpha = alpha;
      ++iter;
      // The residual of the cells the neighbours read is updated last (in a
      // team, the last domain, then the first, end the sweep), so that
      // taking those lines back from the neighbours' caches overlaps the
      // update of the other cells. Each domain's sums are its own, whatever
      // the order of the domains.
      const int shift = nt > 1 ? 1 : 0;
      for (int j = 0; j < mine; ++j) {
        const int k = k0 + (j + shift) % mine;
        lanes_zero(sums[k].rz);
        lanes_zero(sums[k].rr);
        cg_residual_update(first[k], last[k], alpha, r, ad, zci, sums[k].rz, sums[k].rr);
      }
      for (int k = k0; k < k1; ++k) {
        rounds.total(t, round, k - k0) = lane_sum(sums[k].rz);
        rounds.total(t, round, mine + k - k0) = lane_sum(sums[k].rr);
      }
      const std::uint64_t update_round = team_wait();
      const float rz = domain_sum(update_round, false);
      rsq = domain_sum(update_round, true);
      beta = rz / rho;
      rho = rz;
      if (!std::isfinite(rsq)) st = NotFinite;
      else if (!(rsq > rsqtol)) st = Done;
      else if (iter >= maxiter) st = Cap;
    }
    // The last advance of the surface, which the sweep after the wait reads
    // around the thread's cells.
    if (iter > 0) {
      for (int k = k0; k < k1; ++k) cg_advance_surface(first[k], last[k], adv.alpha, d, p);
      team_wait();
    }
    if (c0 <= c1) std::copy(d + (c0 - 1), d + c1, dshared + (c0 - 1));
    if (st == Done) {
      for (int k = k0; k < k1; ++k) {
        lanes_zero(sums[k].fin);
        sweep_final_residual(runs_of(k), nruns[k], a, nullptr, p, f, cci, r, sums[k].fin);
      }
    }
#pragma omp master
    {
      last_round = round - 1;
      status = st;
      iter_out = iter;
      rsq_out = rsq;
    }
  }

  rounds.used_up_to(last_round);
  ITER = iter_out;
  RSQ = rsq_out;
  if (status != Done) fail_listing_system(status == NotFinite);

  float rsq = 0.0f;
  for (int k = 0; k < ndom; ++k) rsq = rsq + lane_sum(sums[k].fin);
  RSQ = rsq;
  if (!std::isfinite(rsq)) fail_listing_system(true);
}

}  // namespace

void allocate_solver_arrays() {
  const int n = std::max(LC, 2);
  for (RArr1* a : {&CGCC, &CGCS, &CGCW, &CGCE, &CGCN, &CGFP, &CGCCI, &CGRES, &CGDIR, &CGADIR})
    a->ensure(n);
  solver_detail::ensure_cg_tables(1);
}

void set_congrad_par_threads(int nthreads) { congrad_par_threads_override = std::max(nthreads, 0); }

namespace {

// The solve over the grid's own domains: up to the parallel cell count one
// domain on the calling thread, above it domains of CONGRAD_DOMAIN cells on
// nthreads threads. The domains, and so the result, depend on the grid alone.
void grid_domain_cg(int nthreads) {
  if (LA == 2) {
    P(2) = CGFP(2) / CGCC(2);
    return;
  }
  if (LA - 1 <= NPARCELLS) {
    const DummyCouplings dummy;
    one_domain_cg(false, CapReport::CrashDump);
    return;
  }
  const DummyCouplings dummy{DummyCouplings::SaveOnly{}};
  SectionTimer timer;
  const int ndom = cell_block_count(2, LA, CONGRAD_DOMAIN);
  solver_detail::ensure_cg_tables(ndom);
  SolverWork& w = solver_detail::work();
  for (int k = 0; k < ndom; ++k) {
    const CellBlock b = cell_block(2, LA, k, CONGRAD_DOMAIN);
    w.dom_first[k] = b.l0;
    w.dom_last[k] = b.l0 + b.n - 1;
  }
  threaded_cg(ndom, std::max(1, std::min(nthreads, ndom)));
  timer.add_to(TCONG, &WTCONG);
}

}  // namespace

void CONGRAD(int /*ISTL*/) {
  if (LA < 2) return;
  grid_domain_cg(omp_get_max_threads());
}

void CONGRADCH(int /*ISTL*/) {
  if (LA < 2) return;
  one_domain_cg(true, CapReport::Channel);
}

void CONGRADPD(int /*ISTL*/) {
  if (LA < 2) return;
  SectionTimer timer;
  const DummyCouplings dummy;
  // Domains of LDW cells from cell 2 on; the last one ends at LA whatever
  // the decomposition says, so that every water cell is swept exactly once.
  int ndom = NDM >= 1 && LDW >= 1 ? NDM : 1;
  const int ldw = ndom > 1 ? LDW : LA - 1;
  solver_detail::ensure_cg_tables(ndom);
  SolverWork& w = solver_detail::work();
  for (int k = 0; k < ndom; ++k) {
    w.dom_first[k] = std::min(k * ldw + 2, LA + 1);
    w.dom_last[k] = k == ndom - 1 ? LA : std::min((k + 1) * ldw + 1, LA);
  }
  serial_cg(ndom, false, CapReport::Plain);
  timer.add_to(TCONG, &WTCONG);
}

void congrad_on_run_threads(int ISTL) {
  if (std::max(NDM, NTHRQ) >= 2)
    CONGRAD_PAR(ISTL);
  else
    CONGRAD(ISTL);
}

void CONGRAD_PAR(int /*ISTL*/) {
  if (LA < 2) return;
  // The run's thread count max(NDM, NTHRQ), or the processor count when
  // neither is positive, capped at the processor count. The domains are the
  // grid's own, as CONGRAD's, so that every thread count gives the same bits.
  const int asked = run_thread_count();
  const int nt = processor_capped(asked, thread_cap_reported, [&](int nprocs) {
    return " CONGRAD_PAR: " + std::to_string(asked) + " THREADS ASKED FOR ON " + std::to_string(nprocs) +
           " PROCESSORS; THE SOLVE RUNS ON " + std::to_string(nprocs) + " THREADS";
  });
  grid_domain_cg(congrad_par_threads_override > 0 ? congrad_par_threads_override : nt);
}

}  // namespace tamo
