// Bed partitioning of the toxics and the implicit bed column.
//
// Partitioning: each phase of a bed layer holds toxic in proportion to its
// sorption weight (class mass x partition coefficient x organic-carbon weight
// of the class; pore water x coefficient x DOC for the complexed phase;
// thickness x coefficient x POC for the particulate-carbon phase), the pore
// water in proportion to its volume PORBED HBED.
//
// Column: the unknowns are the mobile (free plus complexed) concentrations
// U of the pore water of layers 1..KBT and of the bottom water layer (row
// KBT + 1). Layers exchange by pore-water diffusion plus particle mixing,
// the top layer with the water by the exchange coefficient (a velocity, or
// a diffusivity over half the top layer), and pore water carries U upwind
// through every interface; the bottom inflow brings no toxic. Every column
// of the matrix without its storage term sums to zero, so bed plus
// bottom-water toxic is conserved by the solve.
//
// Read: LA, KB, KBT, HBED, PORBED, SEDB, SNDB, FPOCB, DOCB, POCB, QPWBED, HP,
// DZC, WETMASK, TOXPFTW, TRANSW, NSED, NSND, ITXPOPT, TXPCBD, TXC2A,
// TOXBDIF, TOXBMIX, ITOXBMIX.
// Written: TOXPFB, TOXPFTB, TOXFDB, TOXCDB; TOXB, TOX (layer 1), TADFLUX.
#include "sediment/toxbed.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/drivers.hpp"

#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"

namespace tamo {

bool toxic_has_doc(int NT) { return ITXPOPT(NT) == 1 || ITXPOPT(NT) == 2; }
bool toxic_has_poc(int NT) { return ITXPOPT(NT) == 1; }

namespace {


// Per-cell blocks of the column work, KB + 2 entries per cell for each of
// the six columns a, b, c, r (the rows), u (the solution) and the
// elimination factors, kept between calls so that the step allocates
// nothing after its first call; with the per-cell marks of a solution that
// is not a finite number.
constexpr int kColumns = 6;
template <class R>
std::vector<R>& column_work() {
  static std::vector<R> w;
  const std::size_t need = static_cast<std::size_t>(std::max(LA, 1) + 1) * (KB + 2) * kColumns;
  if (w.size() < need) w.resize(need);
  return w;
}
std::vector<char>& not_finite_marks() {
  static std::vector<char> m;
  if (m.size() < static_cast<std::size_t>(std::max(LA, 1) + 1)) m.resize(std::max(LA, 1) + 1);
  return m;
}

template <class R>
R* cell_block(std::vector<R>& work, int L, int column) {
  return work.data() + (static_cast<std::size_t>(L) * kColumns + column) * (KB + 2);
}

template <class R>
bool solve(int NT, float RDT_in, const FArray<float, 2>& mix) {
  std::vector<R>& work = column_work<R>();
  std::vector<char>& marks = not_finite_marks();
  const R RDT = RDT_in;
  const R dz1 = DZC(1);
  int any = 0;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS) reduction(| : any)
  for (int L = 2; L <= LA; ++L) {
    marks[L] = 0;
    const int k = KBT(L);
    if (k < 1) continue;
    R* a = cell_block(work, L, 0);
    R* b = cell_block(work, L, 1);
    R* c = cell_block(work, L, 2);
    R* r = cell_block(work, L, 3);
    R* u = cell_block(work, L, 4);
    R* gam = cell_block(work, L, 5);
    auto qp = [&](int K) { return std::max<R>(QPWBED(L, K), 0); };
    auto qm = [&](int K) { return std::min<R>(QPWBED(L, K), 0); };
    auto g = [&](int K) {
      return (R(mix(L, K)) + R(TOXBDIF(NT))) * (R(PORBED(L, K)) + R(PORBED(L, K + 1))) /
             (R(HBED(L, K)) + R(HBED(L, K + 1)));
    };
    R E = 0;
    if (WETMASK(L)) {
      const R f = ITOXBMIX(NT) == 1 ? R(1) : (HBED(L, k) > 0.0f ? R(2) / R(HBED(L, k)) : R(0));
      E = R(TOXBMIX(NT)) * R(PORBED(L, k)) * f;
    }
    for (int K = 1; K <= k; ++K) {
      const R s = R(HBED(L, K)) * R(PORBED(L, K)) * RDT / (R(1) - R(TOXPFTB(L, K, NT)));
      const R g_below = K > 1 ? g(K - 1) : R(0);
      const R g_above = K < k ? g(K) : R(0);
      a[K] = K > 1 ? -qp(K - 1) - g_below : R(0);
      b[K] = s + qp(K) + g_above + g_below - ((K > 1 || k == 1) ? qm(K - 1) : R(0));
      c[K] = qm(K) - g_above;
      if (K == k) {
        b[K] += E;
        c[K] -= E;
      }
      r[K] = RDT * R(TOXB(L, K, NT));
    }
    const R hw = dz1 * R(HP(L));
    a[k + 1] = -qp(k) - E;
    b[k + 1] = RDT * hw / (R(1) - R(TOXPFTW(L, 1, NT))) + E - qm(k);
    c[k + 1] = 0;
    r[k + 1] = RDT * hw * R(TOX(L, 1, NT));
    // Elimination without pivoting.
    R beta = b[1];
    u[1] = r[1] / beta;
    for (int K = 2; K <= k + 1; ++K) {
      gam[K] = c[K - 1] / beta;
      beta = b[K] - a[K] * gam[K];
      u[K] = (r[K] - a[K] * u[K - 1]) / beta;
    }
    for (int K = k; K >= 1; --K) u[K] -= gam[K + 1] * u[K + 1];
    for (int K = 1; K <= k + 1; ++K)
      if (!std::isfinite(static_cast<double>(u[K]))) marks[L] = 1;
    any |= marks[L];
  }
  return any != 0;
}

template <class R>
void store(int NT, float RDT_in) {
  std::vector<R>& work = column_work<R>();
  const R RDT = RDT_in;
  const R dz1 = DZC(1);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    const int k = KBT(L);
    if (k < 1) {
      TADFLUX(L, NT) = 0.0f;
      continue;
    }
    const R* u = cell_block(work, L, 4);
    const R hw = dz1 * R(HP(L));
    const R old_tox = TOX(L, 1, NT);
    const R new_tox = u[k + 1] / (R(1) - R(TOXPFTW(L, 1, NT)));
    TOX(L, 1, NT) = static_cast<float>(new_tox);
    for (int K = 1; K <= k; ++K)
      TOXB(L, K, NT) =
          static_cast<float>(R(HBED(L, K)) * R(PORBED(L, K)) * u[K] / (R(1) - R(TOXPFTB(L, K, NT))));
    TADFLUX(L, NT) = static_cast<float>((hw * new_tox - hw * old_tox) * RDT);
  }
}

template <class R>
void report(int NT, io::Unit& log) {
  std::vector<R>& work = column_work<R>();
  const std::vector<char>& marks = not_finite_marks();
  const io::FFormat& head = io::cached_format("(A,4I12)");
  const io::FFormat& row = io::cached_format("(I6,7E14.5)");
  io::FList line;
  for (int L = 2; L <= LA; ++L) {
    if (!marks[L]) continue;
    line.clear();
    line << std::string_view("TOX NAN NT,L =  ") << NT << IL(L) << JL(L) << N;
    head.write(log, line);
    const int k = KBT(L);
    for (int K = 1; K <= k + 1; ++K) {
      // The water row has no bed layer of its own when the top layer is KB.
      const bool layer = K <= KB;
      line.clear();
      line << K;
      for (int col = 0; col < 4; ++col) line << static_cast<float>(cell_block(work, L, col)[K]);
      line << (layer ? TOXB(L, K, NT) : 0.0f) << (layer ? SEDBT(L, K) : 0.0f)
           << (layer ? HBED(L, K) : 0.0f);
      row.write(log, line);
    }
  }
}

}  // namespace

void toxic_bed_partition(int NT, RArr1* top) {
  const int nc = NSED + NSND;
  const int pdoc = nc + 1, ppoc = nc + 2;
  const bool sed = TRANSW(6) > 0 && NSED > 0, snd = TRANSW(7) > 0 && NSND > 0;
  const bool doc = toxic_has_doc(NT), poc = toxic_has_poc(NT);
  for (int K = 1; K <= KB; ++K) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      for (int P = 1; P <= ppoc; ++P) TOXPFB(L, K, P, NT) = 0.0f;
      if (sed)
        for (int NS = 1; NS <= NSED; ++NS)
          TOXPFB(L, K, NS, NT) = SEDB(L, K, NS) * TXPCBD(NS, NT) * FPOCB(L, K, NS);
      if (snd)
        for (int NX = 1; NX <= NSND; ++NX)
          TOXPFB(L, K, NSED + NX, NT) = SNDB(L, K, NX) * TXPCBD(NSED + NX, NT) * FPOCB(L, K, NSED + NX);
      if (doc) TOXPFB(L, K, pdoc, NT) = PORBED(L, K) * TXC2A(1, NT) * HBED(L, K) * DOCB(L, K);
      if (poc) TOXPFB(L, K, ppoc, NT) = HBED(L, K) * TXC2A(2, NT) * POCB(L, K);
      float s = 0.0f;
      for (int P = 1; P <= ppoc; ++P) s += TOXPFB(L, K, P, NT);
      if (top && K == KBT(L)) (*top)(L) = HBED(L, K) > 0.0f ? PORBED(L, K) * HBED(L, K) + s : 0.0f;
      if (HBED(L, K) <= 0.0f) {
        for (int P = 1; P <= ppoc; ++P) TOXPFB(L, K, P, NT) = 0.0f;
        TOXPFTB(L, K, NT) = TOXFDB(L, K, NT) = TOXCDB(L, K, NT) = 0.0f;
        continue;
      }
      const float ph = PORBED(L, K) * HBED(L, K);
      for (int P = 1; P <= ppoc; ++P) TOXPFB(L, K, P, NT) /= ph + s;
      TOXFDB(L, K, NT) = ph / (s + ph);
      TOXCDB(L, K, NT) = doc ? TOXPFB(L, K, pdoc, NT) : 0.0f;
      TOXPFTB(L, K, NT) = s / (ph + s) - TOXCDB(L, K, NT);
    }
  }
}

bool toxic_bed_column_solve(int NT, float RDT, const FArray<float, 2>& mix, bool in_double) {
  return in_double ? solve<double>(NT, RDT, mix) : solve<float>(NT, RDT, mix);
}

void toxic_bed_column_store(int NT, float RDT, bool in_double) {
  if (in_double)
    store<double>(NT, RDT);
  else
    store<float>(NT, RDT);
}

void toxic_bed_column_report(int NT, bool in_double, io::Unit& log) {
  if (in_double)
    report<double>(NT, log);
  else
    report<float>(NT, log);
}

void toxic_bed_column(int NT, float RDT, const FArray<float, 2>& mix) {
  toxic_bed_column_solve(NT, RDT, mix, false);
  toxic_bed_column_store(NT, RDT, false);
}

void TOXBSOLVE(int NT, float RDT, const FArray<float, 2>& mix) {
  toxic_bed_column_solve(NT, RDT, mix, true);
  toxic_bed_column_store(NT, RDT, true);
}

}  // namespace tamo
