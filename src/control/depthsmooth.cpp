// Depth smoothing of the bottom elevations and static depths by repeated
// neighbour averaging, with the smoothed geometry written as "NEWDXDY.INP"
// in the record layout of "DXDY.INP"; and the bottom-elevation listing
// "BELVCON.OUT".
#include "control/depthsmooth.hpp"

#include <cmath>
#include <string>

#include "control/setup.hpp"
#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

bool water_type(int t) { return t >= 1 && t <= 8; }

// Values of the four neighbours of cell l in field v. A neighbour that is
// not a water cell (land, a closed cell, the edge of the grid) contributes
// the cell's own value, so that smoothing never mixes in the dummy cells.
struct Neighbours {
  float n, s, e, w;
};
Neighbours neighbours(const RArr1& v, int l) {
  const int ln = LNCELL(l), ls = LSCELL(l);
  const float own = v(l);
  return {ln >= 2 && ln <= LA ? v(ln) : own, ls >= 2 && ls <= LA ? v(ls) : own,
          water_type(cell_type_at(IL(l) + 1, JL(l))) ? v(l + 1) : own,
          water_type(cell_type_at(IL(l) - 1, JL(l))) ? v(l - 1) : own};
}

// w > 0: four-neighbour averaging with weight w. w <= 0: a north-south and
// then an east-west half-step, each with weight |w|. Every cell of a step
// is computed from the values of the previous step only.
void smooth(RArr1& f, float w, int passes) {
  RArr1& old = WRK1;
  if (w > 0.0f) {
    for (int l = 2; l <= LA; ++l) old(l) = f(l);
    for (int p = 0; p < passes; ++p) {
      for (int l = 2; l <= LA; ++l) {
        const Neighbours nb = neighbours(old, l);
        f(l) = (1.0f - w) * old(l) + 0.25f * w * (nb.n + nb.s + nb.e + nb.w);
      }
      for (int l = 2; l <= LA; ++l) old(l) = f(l);
    }
    return;
  }
  w = std::fabs(w);
  for (int p = 0; p < passes; ++p) {
    for (int l = 2; l <= LA; ++l) {
      const Neighbours nb = neighbours(f, l);
      old(l) = (1.0f - w) * f(l) + 0.5f * w * (nb.n + nb.s);
    }
    for (int l = 2; l <= LA; ++l) {
      const Neighbours nb = neighbours(old, l);
      f(l) = (1.0f - w) * old(l) + 0.5f * w * (nb.e + nb.w);
    }
  }
}

}  // namespace

void DXDYSMOOTH() {
  smooth(BELV, DEPSMF, INEWDXDY);
  smooth(HSTATIC, DEPSMF, INEWDXDY);
  io::Unit& out = open_output_file("NEWDXDY.INP");
  const io::FFormat& fmt = io::cached_format("(1X,I5,2X,I5,5(2X,E12.4))");
  for (int l = 2; l <= LA; ++l)
    fmt.write(out, {IL(l), JL(l), DXCELL(l), DYCELL(l), HSTATIC(l), BELV(l), ZROUGH(l)});
  io::close(1);
}

void BELVCON() {
  io::Unit& out = open_output_file("BELVCON.OUT");
  std::string title = "BOTTOM ELEVATION CONTOURS";
  title.resize(80, ' ');
  out.write_line(title);
  io::fwrite(out, "(2I10)", {LA - 1, 1});
  io::fwrite(out, "(F10.6)", {0.0f});
  io::fwrite(out, "(I10)", {1});
  const io::FFormat& fmt = io::cached_format("(2I4,1X,2F15.3,F10.3)");
  for (int l = 2; l <= LA; ++l) fmt.write(out, {IL(l), JL(l), DLONG(l), DLAT(l), BELV(l)});
  io::close(1);
}

}  // namespace tamo
