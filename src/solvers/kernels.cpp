#include "solvers/kernels.hpp"

#include <algorithm>
#include <bit>

#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"

namespace tamo::solver_kernels {

namespace {

enum class Kind { Product, Residual, FinalResidual };

// The five-point value of cell i of a run, every pointer placed at the
// run's first cell (x0 at the cell itself, so x0[i - 1] and x0[i + 1] are
// its west and east neighbours; xs and xn at the south and north neighbour
// of the first cell, vs and vn their values). NS/SS: the north/south
// neighbour advances with the cell. SYM: the east coefficient is read as
// the west one of the next cell and the north one as the south one of the
// north neighbour (csn, placed like xn; cn0 its first value). UNIT: the
// diagonal is 1 and is not read.
template <bool NS, bool SS, bool SYM, bool UNIT>
[[gnu::always_inline]] inline float five_point(
    int i, const float* __restrict cc, const float* __restrict cs, const float* __restrict cw,
    const float* __restrict ce, const float* __restrict cn, const float* __restrict csn,
    const float* __restrict x0, const float* __restrict xs, const float* __restrict xn, float vs,
    float vn, float cn0) {
  const float sv = SS ? xs[i] : vs;
  const float nv = NS ? xn[i] : vn;
  const float cei = SYM ? cw[i + 1] : ce[i];
  const float cni = SYM ? (NS ? csn[i] : cn0) : cn[i];
  const float diag = UNIT ? x0[i] : cc[i] * x0[i];
  return diag + cs[i] * sv + cw[i] * x0[i - 1] + cei * x0[i + 1] + cni * nv;
}

// What a sweep of kind K makes of the five-point value a of cell i: the
// outputs stored, the term of its dot product returned. UNIT: the
// reciprocal diagonal is 1 and is not read.
template <Kind K, bool UNIT>
[[gnu::always_inline]] inline float cell_outputs(int i, float a, const float* __restrict x0,
                                                 const float* __restrict f,
                                                 const float* __restrict cci,
                                                 float* __restrict out1,
                                                 float* __restrict out2) {
  if constexpr (K == Kind::Product) {
    out1[i] = a;
    return x0[i] * a;
  } else if constexpr (K == Kind::Residual) {
    const float r = f[i] - a;
    const float d = UNIT ? r : cci[i] * r;
    out1[i] = r;
    out2[i] = d;
    return r * d;
  } else {
    const float r = UNIT ? a - f[i] : cci[i] * (a - f[i]);
    out1[i] = r;
    return r * r;
  }
}

// One run of n cells (pointers as for five_point; f, cci, out1 and out2
// placed at the first cell too). Cell i adds its term to lane i % LANES;
// the run's lanes, each summed in cell order from +0, are then added to
// acc_out. A run of LANES cells or more ends with its last LANES cells
// once more as one vector block: each output is a function of the inputs
// alone and is stored again unchanged, and only the cells after the last
// full block add their terms (every other lane adds +0, which leaves a sum
// that started at +0 as it was), so the short remainder runs on vectors
// too with the same sums.
template <Kind K, bool NS, bool SS, bool SYM, bool UNIT>
inline void run_kernel(int n, const float* __restrict cc, const float* __restrict cs,
                       const float* __restrict cw, const float* __restrict ce,
                       const float* __restrict cn, const float* __restrict csn,
                       const float* __restrict x0, const float* __restrict xs,
                       const float* __restrict xn, const float* __restrict f,
                       const float* __restrict cci, float* __restrict out1,
                       float* __restrict out2, float* __restrict acc_out) {
  const float vs = xs[0];
  const float vn = xn[0];
  const float cn0 = SYM ? csn[0] : 0.0f;
  auto value = [&](int i) {
    return cell_outputs<K, UNIT>(
        i, five_point<NS, SS, SYM, UNIT>(i, cc, cs, cw, ce, cn, csn, x0, xs, xn, vs, vn, cn0), x0,
        f, cci, out1, out2);
  };
  float acc[LANES] = {};
  int i = 0;
  for (; i + LANES <= n; i += LANES) {
#pragma omp simd
    for (int j = 0; j < LANES; ++j) acc[j] += value(i + j);
  }
  const int m = n - i;  // cells after the last full block, lanes 0..m-1
  if (m > 0 && n >= LANES) {
    const int b = n - LANES;
    float w[2 * LANES];
#pragma omp simd
    for (int j = 0; j < LANES; ++j) {
      w[j] = value(b + j);
      w[j + LANES] = 0.0f;
    }
#pragma omp simd
    for (int j = 0; j < LANES; ++j) acc[j] += w[j + LANES - m];
  } else {
    for (int j = 0; i < n; ++i, ++j) acc[j] += value(i);
  }
  for (int j = 0; j < LANES; ++j) acc_out[j] += acc[j];
}

// The five-point value of one cell through the neighbour tables, then the
// link terms of the cell in link order (sign: -1 for the operator, +1 for
// the residual f - A*x as it is built term by term).
template <Kind K>
inline void linked_cell(const StencilRun& run, const FivePoint& a, const ChannelTerms& t,
                        const float* x, const float* f, const float* cci, float* out1,
                        float* out2, float* acc) {
  const int L = run.first;
  const int s = L - 1;
  const float a5 = a.cc[s] * x[s] + a.cs[s] * x[run.south - 1] + a.cw[s] * x[s - 1] +
                   a.ce[s] * x[s + 1] + a.cn[s] * x[run.north - 1];
  const LinkedCell& lc = t.cells[run.link];
  if constexpr (K == Kind::Product) {
    float v = a5;
    for (int e = lc.begin; e < lc.end; ++e) v = v - t.entries[e].coef * x[t.entries[e].partner - 1];
    out1[s] = v;
    acc[0] += x[s] * v;
  } else if constexpr (K == Kind::Residual) {
    float v = f[s] - a5;
    for (int e = lc.begin; e < lc.end; ++e) v = v + t.entries[e].coef * x[t.entries[e].partner - 1];
    const float d = cci[s] * v;
    out1[s] = v;
    out2[s] = d;
    acc[0] += v * d;
  } else {
    float v = a5 - f[s];
    for (int e = lc.begin; e < lc.end; ++e) v = v - t.entries[e].coef * x[t.entries[e].partner - 1];
    const float r = cci[s] * v;
    out1[s] = r;
    acc[0] += r * r;
  }
}

// The last cell at most hi that a run of the five-point sweeps reads, for
// runs whose cells read above hi only dummy cells: its east neighbour or
// its last north (south) neighbour. A fixed neighbour above hi is a dummy
// cell and is left out; one that advances with the cell may pass hi only
// at the run's end.
inline int last_read(const StencilRun& run, int hi) {
  const int n = run.last - run.first;
  int m = std::min(run.last + 1, hi);
  auto reach = [&](int first, int step) {
    if (step != 0) m = std::max(m, std::min(first + n, hi));
    else if (first <= hi) m = std::max(m, first);
  };
  reach(run.north, run.nstep);
  reach(run.south, run.sstep);
  return m;
}

// The five-point sweep of kind K over the runs; before(run) is called
// before each run is swept.
template <Kind K, class Before>
void sweep(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
           const float* x, const float* f, const float* cci, float* out1, float* out2,
           float* acc, Before&& before) {
  for (int k = 0; k < nruns; ++k) {
    const StencilRun& run = runs[k];
    if (run.link >= 0) {
      linked_cell<K>(run, a, *t, x, f, cci, out1, out2, acc);
      continue;
    }
    before(run);
    const int s = run.first - 1;
    const int n = run.last - run.first + 1;
    const float* fs = f ? f + s : nullptr;
    const float* cs = cci ? cci + s : nullptr;
    float* o2 = out2 ? out2 + s : nullptr;
    const float* xs = x + (run.south - 1);
    const float* xn = x + (run.north - 1);
    const float* csn = a.cs + (run.north - 1);
#define TAMO_RUN(NS, SS, SYM, UNIT)                                                         \
  run_kernel<K, NS, SS, SYM, UNIT>(n, a.cc + s, a.cs + s, a.cw + s, a.ce + s, a.cn + s, csn, \
                                   x + s, xs, xn, fs, cs, out1 + s, o2, acc)
#define TAMO_FORM(SYM, UNIT)                         \
  if (run.nstep) {                                   \
    if (run.sstep) TAMO_RUN(true, true, SYM, UNIT);  \
    else TAMO_RUN(true, false, SYM, UNIT);           \
  } else {                                           \
    if (run.sstep) TAMO_RUN(false, true, SYM, UNIT); \
    else TAMO_RUN(false, false, SYM, UNIT);          \
  }
    if (a.symmetric) {
      if (a.unit) TAMO_FORM(true, true) else TAMO_FORM(true, false)
    } else {
      if (a.unit) TAMO_FORM(false, true) else TAMO_FORM(false, false)
    }
#undef TAMO_FORM
#undef TAMO_RUN
  }
}

template <Kind K>
void sweep(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
           const float* x, const float* f, const float* cci, float* out1, float* out2,
           float* acc) {
  sweep<K>(runs, nruns, a, t, x, f, cci, out1, out2, acc, [](const StencilRun&) {});
}

}  // namespace

int build_runs(int lo, int hi, const int* lncell, const int* lscell, const ChannelTerms* terms,
               StencilRun* out) {
  int nr = 0;
  std::size_t next_link = 0;
  const std::vector<LinkedCell>* linked = (terms && !terms->empty()) ? &terms->cells : nullptr;
  if (linked)
    while (next_link < linked->size() && (*linked)[next_link].cell < lo) ++next_link;

  int L = lo;
  while (L <= hi) {
    StencilRun& run = out[nr++];
    run.first = L;
    run.north = lncell[L - 1];
    run.south = lscell[L - 1];
    run.nstep = 1;
    run.sstep = 1;
    run.link = -1;
    if (linked && next_link < linked->size() && (*linked)[next_link].cell == L) {
      run.last = L;
      run.link = static_cast<int>(next_link++);
      ++L;
      continue;
    }
    // Extend while both neighbours keep one pattern. A run of one cell has
    // not chosen its pattern yet: the second cell decides.
    int len = 1;
    int M = L + 1;
    for (; M <= hi; ++M) {
      if (linked && next_link < linked->size() && (*linked)[next_link].cell == M) break;
      const int ln = lncell[M - 1];
      const int ls = lscell[M - 1];
      if (len == 1) {
        if (ln == run.north + 1) run.nstep = 1;
        else if (ln == run.north) run.nstep = 0;
        else break;
        if (ls == run.south + 1) run.sstep = 1;
        else if (ls == run.south) run.sstep = 0;
        else break;
      } else {
        if (ln != run.north + run.nstep * len) break;
        if (ls != run.south + run.sstep * len) break;
      }
      ++len;
    }
    run.last = L + len - 1;
    L += len;
  }
  return nr;
}

void sweep_product(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
                   const float* x, float* ad, float* acc) {
  sweep<Kind::Product>(runs, nruns, a, t, x, nullptr, nullptr, ad, nullptr, acc);
}

void sweep_residual(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
                    const float* x, const float* f, const float* cci, float* r, float* d,
                    float* acc) {
  sweep<Kind::Residual>(runs, nruns, a, t, x, f, cci, r, d, acc);
}

void sweep_final_residual(const StencilRun* runs, int nruns, const FivePoint& a,
                          const ChannelTerms* t, const float* x, const float* f,
                          const float* cci, float* r, float* acc) {
  sweep<Kind::FinalResidual>(runs, nruns, a, t, x, f, cci, r, nullptr, acc);
}

namespace {

// WITHP: the surface advanced along the direction as well.
template <bool UNIT, bool WITHP = true>
inline void update_block(int n, float alpha, float* __restrict p, float* __restrict r,
                         const float* __restrict d, const float* __restrict ad,
                         const float* __restrict cci, float* __restrict rz_out,
                         float* __restrict rr_out) {
  float rz[LANES] = {}, rr[LANES] = {};
  auto cell = [&](int i, int j) {
    if constexpr (WITHP) p[i] = p[i] + alpha * d[i];
    const float ri = r[i] - alpha * ad[i];
    r[i] = ri;
    const float z = UNIT ? ri : cci[i] * ri;
    rz[j] += ri * z;
    rr[j] += ri * ri;
  };
  int i = 0;
  for (; i + LANES <= n; i += LANES) {
#pragma omp simd
    for (int j = 0; j < LANES; ++j) cell(i + j, j);
  }
  for (int j = 0; i < n; ++i, ++j) cell(i, j);
  for (int j = 0; j < LANES; ++j) {
    rz_out[j] += rz[j];
    rr_out[j] += rr[j];
  }
}

inline void direction_block(int n, float beta, const float* __restrict cci,
                            const float* __restrict r, float* __restrict d) {
  for (int i = 0; i < n; ++i) d[i] = cci[i] * r[i] + beta * d[i];
}

inline void unit_direction_block(int n, float beta, const float* __restrict r, float* __restrict d) {
  for (int i = 0; i < n; ++i) d[i] = r[i] + beta * d[i];
}

// The surface advanced along the direction before the direction is formed
// anew from the residual.
template <bool UNIT>
inline void advance_direction_block(int n, float alpha, float beta, const float* __restrict cci,
                                    const float* __restrict r, float* __restrict d,
                                    float* __restrict p) {
  for (int i = 0; i < n; ++i) {
    p[i] = p[i] + alpha * d[i];
    d[i] = (UNIT ? r[i] : cci[i] * r[i]) + beta * d[i];
  }
}

inline float dot_block(int n, const float* __restrict a, const float* __restrict b) {
  float acc[LANES];
  for (int j = 0; j < LANES; ++j) acc[j] = 0.0f;
  int i = 0;
  for (; i + LANES <= n; i += LANES)
    for (int j = 0; j < LANES; ++j) acc[j] += a[i + j] * b[i + j];
  for (int j = 0; i < n; ++i, ++j) acc[j] += a[i] * b[i];
  return lane_sum(acc);
}

}  // namespace

void cg_update(int lo, int hi, float alpha, float* p, float* r, const float* d, const float* ad,
               const float* cci, float* rz, float* rr) {
  if (hi < lo) return;
  const int s = lo - 1;
  if (cci)
    update_block<false>(hi - lo + 1, alpha, p + s, r + s, d + s, ad + s, cci + s, rz, rr);
  else
    update_block<true>(hi - lo + 1, alpha, p + s, r + s, d + s, ad + s, nullptr, rz, rr);
}

void cg_residual_update(int lo, int hi, float alpha, float* r, const float* ad, const float* cci,
                        float* rz, float* rr) {
  if (hi < lo) return;
  const int s = lo - 1;
  if (cci)
    update_block<false, false>(hi - lo + 1, alpha, nullptr, r + s, nullptr, ad + s, cci + s, rz, rr);
  else
    update_block<true, false>(hi - lo + 1, alpha, nullptr, r + s, nullptr, ad + s, nullptr, rz, rr);
}

void cg_advance_direction(int lo, int hi, const SurfaceAdvance& adv, float beta, const float* cci,
                          const float* r, float* d) {
  if (hi < lo) return;
  // The cells below, inside and above the range whose surface is advanced.
  const int a0 = std::max(lo, adv.lo), a1 = std::min(hi, adv.hi);
  if (a1 < a0) {
    cg_direction(lo, hi, beta, cci, r, d);
    return;
  }
  cg_direction(lo, a0 - 1, beta, cci, r, d);
  const int s = a0 - 1;
  if (cci)
    advance_direction_block<false>(a1 - a0 + 1, adv.alpha, beta, cci + s, r + s, d + s, adv.p + s);
  else
    advance_direction_block<true>(a1 - a0 + 1, adv.alpha, beta, nullptr, r + s, d + s, adv.p + s);
  cg_direction(a1 + 1, hi, beta, cci, r, d);
}

void cg_advance_surface(int lo, int hi, float alpha, const float* d, float* p) {
  for (int L = lo; L <= hi; ++L) p[L - 1] = p[L - 1] + alpha * d[L - 1];
}

void cg_direction(int lo, int hi, float beta, const float* cci, const float* r, float* d) {
  if (hi < lo) return;
  const int s = lo - 1;
  if (cci)
    direction_block(hi - lo + 1, beta, cci + s, r + s, d + s);
  else
    unit_direction_block(hi - lo + 1, beta, r + s, d + s);
}

void sweep_direction_product(int& formed, int hi, float beta, const float* cci, const float* r,
                             const StencilRun* runs, int nruns, const FivePoint& a, float* d,
                             float* ad, float* acc) {
  sweep<Kind::Product>(runs, nruns, a, nullptr, d, nullptr, nullptr, ad, nullptr, acc,
                       [&](const StencilRun& run) {
                         const int m = last_read(run, hi);
                         if (m > formed) {
                           cg_direction(formed + 1, m, beta, cci, r, d);
                           formed = m;
                         }
                       });
}

void sweep_direction_product(int& formed, int hi, float beta, const float* cci, const float* r,
                             const SurfaceAdvance& adv, const StencilRun* runs, int nruns,
                             const FivePoint& a, float* d, float* ad, float* acc) {
  sweep<Kind::Product>(runs, nruns, a, nullptr, d, nullptr, nullptr, ad, nullptr, acc,
                       [&](const StencilRun& run) {
                         const int m = last_read(run, hi);
                         if (m > formed) {
                           cg_advance_direction(formed + 1, m, adv, beta, cci, r, d);
                           formed = m;
                         }
                       });
}

namespace {

// The facts of cells lo..hi; with Closed, the couplings into the closed
// cell lc are left out and its coast couplings compared with the last coast
// cell's (see classify_cells_to_closed).
template <bool Closed>
CopyFacts cell_facts(const FivePoint& a, const float* cci, const int* lncell, int lo, int hi, int lc,
                     CoastCouplings* coast) {
  // Bitwise comparison: a coefficient of -0 where its twin holds +0 keeps
  // the five-coefficient sweeps, which then give the same bits as before.
  // The differing bits of every pair and the cells off the unit diagonal
  // are collected without an early exit, so that the pass vectorises.
  auto bits = [](float x) { return std::bit_cast<unsigned>(x); };
  unsigned asym = 0, differ = 0, ref = 0;
  int last = 0;
  if constexpr (Closed) {
    last = hi;
    while (last >= lo && lncell[last - 1] != lc) --last;
    if (last < lo) last = 0;
    else ref = bits(a.cn[last - 1]);
  }
  int off_unit = 0;
  for (int L = lo; L <= hi; ++L) {
    const int s = L - 1;
    unsigned east = bits(a.ce[s]) ^ bits(a.cw[s + 1]);
    unsigned north = bits(a.cn[s]) ^ bits(a.cs[lncell[s] - 1]);
    if constexpr (Closed) {
      const unsigned to_closed = -static_cast<unsigned>(lncell[s] == lc);
      differ |= (bits(a.cn[s]) ^ ref) & to_closed;
      north &= ~to_closed;
      east &= -static_cast<unsigned>(L + 1 != lc);
    }
    asym |= east | north;
    off_unit |= (a.cc[s] != 1.0f) | (cci[s] != 1.0f);
  }
  if constexpr (Closed) *coast = CoastCouplings{last, differ};
  return {asym == 0, off_unit == 0};
}

}  // namespace

CopyFacts classify_cells(const FivePoint& a, const float* cci, const int* lncell, int lo, int hi) {
  return cell_facts<false>(a, cci, lncell, lo, hi, 0, nullptr);
}

CopyFacts classify_cells_to_closed(const FivePoint& a, const float* cci, const int* lncell, int lo,
                                   int hi, int lc, CoastCouplings& coast) {
  return cell_facts<true>(a, cci, lncell, lo, hi, lc, &coast);
}

FivePoint classify_system(const float* cc, const float* cs, const float* cw, const float* ce,
                          const float* cn, const float* cci, const int* lncell, int la) {
  FivePoint a{cc, cs, cw, ce, cn};
  const CopyFacts f = classify_cells(a, cci, lncell, 2, la);
  a.symmetric = f.symmetric;
  a.unit = f.unit;
  return a;
}

float lane_sum(const float* acc) {
  // Pairwise in a fixed pattern: as accurate as a tree and the same on
  // every machine.
  float h[LANES / 2];
  for (int j = 0; j < LANES / 2; ++j) h[j] = acc[j] + acc[j + LANES / 2];
  float q[LANES / 4];
  for (int j = 0; j < LANES / 4; ++j) q[j] = h[j] + h[j + LANES / 4];
  return (q[0] + q[2]) + (q[1] + q[3]);
}

float dot(int lo, int hi, const float* a, const float* b) {
  if (hi < lo) return 0.0f;
  return dot_block(hi - lo + 1, a + lo, b + lo);
}

void build_channel_terms(int la, ChannelTerms& t) {
  t.cells.clear();
  t.entries.clear();
  t.order.clear();
  const int nchan = NMDCH;
  if (nchan <= 0) return;
  // (cell, partner, coefficient) in link order: per link first the channel
  // cell's term, then the host's. Links of other types, and links naming a
  // cell outside the water cells, add nothing to the system.
  struct Raw {
    int cell, partner;
    float coef;
  };
  static thread_local std::vector<Raw> raw;
  raw.clear();
  for (int nmd = 1; nmd <= nchan; ++nmd) {
    const int type = ICHNTYP(nmd);
    int c = 0;
    if (type == 1) c = LCHNU(nmd);
    else if (type == 2) c = LCHNV(nmd);
    else continue;
    const int h = LCHNH(nmd);
    if (c < 2 || c > la || h < 2 || h > la) continue;
    const float coef = CCCCHUV(nmd);
    raw.push_back({c, h, coef});
    raw.push_back({h, c, coef});
  }
  t.order.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) t.order[i] = static_cast<int>(i);
  std::stable_sort(t.order.begin(), t.order.end(),
                   [&](int x, int y) { return raw[x].cell < raw[y].cell; });
  for (std::size_t k = 0; k < t.order.size(); ++k) {
    const Raw& e = raw[t.order[k]];
    if (t.cells.empty() || t.cells.back().cell != e.cell) {
      const int at = static_cast<int>(t.entries.size());
      t.cells.push_back({e.cell, at, at});
    }
    t.entries.push_back({e.partner, e.coef});
    t.cells.back().end = static_cast<int>(t.entries.size());
  }
}

}  // namespace tamo::solver_kernels
