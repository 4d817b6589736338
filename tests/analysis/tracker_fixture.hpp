// Prepared flows for the drifter and particle trackers: the basins of
// flow_fixture.hpp (100 m cells, 2 m deep, DT = 10 s) with the tracker
// controls switched on and face velocities set by hand at both time levels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "state/allocate.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/flow_fixture.hpp"

namespace tamo::testing {

// A channel of n cells in one row (east-west) or one column (north-south).
inline std::vector<std::string> channel(int n, bool north_south = false) {
  if (!north_south) return {std::string(n + 2, '9'), "9" + std::string(n, '.') + "9", std::string(n + 2, '9')};
  std::vector<std::string> rows{"999"};
  for (int j = 0; j < n; ++j) rows.push_back("9.9");
  rows.push_back("999");
  return rows;
}

// Tracker controls of a run with drifters at the given starts and particles
// of option ilrpd (0 none) released in the rectangle i1..i2, j1..j2, with
// one release per period of nstepref steps starting at step first; the
// tracker state is sized afresh. The depth stays 2 m at both levels.
struct TrackerRun {
  std::vector<float> x, y, z;  // drifter starts
  int ilrpd = 0;
  int i1 = 0, i2 = -1, j1 = 0, j2 = -1;
  int releases = 1;
  int nstepref = 10;
  int first = 1;  // start step of release 1; each next one nstepref/releases later
  int nsteps = 1000;
};

// Particles of option ilrpd in the rectangle i1..i2, j1..j2, no drifters.
inline TrackerRun particles_in(int ilrpd, int i1, int i2, int j1, int j2, int nsteps) {
  return TrackerRun{.x = {}, .y = {}, .z = {}, .ilrpd = ilrpd, .i1 = i1, .i2 = i2, .j1 = j1, .j2 = j2, .nsteps = nsteps};
}

inline void prepare_trackers(const TrackerRun& r) {
  const int nd = static_cast<int>(r.x.size());
  IDRIFT = nd > 0 ? 1 : 0;
  NDRIFT = nd;
  NDRIFTBEG = 1;
  NDRIFOUT = 1;
  for (RArr1* a : {&XDRIFT, &YDRIFT, &ZDRIFT}) a->allocate(std::max(nd, 1));
  for (int n = 1; n <= nd; ++n) {
    XDRIFT(n) = r.x[n - 1];
    YDRIFT(n) = r.y[n - 1];
    ZDRIFT(n) = r.z[n - 1];
  }
  CDLON1 = CDLAT1 = CDLON3 = CDLAT3 = 0.0f;
  CDLON2 = CDLAT2 = 60.0f;  // output coordinates equal to the index positions
  IDRIF1ST = 1;
  NDRIFTCNT = 1;
  ILRPD = r.ilrpd;
  ILRPDMIN = r.i1;
  ILRPDMAX = r.i2;
  JLRPDMIN = r.j1;
  JLRPDMAX = r.j2;
  NLRPDREL = r.releases;
  ILMVOUT = 1;
  NSTEPREF = r.nstepref;
  NSTEPS = r.nsteps;
  TREFPER = DT * static_cast<float>(r.nstepref);
  NLRPDBEG.allocate(std::max(r.releases, 1));
  for (int k = 1; k <= r.releases; ++k) NLRPDBEG(k) = r.first + (k - 1) * (r.nstepref / r.releases);
  ILRPD1ST = r.ilrpd > 0 ? 1 : 0;
  IDTDYN = 0;
  NVCNVSEC = 0;
  allocate_analysis_fields();
  for (int L = 1; L <= LC; ++L) {
    H1P(L) = HP(L);
    HLPF(L) = HP(L);
  }
}

// Switches the trackers off again for the tests that follow in the same
// process.
inline void trackers_off() {
  IDRIFT = NDRIFT = ILRPD = NLRPDREL = NVCNVSEC = 0;
  ILRPD1ST = 0;
}

// Sets both levels of every layer to the face velocities u (m/s) of the
// open U faces and v of the open V faces, and W to w at the interior
// interfaces.
inline void uniform_flow(float u, float v, float w = 0.0f) {
  for (int L = 1; L <= LC; ++L)
    for (int k = 1; k <= KC; ++k) {
      U(L, k) = U1(L, k) = SUB(L) * u;
      V(L, k) = V1(L, k) = SVB(L) * v;
    }
  for (int L = 2; L <= LA; ++L)
    for (int k = 1; k < KC; ++k) W(L, k) = W1(L, k) = w;
}

// A random flow of the present level that has no divergence in any layer:
// face velocities from a stream function at the cell corners that is zero
// on the closed ring (ringed basins), and a random vertical velocity at the
// interior interfaces. The previous present level becomes the old level.
inline void random_flow(std::mt19937& gen, float speed, float wspeed) {
  std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
  for (int L = 1; L <= LC; ++L)
    for (int k = 0; k <= KC; ++k) {
      if (k >= 1) {
        U1(L, k) = U(L, k);
        V1(L, k) = V(L, k);
      }
      W1(L, k) = W(L, k);
    }
  // Corner (i, j) is the north-east corner of grid cell (i, j).
  std::vector<float> psi(static_cast<std::size_t>((ICOLS + 2) * (JROWS + 2)));
  auto at = [&](int i, int j) -> float& { return psi[static_cast<std::size_t>(j * (ICOLS + 2) + i)]; };
  for (int k = 1; k <= KC; ++k) {
    for (int j = 0; j <= JROWS + 1; ++j)
      for (int i = 0; i <= ICOLS + 1; ++i) {
        const bool inside = i >= 2 && i <= ICOLS - 2 && j >= 2 && j <= JROWS - 2;
        at(i, j) = inside ? speed * 100.0f * uni(gen) : 0.0f;
      }
    for (int L = 2; L <= LA; ++L) {
      const int i = IL(L), j = JL(L);
      U(L, k) = SUB(L) * (at(i - 1, j) - at(i - 1, j - 1)) / DYCELL(L);
      V(L, k) = -SVB(L) * (at(i, j - 1) - at(i - 1, j - 1)) / DXCELL(L);
    }
  }
  for (int L = 2; L <= LA; ++L)
    for (int k = 1; k < KC; ++k) W(L, k) = wspeed * uni(gen);
}

}  // namespace tamo::testing
