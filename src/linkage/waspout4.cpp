// Hydrodynamic linkage of the box-model water-quality program, version 4:
// segment geometry of the water column and of one benthic layer
// ("WASPP.OUT", "WASPC.OUT"), the period dispersion coefficients
// ("WASPB.OUT") and flows ("WASPD.OUT"), each with a unit pulse over the
// period, and the hydrodynamic description with the period segment states
// and flows in a text and an unformatted twin ("WASPDHD.OUT", "WASPDH.OUT",
// "WASPDHU.OUT").
//
// The volumes of the period records are the segments' volumes at the period
// end, which the mean flows and sources of the period carry them to from the
// volumes of the period before; thicknesses, lengths and speeds take the
// period-mean depth.
//
// Fields read: the linkage numbering, KC, KS, DZC, DZG, the face geometry,
// CELLAREA, DLONG, DLAT, SUB, SVB, PBMASK (vertical dispersion exchanges),
// SWVEL (vertical flow exchanges), the period means, N, DT, NSTEPS,
// NLOGPER, NSTEPREF, NDTMULT, TUNIT, TSTART, TIMESEC, IDTDYN. Written:
// ILINK1ST and the files.
#include <array>
#include <vector>

#include "linkage/linkage.hpp"
#include "linkage/wasp.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

// The values of "TAMO.WSP", kept from the first call on.
struct Controls {
  wasp::SegmentCard seg;
  int c21 = 0;
  float c22 = 0, c23 = 0;  // WASPB.OUT header
  int c31 = 0, c32 = 0;
  float c33 = 0, c34 = 0;  // WASPD.OUT header
  float benthic_thickness = 0;  // m
};
Controls wsp;

void read_controls() {
  wasp::ControlReader r;
  wasp::read_card1(r, wsp.seg, "CARD 1", {"C1.1", "C1.2", "C1.3", "C1.4", "C1.5", "C1.6", "C1.7", "C1.8"});
  r.card("CARD 2");
  r.value(wsp.c21, "C2.1");
  r.value(wsp.c22, "C2.2");
  r.value(wsp.c23, "C2.3");
  r.card("CARD 3");
  r.value(wsp.c31, "C3.1");
  r.value(wsp.c32, "C3.2");
  r.value(wsp.c33, "C3.3");
  r.value(wsp.c34, "C3.4");
  r.card("CARD 4");
  r.value(wsp.benthic_thickness, "C4.1");
}

// The exchange lists: dispersion of the period (vertical ones where PBMASK
// is 1), flows of the period (vertical ones where SWVEL is 1), and the
// numbered exchanges of the description tables, fixed at the first call.
std::vector<wasp::Exchange> dispersions, flows, numbered;

void write_segments() {
  wasp::write_segment_map(false);
  wasp::File c("WASPC.OUT", true);
  io::fwrite(c, "(2I5)", {wsp.seg.c11, wsp.seg.c12});
  io::fwrite(c, "(2F10.4)", {wsp.seg.c13, wsp.seg.c14});
  const io::FFormat& fc = io::cached_format("(3I10,5E10.3)");
  const int nsegl = wasp::grid.nsegl;
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
      fc.write(c, {s, s + nsegl, k == KC ? 1 : 2, DZC(k) * CELLAREA(l) * HLPF(l), wsp.seg.c15, wsp.seg.c16, wsp.seg.c17, wsp.seg.c18});
    }
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = wasp::grid.l[lt], s = wasp::benthic(lt, KC);
    fc.write(c, {s, 0, 3, wsp.benthic_thickness * CELLAREA(l), wsp.seg.c15, wsp.seg.c16, wsp.seg.c17, wsp.seg.c18});
  }
}

void write_header(std::string_view name, int c1, float c2, float c3, const int* c0) {
  wasp::File f(name, true);
  if (c0)
    io::fwrite(f, "(2I5)", {*c0, c1});
  else
    io::fwrite(f, "(I5)", {c1});
  io::fwrite(f, "(I5,2F10.4)", {NSTEPS / NLOGPER, c2, c3});
}

void append_dispersions() {
  wasp::exchanges({&SUB, &SVB, &PBMASK}, dispersions);
  wasp::File b("WASPB.OUT", false);
  io::fwrite(b, "(I5)", {static_cast<int>(dispersions.size())});
  const io::FFormat& fe = io::cached_format("(2E10.3,2I5)");
  for (const wasp::Exchange& e : dispersions) fe.write(b, {wasp::dispersion(e), 1.0f, e.from, e.to});
  wasp::write_pulse(b);
}

void append_flows(float f) {
  std::array<int, 3> counts{};
  wasp::exchanges({&SUB, &SVB, &SWVEL}, flows, counts.data());
  wasp::File d("WASPD.OUT", false);
  io::fwrite(d, "(I5)", {static_cast<int>(flows.size())});
  // Each kind of flow starts on a new line.
  static std::vector<wasp::Entry> entries;
  entries.clear();
  wasp::add_flows(entries, flows, 0, flows.size(), f);
  std::size_t begin = 0;
  for (int n : counts) {
    wasp::write_groups(d, entries, begin, begin + static_cast<std::size_t>(n));
    begin += static_cast<std::size_t>(n);
  }
  wasp::write_pulse(d);
}

void write_description() {
  numbered = flows;
  const int nflow = static_cast<int>(numbered.size());
  wasp::File hd("WASPDHD.OUT", true);
  wasp::File h("WASPDH.OUT", true);
  wasp::File hu("WASPDHU.OUT", true, true);
  wasp::Record rec;
  io::fwrite(hd, "(2I5)", {wasp::grid.nsegw, nflow});
  io::fwrite(h, "(2I5,E12.4,4I5,E12.4)", {wasp::grid.nsegw, nflow, DT, 0, NSTEPS, 0, NDTMULT, TUNIT * TSTART / 86400.0f});
  (rec << wasp::grid.nsegw << nflow << DT << 0 << NSTEPS << 0 << NDTMULT << TUNIT * TSTART / 86400.0f).write(hu);

  // The exchanges touching each water segment, by number, ten slots each.
  std::vector<std::array<int, 10>> touching(static_cast<std::size_t>(wasp::grid.nsegw) + 1, std::array<int, 10>{});
  auto note = [&](int seg, int n) {
    if (seg < 1 || seg > wasp::grid.nsegw) return;
    for (int& slot : touching[seg])
      if (slot == 0) {
        slot = n;
        return;
      }
  };
  const io::FFormat& fhd = io::cached_format("(I5,2X,3E12.4,2I5)");
  const io::FFormat& fh = io::cached_format("(3E12.4,2I5)");
  for (int n = 1; n <= nflow; ++n) {
    const wasp::Exchange& e = numbered[n - 1];
    const float len = wasp::length(e), wid = wasp::width(e);
    fhd.write(hd, {n, len, wid, 0.0f, e.from, e.to});
    fh.write(h, {len, wid, 0.0f, e.from, e.to});
    (rec << len << wid << 0.0f << e.from << e.to).write(hu);
    note(e.from, n);
    note(e.to, n);
  }
  const io::FFormat& shd = io::cached_format("(I5,2X,E12.4,10I5)");
  const io::FFormat& sh = io::cached_format("(E12.4,10I5)");
  io::FList line;
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt], s = wasp::iseg(lt, k, KC);
      line.clear();
      line << s << CELLAREA(l);
      for (int v : touching[s]) line << v;
      shd.write(hd, line);
      line.clear();
      line << CELLAREA(l);
      rec << CELLAREA(l);
      for (int v : touching[s]) {
        line << v;
        rec << v;
      }
      sh.write(h, line);
      rec.write(hu);
    }
}

void append_states(float f) {
  wasp::File h("WASPDH.OUT", false);
  wasp::File hu("WASPDHU.OUT", false, true);
  wasp::Record rec;
  io::fwrite(h, "(I5)", {N - NLOGPER});
  const io::FFormat& f5 = io::cached_format("(5E12.4)");
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = wasp::grid.l[lt];
      const float vol = wasp::period_end_volume(l, k);
      const float src = DZC(k) * QSUMELPF(l);
      // Net inflow: through the four faces (whatever their switches) and
      // the two interfaces, plus the sources.
      const float qnet = wasp::qu(l, k, f) - wasp::qu(l + 1, k, f) + wasp::qv(l, k, f) - wasp::qv(LNCELL(l), k, f) +
                         CELLAREA(l) * (f * (WCORLPF(l, k - 1) - WCORLPF(l, k)) + WLPF(l, k - 1) - WLPF(l, k)) + src;
      const float thk = DZC(k) * HLPF(l);
      const float spd = wasp::speed(l, k, f);
      f5.write(h, {vol, src, qnet, thk, spd});
      (rec << vol << src << qnet << thk << spd).write(hu);
    }
  for (const wasp::Exchange& e : numbered) {
    const float q = wasp::flow(e, f);
    f5.write(h, {q});
    (rec << q).write(hu);
  }
}

}  // namespace

void WASPOUT4() {
  const bool first = ILINK1ST == 1;
  const float f = wasp::period_factor();
  if (first) {
    read_controls();
    wasp::set_grid();
    write_segments();
    write_header("WASPB.OUT", wsp.c21, wsp.c22, wsp.c23, nullptr);
  }
  append_dispersions();
  if (first) write_header("WASPD.OUT", wsp.c32, wsp.c33, wsp.c34, &wsp.c31);
  append_flows(f);
  if (first) write_description();
  append_states(f);
  ILINK1ST = 0;
}

}  // namespace tamo
