// Volume-elevation tables for wetting and drying, and the initial
// groundwater elevations.
//
// The table relates a level water surface to the plan area it wets and the
// volume it holds over the cells whose surface no open boundary prescribes:
// the cells in ascending bottom elevation, the area summing up from the
// lowest cell, the volume by the trapezoidal rule between consecutive
// bottoms, and a top row 10 m above the highest bottom. The level surface
// that holds the initial volume follows by linear interpolation.
//
// Fields read: IWETDRY, IRSTIN, IGWATER, LA, LC, BELV, HP, HDRYTH, CELLAREA,
// PBMASK, BELAGW, IL, JL. Fields written: NSURFEL, LSURFEL, BELSURF,
// ASURFEL, VOLSEL, VOLTOT, VOLTOT0, VOLWET, SELVOL, ASURVOL, AGWELV,
// AGWELV1, AGWELV2; "AVSEL.OUT", "GWELV.OUT"; removes "ZVOLBAL.OUT".
#include <algorithm>
#include <vector>

#include "control/setup.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

void volume_table() {
  // The volume balance of an earlier run starts afresh.
  io::remove_file("ZVOLBAL.OUT");
  io::Unit& out = open_output_file("AVSEL.OUT");

  // Cells in ascending bottom elevation, equal elevations in cell order.
  std::vector<int> cells;
  for (int l = 2; l <= LA; ++l)
    if (PBMASK(l) != 0.0f) cells.push_back(l);
  std::stable_sort(cells.begin(), cells.end(), [](int a, int b) { return BELV(a) < BELV(b); });
  NSURFEL = static_cast<int>(cells.size());
  const int rows = NSURFEL + 1;
  LSURFEL.allocate(std::max(NSURFEL, 1));
  for (RArr1* a : {&BELSURF, &ASURFEL, &VOLSEL}) a->allocate(rows);
  for (int m = 1; m <= NSURFEL; ++m) LSURFEL(m) = cells[static_cast<std::size_t>(m - 1)];

  out.write_line("   M    BELSURF     ASURFEL        VOLSEL");
  out.write_line("");
  const io::FFormat& row = io::cached_format("(1X,I3,2X,F10.5,2X,E12.4,2X,E12.4)");
  auto write_row = [&](int m) { row.write(out, {m, BELSURF(m), ASURFEL(m), VOLSEL(m)}); };
  if (NSURFEL >= 1) {
    BELSURF(1) = BELV(LSURFEL(1));
    ASURFEL(1) = CELLAREA(LSURFEL(1));
    VOLSEL(1) = 0.0f;
    write_row(1);
    for (int m = 2; m <= NSURFEL; ++m) {
      const int l = LSURFEL(m);
      BELSURF(m) = BELV(l);
      ASURFEL(m) = ASURFEL(m - 1) + CELLAREA(l);
      VOLSEL(m) = VOLSEL(m - 1) + 0.5f * (BELSURF(m) - BELSURF(m - 1)) * (ASURFEL(m) + ASURFEL(m - 1));
      write_row(m);
    }
    const int n = NSURFEL;
    BELSURF(n + 1) = BELV(LSURFEL(n)) + 10.0f;
    ASURFEL(n + 1) = ASURFEL(n);
    VOLSEL(n + 1) = VOLSEL(n) + 0.5f * (BELSURF(n + 1) - BELSURF(n)) * 2.0f * ASURFEL(n);
    write_row(n + 1);
  }

  VOLTOT = VOLWET = 0.0f;
  for (int l = 2; l <= LA; ++l) {
    if (PBMASK(l) == 0.0f) continue;
    const float v = CELLAREA(l) * HP(l);
    VOLTOT += v;
    if (HP(l) > HDRYTH) VOLWET += v;
  }
  for (int m = 1; m <= NSURFEL; ++m)
    if (VOLSEL(m) <= VOLTOT && VOLTOT < VOLSEL(m + 1)) {
      const float span = VOLSEL(m + 1) - VOLSEL(m);
      const float w1 = (VOLSEL(m + 1) - VOLTOT) / span;
      const float w2 = (VOLTOT - VOLSEL(m)) / span;
      ASURVOL = w1 * ASURFEL(m) + w2 * ASURFEL(m + 1);
      SELVOL = w1 * BELSURF(m) + w2 * BELSURF(m + 1);
    }
  VOLTOT0 = VOLTOT;

  out.write_line("");
  out.write_line("");
  io::fwrite(out, "(2X,F10.5,2X,E12.4,2X,E12.4,2X,E12.4)", {SELVOL, ASURVOL, VOLTOT, VOLWET});
  io::close(1);
}

// Groundwater table at a cold start: at the bed under wet cells; under dry
// cells at the level surface of the initial volume, but not above the bed
// and not below the bottom of the groundwater layer.
void groundwater_elevations() {
  for (RArr1* a : {&AGWELV, &AGWELV1, &AGWELV2}) a->ensure(LC);
  for (int l = 2; l <= LA; ++l) {
    float e;
    if (HP(l) > HDRYTH)
      e = BELV(l);
    else if (SELVOL > BELAGW(l))
      e = std::min(SELVOL, BELV(l));
    else
      e = BELAGW(l);
    AGWELV(l) = AGWELV1(l) = AGWELV2(l) = e;
  }
  io::Unit& out = open_output_file("GWELV.OUT");
  out.write_line("   I   J    BELELV      BELAGW        AGWELV");
  out.write_line("");
  out.write_line("");
  out.write_line("");
  const io::FFormat& row = io::cached_format("(1X,2I5,3(2X,F10.5))");
  for (int l = 2; l <= LA; ++l) row.write(out, {IL(l), JL(l), BELV(l), BELAGW(l), AGWELV(l)});
  io::close(1);
}

}  // namespace

void build_volume_tables() {
  if (IWETDRY >= 1 && IWETDRY <= 98) volume_table();
  if (IGWATER > 0 && IRSTIN == 0) groundwater_elevations();
}

}  // namespace tamo
