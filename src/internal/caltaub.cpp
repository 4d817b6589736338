// Bottom drag coefficients of the U and V faces by the log law.
//
// The bottom stress of the momentum and external-mode routines is the drag
// coefficient STBX (STBY) times the face speed times the velocity. With
// several layers (or IBSTROPT4 = 1) the coefficient follows the log law
// over the bottom layer, for a rough bed 0.16 / ln^2(1 + dz H / (2 z0)),
// for a smooth bed (roughness height 1e-6 m or less) a viscous law; a
// single layer uses the depth-averaged law 0.16 / (ln(H / z0) - 1)^2 with
// H / z0 at least 7.5. From the second call on each coefficient is limited
// by the stability bound CDLIMFAC STBXINI H / (2 DT |u|). Vegetation adds
// per-layer resistance coefficients VEGFU, VEGFV; each sub-grid channel
// link gets its friction CHFRIC. With the wave-current boundary layer
// (IWCBLOPT > 0) the drag follows that layer instead (caltaub_waves.cpp).
//
// Reads U, V, U1, V1 (in the faces' bottom active layers KGVCU, KGVCV), V1ATU,
// U1ATV, GVCSCU, GVCSCV, KGVCP, HP, H1P, H1U, H1V, RHU, RHV, ZROUGH, the
// cell sizes, SED (class 1 with IMUDVIS > 0), IVEGTYP and the vegetation
// class tables, the link flows; writes STBX, STBY, STBXINI, STBYINI (first
// call), BFEXPWT, BFIMPWT, CDLIMFAC, VEGFU, VEGFV, CHFRIC and "CBOT.LOG".
#include <algorithm>
#include <cmath>
#include <string>

#include "input/satellite.hpp"
#include "internal/internal.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"

namespace tamo {

float VISMUD(float c) {
  float b = 0.0f;
  if (c <= 25667.0f)
    b = 1.16883e-4f * c;
  else if (c >= 36667.0f)
    b = 1.52646e-6f * c + 3.125f;
  else
    b = ((36667.0f - c) * 3.000036f + (c - 25667.0f) * 3.1809707f) / 11000.0f;
  return 1.0e-6f * std::pow(10.0f, b);
}

namespace {

// Class table value of vegetation class m; class 0 (no vegetation) reads 0.
float veg(const RArr1& table, int m) { return m >= 1 ? table.value_or(m, 0.0f) : 0.0f; }

// Frontal area over fluid fraction of a cell's class (1/m), 0 without vegetation.
float veg_density(int l) {
  const int m = IVEGTYP(l);
  const float open = veg(VEGPORC, m);
  return m >= 1 && open != 0.0f ? veg(VEGAREA, m) / open : 0.0f;
}

// Stops before the first step on a cell whose vegetation class is not one
// of the classes of "VEGE.INP".
void check_vegetation_classes() {
  for (int l = 2; l <= LA; ++l) {
    const int m = IVEGTYP(l);
    if (m >= 0 && m <= NVEGCLS) continue;
    fatal({" VEGETATION CLASS " + std::to_string(m) + " OF THE CELL I,J = " +
               std::to_string(IL(l)) + "," + std::to_string(JL(l)) + " IN DXDY.INP",
           " IS NOT ONE OF THE " + std::to_string(NVEGCLS) + " CLASSES OF VEGE.INP"},
          {6, 7, 8});
  }
}

// Width-weighted roughness heights of the U and V face (m).
float z0u(int l) {
  return 0.5f * (DXCELL(l - 1) * ZROUGH(l - 1) + DXCELL(l) * ZROUGH(l)) * RDXFACU(l);
}
float z0v(int l) {
  const int ls = LSCELL(l);
  return 0.5f * (DYCELL(l) * ZROUGH(l) + DYCELL(ls) * ZROUGH(ls)) * RDYFACV(l);
}

// Previous-level speeds of the faces in their bottom active layer (m/s):
// layer 1 on sigma layers, KGVCU, KGVCV on generalized vertical layers.
float speed_u(int l) {
  const float u = U1(l, KGVCU(l));
  return std::sqrt(u * u + 1e-12f + V1ATU(l) * V1ATU(l));
}
float speed_v(int l) {
  const float v = V1(l, KGVCV(l));
  return std::sqrt(U1ATV(l) * U1ATV(l) + 1e-12f + v * v);
}

// Thickness of the bottom active layer of the faces as a fraction of the
// face depth: the layer fraction times the face's layer scale.
float bottom_layer_u(int l) { return GVCSCU(l) * DZC(KGVCU(l)); }
float bottom_layer_v(int l) { return GVCSCV(l) * DZC(KGVCV(l)); }

// Log law over the bottom layer of thickness fraction dz: 0.16 / ln^2(1 + dz max(z0, H) / (2 z0)),
// 0 without roughness.
float layer_law(float z0, float h, float dz) {
  if (z0 <= 0.0f) return 0.0f;
  const float r = std::log(1.0f + 0.5f * dz * std::max(z0, h) / z0);
  return 0.16f / (r * r);
}

// Depth-averaged log law with H / z0 at least 7.5, 0 without roughness.
float depth_law(float z0, float h) {
  if (z0 <= 0.0f) return 0.0f;
  const float r = std::log(std::max(7.5f, std::max(z0, h) / z0)) - 1.0f;
  return 0.16f / (r * r);
}

// Log-law drag of the wet rough-bed faces of the cells l0 .. l0 + n - 1
// (roughness height above 1e-6 m), limited by the stability bound unless
// the step is dynamic (IDTDYN > 0, bound 1000). The arguments of the
// logarithms and the bounds are vector loops over the block, the
// logarithms one call per face, the coefficients a vector loop again; the
// other cells keep their coefficients.
void rough_drag_block(int l0, int n, float lim2) {
  // Per face: the bottom active layer's velocity and thickness fraction,
  // and the roughness-weighted width of the south cell (gathers), then the
  // roughness heights, the arguments of the logarithms and the bounds.
  float u[kCellBlock], v[kCellBlock], dzu[kCellBlock], dzv[kCellBlock], zs[kCellBlock];
  float au[kCellBlock], av[kCellBlock], zu[kCellBlock], zv[kCellBlock], cu[kCellBlock], cv[kCellBlock];
  const float lim = CDLIMFAC, damp = ABDAMP;
  ConstRun siu = STBXINI.ptr(l0), siv = STBYINI.ptr(l0), h1u = H1U.ptr(l0), h1v = H1V.ptr(l0);
  ConstRun vu = V1ATU.ptr(l0), uv = U1ATV.ptr(l0), scu = GVCSCU.ptr(l0), scv = GVCSCV.ptr(l0);
  ConstRun dx = DXCELL.ptr(l0), dy = DYCELL.ptr(l0), z0 = ZROUGH.ptr(l0), rdxu = RDXFACU.ptr(l0), rdyv = RDYFACV.ptr(l0);
  const int *ls = LSCELL.ptr(l0), *kbu = KGVCU.ptr(l0), *kbv = KGVCV.ptr(l0);
  for (int i = 0; i < n; ++i) {
    const int l = l0 + i;
    u[i] = U1(l, kbu[i]), v[i] = V1(l, kbv[i]);
    dzu[i] = DZC(kbu[i]), dzv[i] = DZC(kbv[i]);
    zs[i] = DYCELL(ls[i]) * ZROUGH(ls[i]);
  }
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const float zsu = 0.5f * (dx[i - 1] * z0[i - 1] + dx[i] * z0[i]) * rdxu[i];
    const float zsv = 0.5f * (dy[i] * z0[i] + zs[i]) * rdyv[i];
    zu[i] = zsu, zv[i] = zsv;
    au[i] = 1.0f + 0.5f * (scu[i] * dzu[i]) * max_of(zsu, h1u[i]) / zsu;
    av[i] = 1.0f + 0.5f * (scv[i] * dzv[i]) * max_of(zsv, h1v[i]) / zsv;
  }
  if (IDTDYN <= 0) {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      cu[i] = lim * siu[i] * h1u[i] / (lim2 * std::sqrt(u[i] * u[i] + 1e-12f + vu[i] * vu[i]));
      cv[i] = lim * siv[i] * h1v[i] / (lim2 * std::sqrt(uv[i] * uv[i] + 1e-12f + v[i] * v[i]));
    }
  } else {
    std::fill(cu, cu + n, 1000.0f);
    std::fill(cv, cv + n, 1000.0f);
  }
  for (int i = 0; i < n; ++i) {
    au[i] = std::log(au[i]);
    av[i] = std::log(av[i]);
  }
  // A face without roughness has no drag.
  Run stbx = STBX.ptr(l0), stby = STBY.ptr(l0);
  const unsigned char* wet = flags(WETMASK.ptr(l0));
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const bool on = (wet[i] != 0) & (z0[i] > 1e-6f);
    const float lawu = pick(zu[i] <= 0.0f, 0.0f, 0.16f / (au[i] * au[i]));
    const float lawv = pick(zv[i] <= 0.0f, 0.0f, 0.16f / (av[i] * av[i]));
    stbx[i] = pick(on, min_of(cu[i], damp * siu[i] * lawu), stbx[i]);
    stby[i] = pick(on, min_of(cv[i], damp * siv[i] * lawv), stby[i]);
  }
}

void vegetation(bool layered, bool first) {
  const float vmin = VEGSCL;
  const float lim2 = 2.0f * DT;
  const int kmax = layered ? KC : 1;
  for (int k = 1; k <= kmax; ++k) {
    const RArr2& ur = first ? U1 : U;
    const RArr2& vr = first ? V1 : V;
    for (int l = 2; l <= LA; ++l) {
      if (!WETMASK(l)) continue;
      const int ln = LNCELL(l), ls = LSCELL(l), lnw = LNWCELL(l), lse = LSECELL(l);
      auto qu_of = [&](const RArr2& u, const RArr2& v) {
        const float vu = 0.25f * (v(l - 1, k) + v(l, k) + v(ln, k) + v(lnw, k));
        return std::sqrt(u(l, k) * u(l, k) + 1e-12f + vu * vu);
      };
      auto qv_of = [&](const RArr2& u, const RArr2& v) {
        const float uv = 0.25f * (u(l, k) + u(l + 1, k) + u(ls, k) + u(lse, k));
        return std::sqrt(v(l, k) * v(l, k) + 1e-12f + uv * uv);
      };
      const float qu = qu_of(U, V), qv = qv_of(U, V);
      const float qur = qu_of(ur, vr), qvr = qv_of(ur, vr);
      const int m = IVEGTYP(l);
      // A cell without vegetation gives its faces no coefficient.
      if (m < 1) {
        VEGFU(l, k) = VEGFV(l, k) = 0.0f;
        continue;
      }
      auto stem = [&](int mb, float q) {
        if (IBSTROPT2 != 1) return 1.0f;
        const float r = 1.0f + 1e-5f / ((veg(VEGDIA, m) + veg(VEGDIA, mb)) * q);
        return r > 1.0f ? r - 0.5f : r;
      };
      const float cdu = stem(IVEGTYP(l - 1), qur) * veg(VEGFAC4, m);
      const float cdv = stem(IVEGTYP(ls), qvr) * veg(VEGFAC4, m);
      auto depth = [&](int x) {
        const float h = HP(x), top = veg(VEGHT, IVEGTYP(x));
        if (!layered) return std::min(top, h);
        return static_cast<float>(k) / static_cast<float>(KC) * h <= top ? h : 0.0f;
      };
      const float cmaxu = CDLIMFAC * STBXINI(l) * H1U(l) / (lim2 * std::max(qu, vmin));
      const float cmaxv = CDLIMFAC * STBYINI(l) * H1V(l) / (lim2 * std::max(qv, vmin));
      const float al = veg_density(l), hl = depth(l);
      VEGFU(l, k) = std::min(cmaxu, 0.25f * RDXFACU(l) * cdu *
                                        (DXCELL(l) * hl * al + DXCELL(l - 1) * depth(l - 1) * veg_density(l - 1)));
      VEGFV(l, k) = std::min(cmaxv, 0.25f * RDYFACV(l) * cdv *
                                        (DYCELL(l) * hl * al + DYCELL(ls) * depth(ls) * veg_density(ls)));
    }
  }
}

void channel_links() {
  CHFRIC.ensure(NMDCH);
  for (int i = 1; i <= NMDCH; ++i) {
    const int lh = LCHNH(i);
    int lc = 0;
    float d = 0.0f, b = 0.0f, q = 0.0f;
    if (ICHNTYP(i) == 1) {
      lc = LCHNU(i);
      d = DXCELL(lc);
      b = 0.5f * DYCELL(lc);
      q = QCHNU(i);
    } else if (ICHNTYP(i) == 2) {
      lc = LCHNV(i);
      d = DYCELL(lc);
      b = 0.5f * DXCELL(lc);
      q = QCHNV(i);
    } else {
      continue;
    }
    const float w = CHNLEN(i);
    const float hc = (H1P(lc) * b + w * H1P(lh)) / (w + b);
    const float zc = (ZROUGH(lc) * b + w * ZROUGH(lh)) / (w + b);
    const float c1 = depth_law(zc, hc);
    const float c2 = hc * hc * d / ((q + 1e-12f) * 2.0f * DT);
    float f = std::max({c1, c2, 0.1f});
    if (IVEGSW > 0 && IVEGTYP(lc) > 0)
      f += 0.5f * (w * H1P(lh) * veg_density(lh) + b * H1P(lc) * veg_density(lc)) / (w + b);
    CHFRIC(i) = f;
  }
}

void write_cbot() {
  io::FList row;
  for (int l = 2; l <= LA; ++l) {
    const int m = IVEGTYP(l);
    io::fwrite(1, "(4I5,5E12.4)",
               {N, IL(l), JL(l), m, veg(VEGPORC, m), veg(VEGPORC, IVEGTYP(l - 1)),
                veg(VEGPORC, IVEGTYP(LSCELL(l))), STBX(l), STBY(l)});
    for (RArr2* f : {&VEGFU, &VEGFV}) {
      row.clear();
      for (int k = 1; k <= KC; ++k) row << (*f)(l, k);
      io::fwrite(1, "(15X,10E12.4)", row);
    }
  }
}

}  // namespace

void CALTAUB(int ISTL, int I2TL) {
  const bool first = ITAUBFST != 0;
  if (IWCBLOPT > 0) {
    wave_current_drag(ISTL, I2TL, first);
    ITAUBFST = 0;
    return;
  }
  if (first) {
    if (IVEGSW > 0) check_vegetation_classes();
    if (IBSTROPT3 <= 0) {
      BFEXPWT = 1.0f, BFIMPWT = 0.0f, CDLIMFAC = 0.5f;
    } else if (IBSTROPT3 == 1) {
      BFEXPWT = 0.45f, BFIMPWT = 0.55f, CDLIMFAC = 10.0f;
    } else {
      BFEXPWT = 0.0f, BFIMPWT = 1.0f, CDLIMFAC = 100.0f;
    }
    if (IVEGSW >= 2) {
      open_output_file("CBOT.LOG");
      io::close(1);
    }
    for (int l = 2; l <= LA; ++l) {
      STBXINI(l) = STBX(l);
      STBYINI(l) = STBY(l);
    }
    STBX.fill(0.0f);
    STBY.fill(0.0f);
    VEGFU.fill(0.0f);
    VEGFV.fill(0.0f);
    ITAUBFST = 0;
  }
  if (IVEGSW >= 2) {
    io::OpenOptions append;
    append.position = io::FilePosition::Append;
    if (io::open(1, "CBOT.LOG", append) != io::IoStatus::Ok)
      fatal(" THE OUTPUT FILE CBOT.LOG CANNOT BE WRITTEN", {6, 8});
  }
  if (IVEGSW == 0) VEGSCL = 1e-12f;

  const float lim2 = 2.0f * DT;
  const bool layered = KC > 1 || IBSTROPT4 == 1;
  if (layered) {
    const float c = 0.0258f * std::pow(COEFR4, 0.2857143f);
    // The smooth-bed faces of a block (roughness height at most 1e-6 m),
    // then its rough-bed faces: one sweep over the blocks.
    auto smooth_drag = [c, lim2](int l) {
      const float qu = speed_u(l), qv = speed_v(l);
      float nuu = TAUBPAR, nuv = TAUBPAR;
      if (IMUDVIS > 0) {
        const int kb = KGVCP(l);  // the cell's bottom active layer
        nuu = VISMUD(0.5f * (SED(l, kb, 1) + SED(l - 1, kb, 1)));
        nuv = VISMUD(0.5f * (SED(l, kb, 1) + SED(LSCELL(l), kb, 1)));
      }
      const float cdlu = qu > 0.0f ? 0.2857143f * nuu * RHU(l) / qu : 0.0f;
      const float cdlv = qv > 0.0f ? 0.2857143f * nuv * RHV(l) / qv : 0.0f;
      const float cmaxu = CDLIMFAC * STBXINI(l) * H1U(l) / (lim2 * qu);
      const float cmaxv = CDLIMFAC * STBYINI(l) * H1V(l) / (lim2 * qv);
      STBX(l) = std::min(cmaxu, STBXINI(l) * c * cdlu * ABDAMP);
      STBY(l) = std::min(cmaxv, STBYINI(l) * c * cdlv * ABDAMP);
    };
    const SweepBlocks blocks(2, LA, layered_team());
#pragma omp parallel for schedule(static) if (layered_team())
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock cb = blocks[b];
      for (int l = cb.l0; l < cb.l0 + cb.n; ++l)
        if (WETMASK(l) && !(ZROUGH(l) > 1e-6f)) smooth_drag(l);
      rough_drag_block(cb.l0, cb.n, lim2);
    }
    // The first call leaves the unlimited coefficients of every cell.
    if (first)
      for (int l = 2; l <= LA; ++l) {
        STBX(l) = STBXINI(l) * ABDAMP * layer_law(z0u(l), H1U(l), bottom_layer_u(l));
        STBY(l) = STBYINI(l) * ABDAMP * layer_law(z0v(l), H1V(l), bottom_layer_v(l));
      }
  } else {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int l = 2; l <= LA; ++l) {
      if (!WETMASK(l)) continue;
      const float cmaxu = CDLIMFAC * STBXINI(l) * H1U(l) / (lim2 * speed_u(l));
      const float cmaxv = CDLIMFAC * STBYINI(l) * H1V(l) / (lim2 * speed_v(l));
      STBX(l) = std::min(cmaxu, STBXINI(l) * depth_law(z0u(l), H1U(l)));
      STBY(l) = std::min(cmaxv, STBYINI(l) * depth_law(z0v(l), H1V(l)));
    }
  }

  if (IVEGSW > 0) vegetation(layered, first);
  if (NMDCH > 0) channel_links();
  if (IVEGSW >= 2) {
    if (KC > 1) write_cbot();
    io::close(1);
  }
}

}  // namespace tamo
