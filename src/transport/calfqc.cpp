// Source and sink mass fluxes of one constituent.
//
// Turns the volume sources and sinks of the step (point sources, jets,
// control structures, withdrawal-return pairs, sub-grid channel links, the
// velocity assimilation, infiltration, rain and evaporation) into mass
// fluxes (concentration x m3/s, positive into the cell). Inflows carry their
// source concentration; outflows leave at CSTAR, the concentration of the
// cell at the time level of the pass. Point sources and control structures
// move their flow times their width factor (QSWFAC, QCTLWFAC), the same
// volume the continuity receives, so that a source at the cell's own
// concentration leaves the concentration unchanged. Reads the source tables
// and current series values; writes FQSRC and the three caller arrays. The
// outflow concentration is formed at the cells a sink reads it from, and
// the flux arrays are cleared only where a pass has written them, so a pass
// costs the grid nothing beyond its sources: each pass records the cells it
// writes (single cells, whole bottom or surface layers, or the whole field)
// and the next pass into the same arrays zeroes those alone. Arrays the
// record does not know (first use, new storage, written elsewhere) are
// cleared whole.
//
// Cells and layers named by a table are looked up through LIJMAP; an entry
// whose cell is not a water cell, or whose layer or series lies outside the
// tables, adds nothing (the input reader rejects such entries for the point
// sources; for the others this keeps every index within its array).
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "forcing/forcing.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// The concentrations of the pass and the time level the outflow leaves at.
struct OutflowLevel {
  const RArr2* con = nullptr;
  const RArr2* con1 = nullptr;
  bool wq = false;
  int istl = 0, is2tl = 0;
};
OutflowLevel outflow_level;

// The concentration CSTAR with which water leaves cell L in layer K: the
// water-quality variables at the old level, the leapfrog pass at the
// present one, the two-level pass at the mean of the two levels or (IS2TL
// = 1) extrapolated half a step forward.
float CSTAR(int L, int K) {
  const OutflowLevel& o = outflow_level;
  if (o.wq) return (*o.con1)(L, K);
  if (o.istl == 3) return (*o.con)(L, K);
  if (o.is2tl == 0) return 0.5f * ((*o.con)(L, K) + (*o.con1)(L, K));
  return 0.5f * (3.0f * (*o.con)(L, K) - (*o.con1)(L, K));
}

inline float pos(float x) { return x > 0.0f ? x : 0.0f; }
inline float neg(float x) { return x < 0.0f ? x : 0.0f; }

bool water_cell(int L) { return L >= 2 && L <= LA; }
bool layer_ok(int K) { return K >= 1 && K <= KC; }

// Cell index of grid cell (i, j); 0 outside the grid.
int cell_at(int i, int j) {
  if (i < LIJMAP.lbound(1) || i > LIJMAP.ubound(1) || j < LIJMAP.lbound(2) || j > LIJMAP.ubound(2))
    return 0;
  return LIJMAP(i, j);
}

// Whole flux arrays set to zero, on the team in one piece of whole pages per
// thread for each array, so that the pages no pass has written are only
// read, as a serial clear leaves them.
void clear_whole(std::initializer_list<RArr2*> arrays, bool team) {
  if (!team) {
    for (RArr2* a : arrays) a->fill(0.0f);
    return;
  }
#pragma omp parallel
  {
    const std::uintptr_t t = static_cast<std::uintptr_t>(omp_get_thread_num());
    const std::uintptr_t nt = static_cast<std::uintptr_t>(omp_get_num_threads());
    constexpr std::uintptr_t page = 4096;
    for (RArr2* a : arrays) {
      const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(a->data());
      const std::uintptr_t hi = lo + a->size() * sizeof(float);
      auto cut = [&](std::uintptr_t i) {
        if (i == 0) return lo;
        if (i == nt) return hi;
        const std::uintptr_t c = (lo + (hi - lo) / nt * i + page - 1) / page * page;
        return std::min(c, hi);
      };
      const std::uintptr_t b0 = cut(t), b1 = cut(t + 1);
      if (b1 > b0) clear_bytes(reinterpret_cast<void*>(b0), b1 - b0);
    }
  }
}

// The cells a pass wrote into one set of flux arrays. Everything outside
// them is zero, as long as the arrays keep the storage recorded here.
struct Written {
  const float* base[3] = {nullptr, nullptr, nullptr};  // the caller's three arrays
  std::size_t size[3] = {0, 0, 0};
  bool whole = true;                 // state unknown, or the pass wrote the whole field
  bool bottom = false, top = false;  // layers 1 and KC written at every water cell
  std::vector<std::pair<int, int>> cells;  // (L, K) written one at a time
  std::size_t cap = 0;               // cells held without growing the list
};

// The records of the caller array sets seen lately, the one of the last pass
// (whose cells FQSRC still holds), and the storage of FQSRC they refer to.
constexpr int kSets = 32;
Written written[kSets];
int last_set = -1, next_evict = 0;
const float* fqsrc_base = nullptr;
std::size_t fqsrc_size = 0;
Written* pass_record = nullptr;

// Cell (L, K) receives a flux this pass.
void mark(int L, int K) {
  Written& w = *pass_record;
  if (w.cells.size() < w.cap)
    w.cells.emplace_back(L, K);
  else
    w.whole = true;
}

// Zeroes in a the cells of record w (water cells 2..LA of the bulk layers).
void clear_recorded(RArr2& a, const Written& w) {
  const int l0 = a.lbound(1), l1 = a.ubound(1), k0 = a.lbound(2), k1 = a.ubound(2);
  for (const auto& [L, K] : w.cells)
    if (L >= l0 && L <= l1 && K >= k0 && K <= k1) a(L, K) = 0.0f;
  auto layer = [&](int K) {
    const int lo = std::max(2, l0), hi = std::min(LA, l1);
    if (K < k0 || K > k1 || hi < lo) return;
    std::fill(a.ptr(lo, K), a.ptr(hi, K) + 1, 0.0f);
  };
  if (w.bottom) layer(1);
  if (w.top) layer(KC);
}

// Most cells a pass can write one at a time, from the source tables.
std::size_t cells_bound() {
  auto n = [](int x) { return static_cast<std::size_t>(std::max(x, 0)); };
  return n(KC) * (n(NQSIJ) + 2 * n(NQCTL) + 3 * n(NMDCH) + n(NQJPIJ)) + 2 * n(NQWR) + 2 * n(NQJPIJ);
}

// Brings FQSRC and the caller arrays to zero where the last passes into them
// wrote, and opens the record of this pass.
void clear_fluxes(RArr2& fin, RArr2& qin, RArr2& qout, bool team) {
  RArr2* arr[3] = {&fin, &qin, &qout};
  // FQSRC holds the cells of the last pass, whatever arrays it was given.
  if (FQSRC.data() != fqsrc_base || FQSRC.size() != fqsrc_size || last_set < 0 || written[last_set].whole)
    clear_whole({&FQSRC}, team);
  else
    clear_recorded(FQSRC, written[last_set]);
  fqsrc_base = FQSRC.data();
  fqsrc_size = FQSRC.size();

  auto same = [&](const Written& w) {
    return w.base[0] == fin.data() && w.base[1] == qin.data() && w.base[2] == qout.data();
  };
  int s = -1;
  for (int i = 0; i < kSets && s < 0; ++i)
    if (same(written[i])) s = i;
  bool known = s >= 0;
  if (!known) {
    s = next_evict;
    next_evict = (next_evict + 1) % kSets;
  }
  Written& w = written[s];
  for (int i = 0; i < 3; ++i) known = known && arr[i]->size() == w.size[i];
  if (!known || w.whole)
    clear_whole({&fin, &qin, &qout}, team);
  else
    for (RArr2* a : arr) clear_recorded(*a, w);
  // Another record holding one of these arrays no longer knows its contents.
  for (int i = 0; i < kSets; ++i)
    if (i != s)
      for (const float* b : written[i].base)
        if (b && (b == fin.data() || b == qin.data() || b == qout.data())) written[i].whole = true;
  for (int i = 0; i < 3; ++i) {
    w.base[i] = arr[i]->data();
    w.size[i] = arr[i]->size();
  }
  w.whole = w.bottom = w.top = false;
  w.cells.clear();
  w.cap = cells_bound();
  if (w.cells.capacity() < w.cap) w.cells.reserve(w.cap);
  last_set = s;
  pass_record = &w;
}

}  // namespace

void source_fluxes_written_elsewhere() {
  fqsrc_base = nullptr;
  for (Written& w : written) w.whole = true;
}

int recorded_source_inflow(const RArr2& qin) {
  const Written* w = pass_record;
  if (!w || w->whole || w->base[1] != qin.data() || w->size[1] != qin.size()) return -1;
  const int l0 = qin.lbound(1), l1 = qin.ubound(1), k0 = qin.lbound(2), k1 = qin.ubound(2);
  bool any = false;
  for (const auto& [L, K] : w->cells)
    if (L >= l0 && L <= l1 && K >= k0 && K <= k1) any |= qin(L, K) > 0.0f;
  auto layer = [&](int K) {
    if (K < k0 || K > k1) return;
    for (int L = std::max(2, l0), hi = std::min(LA, l1); L <= hi; ++L) any |= qin(L, K) > 0.0f;
  };
  if (w->bottom) layer(1);
  if (w->top) layer(KC);
  return any ? 1 : 0;
}

namespace {

bool in(const auto& a, int d, int i) { return i >= a.lbound(d) && i <= a.ubound(d); }

// Current value of concentration series ns of constituent nc in layer k;
// 0 for series 0 or a series the tables do not hold.
float cser(int k, int ns, int nc) {
  return in(CSERT, 1, k) && in(CSERT, 2, ns) && in(CSERT, 3, nc) ? CSERT(k, ns, nc) : 0.0f;
}
float qser(int k, int ns) { return in(QSERT, 1, k) && in(QSERT, 2, ns) ? QSERT(k, ns) : 0.0f; }
float qwrser(int ns) { return in(QWRSERT, 1, ns) ? QWRSERT(ns) : 0.0f; }
float cqwrser(int ns, int nc) {
  return in(CQWRSERT, 1, ns) && in(CQWRSERT, 2, nc) ? CQWRSERT(ns, nc) : 0.0f;
}
// A per-constituent table entry, 0 for a constituent the table does not hold.
float col(const RArr2& a, int n, int nc) { return in(a, 2, nc) ? a(n, nc) : 0.0f; }
float col(const RArr3& a, int k, int n, int nc) { return in(a, 3, nc) ? a(k, n, nc) : 0.0f; }
int sercol(const IArr2& a, int n, int nc) { return in(a, 2, nc) ? a(n, nc) : 0; }

// Sub-grid channel links: mass exchanged between cells of the model at the
// upwind concentration, so the three contributions of a link sum to zero.
void channel_links() {
  for (int K = 1; K <= KC; ++K)
    for (int m = 1; m <= NMDCH; ++m) {
      const int t = ICHNTYP(m);
      if (t < 1 || t > 3) continue;
      const float qu = t == 1 || t == 3 ? DZC(K) * QCHNU(m) : 0.0f;
      const float qv = t == 2 || t == 3 ? DZC(K) * QCHNV(m) : 0.0f;
      const int l0 = LCHNH(m), l1 = LCHNU(m), l2 = LCHNV(m);
      if (l0 < 1 || l0 > LC || l1 < 1 || l1 > LC || l2 < 1 || l2 > LC) continue;
      mark(l0, K);
      mark(l1, K);
      mark(l2, K);
      FQSRC(l0, K) += pos(qu) * CSTAR(l1, K) + pos(qv) * CSTAR(l2, K) +
                      (neg(qu) + neg(qv)) * CSTAR(l0, K);
      FQSRC(l1, K) -= pos(qu) * CSTAR(l1, K) + neg(qu) * CSTAR(l0, K);
      FQSRC(l2, K) -= pos(qv) * CSTAR(l2, K) + neg(qv) * CSTAR(l0, K);
    }
}

// Control structures: the layer flow times the structure's width factor
// leaves LU at the upstream concentration and, unless the structure
// discharges out of the model (no downstream cell, or rated by the upstream
// depth alone, whose water the continuity takes out of the model), enters
// LD (the mass terms only for the behaving tracer).
void control_structures(RArr2& fin, RArr2& qin, RArr2& qout, bool mass_only) {
  for (int n = 1; n <= NQCTL; ++n) {
    const int lu = cell_at(ICTLUP(n), JCTLUP(n));
    if (!water_cell(lu)) continue;
    int ld = LC;
    float r = 0.0f;
    if (!structure_leaves_model(n)) {
      ld = cell_at(ICTLDN(n), JCTLDN(n));
      if (!water_cell(ld)) continue;
      r = 1.0f;
    }
    const float fac = QCTLWFAC(n);
    for (int K = 1; K <= KC; ++K) {
      const float q = fac * QCTL(K, n);
      const float cu = CSTAR(lu, K);
      mark(lu, K);
      mark(ld, K);
      FQSRC(lu, K) -= q * cu;
      FQSRC(ld, K) += r * q * cu;
      if (mass_only) continue;
      fin(ld, K) += r * q * cu;
      qin(ld, K) += r * q;
      qout(lu, K) -= q;
    }
  }
}

// Point sources, inflow and outflow decided per layer. The water-quality
// variables only drain here (their loads come with the water-quality step);
// the behaving tracer takes the series flows without their series factor and
// books no volumes. Every path scales both flows by the source's width factor.
enum class SourceMode { full, water_quality, tracer };
void point_sources(SourceMode mode, int NC, RArr2& fin, RArr2& qin, RArr2& qout) {
  for (int n = 1; n <= NQSIJ; ++n) {
    const int L = LQS(n);
    if (!water_cell(L)) continue;
    const float w = QSWFAC(n);
    for (int K = 1; K <= KC; ++K) {
      const float qs = QSS(K, n) * w;
      const float qt = (mode == SourceMode::tracer ? 1.0f : QSSERFAC(n)) * qser(K, NSERQS(n, 0)) * w;
      const float out = (neg(qt) + neg(qs)) * CSTAR(L, K);
      mark(L, K);
      if (mode == SourceMode::water_quality) {
        FQSRC(L, K) += out;
      } else {
        const float in = pos(qs) * col(CQS, K, n, NC) + pos(qt) * cser(K, sercol(NSERQS, n, NC), NC);
        FQSRC(L, K) += in + out;
        if (mode == SourceMode::tracer) continue;
        fin(L, K) += in;
      }
      qin(L, K) += pos(qt) + pos(qs);
      qout(L, K) += neg(qt) + neg(qs);
    }
  }
}

// Withdrawal-return pairs: the returned water carries the withdrawn
// concentration raised by the pair's rise. The behaving tracer returns only
// the fraction tracer_fraction of the withdrawn tracer and books no volumes.
void withdrawal_pairs(int NC, RArr2& fin, RArr2& qin, RArr2& qout, float tracer_fraction = -1.0f) {
  const bool tracer = tracer_fraction >= 0.0f;
  for (int n = 1; n <= NQWR; ++n) {
    const int lu = cell_at(IWRUP(n), JWRUP(n)), ku = KWRUP(n);
    const int ld = cell_at(IWRDN(n), JWRDN(n)), kd = KWRDN(n);
    if (!water_cell(lu) || !water_cell(ld) || !layer_ok(ku) || !layer_ok(kd)) continue;
    const float cu = CSTAR(lu, ku), qc = QWR(n);
    const int ns = NSERWR(n);
    const float qv = qwrser(ns);
    mark(lu, ku);
    mark(ld, kd);
    FQSRC(lu, ku) -= (qc + qv) * cu;
    if (tracer) {
      FQSRC(ld, kd) += qv * (cqwrser(ns, NC) + tracer_fraction * cu) +
                       qc * (col(CQWR, n, NC) + tracer_fraction * cu);
      continue;
    }
    const float m = qv * (cu + cqwrser(ns, NC)) + qc * (cu + col(CQWR, n, NC));
    FQSRC(ld, kd) += m;
    fin(ld, kd) += m;
    qin(ld, kd) += qv + qc;
    qout(lu, ku) -= qv + qc;
  }
}

}  // namespace

void CALFQC(int ISTL, int IS2TL, int MVCLS, int NC, const RArr2& CON, const RArr2& CON1,
            RArr2& fin, RArr2& qin, RArr2& qout) {
  const bool wq = MVCLS == 8;
  const bool team = transport_team();
  // 1. Outflow concentration at the level of the pass; the fluxes start
  // from zero.
  outflow_level = {&CON, &CON1, wq, ISTL, IS2TL};
  clear_fluxes(fin, qin, qout, team);

  if (wq) {
    // Water-quality variables: point sources drain at the old level (their
    // loads are added by the water-quality step), then structures, pairs, links.
    point_sources(SourceMode::water_quality, NC, fin, qin, qout);
    control_structures(fin, qin, qout, false);
    withdrawal_pairs(NC, fin, qin, qout);
    if (NMDCH > 0) channel_links();
    return;
  }

  if (MVCLS == 4) {
    // Behaving tracer: series flows without their factor, and a pair returns
    // only the fraction SFBPAR7 of the withdrawn tracer.
    point_sources(SourceMode::tracer, NC, fin, qin, qout);
    control_structures(fin, qin, qout, true);
    withdrawal_pairs(NC, fin, qin, qout, SFBPAR7);
    if (NMDCH > 0) channel_links();
    return;
  }

  // 4. Velocity assimilation by volume sources: the water keeps the cell's
  // own concentration.
  if (IWLDASW > 0 && QSUMDA.allocated()) {
    pass_record->whole = true;
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) {
        const float q = QSUMDA(L, K);
        FQSRC(L, K) += CSTAR(L, K) * q;
        qin(L, K) += pos(q);
        qout(L, K) += neg(q);
      }
  }

  // 5. Point sources, inflow and outflow decided per layer.
  point_sources(SourceMode::full, NC, fin, qin, qout);

  // 6. Jets and plumes: entrainment along the plume, the discharge (type 1)
  // or the withdrawn water with its rise (type 2), released in layer KEFFJP.
  for (int n = 1; n <= NQJPIJ; ++n) {
    const int type = JPTYPE(n);
    if (type != 1 && type != 2) continue;
    const int L = cell_at(IQJPIJ(n), JQJPIJ(n));
    const int ke = KEFFJP.allocated() ? KEFFJP(n) : 0;
    if (!water_cell(L) || !layer_ok(ke)) continue;
    const float p = static_cast<float>(JPNPORT(n));
    float me = 0.0f, qe = 0.0f;
    for (int K = 1; K <= KC; ++K) {
      const float q = QJPENT(K, n);
      mark(L, K);
      FQSRC(L, K) -= p * q * CSTAR(L, K);
      qout(L, K) -= p * q;
      me += q * CSTAR(L, K);
      qe += q;
    }
    float md = 0.0f, vd = 0.0f;
    if (type == 1) {
      float qs = 0.0f;
      for (int K = 1; K <= KC; ++K) qs += qser(K, NSERJP(n, 0));
      md = col(JPCQ, 1, n, NC) * JPQCON(n) + cser(1, sercol(NSERJP, n, NC), NC) * qs;
      vd = qs + JPQCON(n);
    } else {
      const int lw = cell_at(JPWCOL(n), JPWROW(n)), kw = JPWLAY(n);
      if (!water_cell(lw) || !layer_ok(kw)) continue;
      const float cw = CSTAR(lw, kw);
      const float qv = qwrser(JPWRSER(n));
      md = (cw + col(JPCRISE, n, NC)) * JPWQCON(n) + (cw + cqwrser(JPWRSER(n), NC)) * qv;
      vd = JPWQCON(n) + qv;
      mark(lw, kw);
      FQSRC(lw, kw) -= p * cw * vd;
      qout(lw, kw) -= p * vd;
    }
    mark(L, ke);
    FQSRC(L, ke) += p * (me + md);
    fin(L, ke) += p * (me + md);
    qin(L, ke) += p * (vd + qe);
  }

  // 7. Control structures.
  control_structures(fin, qin, qout, false);

  // 8. Withdrawal-return pairs.
  withdrawal_pairs(NC, fin, qin, qout);

  // 9. Sub-grid channel links.
  if (NMDCH > 0) channel_links();

  // 10. Infiltration through the bottom layer.
  if (IMODEV2 == 0 && IGWATER != 0 && INFILQ.allocated()) {
    pass_record->bottom = true;
    for (int L = 2; L <= LA; ++L) FQSRC(L, 1) -= INFILQ(L) * CSTAR(L, 1);
  }

  // 11. Heat carried by rain (and lost with evaporation) at the surface.
  if (NC == 2) {
    const int opt = CLASSOPT(2);
    pass_record->top = true;
#pragma omp parallel for schedule(static) if (team)
    for (int L = 2; L <= LA; ++L) {
      if (opt == 0 || opt == 3) {
        FQSRC(L, KC) += TEMREF * RAINFLX(L) * CELLAREA(L);
        if (opt == 0 && EVAPQ.allocated()) FQSRC(L, KC) -= EVAPQ(L) * CSTAR(L, KC);
      } else if (opt == 1 || opt == 2) {
        const float h = AIRTEM(L) * RAINFLX(L) * CELLAREA(L);
        FQSRC(L, KC) += h;
        fin(L, KC) += h;
        qin(L, KC) += RAINFLX(L) * CELLAREA(L);
      }
    }
  }
}

}  // namespace tamo
