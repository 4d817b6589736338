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
#include <utility>

#include "forcing/forcing.hpp"
#include "input/satellite.hpp"
#include "momentum/kernels.hpp"
#include "momentum/layer_forces.hpp"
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
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

int shear_u_base() { return 0; }
int shear_v_base() { return std::max(NLAYM, 1); }

namespace {

using namespace momentum_detail;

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

// Whether an elevation boundary entry of flag 2 takes the one-sided
// Coriolis-curvature forces at its inner face.
bool one_sided_entries() {
  const std::pair<int, const IArr1*> sides[] = {{NELW, &IELW}, {NELE, &IELE}, {NELS, &IELS}, {NELN, &IELN}};
  for (const auto& [n, flag] : sides)
    for (int m = 1; m <= n; ++m)
      if ((*flag)(m) == 2) return true;
  return false;
}

// The forcing on sigma layers, or with gvc on generalized vertical layers:
// face flows, body forces and the shear equation's face depths times the
// face layer scales GVCSCU, GVCSCV, the Coriolis-curvature coefficient
// times GVCSCL, the layer forces of faces below their bottom active layer
// masked off (SUBK1, SVBK1), every cell whether wet or not, and neither
// horizontal diffusion, the two-layer correction, the one-sided Coriolis
// forces of the open boundaries nor the channel-link momentum.
//
// Three sweeps over blocks of cells, the layer loop inside: the
// Coriolis-curvature coefficients; then per layer the horizontal momentum
// fluxes of the block and of the rows beside it in block-local buffers,
// the face Coriolis forces and the flux divergence; then the depth
// integrals, the vertical advection with its interface fluxes carried from
// layer to layer, and the shear right-hand sides of each interface as soon
// as both its layers are complete, the horizontal diffusion and body
// forces of each face first. The last sweep runs inside the second when no
// term that reads the neighbours or the finished forces of other cells is
// added between them (one-sided Coriolis forces, vegetation,
// non-hydrostatic pressure).
void two_level_forcing(bool gvc) {
  const float delt = IDTDYN != 0 ? DTDYN : DT;
  const float delti = 1.0f / delt;
  const int nl = std::max(NLAYM, 1);
  const float ramp = RAMPFAC;

  // The jet momentum in block 4 (only at the jets' faces), the shear
  // right-hand sides in block 1. Threads share the main thread's blocks.
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs qmu{&ts.TPSCR4, 0}, qmv{&ts.TPSCR4, nl};
  const ScratchSlabs shu{&ts.TPSCR1, shear_u_base()}, shv{&ts.TPSCR1, shear_v_base()};
  const bool two_layer = !gvc && IEX2TFLG == 1 && KC == 2;
  const bool extrapolate = IAB2T == 1;
  // The baroclinic force formed afresh, as from a cleared kept force;
  // forces the force routine left at +0 need no forming.
  const bool fresh_baroclinic = !extrapolate && !BCFZERO;
  const bool all_cells = ICORFORM != 0;
  const bool one_sided = !gvc && one_sided_entries();
  // Terms added between the divergence and the depth integrals, and after
  // the vertical advection (wave forcing, channel-link momentum). The
  // diffusion and body forces act on each face alone: without the others
  // they join the column sweep.
  const bool between = one_sided || IVEGSW > 0 || (KC >= 2 && INONHYD > 0);
  const bool diffusion = !between && diffusion_or_body_forces(true, gvc);
  const bool late = IWAVEOPT == 2 || (!gvc && NMDCH > 0 && IMDCHAN == 3);

  // The dummy cells 1 and LC hold no forces. Cells 2..LA of every layer
  // term, depth integral and shear right-hand side are written below.
  for (int l : {1, LC}) {
    for (int k = 1; k <= KC; ++k) CORFU(l, k) = CORFV(l, k) = EXFU(l, k) = EXFV(l, k) = CORCUR(l, k) = 0.0f;
    for (int k = 1; k <= KS; ++k) {
      shu(l, k) = shv(l, k) = 0.0f;
      if (!extrapolate) BCFU(l, k) = BCFV(l, k) = 0.0f;
    }
    CORFUE(l) = CORFVE(l) = EXFUE(l) = EXFVE(l) = 0.0f;
  }

  // Coriolis-curvature coefficient: the grid-curvature part is ramped in,
  // the Coriolis part is not. Without extrapolation in time the baroclinic
  // force is formed afresh from +0; with one layer there is no shear
  // equation, its right-hand sides stay 0.
  // Its largest rate over the cells (CFMAX) is taken only with ICORFORM
  // set, the only case that keeps every cell's coefficient on sigma layers.
  float cfmax = 0.0f;
  const SweepBlocks blocks(2, LA, layered_team());
  auto coriolis = [&](auto stretched_c, auto all_c) {
    constexpr bool St = decltype(stretched_c)::value, All = decltype(all_c)::value, Every = St || All;
#pragma omp for schedule(static) reduction(max : cfmax)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      if (KC < 2)
        for (int k = 1; k <= KS; ++k) {
          std::fill_n(shu.ptr(l0, k), n, 0.0f);
          std::fill_n(shv.ptr(l0, k), n, 0.0f);
        }
      const unsigned char* wet = flags(WETMASK.ptr(l0));
      const int* lnc = LNCELL.ptr(l0);
      ConstRun dxdj = DXDJ.ptr(l0), dydi = DYDI.ptr(l0), cor = CORIOLIS.ptr(l0), area = CELLAREA.ptr(l0);
      ConstRun hp = HP.ptr(l0), scl = GVCSCL.ptr(l0), rarea = RCELLAREA.ptr(l0), rhp = RHP.ptr(l0);
      const NeighbourRuns north(lnc, l0, n);
      float m = 0.0f;
      for (int k = 1; k <= KC; ++k) {
        ConstRun u = U.ptr(l0, k), v = V.ptr(l0, k);
        Run cc = CORCUR.ptr(l0, k);
        north.each([&](auto n_of, int i0, int i1) {
          // Locals, so that the vector loop holds them in registers.
          float mm = m;
          const float r = ramp;
#pragma omp simd reduction(max : mm)
          for (int i = i0; i < i1; ++i) {
            float c = (0.5f * r * ((v[i] + v[n_of(i)]) * dxdj[i] - (u[i] + u[i + 1]) * dydi[i]) +
                       cor[i] * area[i]) *
                      hp[i];
            if constexpr (St) c *= scl[i];
            if constexpr (Every)
              cc[i] = c;
            else
              cc[i] = pick(wet[i] != 0, c, 0.0f);
            if constexpr (All) mm = max_of(mm, std::fabs(c) * rarea[i] * rhp[i]);
          }
          m = mm;
        });
      }
      if constexpr (All) cfmax = std::max(cfmax, m);
    }
  };
  const bool dump = ICORFORM == 1 && N == NSTEPS;
  const bool jets = NQWR > 0;

  // With diffusion first the horizontal diffusion and body forces; the
  // depth integrals for the free-surface solve, open faces only; then the
  // vertical advection, whose depth integral vanishes (masked on stretched
  // layers), and the shear right-hand sides of the interfaces.
  auto columns = [&](auto stretched, int l0, int n, bool diffusion) {
    constexpr bool S = decltype(stretched)::value;
    if (diffusion)
      for (int k = 1; k <= KC; ++k) diffusion_and_body_layer(l0, n, k, true, S);
    float cu[kForcingBlock], cv[kForcingBlock], eu[kForcingBlock], ev[kForcingBlock];
    float wu[2][kForcingBlock], wv[2][kForcingBlock];
    const unsigned char* m = flags(WETMASK.ptr(l0));
    layer_sums(l0, n, cu, cv, eu, ev);
    {
      ConstRun sub = SUB.ptr(l0), svb = SVB.ptr(l0);
      Run cue = CORFUE.ptr(l0), cve = CORFVE.ptr(l0), xue = EXFUE.ptr(l0), xve = EXFVE.ptr(l0);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const bool on = S || m[i] != 0;
        cue[i] = pick(on, sub[i] * cu[i], 0.0f);
        cve[i] = pick(on, svb[i] * cv[i], 0.0f);
        xue[i] = pick(on, sub[i] * eu[i], 0.0f);
        xve[i] = pick(on, svb[i] * ev[i], 0.0f);
      }
    }
    const NeighbourRuns south(LSCELL.ptr(l0), l0, n);
    ConstRun au = AREAU.ptr(l0), av = AREAV.ptr(l0), s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
    float wet[kForcingBlock];  // the wet switches as factors 1 or 0, for all layers
    for (int i = 0; i < n; ++i) {
      wu[0][i] = wv[0][i] = 0.0f;
      wet[i] = S || m[i] != 0 ? 1.0f : 0.0f;
    }
    const bool shear = KC >= 2 && !late;
    for (int k = 1; k <= KC; ++k) {
      Run wu0 = wu[(k - 1) & 1], wv0 = wv[(k - 1) & 1], wu1 = wu[k & 1], wv1 = wv[k & 1];
      if (k < KC) {
        // Vertical momentum fluxes at interface k, upwind with the vertical
        // transport averaged to the face.
        ConstRun w = W.ptr(l0, k), u0 = U.ptr(l0, k), u1 = U.ptr(l0, k + 1), v0 = V.ptr(l0, k),
                 v1 = V.ptr(l0, k + 1);
        south.each([&](auto s_of, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const float qu = 0.5f * au[i] * (w[i - 1] + w[i]);
            const float qv = 0.5f * av[i] * (w[s_of(i)] + w[i]);
            wu1[i] = wet[i] * upwind(qu, u0[i], u1[i]);
            wv1[i] = wet[i] * upwind(qv, v0[i], v1[i]);
          }
        });
      } else {
        for (int i = 0; i < n; ++i) wu1[i] = wv1[i] = 0.0f;
      }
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
      if (shear && k >= 2) shear_interface<S, S, true>(l0, n, k - 1, shu, shv, HU, HV, U, V, delti, ramp);
    }
  };

  // The layer forces: horizontal momentum fluxes, first-order upwind with
  // the transport averaged to the flux point, the face Coriolis-curvature
  // forces and the divergence of the fluxes plus the jet momentum. On
  // stretched layers the layer forces of a face below its bottom active
  // layer, Coriolis-curvature included, are masked off.
  // The flux of dummy cell 1 is its scaled 0.
  const LayerPass lp{.tu = &UHDY, .tv = &VHDX, .du = &U, .dv = &V, .c = 0.5f, .zero1 = 0.0f * SFULLC(1),
                     .w2 = 0.0f, .w1 = 0.25f, .qmu = qmu, .qmv = qmv, .jets = jets};

  // One parallel region for the coefficients, the baroclinic force, the
  // jets and the flux sweep: each ends in a barrier, as the fluxes read the
  // coefficients of the neighbours, and each interface's shear right-hand
  // side the baroclinic force.
  const bool fused = !between;
  const SweepBlocks flux_blocks(2, LA, layered_team(), kForcingBlock);
#pragma omp parallel if (layered_team())
  {
    as_type(gvc, [&](auto st) {
      if (all_cells)
        coriolis(st, std::true_type{});
      else
        coriolis(st, std::false_type{});
    });
    // The baroclinic force at the interfaces depends on the density field
    // alone: formed first, so that each interface's shear right-hand side
    // follows as soon as its layers are done.
    if (KC >= 2) baroclinic_forcing_in_team(gvc, fresh_baroclinic);
    // Momentum of the withdrawal-return jets, at their faces only.
    if (jets) {
#pragma omp single
      {
        for_each_jet_end([&](const JetEnd& e) {
          (e.code == 1 || e.code == 3 ? qmu : qmv)(jet_face_cell(e), e.k) = 0.0f;
        });
        jet_momentum(qmu, qmv);
      }
    }
#pragma omp for schedule(static)
    for (int b = 0; b < flux_blocks.count; ++b) {
      const auto [l0, n] = flux_blocks[b];
      if (two_layer)
        layer_forces<LayerForm{.wet = true, .two_layer = true}>(l0, n, lp);
      else if (gvc)
        layer_forces<LayerForm{.stretched = true}>(l0, n, lp);
      else
        layer_forces<LayerForm{.wet = true}>(l0, n, lp);
      if (fused) as_type(gvc, [&](auto s) { columns(s, l0, n, diffusion); });
    }
  }
  if (all_cells) CFMAX = std::max(CORCON, cfmax);
  if (dump) write_corc1();
  if (one_sided) one_sided_coriolis();
  if (dump) write_corc234();

  if (!fused) {
    // Vegetation drag: the bottom drag's coefficients times the face area
    // and speed; each layer keeps its own drag less the depth-summed
    // coefficient times its velocity, and the depth-mean rate goes to the
    // external solve.
    if (IVEGSW > 0) {
#pragma omp parallel if (layered_team())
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

    sweep_blocks([&](int l0, int n) { as_type(gvc, [&](auto s) { columns(s, l0, n, false); }); }, kForcingBlock);
  }

  // Wave forcing of the radiation stresses, ramped in over NWVRAMP steps,
  // in every layer and in the depth integral (after the face switches).
  if (IWAVEOPT == 2) wave_forcing();
  if (!gvc && NMDCH > 0 && IMDCHAN == 3) subgrid_channel_momentum();

  // Right-hand sides of the interface shear equations after the late
  // terms: the explicit terms are ramped in, the Coriolis-curvature and
  // baroclinic forces are not.
  if (late && KC >= 2) shear_forcing(shu, shv, HU, HV, U, V, delti, gvc, gvc, true);
}

}  // namespace

void CALEXP2T() { two_level_forcing(false); }
void CALEXP2TGVC() { two_level_forcing(true); }

}  // namespace tamo
