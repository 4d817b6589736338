// Three-level volume, mass and energy balance and its even-step and
// odd-step twins. Each book keeps the water volume, salt, dye, depth-
// integrated momentum and mechanical energy of the domain over a period:
// stage 1 records the beginning totals and clears the outflow sums, stages
// 2 and 3 add the open-boundary and source outflows of a transport step,
// stage 4 the stress work, shear dissipation and buoyancy mixing of a
// hydrodynamic step (all as rates), and stage 5 turns the sums into amounts,
// forms the ending totals, the expected ends (beginning less outflow), the
// errors and the relative errors, and writes one block to its report.
//
// The main book ("BAL.OUT") covers NLOGPER steps and opens on the present
// fields; its water, salt and dye follow the leapfrog chain of levels that
// the present level descends from (below), so that they close whatever the
// two chains of the leapfrog and the correction passes make of them. The
// parity books ("BALE.OUT" fed in even steps, "BALO.OUT" in odd
// ones) cover NLOGPER/2 steps of their parity, open on the previous-level
// fields and weight each of their steps by 2 DT.
//
// Fields read: HP, H1P, H2P, P, P1, BELV, UHDYE, UHDY1E, VHDXE, VHDX1E, RHU,
// RH1U, RHV, RH1V, U, U1, V, V1, UHDY2, VHDX2, SAL, SAL1, DYE, DYE1, BUOY,
// BUOY1, AV, AB, BSTRX, BSTRY, TAUSX, TAUSY, QSUME, the source, structure
// and pair tables with QSERT, CSERT, QWRSERT, CQWRSERT, CELLAREA, PBMASK,
// SCONC, DZC, Z, G, GI, RDYFACU, RDXFACV, GBUOYNOW, the open-boundary
// concentrations kept at the step's start (SALOBC2, DYEOBC2), ISTL, DT, N,
// NLOGPER. Written:
// the books of src/state/balance.hpp, NBALCNT, NBALEVC, NBALODC, IBAL1ST,
// IBALEV1ST, IBALOD1ST and the report files.
#include <cmath>
#include <string>

#include "analysis/analysis.hpp"
#include "analysis/balance.hpp"
#include "analysis/balance_report.hpp"
#include "state/balance.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

constexpr float kNone = -9999.0f;

// The accumulators of one book and how it counts, opens and reports.
struct LevelBook {
  float &VOLBEG, &VOLOUT, &SALBEG, &SALOUT, &DYEBEG, &DYEOUT, &PPEBEG, &PPEOUT, &UUEBEG, &UUEOUT, &VVEBEG,
      &AMOBEG, &VVEOUT, &BBEBEG, &BBEOUT, &UMOBEG, &UMOOUT, &VMOBEG, &VMOOUT;
  int &count, &first;
  bool parity;         // opens on the previous level, NLOGPER/2 steps, 2 DT a step
  const char* file;    // report file
  const char* suffix;  // of the energy labels
};

LevelBook& main_book() {
  static LevelBook b{VOLBEG, VOLOUT, SALBEG, SALOUT, DYEBEG, DYEOUT, PPEBEG, PPEOUT, UUEBEG, UUEOUT,
                     VVEBEG, AMOBEG, VVEOUT, BBEBEG, BBEOUT, UMOBEG, UMOOUT, VMOBEG, VMOOUT, NBALCNT,
                     IBAL1ST, false, "BAL.OUT", ""};
  return b;
}

LevelBook& even_book() {
  static LevelBook b{VOLBEGE, VOLOUTE, SALBEGE, SALOUTE, DYEBEGE, DYEOUTE, PPEBEGE, PPEOUTE, UUEBEGE,
                     UUEOUTE, VVEBEGE, AMOBEGE, VVEOUTE, BBEBEGE, BBEOUTE, UMOBEGE, UMOOUTE, VMOBEGE,
                     VMOOUTE, NBALEVC, IBALEV1ST, true,    "BALE.OUT", "E"};
  return b;
}

LevelBook& odd_book() {
  static LevelBook b{VOLBEGO, VOLOUTO, SALBEGO, SALOUTO, DYEBEGO, DYEOUTO, PPEBEGO, PPEOUTO, UUEBEGO,
                     UUEOUTO, VVEBEGO, AMOBEGO, VVEOUTO, BBEBEGO, BBEOUTO, UMOBEGO, UMOOUTO, VMOBEGO,
                     VMOOUTO, NBALODC, IBALOD1ST, true,    "BALO.OUT", "O"};
  return b;
}

int period_of(const LevelBook& b) { return b.parity ? NLOGPER / 2 : NLOGPER; }

// The water, salt and dye of the main book follow the chain of levels that
// the present level descends from (volume, salt, dye).
LevelChains chains;

// What leaves through the open boundaries in a pass (rates: volume, salt,
// dye, potential and buoyancy energy), the salt and dye upwind at the level
// the pass advects from.
void boundary_rates(bool leapfrog, double* o) {
  for (int i = 0; i < 5; ++i) o[i] = 0.0;
  // The book has no sediment lines: the classes are left out, so that only
  // the five rates are written.
  BoundaryFields f = three_level_boundary_fields(leapfrog);
  f.sed = f.snd = nullptr;
  f.tox = nullptr;
  boundary_fluxes(f, 1.0, o);
}

// What the cells' volume sources, the sources, structures and pairs take
// out (rates: volume, salt, dye) at the concentrations with which the pass
// drains them: in a leapfrog pass the level it advects across (the previous
// one after its transport), in a correction pass the mean of the levels.
void source_rates(bool leapfrog, double* o) {
  double v = 0;
  for (int L = 2; L <= LA; ++L) v -= QSUME(L);
  o[0] = v;
  const ConcRef sal = leapfrog ? ConcRef{&SAL1} : ConcRef{&SAL, nullptr, 0, &SAL1};
  const ConcRef dye = leapfrog ? ConcRef{&DYE1} : ConcRef{&DYE, nullptr, 0, &DYE1};
  o[1] = TRANSW(1) > 0 ? source_outflow(1, sal, sal, 1.0, false) : 0.0;
  o[2] = TRANSW(3) > 0 ? source_outflow(3, dye, dye, 1.0, false) : 0.0;
}

// Stage 1: the beginning totals of a period that starts in this step.
void open_book(LevelBook& b) {
  if (b.count > 1) return;
  b.VOLOUT = b.SALOUT = b.DYEOUT = b.PPEOUT = b.UUEOUT = b.VVEOUT = b.BBEOUT = b.UMOOUT = b.VMOOUT = 0.0f;
  const BalanceTotals t = balance_totals(b.parity ? Level::previous : Level::present, false);
  b.VOLBEG = static_cast<float>(t.water);
  b.UMOBEG = static_cast<float>(t.umo);
  b.VMOBEG = static_cast<float>(t.vmo);
  b.PPEBEG = static_cast<float>(t.ppe);
  b.AMOBEG = std::sqrt(b.UMOBEG * b.UMOBEG + b.VMOBEG * b.VMOBEG);
  b.BBEBEG = static_cast<float>(t.bbe);
  b.UUEBEG = static_cast<float>(t.uue);
  b.VVEBEG = static_cast<float>(t.vve);
  b.SALBEG = static_cast<float>(t.sal);
  b.DYEBEG = static_cast<float>(t.dye);
  if (b.parity) return;
  const BalanceTotals t1 = balance_totals(Level::previous, false);
  chains.open({t.water, t.sal, t.dye}, {t1.water, t1.sal, t1.dye});
}

// Stage 2: outflow rates through the open boundaries, carrying the
// concentrations of the upwind cell at the level the leapfrog pass advects
// from and the previous buoyancy. The main book moves its levels on as the
// pass does: the new level descends from the one two back, over 2 DT.
void boundary_stage(LevelBook& b) {
  double o[5];
  boundary_rates(true, o);
  if (b.parity) {
    add(b.VOLOUT, o[0]);
    add(b.SALOUT, o[1]);
    add(b.DYEOUT, o[2]);
  } else {
    chains.leapfrog(N);
    chains.add({o[0], o[1], o[2]}, 2.0 * DT);
  }
  add(b.PPEOUT, o[3]);
  add(b.BBEOUT, o[4]);
}

// Stage 3: the cells' volume sources, the potential energy of the constant
// source flows, and the salt and dye that the sources, structures and pairs
// take out at the level the leapfrog pass drains them from.
void source_stage(LevelBook& b) {
  double o[3];
  source_rates(true, o);
  if (b.parity) {
    add(b.VOLOUT, o[0]);
    if (TRANSW(1) > 0) add(b.SALOUT, o[1]);
    if (TRANSW(3) > 0) add(b.DYEOUT, o[2]);
  } else {
    chains.add({o[0], o[1], o[2]}, 2.0 * DT);
  }
  add(b.PPEOUT, constant_source_energy(1.0));
}

// A correction pass rebuilds the present level from the previous one over
// DT, with its own flows; in the main book the present level then carries
// on the previous level's chain.
void correction_stage() {
  if (!chains.correct(N)) return;
  double o[5], q[3];
  boundary_rates(false, o);
  source_rates(false, q);
  chains.add({o[0] + q[0], o[1] + q[1], o[2] + q[2]}, DT);
}

// The stage-4 sums of the main book, kept for the parity book's stage 4
// that follows it in the same place of the step, from the same fields.
struct WorkSums {
  double uu = 0, vv = 0, bb = 0;
  bool pending = false;
} last_work;

// Stage 4: stress work, shear dissipation and buoyancy mixing as rates.
void work_stage(LevelBook& b) {
  if (!b.parity && ISTL == 2) correction_stage();
  WorkSums w;
  if (b.parity && last_work.pending)
    w = last_work;
  else
    work_and_mixing(1.0, w.uu, w.vv, w.bb);
  last_work = w;
  last_work.pending = !b.parity;
  add(b.UUEOUT, w.uu);
  add(b.VVEOUT, w.vv);
  add(b.BBEOUT, w.bb);
}

float ratio(float num, float den, float none) { return den != 0.0f ? num / den : none; }

// Stage 5: at the last step of the period the report block, else one more
// step counted.
void close_book(LevelBook& b) {
  const int period = period_of(b);
  if (b.count != period) {
    ++b.count;
    return;
  }
  const BalanceTotals t = balance_totals(Level::present, false);
  const float VOLEND = static_cast<float>(t.water), UMOEND = static_cast<float>(t.umo),
              VMOEND = static_cast<float>(t.vmo), PPEEND = static_cast<float>(t.ppe);
  const float AMOEND = std::sqrt(UMOEND * UMOEND + VMOEND * VMOEND);
  const float BBEEND = static_cast<float>(t.bbe), UUEEND = static_cast<float>(t.uue),
              VVEEND = static_cast<float>(t.vve), SALEND = static_cast<float>(t.sal),
              DYEEND = static_cast<float>(t.dye);
  const float f = b.parity ? 2.0f * DT : DT;
  for (float* x : {&b.PPEOUT, &b.UUEOUT, &b.VVEOUT, &b.BBEOUT, &b.UMOOUT, &b.VMOOUT}) *x *= f;
  if (b.parity) {
    for (float* x : {&b.VOLOUT, &b.SALOUT, &b.DYEOUT}) *x *= f;
  } else {
    b.VOLBEG = static_cast<float>(chains.present.beg[0]);
    b.SALBEG = static_cast<float>(chains.present.beg[1]);
    b.DYEBEG = static_cast<float>(chains.present.beg[2]);
    b.VOLOUT = static_cast<float>(chains.present.sum[0]);
    b.SALOUT = static_cast<float>(chains.present.sum[1]);
    b.DYEOUT = static_cast<float>(chains.present.sum[2]);
  }
  const float ENEBEG = b.UUEBEG + b.VVEBEG + b.PPEBEG + b.BBEBEG;
  const float ENEOUT = b.UUEOUT + b.VVEOUT + b.PPEOUT + b.BBEOUT;
  const float ENEEND = UUEEND + VVEEND + PPEEND + BBEEND;
  const float VOLBMO = b.VOLBEG - b.VOLOUT, SALBMO = b.SALBEG - b.SALOUT, DYEBMO = b.DYEBEG - b.DYEOUT;
  const float ENEBMO = ENEBEG - ENEOUT, UMOBMO = b.UMOBEG - b.UMOOUT, VMOBMO = b.VMOBEG - b.VMOOUT;
  const float VOLERR = VOLEND - VOLBMO, SALERR = SALEND - SALBMO, DYEERR = DYEEND - DYEBMO;
  const float ENEERR = ENEEND - ENEBMO, UMOERR = UMOEND - UMOBMO, VMOERR = VMOEND - VMOBMO;

  open_report(89, b.file, b.first);
  b.first = 0;
  ReportWriter w(io::get(89));
  io::fwrite(89, "(A,I5,A,A,I5)",
             {std::string(" VOLUME, MASS, AND ENERGY BALANCE OVER"), period, std::string(" TIME STEPS"),
              std::string(" ENDING AT TIME STEP"), N});
  w.blank(2);
  book_tables(w, {b.VOLBEG, b.SALBEG, b.DYEBEG, ENEBEG, b.UMOBEG, b.VMOBEG, b.AMOBEG},
              {b.VOLOUT, b.SALOUT, b.DYEOUT, ENEOUT, b.UMOOUT, b.VMOOUT},
              {VOLBMO, SALBMO, DYEBMO, ENEBMO, UMOBMO, VMOBMO},
              {VOLEND, SALEND, DYEEND, ENEEND, UMOEND, VMOEND, AMOEND},
              {VOLERR, SALERR, DYEERR, ENEERR, UMOERR, VMOERR},
              {ratio(VOLERR, VOLEND, kNone), ratio(SALERR, SALEND, kNone), ratio(DYEERR, DYEEND, kNone),
               ratio(ENEERR, ENEEND, kNone), ratio(UMOERR, UMOEND, 0.0f), ratio(VMOERR, VMOEND, 0.0f)},
              {ratio(VOLERR, b.VOLOUT, kNone), ratio(SALERR, b.SALOUT, kNone), ratio(DYEERR, b.DYEOUT, kNone),
               ratio(ENEERR, ENEOUT, kNone), ratio(UMOERR, b.UMOOUT, 0.0f), ratio(VMOERR, b.VMOOUT, 0.0f)});
  const struct {
    const char* name;
    float beg, out, end;
  } parts[] = {{"UUE", b.UUEBEG, b.UUEOUT, UUEEND},
               {"VVE", b.VVEBEG, b.VVEOUT, VVEEND},
               {"PPE", b.PPEBEG, b.PPEOUT, PPEEND},
               {"BBE", b.BBEBEG, b.BBEOUT, BBEEND}};
  for (const auto& p : parts) energy_part(w, p.name, b.suffix, p.beg, p.out, p.end);
  w.blank(5);
  io::close(89);
  b.count = 1;
}

}  // namespace

void CALBAL1() { open_book(main_book()); }
void CALBAL2() { boundary_stage(main_book()); }
void CALBAL3() { source_stage(main_book()); }
void CALBAL4() { work_stage(main_book()); }
void CALBAL5() { close_book(main_book()); }

void CBALEV1() { open_book(even_book()); }
void CBALEV2() { boundary_stage(even_book()); }
void CBALEV3() { source_stage(even_book()); }
void CBALEV4() { work_stage(even_book()); }
void CBALEV5() { close_book(even_book()); }

void CBALOD1() { open_book(odd_book()); }
void CBALOD2() { boundary_stage(odd_book()); }
void CBALOD3() { source_stage(odd_book()); }
void CBALOD4() { work_stage(odd_book()); }
void CBALOD5() { close_book(odd_book()); }

}  // namespace tamo
