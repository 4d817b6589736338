// Pieces shared by the explicit momentum routines (see kernels.hpp).
//
// Reads NQWR, QWR, QWRSERT, the jet ends and widths, H1P, DZC, HDFUX..HDFVY,
// FBODYX, FBODYY, PNHYDS, HP, HU, HV, BELV, ZZ, the face switches and
// geometry, CORFU, CORFV, BCFU, BCFV, EXFU, EXFV, RAMPFAC; writes the jet
// slabs, EXFU, EXFV, DPNHDZ and the shear slabs; the wave forcing reads
// WVFX, WVFY, SMOMU2, SMOMV2 and adds to EXFUE, EXFVE, EXFU, EXFV.
#include "momentum/kernels.hpp"

#include <cmath>
#include <type_traits>

#include "forcing/forcing.hpp"
#include "platform/cells.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo::momentum_detail {

void layer_sums(int l0, int n, Run cu, Run cv, Run eu, Run ev) {
  for (int i = 0; i < n; ++i) cu[i] = cv[i] = eu[i] = ev[i] = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    ConstRun cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k), xu = EXFU.ptr(l0, k), xv = EXFV.ptr(l0, k);
    const float dz = DZC(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      cu[i] += dz * cfu[i];
      cv[i] += dz * cfv[i];
      eu[i] += dz * xu[i];
      ev[i] += dz * xv[i];
    }
  }
}

void jet_momentum(const ScratchSlabs& qmu, const ScratchSlabs& qmv) {
  for_each_jet_end([&](const JetEnd& e) {
    const float factor = e.ret ? std::cos(0.017453f * WRANGD(e.n)) : -1.0f;
    const float m = factor * e.q * e.q / (e.width * H1P(e.l) * DZC(e.k) * DZC(e.k));
    const int lf = jet_face_cell(e);
    if (e.code == 1 || e.code == 3)
      qmu(lf, e.k) += m;
    else
      qmv(lf, e.k) += m;
  });
}

namespace {

// The horizontal diffusion of wet cells (with Diffusion) and the body
// forces of every layer (All) or of the top layer divided by its thickness
// (Top) of layer k of the n cells from l0, the switches and the layer
// scales of generalized layers (Gvc) fixed at compile time, so that each
// form is one vector loop.
template <bool Gvc, bool Diffusion, bool All, bool Top>
void diffusion_and_body_of(int l0, int n, int k) {
  Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
  if constexpr (Diffusion) {
    const unsigned char* wet = flags(WETMASK.ptr(l0));
    ConstRun s3u = SMOMU3.ptr(l0), s3v = SMOMV3.ptr(l0);
    ConstRun sku = Gvc ? SUBK1.ptr(l0, k) : s3u, skv = Gvc ? SVBK1.ptr(l0, k) : s3v;
    ConstRun hux = HDFUX.ptr(l0, k), huy = HDFUY.ptr(l0, k), hvx = HDFVX.ptr(l0, k), hvy = HDFVY.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      // A dry cell keeps its terms: chosen without a branch.
      const bool w = wet[i] != 0;
      float du = s3u[i] * (hux[i] + huy[i]), dv = s3v[i] * (hvx[i] + hvy[i]);
      if constexpr (Gvc) du = sku[i] * s3u[i] * (hux[i] + huy[i]), dv = skv[i] * s3v[i] * (hvx[i] + hvy[i]);
      eu[i] = pick(w, eu[i] - du, eu[i]);
      ev[i] = pick(w, ev[i] - dv, ev[i]);
    }
  }
  if constexpr (All || Top) {
    ConstRun au = AREAU.ptr(l0), av = AREAV.ptr(l0);
    ConstRun gu = Gvc ? GVCSCU.ptr(l0) : au, gv = Gvc ? GVCSCV.ptr(l0) : av;
    ConstRun bx = FBODYX.ptr(l0, k), by = FBODYY.ptr(l0, k);
    const float dz = DZC(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      float fu = au[i], fv = av[i];
      if constexpr (Gvc) fu = gu[i] * au[i], fv = gv[i] * av[i];
      if constexpr (All) {
        eu[i] -= fu * bx[i];
        ev[i] -= fv * by[i];
      }
      if constexpr (Top) {
        eu[i] -= fu * bx[i] / dz;
        ev[i] -= fv * by[i] / dz;
      }
    }
  }
}

}  // namespace

void diffusion_and_body_layer(int l0, int n, int k, bool with_body, bool gvc, bool gvc_diffusion) {
  const bool body_all = with_body && (IFBODY == 1 || IUVDASW > 0);
  const bool body_top = with_body && IFBODY == 2 && k == KC;
  const bool diffusion = IHDIFF > 0 && (!gvc || gvc_diffusion);
  if (!diffusion && !body_all && !body_top) return;
  as_type(gvc, [&](auto g) {
    as_type(diffusion, [&](auto d) {
      as_type(body_all, [&](auto a) {
        as_type(body_top, [&](auto t) {
          diffusion_and_body_of<decltype(g)::value, decltype(d)::value, decltype(a)::value,
                                decltype(t)::value>(l0, n, k);
        });
      });
    });
  });
}

void diffusion_and_body_forces(bool with_body, bool gvc, bool gvc_diffusion) {
  if (!diffusion_or_body_forces(with_body, gvc, gvc_diffusion)) return;
  sweep_blocks([&](int l0, int n) {
    for (int k = 1; k <= KC; ++k) diffusion_and_body_layer(l0, n, k, with_body, gvc, gvc_diffusion);
  });
}

void nonhydrostatic_gradient(bool gvc) {
  if (KC < 2 || INONHYD <= 0) return;
#pragma omp parallel if (layered_team())
  {
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      DPNHDZ(l, 1) = (PNHYDS(l, 2) - PNHYDS(l, 1)) * 2.0f / (DZC(1) + DZC(2));
      DPNHDZ(l, KC) = (PNHYDS(l, KC) - PNHYDS(l, KC - 1)) * 2.0f / (DZC(KC) + DZC(KC - 1));
      for (int k = 2; k <= KC - 1; ++k)
        DPNHDZ(l, k) = (PNHYDS(l, k + 1) - PNHYDS(l, k - 1)) * 2.0f /
                       (DZC(k - 1) + 2.0f * DZC(k) + DZC(k + 1));
    }
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const int ls = LSCELL(l);
        const float su = gvc ? SUBK1(l, k) : SUB(l), sv = gvc ? SVBK1(l, k) : SVB(l);
        EXFU(l, k) += su * DYFACU(l) *
                      (HU(l) * (PNHYDS(l, k) - PNHYDS(l - 1, k)) -
                       ((BELV(l) - BELV(l - 1)) + (HP(l) - HP(l - 1)) * ZZ(k)) * 0.5f *
                           (DPNHDZ(l, k) + DPNHDZ(l - 1, k)));
        EXFV(l, k) += sv * DXFACV(l) *
                      (HV(l) * (PNHYDS(l, k) - PNHYDS(ls, k)) -
                       ((BELV(l) - BELV(ls)) + (HP(l) - HP(ls)) * ZZ(k)) * 0.5f *
                           (DPNHDZ(ls, k) + DPNHDZ(l, k)));
      }
    }
  }
}

void shear_forcing(const ScratchSlabs& shu, const ScratchSlabs& shv, const RArr1& hu,
                   const RArr1& hv, const RArr2& u, const RArr2& v, float delti, bool faces,
                   bool gvc, bool dry_zero) {
  // Blocks of cells with the interface loop inside; a dry cell of sigma
  // layers keeps the values its slabs hold (or gets 0 with dry_zero). On
  // generalized vertical layers every cell is formed, with the face depths
  // times the face layer scales.
  const float ramp = RAMPFAC;
  auto sweep = [&](auto faces_c, auto gvc_c, auto dry_c) {
    constexpr bool F = decltype(faces_c)::value, G = decltype(gvc_c)::value, D = decltype(dry_c)::value;
    const SweepBlocks blocks(2, LA, layered_team());
#pragma omp parallel for schedule(static) if (layered_team())
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      for (int k = 1; k <= KS; ++k) shear_interface<F, G, D>(l0, n, k, shu, shv, hu, hv, u, v, delti, ramp);
    }
  };
  auto dry = [&](auto f, auto g) {
    if (dry_zero)
      sweep(f, g, std::true_type{});
    else
      sweep(f, g, std::false_type{});
  };
  auto grid = [&](auto f) {
    if (gvc)
      dry(f, std::true_type{});
    else
      dry(f, std::false_type{});
  };
  if (faces)
    grid(std::true_type{});
  else
    grid(std::false_type{});
}

// Radiation-stress forcing of the waves (WVFX, WVFY, m4/s2 per layer),
// ramped in over the first NWVRAMP steps: its depth integral joins EXFUE,
// EXFVE after their integration and each layer's share joins EXFU, EXFV
// after the vertical advection, under the advection switches only.
void wave_layer(int l0, int n, int k, float r) {
  ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
  Run xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0);
  ConstRun wx = WVFX.ptr(l0, k), wy = WVFY.ptr(l0, k);
  Run xu = EXFU.ptr(l0, k), xv = EXFV.ptr(l0, k);
  const float dz = DZC(k);
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    xue[i] += s2u[i] * r * dz * wx[i];
    xve[i] += s2v[i] * r * dz * wy[i];
    xu[i] += s2u[i] * r * wx[i];
    xv[i] += s2v[i] * r * wy[i];
  }
}

void wave_forcing() {
  const float r = wave_ramp();
  sweep_blocks([&](int l0, int n) {
    for (int k = 1; k <= KC; ++k) wave_layer(l0, n, k, r);
  });
}


}  // namespace tamo::momentum_detail
