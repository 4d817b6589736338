// Layer and vertical velocities of a pass on sigma layers.
//
// After the free-surface solve: per U and V face an implicit vertical
// diffusion of momentum, written for the velocity jumps across the interior
// interfaces with the bottom stress coupled in, turns the depth-integrated
// flows UHDYE, VHDXE into layer flows UHDY, VHDX and velocities U, V;
// continuity integrated upward gives the vertical velocity W; open-boundary
// faces take the layer structure of their inner neighbour; the pass means
// U2, V2, UHDY2, VHDX2, W2 become the advecting fields of the transport
// (with IWVDRIFT > 0 the wave drift UVPOT, VVPOT, WVPOT is added to them);
// the depth HP is recomputed from their continuity; the Courant maxima grow.
//
// Reads the shear right-hand sides SHRFU, SHRFV that the momentum forcing
// left in the calling thread's first scratch block, RAVU, RAVV, STBX, STBY, U1, V1, VATU, UATV,
// V1ATU, U1ATV, UHE, VHE, HU, HV, H1U, H1V, H1P, H2P, P, QSUM, QSUME, EVAPQ,
// INFILQ, CORCUR and the link flows of the sub-grid channels.
//
// CALUVWGVC does the same on generalized vertical layers (also read:
// KGVCP, KGVCU, KGVCV, GVCSCL, GVCSCU, GVCSCV, LGVCU, LGVCV, SUBK1, SVBK1,
// KGVCZU, KGVCZV): each face's shear solve starts at its bottom
// active interface, the layer weights carry the layer scales, the layer
// flows the layer masks, and W runs up from each cell's bottom active
// interface. The layers below stay without flow. The layer-top heights and
// closure coefficients of the faces (the values of GVCZU, GVCZV, GVCZAU,
// GVCZAV) are formed again as the solve goes, from the bottom layers
// KGVCZU, KGVCZV they were formed from at set-up, rather than read.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/run_threads.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/water_levels.hpp"
#include "state/work.hpp"

namespace tamo {

void courant_report(int istl);

namespace {

// One family of faces (U or V) as the shear solve sees it; on generalized
// vertical layers also the faces' bottom active layer, layer scale,
// active layers, layer masks, layer-top heights and the
// coefficients of the bottom-stress closure.
struct FaceSet {
  RArr1 &h, &rh, &h1, &stb, &fric, &he, &hdye, &width, &rwidth, &sw;
  RArr2 &ravinv, &vel, &vel1, &hdy;
  RArr1 &cross, &cross1;
  ScratchSlabs sh;  // the shear right-hand sides, read only
  IArr1* kb = nullptr;
  RArr1 *scale = nullptr;
  RArr2* mask = nullptr;
  // The bottom active layer each face's layer-top heights and layer
  // coefficients of the bottom-stress closure were formed from at set-up.
  const IArr1* kz = nullptr;
  // The factor of the layer coefficients of a face by that bottom layer,
  // 0..KC + 1 (see shear_block), the same for U and V faces.
  const float* slopes = nullptr;
  // In a two-level pass the pass means of the layer flows and velocities
  // (hdy2, vel2) are formed with the previous level hdy1, vel1 while the
  // block is at hand; in a three-level pass without hdy2 the means of the
  // velocities alone (vel2) with the level two steps back that vel2 holds;
  // null otherwise.
  const RArr2* hdy1 = nullptr;
  RArr2 *hdy2 = nullptr, *vel2 = nullptr;
  // With the means also the thickness-weighted sums of hdy2 over the
  // layers, per face, that the depth update reads (null otherwise). In a
  // three-level pass without hdy2 the sums are those of the means that the
  // depth sweep stores later, formed here with the level two steps back
  // that hdy_back still holds; with hdy_next the means are stored there as
  // well, for the caller to exchange with hdy_back once W has read it.
  const ScratchSlabs* sums = nullptr;
  const RArr2* hdy_back = nullptr;
  RArr2* hdy_next = nullptr;
  // Where no open-boundary face is set after the solve, the running maxima
  // of the faces' Courant numbers (step times speed over the face's
  // distance, 1 / rdist) are raised as the velocities are formed.
  RArr2* courant = nullptr;
  const RArr1* rdist = nullptr;
  float delt = 0.0f;
};

// Raises the running maxima cfl of the Courant numbers step x |speed| x
// inverse distance of n faces or cells.
inline void raise_courant(Run cfl, ConstRun speed, ConstRun rdist, float delt, int n) {
#pragma omp simd
  for (int i = 0; i < n; ++i) cfl[i] = max_of(cfl[i], delt * std::fabs(speed[i] * rdist[i]));
}

// Asks for the cache lines of a run of n floats ahead of their use, to be
// written (Write 1) or read (0).
template <int Write>
inline void prefetch_run(const float* p, int n) {
  for (int i = 0; i < n + 15; i += 16) __builtin_prefetch(p + std::min(i, n - 1), Write, 3);
}

// One layer's share of a face's thickness-weighted flow sum: the layer
// thickness DZC times the face's layer scale on generalized vertical layers
// times the layer flow, added to the sum over n faces.
template <bool Gvc>
inline void add_layer_flow(Run sum, ConstRun q, const float* scale, float dz, int n) {
#pragma omp simd
  for (int i = 0; i < n; ++i) sum[i] += (Gvc ? scale[i] * dz : dz) * q[i];
}

// The thickness-weighted sums over the layers of the pass means UHDY2,
// VHDX2 of cell l's west and south faces, into the sums qu, qv.
template <bool Gvc>
void face_sums(int l, const ScratchSlabs& qu, const ScratchSlabs& qv) {
  qu(l, 1) = 0.0f;
  qv(l, 1) = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    add_layer_flow<Gvc>(qu.ptr(l, 1), UHDY2.ptr(l, k), Gvc ? GVCSCU.ptr(l) : nullptr, DZC(k), 1);
    add_layer_flow<Gvc>(qv.ptr(l, 1), VHDX2.ptr(l, k), Gvc ? GVCSCV.ptr(l) : nullptr, DZC(k), 1);
  }
}

// Mean of a field's new and previous level, 0.5 (x + x1), over n cells;
// without a previous level (previous == nullptr) the mean held in out takes
// its place.
void pass_mean(Run out, ConstRun x, const float* previous, int n) {
  if (previous != nullptr) {
    ConstRun x1 = previous;
#pragma omp simd
    for (int i = 0; i < n; ++i) out[i] = 0.5f * (x[i] + x1[i]);
  } else {
#pragma omp simd
    for (int i = 0; i < n; ++i) out[i] = 0.5f * (x[i] + out[i]);
  }
}

// Bottom friction factor of a block of n faces from l0 (m/s): the drag
// coefficient times the bottom speed (the geometric mean of the previous
// and the current level in a two-level pass), plus the viscous part
// AVBKGK / depth. The speed is that of the face's bottom active layer on
// generalized vertical layers, of layer 1 on sigma layers.
template <bool Gvc>
void friction_block(const FaceSet& f, int istl, int l0, int n) {
  const float avbot = AVBKGK;
  Run fric = f.fric.ptr(l0);
  ConstRun h = f.h.ptr(l0), h1 = f.h1.ptr(l0), stb = f.stb.ptr(l0), c0 = f.cross.ptr(l0), c1 = f.cross1.ptr(l0);
  ConstRun v0 = f.vel.ptr(l0, 1), v1 = f.vel1.ptr(l0, 1);
  // On generalized layers the bottom speeds of both levels, gathered face
  // by face from the layer of each face's bottom active layer (the runs of
  // faces with one bottom layer are short where the bed steps).
  float bot0[Gvc ? kCellBlock : 1], bot1[Gvc ? kCellBlock : 1];
  if (Gvc) {
    const int* kb = f.kb->ptr(l0);
    auto gather = [&](const RArr2& vel, float* bot) {
      const float* v = vel.ptr(l0, 1);
      gather_at_layers(bot, v, kb, vel.ptr(l0, 2) - v, KC, n);
    };
    if (istl != 3) gather(f.vel, bot0);
    gather(f.vel1, bot1);
  }
  ConstRun s0 = Gvc ? bot0 : v0, s1 = Gvc ? bot1 : v1;
  if (istl == 3) {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float b1 = s1[i];
      fric[i] = avbot / h1[i] + stb[i] * std::sqrt(b1 * b1 + c1[i] * c1[i]);
    }
  } else if (avbot >= 1.0e-5f) {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float b1 = s1[i], b0 = s0[i];
      const float q1 = std::sqrt(b1 * b1 + c1[i] * c1[i]), q0 = std::sqrt(b0 * b0 + c0[i] * c0[i]);
      fric[i] = stb[i] * std::sqrt(q1 * q0) + avbot / std::sqrt(h1[i] * h[i]);
    }
  } else {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float b1 = s1[i], b0 = s0[i];
      const float q1 = std::sqrt(b1 * b1 + c1[i] * c1[i]), q0 = std::sqrt(b0 * b0 + c0[i] * c0[i]);
      fric[i] = stb[i] * std::sqrt(q1 * q0);
    }
  }
}

// Tridiagonal solve of the interface shear equations of every face for the
// forcing and for a unit forcing of the bottom equation, the bottom-stress
// closure THETA that combines them, the layer flows rebuilt from the top
// down and shifted so that they sum to the face's depth-integrated flow,
// and the layer velocities. One block of n faces from l0: the interface
// loops run outside, the faces inside, and each face's arithmetic is done
// in the same order as a face-by-face column solve would do it.
//
// On generalized vertical layers (Gvc) the solve starts with the bottom
// stress at the face's bottom active interface, inactive interfaces carry
// no shear, the layer weights carry the face's layer scale, the layer
// flows its layer masks, and the mismatch with the external flow is taken
// off the open active layers alone, so that they still sum to it.
// The calling thread's buffers of three column arrays of a block of faces
// over ks interfaces and one over the ks + 1 layers, grown at its first
// solve with that many interfaces.
float* column_buffers(int ks) {
  thread_local std::vector<float> buf;
  const std::size_t need = kCellBlock * (std::size_t{4} * static_cast<std::size_t>(ks) + 1);
  if (buf.size() < need) buf.resize(need);
  return buf.data();
}

//
// On generalized layers klo is the lowest bottom active interface of the n
// faces: the interfaces below it are inactive at every face, hold no shear
// and no flow, and are not solved.
template <bool Gvc>
void shear_block(const FaceSet& f, float delti, int l0, int n, int klo = 1) {
  const int ks = KS, kc = KC;
  float num[kCellBlock], den[kCellBlock], acc[kCellBlock];
  float thick[Gvc ? kCellBlock : 1];
  ConstRun h = f.h.ptr(l0), fr = f.fric.ptr(l0), rh = f.rh.ptr(l0), sw = f.sw.ptr(l0);
  ConstRun width = f.width.ptr(l0), rwidth = f.rwidth.ptr(l0), hdye = f.hdye.ptr(l0);
  Run he = f.he.ptr(l0);
  const int* kbp = Gvc ? f.kb->ptr(l0) : nullptr;
  const float* sc = Gvc ? f.scale->ptr(l0) : nullptr;
  // The block's modified right-hand sides (later its interface jumps), unit
  // responses and elimination factors live only during the solve, in the
  // thread's column buffers, where they stay in cache; the right-hand sides
  // the momentum forcing left are only read.
  float* const buf = column_buffers(ks);
  auto sh_at = [buf](int k) { return buf + (k - 1) * kCellBlock; };
  auto un_at = [buf, ks](int k) { return buf + (ks + k - 1) * kCellBlock; };
  auto cu_at = [buf, ks](int k) { return buf + (2 * ks + k - 1) * kCellBlock; };
  // The layer flows before their shift to the external flow, layers 1..kc.
  // On generalized layers the layer masks are read from the field.
  auto q_at = [buf, ks](int k) { return buf + (3 * ks + k - 1) * kCellBlock; };
  // The interfaces of the solve: from the lowest bottom active one.
  const int k1 = Gvc ? std::clamp(klo, 1, ks + 1) : 1;
  if (Gvc && k1 > 1) {
    for (int k = 1; k < k1; ++k) {
      std::fill_n(sh_at(k), n, 0.0f);
      std::fill_n(un_at(k), n, 0.0f);
      std::fill_n(cu_at(k), n, 0.0f);
    }
  }
  // The runs of layer k that the last loop of the solve reads or writes
  // from memory, asked for at the interface k of the forward sweep, so
  // that they arrive while the elimination works.
  auto ask = [&f, l0, n](int k) {
    if (f.courant != nullptr) prefetch_run<1>(f.courant->ptr(l0, k), n);
    if (f.hdy2 != nullptr) {
      prefetch_run<0>(f.hdy1->ptr(l0, k), n);
      prefetch_run<0>(f.vel1.ptr(l0, k), n);
      prefetch_run<1>(f.hdy2->ptr(l0, k), n);
    }
    if (f.vel2 != nullptr) prefetch_run<1>(f.vel2->ptr(l0, k), n);
    if (f.hdy_back != nullptr) prefetch_run<0>(f.hdy_back->ptr(l0, k), n);
    if (f.hdy_next != nullptr) prefetch_run<1>(f.hdy_next->ptr(l0, k), n);
    if (Gvc) prefetch_run<0>(f.mask->ptr(l0, k), n);
    prefetch_run<1>(f.hdy.ptr(l0, k), n);
    prefetch_run<1>(f.vel.ptr(l0, k), n);
  };
  for (int k = 1; k < std::min(k1, kc); ++k) ask(k);
  // Interface 1 carries the bottom stress of the depth-averaged velocity
  // (on generalized layers the bottom active interface, wherever it is).
  if (k1 == 1) {
    ask(1);
    Run sh = sh_at(1), un = un_at(1), cu = cu_at(1);
    ConstRun in = f.sh.ptr(l0, 1), rav = f.ravinv.ptr(l0, 1);
    const float cp = CDZPR(1), cl = CDZFL(1), cf = CDZFU(1);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float d = Gvc ? sc[i] * delti : delti;
      const float beta = 1.0f / (1.0f + d * cp * h[i] * rav[i]);
      const float s = (in[i] - fr[i] * cf * he[i] * rh[i]) * beta;
      const bool a = !Gvc || kbp[i] == 1;
      un[i] = pick(a, beta, 0.0f);
      cu[i] = pick(a, cl * beta, 0.0f);
      sh[i] = pick(a, s, 0.0f);
    }
  }
  // On generalized layers the bottom-stress term of each face's bottom
  // active interface, in num while the forward sweep reaches it (a face
  // with one active layer has none and takes interface 1's coefficient),
  // and the face's layer scale over the pass, the same at every interface.
  float sdelti[Gvc ? kCellBlock : 1];
  if (Gvc) {
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      num[i] = fr[i] * CDZFU(std::min(kbp[i], ks)) * he[i] * rh[i];
      sdelti[i] = sc[i] * delti;
    }
  }
  for (int k = std::max(k1, 2); k <= ks; ++k) {
    ask(k);
    Run sh = sh_at(k), un = un_at(k), cu = cu_at(k);
    ConstRun shb = sh_at(k - 1), unb = un_at(k - 1), cub = cu_at(k - 1);
    ConstRun in = f.sh.ptr(l0, k), rav = f.ravinv.ptr(l0, k);
    const float cp = CDZPR(k), cl = CDZFL(k), cf = CDZFU(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float d = Gvc ? sdelti[i] : delti;
      const float beta = 1.0f / (1.0f + d * cp * h[i] * rav[i] - cf * cub[i]);
      const float u = -cf * unb[i] * beta;
      if (Gvc) {
        const bool bottom = k == kbp[i], act = k >= kbp[i];
        const float s = (in[i] - pick(bottom, num[i], cf * shb[i])) * beta;
        cu[i] = pick(act, cl * beta, 0.0f);
        sh[i] = pick(act, s, 0.0f);
        un[i] = pick(act, pick(bottom, beta, u), 0.0f);
      } else {
        cu[i] = cl * beta;
        sh[i] = (in[i] - cf * shb[i]) * beta;
        un[i] = u;
      }
    }
  }
  ask(kc);
  for (int k = ks - 1; k >= k1; --k) {
    Run sh = sh_at(k), un = un_at(k);
    ConstRun sha = sh_at(k + 1), una = un_at(k + 1), cu = cu_at(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      sh[i] -= cu[i] * sha[i];
      un[i] -= cu[i] * una[i];
    }
  }
  for (int i = 0; i < n; ++i) {
    num[i] = 0.0f;
    den[i] = 1.0f;
  }
  // On generalized layers the layer-top heights (a fraction of the active
  // depth) and the layer coefficients of the closure are formed here as the
  // set-up formed them, from the face's bottom layer then, kz: the heights
  // the running sum of the layer thicknesses from kz up in top, times the
  // layer scale, 0 below kz; the coefficients (height - 1) x the face's
  // factor in slope x DZG, 0 below kz. The sum starts below the solve.
  // The heights of interface k are kept in the run of its elimination
  // factors, of no further use, for the jumps' weighted sum below.
  float top[Gvc ? kCellBlock : 1], slope[Gvc ? kCellBlock : 1];
  const int* kz = Gvc ? f.kz->ptr(l0) : nullptr;
  if (Gvc) {
    for (int i = 0; i < n; ++i) {
      slope[i] = f.slopes[std::clamp(kz[i], 0, kc + 1)];
      top[i] = 0.0f;
    }
    for (int k = 1; k < k1; ++k) {
      const float dzc = DZC(k);
#pragma omp simd
      for (int i = 0; i < n; ++i) top[i] = pick(k >= kz[i], top[i] + dzc, top[i]);
    }
  }
  for (int k = k1; k <= ks; ++k) {
    ConstRun sh = sh_at(k), un = un_at(k), rav = f.ravinv.ptr(l0, k);
    Run height = cu_at(k);
    const float cm = CDZZM(k), dzc = DZC(k), dzg = DZG(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      float s;
      if (Gvc) {
        const bool formed = k >= kz[i];
        top[i] = pick(formed, top[i] + dzc, top[i]);
        const float gz = pick(formed, sc[i] * top[i], 0.0f);
        height[i] = gz;
        const float za = pick(formed, (gz - 1.0f) * slope[i] * dzg, 0.0f);
        s = pick(k >= kbp[i], fr[i] * za * rav[i], 0.0f);
      } else {
        s = fr[i] * cm * rav[i];
      }
      num[i] += s * sh[i];
      den[i] += s * un[i];
    }
  }
  // theta in num; interface jumps: face depth times (velocity above -
  // velocity below), their height-weighted sum from the surface value in acc.
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    num[i] = num[i] / den[i];
    acc[i] = he[i];
  }
  // The inactive interfaces below the solve add no height-weighted jump
  // (a zero, which makes a negative zero of the surface value positive).
  if (k1 > 1) {
#pragma omp simd
    for (int i = 0; i < n; ++i) acc[i] += 0.0f;
  }
  for (int k = k1; k <= ks; ++k) {
    Run sh = sh_at(k);
    ConstRun un = un_at(k), rav = f.ravinv.ptr(l0, k), height = cu_at(k);
    const float dzg = DZG(k), zk = Z(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      sh[i] = h[i] * dzg * rav[i] * (sh[i] - num[i] * un[i]);
      if (Gvc) {
        acc[i] += pick(k >= kbp[i], height[i] * sh[i], 0.0f);
      } else {
        acc[i] += zk * sh[i];
      }
    }
  }
  // Layer flows from the surface down, the running flow per unit width in
  // run, times the face width, kept in the block's buffer until shifted.
  float run[kCellBlock];
  {
    Run q = q_at(kc);
    ConstRun m = Gvc ? f.mask->ptr(l0, kc) : sw;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      run[i] = acc[i] * m[i];
      q[i] = run[i] * width[i];
    }
  }
  for (int k = ks; k >= k1; --k) {
    Run q = q_at(k);
    ConstRun sh = sh_at(k);
    if (Gvc) {
      ConstRun m = f.mask->ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        run[i] = pick(k >= kbp[i], (run[i] - sh[i]) * m[i], 0.0f);
        q[i] = run[i] * width[i];
      }
    } else {
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        run[i] = run[i] - sh[i] * sw[i];
        q[i] = run[i] * width[i];
      }
    }
  }
  // The layers below the solve carry no flow.
  for (int k = 1; k < k1; ++k) {
    Run q = q_at(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) q[i] = 0.0f * width[i];
  }
  // Open layers of each face in den, their thickness (a fraction of the
  // depth) in thick.
  for (int i = 0; i < n; ++i) {
    acc[i] = 0.0f;
    den[i] = 0.0f;
    if (Gvc) thick[i] = 0.0f;
  }
  for (int k = 1; k <= kc; ++k) {
    ConstRun q = q_at(k);
    const float dz = DZC(k);
    const float* m = Gvc ? f.mask->ptr(l0, k) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      if (Gvc) {
        acc[i] += sc[i] * dz * q[i];
        den[i] += m[i];
        thick[i] += m[i] * dz;
      } else {
        acc[i] += dz * q[i];
      }
    }
  }
  // The mismatch with the external flow comes off the layers: on sigma
  // layers every layer takes it whole, so the thickness-weighted sum equals
  // the external flow; on generalized layers the open active layers share
  // it in the ratio 1 / (scale x their thickness), 1 when none is closed.
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    num[i] = acc[i] - hdye[i];
    acc[i] = 0.0f;
    if (Gvc) {
      const bool all_open = den[i] == static_cast<float>(kc - kbp[i] + 1);
      den[i] = pick(all_open, 1.0f, pick(thick[i] > 0.0f, 1.0f / (sc[i] * thick[i]), 0.0f));
    }
  }
  // The corrected layer flows, the velocities and, in a two-level pass,
  // their pass means with the previous level while the layer is at hand.
  if (f.sums != nullptr) std::fill(f.sums->ptr(l0, 1), f.sums->ptr(l0, 1) + n, 0.0f);
  for (int k = 1; k <= kc; ++k) {
    Run q = f.hdy.ptr(l0, k), vel = f.vel.ptr(l0, k);
    ConstRun q0 = q_at(k);
    const float dz = DZC(k);
    const float* m = Gvc ? f.mask->ptr(l0, k) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      if (Gvc) {
        q[i] = q0[i] - pick(m[i] != 0.0f, num[i] * den[i], 0.0f);
        vel[i] = q[i] * rh[i] * rwidth[i];
        acc[i] += sc[i] * dz * q[i];
      } else {
        q[i] = q0[i] - num[i];
        vel[i] = q[i] * rh[i] * rwidth[i];
        acc[i] += dz * q[i];
      }
    }
    if (f.courant != nullptr) raise_courant(f.courant->ptr(l0, k), vel, f.rdist->ptr(l0), f.delt, n);
    if (f.hdy2 != nullptr) {
      pass_mean(f.hdy2->ptr(l0, k), q, f.hdy1->ptr(l0, k), n);
      pass_mean(f.vel2->ptr(l0, k), vel, f.vel1.ptr(l0, k), n);
      if (f.sums != nullptr) add_layer_flow<Gvc>(f.sums->ptr(l0, 1), f.hdy2->ptr(l0, k), sc, dz, n);
    } else {
      if (f.vel2 != nullptr) pass_mean(f.vel2->ptr(l0, k), vel, nullptr, n);
      if (f.sums != nullptr) {
        float block_mean[kCellBlock];
        float* mean = f.hdy_next != nullptr ? f.hdy_next->ptr(l0, k) : block_mean;
        pass_mean(mean, q, f.hdy_back->ptr(l0, k), n);
        add_layer_flow<Gvc>(f.sums->ptr(l0, 1), mean, sc, dz, n);
      }
    }
  }
#pragma omp simd
  for (int i = 0; i < n; ++i) he[i] = acc[i] * rwidth[i];
}

// The lowest bottom active layer of n faces with bottom active layers kb.
int lowest_active(const int* kb, int n) {
  int k = kb[0];
  for (int i = 1; i < n; ++i) k = std::min(k, kb[i]);
  return k;
}

// The shear solve of the U and then the V faces of block b, their friction
// factors first.
//
// With the face sums of the means formed there, the first and the last
// block also sum the faces of cells 1 and LC, outside the blocks, which the
// depth update reads as well.
template <bool Gvc>
void shear_faces(const SweepBlocks& blocks, int b, const FaceSet& fu, const FaceSet& fv, float delti, int istl) {
  const CellBlock c = blocks[b];
  for (const FaceSet* f : {&fu, &fv}) {
    friction_block<Gvc>(*f, istl, c.l0, c.n);
    shear_block<Gvc>(*f, delti, c.l0, c.n, Gvc ? lowest_active(f->kb->ptr(c.l0), c.n) : 1);
  }
  if (fu.sums != nullptr) {
    if (b == 0) face_sums<Gvc>(1, *fu.sums, *fv.sums);
    if (b == blocks.count - 1) face_sums<Gvc>(LC, *fu.sums, *fv.sums);
  }
}

// The depth and its inverse of the n cells from l0 from the face sums qu,
// qv of the advecting flows.
void cell_depths(int istl, float delt, const ScratchSlabs& qu, const ScratchSlabs& qv, int l0, int n) {
  const RArr1& hold = istl == 3 ? H2P : H1P;
  // The volume a wet/dry drain took from a cell stays out of it.
  const bool drain = IWETDRY > 0 && IDRYOPT < 0 && QDRYLOSS.allocated();
  for (int l = l0; l < l0 + n; ++l) {
    float net = QSUME(l) + qu(l, 1) - qu(l + 1, 1) + qv(l, 1) - qv(LNCELL(l), 1);
    if (IGWATER > 0) net -= INFILQ(l) + EVAPQ(l);
    if (drain) net -= QDRYLOSS(l);
    HP(l) = PBMASK(l) * (hold(l) + delt * RCELLAREA(l) * net) + (1.0f - PBMASK(l)) * (GI * P(l) - BELV(l));
    RHP(l) = HP(l) != 0.0f ? 1.0f / HP(l) : 0.0f;
  }
}

// Raises the running maxima of the Courant numbers of the n cells from l0
// in every layer: of the interfaces (W over the layer's height) and of the
// Coriolis-curvature frequency, and with faces of the U and V faces.
void cell_courant(int l0, int n, float delt, bool faces) {
  ConstRun rdxu = RDXFACU.ptr(l0), rdyv = RDYFACV.ptr(l0), rhp = RHP.ptr(l0), ra = RCELLAREA.ptr(l0);
  for (int k = 1; k <= KC; ++k) {
    if (faces) {
      raise_courant(CFLU.ptr(l0, k), U.ptr(l0, k), rdxu, delt, n);
      raise_courant(CFLV.ptr(l0, k), V.ptr(l0, k), rdyv, delt, n);
    }
    Run cw = CFLW.ptr(l0, k), cc = CFLC.ptr(l0, k);
    ConstRun w = W.ptr(l0, k), cor = CORCUR.ptr(l0, k);
    const float dzig = DZIG(k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float xw = delt * std::fabs(w[i] * rhp[i] * dzig), xc = delt * std::fabs(cor[i] * ra[i] * rhp[i]);
      cw[i] = max_of(cw[i], xw);
      cc[i] = max_of(cc[i], xc);
    }
  }
}

// Vertical velocity from continuity, integrated upward: the sum of the new
// and the old level's W at interface K grows by the layer's net sources and
// both levels' flux divergences in excess of the layer's share of the
// depth-integrated divergence. Blocks of cells, interfaces outside.
//
// On generalized vertical layers the flows of each face and the layer's
// share of the depth-integrated divergence carry their layer scales, and W
// is formed from the cell's bottom active interface up (the bed of the
// active column holds 0). An interface there lies between two active
// layers, where the interface switch SWBK1 is the cell's SWVEL, which is
// read instead: a value per cell, not a layer field per pass.
//
// With means set the pass mean W2 is formed while the interfaces are at
// hand, with W1 in a two-level pass, with the level two steps back that W2
// holds in a three-level pass: one interface behind, as the interface
// above still reads the old level.
//
// With sums (the face sums of the advecting flows in *qu, *qv) each block
// also takes its new depths and the Courant maxima of its cells (step delt)
// once its W is formed. One block of n cells from l0.
template <bool Gvc>
void vertical_velocity(int istl, bool means, const ScratchSlabs* qu, const ScratchSlabs* qv, float delt, int l0,
                       int n) {
  const bool two = istl == 2;
  const RArr2& uo = two ? UHDY1 : UHDY2;
  const RArr2& vo = two ? VHDX1 : VHDX2;
  const RArr1& ueo = two ? UHDY1E : UHDY2E;
  const RArr1& veo = two ? VHDX1E : VHDX2E;
  const RArr2& wo = two ? W1 : W2;
  {
    float dive[kCellBlock], diveo[kCellBlock];
    for (int i = 0; i < n; ++i) {
      const int l = l0 + i, ln = LNCELL(l);
      dive[i] = UHDYE(l + 1) - UHDYE(l) + VHDXE(ln) - VHDXE(l);
      diveo[i] = ueo(l + 1) - ueo(l) + veo(ln) - veo(l);
    }
    ConstRun sw = SWVEL.ptr(l0), ra = RCELLAREA.ptr(l0), qe = QSUME.ptr(l0);
    // The north faces are read at one offset along the runs of the block
    // whose north neighbours are runs too, else through the table.
    const NeighbourRuns north(LNCELL.ptr(l0), l0, n);
    const float* su = Gvc ? GVCSCU.ptr(l0) : nullptr;
    const float* sv = Gvc ? GVCSCV.ptr(l0) : nullptr;
    const float* sc = Gvc ? GVCSCL.ptr(l0) : nullptr;
    const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
    // The layer share of both levels' depth-integrated divergence takes the
    // cell's layer scale, the same at every interface.
    if (Gvc) {
#pragma omp simd
      for (int i = 0; i < n; ++i) diveo[i] = sc[i] * (dive[i] + diveo[i]);
    }
    auto mean_w = [&](int k) { pass_mean(W2.ptr(l0, k), W.ptr(l0, k), two ? W1.ptr(l0, k) : nullptr, n); };
    for (int k = 1; k <= KS; ++k) {
      Run w = W.ptr(l0, k);
      ConstRun wb = W.ptr(l0, k - 1), wob = wo.ptr(l0, k - 1), wok = wo.ptr(l0, k), q = QSUM.ptr(l0, k);
      ConstRun un = UHDY.ptr(l0, k), vn = VHDX.ptr(l0, k), u1 = uo.ptr(l0, k), v1 = vo.ptr(l0, k);
      const float dz = DZC(k);
      north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const int d = nth(i);  // the north neighbour, from the block's first cell
          if (Gvc) {
            const float t = su[i + 1] * (un[i + 1] + u1[i + 1]) - su[i] * (un[i] + u1[i]) +
                            sv[d] * (vn[d] + v1[d]) - sv[i] * (vn[i] + v1[i]) - diveo[i];
            const float wn =
                sw[i] * (ra[i] * (2.0f * (q[i] - dz * sc[i] * qe[i]) - dz * t) + wb[i] - wok[i] + wob[i]);
            w[i] = pick(k >= kbp[i], wn, w[i]);
          } else {
            const float divn = (un[i + 1] - un[i] + vn[d] - vn[i]) - dive[i];
            const float divo = (u1[i + 1] - u1[i] + v1[d] - v1[i]) - diveo[i];
            w[i] = sw[i] * (wb[i] + wob[i] - wok[i] +
                            ra[i] * (2.0f * (q[i] - dz * qe[i]) - dz * (divn + divo)));
          }
        }
      });
      if (means && k > 1) mean_w(k - 1);
    }
    if (means) {
      mean_w(KS);
      mean_w(KC);
    }
    if (qu != nullptr) {
      cell_depths(istl, delt, *qu, *qv, l0, n);
      cell_courant(l0, n, delt, false);
    }
  }
}

// The first and the last cell whose faces (and face sums) the vertical
// velocity of the n cells from l0 reads: their own, their east neighbours'
// and their north neighbours'. A cell outside 2..LA counts as the nearest
// cell of the sweep, whose block forms its sums.
std::pair<int, int> w_reach(int l0, int n) {
  int lo = l0, hi = l0 + n;
  for (int l = l0; l < l0 + n; ++l) {
    const int ln = LNCELL(l);
    lo = std::min(lo, ln);
    hi = std::max(hi, ln);
  }
  return {std::clamp(lo, 2, LA), std::clamp(hi, 2, LA)};
}

// The shear solve of every block and, with w, the vertical velocity of its
// cells, shared by the team of the enclosing parallel region. Each thread
// takes one run of consecutive blocks and forms a block's W as soon as
// every face it reads lies in the thread's solved blocks, while those faces
// are still in cache; the blocks whose W reads faces of another thread's
// run follow the team's barrier. The last run, whose blocks read no other
// run, keeps its last block's W for after the barrier as well, as the
// runs before it keep theirs, so that the runs reach the barrier with like
// work. A cell's W is the same, whichever thread forms it and when.
template <bool Gvc>
void shear_and_w(const SweepBlocks& blocks, const FaceSet& fu, const FaceSet& fv, float delti, int istl, bool w,
                 bool means, const ScratchSlabs* qu, const ScratchSlabs* qv, float delt) {
  const int nt = omp_get_num_threads(), t = omp_get_thread_num();
  const int per = blocks.count / nt, extra = blocks.count % nt;
  const int b0 = t * per + std::min(t, extra), b1 = b0 + per + (t < extra ? 1 : 0);
  const int c0 = b0 < b1 ? blocks[b0].l0 : 0;
  auto reach = [&blocks](int b) { return w_reach(blocks[b].l0, blocks[b].n); };
  auto form_w = [&](int b) { vertical_velocity<Gvc>(istl, means, qu, qv, delt, blocks[b].l0, blocks[b].n); };
  // Blocks before next have been seen: their W is formed unless it reads
  // faces before the run.
  int next = b0;
  const int early = nt > 1 && b1 == blocks.count ? b1 - 1 : b1;  // blocks whose W may come before the barrier
  for (int b = b0; b < b1; ++b) {
    shear_faces<Gvc>(blocks, b, fu, fv, delti, istl);
    if (!w) continue;
    const int solved = blocks[b].l0 + blocks[b].n - 1;
    for (; next <= std::min(b, early - 1); ++next) {
      const auto [lo, hi] = reach(next);
      if (hi > solved) break;
      if (lo >= c0) form_w(next);
    }
  }
#pragma omp barrier
  if (w) {
    for (int b = b0; b < b1; ++b)
      if (b >= next || reach(b).first < c0) form_w(b);
#pragma omp barrier
  }
}

// Condition flag of the elevation entry at list position m of a side; a
// position past the elevation list reads as an unused slot (0).
int elevation_flag(const IArr1& flags, int count, int m) {
  return m >= 1 && m <= count && m <= flags.ubound(1) ? flags(m) : 0;
}

// Open-boundary faces take the layer structure of the next face inward,
// shifted to their own depth-integrated flow (times the face's layer mask
// on generalized vertical layers). In the channel network every listed
// cell is treated, whatever its condition code, and the velocity is the
// layer flow over the flow area of the face (0 where it has none). Each
// face set is handed to refresh (face, layer, true for a U face) after.
template <bool Gvc, class Refresh>
void open_boundary_faces(Refresh refresh) {
  auto mu = [](int l, int k) { return Gvc ? SUBK1(l, k) : 1.0f; };
  auto mv = [](int l, int k) { return Gvc ? SVBK1(l, k) : 1.0f; };
  if (I1DCHAN < 0) return;
  const bool chan = I1DCHAN > 0;
  auto skip = [chan](const IArr1& flags, int count, int m) { return !chan && elevation_flag(flags, count, m) > 1; };
  auto over = [](float q, float a) { return a > 0.0f ? q / a : 0.0f; };
  auto u_of = [&](int l, int k) { return chan ? over(UHDY(l, k), ACHU(l)) : UHDY(l, k) / (HU(l) * DYFACU(l)); };
  auto v_of = [&](int l, int k) { return chan ? over(VHDX(l, k), ACHV(l)) : VHDX(l, k) / (HV(l) * DXFACV(l)); };
  // The faces of one side, listed at positions 1..count with their
  // elevation flags: the face f at face_of(m) takes the layer flow of the
  // face inner_of(f) inward, shifted by the difference of their
  // depth-integrated flows (summed in another order on the east side: the
  // inner face's deviation from its depth integral, plus the face's own);
  // a face at the dummy cell LC is closed.
  auto side = [&](bool u, bool east, const IArr1& flags, int nflags, int count, auto face_of, auto inner_of) {
    RArr2& q = u ? UHDY : VHDX;
    RArr2& vel = u ? U : V;
    const RArr1& qe = u ? UHDYE : VHDXE;
    for (int k = 1; k <= KC; ++k)
      for (int m = 1; m <= count; ++m) {
        if (skip(flags, nflags, m)) continue;
        const int f = face_of(m);
        if (f == LC) {
          q(f, k) = vel(f, k) = 0.0f;
        } else {
          const int i = inner_of(f);
          const float shifted = east ? q(i, k) - qe(i) + qe(f) : qe(f) + q(i, k) - qe(i);
          q(f, k) = shifted * (u ? mu(f, k) : mv(f, k));
          vel(f, k) = u ? u_of(f, k) : v_of(f, k);
        }
        refresh(f, k, u);
      }
  };
  side(false, false, IELS, NELS, NOBS, [](int m) { return LNCELL(LOBS(m)); }, [](int f) { return LNCELL(f); });
  side(true, false, IELW, NELW, NOBW, [](int m) { return LOBW(m) + 1; }, [](int f) { return f + 1; });
  side(true, true, IELE, NELE, NOBE, [](int m) { return LOBE(m); }, [](int f) { return f - 1; });
  side(false, false, IELN, NELN, NOBN, [](int m) { return LOBN(m); }, [](int f) { return LSCELL(f); });
}

// Depth of the pass from continuity of the advecting flows; open-boundary
// cells take the depth of the solved surface. Sub-grid channel links move
// their weighted flow from the partner to the host. The layer flows of a
// face carry its layer scale on generalized vertical layers. Two sweeps
// shared by the team of the enclosing parallel region, then the channel
// links on one thread. With means set (a three-level pass) the first sweep
// forms the pass means UHDY2, VHDX2, U2, V2 of the faces 2..LA with the
// level two steps back that they hold, each layer just before it is summed.
//
// With means but not velocity_means U2 and V2 are left to the caller.
// With sums_ready the face sums are already in qu, qv (formed with the
// means in the shear sweep) and the first sweep forms no sums, only the
// means, if any (else it is left out); without
// depths the caller forms the depths block by block after the sweep
// (cell_depths), without the channel links.
template <bool Gvc>
void depth_update(int istl, float delt, const ScratchSlabs& qu, const ScratchSlabs& qv, bool means,
                  bool velocity_means, bool sums_ready, bool depths) {
  {
    // Thickness-weighted sums over the layers, cell by cell in layer order.
    const SweepBlocks blocks(1, LC, layered_team());
    if (!sums_ready || means) {
#pragma omp for schedule(static)
      for (int b = 0; b < blocks.count; ++b) {
        const auto [l0, n] = blocks[b];
        Run su = qu.ptr(l0, 1), sv = qv.ptr(l0, 1);
        if (!sums_ready) {
          std::fill(su, su + n, 0.0f);
          std::fill(sv, sv + n, 0.0f);
        }
        const float* scu = Gvc ? GVCSCU.ptr(l0) : nullptr;
        const float* scv = Gvc ? GVCSCV.ptr(l0) : nullptr;
        // The block's faces among 2..LA: a from its first cell, m of them.
        const int a = std::max(l0, 2) - l0, m = std::max(std::min(l0 + n - 1, LA) + 1 - l0 - a, 0);
        for (int k = 1; k <= KC; ++k) {
          if (means && m > 0) {
            pass_mean(UHDY2.ptr(l0 + a, k), UHDY.ptr(l0 + a, k), nullptr, m);
            pass_mean(VHDX2.ptr(l0 + a, k), VHDX.ptr(l0 + a, k), nullptr, m);
            if (velocity_means) {
              pass_mean(U2.ptr(l0 + a, k), U.ptr(l0 + a, k), nullptr, m);
              pass_mean(V2.ptr(l0 + a, k), V.ptr(l0 + a, k), nullptr, m);
            }
          }
          if (sums_ready) continue;
          add_layer_flow<Gvc>(su, UHDY2.ptr(l0, k), scu, DZC(k), n);
          add_layer_flow<Gvc>(sv, VHDX2.ptr(l0, k), scv, DZC(k), n);
        }
      }
    }
    if (!depths) return;
    const SweepBlocks cells(2, LA, layered_team());
#pragma omp for schedule(static)
    for (int b = 0; b < cells.count; ++b) cell_depths(istl, delt, qu, qv, cells[b].l0, cells[b].n);
  }
  if (NMDCH > 0)
#pragma omp single
    for (int m = 1; m <= NMDCH; ++m) {
      float q = 0.0f;
      int lp = 0;
      if (ICHNTYP(m) == 1) {
        q = MDCHWT * QCHNU(m) + (1.0f - MDCHWT) * QCHNU1(m);
        lp = LCHNU(m);
      } else if (ICHNTYP(m) == 2) {
        q = MDCHWT * QCHNV(m) + (1.0f - MDCHWT) * QCHNV1(m);
        lp = LCHNV(m);
      } else {
        continue;
      }
      const int lh = LCHNH(m);
      HP(lh) += delt * q * RCELLAREA(lh);
      HP(lp) -= delt * q * RCELLAREA(lp);
      RHP(lh) = 1.0f / HP(lh);
      RHP(lp) = 1.0f / HP(lp);
    }
}

// Storage for the pass means of the layer flows of a three-level pass,
// shaped like UHDY2, VHDX2 at the first such pass and kept, so that after
// it nothing is allocated.
RArr2 next_uhdy2, next_vhdx2;

void shape_like(RArr2& a, const RArr2& like) {
  a.ensure(Dim(like.lbound(1), like.ubound(1)), Dim(like.lbound(2), like.ubound(2)));
}

template <bool Gvc>
void layer_velocities(int ISTL) {
  float delt = IDTDYN != 0 ? DTDYN : (ISTL == 2 ? DT : DT2);
  if (IMOMOPT == 3 || IMOMOPT == 4) delt *= 0.5f;
  const float delti = 1.0f / delt;

  // The shear right-hand sides are in the main thread's first block.
  ThreadScratch& ts = thread_scratch();
  FaceSet fu{HU,   RHU,   H1U,   STBX,  FRICU, UHE, UHDYE, DYFACU, RDYFACU, SUB, RAVU, U, U1, UHDY,
             VATU, V1ATU, {&ts.TPSCR1, shear_u_base()}};
  FaceSet fv{HV,   RHV,   H1V,   STBY,  FRICV, VHE, VHDXE, DXFACV, RDXFACV, SVB, RAVV, V, V1, VHDX,
             UATV, U1ATV, {&ts.TPSCR1, shear_v_base()}};
  if (Gvc) {
    fu.kb = &KGVCU, fu.scale = &GVCSCU;
    fu.mask = &SUBK1, fu.kz = &KGVCZU;
    fv.kb = &KGVCV, fv.scale = &GVCSCV;
    fv.mask = &SVBK1, fv.kz = &KGVCZV;
    // The closure factor -DZC(kb + 1) / (DZC(kb) + DZC(kb + 1)) of a face
    // whose layer coefficients were formed from layer kb, 0 where kb has no
    // layer above it: one per layer rather than one per face.
    thread_local std::vector<float> slopes;
    slopes.resize(static_cast<std::size_t>(KC) + 2);
    for (int kb = 0; kb <= KC + 1; ++kb)
      slopes[static_cast<std::size_t>(kb)] = kb >= 1 && kb + 1 <= KC ? -DZC(kb + 1) / (DZC(kb) + DZC(kb + 1)) : 0.0f;
    fu.slopes = fv.slopes = slopes.data();
  }

  // A two-level pass forms the means of the layer flows, velocities and W
  // in the sweeps that compute them.
  const bool two = ISTL == 2;
  const bool fused = two && KC > 1;
  // A three-level pass forms them in the sweeps of W and of the depth,
  // after the open-boundary faces are set; with the wave drift, which
  // joins the means before the depth is summed, in a sweep of their own.
  const bool three_means = ISTL == 3 && KC > 1 && IWVDRIFT == 0;
  if (fused) {
    fu.hdy1 = &UHDY1, fu.hdy2 = &UHDY2, fu.vel2 = &U2;
    fv.hdy1 = &VHDX1, fv.hdy2 = &VHDX2, fv.vel2 = &V2;
  }
  // The depth update's face sums of the means: formed with the means when
  // nothing joins them later (no wave drift), else in a sweep of their own.
  const ScratchSlabs qu{&ts.TPSCR4, 0}, qv{&ts.TPSCR4, 1};
  const bool open_faces = I1DCHAN >= 0 && NOBS + NOBW + NOBE + NOBN > 0;
  const bool block_depths = KC > 1 && NMDCH == 0;
  // In a three-level pass the means of the velocities are formed in the
  // shear sweep where no open-boundary face changes them after; those of
  // the layer flows, which W still reads at the level two steps back, in
  // the depth sweep, their face sums with them in the shear sweep where no
  // channel link moves depths either.
  const bool velocity_means = three_means && !open_faces;
  const bool three_sums = velocity_means && block_depths;
  const bool sums_ready = (fused && IWVDRIFT == 0) || three_sums;
  if (sums_ready) fu.sums = &qu, fv.sums = &qv;
  // There the means of the layer flows go to storage of their own while W
  // still reads the level two steps back in UHDY2, VHDX2, which take them
  // after the sweeps: the depth sweep forms none.
  if (three_sums) {
    fu.hdy_back = &UHDY2, fv.hdy_back = &VHDX2;
    shape_like(next_uhdy2, UHDY2);
    shape_like(next_vhdx2, VHDX2);
    fu.hdy_next = &next_uhdy2, fv.hdy_next = &next_vhdx2;
  }

  // One parallel region: each sweep ends in the barrier of its loop, as
  // the next one reads what the neighbours' blocks wrote (W the layer flows
  // of the east and north faces, the boundary faces the inner faces' flows,
  // the depth the face sums of the east and north cells, the Courant
  // numbers the new depths).
  // After the half-implicit forcing (I2TLMODE = 2) the right-hand sides
  // hold transports already advanced by half the step: the shear
  // equations take the other half, implicitly.
  const float sdelti = I2TLMODE == 2 && ISTL == 2 ? 2.0f * delti : delti;
  const SweepBlocks blocks(2, LA, layered_team());
  const bool faces_courant = KC > 1 && !open_faces;
  // With the face sums formed in the shear sweep and nothing changing the
  // flows after W, the W sweep forms the new depths and the cells' Courant
  // maxima too.
  const bool cells_in_w = faces_courant && sums_ready && block_depths;
  if (faces_courant) {
    fu.courant = &CFLU, fu.rdist = &RDXFACU, fu.delt = delt;
    fv.courant = &CFLV, fv.rdist = &RDYFACV, fv.delt = delt;
  }
  if (velocity_means) fu.vel2 = &U2, fv.vel2 = &V2;
#pragma omp parallel if (layered_team())
  {
    if (KC > 1) {
      shear_and_w<Gvc>(blocks, fu, fv, sdelti, ISTL, ISTL == 2 || ISTL == 3, fused || three_means,
                       cells_in_w ? &qu : nullptr, &qv, delt);
    }

    // The faces set there take their means again (the means cover the
    // faces 2..LA).
    if (open_faces)
#pragma omp single
      open_boundary_faces<Gvc>([&](int l, int k, bool u_face) {
        if (!fused || l < 2 || l > LA) return;
        if (u_face) {
          UHDY2(l, k) = 0.5f * (UHDY(l, k) + UHDY1(l, k));
          U2(l, k) = 0.5f * (U(l, k) + U1(l, k));
        } else {
          VHDX2(l, k) = 0.5f * (VHDX(l, k) + VHDX1(l, k));
          V2(l, k) = 0.5f * (V(l, k) + V1(l, k));
        }
        // Each side sets all layers of its faces, the top one last: the
        // face's sums are formed again from its final means.
        if (sums_ready && k == KC) face_sums<Gvc>(l, qu, qv);
      });

    // Advecting fields: the mean of the pass's two levels (in a three-level
    // pass the level two steps back, which the means hold on entry). The
    // wave drift joins a block's means after them, on the same thread.
    if (!(fused || three_means) || IWVDRIFT > 0) {
#pragma omp for schedule(static)
      for (int b = 0; b < blocks.count; ++b) {
        const auto [l0, n] = blocks[b];
        if (!fused)
          for (int k = 1; k <= KC; ++k) {
            pass_mean(UHDY2.ptr(l0, k), UHDY.ptr(l0, k), two ? UHDY1.ptr(l0, k) : nullptr, n);
            pass_mean(VHDX2.ptr(l0, k), VHDX.ptr(l0, k), two ? VHDX1.ptr(l0, k) : nullptr, n);
            pass_mean(U2.ptr(l0, k), U.ptr(l0, k), two ? U1.ptr(l0, k) : nullptr, n);
            pass_mean(V2.ptr(l0, k), V.ptr(l0, k), two ? V1.ptr(l0, k) : nullptr, n);
            pass_mean(W2.ptr(l0, k), W.ptr(l0, k), two ? W1.ptr(l0, k) : nullptr, n);
          }
        // Wave drift transports join the advecting fields (also with one
        // layer).
        if (IWVDRIFT > 0) {
          ConstRun dyu = DYFACU.ptr(l0), dxv = DXFACV.ptr(l0), hu = HSTATU.ptr(l0), hv = HSTATV.ptr(l0);
          for (int k = 1; k <= KC; ++k) {
            ConstRun up = UVPOT.ptr(l0, k), vp = VVPOT.ptr(l0, k), wp = WVPOT.ptr(l0, k);
            Run uh = UHDY2.ptr(l0, k), vh = VHDX2.ptr(l0, k), u = U2.ptr(l0, k), v = V2.ptr(l0, k),
                w = W2.ptr(l0, k);
            for (int i = 0; i < n; ++i) {
              uh[i] += dyu[i] * up[i];
              u[i] += hu[i] > 0.0f ? up[i] / hu[i] : 0.0f;
              vh[i] += dxv[i] * vp[i];
              v[i] += hv[i] > 0.0f ? vp[i] / hv[i] : 0.0f;
              w[i] += wp[i];
            }
          }
        }
      }
    }

    if (KC > 1)
      depth_update<Gvc>(ISTL, delt, qu, qv, three_means && !three_sums, !velocity_means, sums_ready, !block_depths);

    // Running maxima of the Courant numbers of the faces, the interfaces and
    // the Coriolis-curvature frequency, after the block's new depths where
    // no channel link moves them.
    if (!cells_in_w)
#pragma omp for schedule(static)
      for (int b = 0; b < blocks.count; ++b) {
        const auto [l0, n] = blocks[b];
        if (block_depths) cell_depths(ISTL, delt, qu, qv, l0, n);
        cell_courant(l0, n, delt, !faces_courant);
      }
  }
  if (three_sums) {
    exchange_water_values(UHDY2, next_uhdy2);
    exchange_water_values(VHDX2, next_vhdx2);
  }

  if (KC > 1 && INONHYD > 0) CALPNHS();
  if (ICFLOUT > 0) courant_report(ISTL);
}

}  // namespace

void CALUVW(int ISTL, int I2TLFLG) { layer_velocities<false>(ISTL); }

void CALUVWGVC(int ISTL, int I2TLFLG) { layer_velocities<true>(ISTL); }

}  // namespace tamo
