// Hydrodynamic linkage of the box-model water-quality program, version 7.
// First call: the segment map "WASPP.OUT" and volumes "WASPC.OUT" with the
// cell and layer of every segment, the exchange coefficients "WASPB.OUT"
// of the first period with the pore-water field, the settling template
// "WASPD.MRM", the exchange template "WASPB.MRM" with the kind of every
// interface ("U 0", "U+1", "V 0", "V+1", "W 0"), and the interface list and
// initial segment state of the hydrodynamic files. Every call: the period
// flow list of "WASPD.OUT" (when asked for) and, per interface, the flow,
// the exchange rate, the exchange coefficient and the direction, and per
// water segment the volume, depth and speed, in "WASPDH.OUT" (text) or
// "WASPDHU.OUT" (unformatted) and in the descriptive "WASPDHD.OUT".
//
// The volumes of the period records are the segments' volumes at the period
// end, which the mean flows and sources of the period carry them to from the
// volumes of the period before; thicknesses, lengths and speeds take the
// period-mean depth.
//
// Fields read: the linkage numbering and IJCTCLT, KC, KS, DZC, DZG, DZIG,
// the face geometry, CELLAREA, HSTATIC, HP, SUB, SVB, SUBINI, SVBINI,
// PBMASK, SWVEL, the period means, N, DT, NSTEPS, NLOGPER, NSTEPREF, TUNIT,
// TSTART, TIMESEC, IDTDYN. Written: ILINK1ST and the files.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "linkage/linkage.hpp"
#include "linkage/wasp.hpp"
#include "linkage/wasp67.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

using namespace wasp67;

// Depth of the segment tables and the initial state: the period mean over
// a reference period or more, else the still depth.
float table_depth(int l) { return NLOGPER >= NSTEPREF ? HLPF(l) : HSTATIC(l); }

void write_segments() {
  wasp::File p("WASPP.OUT", true);
  wasp::File c("WASPC.OUT", true);
  io::fwrite(c, "(2I5,F10.4,10X,A50)", {wsp.seg.c11, wsp.seg.c12, wsp.volhf, outfile::padded(kTitleC, 50)});
  io::fwrite(c, "(2F10.4)", {wsp.seg.c13, wsp.seg.c14});
  const io::FFormat& fp = io::cached_format("(6I5,2F10.4)");
  const io::FFormat& fc = io::cached_format("(3I10,F10.1,4F10.3,'   !',4I5)");
  const int ncol = wasp::grid.nsegl, deep = wasp::deep(KC);
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC), i = ILCLT(lt), j = JLCLT(lt);
      const float depth = DZC(k) * table_depth(l);
      fp.write(p, {s, KC - k + 1, i, j, l, k});
      fc.write(c, {s, s + ncol, k == KC ? 1 : 2, CELLAREA(l) * depth, wsp.seg.c15, wsp.seg.c16, depth, wsp.seg.c18,
                   i, j, l, k});
    }
  float area = 0.0f;
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt], s = wasp::benthic(lt, KC), i = ILCLT(lt), j = JLCLT(lt);
    area += CELLAREA(l);
    fp.write(p, {s, KC + 1, i, j, l, 0});
    fc.write(c, {s, deep, 3, wsp.hbenth * CELLAREA(l), wsp.seg.c15, wsp.seg.c16, wsp.hbenth, wsp.seg.c18, i, j, l, 0});
  }
  // The deep segment stands at the last linkage cell (nowhere without one).
  const bool any = LACLT >= 2;
  const int i = any ? ILCLT(LACLT) : 0, j = any ? JLCLT(LACLT) : 0, l = any ? wasp::grid.l[LACLT] : 0;
  fp.write(p, {deep, KC + 2, i, j, l, -1});
  fc.write(c, {deep, 0, 4, wsp.hbenth * area, wsp.seg.c15, wsp.seg.c16, wsp.hbenth, wsp.seg.c18, i, j, l, -1});
  wsp.seg.c17 = wsp.hbenth;
}

// The settling template: the settling of every water segment into the one
// below, in three sediment fields.
void write_settling_template() {
  table.clear();
  if (KC > 1)
    for (int k = KC; k >= 1; --k)
      for (int lt = 2; lt <= LACLT; ++lt) {
        const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
        if (SWVEL(l) == 1.0f) table.push_back({CELLAREA(l), s, s + wasp::grid.nsegl});
      }
  wasp::File m("WASPD.MRM", wasp::File::Rewrite);
  io::fwrite(m, "(2I5,A12,'    DATA GROUP D: FLOWS')", {wsp.ihydfmt, wsp.iflowh2, wsp.flowtxt});
  wsp.flowf1 = 1.0f;
  wsp.flowf2 = static_cast<float>(1.0 / 86400.0);
  io::fwrite(m, "(1P,I5,2E10.3,'    DATA BLOCK D.2 PORE WATER FLOWS')", {0, wsp.flowf1, wsp.flowf2});
  const char* blocks[3] = {"(1P,I5,2E10.3,'    DATA BLOCK D.3 SED. #1 TRANSPORT FIELD')",
                           "(1P,I5,2E10.3,'    DATA BLOCK D.4 SED. #2 TRANSPORT FIELD')",
                           "(1P,I5,2E10.3,'    DATA BLOCK D.5 SED. #3 TRANSPORT FIELD')"};
  for (int n = 0; n < 3; ++n) {
    io::fwrite(m, blocks[n], {1, wsp.flowf1, wsp.flowf2});
    io::fwrite(m, "(I5)", {static_cast<int>(table.size())});
    wasp::write_groups(m, table, 0, table.size(), true);
    io::fwrite(m, "(I5)", {2});
    io::fwrite(m, "(2(E10.3,F10.5))", {wsp.sedtf[n], 1.0f, wsp.sedtf[n], 366.0f});
  }
  write_zeros(m);
}

const char* kind_name(wasp::Face kind) {
  switch (kind) {
    case wasp::Face::West: return "U 0";
    case wasp::Face::East: return "U+1";
    case wasp::Face::South: return "V 0";
    case wasp::Face::North: return "V+1";
    case wasp::Face::Vertical: return "W 0";
  }
  return "";
}

// The four grid indices of an interface: columns and row of a U face,
// column and rows of a V face, column, row and the two layers of a W one.
std::array<int, 4> indices(const wasp::Exchange& e) {
  const int i = ILCLT(e.lt), j = JLCLT(e.lt), k = e.k;
  switch (e.kind) {
    case wasp::Face::West: return {i - 1, i, j, k};
    case wasp::Face::East: return {i, i + 1, j, k};
    case wasp::Face::South: return {i, j - 1, j, k};
    case wasp::Face::North: return {i, j, j + 1, k};
    case wasp::Face::Vertical: break;
  }
  return {i, j, k, k + 1};
}

void write_description() {
  const int nface = static_cast<int>(faces.size());
  wasp::File hd("WASPDHD.OUT", true);
  std::optional<wasp::File> h;
  if (text_file()) h.emplace("WASPDH.OUT", true);
  if (binary_file()) h.emplace("WASPDHU.OUT", true, true);
  wasp::File mb("WASPB.MRM", true);
  wasp::Record rec;
  io::fwrite(mb, "(I5,10X,A50)", {wsp.iexchh, outfile::padded(kTitleB, 50)});
  io::fwrite(mb, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
  io::fwrite(hd, "(2I5)", {wasp::grid.nsegw, nface});
  const float period = static_cast<float>(NLOGPER) * DT, t0 = TSTART * TUNIT;
  const float t1 = static_cast<float>(NSTEPS) * DT + TSTART * TUNIT;
  if (text_file()) io::fwrite(*h, "(2I5,3F20.8,I5)", {wasp::grid.nsegw, nface, period, t0, t1, 0});
  if (binary_file()) (rec << wasp::grid.nsegw << nface << period << t0 << t1 << 0).write(*h);
  io::fwrite(mb, "(I5)", {nface});
  const io::FFormat& long_line = io::cached_format("(I5,2X,3F20.8,3I5)");
  const io::FFormat& short_line = io::cached_format("(2I5)");
  const io::FFormat& text_line = io::cached_format("(2I5,'    !',3I5,3X,A3)");
  const io::FFormat& template_line = io::cached_format("(2E10.3,2I5,F10.3,'   !',3I5,3X,A3)");
  for (int n = 1; n <= nface; ++n) {
    const wasp::Exchange& e = faces[n - 1];
    const int i = ILCLT(e.lt), j = JLCLT(e.lt);
    if (wsp.iwspdhd == 1) long_line.write(hd, {n, wasp::length(e), wasp::width(e), 0.0f, e.from, e.to});
    if (wsp.iwspdhd == 2) short_line.write(hd, {e.from, e.to});
    if (text_file()) text_line.write(*h, {e.from, e.to, i, j, e.k, kind_name(e.kind)});
    if (binary_file()) (rec << e.from << e.to).write(*h);
    template_line.write(mb, {1.0f, 1.0f, e.from, e.to, 1.0f, i, j, e.k, kind_name(e.kind)});
  }
  if (KC > 1) {
    // The water-column field is 0 over the run; the benthic field joins each
    // bottom water segment to the upper benthic segment under it.
    const float ts = TSTART * TUNIT / TUNIT, te = (static_cast<float>(NSTEPS) * DT + TSTART * TUNIT) / TUNIT;
    io::fwrite(mb, "(I5)", {2});
    io::fwrite(mb, "(4(E10.3,F10.5))", {0.0f, ts, 0.0f, te});
    io::fwrite(mb, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
    io::fwrite(mb, "(I5)", {cells_with(SWVEL)});
    const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      if (SWVEL(l) == 1.0f) fe.write(mb, {CELLAREA(l), wsp.hbenth, wasp::iseg(lt, 1, KC), wasp::benthic(lt, KC)});
    }
    io::fwrite(mb, "(I5)", {2});
    io::fwrite(mb, "(4(E10.3,F10.5))", {wsp.ebenth, ts, wsp.ebenth, te});
    write_zeros(mb);
  }
  const io::FFormat& seg_line = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& seg_text = io::cached_format("(4F20.8)");
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float depth = DZC(k) * table_depth(l), vol = CELLAREA(l) * depth;
      if (wsp.iwspdhd == 1) seg_line.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt)});
      if (text_file()) seg_text.write(*h, {vol, depth, 0.0f});
      if (binary_file()) (rec << vol << depth << 0.0f).write(*h);
    }
}

float ratio(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// Exchange rate of an interface (1/s): its transport over the distance
// across it times the mean depth of its two cells, for a face; its vertical
// velocity over the layer spacing, for an interface.
float rate(const wasp::Exchange& e, float f) {
  const int lf = e.face, k = e.k;
  switch (e.kind) {
    case wasp::Face::West:
    case wasp::Face::East:
      return ratio(2.0f * (f * UCORLPF(lf, k) + UHLPF(lf, k)) * RDXFACU(lf), HLPF(lf) + HLPF(lf - 1));
    case wasp::Face::South:
    case wasp::Face::North:
      return ratio(2.0f * (f * VCORLPF(lf, k) + VHLPF(lf, k)) * RDYFACV(lf), HLPF(lf) + HLPF(LSCELL(lf)));
    case wasp::Face::Vertical: return ratio(DZIG(k) * (f * WCORLPF(e.l, k) + WLPF(e.l, k)), HLPF(e.l));
  }
  return 0.0f;
}

int direction(wasp::Face kind) {
  if (kind == wasp::Face::Vertical) return 3;
  return kind == wasp::Face::South || kind == wasp::Face::North ? 2 : 1;
}

void append_period(float f) {
  wasp::File hd("WASPDHD.OUT", false);
  std::optional<wasp::File> h;
  if (text_file()) h.emplace("WASPDH.OUT", false);
  if (binary_file()) h.emplace("WASPDHU.OUT", false, true);
  wasp::Record rec;
  const io::FFormat& line = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& text_line = io::cached_format("(3E17.9,I5)");
  int n = 0;
  auto face = [&](const wasp::Exchange& e) {
    ++n;
    const float q = wasp::flow(e, f), r = rate(e, f), x = face_dispersion(e);
    const int dir = direction(e.kind);
    if (wsp.iwspdhd == 1) {
      const std::array<int, 4> g = indices(e);
      line.write(hd, {n, q, g[0], g[1], g[2], g[3]});
    }
    if (text_file()) text_line.write(*h, {q, r, x, dir});
    if (binary_file()) (rec << q << r << x << dir).write(*h);
  };
  std::size_t next = 0;
  while (next < faces.size() && faces[next].kind != wasp::Face::Vertical) face(faces[next++]);
  // The vertical pass: the diffusivity records of the short description
  // for every column off the prescribed-elevation cells, and the interfaces.
  if (KC > 1)
    for (int k = KS; k >= 1; --k)
      for (int lt = 2; lt <= LACLT; ++lt) {
        const int l = wasp::grid.l[lt];
        if (wsp.iwspdhd == 2 && PBMASK(l) == 1.0f)
          io::fwrite(hd, "(4I5,E13.4)", {ILCLT(lt), JLCLT(lt), k, l, ABLPF(l, k)});
        if (next < faces.size() && faces[next].lt == lt && faces[next].k == k) face(faces[next++]);
      }
  const io::FFormat& seg_text = io::cached_format("(4E17.9)");
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float vol = wasp::period_end_volume(l, k), depth = DZC(k) * HLPF(l);
      const float vel = wasp::speed(l, k, f);
      if (wsp.iwspdhd == 1) line.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt), k});
      if (text_file()) seg_text.write(*h, {vol, depth, vel});
      if (binary_file()) (rec << vol << depth << vel).write(*h);
    }
}

}  // namespace

void WASPOUT7() {
  const bool first = ILINK1ST == 1;
  const float f = wasp::period_factor();
  if (first) {
    read_controls();
    wasp::set_grid(kBoundary);
    list_faces();
    write_segments();
    write_exchanges();
  }
  table.clear();
  if (wsp.iwspdout == 1) write_flows(first, f, true);
  if (first) {
    write_settling_template();
    write_description();
  }
  append_period(f);
  ILINK1ST = 0;
}

}  // namespace tamo
