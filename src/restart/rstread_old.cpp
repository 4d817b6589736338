// RSTREAD2 and RSTREAD10: the starts from the two older layouts of
// "RESTART.INP", with five classes numbered the old way (1 salinity,
// 2 temperature, 3 dye, 4 the first cohesive class with its first bed
// layer, 5 the tracer). The old class 4 goes to the cohesive slot of the
// outflow memory and class 5 to the tracer's; a run without cohesive
// classes reads the class-4 records and discards them.
//
// Fields written, layout 2: HP, H1P, HPWQ, HPWQ1, the face flows, U, U1, V,
// V1 and the turbulence fields spread from every second layer and
// interface, the old classes, the outflow memory, then HU, HV, H1U, H1V,
// the reciprocals, P, P1, the layer flows, N = 0, the cell plan areas
// CELLAREA and RCELLAREA, the sources of the start time and W, W1. Layout 10: P, P1, the face flows, U, U1, V, V1, W, W1, the
// turbulence fields, the old classes and the outflow memory, then the
// depths from the potential, the reciprocals, HPWQ1 and the layer flows.
#include <algorithm>
#include <string>
#include <vector>

#include "input/satellite.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "restart/restart_derive.hpp"
#include "restart/restart_io.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

using restart::read_levels;

// Reads one record of an old layout; any failure, or a record longer than
// its layout, stops the run naming the line where the read stood.
template <class F>
void old_record(io::TextBuffer& t, F&& items) {
  if (restart::read_record(t, items) != io::IoStatus::Ok)
    fatal({"  READ ERROR ON FILE RESTART.INP ", restart::read_position(t, "RESTART.INP")},
          {6, 8});
}

// Stored levels of a record: every level k0, k0 + step, ... of count values.
void read_spaced(io::ListReader& r, RArr2& f, int L, int k0, int step, int count) {
  for (int i = 0; i < count; ++i) {
    const int K = k0 + i * step;
    if (restart::has(f, L, K))
      r >> f(L, K);
    else
      r.skip();
  }
}

// The water-column field and its bed value of an old class at one level:
// the class fields of the first cohesive class, or nothing to store.
struct OldClass {
  RArr2* layer = nullptr;   // salinity, temperature, dye, tracer
  RArr3* member = nullptr;  // the first cohesive class
  RArr3* bed = nullptr;
};

OldClass old_class(int j, bool previous) {
  switch (j) {
    case 1: return {previous ? &SAL1 : &SAL};
    case 2: return {previous ? &TEM1 : &TEM};
    case 3: return {previous ? &DYE1 : &DYE};
    case 4:
      if (NSED > 0) return {nullptr, previous ? &SED1 : &SED, previous ? &SEDB1 : &SEDB};
      return {};
    default: return {previous ? &SFL1 : &SFL};
  }
}

// Reads the record of an old class at one level: layers k0, k0 + step, ...
// (count of them), after the bed value for class 4.
void read_old_class(io::TextBuffer& t, int j, bool previous, int L, int k0, int step, int count) {
  const OldClass c = old_class(j, previous);
  old_record(t, [&](io::ListReader& r) {
    if (j == 4) {
      if (c.bed && restart::has(*c.bed, L, 1, 1))
        r >> (*c.bed)(L, 1, 1);
      else
        r.skip();
    }
    for (int i = 0; i < count; ++i) {
      const int K = k0 + i * step;
      if (c.layer && restart::has(*c.layer, L, K))
        r >> (*c.layer)(L, K);
      else if (c.member && restart::has(*c.member, L, K, 1))
        r >> (*c.member)(L, K, 1);
      else
        r.skip();
    }
  });
}

// Odd layers take the value of the even layer above them.
void spread_layers(RArr2& f, int L, int kh) {
  for (int m = 1; m <= kh; ++m) f(L, 2 * m - 1) = f(L, 2 * m);
}

void spread_old_class(int j, int L, int kh) {
  for (bool previous : {false, true}) {
    const OldClass c = old_class(j, previous);
    if (c.layer) spread_layers(*c.layer, L, kh);
    if (c.member)
      for (int m = 1; m <= kh; ++m) (*c.member)(L, 2 * m - 1, 1) = (*c.member)(L, 2 * m, 1);
  }
}

// The depth check of the readers that take the depths as they come: a
// depth that is not positive is reported per cell and stops the run.
void check_depths() {
  bool bad = false;
  for (int L = 2; L <= LA; ++L) bad = restart::report_bad_depth(L) || bad;
  if (bad) stop_run(1, "  NEGATIVE DEPTH RESTART");
}

}  // namespace

void RSTREAD2() {
  SatelliteFile in("RESTART.INP", 0);
  io::TextBuffer& t = in.text();
  if (!restart::read_header(t)) fatal("  READ ERROR ON FILE RESTART.INP ", {6});
  const int kh = KC >= 2 ? KC / 2 : 0;
  for (int L = 2; L <= LA; ++L) {
    old_record(t, [&](io::ListReader& r) { r >> HP(L) >> H1P(L) >> HPWQ(L) >> HPWQ1(L); });
    old_record(t, [&](io::ListReader& r) { r >> UHDYE(L) >> UHDY1E(L) >> VHDXE(L) >> VHDX1E(L); });
    for (RArr2* f : {&U, &U1, &V, &V1}) {
      old_record(t, [&](io::ListReader& r) { read_spaced(r, *f, L, 2, 2, kh); });
      spread_layers(*f, L, kh);
    }
    for (RArr2* f : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN}) {
      old_record(t, [&](io::ListReader& r) { read_spaced(r, *f, L, 0, 2, kh + 1); });
      for (int m = 1; m <= kh; ++m) (*f)(L, 2 * m - 1) = 0.5f * ((*f)(L, 2 * m - 2) + (*f)(L, 2 * m));
    }
    for (int j = 1; j <= 5; ++j) {
      if (RSTINC(j) != 1) continue;
      read_old_class(t, j, false, L, 2, 2, kh);
      read_old_class(t, j, true, L, 2, 2, kh);
      spread_old_class(j, L, kh);
    }
  }
  for (int j = 1; j <= 5; ++j) {
    if (RSTINC(j) != 1) continue;
    const int nc = restart::old_class_slot(j);
    for (const restart::BoundarySide& s : restart::boundary_sides())
      for (int m = 1; m <= s.count; ++m) {
        old_record(t, [&](io::ListReader& r) {
          for (int i = 1; i <= kh; ++i) {
            if (nc > 0) r >> s.NOUT(m, 2 * i, nc); else r.skip();
          }
        });
        old_record(t, [&](io::ListReader& r) {
          for (int i = 1; i <= kh; ++i) {
            if (nc > 0) r >> s.COUT(m, 2 * i, nc); else r.skip();
          }
        });
      }
  }
  for (int j = 1; j <= 5; ++j) {
    const int nc = restart::old_class_slot(j);
    if (nc == 0) continue;
    for (const restart::BoundarySide& s : restart::boundary_sides())
      for (int m = 1; m <= s.count; ++m)
        for (int i = 1; i <= kh; ++i) {
          s.NOUT(m, 2 * i - 1, nc) = s.NOUT(m, 2 * i, nc);
          s.COUT(m, 2 * i - 1, nc) = s.COUT(m, 2 * i, nc);
        }
  }
  restart::check_nothing_left(t, "RESTART.INP");
  in.close();

  restart::clear_dummy_cells_old_layouts();
  check_depths();
  // Face depths as plain means of the two cells.
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    RHP(L) = 1.0f / HP(L);
    HU(L) = 0.5f * (HP(L - 1) + HP(L));
    RHU(L) = 1.0f / HU(L);
    H1U(L) = 0.5f * (H1P(L - 1) + H1P(L));
    RH1U(L) = 1.0f / H1U(L);
    HV(L) = 0.5f * (HP(L) + HP(LS));
    H1V(L) = 0.5f * (H1P(L) + H1P(LS));
    RHV(L) = 1.0f / HV(L);
    RH1V(L) = 1.0f / H1V(L);
    P1(L) = G * (H1P(L) + BELV(L));
    P(L) = G * (HP(L) + BELV(L));
  }
  restart::layer_flows();
  N = 0;
}

void RSTREAD10() {
  SatelliteFile in("RESTART.INP", 0);
  io::TextBuffer& t = in.text();
  int step = 0;
  old_record(t, [&](io::ListReader& r) { r >> step; });
  const int ks = std::max(KC - 1, 1);
  for (int L = 2; L <= LA; ++L) {
    old_record(t, [&](io::ListReader& r) {
      r >> P(L) >> P1(L) >> UHDYE(L) >> UHDY1E(L) >> VHDXE(L) >> VHDX1E(L);
    });
    for (RArr2* f : {&U, &U1, &V, &V1})
      old_record(t, [&](io::ListReader& r) { read_levels(r, *f, L, 1, KC); });
    for (RArr2* f : {&W, &W1})
      old_record(t, [&](io::ListReader& r) { read_levels(r, *f, L, 1, ks); });
    for (RArr2* f : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN})
      old_record(t, [&](io::ListReader& r) { read_levels(r, *f, L, 0, KC + 1); });
    for (int j = 1; j <= 5; ++j) {
      if (RSTINC(j) != 1) continue;
      read_old_class(t, j, false, L, 1, 1, KC);
      read_old_class(t, j, true, L, 1, 1, KC);
    }
  }
  // Per boundary cell the counters, the concentrations, then two layer
  // records (four on the east and north sides) that are passed over.
  for (int j = 1; j <= 5; ++j) {
    if (RSTINC(j) != 1) continue;
    const int nc = restart::old_class_slot(j);
    int side = 0;
    for (const restart::BoundarySide& s : restart::boundary_sides()) {
      ++side;
      for (int m = 1; m <= s.count; ++m) {
        old_record(t, [&](io::ListReader& r) {
          for (int K = 1; K <= KC; ++K) {
            if (nc > 0) r >> s.NOUT(m, K, nc); else r.skip();
          }
        });
        old_record(t, [&](io::ListReader& r) {
          for (int K = 1; K <= KC; ++K) {
            if (nc > 0) r >> s.COUT(m, K, nc); else r.skip();
          }
        });
        const int skipped = side >= 3 ? 4 : 2;
        for (int i = 0; i < skipped; ++i)
          old_record(t, [&](io::ListReader& r) {
            for (int K = 1; K <= KC; ++K) r.skip();
          });
      }
    }
  }
  restart::check_nothing_left(t, "RESTART.INP");
  in.close();

  restart::clear_dummy_cells_old_layouts();
  // Depths from the surface potential; face depths from the mean surface
  // and the mean bottom of the two cells.
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    H1U(L) = 0.5f * ((P1(L - 1) + P1(L)) * GI - (BELV(L - 1) + BELV(L)));
    H1V(L) = 0.5f * ((P1(LS) + P1(L)) * GI - (BELV(LS) + BELV(L)));
    H1P(L) = GI * P1(L) - BELV(L);
    HU(L) = 0.5f * ((P(L - 1) + P(L)) * GI - (BELV(L - 1) + BELV(L)));
    HV(L) = 0.5f * ((P(LS) + P(L)) * GI - (BELV(LS) + BELV(L)));
    HP(L) = GI * P(L) - BELV(L);
  }
  check_depths();
  for (int L = 2; L <= LA; ++L) {
    RHP(L) = 1.0f / HP(L);
    RHU(L) = 1.0f / HU(L);
    RHV(L) = 1.0f / HV(L);
    HPWQ1(L) = HP(L);
    RH1V(L) = 1.0f / H1V(L);
    RH1U(L) = 1.0f / H1U(L);
  }
  restart::layer_flows();
}

}  // namespace tamo
