// Console progress display (SHOWOUT1, SHOWOUT2, SHOWOUT3).
//
// A running table for one chosen cell: the surface elevation, the surface
// and bottom velocity turned east and north (cm/s), a scalar at the surface
// and the bottom and, in most types, the eddy viscosity and diffusivity
// (cm2/s), under a column header repeated every NSHOWHDR calls; or three
// text bars that move with the elevation and the surface and bottom
// salinity. "SHOW.INP" chooses the type, the header repeat count, the cell,
// the display interval and the bar ranges, and is read again at every
// header, so an edited file takes effect at the next one. Standard output
// is flushed after every call that wrote a line, so a batch run piped to a
// file shows its progress as it goes.
//
// A "SHOW.INP" that is missing, short or holds a bad value, a repeat count
// or interval below 1, or a cell that is not a water cell stops the run at
// its first read; at a later read the display keeps the settings in use
// and says so once on the console and in "TAMOLOG.OUT".
//
// Fields read: ISHOWTYP, NSHOWC1 (header repeat count), ISHOW, JSHOW,
// NSHOWINT, SHOWZMIN, SHOWZMAX, SHOWSMAX, NSHOWC2 (calls or lines since the
// header), NSHOWC3, LIJMAP, LNCELL, LA, KC, KS, KGVCP, SFULLC, ROTEU, ROTEV,
// ROTNU, ROTNV, U, V, AV, AB, HP, BELV, I1DCHAN, SAL, TEM, SED, SND, SEDT,
// SNDT, QSBDLDX, QSBDLDY, BSTRCOH, TAUBED, NSED, NSND, N, DT, TUNIT, TSTART,
// TIMESEC, IDTDYN. Written: the display state; SHOWOUT3 also the displayed
// cell's SEDT and SNDT at the surface and bottom layer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kShowUnit = 1;

// Rounds to the nearest whole number, halves away from zero.
int round_int(double x) { return std::isfinite(x) ? static_cast<int>(std::lround(x)) : 0; }

void show_line(std::string_view fmt, std::initializer_list<io::FValue> values) {
  console_line(io::fstring(fmt, values));
}
void show_line(std::string_view fmt, const io::FList& list) {
  static std::vector<std::string> records;
  io::cached_format(fmt).format(list.items(), records);
  for (const std::string& r : records) console_line(r);
}

// Reads "SHOW.INP". The first read of the run stops on any fault; a later
// one keeps the settings in use and warns.
void read_show() {
  const bool first = NSHOWC1 < 1;
  std::string fault;
  int typ = 0, hdr = 0, is = 0, js = 0, intv = 0;
  float zmin = 0, zmax = 0, smax = 0;
  io::OpenOptions old;
  old.status = io::FileStatus::Old;
  if (io::open(kShowUnit, "SHOW.INP", old) != io::IoStatus::Ok) {
    fault = "  READ ERROR FOR FILE SHOW.INP: THE FILE IS MISSING";
  } else {
    io::Unit& u = io::get(kShowUnit);
    std::string line;
    for (int r = 1; r <= 6 && fault.empty(); ++r)
      if (u.read_line(line) != io::IoStatus::Ok) fault = "  READ ERROR FOR FILE SHOW.INP ON RECORD " + std::to_string(r);
    if (fault.empty() && io::list_read(u, typ, hdr, is, js, intv) != io::IoStatus::Ok)
      fault = "  READ ERROR FOR FILE SHOW.INP ON RECORD 7";
    if (fault.empty() && io::list_read(u, zmin, zmax, smax) != io::IoStatus::Ok)
      fault = "  READ ERROR FOR FILE SHOW.INP ON RECORD 8";
    io::close(kShowUnit);
  }
  if (fault.empty() && (hdr < 1 || intv < 1))
    fault = "  SHOW.INP RECORD 7: THE HEADER REPEAT COUNT " + std::to_string(hdr) + " AND THE INTERVAL " +
            std::to_string(intv) + " MUST BE AT LEAST 1";
  if (fault.empty()) {
    const bool inside = is >= 1 && is <= ICOLS && js >= 1 && js <= JROWS;
    const int L = inside ? LIJMAP(is, js) : 0;
    if (L < 2 || L > LA)
      fault = "  SHOW.INP RECORD 7: THE DISPLAY CELL I,J = " + std::to_string(is) + "," + std::to_string(js) +
              " IS NOT A WATER CELL";
  }
  if (!fault.empty()) {
    if (first) fatal(fault, {6, 8});
    const std::string warning = fault + "; THE DISPLAY KEEPS ITS SETTINGS";
    console_line(warning);
    if (io::Unit* log = io::find(8)) log->write_line(warning);
    return;
  }
  ISHOWTYP = typ, NSHOWC1 = hdr, ISHOW = is, JSHOW = js, NSHOWINT = intv;
  SHOWZMIN = zmin, SHOWZMAX = zmax, SHOWSMAX = smax;
}

// The displayed quantities at one moment.
struct Shown {
  int L;
  float E;                      // surface elevation
  float ves, vns, veb, vnb;     // east and north velocity, surface and bottom (cm/s)
  float avs, abs, avb, abb;     // eddy viscosity and diffusivity (cm2/s)
  int ks, kb;                   // surface and bottom layer of the scalars
};

// The displayed cell's quantities; the elevation in cm (scale 100) or m
// (scale 1), or the depth in a channel run when channel_depth is set.
Shown shown(int bottom_layer, int bottom_interface, float elevation_scale, bool channel_depth) {
  Shown s{};
  s.L = LIJMAP(ISHOW, JSHOW);
  const int L = s.L, LN = LNCELL(L);
  s.ks = KC;
  s.kb = std::clamp(bottom_layer, 1, KC);
  const float sw = 50.0f * SFULLC(L);
  auto vel = [&](int K, float& e, float& n) {
    const float u = sw * (U(L, K) + U(L + 1, K)), v = sw * (V(L, K) + V(LN, K));
    e = ROTEU(L) * u + ROTEV(L) * v;
    n = ROTNU(L) * u + ROTNV(L) * v;
  };
  vel(s.ks, s.ves, s.vns);
  vel(s.kb, s.veb, s.vnb);
  const int top_if = std::clamp(KS, 1, AV.ubound(2)), bot_if = std::clamp(bottom_interface, 1, AV.ubound(2));
  s.avs = 10000.0f * HP(L) * AV(L, top_if);
  s.abs = 10000.0f * HP(L) * AB(L, top_if);
  s.avb = 10000.0f * HP(L) * AV(L, bot_if);
  s.abb = 10000.0f * HP(L) * AB(L, bot_if);
  s.E = elevation_scale * (channel_depth && I1DCHAN > 0 ? HP(L) : HP(L) + BELV(L));
  return s;
}

// Position 1..n of the "*" of a bar for value x over the range lo..hi.
std::string bar(double x, double lo, double hi, int n) {
  std::string b(static_cast<std::size_t>(n), ' ');
  const double p = (x - lo) * (n - 1) / (hi - lo) + 1.0;
  const int i = std::isfinite(p) ? std::clamp(round_int(p), 1, n) : 1;
  b[static_cast<std::size_t>(i - 1)] = '*';
  return b;
}

void bar_header(const std::string& ruler, const std::string lines[2], const char* scale) {
  console_line(ruler);
  console_line(lines[0]);
  console_line(lines[1]);
  show_line(scale, {round_int(SHOWZMIN), round_int(SHOWZMAX), round_int(SHOWSMAX), round_int(SHOWSMAX)});
  console_line(ruler);
}

void bar_line(const Shown& s, const char* fmt) {
  const std::string e = bar(s.E, SHOWZMIN, SHOWZMAX, 32);
  const std::string top = bar(SAL(s.L, s.ks), 0.0, SHOWSMAX, 20), bot = bar(SAL(s.L, s.kb), 0.0, SHOWSMAX, 20);
  show_line(fmt, {N, ISHOW, JSHOW, e, top, bot});
}

const std::string kBarHead12[2] = {
    std::string("| TIME |  I  |  J  |     FREE SURFACE ELEVATION     |") + " " + " SURFACE SALINITY  |   BOTTOM SALINITY  |",
    std::string("| STEP |     |     |              (CM)              |") + " " + "       (PSU)       |       (PSU)        |"};
constexpr const char* kBarScale12 =
    "('|      |     |     |',I3,'                          ',I3,'| 0               ',I3,'| 0               ',I3,'|')";
constexpr const char* kBarLine12 = "('|',I5,1X,'|',I4,1X,'|',I4,1X,'|',A32,'|',A20,'|',A20,'|')";

// Time in days shown by the first display: past 10000 days it starts again.
float wrapped_days() {
  float t = outfile::model_days();
  if (t >= 9999.5f) t -= 10000.0f;
  return std::fabs(t);
}

void header1(int typ) {
  const std::string ruler(95, '-');
  if (typ == 1) {
    bar_header(ruler, kBarHead12, kBarScale12);
    return;
  }
  const char* scalar = typ <= 3 ? "SAL" : typ == 4 ? "TEM" : "SED";
  const char* unit = typ <= 3 ? " PSU" : typ == 4 ? " D:C" : "MG/L";
  const std::string col = "|      |     |     |      |      |      |     |      |      |      |      |     |      |      |";
  console_line(ruler);
  console_line(std::string("| TIME |  I  |  J  | ZSUR | VELE | VELN | ") + scalar + " |  AV  |  AB  | VELE | VELN | " +
               scalar + " |  AV  |  AB  |");
  console_line(std::string(typ == 2 ? "| STEP |" : "|      |") +
               "     |     |      | SURF | SURF | SUR | SURF | SURF | BOTT | BOTT | BOT | BOTT | BOTT |");
  console_line(col);
  console_line(std::string(typ == 2 || typ >= 5 ? "|      |" : "| DAYS |") + "     |     |  CM  | CM/S | CM/S |" +
               unit + " |CMSQ/S|CMSQ/S| CM/S | CM/S |" + unit + " |CMSQ/S|CMSQ/S|");
  console_line(col);
  console_line(ruler);
}

}  // namespace

void SHOWOUT1() {
  if (NSHOWC2 == NSHOWC1) {
    read_show();
    if (ISHOWTYP >= 1) {
      header1(ISHOWTYP);
      NSHOWC2 = 0;
    }
  }
  ++NSHOWC2;
  if (N % NSHOWINT != 0 || ISHOWTYP <= 0) return;
  const int L = LIJMAP(ISHOW, JSHOW);
  const Shown s = shown(KGVCP(L), KGVCP(L), 100.0f, true);
  if (ISHOWTYP == 1) {
    bar_line(s, kBarLine12);
  } else {
    const RArr2& S = ISHOWTYP <= 3 ? SAL : ISHOWTYP == 4 ? TEM : SEDT;
    const float scale = ISHOWTYP == 6 ? 0.001f : 1.0f;
    const int ss = round_int(scale * S(L, s.ks)), sb = round_int(scale * S(L, s.kb));
    const char* tail =
        "'|',I4,1X,'|',I4,1X,'|',I5,1X,'|',I5,1X,'|',I5,1X,'|',I4,1X,'|',I5,1X,'|',I5,1X,'|',I5,1X,'|',"
        "I5,1X,'|',I4,1X,'|',I5,1X,'|',I5,1X,'|')";
    static io::FList list;
    list.clear();
    if (ISHOWTYP == 2)
      list << N;
    else
      list << wrapped_days();
    list << ISHOW << JSHOW << round_int(s.E) << round_int(s.ves) << round_int(s.vns) << ss << round_int(s.avs)
         << round_int(s.abs) << round_int(s.veb) << round_int(s.vnb) << sb << round_int(s.avb) << round_int(s.abb);
    show_line(std::string(ISHOWTYP == 2 ? "('|',I6," : "('|',F6.1,") + tail, list);
    if (ISHOWTYP >= 5)
      show_line("('|',6X,'|',4X,1X,'|',4X,1X,'|',5X,1X,'|',5X,1X,'|',5X,1X,'|',I4,1X,'|',5X,1X,'|',5X,1X,'|',"
                "5X,1X,'|',5X,1X,'|',I4,1X,'|',5X,1X,'|',5X,1X,'|')",
                {round_int(scale * SNDT(L, s.ks)), round_int(scale * SNDT(L, s.kb))});
  }
  console_flush();
}

void SHOWOUT2() {
  if (NSHOWC2 == NSHOWC1) {
    read_show();
    if (ISHOWTYP >= 1 && ISHOWTYP <= 5) {
      const std::string ruler = " " + std::string(79, '-');
      if (ISHOWTYP == 1) {
        bar_header(ruler, kBarHead12, kBarScale12);
      } else {
        console_line(ruler);
        if (ISHOWTYP == 2) {
          console_line("      TIME  I  J  ZSUR  VELE  VELN  SAL    AV    AB  VELE  VELN  SAL    AV    AB");
          console_line("      STEP              SURF  SURF SURF  SURF  SURF  BOTT  BOTT BOTT  BOTT  BOTT");
          console_line("                    CM  CM/S  CM/S  PPT CMSQS CMSQS  CM/S  CM/S  PPT CMSQS CMSQS");
        } else {
          const char* s = ISHOWTYP == 5 ? "TEM" : "SAL";
          console_line(std::string(ISHOWTYP == 5 ? "     MODEL   TIME   I   J   ZSUR   VELE   VELN    "
                                                 : "     MODEL   TIME   I   J    WSE   VELE   VELN    ") +
                       s + "   VELE   VELN    " + s);
          console_line("      TIME   STEP                  SURF   SURF   SURF   BOTT   BOTT   BOTT");
          const char* u = ISHOWTYP == 3 ? " PPT" : ISHOWTYP == 4 ? "MG/L" : "DEGC";
          console_line(std::string("      DAYS                    CM   CM/S   CM/S   ") + u + "   CM/S   CM/S   " + u);
        }
        console_line(ruler);
      }
      NSHOWC2 = 0;
    }
  }
  if (ISHOWTYP == 1) {
    ++NSHOWC2;
    bar_line(shown(1, 1, 100.0f, false), kBarLine12);
    console_flush();
    return;
  }
  if (N % NSHOWINT != 0) return;
  ++NSHOWC2;
  if (ISHOWTYP < 2 || ISHOWTYP > 5) return;
  const Shown s = shown(1, 1, 100.0f, false);
  const int L = s.L;
  if (ISHOWTYP == 2) {
    show_line("(' ',I9,1X,I2,1X,I2,1X,F5.1,1X,F5.0,1X,F5.0,1X,F4.1,1X,F5.1,1X,F5.1,1X,F5.0,1X,F5.0,1X,F4.1,1X,"
              "F5.1,1X,F5.1)",
              {N, ISHOW, JSHOW, s.E, s.ves, s.vns, SAL(L, s.ks), s.avs, s.abs, s.veb, s.vnb, SAL(L, s.kb), s.avb,
               s.abb});
  } else {
    auto line = [&](const RArr2& S) {
      show_line("(' ',F9.5,1X,I6,1X,I3,1X,I3,1X,F6.1,1X,F6.1,1X,F6.1,1X,F6.1,1X,F6.1,1X,F6.1,1X,F6.1)",
                {outfile::model_days(), N, ISHOW, JSHOW, s.E, s.ves, s.vns, S(L, s.ks), s.veb, s.vnb, S(L, s.kb)});
    };
    if (ISHOWTYP == 3) line(SAL);
    if (ISHOWTYP == 4) {
      line(SEDT);
      line(SNDT);
    }
    if (ISHOWTYP == 5) line(TEM);
  }
  console_flush();
}

void SHOWOUT3() {
  if (NSHOWC2 == NSHOWC1) read_show();
  const int c = ++NSHOWC3;
  const int typ = ISHOWTYP;
  bool wrote = false;
  if (c % NSHOWC1 == 1 && ((typ >= 1 && typ <= 6) || typ == 8)) {
    const std::string ruler(79, '-');
    console_line(ruler);
    switch (typ) {
      case 1:
        console_line(std::string(" TIME    I   J       FREE SURFACE ELEVATION     ") + " " +
                     " SURFACE SALINITY     BOTTOM SALINITY");
        console_line(std::string(" STEP                         (CM)              ") + " " + "       (PSU)              (PSU)");
        show_line("('                ',I3,'                          ',I3,' 0               ',I3,' 0               ',I3)",
                  {round_int(SHOWZMIN), round_int(SHOWZMAX), round_int(SHOWSMAX), round_int(SHOWSMAX)});
        break;
      case 2:
        console_line(" TIME     ZSUR   VELE  VELN  SAL   AV  AB VELE VELN  SAL");
        console_line(std::string(" STEP            SURF SURF SURF BOTT BOTT BOTT BOTT BOTT") + " #ACT #DRY");
        console_line(std::string("                  CM   CM/S  CM/S ") + " CM/S  CM/S  CM/S  PSU    PIPE  CELLS");
        break;
      case 3:
        console_line(" TIME     ZSUR   VELE  VELN  SAL   AV  AB VELE VELN  SAL");
        console_line("                SURF SURF  SURF  SURF  SURF BOTT BOTT  BOTT  BOTT  BOTT");
        console_line(std::string(" DAYS             CM   CM/S  CM/S ") + " CM/S  CM/S  CM/S  PSU    PIPE  CELLS");
        break;
      case 4:
        console_line("   TIME   ZSUR  VELE VELN   TEM   AV    AB  VELE VELN   TEM   AV    AB");
        console_line("                SURF SURF  SURF  SURF  SURF BOTT BOTT  BOTT  BOTT  BOTT");
        console_line("   DAYS     m   cm/s cm/s   D:C cm2/s cm2/s cm/s cm/s   D:C cm2/s cm2/s");
        break;
      case 5:
        console_line("    TIME    ZSUR   VELE  VELN   SAL   SED  VELE  VELN   SAL   SED  # Dry");
        console_line("                SURF SURF  SURF  SURF  SURF BOTT BOTT  BOTT  BOTT  BOTT");
        console_line("    days     cm    cm/s  cm/s   psu  mg/L  cm/s  cm/s   psu  mg/L");
        break;
      case 6:
        console_line("    TIME    ZSUR VELE VELN COHSED NONSED VELE VELN COHSED NONSED  BDLD # Dry");
        console_line("                 SURF SURF  SURF   SURF  BOTT BOTT  BOTT   BOTT        cells");
        console_line("    days     cm  cm/s cm/s  mg/L   mg/L  cm/s cm/s  mg/L   mg/L");
        break;
      default:
        console_line("    TIME    ZSUR  VELE  VELN COHSED  SED1  SND1  SND2  SND3  SND4 BEDLD1 BEDLD2 BEDLD3 "
                     "BEDLD4 BEDLD5  TAUBSED       TAUB");
        console_line(std::string(69, ' '));
        console_line("    days      m   cm/s  cm/s  mg/L   mg/L  mg/L  mg/L  mg/L  mg/L   gm/s   gm/s   gm/s   "
                     "gm/s   gm/s     Pa          Pa");
        break;
    }
    console_line(ruler);
    wrote = true;
  }
  const Shown s = shown(1, 1, 1.0f, true);
  const int L = s.L;
  if (typ == 1) {
    show_line("(I5,1X,I4,1X,I4,1X,A32,A20,A20)",
              {N, ISHOW, JSHOW, bar(s.E, SHOWZMIN, SHOWZMAX, 32), bar(SAL(L, s.ks), 0.0, SHOWSMAX, 20),
               bar(SAL(L, s.kb), 0.0, SHOWSMAX, 20)});
    wrote = true;
  } else if (c % NSHOWINT == 0 && typ >= 2 && typ <= 8 && typ != 7) {
    // The cell's sediment totals at the surface and bottom layer.
    for (int K : {s.ks, s.kb}) {
      float sed = 0.0f;
      for (int ns = 1; ns <= NSED; ++ns) sed += SED(L, K, ns);
      SEDT(L, K) = sed;
      if (typ != 8) {
        float snd = 0.0f;
        for (int nx = 1; nx <= NSND; ++nx) snd += SND(L, K, nx);
        SNDT(L, K) = snd;
      }
    }
    const float t = outfile::model_days();
    auto r = [](float x) { return round_int(x); };
    switch (typ) {
      case 2:
        show_line("(I6,F7.2,11I5)", {N, s.E, r(s.ves), r(s.vns), r(SAL(L, s.ks)), r(s.avs), r(s.abs), r(s.veb),
                                      r(s.vnb), r(SAL(L, s.kb)), r(s.avb), r(s.abb)});
        break;
      case 3:
        show_line("(F7.3,F7.2,I6,I5,F6.1,2I6,2I5,F6.1,2I6)",
                  {t, s.E, r(s.ves), r(s.vns), SAL(L, s.ks), r(s.avs), r(s.abs), r(s.veb), r(s.vnb), SAL(L, s.kb), 0, 0});
        break;
      case 4:
        show_line("(F7.3,F7.2,I6,I5,F6.1,2I6,2I5,F6.1,2I6)",
                  {t, s.E, r(s.ves), r(s.vns), TEM(L, s.ks), r(s.avs), r(s.abs), r(s.veb), r(s.vnb), TEM(L, s.kb),
                   r(s.avb), r(s.abb)});
        break;
      case 5:
        show_line("(F7.3,F7.2,I6,I5,F6.1,2I6,2I5,F6.1,2I6)",
                  {t, s.E, r(s.ves), r(s.vns), SAL(L, s.ks), r(SEDT(L, s.ks)), r(s.veb), r(s.vnb), r(SAL(L, s.kb)),
                   SEDT(L, s.kb), 0});
        break;
      case 6: {
        double bdld = 0.0;
        for (int nx = 1; nx <= NSND; ++nx) bdld += static_cast<double>(QSBDLDX(L, nx)) + QSBDLDY(L, nx);
        show_line("(F9.4,F7.1,2I5,2I7,2I5,2I7,2I6)",
                  {t, s.E, r(s.ves), r(s.vns), r(SEDT(L, s.ks)), r(SNDT(L, s.ks)), r(s.veb), r(s.vnb),
                   r(SEDT(L, s.kb)), r(SNDT(L, s.kb)), round_int(bdld), 0});
        break;
      }
      default: {
        // Four sand and four bed-load classes; 0 beyond the classes there are.
        static io::FList list;
        list.clear();
        list << t << s.E << r(s.ves) << r(s.vns) << r(NSED >= 1 ? SED(L, KC, 1) : 0.0f);
        for (int nx = 1; nx <= 4; ++nx) list << r(nx <= NSND ? SND(L, KC, nx) : 0.0f);
        list << 0;
        for (int nx = 1; nx <= 4; ++nx) list << r(nx <= NSND ? QSBDLDX(L, nx) + QSBDLDY(L, nx) : 0.0f);
        list << 0 << 1000.0f * BSTRCOH(L) << 1000.0f * TAUBED(L);
        show_line("(F9.3,F7.1,I6,I6,I7,5I6,5I7,2E12.5,2F8.3)", list);
        break;
      }
    }
    wrote = true;
  }
  ++NSHOWC2;
  if (wrote) console_flush();
}

}  // namespace tamo
