// The initial sediment bed (BEDINIT), built once at start-up when cohesive
// or sand transport is on.
//
// A bed restart (IRSTIN != 0 with RSTINC(6) or RSTINC(7) != 0) starts from
// the thicknesses, void ratios and class masses the restart reader restored
// and derives everything else from them. A cold start builds the layers by
// the consolidation option ICONSOL: with ICONSOL = 0 from the class masses
// per unit area at the constant porosity BEDPOR0, with ICONSOL > 0 from the
// layer thicknesses, bulk densities and dry densities (or porosities, void
// ratios) of "BEDLAY.INP", "BEDBDN.INP" and "BEDDDN.INP", where a class
// given as mass fractions takes fraction x dry density x thickness. A layer
// obeys HBED = (1 + VRDBED) x sum of SEDSVOL x mass and holds 1000 x HBED x
// (BDENBED - 1000 PORBED) g/m2 of solids. Both ways fill the erosion
// properties (formulas or the zones of "SSCOHSEDPMAP.INP"), the class volume
// fractions, the bed thickness and bed-bottom elevation; a cold start also
// sets the bed toxics and their particulate fractions, the class carbon
// fractions, the void ratios of the cohesive and sand shares, the active
// layer and the porosity law of ICONSOL = 99. Every run writes
// "BEDFRACHK.OUT" first and the thirteen echo files last.
//
// Fields read: TRANSW, IRSTIN, RSTINC, ISEDICO, IBEDTHK, ICONSOL, IBEDLAYM,
// IACTINIT, HBACT, ISEDDIAG, IMODEV2, the class tables SEDSVOL, SEDSG,
// TCSURF0, ESURF0, VRDREF, EROEXP, ISURFERO, IMASSERO (class 1 for the
// bed), BEDPOR0, SIGREF, VRDSIG, DVRSIG, the toxic tables ITXPOPT, ITOX43C,
// TXPCBD, TXC2A, IPOCBD, DOCB, POCB, TAUCRL, SPTAB, NSPZONE, NSPCOL, the bed
// inputs SEDBIC, SNDBIC, BEDLINIT, BEDBINIT, BEDDINIT with IBLAYFRM,
// IBBDNFRM, IBDDNFRM, ISEDBFMT, ISNDBFMT, BELV, HP, HSTATIC, SED, SND, TOX.
// Fields written: the bed state of state/bed.hpp (KBT, HBED, HBED1, VRDBED,
// VRDBED1, PORBED, PORBED1, BDENBED, BDENBED1, SEDB, SEDB1, SNDB, SNDB1,
// SEDBT, SNDBT, TOXB, TOXB1, TOXPFB, TOXPFTB, BEDVFRAC, BEDVFRAC1, VRDBED0,
// SDENBED, VDRBEDSED, VDRBEDSND, HBEDT, ZBEDB, the erosion properties,
// SSCZONE, SSCFACT, FPOCB, SEDBINI, SNDBINI).
#include "sediment/bedinit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/side_file.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "sediment/bed.hpp"
#include "sediment/sediment_formulas.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace bed {

void layer_totals(int L, int K) {
  float s = 0.0f, x = 0.0f;
  if (TRANSW(6) > 0)
    for (int ns = 1; ns <= NSED; ++ns) s += SEDB(L, K, ns);
  if (TRANSW(7) > 0)
    for (int nx = 1; nx <= NSND; ++nx) x += SNDB(L, K, nx);
  SEDBT(L, K) = s;
  SNDBT(L, K) = x;
}

}  // namespace bed

namespace {

bool cohesive_on() { return TRANSW(6) > 0; }
bool sand_on() { return TRANSW(7) > 0; }
float void_ratio(float por) { return por / (1.0f - por); }
float porosity(float e) { return e / (1.0f + e); }

// A text file written from its start, and one started afresh; a file that
// cannot be opened stops the run naming it.
io::Unit& opened(int unit, const char* name) {
  io::Unit* u = io::find(unit);
  if (!u) fatal(" THE OUTPUT FILE " + std::string(name) + " CANNOT BE WRITTEN", {6, 8});
  return *u;
}
io::Unit& open_output(int unit, const char* name) {
  io::open(unit, name);
  return opened(unit, name);
}
io::Unit& recreate_output(int unit, const char* name) {
  outfile::recreate(unit, name);
  return opened(unit, name);
}

// ---- Checks of the bed inputs ----------------------------------------------

// Inputs a cold start cannot build a bed from; each stops before any file
// is written.
void check_cold_start_inputs() {
  if (ICONSOL == 0 && ISEDICO >= 2 && IBEDTHK != 0)
    fatal({" THE BED CLASS INPUTS ARE MASS FRACTIONS (IBEDTHK = " + std::to_string(IBEDTHK) +
               ", CARD 36 ITEM 2), WHICH NEED THE BED-LAYER THICKNESSES OF BEDLAY.INP,",
           " BUT BEDLAY.INP IS READ ONLY FOR A CONSOLIDATING BED (ICONSOL = 0, CARD 37 ITEM 3):",
           " GIVE THE BED CLASSES AS MASSES PER UNIT AREA (IBEDTHK = 0) OR SET ICONSOL > 0"},
          {6, 8, 7});
  if (ICONSOL <= 0) return;
  if (IBLAYFRM > 3)
    fatal({" THE UNIT FLAG " + std::to_string(IBLAYFRM) +
               " OF BEDLAY.INP HAS NO THICKNESS UNIT: GIVE 0 (AS READ), 1 (MM), 2 (CM) OR 3 (M)"},
          {6, 8, 7});
  bool fractions = false;
  if (cohesive_on())
    for (int ns = 1; ns <= NSED; ++ns) fractions = fractions || ISEDBFMT.value_or(ns, 0) == 1;
  if (sand_on())
    for (int nx = 1; nx <= NSND; ++nx) fractions = fractions || ISNDBFMT.value_or(nx, 0) == 1;
  if (fractions && IBDDNFRM >= 2 && IBBDNFRM <= 0)
    fatal({" A BED CLASS IS GIVEN AS MASS FRACTIONS AND BEDDDN.INP HOLDS " +
               std::string(IBDDNFRM == 2 ? "POROSITIES" : IBDDNFRM == 3 ? "VOID RATIOS" : "NO DRY DENSITIES") + " (FLAG " +
               std::to_string(IBDDNFRM) + "):",
           " ITS DRY DENSITY NEEDS THE BULK DENSITIES OF BEDBDN.INP, WHICH ARE NOT GIVEN"},
          {6, 8, 7});
}

// ---- Layer relations ---------------------------------------------------------

// Top occupied layer of every cell: the highest layer with thickness, 1 when
// none has any.
void top_layers() {
  for (int L = 2; L <= LA; ++L) KBT(L) = 1;
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L)
      if (HBED(L, K) > 0.0f) KBT(L) = K;
}

void all_totals() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) bed::layer_totals(L, K);
}

// Totals and bulk density of every layer from the present level.
void densities() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      bed::layer_totals(L, K);
      BDENBED(L, K) = bed::bulk_density(PORBED(L, K), HBED(L, K), SEDBT(L, K) + SNDBT(L, K));
    }
}

// The same for the start-of-step level.
void densities_start_of_step() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      float m = 0.0f;
      if (cohesive_on())
        for (int ns = 1; ns <= NSED; ++ns) m += SEDB1(L, K, ns);
      float x = 0.0f;
      if (sand_on())
        for (int nx = 1; nx <= NSND; ++nx) x += SNDB1(L, K, nx);
      SEDBT(L, K) = m;
      SNDBT(L, K) = x;
      BDENBED1(L, K) = bed::bulk_density(PORBED1(L, K), HBED1(L, K), m + x);
    }
}

void bed_thickness() {
  for (int L = 2; L <= LA; ++L) {
    float h = 0.0f;
    for (int K = 1; K <= KBT(L); ++K) h += HBED(L, K);
    HBEDT(L) = h;
    ZBEDB(L) = BELV(L) - h;
  }
}

// Share of each active class in the solids volume of every layer, at both
// levels; 0 in a layer without solids.
void volume_fractions() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      float t = 0.0f, t1 = 0.0f;
      if (cohesive_on())
        for (int ns = 1; ns <= NSED; ++ns) {
          BEDVFRAC(L, K, ns) = SEDSVOL(ns) * SEDB(L, K, ns);
          BEDVFRAC1(L, K, ns) = SEDSVOL(ns) * SEDB1(L, K, ns);
          t += BEDVFRAC(L, K, ns);
          t1 += BEDVFRAC1(L, K, ns);
        }
      if (sand_on())
        for (int nx = 1; nx <= NSND; ++nx) {
          const int n = NSED + nx;
          BEDVFRAC(L, K, n) = SEDSVOL(n) * SNDB(L, K, nx);
          BEDVFRAC1(L, K, n) = SEDSVOL(n) * SNDB1(L, K, nx);
          t += BEDVFRAC(L, K, n);
          t1 += BEDVFRAC1(L, K, n);
        }
      auto scale = [&](int n) {
        BEDVFRAC(L, K, n) = t > 0.0f ? BEDVFRAC(L, K, n) / t : 0.0f;
        BEDVFRAC1(L, K, n) = t1 > 0.0f ? BEDVFRAC1(L, K, n) / t1 : 0.0f;
      };
      if (cohesive_on())
        for (int ns = 1; ns <= NSED; ++ns) scale(ns);
      if (sand_on())
        for (int nx = 1; nx <= NSND; ++nx) scale(NSED + nx);
    }
}

float cohesive_fraction(int L, int K) {
  float f = 0.0f;
  for (int ns = 1; ns <= NSED; ++ns) f += BEDVFRAC(L, K, ns);
  return f;
}

float sand_fraction(int L, int K) {
  float f = 0.0f;
  for (int nx = 1; nx <= NSND; ++nx) f += BEDVFRAC(L, K, NSED + nx);
  return f;
}

// ---- Cold-start layers ---------------------------------------------------------

// Constant porosity: each layer as thick as its solids at that porosity.
void layers_constant_porosity() {
  const float e = void_ratio(BEDPOR0);
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      PORBED(L, K) = PORBED1(L, K) = BEDPOR0;
      VRDBED(L, K) = VRDBED1(L, K) = e;
      HBED(L, K) = HBED1(L, K) = 0.0f;
    }
  for (int L = 2; L <= LA; ++L) KBT(L) = 1;
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      float solids = 0.0f;
      if (cohesive_on())
        for (int ns = 1; ns <= NSED; ++ns) solids += SEDSVOL(ns) * SEDB(L, K, ns);
      if (sand_on())
        for (int nx = 1; nx <= NSND; ++nx) solids += SEDSVOL(NSED + nx) * SNDB(L, K, nx);
      HBED(L, K) = solids * (1.0f + VRDBED(L, K));
    }
  top_layers();
  densities();
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      HBED1(L, K) = HBED(L, K);
      BDENBED1(L, K) = BDENBED(L, K);
    }
}

// Thickness of a bed layer from "BEDLAY.INP" in m, by its unit flag.
float layer_thickness(int L, int K) {
  static constexpr float kScale[] = {1.0f, 0.001f, 0.01f, 1.0f};
  return BEDLINIT(L, K) * (IBLAYFRM <= 0 ? 1.0f : kScale[IBLAYFRM]);
}

// Bulk density of "BEDBDN.INP" in kg/m3 (flag 2: g/cm3).
float input_bulk_density(int L, int K) { return BEDBINIT(L, K) * (IBBDNFRM == 2 ? 1000.0f : 1.0f); }

// Layered input: thickness, bulk density, porosity and void ratio from the
// bed-property files; classes given as mass fractions become masses per
// unit area by the layer's dry density. The read fields keep their values.
void layers_from_files() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) HBED(L, K) = HBED1(L, K) = layer_thickness(L, K);
  top_layers();
  if (IBBDNFRM > 0)
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L) BDENBED(L, K) = BDENBED1(L, K) = input_bulk_density(L, K);
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float d = BEDDINIT(L, K);
      if (IBDDNFRM <= 1) {
        // A dry density in kg/m3 (flag 1: g/cm3).
        const float dry = IBDDNFRM == 1 ? 1000.0f * d : d;
        PORBED(L, K) = 0.001f * (input_bulk_density(L, K) - dry);
        VRDBED(L, K) = void_ratio(PORBED(L, K));
      } else if (IBDDNFRM == 2) {
        PORBED(L, K) = d;
        VRDBED(L, K) = void_ratio(d);
      } else if (IBDDNFRM == 3) {
        VRDBED(L, K) = d;
        PORBED(L, K) = porosity(d);
      }
      VRDBED1(L, K) = VRDBED(L, K);
      PORBED1(L, K) = PORBED(L, K);
    }
  // Dry density of the layer (kg/m3): the given one, or for porosities and
  // void ratios the bulk density less the pore water.
  auto dry_density = [](int L, int K) {
    if (IBDDNFRM <= 1) return IBDDNFRM == 1 ? 1000.0f * BEDDINIT(L, K) : BEDDINIT(L, K);
    return BDENBED(L, K) - 1000.0f * PORBED(L, K);
  };
  // Classes whose bed file holds fractions take fraction x dry density x
  // thickness (g/m2); the others keep their masses per unit area.
  auto masses = [&](RArr3& b, RArr3& b1, const RArr3& input, const IArr1& form, int count) {
    for (int m = 1; m <= count; ++m) {
      if (form.value_or(m, 0) != 1) continue;
      for (int K = 1; K <= KB; ++K)
        for (int L = 2; L <= LA; ++L)
          b(L, K, m) = b1(L, K, m) = 1000.0f * input(L, K, m) * dry_density(L, K) * HBED(L, K);
    }
  };
  if (cohesive_on()) masses(SEDB, SEDB1, SEDBIC, ISEDBFMT, NSED);
  if (sand_on()) masses(SNDB, SNDB1, SNDBIC, ISNDBFMT, NSND);
}

// ---- Erosion properties ------------------------------------------------------

constexpr int kMapIn = 1;
constexpr int kMapOut = 2;

// Zone and erosion-rate factor of every cell from "SSCOHSEDPMAP.INP", then
// the properties of each layer from its zone's table: property layer K of
// the zone, or its only one.
void zone_properties(bool restart_layout) {
  const std::string called_by = "THE ZONED COHESIVE BED PROPERTIES (SURFACE-EROSION OPTION ISURFERO = " +
                                std::to_string(ISURFERO(1)) + " OF COHESIVE CLASS 1, CARD 40)";
  SideFile f(kMapIn, "SSCOHSEDPMAP.INP", called_by);
  f.skip_lines(6);
  int flag = 0;
  f.read([&](io::ListReader& r) { r >> flag; });
  for (int L = 2; L <= LA; ++L) {
    int zone = 0;
    float factor = 1.0f;
    f.read([&](io::ListReader& r) {
      r.skip().skip().skip();
      r >> zone;
      if (flag != 0) r >> factor;
    });
    if (zone < 1 || zone > NSPZONE)
      f.bad_value("THE ZONE " + std::to_string(zone) + " OF CELL L = " + std::to_string(L) +
                  " IS OUTSIDE THE ZONES 1.." + std::to_string(NSPZONE) + " OF SSCOHSEDPROP.INP");
    SSCZONE(L) = zone;
    SSCFACT(L) = factor;
  }
  if (NSPCOL != 1 && NSPCOL < KB)
    fatal({" THE COHESIVE PROPERTY TABLES OF SSCOHSEDPROP.INP HOLD NSPCOL = " + std::to_string(NSPCOL) +
               " PROPERTY LAYERS: GIVE 1 (ONE FOR EVERY BED LAYER) OR AT LEAST KB = " + std::to_string(KB),
           " IN FILE SSCOHSEDPROP.INP AT LINE 13"},
          {6, 8, 7});
  for (int K = 1; K <= KB; ++K) {
    const int j = NSPCOL == 1 ? 1 : K;
    for (int L = 2; L <= LA; ++L) {
      const int z = SSCZONE(L);
      ERATESURFA(L, K) = SSCFACT(L) * SPTAB(j, z, 1);
      TAUCRSURFA(L, K) = SPTAB(j, z, 2);
      SSCTAU2(L, K) = SPTAB(j, z, 3);
      SSCEXP(L, K) = SPTAB(j, z, 4);
    }
  }
  io::Unit& out = open_output(kMapOut, "SSCOHSEDPMAP.OUT");
  io::FList row;
  if (!restart_layout) {
    const io::FFormat& fmt = io::cached_format("(3I6,4E13.4)");
    for (int L = 2; L <= LA; ++L) {
      const int k = KBT(L);
      row.clear();
      row << L << IL(L) << JL(L) << TAUCRSURFA(L, k) << SSCTAU2(L, k) << ERATESURFA(L, k) << SSCEXP(L, k);
      fmt.write(out, row);
    }
  } else {
    const io::FFormat& first = io::cached_format("(3I6,10E13.4/(18X,10E13.4))");
    const io::FFormat& more = io::cached_format("(18X,10E13.4)");
    for (int L = 2; L <= LA; ++L) {
      row.clear();
      row << L << IL(L) << JL(L);
      for (int K = 1; K <= KB; ++K) row << TAUCRSURFA(L, K);
      first.write(out, row);
      for (const RArr2* a : {&SSCTAU2, &ERATESURFA, &SSCEXP}) {
        row.clear();
        for (int K = 1; K <= KB; ++K) row << (*a)(L, K);
        more.write(out, row);
      }
    }
  }
  io::close(kMapOut);
}

// Critical stresses and rates of surface and mass erosion of every layer,
// by the options of cohesive class 1.
void erosion_properties(bool restart) {
  const int surf = ISURFERO(1), mass = IMASSERO(1);
  const float tau0 = TCSURF0(1), e0rate = ESURF0(1), e0 = VRDREF(1);
  if (surf == 0) {
    TAUCRSURFA.fill(tau0);
    ERATESURFA.fill(e0rate);
  }
  if (mass == 0) {
    TAUCRMASSA.fill(1.0e6f);
    ERATEMASSA.fill(0.0f);
  }
  if (surf > 0 && surf < 99)
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float rho = BDENBED(L, K), e = VRDBED(L, K);
        TAUCRSURFA(L, K) = TAUCRSURF(rho, tau0, e0, e, e, surf, L);
        ERATESURFA(L, K) = ERATESURF(rho, e0rate, e0, e, e, surf);
      }
  if (surf >= 99) {
    if (!restart) {
      if (IMODEV2 == 0) zone_properties(false);
    } else if (surf == 99) {
      for (int K = 1; K <= KB; ++K)
        for (int L = 2; L <= LA; ++L) {
          TAUCRSURFA(L, K) = SSCTAU2(L, K) = TAUCRL(L, K);
          ERATESURFA(L, K) = e0rate;
          SSCEXP(L, K) = EROEXP(1);
        }
    } else if (surf == 999) {
      zone_properties(true);
    }
  }
  if (mass > 0)
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float rho = BDENBED(L, K), e = VRDBED(L, K);
        TAUCRMASSA(L, K) = TAUCRMASS(rho, tau0, e0, e, e, mass);
        ERATEMASSA(L, K) = ERATEMASS(rho, e0rate, e0, e, e, mass);
      }
}

// ---- Bed toxics ----------------------------------------------------------------

// Sorption weights on the solids and carbon phases of each layer, the
// particulate fraction, and the bed toxic as mass per unit bed area from
// its input units (per unit bed volume, or mg per kg of solids).
void bed_toxics() {
  const int nclass = NSED + NSND;
  for (int nt = 1; nt <= NTOX; ++nt) {
    const int opt = ITXPOPT(nt);
    const int phases = nclass + (opt == 2 ? 1 : 0) + (opt == 3 ? 2 : 0);
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L) {
        for (int p = 1; p <= phases; ++p) TOXPFB(L, K, p, nt) = 0.0f;
        if (cohesive_on())
          for (int ns = 1; ns <= NSED; ++ns) TOXPFB(L, K, ns, nt) = SEDB(L, K, ns) * TXPCBD(ns, nt);
        if (sand_on())
          for (int nx = 1; nx <= NSND; ++nx)
            TOXPFB(L, K, NSED + nx, nt) = SNDB(L, K, nx) * TXPCBD(NSED + nx, nt);
        if (opt == 2) TOXPFB(L, K, nclass + 1, nt) = DOCB(L, K) * TXC2A(1, nt);
        if (opt == 3) TOXPFB(L, K, nclass + 2, nt) = POCB(L, K) * TXC2A(2, nt);
        float s = 0.0f;
        for (int p = 1; p <= phases; ++p) s += TOXPFB(L, K, p, nt);
        const float solids = SEDBT(L, K) + SNDBT(L, K);
        TOXPFTB(L, K, nt) = solids > 0.0f ? s / (PORBED(L, K) * HBED(L, K) + s) : 1.0f;
        if (ITOX43C(nt) == 0) {
          TOXB(L, K, nt) = TOXB1(L, K, nt) = HBED(L, K) * TOXB(L, K, nt);
        } else if (ITOX43C(nt) == 1) {
          const float fp = TOXPFTB(L, K, nt);
          TOXB(L, K, nt) = TOXB1(L, K, nt) = fp > 0.0f ? 0.001f * TOXB(L, K, nt) * solids / fp : 0.0f;
        }
      }
  }
  if (ISEDDIAG != 1) return;
  io::Unit& out = recreate_output(kMapIn, "TOXBED.DIA");
  const io::FFormat& fmt = io::cached_format("(2I5,4E13.4)");
  io::FList row;
  for (int L = 2; L <= LA; ++L) {
    row.clear();
    row << IL(L) << JL(L) << TOXPFTB(L, 1, 1) << TOXB(L, 1, 1) << TOXB(L, 1, 1) / (HBED(L, 1) + 1.0e-12f)
        << TOX(L, 1, 1);
    fmt.write(out, row);
  }
  io::close(kMapIn);
}

// ---- Later cold-start steps ----------------------------------------------------

// Void ratios of the cohesive and sand shares of each occupied layer: the
// sand at VRDPOR, the cohesive share taking the rest of the layer's voids.
void share_void_ratios() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (K > KBT(L)) {
        VDRBEDSND(L, K) = VDRBEDSED(L, K) = 0.0f;
        continue;
      }
      const float e = VRDBED(L, K);
      const float fc = cohesive_fraction(L, K) / (1.0f + e);
      const float fs = sand_fraction(L, K) / (1.0f + e);
      VDRBEDSND(L, K) = VRDPOR;
      VDRBEDSED(L, K) = fc > 0.0f ? (e * (fc + fs) - VRDPOR * fs) / fc : 0.0f;
    }
}

// Splits an active layer of thickness HBACT off the top layer of every cell
// that has a free layer above it and a top layer thicker than HBACT; the
// other cells stay unsplit and are counted in the run log.
void split_active_layer() {
  int unsplit = 0;
  for (int L = 2; L <= LA; ++L) {
    const int k = KBT(L);
    const float h = HBED(L, k);
    if (k >= KB || !(h > HBACT)) {
      ++unsplit;
      continue;
    }
    const int a = k + 1;
    const float f = HBACT / h, g = (h - HBACT) / h;
    auto part = [&](RArr2& x) {
      x(L, a) = x(L, k) * f;
      x(L, k) *= g;
    };
    auto part3 = [&](RArr3& x, int m) {
      x(L, a, m) = x(L, k, m) * f;
      x(L, k, m) *= g;
    };
    auto copy = [&](RArr2& x) { x(L, a) = x(L, k); };
    for (RArr2* x : {&HBED, &HBED1, &SEDBT, &SNDBT}) part(*x);
    for (int ns = 1; ns <= NSED; ++ns) part3(SEDB, ns), part3(SEDB1, ns);
    for (int nx = 1; nx <= NSND; ++nx) part3(SNDB, nx), part3(SNDB1, nx);
    for (int nt = 1; nt <= NTOX; ++nt) part3(TOXB, nt), part3(TOXB1, nt);
    for (RArr2* x : {&PORBED, &PORBED1, &VRDBED, &VRDBED1, &BDENBED, &BDENBED1, &DOCB, &POCB, &VDRBEDSED,
                     &VDRBEDSND})
      copy(*x);
    for (int n = 1; n <= FPOCB.ubound(3); ++n) FPOCB(L, a, n) = FPOCB(L, k, n);
    for (int n = 1; n <= BEDVFRAC.ubound(3); ++n) {
      BEDVFRAC(L, a, n) = BEDVFRAC(L, k, n);
      BEDVFRAC1(L, a, n) = BEDVFRAC1(L, k, n);
    }
    for (int nt = 1; nt <= NTOX; ++nt) {
      TOXPFTB(L, a, nt) = TOXPFTB(L, k, nt);
      for (int p = 1; p <= TOXPFB.ubound(3); ++p) TOXPFB(L, a, p, nt) = TOXPFB(L, k, p, nt);
    }
    KBT(L) = a;
  }
  if (unsplit > 0)
    if (io::Unit* log = io::find(8))
      log->write_line(io::fstring("(' BEDINIT: NO ACTIVE LAYER SPLIT OFF IN',I8,' CELLS (NO FREE BED LAYER "
                                  "ABOVE THE TOP ONE, OR A TOP LAYER NOT THICKER THAN HBACT)')",
                                  {unsplit}));
}

// Porosity of each occupied layer from its cohesive share (ICONSOL = 99).
void porosity_law() {
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L); ++K) {
      const float fc = NSED > 0 ? cohesive_fraction(L, K) : 0.0f;
      PORBED(L, K) = PORBED1(L, K) = DVRSIG + SIGREF * std::pow(fc, VRDSIG);
      VRDBED(L, K) = void_ratio(PORBED(L, K));
      VRDBED1(L, K) = void_ratio(PORBED1(L, K));
    }
}

// ---- Files ---------------------------------------------------------------------

// Sum of the class inputs of every layer (1 throughout for mass fractions).
void write_fraction_check() {
  io::Unit& out = open_output(1, "BEDFRACHK.OUT");
  const io::FFormat& fmt = io::cached_format("(2I6,12F16.6)");
  io::FList row;
  for (int L = 2; L <= LA; ++L) {
    row.clear();
    row << IL(L) << JL(L);
    for (int K = 1; K <= KB; ++K) {
      float s = 0.0f;
      for (int ns = 1; ns <= NSED; ++ns) s += SEDBIC(L, K, ns);
      for (int nx = 1; nx <= NSND; ++nx) s += SNDBIC(L, K, nx);
      row << s;
    }
    fmt.write(out, row);
  }
  io::close(1);
}

constexpr const char* kRow = "(2I5,18E13.5)";
constexpr const char* kMore = "(10X,18E13.5)";

// A per-cell table of a class field over nl levels: the first member on the
// row, the others on continuation rows.
void class_table(const char* name, const char* header, const RArr3& f, int members, int nl) {
  io::Unit& out = recreate_output(1, name);
  out.write_line(header);
  const io::FFormat& row_fmt = io::cached_format(kRow);
  const io::FFormat& more_fmt = io::cached_format(kMore);
  io::FList row;
  for (int L = 2; L <= LA; ++L)
    for (int m = 1; m <= std::max(members, 1); ++m) {
      row.clear();
      if (m == 1) row << IL(L) << JL(L);
      for (int K = 1; K <= nl; ++K) row << f(L, K, m);
      (m == 1 ? row_fmt : more_fmt).write(out, row);
    }
  io::close(1);
}

// A per-cell table of cell values followed by the layers of a bed field.
template <class Values>
void cell_table(const char* name, const char* header, Values values) {
  io::Unit& out = recreate_output(1, name);
  out.write_line(header);
  const io::FFormat& fmt = io::cached_format(kRow);
  io::FList row;
  for (int L = 2; L <= LA; ++L) {
    row.clear();
    row << IL(L) << JL(L);
    values(L, row);
    fmt.write(out, row);
  }
  io::close(1);
}

void layers_of(const RArr2& f, int L, io::FList& row) {
  for (int K = 1; K <= KB; ++K) row << f(L, K);
}

// The initial bed and water column, in the order a modeller checks them.
void write_echo_files() {
  class_table("BEDINIT.SED", "   IL   JL    SEDBT(K=1,KB)", SEDB, NSED, KB);
  class_table("BEDINIT.SAN", "   IL   JL    SNDBT(K=1,KB)", SNDB, NSND, KB);
  cell_table("BEDINIT.VDR", "   IL   JL    VRDBED(K=1,KB)", [](int L, io::FList& r) { layers_of(VRDBED, L, r); });
  cell_table("BEDINIT.POR", "   IL   JL    PORBED(K=1,KB)", [](int L, io::FList& r) { layers_of(PORBED, L, r); });
  cell_table("BEDINIT.ZHB", "   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)", [](int L, io::FList& r) {
    r << ZBEDB(L) << HBEDT(L);
    layers_of(HBED, L, r);
  });
  cell_table("BEDINIT.BDN", "   IL   JL    BDENBED(K=1,KB)", [](int L, io::FList& r) { layers_of(BDENBED, L, r); });
  cell_table("BEDINIT.ELV", "   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV",
             [](int L, io::FList& r) { r << ZBEDB(L) << HBEDT(L) << BELV(L) << HP(L) << BELV(L) + HP(L); });
  {
    io::Unit& out = recreate_output(1, "BEDINIT.TOX");
    const io::FFormat& fmt = io::cached_format(kRow);
    io::FList row;
    for (int nt = 1; nt <= NTOX; ++nt) {
      io::fwrite(out, "('   IL   JL    TOXB(K=1,KB,NT)  NT = ',I5)", {nt});
      for (int L = 2; L <= LA; ++L) {
        row.clear();
        row << IL(L) << JL(L);
        for (int K = 1; K <= KB; ++K) row << TOXB(L, K, nt);
        fmt.write(out, row);
      }
    }
    io::close(1);
  }
  {
    io::Unit& out = recreate_output(1, "BEDINIT.VRS");
    const io::FFormat& fmt = io::cached_format("(2I5,18F10.3)");
    const io::FFormat& more = io::cached_format("(10X,18F10.3)");
    io::FList row;
    for (int L = 2; L <= LA; ++L) {
      row.clear();
      row << IL(L) << JL(L);
      layers_of(VRDBED, L, row);
      fmt.write(out, row);
      row.clear();
      layers_of(VDRBEDSED, L, row);
      more.write(out, row);
    }
    io::close(1);
  }
  {
    // Deep cells and shallow ones (static depth 0.05 m or less) apart.
    io::Unit& deep = recreate_output(1, "BEDINITC.VVF");
    io::Unit& shallow = recreate_output(2, "BEDINITF.VVF");
    const io::FFormat& fmt = io::cached_format("(2I5,18F10.3)");
    io::FList row;
    for (int L = 2; L <= LA; ++L) {
      const int k = KBT(L);
      row.clear();
      row << IL(L) << JL(L) << BEDVFRAC(L, k, 1) << PORBED(L, k) << VRDBED(L, k) << VDRBEDSED(L, k);
      fmt.write(HSTATIC(L) > 0.05f ? deep : shallow, row);
    }
    io::close(1);
    io::close(2);
  }
  class_table("WATINIT.SED", "   IL   JL    SEDW(K=1,KC)", SED, NSED, KC);
  class_table("WATRINIT.SAN", "   IL   JL    SNDW(K=1,KC)", SND, NSND, KC);
}

// Void ratio and solids density as built, per layer; the layers above the
// top one take the top layer's.
void initial_layer_state() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int k = K > KBT(L) ? KBT(L) : K;
      VRDBED0(L, K) = VRDBED(L, k);
      SDENBED(L, K) = (BDENBED(L, k) - 1000.0f * PORBED(L, k)) / (1.0f - PORBED(L, k));
    }
}

bool bed_restart() { return IRSTIN != 0 && (RSTINC(6) != 0 || RSTINC(7) != 0); }

void restart_bed() {
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      PORBED(L, K) = porosity(VRDBED(L, K));
      PORBED1(L, K) = porosity(VRDBED1(L, K));
    }
  densities();
  densities_start_of_step();
  top_layers();
  if (cohesive_on()) erosion_properties(true);
  volume_fractions();
  bed_thickness();
  all_totals();
}

void cold_start_bed() {
  if (ICONSOL == 0) layers_constant_porosity();
  if (ICONSOL > 0) layers_from_files();
  if (ICONSOL >= 0) {
    if (cohesive_on()) erosion_properties(false);
    volume_fractions();
  }
  bed_thickness();
  all_totals();
  if (TRANSW(5) >= 1 && !(IRSTIN != 0 && RSTINC(5) != 0)) bed_toxics();
  bool carbon_classes = false;
  for (int nt = 1; nt <= NTOX; ++nt) carbon_classes = carbon_classes || ITXPOPT(nt) >= 2;
  if (NTOX > 0 && carbon_classes && IPOCBD == 4) FOCBCLASS(0);
  share_void_ratios();
  if (IBEDLAYM == 2 && IACTINIT > 0) split_active_layer();
  if (ICONSOL == 99) porosity_law();
}

}  // namespace

void BEDINIT() {
  const bool restart = bed_restart();
  if (!restart) check_cold_start_inputs();
  write_fraction_check();
  if (restart)
    restart_bed();
  else
    cold_start_bed();
  initial_layer_state();
  write_echo_files();
  for (int ns = 1; ns <= SEDB.ubound(3); ++ns)
    for (int K = 1; K <= KB; ++K)
      for (int L = 1; L <= LC; ++L) SEDBINI(L, K, ns) = SEDB(L, K, ns);
  for (int nx = 1; nx <= SNDB.ubound(3); ++nx)
    for (int K = 1; K <= KB; ++K)
      for (int L = 1; L <= LC; ++L) SNDBINI(L, K, nx) = SNDB(L, K, nx);
}

}  // namespace tamo
