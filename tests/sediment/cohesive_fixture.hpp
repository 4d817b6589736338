// Columns for in-process tests of the cohesive sediment step: a map of
// water cells with kc equal layers of water 2 m deep over one bed layer,
// the cohesive class tables sized, and the step values that the sediment
// and toxic step prepares set to a quiet start: still water, no waves, no
// settling, no erosion (critical stresses 1e6) and no deposition (TAUDEP 0),
// a 64 s sediment step, a large bed of each class. The tests switch on what
// they need and call start_step() before the step, as the driver does.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "state/allocate.hpp"
#include "state/bed.hpp"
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
#include "state/sediment_v2.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

inline void cohesive_fixture(int kc, int nsed = 1, const std::vector<std::string>& map = {"..."}) {
  reset_grid_controls();
  set_cell_map(map, kc);
  NSED = nsed, NSND = 0, NTOX = 0, KB = 1;
  const int nc = std::max(nsed, 1);
  for (FArray<float, 1>* a : {&SEDCON0, &SEDBCON0, &SEDSVOL, &SEDSG, &SEDDIAM, &WSEDCL, &TAUDEP, &ESURF0,
                              &TCSURF0, &TCBOT, &EROEXP, &VRDREF, &SED40H, &VRDDEP})
    a->allocate(nc);
  for (FArray<int, 1>* a : {&ICOHF9, &IDEPOPT, &ISURFERO, &IMASSERO}) a->allocate(nc);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0, CLASSOPT(c) = 0;
  TRANSW(6) = 1;
  build_grid_through_geometry();
  for (int n = 1; n <= nc; ++n) {
    SEDSG(n) = 2.65f, VRDDEP(n) = 1.5f, EROEXP(n) = 1.0f, ISURFERO(n) = 1;
  }
  ISETVEL = 0, IWAVEOPT = 0, ILAYTAUC = 0, ICONSOL = 0, IMODEV2 = 0, IGVC = 0;
  CTE2P667 = 1.0f;
  DTSED = 64.0f, DTSEDI = 1.0f / 64.0f, SEDMIXGM = 1.0e9f, FOURBYPI = 4.0f / 3.14159265f;
  N = 0, DT = 1.0f, TUNIT = 1.0f, TSTART = 0.0f, IDTDYN = 0;
  for (RArr2* a : {&QQ, &U, &V, &AV, &SEDAUX}) a->fill(0.0f);
  for (RArr1* a : {&WVTAUB, &WVDIR, &BSTRCOH, &TAUBED, &UBEDMAG, &QSBEDF, &QWBEDF}) a->fill(0.0f);
  for (RArr2* a : {&SEDFDTAP, &SEDFDTAN}) a->fill(0.0f);
  SEDF.fill(0.0f);
  SEDBREM.fill(0.0f);
  WSETCOHA.fill(0.0f);
  FLOCSIZE.fill(0.0004f);
  WSETOUT.fill(8.0E-5f);
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 2.0f, RHP(L) = 0.5f;
    KBT(L) = 1;
    SEDRFAC(L) = 1.0f, CCVFAC(L) = 1.0f, GVCSCL(L) = 1.0f, GVCSCLI(L) = 1.0f;
    ZROUGH(L) = 0.01f;
    TAUCRSURFA(L, 1) = TAUCRMASSA(L, 1) = 1.0e6f;
    ERATESURFA(L, 1) = ERATEMASSA(L, 1) = 0.0f;
    VRDBED(L, 1) = 1.0f, SDENBED(L, 1) = 2650.0f, VFRCOH(L, 1) = 1.0f;
    for (int K = 1; K <= kc; ++K) {
      GVCDZA(L, K) = DZC(K);
      GVCDZC(L, K) = K < kc ? 0.25f * DZIG(K) * DZIG(K) : 0.0f;
    }
    for (int n = 1; n <= nc; ++n) {
      SEDB(L, 1, n) = 1.0e4f, BEDVFRAC(L, 1, n) = 1.0f;
      for (int K = 1; K <= kc; ++K) SED(L, K, n) = 0.0f;
    }
  }
}

// What the driver does before the step: the start copy of the
// concentrations and the cleared bed volume fluxes.
inline void start_step() {
  for (int n = 1; n <= std::max(NSED, 1); ++n)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) SEDSAV(L, K, n) = SED(L, K, n);
  QSBEDF.fill(0.0f);
  QWBEDF.fill(0.0f);
}

// Suspended mass of class ns in cell L per unit area (g/m2), in double.
inline double water_mass(int L, int ns = 1) {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K) m += double(HP(L)) * DZC(K) * SED(L, K, ns);
  return m;
}

}  // namespace tamo::testing
