// RSTWMOD: the end-of-run restart file "RESTART.OUT" in the older short
// layout (five classes numbered the old way, no bed, sources, links or
// groundwater), without the cells listed in "RESTMOD.INP" (a count, then
// the column and row of each listed cell).
//
// Fields read: as RSTWRITE, for the five old classes; the cell map LIJMAP.
#include <algorithm>
#include <string>
#include <vector>

#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "restart/restart_io.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

using restart::at;

// The cells listed in "RESTMOD.INP"; a position outside the grid or on land
// gives 0, which matches no cell.
std::vector<int> listed_cells() {
  SatelliteFile f("RESTMOD.INP", 0);
  int count = 0;
  restart::side_record(f, [&](io::ListReader& r) { r >> count; });
  if (count < 0) restart::side_read_error(f.name(), f.text().line_number());
  std::vector<int> cells;
  for (int n = 0; n < count; ++n) {
    int i = 0, j = 0;
    restart::side_record(f, [&](io::ListReader& r) { r >> i >> j; });
    const bool inside = i >= LIJMAP.lbound(1) && i <= LIJMAP.ubound(1) &&
                        j >= LIJMAP.lbound(2) && j <= LIJMAP.ubound(2);
    cells.push_back(inside ? LIJMAP(i, j) : 0);
  }
  f.close();
  return cells;
}

}  // namespace

void RSTWMOD() {
  const std::vector<int> removed = listed_cells();
  restart::OutputFile out(99, "RESTART.OUT", true);
  if (out.ok()) {
    io::Unit& u = out.unit();
    restart::write_restart_header(u);
    restart::RealRecord a("(5E17.8)");
    restart::RealRecord rec("(13E17.8)");
    auto layers = [&](const RArr2& f, int L, int k0) {
      rec.clear();
      for (int K = k0; K <= KC; ++K) rec << at(f, L, K);
      rec.write(u);
    };
    const bool cohesive = NSED > 0;
    for (int L = 2; L <= LA; ++L) {
      if (std::find(removed.begin(), removed.end(), L) != removed.end()) continue;
      a.clear() << at(HP, L) << at(H1P, L) << at(HPWQ, L) << at(HPWQ1, L) << at(BELV, L);
      a.write(u);
      rec.clear() << at(UHDYE, L) << at(UHDY1E, L) << at(VHDXE, L) << at(VHDX1E, L);
      rec.write(u);
      for (const RArr2* f : {&U, &U1, &V, &V1}) layers(*f, L, 1);
      for (const RArr2* f : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN}) layers(*f, L, 0);
      const std::pair<const RArr2*, const RArr2*> plain[] = {{&SAL, &SAL1}, {&TEM, &TEM1}, {&DYE, &DYE1}};
      for (int j = 1; j <= 3; ++j)
        if (RSTOUTC(j) == 1) {
          layers(*plain[j - 1].first, L, 1);
          layers(*plain[j - 1].second, L, 1);
        }
      // The first cohesive class with its first bed layer; zeros in a run
      // without cohesive classes.
      if (RSTOUTC(4) == 1)
        for (auto [bed, water] : {std::pair{&SEDB, &SED}, std::pair{&SEDB1, &SED1}}) {
          rec.clear() << (cohesive ? at(*bed, L, 1, 1) : 0.0f);
          for (int K = 1; K <= KC; ++K) rec << (cohesive ? at(*water, L, K, 1) : 0.0f);
          rec.write(u);
        }
      if (RSTOUTC(5) == 1) {
        layers(SFL, L, 1);
        layers(SFL1, L, 1);
      }
    }
    const io::FFormat& counters = io::cached_format("(12I10)");
    io::FList ages;
    for (int j = 1; j <= 5; ++j) {
      if (RSTOUTC(j) != 1) continue;
      const int nc = restart::old_class_slot(j);
      for (const restart::BoundarySide& s : restart::boundary_sides())
        for (int m = 1; m <= s.count; ++m) {
          ages.clear();
          for (int K = 1; K <= KC; ++K) ages << (nc > 0 ? at(s.NOUT, m, K, nc) - N : 0);
          counters.write(u, ages);
          rec.clear();
          for (int K = 1; K <= KC; ++K) rec << (nc > 0 ? at(s.COUT, m, K, nc) : 0.0f);
          rec.write(u);
        }
    }
  }
  if (!out.close()) {
    restart::report_write_failure("RESTART.OUT", true);
    stop_run(1, "  WRITE ERROR ON FILE RESTART.OUT");
  }
}

}  // namespace tamo
