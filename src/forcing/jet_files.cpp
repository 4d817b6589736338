// Files of the jet model: the jet log, the element record files, the
// near-field tables, "JPMOMENT.OUT" and the ambient scratch file "JPBUG".
// Every file is opened and closed within the jet model's call.
#include <algorithm>
#include <string>

#include "forcing/jetplume.hpp"
#include "output/files.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo::nearfield {

namespace {

// Units 1 to 4 and 14 are shared: kTable has the same number as kGeo, so the element record files
// must be closed before the near-field table is opened. follow_plume keeps that order.
constexpr int kLog = kJetLogUnit, kGeo = 1, kVel = 2, kCon = 3, kTox = 4, kTpf = 14, kTable = 1, kMoment = 11;

// Pads the jet number to at least two digits: jet 3 gives "JPLOG03.OUT", jet 123 gives
// "JPLOG123.OUT".
std::string jet_file(const char* stem, int n, const char* ext) {
  std::string nn = std::to_string(n);
  if (nn.size() < 2) nn.insert(0, 2 - nn.size(), '0');
  return std::string(stem) + nn + ext;
}

bool toxics_on() { return TRANSW(5) > 0; }
// JPOUTOPT 1 writes element records, 2 the text table, 3 both and 4 the binary table.
bool records_on(int n) { return JPOUTOPT(n) == 1 || JPOUTOPT(n) == 3; }

// Writes a line of NJ, NE and values through the record layout, values
// after the tenth continuing on lines of their own.
io::FList g_list;

// Refills the shared g_list, so a caller must not hold values of its own in it, and these writers
// must not run concurrently.
void record(int unit, int n, int NE, float time, const float* v, int count) {
  g_list.clear();
  g_list << n << NE << time;
  for (int i = 0; i < count; ++i) g_list << v[i];
  // TIME takes the first of the ten E fields, so the first line holds nine of the values and each
  // continuation line up to ten.
  io::fwrite(unit, "(2I6,10E12.4,:/(12X,10E12.4))", g_list);
}

// Toxic values in records of eight after NJ, NE and TIME.
void toxic_records(int unit, int n, int NE, float time, const float* v, int count) {
  // Twelve toxics give one record of eight and one of four, each repeating NJ, NE and TIME; a
  // count of zero writes nothing.
  for (int i0 = 0; i0 < count; i0 += 8) record(unit, n, NE, time, v + i0, std::min(8, count - i0));
}

// Values on lines of ten.
void table_line(const float* v, int count, int stride = 1) {
  g_list.clear();
  for (int i = 0; i < count; ++i) g_list << v[i * stride];
  if (count > 0) io::fwrite(kTable, "(10E12.4)", g_list);
}

}  // namespace

// Must run before the first add of a plume, since the stride follows the current class counts.
// With two toxics, one cohesive and one sand class an entry takes 8 + 7 + 2 = 17 floats. The hint
// only sizes the reserve; add can grow past it.
void NearFieldTable::reset(int entries_hint) {
  n = 0;
  stride = 8 + concentration_count() + std::max(NTOX, 0);
  data.reserve(static_cast<std::size_t>(std::max(entries_hint, 2) * stride));
  data.clear();
}

// The order here (eight geometry and velocity values, concentrations, toxic fractions) is what
// write_near_field's offsets rely on. The element's vectors must have the lengths counted in
// stride, or later entries shift.
void NearFieldTable::add(const Element& e) {
  const float head[8] = {e.x, e.y, e.z, e.s, e.b, e.u, e.v, e.w};
  data.insert(data.end(), head, head + 8);
  data.insert(data.end(), e.c.begin(), e.c.end());
  data.insert(data.end(), e.tpf.begin(), e.tpf.end());
  ++n;
}

void open_jet_log(int n) {
  // Files are appended to at every call, so those left by an earlier run are deleted at the first
  // step, before anything is opened.
  if (N == 1) {
    for (const char* stem : {"JPLOG", "JPGEO", "JPVEL", "JPCON"}) io::remove_file(jet_file(stem, n, ".OUT"));
    if (toxics_on())
      for (const char* stem : {"JPTOX", "JPTPF"}) io::remove_file(jet_file(stem, n, ".OUT"));
    if (JPOUTOPT(n) == 2 || JPOUTOPT(n) == 3) io::remove_file(jet_file("NRFLD", n, ".OUT"));
    if (JPOUTOPT(n) == 4) io::remove_file(jet_file("NRFLD", n, ".BIN"));
  }
  outfile::open_append(kLog, jet_file("JPLOG", n, ".OUT"));
}

void close_jet_log() { io::close(kLog); }

void jet_log(const std::string& line) { io::get(kLog).write_line(line); }

// Needs the jet log open, as jet_log writes to it; unit 8 gets the line only if it is connected.
void announce(const std::string& line) {
  console_line(line);
  jet_log(line);
  if (io::Unit* u = io::find(8)) u->write_line(line);
}

void open_record_files(int n) {
  if (!records_on(n)) return;
  struct File {
    int unit;
    const char* stem;
    const char* header;
  };
  static const File files[] = {
      {kGeo, "JPGEO",
       "    NJ    NE     TIME         XJ          YJ     "
       "     ZJ         SIG         RAD     "
       "    LEN"},
      {kVel, "JPVEL",
       "    NJ    NE     TIME         QJ          UJ     "
       "     VJ          WJ         RDQ     "
       "    RMA         DRM         DRHO"},
      {kCon, "JPCON",
       "    NJ    NE     TIME        SAL         TEM     "
       " SED(1,NSD)  SND(1,NSN)"},
      {kTox, "JPTOX", "    NJ    NE     TIME     TOX(1,NTX)"},
      {kTpf, "JPTPF", "    NJ    NE     TIME    TOXPF(1,NTX)"},
  };
  for (const File& f : files) {
    if ((f.unit == kTox || f.unit == kTpf) && !toxics_on()) continue;
    outfile::open_append(f.unit, jet_file(f.stem, n, ".OUT"));
    // The header is written at each opening, so it separates the blocks of successive calls in the
    // appended file.
    io::get(f.unit).write_line(f.header);
  }
}

// drm is the mass gained since the preceding element and drho the density difference relative to
// the ambient density, both computed by the caller.
void write_records(int n, int NE, float time, const Element& e, float drm, float drho) {
  if (!records_on(n)) return;
  const float geo[] = {e.x, e.y, e.z, e.s, e.b, e.h};
  record(kGeo, n, NE, time, geo, 6);
  const float vel[] = {e.V, e.u, e.v, e.w, e.Uapar, e.M, drm, drho};
  record(kVel, n, NE, time, vel, 8);
  // Salinity, temperature, dye, then the cohesive and the sand classes
  // while their class is on; a class switch other than 0 or 1 writes none.
  const int s6 = TRANSW(6), s7 = TRANSW(7);
  if ((s6 == 0 || s6 == 1) && (s7 == 0 || s7 == 1)) {
    static std::vector<float> con;
    con.assign(e.c.begin(), e.c.begin() + 3);
    // The slots of the element's concentrations bound each group: sed_slot to snd_slot is
    // cohesive, snd_slot to the end is sand. Toxics lie before sed_slot and go to their own files.
    if (s6 == 1) con.insert(con.end(), e.c.begin() + sed_slot(), e.c.begin() + snd_slot());
    if (s7 == 1) con.insert(con.end(), e.c.begin() + snd_slot(), e.c.end());
    record(kCon, n, NE, time, con.data(), static_cast<int>(con.size()));
  }
  if (toxics_on()) {
    const int nt = std::max(NTOX, 0);
    toxic_records(kTox, n, NE, time, e.c.data() + tox_slot(), nt);
    toxic_records(kTpf, n, NE, time, e.tpf.data(), nt);
  }
}

void close_record_files() {
  // The open test covers jets without record output and the toxic files that open_record_files
  // skipped.
  for (int u : {kGeo, kVel, kCon, kTox, kTpf})
    if (io::is_open(u)) io::close(u);
}

// Text output goes entry by entry, binary output variable by variable; other options write
// nothing. Both read the layout set by NearFieldTable::add: concentrations from offset 8, toxic
// fractions right after them.
void write_near_field(int n, float time, float qvjtot, const NearFieldTable& t) {
  const int opt = JPOUTOPT(n);
  const int nt = std::max(NTOX, 0), ns = std::max(NSED, 0), nx = std::max(NSND, 0);
  const int c0 = 8, tpf0 = 8 + concentration_count();
  if (opt == 2 || opt == 3) {
    outfile::open_append(kTable, jet_file("NRFLD", n, ".OUT"));
    io::fwrite(kTable, "(2I6,10E12.4)", {n, t.n, time});
    for (int i = 0; i < t.n; ++i) {
      const float* e = t.entry(i);
      g_list.clear();
      for (int q = 0; q < 8; ++q) g_list << e[q];
      // The plume's final flow is the same for each entry, repeated as the ninth value of its
      // line.
      g_list << qvjtot;
      io::fwrite(kTable, "(10E12.4)", g_list);
      // A negative switch on either sediment group drops the whole concentration line, while a
      // zero switch drops only that group's values.
      if (TRANSW(6) >= 0 && TRANSW(7) >= 0) {
        g_list.clear();
        for (int q = 0; q < 3; ++q) g_list << e[c0 + q];
        if (TRANSW(6) > 0)
          for (int q = 0; q < ns; ++q) g_list << e[c0 + sed_slot() + q];
        if (TRANSW(7) > 0)
          for (int q = 0; q < nx; ++q) g_list << e[c0 + snd_slot() + q];
        io::fwrite(kTable, "(10E12.4)", g_list);
      }
      if (toxics_on()) {
        // Toxics run in lines of up to eight, all concentrations first and then all particle
        // fractions.
        for (int q = 0; q < nt; q += 8) table_line(e + c0 + tox_slot() + q, std::min(8, nt - q));
        for (int q = 0; q < nt; q += 8) table_line(e + tpf0 + q, std::min(8, nt - q));
      }
    }
    io::close(kTable);
  } else if (opt == 4) {
    io::OpenOptions bin;
    bin.form = io::FileForm::Unformatted;
    bin.position = io::FilePosition::Append;
    io::open(kTable, jet_file("NRFLD", n, ".BIN"), bin);
    io::Unit& u = io::get(kTable);
    struct Head {
      int nj, n;
      float time;
    } head{n, t.n, time};
    // The header is written as raw memory, so padding inside the struct would end up in the file
    // and shift what a reader expects.
    static_assert(sizeof(Head) == 12);
    u.write_record(&head, sizeof head);
    static std::vector<float> rec;
    // One record of the entries' values of slot q for each of count members.
    auto column = [&](int q, int count) {
      rec.clear();
      for (int m = 0; m < count; ++m)
        for (int i = 0; i < t.n; ++i) rec.push_back(t.entry(i)[q + m]);
      u.write_record(rec.data(), rec.size() * sizeof(float));
    };
    for (int q = 0; q < 8; ++q) column(q, 1);
    // Which of the following records exist depends on the transport switches, and the header holds
    // only the jet, the entry count and the time, so a reader must know the switches.
    for (int k = 1; k <= 3; ++k)
      if (TRANSW(k) > 0) column(c0 + k - 1, 1);
    if (TRANSW(6) > 0) column(c0 + sed_slot(), ns);
    if (TRANSW(7) > 0) column(c0 + snd_slot(), nx);
    if (toxics_on()) {
      column(c0 + tox_slot(), nt);
      column(tpf0, nt);
    }
    io::close(kTable);
  }
}

// One block per jet: row 0 is the port, then one row for each layer from the bottom up. Layers in
// which no element was accepted keep the zero momentum one_jet set.
void write_moment_block(int n, const MomentBlock& m) {
  // The file stays open from the first block of a call to the last.
  if (!io::is_open(kMoment)) {
    // Deletion happens only when the file is being opened, so in the first step a second jet does
    // not erase the first jet's block.
    if (N == 1) io::remove_file("JPMOMENT.OUT");
    outfile::open_append(kMoment, "JPMOMENT.OUT");
  }
  io::Unit& u = io::get(kMoment);
  u.write_line("");
  io::fwrite(u, "('NJP,N = ',I5,I10)", {n, N});
  u.write_line("");
  io::fwrite(u, "(I5,10E14.5)", {0, m.Q0 * m.u, m.Q0 * m.v, m.Q0 * m.w, m.Q0, 0.0f, 0.0f, 0.0f, 0.0f});
  // Running flow of the plume: a port flow of 2.0 with 0.5 and 0.3 entrained in layers 1 and 2
  // prints 2.5 and 2.8. The last four columns are the ambient momentum brought in by the layer's
  // entrained flow, then that flow itself.
  float q = m.Q0;
  for (int K = 1; K <= KC; ++K) {
    const float e = QJPENT(K, n);
    q += e;
    // Three components per layer, stored from index 0 while K counts from 1: layer 2 starts at
    // mom[3].
    const float* mk = m.mom + 3 * (K - 1);
    io::fwrite(u, "(I5,10E14.5)", {K, mk[0], mk[1], mk[2], q, m.Ua * e, m.Va * e, m.Wa * e, e});
  }
}

void close_moment_file() {
  // When each jet has a type of zero or less no block is written and the file was never opened.
  if (io::is_open(kMoment)) io::close(kMoment);
}

}  // namespace tamo::nearfield
