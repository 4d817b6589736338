// Bottom-velocity file for an outside sediment-bed model (SEDBEDHYD).
//
// Each call appends to "SEDBED.HYD" the model time in the time-series unit
// and, per water cell, its coordinates and the bottom-layer velocity at the
// cell centre in cm/s turned to east (UVEL) and north (VVEL), its speed and
// its direction in degrees clockwise from north (0 <= DIR < 360). The
// centre velocity is the mean of the cell's two faces, their sum in an
// open-boundary cell. The first call of a run recreates the file with its
// three header lines. The file is opened and closed on unit 11 per call;
// a failed open or write stops with "  WRITE ERROR ON FILE SEDBED.HYD".
//
// Fields read: ISBH1ST, TSOUTFAC, N, DT, TUNIT, TSTART, IDTDYN, TIMESEC, LA,
// U, V, LNCELL, PBMASK, DLAT, DLONG, ROTEU, ROTEV, ROTNU, ROTNV. Written:
// ISBH1ST and the file.
#include <cmath>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kUnit = 11;
constexpr const char* kName = "SEDBED.HYD";

[[noreturn]] void write_error() { fatal(std::string("  WRITE ERROR ON FILE ") + kName); }

void put(const std::vector<std::string>& lines, bool recreate) {
  io::OpenOptions opt;
  if (recreate) {
    if (io::open(kUnit, kName, opt) != io::IoStatus::Ok) write_error();
    io::close(kUnit, io::CloseMode::Delete);
  } else {
    opt.position = io::FilePosition::Append;
  }
  if (io::open(kUnit, kName, opt) != io::IoStatus::Ok) write_error();
  io::Unit& u = io::get(kUnit);
  for (const std::string& s : lines) u.write_line(s);
  if (u.write_failed() || io::close_checked(kUnit) != io::IoStatus::Ok) write_error();
}

// The time unit's label, by exact value of the seconds per unit.
const char* unit_label(float f) {
  if (f == 1.0f) return " SECONDS      ";
  if (f == 60.0f) return " MINUTES      ";
  if (f == 3600.0f) return " HOURS        ";
  if (f == 86400.0f) return " DAYS         ";
  return " UNKNOWN UNITS";
}

std::vector<std::string> g_lines;

}  // namespace

void SEDBEDHYD() {
  if (ISBH1ST == 1) {
    put({outfile::padded("BOTTOM VELOCITY OUTPUT FOR SEDIMENT BED MODEL", 80),
         io::fstring("(TR1,A22,A38)", {"   DLAT          DLONG", "        UVEL     VVEL     SPD     DIR "}),
         io::fstring("(TR23,A38)", {"       (CM/S)   (CM/S)   (CM/S)  (DEG)"})},
        true);
    ISBH1ST = 0;
  }
  const float t = IDTDYN == 0 ? (DT * static_cast<float>(N) + TUNIT * TSTART) / TSOUTFAC
                              : static_cast<float>(TIMESEC / TSOUTFAC);
  g_lines.clear();
  g_lines.push_back(io::fstring("(TR1,'TIME:',F12.3,A14)", {t, unit_label(TSOUTFAC)}));
  const io::FFormat& row = io::cached_format("(E12.7,TR3,E12.7,TR3,3(F6.1,TR3),F4.0)");
  for (int L = 2; L <= LA; ++L) {
    const float f = PBMASK(L) != 0.0f ? 50.0f : 100.0f;
    const float uc = (U(L, 1) + U(L + 1, 1)) * f;
    const float vc = (V(L, 1) + V(LNCELL(L), 1)) * f;
    const float uvel = ROTEU(L) * uc + ROTEV(L) * vc;
    const float vvel = ROTNU(L) * uc + ROTNV(L) * vc;
    const double spd = std::sqrt(double(uvel) * uvel + double(vvel) * vvel);
    float dir = 0.0f;
    if (uvel != 0.0f || vvel != 0.0f) {
      dir = std::atan2(uvel, vvel) * 57.2958f;
      if (dir < 0.0f) dir += 360.0f;
    }
    g_lines.push_back(row.format({DLAT(L), DLONG(L), uvel, vvel, static_cast<float>(spd), dir}));
  }
  put(g_lines, false);
}

}  // namespace tamo
