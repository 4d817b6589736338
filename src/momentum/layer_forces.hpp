// The layer forces of the explicit momentum forcing of both time schemes,
// one kernel for every road: per layer of a block of cells the horizontal
// momentum fluxes of the block and of the rows beside it in block-local
// buffers, the face Coriolis-curvature forces and the divergence of the
// fluxes plus the jet momentum, into CORFU, CORFV, EXFU, EXFV (m4/s2).
//
// The roads differ only in what their form says: which transports carry
// which velocities with which weight, upwind or centred; what masks the
// fluxes and forces (the wet switches of a two-level sigma pass, the layer
// switches SUBK1, SVBK1 of generalized layers, the face switches SUB, SVB
// of a three-level sigma pass); whether the Coriolis forces are blended
// with the kept ones, as a three-level pass blends them; and where the jet
// momentum enters.
#pragma once

#include <type_traits>

#include "momentum/kernels.hpp"
#include "platform/cells.hpp"
#include "platform/farray.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo::momentum_detail {

// Upwind product q u of layer k with the two-layer correction: the term
// c du dq is added to every non-zero product, where du and dq are the
// layer-2-minus-layer-1 differences of the upwind velocity and the transport.
inline float corrected(float q, float dq, float up, float dup, float down, float ddown, float c) {
  const float qu = q > 0.0f ? q * up : q * down;
  const float du = q > 0.0f ? dup : ddown;
  return qu != 0.0f ? qu + c * du * dq : 0.0f;
}

// The compile-time form of a road's layer forces.
struct LayerForm {
  // Two-level sigma layers: the wet switches (WETMASK) multiply the fluxes
  // and the forces.
  bool wet = false;
  // Generalized vertical layers: the face transports stretched by GVCSCU,
  // GVCSCV, the forces of a face below its bottom active layer masked off
  // (SUBK1, SVBK1).
  bool stretched = false;
  // Two-level sigma pass on two layers with the two-layer correction of
  // the fluxes and Coriolis forces (EX2TPAR).
  bool two_layer = false;
  // Three-level pass: the Coriolis forces blended as w2 kept + w1 new, the
  // masks (faces: SUB, SVB; stretched: SUBK1, SVBK1) on the assembled
  // forces, and with jet_slabs the jet slabs added at every face.
  bool three_level = false;
  bool faces = false;
  bool jet_slabs = false;
  // Centred fluxes q (a + b) in place of upwind ones.
  bool centred = false;
  // The layer transports are the sums of two levels (tu + tu_b, tv + tv_b)
  // times the pass's factor, formed as they are read.
  bool summed = false;
};

// What a pass gives the kernel: the layer transports tu, tv carrying the
// velocities du, dv with weight c on the sum of two transports, the flux
// of dummy cell 1, the Coriolis blend weights of a three-level pass, the
// jet slabs qmu, qmv, and whether a two-level pass adds them at the jets'
// faces. With a summed form the transports are tf (tu + tu_b), tf (tv +
// tv_b).
struct LayerPass {
  const RArr2 *tu, *tv, *du, *dv;
  const RArr2 *tu_b = nullptr, *tv_b = nullptr;
  float tf = 0.0f;
  float c = 0.5f;
  float zero1 = 0.0f;
  float w2 = 0.0f, w1 = 0.25f;
  ScratchSlabs qmu, qmv;
  bool jets = false;
};

// The layer forces of the n cells from l0 (a block of at most
// kForcingBlock cells), every layer.
template <LayerForm F>
void layer_forces(int l0, int n, const LayerPass& in) {
  constexpr bool S = F.stretched;
  constexpr bool T = F.three_level;
  constexpr bool Masked = T && (F.faces || S);
  using Shifted = NeighbourRuns::Shifted;
  // The VU and VV fluxes of the span's cells, then 0 (the dummy cells'
  // fluxes) and for VV the flux of cell 1.
  // Each thread's buffers grow to the widest span it meets and are kept,
  // so that after the first step the sweep allocates nothing.
  thread_local RArr2 halo;
  const FluxSpan fs = flux_span(l0, n);
  const int lo = fs.lo - l0;  // the span's first cell from the block's first
  const int nspan = fs.hi - fs.lo + 1;
  if (halo.extent(1) < nspan + 2) halo.ensure(nspan + 2 + kForcingBlock, 3);
  Run vu = halo.ptr(1, 1), vv = halo.ptr(1, 2);
  // The span's wet switches as factors 1 or 0, converted once for all
  // layers; wb counts them from the block's first cell.
  Run wf = halo.ptr(1, 3);
  if constexpr (F.wet) {
    const unsigned char* ms = flags(WETMASK.ptr(fs.lo));
    for (int t = 0; t < nspan; ++t) wf[t] = ms[t] != 0 ? 1.0f : 0.0f;
  }
  ConstRun wb = wf - lo;
  const float zero1 = in.zero1;
  vu[nspan] = vv[nspan] = 0.0f;
  vv[nspan + 1] = zero1;
  const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0), *lnw = LNWCELL.ptr(l0), *lse = LSECELL.ptr(l0);
  // Where in the span buffers each cell finds its north neighbour's VU and
  // its south neighbour's VV.
  int north[kForcingBlock], south[kForcingBlock];
  for (int i = 0; i < n; ++i) {
    const int cn = lnc[i], cs = lsc[i];
    north[i] = cn >= 2 && cn <= LA ? cn - fs.lo : nspan;
    south[i] = cs >= 2 && cs <= LA ? cs - fs.lo : (cs == 1 ? nspan + 1 : nspan);
  }
  // The block's and the span's cells in runs whose north or south
  // neighbours lie at one offset: there every neighbour is read
  // unit-stride.
  const NeighbourRuns bn(lnc, l0, n), bs(lsc, l0, n);
  const NeighbourRuns sn(LNCELL.ptr(fs.lo), fs.lo, nspan), ss(LSCELL.ptr(fs.lo), fs.lo, nspan);
  // The runs split further by where the north-west cell beside the north
  // one, and the south-east beside the south one, lie.
  const CompanionRuns nw(bn, lnw, l0, -1), se(bs, lse, l0, 1);
  // g(p, i0, i1) over the segments of runs r, p(i) the place in the span
  // buffers of the neighbour of cell i: shifted where a run's neighbours
  // are all water cells, from the list pos otherwise.
  auto with_places = [&](const NeighbourRuns& r, const int* pos, auto&& g) {
    r.each([&](auto a, int i0, int i1) {
      if constexpr (std::is_same_v<decltype(a), Shifted>) {
        if (l0 + i0 + a.d >= 2 && l0 + i1 - 1 + a.d <= LA) return g(Shifted{a.d - lo}, i0, i1);
      }
      g([pos](int i) { return pos[i]; }, i0, i1);
    });
  };
  float uu[kForcingBlock + 1], uv[kForcingBlock + 1];  // cells l0-1.. and l0..
  const unsigned char* m = flags(WETMASK.ptr(l0));
  ConstRun sfc = SFULLC.ptr(l0), gu = GVCSCU.ptr(l0), gv = GVCSCV.ptr(l0);
  ConstRun s1u = SMOMU1.ptr(l0), s1v = SMOMV1.ptr(l0), s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
  const float cuu = EX2TPAR(1), cvv = EX2TPAR(2), cuv = EX2TPAR(3);
  const float ccx = EX2TPAR(7), ccy = EX2TPAR(8);
  const float c = in.c, w2 = in.w2, w1 = in.w1;
  for (int k = 1; k <= KC; ++k) {
    ConstRun qu = in.tu->ptr(l0, k), qv = in.tv->ptr(l0, k), u = in.du->ptr(l0, k), v = in.dv->ptr(l0, k);
    const float* qub = F.summed ? in.tu_b->ptr(l0, k) : nullptr;
    const float* qvb = F.summed ? in.tv_b->ptr(l0, k) : nullptr;
    const float tf = in.tf;
    auto wet = [&](int j) {
      if constexpr (F.wet) return wb[j]; else return 1.0f;
    };
    auto tu_at = [&](int j) { if constexpr (F.summed) return tf * (qu[j] + qub[j]); else return qu[j]; };
    auto tv_at = [&](int j) { if constexpr (F.summed) return tf * (qv[j] + qvb[j]); else return qv[j]; };
    auto fu = [&](int j) { if constexpr (S) return gu[j] * tu_at(j); else return tu_at(j); };
    auto fv = [&](int j) { if constexpr (S) return gv[j] * tv_at(j); else return tv_at(j); };
    // The fluxes of water cell l0 + j, its south neighbour at ds, its
    // north neighbour at dn (all from l0); the cell-centre ones vanish in
    // corner cells (SFULLC = 0).
    auto f_uu = [&](int j) {
      if constexpr (F.two_layer) {
        const int l = l0 + j;
        const float uc1 = 0.5f * (UHDY(l, 1) + UHDY(l + 1, 1)), uc2 = 0.5f * (UHDY(l, 2) + UHDY(l + 1, 2));
        const float uc = k == 1 ? uc1 : uc2;
        const float f = corrected(uc, uc2 - uc1, U(l, k), U(l, 2) - U(l, 1), U(l + 1, k),
                                  U(l + 1, 2) - U(l + 1, 1), cuu);
        return pick(m[j] != 0, f, 0.0f) * sfc[j];
      } else if constexpr (F.centred) {
        return sfc[j] * (c * (fu(j) + fu(j + 1))) * (u[j] + u[j + 1]);
      } else {
        return wet(j) * upwind(c * (fu(j) + fu(j + 1)), u[j], u[j + 1]) * sfc[j];
      }
    };
    auto f_vu = [&](int j, int ds) {
      if constexpr (F.two_layer) {
        const int l = l0 + j, ls = LSCELL(l);
        const float v1 = 0.5f * (VHDX(l - 1, 1) + VHDX(l, 1)), v2 = 0.5f * (VHDX(l - 1, 2) + VHDX(l, 2));
        const float f = corrected(k == 1 ? v1 : v2, v2 - v1, U(ls, k), U(ls, 2) - U(ls, 1), U(l, k),
                                  U(l, 2) - U(l, 1), cuv);
        return pick(m[j] != 0, f, 0.0f);
      } else if constexpr (F.centred) {
        return c * (fv(j - 1) + fv(j)) * (u[ds] + u[j]);
      } else {
        return wet(j) * upwind(c * (fv(j - 1) + fv(j)), u[ds], u[j]);
      }
    };
    auto f_uv = [&](int j, int ds) {
      if constexpr (F.two_layer) {
        const int l = l0 + j, ls = LSCELL(l);
        const float u1 = 0.5f * (UHDY(ls, 1) + UHDY(l, 1)), u2 = 0.5f * (UHDY(ls, 2) + UHDY(l, 2));
        const float f = corrected(k == 1 ? u1 : u2, u2 - u1, V(l - 1, k), V(l - 1, 2) - V(l - 1, 1), V(l, k),
                                  V(l, 2) - V(l, 1), cuv);
        return pick(m[j] != 0, f, 0.0f);
      } else if constexpr (F.centred) {
        return c * (fu(ds) + fu(j)) * (v[j - 1] + v[j]);
      } else {
        return wet(j) * upwind(c * (fu(ds) + fu(j)), v[j - 1], v[j]);
      }
    };
    auto f_vv = [&](int j, int dn) {
      if constexpr (F.two_layer) {
        const int l = l0 + j, ln = LNCELL(l);
        const float v1 = 0.5f * (VHDX(l, 1) + VHDX(ln, 1)), v2 = 0.5f * (VHDX(l, 2) + VHDX(ln, 2));
        const float f = corrected(k == 1 ? v1 : v2, v2 - v1, V(l, k), V(l, 2) - V(l, 1), V(ln, k),
                                  V(ln, 2) - V(ln, 1), cvv);
        return pick(m[j] != 0, f, 0.0f) * sfc[j];
      } else if constexpr (F.centred) {
        return sfc[j] * (c * (fv(j) + fv(dn))) * (v[j] + v[dn]);
      } else {
        return wet(j) * upwind(c * (fv(j) + fv(dn)), v[j], v[dn]) * sfc[j];
      }
    };
    uu[0] = l0 > 2 ? f_uu(-1) : zero1;
#pragma omp simd
    for (int i = 0; i < n; ++i) uu[i + 1] = f_uu(i);
    bs.each([&](auto s_of, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) uv[i] = f_uv(i, s_of(i));
    });
    uv[n] = l0 + n <= LA ? f_uv(n, LSCELL(l0 + n) - l0) : 0.0f;
    // The span's runs are counted from its first cell, lo from l0.
    ss.each([&](auto s_of, int t0, int t1) {
#pragma omp simd
      for (int t = t0; t < t1; ++t) vu[t] = f_vu(t + lo, s_of(t) + lo);
    });
    sn.each([&](auto n_of, int t0, int t1) {
#pragma omp simd
      for (int t = t0; t < t1; ++t) vv[t] = f_vv(t + lo, n_of(t) + lo);
    });

    // Face Coriolis-curvature forces, from the present velocities.
    ConstRun cc = CORCUR.ptr(l0, k), uc = U.ptr(l0, k), vc = V.ptr(l0, k);
    Run cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k);
    ConstRun mu = S ? SUBK1.ptr(l0, k) : SUB.ptr(l0), mv = S ? SVBK1.ptr(l0, k) : SVB.ptr(l0);
    // The three-level masks of the assembled forces.
    auto mask_u = [&](int i) { if constexpr (Masked) return mu[i]; else return 1.0f; };
    auto mask_v = [&](int i) { if constexpr (Masked) return mv[i]; else return 1.0f; };
    if constexpr (F.two_layer) {
      for (int i = 0; i < n; ++i) {
        const int l = l0 + i;
        if (!m[i]) {
          cfu[i] = cfv[i] = 0.0f;
          continue;
        }
        const int ln = LNCELL(l), ls = LSCELL(l), lw = LNWCELL(l), le = LSECELL(l);
        float vn[3], vw[3], ue[3], us[3];
        for (int q = 1; q <= 2; ++q) {
          vn[q] = V(l, q) + V(ln, q);
          vw[q] = V(l - 1, q) + V(lw, q);
          ue[q] = U(l, q) + U(l + 1, q);
          us[q] = U(ls, q) + U(le, q);
        }
        auto dc = [](int cell) { return CORCUR(cell, 2) - CORCUR(cell, 1); };
        const float rx = ccx * (dc(l) * (vn[2] - vn[1]) + dc(l - 1) * (vw[2] - vw[1]));
        const float ry = ccy * (dc(l) * (ue[2] - ue[1]) + dc(ls) * (us[2] - us[1]));
        cfu[i] = 0.25f * s1u[i] * (CORCUR(l, k) * vn[k] + CORCUR(l - 1, k) * vw[k] + rx);
        cfv[i] = 0.25f * s1v[i] * (CORCUR(l, k) * ue[k] + CORCUR(ls, k) * us[k] + ry);
      }
    } else {
      nw.each([&](auto n_of, auto nw_of, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float x = cc[i] * (vc[i] + vc[n_of(i)]) + cc[i - 1] * (vc[i - 1] + vc[nw_of(i)]);
          if constexpr (T) {
            cfu[i] = mask_u(i) * (w2 * cfu[i] + w1 * s1u[i] * x);
          } else {
            float f = wet(i) * 0.25f * s1u[i] * x;
            if constexpr (S) f *= mu[i];
            cfu[i] = f;
          }
        }
      });
      se.each([&](auto s_of, auto se_of, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int ds = s_of(i);
          const float x = cc[i] * (uc[i] + uc[i + 1]) + cc[ds] * (uc[ds] + uc[se_of(i)]);
          if constexpr (T) {
            cfv[i] = mask_v(i) * (w2 * cfv[i] + w1 * s1v[i] * x);
          } else {
            float f = wet(i) * 0.25f * s1v[i] * x;
            if constexpr (S) f *= mv[i];
            cfv[i] = f;
          }
        }
      });
    }

    // Divergence of the fluxes plus the jet momentum q, at cell l0 + i,
    // with the neighbour's flux at place p of the span buffers.
    ConstRun vuc = vu - lo, vvc = vv - lo;  // the block's own cells
    ConstRun ju = in.qmu.ptr(l0, k), jv = in.qmv.ptr(l0, k);
    Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
    auto div_u = [&](int i, int p, float q) {
      if constexpr (T) {
        float d = uu[i + 1] - uu[i] + vu[p] - vuc[i];
        if constexpr (F.jet_slabs) d += ju[i];
        return mask_u(i) * s2u[i] * d;
      } else {
        const float e = wet(i) * s2u[i] * (uu[i + 1] - uu[i] + vu[p] - vuc[i] + q);
        if constexpr (S) return e * mu[i]; else return e;
      }
    };
    auto div_v = [&](int i, int p, float q) {
      if constexpr (T) {
        float d = uv[i + 1] - uv[i] + vvc[i] - vv[p];
        if constexpr (F.jet_slabs) d += jv[i];
        return mask_v(i) * s2v[i] * d;
      } else {
        const float e = wet(i) * s2v[i] * (uv[i + 1] - uv[i] + vvc[i] - vv[p] + q);
        if constexpr (S) return e * mv[i]; else return e;
      }
    };
    with_places(bn, north, [&](auto p, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) eu[i] = div_u(i, p(i), 0.0f);
    });
    with_places(bs, south, [&](auto p, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) ev[i] = div_v(i, p(i), 0.0f);
    });
    if (!T && in.jets)
      for_each_jet_end([&](const JetEnd& e) {
        const int i = jet_face_cell(e) - l0;
        if (e.k != k || i < 0 || i >= n) return;
        if (e.code == 1 || e.code == 3)
          eu[i] = div_u(i, north[i], in.qmu(l0 + i, k));
        else
          ev[i] = div_v(i, south[i], in.qmv(l0 + i, k));
      });
  }
}

}  // namespace tamo::momentum_detail
