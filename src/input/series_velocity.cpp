// Observed velocities of the velocity assimilation: series per layer
// ("UVSER.INP") or, without series, a map of target velocities
// ("UVDAMAP.INP") listed in "UVDAMAP.OUT".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

using series_detail::Staged;
using series_detail::StagedKind;

namespace {

constexpr float kMissing = -99999.9f;  // a layer without an observation
constexpr int kListUnit = 99;

// Makes a card table hold at least n entries, keeping what it holds.
template <class A>
void hold(A& a, int n) {
  if (static_cast<int>(a.size()) >= n) return;
  A old = a;
  a.allocate(n);
  for (int i = 1; i <= static_cast<int>(old.size()); ++i) a(i) = old(i);
}

// Target velocities of the map, for the points on water cells: each point
// gets its own series number and the assimilation settings of point 1;
// NUVDA becomes the number of points kept. Writes IUVDA, JUVDA, UVDAU,
// UVDAV, IUVDASER, the per-point settings, NUVDA, "UVDAMAP.OUT".
void read_uvdamap(int kc) {
  SatelliteFile f("UVDAMAP.INP", 7);
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  if (io::open(kListUnit, "UVDAMAP.OUT", fresh) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE UVDAMAP.OUT CANNOT BE WRITTEN", {6, 8});
  io::Unit& out = io::get(kListUnit);
  const io::FFormat& fmt = io::cached_format("(2I6,3F10.3)");
  const int records = NUVDA;
  for (IArr1* a : {&IUVDA, &JUVDA, &IUVDASER, &KUVDA1, &KUVDA2}) hold(*a, records);
  for (RArr1* a : {&UVDAP1, &UVDAP2, &UVDAP3}) hold(*a, records);
  int nd = 0, imax = 0, jmax = 0;
  float umax = 0.0f;
  for (int r = 1; r <= records; ++r) {
    int i = 0, j = 0;
    float u = 0, v = 0;
    f.read_untested(i, j, u, v);
    const int type = cell_type_at(i, j);
    if (type == 0 || type == 9) continue;  // land or closed: not a point
    ++nd;
    IUVDA(nd) = i;
    JUVDA(nd) = j;
    for (int k = 1; k <= kc; ++k) {
      UVDAU(nd, k) = u;
      UVDAV(nd, k) = v;
    }
    const float speed = std::sqrt(u * u + v * v);
    fmt.write(out, {i, j, u, v, speed});
    if (speed > umax) {
      umax = speed;
      imax = i;
      jmax = j;
    }
    IUVDASER(nd) = nd;
    UVDAP1(nd) = UVDAP1(1);
    UVDAP2(nd) = UVDAP2(1);
    UVDAP3(nd) = UVDAP3(1);
    KUVDA1(nd) = KUVDA1(1);
    KUVDA2(nd) = KUVDA2(1);
  }
  NUVDA = nd;
  series_detail::log_line(io::list_string({"I,J,UVMAX=", imax, jmax, umax}));
  io::close(kListUnit);
}

}  // namespace

// Observed-velocity series (both components adjusted, per layer; form -1
// spreads one value by the layer fractions, a form of 1 or more names the
// one observed layer and marks the others missing), or the map of target
// velocities when there are no series. Writes UVS..., UVSERU, UVSERV, UVDAU,
// UVDAV (and the map's point tables).
void read_uvser() {
  const int kc = series_detail::layer_count();
  const int slots = std::max(NUVSER, 1);
  StagedKind staged;
  if (NUVSER > 0) {
    SatelliteFile f("UVSER.INP", 19);
    staged.resize(static_cast<std::size_t>(NUVSER));
    int type = 0, npt = 0;
    float tfac = 0, tadd = 0, fac = 0, add = 0;
    std::vector<float> frac(static_cast<std::size_t>(kc), 0.0f), u(frac), v(frac);
    for (int ns = 1; ns <= NUVSER; ++ns) {
      f.read(type, npt, tfac, tadd, fac, add);
      if (type > kc)
        fatal("  SERIES " + std::to_string(ns) + " OF UVSER.INP IS OBSERVED IN LAYER " + std::to_string(type) +
                  ", BUT THE MODEL HAS " + std::to_string(kc) + " LAYERS",
              {6, 8});
      if (type == -1)
        f.read_with([&](io::ListReader& r) {
          for (float& x : frac) r >> x;
        });
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      const int count = type >= -1 ? npt : 0;
      s.start(count, 2 * kc, tfac, tadd);
      for (int m = 1; m <= count; ++m) {
        float t = 0, a = 0, b = 0;
        if (type == 0) {
          f.read_with([&](io::ListReader& r) {
            r >> t;
            for (float& x : u) r >> x;
            for (float& x : v) r >> x;
          });
        } else {
          f.read(t, a, b);
          a = (a + add) * fac;
          b = (b + add) * fac;
        }
        float* row = s.add_point(t + tadd);
        for (int k = 0; k < kc; ++k) {
          const std::size_t ks = static_cast<std::size_t>(k);
          if (type == 0) {
            row[k] = (u[ks] + add) * fac;
            row[kc + k] = (v[ks] + add) * fac;
          } else if (type == -1) {
            row[k] = a * frac[ks];
            row[kc + k] = b * frac[ks];
          } else {
            const bool observed = k + 1 == type;
            row[k] = observed ? a : kMissing;
            row[kc + k] = observed ? b : kMissing;
          }
        }
      }
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, UVSNPT, UVSTFAC, UVSTADD, nullptr, UVSTIME);
  series_detail::store_layers(staged, slots, points, 0, kc, UVSERU);
  series_detail::store_layers(staged, slots, points, kc, kc, UVSERV);
  if (!UVSPTR.allocated() || static_cast<int>(UVSPTR.size()) < slots) {
    UVSPTR.allocate(slots);
    UVSPTR.fill(1);
  }

  UVDAU.allocate(std::max(NUVDA, 1), kc);
  UVDAV.allocate(std::max(NUVDA, 1), kc);
  if (NUVDA > 0 && NUVSER == 0) read_uvdamap(kc);
}

}  // namespace tamo
