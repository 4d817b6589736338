// The series and rating-table numbers that the cards and files give to
// sources, jets, structures, pairs, open boundaries, groundwater cells,
// assimilation points, vegetation classes and bank-erosion pairs, checked
// against the tables the series stage has read. A number beyond its table
// would have the forcing routines read past it; the run stops instead,
// naming the card or file, the entry and the number.
//
// Fields read: the reference tables of src/state/forcing.hpp, boundaries.hpp,
// hydro.hpp, series.hpp and bed.hpp, and the series counts.
#include <algorithm>
#include <string>
#include <string_view>

#include "input/series.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

// Stops when number lies outside first..count: who names the entry (card or
// file and entry), what the reference, table the file the count is of.
void check_ref(int number, int first, int count, const std::string& who, std::string_view what,
               std::string_view table) {
  if (number >= first && number <= std::max(count, first - 1)) return;
  fatal({" " + who + " NAMES " + std::string(what) + " " + std::to_string(number) + ",",
         "  WHICH IS OUTSIDE " + std::to_string(first) + ".." + std::to_string(std::max(count, first - 1)) +
             ", THE NUMBERS OF " + std::string(table)},
        {6, 8, 7});
}

int count_of(const IArr1& t, int n) { return std::min(n, static_cast<int>(t.size())); }

// Class of constituent NC (1..4 the water classes, 5 toxics, 6 cohesive,
// 7 sand), 0 for none.
int class_of(int NC) {
  if (NC >= 1 && NC <= 4) return NC;
  for (int i = 1; i <= count_of(NCTOX, NTOX); ++i)
    if (NCTOX(i) == NC) return 5;
  for (int i = 1; i <= count_of(NCSED, NSED); ++i)
    if (NCSED(i) == NC) return 6;
  for (int i = 1; i <= count_of(NCSND, NSND); ++i)
    if (NCSND(i) == NC) return 7;
  return 0;
}

// Concentration series of the transported constituents only: a class that
// is off has no series read and nothing interpolates its column.
bool transported(int NC) {
  const int c = class_of(NC);
  return c > 0 && TRANSW(c) > 0;
}

int concentration_count(int NC) {
  return NCSER.allocated() && NC >= 1 && NC <= NCSER.ubound(1) ? NCSER(NC) : 0;
}

// Concentration columns 1..NCMAX of a (entry, NC) table.
void check_concentrations(const IArr2& refs, int n, const std::string& who) {
  if (!refs.allocated()) return;
  for (int NC = std::max(1, refs.lbound(2)); NC <= std::min(NCMAX, refs.ubound(2)); ++NC)
    if (transported(NC))
      check_ref(refs(n, NC), 0, concentration_count(NC),
                who + " FOR CONSTITUENT " + std::to_string(NC), "CONCENTRATION SERIES",
                "THE CONCENTRATION SERIES OF CONSTITUENT " + std::to_string(NC) + " (CARD 22)");
}

void check_point_sources() {
  for (int n = 1; n <= std::min(NQSIJ, NSERQS.allocated() ? NSERQS.ubound(1) : 0); ++n) {
    const std::string who = "POINT SOURCE " + std::to_string(n) + " OF CARD 24";
    check_ref(NSERQS(n, 0), 0, NQSER, who, "FLOW SERIES", "\"QSER.INP\"");
    check_concentrations(NSERQS, n, who);
  }
}

void check_jets() {
  for (int n = 1; n <= count_of(JPTYPE, NQJPIJ); ++n) {
    const std::string who = "JET " + std::to_string(n) + " OF CARD 29";
    if (JPTYPE(n) == 1 && NSERJP.allocated())
      check_ref(NSERJP(n, 0), 0, NQSER, who, "FLOW SERIES", "\"QSER.INP\"");
    if (JPTYPE(n) == 2 && n <= static_cast<int>(JPWRSER.size()))
      check_ref(JPWRSER(n), 0, NQWRSER, who, "WITHDRAWAL-RETURN SERIES", "\"QWRS.INP\"");
    if (JPTYPE(n) == 1) check_concentrations(NSERJP, n, who);
  }
}

void check_structures_and_pairs() {
  for (int n = 1; n <= count_of(NCTLTAB, NQCTL); ++n)
    check_ref(NCTLTAB(n), 1, NQCTLTAB, "STRUCTURE " + std::to_string(n) + " OF CARD 32",
              "RATING TABLE", "\"QCTL.INP\"");
  for (int n = 1; n <= count_of(NSERWR, NQWR); ++n)
    check_ref(NSERWR(n), 0, NQWRSER, "WITHDRAWAL-RETURN PAIR " + std::to_string(n) + " OF CARD 33",
              "WITHDRAWAL-RETURN SERIES", "\"QWRS.INP\"");
}

void check_open_boundaries() {
  // Elevation entries of cards 18 to 21, read in layouts 0 to 2.
  if (IHBOPT >= 0 && IHBOPT <= 2) {
    struct Side {
      int card, count;
      const IArr1& first;
      const IArr1& second;
    };
    for (const Side& s : {Side{18, NELS, NPSOBS, NPSOBS2}, Side{19, NELW, NPSOBW, NPSOBW2},
                          Side{20, NELE, NPSOBE, NPSOBE2}, Side{21, NELN, NPSOBN, NPSOBN2}})
      for (int n = 1; n <= count_of(s.first, s.count); ++n) {
        const std::string who = "ELEVATION ENTRY " + std::to_string(n) + " OF CARD " + std::to_string(s.card);
        check_ref(s.first(n), 0, NPSER, who, "PRESSURE SERIES", "\"PSER.INP\"");
        if (IHBOPT > 0) check_ref(s.second(n), 0, NPSER, who, "PRESSURE SERIES", "\"PSER.INP\"");
      }
  }
  // Concentration entries of cards 47, 52, 57 and 62.
  struct Side {
    int card, count;
    const IArr2& isob;
  };
  for (const Side& s :
       {Side{47, NOBS, ISOBS}, Side{52, NOBW, ISOBW}, Side{57, NOBE, ISOBE}, Side{62, NOBN, ISOBN}})
    for (int n = 1; n <= std::min(s.count, s.isob.allocated() ? s.isob.ubound(1) : 0); ++n)
      check_concentrations(s.isob, n,
                           "CONCENTRATION ENTRY " + std::to_string(n) + " OF CARD " + std::to_string(s.card));
}

void check_maps_and_classes() {
  if (IGWOPT == 2 && IGWMAP.allocated())
    for (int l = 2; l <= std::min(LA, IGWMAP.ubound(1)); ++l)
      check_ref(IGWMAP(l), 0, NGWSER,
                "THE CELL I,J = " + std::to_string(IL(l)) + "," + std::to_string(JL(l)) + " OF \"GWMAP.INP\"",
                "GROUNDWATER SERIES", "\"GWSER.INP\"");
  if (IWLDASW > 0)
    for (int n = 1; n <= count_of(NSWLDA, NWLDA); ++n)
      check_ref(NSWLDA(n), 0, NPSER, "WATER-LEVEL ASSIMILATION POINT " + std::to_string(n) + " OF CARD 212",
                "PRESSURE SERIES", "\"PSER.INP\"");
  if (IUVDASW > 0 && NUVSER > 0)
    for (int n = 1; n <= count_of(IUVDASER, NUVDA); ++n)
      check_ref(IUVDASER(n), 0, NUVSER, "VELOCITY ASSIMILATION POINT " + std::to_string(n) + " OF CARD 213",
                "OBSERVED-VELOCITY SERIES", "\"UVSER.INP\"");
  if (IVEGSW > 0)
    for (int m = 1; m <= count_of(VEGNSER, NVEGCLS); ++m)
      check_ref(VEGNSER(m), 0, NVEGSER, "VEGETATION CLASS " + std::to_string(m) + " OF \"VEGE.INP\"",
                "VEGETATION SERIES", "\"VEGSER.INP\"");
  if (ISBANKERO > 0)
    for (int p = 1; p <= count_of(NBESERP, NBEPAIR); ++p)
      check_ref(NBESERP(p), 0, NBESER, "BANK-EROSION PAIR " + std::to_string(p) + " OF \"BEMAP.INP\"",
                "BANK-EROSION SERIES", "\"BESER.INP\"");
}

}  // namespace

void check_series_references() {
  check_point_sources();
  check_jets();
  check_structures_and_pairs();
  check_open_boundaries();
  check_maps_and_classes();
}

}  // namespace tamo
