// Sand columns for in-process tests of the sand step and the bed load: the
// transport basin (100 m cells, equal layers) with nsnd sand classes of
// 0.2 mm quartz, one bed layer per cell holding only sand, and the fields
// the sediment step prepares set to a plain step: DTSED = 10 s on a full
// level, uniform shear velocity u* on the sand (BSTRSND = u*^2), no
// hindered settling, no split of the load, no bed load.
#pragma once

#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sediment_step.hpp"
#include "state/transport.hpp"
#include "support/scratch.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo::testing {

inline void size_sand_classes(int nsnd) {
  NSED = 0, NSND = nsnd, KB = 1;
  const int n = LC, nc = std::max(nsnd, 1);
  for (RArr1* a : {&SEDSVOL, &SEDSG, &SEDDIAM, &WSEDCL, &TCSURF0, &SHIELDS, &VRDDEP, &RSNDSUS}) a->allocate(nc);
  for (IArr1* a : {&ISNDBL, &ISNDM2, &ISNDM6, &ISNDM7, &ISNDROUSE, &ISNDSUSF, &ISNDUST}) a->allocate(nc);
  BLDCOEF.allocate(nc, 7);
  SND.allocate(n, KC, nc);
  for (RArr3* a : {&SNDB, &SNDB1}) a->allocate(n, 1, nc);
  SNDF.allocate(n, Dim(0, KC), nc);
  BEDVFRAC.allocate(n, 1, nc);
  for (RArr2* a : {&VRDBED, &SDENBED, &SNDBT}) a->allocate(n, 1);
  for (RArr1* a : {&QSBEDF, &QWBEDF}) a->allocate(n);
  for (RArr2* a : {&SNDEQCL, &QSBDLDX, &QSBDLDY, &QSBLLDXDY, &QSBLOUT, &CQSX, &CQSY}) a->allocate(n, nc);
  KBT.allocate(n);
  GAMVD.ensure(n, KC);
  allocate_sediment_step_fields();
  SNDBREM.fill(0.0f);
  for (int nx = 1; nx <= nsnd; ++nx) {
    SEDDIAM(nx) = 2.0e-4f, SEDSG(nx) = 2.65f, SEDSVOL(nx) = 1.0f / 2.65e6f, WSEDCL(nx) = 0.01f;
    TCSURF0(nx) = 1.6e-4f, SHIELDS(nx) = 0.05f, VRDDEP(nx) = 0.6f, ISNDBL(nx) = 1;
  }
  for (int L = 1; L <= LC; ++L) {
    KBT(L) = 1;
    VRDBED(L, 1) = 0.6f;
    SDENBED(L, 1) = 2650.0f;
    SEDRFAC(L) = 1.0f;
    SEDD50(L, 1) = 2.0e-4f;
    for (int nx = 1; nx <= nsnd; ++nx) BEDVFRAC(L, 1, nx) = 1.0f / static_cast<float>(nsnd);
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(7) = 1;
  IBEDLOAD = 0, IBEDLAYM = 0, NHINDSND = 0, ICOHSND = 0, IMODEV2 = 0, IGVC = 0;
  CLASSOPT(7) = 0;
  CTE1 = 0.4f;
  DTSED = 10.0f, DTSEDI = 0.1f, S3TL = 1.0f, S2TL = 0.0f;
}

// The shear velocity (m/s) of the flow on the sand in every cell.
inline void set_shear(float ustar) {
  for (int L = 1; L <= LC; ++L) USTARBED(L) = USTSAND(L) = ustar, BSTRSND(L) = ustar * ustar;
}

// The start of a sediment step: SNDSAV holds SND.
inline void start_sand_step() {
  for (int nx = 1; nx <= NSND; ++nx)
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) SNDSAV(L, K, nx) = SND(L, K, nx);
  for (int L = 1; L <= LC; ++L) QSBEDF(L) = QWBEDF(L) = 0.0f;
}

inline void sand_columns(const ScratchDir& dir, int nx, int ny, int kc, int nsnd, float h = 2.0f) {
  build_transport_basin(dir, nx, ny, kc, h);
  for (int L = 1; L <= LC; ++L) RHP(L) = HP(L) > 0.0f ? 1.0f / HP(L) : 0.0f;
  size_sand_classes(nsnd);
  set_shear(0.05f);
}

}  // namespace tamo::testing
