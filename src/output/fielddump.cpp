// Field dumps: whole model fields appended to one file per field at the
// dump events, for animation and post-processing outside the model.
//
// Four forms (IDUMP): 1 whole numbers 0..65535 scaled between the field's
// extremes of the moment, as text; 2 the same as record-file binary, each
// value offset by IDUMPOFF; 3 the values themselves as text, one record per
// cell; 4 the values as record-file binary. Text files end in ".ASC",
// binary ones in ".BIN"; the scaled files carry "DPI" in their name, the
// float ones "DPF". A field's array holds its cells L = 2..LA at positions
// L - 1 of each layer block, the bottom layer's block first.
//
// Fields read: the card 70 controls, N, DT, TUNIT, TSTART, IDTDYN, TIMESEC,
// LA, KC, KS, KB, NSED, NTOX, TRANSW, GI, P, U, V, W, LNCELL, ROTEU, ROTEV,
// ROTNU, ROTNV, UHDY2, VHDX2, DZC, BELV, HBEDT, SAL, TEM, DYE, SED, SEDT,
// SNDT, TOX, TOXFDW, TOXCDW, TOXPFTW, SEDB, SEDBT, SNDBT, HBED, KBT, TOXB,
// TOXFDB, TOXCDB, TOXPFTB, WQWCO, WQWC. Written: IDUMP1ST and the files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqout_column.hpp"

namespace tamo {

namespace {

constexpr int kUnit = 1;  // each dump file is opened, written and closed in turn
// Member numbers have two digits in the file names.
constexpr int kLastMember = 99;
// Start values of the range search of the scaled forms.
constexpr float kRangeStart = 1.0e12f;

enum class Shape { Plane, Layers, Bed };

bool scaled_form() { return IDUMP == 1 || IDUMP == 2; }
bool text_form() { return IDUMP == 1 || IDUMP == 3; }

// The file name of a field family code, member number (0: none) and form.
std::string dump_name(const char* code, int member) {
  const char letter = scaled_form() ? 'I' : 'F';
  const char* ext = text_form() ? "ASC" : "BIN";
  char buf[16];
  if (member == 0)
    std::snprintf(buf, sizeof buf, "%sDMP%c.%s", code, letter, ext);
  else
    std::snprintf(buf, sizeof buf, "%s%02dDP%c.%s", code, member, letter, ext);
  return buf;
}

// Every dump name of the form, in the order the first event deletes them.
std::vector<std::string> name_table() {
  std::vector<std::string> names;
  for (const char* c : {"SEL", "UUU", "VVV", "WWW", "SAL", "TEM", "DYE"}) names.push_back(dump_name(c, 0));
  for (int ns = 1; ns <= NSED; ++ns) names.push_back(dump_name("SDW", ns));
  for (int ns = 1; ns <= NSED; ++ns) names.push_back(dump_name("SDB", ns));
  for (const char* c : {"SNW", "SNB", "BDH"}) names.push_back(dump_name(c, 0));
  if (IDUMP == 3 || IDUMP == 4) names.push_back(dump_name("QDO", 0));
  if (IDUMP == 3) names.push_back(dump_name("QAL", 0));
  for (int nt = 1; nt <= NTOX; ++nt)
    for (const char* c : {"TWT", "TWF", "TWC", "TWP", "TBT", "TBF", "TBC", "TBP"}) names.push_back(dump_name(c, nt));
  return names;
}

// Work arrays of one member, kept between events so that a run allocates
// them once.
struct Work {
  std::vector<float> values;        // the field at its positions
  std::vector<std::int32_t> whole;  // the scaled whole numbers
  std::vector<float> cell;          // one cell's text record
  io::FList ints;
};
Work& work() {
  static Work w;
  return w;
}

int cells() { return std::max(LA - 1, 0); }
// Layers of a shape: one for a plane field, the water layers, the bed layers.
int layers(Shape s) { return std::max(s == Shape::Plane ? 1 : s == Shape::Layers ? KC : KB, 0); }
int positions(Shape s) { return cells() * layers(s); }

// Horizontal velocity component c (0 the first, 1 the second) of cell L in
// layer K (m/s): form 1 turned to east and north, 2 centred along the grid
// directions, 3 the layer flows through the west and south faces; zero for
// any other form.
float velocity(int c, int form, int L, int K) {
  const float us = U(L, K) + U(L + 1, K), vs = V(L, K) + V(LNCELL(L), K);
  switch (form) {
    case 1: return 0.5f * (c == 0 ? us * ROTEU(L) + vs * ROTEV(L) : us * ROTNU(L) + vs * ROTNV(L));
    case 2: return 0.5f * (c == 0 ? us : vs);
    case 3: return c == 0 ? UHDY2(L, K) * DZC(K) : VHDX2(L, K) * DZC(K);
    default: return 0.0f;
  }
}

// Cell-centred vertical velocity of layer K (m/s).
float wc(int L, int K) { return 0.5f * (W(L, K) + W(L, K - 1)); }

float surface(int L) { return P(L) * GI; }
float bed_thickness_total(int L) { return HBEDT.allocated() && L <= HBEDT.ubound(1) ? HBEDT(L) : 0.0f; }

// Fills the positions of a field from its value at (L, K), K over the
// shape's layers (1 for a plane field).
template <class F>
void fill(Shape s, F value) {
  std::vector<float>& v = work().values;
  const int nl = cells(), nk = layers(s);
  v.resize(static_cast<std::size_t>(positions(s)));
  for (int K = 1; K <= nk; ++K) {
    float* block = v.data() + static_cast<std::ptrdiff_t>(K - 1) * nl;
    for (int L = 2; L <= LA; ++L) block[L - 2] = value(L, K);
  }
}

// Largest and smallest value of a field over the cells and the shape's
// layers, from the start values -1.0E12 and 1.0E12.
struct Range {
  float fmax = -kRangeStart, fmin = kRangeStart;
};
template <class F>
Range range_of(int nk, F value) {
  Range r;
  for (int K = 1; K <= nk; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float x = value(L, K);
      r.fmax = std::max(r.fmax, x);
      r.fmin = std::min(r.fmin, x);
    }
  return r;
}

// r rounded to the nearest whole number, halves away from zero; a value
// past the 4-byte range saturates and one that is not a number gives 0.
std::int32_t whole_number(float r) {
  if (!(r == r)) return 0;
  const double x = std::round(static_cast<double>(r));
  constexpr double hi = std::numeric_limits<std::int32_t>::max(), lo = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(x, lo, hi));
}

std::int32_t with_offset(std::int32_t i) {
  const long long x = static_cast<long long>(i) + IDUMPOFF;
  return static_cast<std::int32_t>(std::clamp<long long>(x, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max()));
}

// Opens a dump file in append position, created when missing; binary
// files as record files.
void open_dump(const std::string& name, bool binary) {
  io::OpenOptions o;
  if (binary) o.form = io::FileForm::Unformatted;
  o.position = io::FilePosition::Append;
  if (io::open(kUnit, name, o) != io::IoStatus::Ok) fatal(" FIELD DUMP FILE " + name + " CANNOT BE OPENED");
}

// Appends one scaled record group from the filled values: the header
// TIME, FMAX, FMIN and the whole numbers (v - FMIN) S, or 65535 v for a
// fraction. A field without range (S not finite) writes zeros.
void write_scaled(const std::string& name, float time, Range r, bool fraction, bool bed_thickness) {
  Work& w = work();
  if (fraction) r = {1.0f, 0.0f};
  const float span = bed_thickness ? r.fmax + 1.0e-10f - r.fmin : r.fmax - r.fmin;
  const float s = fraction ? 65535.0f : 65535.0f / span;
  const float base = fraction ? 0.0f : r.fmin;
  const bool usable = std::isfinite(s);
  w.whole.resize(w.values.size());
  for (std::size_t i = 0; i < w.values.size(); ++i) w.whole[i] = usable ? whole_number((w.values[i] - base) * s) : 0;
  if (IDUMP == 2)
    for (std::int32_t& i : w.whole) i = with_offset(i);
  if (IDUMP == 1) {
    open_dump(name, false);
    io::list_write(kUnit, {time, r.fmax, r.fmin});
    w.ints.clear();
    w.ints.reserve(w.whole.size());
    for (std::int32_t i : w.whole) w.ints << i;
    if (!w.whole.empty()) io::fwrite(kUnit, "(8I6)", w.ints);
  } else {
    open_dump(name, true);
    const float head[3] = {time, r.fmax, r.fmin};
    io::Unit& u = io::get(kUnit);
    u.write_record(head, sizeof head);
    u.write_record(w.whole.data(), w.whole.size() * sizeof(std::int32_t));
  }
  io::close(kUnit);
}

// Appends one float record group: option 3 the TIME line and one record
// per cell from record(L, cell values), option 4 TIME and the filled array.
template <class R>
void write_float(const std::string& name, float time, R record) {
  Work& w = work();
  if (IDUMP == 3) {
    open_dump(name, false);
    io::list_write(kUnit, {time});
    const io::FFormat& f = io::cached_format("(25E14.6)");
    io::Unit& u = io::get(kUnit);
    for (int L = 2; L <= LA; ++L) {
      w.cell.clear();
      record(L, w.cell);
      f.write(u, std::span<const float>(w.cell));
    }
  } else {
    open_dump(name, true);
    io::Unit& u = io::get(kUnit);
    u.write_record(&time, sizeof time);
    u.write_record(w.values.data(), w.values.size() * sizeof(float));
  }
  io::close(kUnit);
}

// One member: the family code and member number of its file, its shape,
// whether it is a fraction (fixed range 0 to 1) and whether it is the bed
// thickness (whose scale adds 1.0E-10 to the range).
struct Member {
  const char* code;
  int number;
  Shape shape;
  bool fraction = false;
  bool bed_thickness = false;
};

// Writes a member in the event's form; for the float text form record
// gives a cell's values (by default the value of each of the shape's layers).
template <class V, class R>
void dump(const Member& m, float time, const Range& range, V value, R record) {
  const std::string name = dump_name(m.code, m.number);
  if (scaled_form()) {
    fill(m.shape == Shape::Bed ? Shape::Plane : m.shape, value);
    write_scaled(name, time, range, m.fraction, m.bed_thickness);
    return;
  }
  if (IDUMP == 4) fill(m.shape, value);
  write_float(name, time, record);
}

template <class V>
void dump(const Member& m, float time, const Range& range, V value) {
  const int nk = layers(m.shape);
  dump(m, time, range, value, [&](int L, std::vector<float>& c) {
    for (int K = 1; K <= nk; ++K) c.push_back(value(L, K));
  });
}

// A member of the scaled forms takes the range of its own values.
template <class V>
Range own_range(const Member& m, V value) {
  if (!scaled_form() || m.fraction) return {};
  return range_of(m.shape == Shape::Layers ? KC : 1, value);
}

template <class V>
void dump_own(const Member& m, float time, V value) {
  dump(m, time, own_range(m, value), value);
}

// The bed members: the scaled forms take the cell's top bed layer, the
// float forms every bed layer. top(L) and layer(L, K) give the values.
template <class T, class B>
void dump_bed(const Member& m, float time, const Range* shared, T top, B layer) {
  if (scaled_form()) {
    auto v = [&](int L, int) { return top(L); };
    dump(m, time, shared ? *shared : own_range(Member{m.code, m.number, Shape::Plane, m.fraction}, v), v);
  } else {
    dump(m, time, Range{}, layer);
  }
}

int top_layer(int L) { return KBT(L); }

// A toxic partition fraction (free dissolved, complexed, particulate) and
// the family code of its files.
struct Fraction {
  const char* code;
  const RArr3* f;
};

// Oxygen saturation of fresh water (mg/L) at the layer's temperature.
float saturation(int L, int K) { return dosat(TEM(L, K), 0.0f); }

void water_quality_dumps(float time) {
  if (TRANSW(8) <= 0 || scaled_form() || !WQWCO.allocated() || WQWCO.ubound(3) < 19) return;
  if (IDUMPWQ == 1) {
    auto d = [](int L, int K) { return wq::step_mean(L, K, 19); };
    dump(Member{"QDO", 0, Shape::Layers}, time, Range{}, d, [&](int L, std::vector<float>& c) {
      for (int K = 1; K <= KC; ++K) c.push_back(d(L, K));
      for (int K = 1; K <= KC; ++K) c.push_back(saturation(L, K));
    });
  } else if (IDUMPWQ == 2 && IDUMP == 3) {
    // The bottom layer's step averages of 19 state variables, its oxygen
    // saturation, and the macroalgae slot of the state.
    const bool has22 = WQWC.allocated() && WQWC.ubound(3) >= 22;
    write_float(dump_name("QAL", 0), time, [&](int L, std::vector<float>& c) {
      for (int nw = 1; nw <= 19; ++nw) c.push_back(wq::step_mean(L, 1, nw));
      c.push_back(saturation(L, 1));
      c.push_back(has22 ? WQWC(L, 1, 22) : 0.0f);
    });
  }
}

void first_event() {
  if (NSED > kLastMember || NTOX > kLastMember)
    fatal({" FIELD DUMPS NUMBER AT MOST 99 COHESIVE CLASSES AND 99 TOXICS (CARD 70)",
           "   NSED = " + std::to_string(NSED) + ", NTOX = " + std::to_string(NTOX)},
          {6, 7, 8});
  if (IDUMP >= 1 && IDUMP <= 4 && IDUMPAPP == 0)
    for (const std::string& name : name_table())
      if (io::exists(name)) io::remove_file(name);
  IDUMP1ST = 0;
}

}  // namespace

// One dump event: the first one builds the names and, unless the run
// appends to earlier files, deletes every dump file of the form; then each
// selected member appends its record group to its file.
void FLDDUMP() {
  if (IDUMP1ST == 1) first_event();
  if (IDUMP < 1 || IDUMP > 4) return;
  const float time = outfile::model_days();
  const bool con = IDUMPCON > 0, parts = IDUMPCON >= 2;

  if (IDUMPSEL > 0) {
    auto v = [](int L, int) { return surface(L); };
    Range r;
    if (scaled_form()) {
      r = range_of(1, [](int L, int) { return P(L); });
      r.fmax *= GI, r.fmin *= GI;
    }
    dump(Member{"SEL", 0, Shape::Plane}, time, r, v, [](int L, std::vector<float>& c) {
      c.push_back(surface(L));
      c.push_back(BELV(L));
      c.push_back(bed_thickness_total(L));
    });
  }
  if (IDUMPVEL > 0) {
    // The float forms choose the velocity: 1 east and north, 2 grid
    // directions, 3 the layer flows through the west and south faces.
    const int form = scaled_form() ? 2 : IDUMPVEL;
    auto u = [form](int L, int K) { return velocity(0, form, L, K); };
    auto v = [form](int L, int K) { return velocity(1, form, L, K); };
    dump_own(Member{"UUU", 0, Shape::Layers}, time, u);
    dump_own(Member{"VVV", 0, Shape::Layers}, time, v);
  }
  if (IDUMPW > 0) {
    const Member m{"WWW", 0, Shape::Layers};
    if (IDUMP == 3 && IDUMPW != 1)
      dump(m, time, Range{}, wc, [](int L, std::vector<float>& c) {
        // The inner interfaces, or the surface one of a single layer.
        for (int K = 1; K <= (KC > 1 ? KC - 1 : 1); ++K) c.push_back(W(L, K));
      });
    else
      dump_own(m, time, wc);
  }
  if (!con) {
    water_quality_dumps(time);
    return;
  }
  if (TRANSW(1) > 0) dump_own(Member{"SAL", 0, Shape::Layers}, time, [](int L, int K) { return SAL(L, K); });
  if (TRANSW(2) > 0) dump_own(Member{"TEM", 0, Shape::Layers}, time, [](int L, int K) { return TEM(L, K); });
  if (TRANSW(3) > 0) dump_own(Member{"DYE", 0, Shape::Layers}, time, [](int L, int K) { return DYE(L, K); });
  if (TRANSW(6) > 0) {
    // Every class is scaled by the range of the suspended total.
    const Range r = scaled_form() ? range_of(KC, [](int L, int K) { return SEDT(L, K); }) : Range{};
    for (int ns = 1; ns <= NSED; ++ns)
      dump(Member{"SDW", ns, Shape::Layers}, time, r, [ns](int L, int K) { return SED(L, K, ns); });
  }
  if (TRANSW(7) > 0) dump_own(Member{"SNW", 0, Shape::Layers}, time, [](int L, int K) { return SNDT(L, K); });
  const bool tox = TRANSW(5) > 0;
  if (tox)
    for (int nt = 1; nt <= NTOX; ++nt)
      dump_own(Member{"TWT", nt, Shape::Layers}, time, [nt](int L, int K) { return TOX(L, K, nt); });
  if (tox && parts) {
    for (const Fraction& p : {Fraction{"TWF", &TOXFDW}, Fraction{"TWC", &TOXCDW}, Fraction{"TWP", &TOXPFTW}})
      for (int nt = 1; nt <= NTOX; ++nt)
        dump(Member{p.code, nt, Shape::Layers, true}, time, Range{},
             [f = p.f, nt](int L, int K) { return (*f)(L, K, nt); });
  }
  if (TRANSW(6) > 0) {
    // Every class is scaled by the range of the top-layer bed total.
    const Range r = scaled_form() ? range_of(1, [](int L, int) { return SEDBT(L, top_layer(L)); }) : Range{};
    for (int ns = 1; ns <= NSED; ++ns)
      dump_bed(Member{"SDB", ns, Shape::Bed}, time, &r, [ns](int L) { return SEDB(L, top_layer(L), ns); },
               [ns](int L, int K) { return SEDB(L, K, ns); });
  }
  if (TRANSW(7) > 0)
    dump_bed(Member{"SNB", 0, Shape::Bed}, time, nullptr, [](int L) { return SNDBT(L, top_layer(L)); },
             [](int L, int K) { return SNDBT(L, K); });
  if (TRANSW(6) > 0 || TRANSW(7) > 0)
    dump_bed(Member{"BDH", 0, Shape::Bed, false, true}, time, nullptr, [](int L) { return HBED(L, top_layer(L)); },
             [](int L, int K) { return HBED(L, K); });
  if (tox)
    for (int nt = 1; nt <= NTOX; ++nt)
      dump_bed(Member{"TBT", nt, Shape::Bed}, time, nullptr, [nt](int L) { return TOXB(L, top_layer(L), nt); },
               [nt](int L, int K) { return TOXB(L, K, nt); });
  if (tox && parts) {
    // Every bed fraction of the scaled forms is taken at the cell's top bed layer.
    for (const Fraction& p : {Fraction{"TBF", &TOXFDB}, Fraction{"TBC", &TOXCDB}, Fraction{"TBP", &TOXPFTB}})
      for (int nt = 1; nt <= NTOX; ++nt)
        dump_bed(Member{p.code, nt, Shape::Bed, true}, time, nullptr,
                 [f = p.f, nt](int L) { return (*f)(L, top_layer(L), nt); },
                 [f = p.f, nt](int L, int K) { return (*f)(L, K, nt); });
  }
  water_quality_dumps(time);
}

}  // namespace tamo
