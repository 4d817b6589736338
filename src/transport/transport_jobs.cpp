// The job pass of the threaded transport step: one job per constituent that
// the flux-corrected scheme advects, each on private copies of its two
// levels, its source fluxes and its open-boundary outflow memory, all jobs
// advected at once in one parallel region.
//
// Phases: the list with the source fluxes and the copies in (calling
// thread, job order); the parallel loop, one CALTRAN_PAR per job on a
// static schedule; the copies back (calling thread, job order). Each job
// runs whole on one thread and touches only its own copies, so the fields
// do not depend on the thread count. FQSRC keeps the last job's fluxes.
//
// Reads TRANSW, ADVOPT, the class counts and maps, ICONCSW; writes the
// advected fields, their previous levels and the outflow memory NOUTS ..
// COUTN of the advected constituents.
#include <omp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/run_threads.hpp"
#include "state/transport.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// The class fields of a job: a single field (m = 0) or member m of a class.
struct Field {
  RArr2* a = nullptr;
  RArr2* a1 = nullptr;
  RArr3* c = nullptr;
  RArr3* c1 = nullptr;
  int m = 0;
};

struct Job {
  int cls, nc;
  Field f;
};

// Job tables and per-job copies, sized once from the deck: slabs of the
// extent of a constituent field, records of the extent of one constituent's
// slice of the outflow memory of each side.
struct Jobs {
  int NJOBM = 0, NJOB = 0;
  std::vector<Job> list;
  IArr1 JOBCLS, JOBNC;
  std::vector<RArr2> CONJ, CON1J, FQSRCJ, FQSRCINJ, QSRCINJ, QSRCOUTJ;
  std::vector<IArr3> NOUTJ[4];
  std::vector<RArr3> COUTJ[4];
  int n = 0, k = 0, nob[4] = {}, kob[4] = {};
};

Jobs& jobs() {
  static Jobs j;
  return j;
}

IArr3* const nout_of[4] = {&NOUTS, &NOUTW, &NOUTE, &NOUTN};
RArr3* const cout_of[4] = {&COUTS, &COUTW, &COUTE, &COUTN};
const int* const count_of[4] = {&NOBS, &NOBW, &NOBE, &NOBN};

int record_extent(const IArr3& a, int d) { return a.allocated() ? std::max(a.extent(d), 1) : 1; }

bool tables_fit(const Jobs& j) {
  if (j.NJOBM != 3 + NTOX + NSED + NSND || j.n != std::max(SAL.extent(1), 1) ||
      j.k != std::max(SAL.extent(2), 1))
    return false;
  for (int s = 0; s < 4; ++s)
    if (j.nob[s] != record_extent(*nout_of[s], 1) || j.kob[s] != record_extent(*nout_of[s], 2)) return false;
  return true;
}

// The job pass's threads: ICONCSW, capped at the processor count.
int job_threads(int njob) {
  static bool reported = false;
  const int asked = std::max(ICONCSW, 1);
  return processor_capped(asked, reported, [&](int nprocs) {
    return " CALCONC_PAR: " + std::to_string(asked) + " THREADS ASKED FOR ON " + std::to_string(nprocs) +
           " PROCESSORS; THE " + std::to_string(njob) + " JOBS RUN ON " + std::to_string(nprocs) +
           " THREADS";
  });
}

}  // namespace

void allocate_transport_jobs() {
  Jobs& j = jobs();
  if (tables_fit(j)) return;
  j.NJOBM = 3 + NTOX + NSED + NSND;
  j.n = std::max(SAL.extent(1), 1);
  j.k = std::max(SAL.extent(2), 1);
  j.list.assign(j.NJOBM, Job{});
  j.JOBCLS.allocate(j.NJOBM);
  j.JOBNC.allocate(j.NJOBM);
  for (auto* v : {&j.CONJ, &j.CON1J, &j.FQSRCJ, &j.FQSRCINJ, &j.QSRCINJ, &j.QSRCOUTJ}) {
    v->assign(j.NJOBM, RArr2{});
    for (RArr2& a : *v) a.allocate(j.n, j.k);
  }
  for (int s = 0; s < 4; ++s) {
    j.nob[s] = record_extent(*nout_of[s], 1);
    j.kob[s] = record_extent(*nout_of[s], 2);
    j.NOUTJ[s].assign(j.NJOBM, IArr3{});
    j.COUTJ[s].assign(j.NJOBM, RArr3{});
    for (int J = 0; J < j.NJOBM; ++J) {
      j.NOUTJ[s][J].allocate(j.nob[s], j.kob[s], 1);
      j.COUTJ[s][J].allocate(j.nob[s], j.kob[s], 1);
    }
  }
}

void warm_transport_threads() {
  if (!(ICONCSW >= 2 || ICONCSW == -1)) return;
  const int nt = job_threads(3 + NTOX + NSED + NSND);
#pragma omp parallel num_threads(nt)
  { (void)advection_scratch(); }
}

void clear_transport_job_copies() {
  Jobs& j = jobs();
  allocate_transport_jobs();
  // The copy-in overwrites the water cells of every slab it uses; only the
  // dummy cells 1 and LC need clearing.
  for (int J = 0; J < j.NJOBM; ++J)
    for (RArr2* a : {&j.CONJ[J], &j.CON1J[J]})
      for (int K = 1; K <= j.k; ++K) {
        (*a)(1, K) = 0.0f;
        if (LC >= 1 && LC <= j.n) (*a)(LC, K) = 0.0f;
      }
}

const RArr2* transport_job_pass(int ISTL, int IS2TL) {
  Jobs& j = jobs();
  auto fct = [](int c) { return TRANSW(c) == 1 && ADVOPT(c) < 4; };

  // The job list in the order of the serial step; it never outgrows the
  // tables, which hold every member of every class.
  std::vector<Job>& list = j.list;
  int NJOB = 0;
  const RArr2* first_toxic = nullptr;
  auto add = [&](int cls, int nc, Field f) { list[NJOB++] = Job{cls, nc, f}; };
  if (fct(1)) add(1, 1, {&SAL, &SAL1});
  if (fct(2)) add(2, 2, {&TEM, &TEM1});
  if (fct(3)) add(3, 3, {&DYE, &DYE1});
  if (fct(5))
    for (int m = 1; m <= NTOX; ++m) {
      if (m == 1) first_toxic = &j.FQSRCJ[NJOB];
      add(5, NCTOX(m), {nullptr, nullptr, &TOX, &TOX1, m});
    }
  if (fct(6))
    for (int m = 1; m <= NSED; ++m) add(6, NCSED(m), {nullptr, nullptr, &SED, &SED1, m});
  if (fct(7))
    for (int m = 1; m <= NSND; ++m) add(7, NCSND(m), {nullptr, nullptr, &SND, &SND1, m});

  // Copies in and the source fluxes of each job, on the calling thread. On
  // a two-level pass the advection starts by setting the old level to the
  // field, so the sources see the field at both levels, as in the serial
  // step.
  for (int J = 0; J < NJOB; ++J) {
    const Job& job = list[J];
    j.JOBCLS(J + 1) = job.cls;
    j.JOBNC(J + 1) = job.nc;
    RArr2& c = j.CONJ[J];
    RArr2& c1 = j.CON1J[J];
    for (int K = 1; K <= KC; ++K)
      if (job.f.a) {
        for (int L = 2; L <= LA; ++L) {
          c(L, K) = (*job.f.a)(L, K);
          c1(L, K) = (*job.f.a1)(L, K);
        }
      } else {
        for (int L = 2; L <= LA; ++L) {
          c(L, K) = (*job.f.c)(L, K, job.f.m);
          c1(L, K) = (*job.f.c1)(L, K, job.f.m);
        }
      }
    CALFQC(ISTL, IS2TL, job.cls, job.nc, c, IS2TL == 1 ? c : c1, j.FQSRCINJ[J], j.QSRCINJ[J], j.QSRCOUTJ[J]);
    RArr2& fq = j.FQSRCJ[J];
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) fq(L, K) = FQSRC(L, K);
    for (int s = 0; s < 4; ++s)
      for (int K = 1; K <= KC; ++K)
        for (int m = 1; m <= *count_of[s]; ++m) {
          j.NOUTJ[s][J](m, K, 1) = (*nout_of[s])(m, K, job.nc);
          j.COUTJ[s][J](m, K, 1) = (*cout_of[s])(m, K, job.nc);
        }
  }

  // The jobs at once, each whole on one thread.
  omp_set_num_threads(job_threads(NJOB));
#pragma omp parallel for schedule(static)
  for (int J = 0; J < NJOB; ++J)
    CALTRAN_PAR(ISTL, IS2TL, j.JOBCLS(J + 1), j.JOBNC(J + 1), j.NOUTJ[0][J], j.NOUTJ[1][J], j.NOUTJ[2][J],
                j.NOUTJ[3][J], j.COUTJ[0][J], j.COUTJ[1][J], j.COUTJ[2][J], j.COUTJ[3][J], j.CONJ[J],
                j.CON1J[J], j.FQSRCJ[J], j.FQSRCINJ[J], j.QSRCINJ[J], j.QSRCOUTJ[J]);

  // Copies back in job order.
  for (int J = 0; J < NJOB; ++J) {
    const Job& job = list[J];
    const RArr2& c = j.CONJ[J];
    const RArr2& c1 = j.CON1J[J];
    for (int K = 1; K <= KC; ++K)
      if (job.f.a) {
        for (int L = 2; L <= LA; ++L) {
          (*job.f.a)(L, K) = c(L, K);
          (*job.f.a1)(L, K) = c1(L, K);
        }
      } else {
        for (int L = 2; L <= LA; ++L) {
          (*job.f.c)(L, K, job.f.m) = c(L, K);
          (*job.f.c1)(L, K, job.f.m) = c1(L, K);
        }
      }
    for (int s = 0; s < 4; ++s)
      for (int K = 1; K <= KC; ++K)
        for (int m = 1; m <= *count_of[s]; ++m) {
          (*nout_of[s])(m, K, job.nc) = j.NOUTJ[s][J](m, K, 1);
          (*cout_of[s])(m, K, job.nc) = j.COUTJ[s][J](m, K, 1);
        }
  }
  j.NJOB = NJOB;
  return first_toxic;
}

int transport_job_count() { return jobs().NJOB; }

int transport_job_constituent(int J) { return J >= 1 && J <= jobs().NJOB ? jobs().JOBNC(J) : 0; }

}  // namespace tamo
