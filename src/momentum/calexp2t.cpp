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

// Cells per block of the fused sweeps: the block's layer fluxes, with the
// rows north and south of it, and its columns of forces stay in cache.
constexpr int kForcingBlock = 512;

// The water cells lo..hi whose layer fluxes the divergence of the n cells
// from l0 reads: the block, the cell on either side of it and the water
// cells north and south of its cells.
struct FluxSpan {
  int lo, hi;
};

FluxSpan flux_span(int l0, int n) {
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
// as both its layers are complete. The last sweep runs inside the second
// when no term is added between them (one-sided Coriolis forces,
// vegetation, diffusion, body forces, non-hydrostatic pressure).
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
  // Forces the force routine left at +0 need no clearing.
  const bool clear_baroclinic = !extrapolate && !BCFZERO;
  const bool all_cells = ICORFORM != 0;
  const bool one_sided = !gvc && one_sided_entries();
  // Terms added between the divergence and the depth integrals, and after
  // the vertical advection (wave forcing, channel-link momentum).
  const bool between = one_sided || IVEGSW > 0 || diffusion_or_body_forces(true, gvc) ||
                       (KC >= 2 && INONHYD > 0);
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
  const SweepBlocks blocks(2, LA, LA > NPARCELLS);
  auto coriolis = [&](auto stretched_c, auto all_c) {
    constexpr bool St = decltype(stretched_c)::value, All = decltype(all_c)::value, Every = St || All;
#pragma omp for schedule(static) reduction(max : cfmax)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      for (int k = 1; k <= KS; ++k) {
        if (clear_baroclinic) {
          std::fill_n(BCFU.ptr(l0, k), n, 0.0f);
          std::fill_n(BCFV.ptr(l0, k), n, 0.0f);
        }
        if (KC < 2) {
          std::fill_n(shu.ptr(l0, k), n, 0.0f);
          std::fill_n(shv.ptr(l0, k), n, 0.0f);
        }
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

  // Depth integrals for the free-surface solve, open faces only; then the
  // vertical advection, whose depth integral vanishes (masked on stretched
  // layers), and the shear right-hand sides of the interfaces.
  auto columns = [&](auto stretched, int l0, int n) {
    constexpr bool S = decltype(stretched)::value;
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

  // Horizontal momentum fluxes, first-order upwind with the transport
  // averaged to the flux point: x-momentum through the cell centre (UU) and
  // the south-west corner (VU), y-momentum through the corner (UV) and the
  // centre (VV); the face Coriolis-curvature forces; the divergence of the
  // fluxes plus the jet momentum. On stretched layers the layer forces of a
  // face below its bottom active layer, Coriolis-curvature included, are
  // masked off. Form: 0 sigma, 1 stretched, 2 sigma with the two-layer
  // correction.
  auto layers = [&](auto form, int l0, int n) {
    constexpr int F = decltype(form)::value;
    constexpr bool S = F == 1;
    using Shifted = NeighbourRuns::Shifted;
    // The VU and VV fluxes of the span's cells, then 0 (the dummy cells'
    // fluxes) and for VV the scaled 0 of cell 1.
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
    if constexpr (!S) {
      const unsigned char* ms = flags(WETMASK.ptr(fs.lo));
      for (int t = 0; t < nspan; ++t) wf[t] = ms[t] != 0 ? 1.0f : 0.0f;
    }
    ConstRun wb = wf - lo;
    const float zero1 = 0.0f * SFULLC(1);  // the scaled fluxes of dummy cell 1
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
    for (int k = 1; k <= KC; ++k) {
      ConstRun qu = UHDY.ptr(l0, k), qv = VHDX.ptr(l0, k), u = U.ptr(l0, k), v = V.ptr(l0, k);
      auto wet = [&](int j) {
        if constexpr (S) return 1.0f; else return wb[j];
      };
      auto fu = [&](int j) { if constexpr (S) return gu[j] * qu[j]; else return qu[j]; };
      auto fv = [&](int j) { if constexpr (S) return gv[j] * qv[j]; else return qv[j]; };
      // The fluxes of water cell l0 + j, its south neighbour at ds, its
      // north neighbour at dn (all from l0).
      auto f_uu = [&](int j) {
        if constexpr (F == 2) {
          const int l = l0 + j;
          const float uc1 = 0.5f * (UHDY(l, 1) + UHDY(l + 1, 1)), uc2 = 0.5f * (UHDY(l, 2) + UHDY(l + 1, 2));
          const float uc = k == 1 ? uc1 : uc2;
          const float f = corrected(uc, uc2 - uc1, U(l, k), U(l, 2) - U(l, 1), U(l + 1, k),
                                    U(l + 1, 2) - U(l + 1, 1), cuu);
          return pick(m[j] != 0, f, 0.0f) * sfc[j];
        } else {
          return wet(j) * upwind(0.5f * (fu(j) + fu(j + 1)), u[j], u[j + 1]) * sfc[j];
        }
      };
      auto f_vu = [&](int j, int ds) {
        if constexpr (F == 2) {
          const int l = l0 + j, ls = LSCELL(l);
          const float v1 = 0.5f * (VHDX(l - 1, 1) + VHDX(l, 1)), v2 = 0.5f * (VHDX(l - 1, 2) + VHDX(l, 2));
          const float f = corrected(k == 1 ? v1 : v2, v2 - v1, U(ls, k), U(ls, 2) - U(ls, 1), U(l, k),
                                    U(l, 2) - U(l, 1), cuv);
          return pick(m[j] != 0, f, 0.0f);
        } else {
          return wet(j) * upwind(0.5f * (fv(j - 1) + fv(j)), u[ds], u[j]);
        }
      };
      auto f_uv = [&](int j, int ds) {
        if constexpr (F == 2) {
          const int l = l0 + j, ls = LSCELL(l);
          const float u1 = 0.5f * (UHDY(ls, 1) + UHDY(l, 1)), u2 = 0.5f * (UHDY(ls, 2) + UHDY(l, 2));
          const float f = corrected(k == 1 ? u1 : u2, u2 - u1, V(l - 1, k), V(l - 1, 2) - V(l - 1, 1), V(l, k),
                                    V(l, 2) - V(l, 1), cuv);
          return pick(m[j] != 0, f, 0.0f);
        } else {
          return wet(j) * upwind(0.5f * (fu(ds) + fu(j)), v[j - 1], v[j]);
        }
      };
      auto f_vv = [&](int j, int dn) {
        if constexpr (F == 2) {
          const int l = l0 + j, ln = LNCELL(l);
          const float v1 = 0.5f * (VHDX(l, 1) + VHDX(ln, 1)), v2 = 0.5f * (VHDX(l, 2) + VHDX(ln, 2));
          const float f = corrected(k == 1 ? v1 : v2, v2 - v1, V(l, k), V(l, 2) - V(l, 1), V(ln, k),
                                    V(ln, 2) - V(ln, 1), cvv);
          return pick(m[j] != 0, f, 0.0f) * sfc[j];
        } else {
          return wet(j) * upwind(0.5f * (fv(j) + fv(dn)), v[j], v[dn]) * sfc[j];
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

      // Face Coriolis-curvature forces.
      ConstRun cc = CORCUR.ptr(l0, k);
      Run cfu = CORFU.ptr(l0, k), cfv = CORFV.ptr(l0, k);
      const float* mu = S ? SUBK1.ptr(l0, k) : nullptr;
      const float* mv = S ? SVBK1.ptr(l0, k) : nullptr;
      if constexpr (F == 2) {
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
          auto dc = [](int c) { return CORCUR(c, 2) - CORCUR(c, 1); };
          const float rx = ccx * (dc(l) * (vn[2] - vn[1]) + dc(l - 1) * (vw[2] - vw[1]));
          const float ry = ccy * (dc(l) * (ue[2] - ue[1]) + dc(ls) * (us[2] - us[1]));
          cfu[i] = 0.25f * s1u[i] * (CORCUR(l, k) * vn[k] + CORCUR(l - 1, k) * vw[k] + rx);
          cfv[i] = 0.25f * s1v[i] * (CORCUR(l, k) * ue[k] + CORCUR(ls, k) * us[k] + ry);
        }
      } else {
        nw.each([&](auto n_of, auto nw_of, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            float f = wet(i) * 0.25f * s1u[i] * (cc[i] * (v[i] + v[n_of(i)]) + cc[i - 1] * (v[i - 1] + v[nw_of(i)]));
            if constexpr (S) f *= mu[i];
            cfu[i] = f;
          }
        });
        se.each([&](auto s_of, auto se_of, int i0, int i1) {
#pragma omp simd
          for (int i = i0; i < i1; ++i) {
            const int ds = s_of(i);
            float f = wet(i) * 0.25f * s1v[i] * (cc[i] * (u[i] + u[i + 1]) + cc[ds] * (u[ds] + u[se_of(i)]));
            if constexpr (S) f *= mv[i];
            cfv[i] = f;
          }
        });
      }

      // Divergence of the fluxes plus the jet momentum q, at cell l0 + i,
      // with the neighbour's flux at place p of the span buffers.
      ConstRun vuc = vu - lo, vvc = vv - lo;  // the block's own cells
      Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
      auto div_u = [&](int i, int p, float q) {
        const float e = wet(i) * s2u[i] * (uu[i + 1] - uu[i] + vu[p] - vuc[i] + q);
        if constexpr (S) return e * mu[i]; else return e;
      };
      auto div_v = [&](int i, int p, float q) {
        const float e = wet(i) * s2v[i] * (uv[i + 1] - uv[i] + vvc[i] - vv[p] + q);
        if constexpr (S) return e * mv[i]; else return e;
      };
      with_places(bn, north, [&](auto p, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) eu[i] = div_u(i, p(i), 0.0f);
      });
      with_places(bs, south, [&](auto p, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) ev[i] = div_v(i, p(i), 0.0f);
      });
      if (jets)
        for_each_jet_end([&](const JetEnd& e) {
          const int i = jet_face_cell(e) - l0;
          if (e.k != k || i < 0 || i >= n) return;
          if (e.code == 1 || e.code == 3)
            eu[i] = div_u(i, north[i], qmu(l0 + i, k));
          else
            ev[i] = div_v(i, south[i], qmv(l0 + i, k));
        });
    }
  };

  // One parallel region for the coefficients, the baroclinic force, the
  // jets and the flux sweep: each ends in a barrier, as the fluxes read the
  // coefficients of the neighbours, and each interface's shear right-hand
  // side the baroclinic force.
  const bool fused = !between;
  const SweepBlocks flux_blocks(2, LA, LA > NPARCELLS, kForcingBlock);
#pragma omp parallel if (LA > NPARCELLS)
  {
    by_grid(gvc, [&](auto st) {
      if (all_cells)
        coriolis(st, std::true_type{});
      else
        coriolis(st, std::false_type{});
    });
    // The baroclinic force at the interfaces depends on the density field
    // alone: formed first, so that each interface's shear right-hand side
    // follows as soon as its layers are done.
    if (KC >= 2) baroclinic_forcing_in_team(gvc);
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
        layers(std::integral_constant<int, 2>{}, l0, n);
      else if (gvc)
        layers(std::integral_constant<int, 1>{}, l0, n);
      else
        layers(std::integral_constant<int, 0>{}, l0, n);
      if (fused) by_grid(gvc, [&](auto s) { columns(s, l0, n); });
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

    sweep_blocks([&](int l0, int n) { by_grid(gvc, [&](auto s) { columns(s, l0, n); }); }, kForcingBlock);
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
