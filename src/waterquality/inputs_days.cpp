// The day files of the water-quality step: blocks of water-column states,
// algal rates, settling rates and benthic fluxes that replace the values in
// use from a given update step on (RWQICI, RWQAGR, RWQSTL, RWQBEN), benthic
// fluxes by zone and day (RWQBENZ) and daily solar radiation (RWQSUN).
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "input/series.hpp"
#include "input/skipcom.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace wq {

namespace {

// ITNWQ grows by the base steps one water-quality step covers (two on three
// time levels, one on two and in the channel network), so an update step
// must be a multiple of that to be met.
int itnwq_stride() { return wq_single_step() ? 1 : 2; }

// A block file kept open between calls, on a unit of its own: unit 1 and
// the numbers up to 99 are opened and closed by the readers and writers of
// every step, which would close the file and start it again.
struct DayFile {
  std::unique_ptr<SatelliteFile> in;
  bool warned = false;
};
// Held for the whole run and never destroyed: the unit table closes the
// open files at exit, and it may be gone before objects of this file would
// be destroyed.
DayFile& g_ici = *new DayFile;
DayFile& g_agr = *new DayFile;
DayFile& g_stl = *new DayFile;
DayFile& g_ben = *new DayFile;
bool g_benz_checked = false;  // benthic-flux zones of the map checked against the file

SatelliteFile& open_day_file(DayFile& df, const std::string& name) {
  if (!df.in) {
    const int unit = io::free_unit(200, 299);
    if (unit == 0) fatal(" NO FREE UNIT FOR THE INPUT FILE " + name);
    df.in = std::make_unique<SatelliteFile>(name, 0, ReadErrorTo::ConsoleAndLog, unit);
  }
  return *df.in;
}

// A fixed-layout record of a day file; a fault or a missing record stops
// the run naming the file and the line.
void fixed_read(SatelliteFile& f, const char* fmt, std::span<const io::FRef> refs) {
  const io::IoStatus st = io::cached_format(fmt).read(f.text(), refs);
  if (st != io::IoStatus::Ok) f.untested_fault(st, f.text().line_number());
}

// The frame of every block file: titles on the first call, the label
// line, the skipped and the copied header line, the routine's block, then
// the next update step and its marker; "END" closes the file and clears
// the switch. A next step that ITNWQ never takes is reported once.
template <class Block>
void block_file(DayFile& df, const std::string& name, const char* label, int& next, int& option, Block&& block) {
  SatelliteFile& f = open_day_file(df, name);
  io::Unit& out = open_listing();
  if (next == 0) {
    out.write_line(" ");
    for (int n = 0; n < 3; ++n) out.write_line(padded(f.line(false), 79));
  }
  io::fwrite(kListing, "(/,A24,I5,A24)", {label, next, " TH DAY FROM MODEL START"});
  f.line(false);
  out.write_line(padded(f.line(false), 79));
  block(f);
  const int served = next;
  std::string marker;
  const io::FRef refs[] = {next, marker};
  fixed_read(f, "(I7,1X,A3)", refs);
  io::fwrite(kListing, "(I7,1X,A3)", {next, marker});
  if (marker == "END") {
    df.in.reset();
    option = 0;
  } else if ((next <= served || next % itnwq_stride() != 0) && !df.warned) {
    df.warned = true;
    const std::string line = io::fstring("(A,I8,A)", {" WARNING: NEXT UPDATE STEP", next, " IN FILE " + name}) +
                             " IS NEVER REACHED; NO FURTHER BLOCK IS READ";
    out.write_line(line);
    console_line(line);
  }
  io::close(kListing);
}

// Zone records of the algal-rate and settling-rate files: a label and the
// values of zone m in file order, echoed in the file's layout.
void zone_records(SatelliteFile& f, const char* echo, std::initializer_list<RArr1*> fields, float* shared = nullptr) {
  io::FList rec;
  for (int m = 1; m <= IWQZ; ++m) {
    int zone = 0;
    f.read_untested_with([&](io::ListReader& r) {
      r >> zone;
      for (RArr1* a : fields) r >> (*a)(m);
      if (shared) r >> *shared;
    });
    rec.clear();
    rec << zone;
    for (RArr1* a : fields) rec << (*a)(m);
    if (shared) rec << *shared;
    io::fwrite(kListing, echo, rec);
  }
}

// The six benthic fluxes of a cell in their order.
std::array<RArr1*, 6> flux_fields() { return {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2}; }

}  // namespace

void reset_inputs() {
  for (DayFile* df : {&g_ici, &g_agr, &g_stl, &g_ben}) {
    df->in.reset();
    df->warned = false;
  }
  g_benz_checked = false;
}

}  // namespace wq

void RWQICI(int& next) {
  wq::block_file(wq::g_ici, ICIFN, "* INITIAL CONDITIONS AT ", next, IWQICI, [](SatelliteFile& f) {
    float v[22] = {};
    std::vector<io::FRef> refs;
    int i = 0, j = 0, k = 0;
    refs.emplace_back(i);
    refs.emplace_back(j);
    refs.emplace_back(k);
    for (int nw = 1; nw <= NWQV; ++nw) refs.emplace_back(v[nw]);
    for (int n = 1; n <= LA - 1; ++n) {
      wq::fixed_read(f, "(3I5,21E12.4)", refs);
      const int type = cell_type_at(i, j);
      const int L = cell_index_at(i, j);
      if (type < 1 || type > 8 || L == 0 || k < 1 || k > KC) {
        io::list_write(6, {"I, J, K, LINE# = ", i, j, k, n});
        fatal({"ERROR!! INVALID (I,J) IN FILE 1", " FILE: " + ICIFN});
      }
      io::FList echo;
      echo << i << j << k;
      for (int nw = 1; nw <= NWQV; ++nw) {
        WQWC(L, k, nw) = v[nw];
        echo << v[nw];
      }
      io::fwrite(wq::kListing, "(3I5,21E12.4)", echo);
    }
  });
  // The fields the kinetics derive from the state, from the new state.
  wq::derive_from_state();
}

void RWQAGR(int& next) {
  wq::block_file(wq::g_agr, AGRFN, "* ALGAL KINETIC VALUE AT", next, IWQAGR, [](SatelliteFile& f) {
    wq::zone_records(f, "(I8,14F8.3)",
                     {&PMC, &PMD, &PMG, &PMM, &BMRC, &BMRD, &BMRG, &BMRM, &PRRC, &PRRD, &PRRG, &PRRM, &KEBASE});
  });
}

void RWQSTL(int& next) {
  wq::block_file(wq::g_stl, STLFN, "* SETTLING VELOCITY AT  ", next, IWQSTL, [](SatelliteFile& f) {
    wq::zone_records(f, "(I3,10F8.3)", {&WSC, &WSD, &WSG, &WSRP, &WSLP, &WSS}, &WSM);
  });
}

void RWQBEN(int& next) {
  wq::block_file(wq::g_ben, BENFN, "* BENTHIC FLUXES AT     ", next, IWQBEN, [](SatelliteFile& f) {
    const auto fields = wq::flux_fields();
    std::vector<std::array<float, 6>> zone(static_cast<std::size_t>(std::max(IWQZ, 1)));
    for (int m = 1; m <= IWQZ; ++m) {
      int label = 0;
      auto& z = zone[static_cast<std::size_t>(m - 1)];
      const io::FRef refs[] = {label, z[0], z[1], z[2], z[3], z[4], z[5]};
      wq::fixed_read(f, "(I8,10F8.3)", refs);
      io::fwrite(wq::kListing, "(I8,10F8.3)", {label, z[0], z[1], z[2], z[3], z[4], z[5]});
    }
    for (int L = 2; L <= LA; ++L) {
      const int m = std::clamp(IWQZMAP(L, 1), 1, std::max(IWQZ, 1));
      for (int n = 0; n < 6; ++n) (*fields[static_cast<std::size_t>(n)])(L) = zone[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(n)];
    }
  });
}

void RWQBENZ(float& day) {
  SatelliteFile f(BENFN, 0);
  io::Unit& out = wq::open_listing();
  out.write_line(" ");
  for (int n = 0; n < 3; ++n) out.write_line(wq::padded(f.line(false), 79));
  f.text().rewind();
  SKIPCOM(1, '#');
  f.read_untested(NBENZ);
  io::fwrite(wq::kListing, "(' * BENTHIC FLUXES AT     ',F10.5,' DAYS OF MODEL RUN',/,' NUMBER OF BENTHIC FLUX ZONES = ',I4)",
             {day, NBENZ});
  if (NBENZ < 1) fatal("ERROR!! NUMBER OF BENTHIC FLUX ZONES IN FILE " + BENFN + " SHOULD BE AT LEAST 1");
  if (!wq::g_benz_checked) {
    for (int L = 2; L <= LA; ++L)
      if (IZMUD(L) > NBENZ || IZSAND(L) > NBENZ)
        fatal(io::fstring("(A,I6,A,2I5)", {"ERROR!! CELL", L, " OF FILE WQBENMAP.INP HAS ZONES", IZMUD(L), IZSAND(L)}) +
              " BEYOND THE " + std::to_string(NBENZ) + " ZONES OF FILE " + BENFN);
    wq::g_benz_checked = true;
  }
  BENZFLX.ensure(NBENZ, 6);
  std::vector<int> order(static_cast<std::size_t>(NBENZ));
  for (int m = 1; m <= NBENZ; ++m) order[static_cast<std::size_t>(m - 1)] = m;
  bool have_block = false, at_end = false;
  float in_use = 0.0f;
  for (;;) {
    if (wq::only_blank_lines_left(f.text())) {
      at_end = true;
      break;
    }
    f.read_untested(BENDAY);
    if (BENDAY > day) break;
    have_block = true;
    in_use = BENDAY;
    for (int m = 1; m <= NBENZ; ++m) {
      if (wq::only_blank_lines_left(f.text())) {
        at_end = true;
        break;
      }
      int iz = 0;
      float v[6] = {};
      f.read_untested(iz, v[0], v[1], v[2], v[3], v[4], v[5]);
      if (iz < 1 || iz > NBENZ)
        fatal("ERROR!! BENTHIC FLUX ZONE " + std::to_string(iz) + " IN FILE " + BENFN + " AT LINE " +
              std::to_string(f.text().line_number()) + " IS NOT IN 1.." + std::to_string(NBENZ));
      order[static_cast<std::size_t>(m - 1)] = iz;
      for (int n = 0; n < 6; ++n) BENZFLX(iz, n + 1) = v[n];
    }
    if (at_end) break;
  }
  if (!have_block && at_end) fatal("ERROR!! NO DAY OF BENTHIC FLUXES IN FILE " + BENFN);
  if (!have_block) fatal("ERROR!! FIRST DAY IN FILE " + BENFN + " IS AFTER THE MODEL TIME");
  if (at_end) {
    io::fwrite(wq::kListing,
               "(/,/,' ************* WARNING *************',/,' END-OF-FILE ENCOUNTERED IN FILE: ',A20,/,/,"
               "' BENTHIC FLUXES SET TO VALUES CORRESPONDING ',' TO LAST DAY IN FILE.',/)",
               {wq::padded(BENFN, 20)});
    // The last block holds for the rest of the run: no day can reach this.
    BENDAY = std::numeric_limits<float>::max();
  }
  io::fwrite(wq::kListing, "(/,' DAY IN BENTHIC FLUX FILE: ',F10.5,/,'    ZONE    FPO4    FNH4    FNO3    FSAD    FCOD    FSOD')",
             {in_use});
  for (int m = 1; m <= NBENZ; ++m) {
    const int iz = order[static_cast<std::size_t>(m - 1)];
    io::fwrite(wq::kListing, "(I8,10F8.3)",
               {iz, BENZFLX(iz, 1), BENZFLX(iz, 2), BENZFLX(iz, 3), BENZFLX(iz, 4), BENZFLX(iz, 5), BENZFLX(iz, 6)});
  }
  const auto fields = wq::flux_fields();
  for (int n = 0; n < 6; ++n) {
    RArr1& flux = *fields[static_cast<std::size_t>(n)];
    for (int L = 2; L <= LA; ++L)
      flux(L) = BENZFLX(IZMUD(L), n + 1) * MUD(L) + BENZFLX(IZSAND(L), n + 1) * (1.0f - MUD(L));
  }
  f.close();
  io::close(wq::kListing);
}

void RWQSUN() {
  if (ITNWQ <= 0) {
    SatelliteFile f("SUNDAY.INP", 7);
    const auto read = [&](auto&&... items) {
      io::ListReader r(f.text());
      (r >> ... >> items);
      if (r.finish() != io::IoStatus::Ok)
        fatal(" READ ERROR FILE SUNDAY.INP  AT LINE " + std::to_string(r.line_number()), {6, 8});
    };
    int count = 0;
    float tmult = 1.0f, tshift = 0.0f, rmult = 1.0f, radd = 0.0f;
    read(count, tmult, tshift, rmult, radd);
    count = std::max(count, 0);
    std::vector<float> t, sol, frd;
    for (int m = 1; m <= count; ++m) {
      float tm = 0.0f, rad = 0.0f, fd = 0.0f;
      read(tm, rad, fd);
      t.push_back((tm + tshift) * tmult);
      sol.push_back(rmult * WQPARFR * (radd + rad));
      frd.push_back(fd);
    }
    NSUNDAY = count;
    MSUNPTR = 1;
    const int n = std::max(count, 2);
    SUNT.allocate(n);
    SUNSOL.allocate(n);
    SUNFRD.allocate(n);
    for (int m = 1; m <= count; ++m) {
      SUNT(m) = t[static_cast<std::size_t>(m - 1)];
      SUNSOL(m) = sol[static_cast<std::size_t>(m - 1)];
      SUNFRD(m) = frd[static_cast<std::size_t>(m - 1)];
    }
  }
  const float t = wq::model_seconds() / 86400.0f;
  const SeriesBracket b = series_bracket(SUNT.ptr(1), NSUNDAY, MSUNPTR, t, "SUNDAY.INP", 1);
  SUNSOLT = SUNSOL(b.j) * b.w1 + SUNSOL(b.j + 1) * b.w2;
  SUNFRDT = SUNFRD(b.j) * b.w1 + SUNFRD(b.j + 1) * b.w2;
}

}  // namespace tamo
