// The four unnumbered cards that close "TAMO.INP" in the version-2 sediment
// mode (IMODEV2 = 1), and the backwater cell list "BKWTR.INP". These cards
// are not echoed; a read fault stops the run with a console line of its own.
#include <algorithm>
#include <string>

#include "input/cards_output.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/sediment_v2.hpp"

namespace tamo {

namespace {

// One read of a version-2 card without echo; a fault writes the card's
// message to the console as one free-format line and stops.
template <class F>
void read_quiet(ControlFile& cf, const char* fault_message, F&& items) {
  io::ListReader r(cf.unit().text());
  items(r);
  if (r.finish() == io::IoStatus::Fault) fatal(io::list_string({fault_message}), {6});
}

constexpr int kBackwaterUnit = 101;

[[noreturn]] void backwater_stop(const std::string& line) {
  io::close(kBackwaterUnit);
  fatal(line, {6, 8});
}

// "BKWTR.INP": one head line, then NBKWTR cell indices, one per line. The
// cell map is not built yet, so each index is checked against the water
// cells 2..LC-1 that card 9 announces.
void read_backwater_cells() {
  io::OpenOptions existing;
  existing.status = io::FileStatus::Old;
  if (io::open(kBackwaterUnit, "BKWTR.INP", existing) != io::IoStatus::Ok)
    fatal("  THE BACKWATER CELL FILE BKWTR.INP WAS NOT FOUND", {6, 8});
  io::Unit& u = io::get(kBackwaterUnit);
  const std::string read_error = "  READ ERROR FOR FILE BKWTR.INP ";
  {
    io::ListReader head(u.text());  // an empty read passes over the head line
    if (head.finish() != io::IoStatus::Ok) backwater_stop("  BKWTR.INP HAS NO HEAD LINE");
  }
  // Each index stands on a line of its own: a count above the lines left
  // cannot be met and is refused before the table is sized by it.
  const io::TextBuffer& t = u.text();
  const std::string& d = t.data();
  long left = 0;
  if (t.position() < d.size()) {
    left = static_cast<long>(std::count(d.begin() + static_cast<std::ptrdiff_t>(t.position()), d.end(), '\n'));
    if (d.back() != '\n') ++left;
  }
  if (NBKWTR > left)
    backwater_stop(io::fstring("(A,I8,A,I8)", {"  BKWTR.INP ENDS BEFORE CELL", static_cast<int>(left) + 1,
                                              " OF NBKWTR =", NBKWTR}));
  LBKWTR.allocate(Dim(std::max(NBKWTR, 1)));
  for (int i = 1; i <= NBKWTR; ++i) {
    io::ListReader r(u.text());
    r >> LBKWTR(i);
    const io::IoStatus st = r.finish();
    if (st == io::IoStatus::Fault) backwater_stop(read_error);
    if (st == io::IoStatus::End)
      backwater_stop(io::fstring("(A,I8,A,I8)", {"  BKWTR.INP ENDS BEFORE CELL", i, " OF NBKWTR =", NBKWTR}));
    if (LBKWTR(i) < 2 || LBKWTR(i) > LC - 1)
      backwater_stop(io::fstring("(A,I8,A,I8,A,I8)", {"  BKWTR.INP: CELL INDEX", LBKWTR(i), " OF ENTRY", i,
                                                      " IS NOT A WATER CELL 2..LC-1, LC =", LC}));
  }
  io::close(kBackwaterUnit);
}

}  // namespace

// Constants of the reference-concentration settling law.
void read_card_v2_settling(ControlFile& cf) {
  read_quiet(cf, "Reference settling velocity not input",
             [](io::ListReader& r) { r >> CREFWS >> WSREF >> WSEXCESS; });
}

// Backwater cells and their minimum suspended concentration.
void read_card_v2_backwater(ControlFile& cf) {
  read_quiet(cf, "Min TSS in backwaters not input",
             [](io::ListReader& r) { r >> NBKWTR >> TSSMINBW; });
  if (NBKWTR > 0) read_backwater_cells();
}

// Cohesive resuspension parameters.
void read_card_v2_resuspension(ControlFile& cf) {
  read_quiet(cf, "Cohesive resuspension parameters not input",
             [](io::ListReader& r) { r >> CRESUS1 >> CRESUS2 >> CRESUS3 >> CRESUS4; });
}

// Food-chain exposure depths, read only when the food-chain output is on.
void read_card_v2_foodchain(ControlFile& cf) {
  if (IFOODCH <= 0) return;
  read_quiet(cf, "Foodchain exposure depths not input",
             [](io::ListReader& r) { r >> FCDEPTH1 >> FCDEPTH2 >> FCDEPTH3; });
}

}  // namespace tamo
