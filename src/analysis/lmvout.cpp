// Lagrangian-mean velocity files of the residual-particle trackers, written
// once at the last step from the mean velocities (m/s along the grid axes
// and upward) that LRPDTRK or GLMRES left in XLA, YLA, ZLA.
//
// LMVVECH: "LMVVECH.OUT" (a block per release) and "ALMVVCH.OUT" (the
// average over the releases), both on unit 10: per selected particle
// column the east and north velocity (cm/s) of the surface and of the bed
// layer. LMVCNV: for every velocity section s = 1..9 the normal velocity
// (LMVCNVs, ALVCNVs), the tangential velocity (LMVCVTs, ALVCVTs) and the
// tangential and vertical pair (LMVVCVs, ALVVCVs), per release and averaged,
// on units 10+s, 20+s, 40+s, 50+s, 70+s and 80+s. The file names carry one
// digit, so sections beyond the ninth are not written.
//
// Fields read: NLRPD, NLRPDREL, NLRPDBEG, IPD, JPD, NPDCELL, XLA, YLA, ZLA,
// LIJMAP, IL, JL, DLONG, DLAT, ROTEU..ROTNV, SWVEL, ISRED, HLPF, HSTATIC,
// ZZ, KC, N, NSTEPS, ILMVOUT, NVCNVSEC, NVCNVCELL, VCNVANG, VCNVSECNM,
// IVCNVSEC, JVCNVSEC.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/tracking.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

constexpr int kVectorUnit = 10;
constexpr int kMaxSections = 9;

// True when the column's release cell is written under ILMVOUT.
bool selected(int L) {
  switch (ILMVOUT) {
    case 1: return true;
    case 2: return ISRED(L) == 1;
    case 3: return ISRED(L) == 0;
    default: return false;
  }
}

// One vector file: header, then for each slot its step line and the
// surface and bed-layer east and north velocities of the selected columns.
void vector_file(const char* name, const char* title, const std::vector<std::pair<int, int>>& blocks) {
  outfile::recreate(kVectorUnit, name);
  io::Unit& u = io::get(kVectorUnit);
  io::fwrite(u, "(A80)", {outfile::padded(title, 80)});
  io::fwrite(u, "(2I10)", {NLRPD, 2});
  io::fwrite(u, "(12E12.4)", {0.0f, 99.0f});
  const io::FFormat& row = io::cached_format("(2I5,1X,6E14.6)");
  for (const auto& [step, nr] : blocks) {
    io::fwrite(u, "(I10)", {step});
    for (int np = 1; np <= NLRPD; ++np) {
      const int L = LIJMAP(IPD(np), JPD(np));
      if (!selected(L)) continue;
      float en[2][2];
      const int layers[2] = {KC, 1};
      for (int t = 0; t < 2; ++t) {
        const float uc = 100.0f * SWVEL(L) * XLA(np, layers[t], nr);
        const float vc = 100.0f * SWVEL(L) * YLA(np, layers[t], nr);
        en[t][0] = ROTEU(L) * uc + ROTEV(L) * vc;
        en[t][1] = ROTNU(L) * uc + ROTNV(L) * vc;
      }
      row.write(u, {IPD(np), JPD(np), DLONG(L), DLAT(L), en[0][0], en[0][1], en[1][0], en[1][1]});
    }
  }
  io::close(kVectorUnit);
}

// The six files of a section: family stem, unit offset and title.
struct Family {
  const char* stem;
  int offset;
  const char* title;
};
constexpr Family kFamilies[6] = {
    {"LMVCNV", 10, "NORMAL LAG MEAN VEL CONTOURS"},
    {"ALVCNV", 20, "NORMAL AVG LAG MEAN VEL CONTOURS"},
    {"LMVCVT", 40, "TANGENTIAL LAG MEAN VEL CONTOURS"},
    {"ALVCVT", 50, "TANGENTIAL AVG LAG MEAN VEL CONTOURS"},
    {"LMVVCV", 70, "TANGENTIAL LAG MEAN VEL VECTORS"},
    {"ALVVCV", 80, "TANGENTIAL AVG LAG MEAN VEL VECTORS"},
};

std::string section_file(const Family& f, int s) { return std::string(f.stem) + std::to_string(s) + ".OUT"; }

// Writes the step line and the cells of section s for slot nr to the three
// files whose unit offsets are normal, tangential and vector.
void section_block(int s, int step, int nr, int normal, int tangential, int vector,
                   std::vector<float>& vn, std::vector<float>& vt, std::vector<float>& vw) {
  for (int unit : {normal, tangential, vector}) io::fwrite(unit + s, "(I10)", {step});
  const float pi = 3.1415927f;
  const float theta = VCNVANG(s) * pi / 180.0f;
  const float cs = std::cos(theta), sn = std::sin(theta);
  const io::FFormat& cell = io::cached_format("(2I5,1X,6E14.6)");
  const io::FFormat& values = io::cached_format("(12E12.4)");
  for (int m = 1; m <= NVCNVCELL(s); ++m) {
    // A cell the input let through without water reads as a cell without
    // particles.
    const int found = tracking::water_cell(IVCNVSEC(m, s), JVCNVSEC(m, s));
    const int L = found != 0 ? found : LC;
    const int np = found != 0 ? NPDCELL(L) : LC;
    for (int k = 1; k <= KC; ++k) {
      const bool none = np == LC;
      const float u = none ? 0.0f : XLA(np, k, nr), v = none ? 0.0f : YLA(np, k, nr);
      const float w = none ? 0.0f : ZLA(np, k, nr);
      vn[static_cast<std::size_t>(k - 1)] = 100.0f * (cs * u + sn * v);
      vt[static_cast<std::size_t>(k - 1)] = 100.0f * (-sn * u + cs * v);
      vw[static_cast<std::size_t>(k - 1)] = 100.0f * w;
    }
    for (int unit : {normal, tangential, vector})
      cell.write(io::get(unit + s), {IL(L), JL(L), DLONG(L), DLAT(L), HLPF(L) - HSTATIC(L), HSTATIC(L)});
    values.write(io::get(normal + s), std::span<const float>(vn));
    values.write(io::get(tangential + s), std::span<const float>(vt));
    values.write(io::get(vector + s), std::span<const float>(vt));
    values.write(io::get(vector + s), std::span<const float>(vw));
  }
}

}  // namespace

void LMVVECH() {
  std::vector<std::pair<int, int>> releases;
  for (int nr = 1; nr <= NLRPDREL; ++nr) releases.emplace_back(NLRPDBEG(nr), nr);
  vector_file("LMVVECH.OUT", "HORIZONTAL LAGRANGIAN MEAN VELOCITY ", releases);
  vector_file("ALMVVCH.OUT", "HORIZ AVERAGED LAGRANGIAN MEAN VEL ", {{NSTEPS, NLRPDREL + 1}});
}

void LMVCNV() {
  const int sections = std::min(NVCNVSEC, kMaxSections);
  if (NVCNVSEC > kMaxSections && io::is_open(8))
    io::get(8).write_line(" LMVCNV: ONLY SECTIONS 1 TO 9 OF CARD 77 ARE WRITTEN");
  if (sections <= 0) return;
  for (int s = 1; s <= sections; ++s) {
    for (const Family& f : kFamilies) io::open(f.offset + s, section_file(f, s));
    for (const Family& f : kFamilies) io::close(f.offset + s, io::CloseMode::Delete);
    for (const Family& f : kFamilies) io::open(f.offset + s, section_file(f, s));
  }
  std::vector<float> zz(static_cast<std::size_t>(KC));
  for (int k = 1; k <= KC; ++k) zz[static_cast<std::size_t>(k - 1)] = ZZ(k);
  const std::string blank_name;
  for (int s = 1; s <= sections; ++s) {
    const std::string name = s <= static_cast<int>(VCNVSECNM.size()) ? VCNVSECNM[s - 1] : blank_name;
    for (const Family& f : kFamilies) {
      io::Unit& u = io::get(f.offset + s);
      io::fwrite(u, "(A40,2X,A20)", {outfile::padded(f.title, 40), outfile::padded(name, 20)});
      io::fwrite(u, "(2I10)", {NVCNVCELL(s), KC});
      io::cached_format("(12E12.4)").write(u, std::span<const float>(zz));
    }
  }
  std::vector<float> vn(zz.size()), vt(zz.size()), vw(zz.size());
  for (int nr = 1; nr <= NLRPDREL; ++nr)
    for (int s = 1; s <= sections; ++s) section_block(s, NLRPDBEG(nr), nr, 10, 40, 70, vn, vt, vw);
  for (int s = 1; s <= sections; ++s)
    for (int off : {10, 40, 70}) io::close(off + s);
  for (int s = 1; s <= sections; ++s) {
    section_block(s, N, NLRPDREL + 1, 20, 50, 80, vn, vt, vw);
    for (int off : {20, 50, 80}) io::close(off + s);
  }
}

}  // namespace tamo
