// Baroclinic force at the interior layer interfaces of the sigma grid.
//
// For every U and V face and interface K the difference between the
// horizontal buoyancy forces on the layers above and below, taken along the
// sigma surfaces with the correction for their slope, integrated over the
// face (m4/s2). Reads BUOY, HP, HU, HV, BELV, HWFACU, HWFACV (half the face
// width), SUB, SVB (a closed or dry face feels no force), GBUOYNOW; writes BCFU, BCFV for cells 2..LA, wet or
// dry. IMOMALT selects the vertical discretisation: 0 the basic form (with
// IAB2T = 1 extrapolated in time as 1.5 new - 0.5 kept), 1 a higher-order
// integration over neighbouring layers (the basic form for two layers), 2
// a depth-weighted form; any other value leaves BCFU, BCFV as they are.
// On generalized vertical layers (baroclinic_forcing_gvc) option 0 takes
// the stretched basic form (GVCSCU, GVCSCV, SUBK1, SVBK1, GVCSCL).
// Reads BUOYZERO and keeps BCFZERO.
#include <algorithm>
#include <type_traits>

#include "momentum/momentum.hpp"
#include "platform/cells.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"

namespace tamo {

namespace {

// Face of cell l towards its neighbour lb (l-1 for a U face, the south
// neighbour for a V face), with face depth h and switch sw. Static: the bed
// height of a cell is taken as minus its static depth, not its elevation.
template <bool Static>
struct Face {
  int l, lb;
  float h, sw;
  float db(int k) const { return BUOY(l, k) - BUOY(lb, k); }
  float vv(int k) const {
    return (BUOY(l, k + 1) - BUOY(l, k)) + (BUOY(lb, k + 1) - BUOY(lb, k));
  }
  float bed() const {
    if constexpr (Static) return -(HSTATIC(l) - HSTATIC(lb));
    return BELV(l) - BELV(lb);
  }
  float slope(float z) const { return bed() + (HP(l) - HP(lb)) * z; }
};

// Higher-order form for three or more layers: each interface takes the
// along-layer and slope parts of its neighbours with weights 1/4, 3/4, 1/2.
template <class F>
inline float spread(const F& f, int k, float g) {
  float a = 0.0f, p = 0.0f;
  if (k == 1) {
    a = DZC(1) * f.db(1) + 0.75f * DZC(2) * f.db(2) + 0.25f * DZC(3) * f.db(3);
    p = 0.5f * f.vv(1) * f.slope(Z(1)) + 0.25f * f.vv(2) * f.slope(Z(2));
  } else if (k == KS) {
    a = 0.25f * DZC(KS - 1) * f.db(KS - 1) + 0.75f * DZC(KS) * f.db(KS) + DZC(KC) * f.db(KC);
    p = 0.5f * f.vv(KS) * f.slope(Z(KS)) + 0.25f * f.vv(KS - 1) * f.slope(Z(KS - 1));
  } else {
    a = 0.25f * DZC(k - 1) * f.db(k - 1) + 0.75f * DZC(k) * f.db(k) +
        0.75f * DZC(k + 1) * f.db(k + 1) + 0.25f * DZC(k + 2) * f.db(k + 2);
    p = 0.25f * f.vv(k - 1) * f.slope(Z(k - 1)) + 0.5f * f.vv(k) * f.slope(Z(k)) +
        0.25f * f.vv(k + 1) * f.slope(Z(k + 1));
  }
  return f.sw * g * f.h * (f.h * a - p);
}

// Depth-weighted form: buoyancies weighted with the cell depths, the slope
// term taken at the layer centres.
template <class F>
inline float weighted(const F& f, int k, float g) {
  const int l = f.l, lb = f.lb;
  const float hl = HP(l), hb = HP(lb);
  return f.sw * g *
         (f.h * ((hl * BUOY(l, k + 1) - hb * BUOY(lb, k + 1)) * DZC(k + 1) +
                 (hl * BUOY(l, k) - hb * BUOY(lb, k)) * DZC(k)) -
          (BELV(l) - BELV(lb)) *
              ((BUOY(l, k + 1) - BUOY(l, k)) * hl + (BUOY(lb, k + 1) - BUOY(lb, k)) * hb) -
          (hl - hb) * ((hl * BUOY(l, k + 1) + hb * BUOY(lb, k + 1)) * ZZ(k + 1) -
                       (hl * BUOY(l, k) + hb * BUOY(lb, k)) * ZZ(k)));
}

// The kept force b, or +0 when the force is formed afresh: the same
// arithmetic as a kept force cleared to +0, without reading it.
template <bool Fresh>
inline float kept(float b) {
  if constexpr (Fresh)
    return 0.0f;
  else
    return b;
}

// The force of every face of cells l0..l0+n-1 and interface k in the form
// Form (1 higher-order, 2 depth-weighted), combined with the kept force as
// wo BCF + wn force; with Fresh the kept force is taken as +0 unread.
template <int Form, bool Static, bool Fresh>
void face_forces(int l0, int n, int k, float g, float wo, float wn) {
  float* bcfu = BCFU.ptr(l0, k);
  float* bcfv = BCFV.ptr(l0, k);
  for (int i = 0; i < n; ++i) {
    const int l = l0 + i;
    const Face<Static> fu{l, l - 1, HU(l), HWFACU(l) * SUB(l)};
    const Face<Static> fv{l, LSCELL(l), HV(l), HWFACV(l) * SVB(l)};
    float bu, bv;
    if constexpr (Form == 1) {
      bu = spread(fu, k, g);
      bv = spread(fv, k, g);
    } else {
      bu = weighted(fu, k, g);
      bv = weighted(fv, k, g);
    }
    bcfu[i] = wo * kept<Fresh>(bcfu[i]) + wn * bu;
    bcfv[i] = wo * kept<Fresh>(bcfv[i]) + wn * bv;
  }
}

// The parts of the force on the faces of the n cells from l0 that do not
// change from interface to interface, kept for every interface of a
// block: per face (U faces with the cell before, V faces with the south
// cell reached through the block's neighbour runs) the face depth h, the
// factor p = sw g h of the face switch sw, and the interface slope as
// d + e z. On sigma layers (the basic form) h is the face depth, d the bed
// step and e the depth step; on generalized vertical layers h is the face
// depth times the face layer scale, and the heights of an interface in
// both cells are counted down from the surface through the stretched
// layers: z = BELV + HP - GVCSCL HP (1 - Z(k)), the difference grouped so
// that all-active cells give the sigma slope.
struct FaceParts {
  Run h[2], p[2], d[2], e[2];
};

template <bool Static, bool Stretched>
FaceParts face_parts(int l0, int n, float g, const NeighbourRuns& south) {
  // Each thread's parts grow to the longest block it meets and are kept,
  // so that after the first step the sweep allocates nothing.
  thread_local RArr2 store;
  if (store.extent(1) < n) store.ensure(n + kCellBlock, 8);
  FaceParts f;
  for (int s = 0; s < 2; ++s)
    f.h[s] = store.ptr(1, 4 * s + 1), f.p[s] = store.ptr(1, 4 * s + 2), f.d[s] = store.ptr(1, 4 * s + 3),
    f.e[s] = store.ptr(1, 4 * s + 4);
  ConstRun hp = HP.ptr(l0), bed = Static ? HSTATIC.ptr(l0) : BELV.ptr(l0);
  ConstRun hu = HU.ptr(l0), hv = HV.ptr(l0), hwu = HWFACU.ptr(l0), hwv = HWFACV.ptr(l0);
  ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
  // The layer scales, read on generalized layers only.
  ConstRun scl = Stretched ? GVCSCL.ptr(l0) : hp, gsu = Stretched ? GVCSCU.ptr(l0) : hu,
           gsv = Stretched ? GVCSCV.ptr(l0) : hv;
  // The parts of the face between cell i and its neighbour j (indices from
  // l0), of depth h, layer scale sc and switch sw, into slot t of side s.
  auto part = [&](int s, int t, int i, int j, float h, float sc, float sw) {
    const float dbed = Static ? -(bed[i] - bed[j]) : bed[i] - bed[j];
    if constexpr (Stretched) {
      const float hs = h * sc;
      f.h[s][t] = hs;
      f.p[s][t] = sw * g * hs;
      f.d[s][t] = dbed + (hp[i] * (1.0f - scl[i]) - hp[j] * (1.0f - scl[j]));
      f.e[s][t] = scl[i] * hp[i] - scl[j] * hp[j];
    } else {
      f.h[s][t] = h;
      f.p[s][t] = sw * g * h;
      f.d[s][t] = dbed;
      f.e[s][t] = hp[i] - hp[j];
    }
  };
#pragma omp simd
  for (int i = 0; i < n; ++i) part(0, i, i, i - 1, hu[i], gsu[i], hwu[i] * sub[i]);
  south.each([&](auto s_of, int i0, int i1) {
#pragma omp simd
    for (int i = i0; i < i1; ++i) part(1, i, i, s_of(i), hv[i], gsv[i], hwv[i] * svb[i]);
  });
  return f;
}

// The basic form at interface k of the n cells from l0 from the block's
// face parts f, as unit-stride loops reached as in face_parts, combined
// with the kept force as wo BCF + wn force (with Fresh the kept force
// taken as +0 unread): the along-layer buoyancy differences and the
// vertical buoyancy steps against the interface slope. With Stretched
// (generalized vertical layers) only the along-layer differences of the
// face layers the switches SUBK1, SVBK1 of layers k and k + 1 leave open.
template <bool Stretched, bool Fresh>
void basic_face_forces(int l0, int n, int k, float wo, float wn, const NeighbourRuns& south,
                       const FaceParts& f) {
  ConstRun b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
  // The layer switches, read on generalized layers only.
  ConstRun mu0 = nullptr, mu1 = nullptr, mv0 = nullptr, mv1 = nullptr;
  if constexpr (Stretched) {
    mu0 = SUBK1.ptr(l0, k), mu1 = SUBK1.ptr(l0, k + 1);
    mv0 = SVBK1.ptr(l0, k), mv1 = SVBK1.ptr(l0, k + 1);
  }
  Run bcfu = BCFU.ptr(l0, k), bcfv = BCFV.ptr(l0, k);
  const float dz0 = DZC(k), dz1 = DZC(k + 1), z = Z(k);
  // The face parts of side s (0 U faces, 1 V faces) as runs a vector loop
  // can hold.
  ConstRun fh[2] = {f.h[0], f.h[1]}, fp[2] = {f.p[0], f.p[1]}, fd[2] = {f.d[0], f.d[1]},
           fe[2] = {f.e[0], f.e[1]};
  // The force on the face between cell i and its neighbour j (indices from
  // l0) with parts h, p, d, e and layer switches m0, m1.
  auto force = [&](int i, int j, float h, float p, float d, float e, float m0, float m1) {
    const float db1 = b1[i] - b1[j], db0 = b0[i] - b0[j];
    const float vv = (b1[i] - b0[i]) + (b1[j] - b0[j]);
    const float slope = d + e * z;
    float a;
    if constexpr (Stretched)
      a = m1 * dz1 * db1 + m0 * dz0 * db0;
    else
      a = dz1 * db1 + dz0 * db0;
    return p * (h * a - vv * slope);
  };
  {
    ConstRun h = fh[0], p = fp[0], d = fd[0], e = fe[0];
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      float m0 = 1.0f, m1 = 1.0f;
      if constexpr (Stretched) m0 = mu0[i], m1 = mu1[i];
      bcfu[i] = wo * kept<Fresh>(bcfu[i]) + wn * force(i, i - 1, h[i], p[i], d[i], e[i], m0, m1);
    }
  }
  ConstRun h = fh[1], p = fp[1], d = fd[1], e = fe[1];
  south.each([&](auto s_of, int i0, int i1) {
#pragma omp simd
    for (int i = i0; i < i1; ++i) {
      float m0 = 1.0f, m1 = 1.0f;
      if constexpr (Stretched) m0 = mv0[i], m1 = mv1[i];
      bcfv[i] = wo * kept<Fresh>(bcfv[i]) + wn * force(i, s_of(i), h[i], p[i], d[i], e[i], m0, m1);
    }
  });
}

// The forces of every face, one sweep over the blocks shared by the team
// of the enclosing parallel region.
template <int Form, bool Static, bool Fresh>
void all_face_forces(float g, float wo, float wn) {
  const SweepBlocks blocks = SweepBlocks::on_team(2, LA, omp_get_num_threads());
#pragma omp for schedule(static)
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    if constexpr (Form == 0 || Form == 3) {
      constexpr bool Stretched = Form == 3;
      const NeighbourRuns south(LSCELL.ptr(c.l0), c.l0, c.n);
      const FaceParts f = face_parts<Static, Stretched>(c.l0, c.n, g, south);
      for (int k = 1; k <= KS; ++k) basic_face_forces<Stretched, Fresh>(c.l0, c.n, k, wo, wn, south, f);
    } else {
      for (int k = 1; k <= KS; ++k) face_forces<Form, Static, Fresh>(c.l0, c.n, k, g, wo, wn);
    }
  }
}

// With the buoyancy +0 in every cell (and gravity, face depths and widths
// not negative) every form gives a force of +0 on every face, and the
// combination wo BCF + wn 0 is +0 again where the kept force is, or
// wherever wo = 0: those passes leave +0 forces without computing them.
// With fresh the kept force counts as +0 without being read or cleared
// first (a form of none leaves +0 forces).
// Called by every thread of the enclosing parallel region (or outside any),
// which all take the same path; a sweep ends in a barrier (the flag is read
// only at the next call).
template <bool Static>
void forces_by_form(int form, float wo, float wn, bool fresh) {
  if (KC < 2 || (form < 0 && !fresh)) return;
  const float g = GBUOYNOW;
  const bool no_force = BUOYZERO && g >= 0.0f;
  if (form >= 0 && no_force && BCFZERO) return;
  if (form < 0 || (no_force && wo == 0.0f)) {
#pragma omp for schedule(static)
    for (int k = 1; k <= KS; ++k) {
      std::fill(BCFU.ptr(2, k), BCFU.ptr(2, k) + (LA - 1), 0.0f);
      std::fill(BCFV.ptr(2, k), BCFV.ptr(2, k) + (LA - 1), 0.0f);
    }
    if (form < 0) return;
#pragma omp single nowait
    BCFZERO = true;
    return;
  }
  auto by_form = [&](auto fr) {
    constexpr bool Fr = decltype(fr)::value;
    if (form == 0) all_face_forces<0, Static, Fr>(g, wo, wn);
    if (form == 1) all_face_forces<1, Static, Fr>(g, wo, wn);
    if (form == 2) all_face_forces<2, Static, Fr>(g, wo, wn);
    if (form == 3) all_face_forces<3, Static, Fr>(g, wo, wn);
  };
  if (fresh)
    by_form(std::true_type{});
  else
    by_form(std::false_type{});
#pragma omp single nowait
  BCFZERO = false;
}

// The forces by form on a team of their own.
template <bool Static>
void forces_on_team(int form, float wo, float wn) {
#pragma omp parallel if (layered_team())
  forces_by_form<Static>(form, wo, wn, false);
}

// The time weights of the two-level forms: the basic form extrapolated as
// 1.5 new - 0.5 kept with IAB2T = 1, else the new force alone.
float kept_weight() { return IMOMALT == 0 && IAB2T == 1 ? -0.5f : 0.0f; }
float new_weight() { return IMOMALT == 0 && IAB2T == 1 ? 1.5f : 1.0f; }

int form_of_option() {
  if (IMOMALT == 0) return 0;
  if (IMOMALT == 1) return KC <= 2 ? 0 : 1;
  if (IMOMALT == 2) return 2;
  return -1;
}

}  // namespace

void baroclinic_forcing() { baroclinic_forcing(kept_weight(), new_weight()); }

void baroclinic_forcing(float wo, float wn) { forces_on_team<false>(form_of_option(), wo, wn); }

void baroclinic_forcing_static_bed(float wo, float wn) { forces_on_team<true>(0, wo, wn); }

void baroclinic_forcing_gvc() { baroclinic_forcing_gvc(kept_weight(), new_weight()); }

void baroclinic_forcing_gvc(float wo, float wn) {
  forces_on_team<false>(IMOMALT == 0 ? 3 : form_of_option(), wo, wn);
}

void baroclinic_forcing_in_team(bool gvc, bool fresh) {
  if (fresh)
    forces_by_form<false>(gvc && IMOMALT == 0 ? 3 : form_of_option(), kept_weight(), new_weight(), true);
  else
    baroclinic_forcing_in_team(gvc, kept_weight(), new_weight(), false);
}

void baroclinic_forcing_in_team(bool gvc, float wo, float wn, bool static_bed) {
  if (static_bed)
    forces_by_form<true>(0, wo, wn, false);
  else
    forces_by_form<false>(gvc && IMOMALT == 0 ? 3 : form_of_option(), wo, wn, false);
}

}  // namespace tamo
