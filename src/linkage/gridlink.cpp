// Shared pieces of the linkage files of the eutrophication program and of
// the whole-grid water-quality program.
//
// Fields read: NQSIJ, IQSIJ, JQSIJ, QSS, NSERQS, NQCTL, ICTLUP, JCTLUP,
// ICTLDN, JCTLDN, NQWR, IWRUP, JWRUP, KWRUP, IWRDN, JWRDN, QWR, NSERWR,
// NMDCH, ICHNH, JCHNH, ICHNU, JCHNU, ICHNV, JCHNV, ICOLS, JROWS, KC, DZC and
// the period means QSERTPLPF, QSERTNLPF, QCTLLPF, QWRSLPF, QCHANULPF,
// QCHANVLPF, and for the hydrology text RAINLPF, EVPSLPF, EVPGLPF, RINFLPF,
// GWLPF, IL, JL. Written: NINTFL and the files.
#include "linkage/gridlink.hpp"

#include <algorithm>
#include <string>

#include "linkage/wasp.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/residual.hpp"

namespace tamo::gridlink {

namespace {

std::vector<Line> map_lines;

// Indices are 1-based and both ends count as inside. Only the rectangle is tested, not whether the
// cell is an active one.
bool on_grid(int i, int j) { return i >= 1 && i <= ICOLS && j >= 1 && j <= JROWS; }

[[noreturn]] void off_grid(const std::string& what, int i, int j) {
  fatal({" " + what + " LIES OUTSIDE THE GRID", io::fstring("('  AT I, J = ',2I6)", {i, j})}, {6, 8, 7});
}

}  // namespace

void build_flow_map(int idmp, int jdmp, bool written) {
  map_lines.clear();
  NINTFL = 0;
  if (!written) return;
  for (int n = 1; n <= NQSIJ; ++n) map_lines.push_back({idmp, jdmp, IQSIJ(n), JQSIJ(n), Kind::Source, n});
  for (int m = 1; m <= NQCTL; ++m) {
    // A downstream index of 0 or less means the structure has no receiving cell on the grid, so
    // the dump cell takes that end.
    if (ICTLDN(m) > 0)
      map_lines.push_back({ICTLUP(m), JCTLUP(m), ICTLDN(m), JCTLDN(m), Kind::Structure, m});
    else
      map_lines.push_back({ICTLUP(m), JCTLUP(m), idmp, jdmp, Kind::Structure, m});
  }
  for (int m = 1; m <= NQWR; ++m) map_lines.push_back({IWRUP(m), JWRUP(m), IWRDN(m), JWRDN(m), Kind::Pair, m});
  // An index of 1 or less means the link has no such channel cell and gets no line. Each line runs
  // from channel cell to host cell.
  for (int i = 1; i <= NMDCH; ++i)
    if (ICHNU(i) > 1) map_lines.push_back({ICHNU(i), JCHNU(i), ICHNH(i), JCHNH(i), Kind::ChannelU, i});
  for (int i = 1; i <= NMDCH; ++i)
    if (ICHNV(i) > 1) map_lines.push_back({ICHNV(i), JCHNV(i), ICHNH(i), JCHNH(i), Kind::ChannelV, i});
  NINTFL = static_cast<int>(map_lines.size());
}

const std::vector<Line>& lines() { return map_lines; }

// Stops at the first bad cell, since off_grid never returns. The tests on optional cells use the
// same conditions as build_flow_map, so a cell the map would skip is not rejected; change both
// together.
void check_cells(std::string_view control, int idmp, int jdmp) {
  if (!on_grid(idmp, jdmp)) off_grid("THE DUMP CELL OF FILE " + std::string(control), idmp, jdmp);
  auto check = [](bool ok, const char* what, int n, int i, int j) {
    if (!ok) off_grid(std::string(what) + " " + std::to_string(n) + " OF TAMO.INP", i, j);
  };
  for (int n = 1; n <= NQSIJ; ++n) check(on_grid(IQSIJ(n), JQSIJ(n)), "FLOW SOURCE", n, IQSIJ(n), JQSIJ(n));
  for (int m = 1; m <= NQCTL; ++m) {
    check(on_grid(ICTLUP(m), JCTLUP(m)), "THE UPSTREAM CELL OF STRUCTURE", m, ICTLUP(m), JCTLUP(m));
    if (ICTLDN(m) > 0)
      check(on_grid(ICTLDN(m), JCTLDN(m)), "THE DOWNSTREAM CELL OF STRUCTURE", m, ICTLDN(m), JCTLDN(m));
  }
  for (int m = 1; m <= NQWR; ++m) {
    check(on_grid(IWRUP(m), JWRUP(m)), "THE WITHDRAWAL CELL OF PAIR", m, IWRUP(m), JWRUP(m));
    check(on_grid(IWRDN(m), JWRDN(m)), "THE RETURN CELL OF PAIR", m, IWRDN(m), JWRDN(m));
  }
  auto channel = [](bool ok, const char* what, int n, int i, int j) {
    if (!ok) off_grid(std::string(what) + " OF CHANNEL LINK " + std::to_string(n) + " OF MODCHAN.INP", i, j);
  };
  for (int i = 1; i <= NMDCH; ++i) {
    channel(on_grid(ICHNH(i), JCHNH(i)), "THE HOST CELL", i, ICHNH(i), JCHNH(i));
    if (ICHNU(i) > 1) channel(on_grid(ICHNU(i), JCHNU(i)), "THE FIRST CHANNEL CELL", i, ICHNU(i), JCHNU(i));
    if (ICHNV(i) > 1) channel(on_grid(ICHNV(i), JCHNV(i)), "THE SECOND CHANNEL CELL", i, ICHNV(i), JCHNV(i));
  }
}

void write_flow_map() {
  wasp::File f("FLWMAP.INP", true);
  const io::FFormat& fmt = io::cached_format("(4I10)");
  for (const Line& l : map_lines) fmt.write(f, {l.i1, l.j1, l.i2, l.j2});
}

void write_inflow_cells(std::string_view name) {
  wasp::File f(name, true);
  io::Unit& u = f;
  u.write_line(" LOCATION OF INFLOWS ");
  u.write_line("");
  u.write_line(" INFLOW #   ROW INDEX   COLUMN INDEX ");
  u.write_line("");
  const io::FFormat& fmt = io::cached_format("(2X,I5,7X,I5,7X,I5)");
  for (int n = 1; n <= NQSIJ; ++n) fmt.write(u, {n, IQSIJ(n), JQSIJ(n)});
}

namespace {

// Flow series of source n, 0 for none.
int source_series(int n) { return NSERQS(n, 0) >= 1 ? NSERQS(n, 0) : 0; }

}  // namespace

void form_inflows(std::vector<float>& inflow) {
  // The clamp keeps a negative count from turning into a huge unsigned size.
  inflow.assign(static_cast<std::size_t>(std::max(NQSIJ, 0)), 0.0f);
  for (int n = 1; n <= NQSIJ; ++n) {
    const int ns = source_series(n);
    float q = 0.0f;
    for (int k = 1; k <= KC; ++k) q += std::max(QSS(k, n), 0.0f);
    if (ns > 0)
      for (int k = 1; k <= KC; ++k) q += QSERTPLPF(k, ns);
    inflow[static_cast<std::size_t>(n - 1)] = q;
  }
}

void append_inflows(float time, const std::vector<float>& inflow) {
  // Static to reuse its storage between calls, hence the clear before filling.
  static io::FList list;
  list.clear();
  list << time;
  for (float q : inflow) list << q;
  wasp::File f("INFLOW.DAT", false);
  io::cached_format("(F12.6,13F12.4)").write(f, list);
}

void form_internal_flows(std::vector<float>& q) {
  q.assign(static_cast<std::size_t>(NINTFL) * static_cast<std::size_t>(std::max(KC, 0)), 0.0f);
  auto at = [&](int line, int k) -> float& {
    return q[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(NINTFL) + static_cast<std::size_t>(line - 1)];
  };
  for (int line = 1; line <= NINTFL; ++line) {
    const Line& l = map_lines[static_cast<std::size_t>(line - 1)];
    switch (l.kind) {
      case Kind::Source: {
        const int ns = source_series(l.n);
        // Takes only the negative part of QSS, the complement of what form_inflows counts.
        for (int k = 1; k <= KC; ++k) at(line, k) = std::min(QSS(k, l.n), 0.0f) + (ns > 0 ? QSERTNLPF(k, ns) : 0.0f);
        break;
      }
      case Kind::Structure:
        for (int k = 1; k <= KC; ++k) at(line, k) = QCTLLPF(k, l.n);
        break;
      case Kind::Pair: {
        const int kw = KWRUP(l.n), ns = NSERWR(l.n);
        // A pair acts in the single layer KWRUP; its other layers keep the zero from assign, as
        // does the whole line when KWRUP is outside 1 to KC.
        if (kw >= 1 && kw <= KC) at(line, kw) = QWR(l.n) + (ns >= 1 ? QWRSLPF(ns) : 0.0f);
        break;
      }
      case Kind::ChannelU:
        // The channel mean has no layer index, so DZC shares it out: a flow of 10 with DZC = 0.25
        // gives 2.5 in that layer.
        for (int k = 1; k <= KC; ++k) at(line, k) = QCHANULPF(l.n) * DZC(k);
        break;
      case Kind::ChannelV:
        for (int k = 1; k <= KC; ++k) at(line, k) = QCHANVLPF(l.n) * DZC(k);
        break;
    }
  }
}

void write_internal_flows_text(io::Unit& u, const std::vector<float>& q) {
  static io::FList list;
  io::fwrite(u, "(' NQINTFL,QINTFL ',/)", {});
  // The inner group repeats for further values, and its 7X matches the width of I5,2X. With KC =
  // 8, six flows stand beside the line number and two on an indented second row.
  const io::FFormat& fmt = io::cached_format("(I5,2X,6E15.6/(7X,6E15.6))");
  for (int line = 1; line <= NINTFL; ++line) {
    list.clear();
    list << line;
    for (int k = 1; k <= KC; ++k) list << qintfl(q, line, k);
    fmt.write(u, list);
  }
}

// The caller's format must accept three integers followed by five reals, in the order of the
// heading.
void write_hydrology_text(io::Unit& u, std::string_view line_format) {
  io::fwrite(u, "(' L,I(ROW),J(ROW),RAINLPF(I,J),EVPSLPF(I,J),EVPGLPF(I,J),RINFLPF(I,J),GWLPF(I,J) ',/)", {});
  const io::FFormat& line = io::cached_format(line_format);
  for (int l = 2; l <= LA; ++l)
    line.write(u, {l, IL(l), JL(l), RAINLPF(l), EVPSLPF(l), EVPGLPF(l), RINFLPF(l), GWLPF(l)});
}

// Opens the file and deletes it on closing, so no file of that name remains afterwards.
void empty(std::string_view name) {
  const int unit = io::free_unit();
  if (unit == 0) fatal(" NO FREE UNIT FOR FILE " + std::string(name), {6, 8, 7});
  io::open(unit, name);
  io::close(unit, io::CloseMode::Delete);
}

void record(io::Unit& u, const float* values, std::size_t n) {
  static const float none = 0.0f;
  // A count of zero still writes a record, of zero bytes; the address of none stands in because
  // values may then be null.
  u.write_record(n > 0 ? static_cast<const void*>(values) : &none, n * sizeof(float));
}

}  // namespace tamo::gridlink
