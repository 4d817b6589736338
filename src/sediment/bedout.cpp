// Periodic text files of the sediment bed (BEDOUT).
//
// Each output event appends one time block to "BEDSUM.OUT" (the top layer
// of every cell: its index, the bottom elevation, its thickness, void ratio
// and class volume fractions) and to each file the bed-output card selects:
// "BEDSED.OUT", "BEDSND.OUT" (cohesive and sand class masses or volume
// fractions of every layer), "BEDVDR.OUT" (void ratio), "BEDPOR.OUT"
// (porosity), "BEDLAY.OUT" (bed bottom, total thickness, layer
// thicknesses), "BEDBDN.OUT" (bulk density) and "BEDARD.OUT" (bed-water
// exchange of each class summed since the start of the run, positive and
// negative parts). Layer lists run over all KB layers. A block is the time
// line (F12.5,"  TIME OF OUTPUT") and the cell rows in cell order.
//
// The first call recreates the seven text files with their header lines
// when the binary switch IBEDBIN is 0, and "BEDARD.OUT" always; with IBEDBIN
// not 0 nothing else is written. A row with more than 18 values continues
// on (10X,18E13.5) lines, so that reals never fall into the integer fields
// of the row's head. Each file's block is built in memory and written in
// one open, append and close on unit 1; a failed open or write stops the
// run with "  WRITE ERROR ON FILE <name>".
//
// Fields read: IBEDBIN, IBEDSED, IBEDSND, IBEDVDR, IBEDPOR, IBEDLAY, IBEDBDN,
// IBEDARD, NSED, NSND, KB, LA, IL, JL, KBT, BELV, ZBEDB, HBEDT, HBED, VRDBED,
// PORBED, BDENBED, SEDB, SNDB, BEDVFRAC, SEDFDTAP, SEDFDTAN, SNDFDTAP,
// SNDFDTAN and the clock. Written: IBED1ST and the files.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kUnit = 1;
constexpr std::size_t kPerLine = 18;

struct BedFile {
  const char* name;
  const char* header;
};

constexpr BedFile kSum{"BEDSUM.OUT", "   IL   JL    KBT  HTOP   VOIDR  SED/SND VOL FRACS "};
constexpr BedFile kSed{"BEDSED.OUT", "   IL   JL    SEDBT(K=1,KB)"};
constexpr BedFile kSnd{"BEDSND.OUT", "   IL   JL    SNDBT(K=1,KB)"};
constexpr BedFile kVdr{"BEDVDR.OUT", "   IL   JL    VRDBED(K=1,KB)"};
constexpr BedFile kPor{"BEDPOR.OUT", "   IL   JL    PORBED(K=1,KB)"};
constexpr BedFile kLay{"BEDLAY.OUT", "   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)"};
constexpr BedFile kBdn{"BEDBDN.OUT", "   IL   JL    BDENBED(K=1,KB)"};
constexpr BedFile kArd{"BEDARD.OUT",
                       "   IL   JL    (SEDFDTAP SEDFDTAN)(1,NSED)   (SNDFDTAP SNDFDTAN)(1,NSND)"};

[[noreturn]] void write_error(std::string_view name) { fatal("  WRITE ERROR ON FILE " + std::string(name)); }

// Writes the lines to the file, recreating it or appending to it.
void put_file(const BedFile& f, const std::vector<std::string>& lines, bool recreate) {
  io::OpenOptions opt;
  if (!recreate) opt.position = io::FilePosition::Append;
  if (recreate) {
    if (io::open(kUnit, f.name, opt) != io::IoStatus::Ok) write_error(f.name);
    io::close(kUnit, io::CloseMode::Delete);
  }
  if (io::open(kUnit, f.name, opt) != io::IoStatus::Ok) write_error(f.name);
  io::Unit& u = io::get(kUnit);
  for (const std::string& s : lines) u.write_line(s);
  if (u.write_failed() || io::close_checked(kUnit) != io::IoStatus::Ok) write_error(f.name);
}

// Lines of one block, reused between files and calls.
std::vector<std::string> g_lines;
std::vector<io::FValue> g_items;
std::vector<std::string> g_recs;
std::vector<float> g_vals;

// One row: the integer head in its format, the first 18 values after it,
// further values 18 a line after ten blanks. head_fmt holds the head and
// the 18E13.5 group, e.g. "(2I5,18E13.5)"; an empty head writes the values
// after ten blanks from the first line on.
void add_row(std::string_view head_fmt, std::initializer_list<int> head, const std::vector<float>& v) {
  const io::FFormat& first = io::cached_format(head.size() ? head_fmt : "(TR10,18E13.5)");
  const io::FFormat& more = io::cached_format("(10X,18E13.5)");
  g_items.clear();
  for (int h : head) g_items.emplace_back(h);
  std::size_t i = 0;
  for (; i < std::min(v.size(), kPerLine); ++i) g_items.emplace_back(v[i]);
  g_recs.clear();
  first.format(g_items, g_recs);
  for (std::string& r : g_recs) g_lines.push_back(std::move(r));
  while (i < v.size()) {
    g_items.clear();
    for (std::size_t n = 0; n < kPerLine && i < v.size(); ++n, ++i) g_items.emplace_back(v[i]);
    g_recs.clear();
    more.format(g_items, g_recs);
    for (std::string& r : g_recs) g_lines.push_back(std::move(r));
  }
}

void start_block(float time) {
  g_lines.clear();
  g_lines.push_back(io::fstring("(F12.5,'  TIME OF OUTPUT')", {time}));
}

// Rows of the layer values of one field for every cell.
template <class Get>
void layer_rows(Get get) {
  for (int L = 2; L <= LA; ++L) {
    g_vals.clear();
    for (int K = 1; K <= KB; ++K) g_vals.push_back(get(L, K));
    add_row("(2I5,18E13.5)", {IL(L), JL(L)}, g_vals);
  }
}

// Class rows: class 1 after the cell's head, the other classes on lines of
// their own; value(L, K, n) for classes n = 1..nclass.
template <class Get>
void class_rows(int nclass, Get get) {
  for (int L = 2; L <= LA; ++L) {
    for (int n = 1; n <= std::max(nclass, 1); ++n) {
      g_vals.clear();
      if (n <= nclass)
        for (int K = 1; K <= KB; ++K) g_vals.push_back(get(L, K, n));
      if (n == 1)
        add_row("(2I5,18E13.5)", {IL(L), JL(L)}, g_vals);
      else
        add_row("", {}, g_vals);
    }
  }
}

void sum_block() {
  for (int L = 2; L <= LA; ++L) {
    const int k = std::clamp(KBT(L), 1, std::max(KB, 1));
    g_vals.clear();
    g_vals.push_back(BELV(L));
    g_vals.push_back(HBED(L, k));
    g_vals.push_back(VRDBED(L, k));
    for (int n = 1; n <= NSED + NSND; ++n) g_vals.push_back(BEDVFRAC(L, k, n));
    add_row("(3I5,18E13.5)", {IL(L), JL(L), KBT(L)}, g_vals);
  }
}

void ard_block() {
  for (int L = 2; L <= LA; ++L) {
    g_vals.clear();
    for (int ns = 1; ns <= NSED; ++ns) {
      g_vals.push_back(SEDFDTAP(L, ns));
      g_vals.push_back(SEDFDTAN(L, ns));
    }
    for (int nx = 1; nx <= NSND; ++nx) {
      g_vals.push_back(SNDFDTAP(L, nx));
      g_vals.push_back(SNDFDTAN(L, nx));
    }
    add_row("(2I5,18E13.5)", {IL(L), JL(L)}, g_vals);
  }
}

}  // namespace

void BEDOUT() {
  const float time = outfile::model_time();
  if (IBED1ST == 1) {
    if (IBEDBIN == 0)
      for (const BedFile* f : {&kSum, &kSed, &kSnd, &kVdr, &kPor, &kLay, &kBdn})
        put_file(*f, {f->header}, true);
    put_file(kArd, {kArd.header}, true);
    IBED1ST = 0;
  }
  if (IBEDBIN != 0) return;

  start_block(time);
  sum_block();
  put_file(kSum, g_lines, false);
  if (IBEDSED > 0) {
    start_block(time);
    if (IBEDSED == 1)
      class_rows(NSED, [](int L, int K, int ns) { return SEDB(L, K, ns); });
    else
      class_rows(NSED, [](int L, int K, int ns) { return BEDVFRAC(L, K, ns); });
    put_file(kSed, g_lines, false);
  }
  if (IBEDSND > 0) {
    start_block(time);
    if (IBEDSND == 1)
      class_rows(NSND, [](int L, int K, int nx) { return SNDB(L, K, nx); });
    else
      class_rows(NSND, [](int L, int K, int nx) { return BEDVFRAC(L, K, NSED + nx); });
    put_file(kSnd, g_lines, false);
  }
  const struct {
    int on;
    const BedFile* f;
    const RArr2* a;
  } layers[] = {{IBEDVDR, &kVdr, &VRDBED}, {IBEDPOR, &kPor, &PORBED}};
  for (const auto& x : layers) {
    if (x.on <= 0) continue;
    start_block(time);
    layer_rows([&](int L, int K) { return (*x.a)(L, K); });
    put_file(*x.f, g_lines, false);
  }
  if (IBEDLAY > 0) {
    start_block(time);
    for (int L = 2; L <= LA; ++L) {
      g_vals.clear();
      g_vals.push_back(ZBEDB(L));
      g_vals.push_back(HBEDT(L));
      for (int K = 1; K <= KB; ++K) g_vals.push_back(HBED(L, K));
      add_row("(2I5,18E13.5)", {IL(L), JL(L)}, g_vals);
    }
    put_file(kLay, g_lines, false);
  }
  if (IBEDBDN > 0) {
    start_block(time);
    layer_rows([](int L, int K) { return BDENBED(L, K); });
    put_file(kBdn, g_lines, false);
  }
  if (IBEDARD > 0) {
    start_block(time);
    ard_block();
    put_file(kArd, g_lines, false);
  }
}

}  // namespace tamo
