// Courant-number report of the layer-velocity step.
//
// For every cell and layer the Courant rates of the advecting velocities in
// the three directions are added and turned into the step that a Courant
// limit of 0.5 allows; the smallest such step and its place go to
// "CFL.OUT", and with ICFLMAX > 0 each cell counts how often it held that
// step, written to "CFLMP.OUT" at the last step. The layered report is made
// in three-level passes; a two-level run makes none and says so once in
// "TAMOLOG.OUT". The channel network adds in every pass the report of its
// one layer along the channels (no vertical rate), with the layer of the
// layered report of the same pass, or 0. Reads U2, V2, W2, RHP, RDXFACU, RDYFACV, DZIC; writes
// NCFLMIN.
#include <cmath>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

float cell_step(int l, int k, bool vertical) {
  const int ln = LNCELL(l);
  const float cx = std::max(std::fabs(U2(l, k) * RDXFACU(l)), std::fabs(U2(l + 1, k) * RDXFACU(l + 1)));
  const float cy = std::max(std::fabs(V2(l, k) * RDYFACV(l)), std::fabs(V2(ln, k) * RDYFACV(ln)));
  float w = 0.0f;
  if (k == 1)
    w = std::fabs(W2(l, 1));
  else if (k == KC)
    w = std::fabs(W2(l, KS));
  else
    w = std::max(std::fabs(W2(l, k - 1)), std::fabs(W2(l, k)));
  const float cz = vertical ? w * RHP(l) * DZIC(k) : 0.0f;
  return 0.5f / (cy + 1.0e-12f + cz + cx);
}

// One report: the layered one, or the channel one (layer 1 without the
// vertical rate, printed with the layer `layer`); returns the layer found.
int report(bool channel, int layer) {
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  if (io::open(1, "CFL.OUT", append) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE CFL.OUT CANNOT BE WRITTEN", {6, 8});
  if (ICFLMAX > 0 && N == 1) {
    if (io::open(2, "CFLMP.OUT") == io::IoStatus::Ok) io::close(2, io::CloseMode::Delete);
    for (int l = 1; l <= LC; ++l) NCFLMIN(l) = 0;
  }
  float best = 1.0e18f;
  int bi = 0, bj = 0, bk = 0;
  auto search = [&](int k, bool vertical) {
    for (int l = 2; l <= LA; ++l) {
      const float s = cell_step(l, k, vertical);
      if (s < best) {
        best = s;
        bi = IL(l);
        bj = JL(l);
        bk = k;
      }
    }
  };
  if (channel) {
    search(1, false);
    bk = layer;
  } else {
    search(1, true);
    if (KC > 1) search(KC, true);
    for (int k = 2; k <= KC - 1; ++k) search(k, true);
  }
  if (ICFLOUT == 1)
    io::fwrite(1, "(' MAX TIME STEP =',F10.2,' SEC FOR N,I,J,K =',I8,3I5)", {best, N, bi, bj, bk});
  else if (ICFLOUT > 1 && N % ICFLOUT == 0)
    io::fwrite(1, "(I4)", {static_cast<int>(std::lround(best))});
  if (ICFLMAX > 0) {
    const int l = LIJMAP(bi, bj);
    if (l >= 1 && l <= LC) NCFLMIN(l) += 1;
    if (N == NSTEPS) {
      io::OpenOptions fresh;
      fresh.status = io::FileStatus::Replace;
      if (io::open(2, "CFLMP.OUT", fresh) != io::IoStatus::Ok)
        fatal(" THE OUTPUT FILE CFLMP.OUT CANNOT BE WRITTEN", {6, 8});
      const float rn = 1.0f / static_cast<float>(NSTEPS);
      for (int c = 2; c <= LA; ++c)
        io::fwrite(2, "(2I5,I12,F10.2)", {IL(c), JL(c), NCFLMIN(c), NCFLMIN(c) * rn});
      io::close(2);
    }
  }
  io::close(1);
  return bk;
}

}  // namespace

void courant_report(int istl) {
  int layer = 0;
  if (istl == 3) {
    layer = report(false, 0);
  } else if (I1DCHAN <= 0 && !CFLNOTED) {
    CFLNOTED = true;
    if (io::is_open(8))
      io::fwrite(8, "(A)",
                 {" COURANT REPORT ASKED FOR (ICFLOUT > 0): A TWO-TIME-LEVEL RUN MAKES NONE,"
                  " SO NO CFL.OUT OR CFLMP.OUT IS WRITTEN"});
  }
  if (I1DCHAN > 0) report(true, layer);
}

}  // namespace tamo
