// Explicit momentum forcing of one pass of the three-time-level drivers:
// CALEXP (IMOMOPT 0, 1, 2) and CALEXP2 (IMOMOPT 5, 6) on sigma layers, with
// CALEXP1 (CALEXP2's forcing with the options 0, 1, 2; no driver selects it),
// COSEXP (an alternative form of CALEXP that no driver selects),
// CALEXPGVC (IMOMOPT 0, 1, 2) on generalized vertical layers.
//
// A leapfrog pass (ISTL = 3) spans DT2 and carries the velocity one level
// back (U1, V1) with the present transports; the two-level correction pass
// (ISTL = 2) spans DT and uses the mean transports of the two levels,
// formed from both levels as the fluxes read them. Every face-integrated term
// (m4/s2): advection of momentum through the cell centres, south-west
// corners and layer interfaces, the withdrawal-return jets, the Coriolis
// and grid-curvature forces (blended with the previous pass's value as
// WTL2 old + WTL1 new), vegetation drag, horizontal diffusion, body forces,
// the non-hydrostatic gradient, the radiation-stress forcing of the waves,
// the baroclinic force at the interfaces and the right-hand sides of the
// interface shear equations.
//
// Reads U, V, U1, V1, UHDY, VHDX, UHDY1, VHDX1, W, W1, HP, H1P, HU, HV, H1U,
// H1V, BUOY, the geometry and term switches (SUB, SVB, SMOMU1..3, SMOMV1..3,
// SFULLC), VEGFU, VEGFV (coefficients), HDFUX..HDFVY, FBODYX, FBODYY,
// PNHYDS, TAUSX, TAUSY, WVFX, WVFY, NWVRAMP, RAMPFAC, GBUOYNOW, WTL1, WTL2.
// Writes CORCUR,
// CORFU, CORFV, EXFU, EXFV, their depth integrals CORFUE, CORFVE, EXFUE,
// EXFVE, VEGFU, VEGFV, VEGFUE, VEGFVE, DPNHDZ, BCFU, BCFV, CFMAX, the work
// levels U2, V2 (the sums of the velocity levels of option 2), and SHRFU,
// SHRFV in the main thread's first scratch block.
//
// On generalized vertical layers (also read: GVCSCL, GVCSCU, GVCSCV, SUBK1,
// SVBK1) the active layers KGVCP..KC of a cell are GVCSCL times thicker:
// the face transports, the Coriolis factor, the body forces and the
// velocity shear of the interface equations carry the layer scale, the
// layer forces, vegetation, diffusion, the non-hydrostatic gradient and the
// vertical advection act on the active face layers only, and the depth
// integrals are taken at the open faces; the wave forcing is that of sigma
// layers, in every layer of the face.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "forcing/forcing.hpp"
#include "momentum/kernels.hpp"
#include "momentum/layer_forces.hpp"
#include "momentum/momentum.hpp"
#include "momentum/pass.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/series.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

using namespace momentum_detail;

namespace momentum_detail {

PassWork pass_work() {
  ThreadScratch& ts = thread_scratch();
  const int nl = std::max(NLAYM, 1);
  const int ni = nl + 1;
  return {{&ts.TPSCR2, 0},      {&ts.TPSCR2, nl},      {&ts.TPSCR2, 2 * nl},
          {&ts.TPSCR2, 3 * nl}, {&ts.TPSCR3, 1},       {&ts.TPSCR3, 1 + ni},
          {&ts.TPSCR4, 0},      {&ts.TPSCR4, nl},      {&ts.TPSCR1, shear_u_base()},
          {&ts.TPSCR1, shear_v_base()}};
}

PassForm pass_form(int istl) {
  PassForm p;
  p.istl = istl;
  p.delt = istl == 2 ? DT : DT2;
  p.delti = 1.0f / p.delt;
  return p;
}

namespace {

// The Coriolis-curvature factor of one block with the metric form, the
// layer scale and the frequency tracking fixed at compile time, the north
// neighbours read unit-stride along each run of one offset.
template <bool InPlace, bool Gvc, bool Track>
float coriolis_block_of(int l0, int n, float ramp) {
  const int* lnc = LNCELL.ptr(l0);
  ConstRun dyu = DYFACU.ptr(l0), dxv = DXFACV.ptr(l0), dydi = DYDI.ptr(l0), dxdj = DXDJ.ptr(l0);
  ConstRun cor = CORIOLIS.ptr(l0), area = CELLAREA.ptr(l0), h = HP.ptr(l0);
  ConstRun ra = RCELLAREA.ptr(l0), rh = RHP.ptr(l0), sc = GVCSCL.ptr(l0);
  const NeighbourRuns north(lnc, l0, n);
  float cfmax = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    ConstRun u = U.ptr(l0, k), v = V.ptr(l0, k);
    Run cc = CORCUR.ptr(l0, k);
    float m = 0.0f;
    north.each([&](auto n_of, int i0, int i1) {
      // Locals, so that the vector loop holds them in registers.
      const float r = ramp;
      float mm = m;
#pragma omp simd reduction(max : mm)
      for (int i = i0; i < i1; ++i) {
        const int dn = n_of(i);
        float cu, cv;
        if constexpr (InPlace)
          cu = dyu[i + 1] - dyu[i], cv = dxv[dn] - dxv[i];
        else
          cu = dydi[i], cv = dxdj[i];
        float c = (0.5f * r * ((v[i] + v[dn]) * cu - (u[i] + u[i + 1]) * cv) + cor[i] * area[i]) * h[i];
        if constexpr (Gvc) c *= sc[i];
        cc[i] = c;
        if constexpr (Track) mm = max_of(mm, std::fabs(c) * ra[i] * rh[i]);
      }
      m = mm;
    });
    if constexpr (Track) cfmax = std::max(cfmax, m);
  }
  return cfmax;
}

}  // namespace

float coriolis_block(int l0, int n, bool in_place, bool gvc, bool track, float ramp) {
  return as_type(in_place, [&](auto ip) {
    return as_type(gvc, [&](auto g) {
      return as_type(track, [&](auto t) {
        return coriolis_block_of<decltype(ip)::value, decltype(g)::value, decltype(t)::value>(l0, n, ramp);
      });
    });
  });
}

// Every flux entry the sweeps do not write: the dummy cells 1 and LC of
// the horizontal and vertical fluxes and of CORCUR, the bed and surface
// interfaces of the vertical fluxes, the jet slabs when jets are added, the
// depth integrals and shear slabs of the dummy cells.
void clear_edges(const PassWork& w, bool jets) {
  for (int k = 1; k <= KC; ++k)
    for (int l : {1, LC}) {
      w.fuu(l, k) = w.fvu(l, k) = w.fuv(l, k) = w.fvv(l, k) = 0.0f;
      CORCUR(l, k) = 0.0f;
    }
  for (int k = 0; k <= KC; ++k) {
    if (k > 0 && k < KC) {
      for (int l : {1, LC}) w.fwu(l, k) = w.fwv(l, k) = 0.0f;
      continue;
    }
    std::fill(w.fwu.ptr(1, k), w.fwu.ptr(1, k) + LC, 0.0f);
    std::fill(w.fwv.ptr(1, k), w.fwv.ptr(1, k) + LC, 0.0f);
  }
  if (jets)
    for (int k = 1; k <= KC; ++k) {
      std::fill(w.qmu.ptr(1, k), w.qmu.ptr(1, k) + LC, 0.0f);
      std::fill(w.qmv.ptr(1, k), w.qmv.ptr(1, k) + LC, 0.0f);
    }
  for (int k = 1; k <= KS; ++k) {
    if (KC < 2) {  // no interface blocks: the slabs stay zero
      std::fill(w.shu.ptr(1, k), w.shu.ptr(1, k) + LC, 0.0f);
      std::fill(w.shv.ptr(1, k), w.shv.ptr(1, k) + LC, 0.0f);
      continue;
    }
    for (int l : {1, LC}) w.shu(l, k) = w.shv(l, k) = 0.0f;
  }
  for (int l : {1, LC}) CORFUE(l) = CORFVE(l) = EXFUE(l) = EXFVE(l) = 0.0f;
}

void level_block(RArr2& out, const RArr2& a, const RArr2& b, float f, int l0, int n, int k) {
  ConstRun x = a.ptr(l0, k), y = b.ptr(l0, k);
  Run o = out.ptr(l0, k);
#pragma omp simd
  for (int i = 0; i < n; ++i) o[i] = f * (x[i] + y[i]);
}

// Horizontal momentum fluxes of layer transports tu, tv carrying the
// velocities du, dv with weight c on the sum of the two transports:
// first-order upwind, or centred (c (q1 + q2)(u1 + u2)); the cell-centre
// fluxes vanish in corner cells (SFULLC = 0).
// With Scaled, each face transport is stretched by its face's layer scale
// (GVCSCU, GVCSCV) to the flow of its active layer.
template <bool Centred, bool Scaled>
void horizontal_fluxes(const PassWork& w, const RArr2& tu, const RArr2& tv, const RArr2& du,
                       const RArr2& dv, float c) {
  sweep_blocks([&](int l0, int n) {
    const int* lnc = LNCELL.ptr(l0);
    const int* lsc = LSCELL.ptr(l0);
    ConstRun sfc = SFULLC.ptr(l0);
    ConstRun gu = GVCSCU.ptr(l0), gv = GVCSCV.ptr(l0);
    for (int k = 1; k <= KC; ++k) {
      ConstRun qu = tu.ptr(l0, k), qv = tv.ptr(l0, k), u = du.ptr(l0, k), v = dv.ptr(l0, k);
      Run xuu = w.fuu.ptr(l0, k), xvu = w.fvu.ptr(l0, k), xuv = w.fuv.ptr(l0, k),
          xvv = w.fvv.ptr(l0, k);
      const auto fu = [&](int j) { return Scaled ? gu[j] * qu[j] : qu[j]; };
      const auto fv = [&](int j) { return Scaled ? gv[j] * qv[j] : qv[j]; };
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int dn = lnc[i] - l0, ds = lsc[i] - l0;
        const float uc = c * (fu(i) + fu(i + 1)), vsw = c * (fv(i - 1) + fv(i));
        const float usw = c * (fu(ds) + fu(i)), vc = c * (fv(i) + fv(dn));
        if constexpr (Centred) {
          xuu[i] = sfc[i] * uc * (u[i] + u[i + 1]);
          xvu[i] = vsw * (u[ds] + u[i]);
          xuv[i] = usw * (v[i - 1] + v[i]);
          xvv[i] = sfc[i] * vc * (v[i] + v[dn]);
        } else {
          xuu[i] = sfc[i] * upwind(uc, u[i], u[i + 1]);
          xvu[i] = upwind(vsw, u[ds], u[i]);
          xuv[i] = upwind(usw, v[i - 1], v[i]);
          xvv[i] = sfc[i] * upwind(vc, v[i], v[dn]);
        }
      }
    }
  });
}

// Vertical momentum fluxes at the interior interfaces from the vertical
// velocity tw averaged to the face with weight c.
template <bool Centred>
void vertical_fluxes(const PassWork& w, const RArr2& tw, const RArr2& du, const RArr2& dv, float c) {
  if (KC < 2) return;
  sweep_blocks([&](int l0, int n) {
    const int* lsc = LSCELL.ptr(l0);
    ConstRun au = AREAU.ptr(l0), av = AREAV.ptr(l0);
    for (int k = 1; k <= KS; ++k) {
      ConstRun wk = tw.ptr(l0, k), u0 = du.ptr(l0, k), u1 = du.ptr(l0, k + 1), v0 = dv.ptr(l0, k),
               v1 = dv.ptr(l0, k + 1);
      Run xu = w.fwu.ptr(l0, k), xv = w.fwv.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float wu = c * au[i] * (wk[i - 1] + wk[i]);
        const float wv = c * av[i] * (wk[lsc[i] - l0] + wk[i]);
        if constexpr (Centred) {
          xu[i] = wu * (u0[i] + u1[i]);
          xv[i] = wv * (v0[i] + v1[i]);
        } else {
          xu[i] = upwind(wu, u0[i], u1[i]);
          xv[i] = upwind(wv, v0[i], v1[i]);
        }
      }
    }
  });
}

void fluxes(const PassWork& w, bool centred, const RArr2& tu, const RArr2& tv, const RArr2& tw,
            const RArr2& du, const RArr2& dv, float c, float cw, bool scaled) {
  if (centred && scaled) horizontal_fluxes<true, true>(w, tu, tv, du, dv, c);
  if (centred && !scaled) horizontal_fluxes<true, false>(w, tu, tv, du, dv, c);
  if (!centred && scaled) horizontal_fluxes<false, true>(w, tu, tv, du, dv, c);
  if (!centred && !scaled) horizontal_fluxes<false, false>(w, tu, tv, du, dv, c);
  if (centred)
    vertical_fluxes<true>(w, tw, du, dv, cw);
  else
    vertical_fluxes<false>(w, tw, du, dv, cw);
}

namespace {

// What multiplies the layer forces of a face: nothing, its open/closed
// switch (SUB, SVB), or its layer switch (SUBK1, SVBK1: the face open and
// the layer active on both sides).
enum class FaceMask { None, Faces, Layers };

// Coriolis-curvature forces blended with the kept ones, and the advective
// divergence plus the jet momentum, at every face of the n cells from l0,
// both times the mask.
template <bool Jets, FaceMask Mask>
void assemble_block(const PassWork& w, int l0, int n) {
  const float w2 = WTL2, w1 = 0.25f * WTL1;
  const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
  // The neighbours read unit-stride along the runs of one offset.
  const NeighbourRuns bn(lnc, l0, n), bs(lsc, l0, n);
  const CompanionRuns nw(bn, LNWCELL.ptr(l0), l0, -1), se(bs, LSECELL.ptr(l0), l0, 1);
  ConstRun s1u = SMOMU1.ptr(l0), s1v = SMOMV1.ptr(l0), s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
  ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
  for (int k = 1; k <= KC; ++k) {
    ConstRun cc = CORCUR.ptr(l0, k), u = U.ptr(l0, k), v = V.ptr(l0, k);
    ConstRun xuu = w.fuu.ptr(l0, k), xvu = w.fvu.ptr(l0, k), xuv = w.fuv.ptr(l0, k),
             xvv = w.fvv.ptr(l0, k);
    ConstRun ju = w.qmu.ptr(l0, k), jv = w.qmv.ptr(l0, k);
    Run cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k), eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
    ConstRun mku = Mask == FaceMask::Layers ? SUBK1.ptr(l0, k) : sub;
    ConstRun mkv = Mask == FaceMask::Layers ? SVBK1.ptr(l0, k) : svb;
    nw.each([&](auto n_of, auto nw_of, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const int dn = n_of(i);
        const float su = Mask == FaceMask::None ? 1.0f : mku[i];
        float mu = xuu[i] - xuu[i - 1] + xvu[dn] - xvu[i];
        if constexpr (Jets) mu += ju[i];
        cfu[i] = su * (w2 * cfu[i] +
                       w1 * s1u[i] * (cc[i] * (v[i] + v[dn]) + cc[i - 1] * (v[i - 1] + v[nw_of(i)])));
        eu[i] = su * s2u[i] * mu;
      }
    });
    se.each([&](auto s_of, auto se_of, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const int ds = s_of(i);
        const float sv = Mask == FaceMask::None ? 1.0f : mkv[i];
        float mv = xuv[i + 1] - xuv[i] + xvv[i] - xvv[ds];
        if constexpr (Jets) mv += jv[i];
        cfv[i] = sv * (w2 * cfv[i] +
                       w1 * s1v[i] * (cc[i] * (u[i] + u[i + 1]) + cc[ds] * (u[ds] + u[se_of(i)])));
        ev[i] = sv * s2v[i] * mv;
      }
    });
  }
}

// Vegetation drag at the open faces (with gvc the active face layers) from
// the velocities one level back: each layer keeps the departure of its drag
// from the depth-mean drag, whose rate (1/s) goes to the external solve.
void vegetation_drag(bool gvc) {
#pragma omp parallel for schedule(static) if (layered_team())
  for (int l = 2; l <= LA; ++l) {
    const int ln = LNCELL(l), ls = LSCELL(l), lnw = LNWCELL(l), lse = LSECELL(l);
    float du = 0.0f, dv = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      const float vu = 0.25f * (V1(l, k) + V1(ln, k) + V1(l - 1, k) + V1(lnw, k));
      const float uv = 0.25f * (U1(l, k) + U1(l + 1, k) + U1(ls, k) + U1(lse, k));
      const float su = gvc ? SUBK1(l, k) : SUB(l), sv = gvc ? SVBK1(l, k) : SVB(l);
      VEGFU(l, k) *= su * AREAU(l) * std::sqrt(U1(l, k) * U1(l, k) + vu * vu);
      VEGFV(l, k) *= sv * AREAV(l) * std::sqrt(V1(l, k) * V1(l, k) + uv * uv);
      du += DZC(k) * VEGFU(l, k);
      dv += DZC(k) * VEGFV(l, k);
    }
    for (int k = 1; k <= KC; ++k) {
      VEGFU(l, k) *= U1(l, k);
      VEGFV(l, k) *= V1(l, k);
      EXFU(l, k) += VEGFU(l, k) - du * U1(l, k);
      EXFV(l, k) += VEGFV(l, k) - dv * V1(l, k);
    }
    VEGFUE(l) = du * RAREAU(l) / H1U(l);
    VEGFVE(l) = dv * RAREAV(l) / H1V(l);
  }
}

}  // namespace

}  // namespace momentum_detail

namespace {

// "MFLUX.DIA" is recreated empty at the first step and opened and closed
// during the first four; nothing is written to it.
void momentum_flux_file() {
  if (N > 4) return;
  const int unit = io::free_unit();
  if (N == 1) {
    io::open(unit, "MFLUX.DIA");
    io::close(unit, io::CloseMode::Delete);
  }
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(unit, "MFLUX.DIA", append);
  io::close(unit);
}

// The compile-time form of a pass's sweeps: centred or upwind fluxes,
// generalized or sigma layers, jet slabs read, face switches applied,
// transports summed from two levels.
struct FaceForm {
  bool centred, gvc, jets, faces, summed;
};

// Calls g with the five switches of f as std::true_type or
// std::false_type, so that each combination compiles to loops without
// choices.
template <class G>
void by_face_form(const FaceForm& f, G&& g) {
  as_type(f.centred, [&](auto c) {
    as_type(f.gvc, [&](auto gv) {
      as_type(f.jets, [&](auto j) {
        as_type(f.faces, [&](auto fa) { as_type(f.summed, [&](auto su) { g(c, gv, j, fa, su); }); });
      });
    });
  });
}

// The transports, carried velocities and weights of the momentum fluxes of
// one pass: layer transports tu, tv and vertical velocity tw carrying du,
// dv, weight c on the horizontal transport sums and cw on the vertical
// ones, first-order upwind or centred. With tf > 0 the transports are tf
// times the sums of the two levels (UHDY + UHDY1, VHDX + VHDX1) and the
// vertical velocity the sum W + W1, formed as the fluxes read them: no
// member after the forcing reads them, and the velocity step forms the
// pass means afresh. With sum_velocities the pass first forms U2, V2 as
// the sums of the two velocity levels.
struct FluxScheme {
  const RArr2 *tu, *tv, *tw, *du, *dv;
  float c, cw;
  bool centred;
  float tf = 0.0f;
  bool sum_velocities = false;
};

// The previous levels of the transports whose sums a pass with tf > 0
// carries.
struct SecondLevels {
  const RArr2 *tu, *tv, *tw;
};
const SecondLevels kSecondLevels{&UHDY1, &VHDX1, &W1};

// The flux of transport q carrying a on its upstream (q > 0) side and b on
// its downstream one: upwind, or centred as q (a + b).
template <bool Centred>
inline float carried(float q, float a, float b) {
  if constexpr (Centred)
    return q * (a + b);
  else
    return upwind(q, a, b);
}

// Per column of the n cells from l0, after every layer force (with
// diffusion first the horizontal diffusion and body forces): the depth
// integrals for the free-surface solve (on generalized layers at the open
// faces only); the vertical advection of momentum, its interface fluxes
// carried from layer to layer (on generalized layers in the active face
// layers only); with waves the radiation-stress forcing ramped by wave_r,
// into the depth integrals and every layer; and, with two or more layers,
// the shear right-hand sides of each interface (the explicit terms ramped
// in by ramp) as soon as both its layers are complete, with the surface
// stress share of a correction pass at the top one.
// With Slabs the interface fluxes are those the pass left in the slabs of
// w (the scheme's transports are not read); with Summed the vertical
// velocity is the sum of the scheme's and the previous level.
template <bool Centred, bool Gvc, bool Faces, bool Slabs = false, bool Summed = false>
void pass_columns(int l0, int n, const FluxScheme& s, const PassForm& p, const PassWork& w,
                  bool diffusion, bool waves, float wave_r, float ramp) {
  if (diffusion)
    for (int k = 1; k <= KC; ++k) diffusion_and_body_layer(l0, n, k, p.extras, p.gvc, p.gvc);
  float cu[kForcingBlock], cv[kForcingBlock], eu[kForcingBlock], ev[kForcingBlock];
  layer_sums(l0, n, cu, cv, eu, ev);
  {
    ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
    Run cue = CORFUE.ptr(l0), cve = CORFVE.ptr(l0), xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      if constexpr (Gvc) {
        cue[i] = cu[i] * sub[i], xue[i] = eu[i] * sub[i];
        cve[i] = cv[i] * svb[i], xve[i] = ev[i] * svb[i];
      } else {
        cue[i] = cu[i], xue[i] = eu[i], cve[i] = cv[i], xve[i] = ev[i];
      }
    }
  }
  const bool layered = KC >= 2;
  bool dry = false;
  if (!Gvc && layered) {
    const unsigned char* m = flags(WETMASK.ptr(l0));
    for (int i = 0; i < n; ++i) dry |= m[i] == 0;
  }
  const NeighbourRuns south(LSCELL.ptr(l0), l0, n);
  ConstRun au = AREAU.ptr(l0), av = AREAV.ptr(l0), s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
  float wu[2][kForcingBlock], wv[2][kForcingBlock];
  for (int i = 0; i < n; ++i) wu[0][i] = wv[0][i] = 0.0f;
  const float cw = s.cw;
  for (int k = 1; k <= KC; ++k) {
    Run xu = EXFU.ptr(l0, k), xv = EXFV.ptr(l0, k);
    if (layered) {
      Run wu0 = wu[(k - 1) & 1], wv0 = wv[(k - 1) & 1], wu1 = wu[k & 1], wv1 = wv[k & 1];
      if constexpr (Slabs) {
        std::copy_n(w.fwu.ptr(l0, k), n, wu1);
        std::copy_n(w.fwv.ptr(l0, k), n, wv1);
      } else if (k < KC) {
        // Vertical momentum fluxes at interface k, the vertical velocity
        // averaged to the face.
        ConstRun wa = s.tw->ptr(l0, k), u0 = s.du->ptr(l0, k), u1 = s.du->ptr(l0, k + 1),
                 v0 = s.dv->ptr(l0, k), v1 = s.dv->ptr(l0, k + 1);
        const float* wb = Summed ? kSecondLevels.tw->ptr(l0, k) : nullptr;
        auto wk = [wa, wb](int j) {
          if constexpr (Summed) return wa[j] + wb[j]; else return wa[j];
        };
        south.each([&](auto s_of, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const float qu = cw * au[i] * (wk(i - 1) + wk(i));
            const float qv = cw * av[i] * (wk(s_of(i)) + wk(i));
            wu1[i] = carried<Centred>(qu, u0[i], u1[i]);
            wv1[i] = carried<Centred>(qv, v0[i], v1[i]);
          }
        });
      } else {
        for (int i = 0; i < n; ++i) wu1[i] = wv1[i] = 0.0f;
      }
      ConstRun mku = Gvc ? SUBK1.ptr(l0, k) : s2u, mkv = Gvc ? SVBK1.ptr(l0, k) : s2v;
      const float dzi = DZIC(k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        float su = s2u[i], sv = s2v[i];
        if constexpr (Gvc) su = s2u[i] * mku[i], sv = s2v[i] * mkv[i];
        xu[i] += su * dzi * (wu1[i] - wu0[i]);
        xv[i] += sv * dzi * (wv1[i] - wv0[i]);
      }
    }
    if (waves) wave_layer(l0, n, k, wave_r);
    if (layered && k >= 2) {
      // A dry cell keeps its right-hand sides: a block without one writes
      // them without reading them first.
      if (dry)
        shear_interface<Faces, Gvc, false>(l0, n, k - 1, w.shu, w.shv, H1U, H1V, U1, V1, p.delti, ramp);
      else
        shear_interface<Faces, Gvc, true>(l0, n, k - 1, w.shu, w.shv, H1U, H1V, U1, V1, p.delti, ramp);
    }
  }
  // The correction pass adds the surface stress to the top interface.
  if (!layered || p.istl != 2) return;
  const float f = CDZFL(KS);
  ConstRun tx = TAUSX.ptr(l0), ty = TAUSY.ptr(l0);
  Run su = w.shu.ptr(l0, KS), sv = w.shv.ptr(l0, KS);
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    su[i] -= f * tx[i];
    sv[i] -= f * ty[i];
  }
}

// One pass of the members built on the layer-force kernel (CALEXP,
// COSEXP, CALEXPGVC, CALEXP2, CALEXP1): the scheme s, the jet momentum
// with jets, the terms of p.
//
// Two sweeps over blocks of cells in one parallel region, the layer loop
// inside: the velocity sums of the scheme, the Coriolis-curvature factor and
// the cleared jet slabs; then, after the baroclinic force and the jet
// momentum, per layer the horizontal momentum fluxes of the block and of
// the rows beside it in block-local buffers, the blended Coriolis forces
// and the flux divergence, and per column the depth integrals, the
// vertical advection, the wave forcing and the shear right-hand sides, the
// horizontal diffusion and body forces first. The column sweep runs on its
// own after the forces added between them (vegetation, diffusion, body
// forces, non-hydrostatic pressure) when vegetation drag or the
// non-hydrostatic gradient is on.
void pass_forcing(const PassForm& p, const FluxScheme& s, bool jets) {
  const PassWork w = pass_work();
  const bool two = s.tf != 0.0f;

  // The dummy cells 1 and LC hold no Coriolis factor, depth integral or
  // shear right-hand side; with one layer there is no shear equation, its
  // right-hand sides stay 0.
  for (int l : {1, LC}) {
    for (int k = 1; k <= KC; ++k) CORCUR(l, k) = 0.0f;
    for (int k = 1; k <= KS; ++k) w.shu(l, k) = w.shv(l, k) = 0.0f;
    CORFUE(l) = CORFVE(l) = EXFUE(l) = EXFVE(l) = 0.0f;
  }
  if (KC < 2)
    for (int k = 1; k <= KS; ++k) {
      std::fill(w.shu.ptr(1, k), w.shu.ptr(1, k) + LC, 0.0f);
      std::fill(w.shv.ptr(1, k), w.shv.ptr(1, k) + LC, 0.0f);
    }

  const bool track = ICORFORM != 0;
  const float ramp = RAMPFAC;
  // The vegetation drag and the non-hydrostatic gradient read the
  // neighbours' velocities and pressures and come before the diffusion and
  // body forces, which act on each face alone: without the first two, the
  // last join the column sweep.
  const bool between = ((p.extras || p.vegetation) && IVEGSW > 0) || (p.extras && KC >= 2 && INONHYD > 0);
  const bool fused = !between;
  const bool diffusion = fused && diffusion_or_body_forces(p.extras, p.gvc, p.gvc);
  const float wave_r = p.waves ? wave_ramp() : 0.0f;
  const FaceForm ff{s.centred, p.gvc, jets, p.faces, two};
  const LayerPass lp{.tu = s.tu, .tv = s.tv, .du = s.du, .dv = s.dv, .tu_b = kSecondLevels.tu,
                     .tv_b = kSecondLevels.tv, .tf = s.tf, .c = s.c, .zero1 = 0.0f, .w2 = WTL2,
                     .w1 = 0.25f * WTL1, .qmu = w.qmu, .qmv = w.qmv, .jets = jets};

  float cfmax = 0.0f;
  const SweepBlocks blocks(2, LA, layered_team());
  const SweepBlocks flux_blocks(2, LA, layered_team(), kForcingBlock);
#pragma omp parallel if (layered_team())
  {
#pragma omp for schedule(static) reduction(max : cfmax)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      for (int k = 1; k <= (s.sum_velocities ? KC : 0); ++k) {
        level_block(U2, U, U1, 1.0f, l0, n, k);
        level_block(V2, V, V1, 1.0f, l0, n, k);
      }
      if (jets)
        for (int k = 1; k <= KC; ++k) {
          std::fill_n(w.qmu.ptr(l0, k), n, 0.0f);
          std::fill_n(w.qmv.ptr(l0, k), n, 0.0f);
        }
      const float m = coriolis_block(l0, n, p.metric_in_place, p.gvc, track, ramp);
      cfmax = std::max(cfmax, m);
    }
    // The baroclinic force at the interfaces depends on the density field
    // alone: formed first, so that each interface's shear right-hand side
    // follows as soon as its layers are done.
    if (KC >= 2) baroclinic_forcing_in_team(p.gvc, WTL2, WTL1, p.static_bed);
    if (jets) {
#pragma omp single
      jet_momentum(w.qmu, w.qmv);
    }
#pragma omp for schedule(static)
    for (int b = 0; b < flux_blocks.count; ++b) {
      const auto [l0, n] = flux_blocks[b];
      by_face_form(ff, [&](auto c, auto g, auto j, auto f, auto su) {
        constexpr bool C = decltype(c)::value, G = decltype(g)::value, F = decltype(f)::value;
        constexpr bool Su = decltype(su)::value;
        constexpr LayerForm form{.stretched = G, .three_level = true, .faces = F,
                                 .jet_slabs = decltype(j)::value, .centred = C, .summed = Su};
        layer_forces<form>(l0, n, lp);
        if (fused) pass_columns<C, G, F, false, Su>(l0, n, s, p, w, diffusion, p.waves, wave_r, ramp);
      });
    }
  }
  if (track) CFMAX = std::max(CORCON, cfmax);
  if (fused) return;

  if ((p.extras || p.vegetation) && IVEGSW > 0) vegetation_drag(p.gvc);
  diffusion_and_body_forces(p.extras, p.gvc, p.gvc);
  if (p.extras) nonhydrostatic_gradient(p.gvc);
  sweep_blocks(
      [&](int l0, int n) {
        by_face_form(ff, [&](auto c, auto g, auto, auto f, auto su) {
          constexpr bool C = decltype(c)::value, G = decltype(g)::value, F = decltype(f)::value;
          pass_columns<C, G, F, false, decltype(su)::value>(l0, n, s, p, w, false, p.waves, wave_r, ramp);
        });
      },
      kForcingBlock);
}

}  // namespace

namespace momentum_detail {

void slab_columns(int l0, int n, const PassForm& p, const PassWork& w, bool diffusion, float wave_r,
                  float ramp) {
  const FluxScheme none{};
  as_type(p.gvc, [&](auto g) {
    as_type(p.faces, [&](auto f) {
      constexpr bool G = decltype(g)::value, F = decltype(f)::value;
      constexpr FaceMask mask = G ? FaceMask::Layers : F ? FaceMask::Faces : FaceMask::None;
      assemble_block<false, mask>(w, l0, n);
      pass_columns<false, G, F, true>(l0, n, none, p, w, diffusion, p.waves, wave_r, ramp);
    });
  });
}

}  // namespace momentum_detail

namespace {

// The leapfrog and correction passes of CALEXP, COSEXP and CALEXPGVC: the
// schemes by ISTL and IMOMOPT, with the transports stretched by the face
// layer scales on generalized layers. A correction pass (and a leapfrog
// pass of an option beyond 2) carries U1, V1 with the mean transports of
// the two levels, the sum of the vertical velocities with weight 1/4;
// option 2 the sum of the two velocity levels with weight 1/4.
void three_level_forcing(const PassForm& p) {
  const bool two = p.istl == 2 || IMOMOPT < 0 || IMOMOPT > 2;
  const bool jets = (two || IMOMOPT == 0) && NQWR > 0;
  FluxScheme s{&UHDY, &VHDX, &W, &U1, &V1, 0.5f, 0.5f, false};
  if (two)
    s = {&UHDY, &VHDX, &W, &U1, &V1, 0.5f, 0.25f, false, 0.5f};
  else if (IMOMOPT == 1)
    s = {&UHDY, &VHDX, &W, &U, &V, 0.25f, 0.25f, true};
  else if (IMOMOPT == 2)
    s = {&UHDY, &VHDX, &W, &U2, &V2, 0.25f, 0.25f, false, 0.0f, true};
  pass_forcing(p, s, jets);
}

}  // namespace

void CALEXP(int ISTL) {
  momentum_flux_file();
  PassForm p = pass_form(ISTL);
  p.faces = p.extras = true;
  p.waves = IWAVEOPT > 0;
  three_level_forcing(p);
}

// The alternative form of CALEXP, which no driver or option selects:
// CALEXP's schemes and jets, vegetation and diffusion without body forces
// or the non-hydrostatic gradient, no face switches on the forces, the
// curvature metric from the face widths, the baroclinic basic form with the
// bed at minus the static depth.
void COSEXP(int ISTL) {
  PassForm p = pass_form(ISTL);
  p.metric_in_place = p.static_bed = p.vegetation = true;
  p.waves = IWAVEOPT > 0;
  three_level_forcing(p);
}

// The depth-mean Coriolis forces of solver option 14 are not formed: the
// reader lets this member solve by 9 or 99 only.
void CALEXPGVC(int ISTL) {
  momentum_flux_file();
  PassForm p = pass_form(ISTL);
  p.faces = p.extras = p.gvc = true;
  p.waves = IWAVEOPT > 0;
  three_level_forcing(p);
}

namespace {

// The advection schemes of the reduced upwind members: upwind carrying the
// velocity one level back, centred carrying the present velocity, upwind
// carrying the sum of the two velocity levels, and the two-level form of
// every correction pass (level sums of the transports carrying U1, V1).
enum class ReducedScheme { UpwindOld, Centred, UpwindSum, TwoLevel };

// CALEXP2 and CALEXP1: one body, the scheme chosen by the member. The
// three-level runs have no dynamic step (the reader sets IDTDYN = 0 without
// the two-level mode), so the pass spans DT or DT2. Only the full wave
// field (IWAVEOPT 2) forces these members.
void reduced_forcing(int ISTL, ReducedScheme scheme) {
  PassForm p = pass_form(ISTL);
  p.metric_in_place = p.static_bed = true;
  p.waves = IWAVEOPT >= 2;
  FluxScheme s{&UHDY, &VHDX, &W, &U1, &V1, 0.5f, 0.5f, false};
  switch (scheme) {
    case ReducedScheme::UpwindOld:
      break;
    case ReducedScheme::Centred:
      s = {&UHDY, &VHDX, &W, &U, &V, 0.25f, 0.25f, true};
      break;
    case ReducedScheme::UpwindSum:
      s = {&UHDY, &VHDX, &W, &U2, &V2, 0.25f, 0.25f, false, 0.0f, true};
      break;
    case ReducedScheme::TwoLevel:
      // The sums of the two levels, carried with weight 1/4.
      s = {&UHDY, &VHDX, &W, &U1, &V1, 0.25f, 0.25f, false, 1.0f};
      break;
  }
  pass_forcing(p, s, false);
}

}  // namespace

// IMOMOPT 5: upwind carrying U1, V1; 6: upwind carrying U + U1.
void CALEXP2(int ISTL) {
  ReducedScheme scheme = ReducedScheme::TwoLevel;
  if (ISTL == 3 && IMOMOPT == 5) scheme = ReducedScheme::UpwindOld;
  if (ISTL == 3 && IMOMOPT == 6) scheme = ReducedScheme::UpwindSum;
  reduced_forcing(ISTL, scheme);
}

// The same forcing with the advection options of CALEXP: 0 upwind carrying
// U1, V1; 1 centred carrying U, V; 2 upwind carrying U + U1. No driver
// selects it.
void CALEXP1(int ISTL) {
  ReducedScheme scheme = ReducedScheme::TwoLevel;
  if (ISTL == 3 && IMOMOPT == 0) scheme = ReducedScheme::UpwindOld;
  if (ISTL == 3 && IMOMOPT == 1) scheme = ReducedScheme::Centred;
  if (ISTL == 3 && IMOMOPT == 2) scheme = ReducedScheme::UpwindSum;
  reduced_forcing(ISTL, scheme);
}

}  // namespace tamo
