#include "drivers/frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/cells.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

namespace tamo::frame {

namespace {
// 1 where the cell keeps the plain face weights (cells 1..LC).
std::vector<int> corner_excluded;
bool gvc = false;

// A field of cells (or the first layer of a layered one) indexed by cell
// number: the pointer's element L is cell L.
template <class A>
auto by_cell(A& a) {
  return a.ptr(1) - 1;
}
}  // namespace

void set_generalized_layers(bool on) { gvc = on; }
bool generalized_layers() { return gvc; }
int bottom_layer(int L) { return gvc ? KGVCP(L) : 1; }
int bottom_layer_u(int L) { return gvc ? KGVCU(L) : 1; }
int bottom_layer_v(int L) { return gvc ? KGVCV(L) : 1; }

void copy_levels_at_setup() {
#pragma omp parallel for schedule(static) if (wide())
  for (int L = 2; L <= LA; ++L) {
    H1P(L) = HP(L);
    H1U(L) = HU(L);
    RH1U(L) = RHU(L);
    H1V(L) = HV(L);
    RH1V(L) = RHV(L);
    UHDY1E(L) = UHDYE(L);
    VHDX1E(L) = VHDXE(L);
  }
  #pragma omp parallel for collapse(2) schedule(static) if (wide())
  for (int K = 1; K <= KC; ++K) {
    for (int L = 2; L <= LA; ++L) {
      U1(L, K) = U(L, K);
      V1(L, K) = V(L, K);
      UHDY1(L, K) = UHDY(L, K);
      VHDX1(L, K) = VHDX(L, K);
    }
  }
  clear_courant_maxima();
}

void clear_courant_maxima() {
#pragma omp parallel for collapse(2) schedule(static) if (wide())
  for (int K = 1; K <= KC; ++K) {
    for (int L = 2; L <= LA; ++L) {
      CFLU(L, K) = 0.0f;
      CFLV(L, K) = 0.0f;
      CFLW(L, K) = 0.0f;
      CFLC(L, K) = 0.0f;
    }
  }
}

namespace {

// Floats per line of the data cache.
constexpr int kLineFloats = 16;

// Fetches ahead, for reading (Write false) or writing, the lines of the
// field p (by cell number) that the next row's run over the columns of
// the cells a..b-1 reaches at the same layer: one row north of each line
// of the run, and of its last cell. On generalized layers a run's layer
// changes from run to run, so that no stream of lines forms for the
// hardware to follow, as it does on sigma layers; the bed changes slowly
// from row to row, so the next row's run mostly keeps this run's layer.
template <bool Write = false>
inline void fetch_next_row(const float* p, const int* __restrict__ lnc, int a, int b) {
  for (int L = a; L < b + kLineFloats - 1; L += kLineFloats) __builtin_prefetch(p + lnc[std::min(L, b - 1)], Write);
}

// The corner depth HPCOR a sweep forms with its cross-face velocities:
// none, from the depths of the level weighted by the face switches, or the
// plain mean of the previous-level depths.
enum class Corner { None, Weighted, PlainMean };

// The corner depths and the cross-face velocities UA, VA of the bottom
// layer of one level from its depth HH, layer velocities UU, VV and
// reciprocal face depths RU, RV: on sigma layers layer 1 everywhere, on
// generalized layers the bottom layer of the face the velocity serves
// (KGVCV for UA, KGVCU for VA), read in the cell's neighbours at the
// field's stride between layers. The fields are reached through restrict-qualified pointers
// indexed by cell number, so that the loop over a block's cells becomes
// vector code with the neighbours gathered.
template <bool Gvc>
void corner_depths_sweep(const RArr1& HH, const RArr2& UU, const RArr2& VV, const RArr1& RU, const RArr1& RV,
                         RArr1& UA, RArr1& VA, Corner corner) {
  const float* __restrict__ hp = by_cell(HH);
  const float* __restrict__ h1p = by_cell(H1P);
  const float* __restrict__ sub = by_cell(SUBINI);
  const float* __restrict__ svb = by_cell(SVBINI);
  const float* __restrict__ u = UU.ptr(1, 1) - 1;
  const float* __restrict__ v = VV.ptr(1, 1) - 1;
  const float* __restrict__ rhu = by_cell(RU);
  const float* __restrict__ rhv = by_cell(RV);
  const int* __restrict__ lsc = by_cell(LSCELL);
  const int* __restrict__ lswc = by_cell(LSWCELL);
  const int* __restrict__ lsec = by_cell(LSECELL);
  const int* __restrict__ lnc = by_cell(LNCELL);
  const int* __restrict__ lnwc = by_cell(LNWCELL);
  const int* __restrict__ kbu = Gvc ? by_cell(KGVCU) : nullptr;
  const int* __restrict__ kbv = Gvc ? by_cell(KGVCV) : nullptr;
  const std::ptrdiff_t ldu = UU.extent(1), ldv = VV.extent(1);
  const int lc = LC;
  float* __restrict__ hpcor = by_cell(HPCOR);
  float* __restrict__ uatv = by_cell(UA);
  float* __restrict__ vatu = by_cell(VA);
  // The blocks of the members' sweeps: each thread takes the cells it
  // works on there, in shares of one size.
  const SweepBlocks blocks(2, LA, wide());
#pragma omp parallel for schedule(static) if (wide())
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    const int l1 = l0 + n;
    if (corner == Corner::PlainMean) {
#pragma omp simd
      for (int L = l0; L < l1; ++L)
        hpcor[L] = 0.25f * (h1p[L] + h1p[L - 1] + h1p[lsc[L]] + h1p[lswc[L]]);
    } else if (corner == Corner::Weighted) {
#pragma omp simd
      for (int L = l0; L < l1; ++L) {
        const float A = sub[L], B = svb[L];
        hpcor[L] = (hp[L] + A * hp[L - 1] + B * hp[lsc[L]] + A * B * hp[lswc[L]]) / (1.0f + A + B + A * B);
      }
    }
    // The cells a..b-1 whose faces' bottom layers are at the offsets ou,
    // ov from layer 1: each field read at one layer.
    auto at_layers = [&](int a, int b, std::ptrdiff_t ou, std::ptrdiff_t ov) {
      const float* __restrict__ uk = u + ou;
      const float* __restrict__ vk = v + ov;
#pragma omp simd
      for (int L = a; L < b; ++L) {
        const int LS = lsc[L], LSE = lsec[L], LN = lnc[L], LNW = lnwc[L];
        uatv[L] = 0.25f * (hp[LS] * (uk[LS] + uk[LSE]) + hp[L] * (uk[L] + uk[L + 1])) * rhv[L];
        vatu[L] = 0.25f * (hp[L] * (vk[L] + vk[LN]) + hp[L - 1] * (vk[L - 1] + vk[LNW])) * rhu[L];
      }
    };
    if (!Gvc) {
      at_layers(l0, l1, 0, 0);
      continue;
    }
    // A run of cells reads its faces' bottom layer of u in its own row and
    // the row to the south, of v in its own row and the row to the north;
    // the next row's run over the same columns reads two of these rows
    // again and two new ones, u one row north and v two rows north (taken
    // at the cells' distance to their north neighbours), which are fetched
    // ahead here: the layer changes from run to run, so that no stream of
    // lines forms for the hardware to follow, as it does on sigma layers.
    by_layer_runs(
        kbv, kbu, l0, l1,
        [&](int a, int b, int kv, int ku) {
          const std::ptrdiff_t ou = (kv - 1) * ldu, ov = (ku - 1) * ldv;
          for (int L = a; L < b + kLineFloats - 1; L += kLineFloats) {  // each line, and the run's last
            const int l = std::min(L, b - 1), LN = lnc[l];
            __builtin_prefetch(u + ou + LN);
            __builtin_prefetch(v + ov + std::clamp(2 * LN - l, 1, lc));
          }
          at_layers(a, b, ou, ov);
        },
        [&](int a, int b) {
#pragma omp simd
          for (int L = a; L < b; ++L) {
            const int LS = lsc[L], LSE = lsec[L], LN = lnc[L], LNW = lnwc[L];
            // Offsets of the bottom layers from layer 1.
            const std::ptrdiff_t ou = (kbv[L] - 1) * ldu, ov = (kbu[L] - 1) * ldv;
            uatv[L] = 0.25f * (hp[LS] * (u[LS + ou] + u[LSE + ou]) + hp[L] * (u[L + ou] + u[L + 1 + ou])) * rhv[L];
            vatu[L] = 0.25f * (hp[L] * (v[L + ov] + v[LN + ov]) + hp[L - 1] * (v[L - 1 + ov] + v[LNW + ov])) * rhu[L];
          }
        });
  }
}

void corner_depths_sweep(const RArr1& HH, const RArr2& UU, const RArr2& VV, const RArr1& RU, const RArr1& RV,
                         RArr1& UA, RArr1& VA, Corner corner) {
  if (gvc)
    corner_depths_sweep<true>(HH, UU, VV, RU, RV, UA, VA, corner);
  else
    corner_depths_sweep<false>(HH, UU, VV, RU, RV, UA, VA, corner);
}

}  // namespace

void corner_depths(bool setup, bool plain_mean) {
  if (LA < 2) return;  // no water cell (and no field sized for one)
  corner_depths_sweep(HP, U, V, RHU, RHV, UATV, VATU, plain_mean ? Corner::PlainMean : Corner::Weighted);
  if (!setup) return;
  // At set-up also the previous level's cross-face velocities and the
  // static corner depth.
  corner_depths_sweep(H1P, U1, V1, RH1U, RH1V, U1ATV, V1ATU, Corner::None);
#pragma omp parallel for schedule(static) if (wide())
  for (int L = 2; L <= LA; ++L)
    HSTATCOR(L) = 0.25f * (HSTATIC(L) + HSTATIC(L - 1) + HSTATIC(LSCELL(L)) + HSTATIC(LSWCELL(L)));
}

namespace {

// The values of a field of layers (or interfaces) at one layer per cell,
// read or written by cell number: layer k0 in every cell on sigma layers,
// on generalized layers the cell's own, k0 plus its bottom active layer
// less 1, reached at the field's stride between layers.
struct LayerAt {
  float* __restrict__ base;  // cell L of layer k0 at base[L]
  std::ptrdiff_t ld;         // stride between layers
  const int* __restrict__ kb;  // bottom active layers by cell number (generalized layers)
  template <bool Gvc>
  float& at(int L) const {
    return Gvc ? base[L + (kb[L] - 1) * ld] : base[L];
  }
};

template <class A>
LayerAt layer_at(A& a, int k0, const IArr1* kb) {
  return {const_cast<float*>(a.ptr(1, k0)) - 1, static_cast<std::ptrdiff_t>(a.extent(1)),
          kb ? by_cell(*kb) : nullptr};
}

// Drag coefficient times the speed from the face velocity and the
// cross-face velocity, plus the laminar term, times the face velocity; the
// face velocity of the face's bottom layer. A vector loop over each block
// of the members' sweeps, the bottom-layer velocities gathered on
// generalized layers.
// The blocks are shared out among the threads of the region the sweep is
// called in (it ends at the region's barrier).
template <bool Gvc>
void bottom_stress_sweep(const SweepBlocks& blocks, const RArr2& UU, const RArr2& VV, const RArr1& vatu,
                         const RArr1& uatv, const RArr1& rhu, const RArr1& rhv, RArr1& bx, RArr1& by) {
  if (LA < 2) return;
  const LayerAt ub = layer_at(UU, 1, Gvc ? &KGVCU : nullptr), vb = layer_at(VV, 1, Gvc ? &KGVCV : nullptr);
  const float* __restrict__ stbx = by_cell(STBX);
  const float* __restrict__ stby = by_cell(STBY);
  const float* __restrict__ va = by_cell(vatu);
  const float* __restrict__ ua = by_cell(uatv);
  const float* __restrict__ ru = by_cell(rhu);
  const float* __restrict__ rv = by_cell(rhv);
  float* __restrict__ ox = by_cell(bx);
  float* __restrict__ oy = by_cell(by);
  const int* __restrict__ lnc = by_cell(LNCELL);
  const float lam = AVBKGK;
  // The stresses of the faces of cell L, their bottom-layer velocities u, v.
  auto face = [&](int L, float u, float v) {
    ox[L] = (stbx[L] * std::sqrt(va[L] * va[L] + u * u) + lam * ru[L]) * u;
    oy[L] = (stby[L] * std::sqrt(ua[L] * ua[L] + v * v) + lam * rv[L]) * v;
  };
  // The faces a..b-1 with their bottom-layer velocities at uk[L], vk[L].
  auto faces = [&](int a, int b, const float* __restrict__ uk, const float* __restrict__ vk) {
#pragma omp simd
    for (int L = a; L < b; ++L) face(L, uk[L], vk[L]);
  };
#pragma omp for schedule(static)
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    const int l1 = l0 + n;
    if (!Gvc) {
      faces(l0, l1, ub.base, vb.base);
      continue;
    }
    by_layer_runs(
        ub.kb, vb.kb, l0, l1,
        [&](int a, int b, int ku, int kv) {
          const float* __restrict__ uk = ub.base + (ku - 1) * ub.ld;
          const float* __restrict__ vk = vb.base + (kv - 1) * vb.ld;
          fetch_next_row(uk, lnc, a, b);  // the next row's bottom-layer velocities
          fetch_next_row(vk, lnc, a, b);
          faces(a, b, uk, vk);
        },
        [&](int a, int b) {
#pragma omp simd
          for (int L = a; L < b; ++L) face(L, ub.at<Gvc>(L), vb.at<Gvc>(L));
        });
  }
}

void bottom_stress(const SweepBlocks& blocks, const RArr2& UU, const RArr2& VV, const RArr1& vatu,
                   const RArr1& uatv, const RArr1& rhu, const RArr1& rhv, RArr1& bx, RArr1& by) {
  if (gvc)
    bottom_stress_sweep<true>(blocks, UU, VV, vatu, uatv, rhu, rhv, bx, by);
  else
    bottom_stress_sweep<false>(blocks, UU, VV, vatu, uatv, rhu, rhv, bx, by);
}

void bottom_stress_new(const SweepBlocks& blocks) {
  bottom_stress(blocks, U, V, VATU, UATV, RHU, RHV, BSTRX, BSTRY);
}

// The ratios of the cells shared out among the threads of the region the
// sweep is called in.
void slope_ratio_sweep() {
#pragma omp for schedule(static)
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    const float gx = SUB(L) * G * HU(L) * (BELV(L - 1) - BELV(L)) * RDXFACU(L);
    const float gy = SVB(L) * G * HV(L) * (BELV(LS) - BELV(L)) * RDYFACV(L);
    BSLRY(L) = gy > 0.0f ? BSTRY(L) / gy : 1.0f;
    BSLRX(L) = gx > 0.0f ? BSTRX(L) / gx : 1.0f;
  }
}

// The weights of the cells shared out among the threads of the region the
// sweep is called in.
void closed_face_weight_sweep() {
  const bool masked = corner_excluded.size() > static_cast<std::size_t>(LA);
#pragma omp for schedule(static)
  for (int L = 2; L <= LA; ++L) {
    float e = 1.0f, w = 1.0f, n = 1.0f, s = 1.0f;
    if (!(masked && corner_excluded[L])) {
      const float c = CORNCOEF(L);
      if (SUB(L + 1) < 0.5f) e = c;
      if (SUB(L) < 0.5f) w = c;
      if (SVB(LNCELL(L)) < 0.5f) n = c;
      if (SVB(L) < 0.5f) s = c;
    }
    // A pair whose factors are both 0 (a zero coefficient on two closed
    // faces) carries no stress on either face: equal weights keep the value
    // finite without changing it.
    const float ns = n + s, ew = e + w;
    TBCN(L) = ns > 0.0f ? n / ns : 0.5f;
    TBCS(L) = ns > 0.0f ? s / ns : 0.5f;
    TBCE(L) = ew > 0.0f ? e / ew : 0.5f;
    TBCW(L) = ew > 0.0f ? w / ew : 0.5f;
  }
}

}  // namespace

void bottom_stress_new() {
  const SweepBlocks blocks(2, LA, wide());
#pragma omp parallel if (wide())
  bottom_stress_new(blocks);
}

void bottom_stress_previous() {
  const SweepBlocks blocks(2, LA, wide());
#pragma omp parallel if (wide())
  bottom_stress(blocks, U1, V1, V1ATU, U1ATV, RH1U, RH1V, BSTRX1, BSTRY1);
}

void slope_ratios() {
#pragma omp parallel if (wide())
  slope_ratio_sweep();
}

void set_corner_mask() {
  corner_excluded.assign(static_cast<std::size_t>(std::max(LC, 1)) + 1, 0);
  for (int L = 2; L <= LA; ++L)
    if (UCWGTE(L) > 1.5f || UCWGTW(L) > 1.5f || VCWGTN(L) > 1.5f || VCWGTS(L) > 1.5f)
      corner_excluded[L] = 1;
}

void closed_face_weights() {
#pragma omp parallel if (wide())
  closed_face_weight_sweep();
}

int boundary_form() {
  if (IWAVEOPT != 0) return IWAVEOPT > 0 ? 3 : 0;
  if (ICORNER > 0) return 2;
  if (ICORNER < 0) return 0;
  return 1;
}

namespace {

// The stresses of one level, by cell number, and the turbulence values they
// set.
struct BoundaryLevel {
  const float* __restrict__ bx;
  const float* __restrict__ by;
  const float* __restrict__ sx;
  const float* __restrict__ sy;
  LayerAt bed, top;  // Q at the bed interface (from 0) and at KC
};

// The bed and surface turbulence values of the cells l0..l1-1 in the
// forms without waves (1 plain, 2 closed-face corrected, 4 without face
// weights): a vector loop, the east neighbours at the next cell, the north
// ones gathered through the cell table, the bed interface of each cell
// reached at the field's stride on generalized layers (Gvc), else at
// bed[L].
template <int Form, bool Gvc>
void boundary_block(const BoundaryLevel& lv, int l0, int l1, float* __restrict__ bed) {
  const float* __restrict__ bx = lv.bx;
  const float* __restrict__ by = lv.by;
  const float* __restrict__ sx = lv.sx;
  const float* __restrict__ sy = lv.sy;
  const float* __restrict__ ue = by_cell(UCWGTE);
  const float* __restrict__ uw = by_cell(UCWGTW);
  const float* __restrict__ vn = by_cell(VCWGTN);
  const float* __restrict__ vs = by_cell(VCWGTS);
  const float* __restrict__ te = by_cell(TBCE);
  const float* __restrict__ tw = by_cell(TBCW);
  const float* __restrict__ tn = by_cell(TBCN);
  const float* __restrict__ ts = by_cell(TBCS);
  const int* __restrict__ lnc = by_cell(LNCELL);
  float* __restrict__ top = lv.top.base;
  const float fac = CTE2P667;
#pragma omp simd
  for (int L = l0; L < l1; ++L) {
    const int LN = lnc[L];
    float qb = 0.0f, qs = 0.0f;
    if constexpr (Form == 1) {
      const float ssx = ue[L] * sx[L + 1] + uw[L] * sx[L];
      const float ssy = vn[L] * sy[LN] + vs[L] * sy[L];
      const float bbx = ue[L] * bx[L + 1] + uw[L] * bx[L];
      const float bby = vn[L] * by[LN] + vs[L] * by[L];
      qb = 0.5f * fac * std::sqrt(bbx * bbx + bby * bby);
      qs = 0.5f * fac * std::sqrt(ssx * ssx + ssy * ssy);
    } else if constexpr (Form == 4) {
      const float bbx = bx[L + 1] + bx[L], bby = by[LN] + by[L];
      const float ssx = sx[L + 1] + sx[L], ssy = sy[LN] + sy[L];
      qb = 0.5f * fac * std::sqrt(bbx * bbx + bby * bby);
      qs = 0.5f * fac * std::sqrt(ssx * ssx + ssy * ssy);
    } else {
      const float ssx = ue[L] * sx[L + 1] + uw[L] * sx[L];
      const float ssy = vn[L] * sy[LN] + vs[L] * sy[L];
      const float bbx = te[L] * ue[L] * bx[L + 1] + tw[L] * uw[L] * bx[L];
      const float bby = tn[L] * vn[L] * by[LN] + ts[L] * vs[L] * by[L];
      qb = fac * std::sqrt(bbx * bbx + bby * bby);
      qs = 0.5f * fac * std::sqrt(ssx * ssx + ssy * ssy);
    }
    if (Gvc)
      lv.bed.at<Gvc>(L) = qb;
    else
      bed[L] = qb;
    top[L] = qs;
  }
}

// On generalized layers by runs of cells with one bed interface, cell by
// cell between them, the next row's bed interface fetched ahead.
template <int Form>
void boundary_block(const BoundaryLevel& lv, int l0, int l1) {
  if (!gvc) {
    boundary_block<Form, false>(lv, l0, l1, lv.bed.base);
    return;
  }
  const int* __restrict__ lnc = by_cell(LNCELL);
  by_layer_runs(
      lv.bed.kb, lv.bed.kb, l0, l1,
      [&](int a, int b, int k, int) {
        float* __restrict__ bed = lv.bed.base + (k - 1) * lv.bed.ld;
        fetch_next_row<true>(bed, lnc, a, b);
        boundary_block<Form, false>(lv, a, b, bed);
      },
      [&](int a, int b) { boundary_block<Form, true>(lv, a, b, nullptr); });
}

// The wave form, cell by cell: the angle between current and waves.
void wave_boundary(const RArr1& BX, const RArr1& BY, const RArr1& SX, const RArr1& SY, const RArr2& UU,
                   const RArr2& VV, RArr2& Q, int l0, int l1) {
  const float fac = CTE2P667;
  for (int L = l0; L < l1; ++L) {
    const int LN = LNCELL(L);
    const int KB = bottom_layer(L), KQ = KB - 1;  // bottom active layer, bed interface
    const float bx = BX(L) + BX(L + 1), by = BY(L) + BY(LN);
    const float tc = 0.5f * std::sqrt(bx * bx + by * by);
    const float phi = std::atan2(0.5f * SFULLC(L) * (VV(L, KB) + VV(LN, KB)),
                                 0.5f * SFULLC(L) * (UU(L, KB) + UU(L + 1, KB)) + 1.0E-12f);
    const float tw = WVTAUB(L);
    const float arg = (4.0f / PI * tw * std::cos(phi - WVDIR(L)) + tc) * tc + 0.5f * tw * tw;
    Q(L, KQ) = fac * std::sqrt(std::max(0.0f, arg));
    const float ssx = SX(L) + SX(L + 1), ssy = SY(L) + SY(LN);
    Q(L, KC) = 0.5f * fac * std::sqrt(ssx * ssx + ssy * ssy);
  }
}

// The turbulence boundary values of one level in the form `form` (those of
// boundary_form(), and 4: the plain sums of the two faces' stresses without
// face weights), swept by the threads of the region they are formed in.
struct BoundarySweep {
  int form;
  bool previous_level;
  void operator()(const SweepBlocks& blocks) const;
};

void BoundarySweep::operator()(const SweepBlocks& blocks) const {
  const RArr1& BX = previous_level ? BSTRX1 : BSTRX;
  const RArr1& BY = previous_level ? BSTRY1 : BSTRY;
  const RArr1& SX = previous_level ? TAUSX1 : TAUSX;
  const RArr1& SY = previous_level ? TAUSY1 : TAUSY;
  const RArr2& UU = previous_level ? U1 : U;
  const RArr2& VV = previous_level ? V1 : V;
  RArr2& Q = previous_level ? QQ1 : QQ;
  if (form == 2) closed_face_weight_sweep();
  const int la = LA;
  if (la < 2) return;
  const BoundaryLevel lv{by_cell(BX), by_cell(BY), by_cell(SX), by_cell(SY),
                         layer_at(Q, 0, gvc ? &KGVCP : nullptr), layer_at(Q, KC, nullptr)};
  // With plain face weights each thread sets those of the cells it then
  // forms the values of: no barrier between, as the values do not read
  // the weights.
  {
    if (form == 1) {
      float* __restrict__ e = TBCE.ptr(2);
      float* __restrict__ w = TBCW.ptr(2);
      float* __restrict__ n = TBCN.ptr(2);
      float* __restrict__ s = TBCS.ptr(2);
#pragma omp for schedule(static) nowait
      for (int i = 0; i <= la - 2; ++i) e[i] = w[i] = n[i] = s[i] = 1.0f;
    }
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      const int l1 = l0 + n;
      switch (form) {
        case 1: boundary_block<1>(lv, l0, l1); break;
        case 2: boundary_block<2>(lv, l0, l1); break;
        case 4: boundary_block<4>(lv, l0, l1); break;
        default: wave_boundary(BX, BY, SX, SY, UU, VV, Q, l0, l1); break;
      }
    }
  }
}

bool boundary_values(int form, bool previous_level) {
  if (form == 0) return false;
  const SweepBlocks blocks(2, LA, wide());
  const BoundarySweep sweep{form, previous_level};
#pragma omp parallel if (wide())
  sweep(blocks);
  return true;
}

// The bottom stress of the new level, its slope ratios with slope, and the
// new level's turbulence boundary values in the form `form` from them, in
// one parallel region over the same blocks: each sweep reads the stress of
// neighbouring faces, so each starts after the barrier that ends the one
// before.
bool bottom_stress_then_boundary(int form, bool slope) {
  const SweepBlocks blocks(2, LA, wide());
  const BoundarySweep sweep{form, false};
#pragma omp parallel if (wide())
  {
    bottom_stress_new(blocks);
    if (slope) slope_ratio_sweep();
    if (form != 0) sweep(blocks);
  }
  return form != 0;
}

int three_level_boundary_form() { return IWAVEOPT > 0 ? 3 : IWAVEOPT < 0 ? 0 : 4; }

}  // namespace

bool turbulence_boundary(bool previous_level) { return boundary_values(boundary_form(), previous_level); }

bool turbulence_boundary_three_level(bool previous_level) {
  return boundary_values(three_level_boundary_form(), previous_level);
}

bool bottom_stress_and_turbulence_boundary(bool slope) {
  return bottom_stress_then_boundary(boundary_form(), slope);
}

bool bottom_stress_and_turbulence_boundary_three_level() {
  return bottom_stress_then_boundary(three_level_boundary_form(), false);
}

}  // namespace tamo::frame
