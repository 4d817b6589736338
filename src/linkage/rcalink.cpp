// Linkage files of the whole-grid water-quality program.
//
// Its records are whole grid arrays: ICOLS x JROWS reals, column index
// fastest, the value of water cell L at (IL(L), JL(L)) and the record's
// fill value everywhere else. Its period records are stamped with the time
// at the middle of the averaging period.
//
// The first call (ILINK1ST = 1, at the end of the first averaging period)
// reads "TAMO.RCA", writes the flow map, "TAMORCA.LOG", the inflow cells and
// the grid geometry "GCM_GEOM", empties the period files, and then, like
// every call, appends the period: the layer face flows, the vertical flows
// recomputed from the same face flows (each layer taking its thickness
// fraction of the column's volume change), the vertical mixing, the surface
// elevation at the start of the period and its change over the period from
// the net inflow of every column, salinity, temperature and the hydrology.
//
// Fields read: the period means UHLPF, VHLPF, WLPF, QSUMLPF, QSUMELPF,
// SALLPF, TEMLPF, RAINLPF, EVPSLPF, EVPGLPF, RINFLPF, GWLPF, QCHANULPF,
// QCHANVLPF and those of the flow map; HP, AB as they stand; DZC, DZG,
// DYFACU, DXFACV, CELLAREA, RCELLAREA, HSTATIC, PBMASK, SWVEL, DXCON,
// DYCON, DXCELL, DYCELL, IJCT, LIJMAP, IL, JL, LNCELL, the channel links,
// the clock and the averaging counter. Written: ILINK1ST, IASCRCA,
// IDMPRCA, JDMPRCA, NINTFL, HSTART and the files. The period means are left
// as they are (the vertical velocity is recomputed in a copy), so the
// residual writers after this one see the true means.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "linkage/gridlink.hpp"
#include "linkage/linkage.hpp"
#include "linkage/wasp.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/gridlink.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

using wasp::File;

// Work of one period, sized at the first call and reused.
struct Work {
  RArr2 qx, qy;      // (L, K) layer flows through the west and south faces (m3/s)
  RArr2 w;           // (L, 0..KC) vertical velocity recomputed from the face flows (m/s, upward)
  RArr1 qine, qoute;  // (L) column inflow through the west and south faces, outflow through east and north (m3/s)
  RArr1 sels, dsel, sele;  // (L) start elevation, its change over the period, end elevation (m)
  std::vector<float> grid, inflow, qint;
};
Work work;

// ---- Grid records -------------------------------------------------------------

std::size_t grid_at(int i, int j) {
  return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ICOLS) + static_cast<std::size_t>(i - 1);
}

// A grid record of the water cells' values on the fill value.
template <class F>
void grid_record(io::Unit& u, float fill, F&& value) {
  std::fill(work.grid.begin(), work.grid.end(), fill);
  for (int l = 2; l <= LA; ++l) work.grid[grid_at(IL(l), JL(l))] = value(l);
  gridlink::record(u, work.grid);
}

void zero_record(io::Unit& u) {
  std::fill(work.grid.begin(), work.grid.end(), 0.0f);
  gridlink::record(u, work.grid);
}

// A grid record of the cells whose type lies in lo..hi, on the fill value.
template <class F>
void type_record(io::Unit& u, float fill, F&& value) {
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      const int type = IJCT(i, j), l = LIJMAP(i, j);
      const float v = (type >= 1 && type <= 5 && l >= 1 && l <= LC) ? value(type, l) : fill;
      work.grid[grid_at(i, j)] = v;
    }
  gridlink::record(u, work.grid);
}

// ---- Text blocks --------------------------------------------------------------

void middle_time(io::Unit& u, float t) {
  io::fwrite(u, "(' TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD = ',F12.6,/)", {t});
}

// A labelled block: per water cell its index, column, row and n values.
template <class F>
void block(io::Unit& u, const char* label, int n, F&& value) {
  static io::FList list;
  io::fwrite(u, "(A,/)", {label});
  const io::FFormat& line = io::cached_format("(3I5,6F15.6/(15X,6F15.6))");
  for (int l = 2; l <= LA; ++l) {
    list.clear();
    list << l << IL(l) << JL(l);
    for (int m = 1; m <= n; ++m) list << value(l, m);
    line.write(u, list);
  }
  io::fwrite(u, "(/,/)", {});
}

bool twins() { return IASCRCA == 1; }

// ---- Start-up -----------------------------------------------------------------

void read_controls() {
  wasp::ControlReader r("TAMO.RCA");
  r.card("THE CONTROL VALUES", 4);
  r.value(IASCRCA, "IASCRCA");
  r.value(IDMPRCA, "IDMPRCA");
  r.value(JDMPRCA, "JDMPRCA");
}

void write_geometry() {
  File geom("GCM_GEOM", true, true);
  std::vector<float> layers(2 * static_cast<std::size_t>(KC + 1), 0.0f);
  for (int k = KC; k >= 1; --k) layers[static_cast<std::size_t>(KC - k)] = DZC(k);
  for (int k = KC - 1; k >= 1; --k) layers[static_cast<std::size_t>(KC + 1 + KC - k)] = DZG(k);
  gridlink::record(geom, layers);
  type_record(geom, 1.0E-6f, [](int, int l) { return HSTATIC(l); });
  constexpr float kDiagonal = 0.70710677f;  // corner cells: the size across the cut
  type_record(geom, DXCON, [&](int type, int l) { return type <= 4 ? DXCELL(l) * kDiagonal : DXCELL(l); });
  type_record(geom, DYCON, [&](int type, int l) { return type <= 4 ? DYCELL(l) * kDiagonal : DYCELL(l); });
  type_record(geom, 0.0f, [](int, int) { return 1.0f; });
}

void start_up() {
  read_controls();
  gridlink::check_cells("TAMO.RCA", IDMPRCA, JDMPRCA);
  work.qx.ensure(LC, KC);
  work.qy.ensure(LC, KC);
  work.w.ensure(LC, Dim(0, KC));
  for (RArr1* a : {&work.qine, &work.qoute, &work.sels, &work.dsel, &work.sele, &HSTART}) a->ensure(LC);
  work.grid.assign(static_cast<std::size_t>(ICOLS) * static_cast<std::size_t>(JROWS), 0.0f);

  gridlink::build_flow_map(IDMPRCA, JDMPRCA, true);
  gridlink::write_flow_map();
  {
    File log("TAMORCA.LOG", true);
    io::fwrite(log, "(' NROW,NCOL,NLAYR = ',3I10,/)", {ICOLS, JROWS, KC});
    io::fwrite(log, "(' NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP = ',I10,/)", {NINTFL});
    io::fwrite(log, "(' ROW, COLUMN INDICES OF DUMP CELL = ',2I10,/)", {IDMPRCA, JDMPRCA});
    io::fwrite(log, "(' SIMULATION STARTING TIME IN DAYS = ',F12.6,/)", {TUNIT * TSTART / 86400.0f});
  }
  gridlink::write_inflow_cells("INFLWIJ.DAT");
  for (int l = 1; l <= LC; ++l) HSTART(l) = HSTATIC(l);
  write_geometry();
  for (const char* name : {"TAMOHYD.INP", "INFLOW.DAT", "HYDRLGY.INP", "INTFLW.INP"}) gridlink::empty(name);
  if (twins())
    for (const char* name : {"TAMOHYD.ASC", "HYDRLGY.ASC", "INTFLW.ASC"}) gridlink::empty(name);
}

// ---- Period -------------------------------------------------------------------

// Times of the period end and middle (days). With dynamic steps both come
// from the model clock: the period holds the base steps counted by the
// averaging up to this pass.
void period_times(float& tend, float& tmid) {
  if (IDTDYN != 0) {
    const int steps = NMMTCNT - 1 + std::max(NSTEPINC, 1);
    const double start = TIMESEC - static_cast<double>(steps) * DT;
    tend = static_cast<float>(TIMESEC / 86400.0);
    tmid = static_cast<float>(0.5 * (start + TIMESEC) / 86400.0);
    return;
  }
  const double t0 = static_cast<double>(TUNIT) * TSTART;
  tend = static_cast<float>((static_cast<double>(N) * DT + t0) / 86400.0);
  tmid = static_cast<float>((static_cast<double>(N - NLOGPER / 2) * DT + t0) / 86400.0);
}

// Layer face flows, the column inflows and outflows with the channel links,
// and the vertical velocity of the interfaces 1..KS summed up from the
// bottom (m/s), 0 at open-boundary cells.
void flows() {
  RArr2 &qx = work.qx, &qy = work.qy, &w = work.w;
  RArr1 &qine = work.qine, &qoute = work.qoute;
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) {
      qx(l, k) = DYFACU(l) * DZC(k) * UHLPF(l, k);
      qy(l, k) = DXFACV(l) * DZC(k) * VHLPF(l, k);
    }
  for (int l = 2; l <= LA; ++l) {
    qine(l) = 0.0f;
    qoute(l) = 0.0f;
  }
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      qine(l) += qx(l, k) + qy(l, k);
      qoute(l) += qx(l + 1, k) + qy(LNCELL(l), k);
    }
  for (int i = 1; i <= NMDCH; ++i) {
    const float qu = QCHANULPF(i), qv = QCHANVLPF(i);
    const int type = ICHNTYP(i);
    if (type == 1 || type == 3) {
      qine(LCHNH(i)) += qu;
      qoute(LCHNU(i)) += qu;
    }
    if (type == 2 || type == 3) {
      qine(LCHNH(i)) += qv;
      qoute(LCHNV(i)) += qv;
    }
  }
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) w(l, k) = WLPF(l, k);
  if (KC == 1) return;
  for (int k = 1; k <= KS; ++k) {
    const float dz = DZC(k);
    for (int l = 2; l <= LA; ++l) {
      const int ln = LNCELL(l);
      const float qin = DYFACU(l) * UHLPF(l, k) + DXFACV(l) * VHLPF(l, k);
      const float qout = DYFACU(l + 1) * UHLPF(l + 1, k) + DXFACV(ln) * VHLPF(ln, k);
      w(l, k) = SWVEL(l) * (w(l, k - 1) + RCELLAREA(l) * (dz * (qin - qout - QSUMELPF(l) - qine(l) + qoute(l)) +
                                                          QSUMLPF(l, k)));
    }
  }
}

// Change of the surface elevation over the period (m) from the net inflow
// of every column, its rain, evaporation and infiltration and the flows of
// the sources, structures and pairs; open-boundary cells take the current
// depth instead.
void elevation_change() {
  RArr1& dsel = work.dsel;
  const float period = static_cast<float>(NLOGPER) * DT;
  auto f = [&](int l) { return PBMASK(l) * period * RCELLAREA(l); };
  auto water = [](int l) { return l >= 2 && l <= LA; };
  for (int l = 2; l <= LA; ++l)
    dsel(l) = f(l) * (work.qine(l) - work.qoute(l) + RAINLPF(l) - EVPSLPF(l) - RINFLPF(l));
  const std::vector<float>& q = work.qint;
  auto column = [&](int line) {
    float s = 0.0f;
    for (int k = 1; k <= KC; ++k) s += gridlink::qintfl(q, line, k);
    return s;
  };
  for (int n = 1; n <= NQSIJ; ++n) {
    const int l = LIJMAP(IQSIJ(n), JQSIJ(n));
    if (water(l)) dsel(l) += f(l) * (work.inflow[static_cast<std::size_t>(n - 1)] + column(n));
  }
  for (int m = 1; m <= NQCTL; ++m) {
    const float s = column(NQSIJ + m);
    const int lu = LIJMAP(ICTLUP(m), JCTLUP(m));
    if (water(lu)) dsel(lu) -= f(lu) * s;
    if (ICTLDN(m) > 0) {
      const int ld = LIJMAP(ICTLDN(m), JCTLDN(m));
      if (water(ld)) dsel(ld) += f(ld) * s;
    }
  }
  for (int m = 1; m <= NQWR; ++m) {
    const int kw = KWRUP(m);
    const float s = (kw >= 1 && kw <= KC) ? gridlink::qintfl(q, NQSIJ + NQCTL + m, kw) : 0.0f;
    const int lw = LIJMAP(IWRUP(m), JWRUP(m)), lr = LIJMAP(IWRDN(m), JWRDN(m));
    if (water(lw)) dsel(lw) -= f(lw) * s;
    if (water(lr)) dsel(lr) += f(lr) * s;
  }
  for (int l = 2; l <= LA; ++l) {
    HSTART(l) = (1.0f - PBMASK(l)) * HP(l) + PBMASK(l) * (HSTART(l) + dsel(l));
    work.sele(l) = HSTART(l) - HSTATIC(l);
  }
}

void period(float tend, float tmid) {
  {
    File log("TAMORCA.LOG", false);
    middle_time(log, tmid);
  }
  gridlink::form_inflows(work.inflow);
  gridlink::append_inflows(tend, work.inflow);
  gridlink::form_internal_flows(work.qint);
  {
    File f("INTFLW.INP", false, true);
    gridlink::record(f, work.qint);
  }
  if (twins()) {
    File asc("INTFLW.ASC", false);
    middle_time(asc, tmid);
    gridlink::write_internal_flows_text(asc, work.qint);
  }

  flows();
  const RArr2 &qx = work.qx, &qy = work.qy, &w = work.w;
  File hyd("TAMOHYD.INP", false, true);
  std::optional<File> asc;
  if (twins()) {
    asc.emplace("TAMOHYD.ASC", false);
    middle_time(*asc, tmid);
  }
  gridlink::record(hyd, tmid);
  for (int k = KC; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return qx(l, k); });
  if (asc) block(*asc, " L,I(ROW),J(COL),QX(I,J,K),K=1,KC ", KC, [&](int l, int k) { return qx(l, k); });
  for (int k = KC; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return qy(l, k); });
  if (asc) block(*asc, " L,I(ROW),J(COL),QY(I,J,K),K=1,KC ", KC, [&](int l, int k) { return qy(l, k); });
  if (KC > 1) {
    zero_record(hyd);
    for (int k = KC; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return CELLAREA(l) * w(l, k); });
    if (asc) block(*asc, " L,I(ROW),J(COL),QZ(I,J,K),K=1,KS ", KS, [&](int l, int k) { return CELLAREA(l) * w(l, k); });
    zero_record(hyd);
    zero_record(hyd);
    for (int k = KS; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return HP(l) * AB(l, k); });
    if (asc) block(*asc, " L,I(ROW),J(COL),AZ(I,J,K),K=1,KS ", KS, [&](int l, int k) { return HP(l) * AB(l, k); });
  }
  RArr1 &sels = work.sels, &dsel = work.dsel, &sele = work.sele;
  for (int l = 2; l <= LA; ++l) sels(l) = HSTART(l) - HSTATIC(l);
  grid_record(hyd, 0.0f, [&](int l) { return sels(l); });
  if (asc) block(*asc, " L,I(ROW),J(COL),SURFELV START AVG INTERVAL", 1, [&](int l, int) { return sels(l); });
  elevation_change();
  grid_record(hyd, 0.0f, [&](int l) { return dsel(l); });
  if (asc) {
    block(*asc, " L,I(ROW),J(COL),DEL SURFELV OVER INTERVAL", 1, [&](int l, int) { return dsel(l); });
    block(*asc, " L,I(ROW),J(COL),SELS(I,J),SELE(I,J),DSEL(I,J) ", 4, [&](int l, int m) {
      const float v[4] = {sels(l), HSTART(l), dsel(l), sele(l)};
      return v[m - 1];
    });
  }
  for (int k = KC; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return SALLPF(l, k); });
  if (asc) block(*asc, " L,I(ROW),J(COL),SAL(I,J,K),K=1,KC ", KC, [](int l, int k) { return SALLPF(l, k); });
  for (int k = KC; k >= 1; --k) grid_record(hyd, 0.0f, [&](int l) { return TEMLPF(l, k); });
  if (asc) block(*asc, " L,I(ROW),J(COL),TEM(I,J,K),K=1,KC ", KC, [](int l, int k) { return TEMLPF(l, k); });
  asc.reset();

  {
    File hyd2("HYDRLGY.INP", false, true);
    gridlink::record(hyd2, tmid);
    grid_record(hyd2, 0.0f, [](int l) { return RAINLPF(l); });
    grid_record(hyd2, 0.0f, [](int l) { return EVPSLPF(l); });
    grid_record(hyd2, 0.0f, [](int l) { return RINFLPF(l); });
  }
  if (twins()) {
    File txt("HYDRLGY.ASC", false);
    middle_time(txt, tmid);
    gridlink::write_hydrology_text(txt, "(3I5,6F15.6)");
  }
}

}  // namespace

void RCALINK() {
  if (ILINK1ST == 1) {
    ILINK1ST = 0;
    start_up();
  }
  float tend = 0.0f, tmid = 0.0f;
  period_times(tend, tmid);
  period(tend, tmid);
}

}  // namespace tamo
