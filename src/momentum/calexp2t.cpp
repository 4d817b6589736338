// Explicit momentum forcing of a two-level pass on sigma layers.
//
// Every face-integrated explicit term of the horizontal momentum equations
// (m4/s2): first-order upwind advection of momentum through the cell
// centres, the south-west corners and the layer interfaces, the momentum of
// withdrawal-return jets, the Coriolis and grid-curvature forces, vegetation
// drag, horizontal diffusion, body forces, the non-hydrostatic pressure
// gradient and the baroclinic force at the interfaces. Reads U, V, UHDY,
// VHDX, W, HP, H1P, HU, HV, BUOY, VEGFU, VEGFV (the bottom drag's
// coefficients), HDFUX..HDFVY, FBODYX, FBODYY, PNHYDS, RAMPFAC, GBUOYNOW,
// the wave forcing WVFX, WVFY (wave option 2);
// writes CORCUR, CORFU, CORFV, EXFU, EXFV, their depth integrals CORFUE,
// CORFVE, EXFUE, EXFVE for the free-surface solve, VEGFU, VEGFV (drag
// terms), VEGFUE, VEGFVE, BCFU, BCFV, DPNHDZ, CFMAX, and the right-hand
// sides SHRFU, SHRFV of the interface shear equations in the calling
// thread's first scratch block.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "forcing/forcing.hpp"
#include "input/satellite.hpp"
#include "momentum/kernels.hpp"
#include "momentum/momentum.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

int shear_u_base() { return 0; }
int shear_v_base() { return std::max(NLAYM, 1); }

namespace {

using namespace momentum_detail;

// 1 for a wet cell, 0 for a dry one, over a block's cells; 1 for every
// cell on generalized vertical layers (all), whose forcing takes no notice
// of the wet mask.
inline void wet_factors(float* wet, int l0, int n, bool all = false) {
  const bool* m = WETMASK.ptr(l0);
  for (int i = 0; i < n; ++i) wet[i] = all || m[i] ? 1.0f : 0.0f;
}

// Calls f(std::true_type) on generalized vertical layers and
// f(std::false_type) on sigma layers, so that a sweep's stretched and plain
// forms compile from one body.
template <class F>
inline void by_grid(bool gvc, F&& f) {
  if (gvc)
    f(std::true_type{});
  else
    f(std::false_type{});
}

// Upwind product q u of layer k with the two-layer correction: the term
// c du dq is added to every non-zero product, where du and dq are the
// layer-2-minus-layer-1 differences of the upwind velocity and the transport.
inline float corrected(float q, float dq, float up, float dup, float down, float ddown, float c) {
  const float qu = q > 0.0f ? q * up : q * down;
  const float du = q > 0.0f ? dup : ddown;
  return qu != 0.0f ? qu + c * du * dq : 0.0f;
}

void write_corc1() {
  open_output_file("CORC1.DIA");
  for (int l = 2; l <= LA; ++l) {
    const int ln = LNCELL(l);
    io::fwrite(1, "(3I5,10E13.4)",
               {IL(l), JL(l), ln, V(ln, 1), V(l, 1), DYFACU(l + 1), DYFACU(l), U(l + 1, 1), U(l, 1),
                DXFACV(ln), DXFACV(l), HP(l), CORCUR(l, 1)});
  }
  io::close(1);
}

void write_corc234() {
  open_output_file("CORC2.DIA");
  for (int l = 2; l <= LA; ++l)
    io::fwrite(1, "(2I5,10E13.4)",
               {IL(l), JL(l), CORCUR(l, 1), V(LNCELL(l), 1), V(l, 1), CORCUR(l - 1, 1),
                V(LNWCELL(l), 1), V(l - 1, 1)});
  io::close(1);
  open_output_file("CORC3.DIA");
  for (int l = 2; l <= LA; ++l)
    io::fwrite(1, "(2I5,10E13.4)",
               {IL(l), JL(l), CORCUR(l, 1), U(l + 1, 1), U(l, 1), CORCUR(LSCELL(l), 1),
                U(LSECELL(l), 1), U(LSCELL(l), 1)});
  io::close(1);
  open_output_file("CORC4.DIA");
  io::FList row;
  for (RArr2* f : {&CORFU, &CORFV})
    for (int l = 2; l <= LA; ++l) {
      row.clear();
      row << IL(l) << JL(l);
      for (int k = 1; k <= KC; ++k) row << (*f)(l, k);
      io::fwrite(1, "(2I5,10E13.4)", row);
    }
  io::close(1);
}

// One-sided Coriolis-curvature forces at the inner faces of the elevation
// boundary entries of flag 2, lists taken west, east, south, north.
void one_sided_coriolis() {
  for (int k = 1; k <= KC; ++k) {
    for (int m = 1; m <= NELW; ++m) {
      if (IELW(m) != 2) continue;
      const int le = LELW(m) + 1;
      CORFU(le, k) = 0.5f * SMOMU1(le) * CORCUR(le, k) * (V(le, k) + V(LNCELL(le), k));
    }
    for (int m = 1; m <= NELE; ++m) {
      if (IELE(m) != 2) continue;
      const int l = LELE(m);
      CORFU(l, k) = 0.5f * SMOMU1(l) * CORCUR(l - 1, k) * (V(l - 1, k) + V(LNWCELL(l), k));
    }
    for (int m = 1; m <= NELS; ++m) {
      if (IELS(m) != 2) continue;
      const int ln = LNCELL(LELS(m));
      CORFV(ln, k) = 0.5f * SMOMV1(ln) * CORCUR(ln, k) * (U(ln, k) + U(ln + 1, k));
    }
    for (int m = 1; m <= NELN; ++m) {
      if (IELN(m) != 2) continue;
      const int l = LELN(m);
      const int ls = LSCELL(l);
      CORFV(l, k) = 0.5f * SMOMV1(l) * CORCUR(ls, k) * (U(ls, k) + U(LSECELL(l), k));
    }
  }
}

// The forcing on sigma layers, or with gvc on generalized vertical layers:
// face flows, body forces and the shear equation's face depths times the
// face layer scales GVCSCU, GVCSCV, the Coriolis-curvature coefficient
// times GVCSCL, the layer forces of faces below their bottom active layer
// masked off (SUBK1, SVBK1), every cell whether wet or not, and neither
// horizontal diffusion, the two-layer correction, the one-sided Coriolis
// forces of the open boundaries nor the channel-link momentum.
void two_level_forcing(bool gvc) {
  const float delt = IDTDYN != 0 ? DTDYN : DT;
  const float delti = 1.0f / delt;
  const int nl = std::max(NLAYM, 1);
  const int ni = nl + 1;

  // Work arrays: the four horizontal fluxes in block 2, the two vertical
  // fluxes (interfaces 0..KC) in block 3, the jet momentum in block 4, the
  // shear right-hand sides in block 1. Threads share the main thread's blocks.
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs fuu{&ts.TPSCR2, 0}, fvu{&ts.TPSCR2, nl}, fuv{&ts.TPSCR2, 2 * nl},
      fvv{&ts.TPSCR2, 3 * nl};
  const ScratchSlabs fwu{&ts.TPSCR3, 1}, fwv{&ts.TPSCR3, 1 + ni};
  const ScratchSlabs qmu{&ts.TPSCR4, 0}, qmv{&ts.TPSCR4, nl};
  const ScratchSlabs shu{&ts.TPSCR1, shear_u_base()}, shv{&ts.TPSCR1, shear_v_base()};
  const bool two_layer = !gvc && IEX2TFLG == 1 && KC == 2;
  const bool extrapolate = IAB2T == 1;

  // Clear the work arrays, the layer terms and the depth integrals. Outside
  // the two-layer correction the horizontal fluxes, the face Coriolis forces
  // and the layer terms of cells 2..LA, and the vertical fluxes of the
  // interior interfaces, are all written before they are read: only the
  // dummy cells and the bed and surface interfaces are cleared for them.
  const bool whole = two_layer;
#pragma omp parallel if (LA > NPARCELLS)
  {
    for (int k = 1; k <= KC; ++k) {
      if (!whole) {
#pragma omp single nowait
        for (int l : {1, LC}) {
          fuu(l, k) = fvu(l, k) = fuv(l, k) = fvv(l, k) = 0.0f;
          CORFU(l, k) = CORFV(l, k) = EXFU(l, k) = EXFV(l, k) = 0.0f;
        }
      }
#pragma omp for schedule(static) nowait
      for (int l = 1; l <= LC; ++l) {
        if (whole) {
          fuu(l, k) = fvu(l, k) = fuv(l, k) = fvv(l, k) = 0.0f;
          CORFU(l, k) = CORFV(l, k) = EXFU(l, k) = EXFV(l, k) = 0.0f;
        }
        qmu(l, k) = qmv(l, k) = 0.0f;
        CORCUR(l, k) = 0.0f;
      }
    }
    for (int k = 0; k <= KC; ++k) {
      if (!whole && k > 0 && k < KC && KC >= 2) {
#pragma omp single nowait
        for (int l : {1, LC}) fwu(l, k) = fwv(l, k) = 0.0f;
        continue;
      }
#pragma omp for schedule(static) nowait
      for (int l = 1; l <= LC; ++l) fwu(l, k) = fwv(l, k) = 0.0f;
    }
    for (int k = 1; k <= KS; ++k) {
#pragma omp for schedule(static) nowait
      for (int l = 1; l <= LC; ++l) {
        shu(l, k) = shv(l, k) = 0.0f;
        if (!extrapolate) BCFU(l, k) = BCFV(l, k) = 0.0f;
      }
    }
#pragma omp for schedule(static)
    for (int l = 1; l <= LC; ++l) CORFUE(l) = CORFVE(l) = EXFUE(l) = EXFVE(l) = 0.0f;
  }

  // Horizontal momentum fluxes, first-order upwind with the transport
  // averaged to the flux point: x-momentum through the cell centre (UU) and
  // the south-west corner (VU), y-momentum through the corner (UV) and the
  // centre (VV).
  if (!two_layer) {
    by_grid(gvc, [&](auto stretched) {
      constexpr bool S = decltype(stretched)::value;
      sweep_blocks([&](int l0, int n) {
        float wet[kCellBlock];
        wet_factors(wet, l0, n, S);
        const int* lnc = LNCELL.ptr(l0);
        const int* lsc = LSCELL.ptr(l0);
        const float* gu = S ? GVCSCU.ptr(l0) : nullptr;
        const float* gv = S ? GVCSCV.ptr(l0) : nullptr;
        for (int k = 1; k <= KC; ++k) {
          ConstRun qu = UHDY.ptr(l0, k), qv = VHDX.ptr(l0, k), u = U.ptr(l0, k), v = V.ptr(l0, k);
          Run xuu = fuu.ptr(l0, k), xvu = fvu.ptr(l0, k), xuv = fuv.ptr(l0, k), xvv = fvv.ptr(l0, k);
          // Face flows, times the face layer scale on stretched layers.
          auto fu = [&](int j) { if constexpr (S) return gu[j] * qu[j]; else return qu[j]; };
          auto fv = [&](int j) { if constexpr (S) return gv[j] * qv[j]; else return qv[j]; };
#pragma omp simd
          for (int i = 0; i < n; ++i) {
            const int dn = lnc[i] - l0, ds = lsc[i] - l0;  // neighbours from the block's first cell
            const float uc = 0.5f * (fu(i) + fu(i + 1));
            const float vc = 0.5f * (fv(i) + fv(dn));
            const float usw = 0.5f * (fu(ds) + fu(i));
            const float vsw = 0.5f * (fv(i - 1) + fv(i));
            xuu[i] = wet[i] * upwind(uc, u[i], u[i + 1]);
            xvu[i] = wet[i] * upwind(vsw, u[ds], u[i]);
            xuv[i] = wet[i] * upwind(usw, v[i - 1], v[i]);
            xvv[i] = wet[i] * upwind(vc, v[i], v[dn]);
          }
        }
      });
    });
  } else {
    const float cuu = EX2TPAR(1), cvv = EX2TPAR(2), cuv = EX2TPAR(3);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int l = 2; l <= LA; ++l) {
      if (!WETMASK(l)) continue;
      const int ln = LNCELL(l), ls = LSCELL(l);
      float uc[3], vc[3], usw[3], vsw[3];
      for (int k = 1; k <= 2; ++k) {
        uc[k] = 0.5f * (UHDY(l, k) + UHDY(l + 1, k));
        vc[k] = 0.5f * (VHDX(l, k) + VHDX(ln, k));
        usw[k] = 0.5f * (UHDY(ls, k) + UHDY(l, k));
        vsw[k] = 0.5f * (VHDX(l - 1, k) + VHDX(l, k));
      }
      const float duc = uc[2] - uc[1], dvc = vc[2] - vc[1];
      const float dusw = usw[2] - usw[1], dvsw = vsw[2] - vsw[1];
      auto du = [](const RArr2& f, int c) { return f(c, 2) - f(c, 1); };
      for (int k = 1; k <= 2; ++k) {
        fuu(l, k) = corrected(uc[k], duc, U(l, k), du(U, l), U(l + 1, k), du(U, l + 1), cuu);
        fvu(l, k) = corrected(vsw[k], dvsw, U(ls, k), du(U, ls), U(l, k), du(U, l), cuv);
        fuv(l, k) = corrected(usw[k], dusw, V(l - 1, k), du(V, l - 1), V(l, k), du(V, l), cuv);
        fvv(l, k) = corrected(vc[k], dvc, V(l, k), du(V, l), V(ln, k), du(V, ln), cvv);
      }
    }
  }

  jet_momentum(qmu, qmv);

  // Vertical momentum fluxes at the interior interfaces, upwind with the
  // vertical transport averaged to the face.
  if (KC >= 2) {
    sweep_blocks([&](int l0, int n) {
      float wet[kCellBlock];
      wet_factors(wet, l0, n, gvc);
      const int* lsc = LSCELL.ptr(l0);
      ConstRun au = AREAU.ptr(l0), av = AREAV.ptr(l0);
      for (int k = 1; k <= KS; ++k) {
        ConstRun w = W.ptr(l0, k), u0 = U.ptr(l0, k), u1 = U.ptr(l0, k + 1), v0 = V.ptr(l0, k),
                 v1 = V.ptr(l0, k + 1);
        Run xu = fwu.ptr(l0, k), xv = fwv.ptr(l0, k);
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          const float wu = 0.5f * au[i] * (w[i - 1] + w[i]);
          const float wv = 0.5f * av[i] * (w[lsc[i] - l0] + w[i]);
          xu[i] = wet[i] * upwind(wu, u0[i], u1[i]);
          xv[i] = wet[i] * upwind(wv, v0[i], v1[i]);
        }
      }
    });
  }

  // Coriolis-curvature coefficient: the grid-curvature part is ramped in,
  // the Coriolis part is not.
  const bool all_cells = ICORFORM != 0;
  float cfmax = 0.0f;
#pragma omp parallel reduction(max : cfmax) if (LA > NPARCELLS)
  for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
    for (int l = 1; l <= LA; ++l) {
      fuu(l, k) *= SFULLC(l);
      fvv(l, k) *= SFULLC(l);
      if (l < 2 || (!gvc && !all_cells && !WETMASK(l))) continue;
      float c = (0.5f * RAMPFAC *
                     ((V(l, k) + V(LNCELL(l), k)) * DXDJ(l) - (U(l, k) + U(l + 1, k)) * DYDI(l)) +
                 CORIOLIS(l) * CELLAREA(l)) *
                HP(l);
      if (gvc) c *= GVCSCL(l);
      CORCUR(l, k) = c;
      if (all_cells) cfmax = std::max(cfmax, std::fabs(c) * RCELLAREA(l) * RHP(l));
    }
  }
  if (all_cells) CFMAX = std::max(CORCON, cfmax);
  const bool dump = ICORFORM == 1 && N == NSTEPS;
  if (dump) write_corc1();

  // Coriolis-curvature forces at the faces.
  if (!two_layer) {
    sweep_blocks([&](int l0, int n) {
      float wet[kCellBlock];
      wet_factors(wet, l0, n, gvc);
      const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0), *lnw = LNWCELL.ptr(l0), *lse = LSECELL.ptr(l0);
      ConstRun s1u = SMOMU1.ptr(l0), s1v = SMOMV1.ptr(l0);
      for (int k = 1; k <= KC; ++k) {
        ConstRun cc = CORCUR.ptr(l0, k), u = U.ptr(l0, k), v = V.ptr(l0, k);
        Run cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k);
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          const int ds = lsc[i] - l0;
          cfu[i] = wet[i] * 0.25f * s1u[i] *
                   (cc[i] * (v[i] + v[lnc[i] - l0]) + cc[i - 1] * (v[i - 1] + v[lnw[i] - l0]));
          cfv[i] = wet[i] * 0.25f * s1v[i] *
                   (cc[i] * (u[i] + u[i + 1]) + cc[ds] * (u[ds] + u[lse[i] - l0]));
        }
      }
    });
  } else {
    const float ccx = EX2TPAR(7), ccy = EX2TPAR(8);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int l = 2; l <= LA; ++l) {
      if (!WETMASK(l)) continue;
      const int ln = LNCELL(l), ls = LSCELL(l), lnw = LNWCELL(l), lse = LSECELL(l);
      float vn[3], vw[3], ue[3], us[3];
      for (int k = 1; k <= 2; ++k) {
        vn[k] = V(l, k) + V(ln, k);
        vw[k] = V(l - 1, k) + V(lnw, k);
        ue[k] = U(l, k) + U(l + 1, k);
        us[k] = U(ls, k) + U(lse, k);
      }
      auto dc = [](int c) { return CORCUR(c, 2) - CORCUR(c, 1); };
      const float rx = ccx * (dc(l) * (vn[2] - vn[1]) + dc(l - 1) * (vw[2] - vw[1]));
      const float ry = ccy * (dc(l) * (ue[2] - ue[1]) + dc(ls) * (us[2] - us[1]));
      for (int k = 1; k <= 2; ++k) {
        CORFU(l, k) = 0.25f * SMOMU1(l) * (CORCUR(l, k) * vn[k] + CORCUR(l - 1, k) * vw[k] + rx);
        CORFV(l, k) = 0.25f * SMOMV1(l) * (CORCUR(l, k) * ue[k] + CORCUR(ls, k) * us[k] + ry);
      }
    }
  }
  if (!gvc) one_sided_coriolis();

  // Divergence of the horizontal momentum fluxes plus the jet momentum; on
  // stretched layers the layer forces of a face below its bottom active
  // layer, Coriolis-curvature included, are masked off.
  by_grid(gvc, [&](auto stretched) {
    constexpr bool S = decltype(stretched)::value;
    sweep_blocks([&](int l0, int n) {
      float wet[kCellBlock];
      wet_factors(wet, l0, n, S);
      const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
      ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
      for (int k = 1; k <= KC; ++k) {
        ConstRun xuu = fuu.ptr(l0, k), xvu = fvu.ptr(l0, k), xuv = fuv.ptr(l0, k), xvv = fvv.ptr(l0, k);
        ConstRun ju = qmu.ptr(l0, k), jv = qmv.ptr(l0, k);
        Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          eu[i] = wet[i] * s2u[i] * (xuu[i] - xuu[i - 1] + xvu[lnc[i] - l0] - xvu[i] + ju[i]);
          ev[i] = wet[i] * s2v[i] * (xuv[i + 1] - xuv[i] + xvv[i] - xvv[lsc[i] - l0] + jv[i]);
        }
        if constexpr (S) {
          ConstRun mu = SUBK1.ptr(l0, k), mv = SVBK1.ptr(l0, k);
          Run cu = CORFU.ptr(l0, k), cv = CORFV.ptr(l0, k);
#pragma omp simd
          for (int i = 0; i < n; ++i) {
            eu[i] *= mu[i];
            cu[i] *= mu[i];
            ev[i] *= mv[i];
            cv[i] *= mv[i];
          }
        }
      }
    });
  });
  if (dump) write_corc234();

  // Vegetation drag: the bottom drag's coefficients times the face area and
  // speed; each layer keeps its own drag less the depth-summed coefficient
  // times its velocity, and the depth-mean rate goes to the external solve.
  if (IVEGSW > 0) {
#pragma omp parallel if (LA > NPARCELLS)
    {
#pragma omp for schedule(static)
      for (int l = 1; l <= LC; ++l) VEGFUE(l) = VEGFVE(l) = 0.0f;
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        if (!gvc && !WETMASK(l)) continue;
        for (int k = 1; k <= KC; ++k) {
          const float vu = 0.25f * (V(l - 1, k) + V(l, k) + V(LNWCELL(l), k) + V(LNCELL(l), k));
          const float uv = 0.25f * (U(l, k) + U(l + 1, k) + U(LSECELL(l), k) + U(LSCELL(l), k));
          const float su = gvc ? SUBK1(l, k) : SUB(l), sv = gvc ? SVBK1(l, k) : SVB(l);
          VEGFU(l, k) = su * AREAU(l) * VEGFU(l, k) * std::sqrt(U(l, k) * U(l, k) + vu * vu);
          VEGFV(l, k) = sv * AREAV(l) * VEGFV(l, k) * std::sqrt(V(l, k) * V(l, k) + uv * uv);
          VEGFUE(l) += DZC(k) * VEGFU(l, k);
          VEGFVE(l) += DZC(k) * VEGFV(l, k);
        }
        for (int k = 1; k <= KC; ++k) {
          VEGFU(l, k) *= U(l, k);
          VEGFV(l, k) *= V(l, k);
          EXFU(l, k) += VEGFU(l, k) - VEGFUE(l) * U(l, k);
          EXFV(l, k) += VEGFV(l, k) - VEGFVE(l) * V(l, k);
        }
      }
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        VEGFUE(l) = RAREAU(l) * VEGFUE(l) / HU(l);
        VEGFVE(l) = RAREAV(l) * VEGFVE(l) / HV(l);
      }
    }
  }

  // Horizontal diffusion left by the viscosity routine at the end of the
  // previous step, the body forces, then the non-hydrostatic pressure
  // gradient along the sigma surfaces.
  diffusion_and_body_forces(true, gvc);
  nonhydrostatic_gradient(gvc);

  // Depth integrals for the free-surface solve, open faces only; then the
  // vertical advection, whose depth integral vanishes (masked on stretched
  // layers).
  by_grid(gvc, [&](auto stretched) {
    constexpr bool S = decltype(stretched)::value;
    sweep_blocks([&](int l0, int n) {
      float wet[kCellBlock], cu[kCellBlock], cv[kCellBlock], eu[kCellBlock], ev[kCellBlock];
      wet_factors(wet, l0, n, S);
      layer_sums(l0, n, cu, cv, eu, ev);
      ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
      Run cue = CORFUE.ptr(l0), cve = CORFVE.ptr(l0), xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0);
      const bool* m = WETMASK.ptr(l0);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const bool on = S || m[i];
        cue[i] = on ? sub[i] * cu[i] : cue[i];
        cve[i] = on ? svb[i] * cv[i] : cve[i];
        xue[i] = on ? sub[i] * eu[i] : xue[i];
        xve[i] = on ? svb[i] * ev[i] : xve[i];
      }
      ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
      for (int k = 1; k <= KC; ++k) {
        ConstRun wu0 = fwu.ptr(l0, k - 1), wu1 = fwu.ptr(l0, k), wv0 = fwv.ptr(l0, k - 1), wv1 = fwv.ptr(l0, k);
        Run xu = EXFU.ptr(l0, k), xv = EXFV.ptr(l0, k);
        const float* mu = S ? SUBK1.ptr(l0, k) : nullptr;
        const float* mv = S ? SVBK1.ptr(l0, k) : nullptr;
        const float dzi = DZIC(k);
#pragma omp simd
        for (int i = 0; i < n; ++i) {
          if constexpr (S) {
            xu[i] += mu[i] * s2u[i] * dzi * (wu1[i] - wu0[i]);
            xv[i] += mv[i] * s2v[i] * dzi * (wv1[i] - wv0[i]);
          } else {
            xu[i] += wet[i] * s2u[i] * dzi * (wu1[i] - wu0[i]);
            xv[i] += wet[i] * s2v[i] * dzi * (wv1[i] - wv0[i]);
          }
        }
      }
    });
  });

  // Wave forcing of the radiation stresses, ramped in over NWVRAMP steps,
  // in every layer and in the depth integral (after the face switches).
  if (IWAVEOPT == 2) {
    const float r = wave_ramp();
    sweep_blocks([&](int l0, int n) {
      ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
      Run xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0);
      for (int k = 1; k <= KC; ++k) {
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
    });
  }
  if (!gvc && NMDCH > 0 && IMDCHAN == 3) subgrid_channel_momentum();

  if (KC < 2) return;
  if (gvc)
    baroclinic_forcing_gvc();
  else
    baroclinic_forcing();

  // Right-hand sides of the interface shear equations: the explicit terms
  // are ramped in, the Coriolis-curvature and baroclinic forces are not.
  shear_forcing(shu, shv, HU, HV, U, V, delti, gvc, gvc);
}

}  // namespace

void CALEXP2T() { two_level_forcing(false); }
void CALEXP2TGVC() { two_level_forcing(true); }

}  // namespace tamo
