// Two-time-level balance report: closes each balance period with the ending
// totals of every book, the expected ends (beginning less outflow), the
// errors and their relative sizes, and writes them to "BAL2T.OUT" (unit 89)
// and to the ratio files "BAL2TERSTT.OUT" (81, class totals),
// "BAL2TERSTW.OUT" (82, water column), "BAL2TERSTB.OUT" (83, bed) and
// "BAL2TERVWT.OUT" (84, volumes). All five are recreated at the first report
// of the run and appended to afterwards.
//
// Fields read: the books of src/state/balance.hpp, NBALCNT, IBAL1ST,
// NLOGPER, IDTDYN, NSTEPINC, N, DT, TSTART, TUNIT, TIMESEC, NSED, NSND,
// NTOX, SEDSG and the fields of the totals. Written: NBALCNT, IBAL1ST,
// SNDOUT2T and TOXOUT2T (restored before the lists), the files.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/balance.hpp"
#include "analysis/balance_report.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/sizes.hpp"
#include "state/controls.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

// Printed in place of a ratio whose divisor is exactly zero, so a reader of the reports can tell
// an undefined ratio from a true error of zero.
constexpr float kNone = -9999.0f;

// Only an exact zero divisor gives kNone; a tiny nonzero one still divides and can give a very
// large ratio.
float ratio(float num, float den) { return den != 0.0f ? num / den : kNone; }

// One book: beginning, outflow, expected end, end, error.
struct Book {
  // The error compares the ending total with beginning less outflow, so a positive error means
  // more was found than the fluxes explain. With beg 100, out 10 and end 92, bmo is 90 and err is
  // 2. A negative outflow is a net inflow and raises the expected end.
  float beg = 0, out = 0, bmo = 0, end = 0, err = 0;
  Book(float b, float o, float e) : beg(b), out(o), bmo(b - o), end(e), err(e - (b - o)) {}
  Book() = default;
};

// The class books of one kind in one part of the domain, with their two
// relative errors.
struct ClassBook {
  // The ratios start at kNone, and class_book overwrites each one only when its own divisor is
  // nonzero, so one can be defined while the other is not.
  Book b;
  float re = kNone, ro = kNone;
};

// The first ratio divides the error by the mean of beginning and end, the second by the outflow.
// For beg 100, out 10 and end 92 the error is 2, the mean is 96, re is about 0.0208 and ro is 0.2.
// A closed class with no outflow keeps ro at kNone but still gets re.
ClassBook class_book(float beg, float out, float end) {
  ClassBook c;
  c.b = Book(beg, out, end);
  const float mean = 0.5f * (c.b.end + c.b.beg);
  if (mean != 0.0f) c.re = c.b.err / mean;
  if (c.b.out != 0.0f) c.ro = c.b.err / c.b.out;
  return c;
}

// Appends one record to a ratio file: the time first, then the values in the order given. The unit
// must already be open, so open_reports has to run before this.
void ratio_line(int unit, float time, const std::vector<float>& v) {
  std::vector<io::FValue> list{time};
  for (float x : v) list.emplace_back(x);
  io::cached_format("(F10.2,10E14.6)").write(io::get(unit), list);
}

// Prints the title and the legend shared by the three class tables. The _R_E_ text describes the
// mean-based ratio of class_book, so the two must change together.
void notes(ReportWriter& w, const char* first) {
  w.text(first);
  for (const char* l : {" _BEG_ = BEGINNING GLOBAL MASS", " _OUT_ = NET MASS GOING OUT OF DOMAIN",
                        " _BMO_ = BEGINNING - OUT", " _END_ = ENDING GLOBAL MASS", " _ERR_ = END - BMO",
                        " _R_E_ = RELATIVE ERROR = 2.*ERR/(END+BEG)", " _R_O_ = RELATIVE ERROR = ERR/OUT"})
    w.text(l);
  w.blank(3);
}

// The book columns come from the vectors, but the flux columns are read from the global
// accumulators by class number. The total, water column and bed tables therefore repeat the same
// fluxes, and only their books differ. The vectors must hold the classes in order from 1, since
// entry n - 1 is paired with accumulator n.
void class_tables(ReportWriter& w, const std::vector<ClassBook>& sed, const std::vector<ClassBook>& snd,
                  const std::vector<ClassBook>& tox) {
  w.text(std::string("  NSED SEDBEG2T(NS)     SEDOUT2T(NS)      SEDBMO2T(NS)  ") +
         "  SEDEND2T(NS)     SEDERR2T(NS)     RSEDERE2T(NS)" + "    RSEDERO2T(NS)" + "    SEDFLUX2T(NS)");
  w.blank(1);
  for (int n = 1; n <= static_cast<int>(sed.size()); ++n) {
    const ClassBook& c = sed[static_cast<std::size_t>(n - 1)];
    // Seven book values and one flux fill the eight E fields; a new column needs a change here, in
    // the repeat count and in the heading above. The sand and toxic rows follow the same pattern
    // with nine and ten fields.
    w.row({n, c.b.beg, c.b.out, c.b.bmo, c.b.end, c.b.err, c.re, c.ro, SEDFLUX2T(n)}, "(I5,8E17.9)");
  }
  w.blank(3);
  w.text(std::string("  NSND SNDBEG2T(NS)     SNDOUT2T(NS)     SNDBMO2T(NS)  ") +
         "   SNDEND2T(NS)     SNDERR2T(NS)     RSNDERE2T(NS)" + "    RSNDERO2T(NS)" +
         "    SNDFLUX2T(NS)    SBLOUT2T(NS)");
  w.blank(1);
  for (int n = 1; n <= static_cast<int>(snd.size()); ++n) {
    const ClassBook& c = snd[static_cast<std::size_t>(n - 1)];
    w.row({n, c.b.beg, c.b.out, c.b.bmo, c.b.end, c.b.err, c.re, c.ro, SNDFLUX2T(n), SBLOUT2T(n)}, "(I5,9E17.9)");
  }
  w.blank(3);
  w.text(std::string("   NT  TOXBEG2T(NT)     TOXOUT2T(NT)     TOXBMO2T(NT)  ") +
         "   TOXEND2T(NT)     TOXERR2T(NT)     RTOXERE2T(NT)" + "    RTOXERO2T(NT)" +
         "    TOXFLUXW2T(NT)    TOXFLUXB2T(NT)   TADFLUX2T(NT)");
  w.blank(1);
  for (int n = 1; n <= static_cast<int>(tox.size()); ++n) {
    const ClassBook& c = tox[static_cast<std::size_t>(n - 1)];
    w.row({n, c.b.beg, c.b.out, c.b.bmo, c.b.end, c.b.err, c.re, c.ro, TOXFLUXW2T(n), TOXFLUXB2T(n),
           TADFLUX2T(n)},
          "(I5,10E17.9)");
  }
  w.blank(3);
}

// Joins the mean-based errors in argument order, class by class. The callers pass sediment, sand,
// then toxics, which fixes the columns of the ratio files: with 2, 1 and 1 classes, the toxic is
// the fourth value after the time.
std::vector<float> re_of(const std::vector<ClassBook>& a, const std::vector<ClassBook>& b,
                         const std::vector<ClassBook>& c) {
  std::vector<float> v;
  for (const auto* list : {&a, &b, &c})
    for (const ClassBook& x : *list) v.push_back(x.re);
  return v;
}

void open_reports() {
  struct File {
    int unit;
    const char* name;
  };
  static constexpr File kFiles[] = {{89, "BAL2T.OUT"},
                                    {81, "BAL2TERSTT.OUT"},
                                    {82, "BAL2TERSTW.OUT"},
                                    {83, "BAL2TERSTB.OUT"},
                                    {84, "BAL2TERVWT.OUT"}};
  // The same flag value must reach all five files, so it is cleared only after the loop; clearing
  // it inside would treat the first file differently from the rest.
  for (const File& f : kFiles) open_report(f.unit, f.name, IBAL1ST);
  IBAL1ST = 0;
}

}  // namespace

// Counts steps on every call and goes on only when a period is complete. It then takes the ending
// totals, builds all the books, opens the files, writes the tables and ratio records, undoes its
// two temporary changes to the outflow accumulators, closes the files and restarts the count. A
// call that returns early changes nothing but NBALCNT.
void BAL2T5() {
  // With a fixed step a call counts as one step; with a dynamic step it counts as NSTEPINC, so the
  // counter can jump past NLOGPER.
  NBALCNT += IDTDYN == 0 ? 1 : NSTEPINC;
  // Time in units of TUNIT seconds. For N 100, DT 60, TSTART 1 and TUNIT 86400 this gives (6000 +
  // 86400) / 86400, about 1.07.
  const float TIME = IDTDYN == 0 ? (static_cast<float>(N) * DT + TSTART * TUNIT) / TUNIT : TIMESEC / TUNIT;
  // The test is for less than, not for equality, because of the jumps: with NLOGPER 10 and
  // increments of 4 the counter reads 4, 8, 12 and the report comes at 12.
  if (NBALCNT < NLOGPER) return;

  const BalanceTotals t = balance_totals();
  const float VOLEND = static_cast<float>(t.water), WVOLEND2T = VOLEND;
  const float UMOEND = static_cast<float>(t.umo), VMOEND = static_cast<float>(t.vmo);
  // Magnitude of the summed momentum vector. It appears only among the beginning and ending
  // values, as it has no outflow or error of its own.
  const float AMOEND = std::sqrt(UMOEND * UMOEND + VMOEND * VMOEND);
  const float PPEEND = static_cast<float>(t.ppe), BBEEND = static_cast<float>(t.bbe);
  const float UUEEND = static_cast<float>(t.uue), VVEEND = static_cast<float>(t.vve);
  const float SALEND = static_cast<float>(t.sal), DYEEND = static_cast<float>(t.dye), DYEEND2T = DYEEND;
  // The two-time-level total volume is water plus bed, while VOLEND above is water alone.
  const float BVOLEND2T = static_cast<float>(t.bed), VOLEND2T = WVOLEND2T + BVOLEND2T;

  const float ENEBEG = UUEBEG + VVEBEG + PPEBEG + BBEBEG;
  const float ENEOUT = UUEOUT + VVEOUT + PPEOUT + BBEOUT;
  const float ENEEND = UUEEND + VVEEND + PPEEND + BBEEND;
  const Book vol(VOLBEG, VOLOUT, VOLEND), sal(SALBEG, SALOUT, SALEND), dye(DYEBEG, DYEOUT, DYEEND);
  const Book ene(ENEBEG, ENEOUT, ENEEND), umo(UMOBEG, UMOOUT, UMOEND), vmo(VMOBEG, VMOOUT, VMOEND);
  const Book uue(UUEBEG, UUEOUT, UUEEND), vve(VVEBEG, VVEOUT, VVEEND), ppe(PPEBEG, PPEOUT, PPEEND),
      bbe(BBEBEG, BBEOUT, BBEEND);
  // The total volume book shares VOLOUT with the water book vol but starts from its own beginning
  // volume and ends with the bed included.
  const Book vol2t(VOLBEG2T, VOLOUT, VOLEND2T), wvol(WVOLBEG2T, WVOLOUT, WVOLEND2T),
      bvol(BVOLBEG2T, BVOLOUT2T, BVOLEND2T), dye2t(DYEBEG2T, DYEOUT2T, DYEEND2T);

  // Class books: the total, the water column and the bed.
  std::vector<ClassBook> sedt, sedw, sedb, sndt, sndw, sndb, toxt, toxw, toxb;
  // SEDFLUX2T counts as outflow of the bed and is taken off the outflow of the water column, so
  // the exchange cancels in the total. With water 50, bed 200, out 5 and flux 3, the water is
  // expected to end at 48 and the bed at 197, which add up to the 245 expected for the total.
  for (int n = 1; n <= NSED; ++n) {
    const float w = static_cast<float>(t.sedw[n - 1]), b = static_cast<float>(t.sedb[n - 1]);
    // The two parts are added before the conversion to float, so this end may differ in the last
    // digits from the sum of the rounded parts.
    sedt.push_back(class_book(SEDBEG2T(n), SEDOUT2T(n), static_cast<float>(t.sedw[n - 1] + t.sedb[n - 1])));
    sedw.push_back(class_book(SEDBEG2TW(n), SEDOUT2T(n) - SEDFLUX2T(n), w));
    sedb.push_back(class_book(SEDBEG2TB(n), SEDFLUX2T(n), b));
  }
  for (int n = 1; n <= NSND; ++n) {
    const float w = static_cast<float>(t.sndw[n - 1]), b = static_cast<float>(t.sndb[n - 1]);
    // The bed loses the bed load term SNDFBL2T as well as the exchange with the water column.
    sndb.push_back(class_book(SNDBEG2TB(n), SNDFBL2T(n) + SNDFLUX2T(n), b));
    sndw.push_back(class_book(SNDBEG2TW(n), SNDOUT2T(n) - SNDFLUX2T(n), w));
    // The order matters: the water column book above needs the outflow without SBLOUT2T, and the
    // total book below needs it included. The change is made in the global accumulator and stays
    // until the sand list near the end takes it off again.
    SNDOUT2T(n) += SBLOUT2T(n);
    sndt.push_back(class_book(SNDBEG2T(n), SNDOUT2T(n), static_cast<float>(t.sndw[n - 1] + t.sndb[n - 1])));
  }
  for (int n = 1; n <= NTOX; ++n) {
    const float w = static_cast<float>(t.toxw[n - 1]), b = static_cast<float>(t.toxb[n - 1]);
    // Three exchange terms link bed and water for a toxic. They are added to the bed's outflow
    // here and subtracted from the water column's in the next line, so they cancel between the
    // two.
    toxb.push_back(class_book(TOXBEG2TB(n), TOXFBL2T(n) + TOXFLUXW2T(n) + TOXFLUXB2T(n) + TADFLUX2T(n), b));
    toxw.push_back(class_book(TOXBEG2TW(n), TOXOUT2T(n) - TOXFLUXW2T(n) - TOXFLUXB2T(n) - TADFLUX2T(n), w));
    // As with the sand, TOXBLB2T belongs to the total only, so it is added after the water column
    // book and removed before the toxic list is printed.
    TOXOUT2T(n) += TOXBLB2T(n);
    toxt.push_back(class_book(TOXBEG2T(n), TOXOUT2T(n), static_cast<float>(t.toxw[n - 1] + t.toxb[n - 1])));
  }
  // The momentum errors relative to an outflow of 0 are 0.
  auto ratio0 = [](float num, float den) { return den != 0.0f ? num / den : 0.0f; };
  float VOLBLOUT = 0.0f;
  // Turns the bed load mass leaving in each sand class into a volume. The sand classes follow the
  // NSED sediment classes in SEDSG, hence the offset. A class with SBLOUT2T 5.3E6 and SEDSG 2.65
  // adds 2. The sum is only printed beside the total volume book and enters no error.
  for (int n = 1; n <= NSND; ++n) VOLBLOUT += SBLOUT2T(n) / (SEDSG(NSED + n) * 1.0E6f);

  // Opening waits until here so that calls between reports leave the files alone. It must precede
  // the writer below and every ratio_line.
  open_reports();
  ReportWriter w(io::get(89));
  w.blank(5);
  io::fwrite(89, "(A,I12,A,A,F12.4)",
             {std::string(" VOLUME, MASS, AND ENERGY BALANCE OVER"), NLOGPER, std::string(" TIME STEPS"),
              std::string(" ENDING AT TIME "), TIME});
  w.blank(2);
  // The beginning and ending lists have seven entries, the others six, because the momentum
  // magnitude has no outflow or error. The relative errors here divide by the ending value, not by
  // the mean that class_book uses.
  book_tables(w, {VOLBEG, SALBEG, DYEBEG, ENEBEG, UMOBEG, VMOBEG, AMOBEG},
              {VOLOUT, SALOUT, DYEOUT, ENEOUT, UMOOUT, VMOOUT}, {vol.bmo, sal.bmo, dye.bmo, ene.bmo, umo.bmo, vmo.bmo},
              {VOLEND, SALEND, DYEEND, ENEEND, UMOEND, VMOEND, AMOEND},
              {vol.err, sal.err, dye.err, ene.err, umo.err, vmo.err},
              {ratio(vol.err, vol.end), ratio(sal.err, sal.end), ratio(dye.err, dye.end), ratio(ene.err, ene.end),
               ratio(umo.err, umo.end), ratio(vmo.err, vmo.end)},
              {ratio(vol.err, vol.out), ratio(sal.err, sal.out), ratio(dye.err, dye.out), ratio(ene.err, ene.out),
               ratio0(umo.err, umo.out), ratio0(vmo.err, vmo.out)});
  // The entries refer to the local books without copying them, so the table must not outlive this
  // function.
  const struct {
    const char* name;
    const Book& b;
  } parts[] = {{"UUE", uue}, {"VVE", vve}, {"PPE", ppe}, {"BBE", bbe}};
  for (const auto& p : parts) energy_part(w, p.name, "", p.b.beg, p.b.out, p.b.end);
  w.blank(5);

  ratio_line(81, TIME, re_of(sedt, sndt, toxt));
  notes(w, " NEW SEDIMENT-TOXIC MASS BALANCE W_COL+BED");
  w.text(std::string("  NDYE DYEBEG2T         DYEOUT2T         DYEBMO2T     ") +
         "    DYEEND2T         DYEERR2T         RDYEERE2T" + "        RDYEERO2T    ");
  w.blank(1);
  // There is a single dye book, so the class column holds a constant 0.
  w.row({0, dye2t.beg, dye2t.out, dye2t.bmo, dye2t.end, dye2t.err, ratio(dye2t.err, dye2t.end),
         ratio(dye2t.err, dye2t.out)},
        "(I5,7E17.9)");
  w.blank(3);
  class_tables(w, sedt, sndt, toxt);
  ratio_line(82, TIME, re_of(sedw, sndw, toxw));
  notes(w, " NEW SEDIMENT-TOXIC MASS BALANCE WATER COL");
  class_tables(w, sedw, sndw, toxw);
  ratio_line(83, TIME, re_of(sedb, sndb, toxb));
  notes(w, " NEW SEDIMENT-TOXIC MASS BALANCE  BED");
  class_tables(w, sedb, sndb, toxb);

  // Volume errors are relative to the ending volume, as the legends below say. They are kept in
  // variables because the first two go both to unit 84 and to the tables; the bed's ratio is
  // written only to unit 84.
  const float RVERDE2T = ratio(vol2t.err, vol2t.end), RWVERDE2T = ratio(wvol.err, wvol.end),
              RBVERDE2T = ratio(bvol.err, bvol.end);
  ratio_line(84, TIME, {RVERDE2T, RWVERDE2T, RBVERDE2T});
  w.text(" NEW TOTAL VOLUME (W_C+BED,WAT+SED) VOLUME BALANCE");
  for (const char* l : {" _BEG_ = BEGINNING GLOBAL VOLUME", " _OUT_ = NET VOLUME GOING OUT OF DOMAIN",
                        " _BMO_ = BEGINNING - OUT", " _END_ = ENDING GLOBAL VOLUME", " _ERR_ = END - BMO",
                        " _R_E_ = RELATIVE ERROR = ERR/END", " _R_O_ = RELATIVE ERROR = ERR/OUT"})
    w.text(l);
  w.blank(3);
  w.text(std::string("       VOLBEG2T         VOLOUT           VOLBMO2T ") + "       " +
         " VOLEND2T         VOLERR2T         RVERDE2T" + "         RVERDO2T       VOLBLOUT");
  w.blank(1);
  w.row({vol2t.beg, vol2t.out, vol2t.bmo, vol2t.end, vol2t.err, RVERDE2T, ratio(vol2t.err, vol2t.out), VOLBLOUT},
        "(5X,8E17.9)");
  w.blank(3);
  w.text(" NEW WATER VOLUME (W_COL,WATER+SED) VOLUME BALANCE");
  for (const char* l : {" _BEG_ = BEGINNING GLOBAL W_COL VOLUME", " _OUT_ = NET W_COL VOLUME GOING OUT OF DOMAIN",
                        " _BMO_ = BEGINNING - OUT", " _END_ = ENDING GLOBAL W_COL VOLUME", " _ERR_ = END - BMO",
                        " _R_E_ = RELATIVE ERROR = ERR/END", " _R_O_ = RELATIVE ERROR = ERR/OUT"})
    w.text(l);
  w.blank(3);
  w.text(std::string("       WVOLBEG2T        WVOLOUT          WVOLBMO2T ") + "       " +
         " WVOLEND2T       WVOLERR2T        RWVERDE2T" + "        RWVERDO2T        VOLMORPH2T");
  w.blank(1);
  w.row({wvol.beg, wvol.out, wvol.bmo, wvol.end, wvol.err, RWVERDE2T, ratio(wvol.err, wvol.out), VOLMORPH2T},
        "(5X,8E17.9)");
  w.blank(3);
  w.text(" SEE NOTES IN BAL2T5 FOR INTERPRETATION OF FOLLOWING");
  w.blank(3);
  // The class accumulators, three empty lines before each class.
  for (int n = 1; n <= NSED; ++n)
    w.entries({{"SEDBEG2T(NS)    = ", SEDBEG2T(n)},
               {"SEDBEG2TB(NS)   = ", SEDBEG2TB(n)},
               {"SEDBEG2TW(NS)   = ", SEDBEG2TW(n)},
               {"SEDEND2T(NS)    = ", sedt[n - 1].b.end},
               {"SEDEND2TB(NS)   = ", sedb[n - 1].b.end},
               {"SEDEND2TW(NS)   = ", sedw[n - 1].b.end},
               {"SEDOUT2T(NS)    = ", SEDOUT2T(n)},
               {"SEDFLUX2T(NS)   = ", SEDFLUX2T(n)}});
  for (int n = 1; n <= NSND; ++n) {
    // Takes off what was added for the total book, so the list shows the outflow without bed load
    // and the accumulator is handed back in that form. This must run once per class for each
    // report, matching the single addition.
    SNDOUT2T(n) -= SBLOUT2T(n);
    w.entries({{"SNDBEG2T(NS)    = ", SNDBEG2T(n)},
               {"SNDBEG2TB(NS)   = ", SNDBEG2TB(n)},
               {"SNDBEG2TW(NS)   = ", SNDBEG2TW(n)},
               {"SNDEND2T(NS)    = ", sndt[n - 1].b.end},
               {"SNDEND2TB(NS)   = ", sndb[n - 1].b.end},
               {"SNDEND2TW(NS)   = ", sndw[n - 1].b.end},
               {"SNDOUT2T(NS)    = ", SNDOUT2T(n)},
               {"SNDFLUX2T(NS)   = ", SNDFLUX2T(n)},
               {"SNDFBL2T(NS)    = ", SNDFBL2T(n)},
               {"SBLOUT2T(NS)    = ", SBLOUT2T(n)}});
  }
  for (int n = 1; n <= NTOX; ++n) {
    // Reverses the addition of TOXBLB2T made while the books were built; the list then shows the
    // two terms separately.
    TOXOUT2T(n) -= TOXBLB2T(n);
    w.entries({{"TOXBEG2T(NT)    = ", TOXBEG2T(n)},
               {"TOXBEG2TB(NT)   = ", TOXBEG2TB(n)},
               {"TOXBEG2TW(NT)   = ", TOXBEG2TW(n)},
               {"TOXEND2T(NT)    = ", toxt[n - 1].b.end},
               {"TOXEND2TB(NT)   = ", toxb[n - 1].b.end},
               {"TOXEND2TW(NT)   = ", toxw[n - 1].b.end},
               {"TOXOUT2T(NT)    = ", TOXOUT2T(n)},
               {"TOXFLUXW2T(NT)  = ", TOXFLUXW2T(n)},
               {"TOXFLUXB2T(NT)  = ", TOXFLUXB2T(n)},
               {"TOXFBL2T(NT)    = ", TOXFBL2T(n)},
               {"TOXBLB2T(NT)    = ", TOXBLB2T(n)},
               {"TADFLUX2T(NT)   = ", TADFLUX2T(n)}});
  }
  // All five units are released here because the next report opens them again, by then with
  // IBAL1ST at 0.
  for (int unit : {89, 81, 82, 83, 84}) io::close(unit);
  // Starts the next period. Any steps beyond NLOGPER are dropped rather than carried over, and
  // without the reset every later call would write a report.
  NBALCNT = 0;
}

}  // namespace tamo
