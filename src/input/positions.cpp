// Grid positions: the look-up of a column and row in the cell map, and the
// checks of the cell positions and layer numbers of the control cards, made
// once the cell map has numbered the water cells. The cards keep positions
// as read; the routines that use them look them up in the cell map, so a
// position that names no water cell would address no cell at all.
#include "input/positions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/boundaries.hpp"
#include "state/constituents.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"
#include "state/output.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

bool in_grid(int i, int j) { return i >= 1 && i <= ICOLS && j >= 1 && j <= JROWS; }

std::string entry(const char* what, int n, int card) {
  return std::string(what) + " " + std::to_string(n) + " OF CARD " + std::to_string(card);
}

// Entries 1..count of a pair of column and row tables (never past their size).
void check_cells(const IArr1& ic, const IArr1& jc, int count, int card, const char* what = "ENTRY") {
  const int n = std::min<int>(count, static_cast<int>(std::min(ic.size(), jc.size())));
  for (int k = 1; k <= n; ++k) water_cell_at(ic(k), jc(k), entry(what, k, card));
  if (count > n) fatal("  THE CELL TABLE OF CARD " + std::to_string(card) + " IS INCOMPLETE", {6, 8});
}

void check_layer(int k, int n, int card) {
  if (k >= 1 && k <= KC) return;
  fatal("  THE LAYER " + std::to_string(k) + " OF " + entry("ENTRY", n, card) +
            " IS NOT A LAYER OF THE MODEL (1.." + std::to_string(KC) + ")",
        {6, 8});
}

// Cells of section tables: cell j = 1..cells(s) of section s = 1..count.
void check_sections(const IArr2& ic, const IArr2& jc, const IArr1& cells, int count, int card) {
  const bool complete = count <= static_cast<int>(cells.size()) &&
                        (count <= 0 || (ic.allocated() && jc.allocated() && ic.extent(2) >= count &&
                                        jc.extent(2) >= count));
  if (!complete) fatal("  THE CELL TABLE OF CARD " + std::to_string(card) + " IS INCOMPLETE", {6, 8});
  for (int s = 1; s <= count; ++s) {
    if (cells(s) > ic.extent(1) || cells(s) > jc.extent(1))
      fatal("  THE CELL TABLE OF CARD " + std::to_string(card) + " IS INCOMPLETE", {6, 8});
    for (int j = 1; j <= cells(s); ++j)
      water_cell_at(ic(j, s), jc(j, s),
                    "CELL " + std::to_string(j) + " OF SECTION " + std::to_string(s) + " OF CARD " +
                        std::to_string(card));
  }
}

// The section writers name their files by a two-digit section number on
// units of their own (10 contour sections, 30 velocity sections; the
// residual files 9 of each), and an option other than 0, 1 or 2 would
// append headerless snapshots to the files of an earlier run.
void check_section_counts() {
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) < 0 || ICNVOUT(k) > 2)
      fatal(" THE SECTION CONTOUR OPTION ICNVOUT OF ROW " + std::to_string(k) + " OF CARD 74 IS " +
                std::to_string(ICNVOUT(k)) + ": IT TAKES 0, 1 OR 2",
            {6, 8, 7});
  if (IVCNVOUT < 0 || IVCNVOUT > 2)
    fatal(" THE SECTION VELOCITY OPTION IVCNVOUT OF CARD 77 IS " + std::to_string(IVCNVOUT) +
              ": IT TAKES 0, 1 OR 2",
          {6, 8, 7});
  bool contours = false;
  for (int k = 1; k <= 7; ++k) contours = contours || ICNVOUT(k) > 0;
  if (contours && NCNVSEC > 10)
    fatal(" CARD 74 ASKS FOR " + std::to_string(NCNVSEC) + " CONTOUR SECTIONS: THE SECTION FILES TAKE AT MOST 10",
          {6, 8, 7});
  if (IVCNVOUT > 0 && NVCNVSEC > 30)
    fatal(" CARD 77 ASKS FOR " + std::to_string(NVCNVSEC) +
              " VELOCITY SECTIONS: THE SECTION FILES TAKE AT MOST 30",
          {6, 8, 7});
  // The residual section files are named by one digit.
  bool residual = false;
  for (int k = 1; k <= 7; ++k) residual = residual || IRCNVOUT(k) > 0;
  if (residual && NCNVSEC > 9)
    fatal(" CARD 74 ASKS FOR " + std::to_string(NCNVSEC) +
              " CONTOUR SECTIONS: THE RESIDUAL SECTION FILES TAKE AT MOST 9",
          {6, 8, 7});
  if (IRVCNVOUT > 0 && NVCNVSEC > 9)
    fatal(" CARD 77 ASKS FOR " + std::to_string(NVCNVSEC) +
              " VELOCITY SECTIONS: THE RESIDUAL SECTION FILES TAKE AT MOST 9",
          {6, 8, 7});
}

// The numbers of an active jet that its plume cannot be followed with: a
// port layer outside the model, a port without area, a zero Froude factor
// (it divides the buoyancy term), a kind that defines no discharge, too few
// output levels for their spacing HP/(JPNOUTLV - 2), no iteration allowed.
void check_jet_parameters() {
  for (int n = 1; n <= NQJPIJ; ++n) {
    if (JPTYPE(n) <= 0) continue;
    auto stop = [n](const char* what, int item, int card, const std::string& value, const char* rule) {
      fatal(" " + std::string(what) + " (ITEM " + std::to_string(item) + " OF CARD " + std::to_string(card) +
                ") OF JET " + std::to_string(n) + " IS " + value + ": " + rule,
            {6, 8, 7});
    };
    auto real = [](float v) { return io::fstring("(E12.4)", {v}); };
    if (JPTYPE(n) > 2)
      stop("THE JET KIND JPTYPE", 2, 27, std::to_string(JPTYPE(n)), "AN ACTIVE JET TAKES 1 OR 2");
    if (KQJP(n) < 1 || KQJP(n) > KC)
      stop("THE PORT LAYER KQJP", 5, 27, std::to_string(KQJP(n)),
           ("IT MUST BE A LAYER OF THE MODEL (1.." + std::to_string(KC) + ")").c_str());
    if (!(JPDIAM(n) > 0.0f)) stop("THE PORT DIAMETER JPDIAM", 12, 27, real(JPDIAM(n)), "IT MUST BE POSITIVE");
    if (JPFRFAC(n) == 0.0f) stop("THE FROUDE FACTOR JPFRFAC", 13, 27, real(JPFRFAC(n)), "IT MUST NOT BE ZERO");
    if (JPMAXIT(n) < 1)
      stop("THE ITERATION LIMIT JPMAXIT", 3, 28, std::to_string(JPMAXIT(n)), "IT MUST BE AT LEAST 1");
    if (JPNOUTLV(n) <= 2)
      stop("THE OUTPUT LEVEL COUNT JPNOUTLV", 8, 28, std::to_string(JPNOUTLV(n)), "IT MUST EXCEED 2");
  }
}

// Drifter starts (card 68) in a water cell and a layer of the model, and a
// particle release rectangle (card 67) inside the grid. A reversed
// rectangle releases nothing and passes.
void check_tracker_positions() {
  if (IDRIFT == 1) {
    const int n = std::min<int>(NDRIFT, static_cast<int>(std::min({XDRIFT.size(), YDRIFT.size(), ZDRIFT.size()})));
    // Nearest index, halves away from zero, as the tracker finds the cell.
    auto nearest = [](float v) { return std::fabs(v) < 1.0e8f ? static_cast<int>(std::lround(v)) : -1; };
    for (int d = 1; d <= n; ++d) {
      water_cell_at(nearest(XDRIFT(d)), nearest(YDRIFT(d)), entry("DRIFTER", d, 68));
      const int k = nearest(ZDRIFT(d));
      if (k >= 1 && k <= KC) continue;
      char z[32];
      std::snprintf(z, sizeof z, "%g", static_cast<double>(ZDRIFT(d)));
      fatal("  THE START LAYER " + std::string(z) + " OF DRIFTER " + std::to_string(d) +
                " OF CARD 68 IS NOT INSIDE THE LAYERS 1.." + std::to_string(KC),
            {6, 8});
    }
  }
  if (ILRPD > 0 && ILRPDMIN <= ILRPDMAX && JLRPDMIN <= JLRPDMAX &&
      (ILRPDMIN < 1 || ILRPDMAX > ICOLS || JLRPDMIN < 1 || JLRPDMAX > JROWS))
    fatal("  THE PARTICLE RELEASE RECTANGLE I = " + std::to_string(ILRPDMIN) + ".." + std::to_string(ILRPDMAX) +
              ", J = " + std::to_string(JLRPDMIN) + ".." + std::to_string(JLRPDMAX) +
              " OF CARD 67 IS NOT INSIDE THE GRID I = 1.." + std::to_string(ICOLS) + ", J = 1.." +
              std::to_string(JROWS),
          {6, 8});
}

}  // namespace

int cell_type_at(int i, int j) { return in_grid(i, j) ? IJCT(i, j) : 0; }

int cell_index_at(int i, int j) { return in_grid(i, j) ? LIJMAP(i, j) : 0; }

int water_cell_at(int i, int j, std::string_view where) {
  const int l = cell_index_at(i, j);
  if (l >= 2 && l <= LA) return l;
  fatal("  THE CELL I,J = " + std::to_string(i) + "," + std::to_string(j) + " OF " +
            std::string(where) + " IS NOT A WATER CELL OF THE GRID",
        {6, 8});
}

void check_card_positions() {
  // Prescribed-elevation open boundaries (cards 18 to 21).
  check_cells(ICOLELS, JROWELS, NELS, 18);
  check_cells(ICOLELW, JROWELW, NELW, 19);
  check_cells(ICOLELE, JROWELE, NELE, 20);
  check_cells(ICOLELN, JROWELN, NELN, 21);
  // Data assimilation (cards 212 and 213, the latter when its rows give the points).
  if (IWLDASW > 0) check_cells(ICWLDA, JRWLDA, NWLDA, 212);
  if (IUVDASW > 0 && NUVDA > 0 && NUVSER > 0) check_cells(IUVDA, JUVDA, NUVDA, 213);
  // Point sources (card 24).
  check_cells(IQSIJ, JQSIJ, NQSIJ, 24);
  // Jets and plumes: the discharge cell (card 27), and for a
  // withdrawal-return jet the withdrawal cell and layer (card 28).
  check_cells(IQJPIJ, JQJPIJ, NQJPIJ, 27);
  for (int n = 1; n <= NQJPIJ; ++n)
    if (JPTYPE(n) == 2) {
      water_cell_at(JPWCOL(n), JPWROW(n), entry("WITHDRAWAL OF JET", n, 28));
      check_layer(JPWLAY(n), n, 28);
    }
  check_jet_parameters();
  // Hydraulic structures (card 32): a downstream cell unless both are 0.
  check_cells(ICTLUP, JCTLUP, NQCTL, 32);
  for (int n = 1; n <= NQCTL; ++n)
    if (ICTLDN(n) != 0 || JCTLDN(n) != 0)
      water_cell_at(ICTLDN(n), JCTLDN(n), entry("DOWNSTREAM CELL OF ENTRY", n, 32));
  // Withdrawal-return pairs (card 33): both cells and both layers.
  check_cells(IWRUP, JWRUP, NQWR, 33);
  check_cells(IWRDN, JWRDN, NQWR, 33);
  for (int n = 1; n <= NQWR; ++n) {
    check_layer(KWRUP(n), n, 33);
    check_layer(KWRDN(n), n, 33);
  }
  // Concentration open boundaries (cards 47, 52, 57, 62: the first card of
  // each side's five).
  check_cells(ICBS, JCBS, NOBS, 47);
  check_cells(ICBW, JCBW, NOBW, 52);
  check_cells(ICBE, JCBE, NOBE, 57);
  check_cells(ICBN, JCBN, NOBN, 62);
  // Concentration assimilation (card 66): the cell, and the source cell of
  // a location that takes its target from another cell.
  bool cda = false;
  for (int c = 1; c <= 7; ++c) cda = cda || ICDASW(c) > 0;
  if (cda && NCDA > 0) {
    check_cells(ICDA, JCDA, NCDA, 66);
    for (int j = 1; j <= NCDA; ++j)
      if (ICDASRC(j) == 1) water_cell_at(ICDAREF(j), JCDAREF(j), entry("SOURCE CELL OF ENTRY", j, 66));
  }
  // Output cells: vertical sections (cards 76 and 79), harmonic analyses
  // (card 83), time series (card 87) and vertical profiles (card 90).
  check_section_counts();
  bool contours = false;
  for (int k = 1; k <= 7; ++k) contours = contours || ICNVOUT(k) > 0 || IRCNVOUT(k) > 0;
  if (contours) check_sections(ICNVSEC, JCNVSEC, NCNVCELL, NCNVSEC, 76);
  // The particle trackers read the sections too, for their mean-velocity
  // section files.
  if (IVCNVOUT > 0 || IRVCNVOUT > 0 || ILRPD > 0) check_sections(IVCNVSEC, JVCNVSEC, NVCNVCELL, NVCNVSEC, 79);
  check_tracker_positions();
  if (ILSHA == 1) check_cells(ILSHALOC, JLSHALOC, NLSHALOC, 83);
  if (ITSOUT > 0) {
    check_cells(ILTMSR, JLTMSR, std::min(MLTMSR, MLTMSRM), 87);
    // The window set of each location selects the windows its records
    // follow.
    const int rows = std::min<int>(std::min(MLTMSR, MLTMSRM), static_cast<int>(NTSWSETL.size()));
    for (int m = 1; m <= rows; ++m)
      if (NTSWSETL(m) < 1 || NTSWSETL(m) > NTSWSET)
        fatal("  THE WINDOW SET " + std::to_string(NTSWSETL(m)) + " OF " + entry("ENTRY", m, 87) +
                  " IS NOT A WINDOW SET OF CARD 85 (1.." + std::to_string(NTSWSET) + ")",
              {6, 8});
  }
  if (IVSFP == 1) check_cells(IVSFPC, JVSFPC, NVSFPT, 90);
}

}  // namespace tamo
