// Hydrodynamic linkage of the box-model water-quality program, version 5:
// segment geometry of the water column, of an upper benthic layer under
// every cell and of one deep benthic segment for the whole grid
// ("WASPP.OUT", "WASPC.OUT"); the period dispersion coefficients with the
// benthic exchanges of the end of the run ("WASPB.OUT"); the period flows
// ("WASPD.OUT", when asked for); the hydrodynamic description with the
// period flows and segment states ("WASPDHD.OUT", "WASPDH.OUT") and the
// advection file "ADVMOD.WSP". A neighbour of linkage cell type 8 is an
// open boundary: its exchanges run from or to segment 0.
//
// The volumes of the period records are the segments' volumes at the period
// end, which the mean flows and sources of the period carry them to from the
// volumes of the period before; thicknesses, lengths and speeds take the
// period-mean depth.
//
// Fields read: the linkage numbering and IJCTCLT, KC, KS, DZC, DZG, the
// face geometry, CELLAREA, DLONG, DLAT, SUB, SVB (dispersion), SUBINI,
// SVBINI (flows and description), PBMASK, SWVEL, the period means, N, DT,
// NSTEPS, NLOGPER, NSTEPREF, TUNIT, TSTART, TIMESEC, IDTDYN. Written:
// ILINK1ST and the files.
#include <string>
#include <vector>

#include "linkage/linkage.hpp"
#include "linkage/wasp.hpp"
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

constexpr int kBoundary = 8;  // linkage cell type of an open-boundary neighbour

// The values of "TAMO.WSP", kept from the first call on.
struct Controls {
  wasp::SegmentCard seg;
  int c21 = 0;
  float c22 = 0, c23 = 0;  // WASPB.OUT header
  int horizontal_dispersion = 0;
  int c31 = 0, c32 = 0;
  float c33 = 0, c34 = 0;
  std::string c35;  // WASPD.OUT header
  int write_flows = 0;
  int write_tables = 0;
  float benthic_thickness = 0;  // upper benthic layer (m)
  float c42 = 0;                // WASPC.OUT header
  float benthic_exchange = 0;   // benthic exchange coefficient
};
Controls wsp;

void read_controls() {
  wasp::ControlReader r;
  wasp::read_card1(r, wsp.seg, "CARD 1", {"C1.1", "C1.2", "C1.3", "C1.4", "C1.5", "C1.6", "C1.7", "C1.8"});
  r.card("CARD 2");
  r.value(wsp.c21, "C2.1");
  r.value(wsp.c22, "C2.2");
  r.value(wsp.c23, "C2.3");
  r.value(wsp.horizontal_dispersion, "C2.4");
  r.card("CARD 3");
  r.value(wsp.c31, "C3.1");
  r.value(wsp.c32, "C3.2");
  r.value(wsp.c33, "C3.3");
  r.value(wsp.c34, "C3.4");
  r.text(wsp.c35, 12, "C3.5");
  r.value(wsp.write_flows, "C3.6");
  r.value(wsp.write_tables, "C3.7");
  r.card("CARD 4");
  r.value(wsp.benthic_thickness, "C4.1");
  r.value(wsp.c42, "C4.2");
  r.value(wsp.benthic_exchange, "C4.3");
}

std::vector<wasp::Exchange> dispersions, flows, numbered;

void write_segments() {
  wasp::write_segment_map(true);
  wasp::File c("WASPC.OUT", true);
  io::fwrite(c, "(2I5,F10.4,10X,A50)", {wsp.seg.c11, wsp.seg.c12, wsp.c42, outfile::padded("VOLUME INFO", 50)});
  io::fwrite(c, "(2F10.4)", {wsp.seg.c13, wsp.seg.c14});
  const io::FFormat& fc = io::cached_format("(3I5,F20.8,4F10.2)");
  const int nsegl = wasp::grid.nsegl, deep = wasp::deep(KC);
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
      fc.write(c, {s, s + nsegl, k == KC ? 1 : 2, DZC(k) * CELLAREA(l) * HLPF(l), wsp.seg.c15, wsp.seg.c16, wsp.seg.c17, wsp.seg.c18});
    }
  float area = 0.0f;
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt], s = wasp::benthic(lt, KC);
    area += CELLAREA(l);
    fc.write(c, {s, deep, 3, wsp.benthic_thickness * CELLAREA(l), wsp.seg.c15, wsp.seg.c16, wsp.seg.c17, wsp.seg.c18});
  }
  fc.write(c, {deep, 0, 4, wsp.benthic_thickness * area, wsp.seg.c15, wsp.seg.c16, wsp.seg.c17, wsp.seg.c18});
}

void write_dispersion_header() {
  wasp::File b("WASPB.OUT", true);
  io::fwrite(b, "(I5,10X,A50)", {wsp.c21, outfile::padded("DIFFUSIVE FLUX", 50)});
  io::fwrite(b, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.c22, wsp.c23});
}

void append_dispersions() {
  wasp::ListRule rule{&SUB, &SVB, &PBMASK};
  rule.horizontal = wsp.horizontal_dispersion == 1;
  rule.boundary_code = kBoundary;
  wasp::exchanges(rule, dispersions);
  wasp::File b("WASPB.OUT", false);
  io::fwrite(b, "(I5)", {static_cast<int>(dispersions.size())});
  const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
  for (const wasp::Exchange& e : dispersions) fe.write(b, {wasp::dispersion(e), 1.0f, e.from, e.to});
  wasp::write_pulse(b);
  if (N < NSTEPS) return;
  // End of the run: the exchanges between every upper benthic segment and
  // the deep one, for cells off the prescribed-elevation boundaries.
  io::fwrite(b, "(I5,2F10.4)", {1, 1.0f, 1.0f});
  int cells = 0;
  for (int lt = 2; lt <= LACLT; ++lt) cells += PBMASK(wasp::grid.l[lt]) == 1.0f ? 1 : 0;
  io::fwrite(b, "(I5)", {cells});
  const int deep = wasp::deep(KC);
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt];
    if (PBMASK(l) != 1.0f) continue;
    fe.write(b, {2.0f * wsp.benthic_exchange * CELLAREA(l) / wsp.benthic_thickness, 1.0f,
                 wasp::benthic(lt, KC), deep});
  }
  wasp::write_pulse(b);
  io::cached_format("(16I5)").write(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

void list_flows() {
  wasp::ListRule rule{&SUBINI, &SVBINI, &SWVEL};
  rule.boundary_code = kBoundary;
  rule.by_layer = true;
  wasp::exchanges(rule, flows);
}

void append_flows(bool first, float f) {
  if (first) {
    wasp::File d("WASPD.OUT", true);
    io::fwrite(d, "(2I5,A12)", {wsp.c31, wsp.c32, wsp.c35});
    io::fwrite(d, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.c33, wsp.c34});
  }
  wasp::File d("WASPD.OUT", false);
  io::fwrite(d, "(I5)", {static_cast<int>(flows.size())});
  static std::vector<wasp::Entry> entries;
  entries.clear();
  wasp::add_flows(entries, flows, 0, flows.size(), f);
  wasp::write_groups(d, entries, 0, entries.size());
  wasp::write_pulse(d);
}

// Grid positions of the two ends of an exchange: column and row of the
// "from" position, then of the "to" position.
struct Ends {
  int i0, j0, i1, j1;
};
Ends ends(const wasp::Exchange& e) {
  const int i = ILCLT(e.lt), j = JLCLT(e.lt);
  switch (e.kind) {
    case wasp::Face::West: return {i - 1, j, i, j};
    case wasp::Face::East: return {i, j, i + 1, j};
    case wasp::Face::South: return {i, j - 1, i, j};
    case wasp::Face::North: return {i, j, i, j + 1};
    case wasp::Face::Vertical: break;
  }
  return {i, j, i, j};
}

void write_description() {
  numbered = flows;
  const bool tables = wsp.write_tables == 1;
  const int nflow = static_cast<int>(numbered.size());
  wasp::File hd("WASPDHD.OUT", true);
  wasp::File h("WASPDH.OUT", true);
  wasp::File adv("ADVMOD.WSP", true);
  const float t0 = TUNIT * TSTART;
  const io::FFormat& head = io::cached_format("(2I5,3F20.8,I5)");
  if (tables) head.write(hd, {wasp::grid.nsegw, nflow, DT, t0, t0 + DT * static_cast<float>(NSTEPS), 0});
  head.write(h, {wasp::grid.nsegw, nflow, DT, t0, t0 + DT * static_cast<float>(NSTEPS), 0});
  const io::FFormat& xhd = io::cached_format("(I5,2X,3F20.8,3I5)");
  const io::FFormat& xh = io::cached_format("(2I5)");
  const io::FFormat& across =
      io::cached_format("(2I5,2X,F6.2,'   ! FROM I,J = ',2I5,' TO I,J = ',2I5,' LAYER = ',I5)");
  const io::FFormat& down =
      io::cached_format("(2I5,2X,F6.2,'   ! I,J = ',2I5,' FROM LAYER = ',I5,' TO LAYER = ',I5)");
  for (int n = 1; n <= nflow; ++n) {
    const wasp::Exchange& e = numbered[n - 1];
    if (tables) xhd.write(hd, {n, wasp::length(e), wasp::width(e), 0.0f, e.from, e.to});
    xh.write(h, {e.from, e.to});
    const Ends p = ends(e);
    if (e.kind == wasp::Face::Vertical)
      down.write(adv, {e.from, e.to, 1.0f, p.i0, p.j0, KC - e.k, KC - e.k + 1});
    else
      across.write(adv, {e.from, e.to, 1.0f, p.i0, p.j0, p.i1, p.j1, KC - e.k + 1});
  }
  const io::FFormat& shd = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& sh = io::cached_format("(4F20.8)");
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float thk = DZC(k) * HLPF(l), vol = CELLAREA(l) * thk;
      if (tables) shd.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt)});
      sh.write(h, {vol, 0.0f, thk, 0.0f});
    }
}

void append_states(float f) {
  const bool tables = wsp.write_tables == 1;
  wasp::File hd("WASPDHD.OUT", false);
  wasp::File h("WASPDH.OUT", false);
  const io::FFormat& shd = io::cached_format("(I5,2X,F20.8,10I5)");
  const io::FFormat& sh = io::cached_format("(4F20.8)");
  for (const wasp::Exchange& e : numbered) {
    const float q = wasp::flow(e, f);
    sh.write(h, {q});
    if (!tables) continue;
    // West and east faces: the columns of the "from" and "to" positions;
    // others: the column and the row of the "from" position. Then the row
    // and the layer from the bottom (the interface number for an interface).
    const Ends p = ends(e);
    const bool across_columns = e.kind == wasp::Face::West || e.kind == wasp::Face::East;
    shd.write(hd, {0, q, across_columns ? p.i0 : ILCLT(e.lt), across_columns ? p.i1 : p.j0, JLCLT(e.lt), e.k});
  }
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float thk = DZC(k) * HLPF(l), vol = wasp::period_end_volume(l, k);
      if (tables) shd.write(hd, {wasp::iseg(lt, k, KC), vol, ILCLT(lt), JLCLT(lt), k});
      sh.write(h, {vol, 0.0f, thk, wasp::speed(l, k, f)});
    }
}

}  // namespace

void WASPOUT5() {
  const bool first = ILINK1ST == 1;
  const float f = wasp::period_factor();
  if (first) {
    read_controls();
    wasp::set_grid(kBoundary);
    write_segments();
    write_dispersion_header();
  }
  append_dispersions();
  list_flows();
  if (wsp.write_flows == 1) append_flows(first, f);
  if (first) write_description();
  append_states(f);
  ILINK1ST = 0;
}

}  // namespace tamo
