// Transport of the turbulence quantities on sigma layers: closure 1 in its
// two-time-level (CALQQ2T, CALQQ2TOLD) and three-time-level (CALQQ1,
// CALQQ1OLD) forms, and closure 2 (CALQQ2).
//
// At each interior interface QQ (m2/s2) and QQLEN (m2/s2, QQ times the
// length scale as a fraction of the depth) advance over one pass: upwind
// (or centred) advection by the transport flows of the pass, production by
// shear (PS), buoyancy (PB) and breaking waves (PW), then one implicit
// column equation per quantity for vertical diffusion and dissipation,
//   HP q' - DELT d/dsigma(QQDIF/HP dq'/dsigma) + 2 DELT sqrt(QQ)/(B1 l) q'
//     = HBASE q_old + DELT (advection + 2 production),
// with the dissipation linearised about the entry values, solved by
// elimination cell by cell with the cells innermost. The members differ in
// their old level and its depth HBASE, the advected level, the weighting
// of QQLEN by the depth, the floors and the level shift; each member's
// Form below records its choices, and one kernel serves them all.
//
// The newer closure-1 forms carry QQLEN weighted by the depth of its level,
// the older forms plain QQLEN. Closure 2 does not advect, weights both
// quantities once by the new depth, dissipates with the neutral B1 (CTE2),
// sets the cells whose surface an open boundary prescribes to the floors
// (PBMASK = 0) and leaves the buoyancy variance BUOYVAR for the next step's
// viscosity.
//
// Fields read: QQ, QQ1, QQ2, QQLEN, QQLEN1, QQLEN2, TURBLEN (QQ(L,0) and
// QQ(L,KC) are the bed and surface values the driver set), U, V (new
// level), UHDY2, VHDX2, W2 (the transport flows of the pass), AV, AB,
// QQDIF, BUOY, TURBB1, TURBB2, HP, RHP, H1P, H2P, PBMASK, CELLAREA,
// RCELLAREA, LNCELL, LSCELL, WETMASK, the layer constants DZIG, DZIGSQ,
// CDZLT, CDZIU, PROXW, the concentration boundary lists LOBS/LOBW/LOBE/LOBN,
// the wave fields WVDISS, WVDSFDN, WVDSFUP, the controls IDTDYN, IDTDHDT,
// IWAVEOPT, NWVRAMP, ITURBOPT2, CLASSOPT(0), ADVOPT(0), the closure
// constants CTE2 (B1), CTE4 (shear production of QQLEN), CTE5 (its buoyancy
// production in stable water), CTE6 (wall-proximity dissipation), CTURBG,
// QQMIN, QQLMIN, TLENMIN, and N, DT, DT2, DTDYN, G, GBUOYNOW.
// Fields written: QQ, QQ1, QQLEN, QQLEN1, TURBLEN at the interior
// interfaces and BUOYVAR; the fluxes and the column work live in the
// threads' scratch. A leapfrog pass reads its advected level at the bed
// and surface from QQ2, QQLEN2, forms it at the interior interfaces from
// its two parts as it reads it, puts the new level in the interior
// interfaces of QQ2, QQLEN2 and leaves them holding no level: nothing reads
// them before the next leapfrog pass.
//
// Every member is one sweep over blocks of contiguous cells on the run's
// threads; a block forms the face fluxes it reads itself, from levels no
// block writes during the sweep, so that the result is the same on any
// number of threads.
//
// A cell is computed when its depth is positive (and, in the two-level
// closure-1 forms, when it is wet or IDTDHDT is 0); any other cell forms
// no fluxes of its own and keeps all its values.
//
// CALQQ2TGVC and CALQQ1GVC are the newer two- and three-level forms on
// generalized vertical layers
// (also read: KGVCP, LGVCP, LGVCU, LGVCV, GVCSCL, GVCSCLI, GVCSCU, GVCSCV,
// GVCPROX): the layers KGVCP..KC of a cell are GVCSCL times thicker, fluxes
// pass through active layers only, every cell of positive depth is
// computed, and QQLEN follows CLASSOPT(0) (1 with the stratification limit
// of the length scale, 2 without). A layer of a water cell is active from its bottom
// active layer KGVCP up (LGVCP holds the same), so the cell kernels test the
// layer against the block's run of KGVCP, which the vector loops read like
// a field, not a flag per layer and cell. The buoyancy production carries the
// stretch GVCSCL, which the stored diffusivity AB divides out, with and
// without waves; the three-level form adds the wave source of the sigma
// form, the two-level one has none.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/turbulence.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

constexpr int kBlock = 512;

// Layers of one block of cells in the calling thread's scratch, indexed
// (L, K) by the cells l0.. of the block: cell L is cell L - l0 + 2 of the
// slabs, so that every block a thread sweeps uses the same storage, which
// stays in the core's cache from block to block and never goes back to
// memory.
struct BlockSlabs {
  RArr2* block = nullptr;
  int base = 0;
  int shift = 0;  // l0 - 2 (0 for the whole-grid fluxes)
  float& operator()(int l, int k) const { return (*block)(l - shift, base + k); }
  float* ptr(int l, int k) const { return block->ptr(l - shift, base + k); }
};

// The work arrays of the block of cells from l0, swept by the calling
// thread, (L, K = 1..KC): the advective fluxes of QQ and QQLEN through the
// west and south face of each cell of the span the block reads at each
// interface, in the first rows of the thread's TPSCR2 (the sweep sets their
// shift); the vertical fluxes through the middle of each layer (TPSCR3);
// the explicit depth-weighted values, then the solutions of the column
// equations, and the elimination factors of the two column solves at each
// interior interface (TPSCR4). They are temporaries of one call, so they
// live in the threads' scratch blocks that hold nothing between the
// members, not in storage of their own.
struct TransportWork {
  BlockSlabs QQFLUXU, QQLFLUXU, QQFLUXV, QQLFLUXV;
  BlockSlabs QQWORK, QQLWORK, ELIMQQ, ELIMQQL, QQFLUXW, QQLFLUXW;
};

TransportWork block_work(int l0) {
  ThreadScratch& s = thread_scratch();
  const int nl = std::max(NLAYM, 1);
  TransportWork b;
  b.QQFLUXU = {&s.TPSCR2, 0, 0};
  b.QQLFLUXU = {&s.TPSCR2, nl, 0};
  b.QQFLUXV = {&s.TPSCR2, 2 * nl, 0};
  b.QQLFLUXV = {&s.TPSCR2, 3 * nl, 0};
  b.QQWORK = {&s.TPSCR4, 0, l0 - 2};
  b.QQLWORK = {&s.TPSCR4, nl, l0 - 2};
  b.ELIMQQ = {&s.TPSCR4, 2 * nl, l0 - 2};
  b.ELIMQQL = {&s.TPSCR4, 3 * nl, l0 - 2};
  b.QQFLUXW = {&s.TPSCR3, 0, l0 - 2};
  b.QQLFLUXW = {&s.TPSCR3, nl + 1, l0 - 2};
  return b;
}

inline float pos(float a) { return std::max(a, 0.0f); }
inline float neg(float a) { return std::min(a, 0.0f); }

// Where the new QQLEN meets its floor QQLMIN: after the division(s) by the
// depth that undo its weighting, or between the two divisions of a
// depth-squared weighting.
enum class LengthFloor { AfterDivisions, BetweenDivisions };

// The advected level of a pass, at the interior interfaces the sum of two
// levels. Only a leapfrog pass advects such a level.
enum class Levels {
  EntryPlusOld,  // the sum of the entry and the previous level (leapfrog, mean advected)
  TwiceOld,      // twice the previous level (leapfrog, previous level advected)
  Untouched,
};

// The choices of one member in one pass.
struct Form {
  float delt = 0.0f;         // time step of the pass (s)
  bool depth_weighted = false;  // QQLEN advected and stored times the depth of its level
  float qqldfac = 1.0f;      // factor on the vertical diffusion of QQLEN
  Levels levels = Levels::Untouched;
  // Advection: the advected levels, the depth that weights the advected
  // QQLEN, the factor on the transport flows and the face values.
  bool advect = true;
  const RArr2* q_adv = &QQ;
  const RArr2* ql_adv = &QQLEN;
  const RArr1* h_adv = &H1P;
  float flux_factor = 0.5f;
  bool centred = false;
  // A leapfrog pass that advects a sum of two levels: the two parts of QQ
  // and of QQLEN, from which the face and vertical fluxes form the advected
  // level at the interior interfaces on the fly (null: the fluxes read
  // q_adv).
  const RArr2 *q_sum_a = nullptr, *q_sum_b = nullptr, *ql_sum_a = nullptr, *ql_sum_b = nullptr;
  // The old level of the equations and its depth.
  const RArr2* q_old = &QQ;
  const RArr2* ql_old = &QQLEN;
  const RArr1* h_base = &H1P;
  bool clip = false;         // explicit values clipped at 0 between advection and production (no waves)
  bool waves = false;        // wave source
  bool b1_neutral = false;   // dissipation with the neutral B1 (CTE2) instead of TURBB1
  // New level.
  bool wet_only = true;      // IDTDHDT selects the wet cells
  bool shift = true;         // QQ1, QQLEN1 take the entry values
  LengthFloor floor = LengthFloor::AfterDivisions;
  bool tlen_floor = true;    // TURBLEN bounded below by TLENMIN
  bool surface_switch = false;  // PBMASK = 0 cells set to the floors
  bool open_boundaries = true;  // no inflow of turbulence; boundary cells copy their neighbour
  int qqlen_update = 1;      // generalized layers: 1 with the stratification limit, 2 without, else frozen
};

// Where a pass puts its new level, and how the levels' storage then moves.
enum class Moves {
  // The blocks read no level the pass writes (a correction pass advects
  // the previous level, closure 2 advects nothing): the new values replace
  // the entry ones, after the shift has copied them.
  InPlace,
  // A two-level pass advects the entry level and shifts it: the new values
  // go to QQ1, and the two levels exchange their storage.
  Exchange,
  // A leapfrog pass advects a level formed from the entry and previous
  // ones and shifts: the new values go to QQ2, which holds the advected
  // level of each block's cells until then, and the storage moves round,
  // QQ taking that of QQ2, QQ1 that of QQ and QQ2 that of QQ1, so that the
  // advected level of the pass is not kept.
  Rotate,
};

struct LevelStores {
  Moves moves = Moves::InPlace;
  RArr2* q = &QQ;      // storage of the new QQ
  RArr2* ql = &QQLEN;  // and of the new QQLEN
  bool lengths = true;  // QQLEN and TURBLEN take new values (and QQLEN moves with QQ)
};

// f(l0, l1) over the blocks, shared by the team of the enclosing parallel
// region; the loop ends in a barrier.
template <class F>
void for_blocks(const SweepBlocks& blocks, F&& f) {
#pragma omp for schedule(static)
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    f(c.l0, c.l0 + c.n - 1);
  }
}

bool computed(const Form& f, int l) { return (!f.wet_only || IDTDHDT == 0 || WETMASK(l)) && HP(l) > 0.0f; }

// Whether each cell of l0..l1 is computed (1) or not (0), indexed from l0.
// The kernels form every cell's values and keep them only where the mask
// is set, so that their loops have no branches and become vector code; a
// cell not computed keeps its fields, and its values in the work arrays,
// which no other cell reads, are left unused. Returns whether every cell
// of the block is computed, as in a block of wet water cells, where the
// kernels keep every value without choosing.
bool compute_mask(const Form& f, float* on, int l0, int l1) {
  bool all = true;
  for (int l = l0; l <= l1; ++l) {
    const bool c = computed(f, l);
    on[l - l0] = c ? 1.0f : 0.0f;
    all = all && c;
  }
  return all;
}

// Advective fluxes of cells l0..l1 from the advected level, through the
// middle of each layer K = 1..KC here, through the west and south faces at
// each interface K = 1..KS below. Upwind, the face takes the value of the
// cell the flow comes from; centred (Cen), the sum of the two cells' values
// (with a flow factor of a quarter, their mean); QQLEN weighted by the
// depth of the advected level (Dw). On generalized vertical layers (Gvc) a
// flux is formed only through an active layer of the cell or face, and the
// face fluxes carry the face's layer scale. All: every cell of the block is
// computed.
//
// A vertical flux belongs to its cell alone, so the block that forms the
// explicit values forms it first, into the block's scratch. With Sum (a
// leapfrog pass that advects a sum of two levels) the advected level at
// the interior interfaces is formed from its two parts as it is read, the
// same sums the face fluxes form; the bed and surface values are those the
// driver set in the advected level.
//
// The advected QQ and QQLEN at one interface of the block's cells: q, ql,
// plus qb, qlb where the level is the sum of two parts (Sum of the row).
struct AdvectedAt {
  ConstRun q, ql, qb = nullptr, qlb = nullptr;
};

// The vertical fluxes of layer k of n cells between the interfaces lo and
// hi, each a sum of two parts when Sum0 (lo) or Sum1 (hi).
template <bool Gvc, bool Dw, bool Cen, bool All, bool Sum0, bool Sum1>
void vertical_row(TransportWork& w, const Form& f, const float* on, const AdvectedAt& lo, const AdvectedAt& hi,
                  int l0, int n, int k) {
  const float ff = f.flux_factor;
  ConstRun area = CELLAREA.ptr(l0), hadv = f.h_adv->ptr(l0);
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  ConstRun w0 = W2.ptr(l0, k - 1), w1 = W2.ptr(l0, k);
  ConstRun qa0 = lo.q, qb0 = lo.qb, qla0 = lo.ql, qlb0 = lo.qlb;
  ConstRun qa1 = hi.q, qb1 = hi.qb, qla1 = hi.ql, qlb1 = hi.qlb;
  Run fq = w.QQFLUXW.ptr(l0, k), fl = w.QQLFLUXW.ptr(l0, k);
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const float q0 = Sum0 ? qa0[i] + qb0[i] : qa0[i], ql0 = Sum0 ? qla0[i] + qlb0[i] : qla0[i];
    const float q1 = Sum1 ? qa1[i] + qb1[i] : qa1[i], ql1 = Sum1 ? qla1[i] + qlb1[i] : qla1[i];
    const float wb = ff * area[i] * (w0[i] + w1[i]);
    const float q = Cen ? wb * (q0 + q1) : pos(wb) * q0 + neg(wb) * q1;
    float ql = Cen ? wb * (ql0 + ql1) : pos(wb) * ql0 + neg(wb) * ql1;
    if (Dw) ql *= hadv[i];
    const bool c = Gvc ? (All || on[i] != 0.0f) & (k >= kbp[i]) : All || on[i] != 0.0f;
    fq[i] = All && !Gvc ? q : pick(c, q, 0.0f);
    fl[i] = All && !Gvc ? ql : pick(c, ql, 0.0f);
  }
}

template <bool Gvc, bool Dw, bool Cen, bool All, bool Sum>
void vertical_fluxes(TransportWork& w, const Form& f, const float* on, int l0, int l1) {
  const int n = l1 - l0 + 1;
  auto at = [&](int k) {
    if (Sum && k >= 1 && k <= KS)
      return AdvectedAt{f.q_sum_a->ptr(l0, k), f.ql_sum_a->ptr(l0, k), f.q_sum_b->ptr(l0, k), f.ql_sum_b->ptr(l0, k)};
    return AdvectedAt{f.q_adv->ptr(l0, k), f.ql_adv->ptr(l0, k)};
  };
  for (int k = 1; k <= KC; ++k) {
    const AdvectedAt lo = at(k - 1), hi = at(k);
    const bool s0 = lo.qb != nullptr, s1 = hi.qb != nullptr;
    if (s0 && s1)
      vertical_row<Gvc, Dw, Cen, All, true, true>(w, f, on, lo, hi, l0, n, k);
    else if (s0)
      vertical_row<Gvc, Dw, Cen, All, true, false>(w, f, on, lo, hi, l0, n, k);
    else if (s1)
      vertical_row<Gvc, Dw, Cen, All, false, true>(w, f, on, lo, hi, l0, n, k);
    else
      vertical_row<Gvc, Dw, Cen, All, false, false>(w, f, on, lo, hi, l0, n, k);
  }
}

//
// The face fluxes of a cell read its west and south neighbours, whose
// advected level a leapfrog pass may not have formed yet: with Sum they
// form it from its two parts, the same sums the advected level holds.
template <bool Gvc, bool Dw, bool Cen, bool All, bool Sum>
void fluxes(TransportWork& w, const Form& f, const float* on, int l0, int l1) {
  const float ff = f.flux_factor;
  const int n = l1 - l0 + 1;
  ConstRun hadv = f.h_adv->ptr(l0);
  const int* lsc = LSCELL.ptr(l0);
  const RArr2 &Q = Sum ? *f.q_sum_a : *f.q_adv, &QL = Sum ? *f.ql_sum_a : *f.ql_adv;
  const RArr2 &QB = Sum ? *f.q_sum_b : Q, &QLB = Sum ? *f.ql_sum_b : QL;
  // The south faces read the south neighbour: at one offset along the runs
  // of the block where the neighbour rows are runs too, else from the table.
  const NeighbourRuns south(lsc, l0, n);
  for (int k = 1; k <= KS; ++k) {
    ConstRun u0 = UHDY2.ptr(l0, k), u1 = UHDY2.ptr(l0, k + 1), v0 = VHDX2.ptr(l0, k), v1 = VHDX2.ptr(l0, k + 1);
    ConstRun qa = Q.ptr(l0, k), qla = QL.ptr(l0, k), qb = QB.ptr(l0, k), qlb = QLB.ptr(l0, k);
    // The advected level of the cell i places from the block's first one.
    auto q = [qa, qb](int i) { return Sum ? qa[i] + qb[i] : qa[i]; };
    auto ql = [qla, qlb](int i) { return Sum ? qla[i] + qlb[i] : qla[i]; };
    Run fqu = w.QQFLUXU.ptr(l0, k), flu = w.QQLFLUXU.ptr(l0, k), fqv = w.QQFLUXV.ptr(l0, k),
        flv = w.QQLFLUXV.ptr(l0, k);
    const unsigned char* au = Gvc ? flags(LGVCU.ptr(l0, k)) : nullptr;
    const unsigned char* av = Gvc ? flags(LGVCV.ptr(l0, k)) : nullptr;
    const float* su = Gvc ? GVCSCU.ptr(l0) : nullptr;
    const float* sv = Gvc ? GVCSCV.ptr(l0) : nullptr;
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const int ds = sth(i);  // the south neighbour, from the block's first cell
        const float hw = Dw ? hadv[i - 1] : 1.0f;
        const float hs = Dw ? hadv[ds] : 1.0f;
        const float hl = Dw ? hadv[i] : 1.0f;
        const float uf = ff * (u0[i] + u1[i]);
        const float vf = ff * (v0[i] + v1[i]);
        const float qw = q(i - 1), qs = q(ds), qc = q(i), qlw = ql(i - 1), qls = ql(ds), qlc = ql(i);
        const float a = Cen ? uf * (qw + qc) : pos(uf) * qw + neg(uf) * qc;
        const float b = Cen ? uf * (qlw * hw + qlc * hl) : pos(uf) * qlw * hw + neg(uf) * qlc * hl;
        const float c = Cen ? vf * (qs + qc) : pos(vf) * qs + neg(vf) * qc;
        const float d = Cen ? vf * (qls * hs + qlc * hl) : pos(vf) * qls * hs + neg(vf) * qlc * hl;
        if (Gvc) {
          const bool c0 = All || on[i] != 0.0f;
          const bool cu = c0 & au[i], cv = c0 & av[i];
          fqu[i] = pick(cu, a * su[i], 0.0f);
          flu[i] = pick(cu, b * su[i], 0.0f);
          fqv[i] = pick(cv, c * sv[i], 0.0f);
          flv[i] = pick(cv, d * sv[i], 0.0f);
        } else if (All) {
          fqu[i] = a;
          flu[i] = b;
          fqv[i] = c;
          flv[i] = d;
        } else {
          const bool c0 = on[i] != 0.0f;
          fqu[i] = pick(c0, a, 0.0f);
          flu[i] = pick(c0, b, 0.0f);
          fqv[i] = pick(c0, c, 0.0f);
          flv[i] = pick(c0, d, 0.0f);
        }
      }
    });
  }
  for (int k = KS + 1; k <= KC; ++k)
    for (int l = l0; l <= l1; ++l) w.QQFLUXU(l, k) = w.QQLFLUXU(l, k) = w.QQFLUXV(l, k) = w.QQLFLUXV(l, k) = 0.0f;
}

// Calls kernel(Dw, Cen, All, Sum) with the form's weighting and face
// values, whether the block is computed throughout and whether the face
// fluxes sum the parts of the advected level, as constants of the kernel's
// type, chosen once per call, so that the cell loops carry no branch on
// them. On generalized vertical layers the active layers of each cell and
// face are still chosen per value.
template <bool Gvc, class Kernel>
void with_flux_form(const Form& f, bool all, Kernel&& kernel) {
  using yes = std::true_type;
  using no = std::false_type;
  const bool sum = f.q_sum_a != nullptr;
  auto face_values = [&](auto dw, auto every) {
    if (f.centred)
      kernel(dw, yes{}, every, no{});
    else
      sum ? kernel(dw, no{}, every, yes{}) : kernel(dw, no{}, every, no{});
  };
  auto weighting = [&](auto every) { f.depth_weighted ? face_values(yes{}, every) : face_values(no{}, every); };
  all ? weighting(yes{}) : weighting(no{});
}

// Cell of entry i of a boundary list, 0 when the entry names no water cell.
int boundary_cell(const FArray<int, 1>& list, int i) {
  const int l = list.value_or(i, 0);
  return l >= 2 && l <= LA ? l : 0;
}

// No turbulence enters the domain across an open boundary: a face flux
// from a listed cell into its inner neighbour is cleared, an outflow stays.
// Each face's clearing depends on that face's fluxes alone, so the faces of
// cells lo..hi can be cleared wherever they are held.
void close_boundary_inflow(TransportWork& w, int lo, int hi) {
  auto in = [lo, hi](int l) { return l >= lo && l <= hi; };
  for (int k = 1; k <= KC; ++k) {
    for (int i = 1; i <= NOBS; ++i)
      if (const int l = boundary_cell(LOBS, i)) {
        const int ln = LNCELL(l);
        if (in(ln) && w.QQFLUXV(ln, k) > 0.0f) w.QQFLUXV(ln, k) = w.QQLFLUXV(ln, k) = 0.0f;
      }
    for (int i = 1; i <= NOBW; ++i)
      if (const int l = boundary_cell(LOBW, i))
        if (in(l + 1) && w.QQFLUXU(l + 1, k) > 0.0f) w.QQFLUXU(l + 1, k) = w.QQLFLUXU(l + 1, k) = 0.0f;
    for (int i = 1; i <= NOBE; ++i)
      if (const int l = boundary_cell(LOBE, i))
        if (in(l) && w.QQFLUXU(l, k) < 0.0f) w.QQFLUXU(l, k) = w.QQLFLUXU(l, k) = 0.0f;
    for (int i = 1; i <= NOBN; ++i)
      if (const int l = boundary_cell(LOBN, i))
        if (in(l) && w.QQFLUXV(l, k) < 0.0f) w.QQFLUXV(l, k) = w.QQLFLUXV(l, k) = 0.0f;
  }
}

// Explicit values of cells l0..l1: the old level weighted by its depth,
// the net advective inflow (Adv) and the production over the step, with
// the wave source (Waves) and QQLEN weighted by the depth (Dw). On
// generalized vertical layers the old level and the buoyancy production
// carry the cell's layer scale, and an inactive layer's interface has no
// value. Where the block holds its fluxes in a span buffer of its own
// (places not null), the north faces' fluxes of a cell whose north
// neighbour is no water cell, and of the runs that hold one, are read at
// places[i] from the block's first cell, the others at the neighbour's
// offset.
template <bool Gvc, bool Dw, bool Adv, bool Waves>
void explicit_values(TransportWork& w, const Form& f, float rampw, const int* places, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const bool clip = f.clip && !Waves;
  const float delt = f.delt;
  const float g = GBUOYNOW, cte4 = CTE4, cte5 = CTE5;
  ConstRun h1p = f.h_base->ptr(l0), rca = RCELLAREA.ptr(l0), hp = HP.ptr(l0);
  // The north faces read the north neighbour, at one offset along the runs
  // of the block where the neighbour rows are runs too.
  const NeighbourRuns north(LNCELL.ptr(l0), l0, n);
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k), dzigsq = DZIGSQ(k);
    ConstRun fu = w.QQFLUXU.ptr(l0, k), flu = w.QQLFLUXU.ptr(l0, k);
    ConstRun fv = w.QQFLUXV.ptr(l0, k), flv = w.QQLFLUXV.ptr(l0, k);
    ConstRun fw0 = w.QQFLUXW.ptr(l0, k), fw1 = w.QQFLUXW.ptr(l0, k + 1);
    ConstRun flw0 = w.QQLFLUXW.ptr(l0, k), flw1 = w.QQLFLUXW.ptr(l0, k + 1);
    ConstRun u0 = U.ptr(l0, k), u1 = U.ptr(l0, k + 1), v0 = V.ptr(l0, k), v1 = V.ptr(l0, k + 1);
    ConstRun av = AV.ptr(l0, k), ab = AB.ptr(l0, k), b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    ConstRun tlp = TURBLEN.ptr(l0, k), qqp = f.q_old->ptr(l0, k), qlp = f.ql_old->ptr(l0, k);
    // The wave source at the interface: the dissipation of breaking waves
    // in the layers below and above, by the interface's shares of them.
    const float* wd0 = Waves ? WVDISS.ptr(l0, k) : nullptr;
    const float* wd1 = Waves ? WVDISS.ptr(l0, k + 1) : nullptr;
    const float sfdn = Waves ? WVDSFDN(k) : 0.0f, sfup = Waves ? WVDSFUP(k) : 0.0f;
    Run qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    const float* sc = Gvc ? GVCSCL.ptr(l0) : nullptr;
    north.each([&](auto nth, int i0, int i1) {
      auto cells = [&](auto at) {  // at(i): the place of the north face's fluxes
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int d = nth(i);  // the north neighbour, from the block's first cell
          const int dp = at(i);
          const float h1 = h1p[i], ra = rca[i];
          const float du = u1[i + 1] + u1[i] - u0[i + 1] - u0[i];
          const float dv = v1[d] + v1[i] - v0[d] - v0[i];
          const float ps = av[i] * dzigsq * (du * du + dv * dv);
          const float db = b1[i] - b0[i];
          const float s = Gvc ? sc[i] : 1.0f;
          const float pb = Gvc ? g * dzig * s * hp[i] * ab[i] * db : g * dzig * ab[i] * hp[i] * db;
          const float pw = Waves ? rampw * (wd0[i] * sfdn + wd1[i] * sfup) : 0.0f;
          const float tl = tlp[i];
          float qq = Gvc ? qqp[i] * s * h1 : qqp[i] * h1;
          float ql = Gvc ? qlp[i] * s * (h1 * h1) : qlp[i] * (Dw ? h1 * h1 : h1);
          if (Adv) {
            const float divqq = fu[i] - fu[i + 1] + fv[i] - fv[dp] + dzig * (fw0[i] - fw1[i]);
            const float divql = flu[i] - flu[i + 1] + flv[i] - flv[dp] + dzig * (flw0[i] - flw1[i]);
            qq += delt * ra * divqq;
            ql += delt * ra * divql;
          }
          if (Dw) {
            // Buoyancy produces length scale at the shear rate only in unstable water.
            const float eb = Waves || db > 0.0f ? cte4 : cte5;
            ql += delt * h1 * tl * (cte4 * (ps + pw) + eb * pb);
          } else {
            qq = pick(clip, max_of(qq, 0.0f), qq);
            ql = pick(clip, max_of(ql, 0.0f), ql);
            ql += cte4 * tl * delt * (ps + pb + pw);
          }
          const float qn = qq + 2.0f * delt * (ps + pb + pw);
          qw[i] = Gvc ? pick(k >= kbp[i], qn, 0.0f) : qn;
          qlw[i] = Gvc ? pick(k >= kbp[i], ql, 0.0f) : ql;
        }
      };
      if (!Adv || !places) return cells(nth);
      if constexpr (std::is_same_v<decltype(nth), NeighbourRuns::Shifted>)
        if (l0 + i0 + nth.d >= 2 && l0 + i1 - 1 + nth.d <= LA) return cells(nth);
      cells([places](int i) { return places[i]; });
    });
  }
}

// The explicit values with the form's weighting, advection and wave source
// chosen once per call.
template <bool Gvc>
void explicit_values(TransportWork& w, const Form& f, float rampw, const int* places, int l0, int l1) {
  const int form = (f.depth_weighted ? 4 : 0) + (f.advect ? 2 : 0) + (f.waves ? 1 : 0);
  switch (form) {
    case 0: return explicit_values<Gvc, false, false, false>(w, f, rampw, places, l0, l1);
    case 1: return explicit_values<Gvc, false, false, true>(w, f, rampw, places, l0, l1);
    case 2: return explicit_values<Gvc, false, true, false>(w, f, rampw, places, l0, l1);
    case 3: return explicit_values<Gvc, false, true, true>(w, f, rampw, places, l0, l1);
    case 4: return explicit_values<Gvc, true, false, false>(w, f, rampw, places, l0, l1);
    case 5: return explicit_values<Gvc, true, false, true>(w, f, rampw, places, l0, l1);
    case 6: return explicit_values<Gvc, true, true, false>(w, f, rampw, places, l0, l1);
    default: return explicit_values<Gvc, true, true, true>(w, f, rampw, places, l0, l1);
  }
}

// Coefficients of the column equations at interface k of the cells of a
// block: the runs of the fields at that interface from the block's first
// cell, and the interface's layer constants. B1 is the cell's TURBB1, or
// the run of the neutral CTE2 the block holds (neutral) when one is given.
struct ColumnRuns {
  ConstRun rhp, hp, qqdif0, qqdif1, tl, qq, b1;
  float cl, cu, prox;
  const float* proxw = nullptr;  // per-cell wall proximity of the generalized layers
  ColumnRuns(int l0, int k, const float* neutral)
      : rhp(RHP.ptr(l0)), hp(HP.ptr(l0)), qqdif0(QQDIF.ptr(l0, k)), qqdif1(QQDIF.ptr(l0, k + 1)),
        tl(TURBLEN.ptr(l0, k)), qq(QQ.ptr(l0, k)), b1(neutral ? neutral : TURBB1.ptr(l0, k)),
        cl(CDZLT(k)), cu(CDZIU(k)), prox(PROXW(k)) {}
};

// The run of the neutral B1 of a block of n cells, in b, when the form
// dissipates with it; null when the cells' own TURBB1 serve.
const float* neutral_b1(const Form& f, float* b, int n) {
  if (!f.b1_neutral) return nullptr;
  std::fill_n(b, n, CTE2);
  return b;
}

struct Column {
  float aq, cq, bqq, bql;
};

template <bool Gvc = false>
inline Column column(const ColumnRuns& r, int i, float delt, float fac, float cte6) {
  const float rhp = r.rhp[i];
  Column c;
  c.aq = -delt * r.cl * r.qqdif0[i] * rhp;
  c.cq = -delt * r.cu * r.qqdif1[i] * rhp;
  const float tl = r.tl[i];
  const float b1 = r.b1[i];
  const float dq = delt * std::sqrt(r.qq[i]) / (b1 * tl * r.hp[i]);
  c.bqq = 1.0f - c.aq - c.cq + 2.0f * dq;
  const float prox = Gvc ? r.proxw[i] : r.prox;
  c.bql = 1.0f - fac * (c.aq + c.cq) + dq * (1.0f + cte6 * prox * tl * tl);
  return c;
}

// Back substitution of both column solves of n cells from l0, from the
// interface below the top down.
void back_substitute(TransportWork& w, int l0, int n) {
  for (int k = KS - 1; k >= 1; --k) {
    Run qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    ConstRun e = w.ELIMQQ.ptr(l0, k), el = w.ELIMQQL.ptr(l0, k);
    ConstRun qwa = w.QQWORK.ptr(l0, k + 1), qlwa = w.QQLWORK.ptr(l0, k + 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      qw[i] -= e[i] * qwa[i];
      qlw[i] -= el[i] * qlwa[i];
    }
  }
}

// Column solve of cells l0..l1 for HP QQ and the weighted QQLEN; the bed
// and surface values of QQ enter the right-hand sides of the first and
// last interfaces, QQLEN has none.
void column_solve(TransportWork& w, const Form& f, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float cte6 = CTE6, delt = f.delt, fac = f.qqldfac;
  float b1_run[kBlock];
  const float* b1n = neutral_b1(f, b1_run, n);
  ConstRun hp = HP.ptr(l0), rhp = RHP.ptr(l0), qbed = QQ.ptr(l0, 0), qtop = QQ.ptr(l0, KC);
  if (KC == 2) {
    const ColumnRuns r(l0, 1, b1n);
    Run e = w.ELIMQQ.ptr(l0, 1), el = w.ELIMQQL.ptr(l0, 1), qw = w.QQWORK.ptr(l0, 1), qlw = w.QQLWORK.ptr(l0, 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      e[i] = c.cq / c.bqq;
      el[i] = fac * c.cq / c.bql;
      qw[i] = (qw[i] - hp[i] * (c.aq * qbed[i] + c.cq * qtop[i])) / c.bqq;
      qlw[i] = qlw[i] / c.bql;
    }
    return;
  }
  {
    const ColumnRuns r(l0, 1, b1n);
    Run e = w.ELIMQQ.ptr(l0, 1), el = w.ELIMQQL.ptr(l0, 1), qw = w.QQWORK.ptr(l0, 1), qlw = w.QQLWORK.ptr(l0, 1);
    Run qws = w.QQWORK.ptr(l0, KS);
    ConstRun dtop = QQDIF.ptr(l0, KC);
    const float cus = CDZIU(KS);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      qw[i] = (qw[i] - c.aq * hp[i] * qbed[i]) / c.bqq;
      e[i] = c.cq / c.bqq;
      qlw[i] = qlw[i] / c.bql;
      el[i] = fac * c.cq / c.bql;
      const float cqs = -delt * cus * dtop[i] * rhp[i];
      qws[i] -= cqs * hp[i] * qtop[i];
    }
  }
  for (int k = 2; k <= KS; ++k) {
    const ColumnRuns r(l0, k, b1n);
    Run e = w.ELIMQQ.ptr(l0, k), el = w.ELIMQQL.ptr(l0, k), qw = w.QQWORK.ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k);
    ConstRun eb = w.ELIMQQ.ptr(l0, k - 1), elb = w.ELIMQQL.ptr(l0, k - 1);
    ConstRun qwb = w.QQWORK.ptr(l0, k - 1), qlwb = w.QQLWORK.ptr(l0, k - 1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const Column c = column(r, i, delt, fac, cte6);
      const float p = c.bqq - c.aq * eb[i];
      e[i] = c.cq / p;
      qw[i] = (qw[i] - c.aq * qwb[i]) / p;
      const float pl = c.bql - fac * c.aq * elb[i];
      el[i] = fac * c.cq / pl;
      qlw[i] = (qlw[i] - fac * c.aq * qlwb[i]) / pl;
    }
  }
  back_substitute(w, l0, n);
}

// One interface k of the column solve on generalized vertical layers for
// n cells with bottom active interfaces kbp: the elimination with the row
// below (at the first interface, which has none, a row of zeros), the bed value of QQ entering at the first active interface and the
// surface value at the last interface (top), in that order.
struct GvcRow {
  Run e, el, qw, qlw;
  ConstRun eb, elb, qwb, qlwb, qbed, dtop, qtop;
  const int* kbp;
  float cus;
  bool top;
};

void column_row_gvc(const ColumnRuns& runs, const GvcRow& w, int k, int n, float delt, float cte6) {
  // A copy of the runs, which no store of the loop can touch, so that the
  // loop reads them as the fields they point to.
  const ColumnRuns r = runs;
  Run e = w.e, el = w.el, qw = w.qw, qlw = w.qlw;
  ConstRun eb = w.eb, elb = w.elb, qwb = w.qwb, qlwb = w.qlwb, qbed = w.qbed, dtop = w.dtop, qtop = w.qtop;
  const int* kbp = w.kbp;
  const float cus = w.cus, cl = r.cl;
  const bool top = w.top;
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const Column c = column<true>(r, i, delt, 1.0f, cte6);
    const float e0 = eb[i], el0 = elb[i], q0 = qwb[i], ql0 = qlwb[i];
    float rq = qw[i];
    rq = pick(kbp[i] == k, rq + delt * cl * r.qqdif0[i] * qbed[i], rq);
    rq = pick(top, rq + delt * cus * dtop[i] * qtop[i], rq);
    const float p = c.bqq - c.aq * e0, pl = c.bql - c.aq * el0;
    // Both sides formed and one picked, so that the loop is vector code;
    // an inactive interface's quotients are never kept.
    const bool a = k >= kbp[i];
    e[i] = pick(a, c.cq / p, 0.0f);
    qw[i] = pick(a, (rq - c.aq * q0) / p, 0.0f);
    el[i] = pick(a, c.cq / pl, 0.0f);
    qlw[i] = pick(a, (qlw[i] - c.aq * ql0) / pl, 0.0f);
  }
}

// Column solve on generalized vertical layers: the coefficients carry the
// reciprocal layer scale (the depth of a layer is GVCSCL HP DZC), the wall
// proximity is the cell's own, the bed value of QQ enters at the first
// active interface and the surface value at the last, and the elimination
// starts afresh above the inactive interfaces, which end with no value.
void column_solve_gvc(TransportWork& w, const Form& f, int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float cte6 = CTE6, delt = f.delt;
  float rs[kBlock], b1_run[kBlock];
  const float* b1n = neutral_b1(f, b1_run, n);
  {
    ConstRun rhp = RHP.ptr(l0), sci = GVCSCLI.ptr(l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) rs[i] = rhp[i] * sci[i];
  }
  const int* kbp = KGVCP.ptr(l0);
  ConstRun dtop = QQDIF.ptr(l0, KC), qtop = QQ.ptr(l0, KC);
  const float cus = CDZIU(KS);
  static const float zeros[kBlock] = {};
  for (int k = 1; k <= KS; ++k) {
    ColumnRuns r(l0, k, b1n);
    r.rhp = rs;
    r.proxw = GVCPROX.ptr(l0, k);
    const bool first = k == 1;
    // qbed: QQ on the interface below, the bed of the columns whose first
    // active interface this is.
    const GvcRow row{w.ELIMQQ.ptr(l0, k),
                     w.ELIMQQL.ptr(l0, k),
                     w.QQWORK.ptr(l0, k),
                     w.QQLWORK.ptr(l0, k),
                     first ? zeros : w.ELIMQQ.ptr(l0, k - 1),
                     first ? zeros : w.ELIMQQL.ptr(l0, k - 1),
                     first ? zeros : w.QQWORK.ptr(l0, k - 1),
                     first ? zeros : w.QQLWORK.ptr(l0, k - 1),
                     QQ.ptr(l0, k - 1),
                     dtop,
                     qtop,
                     kbp,
                     cus,
                     k == KS};
    column_row_gvc(r, row, k, n, delt, cte6);
  }
  back_substitute(w, l0, n);
}

// New level of cells l0..l1: the level shift, the floors and the length
// scale, limited in stable water to sqrt(CTURBG) times the buoyancy length
// sqrt(QQ)/N when ITURBOPT2 = 2. Cells not computed keep every value.
//
// On generalized vertical layers QQ comes from the solution over the
// stretched depth, the bed interface below the first active layer keeps the
// value the driver set and the interfaces below it take the floors; QQLEN
// and TURBLEN follow the form's update (1 with the limit, which then bounds
// the length scale only, 2 without; any other update keeps them).
//
// Plain: a block computed throughout by a form that shifts the levels,
// floors QQLEN after its divisions and TURBLEN at TLENMIN and has no
// surface switch (the two-level forms, the older leapfrog pass and the
// leapfrog pass on generalized layers): the same values with no choice
// left to make per cell but that of the bed interface of a
// generalized-layer column.
//
// Aside (a shifting pass whose blocks read the entry values of their
// neighbours while other blocks advance): the new values of a computed
// cell go to the storage of another level (to, QQ1 or QQ2 and their QQLEN
// twins), and QQ, QQLEN keep the entry values; the call then moves the
// levels' storage, which is the shift. A cell not computed leaves every
// level as it is here; at the bed interface of a generalized-layer column
// the new QQ is its entry value.
//
// All: every cell of the block is computed; Shift: the pass shifts the
// levels in place (not Aside).
template <bool Gvc, bool Limit, bool Plain, bool All, bool Aside, bool Shift>
void new_level(TransportWork& w, const Form& f, const float* on, const LevelStores& to, int l0, int l1) {
  static_assert(!Plain || All, "a plain block is computed throughout");
  const int n = l1 - l0 + 1;
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  const bool dw = f.depth_weighted, tfloor = Plain || f.tlen_floor;
  const bool sw = !Plain && f.surface_switch;
  const bool between = !Plain && f.floor == LengthFloor::BetweenDivisions;
  const float sqrt_gh = std::sqrt(CTURBG), qqmin = QQMIN, qqlmin = QQLMIN, tlenmin = TLENMIN, g = G;
  ConstRun rhp = RHP.ptr(l0), hp = HP.ptr(l0), pbm = PBMASK.ptr(l0);
  for (int k = 1; k <= KS; ++k) {
    Run qq = QQ.ptr(l0, k), qq1 = (Aside ? *to.q : QQ1).ptr(l0, k);
    ConstRun qw = w.QQWORK.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool c = All || on[i] != 0.0f;
      const bool keep = Gvc && k == kbp[i] - 1;
      const float q = qq[i];
      if (!Aside && Shift) qq1[i] = pick(c, q, qq1[i]);
      const float qn = max_of(Gvc ? qw[i] * sci[i] * rhp[i] : qw[i] * rhp[i], qqmin);
      const float s = pbm[i];
      const float v = pick(sw, (1.0f - s) * qqmin + s * qn, qn);
      if (Aside)
        qq1[i] = pick(c, pick(keep, q, v), qq1[i]);
      else
        qq[i] = pick(c && !keep, v, q);
    }
  }
  if (Gvc && f.qqlen_update != 1 && f.qqlen_update != 2) return;
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k);
    // QQ of the new level, as written above.
    ConstRun qq = (Aside ? *to.q : QQ).ptr(l0, k), qlw = w.QQLWORK.ptr(l0, k), b0 = BUOY.ptr(l0, k),
             b1 = BUOY.ptr(l0, k + 1);
    Run qlen = QQLEN.ptr(l0, k), qlen1 = (Aside ? *to.ql : QQLEN1).ptr(l0, k), turb = TURBLEN.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      // Every choice below is formed both ways and picked, so that the
      // loop has no branch.
      const bool c = (All || on[i] != 0.0f) & !(Gvc && k == kbp[i] - 1);
      const float q = qq[i], r = rhp[i], ql0 = qlen[i], s = pbm[i];
      if (!Aside && Shift) qlen1[i] = pick(c, ql0, qlen1[i]);
      const float sol = Gvc ? qlw[i] * sci[i] * (r * r) : pick(dw && !between, qlw[i] * r * r, qlw[i] * r);
      float ql = max_of(sol, qqlmin);
      ql = pick(between, ql * r, ql);
      ql = pick(sw, (1.0f - s) * qqlmin + s * ql, ql);
      const float ratio = ql / q;
      float tl = pick(tfloor, max_of(ratio, tlenmin), ratio);
      const float drop = b0[i] - b1[i];
      if (Limit) {
        const float dn = Gvc ? g * hp[i] * dzig * sci[i] * drop : g * hp[i] * dzig * drop;
        const float tb = min_of(sqrt_gh * std::sqrt(q / dn), tl);
        const bool stable = drop > 0.0f;
        tl = pick(stable, tb, tl);
        if (!Gvc) ql = pick(stable, q * tl, ql);
      }
      tl = pick(sw, s * tl + (1.0f - s) * tlenmin, tl);
      if (Aside)
        qlen1[i] = pick(c, ql, qlen1[i]);
      else
        qlen[i] = pick(c, ql, ql0);
      turb[i] = pick(c, tl, turb[i]);
    }
  }
}

// The new level with the block's and the form's choices made once per call
// (a pass that puts its level aside always shifts).
template <bool Gvc, bool Limit, bool Aside>
void new_level(TransportWork& w, const Form& f, const float* on, bool all, const LevelStores& to, int l0, int l1) {
  if (all && f.shift && !f.surface_switch && f.floor == LengthFloor::AfterDivisions && f.tlen_floor)
    return new_level<Gvc, Limit, true, true, Aside, !Aside>(w, f, on, to, l0, l1);
  if (Aside || f.shift)
    return all ? new_level<Gvc, Limit, false, true, Aside, !Aside>(w, f, on, to, l0, l1)
               : new_level<Gvc, Limit, false, false, Aside, !Aside>(w, f, on, to, l0, l1);
  if constexpr (!Aside)
    all ? new_level<Gvc, Limit, false, true, false, false>(w, f, on, to, l0, l1)
        : new_level<Gvc, Limit, false, false, false, false>(w, f, on, to, l0, l1);
}

// The new level with the stratification limit of the length scale chosen
// once per call.
template <bool Gvc, bool Aside>
void new_level(TransportWork& w, const Form& f, const float* on, bool all, const LevelStores& to, int l0, int l1) {
  if (ITURBOPT2 == 2 && (!Gvc || f.qqlen_update == 1))
    new_level<Gvc, true, Aside>(w, f, on, all, to, l0, l1);
  else
    new_level<Gvc, false, Aside>(w, f, on, all, to, l0, l1);
}

// Buoyancy variance of closure 2 at the interfaces of cells l0..l1,
// B2 l AB N^4 / (g^2 q) in the model's scaling: TURBB2 TURBLEN AB
// (dB/dsigma)^2 / sqrt(QQ), from the new QQ and TURBLEN.
void buoyancy_variance(const float* on, int l0, int l1) {
  const int n = l1 - l0 + 1;
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k);
    ConstRun b2 = TURBB2.ptr(l0, k), tl = TURBLEN.ptr(l0, k), ab = AB.ptr(l0, k), qq = QQ.ptr(l0, k);
    ConstRun b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    Run bv = BUOYVAR.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float nb = (b1[i] - b0[i]) * dzig;
      const float v = b2[i] * tl[i] * ab[i] * nb * nb / std::sqrt(qq[i]);
      bv[i] = pick(on[i] != 0.0f, v, bv[i]);
    }
  }
}

// Each listed open-boundary cell takes the turbulence of its inner
// neighbour; a cell on two lists keeps the copy of the later list.
void copy_boundary_values() {
  auto copy = [](const FArray<int, 1>& list, int count, auto inner) {
    for (int i = 1; i <= count; ++i)
      if (const int l = boundary_cell(list, i)) {
        const int m = inner(l);
        for (int k = 1; k <= KS; ++k) {
          QQ(l, k) = QQ(m, k);
          QQLEN(l, k) = QQLEN(m, k);
          TURBLEN(l, k) = TURBLEN(m, k);
        }
      }
  };
  copy(LOBS, NOBS, [](int l) { return LNCELL(l); });
  copy(LOBW, NOBW, [](int l) { return l + 1; });
  copy(LOBE, NOBE, [](int l) { return l - 1; });
  copy(LOBN, NOBN, [](int l) { return LSCELL(l); });
}

// Where a pass leaves values as they were but moves the storage of the
// levels, the values at interface k of the n cells from l move the other
// way first, so that every level holds its entry values there; QQ and its
// levels (q), QQLEN and its levels (ql).
void keep_values(Moves moves, bool q, bool ql, int l, int n, int k) {
  auto keep = [moves, l, n, k](RArr2& a, RArr2& a1, RArr2& a2) {
    Run p = a.ptr(l, k), p1 = a1.ptr(l, k);
    if (moves == Moves::Exchange) {
      for (int i = 0; i < n; ++i) std::swap(p[i], p1[i]);
    } else {
      Run p2 = a2.ptr(l, k);
      for (int i = 0; i < n; ++i) {
        const float t = p2[i];
        p2[i] = p[i];
        p[i] = p1[i];
        p1[i] = t;
      }
    }
  };
  if (q) keep(QQ, QQ1, QQ2);
  if (ql) keep(QQLEN, QQLEN1, QQLEN2);
}

// A pass in one sweep over the blocks of cells. Each block forms the face
// fluxes it reads (its own faces, the west face of the cell after it and
// the south faces of its cells' north neighbours) into the first rows of
// the sweeping thread's TPSCR2, where the cells of the span take the rows
// from 1 on, from the levels the pass advects, which no block writes while
// the sweep runs: the new values go aside (to, new_level) where another
// block would read them, and the storage of the levels moves at the end.
// What such a pass leaves as it was (the cells not computed, the bed and
// surface interfaces, the bed interface of a generalized-layer column for
// QQLEN, the dummy cells) has its values moved back: in the block for the
// interfaces of its cells that no other block reads, after the sweep for
// the rest.
template <bool Gvc>
void swept_transport(const Form& f, const LevelStores& to, float rampw) {
  const SweepBlocks blocks(2, LA, true, kBlock);
  const bool aside = to.moves != Moves::InPlace;
  const bool buoyvar = f.surface_switch && CLASSOPT(0) >= 2;
  const bool bed_lengths = Gvc && aside && to.lengths;
  const int k0 = QQ.lbound(2), k1 = QQ.ubound(2);
#pragma omp parallel if (blocks.count > 1 && omp_get_max_threads() > 1)
  {
    // Kept from call to call: after the first step nothing grows.
    thread_local std::vector<float> span_on;
    thread_local std::vector<int> kept;  // water cells not computed
    kept.clear();
    for_blocks(blocks, [&](int l0, int l1) {
      const int n = l1 - l0 + 1;
      TransportWork b = block_work(l0);
      float on[kBlock];
      const bool all = compute_mask(f, on, l0, l1);
      int places[kBlock];
      if (f.advect) {
        // The span lo..hi of the fluxes the block reads, and after it a row
        // of zero fluxes, read for a north face on land: at most rows
        // 1..LC - 1 of the scratch, since lo >= 2 and hi <= LC.
        const int* lnc = LNCELL.ptr(l0);
        int lo = l0, hi = l1 + 1;
        for (int i = 0; i < n; ++i)
          if (lnc[i] >= 2 && lnc[i] <= LA) lo = std::min(lo, lnc[i]), hi = std::max(hi, lnc[i]);
        b.QQFLUXU.shift = b.QQLFLUXU.shift = b.QQFLUXV.shift = b.QQLFLUXV.shift = lo - 1;
        for (int i = 0; i < n; ++i) places[i] = (lnc[i] >= 2 && lnc[i] <= LA ? lnc[i] : hi + 1) - l0;
        const int a = std::max(lo, 2), z = std::min(hi, LA);
        if (static_cast<int>(span_on.size()) < z - a + 1) span_on.resize(z - a + 1 + kBlock);
        const bool all_span = compute_mask(f, span_on.data(), a, z);
        with_flux_form<Gvc>(f, all_span, [&](auto dw, auto cen, auto every, auto sum) {
          fluxes<Gvc, dw(), cen(), every(), sum()>(b, f, span_on.data(), a, z);
        });
        for (int k = 1; k <= KC; ++k)
          for (int l = z + 1; l <= hi + 1; ++l)
            b.QQFLUXU(l, k) = b.QQLFLUXU(l, k) = b.QQFLUXV(l, k) = b.QQLFLUXV(l, k) = 0.0f;
        if (f.open_boundaries && NOBS + NOBW + NOBE + NOBN > 0) close_boundary_inflow(b, lo, hi);
        with_flux_form<Gvc>(f, all, [&](auto dw, auto cen, auto every, auto sum) {
          vertical_fluxes<Gvc, dw(), cen(), every(), sum()>(b, f, on, l0, l1);
        });
      }
      explicit_values<Gvc>(b, f, rampw, f.advect ? places : nullptr, l0, l1);
      if (Gvc)
        column_solve_gvc(b, f, l0, l1);
      else
        column_solve(b, f, l0, l1);
      if (aside)
        new_level<Gvc, true>(b, f, on, all, to, l0, l1);
      else
        new_level<Gvc, false>(b, f, on, all, to, l0, l1);
      if (buoyvar) buoyancy_variance(on, l0, l1);
      if (!aside) return;
      for (int k = k0; k <= k1; ++k)
        if (k < 1 || k > KS) keep_values(to.moves, true, to.lengths, l0, n, k);
      if (!all)
        for (int i = 0; i < n; ++i)
          if (on[i] == 0.0f) kept.push_back(l0 + i);
    });
    // Every block has read its neighbours' entry values (the barrier
    // ending the sweep).
    if (aside) {
      for (const int l : kept)
        for (int k = 1; k <= KS; ++k) keep_values(to.moves, true, to.lengths, l, 1, k);
      if (bed_lengths) {
#pragma omp for schedule(static) nowait
        for (int bk = 0; bk < blocks.count; ++bk) {
          const CellBlock c = blocks[bk];
          for (int l = c.l0; l < c.l0 + c.n; ++l)
            if (const int kb = KGVCP(l); kb > 1 && computed(f, l)) keep_values(to.moves, false, true, l, 1, kb - 1);
        }
      }
    }
  }
  if (aside) {
    const int lq = QQ.ubound(1);
    for (int k = k0; k <= k1; ++k) {
      keep_values(to.moves, true, to.lengths, 1, 1, k);
      if (LC <= lq) keep_values(to.moves, true, to.lengths, LC, lq - LC + 1, k);
    }
    std::swap(QQ, QQ1);
    if (to.lengths) std::swap(QQLEN, QQLEN1);
    if (to.moves == Moves::Rotate) {
      std::swap(QQ, QQ2);
      if (to.lengths) std::swap(QQLEN, QQLEN2);
    }
  }
  if (f.open_boundaries) copy_boundary_values();
}

template <bool Gvc = false>
void turbulence_transport(const Form& f) {
  const float rampw =
      N < NWVRAMP ? 0.5f - 0.5f * std::cos(PI * static_cast<float>(N) / static_cast<float>(NWVRAMP))
                  : 1.0f;
  LevelStores to;
  to.lengths = !Gvc || f.qqlen_update == 1 || f.qqlen_update == 2;
  if (f.advect && f.shift) {
    const bool leapfrog = f.levels != Levels::Untouched;
    to.moves = leapfrog ? Moves::Rotate : Moves::Exchange;
    to.q = leapfrog ? &QQ2 : &QQ1;
    to.ql = leapfrog ? &QQLEN2 : &QQLEN1;
  }
  swept_transport<Gvc>(f, to, rampw);
}

// The forms of the closure-1 members. A two-level pass advances from the
// entry values over one step (DTDYN under dynamic stepping); a three-level
// pass from the previous level: the leapfrog pass (ISTL other than 2) over
// two steps with the depth of level n-1, the correction pass (ISTL = 2)
// over one step with the depth of level n, leaving the previous level in
// place.
Form two_level_form(bool newer) {
  Form f;
  f.delt = IDTDYN != 0 ? DTDYN : DT;
  f.depth_weighted = newer;
  f.qqldfac = newer && CLASSOPT(0) == 3 ? 0.600318432f : 1.0f;
  f.clip = !newer;
  f.waves = IWAVEOPT >= 2;
  return f;
}

Form three_level_form(int ISTL, bool newer) {
  Form f;
  const bool correction = ISTL == 2;
  f.delt = correction ? DT : DT2;
  f.depth_weighted = newer;
  f.qqldfac = newer && CLASSOPT(0) == 3 ? 0.600318432f : 1.0f;
  f.levels = ISTL == 3 ? (ADVOPT(0) == 2 ? Levels::EntryPlusOld : Levels::TwiceOld) : Levels::Untouched;
  // The advected level: the previous one in a correction pass; in a
  // leapfrog pass the present one by centred values (ADVOPT(0) = 1), or
  // else twice the previous level or the sum of the two, with a quarter of
  // the flow.
  if (correction) {
    f.q_adv = &QQ1, f.ql_adv = &QQLEN1, f.h_adv = &H1P, f.flux_factor = 0.5f;
  } else if (ADVOPT(0) == 1) {
    f.q_adv = &QQ, f.ql_adv = &QQLEN, f.h_adv = &H1P, f.flux_factor = 0.25f, f.centred = true;
  } else {
    f.q_adv = &QQ2, f.ql_adv = &QQLEN2, f.h_adv = &H2P, f.flux_factor = 0.25f;
    const bool mean = f.levels == Levels::EntryPlusOld;
    f.q_sum_a = mean ? &QQ : &QQ1, f.q_sum_b = &QQ1;
    f.ql_sum_a = mean ? &QQLEN : &QQLEN1, f.ql_sum_b = &QQLEN1;
  }
  f.q_old = &QQ1, f.ql_old = &QQLEN1;
  f.h_base = correction ? &H1P : &H2P;
  f.clip = !newer;
  f.waves = IWAVEOPT >= 2;
  f.wet_only = false;
  f.shift = !correction;
  // The newer form floors QQLEN between its two divisions by the depth and
  // leaves the length scale unbounded below.
  f.floor = newer ? LengthFloor::BetweenDivisions : LengthFloor::AfterDivisions;
  f.tlen_floor = !newer;
  return f;
}

}  // namespace

void CALQQ2T(int ISTL) { turbulence_transport(two_level_form(true)); }

// The newer two-level form on generalized vertical layers: every cell of
// positive depth, no wave source, one elimination for every KC. The
// reader's closing checks refuse a wave field on this road before the run
// starts.
void CALQQ2TGVC(int ISTL) {
  if (IWAVEOPT >= 2) fatal(io::list_string({IWAVEOPT}), {6});
  Form f = two_level_form(true);
  f.qqldfac = 1.0f;
  f.waves = false;
  f.wet_only = false;
  f.qqlen_update = CLASSOPT(0);
  turbulence_transport<true>(f);
}

void CALQQ2TOLD(int ISTL) { turbulence_transport(two_level_form(false)); }

void CALQQ1(int ISTL) { turbulence_transport(three_level_form(ISTL, true)); }

void CALQQ1OLD(int ISTL) { turbulence_transport(three_level_form(ISTL, false)); }

// The newer three-level form on generalized vertical layers: the wave
// source of the sigma form, one elimination for every KC, QQLEN floored
// after both divisions by the depth and TURBLEN bounded below by TLENMIN,
// both by CLASSOPT(0).
void CALQQ1GVC(int ISTL) {
  Form f = three_level_form(ISTL, true);
  f.qqldfac = 1.0f;
  f.floor = LengthFloor::AfterDivisions;
  f.tlen_floor = true;
  f.qqlen_update = CLASSOPT(0);
  turbulence_transport<true>(f);
}

// Closure 2: no advection, no waves, no boundary copies. A two-level pass
// (I2TLFLG = 1, the two-level and channel drivers) starts from the entry
// values, a three-level pass (I2TLFLG = 0) from the previous level, both
// weighted by the new depth once; the pass spans DT (DTDYN under dynamic
// stepping in a two-level pass) when ISTL = 2, else DT2.
void CALQQ2(int ISTL, int I2TLFLG) {
  const bool two_level = I2TLFLG == 1;
  Form f;
  f.delt = ISTL == 2 ? (two_level && IDTDYN != 0 ? DTDYN : DT) : DT2;
  f.depth_weighted = false;
  f.levels = Levels::Untouched;
  f.advect = false;
  f.q_old = two_level ? &QQ : &QQ1;
  f.ql_old = two_level ? &QQLEN : &QQLEN1;
  f.h_base = &HP;
  f.b1_neutral = true;
  f.wet_only = false;
  f.shift = ISTL != 2;
  f.surface_switch = true;
  f.open_boundaries = false;
  turbulence_transport(f);
}

}  // namespace tamo
