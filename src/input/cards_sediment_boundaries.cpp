// Cards 46 to 66 of "TAMO.INP": buoyancy, heat, dye decay and ice; the
// concentration open boundaries of the south, west, east and north sides
// (five cards per side); the concentration assimilation cards.
//
// Fields written: the heat and ice controls of state/controls.hpp, the
// boundary tables of state/boundaries.hpp, DYEDECAY and the assimilation
// tables of state/constituents.hpp. Fields read: the class counts NTOX,
// NSED, NSND.
#include <algorithm>

#include "input/cards_sediment.hpp"
#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

int count_of(int n) { return std::max(n, 0); }

// Constituents 1..4 + NTOX: salinity, temperature, dye, behaving tracer and
// the toxics; then the cohesive and the sand classes up to the last.
int last_water_constituent() { return 4 + count_of(NTOX); }
int last_constituent() { return last_water_constituent() + count_of(NSED) + count_of(NSND); }

// The concentration boundary tables of one side.
struct BoundarySide {
  const int& count;
  IArr1& IC;
  IArr1& JC;
  IArr1& NRCV;
  IArr2& ISOB;
  RArr3& COB;
};

BoundarySide south() { return {NOBS, ICBS, JCBS, NRCVS, ISOBS, COBS}; }
BoundarySide west() { return {NOBW, ICBW, JCBW, NRCVW, ISOBW, COBW}; }
BoundarySide east() { return {NOBE, ICBE, JCBE, NRCVE, ISOBE, COBE}; }
BoundarySide north() { return {NOBN, ICBN, JCBN, NRCVN, ISOBN, COBN}; }

void allocate_side(const BoundarySide& s) {
  const int n = std::max(s.count, 1);
  const int nc = last_constituent();
  s.IC.allocate(n);
  s.JC.allocate(n);
  s.NRCV.allocate(n);
  s.ISOB.allocate(n, nc);
  s.COB.allocate(n, 2, nc);
}

// Series numbers that one entry row gives all toxics, all cohesive classes
// and all sand classes alike; read and echoed even when there are none.
int toxic_series = 0;
int cohesive_series = 0;
int sand_series = 0;

// Entry rows of a side: cell column and row, recovery steps and the series
// numbers, the class-kind series copied into every member's slot.
void read_entries(ControlFile& cf, int ncard, const BoundarySide& s) {
  const int ntox = count_of(NTOX);
  const int nsed = count_of(NSED);
  const int nsnd = count_of(NSND);
  for (int n = 1; n <= s.count; ++n) {
    cf.read(ncard, [&](CardRead& r) {
      r(s.IC(n))(s.JC(n))(s.NRCV(n));
      for (int NC = 1; NC <= 4; ++NC) r(s.ISOB(n, NC));
      r(toxic_series)(cohesive_series)(sand_series);
    });
    for (int NT = 1; NT <= ntox; ++NT) s.ISOB(n, 4 + NT) = toxic_series;
    for (int NS = 1; NS <= nsed; ++NS) s.ISOB(n, 4 + ntox + NS) = cohesive_series;
    for (int NX = 1; NX <= nsnd; ++NX) s.ISOB(n, 4 + ntox + nsed + NX) = sand_series;
  }
}

// Value rows of a side: the constant concentrations of constituents
// first..last at the bottom (M = 1) or top (M = 2) layer, one read per entry
// (an entry with no constituents in the range still takes its line).
void read_values(ControlFile& cf, int ncard, const BoundarySide& s, int M, int first, int last) {
  for (int n = 1; n <= s.count; ++n)
    cf.read(ncard, [&](CardRead& r) {
      for (int NC = first; NC <= last; ++NC) r(s.COB(n, M, NC));
    });
}

void read_water_values(ControlFile& cf, int ncard, const BoundarySide& s, int M) {
  read_values(cf, ncard, s, M, 1, last_water_constituent());
}

void read_sediment_values(ControlFile& cf, int ncard, const BoundarySide& s, int M) {
  read_values(cf, ncard, s, M, last_water_constituent() + 1, last_constituent());
}

}  // namespace

// Card 46: buoyancy scale, reference temperature, heat exchange, the
// bed-temperature profile, dye decay and the boundary entry counts, by which
// the four sides' tables are sized. A buoyancy scale given as exactly 2.0
// (echoed as given) selects the linear salinity law at scale 1.0.
void read_card_46(ControlFile& cf) {
  cf.read(46, [](CardRead& r) {
    r(BSC)(TEMREF)(HTXRATE3)(ITEMBPRF)(NTEMBL)(DYEDECAY)(NOBS)(NOBW)(NOBE)(NOBN);
  });
  cf.check_rows("NOBS", 46, 7, NOBS, 47);
  cf.check_rows("NOBW", 46, 8, NOBW, 52);
  cf.check_rows("NOBE", 46, 9, NOBE, 57);
  cf.check_rows("NOBN", 46, 10, NOBN, 62);
  if (BSC == 2.0f) {
    BSC = 1.0f;
    IBUOYLIN = 1;
  } else {
    IBUOYLIN = 0;
  }
  for (const BoundarySide& s : {south(), west(), east(), north()}) allocate_side(s);
}

// Card 461: ice cover.
void read_card_461(ControlFile& cf) {
  cf.read(461, [](CardRead& r) {
    r(ICEOPT)(ICE461B)(ICE461C)(NISER)(ICE461E)(ICE461R1)(ICE461R2)(ICE461R3)(ICE461R4)(ICE461R5)
        (TEMICE);
  });
}

void read_card_47(ControlFile& cf) { read_entries(cf, 47, south()); }
void read_card_48(ControlFile& cf) { read_water_values(cf, 48, south(), 1); }
void read_card_49(ControlFile& cf) { read_sediment_values(cf, 49, south(), 1); }
void read_card_50(ControlFile& cf) { read_water_values(cf, 50, south(), 2); }
void read_card_51(ControlFile& cf) { read_sediment_values(cf, 51, south(), 2); }
void read_card_52(ControlFile& cf) { read_entries(cf, 52, west()); }
void read_card_53(ControlFile& cf) { read_water_values(cf, 53, west(), 1); }
void read_card_54(ControlFile& cf) { read_sediment_values(cf, 54, west(), 1); }
void read_card_55(ControlFile& cf) { read_water_values(cf, 55, west(), 2); }
void read_card_56(ControlFile& cf) { read_sediment_values(cf, 56, west(), 2); }
void read_card_57(ControlFile& cf) { read_entries(cf, 57, east()); }
void read_card_58(ControlFile& cf) { read_water_values(cf, 58, east(), 1); }
void read_card_59(ControlFile& cf) { read_sediment_values(cf, 59, east(), 1); }
void read_card_60(ControlFile& cf) { read_water_values(cf, 60, east(), 2); }
void read_card_61(ControlFile& cf) { read_sediment_values(cf, 61, east(), 2); }
void read_card_62(ControlFile& cf) { read_entries(cf, 62, north()); }
void read_card_63(ControlFile& cf) { read_water_values(cf, 63, north(), 1); }
void read_card_64(ControlFile& cf) { read_sediment_values(cf, 64, north(), 1); }
void read_card_65(ControlFile& cf) { read_water_values(cf, 65, north(), 2); }
void read_card_66a(ControlFile& cf) { read_sediment_values(cf, 66, north(), 2); }

// Second card 66: number of assimilation locations, relaxation weight and
// the per-class switches; the location tables are sized here.
void read_card_66b(ControlFile& cf) {
  cf.read(66, [](CardRead& r) {
    r(NCDA)(CDAWT);
    for (int c = 1; c <= 7; ++c) r(ICDASW(c));
  });
  const int n = std::max(NCDA, 1);
  for (IArr1* a : {&ICDASRC, &ICDA, &JCDA, &ICDAREF, &JCDAREF, &ICDADIR}) a->allocate(n);
  NCDASER.allocate(n, 7);
}

// Third card 66: one row per location, listed under one head line. The
// cells stay in grid form (column, row); the source cell of items 4 and 5
// serves only locations whose target is another cell (item 1 = 1).
void read_card_66c(ControlFile& cf) {
  if (NCDA <= 0) return;
  card_echo::head(66);
  for (int j = 1; j <= NCDA; ++j) {
    CardRead r(cf.unit().text());
    r(ICDASRC(j))(ICDA(j))(JCDA(j))(ICDAREF(j))(JCDAREF(j))(ICDADIR(j));
    for (int c = 1; c <= 7; ++c) r(NCDASER(j, c));
    const io::IoStatus st = r.finish();
    io::FList list;
    r.echo_values(list);
    card_echo::values(list);
    if (st == io::IoStatus::Fault) cf.read_error(66);
  }
}

}  // namespace tamo
