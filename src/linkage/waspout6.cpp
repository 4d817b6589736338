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
constexpr std::string_view kTitleB = "DATA GROUP B: EXCHANGE COEFFICIENTS";
constexpr std::string_view kTitleC = "DATA GROUP C: VOLUMES";

// The values of "TAMO.WSP", kept from the first call on.
struct Controls {
  wasp::SegmentCard seg;  // IVOLH1, IVOLH2, RVOLH1, RVOLH2, VOLC1..VOLC4
  int iexchh = 0;
  float exchf2 = 0, exchf3 = 0;
  int ihexch = 0;  // 1: horizontal exchanges in "WASPB.OUT"
  int ihydfmt = 0;  // 3: text hydrodynamic file, 4: unformatted
  int iflowh2 = 0;
  float flowf1 = 0, flowf2 = 0;
  std::string flowtxt;
  int iwspdout = 0;  // 1: "WASPD.OUT"
  int iwspdhd = 0;   // 1: the descriptive records of "WASPDHD.OUT"
  float hbenth = 0;  // upper benthic thickness (m)
  float volhf = 0;
  float ebenth = 0;  // pore-water exchange coefficient (m2/s)
  float sedtf[3] = {0, 0, 0};
};
Controls wsp;

void read_controls() {
  wasp::ControlReader r;
  wasp::read_card1(r, wsp.seg, "GROUP 1",
                   {"IVOLH1", "IVOLH2", "RVOLH1", "RVOLH2", "VOLC1", "VOLC2", "VOLC3", "VOLC4"});
  r.card("GROUP 2");
  r.value(wsp.iexchh, "IEXCHH");
  r.value(wsp.exchf2, "EXCHF2");
  r.value(wsp.exchf3, "EXCHF3");
  r.value(wsp.ihexch, "IHEXCH");
  if (wsp.ihexch != 0 && wsp.ihexch != 1) r.reject("IHEXCH", "MUST BE 0 OR 1, IT IS " + std::to_string(wsp.ihexch));
  r.card("GROUP 3");
  r.value(wsp.ihydfmt, "IHYDFMT");
  r.value(wsp.iflowh2, "IFLOWH2");
  r.value(wsp.flowf1, "FLOWF1");
  r.value(wsp.flowf2, "FLOWF2");
  r.text(wsp.flowtxt, 12, "FLOWTXT");
  r.value(wsp.iwspdout, "IWSPDOUT");
  r.value(wsp.iwspdhd, "IWSPDHD");
  r.card("GROUP 4");
  r.value(wsp.hbenth, "HBENTH");
  r.value(wsp.volhf, "VOLHF");
  r.value(wsp.ebenth, "EBENTH");
  r.value(wsp.sedtf[0], "SEDTF1");
  r.value(wsp.sedtf[1], "SEDTF2");
  r.value(wsp.sedtf[2], "SEDTF3");
}

// The faces of the period lists and of the hydrodynamic files, fixed at the
// first call, and the flow table of the lists, sized then.
std::vector<wasp::Exchange> faces, dispersions;
std::vector<wasp::Entry> table;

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

// The pore-water exchanges between every upper benthic segment and the
// deep one, for the cells whose switch is 1.
void write_benthic_field(io::Unit& b, const RArr1& mask) {
  const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt];
    if (mask(l) == 1.0f) fe.write(b, {2.0f * wsp.ebenth * CELLAREA(l) / wsp.hbenth, 1.0f, wasp::benthic(lt, KC), wasp::deep(KC)});
  }
}

int cells_with(const RArr1& mask) {
  int n = 0;
  for (int lt = 2; lt <= LACLT; ++lt) n += mask(wasp::grid.l[lt]) == 1.0f ? 1 : 0;
  return n;
}

void write_exchanges() {
  wasp::File b("WASPB.OUT", true);
  io::fwrite(b, "(I5,10X,A50)", {wsp.iexchh, outfile::padded(kTitleB, 50)});
  io::fwrite(b, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.exchf2, wsp.exchf3});
  wasp::ListRule rule{&SUB, &SVB, &PBMASK};
  rule.horizontal = wsp.ihexch == 1;
  rule.boundary_code = kBoundary;
  wasp::exchanges(rule, dispersions);
  io::fwrite(b, "(I5)", {static_cast<int>(dispersions.size())});
  const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
  for (const wasp::Exchange& e : dispersions) fe.write(b, {wasp::dispersion(e), 1.0f, e.from, e.to});
  wasp::write_pulse(b, "(4(E10.3,F10.5))");
  wsp.exchf2 = wsp.exchf3 = 1.0f;
  io::fwrite(b, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
  io::fwrite(b, "(I5)", {cells_with(PBMASK)});
  write_benthic_field(b, PBMASK);
  wasp::write_pulse(b, "(4(E10.3,F10.5))");
  io::cached_format("(16I5)").write(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

void append_flows(bool first, float f) {
  if (first) {
    wasp::File d("WASPD.OUT", true);
    io::fwrite(d, "(2I5,A12)", {wsp.ihydfmt, wsp.iflowh2, wsp.flowtxt});
    io::fwrite(d, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.flowf1, wsp.flowf2});
  }
  wasp::File d("WASPD.OUT", false);
  wasp::add_flows(table, faces, 0, faces.size(), f);
  io::fwrite(d, "(I5)", {static_cast<int>(table.size())});
  wasp::write_groups(d, table, 0, table.size());
  // Later periods carry no time function of their own.
  wasp::write_pulse(d, "(4(2F10.5))", !first);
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
  io::cached_format("(16I5)").write(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// The hydrodynamic file chosen by the control file: 3 text, 4 unformatted,
// else none.
bool text_file() { return wsp.ihydfmt == 3; }
bool binary_file() { return wsp.ihydfmt == 4; }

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
    io::cached_format("(16I5)").write(mb, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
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

// Dispersion beside the flow of a face: that of the cell's own west or
// south face (a boundary face carries it too) where the face is open now,
// of the interface where its switch is 1; else 0.
float face_dispersion(const wasp::Exchange& e) {
  wasp::Exchange own = e;
  own.face = e.l;
  switch (e.kind) {
    case wasp::Face::West:
    case wasp::Face::East: own.kind = wasp::Face::West; return SUB(e.l) == 1.0f ? wasp::dispersion(own) : 0.0f;
    case wasp::Face::South:
    case wasp::Face::North: own.kind = wasp::Face::South; return SVB(e.l) == 1.0f ? wasp::dispersion(own) : 0.0f;
    case wasp::Face::Vertical: return PBMASK(e.l) == 1.0f ? wasp::dispersion(e) : 0.0f;
  }
  return 0.0f;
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
      const float d = DZC(k) * HLPF(l), vol = CELLAREA(l) * d, vel = wasp::speed(l, k, f);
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
    wasp::ListRule rule{&SUBINI, &SVBINI, &SWVEL};
    rule.boundary_code = kBoundary;
    rule.by_layer = true;
    wasp::exchanges(rule, faces);
    // Room for the flows and the settling entries of the first call.
    table.reserve(faces.size() + static_cast<std::size_t>(KC) * static_cast<std::size_t>(wasp::grid.nsegl));
    wasp::write_segment_map(true);
    write_volumes();
    write_exchanges();
  }
  table.clear();
  if (wsp.iwspdout == 1) append_flows(first, f);
  if (first) {
    write_flow_template();
    write_geometry();
  }
  append_period(f);
  ILINK1ST = 0;
}

}  // namespace tamo
