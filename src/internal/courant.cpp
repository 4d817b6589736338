// Courant-number report of the layer-velocity step.
//
// For every cell and layer the Courant rates of the advecting velocities in
// the three directions are added and turned into the step that a Courant
// limit of 0.5 allows; the smallest such step and its place go to
// "CFL.OUT", and with ICFLMAX > 0 each cell counts how often it held that
// step, written to "CFLMP.OUT" at the last step. The layered report is made
// in three-level passes; a two-level run makes none and says so once in
// "TAMOLOG.OUT". Reads U2, V2, W2, RHP, RDXFACU, RDYFACV, DZIC; writes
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

float cell_step(int l, int k) {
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
  const float cz = w * RHP(l) * DZIC(k);
  return 0.5f / (cy + 1.0e-12f + cz + cx);
}

void layered_report() {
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
  auto search = [&](int k) {
    for (int l = 2; l <= LA; ++l) {
      const float s = cell_step(l, k);
      if (s < best) {
        best = s;
        bi = IL(l);
        bj = JL(l);
        bk = k;
      }
    }
  };
  search(1);
  if (KC > 1) search(KC);
  for (int k = 2; k <= KC - 1; ++k) search(k);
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
}

}  // namespace

void courant_report(int istl) {
  if (istl == 3) {
    layered_report();
  } else if (!CFLNOTED) {
    CFLNOTED = true;
    if (io::is_open(8))
      io::fwrite(8, "(A)",
                 {" COURANT REPORT ASKED FOR (ICFLOUT > 0): A TWO-TIME-LEVEL RUN MAKES NONE,"
                  " SO NO CFL.OUT OR CFLMP.OUT IS WRITTEN"});
  }
  if (I1DCHAN > 0) not_built("Courant report of the channel network");
}

}  // namespace tamo
