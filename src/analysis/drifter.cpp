// Drifters: user-placed floats moved with the three-dimensional velocity
// once per step, their positions written to "DRIFTER.OUT".
//
// A drifter moves in grid-index space. Inside its cell each velocity
// component varies linearly between its two faces, in its own coordinate
// only, and every face speed varies linearly in time between the previous
// and the present level over the base step DT (beyond DT it is
// extrapolated, as with a dynamic step longer than DT). Over a time r from
// elapsed time e the trapezoidal rule x' = x + (r/2)(u(x,e) + u(x',e+r)) is
// solved exactly for the linear field; when the move would leave the cell,
// the time to reach the face is found from the same rule with the end speed
// taken at the face, and the step is cut there. The drifter then goes on in
// the cell its rounded position gives, with fresh face speeds.
//
// A coordinate whose sub-step would end outside the water (a grid cell
// without water, below the bed or above the surface) is held on the face it
// reached, inside its last cell, and does not move for the rest of the step.
// The outer face of a prescribed-elevation boundary cell is the exception:
// the model closes it, but the water leaves there, so inside such a cell the
// face takes the speed of the face opposite, and a drifter that reaches it
// leaves the model. It then rests just outside the face, on no water cell:
// it is never moved again, its records keep that last position with the
// column and row beyond the boundary and a depth of 0, and the console and
// the run log note the step it left.
// A drifter that makes no progress in 1000 sub-steps keeps its position for
// the step, and the run log says so.
//
// Fields read: XDRIFT, YDRIFT, ZDRIFT (first call), LIJMAP, LNCELL, U, V, W,
// U1, V1, W1, HP, H1P, RDXFACU, RDYFACV, DZC, Z, CDLON1..CDLAT3, DT, DTDYN,
// IDTDYN, KC, N, NDRIFT, NDRIFOUT, the elevation boundary lists LELS, LELW,
// LELE, LELN. Written: XDRIFTP, YDRIFTP, ZDRIFTP,
// IDRIF1ST, NDRIFTCNT, "DRIFTER.OUT".
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/tracking.hpp"
#include "output/files.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

using tracking::nint;

constexpr int kMaxSubsteps = 1000;

// One coordinate direction of a drifter's cell: the lower (west, south,
// bottom) and upper face coordinates and the face speeds (index units per
// second) at the previous and the present level.
struct Axis {
  float lo, hi;
  float lo_old, lo_new, hi_old, hi_new;
};

// A face speed at elapsed time t, linear in time over the base step.
inline float at_time(float old_v, float new_v, float t) { return old_v * (DT - t) / DT + new_v * t / DT; }

// The speed at coordinate p and elapsed time t.
inline float speed(const Axis& a, float p, float t) {
  return at_time(a.lo_old, a.lo_new, t) * (a.hi - p) + at_time(a.hi_old, a.hi_new, t) * (p - a.lo);
}

// The trapezoidal move from p over the time r from e, exact for the linear
// field u(x, g) = c(g) + s(g) x at the end time g = e + r.
inline float trial(const Axis& a, float p, float e, float r) {
  const float g = e + r;
  const float wl = at_time(a.lo_old, a.lo_new, g), wh = at_time(a.hi_old, a.hi_new, g);
  const float c = wl * a.hi - wh * a.lo, s = wh - wl;
  return (p + 0.5f * r * (speed(a, p, e) + c)) / (1.0f - 0.5f * r * s);
}

// Time from e to reach the upper or lower face by the trapezoidal rule with
// the end speed at the face: a tau^2 + (u + uF) tau - 2 (xF - x) = 0, with a
// the rate of change of the face speed. A time that is not positive or not
// finite counts as the whole remaining time r.
float arrival(const Axis& a, float p, float e, float r, bool upper) {
  const float face = upper ? a.hi : a.lo;
  const float f_old = upper ? a.hi_old : a.lo_old, f_new = upper ? a.hi_new : a.lo_new;
  const float acc = (f_new - f_old) / DT;
  const float bq = speed(a, p, e) + at_time(f_old, f_new, e);
  const float dist = face - p;
  float tau = r;
  if (acc == 0.0f) {
    tau = 2.0f * dist / bq;
  } else {
    const float disc = bq * bq + 8.0f * acc * dist;
    if (!(disc >= 0.0f)) return r;
    const float sq = std::sqrt(disc);
    const float r1 = (-bq - sq) / (2.0f * acc), r2 = (-bq + sq) / (2.0f * acc);
    const float small = std::min(r1, r2), large = std::max(r1, r2);
    tau = small > 0.0f && large > 0.0f ? small : large;
  }
  return tau > 0.0f && std::isfinite(tau) ? tau : r;
}

// The three axes of the cell holding (x, y, z); false when the position is
// not in a water cell and a layer of the model. In an open-boundary cell
// the closed outer face takes the speeds of the face opposite, so that the
// water's velocity carries a drifter across the cell and out; outer gives
// per horizontal axis the outer face (-1 lower, +1 upper, 0 none).
bool cell_axes(const float p[3], Axis ax[3], int outer[2]) {
  const int I = nint(p[0]), J = nint(p[1]), K = nint(p[2]);
  const int L = tracking::water_cell(I, J);
  if (L == 0 || K < 1 || K > KC) return false;
  const int LE = L + 1, LN = LNCELL(L);
  const float fi = static_cast<float>(I), fj = static_cast<float>(J), fk = static_cast<float>(K);
  ax[0] = {fi - 0.5f, fi + 0.5f, U1(L, K) * RDXFACU(L), U(L, K) * RDXFACU(L), U1(LE, K) * RDXFACU(LE),
           U(LE, K) * RDXFACU(LE)};
  ax[1] = {fj - 0.5f, fj + 0.5f, V1(L, K) * RDYFACV(L), V(L, K) * RDYFACV(L), V1(LN, K) * RDYFACV(LN),
           V(LN, K) * RDYFACV(LN)};
  // Vertical speed in layers per second: W over the layer's thickness; a
  // dry column has none.
  const float s_new = HP(L) > 0.0f ? 1.0f / (HP(L) * DZC(K)) : 0.0f;
  const float s_old = H1P(L) > 0.0f ? 1.0f / (H1P(L) * DZC(K)) : 0.0f;
  ax[2] = {fk - 0.5f, fk + 0.5f, W1(L, K - 1) * s_old, W(L, K - 1) * s_new, W1(L, K) * s_old, W(L, K) * s_new};
  const unsigned char open = tracking::open_sides(L);
  outer[0] = open & tracking::kOpenWest ? -1 : open & tracking::kOpenEast ? 1 : 0;
  outer[1] = open & tracking::kOpenSouth ? -1 : open & tracking::kOpenNorth ? 1 : 0;
  for (int d = 0; d < 2; ++d) {
    Axis& a = ax[d];
    if (outer[d] < 0) a.lo_old = a.hi_old, a.lo_new = a.hi_new;
    if (outer[d] > 0) a.hi_old = a.lo_old, a.hi_new = a.lo_new;
  }
  return true;
}

enum class Move { Moved, Held, Left };

// Moves one drifter over a step of the given length: Held when it made no
// progress in kMaxSubsteps sub-steps and was put back where it started,
// Left when it was carried out through an open boundary in this step (it
// rests just outside the outer face, where no water moves it again).
Move move_drifter(float& x, float& y, float& z, float step) {
  float p[3] = {x, y, z};
  bool frozen[3] = {false, false, false};
  float e = 0.0f, r = step;
  for (int n = 0; r > 0.0f; ++n) {
    if (n == kMaxSubsteps) return Move::Held;
    Axis ax[3];
    int outer[2];
    if (!cell_axes(p, ax, outer)) break;  // no water under it: it stays
    float tau[3] = {r, r, r};
    int face[3] = {0, 0, 0};  // +1 leaving through the upper face, -1 the lower
    for (int d = 0; d < 3; ++d) {
      if (frozen[d]) continue;
      const float pt = trial(ax[d], p[d], e, r);
      if (pt > ax[d].hi) face[d] = 1;
      if (pt < ax[d].lo) face[d] = -1;
      if (face[d] != 0) tau[d] = arrival(ax[d], p[d], e, r, face[d] > 0);
    }
    const float b = std::min({r, tau[0], tau[1], tau[2]});
    float q[3];
    for (int d = 0; d < 3; ++d) {
      if (frozen[d])
        q[d] = p[d];
      else if (face[d] != 0 && tau[d] == b && b < r)
        q[d] = face[d] > 0 ? ax[d].hi : ax[d].lo;  // arrived on the face
      else
        q[d] = trial(ax[d], p[d], e, b);
    }
    // A coordinate that would end outside the water goes back to the face
    // of its last cell it moved towards, inside the cell.
    auto hold = [&](int d) {
      if (!std::isfinite(q[d]))
        q[d] = p[d];
      else if (q[d] > p[d])
        q[d] = std::nextafter(ax[d].hi, -std::numeric_limits<float>::infinity());
      else
        q[d] = ax[d].lo;
      frozen[d] = true;
    };
    // Reaching an outer face within this sub-step (or ending on it), the
    // drifter leaves: the other coordinates as they stand at that time, this
    // one just outside.
    for (int d = 0; d < 2; ++d) {
      if (frozen[d] || outer[d] == 0) continue;
      const bool reached = face[d] == outer[d] && tau[d] == b;
      const bool on_face = outer[d] > 0 ? q[d] >= ax[d].hi : q[d] < ax[d].lo;
      if (!reached && !on_face) continue;
      constexpr float inf = std::numeric_limits<float>::infinity();
      // The other coordinates stay in the water of the cell it leaves.
      const int o = 1 - d;
      const bool other_out = o == 0 ? tracking::water_cell(nint(q[0]), nint(p[1])) == 0
                                    : tracking::water_cell(nint(p[0]), nint(q[1])) == 0;
      if (!frozen[o] && other_out) hold(o);
      if (!frozen[2] && !tracking::in_layers(q[2])) hold(2);
      q[d] = outer[d] < 0 ? std::nextafter(ax[d].lo, -inf) : std::nextafter(ax[d].hi, inf);
      x = q[0];
      y = q[1];
      z = q[2];
      return Move::Left;
    }
    if (!frozen[0] && tracking::water_cell(nint(q[0]), nint(p[1])) == 0) hold(0);
    if (!frozen[1] && tracking::water_cell(nint(q[0]), nint(q[1])) == 0) hold(1);
    if (!frozen[2] && !tracking::in_layers(q[2])) hold(2);
    for (int d = 0; d < 3; ++d) p[d] = q[d];
    e += b;
    r -= b;
  }
  x = p[0];
  y = p[1];
  z = p[2];
  return Move::Moved;
}

// One line per drifter: grid column and row, the output coordinates, the
// height above the bed as a fraction of the depth, and the depth (m).
void write_positions(io::Unit& u) {
  const io::FFormat& row = io::cached_format("(2I4,1X,12F10.6)");
  for (int n = 1; n <= NDRIFT; ++n) {
    const float x = XDRIFTP(n), y = YDRIFTP(n), z = ZDRIFTP(n);
    const int I = nint(x), J = nint(y);
    const int L = tracking::water_cell(I, J);
    const int K = std::clamp(nint(z), 1, std::max(KC, 1));
    const float fraction = Z(K - 1) + (z - static_cast<float>(K) + 0.5f) * DZC(K);
    const float X = CDLON1 + (CDLON2 * x + CDLON3) / 60.0f;
    const float Y = CDLAT1 + (CDLAT2 * y + CDLAT3) / 60.0f;
    row.write(u, {I, J, X, Y, fraction, L > 0 ? HP(L) : 0.0f});
  }
}

std::vector<Move> moved;  // per drifter: how this step's move ended

}  // namespace

void DRIFTER() {
  if (IDRIF1ST == 1) {
    tracking::mark_open_boundaries();
    for (int n = 1; n <= NDRIFT; ++n) {
      XDRIFTP(n) = XDRIFT(n);
      YDRIFTP(n) = YDRIFT(n);
      ZDRIFTP(n) = ZDRIFT(n);
    }
    const int unit = io::free_unit();
    outfile::recreate(unit, "DRIFTER.OUT");
    IDRIF1ST = 0;
    io::Unit& u = io::get(unit);
    io::fwrite(u, "(A80)", {outfile::padded("DRIFTER DATA", 80)});
    io::fwrite(u, "(2I10)", {NDRIFT, KC});
    io::fwrite(u, "(I10)", {N});
    write_positions(u);
    io::close(unit);
  }

  const float step = IDTDYN != 0 ? DTDYN : DT;
  const int count = NDRIFT;
  if (moved.size() < static_cast<std::size_t>(count)) moved.assign(static_cast<std::size_t>(count), Move::Moved);
  // Each drifter moves alone and reads shared fields only: any thread count
  // gives the same positions. Small sets stay on one thread.
#pragma omp parallel for schedule(static) if (count > NPARCELLS)
  for (int n = 1; n <= count; ++n)
    moved[static_cast<std::size_t>(n - 1)] = move_drifter(XDRIFTP(n), YDRIFTP(n), ZDRIFTP(n), step);
  // A drifter held for a step is noted in the run log; one that left, once
  // and for good, on the console as well.
  for (int n = 1; n <= count; ++n) {
    const Move m = moved[static_cast<std::size_t>(n - 1)];
    if (m == Move::Moved) continue;
    const std::string line =
        " DRIFTER " + std::to_string(n) +
        (m == Move::Held ? " HELD AT STEP " + std::to_string(N) + ": NO PROGRESS IN 1000 SUB-STEPS"
                         : " LEFT THE MODEL THROUGH AN OPEN BOUNDARY AT STEP " + std::to_string(N));
    if (m == Move::Left) console_line(line);
    if (io::is_open(8)) io::get(8).write_line(line);
  }

  if (NDRIFTCNT == NDRIFOUT) {
    const int unit = io::free_unit();
    outfile::open_append(unit, "DRIFTER.OUT");
    NDRIFTCNT = 1;
    io::Unit& u = io::get(unit);
    io::fwrite(u, "(I10)", {N});
    write_positions(u);
    io::close(unit);
  } else {
    ++NDRIFTCNT;
  }
}

}  // namespace tamo
