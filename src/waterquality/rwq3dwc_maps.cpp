// The map and kinetics files of the water-quality set-up: the macroalgae
// map "MACALGMP.INP", the zone kinetics "KINETICS.INP" with the per-zone
// reaeration and COD-oxidation tables, the zone map "WQWCMAP.INP" and the
// benthic map "WQBENMAP.INP".
#include <cmath>
#include <string>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "input/skipcom.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo::wq {

namespace {

bool water_type(int type) { return type >= 1 && type <= 8; }

// One record of a list that ends at the end of the file: false there; a
// record the end of the file cuts short, or a bad value, stops the run.
template <class F>
bool next_record(SatelliteFile& in, F&& items) {
  if (only_blank_lines_left(in.text())) return false;
  in.read_untested_with(items);
  return true;
}

[[noreturn]] void bad_record(const std::string& file, long record, const std::string& error) {
  fatal({" RECORD " + std::to_string(record) + " OF FILE " + file, error});
}

}  // namespace

// Cells holding macroalgae with their shade and velocity- and
// density-limitation parameters; the macroalgae start from the constant of
// the initial-condition card in the bottom layer of those cells.
void read_macroalgae_map() {
  const int malg = NWQV + 1;
  io::Unit& out = io::get(kListing);
  out.write_line("");
  for (const char* line :
       {" MACALGMP.INP - MACROALGAE MAP FILE", " PSHADE = SHADE FACTOR FOR TREE CANOPY (1.0=NO CANOPY)",
        " KMV    = MACROALGAE HALF-SATURATION VELOCITY (M/SEC)",
        " KMVMIN = MACROALGAE VELOCITY LIMITATION MINIMUM (M/SEC)",
        " KBP    = MACROALGAE HALF-SATURATION DENSITY (G C/M2)",
        " KMVA   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. A",
        " KMVB   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. B",
        " KMVC   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. C",
        " KMVD   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. D",
        " KMVE   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. E",
        "   I   J   L PSHADE    KMV KMVMIN    KBP   KMVA   KMVB   KMVC   KMVD   KMVE"})
    out.write_line(line);
  SatelliteFile in("MACALGMP.INP", 0, ReadErrorTo::ConsoleAndLog, 3);
  SKIPCOM(3, '#');
  const float start = WQWC(1, 1, malg);
  for (;;) {
    int i = 0, j = 0;
    float p[9] = {};
    if (!next_record(in, [&](io::ListReader& r) {
          r >> i >> j;
          for (float& x : p) r >> x;
        }))
      break;
    if (i <= 0) break;
    const int type = cell_type_at(i, j);
    if (!water_type(type)) {
      io::list_write(6, {"I, J, IJCT(I,J) = ", i, j, type});
      fatal("ERROR!! INVALID (I,J) IN FILE MACALGMP.INP");
    }
    const int L = cell_index_at(i, j);
    MALGCELL(L) = 1.0f;
    RArr1* fields[9] = {&PSHADE, &KMV, &KMVMIN, &KBP, &KMVA, &KMVB, &KMVC, &KMVD, &KMVE};
    for (int n = 0; n < 9; ++n) (*fields[n])(L) = p[n];
    WQWC(L, 1, malg) = WQWCO(L, 1, malg) = start;
    io::fwrite(kListing, "(1X,I3,1X,I3,1X,I5,9F7.3)",
               {i, j, L, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]});
  }
  in.close();
  WQWC(1, 1, malg) = 0.0f;
}

// Zone parameters of reaeration and carbon: zone 1 from the control file in
// every zone, replaced per zone by "KINETICS.INP"; then the reaeration and
// COD-oxidation tables of every zone.
void read_zone_kinetics(const ControlFile& f) {
  for (int z = 2; z <= IWQZ; ++z) {
    IWQKA(z) = IWQKA(1);
    for (RArr1* a : {&WQKRO, &WQKTR, &REAC, &KDC, &KDCALGM, &KHRM, &DOPTM, &KCD, &KHCOD}) (*a)(z) = (*a)(1);
  }
  if (IWQZ >= 2 && f.IWQKINF >= 1) {
    SatelliteFile in("KINETICS.INP", 0);
    SKIPCOM(1, '#');
    io::list_write(kListing, {" "});
    io::list_write(kListing, {" SPATIALLY-VARYING KINETICS.INP FILE"});
    io::list_write(kListing, io::FList());
    io::get(kListing).write_line("ZONE IWQKA   KRO   KTR  REAC   KDC KDCALGM  KHRM DOPTM   KCD KHCOD");
    for (int n = 1; n <= IWQZ; ++n) {
      int z = 0, ka = 0;
      float p[9] = {};
      in.read_untested_with([&](io::ListReader& r) {
        r >> z >> ka;
        for (float& x : p) r >> x;
      });
      io::FList echo;
      echo << z << ka;
      for (float x : p) echo << x;
      io::list_write(kListing, echo);
      io::fwrite(kListing, "(I4,I6,4F6.3,F8.3,4F6.3)", echo);
      if (z < 1 || z > IWQZ) bad_record("KINETICS.INP", n, "ERROR!! INVALID ZONE IN FILE KINETICS.INP");
      // The reaeration temperature factor of the zone, KTR**(T - 20), over
      // the temperature table: a small or non-positive KTR overflows it.
      // The zone's rates and half-saturation constants have no sign.
      const auto refuse = [&](const char* name, float v, std::string_view rule) {
        bad_record("KINETICS.INP", n,
                   " " + std::string(name) + " OF ZONE " + std::to_string(z) + " IS " + item_value(v) + ": " +
                       std::string(rule));
      };
      if (!reaeration_factor_fits(p[1])) refuse("KTR", p[1], kReaerationFactor);
      const struct {
        const char* name;
        float v;
        std::string_view rule;
      } signless[] = {{"KDC", p[3], kRateRule}, {"KHRM", p[5], kHalfSaturationRule}, {"KCD", p[7], kRateRule},
                      {"KHCOD", p[8], kHalfSaturationRule}};
      for (const auto& q : signless)
        if (!(q.v >= 0.0f)) refuse(q.name, q.v, q.rule);
      IWQKA(z) = ka;
      RArr1* fields[9] = {&WQKRO, &WQKTR, &REAC, &KDC, &KDCALGM, &KHRM, &DOPTM, &KCD, &KHCOD};
      for (int k = 0; k < 9; ++k) (*fields[k])(z) = p[k];
    }
    in.close();
  }
  for (int m = 1; m <= NWQTD; ++m) {
    const float T = table_temperature(m);
    for (int z = 1; z <= IWQZ; ++z) {
      TTCODX(m, z) = KCD(z) * std::exp(f.t.WQCODKT * (T - f.t.WQCODTR));
      WQTDKR(m, z) = std::pow(WQKTR(z), T - 20.0f);
      io::fwrite(kListing, "(A,2I5,2F10.4)", {" M,I,WQKTR(1),WQTDKR(M,I) = ", m, z, WQKTR(z), WQTDKR(m, z)});
    }
  }
}

// Parameter zone of every water cell and layer: zone 1 unless several
// zones are in use, then one record per cell and layer from "WQWCMAP.INP".
void read_zone_map() {
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) IWQZMAP(L, K) = 1;
  if (IWQZ <= 1) return;
  SatelliteFile in("WQWCMAP.INP", 0);
  io::Unit& out = io::get(kListing);
  out.write_line(" ");
  for (int n = 0; n < 3; ++n) out.write_line(padded(in.line(false), 79));
  in.line(false);
  out.write_line(" ");
  out.write_line("    L    I    J    L IWQZMAP");
  const long most = static_cast<long>(ICOLS) * JROWS * KC;
  long count = 0;
  while (count < most) {
    int i = 0, j = 0, k = 0, z = 0;
    if (!next_record(in, [&](io::ListReader& r) { r >> i >> j >> k >> z; })) break;
    ++count;
    const int type = cell_type_at(i, j);
    if (!water_type(type)) {
      io::list_write(6, {"I, J, K, IJCT(I,J) = ", i, j, k, type});
      fatal("ERROR!! INVALID (I,J) IN FILE WQWCMAP.INP");
    }
    if (k < 1 || k > KC || z < 1 || z > IWQZ)
      bad_record("WQWCMAP.INP", count, "ERROR!! INVALID K OR ZONE IN FILE WQWCMAP.INP");
    const int L = cell_index_at(i, j);
    IWQZMAP(L, k) = z;
    io::fwrite(kListing, "(15I5)", {L, i, j, k, IWQZMAP(L, k)});
  }
  if (count != static_cast<long>(LA - 1) * KC) {
    io::list_write(6, {"ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR."});
    fatal("ERROR!! NUMBER OF LINES IN FILE WQWCMAP.INP =\\ (LA-1)");
  }
  in.close();
}

// Mud fraction and the benthic-flux zones of the mud and sand parts of
// every water cell, one record per cell after the leading comment lines.
void read_benthic_map() {
  for (int L = 2; L <= LA; ++L) {
    IZMUD(L) = 1;
    IZSAND(L) = 1;
    MUD(L) = 0.5f;
  }
  SatelliteFile in("WQBENMAP.INP", 0);
  io::Unit& out = io::get(kListing);
  out.write_line(" ");
  for (int n = 0; n < 4; ++n) out.write_line(padded(in.line(false), 79));
  in.text().rewind();
  SKIPCOM(1, '#');
  out.write_line(" ");
  out.write_line("     L    I    J   MUD IZMUD IZSAND");
  const long most = static_cast<long>(ICOLS) * JROWS;
  long count = 0;
  while (count < most) {
    int i = 0, j = 0, zm = 0, zs = 0;
    float percent = 0.0f;
    if (!next_record(in, [&](io::ListReader& r) { r >> i >> j >> percent >> zm >> zs; })) break;
    ++count;
    const int type = cell_type_at(i, j);
    if (!water_type(type)) {
      io::list_write(6, {"I, J, K, IJCT(I,J) = ", i, j, type});
      fatal("ERROR!! INVALID (I,J) IN FILE WQBENMAP.INP");
    }
    if (zm < 1 || zs < 1) bad_record("WQBENMAP.INP", count, "ERROR!! INVALID ZONE IN FILE WQBENMAP.INP");
    const int L = cell_index_at(i, j);
    MUD(L) = percent / 100.0f;
    IZMUD(L) = zm;
    IZSAND(L) = zs;
    io::fwrite(kListing, "(1X,3I5,F6.2,2I6)", {L, i, j, MUD(L), IZMUD(L), IZSAND(L)});
  }
  if (count != LA - 1) {
    io::list_write(6, {"ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR."});
    fatal("ERROR!! NUMBER OF LINES IN FILE WQBENMAP.INP <> (LA-1)");
  }
  in.close();
}

}  // namespace tamo::wq
