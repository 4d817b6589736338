// Shared pieces of the box-model water-quality linkage writers.
//
// Fields read: LACLT, ILCLT, JLCLT, LSCLT, LIJCLT, IJCTCLT, LIJMAP, LSCELL,
// LNCELL, KC, KS, DZC, DZG, DXFACU, DYFACU, DXFACV, DYFACV, RDXFACU,
// RDYFACV, CELLAREA, the face switches and the period means.
#include "linkage/wasp.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/residual.hpp"

namespace tamo::wasp {

// Turns the period means into the segments, exchanges, flows and time functions that the
// water-quality linkage writers put into their files. set_grid must run first: it fills the shared
// grid table, which leads from a linkage cell index lt to the model cell l, and checks that
// neighbour numbers can be derived by arithmetic. exchanges then lists the open faces as pairs of
// segments, and flow, dispersion, length and width evaluate one listed face each. ControlReader
// takes the control file card by card, while File and Record handle the output units and their
// binary records.
static_assert(std::endian::native == std::endian::little, "records are written in the machine's byte order");

namespace {

[[noreturn]] void control_fault(const std::string& what) {
  fatal({" " + what}, {6, 8, 7});
}

}  // namespace

// ---- "TAMO.WSP" -------------------------------------------------------------

ControlReader::ControlReader(std::string_view file) : file_(file) {
  unit_ = io::free_unit();
  io::OpenOptions existing;
  existing.status = io::FileStatus::Old;
  if (unit_ == 0 || io::open(unit_, file_, existing) != io::IoStatus::Ok)
    control_fault("THE LINKAGE CONTROL FILE " + file_ + " WAS NOT FOUND IN THE WORKING DIRECTORY");
}

ControlReader::~ControlReader() {
  // The list reader works on the unit's text buffer, so it goes before the unit is closed.
  reader_.reset();
  io::close(unit_);
}

// Starts a card: the previous card's reader is finished and dropped before heading lines are taken
// from the same buffer. card_ is set before the headings are read, so that a fault there names the
// new card. value, text and check dereference reader_ and therefore need a card call before them.
void ControlReader::card(std::string_view name, int headings) {
  if (reader_) reader_->finish();
  reader_.reset();
  card_ = name;
  io::TextBuffer& text = io::get(unit_).text();
  std::string_view line;
  for (int i = 0; i < headings; ++i)
    if (!text.next_line(line)) control_fault("END OF FILE " + file_ + " BEFORE THE HEADING LINES OF " + card_);
  reader_.emplace(text);
}

void ControlReader::check(std::string_view name) {
  if (reader_->ok()) return;
  const std::string where = " AT LINE " + std::to_string(reader_->line_number());
  // End of file is told apart from an unreadable field; only the latter is reported with its line
  // number.
  if (reader_->status() == io::IoStatus::End)
    control_fault("END OF FILE " + file_ + " IN " + card_ + ": VALUE " + std::string(name) + " IS MISSING");
  control_fault("READ ERROR IN FILE " + file_ + ", " + card_ + ": VALUE " + std::string(name) + " IS NOT READABLE" +
                where);
}

void ControlReader::reject(std::string_view name, std::string_view why) {
  control_fault("FILE " + file_ + ", " + card_ + ": VALUE " + std::string(name) + " " + std::string(why));
}

void ControlReader::value(int& v, std::string_view name) {
  *reader_ >> v;
  check(name);
}

void ControlReader::value(float& v, std::string_view name) {
  *reader_ >> v;
  check(name);
}

void ControlReader::text(std::string& v, std::size_t len, std::string_view name) {
  reader_->text(v, len);
  check(name);
}

// Values are taken in file order, so names must follow the order c11 to c18; they serve the fault
// messages only.
void read_card1(ControlReader& r, SegmentCard& c, std::string_view label, const char* const (&names)[8]) {
  r.card(label);
  r.value(c.c11, names[0]);
  r.value(c.c12, names[1]);
  r.value(c.c13, names[2]);
  r.value(c.c14, names[3]);
  r.value(c.c15, names[4]);
  r.value(c.c16, names[5]);
  r.value(c.c17, names[6]);
  r.value(c.c18, names[7]);
}

// ---- Segments ---------------------------------------------------------------

namespace {

[[noreturn]] void numbering_fault(const std::string& what, int lt) {
  fatal({" THE LINKAGE CELL MAP CELLLT.INP CANNOT BE USED: " + what,
         io::fstring("('  AT I, J = ',2I6)", {ILCLT(lt), JLCLT(lt)})},
        {6, 8, 7});
}

// A code of zero or less switches the boundary test off. The bounds are tested before the map is
// read, so callers may pass i - 1 or j + 1 beyond its edge and get false.
bool boundary_at(int i, int j, int code) {
  return code > 0 && i >= IJCTCLT.lbound(1) && i <= IJCTCLT.ubound(1) && j >= IJCTCLT.lbound(2) &&
         j <= IJCTCLT.ubound(2) && IJCTCLT(i, j) == code;
}

}  // namespace

// Sizes the numbering and refuses a cell map it cannot serve. Linkage cells run from 2 to LACLT,
// hence LACLT - 1 segments per layer: LACLT = 5 and KC = 3 give nsegl = 4 and nsegw = 12. Entries
// 0 and 1 of grid.l stay 0, so the table is indexed by lt directly.
void set_grid(int boundary_code) {
  grid.nsegl = LACLT - 1;
  grid.nsegw = KC * grid.nsegl;
  grid.l.assign(static_cast<std::size_t>(LACLT) + 1, 0);
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int i = ILCLT(lt), j = JLCLT(lt);
    // A position outside the map becomes 0 and is caught by the same test as a land cell.
    const int l = (i >= LIJMAP.lbound(1) && i <= LIJMAP.ubound(1) && j >= LIJMAP.lbound(2) && j <= LIJMAP.ubound(2))
                      ? LIJMAP(i, j)
                      : 0;
    if (l < 2 || l > LA) numbering_fault("THE LINKAGE CELL IS NOT A WATER CELL", lt);
    grid.l[lt] = l;
  }
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int i = ILCLT(lt), j = JLCLT(lt), l = grid.l[lt];
    // exchanges takes segment s - 1 as the west neighbour, which holds only if the cell listed
    // just before lies at (i - 1, j). Closed faces and boundary faces are exempt because they
    // never use that number.
    if (SUB(l) == 1.0f && !boundary_at(i - 1, j, boundary_code) &&
        (lt == 2 || ILCLT(lt - 1) != i - 1 || JLCLT(lt - 1) != j))
      numbering_fault("THE WEST FACE IS OPEN BUT THE PREVIOUS LINKAGE CELL IS NOT THE WEST NEIGHBOUR", lt);
    // The south neighbour may stand anywhere in the list, since its index comes from LSCLT; it
    // only has to be a valid linkage index.
    if (SVB(l) == 1.0f && !boundary_at(i, j - 1, boundary_code) && (LSCLT(lt) < 2 || LSCLT(lt) > LACLT))
      numbering_fault("THE SOUTH FACE IS OPEN BUT THE SOUTH NEIGHBOUR IS NO LINKAGE CELL", lt);
  }
}

void write_segment_map(bool with_deep) {
  File p("WASPP.OUT", true);
  const io::FFormat& fp = io::cached_format("(4I5,2F10.4)");
  // Layers are written from the surface down, and the second column counts the same way: KC
  // becomes 1, layer 1 becomes KC, the benthic row KC + 1 and the deep row KC + 2.
  for (int k = KC; k >= 1; --k)
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = grid.l[lt];
      fp.write(p, {iseg(lt, k, KC), KC - k + 1, ILCLT(lt), JLCLT(lt), DLONG(l), DLAT(l)});
    }
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int l = grid.l[lt];
    fp.write(p, {benthic(lt, KC), KC + 1, ILCLT(lt), JLCLT(lt), DLONG(l), DLAT(l)});
  }
  if (!with_deep) return;
  // The deep segment stands at the last linkage cell (nowhere without one).
  if (LACLT < 2) {
    fp.write(p, {deep(KC), KC + 2, 0, 0, 0.0f, 0.0f});
    return;
  }
  const int last = grid.l[LACLT];
  fp.write(p, {deep(KC), KC + 2, ILCLT(LACLT), JLCLT(LACLT), DLONG(last), DLAT(last)});
}

// ---- Exchanges --------------------------------------------------------------

void exchanges(const ListRule& rule, std::vector<Exchange>& out, int* counts) {
  out.clear();
  const RArr1& sub = *rule.sub;
  const RArr1& svb = *rule.svb;
  const int code = rule.boundary_code;
  auto west = [&](int k) {
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = grid.l[lt], i = ILCLT(lt), j = JLCLT(lt), s = iseg(lt, k, KC);
      if (sub(l) == 1.0f) out.push_back({Face::West, lt, l, l, k, boundary_at(i - 1, j, code) ? 0 : s - 1, s});
      // The east face of l is the west face of l + 1, so face is l + 1 while l stays the inner
      // cell. Such outflow boundary faces are listed only by layer.
      if (rule.by_layer && boundary_at(i + 1, j, code) && sub(l + 1) == 1.0f)
        out.push_back({Face::East, lt, l, l + 1, k, s, 0});
    }
  };
  auto south = [&](int k) {
    for (int lt = 2; lt <= LACLT; ++lt) {
      const int l = grid.l[lt], i = ILCLT(lt), j = JLCLT(lt), s = iseg(lt, k, KC);
      // LSCLT - 1 is the neighbour's place within its layer, and KC - k full layers lie above.
      // With nsegl = 4, KC = 3, k = 2 and LSCLT = 3 this gives 4 + 2 = 6.
      const int from = boundary_at(i, j - 1, code) ? 0 : (KC - k) * grid.nsegl + LSCLT(lt) - 1;
      if (svb(l) == 1.0f) out.push_back({Face::South, lt, l, l, k, from, s});
      if (rule.by_layer && boundary_at(i, j + 1, code) && svb(LNCELL(l)) == 1.0f)
        out.push_back({Face::North, lt, l, LNCELL(l), k, s, 0});
    }
  };
  int nw = 0, ns = 0;
  if (rule.horizontal) {
    if (rule.by_layer) {
      for (int k = KC; k >= 1; --k) {
        west(k);
        south(k);
      }
      // With by_layer the west and south faces alternate layer by layer, so counts[0] holds all
      // horizontal faces and counts[1] stays 0. Otherwise all west faces precede all south faces
      // and each group has its own count.
      nw = static_cast<int>(out.size());
    } else {
      for (int k = KC; k >= 1; --k) west(k);
      nw = static_cast<int>(out.size());
      for (int k = KC; k >= 1; --k) south(k);
      ns = static_cast<int>(out.size()) - nw;
    }
  }
  const std::size_t horizontal = out.size();
  if (KC > 1)
    for (int k = KS; k >= 1; --k)
      for (int lt = 2; lt <= LACLT; ++lt) {
        const int l = grid.l[lt];
        // The upper layer k + 1 is the source and layer k the target, which makes a downward flow
        // positive.
        if ((*rule.vert)(l) == 1.0f) out.push_back({Face::Vertical, lt, l, l, k, iseg(lt, k + 1, KC), iseg(lt, k, KC)});
      }
  if (counts) {
    counts[0] = nw;
    counts[1] = ns;
    counts[2] = static_cast<int>(out.size() - horizontal);
  }
}

// Weight of the UCORLPF, VCORLPF and WCORLPF terms. It is 1 under the same condition that makes
// RESTRANRD read the long layout, and 0 for short periods, which drops those terms.
float period_factor() { return NLOGPER >= NSTEPREF ? 1.0f : 0.0f; }

// Layer share times face width times transport per unit width: DZC = 0.25, DYFACU = 100, UHLPF = 2
// and f = 0 give 50 m3/s.
float qu(int l, int k, float f) { return DZC(k) * DYFACU(l) * (f * UCORLPF(l, k) + UHLPF(l, k)); }
float qv(int l, int k, float f) { return DZC(k) * DXFACV(l) * (f * VCORLPF(l, k) + VHLPF(l, k)); }
// The sign is turned to match the vertical exchanges, which run from layer k + 1 down to k.
float qw(int l, int k, float f) { return -(f * WCORLPF(l, k) + WLPF(l, k)) * CELLAREA(l); }

float flow(const Exchange& e, float f) {
  switch (e.kind) {
    case Face::West:
    case Face::East: return qu(e.face, e.k, f);
    case Face::South:
    case Face::North: return qv(e.face, e.k, f);
    case Face::Vertical: return qw(e.l, e.k, f);
  }
  return 0.0f;
}

// Diffusivity times face area over distance, the area using the mean depth of the two cells. With
// DZC = 0.25, DYFACU = 100, AHULPF = 10, depths 2 and 4 and RDXFACU = 0.01 the west face gives
// 7.5.
float dispersion(const Exchange& e) {
  const int l = e.face, k = e.k;
  switch (e.kind) {
    case Face::West:
    case Face::East: return 0.5f * DZC(k) * DYFACU(l) * AHULPF(l, k) * (HLPF(l) + HLPF(l - 1)) * RDXFACU(l);
    case Face::South:
    case Face::North:
      return 0.5f * DZC(k) * DXFACV(l) * AHVLPF(l, k) * (HLPF(l) + HLPF(LSCELL(l))) * RDYFACV(l);
    case Face::Vertical: return CELLAREA(l) * ABLPF(l, k) / DZG(k);
  }
  return 0.0f;
}

float length(const Exchange& e) {
  switch (e.kind) {
    case Face::West:
    case Face::East: return DXFACU(e.face);
    case Face::South:
    case Face::North: return DYFACV(e.face);
    case Face::Vertical: return DZG(e.k) * HLPF(e.l);
  }
  return 0.0f;
}

float width(const Exchange& e) {
  switch (e.kind) {
    case Face::West:
    case Face::East: return DYFACU(e.face);
    case Face::South:
    case Face::North: return DXFACV(e.face);
    // A horizontal interface has no single width, so the side of a square of equal area is used.
    case Face::Vertical: return std::sqrt(CELLAREA(e.l));
  }
  return 0.0f;
}

float period_end_volume(int l, int k) {
  // After a three-level step the volume belongs to the mean of the two depths: HP = 3 and H1P = 2
  // give 2.5.
  float column = ISTL == 3 ? 0.5f * (HP(l) + H1P(l)) : HP(l);
  if (I1DCHAN > 0 && LCTYPE(l) == 6) column = ACHX(l);
  if (I1DCHAN > 0 && LCTYPE(l) == 7) column = ACHY(l);
  return DZC(k) * CELLAREA(l) * column;
}

float speed(int l, int k, float f) {
  const float h = HLPF(l);
  // Guards the divisions by depth below.
  if (h == 0.0f) return 0.0f;
  const int ln = LNCELL(l);
  const float u = (f * (UCORLPF(l, k) + UCORLPF(l + 1, k)) + UHLPF(l, k) + UHLPF(l + 1, k)) * 0.5f / h;
  const float v = (f * (VCORLPF(l, k) + VCORLPF(ln, k)) + VHLPF(l, k) + VHLPF(ln, k)) * 0.5f / h;
  // Mean of the interfaces below and above the layer. Layer 1 reads index 0, so the vertical
  // fields must start there. Unlike u and v, w is not divided by the depth.
  const float w = (f * (WCORLPF(l, k - 1) + WCORLPF(l, k)) + WLPF(l, k - 1) + WLPF(l, k)) * 0.5f;
  return std::sqrt(u * u + v * v + w * w);
}

// ---- Time function and lists -------------------------------------------------

double period_end_days() {
  if (IDTDYN != 0) return TIMESEC / 86400.0;
  // With a fixed step the time follows from the step count: DT = 60, N = 1440, TUNIT = 86400 and
  // TSTART = 10 give day 11. Double precision keeps the long sum exact enough for the small
  // offsets in pulse.
  return (static_cast<double>(DT) * N + static_cast<double>(TUNIT) * TSTART) / 86400.0;
}

std::vector<float> pulse() {
  const double te = period_end_days();
  const double tb = te - static_cast<double>(NLOGPER) * DT / 86400.0;
  const double tr = (static_cast<double>(DT) * NSTEPS + static_cast<double>(TUNIT) * TSTART) / 86400.0;
  // Six pairs of value and time form a function that is 1 within the averaging period and 0
  // outside, up to the run's end. Each jump is spread over 0.00002 days, because two values cannot
  // share one time: a period from day 10 to 11 rises between 9.99999 and 10.00001.
  return {0.0f, -0.00002f,
          0.0f, static_cast<float>(tb - 0.00001),
          1.0f, static_cast<float>(tb + 0.00001),
          1.0f, static_cast<float>(te - 0.00001),
          0.0f, static_cast<float>(te + 0.00001),
          0.0f, static_cast<float>(tr + 0.00002)};
}

void write_pulse(io::Unit& u, std::string_view pair_format, bool zero) {
  // The 6 is the number of pairs in pulse and must change with it. A zeroed pulse keeps its twelve
  // numbers, with the times cleared as well.
  io::cached_format("(I5)").write(u, {6});
  std::vector<float> p = pulse();
  if (zero) p.assign(p.size(), 0.0f);
  io::cached_format(pair_format).write(u, std::span<const float>(p));
}

// Writes entries begin to end - 1, four to a record, so nine entries fill records of 4, 4 and 1.
// An empty range writes no record at all. Scaling changes only the notation: 12.34 appears as
// 1.234E+01 instead of 0.123E+02.
void write_groups(io::Unit& u, const std::vector<Entry>& entries, std::size_t begin, std::size_t end, bool scaled) {
  if (begin >= end) return;
  static io::FList groups;
  groups.clear();
  for (std::size_t n = begin; n < end; ++n) groups << entries[n].value << entries[n].from << entries[n].to;
  io::cached_format(scaled ? "(1P,4(E10.3,2I5))" : "(4(E10.3,2I5))").write(u, groups);
}

// Appends without clearing, so flows of several ranges can be gathered in one list; end must not
// exceed the size of list.
void add_flows(std::vector<Entry>& entries, const std::vector<Exchange>& list, std::size_t begin, std::size_t end,
               float f) {
  for (std::size_t n = begin; n < end; ++n) entries.push_back({flow(list[n], f), list[n].from, list[n].to});
}

// ---- Files ------------------------------------------------------------------

File::File(std::string_view name, Mode mode, bool binary) : unit_(io::free_unit()) {
  if (unit_ == 0) fatal(" NO FREE UNIT FOR FILE " + std::string(name), {6, 8, 7});
  io::OpenOptions opt;
  if (binary) opt.form = io::FileForm::Unformatted;
  if (mode == Fresh) {
    // Opening and closing with Delete removes an earlier file of that name; the result is not
    // looked at, since the open below decides.
    io::open(unit_, name, opt);
    io::close(unit_, io::CloseMode::Delete);
  } else if (mode == Append) {
    opt.position = io::FilePosition::Append;
  }
  if (io::open(unit_, name, opt) != io::IoStatus::Ok) fatal(" CANNOT OPEN FILE " + std::string(name), {6, 8, 7});
}

File::~File() { io::close(unit_); }

Record& Record::operator<<(std::int32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  bytes_.insert(bytes_.end(), b, b + 4);
  return *this;
}

Record& Record::operator<<(float v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  bytes_.insert(bytes_.end(), b, b + 4);
  return *this;
}

void Record::write(io::Unit& u) {
  u.write_record(bytes_.data(), bytes_.size());
  // Emptying the buffer lets the same Record gather the next one.
  bytes_.clear();
}

}  // namespace tamo::wasp
