// Binary snapshots of the sediment bed and the water column above it
// (BEDBINOUT).
//
// "BED_TOP.OUT" (unit 95) holds per water cell the bed stress, the water
// column's concentrations of the active classes and the top bed layer;
// "BED_LAY.OUT" (unit 96) every bed layer of every cell. Both are plain
// byte streams of 4-byte little-endian integers and single-precision reals,
// created with a header (switches, counts, grain diameters) by the call with
// mode 1 and kept open to the end of the run; "TAU_CRIT_COH.OUT" (unit 1001)
// is created beside them and stays empty. Times are in days. A snapshot
// whose stream is not open (a call before the creating one) first creates
// its file with the header, so nothing is written to an unopened unit.
//
// Fields read: TRANSW, NSED, NSND, NTOX, KB, KC, LA, SEDDIAM, ICONHOUT(8),
// IBEDBIN, ISEDSTRB, IBEDLOAD, N, DT, TUNIT, TSTART, TIMESEC, IDTDYN, QQ,
// QQMIN, CTE2P667, TAUBED, BSTRCOH, BSTRSND, SAL, TEM, DYE, SFL, TOX, SED,
// SND, KBT, BELV, HBED, BDENBED, PORBED, SEDB, SNDB, BEDVFRAC, TOXB, CQSX,
// CQSY. Written: the three files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output/files.hpp"
#include "platform/units.hpp"
#include "sediment/bedinit.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kTopUnit = 95;
constexpr int kLayUnit = 96;
constexpr int kTauUnit = 1001;

// One snapshot built in memory and written in one piece.
std::vector<unsigned char> g_buf;

void put(std::int32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  g_buf.insert(g_buf.end(), b, b + 4);
}
void put(float v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  g_buf.insert(g_buf.end(), b, b + 4);
}

void flush_to(int unit) {
  io::get(unit).write_bytes(g_buf.data(), g_buf.size());
  g_buf.clear();
}

bool sediment_on() { return TRANSW(6) > 0 || TRANSW(7) > 0; }

void create_with_header(int unit, const char* name) {
  outfile::recreate_stream(unit, name);
  g_buf.clear();
  put(std::int32_t{103});
  for (int c = 1; c <= 7; ++c) put(static_cast<std::int32_t>(TRANSW(c)));
  for (int v : {NSED, NSND, KB, KC, NTOX}) put(static_cast<std::int32_t>(v));
  for (int i = 1; i <= NSED + NSND; ++i) put(SEDDIAM.value_or(i, 0.0f));
  flush_to(unit);
}

// The layer-file pair: the empty critical-stress file and the layer file.
void create_layer_files() {
  outfile::recreate_stream(kTauUnit, "TAU_CRIT_COH.OUT");
  create_with_header(kLayUnit, "BED_LAY.OUT");
}

void layer_values(const RArr2& a, int L) {
  for (int K = 1; K <= KC; ++K) put(a(L, K));
}

void top_snapshot(float tbin) {
  put(tbin);
  put(static_cast<std::int32_t>(LA - 1));
  for (int L = 2; L <= LA; ++L) {
    const int kbt = KBT(L);
    const bool top = kbt >= 1 && kbt <= KB;
    if (!sediment_on()) {
      put(std::max(QQ(L, 0), QQMIN) / CTE2P667);
    } else if (ISEDSTRB <= 0) {
      put(TAUBED(L));
    } else {
      put(BSTRCOH(L));
      if (ISEDSTRB == 1) put(BSTRSND(L));
    }
    if (TRANSW(1) == 1) layer_values(SAL, L);
    if (TRANSW(2) == 1) layer_values(TEM, L);
    if (TRANSW(3) == 1) layer_values(DYE, L);
    if (TRANSW(4) == 1) layer_values(SFL, L);
    if (TRANSW(5) == 1) {
      for (int nt = 1; nt <= NTOX; ++nt) put(top ? TOXB(L, kbt, nt) : 0.0f);
      for (int nt = 1; nt <= NTOX; ++nt)
        for (int K = 1; K <= KC; ++K) put(TOX(L, K, nt));
    }
    if (TRANSW(6) == 1 || TRANSW(7) > 0) {
      put(static_cast<std::int32_t>(kbt));
      put(BELV(L));
      put(top ? HBED(L, kbt) : 0.0f);
      put(top ? BDENBED(L, kbt) : 0.0f);
      put(top ? PORBED(L, kbt) : 0.0f);
    }
    if (TRANSW(6) == 1) {
      for (int ns = 1; ns <= NSED; ++ns) {
        put(top ? SEDB(L, kbt, ns) : 0.0f);
        put(top ? BEDVFRAC(L, kbt, ns) : 0.0f);
      }
      for (int ns = 1; ns <= NSED; ++ns)
        for (int K = 1; K <= KC; ++K) put(SED(L, K, ns));
    }
    if (TRANSW(7) == 1) {
      for (int nx = 1; nx <= NSND; ++nx) {
        put(top ? SNDB(L, kbt, nx) : 0.0f);
        put(top ? BEDVFRAC(L, kbt, NSED + nx) : 0.0f);
      }
      for (int nx = 1; nx <= NSND; ++nx)
        for (int K = 1; K <= KC; ++K) put(SND(L, K, nx));
      if (IBEDLOAD > 0)
        for (int nx = 1; nx <= NSND; ++nx) {
          put(CQSX(L, nx));
          put(CQSY(L, nx));
        }
    }
  }
}

void layer_snapshot(float tbin) {
  put(tbin);
  put(static_cast<std::int32_t>(LA - 1));
  for (int L = 2; L <= LA; ++L) put(static_cast<std::int32_t>(KBT(L)));
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= std::min(KBT(L), KB); ++K) {
      put(HBED(L, K));
      put(BDENBED(L, K));
      put(PORBED(L, K));
      if (TRANSW(6) > 0)
        for (int ns = 1; ns <= NSED; ++ns) {
          put(SEDB(L, K, ns));
          put(BEDVFRAC(L, K, ns));
        }
      if (TRANSW(7) > 0)
        for (int nx = 1; nx <= NSND; ++nx) {
          put(SNDB(L, K, nx));
          put(BEDVFRAC(L, K, NSED + nx));
        }
      if (TRANSW(5) > 0)
        for (int nt = 1; nt <= NTOX; ++nt) put(TOXB(L, K, nt));
    }
}

}  // namespace

void BEDBINOUT(int mode) {
  // The layer files belong to the binary bed output of the bed-output card.
  const bool layer_files = IBEDBIN == 1 && sediment_on();
  if (mode == 1) {
    create_with_header(kTopUnit, "BED_TOP.OUT");
    if (layer_files) create_layer_files();
  }
  const float tbin = mode == 1 ? TUNIT * TSTART / 86400.0f : outfile::model_days();
  if (ICONHOUT(8) > 0) {
    if (!io::is_open(kTopUnit)) create_with_header(kTopUnit, "BED_TOP.OUT");
    top_snapshot(tbin);
    flush_to(kTopUnit);
  }
  if (IBEDBIN == 1 && (TRANSW(6) > 0 || (TRANSW(7) > 0 && KB > 1))) {
    if (!io::is_open(kLayUnit)) create_layer_files();
    layer_snapshot(tbin);
    flush_to(kLayUnit);
  }
}

}  // namespace tamo
