// RSTREAD1: the start from "RESTART.INP" in the layout of RSTWRITE
// (IRSTIN = 1, or -1 to keep the water surface where the bottom elevations
// of the input differ from the file's).
//
// Fields written: the depths HP, H1P, HPWQ, HPWQ1 (BELV with the
// morphological switch), the face flows and layer velocities (closed faces
// cleared), the turbulence fields, the restart classes with their bed and
// outflow memory, QSUM, QSUME, the channel flows QCHNU, QCHNV, the
// groundwater elevations, TEMBL from "TEMPB_RST.INP"; derived: HU, HV,
// H1U, H1V and their reciprocals, RHP, P, P1, the layer flows, N = 0, and
// the wet/dry start state (IDRY, the face switches, IWETMASK, IWETSTATE,
// NFCLOSED). The main program forms the cell plan areas, the forcing of
// the start time, W and W1 and "NEWSALT.INP" between the two halves.
#include <algorithm>
#include <string>
#include <vector>

#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "restart/restart_derive.hpp"
#include "restart/restart_io.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

using restart::read_levels;
using restart::read_record;

// A record that cannot be read, or that holds more values than its layout:
// the error number of the record, the cell or entry, and the line of the
// file where the read stood.
[[noreturn]] void read_error(const io::TextBuffer& t, int code, int index, const char* label = " L =") {
  std::string line = "  READ ERROR ON FILE RESTART.INP ERR " + std::to_string(code);
  if (code != 1000) line += label + io::fstring("(I6)", {index});
  fatal({line, restart::read_position(t, "RESTART.INP")}, {6, 8});
}

// The records of one cell, 2a to 3h. Returns true when the cell's bottom
// elevation differed from the file's (option -1).
bool read_cell(io::TextBuffer& t, int L, bool& bad_depth) {
  bool changed = false;
  float belv_old = 0.0f;
  const bool keep_surface = IRSTIN == -1;
  const int imorph = NSED + NSND > 0 ? IPWFLOW : 0;
  const io::IoStatus st2a = read_record(t, [&](io::ListReader& r) {
    r >> HP(L) >> H1P(L) >> HPWQ(L) >> HPWQ1(L);
    if (keep_surface)
      r >> belv_old;
    else if (imorph != 0)
      r >> BELV(L);
    else if (r.values_left_on_line())
      r.skip();  // the bottom elevation the writer adds, not taken here
  });
  if (st2a != io::IoStatus::Ok) read_error(t, keep_surface ? 1002 : 1001, L);
  if (keep_surface && !(belv_old == BELV(L))) {
    console_line(io::fstring("('  I,J,BELVOLD,BELVNEW',2I5,2F12.2)", {IL(L), JL(L), belv_old, BELV(L)}));
    const float shift = belv_old - BELV(L);
    for (RArr1* h : {&HP, &H1P, &HPWQ, &HPWQ1}) (*h)(L) += shift;
    changed = true;
  }
  if (restart::report_bad_depth(L)) bad_depth = true;

  auto rec = [&](int code, auto&& items) {
    if (read_record(t, items) != io::IoStatus::Ok) read_error(t, code, L);
  };
  rec(1003, [&](io::ListReader& r) { r >> UHDYE(L) >> UHDY1E(L) >> VHDXE(L) >> VHDX1E(L); });
  int code = 1004;
  for (RArr2* f : {&U, &U1, &V, &V1})
    rec(code++, [&](io::ListReader& r) { read_levels(r, *f, L, 1, KC); });
  for (RArr2* f : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN})
    rec(code++, [&](io::ListReader& r) { read_levels(r, *f, L, 0, KC + 1); });
  auto two_levels = [&](RArr2& f, RArr2& f1, int c) {
    rec(c, [&](io::ListReader& r) { read_levels(r, f, L, 1, KC); });
    rec(c + 1, [&](io::ListReader& r) { read_levels(r, f1, L, 1, KC); });
  };
  if (RSTINC(1) == 1) two_levels(SAL, SAL1, 1013);
  if (RSTINC(2) == 1) two_levels(TEM, TEM1, 1015);
  if (RSTINC(3) == 1) two_levels(DYE, DYE1, 1017);
  if (RSTINC(4) == 1) {
    rec(1021, [&](io::ListReader& r) {
      r >> SFLBED(L);
      read_levels(r, SFL, L, 1, KC);
    });
    rec(1022, [&](io::ListReader& r) {
      r >> SFLBED(L);
      read_levels(r, SFL1, L, 1, KC);
    });
  }
  auto class_members = [&](RArr3& b, RArr3& w, RArr3& b1, RArr3& w1, int count) {
    for (int m = 1; m <= count; ++m) {
      rec(1019, [&](io::ListReader& r) { read_levels(r, b, L, 1, KB, m); });
      rec(1019, [&](io::ListReader& r) { read_levels(r, w, L, 1, KC, m); });
      rec(1020, [&](io::ListReader& r) { read_levels(r, b1, L, 1, KB, m); });
      rec(1020, [&](io::ListReader& r) { read_levels(r, w1, L, 1, KC, m); });
    }
  };
  if (RSTINC(5) == 1) class_members(TOXB, TOX, TOXB1, TOX1, NTOX);
  if (RSTINC(6) == 1) class_members(SEDB, SED, SEDB1, SED1, NSED);
  if (RSTINC(7) == 1) class_members(SNDB, SND, SNDB1, SND1, NSND);
  if (RSTINC(6) == 1 || RSTINC(7) == 1)
    for (RArr2* f : {&HBED, &HBED1, &VRDBED, &VRDBED1})
      rec(1019, [&](io::ListReader& r) { read_levels(r, *f, L, 1, KB); });
  return changed;
}

// Group 4: the outflow memory of each restart constituent, counters as stored.
void read_boundaries(io::TextBuffer& t) {
  std::vector<int> ncs;
  for (int nc = 1; nc <= 4; ++nc)
    if (RSTINC(nc) == 1) ncs.push_back(nc);
  if (RSTINC(5) == 1)
    for (int nt = 1; nt <= NTOX; ++nt) ncs.push_back(NCTOX(nt));
  if (RSTINC(6) == 1)
    for (int ns = 1; ns <= NSED; ++ns) ncs.push_back(NCSED(ns));
  if (RSTINC(7) == 1)
    for (int nx = 1; nx <= NSND; ++nx) ncs.push_back(NCSND(nx));
  for (int nc : ncs) {
    int code = 1023;
    for (const restart::BoundarySide& s : restart::boundary_sides()) {
      for (int m = 1; m <= s.count; ++m) {
        if (read_record(t, [&](io::ListReader& r) {
              for (int K = 1; K <= KC; ++K) r >> s.NOUT(m, K, nc);
            }) != io::IoStatus::Ok)
          read_error(t, code, m);
        if (read_record(t, [&](io::ListReader& r) {
              for (int K = 1; K <= KC; ++K) r >> s.COUT(m, K, nc);
            }) != io::IoStatus::Ok)
          read_error(t, code + 1, m);
      }
      code += 2;
    }
  }
}

// Groups 5, 6 and 7.
void read_sources_links_groundwater(io::TextBuffer& t) {
  for (int L = 2; L <= LA; ++L)
    if (read_record(t, [&](io::ListReader& r) {
          r >> QSUME(L);
          read_levels(r, QSUM, L, 1, KC);
        }) != io::IoStatus::Ok)
      read_error(t, 1031, L);
  for (int m = 1; m <= NMDCH; ++m)
    if (read_record(t, [&](io::ListReader& r) {
          for (int i = 0; i < 6; ++i) r.skip();
          r >> QCHNU(m) >> QCHNV(m);
        }) != io::IoStatus::Ok)
      read_error(t, 1032, m, " NMD =");
  if (IGWATER > 0)
    for (int L = 2; L <= LA; ++L)
      if (read_record(t, [&](io::ListReader& r) { r >> AGWELV(L) >> AGWELV1(L); }) !=
          io::IoStatus::Ok)
        read_error(t, 1033, L);
}

// Closed faces carry no flow.
void apply_face_switches() {
  for (int L = 2; L <= LA; ++L) {
    UHDYE(L) *= SUB(L);
    UHDY1E(L) *= SUB(L);
    VHDXE(L) *= SVB(L);
    VHDX1E(L) *= SVB(L);
    for (int K = 1; K <= KC; ++K) {
      U(L, K) *= SUB(L);
      U1(L, K) *= SUB(L);
      V(L, K) *= SVB(L);
      V1(L, K) *= SVB(L);
    }
  }
}

// Face depths from the cell volumes over the face control areas, the
// reciprocals and the surface potentials; the dummy cells copy their
// neighbour in the cell list.
void derive_depths() {
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    const float vol = DXCELL(L) * DYCELL(L);
    const float volw = DXCELL(L - 1) * DYCELL(L - 1);
    const float vols = DXCELL(LS) * DYCELL(LS);
    const float au = DXFACU(L) * DYFACU(L);
    const float av = DXFACV(L) * DYFACV(L);
    HU(L) = 0.5f * (vol * HP(L) + volw * HP(L - 1)) / au;
    H1U(L) = 0.5f * (vol * H1P(L) + volw * H1P(L - 1)) / au;
    HV(L) = 0.5f * (vol * HP(L) + vols * HP(LS)) / av;
    H1V(L) = 0.5f * (vol * H1P(L) + vols * H1P(LS)) / av;
    RHP(L) = 1.0f / HP(L);
    RHU(L) = 1.0f / HU(L);
    RHV(L) = 1.0f / HV(L);
    RH1U(L) = 1.0f / H1U(L);
    RH1V(L) = 1.0f / H1V(L);
    P(L) = G * (HP(L) + BELV(L));
    P1(L) = G * (H1P(L) + BELV(L));
  }
  if (LA < 2) return;
  for (auto [dummy, from] : {std::pair{1, 2}, std::pair{LC, LA}}) {
    for (RArr1* f : {&HU, &H1U, &HV, &H1V, &P, &P1}) (*f)(dummy) = (*f)(from);
    RHU(dummy) = 1.0f / HU(from);
    RH1U(dummy) = 1.0f / H1U(from);
    RHV(dummy) = 1.0f / HV(from);
    RH1V(dummy) = 1.0f / H1V(from);
  }
}

// Option -1 after a changed bottom: the layer velocities of each face and
// level scaled so that the layer flows (each weighted by its layer
// fraction) add up to the depth-integrated face flow again.
void rescale_to_face_flows() {
  struct Face {
    RArr2& vel;
    const RArr2& flow;
    const RArr1& total;
  };
  const Face faces[] = {{U, UHDY, UHDYE}, {U1, UHDY1, UHDY1E}, {V, VHDX, VHDXE}, {V1, VHDX1, VHDX1E}};
  for (const Face& f : faces)
    for (int L = 2; L <= LA; ++L) {
      float sum = 0.0f;
      for (int K = 1; K <= KC; ++K) sum += DZC(K) * f.flow(L, K);
      if (sum == 0.0f) continue;
      const float scale = f.total(L) / sum;
      for (int K = 1; K <= KC; ++K) f.vel(L, K) *= scale;
    }
}

void write_rstdxdy() {
  restart::write_checked("RSTDXDY.INP", 1, [](io::Unit& u) {
    const io::FFormat& fmt = io::cached_format("(2I5,5F14.5,I5)");
    for (int j = 1; j <= JROWS; ++j)
      for (int i = 1; i <= ICOLS; ++i) {
        if (IJCT(i, j) < 1 || IJCT(i, j) > 8) continue;
        const int L = LIJMAP(i, j);
        fmt.write(u, {IL(L), JL(L), DXCELL(L), DYCELL(L), HP(L), BELV(L), ZROUGH(L), 0});
      }
  });
}

void read_tempb() {
  SatelliteFile f("TEMPB_RST.INP", 0);
  for (int L = 2; L <= LA; ++L)
    restart::side_record(f, [&](io::ListReader& r) {
      r.skip().skip().skip();
      for (int m = 1; m <= 8; ++m) r >> TEMBL(L, m);
    });
  f.close();
}

// Closes the four faces of cell L (current and momentum switches).
void close_faces(int L) {
  const int LN = LNCELL(L);
  for (RArr1* s : {&SUB, &SUBWD}) (*s)(L) = (*s)(L + 1) = 0.0f;
  for (RArr1* s : {&SVB, &SVBWD}) (*s)(L) = (*s)(LN) = 0.0f;
}

// Option 98: a shallow cell that is filling opens a face only where the
// set-up left it open, the flow enters through it and the neighbour is
// deep enough.
void wet_dry_filling(int L) {
  const int LN = LNCELL(L);
  const int LS = LSCELL(L);
  auto set = [](RArr1& s, RArr1& m, int at, bool open) { s(at) = m(at) = open ? 1.0f : 0.0f; };
  SVB(L) = SVBWD(L) = SVB(LN) = SVBWD(LN) = 0.0f;
  const float deep = 2.0f * HDRYTH;
  set(SUB, SUBWD, L, SUBINI(L) > 0.5f && UHDYE(L) > 0.0f && HP(L - 1) > deep);
  set(SUB, SUBWD, L + 1, SUBINI(L + 1) > 0.5f && UHDYE(L + 1) < 0.0f && HP(L + 1) > deep);
  set(SVB, SVBWD, L, SVBINI(L) > 0.5f && VHDXE(L) > 0.0f && HP(LS) > deep);
  set(SVB, SVBWD, LN, SVBINI(LN) > 0.5f && VHDXE(LN) < 0.0f && HP(LN) > deep);
  IDRY(L) = SUB(L) + SUB(L + 1) + SVB(L) + SVB(LN) < 0.5f ? 1 : 0;
}

void read_rstwd() {
  SatelliteFile f("RSTWD.INP", 0);
  std::vector<int> ids(static_cast<std::size_t>(3 * std::max(LA - 1, 0)));
  for (int L = 2; L <= LA; ++L)
    restart::side_record(f, [&](io::ListReader& r) {
      int* id = &ids[static_cast<std::size_t>(3 * (L - 2))];
      r >> id[0] >> id[1] >> id[2] >> IDRY(L) >> NFCLOSED(L) >> IWETMASK(L) >> SUB(L) >> SVB(L);
    });
  f.close();
  restart::write_checked("RSTWD.RCK", 2, [&](io::Unit& u) {
    const io::FFormat& fmt = io::cached_format("(6I5,4F7.3)");
    for (int L = 2; L <= LA; ++L) {
      const int* id = &ids[static_cast<std::size_t>(3 * (L - 2))];
      fmt.write(u, {id[0], id[1], id[2], IDRY(L), NFCLOSED(L), IWETMASK(L), SUB(L), SVB(L),
                    SUBINI(L), SVBINI(L)});
    }
  });
}

void wet_dry_start() {
  if (IWETDRY == 0) {
    IWETMASK.fill(0);
    IWETSTATE.fill(-1);
  } else if (IWETDRY >= 1 && IWETDRY <= 96) {
    for (int L = 2; L <= LA; ++L) {
      IDRY(L) = HP(L) <= HDRYTH ? 1 : 0;
      if (IDRY(L) == 1) close_faces(L);
    }
  } else if (IWETDRY == 98) {
    for (int L = 2; L <= LA; ++L) {
      if (HP(L) > HDRYTH) continue;
      if ((HP(L) - H1P(L)) / DT <= 0.0f) {
        close_faces(L);
        if (IDRY(L) == 0) IDRY(L) = 1;
      } else {
        wet_dry_filling(L);
      }
    }
  } else if (IWETDRY == 99) {
    read_rstwd();
    // The mask of the solve that wrote the file, for mixing and momentum
    // before the first solve of the continued run.
    for (int L = 2; L <= LA; ++L) WETMASK(L) = IWETMASK(L) > 0;
  }
  for (int L = 1; L <= LC; ++L) {
    if (IWETMASK(L) == 0) IWETSTATE(L) = -1;
    if (IWETMASK(L) > 0) IWETSTATE(L) = 0;
  }
}

}  // namespace

bool RSTREAD1() {
  SatelliteFile in("RESTART.INP", 0);
  io::TextBuffer& t = in.text();
  if (!restart::read_header(t)) read_error(t, 1000, 0);
  bool changed = false;
  bool bad_depth = false;
  for (int L = 2; L <= LA; ++L) changed = read_cell(t, L, bad_depth) || changed;
  read_boundaries(t);
  read_sources_links_groundwater(t);
  restart::check_nothing_left(t, "RESTART.INP");
  in.close();

  restart::clear_dummy_cells_all_classes();
  apply_face_switches();
  derive_depths();
  restart::layer_flows();
  if (IRSTIN == -1 && changed) {
    rescale_to_face_flows();
    restart::layer_flows();
  }
  N = 0;
  return bad_depth;
}

void finish_restart_read(bool negative_depth) {
  if (RSTOUTC(2) >= 1) read_tempb();
  write_rstdxdy();
  if (negative_depth) stop_run(1, "  NEGATIVE DEPTH RESTART");
  wet_dry_start();
}

}  // namespace tamo
