// Hydrodynamic linkage of the box-model water-quality program, version 6.
// First call: the segment map "WASPP.OUT", the volumes "WASPC.OUT", the
// exchange coefficients "WASPB.OUT" of the first period with the benthic
// pore-water field, the flow template "WASPD.MRM" with its settling
// fields, the exchange template "WASPB.MRM" and the geometry of the faces
// and segments. Every call: the period flow list of "WASPD.OUT" (when
// asked for) and the period flows, dispersions and segment states of the
// hydrodynamic file ("WASPDH.OUT" as text or "WASPDHU.OUT" unformatted)
// and of its descriptive twin "WASPDHD.OUT". A neighbour of linkage cell
// type 8 is an open boundary: its exchanges run from or to segment 0.
//
// The volumes of the period records are the segments' volumes at the period
// end, which the mean flows and sources of the period carry them to from the
// volumes of the period before; thicknesses, lengths and speeds take the
// period-mean depth.
//
// Fields read: the linkage numbering and IJCTCLT, KC, KS, DZC, DZG, the
// face geometry, CELLAREA, DLONG, DLAT, SUB, SVB (dispersion), SUBINI,
// SVBINI (flows and faces), PBMASK (vertical exchanges), SWVEL (vertical
// flows and settling), the period means, N, DT, NSTEPS, NLOGPER, NSTEPREF,
// TUNIT, TSTART, TIMESEC, IDTDYN. Written: ILINK1ST and the files.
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
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

using namespace wasp67;


void write_volumes() {
  wasp::File c("WASPC.OUT", true);
  io::fwrite(c, "(2I5,F10.4,10X,A50)", {wsp.seg.c11, wsp.seg.c12, wsp.volhf, outfile::padded(kTitleC, 50)});
  io::fwrite(c, "(2F10.4)", {wsp.seg.c13, wsp.seg.c14});
  const io::FFormat& fc = io::cached_format("(3I10,F10.1,4F10.3)");
  const int nsegl = wasp::grid.nsegl, deep = wasp::deep(KC);
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
      const float depth = DZC(k) * HLPF(l);
      fc.write(c, {s, s + nsegl, k == KC ? 1 : 2, CELLAREA(l) * depth, wsp.seg.c15, wsp.seg.c16, depth, wsp.seg.c18});
    }
  float area = 0.0f;
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt];
    area += CELLAREA(l);
    fc.write(c, {wasp::benthic(lt, KC), deep, 3, wsp.hbenth * CELLAREA(l), wsp.seg.c15, wsp.seg.c16, wsp.hbenth,
                 wsp.seg.c18});
  }
  fc.write(c, {deep, 0, 4, wsp.hbenth * area, wsp.seg.c15, wsp.seg.c16, wsp.hbenth, wsp.seg.c18});
  wsp.seg.c17 = wsp.hbenth;
}

// Step A: the flow template, with the settling of every layer into the one
// below after the advective flows of this call.
void write_flow_template() {
  wasp::File m("WASPD.MRM", wasp::File::Rewrite);
  io::fwrite(m, "(2I5,A12,'  DATA GROUP D: FLOWS')", {wsp.ihydfmt, wsp.iflowh2, wsp.flowtxt});
  wsp.flowf1 = 1.0f;
  wsp.flowf2 = static_cast<float>(1.0 / 86400.0);
  io::fwrite(m, "(I5,2E10.3,'  DATA BLOCK D.2 PORE WATER FLOWS')", {0, wsp.flowf1, wsp.flowf2});
  if (KC > 1)
    for (int k = KC; k >= 1; --k)
      for (int lt = 2; lt <= LACLT; ++lt) {
        const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
        if (SWVEL(l) == 1.0f) table.push_back({CELLAREA(l), s, s + wasp::grid.nsegl});
      }
  const char* blocks[3] = {"(I5,2E10.3,'  DATA BLOCK D.3 SEDIMENT #1 TRANSPORT FIELD')",
                           "(I5,2E10.3,'  DATA BLOCK D.4 SEDIMENT #2 TRANSPORT FIELD')",
                           "(I5,2E10.3,'  DATA BLOCK D.5 SEDIMENT #3 TRANSPORT FIELD')"};
  for (int n = 0; n < 3; ++n) {
    io::fwrite(m, blocks[n], {1, wsp.flowf1, wsp.flowf2});
    io::fwrite(m, "(I5)", {static_cast<int>(table.size())});
    wasp::write_groups(m, table, 0, table.size());
    io::fwrite(m, "(I5)", {2});
    io::fwrite(m, "(2(E10.3,F10.5))", {wsp.sedtf[n], 1.0f, wsp.sedtf[n], 366.0f});
  }
  write_zeros(m);
}

// Step B: the geometry of the faces and segments and the exchange template.
void write_geometry() {
  const bool tables = wsp.iwspdhd == 1;
  wasp::File hd("WASPDHD.OUT", true);
  std::optional<wasp::File> h;
  if (text_file()) h.emplace("WASPDH.OUT", true);
  if (binary_file()) h.emplace("WASPDHU.OUT", true, true);
  wasp::File mb("WASPB.MRM", true);
  wasp::Record rec;
  const int nface = static_cast<int>(faces.size());
  io::fwrite(mb, "(I5,10X,A50)", {wsp.iexchh, outfile::padded(kTitleB, 50)});
  io::fwrite(mb, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
  io::fwrite(hd, "(2I5)", {wasp::grid.nsegw, nface});
  const float period = DT * static_cast<float>(NLOGPER), t0 = TSTART * TUNIT;
  const float t1 = static_cast<float>(NSTEPS) * DT + TSTART * TUNIT;
  if (text_file()) io::fwrite(*h, "(2I5,3F20.8,I5)", {wasp::grid.nsegw, nface, period, t0, t1, 0});
  if (binary_file()) (rec << wasp::grid.nsegw << nface << period << t0 << t1 << 0).write(*h);
  io::fwrite(mb, "(I5)", {nface});
  const io::FFormat& xhd = io::cached_format("(I5,2X,3F20.8,3I5)");
  const io::FFormat& xh = io::cached_format("(2I5,3F20.8,I5)");
  const io::FFormat& xb = io::cached_format("(2E10.3,2I5)");
  for (int n = 1; n <= nface; ++n) {
    const wasp::Exchange& e = faces[n - 1];
    if (tables) xhd.write(hd, {n, wasp::length(e), wasp::width(e), 0.0f, e.from, e.to});
    if (text_file()) xh.write(*h, {e.from, e.to});
    if (binary_file()) (rec << e.from << e.to).write(*h);
    xb.write(mb, {1.0f, 1.0f, e.from, e.to});
  }
  if (KC > 1) {
    const float tend = (static_cast<float>(NSTEPS) * DT + TSTART * TUNIT) / TUNIT;
    io::fwrite(mb, "(I5)", {2});
    io::fwrite(mb, "(4(E10.3,F10.5))", {0.0f, TSTART, 0.0f, tend});
    io::fwrite(mb, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
    io::fwrite(mb, "(I5)", {cells_with(SWVEL)});
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      if (SWVEL(l) == 1.0f) xb.write(mb, {CELLAREA(l), wsp.hbenth, wasp::benthic(lt, KC), wasp::deep(KC)});
    }
    io::fwrite(mb, "(I5)", {2});
    io::fwrite(mb, "(4(E10.3,F10.5))", {wsp.ebenth, TSTART, wsp.ebenth, tend});
    write_zeros(mb);
  }
  const io::FFormat& shd = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& sh = io::cached_format("(4F20.8)");
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float d = DZC(k) * HLPF(l), vol = CELLAREA(l) * d;
      if (tables) shd.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt)});
      if (text_file()) sh.write(*h, {vol, 0.0f, d, 0.0f});
      if (binary_file()) (rec << vol << d << 0.0f).write(*h);
    }
}

// Step C: the period records.
void append_period(float f) {
  const bool tables = wsp.iwspdhd == 1;
  wasp::File hd("WASPDHD.OUT", false);
  std::optional<wasp::File> h;
  if (text_file()) h.emplace("WASPDH.OUT", false);
  if (binary_file()) h.emplace("WASPDHU.OUT", false, true);
  wasp::Record rec;
  const io::FFormat& line = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& e4 = io::cached_format("(4E17.9)");
  int n = 0;
  for (const wasp::Exchange& e : faces) {
    const float q = wasp::flow(e, f), disp = face_dispersion(e);
    ++n;
    if (tables) {
      const int i = ILCLT(e.lt), j = JLCLT(e.lt), k = e.k;
      switch (e.kind) {
        case wasp::Face::West: line.write(hd, {n, q, i - 1, i, j, k}); break;
        case wasp::Face::East: line.write(hd, {n, q, i, i + 1, j, k}); break;
        case wasp::Face::South: line.write(hd, {n, q, i, j - 1, j, k}); break;
        case wasp::Face::North: line.write(hd, {n, q, i, j, j + 1, k}); break;
        case wasp::Face::Vertical: line.write(hd, {n, q, i, j, k, k + 1}); break;
      }
    }
    if (text_file()) e4.write(*h, {q, disp});
    if (binary_file()) (rec << q << disp).write(*h);
  }
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float d = DZC(k) * HLPF(l), vol = wasp::period_end_volume(l, k), vel = wasp::speed(l, k, f);
      if (tables) line.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt), k});
      if (text_file()) e4.write(*h, {vol, 0.0f, d, vel});
      if (binary_file()) (rec << vol << d << vel).write(*h);
    }
}

}  // namespace

void WASPOUT6() {
  const bool first = ILINK1ST == 1;
  const float f = wasp::period_factor();
  if (first) {
    read_controls();
    wasp::set_grid(kBoundary);
    list_faces();
    wasp::write_segment_map(true);
    write_volumes();
    write_exchanges();
  }
  table.clear();
  if (wsp.iwspdout == 1) write_flows(first, f, false);
  if (first) {
    write_flow_template();
    write_geometry();
  }
  append_period(f);
  ILINK1ST = 0;
}

}  // namespace tamo
