// The hydrodynamic binary file "HYDTS.BIN": depth-averaged surface
// elevation, depth, velocity and flow of every water cell, averaged over
// the time-series output periods, in direct-access records of 128 bytes
// after the header of the binary result files.
//
// Reads ITSOUT, P, BELV, ZROUGH, HP, UHDYE, VHDXE, DXCELL, DYCELL, PBMASK,
// ROTEU, ROTEV, ROTNU, ROTNV, TUNIT, TSTART, N, DT, TIMESEC, IDTDYN,
// TSOUTFAC, NSBHBEG, NSBHEND, NTSOUTC, NTSOUTP, "LXLY.INP"; writes NHYDREC,
// NHYDNEXT, the sums HYDSEL..HYDQYY, HYDTSUM, NHYDSUM and the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output/binheader.hpp"
#include "output/output.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {
namespace {

const std::vector<binfile::Variable> kHydVars = {
    {"SURFACE_ELEVATION", "METERS", "SEL"}, {"WATER_DEPTH", "METERS", "DEP"}, {"VELOCITY-X", "CM/SEC", "VXX"},
    {"VELOCITY-Y", "CM/SEC", "VYY"},        {"FLOW-X", "M3/SEC", "QXX"},      {"FLOW-Y", "M3/SEC", "QYY"},
    {"BOTTOM_ELEVATION", "METERS", "BEL"},  {"BOTTOM_ROUGHNESS", "METERS", "ZBR"}};

constexpr const char* kFile = "HYDTS.BIN";

io::OpenOptions direct_records() {
  io::OpenOptions o;
  o.form = io::FileForm::Unformatted;
  o.access = io::FileAccess::Direct;
  o.recl = 4 * NHYDRECL;
  return o;
}

void size_sums() {
  for (RArr1* a : {&HYDSEL, &HYDDEP, &HYDVXX, &HYDVYY, &HYDQXX, &HYDQYY}) a->ensure(std::max(LC, 1));
}

// An appending run keeps its own step and output period; the file's header
// keeps those it was made with. Different ones are worth a warning.
void compare_stored_step() {
  const int u = io::free_unit(2, 99);
  if (u == 0 || io::open(u, kFile, direct_records()) != io::IoStatus::Ok) return;
  unsigned char head[32] = {};
  const io::IoStatus st = io::get(u).read_direct(1, head, sizeof head);
  io::close(u);
  if (st != io::IoStatus::Ok) return;
  float dt = 0.0f;
  std::int32_t period = 0;
  std::memcpy(&dt, head + 12, 4);
  std::memcpy(&period, head + 16, 4);
  if (dt != DT || period != NTSOUTP)
    console_line(" WARNING: HYDTS.BIN WAS WRITTEN WITH DT, NTSOUTP = " + io::list_string({dt, period}) +
                 "; THIS RUN APPENDS WITH " + io::list_string({DT, NTSOUTP}));
}

}  // namespace

void INITBIN0() {
  NHYDREC = 0;
  NHYDRECL = 32;
  size_sums();
  std::vector<float> x, y;
  bool have_xy = false;
  binfile::Layout layout{kFile, "INITBIN0", &kHydVars, NTSOUTP, 1, true};
  const bool appending = ITSOUT == 2 && io::exists(kFile);
  binfile::set_up(layout, ITSOUT, NHYDREC, NHYDNEXT, x, y, have_xy);
  if (appending) compare_stored_step();
}

void HBHYDTSZERO() {
  size_sums();
  for (int L = 2; L <= LA; ++L) HYDSEL(L) = HYDDEP(L) = HYDVXX(L) = HYDVYY(L) = HYDQXX(L) = HYDQYY(L) = 0.0f;
  HYDTSUM = 0.0f;
  NHYDSUM = 0;
}

void HBHYDTS() {
  size_sums();
  for (int L = 2; L <= LA; ++L) {
    const int ln = LNCELL(L);
    const float sel = GI * P(L);
    HYDSEL(L) += sel;
    HYDDEP(L) += sel - BELV(L);
    // Cell-centre velocity (cm/s) from the two faces' flows; an open
    // boundary cell has only its inner face flowing.
    const float obc = PBMASK(L) == 0.0f ? 2.0f : 1.0f;
    const float ucc = obc * 50.0f * (UHDYE(L) + UHDYE(L + 1)) / (DYCELL(L) * HP(L));
    const float vcc = obc * 50.0f * (VHDXE(L) + VHDXE(ln)) / (DXCELL(L) * HP(L));
    HYDVXX(L) += ROTEU(L) * ucc + ROTEV(L) * vcc;
    HYDVYY(L) += ROTNU(L) * ucc + ROTNV(L) * vcc;
    HYDQXX(L) += std::max(UHDYE(L), UHDYE(L + 1));
    HYDQYY(L) += std::max(VHDXE(L), VHDXE(ln));
  }
  const float t = IDTDYN != 0 ? static_cast<float>(TIMESEC) / TSOUTFAC
                              : (TUNIT * TSTART + static_cast<float>(N) * DT) / TSOUTFAC;
  HYDTSUM += t;
  ++NHYDSUM;
  if (N < NSBHBEG || N > NSBHEND || NTSOUTC != NTSOUTP) return;

  const float tm = HYDTSUM / static_cast<float>(NHYDSUM);
  ++NHYDREC;
  const int u = binfile::unit_or_stop({kFile, "HBHYDTS", &kHydVars}, 2, "IO");
  long rec = binfile::open_snapshot(u, kFile, NHYDRECL, NHYDREC, tm, NHYDNEXT);
  io::Unit& out = io::get(u);
  const float count = static_cast<float>(NHYDSUM);
  for (int L = 2; L <= LA; ++L) {
    for (RArr1* a : {&HYDSEL, &HYDDEP, &HYDVXX, &HYDVYY, &HYDQXX, &HYDQYY}) (*a)(L) /= count;
    const float v[8] = {HYDSEL(L), HYDDEP(L), HYDVXX(L), HYDVYY(L), HYDQXX(L), HYDQYY(L), BELV(L), ZROUGH(L)};
    out.write_direct(rec++, v, sizeof v);
  }
  NHYDNEXT = static_cast<int>(rec);
  binfile::close_snapshot(u, kFile);
  HBHYDTSZERO();
}

}  // namespace tamo
