// Flux-corrected advection of one constituent on sigma layers.
//
// A cell's layer mass C H A dz changes by the face fluxes of the
// step-averaged flows (UHDY2, VHDX2 per unit layer fraction, W2 per unit
// area) and by its sources:
//   C H = C1 H1 + dt [ (FQSRC/dz + FU(L) - FU(L+1) + FV(L) - FV(LN)) / A
//                      + (FW(K-1) - FW(K)) / dz ].
// The low-order (upwind) step keeps the field within its old range; the
// anti-diffusive correction of the limiter then restores second-order
// accuracy without new extrema. The open-boundary cells (SCONC = 0) are set
// by their own treatment only.
//
// Reads the flows UHDY2, VHDX2, W2, U2, V2, the depths, the geometry, the
// class options ADVOPT, ADVOPT2 (anti-diffusion), ADVOPT3 (limiter); writes
// CON, CON1, FQSRC, the open-boundary outflow memory and the flux store.
//
// CALTRANGVC is the scheme on generalized vertical layers (also read:
// KGVCP, LGVCP, GVCSCL, GVCSCLI, GVCSCU, GVCSCV, SUBK2, SVBK2, SWBK2): a
// cell's active layers KGVCP..KC hold the mass C GVCSCL H A dz, the face
// fluxes pass through the stretched face layers, the limiter bounds come
// from the active layers and the open face layers, the limited vertical
// fluxes pass only between active layers, and nothing is stored for the
// residual averaging. The layers below the active column keep their values.
//
// CALTRAN_PAR is the same kernel for one job of the threaded transport
// step: the job brings its source fluxes and its own copy of the outflow
// memory, so that jobs running at once on different threads share no
// writable storage; it lists no limiter diagnostics.
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "transport/advection_common.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/advection_scratch.hpp"
#include "transport/caltran_centred.hpp"
#include "transport/caltran_channel.hpp"
#include "transport/pass_sweeps.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

using namespace advection;

}  // namespace

namespace adv {

ObcFace obc_face(char side, int L) {
  switch (side) {
    case 'S': return {LNCELL(L), LNCELL(L), false};
    case 'W': return {L + 1, L + 1, true};
    case 'E': return {L, L - 1, true};
    default: return {L, LSCELL(L), false};
  }
}

ObcSides master_sides(RArr3& couts, RArr3& coutw, RArr3& coute, RArr3& coutn, IArr3& nouts, IArr3& noutw,
                      IArr3& noute, IArr3& noutn, int col) {
  return {{{NOBS, LOBS, NRCVS, ISOBS, COBS, couts, nouts, 'S', col},
           {NOBW, LOBW, NRCVW, ISOBW, COBW, coutw, noutw, 'W', col},
           {NOBE, LOBE, NRCVE, ISOBE, COBE, coute, noute, 'E', col},
           {NOBN, LOBN, NRCVN, ISOBN, COBN, coutn, noutn, 'N', col}}};
}

ObcSides master_sides(int col) {
  return master_sides(COUTS, COUTW, COUTE, COUTN, NOUTS, NOUTW, NOUTE, NOUTN, col);
}

void clear_boundary_faces(const AdvectionScratch& w) {
  for (const ObcSide& s : master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const ObcFace f = obc_face(s.side, L);
      for (int K = 1; K <= KC; ++K) (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = 0.0f;
    }
}

void clear_boundary_neighbours(const AdvectionScratch& w) {
  for (const ObcSide& s : master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      const int li = obc_face(s.side, L).interior;
      for (int K = 1; K <= KC; ++K) w.ADIN(li, K) = w.ADOUT(li, K) = 0.0f;
    }
}

void limit_antidiffusive_fluxes(const RArr2& C, const AdvectionScratch& w, float delt, const RArr1& depth,
                                bool reciprocal, bool masked, void (*switch_off)(const AdvectionScratch&),
                                bool gvc) {
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const bool set = L >= 2 && L <= LA && (!masked || WETMASK(L)) && (!gvc || LGVCP(L, K));
      w.SMAX(L, K) = set ? std::max(C(L, K), w.CONOLD(L, K)) : 0.0f;
      w.SMIN(L, K) = set ? std::min(C(L, K), w.CONOLD(L, K)) : 0.0f;
    }
  // Bounds from the cell, the layers above and below, and the four
  // neighbours across open faces (a closed face gives 0 to the maximum
  // and 1e6 to the minimum). On generalized vertical layers the layers
  // below a cell's active column get no bounds and the switches are those
  // of the faces' layer K.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      const int kb = gvc ? KGVCP(L) : 1;
      if (K < kb) continue;
      float cmax, cmin;
      if (KC == kb) {
        cmax = w.SMAX(L, K);
        cmin = w.SMIN(L, K);
      } else {
        const int k0 = K == kb ? kb : K - 1;
        const int k1 = K == KC ? KC : K + 1;
        cmax = w.SMAX(L, k0);
        cmin = w.SMIN(L, k0);
        for (int kk = k0 + 1; kk <= k1; ++kk) {
          cmax = std::max(cmax, w.SMAX(L, kk));
          cmin = std::min(cmin, w.SMIN(L, kk));
        }
      }
      const int LN = LNCELL(L), LS = LSCELL(L);
      const float sn = gvc ? SVBK2(LN, K) : SVB(LN), se = gvc ? SUBK2(L + 1, K) : SUB(L + 1);
      const float ss = gvc ? SVBK2(L, K) : SVB(L), sw = gvc ? SUBK2(L, K) : SUB(L);
      cmax = std::max({cmax, w.SMAX(LN, K) * sn, w.SMAX(L + 1, K) * se, w.SMAX(LS, K) * ss,
                       w.SMAX(L - 1, K) * sw});
      cmin = std::min({cmin, w.SMIN(LN, K) * sn + (1.0f - sn) * 1e6f,
                       w.SMIN(L + 1, K) * se + (1.0f - se) * 1e6f,
                       w.SMIN(LS, K) * ss + (1.0f - ss) * 1e6f,
                       w.SMIN(L - 1, K) * sw + (1.0f - sw) * 1e6f});
      w.CMAX(L, K) = cmax;
      w.CMIN(L, K) = cmin;
    }
  // Positive parts stay in FLUX, negative parts go to FLUXN.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      w.FLUXUN(L, K) = neg(w.FLUXU(L, K));
      w.FLUXU(L, K) = pos(w.FLUXU(L, K));
      w.FLUXVN(L, K) = neg(w.FLUXV(L, K));
      w.FLUXV(L, K) = pos(w.FLUXV(L, K));
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        w.FLUXWN(L, K) = neg(w.FLUXW(L, K));
        w.FLUXW(L, K) = pos(w.FLUXW(L, K));
      }
  }
  // Anti-diffusive inflow and outflow of each cell as concentration
  // changes, then the ratios that keep the cell within its bounds.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      float in = 0.0f, out = 0.0f;
      if (L >= 2 && L <= LA && (!masked || WETMASK(L)) && (!gvc || LGVCP(L, K))) {
        const int LN = LNCELL(L);
        float g = reciprocal ? delt * SCONC(L) * depth(L) : delt * SCONC(L) / depth(L);
        if (gvc) g *= GVCSCLI(L);  // the stretched layer
        in = g * ((w.FLUXW(L, K - 1) - w.FLUXWN(L, K)) * DZIC(K) +
                  (w.FLUXU(L, K) - w.FLUXUN(L + 1, K) + w.FLUXV(L, K) - w.FLUXVN(LN, K)) *
                      RCELLAREA(L));
        out = g * ((w.FLUXW(L, K) - w.FLUXWN(L, K - 1)) * DZIC(K) +
                   (w.FLUXU(L + 1, K) - w.FLUXUN(L, K) + w.FLUXV(LN, K) - w.FLUXVN(L, K)) *
                       RCELLAREA(L));
      }
      w.ADIN(L, K) = in;
      w.ADOUT(L, K) = out;
    }
  clear_boundary_neighbours(w);
  if (switch_off) switch_off(w);
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      float out = w.ADOUT(L, K), in = w.ADIN(L, K);
      if (out > 0.0f) out = (C(L, K) - w.CMIN(L, K)) / (out + 1e-6f);
      if (in > 0.0f) in = (w.CMAX(L, K) - C(L, K)) / (in + 1e-6f);
      w.ADOUT(L, K) = std::min(out, 1.0f);
      w.ADIN(L, K) = std::min(in, 1.0f);
    }
  // Limited fluxes: ADOUT is the outflow ratio, ADIN the inflow ratio.
  const LayerView& rout = w.ADOUT;
  const LayerView& rin = w.ADIN;
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (masked && !WETMASK(L)) continue;
      const int LS = LSCELL(L);
      w.FLUXU(L, K) = std::min(rout(L - 1, K), rin(L, K)) * w.FLUXU(L, K) +
                      std::min(rin(L - 1, K), rout(L, K)) * w.FLUXUN(L, K);
      w.FLUXV(L, K) = std::min(rout(LS, K), rin(L, K)) * w.FLUXV(L, K) +
                      std::min(rin(LS, K), rout(L, K)) * w.FLUXVN(L, K);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (masked && !WETMASK(L)) continue;
        w.FLUXW(L, K) = std::min(rout(L, K), rin(L, K + 1)) * w.FLUXW(L, K) +
                        std::min(rin(L, K), rout(L, K + 1)) * w.FLUXWN(L, K);
        // On generalized layers only between two active layers.
        if (gvc) w.FLUXW(L, K) *= SWBK2(L, K);
      }
  }
}

void clear_work_arrays(const AdvectionScratch& w) {
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      w.FLUXU(L, K) = w.FLUXV(L, K) = 0.0f;
      w.FLUXUN(L, K) = w.FLUXVN(L, K) = 0.0f;
      w.UGRAD(L, K) = w.VGRAD(L, K) = w.ADIN(L, K) = w.ADOUT(L, K) = 0.0f;
      w.CMAX(L, K) = w.CMIN(L, K) = 0.0f;
      w.CHALF(L, K) = 0.0f;
    }
  for (int L = 1; L <= LC; ++L) {
    w.FLUXW(L, 0) = w.FLUXW(L, KC) = 0.0f;
    w.FLUXWN(L, 0) = w.FLUXWN(L, KC) = 0.0f;
  }
}

void upwind_fluxes(const RArr2& QU, const RArr2& QV, const RArr2& QW, const RArr2& C1, const AdvectionScratch& w) {
  const bool team = transport_team();
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      const float qu = QU(L, K), qv = QV(L, K);
      w.FLUXU(L, K) = pos(qu) * C1(L - 1, K) + neg(qu) * C1(L, K);
      w.FLUXV(L, K) = pos(qv) * C1(LS, K) + neg(qv) * C1(L, K);
    }
  if (KC > 1) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float ww = QW(L, K);
        w.FLUXW(L, K) = pos(ww) * C1(L, K) + neg(ww) * C1(L, K + 1);
      }
  }
}

void fct_diagnostics(const RArr2& CON, const AdvectionScratch& w, bool gvc) {
  io::fwrite(6, "(A,I5)", {"  FCT DIAGNOSTICS AT N = ", N});
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      // On generalized layers the bounds exist in the active layers only.
      if (gvc && !LGVCP(L, K)) continue;
      if ((CON(L, K) - w.CMAX(L, K)) * SCONC(L) > 0.0f)
        io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
               {"  CON = ", CON(L, K), "CMAX = ", w.CMAX(L, K), "I,J,K=", IL(L), JL(L), K});
      if ((w.CMIN(L, K) - CON(L, K)) * SCONC(L) > 0.0f)
        io::fwrite(6, "(A,E12.4,3X,A,E12.4,3X,A,3I10)",
               {"  CMIN = ", w.CMIN(L, K), "CON = ", CON(L, K), "I,J,K=", IL(L), JL(L), K});
    }
}

}  // namespace adv

namespace {

// Settings shared by the entries: the class row cls, the step lengths.
Pass fct_pass(int ISTL, int IS2TL, int cls, int NC) {
  Pass p{};
  p.ISTL = ISTL;
  p.IS2TL = IS2TL;
  p.NC = NC;
  p.MVCLS = cls;
  p.masked = IDTDHDT != 0;
  p.advopt = ADVOPT(cls);
  p.adifopt = ADVOPT2(cls);
  p.fctopt = ADVOPT3(cls);
  if (IDTDYN != 0) {
    p.delt = p.delta = DTDYN;
  } else if (ISTL == 3) {
    p.delt = DT2;
    p.delta = p.advopt == 2 ? DT : DT2;
  } else {
    p.delt = p.delta = DT;
  }
  p.delta4 = 0.25f * p.delta;
  return p;
}

// The upwind pass (ADVOPT 0 or 2) on two or three levels, on sigma or
// generalized layers, with or without the wet-cell tables (these on sigma
// layers), the usual case of a salinity or temperature run, in a few
// sweeps over blocks of consecutive cells: the layer loop outside, a
// unit-stride loop over the block's cells inside, raw per-layer runs of
// every field, and the options and the kind of layers as template
// parameters, so that the cell loops carry no branch and become vector
// code. Each cell forms the same values in the same order of operations as
// the general pass, so the fields come out bit for bit alike; a choice per
// cell (an active layer, a wet cell) is formed on both sides and selected.
// Only the rows that are read before they are written are cleared: the
// dummy cells 1 and LC of the face fields and their bed and surface
// interfaces.
namespace fused {

// Whether the pass has open-boundary cells on any side.
inline bool any_open_boundary(const Pass& p) {
  for (const ObcSide& s : sides_of(p))
    if (s.count > 0) return true;
  return false;
}

// The field from copied to to, every cell and layer, over blocks of cells
// on the team when it sweeps.
void copy_level(const RArr2& from, RArr2& to, bool team) {
  over_cell_blocks(1, LC, team, [&](int l0, int n) {
    for (int K = 1; K <= KC; ++K) std::copy(from.ptr(l0, K), from.ptr(l0, K) + n, to.ptr(l0, K));
  });
}

// f(i) for the cells i0 <= i < i1 in whole vectors of kVector cells, the
// last overlapping the one before it when the count is no multiple of
// kVector, so that no cell of a run of at least kVector goes through scalar
// code. The overlapped cells are formed twice with the same bits, so f
// must read nothing it writes.
inline constexpr int kVector = 8;
template <class F>
inline void in_vectors(int i0, int i1, F&& f) {
  if (i1 - i0 < kVector) {
#pragma omp simd
    for (int i = i0; i < i1; ++i) f(i);
    return;
  }
  for (int b = i0;; b += kVector) {
    if (b + kVector > i1) b = i1 - kVector;
#pragma omp simd
    for (int j = 0; j < kVector; ++j) f(b + j);
    if (b + kVector == i1) break;
  }
}

// The length of the blocks of the serial flux-corrected sweeps (the raw
// fluxes and the limiter), four times a sweep's usual block: at each block
// edge the raw fluxes form the south faces' upstream sums of a whole row
// in full and take the cells at the block's ends in stretches of their
// own, and every stage sets up each layer's runs again, which on a basin
// of 65 by 49 cells in 21 layers cost more than the block's rows falling
// out of the second-level cache. No longer than the runs of a neighbour
// table hold (NeighbourRuns).
inline constexpr int kRoadBlock = 4 * kCellBlock;

// The cells of a block split where N neighbour tables at once lie at one
// constant offset each (the north, south, north-west and south-east cells
// along a row of a rectangular reach), and the stretches between them.
// f(nb..., i0, i1) sweeps the cells i0 <= i < i1 from the block's first,
// nb... the neighbours of each table, all NeighbourRuns::Shifted on a run,
// so that every neighbour's field is read unit-stride, and all Gathered
// through the tables on a stretch.
template <int N>
class JointRuns {
 public:
  // t holds the table entries of the block's first cell l0.
  JointRuns(const std::array<const int*, N>& t, int l0, int n) : t_(t), l0_(l0) {
    if (n > kRoadBlock) {
      push(0, n, -1);
      return;
    }
    auto along = [&](int i, int j) {  // cell j's neighbours at cell i's offsets
      for (int k = 0; k < N; ++k)
        if (t[k][j] - j != t[k][i] - i) return false;
      return true;
    };
    int pending = 0;  // first cell not yet in a segment
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (j < n && along(i, j)) ++j;
      if (j - i >= NeighbourRuns::kMinRun) {
        if (pending < i) push(pending, i, -1);
        push(i, j, i);
        pending = j;
      }
      i = j;
    }
    if (pending < n) push(pending, n, -1);
  }

  template <class F>
  void each(F&& f) const {
    each(f, std::make_index_sequence<N>{});
  }

 private:
  template <class F, std::size_t... K>
  void each(F& f, std::index_sequence<K...>) const {
    for (int s = 0; s < count_; ++s) {
      const int r = at_[s];
      if (r < 0)
        f(NeighbourRuns::Gathered{t_[K], l0_}..., i0_[s], i1_[s]);
      else
        f(NeighbourRuns::Shifted{t_[K][r] - (l0_ + r)}..., i0_[s], i1_[s]);
    }
  }
  // Runs of at least kMinRun cells leave fewer segments than this.
  static constexpr int kMaxSegments = 2 * (kRoadBlock / NeighbourRuns::kMinRun) + 2;
  void push(int i0, int i1, int at) {
    i0_[count_] = i0, i1_[count_] = i1, at_[count_] = at;
    ++count_;
  }
  std::array<const int*, N> t_;
  int l0_;
  int count_ = 0;
  // The segments' cells and the cell of a run whose offsets hold on it (-1
  // on a stretch).
  int i0_[kMaxSegments], i1_[kMaxSegments], at_[kMaxSegments];
};

// The dummy cells 1 and LC of layer K of the scratch field v set to 0.
inline void clear_ends(const LayerView& v, int K) { v(1, K) = v(LC, K) = 0.0f; }

// A flux store of the residual averaging (none when u is null).
struct Store {
  RArr3* u = nullptr;
  RArr3* v = nullptr;
  RArr3* w = nullptr;
};

// The fluxes of the bed and surface interfaces of the cells l0 <= L < l1,
// as they stand, to the store of constituent NC.
void store_interfaces(const Store& st, const AdvectionScratch& w, int NC, int l0, int l1) {
  if (l1 <= l0) return;
  for (int K : {0, KC}) std::copy_n(row(w.FLUXW, K, l0), l1 - l0, st.w->ptr(l0, K, NC));
}

// The fluxes of the dummy cells 1 and LC of every layer and interface, as
// they stand, to the store of constituent NC.
void store_dummy_cells(const Store& st, const AdvectionScratch& w, int NC) {
  RArr3 &SU = *st.u, &SV = *st.v, &SW = *st.w;
  for (int K = 1; K <= KC; ++K)
    for (int L : {1, LC}) {
      SU(L, K, NC) = w.FLUXU(L, K);
      SV(L, K, NC) = w.FLUXV(L, K);
    }
  for (int K = 1; K < KC; ++K)
    for (int L : {1, LC}) SW(L, K, NC) = w.FLUXW(L, K);
}

// The fluxes of the dummy cells 1 and LC and of the bed and surface
// interfaces, as they stand, to the store of constituent NC.
void store_edges(const Store& st, const AdvectionScratch& w, int NC) {
  store_dummy_cells(st, w, NC);
  store_interfaces(st, w, NC, 1, LC + 1);
}

// The scratch w with its face fluxes FLUXU, FLUXV, FLUXW in the layers of
// constituent NC of the store st: the sweeps that write the fluxes then
// fill the store as they go, and those that read them read the store.
AdvectionScratch in_store(AdvectionScratch w, const Store& st, int NC) {
  const int ld = st.u->extent(1);
  w.FLUXU = LayerView(st.u->ptr(st.u->lbound(1), st.u->lbound(2), NC), ld, st.u->lbound(2), st.u->extent(2));
  w.FLUXV = LayerView(st.v->ptr(st.v->lbound(1), st.v->lbound(2), NC), ld, st.v->lbound(2), st.v->extent(2));
  w.FLUXW = LayerView(st.w->ptr(st.w->lbound(1), st.w->lbound(2), NC), ld, st.w->lbound(2), st.w->extent(2));
  return w;
}

// The upwind fluxes of layer K of the field C1 (the old level, or the
// mid-level field of three levels) through the west and south faces of
// the n cells from l0 into the runs fu, fv from that cell; south holds the
// runs of their south neighbours. On generalized layers (Gvc) they pass
// through the stretched face layers. With Tables (the wet-cell tables) the
// flows take the concentration of the upwind cell of LUPU, LUPV, and the
// faces of the cells that are not wet (wet, from l0) carry nothing.
template <bool Gvc, bool Tables, class Field, class Runs>
inline void upwind_faces(const Field& C1, int K, int l0, int n, const Runs& south, const unsigned char* wet, Run fu,
                         Run fv) {
  ConstRun qu = row(UHDY2, K, l0), qv = row(VHDX2, K, l0), c1 = row(C1, K, l0);
  ConstRun su = GVCSCU.ptr(l0), sv = GVCSCV.ptr(l0);
  if constexpr (Tables) {
    ConstRun c1k = row(C1, K);
    const int *lu = LUPU.ptr(l0, K), *lv = LUPV.ptr(l0, K);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool on = wet[i] != 0;
      const int mu = on ? lu[i] : l0 + i, mv = on ? lv[i] : l0 + i;
      fu[i] = pick(on, qu[i] * c1k[mu - 1], 0.0f);
      fv[i] = pick(on, qv[i] * c1k[mv - 1], 0.0f);
    }
  } else {
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const float u = qu[i], v = qv[i];
        const float f = pos(u) * c1[i - 1] + neg(u) * c1[i];
        const float g = pos(v) * c1[sth(i)] + neg(v) * c1[i];
        fu[i] = Gvc ? f * su[i] : f;
        fv[i] = Gvc ? g * sv[i] : g;
      }
    });
  }
}

// The upwind fluxes of C1 through the interface above layer K (K < KC) of
// the cells l0 <= L < l1 into the run fw from cell 1; with Tables of the
// layer of KUPW, none at the cells that are not wet.
template <bool Tables, class Field>
inline void upwind_interface(const Field& C1, int K, int l0, int l1, const unsigned char* wet, Run fw) {
  ConstRun qw = W2.ptr(1, K), c1 = row(C1, K), c1u = row(C1, K + 1);
  if constexpr (Tables) {
    // The layers of C1 lie ld cells apart.
    const std::ptrdiff_t ld = c1u - c1;
    const int* kw = KUPW.ptr(l0, K);
    for (int L = l0; L < l1; ++L) {
      const bool on = wet[L - l0] != 0;
      const int ku = on ? kw[L - l0] : K;
      fw[L - 1] = pick(on, qw[L - 1] * c1[(ku - K) * ld + L - 1], 0.0f);
    }
  } else {
    for (int L = l0; L < l1; ++L) {
      const float ww = qw[L - 1];
      fw[L - 1] = pos(ww) * c1[L - 1] + neg(ww) * c1u[L - 1];
    }
  }
}

// Upwind fluxes of the field C1 into FLUXU, FLUXV, FLUXW and, with store,
// the flux store of constituent NC (the rows of the cells 2..LA), block by
// block.
template <bool Gvc, bool Tables, class Field>
void upwind(const Field& C1, const AdvectionScratch& w, bool team, const Store& store, int NC) {
  sweep(team, [&](int l0, int l1) {
    const int n = l1 - l0;
    const NeighbourRuns south(LSCELL.ptr(l0), l0, n);
    const unsigned char* wet = Tables ? flags(WETMASK.ptr(l0)) : nullptr;
    for (int K = 1; K <= KC; ++K) {
      Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
      upwind_faces<Gvc, Tables>(C1, K, l0, n, south, wet, fu, fv);
      if (store.u) {
        std::copy(fu, fu + n, store.u->ptr(l0, K, NC));
        std::copy(fv, fv + n, store.v->ptr(l0, K, NC));
      }
    }
    for (int K = 1; K < KC; ++K) {
      Run fw = row(w.FLUXW, K);
      upwind_interface<Tables>(C1, K, l0, l1, wet, fw);
      if (store.u) std::copy(fw + l0 - 1, fw + l1 - 1, store.w->ptr(l0, K, NC));
    }
  });
}

// The mid-level field CHALF of the upwind step of three levels (ADVOPT 2):
// the mean of the present and the old level, with half the step's source,
// and its dummy cells 1 and LC set to 0.
void half_level(const Pass& p, const RArr2& CON, const RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w,
                bool team) {
  once<false>(team, [&] {
    for (int K = 1; K <= KC; ++K) clear_ends(w.CHALF, K);
  });
  const float delt = p.delt;
  sweep(team, [&](int l0, int l1) {
    ConstRun ra = RCELLAREA.ptr(l0), h2 = H2P.ptr(l0);
    for (int K = 1; K <= KC; ++K) {
      ConstRun c = row(CON, K, l0), c1 = row(CON1, K, l0), fq = row(FQSRC, K, l0);
      Run ch = row(w.CHALF, K, l0);
#pragma omp simd
      for (int i = 0; i < l1 - l0; ++i) ch[i] = 0.5f * (c[i] + c1[i]) + 0.5f * delt * fq[i] * ra[i] / h2[i];
    }
  });
}

// The low-order step of the masses of layer K of the cells l0 <= L < l1
// and the conversion to concentrations, from the face fluxes in the runs
// fu, fv, fwb (the interface below), fwt (above) from cell l0, north the
// runs of the cells' north neighbours; with the shift of the old level and, with Limit, the
// extremes SMAX, SMIN of each cell over the field the limiter's bounds
// start from (the old level on two levels, the present one on three, whose
// old masses take the depth H2P of the level before last) and the new one,
// formed while both are at hand (0 in a layer below the active column and,
// with Wet, in a cell that is not wet); with open-boundary cells, whose
// values their own treatment sets afterwards, that field is kept in CONOLD
// too, for boundary_extremes. On generalized layers (Gvc) the masses are
// those of the stretched layers and only the active layers change. With
// Wet (the wet-cell tables) on two levels, a cell the drying has isolated
// (IDRYST 1) keeps its mass and takes its source, and one closed off
// (IDRYST 2) only keeps its mass. With present (two levels, the old level
// the field itself, not yet copied to CON1) the old level is read from CON
// and the shift sets CON1.
template <bool Limit, bool Gvc, bool Wet, class Runs>
inline void low_order_layer(const Pass& p, RArr2& CON, RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w,
                            int K, int l0, int l1, const Runs& north, ConstRun fu, ConstRun fv,
                            ConstRun fwb, ConstRun fwt, bool present, bool save) {
  const float delt = p.delt;
  const bool lold = p.lold, three = p.ISTL == 3;
  ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), h1 = (three ? H2P : H1P).ptr(l0), rh = RHP.ptr(l0);
  ConstRun gs = GVCSCL.ptr(l0), gi = GVCSCLI.ptr(l0);
  const int* dry = Wet && !three ? IDRYST.ptr(l0) : nullptr;
  const unsigned char* wet = Wet ? flags(WETMASK.ptr(l0)) : nullptr;
  Run c = row(CON, K, l0), c1 = row(CON1, K, l0), old = save ? row(w.CONOLD, K, l0) : nullptr;
  Run smax = Limit ? row(w.SMAX, K, l0) : nullptr, smin = Limit ? row(w.SMIN, K, l0) : nullptr;
  ConstRun fq = row(FQSRC, K, l0);
  const unsigned char* act = Gvc ? flags(LGVCP.ptr(l0, K)) : nullptr;
  // The cells and layers with extremes: the wet cells with the tables
  // (whose correction, on generalized layers too, bounds the cells as
  // sigma layers do), else the active layers.
  const unsigned char* has = Wet ? wet : act;
  const float dzic = DZIC(K);
  // The level the limiter's bounds start from and whether the old level
  // shifts, chosen outside the cell loop so that the loop stays vector
  // code with plain stores.
  auto cells = [&](auto three_levels, auto as_present, auto shifted, auto saved, auto nth, int i0, int i1) {
    constexpr bool Three = decltype(three_levels)::value, Present = decltype(as_present)::value;
    constexpr bool Shift = decltype(shifted)::value, Save = decltype(saved)::value;
#pragma omp simd
    for (int i = i0; i < i1; ++i) {
      const float c1l = Present ? c[i] : c1[i];
      const float src = fq[i] * dzic;
      const float m1 = Gvc ? c1l * gs[i] : c1l;
      float chlo = m1 * h1[i] + delt * (ra[i] * (src + fu[i] - fu[i + 1] + fv[i] - fv[nth(i)]) +
                                        dzic * (fwb[i] - fwt[i]));
      if constexpr (Wet) {
        const int code = dry ? dry[i] : 0;
        chlo = pick(code == 1, m1 * h1[i] + delt * fq[i] * ra[i], pick(code == 2, m1 * h1[i], chlo));
      }
      const float s = sc[i], cl = c[i];
      if constexpr (Shift) c1[i] = s * cl + (1.0f - s) * c1l;
      float cn;
      if constexpr (Gvc)
        cn = pick(act[i] != 0, s * chlo * (gi[i] * rh[i]) + (1.0f - s) * cl, cl);
      else
        cn = s * chlo * rh[i] + (1.0f - s) * cl;
      c[i] = cn;
      if constexpr (Limit) {
        const float o = Three ? cl : c1l;
        if constexpr (Save) old[i] = o;
        const float hi = max_of(cn, o), lo = min_of(cn, o);
        smax[i] = Gvc || Wet ? pick(has[i] != 0, hi, 0.0f) : hi;
        smin[i] = Gvc || Wet ? pick(has[i] != 0, lo, 0.0f) : lo;
      }
    }
  };
  // With present the old level always shifts; the field the bounds
  // start from is kept only with the limiter.
  auto by_level = [&](auto saved, auto nth, int i0, int i1) {
    if (three && lold)
      cells(std::true_type{}, std::false_type{}, std::true_type{}, saved, nth, i0, i1);
    else if (three)
      cells(std::true_type{}, std::false_type{}, std::false_type{}, saved, nth, i0, i1);
    else if (present)
      cells(std::false_type{}, std::true_type{}, std::true_type{}, saved, nth, i0, i1);
    else if (lold)
      cells(std::false_type{}, std::false_type{}, std::true_type{}, saved, nth, i0, i1);
    else
      cells(std::false_type{}, std::false_type{}, std::false_type{}, saved, nth, i0, i1);
  };
  north.each([&](auto nth, int i0, int i1) {
    if constexpr (Limit) {
      if (save) return by_level(std::true_type{}, nth, i0, i1);
    }
    by_level(std::false_type{}, nth, i0, i1);
  });
}

// The low-order step over every layer, block by block, from the face
// fluxes FLUXU, FLUXV, FLUXW of w.
template <bool Limit, bool Gvc, bool Wet>
void low_order_update(const Pass& p, RArr2& CON, RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w,
                      bool team, bool present = false) {
  const bool save = Limit && any_open_boundary(p);
  sweep(team, [&](int l0, int l1) {
    const NeighbourRuns north(LNCELL.ptr(l0), l0, l1 - l0);
    for (int K = 1; K <= KC; ++K)
      low_order_layer<Limit, Gvc, Wet>(p, CON, CON1, FQSRC, w, K, l0, l1, north, row(w.FLUXU, K, l0),
                                       row(w.FLUXV, K, l0), row(w.FLUXW, K - 1, l0), row(w.FLUXW, K, l0),
                                       present, save);
  });
}

// Whether every cell's south neighbour comes before it and its north one
// after it in the cell order, as they do where the cells are numbered row
// by row from the south (a dummy cell 1 or LC, set before the stages,
// aside): then a cell's limited fluxes need the fractions of no later
// cell, and its update the limited fluxes of no earlier one.
inline bool rows_in_order() {
  for (int L = 2; L <= LA; ++L) {
    const int ls = LSCELL(L), ln = LNCELL(L);
    if ((ls >= L && ls != LC) || (ln <= L && ln != 1)) return false;
  }
  return true;
}

// The runs of one neighbour table over the chunks of a sweep layer by
// layer, as NeighbourRuns gives them for one block, kept for every chunk at
// once so that the sweep splits each chunk once a call instead of once a
// layer.
class ChunkRuns {
 public:
  // chunks: the first and one past the last cell of each chunk.
  void build(const int* table, const std::vector<std::pair<int, int>>& chunks) {
    table_ = table;
    segments_.clear();
    first_.clear();
    l0_.clear();
    for (const auto& [l0, l1] : chunks) {
      first_.push_back(static_cast<int>(segments_.size()));
      l0_.push_back(l0);
      NeighbourRuns::split(table + (l0 - 2), l0, l1 - l0,
                           [&](int i0, int i1, int d) { segments_.push_back({i0, i1, d}); });
    }
    first_.push_back(static_cast<int>(segments_.size()));
  }

  // The runs of chunk j, with the interface of NeighbourRuns.
  struct Chunk {
    const ChunkRuns* r;
    int j;
    template <class F>
    void each(F&& f) const {
      const int l0 = r->l0_[j];
      for (int s = r->first_[j]; s < r->first_[j + 1]; ++s) {
        const Segment& g = r->segments_[s];
        if (g.d == NeighbourRuns::kGathered)
          f(NeighbourRuns::Gathered{r->table_ + (l0 - 2), l0}, g.i0, g.i1);
        else
          f(NeighbourRuns::Shifted{g.d}, g.i0, g.i1);
      }
    }
  };
  Chunk chunk(int j) const { return {this, j}; }
  const int* table() const { return table_; }

 private:
  struct Segment {
    int i0, i1, d;
  };
  const int* table_ = nullptr;  // the entry of cell 2
  std::vector<Segment> segments_;
  std::vector<int> first_;  // each chunk's first segment, and the end
  std::vector<int> l0_;     // each chunk's first cell
};

// The generation of the cell maps (the north, south, north-west and
// south-east neighbour tables, where they lie, and the cell counts) that
// the team's per-thread roads were set up for. One copy serves the whole
// team and is compared once a pass, every thread comparing its share of
// it, so that no thread compares the whole map at every call; a change
// starts a new generation, on which every road sets itself up again.
class TeamMaps {
 public:
  // Called by every thread of the team's region at the start of a pass;
  // the team waits for the comparison (and for a new copy).
  static unsigned generation() {
    const std::size_t n = static_cast<std::size_t>(LC);
    const int* tables[kTables] = {LNCELL.ptr(1), LSCELL.ptr(1), LNWCELL.ptr(1), LSECELL.ptr(1)};
    // Every thread finds the same here: the copy changes only between the
    // barriers below.
    bool differs = la_ != LA || lc_ != LC || copy_.size() != kTables * n;
    for (int t = 0; t < kTables && !differs; ++t) differs = from_[t] != tables[t];
    if (!differs) {
      const int pieces = cell_block_count(0, kTables * LC - 1);
#pragma omp for schedule(static)
      for (int c = 0; c < pieces; ++c) {
        // The piece's entries of the tables laid end to end, table by table.
        std::size_t at = static_cast<std::size_t>(c) * kCellBlock;
        const std::size_t end = std::min(at + kCellBlock, kTables * n);
        while (at < end) {
          const std::size_t t = at / n, i = at % n, len = std::min(end - at, n - i);
          if (!std::equal(tables[t] + i, tables[t] + i + len, copy_.begin() + static_cast<std::ptrdiff_t>(at)))
            found_.store(true, std::memory_order_relaxed);
          at += len;
        }
      }
    }
    if (differs || found_.load(std::memory_order_relaxed)) {
      // No thread changes the copy before every thread has compared it:
      // one that had not yet found the change would find none and take
      // the comparison's loop alone.
#pragma omp barrier
#pragma omp single
      {
        la_ = LA, lc_ = LC;
        copy_.clear();
        for (int t = 0; t < kTables; ++t) {
          from_[t] = tables[t];
          copy_.insert(copy_.end(), tables[t], tables[t] + n);
        }
        ++generation_;
      }
      // Every thread has read the flag before the barrier of the copy.
#pragma omp single nowait
      found_.store(false, std::memory_order_relaxed);
    }
    return generation_;
  }

 private:
  static constexpr int kTables = 4;
  static inline std::vector<int> copy_;
  static inline const int* from_[kTables] = {};
  static inline int la_ = 0, lc_ = 0;
  // Set by a thread whose share differs; read after the barrier.
  static inline std::atomic<bool> found_{false};
  static inline unsigned generation_ = 0;
};

// What the sweep layer by layer keeps between calls, per thread, for its
// slab of cells a <= L < b (all of them on one thread, a contiguous share
// of them on each thread of the team): one layer of face fluxes through the
// west and south faces and two of the interfaces (the one below the layer
// and the one above), reused for every layer so that they stay in cache;
// the slab's chunks of at most kCellBlock cells and the runs of the south
// and north neighbours of each; and the order of the chunks' two steps.
//
// On the team a slab's low-order step overwrites the entry field that the
// faces of the neighbouring slabs read. The faces of the slab's head, the
// cells a <= L < h up to the last one whose faces read a cell of another
// slab or are read by the low-order step of another slab (on a map
// numbered row by row, the slab's first row), are therefore formed for
// every layer before the team starts its low-order steps, and read from
// there: a slab's own faces then read only its own cells. The limiter
// keeps the head apart likewise (limit_by_slabs).
struct LayerRoad {
  RArr2 rows;
  ChunkRuns south, north;
  int a = 0, b = 0, h = 0;
  // Whether every cell's south neighbour comes before it and its north one
  // after it (rows_in_order).
  bool ordered = false;
  // The chunks: those of the head [a, h) first, then those of [h, b).
  std::vector<std::pair<int, int>> chunks;
  int head_chunks = 0;
  // The cells of other slabs whose faces the slab's low-order step reads.
  std::vector<int> outside;
  // The chunks whose faces (true) or whose low-order step (false) come
  // next, in turn: the faces of a chunk read the entry field of its own,
  // its west and its south cells, and its low-order step the faces of its
  // own, its east and its north cells, so a step waits for the faces it
  // reads and goes before the faces that read the entry values it writes.
  std::vector<bool> order;
  std::vector<int> need, low;
  // The south and north neighbours of the cells 2..LA the road was set up
  // for on one thread; on the team the generation of TeamMaps (0 when set
  // up on one thread).
  TableWatch maps;
  unsigned generation = 0;
  // Counts the set-ups, for the stores formed from the road.
  unsigned version = 0;

  // Sets the road up for the slab a <= L < b and the present cell maps,
  // unless it is already: on one thread (team_maps 0) after comparing the
  // maps, on the team for the generation team_maps of TeamMaps.
  void prepare(int a0, int b0, unsigned team_maps) {
    if (rows.extent(1) != LC) rows.allocate(LC, 4);
    for (int r = 0; r < 2; ++r) rows(1, r + 1) = rows(LC, r + 1) = 0.0f;
    bool same_maps = team_maps == generation;
    if (team_maps == 0) {
      const std::size_t n = static_cast<std::size_t>(std::max(LA - 1, 0));
      same_maps = maps.same({{LSCELL.ptr(2), n}, {LNCELL.ptr(2), n}}, {}) && same_maps;
    }
    if (same_maps && a0 == a && b0 == b) return;
    a = a0, b = b0;
    generation = team_maps;
    ++version;
    auto water = [](int L) { return L >= 2 && L <= LA; };
    auto mine = [&](int L) { return L >= a && L < b; };
    ordered = rows_in_order();
    // The head: up to the last cell whose west or south cell lies in
    // another slab, or that is the north cell of a cell of another slab.
    h = a;
    outside.clear();
    if (a > 2 || b <= LA) {
      for (int L = a; L < b; ++L)
        if ((water(L - 1) && !mine(L - 1)) || (water(LSCELL(L)) && !mine(LSCELL(L)))) h = std::max(h, L + 1);
      for (int L = 2; L <= LA; ++L)
        if (!mine(L) && mine(LNCELL(L))) h = std::max(h, LNCELL(L) + 1);
      for (int L = a; L < b; ++L) {
        for (int m : {L + 1, LNCELL(L)})
          if (water(m) && !mine(m)) outside.push_back(m);
      }
      std::sort(outside.begin(), outside.end());
      outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    }
    chunks.clear();
    for (int l0 = a; l0 < h; l0 += kCellBlock) chunks.push_back({l0, std::min(l0 + kCellBlock, h)});
    head_chunks = static_cast<int>(chunks.size());
    for (int l0 = h; l0 < b; l0 += kCellBlock) chunks.push_back({l0, std::min(l0 + kCellBlock, b)});
    south.build(LSCELL.ptr(2), chunks);
    north.build(LNCELL.ptr(2), chunks);
    const int nch = static_cast<int>(chunks.size());
    auto chunk_of = [&](int L) {
      return L < h ? (L - a) / kCellBlock : head_chunks + (L - h) / kCellBlock;
    };
    need.assign(nch, 0);
    low.assign(nch, 0);
    for (int j = 0; j < nch; ++j) {
      const auto [l0, l1] = chunks[j];
      int hi = mine(l1) ? chunk_of(l1) : j, lo = j;
      for (int L = l0; L < l1; ++L) {
        if (mine(LNCELL(L))) hi = std::max(hi, chunk_of(LNCELL(L)));
        // The faces of the head are formed apart.
        if (L < h) continue;
        if (mine(L - 1)) lo = std::min(lo, chunk_of(L - 1));
        if (mine(LSCELL(L))) lo = std::min(lo, chunk_of(LSCELL(L)));
      }
      need[j] = hi + 1;
      low[j] = lo;
    }
    order.clear();
    int faces = 0, steps = 0;
    bool ahead = true;
    while (steps < nch && ahead) {
      if (faces < need[steps]) {
        ahead = steps <= low[faces];
        order.push_back(true);
        ++faces;
      } else {
        order.push_back(false);
        ++steps;
      }
    }
    if (ahead) return;
    // A map no lag serves: every face of a layer before its low-order step.
    order.assign(nch, true);
    order.resize(2 * nch, false);
  }
};

LayerRoad& layer_road() {
  thread_local LayerRoad r;
  return r;
}

// The slab of the cells 2..LA that the calling thread sweeps: all of them
// outside the region of a pass on the team, else the thread's contiguous
// share, dealt out in whole vectors of SweepBlocks::kLane cells, as many to
// within one to every thread (each cell and layer costs the same).
inline std::pair<int, int> own_slab(bool team) {
  if (!in_pass_region(team)) return {2, LA + 1};
  const int threads = omp_get_num_threads(), t = omp_get_thread_num();
  const int units = (LA - 1 + SweepBlocks::kLane - 1) / SweepBlocks::kLane;
  const int base = units / threads, extra = units % threads;
  const int u0 = t * base + std::min(t, extra), u1 = u0 + base + (t < extra ? 1 : 0);
  return {std::min(2 + u0 * SweepBlocks::kLane, LA + 1), std::min(2 + u1 * SweepBlocks::kLane, LA + 1)};
}

// store_edges on the team of a pass or on one thread: on the team each
// thread takes the interfaces of the cells of its slab (the first and the
// last also those of the dummy cells 1 and LC), and one thread the dummy
// cells of the layers, without waiting; the sweeps that read them follow
// a barrier.
void store_edges(const Store& st, const AdvectionScratch& w, int NC, bool team) {
  if (!in_pass_region(team)) {
    store_edges(st, w, NC);
    return;
  }
  const auto [a, b] = own_slab(team);
  const int t = omp_get_thread_num();
  store_interfaces(st, w, NC, t == 0 ? 1 : a, t == omp_get_num_threads() - 1 ? LC + 1 : b);
#pragma omp single nowait
  store_dummy_cells(st, w, NC);
}

// The upwind fluxes of F and the low-order step of a pass, layer by layer
// over the calling thread's slab (own_slab): the faces of a layer go into
// rows that stay in cache (or into the flux store of the residual
// averaging, stored), the low-order step follows its faces a chunk or two
// behind, and only the boundary faces that the open-boundary cells read
// are kept in w, so that the flows, the fields and the sources pass through
// the cache once. On the team the faces of the slab's head come first, for
// every layer, into w (or the store), and the team waits for them; the
// caller waits for the team's low-order steps. Each value takes the
// operations of upwind and low_order_update in their order, so the fields
// come out bit for bit alike. lw is w with the fluxes in the store when
// stored.
template <bool Limit, bool Gvc, bool Wet, bool Tables, class Field>
void upwind_by_layers(const Pass& p, const Field& F, RArr2& CON, RArr2& CON1, const RArr2& FQSRC,
                      const AdvectionScratch& lw, const AdvectionScratch& w, bool stored, bool present, bool team) {
  LayerRoad& road = layer_road();
  const auto [a, b] = own_slab(team);
  team = in_pass_region(team);
  road.prepare(a, b, team ? TeamMaps::generation() : 0);
  const bool boundaries = any_open_boundary(p);
  const bool save = Limit && boundaries;
  float* own_u = road.rows.ptr(1, 1);
  float* own_v = road.rows.ptr(1, 2);
  float* own_w[2] = {road.rows.ptr(1, 3), road.rows.ptr(1, 4)};
  const ObcSides sides = sides_of(p);
  // The head's faces, from the entry field before any slab changes it.
  const AdvectionScratch& head = stored ? lw : w;
  for (int K = 1; K <= KC; ++K)
    for (int j = 0; j < road.head_chunks; ++j) {
      const auto [l0, l1] = road.chunks[j];
      const unsigned char* wet = Tables ? flags(WETMASK.ptr(l0)) : nullptr;
      upwind_faces<Gvc, Tables>(F, K, l0, l1 - l0, road.south.chunk(j), wet, row(head.FLUXU, K, l0),
                                row(head.FLUXV, K, l0));
    }
  if (team) {
#pragma omp barrier
  }
  for (int K = 1; K <= KC; ++K) {
    float* fu = stored ? row(lw.FLUXU, K) : own_u;
    float* fv = stored ? row(lw.FLUXV, K) : own_v;
    const float* fwb = K == 1 || stored ? row(lw.FLUXW, K - 1) : own_w[(K - 1) & 1];
    float* fwt = K == KC || stored ? row(lw.FLUXW, K) : own_w[K & 1];
    if (!stored) {
      const float *hu = row(w.FLUXU, K), *hv = row(w.FLUXV, K);
      std::copy(hu + road.a - 1, hu + road.h - 1, fu + road.a - 1);
      std::copy(hv + road.a - 1, hv + road.h - 1, fv + road.a - 1);
      for (const int m : road.outside) {
        fu[m - 1] = hu[m - 1];
        fv[m - 1] = hv[m - 1];
      }
    }
    int faces = 0, steps = 0;
    for (const bool f : road.order) {
      const int j = f ? faces++ : steps++;
      const auto [l0, l1] = road.chunks[j];
      const unsigned char* wet = Tables ? flags(WETMASK.ptr(l0)) : nullptr;
      if (f) {
        if (j >= road.head_chunks)
          upwind_faces<Gvc, Tables>(F, K, l0, l1 - l0, road.south.chunk(j), wet, fu + l0 - 1, fv + l0 - 1);
        if (K < KC) upwind_interface<Tables>(F, K, l0, l1, wet, fwt);
      } else {
        low_order_layer<Limit, Gvc, Wet>(p, CON, CON1, FQSRC, lw, K, l0, l1, road.north.chunk(j), fu + l0 - 1,
                                         fv + l0 - 1, fwb + l0 - 1, fwt + l0 - 1, present, save);
      }
    }
    if (stored || !boundaries) continue;
    // The faces this slab formed; those of the heads are in w already.
    for (const ObcSide& s : sides)
      for (int i = 1; i <= s.count; ++i) {
        const int L = s.lob(i);
        if (L < 2 || L > LA) continue;
        const ObcFace f = obc_face(s.side, L);
        if (team && (f.face < road.h || f.face >= road.b)) continue;
        (f.u ? w.FLUXU : w.FLUXV)(f.face, K) = (f.u ? fu : fv)[f.face - 1];
      }
  }
}

// How the raw anti-diffusive flux is kept: its velocity form, whole, or
// halved (stored_flux by the limiter option).
enum class Kept { velocity, whole, half };
// What the correction does at sources: nothing of its own, no correction
// through the faces of a cell with an inflowing source, or the source's
// share of the cell's change in the flux.
enum class AtSources { ignored, uncorrected, included };

template <Kept F>
inline float kept(float a, float ca, float cb) {
  if constexpr (F == Kept::velocity)
    return adv::velocity_form(a, ca, cb);
  else if constexpr (F == Kept::whole)
    return a;
  else
    return 0.5f * a;
}

// The tendency terms of the cross terms from the field C, and their dummy
// rows (with Limit those of the cell extremes too, which the low-order step
// forms). On generalized layers (Gvc) the vertical term is that of the
// stretched layers.
template <bool Limit, bool Gvc, bool Wet>
void gradients(const RArr2& C, const AdvectionScratch& w, bool team) {
  once<false>(team, [&] {
    for (int K = 1; K <= KC; ++K) {
      clear_ends(w.UGRAD, K);
      clear_ends(w.VGRAD, K);
      if (Limit) {
        clear_ends(w.SMAX, K);
        clear_ends(w.SMIN, K);
      }
    }
    for (int K = 1; K < KC; ++K) clear_ends(w.WGRAD, K);
    std::fill(row(w.WGRAD, 0), row(w.WGRAD, 0) + LC, 0.0f);
    std::fill(row(w.WGRAD, KC), row(w.WGRAD, KC) + LC, 0.0f);
  });
  const float* rh = RHP.ptr(1);
  sweep(team, [&](int l0, int l1) {
    ConstRun rdx = RDXFACU.ptr(l0), rdy = RDYFACV.ptr(l0);
    const NeighbourRuns south(LSCELL.ptr(l0), l0, l1 - l0);
    // With Wet only the wet cells have terms and extremes (0 elsewhere).
    const unsigned char* wet = Wet ? flags(WETMASK.ptr(l0)) : nullptr;
    for (int K = 1; K <= KC; ++K) {
      ConstRun c = row(C, K, l0), u2 = row(U2, K, l0), v2 = row(V2, K, l0);
      Run ug = row(w.UGRAD, K, l0), vg = row(w.VGRAD, K, l0);
      south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float gu = u2[i] * (c[i] - c[i - 1]) * rdx[i];
          const float gv = v2[i] * (c[i] - c[sth(i)]) * rdy[i];
          ug[i] = Wet ? pick(wet[i] != 0, gu, 0.0f) : gu;
          vg[i] = Wet ? pick(wet[i] != 0, gv, 0.0f) : gv;
        }
      });
    }
    for (int K = 1; K < KC; ++K) {
      ConstRun c = row(C, K), cu = row(C, K + 1), w2 = W2.ptr(1, K);
      Run wg = row(w.WGRAD, K);
      const float dzig = DZIG(K);
      if constexpr (Gvc) {
        ConstRun gi = GVCSCLI.ptr(1);
        for (int L = l0; L < l1; ++L)
          wg[L - 1] = w2[L - 1] * dzig * (cu[L - 1] - c[L - 1]) * rh[L - 1] * gi[L - 1];
      } else if constexpr (Wet) {
        for (int L = l0; L < l1; ++L)
          wg[L - 1] = pick(wet[L - l0] != 0, w2[L - 1] * dzig * (cu[L - 1] - c[L - 1]) * rh[L - 1], 0.0f);
      } else {
        for (int L = l0; L < l1; ++L) wg[L - 1] = w2[L - 1] * dzig * (cu[L - 1] - c[L - 1]) * rh[L - 1];
      }
    }
  });
}

// The raw anti-diffusive fluxes into FLUXU, FLUXV, FLUXW. On generalized
// layers (Gvc) the face flows pass through the stretched face layers and a
// source enters the stretched layer. With Wet (the wet-cell tables) the
// fluxes take the alternative form of the tables' runs, in velocity form,
// none through the faces of a cell that is not wet or has a net volume
// source or sink.
// The tables of a block of the raw-flux sweep that come from the cell
// maps alone (those of the sigma layers' sums; the wet-cell tables have
// sums of their own), so that a serial sweep sets them up once for as
// long as the maps stay as they are.
struct RawBlockMaps {
  // Whether the north-west cell of each cell is the north cell of its
  // west one, so that the west face takes the west cell's sum of the
  // cross terms as its upstream sum: the cell's own entry where it is, a
  // number whose offset from the cell changes from cell to cell where not.
  int west_north[kRoadBlock];
  // And whether the south-east cell of each cell is the east one of its
  // south cell, whose north cell is the cell and whose sum the block
  // holds, so that the south face takes the south cell's sum: the cell's
  // own entry where it is, the next where not (so that a row keeps its
  // runs either way).
  int south_east[kRoadBlock];
  // A cell at the west (east) end of a row has a dummy cell, whose cross
  // terms are 0, for its north-west (south-east) neighbour. The faces take
  // it as the west cell of its north neighbour (the east cell of its south
  // one), so that such a cell lies on the run of its row and the next in
  // place of a stretch of scalar code between them (nw_cell, se_cell the
  // tables so taken), and its upstream sum with the dummy cell's terms
  // (nw_dummy, se_dummy; the cells of the block with such a sum formed
  // apart, nw_list, se_list).
  int nw_cell[kRoadBlock], se_cell[kRoadBlock];
  int nw_dummy[kRoadBlock], se_dummy[kRoadBlock];
  int nw_list[kRoadBlock], se_list[kRoadBlock];
  int nw_count = 0, se_count = 0;
  // The block's runs along which the north, south, north-west and
  // south-east neighbours lie at one offset each, and along which the
  // west and the south cells' sums serve the west and south faces.
  JointRuns<6> runs;
  // Those along which the north and the south neighbours alone lie at one
  // offset each, for the fractions of the limiter.
  JointRuns<2> north_south;
  // And those of the south and of the north neighbours, for the limited
  // fluxes and the update.
  NeighbourRuns south, north;
  // The last cell whose limited fluxes the block's update reads (the dummy
  // cell LC, set before, aside).
  int reach;

  // The n cells from l0.
  RawBlockMaps(int l0, int n)
      : runs((fill(l0, n),
              JointRuns<6>({LNCELL.ptr(l0), LSCELL.ptr(l0), nw_cell, se_cell, west_north, south_east}, l0, n))),
        north_south({LNCELL.ptr(l0), LSCELL.ptr(l0)}, l0, n),
        south(LSCELL.ptr(l0), l0, n),
        north(LNCELL.ptr(l0), l0, n),
        reach(last_read(l0, n)) {}
  RawBlockMaps(const RawBlockMaps&) = delete;
  RawBlockMaps& operator=(const RawBlockMaps&) = delete;

 private:
  int fill(int l0, int n) {
    for (int i = 0; i < n; ++i) {
      const int l = l0 + i, ls = LSCELL(l), ln = LNCELL(l);
      auto dummy = [](int m) { return m == 1 || m == LC; };
      const bool nwd = dummy(LNWCELL(l)) && !dummy(ln), sed = dummy(LSECELL(l)) && !dummy(ls);
      nw_dummy[i] = nwd, se_dummy[i] = sed;
      nw_cell[i] = nwd ? ln - 1 : LNWCELL(l);
      se_cell[i] = sed ? ls + 1 : LSECELL(l);
      west_north[i] = nw_cell[i] == LNCELL(l - 1) ? l : -i;
      const bool held = ls - l0 >= -1 && ls - l0 < n;
      south_east[i] = held && se_cell[i] == ls + 1 && LNCELL(ls) == l ? l : l + 1;
      if (nwd && west_north[i] == l) nw_list[nw_count++] = i;
      if (sed && south_east[i] == l) se_list[se_count++] = i;
    }
    return 0;
  }
  static int last_read(int l0, int n) {
    int r = l0 + n < LC ? l0 + n : l0 + n - 1;
    for (int L = l0; L < l0 + n; ++L)
      if (LNCELL(L) != LC) r = std::max(r, LNCELL(L));
    return r;
  }
};

// The block maps of the serial raw-flux sweep on one thread, for the cell
// maps they were set up for.
class RawRoad {
 public:
  // The maps of the blocks of 2..LA in kRoadBlock pieces, set up again
  // when a neighbour table the maps come from has changed.
  const RawBlockMaps& block(int b) const { return *blocks_[static_cast<std::size_t>(b)]; }

  void prepare() {
    const std::size_t n = static_cast<std::size_t>(LC);
    if (maps_.same({{LNCELL.ptr(1), n}, {LSCELL.ptr(1), n}, {LNWCELL.ptr(1), n}, {LSECELL.ptr(1), n}}, {LC, LA}))
      return;
    blocks_.clear();
    for (int l0 = 2; l0 <= LA; l0 += kRoadBlock)
      blocks_.push_back(std::make_unique<RawBlockMaps>(l0, std::min(kRoadBlock, LA + 1 - l0)));
  }

 private:
  TableWatch maps_;
  std::vector<std::unique_ptr<RawBlockMaps>> blocks_;
};

RawRoad& raw_road() {
  thread_local RawRoad r;
  return r;
}

// The block maps of the raw-flux sweep and of the limiter on the team, per
// thread, for the blocks of the slab of its layer road in kRoadBlock
// pieces, as on one thread: those of the head a..h-1 (j < 0), then those
// of h..b-1, set up again whenever the road is.
class SlabMaps {
 public:
  void prepare(const LayerRoad& road) {
    if (version_ == road.version) return;
    version_ = road.version;
    a_ = road.a, h_ = road.h, b_ = road.b;
    head = cell_block_count(a_, h_ - 1, kRoadBlock), rest = cell_block_count(h_, b_ - 1, kRoadBlock);
    blocks_.clear();
    for (int j = -head; j < rest; ++j) {
      const auto [l0, l1] = cells(j);
      blocks_.push_back(std::make_unique<RawBlockMaps>(l0, l1 - l0));
    }
  }
  // The cells l0 <= L < l1 of block j and their maps.
  std::pair<int, int> cells(int j) const {
    const int lo = j < 0 ? a_ : h_, hi = j < 0 ? h_ : b_, k = j < 0 ? j + head : j;
    return {lo + k * kRoadBlock, std::min(lo + (k + 1) * kRoadBlock, hi)};
  }
  const RawBlockMaps& block(int j) const { return *blocks_[static_cast<std::size_t>(j + head)]; }

  int head = 0, rest = 0;  // blocks of the head and of the rest

 private:
  unsigned version_ = 0;
  int a_ = 0, h_ = 0, b_ = 0;
  std::vector<std::unique_ptr<RawBlockMaps>> blocks_;
};

const SlabMaps& slab_maps(const LayerRoad& road) {
  thread_local SlabMaps m;
  m.prepare(road);
  return m;
}

// The cells l0 <= L < l1, at most kRoadBlock of them (the length of the
// sums), with the block's maps on sigma layers (none with the wet-cell
// tables). A function of its own rather than a closure over the pass, so
// that the step and the fields' rows sit in registers or on its own stack,
// not behind the closure's references, which every store to a flux could
// alias.
template <Kept F, AtSources S, bool Gvc, bool Wet>
void raw_block(const Pass& p, const RArr2& C, const AdvectionScratch& w, int l0, int l1, const RawBlockMaps* maps) {
  const float delta = p.delta, delta4 = p.delta4;
  const RArr2& FQSRCIN = *p.fqsrcin;
  const RArr2& QSRCIN = *p.qsrcin;
  const int n = l1 - l0;
  ConstRun ra = RCELLAREA.ptr(l0), rh = RHP.ptr(l0);
  ConstRun gi = GVCSCLI.ptr(l0), gsu = GVCSCU.ptr(l0), gsv = GVCSCV.ptr(l0);
  ConstRun rhu = RHU.ptr(l0), rau = RAREAU.ptr(l0), rhv = RHV.ptr(l0), rav = RAREAV.ptr(l0);
  const unsigned char* wet = Wet ? flags(WETMASK.ptr(l0)) : nullptr;
  const int* nw_dummy = Wet ? nullptr : maps->nw_dummy;
  const int* se_dummy = Wet ? nullptr : maps->se_dummy;
  const int* nw_list = Wet ? nullptr : maps->nw_list;
  const int* se_list = Wet ? nullptr : maps->se_list;
  const int nw_count = Wet ? 0 : maps->nw_count, se_count = Wet ? 0 : maps->se_count;
  // The runs of the wet-cell tables, along which the north, south,
  // north-west and south-east neighbours lie at one offset each.
  const auto wet_runs = [&] {
    if constexpr (Wet)
      return JointRuns<4>({LNCELL.ptr(l0), LSCELL.ptr(l0), LNWCELL.ptr(l0), LSECELL.ptr(l0)}, l0, n);
    else
      return 0;
  }();
  // And those of the north neighbours alone, for the vertical fluxes of
  // the wet-cell tables.
  const NeighbourRuns north(LNCELL.ptr(l0), l0, Wet ? n : 0);
  // The sum of the cross terms at each cell of the layer below and of the
  // layer (the west and south faces' downstream sum), which the interface
  // between them takes as its upstream sum by the sign of its flow, from
  // the cell before the block's first.
  float sums[2][kRoadBlock + 1];
  // The sums of the layer as the west and the south faces of the next
  // cells take them: those of the cells of nw_list and se_list with the
  // dummy cells' terms.
  float west_sums[kRoadBlock + 1], south_sums[kRoadBlock + 1];
  // The raw flux through the interface above layer K, from the sums of
  // the layers K and K + 1.
  auto upper_face = [&](int K, const float* below, const float* above) {
    ConstRun c = row(C, K, l0), cu = row(C, K + 1, l0), w2 = W2.ptr(l0, K);
    ConstRun fqi = row(FQSRCIN, K, l0), qsi = row(QSRCIN, K, l0), fqiu = row(FQSRCIN, K + 1, l0),
             qsiu = row(QSRCIN, K + 1, l0);
    Run fw = row(w.FLUXW, K, l0);
    const float dzig = DZIG(K), dzigu = DZIG(K + 1);
    in_vectors(0, n, [&](int i) {
      const float ww = w2[i], cl = c[i], clu = cu[i];
      const float s = pick(ww >= 0.0f, below[i], above[i]);
      float a = std::fabs(ww) * (clu - cl);
      if constexpr (S == AtSources::included) {
        const float sz = delta * dzig * (fqi[i] - qsi[i] * cl);
        const float szu = delta * dzigu * (fqiu[i] - qsiu[i] * clu);
        a += (pos(ww) * sz + neg(ww) * szu) * ra[i] * (Gvc ? rh[i] * gi[i] : rh[i]);
      }
      a -= 0.5f * delta * ww * s;
      float f = kept<F>(a, cl, clu);
      if constexpr (S == AtSources::uncorrected) f = pick((qsi[i] > 0.0f) | (qsiu[i] > 0.0f), 0.0f, f);
      fw[i] = f;
    });
  };
  for (int K = 1; K <= KC; ++K) {
    ConstRun c = row(C, K, l0), qu = row(UHDY2, K, l0), qv = row(VHDX2, K, l0);
    ConstRun ug = row(w.UGRAD, K, l0), vg = row(w.VGRAD, K, l0), wgb = row(w.WGRAD, K - 1, l0),
             wgt = row(w.WGRAD, K, l0);
    ConstRun fqi = row(FQSRCIN, K, l0), qsi = row(QSRCIN, K, l0);
    Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
    const float dzic = DZIC(K);
    if constexpr (Wet) {
      ConstRun qs = row(QSUM, K, l0);
      wet_runs.each([&](auto nth, auto sth, auto nwt, auto set, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int in = nth(i), is = sth(i), ise = set(i);
          const float cl = c[i], cw = c[i - 1], cs = c[is];
          const float u = qu[i], au = std::fabs(u);
          float a = au * (cl - cw) * (1.0f - delta * au * rhu[i] * rau[i]) -
                    delta4 * u *
                        (vg[i] + vg[i - 1] + vg[in] + vg[nwt(i)] + wgt[i] + wgb[i] + wgt[i - 1] + wgb[i - 1]);
          const float f = adv::velocity_form(a, cw, cl);
          const float v = qv[i], av = std::fabs(v);
          a = av * (cl - cs) * (1.0f - delta * av * rhv[i] * rav[i]) -
              delta4 * v * (ug[i] + ug[i + 1] + ug[is] + ug[ise] + wgt[i] + wgb[i] + wgt[is] + wgb[is]);
          const float g = adv::velocity_form(a, cs, cl);
          // A cell with a net volume source or sink.
          auto source = [&](int m) { return wet[m] != 0 && std::fabs(qs[m]) > 1e-12f; };
          const bool on = wet[i] != 0, here = source(i);
          fu[i] = pick(!on || here || source(i - 1), 0.0f, f);
          fv[i] = pick(!on || here || source(is), 0.0f, g);
        }
      });
    } else {
    float* sum = sums[K & 1] + 1;
    float* wsum = west_sums + 1;
    float* ssum = south_sums + 1;
    {
      const int iw = LNCELL(l0 - 1) - l0;
      sum[-1] = wsum[-1] = ssum[-1] = ug[-1] + ug[0] + vg[-1] + vg[iw] + wgb[-1] + wgt[-1];
    }
    maps->runs.each([&](auto nth, auto, auto, auto, auto, auto, int i0, int i1) {
      in_vectors(i0, i1, [&](int i) {
        const float x = ug[i] + ug[i + 1] + vg[i] + vg[nth(i)] + wgb[i] + wgt[i];
        sum[i] = x;
        wsum[i] = x;
        ssum[i] = x;
      });
    });
    for (int j = 0; j < nw_count; ++j) {
      const int i = nw_list[j], inw = LNWCELL(l0 + i) - l0;
      wsum[i - 1] = ug[i - 1] + ug[i] + vg[i - 1] + vg[inw] + wgb[i - 1] + wgt[i - 1];
    }
    for (int j = 0; j < se_count; ++j) {
      const int i = se_list[j], is = LSCELL(l0 + i) - l0, ise = LSECELL(l0 + i) - l0;
      ssum[is] = ug[is] + ug[ise] + vg[is] + vg[i] + wgb[is] + wgt[is];
    }
    maps->runs.each([&](auto, auto sth, auto nwt, auto set, auto same, auto south, int i0, int i1) {
      constexpr bool Along = std::is_same_v<decltype(same), NeighbourRuns::Shifted>;
      auto faces = [&](auto along_south) {
      constexpr bool AlongSouth = decltype(along_south)::value;
      in_vectors(i0, i1, [&](int i) {
        const int is = sth(i);
        const float cl = c[i], cw = c[i - 1], cs = c[is];
        // Source term of cell m for the horizontal faces.
        auto src = [&](int m) {
          return delta * dzic * ra[m] * (Gvc ? rh[m] * gi[m] : rh[m]) * (fqi[m] - qsi[m] * c[m]);
        };
        const float here = sum[i];
        const float u = Gvc ? qu[i] * gsu[i] : qu[i];
        // A dummy north-west cell has the term 0.
        const float west = Along ? wsum[i - 1]
                                 : ug[i - 1] + ug[i] + vg[i - 1] + pick(nw_dummy[i] != 0, 0.0f, vg[nwt(i)]) +
                                       wgb[i - 1] + wgt[i - 1];
        float s = pick(u >= 0.0f, west, here);
        float a = std::fabs(u) * (cl - cw);
        if constexpr (S == AtSources::included) a += pick(u > 0.0f, u * src(i - 1), pick(u < 0.0f, u * src(i), 0.0f));
        a -= 0.5f * delta * u * s;
        float f = kept<F>(a, cw, cl);
        if constexpr (S == AtSources::uncorrected) f = pick((qsi[i] > 0.0f) | (qsi[i - 1] > 0.0f), 0.0f, f);
        fu[i] = f;

        const float v = Gvc ? qv[i] * gsv[i] : qv[i];
        const int ise = set(i);
        // And a dummy south-east one.
        const float south_sum =
            AlongSouth ? ssum[is] : ug[is] + pick(se_dummy[i] != 0, 0.0f, ug[ise]) + vg[is] + vg[i] + wgb[is] + wgt[is];
        s = pick(v >= 0.0f, south_sum, here);
        a = std::fabs(v) * (cl - cs);
        if constexpr (S == AtSources::included) a += pick(v > 0.0f, v * src(is), pick(v < 0.0f, v * src(i), 0.0f));
        a -= 0.5f * delta * v * s;
        f = kept<F>(a, cs, cl);
        if constexpr (S == AtSources::uncorrected) f = pick((qsi[i] > 0.0f) | (qsi[is] > 0.0f), 0.0f, f);
        fv[i] = f;
      });
      };
      if constexpr (std::is_same_v<decltype(south), NeighbourRuns::Shifted>) {
        if (south.d == 0)
          faces(std::true_type{});
        else
          faces(std::false_type{});
      } else {
        faces(std::false_type{});
      }
    });
    if (K > 1) upper_face(K - 1, sums[(K - 1) & 1] + 1, sum);
    }
  }
  if constexpr (Wet) {
    for (int K = 1; K < KC; ++K) {
      ConstRun c = row(C, K, l0), cu = row(C, K + 1, l0), w2 = W2.ptr(l0, K);
      ConstRun ug = row(w.UGRAD, K, l0), vg = row(w.VGRAD, K, l0), ugu = row(w.UGRAD, K + 1, l0),
               vgu = row(w.VGRAD, K + 1, l0);
      Run fw = row(w.FLUXW, K, l0);
      const float dzig = DZIG(K);
      ConstRun qs = row(QSUM, K, l0), qsu = row(QSUM, K + 1, l0);
      north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int in = nth(i);
          const float ww = w2[i], aw = std::fabs(ww), cl = c[i], clu = cu[i];
          const float a = aw * (clu - cl) * (1.0f - delta * dzig * rh[i] * aw) -
                          delta4 * ww * (ug[i] + ug[i + 1] + ugu[i] + ugu[i + 1] + vg[i] + vg[in] + vgu[i] + vgu[in]);
          const float f = adv::velocity_form(a, cl, clu);
          fw[i] = pick(wet[i] == 0 || std::fabs(qs[i]) > 1e-12f || std::fabs(qsu[i]) > 1e-12f, 0.0f, f);
        }
      });
    }
  }
}

// The same with the block's maps set up here.
template <Kept F, AtSources S, bool Gvc, bool Wet>
void raw_block(const Pass& p, const RArr2& C, const AdvectionScratch& w, int l0, int l1) {
  if constexpr (Wet) {
    raw_block<F, S, Gvc, Wet>(p, C, w, l0, l1, nullptr);
  } else {
    const RawBlockMaps maps(l0, l1 - l0);
    raw_block<F, S, Gvc, Wet>(p, C, w, l0, l1, &maps);
  }
}

template <Kept F, AtSources S, bool Gvc, bool Wet>
void raw_fluxes(const Pass& p, const RArr2& C, const AdvectionScratch& w, bool team) {
  // A serial sweep on sigma layers takes the maps of its blocks, which are
  // those of the pieces below, from the thread's road.
  if (!Wet && !team) {
    RawRoad& road = raw_road();
    road.prepare();
    const SweepBlocks blocks(2, LA, false, kRoadBlock);
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock c = blocks[b];
      raw_block<F, S, Gvc, Wet>(p, C, w, c.l0, c.l0 + c.n, &road.block(b));
    }
    return;
  }
  // The blocks in pieces the sums hold.
  sweep(team, [&](int b0, int b1) {
    for (int l0 = b0; l0 < b1; l0 += kCellBlock) raw_block<F, S, Gvc, Wet>(p, C, w, l0, std::min(b1, l0 + kCellBlock));
  });
}

// The bounds of each cell from the extremes SMAX, SMIN, and the admissible
// fractions of its anti-diffusive outflow (ADOUT) and inflow (ADIN) within
// them, from the positive and negative parts of the raw fluxes; none in the
// dummy cells and in the interior neighbours of the open-boundary cells.
// On generalized layers (Gvc) the bounds come from the cell's active layers
// and the open face layers of layer K, the sums are those of the stretched
// layers, and there are neither below the active column; with Wet neither
// in the cells that are not wet (bounds 0).
// The cells l0 <= L < l1; the dummy cells and the open-boundary neighbours
// are left to ratios.
template <bool Gvc, bool Wet, bool Keep>
void ratio_cells(const Pass& p, const RArr2& C, const AdvectionScratch& w, int l0, int l1,
                 const JointRuns<2>& runs) {
  const float delt = p.delt;
  ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), rh = end_rdepth(p).ptr(l0), gi = GVCSCLI.ptr(l0);
  const int* kb = KGVCP.ptr(l0);
  const unsigned char* wet = Wet ? flags(WETMASK.ptr(l0)) : nullptr;
  for (int K = 1; K <= KC; ++K) {
    ConstRun c = row(C, K, l0), fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
    ConstRun fwb = row(w.FLUXW, K - 1, l0), fwt = row(w.FLUXW, K, l0);
    Run rin = row(w.ADIN, K, l0), rout = row(w.ADOUT, K, l0);
    const unsigned char* act = Gvc ? flags(LGVCP.ptr(l0, K)) : wet;
    const float dzic = DZIC(K);
    // The bounds from the cell, the layers above and below, and the four
    // neighbours across open faces (a closed face gives 0 to the maximum
    // and 1e6 to the minimum): the layer below (the cell's own at the bed
    // of its column), the cell's, and the layer above (the cell's own at
    // the surface). A layer taken twice leaves a bound as it is bit for
    // bit, so every cell takes all three without a branch. They are kept
    // in CMAX, CMIN only for the listing of their violations (Keep).
    const int kd = K == 1 ? 1 : K - 1, ku = K == KC ? KC : K + 1;
    ConstRun smax = row(w.SMAX, K, l0), smin = row(w.SMIN, K, l0);
    ConstRun smaxd = row(w.SMAX, kd, l0), smind = row(w.SMIN, kd, l0);
    ConstRun smaxu = row(w.SMAX, ku, l0), sminu = row(w.SMIN, ku, l0);
    ConstRun sub = Gvc ? SUBK2.ptr(l0, K) : SUB.ptr(l0), svb = Gvc ? SVBK2.ptr(l0, K) : SVB.ptr(l0);
    Run cmaxr = Keep ? row(w.CMAX, K, l0) : nullptr, cminr = Keep ? row(w.CMIN, K, l0) : nullptr;
    runs.each([&](auto nth, auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const bool below = Gvc ? K > kb[i] : true;
        float hi = pick(below, smaxd[i], smax[i]), lo = pick(below, smind[i], smin[i]);
        hi = max_of(hi, smax[i]);
        lo = min_of(lo, smin[i]);
        hi = max_of(hi, smaxu[i]);
        lo = min_of(lo, sminu[i]);
        const int in_ = nth(i), is = sth(i);
        const float sn = svb[in_], se = sub[i + 1], ss = svb[i], sw = sub[i];
        adv::widen_by_neighbours(hi, lo, smax, smin, i, in_, is, sn, se, ss, sw);
        const bool bounded = Gvc ? K >= kb[i] : Wet ? wet[i] != 0 : true;
        const float cmax = pick(bounded, hi, 0.0f), cmin = pick(bounded, lo, 0.0f);
        if constexpr (Keep) {
          cmaxr[i] = cmax;
          cminr[i] = cmin;
        }

        const float g = Gvc ? delt * sc[i] * rh[i] * gi[i] : delt * sc[i] * rh[i];
        const float ul = fu[i], ue = fu[i + 1], vl = fv[i], vn = fv[in_], wb = fwb[i], wt = fwt[i];
        float in = g * ((pos(wb) - neg(wt)) * dzic + (pos(ul) - neg(ue) + pos(vl) - neg(vn)) * ra[i]);
        float out = g * ((pos(wt) - neg(wb)) * dzic + (pos(ue) - neg(ul) + pos(vn) - neg(vl)) * ra[i]);
        if constexpr (Gvc || Wet) {
          in = pick(act[i] != 0, in, 0.0f);
          out = pick(act[i] != 0, out, 0.0f);
        }
        const float cl = c[i];
        out = pick(out > 0.0f, (cl - cmin) / (out + 1e-6f), out);
        in = pick(in > 0.0f, (cmax - cl) / (in + 1e-6f), in);
        rout[i] = min_of(out, 1.0f);
        rin[i] = min_of(in, 1.0f);
      }
    });
  }
}

// The dummy rows of the fractions, set to 0.
inline void clear_ratio_ends(const AdvectionScratch& w) {
  for (int K = 1; K <= KC; ++K) {
    clear_ends(w.ADIN, K);
    clear_ends(w.ADOUT, K);
  }
}

// The fractions of one block, along the block's runs in which the north
// and south neighbours lie at one offset each, split here.
template <bool Gvc, bool Wet, bool Keep>
void ratio_block(const Pass& p, const RArr2& C, const AdvectionScratch& w, int l0, int l1) {
  const JointRuns<2> runs({LNCELL.ptr(l0), LSCELL.ptr(l0)}, l0, l1 - l0);
  ratio_cells<Gvc, Wet, Keep>(p, C, w, l0, l1, runs);
}

template <bool Gvc, bool Wet, bool Keep>
void ratios(const Pass& p, const RArr2& C, const AdvectionScratch& w, bool team) {
  once<false>(team, [&] { clear_ratio_ends(w); });
  sweep(team, [&](int l0, int l1) { ratio_block<Gvc, Wet, Keep>(p, C, w, l0, l1); });
  if (!any_open_boundary(p)) return;
  once<true>(team, [&] { adv::clear_boundary_neighbours(w); });
}

// The limited fluxes of the raw ones in w into the fluxes of out (w itself,
// or the flux store): the positive part times the smaller of the upstream
// outflow and the downstream inflow fraction, the negative part likewise. On generalized
// layers (Gvc) the vertical fluxes pass only between two active layers;
// with Wet the faces of a cell that is not wet keep the positive part.
template <bool Gvc, bool Wet>
void limited_cells(const AdvectionScratch& w, const AdvectionScratch& out, int l0, int l1,
                   const NeighbourRuns& south) {
  const unsigned char* wet = Wet ? flags(WETMASK.ptr(l0)) : nullptr;
  for (int K = 1; K <= KC; ++K) {
    ConstRun rin = row(w.ADIN, K, l0), rout = row(w.ADOUT, K, l0);
    ConstRun fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
    Run lu = row(out.FLUXU, K, l0), lv = row(out.FLUXV, K, l0);
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const int is = sth(i);
        const float u = fu[i], v = fv[i];
        const float f = adv::limited_flux(u, rout[i - 1], rin[i], rin[i - 1], rout[i]);
        const float g = adv::limited_flux(v, rout[is], rin[i], rin[is], rout[i]);
        lu[i] = Wet ? pick(wet[i] != 0, f, pos(u)) : f;
        lv[i] = Wet ? pick(wet[i] != 0, g, pos(v)) : g;
      }
    });
  }
  for (int K = 1; K < KC; ++K) {
    ConstRun rin = row(w.ADIN, K), rout = row(w.ADOUT, K), rinu = row(w.ADIN, K + 1), routu = row(w.ADOUT, K + 1);
    ConstRun fw = row(w.FLUXW, K);
    Run lw = row(out.FLUXW, K);
    ConstRun swb = Gvc ? SWBK2.ptr(1, K) : nullptr;
    for (int L = l0; L < l1; ++L) {
      const float f = fw[L - 1];
      const float g = adv::limited_flux(f, rout[L - 1], rinu[L - 1], rin[L - 1], routu[L - 1]);
      lw[L - 1] = Gvc ? g * swb[L - 1] : Wet ? pick(wet[L - l0] != 0, g, pos(f)) : g;
    }
  }
}

// The limited fluxes of one block, along its south-neighbour runs split here.
template <bool Gvc, bool Wet>
void limited_block(const AdvectionScratch& w, const AdvectionScratch& out, int l0, int l1) {
  limited_cells<Gvc, Wet>(w, out, l0, l1, NeighbourRuns(LSCELL.ptr(l0), l0, l1 - l0));
}

template <bool Gvc, bool Wet>
void limited_fluxes(const AdvectionScratch& w, const AdvectionScratch& out, bool team) {
  sweep(team, [&](int l0, int l1) { limited_block<Gvc, Wet>(w, out, l0, l1); });
}

// The corrected layer masses and concentrations (on generalized layers,
// Gvc, of the stretched active layers only; with Wet of the wet cells only).
template <bool Gvc, bool Wet>
void corrected_cells(const Pass& p, RArr2& CON, const AdvectionScratch& w, int l0, int l1,
                     const NeighbourRuns& north) {
  const float delt = p.delt;
  ConstRun sc = SCONC.ptr(l0), ra = RCELLAREA.ptr(l0), hp = end_depth(p).ptr(l0), rh = end_rdepth(p).ptr(l0);
  ConstRun gs = GVCSCL.ptr(l0), gi = GVCSCLI.ptr(l0);
  for (int K = 1; K <= KC; ++K) {
    Run c = row(CON, K, l0);
    ConstRun fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0), fwb = row(w.FLUXW, K - 1, l0),
             fwt = row(w.FLUXW, K, l0);
    const unsigned char* act = Gvc ? flags(LGVCP.ptr(l0, K)) : Wet ? flags(WETMASK.ptr(l0)) : nullptr;
    const float dzic = DZIC(K);
    north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const float cl = c[i], s = sc[i];
        const float m = Gvc ? cl * gs[i] : cl;
        const float chlo = m * hp[i] + delt * (ra[i] * (fu[i] - fu[i + 1] + fv[i] - fv[nth(i)]) +
                                               dzic * (fwb[i] - fwt[i]));
        if constexpr (Gvc)
          c[i] = pick(act[i] != 0, s * chlo * (gi[i] * rh[i]) + (1.0f - s) * cl, cl);
        else if constexpr (Wet)
          c[i] = pick(act[i] != 0, s * chlo * rh[i] + (1.0f - s) * cl, cl);
        else
          c[i] = s * chlo * rh[i] + (1.0f - s) * cl;
      }
    });
  }
}

// The corrected update of one block, along its north-neighbour runs split here.
template <bool Gvc, bool Wet>
void corrected_block(const Pass& p, RArr2& CON, const AdvectionScratch& w, int l0, int l1) {
  corrected_cells<Gvc, Wet>(p, CON, w, l0, l1, NeighbourRuns(LNCELL.ptr(l0), l0, l1 - l0));
}

template <bool Gvc, bool Wet>
void corrected_update(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool team) {
  sweep(team, [&](int l0, int l1) { corrected_block<Gvc, Wet>(p, CON, w, l0, l1); });
}

// The fractions, the limited fluxes (into out) and the corrected update of
// a serial pass, block by block in cell order: a block's limited fluxes
// right after its fractions, which they read with those of the cells
// before it, and a block's update as soon as the limited fluxes of its
// east and north neighbours stand, so that each stage finds the block's
// fields still in cache. Every cell forms the same values as in the
// sweeps one after the other.
template <bool Gvc, bool Wet, bool Keep>
void limit_by_blocks(const Pass& p, RArr2& CON, const AdvectionScratch& w, const AdvectionScratch& out) {
  clear_ratio_ends(w);
  const SweepBlocks blocks(2, LA, false, kRoadBlock);
  // The runs of the fractions, the limited fluxes and the update from the
  // thread's block maps, whose blocks are these.
  RawRoad& road = raw_road();
  road.prepare();
  auto reach = [&](int b) { return road.block(b).reach; };
  int next = 0, next_reach = reach(0);
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    ratio_cells<Gvc, Wet, Keep>(p, CON, w, c.l0, c.l0 + c.n, road.block(b).north_south);
    limited_cells<Gvc, Wet>(w, out, c.l0, c.l0 + c.n, road.block(b).south);
    for (; next < b && next_reach < c.l0 + c.n; next_reach = ++next < blocks.count ? reach(next) : 0) {
      const CellBlock d = blocks[next];
      corrected_cells<Gvc, Wet>(p, CON, out, d.l0, d.l0 + d.n, road.block(next).north);
    }
  }
  for (; next < blocks.count; ++next) {
    const CellBlock d = blocks[next];
    corrected_cells<Gvc, Wet>(p, CON, out, d.l0, d.l0 + d.n, road.block(next).north);
  }
}

// The fractions, the limited fluxes (into out) and the corrected update of
// a pass on the team, each thread on the slab of its layer road, whose
// cells' rows lie in order, along the runs of the slab's stored block maps
// m: first the fractions of the slab, each block's limited fluxes right
// after its fractions and each block's update as soon as the limited
// fluxes it reads stand, as limit_by_blocks does, but for the slab's head,
// whose limited fluxes read the fractions of the slab before and whose raw
// fluxes the fractions of other slabs read (out may be w itself); then,
// once the team has every fraction, the head's limited fluxes and the
// updates they free; then, once the team has every limited flux, the
// updates that read those of the slab after. The dummy rows of the
// fractions and of the store are set before the raw fluxes. Every cell
// forms the same values as in the sweeps one after the other.
template <bool Gvc, bool Wet, bool Keep>
void limit_by_slabs(const Pass& p, RArr2& CON, const AdvectionScratch& w, const AdvectionScratch& out,
                    const LayerRoad& road, const SlabMaps& m) {
  const int b = road.b;
  auto update = [&](int j) {
    const auto [l0, l1] = m.cells(j);
    corrected_cells<Gvc, Wet>(p, CON, out, l0, l1, m.block(j).north);
  };
  auto limited = [&](int j) {
    const auto [l0, l1] = m.cells(j);
    limited_cells<Gvc, Wet>(w, out, l0, l1, m.block(j).south);
  };
  auto fractions = [&](int j) {
    const auto [l0, l1] = m.cells(j);
    ratio_cells<Gvc, Wet, Keep>(p, CON, w, l0, l1, m.block(j).north_south);
  };
  const int head = m.head, blocks = m.rest;
  for (int j = -head; j < 0; ++j) fractions(j);
  int next = 0;  // the first block whose update waits
  for (int j = 0; j < blocks; ++j) {
    fractions(j);
    limited(j);
    const int l1 = m.cells(j).second;
    for (; next <= j && m.block(next).reach < l1; ++next) update(next);
  }
#pragma omp barrier
  // The head; its updates read limited fluxes of this slab or, on a slab
  // of no more than a row or two, of the next.
  for (int j = -head; j < 0; ++j) limited(j);
  int rest = -head;  // the first head block whose update waits
  for (; rest < 0 && m.block(rest).reach < b; ++rest) update(rest);
#pragma omp barrier
  for (; rest < 0; ++rest) update(rest);
  for (; next < blocks; ++next) update(next);
}

// The anti-diffusive correction, its limiter and the final update; nothing
// is stored for the residual averaging on generalized layers (Gvc) and
// with the wet-cell tables (Wet).
template <Kept F, AtSources S, bool Limit, bool Gvc, bool Wet>
void correct(const Pass& p, RArr2& CON, const AdvectionScratch& w, bool team, const LayerRoad* slabs = nullptr) {
  const bool keep = p.listing && p.fctopt == 99;
  const int NC = p.NC;
  const Store store = Limit && !Gvc && !Wet && IRESAVG == 0 && NC >= 1 && NC <= AFLXU.ubound(3)
                          ? Store{&AFLXU, &AFLXV, &AFLXW}
                          : Store{};
  // On the team the limiter runs on the slabs of the layer roads (slabs,
  // the calling thread's) where the serial one runs block by block.
  const bool by_slabs = Limit && slabs && in_pass_region(team) && !any_open_boundary(p) && slabs->ordered;
  gradients<Limit, Gvc, Wet>(CON, w, team);
  if (by_slabs) {
    once<false>(team, [&] { clear_ratio_ends(w); });
    if (store.u) store_edges(store, w, NC, team);
  }
  if constexpr (Limit) {
    if (by_slabs) {
      // The raw fluxes of the slab's blocks along their stored maps, which
      // the limiter takes up after the team's.
      const SlabMaps& m = slab_maps(*slabs);
      for (int j = -m.head; j < m.rest; ++j) {
        const auto [l0, l1] = m.cells(j);
        raw_block<F, S, Gvc, Wet>(p, CON, w, l0, l1, Wet ? nullptr : &m.block(j));
      }
#pragma omp barrier
      const AdvectionScratch ws = store.u ? in_store(w, store, NC) : w;
      if (keep)
        limit_by_slabs<Gvc, Wet, true>(p, CON, w, ws, *slabs, m);
      else
        limit_by_slabs<Gvc, Wet, false>(p, CON, w, ws, *slabs, m);
      return;
    }
  }
  raw_fluxes<F, S, Gvc, Wet>(p, CON, w, team);
  if (any_open_boundary(p)) once<true>(team, [&] { adv::clear_boundary_faces(w); });
  if constexpr (Limit) {
    if (!team && !any_open_boundary(p) && rows_in_order()) {
      if (store.u) store_edges(store, w, NC);
      const AdvectionScratch ws = store.u ? in_store(w, store, NC) : w;
      if (keep)
        limit_by_blocks<Gvc, Wet, true>(p, CON, w, ws);
      else
        limit_by_blocks<Gvc, Wet, false>(p, CON, w, ws);
      return;
    }
    if (keep)
      ratios<Gvc, Wet, true>(p, CON, w, team);
    else
      ratios<Gvc, Wet, false>(p, CON, w, team);
    if (!store.u) {
      limited_fluxes<Gvc, Wet>(w, w, team);
      corrected_update<Gvc, Wet>(p, CON, w, team);
      return;
    }
    // The limited fluxes straight into the store, whose dummy rows take
    // those of w (which the sweep leaves as they are), and the update from
    // there.
    once<false>(team, [&] { store_edges(store, w, NC); });
    const AdvectionScratch ws = in_store(w, store, NC);
    limited_fluxes<Gvc, Wet>(w, ws, team);
    corrected_update<Gvc, Wet>(p, CON, ws, team);
    return;
  }
  corrected_update<Gvc, Wet>(p, CON, w, team);
}

}  // namespace fused

namespace fused {

// The extremes SMAX, SMIN of every cell of the wet-cell tables from the
// field and the old level kept in CONOLD (0 in the cells that are not wet),
// for a low-order step that does not form them itself.
inline void wet_cell_extremes(const RArr2& CON, const AdvectionScratch& w, bool team) {
  sweep(team, [&](int l0, int l1) {
    const unsigned char* wet = flags(WETMASK.ptr(l0));
    for (int K = 1; K <= KC; ++K) {
      ConstRun c = row(CON, K, l0), old = row(w.CONOLD, K, l0);
      Run smax = row(w.SMAX, K, l0), smin = row(w.SMIN, K, l0);
      for (int i = 0; i < l1 - l0; ++i) {
        const float hi = max_of(c[i], old[i]), lo = min_of(c[i], old[i]);
        smax[i] = pick(wet[i] != 0, hi, 0.0f);
        smin[i] = pick(wet[i] != 0, lo, 0.0f);
      }
    }
  });
}

// The upwind pass after the source fluxes, on two or three levels: upwind
// fluxes (of the old level, or of the mid-level field with ADVOPT 2 on
// three levels), low-order step, open-boundary cells and the correction
// its options ask for. Gvc: on generalized vertical layers, where nothing
// is stored for the residual averaging; Wet: with the wet-cell tables and
// the alternative form of the correction, whose fluxes the options of the
// correction and the limiter do not change. With present (two levels) the
// old level is still the field CON, which the low-order step shifts to CON1.
template <bool Gvc, bool Wet>
void advect(const Pass& p, RArr2& CON, RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w, bool team,
            bool present) {
  const int NC = p.NC;
  const bool corrected = p.adifopt != 0;
  const bool limit = corrected && p.fctopt != 0;
  const Store store =
      !Gvc && IRESAVG == 0 && NC >= 1 && NC <= MFLXU.ubound(3) ? Store{&MFLXU, &MFLXV, &MFLXW} : Store{};
  // With the store the upwind fluxes go straight into it, its dummy rows
  // taking those of w (which the sweeps leave as they are), and the
  // low-order step and the open-boundary cells read them from there.
  if (store.u) store_edges(store, w, NC, team);
  const AdvectionScratch lw = store.u ? in_store(w, store, NC) : w;
  const bool half = p.ISTL == 3 && p.advopt == 2;
  if (half) half_level(p, CON, CON1, FQSRC, w, team);
  const RArr2& old = present ? CON : CON1;
  // Layer by layer, on one thread or on each thread's slab of the team,
  // which then waits for every slab's low-order step.
  auto by_layers = [&]<bool Limit>() {
    const bool stored = store.u != nullptr;
    if (half)
      upwind_by_layers<Limit, Gvc, Wet, false>(p, w.CHALF, CON, CON1, FQSRC, lw, w, stored, present, team);
    else
      upwind_by_layers<Limit, Gvc, Wet, Wet>(p, old, CON, CON1, FQSRC, lw, w, stored, present, team);
  };
  if (limit)
    by_layers.template operator()<true>();
  else
    by_layers.template operator()<false>();
  const LayerRoad* road = nullptr;
  if (in_pass_region(team)) {
    road = &layer_road();
#pragma omp barrier
  }
  if (any_open_boundary(p))
    once<true>(team, [&] {
      open_boundaries(p, CON, CON1, lw);
      if (limit) boundary_extremes<Gvc, Wet>(p, CON, w);
    });
  if (!corrected) return;
  const int f = p.fctopt;
  if constexpr (Wet) {
    if (limit)
      correct<Kept::velocity, AtSources::ignored, true, Gvc, true>(p, CON, w, team, road);
    else
      correct<Kept::velocity, AtSources::ignored, false, Gvc, true>(p, CON, w, team, road);
    if (p.listing && f == 99) once<true>(team, [&] { adv::fct_diagnostics(CON, w); });
    return;
  }
  const Kept kf = f < 2 ? Kept::velocity : f == 3 ? Kept::whole : Kept::half;
  const AtSources as = p.adifopt >= 2 ? AtSources::included : p.adifopt == 1 ? AtSources::uncorrected
                                                                              : AtSources::ignored;
  // Every combination of the options as its own kernel.
  auto with = [&]<Kept F, AtSources S>() {
    if (limit)
      correct<F, S, true, Gvc, false>(p, CON, w, team, road);
    else
      correct<F, S, false, Gvc, false>(p, CON, w, team, road);
  };
  auto by_sources = [&]<Kept F>() {
    if (as == AtSources::included)
      with.template operator()<F, AtSources::included>();
    else if (as == AtSources::uncorrected)
      with.template operator()<F, AtSources::uncorrected>();
    else
      with.template operator()<F, AtSources::ignored>();
  };
  if (kf == Kept::velocity)
    by_sources.template operator()<Kept::velocity>();
  else if (kf == Kept::whole)
    by_sources.template operator()<Kept::whole>();
  else
    by_sources.template operator()<Kept::half>();
  if (p.listing && f == 99) once<true>(team, [&] { adv::fct_diagnostics(CON, w); });
}

}  // namespace fused

// The pass of the centred option (ADVOPT 1), which no correction follows:
// its face fluxes, the low-order step and the open-boundary cells. Gvc: on
// generalized vertical layers; Wet: with the wet-cell tables on two levels.
// On two levels the fluxes are upwind of the old level, stored before the
// diffusion joins them and they pass through the stretched face layers.
template <bool Gvc, bool Wet>
void centred(const Pass& p, RArr2& CON, RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w, bool team) {
  if (p.ISTL == 3) {
    centred_face_fluxes(p, CON, CON1, w, team);
  } else {
    const int NC = p.NC;
    const fused::Store store =
        !Gvc && IRESAVG == 0 && NC >= 1 && NC <= MFLXU.ubound(3) ? fused::Store{&MFLXU, &MFLXV, &MFLXW} : fused::Store{};
    fused::upwind<false, Wet>(CON1, w, team, store, NC);
    if (store.u) once<false>(team, [&] { fused::store_edges(store, w, NC); });
    if (Gvc || IHDIFF == 2) finish_upwind_faces(p, CON1, w, team);
  }
  fused::low_order_update<false, Gvc, Wet>(p, CON, CON1, FQSRC, w, team);
  if (fused::any_open_boundary(p)) once<true>(team, [&] { open_boundaries(p, CON, CON1, w); });
}

// The upwind pass (ADVOPT other than 1) on generalized vertical layers with
// the wet-cell tables, two or three levels: the tables' upwind fluxes of
// the old level (or those of the mid-level field with ADVOPT 2 on three
// levels) through the stretched face layers, the low-order step of the
// stretched active layers with the isolated and closed-off cells of two
// levels, the open-boundary cells, and the velocity form of the
// correction of the wet cells, whose fluxes and bounds, like those of sigma
// layers, the stretched layers do not enter. Nothing is stored for the
// residual averaging.
void wet_generalized(const Pass& p, RArr2& CON, RArr2& CON1, const RArr2& FQSRC, const AdvectionScratch& w,
                     bool team) {
  const int NC = p.NC;
  if (p.ISTL == 3 && p.advopt == 2) {
    fused::half_level(p, CON, CON1, FQSRC, w, team);
    fused::upwind<true, false>(w.CHALF, w, team, fused::Store{}, NC);
  } else {
    fused::upwind<false, true>(CON1, w, team, fused::Store{}, NC);
    stretch_upwind_faces(p, CON1, w, team);
  }
  const bool corrected = p.adifopt != 0;
  const bool limit = corrected && p.fctopt != 0;
  if (limit)
    fused::low_order_update<true, true, true>(p, CON, CON1, FQSRC, w, team);
  else
    fused::low_order_update<false, true, true>(p, CON, CON1, FQSRC, w, team);
  if (fused::any_open_boundary(p))
    once<true>(team, [&] {
      open_boundaries(p, CON, CON1, w);
      if (limit) boundary_extremes<false, true>(p, CON, w);
    });
  if (!corrected) return;
  if (limit)
    fused::correct<fused::Kept::velocity, fused::AtSources::ignored, true, false, true>(p, CON, w, team);
  else
    fused::correct<fused::Kept::velocity, fused::AtSources::ignored, false, false, true>(p, CON, w, team);
  if (p.listing && p.fctopt == 99) once<true>(team, [&] { adv::fct_diagnostics(CON, w); });
}

// The advection of one field under the settings p. With own_sources the
// call builds the source fluxes itself (CALFQC into the shared arrays,
// scaled by AUXFAC for the auxiliary field); otherwise p brings them.
void advect(const Pass& p, RArr2& CON, RArr2& CON1, bool own_sources) {
  const int NC = p.NC;
  const int ISTL = p.ISTL, IS2TL = p.IS2TL;
  const AdvectionScratch w = advection_scratch();
  const bool team = transport_team();

  // The source fluxes of CALFQC into the shared arrays; the auxiliary field
  // scales them by AUXFAC.
  auto source_fluxes = [&](bool present) {
    CALFQC(ISTL, IS2TL, p.MVCLS, NC, CON, present ? CON : CON1, FQSRCIN, QSRCIN, QSRCOUT);
    if (p.aux) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) FQSRC(L, K) *= AUXFAC(L, K);
      source_fluxes_written_elsewhere();
    }
  };
  const bool three = ISTL == 3;
  // What a pass of the block sweeps reads of the scratch before writing it:
  // the dummy rows of the face fluxes; and the old level, which on two
  // levels is the field.
  // The bed and surface rows stay 0 from pass to pass, so they are only
  // read where they are.
  auto first_reads = [&](bool shift) {
    if (shift) fused::copy_level(CON, CON1, team);
    for (int K = 1; K <= KC; ++K) {
      fused::clear_ends(w.FLUXU, K);
      fused::clear_ends(w.FLUXV, K);
    }
    clear_unless_zero(row(w.FLUXW, 0), LC);
    clear_unless_zero(row(w.FLUXW, KC), LC);
  };
  if (p.chan) {
    // The channel network, two levels, whose old level is the field: the
    // upwind fluxes of the old level (with the centred option and IHDIFF 2
    // the horizontal diffusion of the old level added), the low-order step
    // and the open-boundary cells in sweeps of their own; then the
    // correction of the wet-cell tables' velocity form, whose ratios and
    // update weigh the concentrations by the flow areas, and whose limiter
    // option 2 lists the cells outside their bounds.
    const bool corrected = p.adifopt != 0 && p.advopt != 1;
    const bool limit = corrected && p.fctopt != 0;
    first_reads(true);
    if (own_sources) source_fluxes(false);
    fused::upwind<false, false>(CON1, w, team, fused::Store{}, NC);
    if (p.advopt == 1 && IHDIFF == 2) finish_upwind_faces(p, CON1, w, team);
    channel_low_order_update(p, CON, CON1, *p.fqsrc, w, team, limit);
    open_boundaries(p, CON, CON1, w);
    if (!corrected) return;
    auto correction = [&] {
      if (limit) {
        fused::wet_cell_extremes(CON, w, team);
        fused::correct<fused::Kept::velocity, fused::AtSources::ignored, true, false, true>(p, CON, w, team);
      } else {
        fused::correct<fused::Kept::velocity, fused::AtSources::ignored, false, false, true>(p, CON, w, team);
      }
      if (p.listing && p.fctopt == 2) once<true>(team, [&] { adv::fct_diagnostics(CON, w); });
    };
    if (team) {
#pragma omp parallel
      correction();
    } else {
      correction();
    }
    return;
  }
  // The upwind pass (ADVOPT 0 or 2; 3 and the other values take the upwind
  // step of 0) and the pass of the centred option, sigma or generalized
  // layers, with or without the wet-cell tables, two or three levels: on
  // two levels the old level is the field, and only the dummy rows of the
  // face fluxes (and of the mid-level field) are read before the sweeps
  // write them.
  // The upwind pass of the block kernels on two levels reads the old level
  // from the field itself, whose values the low-order step then shifts to
  // CON1 (its dummy cells here), instead of a copy of it first.
  const bool centred_option = p.advopt == 1;
  const bool wet_gvc = !centred_option && p.gvc && p.masked;
  const bool present = !centred_option && !wet_gvc && IS2TL == 1 && !three && p.lold;
  first_reads(IS2TL == 1 && !present);
  if (present)
    for (int K = 1; K <= KC; ++K)
      for (int L : {1, LC}) CON1(L, K) = CON(L, K);
  if (own_sources) source_fluxes(present);
  // On the team the pass is one parallel region, its sweeps sharing the
  // blocks out with one barrier each.
  const bool wet = p.masked && ISTL == 2;
  auto pass = [&] {
    if (centred_option) {
      if (p.gvc && wet)
        centred<true, true>(p, CON, CON1, *p.fqsrc, w, team);
      else if (p.gvc)
        centred<true, false>(p, CON, CON1, *p.fqsrc, w, team);
      else if (wet)
        centred<false, true>(p, CON, CON1, *p.fqsrc, w, team);
      else
        centred<false, false>(p, CON, CON1, *p.fqsrc, w, team);
    } else if (wet_gvc)
      wet_generalized(p, CON, CON1, *p.fqsrc, w, team);
    else if (p.gvc)
      fused::advect<true, false>(p, CON, CON1, *p.fqsrc, w, team, present);
    else if (p.masked)
      fused::advect<false, true>(p, CON, CON1, *p.fqsrc, w, team, present);
    else
      fused::advect<false, false>(p, CON, CON1, *p.fqsrc, w, team, present);
  };
  if (team) {
#pragma omp parallel
    pass();
  } else {
    pass();
  }
}

// A call of the serial step: the source fluxes of CALFQC in the shared
// arrays, and the old level shifted also on transport-only runs.
void advect_with_shared_sources(Pass p, RArr2& CON, RArr2& CON1) {
  p.lold = (p.ISTL == 3 && IDTDYN == 0) || IRESTRAN > 0 || p.IS2TL == 1;
  p.fqsrc = &FQSRC;
  p.fqsrcin = &FQSRCIN;
  p.qsrcin = &QSRCIN;
  advect(p, CON, CON1, true);
}

}  // namespace

void CALTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  const bool aux = ITRCLS == 9;
  Pass p = fct_pass(ISTL, IS2TL, aux ? 6 : ITRCLS, NC);
  p.aux = aux;
  advect_with_shared_sources(p, CON, CON1);
}

void CALTRAN1D(int ISTL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  // The flow areas of the channel cells at the start and the end of the
  // step, by the direction of the cell.
  for (int L = 1; L <= LC; ++L) {
    const int type = LCTYPE(L);
    if (type == 6) {
      ACHNEW(L) = ACHX(L);
      ACHSTART(L) = ACHX1(L);
    } else if (type == 7) {
      ACHNEW(L) = ACHY(L);
      ACHSTART(L) = ACHY1(L);
    }
    RACHNEW(L) = ACHNEW(L) != 0.0f ? 1.0f / ACHNEW(L) : 0.0f;
  }
  Pass p = fct_pass(ISTL, 1, ITRCLS, NC);
  // No dynamic step: the channel network steps by DT.
  p.delt = p.delta = ISTL == 3 ? DT2 : DT;
  if (ISTL == 3 && p.advopt == 2) p.delta = DT;
  p.delta4 = 0.25f * p.delta;
  p.chan = true;
  p.masked = true;  // the velocity form of the anti-diffusive fluxes
  p.lold = false;   // the old level is the entry field already
  p.fqsrc = &FQSRC;
  p.fqsrcin = &FQSRCIN;
  p.qsrcin = &QSRCIN;
  p.listing = true;
  advect(p, CON, CON1, true);
}

void CALTRANGVC(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1) {
  Pass p = fct_pass(ISTL, IS2TL, ITRCLS, NC);
  p.gvc = true;
  advect_with_shared_sources(p, CON, CON1);
}

void CALTRAN_PAR(int ISTL, int IS2TL, int ITRCLS, int NC, IArr3& NOUTSJ, IArr3& NOUTWJ, IArr3& NOUTEJ,
                 IArr3& NOUTNJ, RArr3& COUTSJ, RArr3& COUTWJ, RArr3& COUTEJ, RArr3& COUTNJ, RArr2& CON,
                 RArr2& CON1, const RArr2& FQSRCJ, const RArr2& FQSRCINJ, const RArr2& QSRCINJ,
                 const RArr2& /*QSRCOUTJ: the outflowing volume is not read*/) {
  Pass p = fct_pass(ISTL, IS2TL, ITRCLS > 8 ? 0 : ITRCLS, NC);
  p.lold = (ISTL == 3 && IDTDYN == 0) || IS2TL == 1;
  const adv::ObcSides sides =
      adv::master_sides(COUTSJ, COUTWJ, COUTEJ, COUTNJ, NOUTSJ, NOUTWJ, NOUTEJ, NOUTNJ, 1);
  p.obc = &sides;
  p.fqsrc = &FQSRCJ;
  p.fqsrcin = &FQSRCINJ;
  p.qsrcin = &QSRCINJ;
  p.listing = false;
  advect(p, CON, CON1, false);
}

}  // namespace tamo
