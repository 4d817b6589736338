// RWQ3DWC: the reading of the water-quality control file, its line handling
// and the sizing of the water-quality state from its first card.
#include "waterquality/rwq3dwc.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/skipcom.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/drivers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo {

namespace wq {

ControlFile::ControlFile(std::string name) : in_(std::move(name), 0) {
  // Comment mode when the very first character of the file is "#".
  io::TextBuffer& text = in_.text();
  // The first line is read only to be looked at: the backspace puts it back, so the title reader
  // still finds it. An empty first line leaves comment mode off.
  std::string_view first = in_.line(false);
  text.backspace();
  // The mode is settled here once, and every later call of comments() and skip() on this object
  // follows it.
  iskip_ = !first.empty() && first[0] == '#';
  if (iskip_) SKIPCOM(1, '#');
}

io::Unit& open_listing() {
  // The listing has to be open before the first card is read, since the readers below write their
  // echo to kListing without opening it themselves. Append keeps what the file already holds.
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  if (io::open(kListing, "WQ3D.OUT", append) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE WQ3D.OUT CANNOT BE WRITTEN");
  return io::get(kListing);
}

// Builds one message from the parts: name X, card 5, item 2 and value -1.000E+00 give " X (CARD 5
// ITEM 2) IS -1.000E+00: " followed by the rule.
void refuse_item(std::string_view name, int card, int item, std::string_view value, std::string_view rule) {
  fatal(" " + std::string(name) + " (CARD " + std::to_string(card) + " ITEM " + std::to_string(item) + ") IS " +
            std::string(value) + ": " + std::string(rule),
        {6, 8});
}

std::string item_value(float v) {
  std::string s = io::fstring("(1PE11.3)", {v});
  // The format right-justifies in 11 columns, so the leading blanks go before the text enters a
  // sentence: 2.5 becomes "2.500E+00".
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

void require_not_negative(int card, std::initializer_list<Item> items, std::string_view what) {
  // Written as a negated >= so that a NaN is refused too; zero passes. The first offending item
  // stops the run.
  for (const Item& i : items)
    if (!(i.value >= 0.0f)) refuse_item(i.name, card, i.item, item_value(i.value), std::string(what) + " MUST BE 0 OR MORE");
}

// Tests ktr^(T-20) at the first and last table entries only. For a positive ktr the power moves
// one way with T, so finite ends bound what lies between them. With NWQTD below 1 both tests use
// entry 1.
bool reaeration_factor_fits(float ktr) {
  // Zero, negative and NaN factors fail here, before the power is taken.
  if (!(ktr > 0.0f)) return false;
  for (int m : {1, std::max(NWQTD, 1)})
    if (!std::isfinite(std::pow(ktr, table_temperature(m) - 20.0f))) return false;
  return true;
}

void ControlFile::blank() { io::get(kListing).write_line(" "); }

void ControlFile::comments() {
  if (iskip_) SKIPCOM(1, '#');
}

std::string ControlFile::heading(bool echo) {
  // The result has exactly 79 characters, with longer lines cut and shorter ones filled with
  // blanks.
  std::string line = padded(in_.line(false), 79);
  if (echo) io::get(kListing).write_line(line);
  return line;
}

void ControlFile::text_lines(int n) {
  for (int i = 0; i < n; ++i) heading(true);
}

// In comment mode n is ignored, because the comment lines themselves mark what to pass over;
// otherwise exactly n lines are dropped, so n must match the file's layout.
void ControlFile::skip(int n) {
  if (iskip_)
    SKIPCOM(1, '#');
  else
    discard(n);
}

void ControlFile::discard(int n) {
  for (int i = 0; i < n; ++i) in_.line(false);
}

// Each FRef points at the caller's variable, so values land there directly and the targets must
// outlive the call. Any kind other than Int is treated as a float, so only int and float variables
// may be passed.
void ControlFile::card(std::span<const io::FRef> items) {
  in_.read_untested_with([&](io::ListReader& r) {
    for (const io::FRef& it : items) {
      if (it.kind() == io::FRef::Kind::Int)
        r >> *static_cast<int*>(it.ptr());
      else
        r >> *static_cast<float*>(it.ptr());
    }
  });
  // The echo is taken from the variables after the read, so the listing shows the stored values
  // and not the text of the card.
  io::FList echo;
  echo.reserve(items.size());
  for (const io::FRef& it : items) {
    if (it.kind() == io::FRef::Kind::Int)
      echo << *static_cast<int*>(it.ptr());
    else
      echo << *static_cast<float*>(it.ptr());
  }
  io::list_write(kListing, echo);
}

// Reads the variables from three cards: 1 to 6 after the lead items, 7 to 13, then 14 to NWQV
// before the tail items. With NWQV = 21 that is 6, 7 and 8 values. v is indexed from 1, so it
// needs at least NWQV + 1 elements. lead is a copy, reused as the buffer for each card.
void ControlFile::variables(std::vector<io::FRef> lead, float* v, std::initializer_list<io::FRef> tail) {
  for (int nw = 1; nw <= 6; ++nw) lead.emplace_back(v[nw]);
  card(lead);
  lead.clear();
  for (int nw = 7; nw <= 13; ++nw) lead.emplace_back(v[nw]);
  card(lead);
  lead.clear();
  for (int nw = 14; nw <= NWQV; ++nw) lead.emplace_back(v[nw]);
  lead.insert(lead.end(), tail.begin(), tail.end());
  card(lead);
}

std::string padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

void text50(std::string_view text) { io::fwrite(kListing, "(A50)", {text}); }
void option(std::string_view label, int value) { io::fwrite(kListing, "(A47,I10)", {label, value}); }
void single(std::string_view label, float value) { io::fwrite(kListing, "(A45,F8.4)", {label, value}); }

void group(std::string_view label, std::initializer_list<float> values) {
  io::FList l;
  l << label;
  for (float v : values) l << v;
  io::fwrite(kListing, "(A27,4(F8.4,2X))", l);
}

void exponents(std::string_view label, std::initializer_list<float> values) {
  io::FList l;
  l << label;
  for (float v : values) l << v;
  io::fwrite(kListing, "(A27,1P,4E11.3)", l);
}

// Blank lines are consumed for good, but the first line with content is put back for the next
// read. With nothing left at all the answer is true.
bool only_blank_lines_left(io::TextBuffer& text) {
  std::string_view line;
  while (text.next_line(line)) {
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      text.backspace();
      return false;
    }
  }
  return true;
}

}  // namespace wq

namespace wq {

// Sizes every field of the water-quality state from the dimensions of card
// 1 and the cell and layer counts, and gives the macroalgae parameters their
// defaults (a canopy shade of 1 lets the full light through).
void size_wq_fields() {
  const int nv = NWQV;  // 21; slot 22 is macroalgae
  // A dimension of zero on the card still gets one element, so index 1 exists in each of these
  // arrays.
  const int nz = std::max(NWQZ, 1);
  const int nt = std::max(NWQTD, 1);
  const int np = std::max(NWQPS, 1);
  WQWC.ensure(LC, KC, nv + 1);
  WQWCO.ensure(LC, KC, nv + 1);
  IWQACT.allocate(nv + 1);
  // The first index starts at 0 because the macroalgae flag of a location is stored in row 0 when
  // macroalgae are not modelled, and in row nv + 1 when they are.
  ICWQTS.allocate(Dim(0, std::max(NTSWQV, nv + 1)), std::max(NWQTS, 1));
  LWQTS.allocate(std::max(NWQTS, 1));
  NWQCSR.allocate(nv);
  ATMCWQ.allocate(nv);
  IWQKA.allocate(nz);
  for (RArr1* a : {&WQKRO, &WQKTR, &REAC, &KDC, &KDCALGM, &KHRM, &DOPTM, &KCD, &KHCOD, &PMC, &PMD, &PMG, &PMM,
                   &BMRC, &BMRD, &BMRG, &BMRM, &PRRC, &PRRD, &PRRG, &PRRM, &KEBASE, &WSC, &WSD, &WSG, &WSRP,
                   &WSLP, &WSS})
    a->allocate(nz);
  for (RArr1* a : {&TTGROWC, &TTGROWD, &TTGROWG, &TTGROWM, &TTMETM, &TTDIAX, &TTMETC, &TTMETD, &TTMETG, &TTHYDR,
                   &TTMINL, &TTNITR, &TTPSID, &TTTAMR, &TTFCB1, &TTFCB2})
    a->allocate(nt);
  TTCODX.allocate(nt, nz);
  WQTDKR.allocate(nt, nz);
  for (IArr1* a : {&ICBSWQ, &JCBSWQ, &ICBWWQ, &JCBWWQ, &ICBEWQ, &JCBEWQ, &ICBNWQ, &JCBNWQ}) a->allocate(NBBSM);
  for (IArr2* a : {&IWQOBS, &IWQOBW, &IWQOBE, &IWQOBN}) a->allocate(NBBSM, nv);
  // The middle index is 1 for the bottom and 2 for the surface concentration of a boundary cell.
  for (RArr3* a : {&CBWQS, &CBWQW, &CBWQE, &CBWQN}) a->allocate(NBBSM, 2, nv);
  for (RArr2* a : {&CHLWQ, &PO4DWQ, &SADWQ, &TAMPWQ}) a->allocate(LC, KC);
  for (RArr1* a : {&WQIOL, &WQIOL1, &WQIOL2, &FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2, &MALGCELL, &PSHADE, &KMV,
                   &KMVMIN, &KBP, &KMVA, &KMVB, &KMVC, &KMVD, &KMVE, &MUD})
    a->allocate(LC);
  for (IArr1* a : {&IZMUD, &IZSAND}) a->allocate(LC);
  for (IArr1* a : {&IPSWQ, &JPSWQ, &KPSWQ, &NSPSWQ}) a->allocate(np);
  PSLWQ.allocate(np, Dim(0, nv));
  for (IArr2* a : {&LPSWQ, &LPSSER, &IWQZMAP}) a->allocate(LC, KC);
  NPSLWQ.allocate(LC, KC, Dim(0, nv));
  // These defaults go in before the macroalgae map is read, which happens only when IWQMALG > 0.
  PSHADE.fill(1.0f);
  KMV.fill(0.25f);
  KMVMIN.fill(0.15f);
  KBP.fill(6.5f);
  KMVA.fill(1.0f);
  KMVB.fill(12.0f);
  KMVC.fill(0.3f);
  KMVD.fill(0.25f);
  KMVE.fill(2.0f);
}

}  // namespace wq

void check_wq_blocks() {
  const bool walks = IWQICI != 1 || IWQKIN == 0 || IWQKIN == 2 || IWQKIN == 3 || IWQBEN == 1;
  if (!walks) return;
  // With LA = 101 and LDW = 25, four blocks of 25 cover the 100 water cells and pass; three blocks
  // would cover 75 and stop the run.
  if (LDMWQ == LDW && NDMWQ * LDW == LA - 1) return;
  fatal(
      "ERROR!! CELL BLOCKS NDMWQ, LDMWQ OF CARD 4 DO NOT TILE THE WATER CELLS (LDMWQ = LDW AND NDMWQ*LDW = LA-1 "
      "NEEDED)");
}

void RWQ3DWC(int& IWQDTSTEP) {
  // The order matters: the listing takes every echo, the control cards size the arrays that the
  // later readers fill, and the readers sharing f continue from where the one before stopped.
  wq::open_listing();
  wq::ControlFile f;
  wq::read_control_cards(f, IWQDTSTEP);
  wq::read_kinetic_cards(f);
  wq::read_boundary_and_initial_cards(f);
  if (IWQMALG > 0) wq::read_macroalgae_map();
  wq::read_rate_load_and_name_cards(f);
  wq::read_zone_kinetics(f);
  wq::read_zone_map();
  if (IWQBEN == 2) wq::read_benthic_map();
  // Closing here pairs with open_listing(), so nothing may be written to kListing through this
  // unit afterwards without opening it again.
  io::close(wq::kListing);
}

}  // namespace tamo
