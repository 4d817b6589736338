// The bed and water-column tables that a restart write adds in sediment
// runs: thirteen per-cell text tables of the bed layers, the bed surface,
// the water-column sediment, the bed load and the bed toxics, each a header
// line and per cell a row in (2I5,18E13.5) with continuation rows in
// (10X,18E13.5).
//
// Fields read: TRANSW, ISEDDIAG, N, NSTEPS, NSED, NSND, NTOX, KB, KC, KBT,
// IL, JL, SEDB, SNDB, VRDBED, VDRBEDSED, VDRBEDSND, BEDVFRAC, PORBED,
// ZBEDB, HBEDT, HBED, BDENBED, BELV, HP, SED, SND, QSBDLDX, QSBDLDY, TOXB.
#include "sediment/bed_tables.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "restart/restart_io.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

using restart::at;

constexpr int kUnit = 1;

// Rows of one cell: the first row after IL, JL, then continuation rows.
class Rows {
 public:
  explicit Rows(io::Unit& u)
      : u_(u), first_(io::cached_format("(2I5,18E13.5)")), more_(io::cached_format("(10X,18E13.5)")) {}
  io::FList& start(int L) {
    row_.clear();
    row_ << at(IL, L) << at(JL, L);
    return row_;
  }
  io::FList& more() {
    (wrote_first_ ? more_ : first_).write(u_, row_);
    wrote_first_ = true;
    row_.clear();
    return row_;
  }
  void end() {
    (wrote_first_ ? more_ : first_).write(u_, row_);
    wrote_first_ = false;
  }

 private:
  io::Unit& u_;
  const io::FFormat& first_;
  const io::FFormat& more_;
  io::FList row_;
  bool wrote_first_ = false;
};

void layers(io::FList& r, const RArr2& f, int L, int n) {
  for (int K = 1; K <= n; ++K) r << at(f, L, K);
}
void layers(io::FList& r, const RArr3& f, int L, int n, int m) {
  for (int K = 1; K <= n; ++K) r << at(f, L, K, m);
}

// A class field over nl levels, one row per member (at least one).
void class_rows(Rows& rows, const RArr3& f, int L, int members, int nl) {
  layers(rows.start(L), f, L, nl, 1);
  for (int m = 2; m <= members; ++m) layers(rows.more(), f, L, nl, m);
  rows.end();
}

// Sum of the volume fractions of classes first..last in layer K, 0 above
// the top layer.
float fraction_sum(int L, int K, int first, int last) {
  if (K > at(KBT, L)) return 0.0f;
  float s = 0.0f;
  for (int n = first; n <= last; ++n) s += at(BEDVFRAC, L, K, n);
  return s;
}

}  // namespace

void write_bed_restart_tables(int mode) {
  if (!(TRANSW(6) == 1 || TRANSW(7) == 1)) return;
  if (!(mode == 1 || ISEDDIAG == 1 || N == NSTEPS)) return;

  using Cell = std::function<void(Rows&, int)>;
  auto table = [&](const std::string& name, const std::string& header, const Cell& cell) -> bool {
    restart::OutputFile f(kUnit, name, false);
    if (f.ok()) {
      f.unit().write_line(header);
      Rows rows(f.unit());
      for (int L = 2; L <= LA; ++L) cell(rows, L);
    }
    if (f.close()) return true;
    restart::report_write_failure(name, false);
    if (mode == 0) stop_run(1, "  WRITE ERROR ON FILE " + name);
    return false;
  };
  auto simple = [](const RArr2& f) {
    return [&f](Rows& rows, int L) {
      layers(rows.start(L), f, L, KB);
      rows.end();
    };
  };

  double zsum = 0.0, hsum = 0.0, bsum = 0.0, psum = 0.0;
  int cells = 0;
  const std::vector<std::pair<std::string, std::pair<std::string, Cell>>> tables = {
      {"BEDRST_SED.OUT",
       {"   IL   JL    SEDBT(K=1,KB)", [](Rows& r, int L) { class_rows(r, SEDB, L, NSED, KB); }}},
      {"BEDRST_SND.OUT",
       {"   IL   JL    SNDBT(K=1,KB)", [](Rows& r, int L) { class_rows(r, SNDB, L, NSND, KB); }}},
      {"BEDRST_VDR.OUT", {"   IL   JL    VRDBED(K=1,KB)", simple(VRDBED)}},
      {"BEDRST_VDRS.OUT",
       {"   IL   JL    VRDBED(K=1,KB)",
        [](Rows& r, int L) {
          layers(r.start(L), VRDBED, L, KB);
          layers(r.more(), VDRBEDSED, L, KB);
          layers(r.more(), VDRBEDSND, L, KB);
          r.end();
        }}},
      {"BEDRST_VFS.OUT",
       {"   IL   JL    VRDBED(K=1,KB)",
        [](Rows& r, int L) {
          io::FList& a = r.start(L);
          for (int K = 1; K <= KB; ++K) a << fraction_sum(L, K, 1, NSED);
          io::FList& b = r.more();
          for (int K = 1; K <= KB; ++K) b << fraction_sum(L, K, NSED + 1, NSED + NSND);
          r.end();
        }}},
      {"BEDRST_POR.OUT", {"   IL   JL    PORBED(K=1,KB)", simple(PORBED)}},
      {"BEDRST_ZHB.OUT",
       {"   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)",
        [](Rows& r, int L) {
          io::FList& a = r.start(L);
          a << at(ZBEDB, L) << at(HBEDT, L);
          layers(a, HBED, L, KB);
          r.end();
        }}},
      {"BEDRST_BDN.OUT", {"   IL   JL    BDENBED(K=1,KB)", simple(BDENBED)}},
      {"BEDRST_ELV.OUT",
       {"   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV",
        [&](Rows& r, int L) {
          const float z = at(ZBEDB, L), h = at(HBEDT, L), b = at(BELV, L), p = at(HP, L);
          r.start(L) << z << h << b << p << b + p;
          r.end();
          zsum += z, hsum += h, bsum += b, psum += p, ++cells;
          if (L == LA) {
            // Unweighted means over the cells, after a row of two zeros.
            const double n = std::max(cells, 1);
            io::cached_format("(2I5,18E13.5)")
                .write(*io::find(kUnit), {0, 0, static_cast<float>(zsum / n), static_cast<float>(hsum / n),
                                          static_cast<float>(bsum / n), static_cast<float>(psum / n)});
          }
        }}},
      {"WATRST_SED.OUT",
       {"   IL   JL    SEDT(K=1,KC)", [](Rows& r, int L) { class_rows(r, SED, L, NSED, KC); }}},
      {"WATRST_SND.OUT",
       {"   IL   JL    SNDT(K=1,KC)", [](Rows& r, int L) { class_rows(r, SND, L, NSND, KC); }}},
      {"BEDRST_BDL.OUT",
       {"   IL   JL    QSBDLDX      QSBDLDY",
        [](Rows& r, int L) {
          r.start(L) << at(QSBDLDX, L, 1) << at(QSBDLDY, L, 1);
          for (int nx = 2; nx <= NSND; ++nx) r.more() << at(QSBDLDX, L, nx) << at(QSBDLDY, L, nx);
          r.end();
        }}},
      {"BEDRST_TOX.OUT",
       {io::fstring("('   IL   JL    TOXB(K=1,KB,NT)  NT = ',I5)", {NTOX}),
        [](Rows& r, int L) { class_rows(r, TOXB, L, NTOX, KB); }}},
  };
  for (const auto& [name, t] : tables)
    if (!table(name, t.first, t.second)) return;
}

}  // namespace tamo
