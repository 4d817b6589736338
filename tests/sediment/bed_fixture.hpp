// A bed of two water cells side by side (L = 2 at I = 1, L = 3 at I = 2,
// or the cells of another map given,
// 2 m deep, bottom at -2 m, two water layers unless kc says) with the class, toxic and
// bed tables sized for the counts given, for in-process tests of the bed
// set-up and the bed-layer step. Every class has a specific gravity of
// 2.65 and the matching specific volume 1/2.65e6 m3/g.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/sat_files.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sediment_v2.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

inline void bed_fixture(int nsed, int nsnd, int ntox, int kb, int ipocbd = 0,
                        const std::vector<std::string>& map = {".."}, int kc = 2) {
  reset_grid_controls();
  set_cell_map(map, kc);
  NSED = nsed, NSND = nsnd, NTOX = ntox, KB = kb;
  const int nc = std::max(nsed + nsnd, 1), nt = std::max(ntox, 1);
  for (RArr1* a : {&SEDCON0, &SEDBCON0, &SEDSVOL, &SEDSG, &SEDDIAM, &ESURF0, &TCSURF0, &EROEXP, &VRDREF})
    a->allocate(nc);
  for (IArr1* a : {&ISURFERO, &IMASSERO}) a->allocate(nc);
  for (IArr1* a : {&ITOXICO, &ITOX43C, &ITXPOPT}) a->allocate(nt);
  TXPCBD.allocate(nc, nt);
  TXC2A.allocate(2, nt);
  for (int n = 1; n <= nc; ++n) SEDSG(n) = 2.65f, SEDSVOL(n) = 1.0f / 2.65e6f;
  IPOCBD = ipocbd;
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(6) = nsed > 0, TRANSW(7) = nsnd > 0, TRANSW(5) = ntox > 0;
  build_grid_through_setbc();
  size_initial_fields();
  // Fields that a second sizing keeps start empty in every case.
  for (RArr2* a : {&HBED, &HBED1, &VRDBED, &VRDBED1, &PORBED, &PORBED1, &BDENBED, &BDENBED1, &SEDBT, &SNDBT,
                   &VRDBED0, &SDENBED, &VDRBEDSED, &VDRBEDSND, &DOCB, &POCB})
    a->fill(0.0f);
  for (RArr3* a : {&BEDVFRAC, &BEDVFRAC1, &TOXPFTB}) a->fill(0.0f);
  TAUCRL.allocate(LC, std::max(kb, 1));
  for (RArr2* a : {&FOCB, &PFOCB}) a->allocate(LC, std::max(kb, 1));
  ISEDICO = 2, IBEDTHK = 0, ICONSOL = 0, ISEDDIAG = 0, IMODEV2 = 0;
  IBEDLAYM = 1, IACTINIT = 0, HBACT = 0.0f;
  IBLAYFRM = IBBDNFRM = IBDDNFRM = 0;
  RSTINC.fill(0);
  BEDPOR0 = 0.4f;
  VRDPOR = BEDPOR0 / (1.0f - BEDPOR0);
  HBNOM = 0.1f, TCONSOL = 0.0f, DMAXSND = 0.0f;
  N = 1, NSTEPS = 10;
  NSPZONE = NSPCOL = 0;
}

// Cohesive class ns and sand class nx masses (g/m2) of a layer, at both levels
// and in the holding fields the start-up copies them from.
inline void set_cohesive(int L, int K, int ns, float m) {
  SEDB(L, K, ns) = SEDB1(L, K, ns) = SEDBIC(L, K, ns) = m;
}
inline void set_sand(int L, int K, int nx, float m) { SNDB(L, K, nx) = SNDB1(L, K, nx) = SNDBIC(L, K, nx) = m; }

// Solids of a layer (g/m2) and their volume per unit area (m).
inline double layer_solids(int L, int K) {
  double s = 0.0;
  for (int ns = 1; ns <= NSED; ++ns) s += SEDB(L, K, ns);
  for (int nx = 1; nx <= NSND; ++nx) s += SNDB(L, K, nx);
  return s;
}
inline double layer_solids_volume(int L, int K) {
  double v = 0.0;
  for (int ns = 1; ns <= NSED; ++ns) v += double(SEDSVOL(ns)) * SEDB(L, K, ns);
  for (int nx = 1; nx <= NSND; ++nx) v += double(SEDSVOL(NSED + nx)) * SNDB(L, K, nx);
  return v;
}

}  // namespace tamo::testing
