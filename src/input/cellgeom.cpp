// Cell sizes, static depths, bottom elevations and roughness heights of the
// water cells: uniform defaults from card 11, the values of "DXDY.INP"
// passed through the offsets and factors of card 11, the correction factors
// of "MODDXDY.INP", and the listing "NEWDXDY.INP".
#include "input/cellgeom.hpp"

#include <algorithm>
#include <string>

#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

void set_default_cell_sizes() {
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DXCON * DXYFAC;
    DYCELL(l) = DYCON * DXYFAC;
    ZROUGH(l) = ZRADD;
  }
}

void read_dxdy() {
  if (LVC > 0) {
    SatelliteFile f("DXDY.INP", 4);
    const bool with_class = IVEGSW != 0;
    for (int r = 1; r <= LVC; ++r) {
      int i = 0, j = 0, cls = 0;
      float dx = 0, dy = 0, depth = 0, bel = 0, zr = 0;
      if (with_class)
        f.read(i, j, dx, dy, depth, bel, zr, cls);
      else
        f.read(i, j, dx, dy, depth, bel, zr);
      const int l = f.cell_at(i, j, r);
      DXCELL(l) = DXYFAC * dx;
      DYCELL(l) = DXYFAC * dy;
      HSTATIC(l) = std::max(DEPFAC * depth + DEPADD, DEPMIN);
      BELV(l) = BELFAC * bel + BELADD;
      BELV1(l) = BELV(l);
      ZROUGH(l) = ZRFAC * zr + ZRADD;
      if (with_class) IVEGTYP(l) = cls;
    }
    // Channel cells of the one-dimensional network carry flow along one axis
    // and have unit width across it; their cross-sections come from
    // "CHANSEC.INP". Without "DXDY.INP" every cell keeps the uniform sizes
    // of card 11.
    if (I1DCHAN > 0)
      for (int l = 2; l <= LA; ++l) {
        if (LCTYPE(l) == 6) DYCELL(l) = 1.0f;
        if (LCTYPE(l) == 7) DXCELL(l) = 1.0f;
      }
  }
}

void read_moddxdy() {
  if (IMODDXDY <= 0) return;
  SatelliteFile f("MODDXDY.INP", 4);
  int count = 0;
  f.read_untested(count);
  for (int r = 1; r <= count; ++r) {
    int i = 0, j = 0;
    float fx = 0, fy = 0;
    f.read_untested(i, j, fx, fy);
    const int l = f.cell_at(i, j, r);
    DXCELL(l) *= fx;
    DYCELL(l) *= fy;
  }
}

// The cell sizes are divisors of every face spacing, area and conductance
// of the model: a water cell without a positive size cannot be computed.
void check_cell_sizes() {
  for (int l = 2; l <= LA; ++l) {
    if (DXCELL(l) > 0.0f && DYCELL(l) > 0.0f) continue;
    fatal({"  CELL SIZES MUST BE POSITIVE: THE WATER CELL I,J = " + std::to_string(IL(l)) + "," +
               std::to_string(JL(l)) + " HAS",
           io::fstring("(A,E14.5,A,E14.5)", {"  DXCELL =", DXCELL(l), "  DYCELL =", DYCELL(l)})},
          {6, 8});
  }
}

void write_newdxdy() {
  io::Unit& out = open_output_file("NEWDXDY.INP");
  const io::FFormat& fmt = io::cached_format("(2I5,5F14.5)");
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      const int l = LIJMAP(i, j);
      if (l < 2) continue;
      fmt.write(out, {IL(l), JL(l), DXCELL(l), DYCELL(l), HSTATIC(l), BELV(l), ZROUGH(l)});
    }
  io::close(1);
}

}  // namespace tamo
