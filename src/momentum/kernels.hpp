// Pieces shared by the explicit momentum routines of both time schemes:
// the block sweep over the water cells, the blocks of the fused forcing
// sweeps with the span of cells whose fluxes a block reads and the runs of
// its north-west and south-east companions, the upwind product, the momentum of
// the withdrawal-return jets, the horizontal diffusion and body forces, the
// non-hydrostatic pressure gradient and the right-hand sides of the
// interface shear equations.
#pragma once

#include <algorithm>
#include <type_traits>

#include "platform/cells.hpp"
#include "platform/farray.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo::momentum_detail {

// Upwind product of the flow q with the value on its upstream side.
inline float upwind(float q, float up, float down) {
  return std::max(q, 0.0f) * up + std::min(q, 0.0f) * down;
}

// Runs f(l0, n) over the blocks of the water cells 2..LA, threaded over
// blocks on large grids: one sweep, one barrier at its end. Blocks of at
// most size cells, as many to each thread.
template <class F>
void sweep_blocks(F&& f, int size = kCellBlock) {
  const SweepBlocks blocks(2, LA, layered_team(), size);
#pragma omp parallel for schedule(static) if (layered_team())
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    f(c.l0, c.n);
  }
}

// One end of withdrawal-return pair n whose water leaves or enters through
// a named face: its cell and layer, face code (1 west, 2 south, 3 east,
// 4 north), jet width (m), the pair's current flow (m3/s), and whether it
// is the return end.
struct JetEnd {
  int n, l, k, code;
  float width, q;
  bool ret;
};

// Calls f(end) for every end with a face code 1..4 in a water cell and a
// layer of the grid, withdrawal before return, pair by pair. An end whose
// cell holds no water this pass carries nothing.
template <class F>
void for_each_jet_end(F&& f) {
  for (int n = 1; n <= NQWR; ++n) {
    const float q = QWR(n) + QWRSERT.value_or(NSERWR(n), 0.0f);
    const JetEnd ends[2] = {{n, IWRUP(n), KWRUP(n), IWRMOMU(n), WRMOMFU(n), q, false},
                            {n, IWRDN(n), KWRDN(n), IWRMOMD(n), WRMOMFD(n), q, true}};
    const int js[2] = {JWRUP(n), JWRDN(n)};
    for (int e = 0; e < 2; ++e) {
      JetEnd end = ends[e];
      const int i = end.l, j = js[e];
      if (end.code < 1 || end.code > 4) continue;
      if (i < 0 || i > ICOLS + 1 || j < 0 || j > JROWS + 1) continue;
      end.l = LIJMAP(i, j);
      if (end.l < 2 || end.l > LA || end.k < 1 || end.k > KC) continue;
      if (!(H1P(end.l) > 0.0f)) continue;
      f(end);
    }
  }
}

// The cell owning the face that code names: the end's own cell for the
// west and south faces, its east or north neighbour otherwise.
inline int jet_face_cell(const JetEnd& e) {
  switch (e.code) {
    case 3: return e.l + 1;
    case 4: return LNCELL(e.l);
    default: return e.l;
  }
}

// h(std::true_type) or h(std::false_type) as v holds, so that a switch of
// a sweep compiles to loops without the choice.
template <class H>
decltype(auto) as_type(bool v, H&& h) {
  if (v) return h(std::true_type{});
  return h(std::false_type{});
}

// Cells per block of the fused sweeps: the block's layer fluxes, with the
// rows north and south of it, and its columns of forces stay in cache.
constexpr int kForcingBlock = 512;

// The water cells lo..hi whose layer fluxes the divergence of the n cells
// from l0 reads: the block, the cell on either side of it and the water
// cells north and south of its cells.
struct FluxSpan {
  int lo, hi;
};

inline FluxSpan flux_span(int l0, int n) {
  int lo = std::max(2, l0 - 1), hi = std::min(LA, l0 + n);
  const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
  for (int i = 0; i < n; ++i)
    for (int c : {lnc[i], lsc[i]})
      if (c >= 2 && c <= LA) lo = std::min(lo, c), hi = std::max(hi, c);
  return {lo, hi};
}

// The segments of a block's neighbour runs split again by where a companion
// table t (the north-west cell beside the north one, the south-east beside
// the south) lies: within a run whose neighbours lie at offset d, the
// stretches whose companions all lie at d + s are read unit-stride on both
// sides, the others through t. A row's end cells, whose companions lie
// across the land, break a run into stretches of one row each.
class CompanionRuns {
 public:
  using Shifted = NeighbourRuns::Shifted;
  using Gathered = NeighbourRuns::Gathered;

  CompanionRuns(const NeighbourRuns& r, const int* t, int l0, int s) : t_(t), l0_(l0), s_(s) {
    r.each([&](auto a, int i0, int i1) {
      if constexpr (std::is_same_v<decltype(a), Shifted>) {
        const int want = a.d + s;
        auto beside = [&](int i) { return t[i] - (l0 + i) == want; };
        int pending = i0;  // first cell not yet in a segment
        for (int i = i0; i < i1;) {
          if (!beside(i)) {
            ++i;
            continue;
          }
          int j = i + 1;
          while (j < i1 && beside(j)) ++j;
          if (j - i >= NeighbourRuns::kMinRun) {
            if (pending < i) push(pending, i, a.d, kShifted);
            push(i, j, a.d, kBoth);
            pending = j;
          }
          i = j;
        }
        if (pending < i1) push(pending, i1, a.d, kShifted);
      } else {
        nb_ = a.nb;
        push(i0, i1, 0, kNone);
      }
    });
  }

  // f(neighbour, companion, i0, i1) for each segment in cell order, each a
  // Shifted or a Gathered index.
  template <class F>
  void each(F&& f) const {
    for (int q = 0; q < count_; ++q) {
      const Gathered c{t_, l0_};
      switch (kind_[q]) {
        case kBoth: f(Shifted{d_[q]}, Shifted{d_[q] + s_}, i0_[q], i1_[q]); break;
        case kShifted: f(Shifted{d_[q]}, c, i0_[q], i1_[q]); break;
        default: f(Gathered{nb_, l0_}, c, i0_[q], i1_[q]);
      }
    }
  }

 private:
  enum : unsigned char { kNone, kShifted, kBoth };
  void push(int i0, int i1, int d, unsigned char kind) {
    i0_[count_] = i0, i1_[count_] = i1, d_[count_] = d, kind_[count_] = kind;
    ++count_;
  }
  const int* t_;
  const int* nb_ = nullptr;
  int l0_;
  int s_;
  int count_ = 0;
  int i0_[kForcingBlock], i1_[kForcingBlock], d_[kForcingBlock];
  unsigned char kind_[kForcingBlock];
};

// Depth integrals (sums of DZC times the layer values) of CORFU, CORFV,
// EXFU, EXFV over the n cells from l0 into cu, cv, eu, ev.
void layer_sums(int l0, int n, Run cu, Run cv, Run eu, Run ev);

// Momentum of the withdrawal-return jets at their faces added to the slabs
// qmu, qmv (m4/s2): the withdrawal end takes momentum out of the face (-m),
// the return end puts it in (+m, times the cosine of its angle above the
// horizontal), and ends that meet on one face and layer add up.
void jet_momentum(const ScratchSlabs& qmu, const ScratchSlabs& qmv);

// Subtracts from EXFU, EXFV the horizontal diffusion that the viscosity
// routine left (IHDIFF > 0, wet cells) and, with body set, the body forces
// of IFBODY and the velocity assimilation.
// With gvc (generalized vertical layers) the body forces times the face
// layer scales GVCSCU, GVCSCV, and the diffusion only with gvc_diffusion,
// on the active face layers (SUBK1, SVBK1).
void diffusion_and_body_forces(bool body, bool gvc = false, bool gvc_diffusion = false);

// The same for layer k of the n cells from l0, for a caller that sweeps
// the blocks itself.
void diffusion_and_body_layer(int l0, int n, int k, bool body, bool gvc = false, bool gvc_diffusion = false);

// Whether diffusion_and_body_forces with these switches adds anything.
inline bool diffusion_or_body_forces(bool body, bool gvc = false, bool gvc_diffusion = false) {
  return (IHDIFF > 0 && (!gvc || gvc_diffusion)) || (body && (IFBODY == 1 || IFBODY == 2 || IUVDASW > 0));
}

// The non-hydrostatic pressure gradient along the sigma surfaces added to
// EXFU, EXFV (open faces), with DPNHDZ its derivative across the layers.
// With gvc the layer switches SUBK1, SVBK1 of each face layer in place of
// the face switches.
void nonhydrostatic_gradient(bool gvc = false);

// Right-hand sides of the interface shear equations of the wet cells into
// the slabs shu, shv, from the face depths hu, hv and the velocities u, v of
// the level the pass starts from, over a pass of 1/delti seconds: the
// explicit terms ramped in, the Coriolis-curvature and baroclinic forces
// not. With faces set, a closed face (SUB, SVB = 0) gets none. With gvc
// every cell, and the face depths times the face layer scales GVCSCU,
// GVCSCV.
// With dry_zero a dry cell of sigma layers gets 0 in place of what its
// slabs held.
void shear_forcing(const ScratchSlabs& shu, const ScratchSlabs& shv, const RArr1& hu,
                   const RArr1& hv, const RArr2& u, const RArr2& v, float delti, bool faces,
                   bool gvc = false, bool dry_zero = false);

// The same right-hand sides at interface k of the n cells from l0, for a
// caller that sweeps the blocks itself; ramp is the start-up ramp factor.
// The switches are template arguments, so that each combination compiles
// to a loop without choices.
template <bool Faces, bool Gvc, bool DryZero>
inline void shear_interface(int l0, int n, int k, const ScratchSlabs& shu, const ScratchSlabs& shv,
                            const RArr1& hu, const RArr1& hv, const RArr2& u, const RArr2& v,
                            float delti, float ramp) {
  const unsigned char* wet = flags(WETMASK.ptr(l0));
  ConstRun hul = hu.ptr(l0), hvl = hv.ptr(l0), rau = RAREAU.ptr(l0), rav = RAREAV.ptr(l0);
  ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
  ConstRun scu = GVCSCU.ptr(l0), scv = GVCSCV.ptr(l0);
  const float cdz = CDZHM(k);
  ConstRun u0 = u.ptr(l0, k), u1 = u.ptr(l0, k + 1), v0 = v.ptr(l0, k), v1 = v.ptr(l0, k + 1);
  ConstRun cu0 = CORFU.ptr(l0, k), cu1 = CORFU.ptr(l0, k + 1), cv0 = CORFV.ptr(l0, k), cv1 = CORFV.ptr(l0, k + 1);
  ConstRun bu = BCFU.ptr(l0, k), bv = BCFV.ptr(l0, k);
  ConstRun eu0 = EXFU.ptr(l0, k), eu1 = EXFU.ptr(l0, k + 1), ev0 = EXFV.ptr(l0, k), ev1 = EXFV.ptr(l0, k + 1);
  Run su = shu.ptr(l0, k), sv = shv.ptr(l0, k);
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    float hu_i = hul[i], hv_i = hvl[i];
    if constexpr (Gvc) hu_i = scu[i] * hul[i], hv_i = scv[i] * hvl[i];
    float fu = cdz * (hu_i * delti * (u1[i] - u0[i]) +
                      rau[i] * (cu1[i] - cu0[i] + bu[i] + ramp * (eu0[i] - eu1[i])));
    float fv = cdz * (hv_i * delti * (v1[i] - v0[i]) +
                      rav[i] * (cv0[i] - cv1[i] + bv[i] + ramp * (ev0[i] - ev1[i])));
    if constexpr (Faces) fu *= sub[i], fv *= svb[i];
    if constexpr (Gvc) {
      su[i] = fu, sv[i] = fv;
    } else {
      // A dry cell: no branch, the loop stays vector code.
      const bool w = wet[i] != 0;
      su[i] = pick(w, fu, DryZero ? 0.0f : su[i]);
      sv[i] = pick(w, fv, DryZero ? 0.0f : sv[i]);
    }
  }
}

// Radiation-stress forcing of the waves (WVFX, WVFY), ramped in over the
// first NWVRAMP steps: its depth integral into EXFUE, EXFVE and each
// layer's share into EXFU, EXFV, under the advection switches only.
void wave_forcing();
// The same for layer k of the n cells from l0, ramp factor r, for a caller
// that sweeps the blocks itself.
void wave_layer(int l0, int n, int k, float r);

}  // namespace tamo::momentum_detail
