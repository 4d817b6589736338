// The control cards of "WQ3DWC.INP": title, dimensions, options, output
// switches and the water-column time-series locations, with the kinetic
// time step and the output window derived from them.
#include <cmath>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/waterquality.hpp"
#include "waterquality/rwq3dwc.hpp"
#include "waterquality/wqbin.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo::wq {

namespace {

// Nearest integer, halves away from zero.
int nint(float x) { return std::isfinite(x) ? static_cast<int>(std::lround(x)) : 0; }

// The lines naming the options of cards 3 to 5, and their stops.
void echo_options(int IWQDTSTEP) {
  option(": FREQUENCY OF DIURNAL DO OUTPUT (IN DT UNIT) =", IWQDIUDT);
  option("* IWQDT (DTWQ(D) = DT(S)*IWQDT/86400)        = ", IWQDTSTEP);

  // Kinetic step: twice the base step per call on three time levels, where
  // each water-quality call spans a pair of levels (not in the channel
  // network, which calls it every base step). The interval of card 3
  // stays as read, whatever the scheme; the console says so.
  DTDWQ = DT / 86400.0f;
  // The step is scaled by IWQDT of card 1, not by IWQDTSTEP of card 3. With DT = 864 s the base
  // step is 0.01 day, so IWQDT = 1 gives a DTWQ of 0.02 day on three time levels and 0.01 day
  // otherwise.
  if (!wq_single_step()) {
    DTWQ = static_cast<float>(IWQDT) * 2.0f * DTDWQ;
    if (IWQDTSTEP == 1) console_line(" IWQDT = 1 ON A 3TL HYDRO RUN, KEPT AS READ (2 EXPECTED)");
  } else {
    DTWQ = static_cast<float>(IWQDT) * DTDWQ;
    if (IWQDTSTEP == 2) console_line(" IWQDT = 2 ON A 2TL HYDRO RUN, KEPT AS READ (1 EXPECTED)");
  }
  DTWQO2 = DTWQ * 0.5f;

  // Only 1 and 2 are accepted. The text goes to the listing for a valid choice, while any other
  // value stops the run and names the card item.
  if (IWQM == 1)
    text50("* FULL VERSION WITH 21 VARIABLES IS ACTIVATED     ");
  else if (IWQM == 2)
    text50("* SMALL VERSION WITH 9 VARIABLES IS ACTIVATED     ");
  else
    fatal({"** ERROR!!! INVALID IWQM VALUE **",
           " IWQM (CARD 3 ITEM 2) IS " + std::to_string(IWQM) + ": 1 (21 VARIABLES) OR 2 (9 VARIABLES)"});

  if (IWQBEN == 0)
    text50("* SPATIALLY/TEMPORALLY CONSTANT BF IS SPECIFIED   ");
  else if (IWQBEN == 1)
    text50("* SEDIMENT PROCESS MODEL IS ACTIVATED             ");
  else if (IWQBEN == 2)
    text50("* SPATIALLY AND/OR TEMPORALLY-VARYING BF SPECIFIED");
  else
    fatal({"** ERROR!!! INVALID IWQBEN VALUE **",
           " IWQBEN (CARD 3 ITEM 3) IS " + std::to_string(IWQBEN) +
               ": 0 (CONSTANT BENTHIC FLUXES), 1 (SEDIMENT DIAGENESIS) OR 2 (BENTHIC FLUXES BY ZONE AND DAY)"});

  if (IWQSI == 1) {
    text50("* SILICA STATE VARIABLES (SU & SA) ARE MODELED    ");
    // Silica is refused with the 9-variable version; the check is made only when IWQSI is exactly
    // 1, as any other value counts as silica off.
    if (IWQM == 2) fatal("** ERROR!!! INCOMPATIBLE IWQM & IWQSI");
  } else {
    text50("* NO SILICA (SU & SU) LIMITATION                  ");
  }
  text50(IWQFCB == 1 ? "* FCB (FECAL COLIFORM BACTERIA) IS MODELED        "
                     : "* FCB (FECAL COLIFORM BACTERIA) IS NOT MODELED    ");
  // Values other than 1 and 2 are not refused: they mean no sorption, and dissolved_parts() then
  // leaves phosphate and silica wholly dissolved.
  if (IWQSRP == 1)
    text50("* TAM IS USED FOR SORPTION OF PO4T/SA: MODEL TAM  ");
  else if (IWQSRP == 2)
    text50("* TSS IS USED FOR SORPTION OF PO4T/SA: MODEL TSS  ");
  else
    text50("* NO SORPTION OF PO4T/SA: MAY MODEL TSS & NO TAM  ");
  text50(IWQSTOX == 1 ? "* SALINITY TOXICITY IS APPLIED TO CYANOBACTERIA   "
                      : "* NO SALINITY TOXICITY: SALTWATER CYANOBACTERIA   ");
  // Only the option of zone 1 is known at this point, so the text describes that zone. A value
  // outside 0 to 4 prints nothing and does not stop the run.
  switch (IWQKA(1)) {
    case 0:
      text50("* USER-SPECIFIED CONSTANT REAERATION SET TO WQKRO ");
      text50("*   REAERATION DUE TO WIND SET TO ZERO            ");
      break;
    case 1:
      text50("* USER-SPECIFIED CONSTANT REAERATION SET TO WQKRO ");
      text50("*   REAERATION DUE TO WIND ADDED TO WQKRO         ");
      break;
    case 2: text50("* OCONNOR-DOBBINS REAERATION FORMULA IS USED      "); break;
    case 3: text50("* OWENS & GIBBS (1964) REAERATION FORMULA IS USED "); break;
    case 4: text50("* MODIFIED OWENS & GIBBS REAERATION IS USED       "); break;
    default: break;
  }
  // As with reaeration, an option outside the listed cases passes without a line in the listing.
  switch (IWQVLIM) {
    case 0: text50("* MACROALGAE GROWTH IS NOT LIMITED BY VELOCITY    "); break;
    case 1: text50("* MACROALGAE VELOCITY LIMIT, MICHAELIS-MENTON EQU."); break;
    case 2: text50("* MACROALGAE VEL. LIMIT, 5-PARAM LOGISTIC FUNCTION"); break;
    default: break;
  }
  option("* # OF ZONES FOR SPATIALLY VARYING PARAMETERS =", IWQZ);
  // The zone arrays were sized with NWQZ from card 1, so a larger IWQZ would index past their end.
  if (IWQZ > NWQZ) fatal("ERROR!! IWQZ SHOULD BE <= NWQZ");
  text50(IWQNC == 1 ? "* WRITE NEGATIVE CONC. INFORMATION TO NEG-CONC.LOG"
                    : "* NO WRTING OF NEGATIVE CONCENTRATION INFORMATION ");
  text50(IWQRST == 1 ? "* WRITE SPATIAL DISTRIBUTIONS TO IWQORST          "
                     : "* NO WRITING TO IWQORST                           ");
  ControlFile::blank();
  // These lines only report the choice. In read_boundary_and_initial_cards() just the value 1
  // skips the constant state; with 2 the constants are still spread over the cells.
  if (IWQICI == 1)
    text50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM INWQICI   ");
  else if (IWQICI == 2)
    text50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM INWQRST   ");
  else
    text50("* SPATIALLY/TEMPORALLY CONSTANT INITIAL CONDITIONS");
  text50(IWQAGR == 1 ? "* SPATIALLY A/O TEMPORALLY-VARYING ALGAL KINETICS "
                     : "* SPATIALLY/TEMPORALLY CONSTANT ALGAL KINETICS    ");
  text50(IWQSTL == 1 ? "* SPATIALLY AND/OR TEMPORALLY-VARYING SETTLING VEL"
                     : "* SPATIALLY/TEMPORALLY CONSTANT SETTLING VELOCITY ");
  // Any positive IWQSUN counts as varying here, unlike the neighbouring switches, which must be
  // exactly 1.
  text50(IWQSUN > 0 ? "* TEMPORALLY-VARYING IO & FD                      "
                    : "* TEMPORALLY CONSTANT IO & FD                     ");
  text50(IWQNPL == 1 ? "* SPATIALLY AND/OR TEMPORALLY-VARYING NPS INPUT   "
                     : "* SPATIALLY/TEMPORALLY CONSTANT NPS INPUT         ");
}

}  // namespace

void read_control_cards(ControlFile& f, int& IWQDTSTEP) {
  for (int i = 0; i < 3; ++i) f.heading(true);  // title
  ControlFile::blank();

  f.header();
  ControlFile::blank();
  f.skip();
  // Holds the eleventh item of card 1, which is read so that IWQDT is taken from the twelfth place
  // and is not used otherwise.
  int spare = 0;
  f.card({IWQKIN, NWQV, NWQZ, NWQPS, NWQTD, NWQTS, NTSWQV, NSMG, NSMZ, NTSSMV, spare, IWQDT});
  // The fixed variable positions (dissolved oxygen 19, metal 20, bacteria
  // last, macroalgae in slot 22) hold for the 21 variables only.
  if (NWQV != 21) fatal("ERROR!! NWQV SHOULD BE 21");
  // Must follow card 1, whose dimensions it uses, and come before the next cards, which bind
  // references to elements of IWQACT and IWQKA that exist only once allocated.
  size_wq_fields();

  f.skip();
  {
    // The list is written out for 21 variables and relies on the NWQV check above.
    io::FRef acts[21] = {IWQACT(1),  IWQACT(2),  IWQACT(3),  IWQACT(4),  IWQACT(5),  IWQACT(6),  IWQACT(7),
                         IWQACT(8),  IWQACT(9),  IWQACT(10), IWQACT(11), IWQACT(12), IWQACT(13), IWQACT(14),
                         IWQACT(15), IWQACT(16), IWQACT(17), IWQACT(18), IWQACT(19), IWQACT(20), IWQACT(21)};
    f.card(acts);
  }
  f.skip();
  f.card({IWQDTSTEP, IWQM, IWQBEN, IWQSI, IWQFCB, IWQSRP, IWQSTOX, IWQKA(1), IWQVLIM});
  f.skip();
  f.card({IWQZ, IWQNC, IWQRST, NDMWQ, LDMWQ, IWQDIUR, IWQLIGHT, IWQMALG});
  f.skip();
  float WQDIURHR = 0;
  f.card({IWQICI, IWQAGR, IWQSTL, IWQSUN, IWQPSL, IWQNPL, ISDIURDO, WQDIURHR, f.IWQKINF});
  // Hours become base steps: 1 hour with DT = 60 s gives 60. This has to be set before
  // echo_options() prints it. nint() turns a quotient that is not finite into 0.
  IWQDIUDT = nint(WQDIURHR * 3600.0f / DT);
  echo_options(IWQDTSTEP);
  // Only 1 names the zone-kinetics file here; the file is read for any
  // value of at least 1.
  text50(f.IWQKINF == 1 ? "* SPATIALLY VARYING KINETICS FROM KINETICS.INP    "
                        : "* FILE KINETICS.INP NOT USED                      ");
  ControlFile::blank();
  // The check needs IWQKIN from card 1, IWQBEN from card 3, the block sizes from card 4 and IWQICI
  // from card 5, so it cannot run earlier than this.
  check_wq_blocks();

  f.skip();
  // The window is read in days and the interval in hours; they stay local and are turned into step
  // counts after the location cards.
  float WQTSBEGD = 0, WQTSENDD = 0, WQTSDTH = 0;
  f.card({IWQTS, WQTSBEGD, WQTSENDD, WQTSDTH, ISWQAVG, ISWQMIN, ISWQMAX, ISCOMP});
  // Too many locations do not stop the run: the count is lowered to NWQTS, the size LWQTS and
  // ICWQTS were allocated for, and the listing notes it.
  if (IWQTS > NWQTS) {
    text50("** IWQTS SHOULD BE <= NWQTS **                    ");
    IWQTS = NWQTS;
  }
  io::fwrite(kListing, "(3(A26,F10.4,A5,/),5(A26,I8,A10,/))",
             {"* TIME-SERIES OUTPUT FROM ", WQTSBEGD, " DAY ", "                       TO ", WQTSENDD, " DAY ",
              "                    EVERY ", WQTSDTH, " HOUR", "                       AT ", IWQTS, " LOCATIONS",
              " BIN FILE SWITCH ISWQAVG =", ISWQAVG, " (0=OFF)  ", " BIN FILE SWITCH ISWQMIN =", ISWQMIN,
              " (0=OFF)  ", " BIN FILE SWITCH ISWQMAX =", ISWQMAX, " (0=OFF)  ", " BIN FILE SWITCH ISCOMP  =",
              ISCOMP, " (0=OFF)  "});
  ControlFile::blank();

  // Time-series locations: cell and the flag of each variable, the
  // macroalgae flag last.
  f.skip();
  // Both heading lines are read even when there are no locations, so that the file position stays
  // right for the next cards; they are echoed only when locations follow.
  const std::string text1 = f.heading(false);
  const std::string text2 = f.heading(false);
  if (IWQTS > 0) {
    text50(": ICWQTS(I)=1, TIME-SERIES OUTPUT FOR VARIABLE I  ");
    text50(": ICWQTS(I)\\=1, NO TIME-SERIES OUTPUT FOR VAR. I  ");
    ControlFile::blank();
    io::get(kListing).write_line(text1);
    io::get(kListing).write_line(text2);
  }
  // Without macroalgae the flag on the card still has to be read, so it goes to the spare row 0,
  // where it cannot overwrite the flag of a variable.
  const int malg = IWQMALG > 0 ? NWQV + 1 : 0;
  std::vector<io::FRef> refs;
  for (int m = 1; m <= IWQTS; ++m) {
    int i = 0, j = 0;
    // The references are rebuilt for each location because they point at this pass's i and j and
    // at column m.
    refs.clear();
    refs.emplace_back(i);
    refs.emplace_back(j);
    // A location takes two cards: the cell with flags 1 to 13, then flags 14 to NTSWQV with the
    // macroalgae flag last. With NTSWQV = 21 the second holds 9 values, as the echo format below
    // expects.
    for (int nw = 1; nw <= 13; ++nw) refs.emplace_back(ICWQTS(nw, m));
    f.card(refs);
    refs.clear();
    for (int nw = 14; nw <= NTSWQV; ++nw) refs.emplace_back(ICWQTS(nw, m));
    refs.emplace_back(ICWQTS(malg, m));
    f.card(refs);
    const int type = cell_type_at(i, j);
    // Cell types 1 to 8 are accepted. The position is written to the listing before the stop,
    // since the message itself does not say which location failed.
    if (type < 1 || type > 8) {
      io::fwrite(kListing, "(A,3I10)", {" I,J,M = ", i, j, m});
      text50("ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
      fatal("ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
    }
    // Stored only after the type test, so LWQTS holds the index of an accepted cell.
    LWQTS(m) = cell_index_at(i, j);
    io::FList echo;
    echo << i << j;
    for (int nw = 1; nw <= NTSWQV; ++nw) echo << ICWQTS(nw, m);
    echo << ICWQTS(malg, m);
    io::fwrite(kListing, "(2I5,13I5,/,10X,9I5)", echo);
  }

  // Uses DTDWQ, the base step in days that echo_options() sets, so that call must come first. With
  // DT = 60 s, day 2 becomes step 2880. Rounding to the nearest step keeps a quotient just under
  // 2880 from dropping to 2879.
  IWQTSBEG = nint(WQTSBEGD / DTDWQ);
  IWQTSEND = nint(WQTSENDD / DTDWQ);
  // The interval is in hours and so is divided by DT in seconds: 0.5 hour at DT = 60 s gives 30
  // steps.
  IWQTSDT = nint(WQTSDTH * 3600.0f / DT);
  ControlFile::blank();
  option(": TIME-SERIES STARTING TIME STEP (IN DT UNIT) =", IWQTSBEG);
  option(": TIME-SERIES ENDING TIME STEP (IN DT UNIT)   =", IWQTSEND);
  option(": FREQUENCY OF TS OUTPUT  (IN DT UNIT)        =", IWQTSDT);
  // This test has to precede the remainder below, which would divide by zero for an interval of 0.
  if (IWQDTSTEP <= 0) fatal("ERROR!! IWQDT OF CARD 3 SHOULD BE > 0");
  // An output interval of 60 steps passes with IWQDTSTEP = 2 and stops the run with 7. An interval
  // of 0 passes, as its remainder is 0.
  if (IWQTSDT % IWQDTSTEP != 0) fatal("ERROR!! IWQTSDT SHOULD BE MULTIPLE OF IWQDT");
  ControlFile::blank();
  // The oxygen-component sums start empty and "WQDOCOMP.BIN" is created or
  // reopened once the output interval its header records is known.
  if (ISCOMP > 0) {
    WQDOCOMP0();
    INITBIN3();
  }
}

}  // namespace tamo::wq
