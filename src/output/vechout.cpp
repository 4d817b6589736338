// Horizontal vector snapshots at the cell centres (VECHOUT, and VECHBIN for
// the binary form).
//
// Cell-centre values are the weighted halves of the two face values of
// each direction (the face weights of the boundary set-up), zero in the
// corner cells, turned from the grid's directions to east and north:
// velocities of the surface and bottom layers and the depth average (cm/s),
// the bottom stress ((cm/s)^2), the bed load of the first sand class
// (kg/s), and with waves the effective roughness (cm) and the current and
// wave-current shear velocities (cm/s). "VELVECH.COC" keeps the grid
// components. Text files hold a header (title, cell count, contour levels)
// and per event the step, the model time and one record per cell written
// (every water cell, or the red cells in layout 2); they are opened and
// closed at every event.
//
// The binary form (layout 3) writes two byte streams of 4-byte
// little-endian integers and single-precision reals, each with the header
// 102, columns, rows, layers and water cells, then per event the step, the
// time in days and the step length: "VELVECH.OUT" (opened and closed at
// every event) with the east, north and vertical velocity of every layer
// (m/s), "TAUVECH.OUT" (kept open to the end of the run) with the bottom
// stresses. Both hold one record per water cell, as their header says.
//
// Fields read: IVECHFMT, IVECH1ST, IVECHOUT, TRANSW(7), IWAVEOPT, KC, LA,
// NRED, LRED, ICOLS, JROWS, IL, JL, DLONG, DLAT, LNCELL, SFULLC, UCWGTW,
// UCWGTE, VCWGTS, VCWGTN, ROTEU, ROTEV, ROTNU, ROTNV, U, V, W, UHE, VHE, RHU,
// RHV, BSTRX, BSTRY, TAUBED, BSTRCOH, BSTRSND, WSETOUT,
// QSBDLDX, QSBDLDY, ZROUGHEFF, QQ, WVTAUS, CTE2P333, N, DT, DTDYN, TUNIT,
// TSTART, TIMESEC, IDTDYN. Written: IVECH1ST and the files.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

enum VecFile { kVel, kCoc, kTau, kSbl, kZbr, kCcu, kWcu, kFiles };

struct VecInfo {
  const char* name;
  const char* title;
  int levels;
  int unit;
};

constexpr VecInfo kVec[kFiles] = {
    {"VELVECH.OUT", "INSTANTANEOUS HORIZ VELOCITY CM/S", 2, 11},
    {"VELVECH.COC", "INSTANTANEOUS HORIZ VELOCITY CM/S", 2, 17},
    {"TAUVECH.OUT", "INSTANTANEOUS BOTTOM STRESS CM2/S2", 1, 12},
    {"SBLVECH.OUT", "BEDLOAD TRANSPORT KG/S", 2, 13},
    {"ZBREFFH.OUT", "EFFECTIVE BOTTOM ROUGHNESS CM", 1, 14},
    {"CCUSTRH.OUT", "CURRENT SHEAR VELOCITY CM/S", 1, 15},
    {"WCUSTRH.OUT", "WAVE-CURRENT SHEAR VELOCITY CM/S", 1, 16},
};

constexpr int kTauStream = 94;  // the binary stress file stays open on this unit

bool file_on(int f) {
  if (f == kSbl) return TRANSW(7) > 0;
  if (f >= kZbr) return IWAVEOPT > 0;
  return true;
}

// Depth-mean velocity at the west and south face: flow per unit width over
// the face depth (m/s).
float face_u(int L) { return UHE(L) * RHU(L); }
float face_v(int L) { return VHE(L) * RHV(L); }

struct Turn {
  float e, n;
};
Turn turn(int L, float a, float b) { return {ROTEU(L) * a + ROTEV(L) * b, ROTNU(L) * a + ROTNV(L) * b}; }

// Grid-direction velocity of layer K at the centre of cell L, scaled by s.
Turn layer_uv(int L, int K, float s) {
  const int LN = LNCELL(L);
  return {s * (UCWGTW(L) * U(L, K) + UCWGTE(L) * U(L + 1, K)), s * (VCWGTS(L) * V(L, K) + VCWGTN(L) * V(LN, K))};
}

void binary_header(io::Unit& u) {
  for (int v : {102, ICOLS, JROWS, KC, LA - 1}) {
    const std::int32_t i = v;
    u.write_bytes(&i, 4);
  }
}

std::vector<unsigned char> g_buf;
template <class T>
void put(T v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  g_buf.insert(g_buf.end(), b, b + 4);
}

}  // namespace

void VECHBIN() {
  io::OpenOptions stream;
  stream.form = io::FileForm::Unformatted;
  stream.access = io::FileAccess::Stream;
  const int vel_unit = kVec[kVel].unit;
  if (IVECH1ST == 1 || !io::is_open(kTauStream)) {
    io::OpenOptions fresh = stream;
    fresh.status = io::FileStatus::Replace;
    io::open(vel_unit, "VELVECH.OUT", fresh);
    binary_header(io::get(vel_unit));
    io::close(vel_unit);
    outfile::recreate_stream(kTauStream, "TAUVECH.OUT");
    binary_header(io::get(kTauStream));
    IVECH1ST = 0;
  }
  stream.position = io::FilePosition::Append;
  io::open(vel_unit, "VELVECH.OUT", stream);
  const float days = outfile::model_days();
  const float dt = IDTDYN == 0 ? DT : DTDYN;
  g_buf.clear();
  put(static_cast<std::int32_t>(N));
  put(days);
  put(dt);
  for (int L = 2; L <= LA; ++L) {
    const float s = 0.5f * SFULLC(L);
    for (int K = 1; K <= KC; ++K) {
      const Turn g = layer_uv(L, K, s);
      const Turn t = turn(L, g.e, g.n);
      put(t.e);
      put(t.n);
      put(W(L, K));
    }
  }
  io::get(vel_unit).write_bytes(g_buf.data(), g_buf.size());
  g_buf.clear();
  put(static_cast<std::int32_t>(N));
  put(days);
  put(dt);
  for (int L = 2; L <= LA; ++L) {
    const Turn t = turn(L, 5000.0f * (BSTRX(L) + BSTRX(L + 1)), 5000.0f * (BSTRY(L) + BSTRY(LNCELL(L))));
    for (float v : {t.e, t.n, 10000.0f * TAUBED(L), 10000.0f * BSTRCOH(L), 10000.0f * BSTRSND(L)}) put(v);
  }
  io::get(kTauStream).write_bytes(g_buf.data(), g_buf.size());
  io::close(vel_unit);
}

void VECHOUT() {
  const int layout = IVECHFMT;
  if (layout > 2) {
    if (layout == 3) VECHBIN();
    return;
  }
  // The header's cell count is the count of the records each snapshot holds.
  const int cells = layout == 2 ? NRED : LA - 1;
  if (IVECH1ST == 1) {
    for (int f = 0; f < kFiles; ++f) {
      if (!file_on(f)) continue;
      const VecInfo& vi = kVec[f];
      outfile::recreate(vi.unit, vi.name);
      outfile::contour_header(io::get(vi.unit), vi.title, cells, vi.levels);
      io::close(vi.unit);
    }
    IVECH1ST = 0;
  }
  const float t = outfile::model_time();
  for (int f : {kVel, kTau, kSbl, kZbr, kCcu, kWcu, kCoc}) {
    if (!file_on(f)) continue;
    outfile::open_append(kVec[f].unit, kVec[f].name);
    outfile::time_record(io::get(kVec[f].unit), t);
  }
  const io::FFormat& lead = io::cached_format("(2I5,1X,10E14.6)");
  const io::FFormat& bare = io::cached_format("(8E14.6)");
  static io::FList list;
  float v[8];
  // Writes n values of v to file f, after the leading items its layout asks.
  auto record = [&](int f, int L, int n, bool cell_always, bool coords) {
    io::Unit& u = io::get(kVec[f].unit);
    if (layout == 0 && !cell_always) {
      bare.write(u, std::span<const float>(v, static_cast<std::size_t>(n)));
      return;
    }
    list.clear();
    list << IL(L) << JL(L);
    if (layout == 2 || (layout == 1 && coords)) list << DLONG(L) << DLAT(L);
    list.add(std::span<const float>(v, static_cast<std::size_t>(n)));
    lead.write(u, list);
  };
  const float ustar = 100.0f / CTE2P333;
  const int count = layout == 2 ? NRED : LA - 1;
  for (int i = 1; i <= count; ++i) {
    const int L = layout == 2 ? LRED(i) : i + 1;
    const int LN = LNCELL(L);
    const float sw = SFULLC(L);
    const float s = 50.0f * sw;
    const Turn sg = layer_uv(L, KC, s), bg = layer_uv(L, 1, s);
    const Turn mg = {s * (UCWGTW(L) * face_u(L) + UCWGTE(L) * face_u(L + 1)),
                     s * (VCWGTS(L) * face_v(L) + VCWGTN(L) * face_v(LN))};
    const Turn tg = {5000.0f * sw * (UCWGTW(L) * BSTRX(L) + UCWGTE(L) * BSTRX(L + 1)),
                     5000.0f * sw * (VCWGTS(L) * BSTRY(L) + VCWGTN(L) * BSTRY(LN))};
    const Turn se = turn(L, sg.e, sg.n), be = turn(L, bg.e, bg.n), me = turn(L, mg.e, mg.n);
    const Turn te = turn(L, tg.e, tg.n);
    if (KC > 1) {
      const float vel[6] = {se.e, se.n, be.e, be.n, me.e, me.n};
      std::copy(vel, vel + 6, v);
      record(kVel, L, 6, false, false);
      const float coc[8] = {sg.e, sg.n, bg.e, bg.n, mg.e, mg.n, tg.e, tg.n};
      std::copy(coc, coc + 8, v);
      record(kCoc, L, 8, false, false);
    } else {
      v[0] = se.e, v[1] = se.n;
      record(kVel, L, 2, true, false);
      const float coc[4] = {sg.e, sg.n, tg.e, tg.n};
      std::copy(coc, coc + 4, v);
      record(kCoc, L, 4, true, false);
    }
    const float tau[6] = {te.e, te.n, 10000.0f * TAUBED(L), 10000.0f * BSTRCOH(L), 10000.0f * BSTRSND(L),
                          100.0f * WSETOUT(L, 1)};
    std::copy(tau, tau + 6, v);
    record(kTau, L, 6, false, false);
    if (TRANSW(7) > 0) {
      const Turn q = turn(L, 0.0005f * sw * (UCWGTW(L) * QSBDLDX(L, 1) + UCWGTE(L) * QSBDLDX(L + 1, 1)),
                          0.0005f * sw * (VCWGTS(L) * QSBDLDY(L, 1) + VCWGTN(L) * QSBDLDY(LN, 1)));
      v[0] = q.e, v[1] = q.n, v[2] = q.e, v[3] = q.n;
      record(kSbl, L, 4, false, false);
    }
    if (IWAVEOPT >= 2) {
      v[0] = 100.0f * ZROUGHEFF(L);
      record(kZbr, L, 1, false, true);
      v[0] = std::sqrt(QQ(L, 0)) * ustar;
      record(kCcu, L, 1, false, true);
      v[0] = WVTAUS(L) * ustar;
      record(kWcu, L, 1, false, true);
    }
  }
  for (int f = 0; f < kFiles; ++f)
    if (file_on(f)) io::close(kVec[f].unit);
}

}  // namespace tamo
