// Groundwater, body-force and bed-load boundary files of the satellite
// stage: "GWATER.INP", "FBODY.INP", "SEDBLBC.INP" and "GWMAP.INP", read in
// this order when their options ask for them.
//
// Fields written: IGWATER, GWINIVAL, GWCOEF1, GWCOEF2, IGWMAP, GWMAPFAC (and
// the storage of the groundwater elevations AGWELV, AGWELV1, AGWELV2, which
// the start-up or the restart reader fill); FBODYX, FBODYY, FBODYXC,
// FBODYYC; NSBLBC, LSBLBCU, LSBLBCD, KSBLBC. Fields read: IGWOPT, IFBODY,
// IBEDLOAD, KC and the cell map.
#include <algorithm>

#include "input/sat_files.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// "GWATER.INP": the exchange switch and, when it is on, the initial depth
// of the groundwater table below the bed and the two exchange coefficients.
void read_gwater() {
  IGWATER = 0;
  if (IGWOPT != 1) return;
  SatelliteFile f("GWATER.INP", 6);
  f.read_untested(IGWATER);
  if (IGWATER >= 1) {
    f.read_untested(GWINIVAL, GWCOEF1, GWCOEF2);
    // The soil-water table moves by the infiltrated depth over the porosity.
    if (!(GWCOEF1 > 0.0f))
      fatal(io::fstring("(A,1PE12.4,A)",
                        {" THE SOIL-WATER POROSITY (VALUE 2 OF RECORD 2 OF \"GWATER.INP\") IS",
                         GWCOEF1, ": IT MUST BE POSITIVE WITH THE SOIL-WATER EXCHANGE ON"}),
            {6, 8, 7});
  } else {
    GWCOEF1 = 1.0E-12f;
    GWINIVAL = GWCOEF2 = 0.0f;
  }
}

// "FBODY.INP": two scale factors, then the body force of every water cell,
// applied in every layer (IFBODY = 1) or in the surface layer only (2).
void read_fbody() {
  const int kc = std::max(KC, 1);
  FBODYX.allocate(LC, kc);
  FBODYY.allocate(LC, kc);
  FBODYXC.allocate(LC);
  FBODYYC.allocate(LC);
  if (IFBODY <= 0) return;  // all zero
  SatelliteFile f("FBODY.INP", 7);
  float sx = 0.0f, sy = 0.0f;
  f.read_untested(sx, sy);
  for (int r = 1; r <= LA - 1; ++r) {
    int i = 0, j = 0;
    float fx = 0.0f, fy = 0.0f;
    f.read_untested(i, j, fx, fy);
    const int l = f.cell_at(i, j, r);
    if (IFBODY == 1) {
      for (int k = 1; k <= KC; ++k) {
        FBODYX(l, k) = sx * fx;
        FBODYY(l, k) = sy * fy;
      }
    } else if (IFBODY == 2) {
      for (int k = 1; k <= KC - 1; ++k) FBODYX(l, k) = FBODYY(l, k) = 0.0f;
      if (KC >= 1) {
        FBODYX(l, KC) = sx * fx;
        FBODYY(l, KC) = sy * fy;
      }
    }
  }
  for (int k = 1; k <= KC; ++k)
    for (int l : {1, LC}) FBODYX(l, k) = FBODYY(l, k) = 0.0f;
}

// "SEDBLBC.INP": the bed-load boundary cells, each with its companion cell
// (none when the companion column or row is 0 or less) and its code.
void read_sedblbc() {
  NSBLBC = 0;
  if (IBEDLOAD > 0) {
    SatelliteFile f("SEDBLBC.INP", 12);
    f.read_untested(NSBLBC);
    const int n = std::max(NSBLBC, 0);
    for (IArr1* a : {&LSBLBCU, &LSBLBCD, &KSBLBC}) a->allocate(n);
    for (int m = 1; m <= n; ++m) {
      int iu = 0, ju = 0, id = 0, jd = 0, code = 0;
      f.read_untested(iu, ju, id, jd, code);
      LSBLBCU(m) = f.cell_at(iu, ju, m);
      LSBLBCD(m) = id <= 0 || jd <= 0 ? 0 : f.cell_at(id, jd, m);
      KSBLBC(m) = code;
    }
    return;
  }
  for (IArr1* a : {&LSBLBCU, &LSBLBCD, &KSBLBC}) a->allocate(0);
}

// "GWMAP.INP": the groundwater series of every water cell and its factor.
void read_gwmap() {
  IGWMAP.allocate(LC);
  GWMAPFAC.allocate(LC);
  if (IGWOPT != 2) return;
  SatelliteFile f("GWMAP.INP", 10);
  for (int r = 1; r <= LA - 1; ++r) {
    int i = 0, j = 0, ns = 0;
    float fac = 0.0f;
    f.read_untested(i, j, ns, fac);
    const int l = f.cell_at(i, j, r);
    IGWMAP(l) = ns;
    GWMAPFAC(l) = fac;
  }
}

}  // namespace

void read_groundwater_bodyforce_files() {
  for (RArr1* a : {&AGWELV, &AGWELV1, &AGWELV2}) a->allocate(LC);
  read_gwater();
  read_fbody();
  read_sedblbc();
  read_gwmap();
}

}  // namespace tamo
