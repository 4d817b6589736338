// Shared pieces of the linkage writers of versions 6 and 7.
//
// Fields read: the linkage numbering, KC, DZC, DZG, the face geometry,
// CELLAREA, SUB, SVB, SUBINI, SVBINI, PBMASK, SWVEL, the period means, N,
// DT, NSTEPS, NLOGPER, TUNIT, TSTART, TIMESEC, IDTDYN.
#include "linkage/wasp67.hpp"

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo::wasp67 {

// The values are read in the order they stand in the control file, so moving a call shifts each
// later value of that group into the wrong field. IHEXCH is tested here because write_exchanges
// compares it with 1 only and would take any other number as off.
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
  // The length 12 matches the A12 field that write_flows gives this text in the header.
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

// Needs wasp::grid filled first, since both the list and the reserved size depend on it. The
// set-up switches are used so that a face closed later keeps its place in the list.
void list_faces() {
  wasp::ListRule rule{&SUBINI, &SVBINI, &SWVEL};
  rule.boundary_code = kBoundary;
  rule.by_layer = true;
  wasp::exchanges(rule, faces);
  // Room for the flows and the settling entries of the first call.
  table.reserve(faces.size() + static_cast<std::size_t>(KC) * static_cast<std::size_t>(wasp::grid.nsegl));
}

// Linkage cells start at index 2. The exact test against 1 is the one write_exchanges applies line
// by line, so the count written there agrees with the lines that follow.
int cells_with(const RArr1& mask) {
  int n = 0;
  for (int lt = 2; lt <= LACLT; ++lt) n += mask(wasp::grid.l[lt]) == 1.0f ? 1 : 0;
  return n;
}

void write_zeros(io::Unit& u) {
  io::cached_format(kZeros).write(u, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

void write_exchanges() {
  static std::vector<wasp::Exchange> dispersions;
  wasp::File b("WASPB.OUT", true);
  io::fwrite(b, "(I5,10X,A50)", {wsp.iexchh, outfile::padded(kTitleB, 50)});
  // Integer division drops an unfinished period: 1000 steps at 300 per period give 3.
  io::fwrite(b, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.exchf2, wsp.exchf3});
  wasp::ListRule rule{&SUB, &SVB, &PBMASK};
  rule.horizontal = wsp.ihexch == 1;
  rule.boundary_code = kBoundary;
  wasp::exchanges(rule, dispersions);
  io::fwrite(b, "(I5)", {static_cast<int>(dispersions.size())});
  const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
  for (const wasp::Exchange& e : dispersions) fe.write(b, {wasp::dispersion(e), 1.0f, e.from, e.to});
  wasp::write_pulse(b, "(4(E10.3,F10.5))");
  // This overwrites the kept controls, so the first header must already hold the values read.
  wsp.exchf2 = wsp.exchf3 = 1.0f;
  // The pore-water exchanges between every upper benthic segment and the
  // one deep segment.
  io::fwrite(b, "(I5,2F10.4)", {1, wsp.exchf2, wsp.exchf3});
  io::fwrite(b, "(I5)", {cells_with(PBMASK)});
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt];
    // The length column is 1 because the coefficient is already divided by half the benthic
    // thickness: 2 x 1e-9 x 10000 / 0.1 gives 2e-4 m3/s.
    if (PBMASK(l) == 1.0f)
      fe.write(b, {2.0f * wsp.ebenth * CELLAREA(l) / wsp.hbenth, 1.0f, wasp::benthic(lt, KC), wasp::deep(KC)});
  }
  wasp::write_pulse(b, "(4(E10.3,F10.5))");
  write_zeros(b);
}

// add_flows appends, so entries already in the table are counted and written ahead of the flows;
// the caller decides what it holds on entry.
void write_flows(bool first, float f, bool scaled) {
  // The inner block closes the recreated file before it is opened again for appending.
  if (first) {
    wasp::File d("WASPD.OUT", true);
    io::fwrite(d, "(2I5,A12)", {wsp.ihydfmt, wsp.iflowh2, wsp.flowtxt});
    io::fwrite(d, "(I5,2F10.4)", {NSTEPS / NLOGPER, wsp.flowf1, wsp.flowf2});
  }
  wasp::File d("WASPD.OUT", false);
  wasp::add_flows(table, faces, 0, faces.size(), f);
  io::fwrite(d, "(I5)", {static_cast<int>(table.size())});
  wasp::write_groups(d, table, 0, table.size(), scaled);
  // Later periods carry no time function of their own.
  wasp::write_pulse(d, "(4(2F10.5))", !first);
}

// Works on a copy, so the shared list keeps the neighbour's face that an east or north exchange
// needs for its flow.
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

}  // namespace tamo::wasp67
