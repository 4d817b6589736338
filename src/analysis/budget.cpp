// Volume, salt and sediment budget of the three-level drivers and of the
// channel network. A period of NLOGPER steps opens with the water volume,
// the salt and the sediment (cohesive and sand classes, suspended and in
// the bed) of the domain; every transport step adds what the open
// boundaries take out and what the sources and sinks bring in (as rates);
// the last step of the period turns the sums into amounts, forms the ending
// totals, the expected ends and the errors, and appends one line to each of
// "BUDGET.OUT" (sediment, unit 89), "BUDGET2.OUT" (volume, 93) and
// "BUDGET3.OUT" (salt, 94).
//
// On three levels the opening of the first step and the report of step
// NLOGPER read the previous-level depth and concentrations and the bed as it
// was built for the sediment book; the water and salt books balance the
// present level at the report against the leapfrog chain of levels it
// descends from (LevelChains): the beginning totals of that chain's level
// at the opening and the flows of its passes, 2 DT a leapfrog pass and DT
// the correction pass, with the outflow at the open boundaries upwind at
// the level the pass advects from.
//
// The channel network keeps the same books over its steps of DT: its
// driver opens a period at the start of a step and feeds it after the
// transport of every step; a channel cell holds CELLAREA times its flow
// section, and every total reads the fields as they stand, since its step
// has two levels and the period runs from the start of its first step to
// the end of its last.
//
// Fields read: HP, H1P, H2P, SAL, SAL1, SALOBC2, SED, SED1, SND, SND1, SEDB, SNDB,
// SEDBINI, SNDBINI, UHDY2, VHDX2, QSUME, the source, structure and pair
// tables with QSERT, CSERT, QWRSERT, CQWRSERT, CELLAREA, PBMASK, SCONC, DZC,
// TRANSW, NCSED, NCSND, N, DT, TSTART, NLOGPER, and in the channel network
// LCTYPE, ACHX, ACHY. Written: the budget of src/state/balance.hpp, BUDCOL,
// NBUDCNT, IBUD1ST and the report files.
#include <algorithm>
#include <string>

#include "analysis/analysis.hpp"
#include "analysis/balance.hpp"
#include "analysis/balance_report.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

constexpr float kNone = -9999.0f;

// Sediment of every class in the bed layers (g), from the bed masses per
// area sedb and sndb, outside the concentration boundary cells.
double bed_sediment(const RArr3& sedb, const RArr3& sndb) {
  const int kb = std::min({KB, sedb.ubound(2), sndb.ubound(2)});
  double s = 0;
  for (int K = 1; K <= kb; ++K)
    for (int L = 2; L <= LA; ++L) {
      double m = 0;
      for (int n = 1; n <= NSED; ++n) m += sedb(L, K, n);
      for (int n = 1; n <= NSND; ++n) m += sndb(L, K, n);
      s += double(SCONC(L)) * CELLAREA(L) * m;
    }
  return s;
}

double suspended_sediment(const RArr1& h, const RArr3& sed, const RArr3& snd) {
  double s = 0;
  for (int n = 1; n <= NSED; ++n) s += class_mass(h, sed, n);
  for (int n = 1; n <= NSND; ++n) s += class_mass(h, snd, n);
  return s;
}

struct BudgetTotals {
  float vol, salt, bed, suspended;
};

// The totals at the previous level with the bed as built, or at the
// present level with the present bed; in the channel network always the
// present ones.
BudgetTotals budget_totals(bool previous) {
  previous = previous && I1DCHAN <= 0;
  const RArr1& h = water_column(previous ? H1P : HP);
  BudgetTotals t;
  t.vol = static_cast<float>(water_volume(h));
  t.salt = static_cast<float>(layer_mass(h, previous ? SAL1 : SAL));
  t.bed = static_cast<float>(previous ? bed_sediment(SEDBINI, SNDBINI) : bed_sediment(SEDB, SNDB));
  t.suspended = static_cast<float>(previous ? suspended_sediment(h, SED1, SND1) : suspended_sediment(h, SED, SND));
  return t;
}

void write_headers() {
  struct Header {
    int unit;
    const char* title;
    const char* over;
    const char* n_line;
    std::initializer_list<const char*> defs;
    std::initializer_list<const char*> columns;
  };
  const Header headers[] = {
      {89,
       " SEDIMENT BUDGET CALCULATIONS",
       "SEDIMENT BUDGET OVER ",
       "N       = LAST TIME STEP IN PERIOD",
       {"BSEDBEG  = TOTAL BED SEDIMENT IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD",
        "SSEDBEG  = TOTAL SUSPENDED SEDIMENT IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD",
        "SEDIN   = SEDIMENT ADDED TO MODEL FROM OUTFALL", "SEDOUT  = SEDIMENT REMOVED ACROSS MODEL BOUNDARIES",
        "SEDBMO  = SEDBEG+SEDIN-SEDOUT", "SEDEND  = SEDIMENT REMAINING IN MODEL DOMAIN",
        "SEDERR  = SEDEND-SEDBMO", "RSDERDE = ERROR AS A FRACTION OF SEDIMENT IN MODEL DOMAIN",
        "RSDERDO = ERROR AS A FRACTION OF SEDIMENT ADDED/REMOVED"},
       {"       N         BSEDBEG         SSEDBEG        SEDIN", "          SEDOUT          SEDBMO     ",
        "    BSEDEND          SSEDEND          SEDERR        RSDERDE", "         RSDERDO"}},
      {93,
       " MASS BALANCE CALCULATIONS",
       "MASS BALANCE OVER ",
       "N       = LAST TIME STEP IN PERIOD",
       {"VOLMBEG = TOTAL WATER VOLUME IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD",
        "VOLMIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS",
        "VOLMOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES", "VOLMBMO = VOLMBEG-(VOLMIN+VOLMOUT)",
        "VOLMEND = WATER VOLUME REMAINING IN MODEL DOMAIN", "VOLMERR = VOLMEND-VOLMBMO"},
       {"       N         VOLMBEG        VOLMIN         VOLMOUT", "        VOLMBMO        VOLMEND          VOLMERR"}},
      {94,
       " SALT BALANCE CALCULATIONS",
       "SALT BALANCE OVER ",
       "N        = LAST TIME STEP IN PERIOD",
       {"SMASSBEG = TOTAL WATER VOLUME IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD",
        "SMASSIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS",
        "SMASSOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES", "SMASSBMO = VOLMBEG-(VOLMIN+VOLMOUT)",
        "SMASSEND = WATER VOLUME REMAINING IN MODEL DOMAIN", "SMASSERR = VOLMEND-VOLMBMO"},
       {"       N        SMASSBEG       SMASSIN        SMASSOUT", "       SMASSBMO       SMASSEND         SMASSERR"}},
  };
  for (const Header& h : headers) {
    ReportWriter w(io::get(h.unit));
    const std::string six(6, ' ');
    w.text(six + h.title);
    w.blank(1);
    io::fwrite(h.unit, "(6X,A,I5,A)", {std::string(h.over), NLOGPER, std::string(" TIME STEPS")});
    io::fwrite(h.unit, "(6X,A,F6.2)", {std::string("STARTING ON JULIAN DAY "), TSTART});
    w.text(six + h.n_line);
    for (const char* d : h.defs) w.text(six + d);
    w.blank(1);
    std::string columns;
    for (const char* c : h.columns) columns += std::string(" ") + c;
    w.text(columns);
    w.blank(1);
  }
}

// The water and salt of the budget on three levels follow the chain of
// levels that the present level descends from (beginning volume and salt;
// volume out, volume in, salt out, salt in); the channel network's steps
// have two levels and keep the sums of their rates.
LevelChains chains;

bool leapfrog_run() { return I2TLMODE == 0 && I1DCHAN <= 0; }

// Volume and salt leaving through the open boundaries (rates), the salt
// upwind at the level the pass advects from; and the sediment's into o.
void boundary_rates(bool leapfrog, double* o, double& vol, double& salt) {
  std::fill(o, o + 5 + NSED + NSND, 0.0);
  BoundaryFields f =
      leapfrog_run() ? three_level_boundary_fields(leapfrog) : BoundaryFields{&SAL1, &DYE1, &H2P, &BUOY1};
  f.sed = &SED1;
  f.snd = &SND1;
  boundary_fluxes(f, 1.0, o);
  vol = o[0];
  salt = o[1];
}

// Volume and salt the sources bring in (rates), the salt leaving by them at
// the level the pass drains them from (a correction pass: the mean of the
// levels).
void source_rates(bool leapfrog, double& vol, double& salt) {
  vol = 0;
  for (int L = 2; L <= LA; ++L) vol += QSUME(L);
  const ConcRef c = leapfrog ? ConcRef{&SAL1} : ConcRef{&SAL, nullptr, 0, &SAL1};
  salt = TRANSW(1) >= 1 ? -source_outflow(1, c, c, 1.0, false) : 0.0;
}

}  // namespace

void BUDGET1() {
  if (NBUDCNT > 1) return;
  SEDIN = SEDOUT = VOLMOUT = SMASSOUT = VOLMIN = SMASSIN = 0.0f;
  const BudgetTotals t = budget_totals(N <= 1);
  BSEDBEG = t.bed;
  SSEDBEG = t.suspended;
  SEDBEG = BSEDBEG + SSEDBEG;
  VOLMBEG = t.vol;
  SMASSBEG = t.salt;
  if (!leapfrog_run()) return;
  const RArr1 &h = water_column(HP), &h1 = water_column(H1P);
  const double v = water_volume(h), s = layer_mass(h, SAL);
  chains.open({v, s}, {water_volume(h1), layer_mass(h1, SAL1)});
}

void BUDGET2() {
  double* o = BAL2OUT.data();
  double vol, salt;
  boundary_rates(true, o, vol, salt);
  if (leapfrog_run()) {
    chains.leapfrog(N);
    chains.add({vol, 0.0, salt, 0.0}, 2.0 * DT);
  } else {
    add(VOLMOUT, vol);
    add(SMASSOUT, salt);
  }
  double sed = 0;
  for (int q = 5; q < 5 + NSED + NSND; ++q) sed += o[q];
  add(SEDOUT, sed);
}

void BUDGET3() {
  double vol, salt;
  source_rates(true, vol, salt);
  if (leapfrog_run()) {
    chains.add({0.0, vol, 0.0, salt}, 2.0 * DT);
  } else {
    add(VOLMIN, vol);
    if (TRANSW(1) >= 1) add(SMASSIN, salt);
  }
  if (TRANSW(6) >= 1)
    for (int n = 1; n <= NSED; ++n)
      add(SEDIN, -source_outflow(NCSED(n), {nullptr, &SED1, n}, {nullptr, &SED, n}, 1.0, false));
  if (TRANSW(7) >= 1)
    for (int n = 1; n <= NSND; ++n)
      add(SEDIN, -source_outflow(NCSND(n), {nullptr, &SND1, n}, {nullptr, &SND, n}, 1.0, false));
}

void budget_correction() {
  if (!leapfrog_run() || !chains.correct(N)) return;
  double* o = BAL2OUT.data();
  double out, salt_out, in, salt_in;
  boundary_rates(false, o, out, salt_out);
  source_rates(false, in, salt_in);
  chains.add({out, in, salt_out, salt_in}, DT);
}

void budget_bed_load() {
  double out = 0;
  for (int n = 1; n <= NSND; ++n) out += bed_load_leaving(n);
  add(SEDOUT, out * (double(DTSEDSUM) / DT));
}

void BUDGET5() {
  if (NBUDCNT != NLOGPER) {
    ++NBUDCNT;
    return;
  }
  const BudgetTotals t = budget_totals(N == NLOGPER);
  VOLMEND = t.vol;
  SMASSEND = t.salt;
  BSEDEND = t.bed;
  SSEDEND = t.suspended;
  SEDEND = BSEDEND + SSEDEND;
  for (float* x : {&SEDIN, &SEDOUT, &VOLMIN, &VOLMOUT, &SMASSIN, &SMASSOUT}) *x *= DT;
  if (leapfrog_run()) {
    // The water and salt of the present level against the chain it
    // descends from.
    const RArr1& h = water_column(HP);
    VOLMEND = static_cast<float>(water_volume(h));
    SMASSEND = static_cast<float>(layer_mass(h, SAL));
    VOLMBEG = static_cast<float>(chains.present.beg[0]);
    SMASSBEG = static_cast<float>(chains.present.beg[1]);
    VOLMOUT = static_cast<float>(chains.present.sum[0]);
    VOLMIN = static_cast<float>(chains.present.sum[1]);
    SMASSOUT = static_cast<float>(chains.present.sum[2]);
    SMASSIN = static_cast<float>(chains.present.sum[3]);
  }
  SEDBMO = SEDBEG - SEDOUT + SEDIN;
  SEDERR = SEDEND - SEDBMO;
  const float VOLMBMO = VOLMBEG - VOLMOUT + VOLMIN, VOLMERR = VOLMEND - VOLMBMO;
  const float SMASSBMO = SMASSBEG - SMASSOUT + SMASSIN, SMASSERR = SMASSEND - SMASSBMO;
  RSDERDE = SEDEND != 0.0f ? SEDERR / SEDEND : kNone;
  RSDERDO = SEDOUT + SEDIN != 0.0f ? SEDERR / (SEDOUT + SEDIN) : kNone;

  open_report(89, "BUDGET.OUT", IBUD1ST);
  open_report(93, "BUDGET2.OUT", IBUD1ST);
  open_report(94, "BUDGET3.OUT", IBUD1ST);
  if (IBUD1ST == 1) write_headers();
  IBUD1ST = 0;
  io::fwrite(89, "(1X,I9,10(2X,E14.6))",
             {N, BSEDBEG, SSEDBEG, SEDIN, SEDOUT, SEDBMO, BSEDEND, SSEDEND, SEDERR, RSDERDE, RSDERDO});
  io::fwrite(93, "(1X,I9,6(2X,E14.6))", {N, VOLMBEG, VOLMIN, VOLMOUT, VOLMBMO, VOLMEND, VOLMERR});
  io::fwrite(94, "(1X,I9,6(2X,E14.6))", {N, SMASSBEG, SMASSIN, SMASSOUT, SMASSBMO, SMASSEND, SMASSERR});
  for (int unit : {89, 93, 94}) io::close(unit);
  NBUDCNT = 1;
}

}  // namespace tamo
