// Cell coordinates and orientation: the positions, grid-axis rotations, wind
// factors and (optionally) Coriolis parameters of "LXLY.INP", the Coriolis
// parameter of the dummy cells, and the listings "NEWLXLY.INP" and
// "LIJMAP.OUT".
#include <cmath>
#include <string>

#include "control/setup.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// Each record gives the unit vectors of the two grid axes in east and
// north components; the cell takes the exact rotation by the mean of the
// two angles they carry (taken without regard to the wrap at +-pi).
void read_lxly() {
  SatelliteFile f("LXLY.INP", 4, ReadErrorTo::Console);
  const bool with_coriolis = ICORVAR == 1;
  for (int r = 1; r <= LVC; ++r) {
    int i = 0, j = 0;
    float x = 0, y = 0, a11 = 0, a12 = 0, a21 = 0, a22 = 0, wind = 0, cor = 0;
    if (with_coriolis)
      f.read(i, j, x, y, a11, a12, a21, a22, wind, cor);
    else
      f.read(i, j, x, y, a11, a12, a21, a22, wind);
    const int l = f.cell_at(i, j, r);
    DLONG(l) = x;
    DLAT(l) = y;
    const float theta = 0.5f * (std::atan2(a21, a11) + std::atan2(-a12, a22));
    ROTEU(l) = std::cos(theta);
    ROTNU(l) = std::sin(theta);
    ROTNV(l) = std::cos(theta);
    ROTEV(l) = 0.0f - std::sin(theta);  // +0 rather than -0 for an unrotated cell
    WINDFAC(l) = wind;
    CORIOLIS(l) = with_coriolis ? cor : CORCON;
    // The rotation built above has determinant cos^2 + sin^2 = 1, so this
    // test cannot stop a run; it stays as the guard of the orientation
    // fields should their construction ever change (a zero input matrix
    // still gives the unrotated cell, as the layout of "LXLY.INP" allows).
    const float det = ROTEU(l) * ROTNV(l) - ROTEV(l) * ROTNU(l);
    if (1.0f / det == 0.0f)
      fatal({"  SINGULAR INVERSE TRANSFORM FROM E,N TO CURV X,Y",
             io::fstring("(A,2I10)", {"  I,J =", IL(l), JL(l)})},
            {6});
  }
}

void write_newlxly() {
  io::Unit& out = open_output_file("NEWLXLY.INP");
  const bool with_coriolis = ICORVAR == 1;
  const io::FFormat& fmt = io::cached_format(with_coriolis ? "(2I5,2F12.4,6F12.7)"
                                                           : "(2I5,2F12.4,5F12.7)");
  for (int l = 2; l <= LA; ++l) {
    if (with_coriolis)
      fmt.write(out, {IL(l), JL(l), DLONG(l), DLAT(l), ROTEU(l), ROTEV(l), ROTNU(l), ROTNV(l),
                      WINDFAC(l), CORIOLIS(l)});
    else
      fmt.write(out, {IL(l), JL(l), DLONG(l), DLAT(l), ROTEU(l), ROTEV(l), ROTNU(l), ROTNV(l),
                      WINDFAC(l)});
  }
  io::close(1);
}

void write_lijmap() {
  io::Unit& out = open_output_file("LIJMAP.OUT");
  const io::FFormat& fmt = io::cached_format("(3I10,F10.2)");
  for (int l = 2; l <= LA; ++l) fmt.write(out, {l, IL(l), JL(l), 0.0f});
  io::close(1);
}

}  // namespace

void set_cell_coordinates() {
  if (ILXLY == 1) read_lxly();
  CORIOLIS(1) = CORIOLIS(2);
  CORIOLIS(LC) = CORIOLIS(LA);
  write_newlxly();
  write_lijmap();
}

}  // namespace tamo
