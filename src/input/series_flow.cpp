// Open-boundary elevation series ("PSER.INP"), volume-flow series per layer
// ("QSER.INP"), withdrawal-return series ("QWRS.INP") and groundwater series
// ("GWSER.INP").
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/fformat.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

using series_detail::Staged;
using series_detail::StagedKind;

// ---- "PSER.INP" -------------------------------------------------------------

// Elevation series of the open boundaries, stored as G x the adjusted
// elevation (m2/s2), with the constant offsets of the two columns likewise.
// A series of a form other than 0 (one column) and 1 (two columns) reads no
// points and is kept empty. Writes PSER... (slot 0 of the offsets and of the
// current values stays 0).
void read_pser() {
  const int slots = std::max(NPSER, 1);
  StagedKind staged;
  std::vector<float> off, off2;
  if (NPSER > 0) {
    SatelliteFile f("PSER.INP", 10);
    f.check_series_count("NPSER", 16, 7, NPSER);
    off.assign(static_cast<std::size_t>(slots) + 1, 0.0f);
    off2 = off;
    staged.resize(static_cast<std::size_t>(NPSER));
    int type = 0, npt = 0;
    float tfac = 0, tadd = 0, fac = 0, add = 0, offset = 0, fac2 = 0, add2 = 0, offset2 = 0;
    for (int ns = 1; ns <= NPSER; ++ns) {
      f.read(type, npt, tfac, tadd, fac, add, offset);
      off[static_cast<std::size_t>(ns)] = G * offset;
      if (type == 1) {
        f.read(fac2, add2, offset2);
        off2[static_cast<std::size_t>(ns)] = G * offset2;
      } else {
        fac2 = add2 = 0.0f;
      }
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      const int count = type == 0 || type == 1 ? npt : 0;
      s.start(count, 2, tfac, tadd);
      for (int m = 1; m <= count; ++m) {
        float t = 0, v = 0, v2 = 0;
        if (type == 1)
          f.read(t, v, v2);
        else
          f.read(t, v);
        float* row = s.add_point(t + tadd);
        row[0] = (v + add) * G * fac;
        row[1] = type == 1 ? (v2 + add2) * G * fac2 : 0.0f;
      }
    }
  }
  off.resize(static_cast<std::size_t>(slots) + 1, 0.0f);
  off2.resize(static_cast<std::size_t>(slots) + 1, 0.0f);
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, PSERNPT, PSERTFAC, PSERTADD, &PSERPTR, PSERTIME);
  series_detail::store_column(staged, slots, points, 0, PSERVAL);
  series_detail::store_column(staged, slots, points, 1, PSERVAL2);
  PSEROFF.allocate(Dim(0, slots));
  PSEROFF2.allocate(Dim(0, slots));
  for (int ns = 1; ns <= slots; ++ns) {
    PSEROFF(ns) = off[static_cast<std::size_t>(ns)];
    PSEROFF2(ns) = off2[static_cast<std::size_t>(ns)];
  }
  PSERT.allocate(Dim(0, slots));
  PSERT2.allocate(Dim(0, slots));
}

// ---- "QSER.INP" -------------------------------------------------------------

namespace {

// Up to two lines beginning with "C" or "c" before a series head are
// dropped; any other line is left to be read.
void drop_comment_lines(SatelliteFile& f) {
  for (int i = 0; i < 2; ++i) {
    std::string_view l;
    if (!f.text().next_line(l)) return;
    if (l.empty() || (l[0] != 'C' && l[0] != 'c')) {
      f.text().backspace();
      return;
    }
  }
}

// Sign limit of a flow: ISIGNQ 1 keeps inflows only, -1 outflows only.
float sign_limited(float q, int isignq) {
  if (isignq == 1 && q < 0.0f) return 0.0f;
  if (isignq == -1 && q > 0.0f) return 0.0f;
  return q;
}

// One pass of the 1-2-1 filter over the interior points of column c.
void smooth_column(Staged& s, int c, std::vector<float>& copy) {
  const int n = s.points();
  if (n < 3) return;
  copy.resize(static_cast<std::size_t>(n));
  for (int m = 1; m <= n; ++m) copy[static_cast<std::size_t>(m - 1)] = s.at(m, c);
  for (int m = 2; m < n; ++m)
    s.at(m, c) = 0.25f * (copy[static_cast<std::size_t>(m - 2)] + copy[static_cast<std::size_t>(m)]) +
                 0.5f * copy[static_cast<std::size_t>(m - 1)];
}

}  // namespace

// Flow series per layer (m3/s) of the point sources and jets. Each head is
// logged in "TAMOLOG.OUT" as read; flows are adjusted, sign-limited by
// ISIGNQ, spread over the layers by the layer fractions (form 1), and
// smoothed once by a 1-2-1 filter when the point count was given negative.
// Writes QSER...
void read_qser() {
  const int slots = std::max(NQSER, 1);
  const int kc = series_detail::layer_count();
  StagedKind staged;
  if (NQSER > 0) {
    SatelliteFile f("QSER.INP", 14);
    f.check_series_count("NQSER", 23, 3, NQSER);
    staged.resize(static_cast<std::size_t>(NQSER));
    int type = 0, npt = 0, isignq = 0;
    float tfac = 0, tadd = 0, fac = 0, add = 0;
    std::vector<float> frac(static_cast<std::size_t>(kc), 0.0f), q(frac), copy;
    for (int ns = 1; ns <= NQSER; ++ns) {
      drop_comment_lines(f);
      series_detail::read_head_then(
          f, [&](io::ListReader& r) { r >> type >> npt >> tfac >> tadd >> fac >> add >> isignq; },
          [&] {
            series_detail::log_line(io::list_string({ns, type, npt, tfac, tadd, fac, add, isignq}));
          });
      const bool smooth = npt < 0;
      const int count = std::abs(npt);
      if (type == 1)
        f.read_with([&](io::ListReader& r) {
          for (float& x : frac) r >> x;
        });
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(count, kc, tfac, tadd);
      for (int m = 1; m <= count; ++m) {
        float t = 0;
        if (type == 1) {
          float total = 0;
          f.read(t, total);
          total = sign_limited((total + add) * fac, isignq);
          float* row = s.add_point(t + tadd);
          for (int k = 0; k < kc; ++k) row[k] = total * frac[static_cast<std::size_t>(k)];
        } else {
          f.read_with([&](io::ListReader& r) {
            r >> t;
            for (float& x : q) r >> x;
          });
          float* row = s.add_point(t + tadd);
          for (std::size_t k = 0; k < q.size(); ++k) row[k] = sign_limited((q[k] + add) * fac, isignq);
        }
      }
      if (smooth)
        for (int k = 0; k < kc; ++k) smooth_column(s, k, copy);
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, QSERNPT, QSERTFAC, QSERTADD, &QSERPTR, QSERTIME);
  series_detail::store_layers(staged, slots, points, 0, kc, QSERVAL);
  QSERT.allocate(kc, Dim(0, slots));
}

// ---- "QWRS.INP" and "GWSER.INP" ---------------------------------------------

namespace {

// The npt points of a flow series with concentrations, one tested record
// each: the time (offset by tadd), the flow adjusted to (q + add) x fac
// (m3/s) and, when with_conc, one concentration per constituent 1..NCMAX as
// read (else 0).
void read_flow_points(SatelliteFile& f, Staged& s, int npt, float tadd, float fac, float add,
                      bool with_conc) {
  for (int m = 1; m <= npt; ++m) {
    float t = 0, q = 0;
    float* row = s.add_point(0.0f);
    f.read_with([&](io::ListReader& r) {
      r >> t >> q;
      if (with_conc)
        for (int c = 1; c <= NCMAX; ++c) r >> row[c];
    });
    s.time.back() = t + tadd;
    row[0] = (q + add) * fac;
  }
}

// Copies columns 1..NCMAX of the staged series into a (M, NS, NC) or, with
// by_constituent, a (M, NC, NS) table.
void store_concentrations(const StagedKind& staged, int points, int slots, bool by_constituent, RArr3& t) {
  const int nc = std::max(NCMAX, 1);
  if (by_constituent)
    t.allocate(points, nc, slots);
  else
    t.allocate(points, slots, nc);
  for (int ns = 1; ns <= static_cast<int>(staged.size()); ++ns) {
    const Staged& s = staged[static_cast<std::size_t>(ns - 1)];
    for (int c = 1; c <= NCMAX; ++c)
      for (int m = 1; m <= s.points(); ++m) (by_constituent ? t(m, c, ns) : t(m, ns, c)) = s.at(m, c);
  }
}

}  // namespace

// Withdrawal-return series: the adjusted flow of the pair (m3/s) and, for a
// series of a form other than 0, one concentration rise per constituent
// 1..NCMAX as read (0 for a flow-only series). Writes QWRS..., QWRSERT,
// CQWRSERT.
void read_qwrs() {
  const int slots = std::max(NQWRSER, 1);
  StagedKind staged;
  if (NQWRSER > 0) {
    SatelliteFile f("QWRS.INP", 16);
    f.check_series_count("NQWRSER", 23, 7, NQWRSER);
    staged.resize(static_cast<std::size_t>(NQWRSER));
    int type = 0, npt = 0;
    float tfac = 0, tadd = 0, fac = 0, add = 0;
    for (int ns = 1; ns <= NQWRSER; ++ns) {
      f.read(type, npt, tfac, tadd, fac, add);
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 1 + NCMAX, tfac, tadd);
      read_flow_points(f, s, npt, tadd, fac, add, type != 0);
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, QWRSNPT, QWRSTFAC, QWRSTADD, &QWRSPTR, QWRSTIME);
  series_detail::store_column(staged, slots, points, 0, QWRSVAL);
  store_concentrations(staged, points, slots, false, QWRSCONC);
  QWRSERT.allocate(Dim(0, slots));
  CQWRSERT.allocate(Dim(0, slots), std::max(NCMAX, 1));
}

// Groundwater series: the count comes from the file; the adjusted flow and
// one concentration per constituent 1..NCMAX as read. Writes NGWSER, GWS...
void read_gwser() {
  StagedKind staged;
  NGWSER = 0;
  if (IGWOPT == 2) {
    SatelliteFile f("GWSER.INP", 14);
    int count = 0;
    f.read_untested(count);
    NGWSER = count;
    if (count > 0) {
      staged.resize(static_cast<std::size_t>(count));
      int npt = 0;
      float tfac = 0, tadd = 0, fac = 0, add = 0;
      for (int ns = 1; ns <= count; ++ns) {
        f.read(npt, tfac, tadd, fac, add);
        Staged& s = staged[static_cast<std::size_t>(ns - 1)];
        s.start(npt, 1 + NCMAX, tfac, tadd);
        read_flow_points(f, s, npt, tadd, fac, add, true);
      }
    }
  }
  const int slots = std::max(NGWSER, 1);
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, GWSNPT, GWSTFAC, GWSTADD, &GWSPTR, GWSTIME);
  series_detail::store_column(staged, slots, points, 0, GWSVAL);
  store_concentrations(staged, points, slots, true, GWSCONC);
  GWSERT.allocate(Dim(0, slots));
}

}  // namespace tamo
