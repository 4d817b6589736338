/*
 * Prepares a one-cell water column and its jet tables in the global state, and picks records and
 * messages out of what a jet run writes. jet_column builds the grid and ends with the fields;
 * jet_tables follows, because it places the port from the bed level the fields set. Tests then
 * change single values, such as the salinity by layer.
 */
#include "support/jet_fixture.hpp"

#include <cstdlib>
#include <sstream>

#include "support/grid_fixture.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"

namespace tamo::testing {

void jet_column(int kc, float depth) {
  reset_grid_controls();
  // One water cell without a ring gives LC = 3 and puts the cell at index 2, which is kJetCell.
  set_cell_map({"."}, kc);
  build_grid_through_setbc();
  DZIC.allocate(kc);
  Z.allocate(Dim(0, kc));
  for (int K = 1; K <= kc; ++K) {
    DZIC(K) = 1.0f / DZC(K);
    // Running sum of the thicknesses from Z(0): four layers add 0.25 each.
    Z(K) = Z(K - 1) + DZC(K);
  }
  N = 1;
  DT = 10.0f;
  TIMESEC = 0.0;
  IDTDYN = 0;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  I2TLMODE = 1;
  NCMAX = 4;
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  QSERT.allocate(kc, Dim(0, 1));
  QWRSERT.allocate(Dim(0, 1));
  CQWRSERT.allocate(Dim(0, 1), NCMAX);
  CSERT.allocate(kc, Dim(0, 1), NCMAX);
  // Comes last because the fields are derived from the KC, Z and DT set above.
  jet_column_fields(depth);
}

void jet_column_fields(float depth) {
  const int kc = KC;
  ZZ.allocate(kc);
  for (int K = 1; K <= kc; ++K) ZZ(K) = 0.5f * (Z(K - 1) + Z(K));
  for (int L = 1; L <= LC; ++L) {
    HP(L) = depth;
    RHP(L) = 1.0f / depth;
    BELV(L) = -depth;
    P(L) = P1(L) = 0.0f;
    ROTEU(L) = ROTNV(L) = 1.0f;
    ROTEV(L) = ROTNU(L) = 0.0f;
    for (int K = 1; K <= kc; ++K) {
      U(L, K) = V(L, K) = 0.0f;
      SAL(L, K) = SAL1(L, K) = 0.0f;
      TEM(L, K) = TEM1(L, K) = 20.0f;
      DYE(L, K) = SFL(L, K) = 0.0f;
    }
    // W lies on the layer faces, so it has kc + 1 values, counted from 0.
    for (int K = 0; K <= kc; ++K) W(L, K) = 0.0f;
  }
  G = 9.81f;
  GI = 1.0f / 9.81f;
  DTI = 1.0f / DT;
  NTOX = NSED = NSND = 0;
}

void jet_tables(int n) {
  NQJPIJ = n;
  allocate_jet_tables();
  for (int j = 1; j <= n; ++j) {
    JPTYPE(j) = 1;
    IQJPIJ(j) = JQJPIJ(j) = 1;
    KQJP(j) = 1;
    JPNPORT(j) = 1;
    // With a depth of 2 m the bed is at -2, which puts the port at -1.5.
    JPZPORT(j) = BELV(kJetCell) + 0.5f;
    JPVANG(j) = 90.0f;
    JPDIAM(j) = 0.1f;
    JPFRFAC(j) = 1.0f;
    JPTOL(j) = 1e-2f;
    JPMAXEL(j) = 5000;
    JPMAXIT(j) = 50;
    JPENTOPT(j) = 1;
    JPPENOPT(j) = 1;
    JPUPDPER(j) = 1;
    JPUPDCNT(j) = 1;
    JPNOUTLV(j) = 12;
    JPQCON(j) = 0.01f;
    // The same 0 and 20 that jet_column_fields gives the water; after layer_salinity the discharge
    // still has salinity 0.
    JPCQ(1, j, 1) = 0.0f;
    JPCQ(1, j, 2) = 20.0f;
  }
  allocate_transport_fields();
}

void layer_salinity(const std::vector<float>& s) {
  // s counts from 0, so s[0] is layer 1, and it must hold at least KC values.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) SAL(L, K) = SAL1(L, K) = s[K - 1];
}

std::vector<std::vector<double>> numeric_lines(const ScratchDir& dir, const std::string& name) {
  std::vector<std::vector<double>> out;
  for (const std::string& line : dir.lines(name)) {
    std::istringstream in(line);
    std::vector<double> v;
    std::string word;
    bool numeric = true;
    while (in >> word) {
      char* end = nullptr;
      const double x = std::strtod(word.c_str(), &end);
      // One word that is not wholly a number drops the line, including the numbers already read
      // from it. strtod also accepts "nan" and "inf", so such records are kept.
      if (*end != '\0') {
        numeric = false;
        break;
      }
      v.push_back(x);
    }
    if (numeric && !v.empty()) out.push_back(v);
  }
  return out;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : split_lines(text))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace tamo::testing
