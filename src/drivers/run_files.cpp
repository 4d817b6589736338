/*
 * Writes small text reports from the shared state fields. Each writer opens its file, writes and
 * closes it within one call, so no unit stays held between passes, and a file that cannot be
 * opened is skipped without stopping the run. Since the corner report appends, open_corner_files
 * has to run before the first one, or its lines follow those of an earlier run.
 */
#include "drivers/run_files.hpp"

#include <vector>

#include "drivers/frame.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

using outfile::open_fresh;

// Returns 0 both when no unit is free and when the open fails, so callers test one value.
int open_append(const char* name) {
  const int u = io::free_unit();
  if (u == 0) return 0;
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  return io::open(u, name, opt) == io::IoStatus::Ok ? u : 0;
}

}  // namespace

void write_dryloss() {
  const int u = open_fresh("DRYLOSS.OUT");
  if (u == 0) return;
  const io::FFormat& fmt = io::cached_format("(2I5,E13.5)");
  for (int L = 2; L <= LA; ++L) fmt.write(io::get(u), {IL(L), JL(L), DRYLOSSV(L)});
  io::close(u);
}

void append_volume_line() {
  const int u = open_append("ZVOLBAL.OUT");
  if (u == 0) return;
  for (int i = 1; i <= NSURFEL; ++i) {
    const float v0 = VOLSEL(i), v1 = VOLSEL(i + 1);
    // Half-open, so a volume on an inner table point matches one segment and an empty segment
    // never divides by zero. With v0 = 100, v1 = 200 and VOLTOT = 125 the weights are 0.75 and
    // 0.25. Outside the table SELVOL and ASURVOL keep their earlier values.
    if (v0 <= VOLTOT && VOLTOT < v1) {
      const float w1 = (v1 - VOLTOT) / (v1 - v0);
      const float w2 = (VOLTOT - v0) / (v1 - v0);
      ASURVOL = w1 * ASURFEL(i) + w2 * ASURFEL(i + 1);
      SELVOL = w1 * BELSURF(i) + w2 * BELSURF(i + 1);
    }
  }
  const float t = IDTDYN == 0
                      ? (static_cast<float>(N) * DT + TUNIT * TSTART) / TSOUTFAC
                      : static_cast<float>(TIMESEC / TSOUTFAC);
  io::fwrite(io::get(u), "(2X,F10.4,2X,F10.5,3(2X,E12.4))", {t, SELVOL, ASURVOL, VOLTOT, VOLTOT0});
  io::close(u);
}

void open_corner_files() {
  if (ICORNOUT > 0) io::remove_file("ADJSTRESSE.OUT");
}

void write_initial_corner_weights() {
  const int u = open_fresh("TBCORINIT.OUT");
  if (u == 0) return;
  const io::FFormat& fmt = io::cached_format("(2I6,4F13.3)");
  auto off_half = [](float x) { return x < 0.49f || x > 0.51f; };
  for (int L = 2; L <= LA; ++L)
    if (off_half(TBCS(L)) && off_half(TBCW(L)))
      fmt.write(io::get(u), {IL(L), JL(L), TBCW(L), TBCE(L), TBCS(L), TBCN(L)});
  io::close(u);
}

void write_corner_report() {
  // A corner has one face of each pair with a weight above one half; the
  // neighbours across those faces are reported with it.
  auto corner_of = [](int L, int& lew, int& lns) {
    // Weights of one half count for no face: four of 0.5 give 0, while west and north at 1 with
    // the others 0 give 2.
    int faces = 0;
    lew = lns = 0;
    if (TBCW(L) > 0.505f) { ++faces; lew = L - 1; }
    if (TBCE(L) > 0.505f) { ++faces; lew = L + 1; }
    if (TBCN(L) > 0.505f) { ++faces; lns = LNCELL(L); }
    if (TBCS(L) > 0.505f) { ++faces; lns = LSCELL(L); }
    return faces == 2;
  };
  // Counted ahead because the total heads the block; it includes dry corners, which the rows below
  // leave out.
  int corners = 0;
  for (int L = 2; L <= LA; ++L) {
    int a, b;
    if (corner_of(L, a, b)) ++corners;
  }
  const int u = open_append("ADJSTRESSE.OUT");
  if (u == 0) return;
  io::Unit& f = io::get(u);
  io::fwrite(f, "(F11.3,I6,' TIME IN DAYS AND NUMBER OF CORNERS')", {TIMEDAY, corners});
  auto values = [](int L) {
    return std::vector<io::FValue>{IL(L), JL(L), QQ(L, frame::bottom_layer(L) - 1) / CTE2P667, BSTRSND(L), BSTRCOH(L)};
  };
  for (int L = 2; L <= LA; ++L) {
    int lew, lns;
    if (!corner_of(L, lew, lns) || !WETMASK(L)) continue;
    io::cached_format("('CORNER',2I5,5E14.5)").write(f, values(L));
    for (int M : {lew, lns}) io::cached_format("(6X,2I5,5E14.5)").write(f, values(M));
  }
  io::close(u);
}

}  // namespace tamo
