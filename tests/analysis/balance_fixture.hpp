// A small closed basin for the balance books and a step double that moves
// water and salt through prescribed face flows and a source with exact
// discrete continuity, with readers of the report blocks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::balance_test {

// The class switches of one toxic, one cohesive and one sand class (on) or
// of none.
inline void switch_classes(bool on) {
  NSED = NSND = NTOX = on ? 1 : 0;
  for (int k = 5; k <= 7; ++k) TRANSW(k) = on ? 1 : 0;
}

// A closed 4 x 3 basin of two layers, 2 m deep, salinity varying by cell;
// with classes, one class of each kind switched on: the grid sizes their
// fields, and the start-up itself runs without them (it has no class
// tables to read).
inline void set_up(int kb = 0, bool classes = false) {
  testing::reset_grid_controls();
  KB = kb;
  IBALSW = 1;
  I2TLMODE = 1;
  switch_classes(classes);
  testing::set_cell_map({"....", "....", "...."}, 2);
  testing::build_grid_through_setbc([] { switch_classes(false); });
  for (int k = 0; k <= 8; ++k) TRANSW(k) = k == 1 ? 1 : 0;
  switch_classes(classes);
  Z.allocate(Dim(0, 2));
  Z(0) = 0.0f, Z(1) = 0.5f, Z(2) = 1.0f;
  GI = 1.0f / G;
  GBUOYNOW = G;
  DT = 30.0f;
  IDTDYN = 0;
  NSTEPINC = 1;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  N = 0;
  NBALCNT = 1;
  IBAL1ST = 1;
  for (int L = 1; L <= LC; ++L) {
    CELLAREA(L) = DXCELL(L) * DYCELL(L);
    HP(L) = H1P(L) = H2P(L) = 2.0f;
    for (int K = 1; K <= 2; ++K) SAL(L, K) = SAL1(L, K) = 20.0f + L + K;
  }
  UHDY2.fill(0.0f);
  VHDX2.fill(0.0f);
  QSUME.fill(0.0f);
}

// One step of the double: face flows q(L) through the west face of every
// cell that has a water west neighbour, alternating in sign with time, and
// a source of flow qs into cell 2; depths and salinities follow the
// discrete continuity and the upwind salt flux of the faces exactly (in
// double, rounded once).
inline void step(double qs) {
  ++N;
  const double dt = DT;
  std::vector<double> dv(LC + 1, 0.0), ds(static_cast<std::size_t>(2 * (LC + 1)), 0.0);
  const double s = std::sin(0.3 * N);
  for (int L = 2; L <= LA; ++L) {
    const int W = L - 1;
    const bool open = IL(L) > 1;  // a water west neighbour in the same row
    for (int K = 1; K <= 2; ++K) {
      const float q = open ? static_cast<float>(3.0 * s * (1 + K) * (1 + L % 3)) : 0.0f;
      UHDY2(L, K) = q;
      const double f = double(DZC(K)) * q * dt;  // from W into L
      const int up = f > 0 ? W : L;
      dv[L] += f;
      dv[W] -= f;
      ds[2 * L + K - 1] += f * SAL1(up, K);
      ds[2 * W + K - 1] -= f * SAL1(up, K);
    }
  }
  QSUME(2) = static_cast<float>(qs);
  dv[2] += qs * dt;
  for (int L = 2; L <= LA; ++L) {
    const double a = CELLAREA(L);
    const double h = H1P(L) + dv[L] / a;
    for (int K = 1; K <= 2; ++K) {
      double m = double(H1P(L)) * SAL1(L, K) * a + ds[2 * L + K - 1];
      SAL(L, K) = static_cast<float>(m / (h * a));
    }
    HP(L) = static_cast<float>(h);
  }
}

// The value under a header of a "BAL2T.OUT" block, column c (0-based).
inline float block_value(const std::vector<std::string>& f, std::size_t from, const std::string& head, int c) {
  for (std::size_t i = from; i < f.size(); ++i)
    if (f[i].rfind(head, 0) == 0) return std::stof(f[i + 2].substr(1 + 16 * c, 14));
  ADD_FAILURE() << "no header " << head;
  return 0;
}

inline std::vector<std::size_t> block_starts(const std::vector<std::string>& f) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].rfind(" VOLUME, MASS, AND ENERGY BALANCE OVER", 0) == 0) at.push_back(i);
  return at;
}

}  // namespace tamo::balance_test
