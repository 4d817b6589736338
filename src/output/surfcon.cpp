// Surface-elevation snapshots "SURFCON.OUT" (SURFCON, and SURFCONB for the
// binary form).
//
// The text form holds a header (title, number of water cells, one contour
// level) and at every event the step and model time (input time units) and
// one record per water cell: surface elevation, bottom elevation, water
// depth, top bed-layer and total bed thickness (m), after the cell's column
// and row (layout 1) and its centre coordinates (layout 2); a channel run
// writes the surface from the surface potential, the bottom, the depth and
// the two channel cross-section areas instead. The file is opened and
// closed at every event.
//
// The binary form (layout 3) is a byte stream of 4-byte little-endian
// integers and single-precision reals kept open to the end of the run: a
// header (101, columns, rows, water cells), then per event the step, the
// time, the step length (s) and the water depth of every water cell (m).
//
// Fields read: ISURFFMT, ISURF1ST, I1DCHAN, LA, ICOLS, JROWS, IL, JL, DLONG,
// DLAT, P, GI, BELV, HP, KBT, HBED, HBEDT, ACHY, ACHX, N, DT, DTDYN, TUNIT,
// TSTART, TIMESEC, IDTDYN. Written: ISURF1ST and the file.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kTextUnit = 11;
constexpr int kStreamUnit = 93;  // the binary file stays open on this unit

float top_bed(int L) {
  const int k = KBT(L);
  return k >= 1 && k <= HBED.ubound(2) ? HBED(L, k) : 0.0f;
}

}  // namespace

void SURFCONB() {
  static std::vector<unsigned char> buf;
  auto put = [](auto v) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    buf.insert(buf.end(), b, b + 4);
  };
  buf.clear();
  // A call that finds no open stream (a first call from the bed's crash
  // path) starts the file with its header.
  if (ISURF1ST == 1 || !io::is_open(kStreamUnit)) {
    outfile::recreate_stream(kStreamUnit, "SURFCON.OUT");
    for (int v : {101, ICOLS, JROWS, LA - 1}) put(static_cast<std::int32_t>(v));
    ISURF1ST = 0;
  }
  put(static_cast<std::int32_t>(N));
  put(outfile::model_time());
  put(IDTDYN == 0 ? DT : DTDYN);
  for (int L = 2; L <= LA; ++L) put(HP(L));
  io::get(kStreamUnit).write_bytes(buf.data(), buf.size());
}

void SURFCON() {
  const int layout = ISURFFMT;
  if (layout > 2) {
    if (layout == 3) SURFCONB();
    return;
  }
  if (ISURF1ST == 1) {
    outfile::recreate(kTextUnit, "SURFCON.OUT");
    outfile::contour_header(io::get(kTextUnit), "INSTANTANEOUS SURFACE ELEVATION CONTOURS", LA - 1, 1);
    io::close(kTextUnit);
    ISURF1ST = 0;
  }
  const float t = outfile::model_time();
  outfile::open_append(kTextUnit, "SURFCON.OUT");
  io::Unit& u = io::get(kTextUnit);
  outfile::time_record(u, t);
  const io::FFormat& with_cell = io::cached_format("(2I5,1X,9E14.5)");
  const io::FFormat& values_only = io::cached_format("(9E14.5)");
  static io::FList list;
  for (int L = 2; L <= LA; ++L) {
    list.clear();
    if (I1DCHAN != 0) {
      list << IL(L) << JL(L) << DLONG(L) << DLAT(L) << P(L) * GI << BELV(L) << HP(L) << ACHY(L) << ACHX(L);
      with_cell.write(u, list);
      continue;
    }
    if (layout < 0) continue;
    const float cell[5] = {BELV(L) + HP(L), BELV(L), HP(L), top_bed(L), HBEDT(L)};
    if (layout == 0) {
      values_only.write(u, std::span<const float>(cell, 5));
      continue;
    }
    list << IL(L) << JL(L);
    if (layout == 2) list << DLONG(L) << DLAT(L);
    list.add(std::span<const float>(cell, 5));
    with_cell.write(u, list);
  }
  io::close(kTextUnit);
}

}  // namespace tamo
