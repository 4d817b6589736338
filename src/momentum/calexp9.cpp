// Explicit momentum forcing of a three-level pass with corner-transport
// upwind advection (IMOMOPT 9).
//
// Every momentum flux is a face transport times a face value of the
// velocity one level back, taken upstream and corrected by the transverse
// and vertical differences of the upstream side with the local Courant
// numbers (the three-dimensional corner-transport upwind form):
//
//   X_face = X1(P) - 1/2 (Ct Dt + Cw Dz) + Ct Cw / 3 Dtz,
//
// P the upstream point along the flux, Ct, Cw the transverse and vertical
// Courant numbers, Dt, Dz, Dtz the transverse, vertical and cross
// differences on their upstream sides; the vertical terms are dropped at
// the bed and the surface when they would reach outside the column. Every
// Courant number above 1 in magnitude is listed in "CFLMOM.OUT". The rest
// of the pass is that of the reduced upwind member: no face switches, no
// jets, vegetation, body forces or non-hydrostatic gradient, the baroclinic
// bed height minus the static depth, and the wave forcing of the full wave
// field (IWAVEOPT 2) only.
//
// Reads U, V, U1, V1, UHDY, VHDX, UHDY1, VHDX1, W, W1, HP, H1P, the geometry
// and the fields of the shared blocks (see calexp.cpp). Writes the Courant
// numbers UCTR..WABV, the momentum forcing of calexp.cpp, UHDY2, VHDX2, W2
// in a correction pass, and "CFLMOM.OUT".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forcing/forcing.hpp"
#include "momentum/kernels.hpp"
#include "momentum/momentum.hpp"
#include "momentum/pass.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/sizes.hpp"

namespace tamo {

using namespace momentum_detail;

namespace {

// The report lines of one call, written to the file at its end.
std::vector<std::string>& report_buffer() {
  static std::vector<std::string> b;
  return b;
}

void ensure_courant_fields() {
  const int n = std::max(NCELLM, 1), k = std::max(NLAYM, 1);
  for (RArr2* a : {&UCTR, &VCTR, &WCTR, &UCOR, &VCOR, &WCOR}) a->ensure(n, k);
  for (RArr2* a : {&UABU, &VABU, &WABU, &UABV, &VABV, &WABV}) a->ensure(n, Dim(0, k));
}

// Courant numbers of the n cells from l0 at the cell centres, the
// south-west corners and the layer interfaces: f times the sum of two
// samples, each sample the present level (Three) or the sum of the present
// and previous levels. A sample is u/DXFACU, v/DYFACV or w/(H DZC) with the
// depth of its level; the vertical samples of the dummy cells are 0.
// Returns the largest magnitude among them.
template <bool Three>
float centre_numbers(int l0, int n, float f) {
  const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
  const NeighbourRuns north(lnc, l0, n), south(lsc, l0, n);
  ConstRun rdx = RDXFACU.ptr(l0), rdy = RDYFACV.ptr(l0), hp = HP.ptr(l0), h1p = H1P.ptr(l0);
  const int la = LA;
  float most = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    ConstRun u = U.ptr(l0, k), u1 = U1.ptr(l0, k), v = V.ptr(l0, k), v1 = V1.ptr(l0, k);
    const float dz = DZC(k);
    auto su = [&](int j) { return (Three ? u[j] : u[j] + u1[j]) * rdx[j]; };
    auto sv = [&](int j) { return (Three ? v[j] : v[j] + v1[j]) * rdy[j]; };
    // Vertical sample at interface m of cell l0 + j over layer k.
    auto sw = [&](int j, int m) {
      const float s = W.ptr(l0, m)[j] / (hp[j] * dz);
      return Three ? s : s + W1.ptr(l0, m)[j] / (h1p[j] * dz);
    };
    Run uctr = UCTR.ptr(l0, k), vctr = VCTR.ptr(l0, k), wctr = WCTR.ptr(l0, k);
    Run ucor = UCOR.ptr(l0, k), vcor = VCOR.ptr(l0, k);
    north.each([&](auto n_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const float a = f * (su(i) + su(i + 1)), b = f * (sv(i) + sv(n_of(i)));
        const float c = f * (sw(i, k) + sw(i, k - 1)), d = f * (sv(i) + sv(i - 1));
        uctr[i] = a, vctr[i] = b, wctr[i] = c, vcor[i] = d;
        m = max_of(max_of(max_of(max_of(m, std::fabs(a)), std::fabs(b)), std::fabs(c)), std::fabs(d));
      }
      most = m;
    });
    south.each([&](auto s_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const float a = f * (su(i) + su(s_of(i)));
        ucor[i] = a;
        m = max_of(m, std::fabs(a));
      }
      most = m;
    });
    if (k == KC) continue;
    ConstRun ua = U.ptr(l0, k + 1), u1a = U1.ptr(l0, k + 1), va = V.ptr(l0, k + 1), v1a = V1.ptr(l0, k + 1);
    auto sua = [&](int j) { return (Three ? ua[j] : ua[j] + u1a[j]) * rdx[j]; };
    auto sva = [&](int j) { return (Three ? va[j] : va[j] + v1a[j]) * rdy[j]; };
    Run uabu = UABU.ptr(l0, k), vabv = VABV.ptr(l0, k), wabu = WABU.ptr(l0, k), wabv = WABV.ptr(l0, k);
    south.each([&](auto s_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const int ds = s_of(i);
        const float here = sw(i, k);
        const float a = f * (su(i) + sua(i)), b = f * (sv(i) + sva(i));
        const float c = f * (here + pick(l0 + i - 1 >= 2, sw(i - 1, k), 0.0f));
        const float d = f * (here + pick(l0 + ds >= 2 && l0 + ds <= la, sw(ds, k), 0.0f));
        uabu[i] = a, vabv[i] = b, wabu[i] = c, wabv[i] = d;
        m = max_of(max_of(max_of(max_of(m, std::fabs(a)), std::fabs(b)), std::fabs(c)), std::fabs(d));
      }
      most = m;
    });
  }
  return most;
}

// The corner means of the Courant numbers of the n cells from l0: the
// vertical one at the south-west corner, the horizontal ones on the
// interfaces at the faces. Returns the largest magnitude among them.
float corner_numbers(int l0, int n) {
  const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
  const NeighbourRuns north(lnc, l0, n), south(lsc, l0, n);
  // The south-west cell beside the south one, the south-east beside the
  // south one, the north-west beside the north one.
  const CompanionRuns sw(south, LSWCELL.ptr(l0), l0, -1), se(south, LSECELL.ptr(l0), l0, 1);
  const CompanionRuns nw(north, LNWCELL.ptr(l0), l0, -1);
  float most = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    ConstRun wctr = WCTR.ptr(l0, k);
    Run wcor = WCOR.ptr(l0, k);
    sw.each([&](auto s_of, auto sw_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const float a = 0.25f * (wctr[i] + wctr[i - 1] + wctr[s_of(i)] + wctr[sw_of(i)]);
        wcor[i] = a;
        m = max_of(m, std::fabs(a));
      }
      most = m;
    });
    if (k == KC) continue;
    ConstRun uabu = UABU.ptr(l0, k), vabv = VABV.ptr(l0, k);
    Run uabv = UABV.ptr(l0, k), vabu = VABU.ptr(l0, k);
    se.each([&](auto s_of, auto se_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const float a = 0.25f * (uabu[s_of(i)] + uabu[se_of(i)] + uabu[i + 1] + uabu[i]);
        uabv[i] = a;
        m = max_of(m, std::fabs(a));
      }
      most = m;
    });
    nw.each([&](auto n_of, auto nw_of, int i0, int i1) {
      float m = most;
#pragma omp simd reduction(max : m)
      for (int i = i0; i < i1; ++i) {
        const float a = 0.25f * (vabv[n_of(i)] + vabv[nw_of(i)] + vabv[i] + vabv[i - 1]);
        vabu[i] = a;
        m = max_of(m, std::fabs(a));
      }
      most = m;
    });
  }
  return most;
}

// Every Courant number above 1 in magnitude, layer by layer, in the order
// of the labels; the interface numbers of layer K are those of its top.
// Without any (above: the largest magnitude of all) no layer is scanned.
void courant_report(float above) {
  struct Entry {
    const char* label;
    const RArr2* c;
  };
  static const Entry entries[] = {
      {"CRN: N,I,J,K,UCTR = ", &UCTR}, {"CRN: N,I,J,K,VCTR = ", &VCTR}, {"CRN: N,I,J,K,WCTR = ", &WCTR},
      {"CRN: N,I,J,K,UCOR = ", &UCOR}, {"CRN: N,I,J,K,VCOR = ", &VCOR}, {"CRN: N,I,J,K,WCOR = ", &WCOR},
      {"CRN: N,I,J,K,UABU = ", &UABU}, {"CRN: N,I,J,K,VABU = ", &VABU}, {"CRN: N,I,J,K,WABU = ", &WABU},
      {"CRN: N,I,J,K,UABV = ", &UABV}, {"CRN: N,I,J,K,VABV = ", &VABV}, {"CRN: N,I,J,K,WABV = ", &WABV}};
  std::vector<std::string>& out = report_buffer();
  out.clear();
  const int n = LA - 1;
  for (int k = 1; k <= (above > 1.0f ? KC : 0); ++k) {
    // Most layers hold no number above 1: find out with one vector sweep
    // over each of the twelve rows before the ordered scan.
    float most = 0.0f;
    for (const Entry& e : entries) {
      const float* x = e.c->ptr(2, k);
#pragma omp simd reduction(max : most)
      for (int i = 0; i < n; ++i) most = max_of(most, std::fabs(x[i]));
    }
    if (!(most > 1.0f)) continue;
    for (int l = 2; l <= LA; ++l)
      for (const Entry& e : entries) {
        const float x = (*e.c)(l, k);
        if (!(std::fabs(x) > 1.0f)) continue;
        out.push_back(io::fstring("(A,I10,3I5,F10.2)", {e.label, N, IL(l), JL(l), k, x}));
      }
  }
  const int unit = io::free_unit();
  if (N == 1) {
    io::open(unit, "CFLMOM.OUT");
    io::close(unit, io::CloseMode::Delete);
  }
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(unit, "CFLMOM.OUT", append);
  io::Unit& u = io::get(unit);
  for (const std::string& line : out) u.write_line(line);
  io::close(unit);
}

// The fields of layer k read by cell number: x[l] is x(l, k); the cell
// tables likewise.
inline const float* by_cell(const RArr2& x, int k) { return x.ptr(1, k) - 1; }
inline const int* by_cell(const IArr1& t) { return t.ptr(1) - 1; }

// The samples of a velocity that one flux reads in one layer: at the
// upstream point p, the transverse neighbour q on its upstream side and
// the negative neighbour qb of that.
struct Samples {
  float p, q, qb;
};

// Face value along a flux from the samples of layer k (at), of the layer
// above (above) and below (below): the upstream value corrected by the
// transverse difference with Courant number ct and, inside the column
// (two or more layers, s_on: k above the bed or cw < 0, k below the
// surface or cw > 0), by the vertical and cross differences with cw.
// Without the vertical terms the layer-k samples stand in for both
// interfaces.
inline float face_value(const Samples& at, const Samples& above, const Samples& below, bool s_on, bool bed,
                        bool top, float ct, float cw) {
  const float v = at.p - 0.5f * ct * (at.q - at.qb);
  const bool up = cw >= 0.0f;
  // Bitwise, not short-circuit, so that the cell loop has no branch.
  const bool vertical = s_on & !(bed & up) & !(top & (cw <= 0.0f));
  // Layers kk and kk - 1, kk = k for an upward flux, k + 1 otherwise.
  const bool hi = vertical & !up, lo = vertical & up;
  const Samples a{pick(hi, above.p, at.p), pick(hi, above.q, at.q), pick(hi, above.qb, at.qb)};
  const Samples b{pick(lo, below.p, at.p), pick(lo, below.q, at.q), pick(lo, below.qb, at.qb)};
  const float dz = a.p - b.p;
  const float dtz = a.q - b.q - a.qb + b.qb;
  return pick(vertical, v - 0.5f * cw * dz + ct * cw / 3.0f * dtz, v);
}

// The same with the samples read through the cell numbers p, q, qb of
// layer k of x (read by cell number, layers apart by stride s, s = 0 with
// one layer). The layers beside k are read only where the vertical terms
// are kept, so that every read stays inside the field.
inline float face_value(const float* x, int s, bool bed, bool top, int p, int q, int qb, float ct, float cw) {
  const bool up = cw >= 0.0f;
  const bool vertical = (s != 0) & !(bed & up) & !(top & (cw <= 0.0f));
  const int hi = (vertical & !up) ? s : 0, lo = (vertical & up) ? -s : 0;
  const Samples at{x[p], x[q], x[qb]};
  const Samples above{x[p + hi], x[q + hi], x[qb + hi]};
  const Samples below{x[p + lo], x[q + lo], x[qb + lo]};
  return face_value(at, above, below, s != 0, bed, top, ct, cw);
}

// The velocity samples of an interface flux at cell l, for the upstream
// points px (along x, west neighbour pw) and py (along y): x(l), x(px),
// x(pw), x(py), the south neighbours of py, px, pw, the north ones of px,
// pw.
struct InterfaceSamples {
  float l, px, pw, py, spy, spx, spw, npx, npw;
};

// Face value on the interface from the horizontal differences on the
// upstream sides, Courant numbers cx, cy.
inline float interface_value(const InterfaceSamples& x, float cx, float cy) {
  const float dx = x.px - x.pw;
  const float dy = x.py - x.spy;
  // Both sides read, so that the choice is a select.
  const float south = x.px - x.spx - x.pw + x.spw;
  const float north = x.npx - x.px - x.npw + x.pw;
  const float cross = pick(cy > 0.0f, south, north);
  return x.l - 0.5f * (cx * dx + cy * dy) + cx * cy / 3.0f * cross;
}

// The same with the samples read through the cell tables from layer_k
// (read by cell number, o on from layer k to the upwind layer) at the face
// of cell l. A water cell's east neighbour is the next cell (LA + 1 = LC at
// most), so the west one of either is at least cell 1.
inline float interface_value(const float* layer_k, int o, const int* lnc, const int* lsc, int l, float cx,
                             float cy) {
  auto x = [layer_k, o](int c) { return layer_k[c + o]; };
  const int px = cx >= 0.0f ? l : l + 1;
  const int py = cy >= 0.0f ? l : lnc[l];
  const int pw = px - 1;
  return interface_value({x(l), x(px), x(pw), x(py), x(lsc[py]), x(lsc[px]), x(lsc[pw]), x(lnc[px]), x(lnc[pw])},
                         cx, cy);
}

// The cells of a block in stretches whose whole flux stencil lies on a
// regular mesh: the north neighbour of every cell the fluxes of cell l
// look north from (l - 1, l, l + 1) at one offset d, their south neighbours
// and those of the cells north of them at one offset ds, the north and
// south neighbours water cells. There every sample is one of a few
// unit-stride reads, chosen per cell; elsewhere the samples are read
// through the tables.
class StencilRuns {
 public:
  StencilRuns(int l0, int n) {
    const int *lnc = by_cell(LNCELL), *lsc = by_cell(LSCELL);
    const int la = LA;
    // Cell l's offsets if its stencil is regular, else kIrregular.
    auto regular = [&](int l, int& d, int& ds) {
      d = lnc[l] - l, ds = l - lsc[l];
      if (l + d < 2 || l + d > la || l - ds < 2) return false;
      for (int j : {l - 1, l + 1})
        if (lnc[j] != j + d || lsc[j] != j - ds) return false;
      for (int j : {l + d - 1, l + d, l + d + 1})
        if (lsc[j] != j - ds) return false;
      return true;
    };
    int pending = 0;  // first cell not yet in a stretch
    for (int i = 0; i < n;) {
      int d, ds;
      if (!regular(l0 + i, d, ds)) {
        ++i;
        continue;
      }
      int j = i + 1, dj, dsj;
      while (j < n && regular(l0 + j, dj, dsj) && dj == d && dsj == ds) ++j;
      if (j - i >= NeighbourRuns::kMinRun) {
        if (pending < i) push(pending, i, false, 0, 0);
        push(i, j, true, d, ds);
        pending = j;
      }
      i = j;
    }
    if (pending < n) push(pending, n, false, 0, 0);
  }

  // f(regular, d, ds, i0, i1) for each stretch in cell order.
  template <class F>
  void each(F&& f) const {
    for (int s = 0; s < count_; ++s) f(regular_[s], d_[s], ds_[s], i0_[s], i1_[s]);
  }

 private:
  void push(int i0, int i1, bool r, int d, int ds) {
    i0_[count_] = i0, i1_[count_] = i1, regular_[count_] = r, d_[count_] = d, ds_[count_] = ds;
    ++count_;
  }
  int count_ = 0;
  int i0_[kForcingBlock], i1_[kForcingBlock], d_[kForcingBlock], ds_[kForcingBlock];
  bool regular_[kForcingBlock];
};

// Layer k of U1 or V1 from the block's first cell, with the layers above
// and below; at the surface and the bed (and with one layer) layer k
// stands in for the missing one, whose samples are never chosen.
struct LayerRuns {
  const float *at, *above, *below;
};

inline LayerRuns layer_runs(const RArr2& x, int l0, int k) {
  return {x.ptr(l0, k), x.ptr(l0, k < KC ? k + 1 : k), x.ptr(l0, k > 1 ? k - 1 : k)};
}

// The horizontal momentum fluxes of the n cells from l0 in every layer,
// transports tu, tv. The cells next to a cell are held inside 1..LC (the
// dummy cells carry no velocity).
void horizontal_block(const PassWork& w, const RArr2& tu, const RArr2& tv, int l0, int n) {
  const int *lnc = by_cell(LNCELL), *lsc = by_cell(LSCELL);
  const int lc = LC;
  auto east = [lc](int l) { return l < lc ? l + 1 : lc; };
  auto west = [](int l) { return l > 1 ? l - 1 : 1; };
  const StencilRuns runs(l0, n);
  ConstRun sfc = SFULLC.ptr(l0);
  for (int k = 1; k <= KC; ++k) {
    const float *u1 = by_cell(U1, k), *v1 = by_cell(V1, k);
    // Layer k of U1 and V1 lies one stride from its neighbours; with one
    // layer no vertical term is taken.
    const int s = KC > 1 ? static_cast<int>(U1.ptr(1, 2) - U1.ptr(1, 1)) : 0;
    const int sv = KC > 1 ? static_cast<int>(V1.ptr(1, 2) - V1.ptr(1, 1)) : 0;
    const bool layered = KC > 1, bed = k == 1, top = k == KC;
    const LayerRuns ur = layer_runs(U1, l0, k), vr = layer_runs(V1, l0, k);
    ConstRun uctr = UCTR.ptr(l0, k), vctr = VCTR.ptr(l0, k), wctr = WCTR.ptr(l0, k);
    ConstRun ucor = UCOR.ptr(l0, k), vcor = VCOR.ptr(l0, k), wcor = WCOR.ptr(l0, k);
    ConstRun qu = tu.ptr(l0, k), qv = tv.ptr(l0, k);
    const float* qvc = by_cell(tv, k);
    const float* quc = by_cell(tu, k);
    Run xuu = w.fuu.ptr(l0, k), xvv = w.fvv.ptr(l0, k), xvu = w.fvu.ptr(l0, k), xuv = w.fuv.ptr(l0, k);
    runs.each([&](bool regular, int d, int ds, int i0, int i1) {
      if (regular) {
        // The samples of each flux picked per cell from fixed offsets of
        // layer x: p = l or l + 1, q = p or its north neighbour, qb the
        // south neighbour of q (x-momentum through the centre); and so on.
        auto centre_u = [=](const float* x, int i, bool cpp, bool ctp) {
          const float p = pick(cpp, x[i], x[i + 1]);
          return Samples{p, pick(ctp, p, pick(cpp, x[i + d], x[i + d + 1])),
                         pick(ctp, pick(cpp, x[i - ds], x[i + 1 - ds]), pick(cpp, x[i + d - ds], x[i + d + 1 - ds]))};
        };
        auto centre_v = [=](const float* x, int i, bool cpp, bool ctp) {
          const float p = pick(cpp, x[i], x[i + d]);
          return Samples{p, pick(ctp, p, pick(cpp, x[i + 1], x[i + d + 1])),
                         pick(ctp, pick(cpp, x[i - 1], x[i + d - 1]), p)};
        };
        auto corner_u = [=](const float* x, int i, bool cpp, bool ctp) {
          const float p = pick(cpp, x[i - ds], x[i]);
          return Samples{p, pick(ctp, p, pick(cpp, x[i + 1 - ds], x[i + 1])),
                         pick(ctp, pick(cpp, x[i - ds - 1], x[i - 1]), p)};
        };
        auto corner_v = [=](const float* x, int i, bool cpp, bool ctp) {
          const float p = pick(cpp, x[i - 1], x[i]);
          return Samples{p, pick(ctp, p, pick(cpp, x[i + d - 1], x[i + d])),
                         pick(ctp, pick(cpp, x[i - 1 - ds], x[i - ds]), pick(cpp, x[i + d - 1 - ds], x[i + d - ds]))};
        };
        auto value = [&](auto samples, const LayerRuns& r, int i, float cp, float ct, float cw) {
          const bool cpp = cp >= 0.0f, ctp = ct >= 0.0f;
          return face_value(samples(r.at, i, cpp, ctp), samples(r.above, i, cpp, ctp),
                            samples(r.below, i, cpp, ctp), layered, bed, top, ct, cw);
        };
#pragma omp simd
        for (int i = i0; i < i1; ++i)
          xuu[i] = sfc[i] * 0.5f * (qu[i] + qu[i + 1]) * value(centre_u, ur, i, uctr[i], vctr[i], wctr[i]);
#pragma omp simd
        for (int i = i0; i < i1; ++i)
          xvv[i] = sfc[i] * 0.5f * (qv[i] + qv[i + d]) * value(centre_v, vr, i, vctr[i], uctr[i], wctr[i]);
#pragma omp simd
        for (int i = i0; i < i1; ++i)
          xvu[i] = 0.5f * (qv[i - 1] + qv[i]) * value(corner_u, ur, i, vcor[i], ucor[i], wcor[i]);
#pragma omp simd
        for (int i = i0; i < i1; ++i)
          xuv[i] = 0.5f * (qu[i] + qu[i - ds]) * value(corner_v, vr, i, ucor[i], vcor[i], wcor[i]);
        return;
      }
      for (int i = i0; i < i1; ++i) {
        const int l = l0 + i, ln = lnc[l], ls = lsc[l];
        {  // x-momentum through the centre, y transverse
          const float cp = uctr[i], ct = vctr[i], cw = wctr[i];
          const int p = cp >= 0.0f ? l : east(l);
          const int pn = lnc[p], q = ct >= 0.0f ? p : pn;
          xuu[i] = sfc[i] * 0.5f * (qu[i] + quc[east(l)]) * face_value(u1, s, bed, top, p, q, lsc[q], ct, cw);
        }
        {  // y-momentum through the centre, x transverse
          const float cp = vctr[i], ct = uctr[i], cw = wctr[i];
          const int p = cp >= 0.0f ? l : ln;
          const int q = ct >= 0.0f ? p : east(p);
          xvv[i] = sfc[i] * 0.5f * (qv[i] + qvc[ln]) * face_value(v1, sv, bed, top, p, q, west(q), ct, cw);
        }
        {  // x-momentum through the south-west corner, x transverse
          const float cp = vcor[i], ct = ucor[i], cw = wcor[i];
          const int p = cp >= 0.0f ? ls : l;
          const int q = ct >= 0.0f ? p : east(p);
          xvu[i] = 0.5f * (qv[i - 1] + qv[i]) * face_value(u1, s, bed, top, p, q, west(q), ct, cw);
        }
        {  // y-momentum through the south-west corner, y transverse
          const float cp = ucor[i], ct = vcor[i], cw = wcor[i];
          const int p = cp >= 0.0f ? l - 1 : l;
          const int pn = lnc[p], q = ct >= 0.0f ? p : pn;
          xuv[i] = 0.5f * (qu[i] + quc[ls]) * face_value(v1, sv, bed, top, p, q, lsc[q], ct, cw);
        }
      }
    });
  }
}

// The vertical momentum fluxes of the n cells from l0 at the interior
// interfaces, vertical velocity tw.
void vertical_block(const PassWork& w, const RArr2& tw, int l0, int n) {
  const int *lnc = by_cell(LNCELL), *lsc = by_cell(LSCELL);
  const StencilRuns runs(l0, n);
  ConstRun area = CELLAREA.ptr(l0);
  const float* areac = CELLAREA.ptr(1) - 1;
  for (int k = 1; k <= KS; ++k) {
    // The upwind layer: k for an upward flux, k + 1 (s on) otherwise.
    const float *u0 = by_cell(U1, k), *v0 = by_cell(V1, k);
    const int su = static_cast<int>(U1.ptr(1, k + 1) - U1.ptr(1, k));
    const int sv = static_cast<int>(V1.ptr(1, k + 1) - V1.ptr(1, k));
    ConstRun uk = U1.ptr(l0, k), uk1 = U1.ptr(l0, k + 1), vk = V1.ptr(l0, k), vk1 = V1.ptr(l0, k + 1);
    ConstRun wk = tw.ptr(l0, k);
    const float* wc = by_cell(tw, k);
    ConstRun wabu = WABU.ptr(l0, k), uabu = UABU.ptr(l0, k), vabu = VABU.ptr(l0, k);
    ConstRun wabv = WABV.ptr(l0, k), uabv = UABV.ptr(l0, k), vabv = VABV.ptr(l0, k);
    Run xu = w.fwu.ptr(l0, k), xv = w.fwv.ptr(l0, k);
    runs.each([&](bool regular, int d, int ds, int i0, int i1) {
      if (regular) {
        // The samples picked per cell from fixed offsets of the upwind
        // layer (a below, b above the interface): px = l or l + 1, py = l
        // or its north neighbour.
        auto samples = [=](const float* a, const float* b, int i, bool from_a, float cx, float cy) {
          auto x = [=](int j) { return pick(from_a, a[j], b[j]); };
          const bool e = cx >= 0.0f, nn = cy >= 0.0f;
          return InterfaceSamples{x(i),
                                  pick(e, x(i), x(i + 1)),
                                  pick(e, x(i - 1), x(i)),
                                  pick(nn, x(i), x(i + d)),
                                  pick(nn, x(i - ds), x(i + d - ds)),
                                  pick(e, x(i - ds), x(i + 1 - ds)),
                                  pick(e, x(i - 1 - ds), x(i - ds)),
                                  pick(e, x(i + d), x(i + d + 1)),
                                  pick(e, x(i + d - 1), x(i + d))};
        };
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float iu = interface_value(samples(uk, uk1, i, wabu[i] >= 0.0f, uabu[i], vabu[i]), uabu[i], vabu[i]);
          xu[i] = 0.5f * (area[i] * wk[i] + area[i - 1] * wk[i - 1]) * iu;
        }
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          const float iv = interface_value(samples(vk, vk1, i, wabv[i] >= 0.0f, uabv[i], vabv[i]), uabv[i], vabv[i]);
          xv[i] = 0.5f * (area[i] * wk[i] + area[i - ds] * wk[i - ds]) * iv;
        }
        return;
      }
      for (int i = i0; i < i1; ++i) {
        const int l = l0 + i, ls = lsc[l];
        const float iu = interface_value(u0, wabu[i] >= 0.0f ? 0 : su, lnc, lsc, l, uabu[i], vabu[i]);
        const float iv = interface_value(v0, wabv[i] >= 0.0f ? 0 : sv, lnc, lsc, l, uabv[i], vabv[i]);
        xu[i] = 0.5f * (area[i] * wk[i] + areac[l - 1] * wc[l - 1]) * iu;
        xv[i] = 0.5f * (area[i] * wk[i] + areac[ls] * wc[ls]) * iv;
      }
    });
  }
}

// One pass in one parallel region of three block sweeps. First the
// Courant numbers at the centres and interfaces, dt times the mean of the
// samples, one per velocity point in a leapfrog pass (present level), two
// in a correction pass (present and previous level), which first forms the
// mean transports and vertical velocities of the two levels; and the
// Coriolis-curvature factor. Then, as the corner means read the numbers of
// the neighbours, per block the corner means and the momentum fluxes into
// the slabs of w, which read the block's own numbers only. After the
// baroclinic force, as the layer forces read the neighbours' fluxes, per
// block everything that follows the fluxes. Returns the largest magnitude
// of a Courant number.
float corner_transport_pass(const PassForm& p, const PassWork& w) {
  const bool three = p.istl != 2;
  const float dt = p.delt;
  const float f = three ? 0.5f * dt : 0.25f * dt;
  // What the sweeps below do not write reads as zero: the dummy cells, and
  // the interfaces 0 and KC (an earlier grid may have left values there).
  for (RArr2* a : {&UCTR, &VCTR, &WCTR, &UCOR, &VCOR, &WCOR})
    for (int k = 1; k <= KC; ++k) (*a)(1, k) = (*a)(LC, k) = 0.0f;
  for (RArr2* a : {&UABU, &VABU, &WABU, &UABV, &VABV, &WABV}) {
    for (int k = 0; k <= KC; ++k) (*a)(1, k) = (*a)(LC, k) = 0.0f;
    for (int k : {0, KC}) std::fill(a->ptr(1, k), a->ptr(1, k) + LC, 0.0f);
  }
  const RArr2 &tu = three ? UHDY : UHDY2, &tv = three ? VHDX : VHDX2, &tw = three ? W : W2;
  const bool track = ICORFORM != 0;
  const float ramp = RAMPFAC;
  const bool diffusion = diffusion_or_body_forces(false);
  const float wave_r = p.waves ? wave_ramp() : 0.0f;
  const SweepBlocks blocks(2, LA, layered_team(), kForcingBlock);
  float most = 0.0f, cfmax = 0.0f;
#pragma omp parallel if (layered_team())
  {
#pragma omp for schedule(static) reduction(max : most, cfmax)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      if (!three)
        for (int k = 1; k <= KC; ++k) {
          level_block(UHDY2, UHDY, UHDY1, 0.5f, l0, n, k);
          level_block(VHDX2, VHDX, VHDX1, 0.5f, l0, n, k);
          level_block(W2, W, W1, 0.5f, l0, n, k);
        }
      most = max_of(most, three ? centre_numbers<true>(l0, n, f) : centre_numbers<false>(l0, n, f));
      cfmax = std::max(cfmax, coriolis_block(l0, n, p.metric_in_place, p.gvc, track, ramp));
    }
#pragma omp for schedule(static) reduction(max : most)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      most = max_of(most, corner_numbers(l0, n));
      horizontal_block(w, tu, tv, l0, n);
      if (KC >= 2) vertical_block(w, tw, l0, n);
    }
    // The baroclinic force at the interfaces depends on the density field
    // alone, the shear right-hand sides read it.
    if (KC >= 2) baroclinic_forcing_in_team(p.gvc, WTL2, WTL1, p.static_bed);
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      slab_columns(l0, n, p, w, diffusion, wave_r, ramp);
    }
  }
  // The depth-mean Coriolis forces of solver option 14 (CORFUD, CORFVD) are
  // not formed: the reader lets a three-level run solve by 9 or 99 only.
  if (track) CFMAX = std::max(CORCON, cfmax);
  return most;
}

}  // namespace

void CALEXP9(int ISTL) {
  PassForm p = pass_form(ISTL);
  p.metric_in_place = p.static_bed = true;
  p.waves = IWAVEOPT >= 2;
  ensure_courant_fields();
  const PassWork w = pass_work();
  clear_edges(w, false);
  courant_report(corner_transport_pass(p, w));
}

}  // namespace tamo
