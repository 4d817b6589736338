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
#include "state/limits.hpp"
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

// Courant numbers of the pass: dt times the mean of the samples, one per
// velocity point in a leapfrog pass (present level), two in a correction
// pass (present and previous level). A sample is u/DXFACU, v/DYFACV or
// w/(H DZC) with the depth of its level.
void courant_numbers(bool three, float dt) {
  const float f = three ? 0.5f * dt : 0.25f * dt;
  // What the sweeps below do not write reads as zero: the dummy cells, and
  // the interfaces 0 and KC (an earlier grid may have left values there).
  for (RArr2* a : {&UCTR, &VCTR, &WCTR, &UCOR, &VCOR, &WCOR})
    for (int k = 1; k <= KC; ++k) (*a)(1, k) = (*a)(LC, k) = 0.0f;
  for (RArr2* a : {&UABU, &VABU, &WABU, &UABV, &VABV, &WABV}) {
    for (int k = 0; k <= KC; ++k) (*a)(1, k) = (*a)(LC, k) = 0.0f;
    for (int k : {0, KC}) std::fill(a->ptr(1, k), a->ptr(1, k) + LC, 0.0f);
  }
  auto su = [three](int l, int k) { return (three ? U(l, k) : U(l, k) + U1(l, k)) * RDXFACU(l); };
  auto sv = [three](int l, int k) { return (three ? V(l, k) : V(l, k) + V1(l, k)) * RDYFACV(l); };
  // Vertical velocity at interface m over the layer thickness of layer k of
  // cell l, 0 in the dummy cells.
  auto sw = [three](int l, int m, int k) {
    if (l < 2 || l > LA) return 0.0f;
    const float s = W(l, m) / (HP(l) * DZC(k));
    return three ? s : s + W1(l, m) / (H1P(l) * DZC(k));
  };
  const int la = LA;
#pragma omp parallel if (la > NPARCELLS)
  {
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= la; ++l) {
        UCTR(l, k) = f * (su(l, k) + su(l + 1, k));
        VCTR(l, k) = f * (sv(l, k) + sv(LNCELL(l), k));
        WCTR(l, k) = f * (sw(l, k, k) + sw(l, k - 1, k));
        UCOR(l, k) = f * (su(l, k) + su(LSCELL(l), k));
        VCOR(l, k) = f * (sv(l, k) + sv(l - 1, k));
      }
#pragma omp for schedule(static)
      for (int l = 2; l <= la; ++l)
        WCOR(l, k) = 0.25f * (WCTR(l, k) + WCTR(l - 1, k) + WCTR(LSCELL(l), k) + WCTR(LSWCELL(l), k));
    }
    for (int k = 1; k < KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= la; ++l) {
        UABU(l, k) = f * (su(l, k) + su(l, k + 1));
        VABV(l, k) = f * (sv(l, k) + sv(l, k + 1));
        WABU(l, k) = f * (sw(l, k, k) + sw(l - 1, k, k));
        WABV(l, k) = f * (sw(l, k, k) + sw(LSCELL(l), k, k));
      }
#pragma omp for schedule(static)
      for (int l = 2; l <= la; ++l) {
        UABV(l, k) = 0.25f * (UABU(LSCELL(l), k) + UABU(LSECELL(l), k) + UABU(l + 1, k) + UABU(l, k));
        VABU(l, k) = 0.25f * (VABV(LNCELL(l), k) + VABV(LNWCELL(l), k) + VABV(l, k) + VABV(l - 1, k));
      }
    }
  }
}

// Every Courant number above 1 in magnitude, layer by layer, in the order
// of the labels; the interface numbers of layer K are those of its top.
void courant_report() {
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
  for (int k = 1; k <= KC; ++k) {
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

// Cells next to l, held inside 1..LC (the dummy cells carry no velocity).
inline int east(int l) { return l < LC ? l + 1 : LC; }
inline int west(int l) { return l > 1 ? l - 1 : 1; }

// Face value of velocity x in layer k: upstream point p, transverse
// neighbours q (upstream side) and qb (its negative neighbour), Courant
// numbers ct, cw; the vertical terms kept only inside the column.
inline float face_value(const RArr2& x, int k, int p, int q, int qb, float ct, float cw) {
  float v = x(p, k) - 0.5f * ct * (x(q, k) - x(qb, k));
  const bool vertical = KC > 1 && !(k == 1 && cw >= 0.0f) && !(k == KC && cw <= 0.0f);
  if (!vertical) return v;
  const int kk = cw >= 0.0f ? k : k + 1;
  const float dz = x(p, kk) - x(p, kk - 1);
  const float dtz = x(q, kk) - x(q, kk - 1) - x(qb, kk) + x(qb, kk - 1);
  return v - 0.5f * cw * dz + ct * cw / 3.0f * dtz;
}

void horizontal_fluxes(const PassWork& w, const RArr2& tu, const RArr2& tv) {
  const int la = LA;
#pragma omp parallel if (la > NPARCELLS)
  for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
    for (int l = 2; l <= la; ++l) {
      const int ln = LNCELL(l), ls = LSCELL(l);
      {  // x-momentum through the centre, y transverse
        const float cp = UCTR(l, k), ct = VCTR(l, k), cw = WCTR(l, k);
        const int p = cp >= 0.0f ? l : east(l);
        const int q = ct >= 0.0f ? p : LNCELL(p);
        w.fuu(l, k) = SFULLC(l) * 0.5f * (tu(l, k) + tu(east(l), k)) *
                      face_value(U1, k, p, q, LSCELL(q), ct, cw);
      }
      {  // y-momentum through the centre, x transverse
        const float cp = VCTR(l, k), ct = UCTR(l, k), cw = WCTR(l, k);
        const int p = cp >= 0.0f ? l : ln;
        const int q = ct >= 0.0f ? p : east(p);
        w.fvv(l, k) = SFULLC(l) * 0.5f * (tv(l, k) + tv(ln, k)) *
                      face_value(V1, k, p, q, west(q), ct, cw);
      }
      {  // x-momentum through the south-west corner, x transverse
        const float cp = VCOR(l, k), ct = UCOR(l, k), cw = WCOR(l, k);
        const int p = cp >= 0.0f ? ls : l;
        const int q = ct >= 0.0f ? p : east(p);
        w.fvu(l, k) = 0.5f * (tv(l - 1, k) + tv(l, k)) * face_value(U1, k, p, q, west(q), ct, cw);
      }
      {  // y-momentum through the south-west corner, y transverse
        const float cp = UCOR(l, k), ct = VCOR(l, k), cw = WCOR(l, k);
        const int p = cp >= 0.0f ? l - 1 : l;
        const int q = ct >= 0.0f ? p : LNCELL(p);
        w.fuv(l, k) = 0.5f * (tu(l, k) + tu(ls, k)) * face_value(V1, k, p, q, LSCELL(q), ct, cw);
      }
    }
  }
}

// Face value of x on interface k at the face of cell l towards lb, from the
// upwind layer and the horizontal differences on the upstream sides.
inline float interface_value(const RArr2& x, int l, int k, float cw, float cx, float cy) {
  const int kk = cw >= 0.0f ? k : k + 1;
  const int px = cx >= 0.0f ? l : east(l);
  const int py = cy >= 0.0f ? l : LNCELL(l);
  const float dx = x(px, kk) - x(west(px), kk);
  const float dy = x(py, kk) - x(LSCELL(py), kk);
  const int pw = west(px);
  const float cross = cy > 0.0f
                          ? x(px, kk) - x(LSCELL(px), kk) - x(pw, kk) + x(LSCELL(pw), kk)
                          : x(LNCELL(px), kk) - x(px, kk) - x(LNCELL(pw), kk) + x(pw, kk);
  return x(l, kk) - 0.5f * (cx * dx + cy * dy) + cx * cy / 3.0f * cross;
}

void vertical_fluxes(const PassWork& w, const RArr2& tw) {
  if (KC < 2) return;
  const int la = LA;
#pragma omp parallel if (la > NPARCELLS)
  for (int k = 1; k <= KS; ++k) {
#pragma omp for schedule(static)
    for (int l = 2; l <= la; ++l) {
      const int ls = LSCELL(l);
      w.fwu(l, k) = 0.5f * (CELLAREA(l) * tw(l, k) + CELLAREA(l - 1) * tw(l - 1, k)) *
                    interface_value(U1, l, k, WABU(l, k), UABU(l, k), VABU(l, k));
      w.fwv(l, k) = 0.5f * (CELLAREA(l) * tw(l, k) + CELLAREA(ls) * tw(ls, k)) *
                    interface_value(V1, l, k, WABV(l, k), UABV(l, k), VABV(l, k));
    }
  }
}

}  // namespace

void CALEXP9(int ISTL) {
  PassForm p = pass_form(ISTL);
  p.metric_in_place = p.static_bed = true;
  p.waves = IWAVEOPT >= 2;
  const bool three = ISTL != 2;
  ensure_courant_fields();
  const PassWork w = pass_work();
  clear_edges(w, false);
  if (!three) {
    // Mean transports and vertical velocities of the two levels.
    level_sum(UHDY2, UHDY, UHDY1, 0.5f);
    level_sum(VHDX2, VHDX, VHDX1, 0.5f);
    level_sum(W2, W, W1, 0.5f);
  }
  courant_numbers(three, p.delt);
  courant_report();
  horizontal_fluxes(w, three ? UHDY : UHDY2, three ? VHDX : VHDX2);
  vertical_fluxes(w, three ? W : W2);
  forcing_tail(p, w, false);
}

}  // namespace tamo
