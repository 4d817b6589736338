// Cards 36 to 42 of "TAMO.INP": the sediment process controls, the cohesive
// classes with their side files, and the sand classes.
//
// Fields written: the sediment controls and class tables of state/bed.hpp.
// Fields read: the class counts NSED, NSND and the cell count LC.
#include <algorithm>
#include <string>

#include "input/cards_sediment.hpp"
#include "input/side_file.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "sediment/sediment_formulas.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/grid.hpp"
#include "state/sizes.hpp"

namespace tamo {

namespace card_echo {

void head(int ncard) {
  if (io::Unit* out = io::find(7)) out->write_line(card_echo_head(ncard));
}

void values(const io::FList& list) {
  if (io::Unit* out = io::find(7)) out->write_line(io::list_string(list.items()));
}

void values(std::initializer_list<io::FValue> list) {
  if (io::Unit* out = io::find(7)) out->write_line(io::list_string(list));
}

}  // namespace card_echo

namespace {

bool have_sediment_classes() { return NSED > 0 || NSND > 0; }

int sediment_class_count() { return std::max(NSED, 0) + std::max(NSND, 0); }

// The per-class tables, sized from the class counts (at least one slot) and
// zeroed: the cards that fill them come next.
void allocate_class_tables() {
  const int nc = std::max(sediment_class_count(), 1);
  for (FArray<float, 1>* a : {&SEDCON0, &SEDBCON0, &SEDSVOL, &SEDSG, &SEDDIAM, &WSEDCL, &SED39F,
                              &SED39G, &TAUDEP, &ESURF0, &TCSURF0, &TCBOT, &EROEXP, &VRDREF,
                              &SED40H, &SHIELDS, &VRDDEP})
    a->allocate(nc);
  for (FArray<int, 1>* a : {&ICOHF9, &IDEPOPT, &ISURFERO, &IMASSERO, &ISNDBL, &ISNDM2, &ISNDM6,
                            &ISNDM7})
    a->allocate(nc);
  const int ns = std::max(NSND, 1);
  for (FArray<int, 1>* a : {&ISNDROUSE, &ISNDSUSF, &ISNDUST}) a->allocate(ns);
  RSNDSUS.allocate(ns);
  BLDCOEF.allocate(ns, 7);
}

// ---- Side files of the cohesive classes -----------------------------------

constexpr int kTauCritUnit = 1001;
constexpr int kCohPropUnit = 99;

// Layered form: one record of KB critical stresses per cell 2..LC-1.
void read_tau_crit_layered() {
  SideFile f(kTauCritUnit, "TAU_CRIT_COH.INP", "ILAYTAUC = 1 ON CARD 361");
  for (int L = 2; L <= LC - 1; ++L)
    f.read([&](io::ListReader& r) {
      for (int K = 1; K <= KB; ++K) r >> TAUCRL(L, K);
    });
}

// Counted form: the number of layer values per record, then one record per
// cell 2..LC-1; bed layers above the last given one take its value, and
// values beyond the bed's KB layers are passed over.
void read_tau_crit_counted() {
  SideFile f(kTauCritUnit, "TAU_CRIT_COH.INP",
             "SURFACE-EROSION OPTION ISURFERO = 99 OF THE LAST COHESIVE CLASS ON CARD 40");
  f.read([](io::ListReader& r) { r >> NLAYTC; });
  if (NLAYTC < 1) f.bad_value("THE LAYER COUNT NLAYTC OF TAU_CRIT_COH.INP IS BELOW 1");
  for (int L = 2; L <= LC - 1; ++L) {
    f.read([&](io::ListReader& r) {
      for (int K = 1; K <= NLAYTC; ++K) {
        if (K <= KB)
          r >> TAUCRL(L, K);
        else
          r.skip();
      }
    });
    if (NLAYTC <= KB)
      for (int K = NLAYTC + 1; K <= KB; ++K) TAUCRL(L, K) = TAUCRL(L, NLAYTC);
  }
}

// Cohesive bed properties per zone: 12 header lines, the counts and the
// factor of property 1, then six reads per zone.
void read_cohesive_properties() {
  SideFile f(kCohPropUnit, "SSCOHSEDPROP.INP",
             "SURFACE-EROSION OPTION ISURFERO = 999 OF THE LAST COHESIVE CLASS ON CARD 40");
  f.skip_lines(12);
  f.read([](io::ListReader& r) { r >> NSPZONE >> NSPCOL >> SPFAC; });
  if (NSPZONE < 0 || NSPCOL < 0)
    f.bad_value("THE ZONE COUNT NSPZONE AND COLUMN COUNT NSPCOL OF SSCOHSEDPROP.INP MUST NOT BE NEGATIVE");
  SPZVAL.allocate(std::max(NSPZONE, 1));
  SPTAB.allocate(std::max(NSPCOL, 1), std::max(NSPZONE, 1), 5);
  int ignored = 0;
  for (int i = 1; i <= NSPZONE; ++i) {
    float zone_factor = 0.0f;
    f.read([&](io::ListReader& r) { r >> ignored >> zone_factor >> SPZVAL(i); });
    const float scale = zone_factor * SPFAC;
    for (int p = 1; p <= 5; ++p) {
      f.read([&](io::ListReader& r) {
        r >> ignored;
        for (int c = 1; c <= NSPCOL; ++c) r >> SPTAB(c, i, p);
      });
      if (p == 1)
        for (int c = 1; c <= NSPCOL; ++c) SPTAB(c, i, 1) *= scale;
    }
  }
}

// Item m of a card row, for the messages of the refused values.
std::string card_item(int card, int item) {
  return "CARD " + std::to_string(card) + " ITEM " + std::to_string(item);
}

}  // namespace

void refuse_sediment_input(const std::string& item, const std::string& where, float value,
                           const std::string& rule) {
  std::string v = io::list_string({value});
  v.erase(0, v.find_first_not_of(' '));
  fatal(" " + item + " (" + where + ") IS " + v + ": " + rule, {6, 8, 7});
}

// Card 36: initial state, settling, bed layers and diagnostics. The class
// tables are sized here in every run.
void read_card_36(ControlFile& cf) {
  allocate_class_tables();
  if (have_sediment_classes())
    cf.read(36, [](CardRead& r) {
      r(ISEDICO)(IBEDTHK)(ISED36C)(IMUDVIS)(ISED36E)(ISETVEL)(NHINDSND)(KB)(ISEDDIAG);
    });
  // The sediment classes and the toxics sorbed to them live in the bed's
  // layers, layer 1 at the bottom to KB at the surface.
  if (have_sediment_classes() && KB < 1)
    bad_item("KB", "36", 8, KB, "A BED OF SEDIMENT CLASSES NEEDS AT LEAST ONE BED LAYER");
  check_request("TAUCRL", "KB (CARD 36 ITEM 8)", static_cast<long long>(std::max(LC, 1)) * std::max(KB, 1),
                sizeof(float));
  // Critical stress per cell and bed layer, once the bed layers are known.
  TAUCRL.allocate(std::max(LC, 1), std::max(KB, 1));
}

// Card 361: bed-stress and sediment-step options; echoes its first six items.
void read_card_361(ControlFile& cf) {
  COEFR4 = 4.0f;
  if (!have_sediment_classes()) return;
  CardRead r(cf.unit().text());
  r(ISEDSTRB)(ISEDOPT2)(ISEDOPT3)(COEFR4)(COEFR5)(ISBANKERO)(ILAYTAUC);
  const io::IoStatus st = r.finish();
  card_echo::head(361);
  card_echo::values({ISEDSTRB, ISEDOPT2, ISEDOPT3, COEFR4, COEFR5, ISBANKERO});
  if (st == io::IoStatus::Fault) cf.read_error(361);
}

// Card 362: bed-layer mode and the active layer; ICOHSND is not echoed.
void read_card_362(ControlFile& cf) {
  if (!have_sediment_classes()) return;
  CardRead r(cf.unit().text());
  r(ISED362A)(IBEDLAYM)(IACTEXCH)(IACTINIT)(ICOHSND)(HBACT)(CFSND)(FMAXSND);
  const io::IoStatus st = r.finish();
  card_echo::head(362);
  card_echo::values({ISED362A, IBEDLAYM, IACTEXCH, IACTINIT, HBACT, CFSND, FMAXSND});
  if (st == io::IoStatus::Fault) cf.read_error(362);
}

// Card 37: sediment-step period, consolidation, layer thickness, the bed
// porosity and the consolidation time scale TCONSOL (item 11), with the void
// ratios derived from the porosity. The void ratios of new deposits are set
// in every run.
void read_card_37(ControlFile& cf) {
  if (have_sediment_classes()) {
    cf.read(37, [](CardRead& r) {
      r(NSEDPER)(NCALTOXB)(ICONSOL)(IPWFLOW)(HBNOM)(BEDPOR0)(SEDCOEF7)(SEDCOEF8)(VRDCOH)(VRDCOH2)(TCONSOL);
    });
    ISEDCNT = 0;
    ICALTOXB = 0;
    // Finite strain has a surface condition only as options 2 and 3.
    if ((ICONSOL >= 4 && ICONSOL <= 8) || (ICONSOL >= 10 && ICONSOL <= 97))
      fatal({" CONSOLIDATION OPTION ICONSOL = " + std::to_string(ICONSOL) + " ON CARD 37, ITEM 3, IS NOT DEFINED:",
             " USE 0, 1, 2 OR 3 (FINITE STRAIN), 9 (CONSOLMAP.INP) OR 99"},
            {6, 8, 7});
    // The void ratio BEDPOR0 / (1 - BEDPOR0) has no value for a porosity of 1.
    if (BEDPOR0 == 1.0f)
      fatal({" BED POROSITY BEDPOR0 = 1 ON CARD 37, ITEM 6: ITS VOID RATIO",
             " BEDPOR0/(1-BEDPOR0) IS INFINITE; GIVE A POROSITY BELOW 1"},
            {6, 8, 7});
    if (ICONSOL == 0) {
      VRDPOR = BEDPOR0 / (1.0f - BEDPOR0);
      VRDCOH = VRDPOR;
      VRDCOH2 = VRDPOR;
    }
    if (ICONSOL > 0) {
      // A consolidating bed is always initialised from the bed files.
      IBEDTHK = 1;
      if (ISEDICO == 1) ISEDICO = 3;
      ISEDICO = std::max(ISEDICO, 2);
    }
  }
  VRDPOR = BEDPOR0 / (1.0f - BEDPOR0);
  for (int N = 1; N <= NSED; ++N) VRDDEP(N) = VRDCOH;
  for (int n = 1; n <= NSND; ++n) VRDDEP(NSED + n) = VRDPOR;
}

// Card 38: constants of the effective-stress and conductivity laws.
void read_card_38(ControlFile& cf) {
  if (!have_sediment_classes()) return;
  cf.read(38, [](CardRead& r) { r(IHYDCON)(SIGREF)(VRDSIG)(DVRSIG)(HYDKREF)(VRDHYD)(DVRHYD); });
}

// Card 39: one row per cohesive class; cohesive classes have no grain size.
void read_card_39(ControlFile& cf) {
  for (int N = 1; N <= NSED; ++N) {
    cf.read(39, [N](CardRead& r) {
      r(SEDCON0(N))(SEDBCON0(N))(SEDSVOL(N))(SEDSG(N))(WSEDCL(N))(SED39F(N))(SED39G(N))(TAUDEP(N))
          (ICOHF9(N))(IDEPOPT(N));
    });
    SEDDIAM(N) = 0.0f;
    // A cohesive class settles down or not at all: an upward velocity has
    // no meaning and would pile the class up at the surface.
    if (WSEDCL(N) < 0.0f)
      refuse_sediment_input("WSEDCL", card_item(39, 5), WSEDCL(N),
                            "THE SETTLING VELOCITY OF A COHESIVE CLASS MUST NOT BE NEGATIVE");
    if (SEDBCON0(N) < 0.0f)
      refuse_sediment_input("SEDBCON0", card_item(39, 2), SEDBCON0(N), "AN INITIAL BED MASS MUST NOT BE NEGATIVE");
  }
}

// Card 40: erosion options and constants per cohesive class, then the side
// files that the layered-stress switch and the last class's surface-erosion
// option call for.
void read_card_40(ControlFile& cf) {
  for (int N = 1; N <= NSED; ++N) {
    cf.read(40, [N](CardRead& r) {
      r(ISURFERO(N))(IMASSERO(N))(ESURF0(N))(TCSURF0(N))(TCBOT(N))(EROEXP(N))(VRDREF(N))(SED40H(N));
    });
    ISNDBL(N) = 0;  // bed load does not apply to cohesive classes
  }
  if (ILAYTAUC == 1) read_tau_crit_layered();
  if (NSED >= 1 && ISURFERO(NSED) == 99) read_tau_crit_counted();
  if (NSED >= 1 && ISURFERO(NSED) == 999) read_cohesive_properties();
}

// Card 41: one row per sand class; a negative settling velocity is replaced
// by that of the grain (the echo shows the computed value).
void read_card_41(ControlFile& cf) {
  for (int n = 1; n <= NSND; ++n) {
    const int N = NSED + n;
    card_echo::read_derive_echo(
        cf, 41,
        [N](CardRead& r) {
          r(SEDCON0(N))(SEDBCON0(N))(SEDSVOL(N))(SEDSG(N))(SEDDIAM(N))(WSEDCL(N))(SED39F(N))
              (SED39G(N))(TAUDEP(N))(ICOHF9(N));
        },
        [N] {
          if (WSEDCL(N) < 0.0f) WSEDCL(N) = SNDSETVEL(SEDDIAM(N), SEDSG(N));
        });
    if (SEDBCON0(N) < 0.0f)
      refuse_sediment_input("SEDBCON0", card_item(41, 2), SEDBCON0(N), "AN INITIAL BED MASS MUST NOT BE NEGATIVE");
  }
}

// First card 42: critical stresses and the options of the sand and bed-load
// steps. A negative critical stress is replaced, with the second critical
// stress and the Shields parameter, by the values of the Shields curve.
void read_card_42a(ControlFile& cf) {
  for (int n = 1; n <= NSND; ++n) {
    const int N = NSED + n;
    CardRead r(cf.unit().text());
    r(ISNDBL(N))(ISNDM2(N))(TCSURF0(N))(TCBOT(N))(SHIELDS(N))(ISNDM6(N))(ISNDM7(N))(ISNDROUSE(n))
        (ISNDSUSF(n))(ISNDUST(n))(RSNDSUS(n));
    const io::IoStatus st = r.finish();
    float dstar = 0.0f;   // dimensionless grain diameter
    float ustarc = 0.0f;  // critical shear velocity (m/s)
    if (TCSURF0(N) < 0.0f) {
      CRSHIELDS(TCSURF0(N), SHIELDS(N), SEDDIAM(N), SEDSG(N), dstar, ustarc);
      TCBOT(N) = TCSURF0(N);
    }
    card_echo::head(42);
    card_echo::values({ISNDBL(N), TCSURF0(N), TCBOT(N), SHIELDS(N), SEDDIAM(N), SEDSG(N), dstar, ustarc});
    if (st == io::IoStatus::Fault) cf.read_error(42);
    ISURFERO(N) = 0;  // surface erosion of the cohesive laws does not apply to sand
    ESURF0(N) = 0.0f;
  }
}

// Second card 42: bed-load switch, coefficients and options; the run-wide
// items keep the value of the last row.
void read_card_42b(ControlFile& cf) {
  for (int n = 1; n <= NSND; ++n)
    cf.read(42, [n](CardRead& r) {
      r(IBEDLOAD);
      for (int k = 1; k <= 7; ++k) r(BLDCOEF(n, k));
      r(IBLFACE)(BLSLOPE);
    });
  // The critical value of the bed-load formula 2 is chosen by ISNDM7 among
  // four forms; any other value leaves the formula without one.
  if (IBEDLOAD == 0) return;
  for (int n = 1; n <= NSND; ++n) {
    const int N = NSED + n;
    if (ISNDM2(N) == 2 && (ISNDM7(N) < 0 || ISNDM7(N) > 3))
      fatal({io::fstring("(A,I3,A,I5)", {" BED-LOAD CRITICAL-VALUE OPTION ON CARD 42 (FIRST), ITEM 7, OF SAND CLASS",
                                         n, " IS", ISNDM7(N)}),
             " FORMULA 2 OF THE BED LOAD TAKES 0, 1, 2 OR 3"},
            {6, 8, 7});
  }
}

}  // namespace tamo
