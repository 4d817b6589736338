// Face fluxes of the centred option (ADVOPT 1) of the flux-corrected
// advection, in sweeps over blocks of consecutive cells.
//
// On three levels the mass fluxes through the west, south and upper faces
// are centred in the present level C:
//   FU(L,K) = UHDY2(L,K) (C(L-1,K) + C(L,K)) / 2,
//   FV(L,K) = VHDX2(L,K) (C(LS,K) + C(L,K)) / 2,
//   FW(L,K) = W2(L,K) (C(L,K) + C(L,K+1)) / 2,
// except that a face between an open-boundary cell and the interior takes
// the upwind value of the interior cell's old level where the flow leaves
// the domain. (On two levels the option takes the upwind fluxes of the old
// level.) The low-order fluxes go to the store of the residual averaging;
// with IHDIFF 2 the horizontal diffusion of the old level then joins the
// horizontal fluxes, which on generalized layers pass through the
// stretched face layers. The same sweep takes the upwind fluxes of the
// wet-cell tables on generalized layers through the stretched face layers.
//
// Reads CON, CON1, UHDY2, VHDX2, W2, AHCELL, HU, HV, SUB, SVB, the face
// geometry, GVCSCU, GVCSCV; writes FLUXU, FLUXV, FLUXW of the scratch and
// MFLXU, MFLXV, MFLXW.
#include "transport/caltran_centred.hpp"

#include <algorithm>

#include "platform/cells.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "transport/advection_kernels.hpp"
#include "transport/pass_sweeps.hpp"

namespace tamo::advection {

namespace {

// The run of layer K of the scratch field v over the cells l0 <= L < l1,
// widened by the dummy cell 1 or LC where the block starts or ends the
// sweep's cells, copied to the store s of constituent NC.
void store_row(const LayerView& v, RArr3& s, int K, int NC, int l0, int l1) {
  if (l1 <= l0) return;  // an empty block of a team's sweep
  const int a = l0 == 2 ? 1 : l0, b = l1 == LA + 1 ? LC + 1 : l1;
  std::copy(row(v, K, a), row(v, K, a) + (b - a), s.ptr(a, K, NC));
}

// The horizontal fluxes of layer K of the block l0 <= L < l1 made final:
// stored (with store), the diffusion of C1 added (Diffuse), through the
// stretched face layers (Gvc).
template <bool Gvc, bool Diffuse>
void finish_faces(const RArr2& C1, const AdvectionScratch& w, bool store, int NC, int K, int l0, int l1,
                  const NeighbourRuns& south) {
  if (store) {
    store_row(w.FLUXU, MFLXU, K, NC, l0, l1);
    store_row(w.FLUXV, MFLXV, K, NC, l0, l1);
  }
  const int n = l1 - l0;
  Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
  if constexpr (Diffuse) {
    ConstRun c1 = row(C1, K, l0), ah = row(AHCELL, K, l0);
    ConstRun su = SUB.ptr(l0), wu = DYFACU.ptr(l0), hu = HU.ptr(l0), ru = RDXFACU.ptr(l0);
    ConstRun sv = SVB.ptr(l0), wv = DXFACV.ptr(l0), hv = HV.ptr(l0), rv = RDYFACV.ptr(l0);
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        fu[i] += adv::diffusive_face_flux(su[i], wu[i], hu[i], ah[i] + ah[i - 1], c1[i - 1], c1[i], ru[i]);
        fv[i] += adv::diffusive_face_flux(sv[i], wv[i], hv[i], ah[sth(i)] + ah[i], c1[sth(i)], c1[i], rv[i]);
      }
    });
  }
  if constexpr (Gvc) {
    ConstRun su = GVCSCU.ptr(l0), sv = GVCSCV.ptr(l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      fu[i] *= su[i];
      fv[i] *= sv[i];
    }
  }
}

// The centred face fluxes of the present level C of the block l0 <= L < l1
// (with final, the horizontal ones made final too) and, with store, the
// vertical ones stored.
template <bool Gvc, bool Diffuse>
void block_fluxes(const RArr2& C, const RArr2& C1, const AdvectionScratch& w, bool store, bool final, int NC,
                  int l0, int l1) {
  const int n = l1 - l0;
  const NeighbourRuns south(LSCELL.ptr(l0), l0, n);
  for (int K = 1; K <= KC; ++K) {
    ConstRun qu = row(UHDY2, K, l0), qv = row(VHDX2, K, l0), c = row(C, K, l0);
    Run fu = row(w.FLUXU, K, l0), fv = row(w.FLUXV, K, l0);
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        fu[i] = qu[i] * 0.5f * (c[i - 1] + c[i]);
        fv[i] = qv[i] * 0.5f * (c[sth(i)] + c[i]);
      }
    });
    if (final) finish_faces<Gvc, Diffuse>(C1, w, store, NC, K, l0, l1, south);
  }
  for (int K = 1; K < KC; ++K) {
    ConstRun qw = row(W2, K, l0), c = row(C, K, l0), cu = row(C, K + 1, l0);
    Run fw = row(w.FLUXW, K, l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) fw[i] = qw[i] * 0.5f * (c[i] + cu[i]);
  }
  if (store)
    for (int K = 0; K <= KC; ++K) store_row(w.FLUXW, MFLXW, K, NC, l0, l1);
}

template <bool Gvc, bool Diffuse>
void centred(const Pass& p, const RArr2& CON, const RArr2& CON1, const AdvectionScratch& w, bool team) {
  const int NC = p.NC;
  const bool store = !Gvc && IRESAVG == 0 && NC >= 1 && NC <= MFLXU.ubound(3);
  // The outflow faces of the open boundaries come between the centred
  // fluxes and their storing and diffusion.
  bool open = false;
  for (const ObcSide& s : adv::master_sides()) open = open || s.count > 0;
  sweep(team, [&](int l0, int l1) { block_fluxes<Gvc, Diffuse>(CON, CON1, w, store, !open, NC, l0, l1); });
  if (!open) return;
  once<true>(team, [&] { centred_outflow_faces(CON1, w); });
  sweep(team, [&](int l0, int l1) {
    const NeighbourRuns south(LSCELL.ptr(l0), l0, l1 - l0);
    for (int K = 1; K <= KC; ++K) finish_faces<Gvc, Diffuse>(CON1, w, store, NC, K, l0, l1, south);
  });
}

// The upwind fluxes of the old level CON1 made final, nothing stored.
template <bool Gvc, bool Diffuse>
void finish_upwind(const Pass& p, const RArr2& CON1, const AdvectionScratch& w, bool team) {
  sweep(team, [&](int l0, int l1) {
    const NeighbourRuns south(LSCELL.ptr(l0), l0, l1 - l0);
    for (int K = 1; K <= KC; ++K) finish_faces<Gvc, Diffuse>(CON1, w, false, p.NC, K, l0, l1, south);
  });
}

// Every combination of the kind of layers and the diffusion as its own
// kernel f<Gvc, Diffuse>.
template <class F>
void by_options(const Pass& p, F&& f) {
  if (p.gvc && IHDIFF == 2)
    f.template operator()<true, true>();
  else if (p.gvc)
    f.template operator()<true, false>();
  else if (IHDIFF == 2)
    f.template operator()<false, true>();
  else
    f.template operator()<false, false>();
}

}  // namespace

void centred_outflow_faces(const RArr2& CON1, const AdvectionScratch& w) {
  for (const ObcSide& s : adv::master_sides())
    for (int i = 1; i <= s.count; ++i) {
      const int L = s.lob(i);
      if (L < 2 || L > LA) continue;
      for (int K = 1; K <= KC; ++K) {
        if (s.side == 'S') {
          const int LN = LNCELL(L);
          if (VHDX2(LN, K) < 0.0f) w.FLUXV(LN, K) = VHDX2(LN, K) * CON1(LN, K);
        } else if (s.side == 'W') {
          if (UHDY2(L + 1, K) < 0.0f) w.FLUXU(L + 1, K) = UHDY2(L + 1, K) * CON1(L + 1, K);
        } else if (s.side == 'E') {
          if (UHDY2(L, K) > 0.0f) w.FLUXU(L, K) = UHDY2(L, K) * CON1(L - 1, K);
        } else {
          if (VHDX2(L, K) > 0.0f) w.FLUXV(L, K) = VHDX2(L, K) * CON1(LSCELL(L), K);
        }
      }
    }
}

void centred_face_fluxes(const Pass& p, const RArr2& CON, const RArr2& CON1, const AdvectionScratch& w, bool team) {
  by_options(p, [&]<bool Gvc, bool Diffuse>() { centred<Gvc, Diffuse>(p, CON, CON1, w, team); });
}

void finish_upwind_faces(const Pass& p, const RArr2& CON1, const AdvectionScratch& w, bool team) {
  by_options(p, [&]<bool Gvc, bool Diffuse>() { finish_upwind<Gvc, Diffuse>(p, CON1, w, team); });
}

void stretch_upwind_faces(const Pass& p, const RArr2& CON1, const AdvectionScratch& w, bool team) {
  finish_upwind<true, false>(p, CON1, w, team);
}

}  // namespace tamo::advection
