// Linkage files of the three-dimensional eutrophication program.
//
// The first call (ILINK1ST = 1) reads the control files "TAMO.ICM",
// "TAMO_C_ICM.INP" and "TAMO_F_ICM.INP", writes the files the program reads
// once (the flow map, the inflow cells, the geometry records of
// "TAMOHYD.INP"), empties the period files the switches name and starts
// "TAMOICM.LOG"; it writes no period data. Every later call, at the end of
// an averaging period, turns the period means into layer face flows, the
// vertical flows that keep every layer's share of the column's volume
// change, cell volumes, sources, internal flows, inflows and scalar fields,
// and appends one period to each file.
//
// The program numbers surface cells LICM = L - 1, layers from the surface
// down (KICM = KC + 1 - K) and its three-dimensional cells layer by layer
// from the surface (NICM = (KC - K)(LA - 1) + LICM); its interfaces run
// from K = KS down to 1, cells 2..LA within each.
//
// Fields read: the period means UHLPF, VHLPF, UCORLPF, VCORLPF (periods of a
// reference period or more), QSUMLPF, ABLPF, SALLPF, TEMLPF, RAINLPF,
// EVPSLPF, EVPGLPF, RINFLPF, GWLPF and those of the flow map; DZC, DYFACU,
// DXFACV, HSTATU, HSTATV, DXCELL, DYCELL, CELLAREA, RCELLAREA, LNCELL, HP,
// HPWQ, HPWQ1, the clock. Written: ILINK1ST, the controls of
// state/gridlink.hpp, HICMSTART and the files. The period means are left as
// they are, so the residual writers after this one see the true means.
#include <algorithm>
#include <string>
#include <vector>

#include "linkage/gridlink.hpp"
#include "linkage/linkage.hpp"
#include "linkage/wasp.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/gridlink.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

using wasp::File;

// Work of one period, sized at the first call and reused.
struct Work {
  RArr2 qx, qy;  // (L, K) layer flows through the west and the south face (m3/s)
  RArr2 qz;      // (L, 0..KC) flow through the top of layer K (m3/s, upward)
  RArr2 qsum;    // (L, K) layer source with rain and evaporation taken out of the top layer (m3/s)
  RArr1 qnet;    // (L) net inflow of the column (m3/s)
  std::vector<float> rec, inflow, qint;
};
Work work;

const char* const kLegends[6] = {
    " SIGMA LAYER FRACTIONAL THICKNESS: KICM, DZ, KTAMO",
    " HORIZONTAL CELL SURFACE AREAS, TOP LAYER : LICM, AREA LTAMO",
    " DEPTH INTEGRATED HORIZONTAL FLOW FACE AREAS: NF, AREA IDIR, LTAMO",
    " X DIRECTION CELL LENTHS, TOP LAYER: LICM, DX, LTAMO",
    " Y DIRECTION CELL LENTHS, TOP LAYER: LICM, DY, LTAMO",
    " INITIAL DEPTH AVERGE CELL VOLUMES: LICM, VOL, LTAMO",
};
const char* const kVolumes = " DEPTH AVERGE CELL VOLUMES: LICM, VOL, LTAMO";
const char* const kFlows = " HORIZONTAL FLOWS: NF, FLOW, IDIR, LTAMO, KTAMO";
const char* const kDiffusivity = " VERTICAL DIFFUSIVITY: ND, DIFF, LTAMO, KTAMO";
const char* const kFlowZ = " VERTICAL SIGMA FLOW: ND, FLOWZ, LTAMO, KTAMO";

void legend(io::Unit& u, std::string_view text) { io::fwrite(u, "(/A/)", {text}); }
void period_time(io::Unit& u, float t) {
  io::fwrite(u, "(/' TIME IN DAYS AT END OF AVERAGING PERIOD = ',F12.6/)", {t});
}

bool twins() { return IASCICM == 1; }

// ---- Control files ------------------------------------------------------------

void read_controls() {
  {
    wasp::ControlReader r("TAMO.ICM");
    r.card("THE CONTROL VALUES", 9);
    r.value(IASCICM, "IASCICM");
    r.value(IFLWICM, "IFLWICM");
    r.value(ISTICM, "ISTICM");
    r.value(IDMPICM, "IDMPICM");
    r.value(JDMPICM, "JDMPICM");
    r.value(NCELICM, "NCELICM");
    r.value(NFACICM, "NFACICM");
    if (NCELICM < 0) r.reject("NCELICM", "IS NEGATIVE");
    if (NFACICM < 0) r.reject("NFACICM", "IS NEGATIVE");
  }
  LTAMOC.allocate(std::max(NCELICM, 1));
  KTAMOC.allocate(std::max(NCELICM, 1));
  LTAMO.allocate(std::max(NFACICM, 1));
  KTAMO.allocate(std::max(NFACICM, 1));
  IDIR.allocate(std::max(NFACICM, 1));
  // Records of model cell (2..LA) and layer (1..KC) after the heading lines.
  auto records = [](const char* file, int headings, int count, auto&& store) {
    wasp::ControlReader r(file);
    int v[6];
    for (int n = 1; n <= count; ++n) {
      r.card("RECORD " + std::to_string(n), n == 1 ? headings : 0);
      for (int i = 0; i < store.values; ++i) r.value(v[i], store.names[i]);
      if (v[2] < 2 || v[2] > LA) r.reject("LTAMO", "IS NO WATER CELL 2..LA");
      if (v[3] < 1 || v[3] > KC) r.reject("KTAMO", "IS NO LAYER 1..KC");
      store.keep(r, n, v);
    }
  };
  struct Cells {
    int values = 5;
    const char* names[5] = {"ICM CELL", "SECOND VALUE", "LTAMO", "KTAMO", "FIFTH VALUE"};
    void keep(wasp::ControlReader&, int n, const int* v) {
      LTAMOC(n) = v[2];
      KTAMOC(n) = v[3];
    }
  };
  struct Faces {
    int values = 6;
    const char* names[6] = {"ICM FACE", "SECOND VALUE", "LTAMO", "KTAMO", "FIFTH VALUE", "IDIR"};
    void keep(wasp::ControlReader& r, int n, const int* v) {
      if (v[5] != 1 && v[5] != 2) r.reject("IDIR", "IS NEITHER 1 (WEST FACE) NOR 2 (SOUTH FACE)");
      LTAMO(n) = v[2];
      KTAMO(n) = v[3];
      IDIR(n) = v[5];
    }
  };
  records("TAMO_C_ICM.INP", 7, NCELICM, Cells{});
  records("TAMO_F_ICM.INP", 8, NFACICM, Faces{});
  gridlink::check_cells("TAMO.ICM", IDMPICM, JDMPICM);
}

// ---- First call -------------------------------------------------------------

// Depth-integrated area of a face of the map (m2): width times still depth.
float face_area(int f) {
  const int l = LTAMO(f);
  return IDIR(f) == 1 ? DYFACU(l) * HSTATU(l) : DXFACV(l) * HSTATV(l);
}

void write_geometry(float t) {
  File hyd("TAMOHYD.INP", true, true);
  std::vector<float>& rec = work.rec;
  const int cells = LA - 1, faces = NFACICM / std::max(KC, 1);
  auto cell_record = [&](auto&& value) {
    rec.resize(static_cast<std::size_t>(cells));
    for (int l = 2; l <= LA; ++l) rec[static_cast<std::size_t>(l - 2)] = value(l);
    gridlink::record(hyd, rec);
  };
  rec.resize(static_cast<std::size_t>(KC));
  for (int kicm = 1; kicm <= KC; ++kicm) rec[static_cast<std::size_t>(kicm - 1)] = DZC(KC + 1 - kicm);
  gridlink::record(hyd, rec);
  cell_record([](int l) { return CELLAREA(l); });
  rec.resize(static_cast<std::size_t>(faces));
  for (int f = 1; f <= faces; ++f) rec[static_cast<std::size_t>(f - 1)] = face_area(f);
  gridlink::record(hyd, rec);
  cell_record([](int l) { return DXCELL(l); });
  cell_record([](int l) { return DYCELL(l); });
  cell_record([](int l) { return CELLAREA(l) * HPWQ1(l); });
  for (int l = 2; l <= LA; ++l) HICMSTART(l) = HPWQ1(l);

  if (!twins()) return;
  File asc("TAMOHYD.ASC", true);
  io::fwrite(asc, "(/' TIME AT ICM INTERFACE INITIALIZATION = ',F12.4/)", {t});
  const io::FFormat& line = io::cached_format("(I8,E13.5,I8,I8)");
  legend(asc, kLegends[0]);
  for (int kicm = 1; kicm <= KC; ++kicm) line.write(asc, {kicm, DZC(KC + 1 - kicm), KC + 1 - kicm});
  auto cells_text = [&](const char* text, auto&& value) {
    legend(asc, text);
    for (int l = 2; l <= LA; ++l) line.write(asc, {l - 1, value(l), l});
  };
  cells_text(kLegends[1], [](int l) { return CELLAREA(l); });
  legend(asc, kLegends[2]);
  for (int f = 1; f <= faces; ++f) line.write(asc, {f, face_area(f), IDIR(f), LTAMO(f)});
  cells_text(kLegends[3], [](int l) { return DXCELL(l); });
  cells_text(kLegends[4], [](int l) { return DYCELL(l); });
  cells_text(kLegends[5], [](int l) { return CELLAREA(l) * HPWQ1(l); });
}

void write_start_log(float t) {
  File log("TAMOICM.LOG", true);
  io::fwrite(log, "(/' TIME AT ICM INTERFACE INITIALIZATION = ',F12.4/)", {t});
  io::fwrite(log, "(/' NROW,NCOL,NLAYR = ',3I10/)", {ICOLS, JROWS, KC});
  io::fwrite(log, "(/' NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP = ',I10/)", {NINTFL});
  io::fwrite(log, "(/' ROW, COLUMN INDICES OF DUMP CELL = ',2I10/)", {IDMPICM, JDMPICM});
  for (const char* text : kLegends) legend(log, text);
}

void first_call() {
  read_controls();
  work.qx.ensure(LC, KC);
  work.qy.ensure(LC, KC);
  work.qsum.ensure(LC, KC);
  work.qz.ensure(LC, Dim(0, KC));
  work.qnet.ensure(LC);
  HICMSTART.ensure(LC);
  const float t = static_cast<float>(wasp::period_end_days());

  gridlink::build_flow_map(IDMPICM, JDMPICM, IFLWICM > 0);
  if (IFLWICM > 0) gridlink::write_flow_map();
  gridlink::write_inflow_cells("INFLOWIJ.DAT");
  write_geometry(t);

  gridlink::empty("TAMOFLW.INP");
  gridlink::empty("TAMORME.INP");
  if (IFLWICM == 1)
    for (const char* name : {"INFLOW.DAT", "HYDRLGY.INP", "INTFLW.INP"}) gridlink::empty(name);
  if (ISTICM == 1)
    for (const char* name : {"SALICM.INP", "TEMICM.INP"}) gridlink::empty(name);
  if (twins()) {
    gridlink::empty("TAMOFLW.ASC");
    gridlink::empty("TAMORME.ASC");
    if (IFLWICM == 1)
      for (const char* name : {"HYDRLGY.ASC", "INTFLW.ASC"}) gridlink::empty(name);
    if (ISTICM == 1)
      for (const char* name : {"SALICM.ASC", "TEMICM.ASC"}) gridlink::empty(name);
  }
  write_start_log(t);
}

// ---- Period end -------------------------------------------------------------

// Layer flows through the west and south faces of every cell (the east and
// north faces of a cell are the west face of L + 1 and the south face of
// LNCELL(L)), and the vertical flows of the columns: summed up from the
// bottom, then each interface less the share of the column's net inflow
// that the layers below it keep.
void face_and_vertical_flows() {
  RArr2 &qx = work.qx, &qy = work.qy, &qz = work.qz;
  for (int k = 1; k <= KC; ++k) {
    const float dz = DZC(k);
    for (int l = 1; l <= LC; ++l) {
      qx(l, k) = DYFACU(l) * UHLPF(l, k) * dz;
      qy(l, k) = DXFACV(l) * VHLPF(l, k) * dz;
    }
  }
  auto inflow = [&](int l, int k) {
    return qx(l, k) - qx(l + 1, k) + qy(l, k) - qy(LNCELL(l), k) + QSUMLPF(l, k);
  };
  for (int l = 2; l <= LA; ++l) {
    qz(l, 0) = 0.0f;
    qz(l, KC) = 0.0f;
  }
  // One layer: no interior interface, and the record holds the one
  // interface above the bottom layer with no flow through it.
  const int interior = KC - 1;
  for (int k = 1; k <= interior; ++k)
    for (int l = 2; l <= LA; ++l) qz(l, k) = qz(l, k - 1) + inflow(l, k);
  for (int l = 2; l <= LA; ++l) work.qnet(l) = qz(l, interior) + inflow(l, KC);
  float below = 0.0f;
  for (int k = 1; k <= interior; ++k) {
    below += DZC(k);
    for (int l = 2; l <= LA; ++l) qz(l, k) -= work.qnet(l) * below;
  }
}

// Flow of face f of the map (m3/s), with the correction transport times c.
float face_flow(int f, float c) {
  const int l = LTAMO(f), k = KTAMO(f);
  if (IDIR(f) == 1) return (UHLPF(l, k) + (c != 0.0f ? c * UCORLPF(l, k) : 0.0f)) * DYFACU(l) * DZC(k);
  return (VHLPF(l, k) + (c != 0.0f ? c * VCORLPF(l, k) : 0.0f)) * DXFACV(l) * DZC(k);
}

float interface_diffusivity(int l, int k) { return KC > 1 ? ABLPF(l, k) : 0.0f; }

void write_period_log(float t) {
  File log("TAMOICM.LOG", false);
  period_time(log, t);
  for (const char* text : {kVolumes, kFlows, kDiffusivity, kFlowZ}) legend(log, text);
}

void write_internal_flows(float t) {
  gridlink::form_inflows(work.inflow);
  gridlink::append_inflows(t, work.inflow);
  gridlink::form_internal_flows(work.qint);
  {
    File f("INTFLW.INP", false, true);
    gridlink::record(f, work.qint);
  }
  if (!twins()) return;
  File asc("INTFLW.ASC", false);
  period_time(asc, t);
  gridlink::write_internal_flows_text(asc, work.qint);
}

// The scalar field of the period in the program's cell order to a file and
// its twin.
void write_scalar(const char* name, const char* twin, const char* label, const RArr2& field, float t) {
  std::vector<float>& rec = work.rec;
  rec.clear();
  for (int k = KC; k >= 1; --k)
    for (int l = 2; l <= LA; ++l) rec.push_back(field(l, k));
  {
    File f(name, false, true);
    gridlink::record(f, rec);
  }
  if (!twins()) return;
  File asc(twin, false);
  period_time(asc, t);
  legend(asc, label);
  const io::FFormat& line = io::cached_format("(I8,E13.5,I8,I8)");
  int nicm = 0;
  for (int k = KC; k >= 1; --k)
    for (int l = 2; l <= LA; ++l) line.write(asc, {++nicm, field(l, k), l, k});
}

void period_end() {
  const float t = static_cast<float>(wasp::period_end_days());
  const float c = NLOGPER >= NSTEPREF ? 1.0f : 0.0f;
  std::vector<float>& rec = work.rec;
  const std::size_t cells = static_cast<std::size_t>(LA - 1);
  auto cell_record = [&](io::Unit& u, auto&& value) {
    rec.resize(cells);
    for (int l = 2; l <= LA; ++l) rec[static_cast<std::size_t>(l - 2)] = value(l);
    gridlink::record(u, rec);
  };

  write_period_log(t);
  if (IFLWICM > 0) write_internal_flows(t);

  File hyd("TAMOHYD.INP", false, true), flw("TAMOFLW.INP", false, true), rme("TAMORME.INP", false, true);
  for (io::Unit* u : {&hyd.unit(), &flw.unit(), &rme.unit()}) gridlink::record(*u, t);

  face_and_vertical_flows();
  const RArr2& qz = work.qz;
  const float period = static_cast<float>(NLOGPER) * DT;
  for (int l = 2; l <= LA; ++l)
    HICMSTART(l) = (CELLAREA(l) * HICMSTART(l) + work.qnet(l) * period) * RCELLAREA(l);
  cell_record(hyd, [](int l) { return CELLAREA(l) * HICMSTART(l); });

  // The layer sources without rain and evaporation, which the program
  // takes from its own hydrology record.
  RArr2& qsum = work.qsum;
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) qsum(l, k) = QSUMLPF(l, k);
  for (int l = 2; l <= LA; ++l) qsum(l, KC) += EVPSLPF(l) - RAINLPF(l);
  for (int k = KC; k >= 1; --k) cell_record(flw, [&](int l) { return qsum(l, k); });
  cell_record(rme, [](int l) { return RAINLPF(l) - EVPSLPF(l); });

  rec.resize(static_cast<std::size_t>(NFACICM));
  for (int f = 1; f <= NFACICM; ++f) rec[static_cast<std::size_t>(f - 1)] = face_flow(f, c);
  gridlink::record(hyd, rec);
  rec.clear();
  for (int k = KS; k >= 1; --k)
    for (int l = 2; l <= LA; ++l) rec.push_back(interface_diffusivity(l, k));
  gridlink::record(hyd, rec);
  rec.clear();
  for (int k = KS; k >= 1; --k)
    for (int l = 2; l <= LA; ++l) rec.push_back(qz(l, k));
  gridlink::record(hyd, rec);

  if (twins()) {
    const io::FFormat& line = io::cached_format("(I8,E13.5,I8,I8)");
    {
      File asc("TAMOHYD.ASC", false);
      period_time(asc, t);
      legend(asc, kVolumes);
      const io::FFormat& vol = io::cached_format("(2I6,4F12.5)");
      for (int l = 2; l <= LA; ++l) vol.write(asc, {l - 1, l, HP(l), HPWQ(l), HICMSTART(l)});
      legend(asc, kFlows);
      const io::FFormat& face = io::cached_format("(I8,E13.5,3I8)");
      for (int f = 1; f <= NFACICM; ++f) face.write(asc, {f, face_flow(f, c), IDIR(f), LTAMO(f), KTAMO(f)});
      legend(asc, kDiffusivity);
      int nd = 0;
      for (int k = KS; k >= 1; --k)
        for (int l = 2; l <= LA; ++l) line.write(asc, {++nd, interface_diffusivity(l, k), l, k});
      legend(asc, kFlowZ);
      nd = 0;
      for (int k = KS; k >= 1; --k)
        for (int l = 2; l <= LA; ++l) line.write(asc, {++nd, qz(l, k), l, k});
      for (int l = 2; l <= LA; ++l) line.write(asc, {0, qz(l, KC), l, KC});
    }
    static io::FList list;
    const io::FFormat& layers = io::cached_format("(2I6,12E13.5/(12X,12E13.5))");
    {
      File asc("TAMOFLW.ASC", false);
      period_time(asc, t);
      io::fwrite(asc, "(/'  LICM     L    QSUMLPF(L,K) K=1,KC'/)", {});
      for (int l = 2; l <= LA; ++l) {
        list.clear();
        list << l - 1 << l;
        for (int k = 1; k <= KC; ++k) list << qsum(l, k);
        layers.write(asc, list);
      }
    }
    File asc("TAMORME.ASC", false);
    period_time(asc, t);
    for (int l = 2; l <= LA; ++l) layers.write(asc, {l - 1, l, RAINLPF(l) - EVPSLPF(l)});
  }

  if (ISTICM == 1) {
    write_scalar("SALICM.INP", "SALICM.ASC", " HYDRO SALINITY: NICM, SAL, LTAMO, KTAMO", SALLPF, t);
    write_scalar("TEMICM.INP", "TEMICM.ASC", " HYDRO TEMPERATURE: NICM, TEM, LTAMO, KTAMO", TEMLPF, t);
  }

  if (IFLWICM == 1) {
    {
      File f("HYDRLGY.INP", false, true);
      gridlink::record(f, t);
      cell_record(f, [](int l) { return RAINLPF(l); });
      cell_record(f, [](int l) { return EVPSLPF(l); });
      cell_record(f, [](int l) { return RINFLPF(l); });
    }
    if (twins()) {
      File asc("HYDRLGY.ASC", false);
      period_time(asc, t);
      gridlink::write_hydrology_text(asc, "(3I5,6E14.6)");
    }
  }
}

}  // namespace

void ICMLINK() {
  if (ILINK1ST == 1) {
    first_call();
    ILINK1ST = 0;
    return;
  }
  period_end();
}

}  // namespace tamo
