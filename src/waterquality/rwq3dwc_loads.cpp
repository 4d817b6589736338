// The zone-rate, settling, benthic-flux, load and file-name cards of
// "WQ3DWC.INP": algal growth, metabolism and predation rates and settling
// rates per zone, constant benthic fluxes, point sources, non-point loads,
// concentrations in rain, and the names of the files the options use, with
// the restart-layout and negative-concentration files they create.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "input/positions.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo::wq {

namespace {

constexpr int kDO = 19;  // dissolved oxygen, loaded as a concentration of the discharge
// Number of the wet-deposition card among the cards after the kinetic
// parameters (boundary counts 1, boundary cells 2 to 13, initial
// conditions 14, ...).
constexpr int kWetDepositionCard = 20;

// Zones 2..IWQZ take the value of zone 1.
template <class A>
void copy_zone_1(A& a) {
  for (int z = 2; z <= IWQZ; ++z) a(z) = a(1);
}

// A load given in kg/day is kept in g/day; oxygen and bacteria are given
// as concentrations of the discharge q (m3/s) and become loads per day.
float load(int nw, float value, float q) {
  return nw == kDO || nw == NWQV ? value * q * 86400.0f : value * 1000.0f;
}

void point_sources(ControlFile& f) {
  ControlFile::blank();
  f.comments();
  const std::string heading = f.heading(false);
  ControlFile::blank();
  io::get(kListing).write_line(heading);
  f.skip(1);
  f.card({IWQPS, NPSSER});
  io::fwrite(kListing, "(A46,I5)", {"* NUMBER OF CELLS FOR POINT SOURCE INPUT  = ", IWQPS});
  io::fwrite(kListing, "(A46,I5)", {"* NUMBER WITH VARIABLE POINT SOURCE INPUT = ", NPSSER});
  if (IWQPS > NWQPS) fatal("ERROR!! IWQPS SHOULD BE <= NWQPS");
  f.text_lines(3);
  float v[23] = {};
  for (int m = 1; m <= IWQPS; ++m) {
    int i = 0, j = 0, k = 0, ns = 0;
    float q = 0.0f;
    f.variables({i, j, k, ns, q}, v);
    io::FList echo;
    echo << i << j << k << ns << q;
    for (int nw = 1; nw <= NWQV; ++nw) echo << v[nw];
    io::fwrite(kListing, "(2I4,2I3,7F8.3,/,14X,7F8.3,/,14X,8F8.3)", echo);
    const int type = cell_type_at(i, j);
    if (type < 1 || type > 8) {
      console_line("");
      console_line(io::fstring("(A,2I5)", {" I,J = ", i, j}));
      fatal("ERROR!! INVALID (I,J) IN FILE WQ3DWC.INP FOR PSL");
    }
    // Layer 0 or less spreads the source over the layers; series 0 is none.
    if (k > KC || ns < 0 || ns > NPSSER)
      fatal({io::fstring("(A,I5,A,2I5)", {" POINT SOURCE", m, ": K, NS = ", k, ns}),
             "ERROR!! INVALID K OR NS IN FILE WQ3DWC.INP FOR PSL"});
    const int L = cell_index_at(i, j);
    for (int K = 1; K <= KC; ++K) {
      LPSWQ(L, K) = m;
      LPSSER(L, K) = ns;
    }
    IPSWQ(m) = i;
    JPSWQ(m) = j;
    KPSWQ(m) = k;
    NSPSWQ(m) = ns;
    PSLWQ(m, 0) = q;
    for (int nw = 1; nw <= NWQV; ++nw) PSLWQ(m, nw) = load(nw, v[nw], q);
  }
  // The loads of the point sources enter the water only through the load
  // step, which runs with IWQPSL > 0: without it they are dropped, and the
  // modeller is told so once.
  if (IWQPSL <= 0 && IWQPS > 0) {
    const std::string line = " WARNING: IWQPSL = " + std::to_string(IWQPSL) + " (CARD 5 OF WQ3DWC.INP): THE LOADS OF THE " +
                             std::to_string(IWQPS) + " POINT SOURCES ARE NOT APPLIED";
    io::get(kListing).write_line(line);
    if (io::Unit* log = io::find(8)) log->write_line(line);
  }
}

// The seven labelled lines of a per-variable card.
void echo_variables(const std::array<const char*, 7>& labels, float first, bool with_first, const float* v) {
  const char* fmt = "(A27,1P,4E11.3)";
  if (with_first)
    io::fwrite(kListing, fmt, {labels[0], first, v[1], v[2], v[3]});
  else
    io::fwrite(kListing, fmt, {labels[0], v[1], v[2], v[3]});
  io::fwrite(kListing, fmt, {labels[1], v[4], v[5], v[6]});
  io::fwrite(kListing, fmt, {labels[2], v[7], v[8], v[9], v[10]});
  io::fwrite(kListing, fmt, {labels[3], v[11], v[12], v[13]});
  io::fwrite(kListing, fmt, {labels[4], v[14], v[15]});
  io::fwrite(kListing, fmt, {labels[5], v[16], v[17], v[18], v[19]});
  io::FList last;
  last << labels[6];
  for (int nw = 20; nw <= NWQV; ++nw) last << v[nw];
  io::fwrite(kListing, "(A27,1P,3E11.3)", last);
}

void non_point_loads(ControlFile& f) {
  ControlFile::blank();
  f.comments();
  const std::string heading = f.heading(false);
  f.discard(3);
  float dsq = 0.0f;
  float v[23] = {};
  f.variables({dsq}, v);
  if (IWQNPL == 1) return;  // the non-point-source file gives the loads
  ControlFile::blank();
  io::get(kListing).write_line(heading);
  echo_variables({" : (DSQ, BC, BD, BG)     = ", " : (RPOC, LPOC, DOC)     = ", " : (RPOP,LPOP,DOP,PO4T)  = ",
                  " : (RPON, LPON, DON)     = ", " : (NH4, NO3)            = ", " : (SU, SA, COD, DO)     = ",
                  " : (TAM, FCB)            = "},
                 dsq, true, v);
  NPSLWQ(1, 1, 0) = dsq;
  for (int nw = 1; nw <= NWQV; ++nw) NPSLWQ(1, 1, nw) = load(nw, v[nw], dsq);
  // Loads per unit area over each cell, into the surface layer.
  for (int nw = 1; nw <= NWQV; ++nw)
    for (int L = 2; L <= LA; ++L) NPSLWQ(L, KC, nw) = CELLAREA(L) * v[nw];
  for (int L = 2; L <= LA; ++L) NPSLWQ(L, 1, 0) = dsq;
}

void wet_deposition(ControlFile& f) {
  f.comments();
  const std::string heading = f.heading(false);
  ControlFile::blank();
  f.discard(3);
  float v[23] = {};
  f.variables({}, v);
  // A concentration in rain is not negative, and the loads formed from it
  // each step (concentration x rain rate x cell area x 86400 s) must stay
  // finite numbers: 1.0E+20 g/m3 leaves room for any rain on any cell.
  for (int nw = 1; nw <= NWQV; ++nw)
    if (!(v[nw] >= 0.0f && v[nw] <= 1.0E+20f))
      refuse_item("ATMCWQ(" + std::to_string(nw) + ")", kWetDepositionCard, nw, item_value(v[nw]),
                  "A CONCENTRATION IN RAIN (G/M^3) MUST BE 0 TO 1.0E+20");
  for (int nw = 1; nw <= NWQV; ++nw) ATMCWQ(nw) = v[nw];
  ControlFile::blank();
  io::get(kListing).write_line(heading);
  echo_variables({" : (BC, BD, BG)          = ", " : (RPOC, LPOC, DOC)     = ", " : (RPOP,LPOP,DOP,PO4T)  = ",
                  " : (RPON, LPON, DON)     = ", " : (NH4, NO3)            = ", " : (SU, SA, COD, DO)     = ",
                  " : (TAM, FCB)            = "},
                 0.0f, false, v);
}

bool names_none(const std::string& name) { return name.compare(0, 4, "NONE") == 0; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// A file the reader deletes and recreates must not be an input of the run,
// the listing, another name of the card or a path outside the directory.
void check_created_name(const std::string& name, const std::array<std::string*, 9>& names) {
  bool safe = !name.empty() && name.find_first_of("/\\") == std::string::npos;
  const std::string u = upper(name);
  for (const char* used : {"TAMO.INP", "WQ3DWC.INP", "WQ3D.OUT", "MACALGMP.INP", "KINETICS.INP", "WQWCMAP.INP",
                           "WQBENMAP.INP"})
    if (u == used) safe = false;
  for (const std::string* other : names)
    if (other != &name && upper(*other) == u) safe = false;
  if (!safe) fatal("ERROR!! UNSAFE FILE NAME ON FILE-NAME CARD: " + name);
}

void file_names(ControlFile& f) {
  f.comments();
  const std::string heading = f.heading(false);
  ControlFile::blank();
  io::get(kListing).write_line(heading);
  struct Entry {
    std::string& name;
    const char* label;
    bool used;            // the option reads or writes the file
    const char* stop;     // when neither used nor NONE; nullptr: no test
  };
  const std::array<Entry, 9> entries = {{
      {RSTOFN, "* OUTPUT FILE FOR RESTART WRITING         = ", IWQRST == 1, "ERROR!! INVALID IWQORST/RSTOFN"},
      {ICIFN, "* FILE FOR INITIAL CONDITIONS             = ", IWQICI == 1 || IWQICI == 2,
       "ERROR!! INVALID IWQICI/ICIFN"},
      {AGRFN, "* FILE FOR ALGAL GROWTH, RESP., PREDATAT. = ", IWQAGR == 1, "ERROR!! INVALID IWQAGR/AGRFN"},
      {STLFN, "* FILE FOR SETTLING RATES OF ALGAE, PART. = ", IWQSTL == 1, "ERROR!! INVALID IWQSTL/STLFN"},
      {SUNFN, "* FILE FOR IO, FD, TE, KT                 = ", IWQSUN == 1, "ERROR!! INVALID IWQSUN/SUNFN"},
      {BENFN, "* FILE FOR BENTHIC FLUX                   = ", IWQBEN == 2, "ERROR!! INVALID IWQBEN/BENFN"},
      {PSLFN, "* FILE FOR POINT SOURCE INPUT             = ", true, nullptr},
      {NPLFN, "* FILE FOR NPS INPUT INCLUDING ATM. INPUT = ", IWQNPL == 1, "ERROR!! INVALID IWQNPL/NPLFN"},
      {NCOFN, "* DIAGNOSTIC FILE FOR NEGATIVE CONCENTRAT = ", IWQNC == 1, "ERROR!! INVALID IWQNC/NCOFN"},
  }};
  const std::array<std::string*, 9> names = {&RSTOFN, &ICIFN, &AGRFN, &STLFN, &SUNFN,
                                             &BENFN,  &PSLFN, &NPLFN, &NCOFN};
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& e = entries[n];
    // Columns 45 to 94 hold the name.
    const std::string_view line = f.file().line(false);
    const std::string field = padded(line.size() > 44 ? line.substr(44) : std::string_view(), 50);
    io::fwrite(kListing, "(A44,A50)", {e.label, field});
    e.name = field.substr(0, field.find_last_not_of(' ') + 1);
    if (field.find_last_not_of(' ') == std::string::npos) e.name.clear();
    // The last name is tested once the control file is closed.
    if (n + 1 < entries.size() && e.stop && !e.used && !names_none(e.name)) fatal(e.stop);
  }

  // The restart-layout file starts with its title line alone.
  if (IWQRST == 1) {
    check_created_name(RSTOFN, names);
    io::OpenOptions fresh;
    fresh.status = io::FileStatus::Replace;
    if (io::open(99, RSTOFN, fresh) != io::IoStatus::Ok) fatal(" THE OUTPUT FILE " + RSTOFN + " CANNOT BE WRITTEN");
    io::fwrite(99, "(A10,21A12)",
               {"    L    K", "BC", "BD", "BG", "RPOC", "LPOC", "DOC", "RPOP", "LPOP", "DOP", "PO4T", "RPON", "LPON",
                "DON", "NH4", "NO3", "SU", "SA", "COD", "O2", "TAM", "FCB"});
    io::close(99);
  }
  f.close();
  const Entry& nc = entries[8];
  if (IWQNC == 1) {
    check_created_name(NCOFN, names);
    io::Unit& u = open_output_file(NCOFN);
    u.write_line("* NEGATIVE CONCENTRATION OCCURS:");
    u.write_line("NAME    ITNWQ    L    I    J    K       CONC");
    io::close(1);
  } else if (!names_none(nc.name)) {
    fatal(nc.stop);
  }
}

}  // namespace

void read_rate_load_and_name_cards(ControlFile& f) {
  // Algal growth, basal metabolism and predation per zone, and the base
  // light extinction.
  ControlFile::blank();
  f.comments();
  std::string heading = f.heading(false);
  f.skip(1);
  f.card({PMC(1), PMD(1), PMG(1), PMM(1), BMRC(1), BMRD(1), BMRG(1), BMRM(1), PRRC(1), PRRD(1), PRRG(1), PRRM(1),
          KEBASE(1)});
  if (IWQAGR != 1) {
    ControlFile::blank();
    io::get(kListing).write_line(heading);
    text50("* ALGAL GROWTH RATE (/DAY)                        ");
    exponents(" : (PMC, PMD, PMG)       = ", {PMC(1), PMD(1), PMG(1)});
    text50("* ALGAL BASAL METABOLISM RATE (/DAY)              ");
    exponents(" : (BMRC, BMRD, BMRG)    = ", {BMRC(1), BMRD(1), BMRG(1)});
    text50("* ALGAL PREDATION RATE (/DAY)                     ");
    exponents(" : (PRRC, PRRD, PRRG)    = ", {PRRC(1), PRRD(1), PRRG(1)});
    single("* BASE LIGHT EXTINCTION COEFFICIENT (/M)   = ", KEBASE(1));
    for (RArr1* a : {&PMC, &PMD, &PMG, &PMM, &BMRC, &BMRD, &BMRG, &BMRM, &PRRC, &PRRD, &PRRG, &PRRM, &KEBASE})
      copy_zone_1(*a);
  }

  // Settling rates per zone (macroalgae one value).
  ControlFile::blank();
  f.comments();
  heading = f.heading(false);
  f.skip(1);
  f.card({WSC(1), WSD(1), WSG(1), WSRP(1), WSLP(1), WSS(1), WSM, REAC(1)});
  if (IWQSTL != 1) {
    ControlFile::blank();
    io::get(kListing).write_line(heading);
    text50("* ALGAL SETTLING RATE (M/DAY)                     ");
    exponents(" : (WSC, WSD, WSG)       = ", {WSC(1), WSD(1), WSG(1)});
    text50("* POM SETTLING RATE (M/DAY)                       ");
    exponents(" : (WSRP, WSLP)          = ", {WSRP(1), WSLP(1)});
    text50("* SETTLING RATE OF PARTICULATE METAL (M/DAY)      ");
    exponents(" : (WSS)                 = ", {WSS(1)});
    for (RArr1* a : {&WSC, &WSD, &WSG, &WSRP, &WSLP, &WSS, &REAC}) copy_zone_1(*a);
  }

  // Constant benthic fluxes, g/m2/day out of the bed.
  ControlFile::blank();
  f.comments();
  heading = f.heading(false);
  f.skip(1);
  f.card({FPO4D(1), FNH4(1), FNO3(1), FSAD(1), BFCOD(1), BFO2(1), KTBFLX});
  if (IWQBEN == 0) {
    ControlFile::blank();
    io::get(kListing).write_line(heading);
    exponents(" : (PO4D, NH4, NO3)     = ", {FPO4D(1), FNH4(1), FNO3(1)});
    exponents(" : (SAD, COD, DO)       = ", {FSAD(1), BFCOD(1), BFO2(1)});
    for (RArr1* a : {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2})
      for (int L = 2; L <= LA; ++L) (*a)(L) = (*a)(1);
  }

  point_sources(f);
  non_point_loads(f);
  wet_deposition(f);
  file_names(f);
}

}  // namespace tamo::wq
