// Initial water-column and bed files of the satellite stage. Every holding
// field first takes its uniform value from the cards; a class that starts
// cold and whose initial-state option asks for a file then reads it, one
// record per water cell in cell order (three leading integers per record
// when the file's layout switch is not 0, read and passed over). Layer
// values run from the bottom layer up.
//
// Fields written: SALIC, TEMIC, TEMBL, DYEIC, SFLIC, TOXWIC, ITXWFMT,
// TOXBIC, ITXBFMT, SEDWIC, SEDBIC, ISEDBFMT, SNDWIC, SNDBIC, ISNDBFMT,
// BEDLINIT, BEDBINIT, BEDDINIT with their form flags, ICONSMAP; the storage
// of the outflow memory COUTx, NOUTx. Fields read: TRANSW, CLASSOPT,
// RSTINC, IRSTIN, IRESTRAN, TEMREF, ITEMBPRF, NTEMBL, ITOXICO, TOXCON0,
// TOXBCON0, ISEDICO, SEDCON0, SEDBCON0, ICONSOL, KC, KB, the class counts.
#include <algorithm>
#include <string>

#include "input/cards_sediment.hpp"
#include "input/sat_common.hpp"
#include "input/sat_files.hpp"
#include "input/satellite.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

using sat_detail::check_bed_layers;
using sat_detail::skip_header;

// The records of one block, cells 2..LA: n values each into slot(l, k).
template <class Slot>
void read_cells(SatelliteFile& f, int sw, int n, Slot slot) {
  for (int l = 2; l <= LA; ++l)
    f.read_with([&](io::ListReader& r) {
      if (sw != 0) r.skip().skip().skip();
      for (int k = 1; k <= n; ++k) r >> slot(l, k);
    });
}

// A water-column file of one block: 4 header lines, the layout switch, KC
// values per cell.
void read_water_file(const char* name, RArr2& field) {
  SatelliteFile f(name, 4);
  int sw = 0;
  f.read_untested(sw);
  read_cells(f, sw, KC, [&](int l, int k) -> float& { return field(l, k); });
}

// A water-column file of one block per class member (8 header lines each):
// the layout switch (and, for the toxics, a layout value kept in fmt), then
// KC values per cell.
void read_water_blocks(const char* name, RArr3& field, int members, IArr1* fmt) {
  SatelliteFile f(name, 8);
  for (int m = 1; m <= members; ++m) {
    if (m > 1) skip_header(f, 8);
    int sw = 0, form = 0;
    if (fmt)
      f.read_untested(sw, form);
    else
      f.read_untested(sw);
    if (fmt) (*fmt)(m) = form;
    read_cells(f, sw, KC, [&](int l, int k) -> float& { return field(l, k, m); });
  }
}

// A bed file of one block per class member: the layout switch, a layout
// value kept in fmt and the layer count NL, then NL values per cell into
// bed layers 1..NL; with `clear` the member's layers start at zero first.
void read_bed_blocks(const char* name, RArr3& field, int members, IArr1& fmt, bool clear) {
  SatelliteFile f(name, 8);
  for (int m = 1; m <= members; ++m) {
    if (m > 1) skip_header(f, 8);
    int sw = 0, form = 0, nl = 0;
    f.read_untested(sw, form, nl);
    fmt(m) = form;
    check_bed_layers(f, nl);
    if (clear)
      for (int k = 1; k <= KB; ++k)
        for (int l = 2; l <= LA; ++l) field(l, k, m) = 0.0f;
    read_cells(f, sw, nl, [&](int l, int k) -> float& { return field(l, k, m); });
  }
}

// A bed-property file: its form flag, the layout switch and NL; records
// only when the flag is above 0, the field then starting at zero.
void read_bed_property(const char* name, RArr2& field, int& form) {
  SatelliteFile f(name, 8);
  int sw = 0, nl = 0;
  f.read_untested(form, sw, nl);
  if (form <= 0) return;
  check_bed_layers(f, nl);
  field.fill(0.0f);
  read_cells(f, sw, nl, [&](int l, int k) -> float& { return field(l, k); });
}

void salinity() {
  SALIC.fill(0.0f);
  if (TRANSW(1) > 0 && cold_start_test_a(1) && IRESTRAN == 0 && CLASSOPT(1) > 0) read_water_file("SALT.INP", SALIC);
}

// Temperature, and the bed-temperature profile when the temperature file
// was read on a cold start and the profile is not built from the cell's bed
// temperature.
void temperature() {
  // Only a cold start from the temperature file reads the field, so only
  // that start fills it.
  if (!(TRANSW(2) > 0 && cold_start_test_a(2) && IRESTRAN == 0 && CLASSOPT(2) == 1)) return;
  TEMIC.fill(TEMREF);
  read_water_file("TEMP.INP", TEMIC);
  if (IRSTIN == 0 && ITEMBPRF == 0) {
    SatelliteFile f("TEMPB.INP", 4);
    int sw = 0;
    f.read_untested(sw);
    read_cells(f, sw, NTEMBL, [](int l, int m) -> float& { return TEMBL(l, m); });
  }
}

void dye_and_tracer() {
  DYEIC.fill(0.0f);
  if (TRANSW(3) > 0 && cold_start_test_a(3) && IRESTRAN == 0 && CLASSOPT(3) > 0) read_water_file("DYE.INP", DYEIC);
  SFLIC.fill(0.0f);
  if (TRANSW(4) > 0 && cold_start_test_a(4) && IRESTRAN == 0 && CLASSOPT(4) > 0) read_water_file("SFL.INP", SFLIC);
}

// Uniform values of a class's water-column and bed holding fields.
void uniform(RArr3& water, RArr3& bed, int members, bool on, auto water_value, auto bed_value) {
  for (int m = 1; m <= members; ++m) {
    const float w = on ? water_value(m) : 0.0f;
    const float b = on ? bed_value(m) : 0.0f;
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) water(l, k, m) = w;
    for (int k = 1; k <= KB; ++k)
      for (int l = 2; l <= LA; ++l) bed(l, k, m) = b;
  }
}

// Toxics: the files are read only as the first toxic's option asks
// (water column for 1 and 3, bed for 2 and 3); bed layers below a block's
// NL keep their uniform value.
void toxics() {
  uniform(TOXWIC, TOXBIC, NTOX, TRANSW(5) > 0, [](int m) { return TOXCON0.value_or(m, 0); },
          [](int m) { return TOXBCON0.value_or(m, 0); });
  if (!(cold_start_test_b(5) && TRANSW(5) > 0 && IRESTRAN == 0)) return;
  const int opt = ITOXICO.value_or(1, 0);
  if (opt == 1 || opt == 3) read_water_blocks("TOXW.INP", TOXWIC, NTOX, &ITXWFMT);
  if (opt == 2 || opt == 3) read_bed_blocks("TOXB.INP", TOXBIC, NTOX, ITXBFMT, false);
}

// Cohesive (class 6) or sand (class 7) sediment: uniform values, then the
// water-column file (options 1 and 3) and the bed file (options 2 and 3),
// whose members start at zero in every bed layer.
void sediment(int c, RArr3& water, RArr3& bed, int members, int first, const char* wname,
              const char* bname, IArr1& fmt) {
  uniform(water, bed, members, TRANSW(c) > 0, [&](int m) { return SEDCON0.value_or(first + m, 0); },
          [&](int m) { return SEDBCON0.value_or(first + m, 0); });
  if (!(cold_start_test_b(c) && TRANSW(c) > 0 && IRESTRAN == 0)) return;
  if (ISEDICO == 1 || ISEDICO == 3) read_water_blocks(wname, water, members, nullptr);
  if (ISEDICO == 2 || ISEDICO == 3) {
    read_bed_blocks(bname, bed, members, fmt, true);
    // Masses per unit area and mass fractions alike are never negative.
    const std::string item = std::string(bname).substr(0, 4);
    for (int m = 1; m <= members; ++m)
      for (int k = 1; k <= KB; ++k)
        for (int l = 2; l <= LA; ++l)
          if (bed(l, k, m) < 0.0f)
            refuse_sediment_input(item, std::string(bname) + " CLASS " + std::to_string(m) + " CELL I = " +
                                            std::to_string(IL(l)) + " J = " + std::to_string(JL(l)) + " LAYER " +
                                            std::to_string(k),
                                  bed(l, k, m), "AN INITIAL BED CONTENT MUST NOT BE NEGATIVE");
  }
}

// Bed-layer properties of a consolidating bed that starts cold, and the
// consolidation zones of the alternative consolidation routine.
void bed_properties() {
  const bool bed = TRANSW(6) > 0 || TRANSW(7) > 0;
  const bool cold = IRSTIN == 0 || (IRSTIN > 0 && (RSTINC(6) == 0 || RSTINC(7) == 0));
  if (bed && cold && ICONSOL > 0) {
    read_bed_property("BEDLAY.INP", BEDLINIT, IBLAYFRM);
    read_bed_property("BEDBDN.INP", BEDBINIT, IBBDNFRM);
    read_bed_property("BEDDDN.INP", BEDDINIT, IBDDNFRM);
    // A layer given a thickness holds solids: the dry density given for it
    // (flag 1) must be positive, or its masses and void ratio have no
    // meaning.
    if (IBDDNFRM == 1)
      for (int k = 1; k <= KB; ++k)
        for (int l = 2; l <= LA; ++l)
          if (BEDLINIT(l, k) > 0.0f && !(BEDDINIT(l, k) > 0.0f))
            refuse_sediment_input("DRY DENSITY", "BEDDDN.INP CELL I = " + std::to_string(IL(l)) + " J = " +
                                                     std::to_string(JL(l)) + " LAYER " + std::to_string(k),
                                  BEDDINIT(l, k), "A BED LAYER OF POSITIVE THICKNESS NEEDS A POSITIVE DRY DENSITY");
  }
  if (bed && ICONSOL == 9) {
    SatelliteFile f("CONSOLMAP.INP", 6);
    int sw = 0;
    f.read_untested(sw);
    for (int l = 2; l <= LA; ++l)
      f.read_with([&](io::ListReader& r) {
        if (sw != 0) r.skip().skip().skip();
        r >> ICONSMAP(l);
        if (ICONSMAP(l) > 3)
          fatal(" CONSOLIDATION ZONE " + std::to_string(ICONSMAP(l)) + " ABOVE 3 ON LINE " +
                std::to_string(r.line_number()) + " OF FILE CONSOLMAP.INP");
      });
  }
}

}  // namespace

void size_initial_fields() {
  const int kc = std::max(KC, 1);
  const int kb = std::max(KB, 1);
  const int ntox = std::max(NTOX, 1);
  const int nsed = std::max(NSED, 1);
  const int nsnd = std::max(NSND, 1);
  for (RArr2* a : {&SALIC, &TEMIC, &DYEIC, &SFLIC}) a->allocate(LC, kc);
  TOXWIC.allocate(LC, kc, ntox);
  SEDWIC.allocate(LC, kc, nsed);
  SNDWIC.allocate(LC, kc, nsnd);
  ITXWFMT.allocate(ntox);
  ITXBFMT.allocate(ntox);
  ISEDBFMT.allocate(nsed);
  ISNDBFMT.allocate(nsnd);
  for (RArr2* a : {&BEDLINIT, &BEDBINIT, &BEDDINIT}) a->allocate(LC, kb);
  ICONSMAP.allocate(LC);
  // The bed-temperature profile holds at least the eight layers that the
  // bed-temperature routine keeps.
  TEMBL.allocate(LC, std::max(NTEMBL, 8));
  // Outflow memory of the concentration open boundaries: every entry,
  // layer and constituent.
  const int nc = std::max(NCMAX, 4);
  COUTS.allocate(std::max(NOBS, 1), kc, nc);
  COUTW.allocate(std::max(NOBW, 1), kc, nc);
  COUTE.allocate(std::max(NOBE, 1), kc, nc);
  COUTN.allocate(std::max(NOBN, 1), kc, nc);
  NOUTS.allocate(std::max(NOBS, 1), kc, nc);
  NOUTW.allocate(std::max(NOBW, 1), kc, nc);
  NOUTE.allocate(std::max(NOBE, 1), kc, nc);
  NOUTN.allocate(std::max(NOBN, 1), kc, nc);
}

void release_initial_fields() {
  for (RArr2* a : {&SALIC, &TEMIC, &DYEIC, &SFLIC}) a->deallocate();
  for (RArr3* a : {&TOXWIC, &SEDWIC, &SNDWIC}) a->deallocate();
}

void read_initial_field_files() {
  size_initial_fields();
  salinity();
  temperature();
  dye_and_tracer();
  toxics();
  sediment(6, SEDWIC, SEDBIC, NSED, 0, "SEDW.INP", "SEDB.INP", ISEDBFMT);
  sediment(7, SNDWIC, SNDBIC, NSND, NSED, "SNDW.INP", "SNDB.INP", ISNDBFMT);
  bed_properties();
}

}  // namespace tamo
