// Horizontal contour snapshots of one constituent kind (CONHOUT).
//
// Each kind has its text file (the toxic kind a second one of particulate
// fractions, the sand kind one per listed class): a header with the title,
// the number of water cells and the contour levels, then at every event the
// step and model time (input time units) and one record per water cell with
// the kind's surface and bottom values (one value with one layer) and, for
// the bed-related kinds, the top bed layer's store and the bed-water flux.
// No value is rescaled. Layouts: 0 values only, 1 the cell's column and row
// first, 2 also its centre coordinates; 3 and above write nothing here.
//
// Fields read: ICONHFMT, ICONH1ST, KC, LA, IL, JL, DLONG, DLAT, KBT, NSND,
// N, DT, TUNIT, TSTART, TIMESEC, IDTDYN, SFLBED, TOX, TOXB, TOXF, TOXFB,
// TOXPFTW, TOXPFTB, SEDBT, SNDBT, SEDF, SND, SNDB, SNDF, SNDFBL, CQSX and the
// field passed. Written: ICONH1ST and the files.
#include <span>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

struct ContourFile {
  std::string name;
  const char* title;
  int levels;  // contour levels of the header: 0, 99 and -99 in turn
  int member;  // sand class of a per-class file, 0 for the kind's main file
};

constexpr const char* kSandTitle = "INSTANTANEOUS HORIZ NONCOH SEDIMENT CONC CONTOURS";

// The files of a kind, main file first; kind 7 adds its per-class files for
// the sand classes there are.
void kind_files(int kind, std::vector<ContourFile>& out) {
  out.clear();
  switch (kind) {
    case 1: out.push_back({"SALCONH.OUT", "INSTANTANEOUS HORIZONTAL SALINITY CONTOURS", 2, 0}); break;
    case 2: out.push_back({"TEMCONH.OUT", "INSTANTANEOUS HORIZONTAL TEMPERATURE CONTOURS", 2, 0}); break;
    case 3: out.push_back({"DYECONH.OUT", "INSTANTANEOUS HORIZONTAL DYE CONC CONTOURS", 2, 0}); break;
    case 4: out.push_back({"SFLCONH.OUT", "INSTANTANEOUS HORIZONTAL SFL CONC CONTOURS", 3, 0}); break;
    case 5:
      out.push_back({"TOXCONH.OUT", "INSTANTANEOUS HORIZ TOXIC CONTAM. CONC CONTOURS", 3, 0});
      out.push_back({"TXPCONH.OUT", "INSTANTANEOUS HORIZ TOXIC PART FRAC CONTOURS", 3, 0});
      break;
    case 6: out.push_back({"SEDCONH.OUT", "INSTANTANEOUS HORIZ COHESIVE SEDIMENT CONC CONTOURS", 3, 0}); break;
    default:
      out.push_back({"SNDCONH.OUT", kSandTitle, 3, 0});
      if (NSND >= 2) {
        out.push_back({"SNDCONH01.OUT", kSandTitle, 3, 1});
        out.push_back({"SNDCONH02.OUT", kSandTitle, 3, 2});
      }
      if (NSND >= 3) out.push_back({"SNDCONH03.OUT", kSandTitle, 3, NSND});
      break;
  }
}

// Value of a bed field in layer k of the cell, 0 outside the bed layers.
float bed(const RArr2& a, int L, int k) { return k >= 1 && k <= a.ubound(2) ? a(L, k) : 0.0f; }
float bed(const RArr3& a, int L, int k, int c) { return k >= 1 && k <= a.ubound(2) ? a(L, k, c) : 0.0f; }

// The values of cell L in file f (index i of the kind's files).
void cell_values(int kind, int i, const ContourFile& f, const RArr2& F, int L, std::vector<float>& v) {
  v.clear();
  const bool two = KC > 1;
  const int kbt = KBT(L);
  switch (kind) {
    case 1:
    case 2:
    case 3:
      if (two) v.push_back(F(L, KC));
      v.push_back(F(L, 1));
      break;
    case 4: v.insert(v.end(), {F(L, KC), F(L, 1), SFLBED(L)}); break;
    case 5:
      if (i == 0) {
        if (two)
          v.insert(v.end(), {TOX(L, KC, 1), TOX(L, 1, 1), bed(TOXB, L, kbt, 1), bed(TOXB, L, 1, 1)});
        else
          v.insert(v.end(), {TOX(L, 1, 1), bed(TOXB, L, kbt, 1), TOXF(L, 0, 1), bed(TOXFB, L, kbt, 1)});
      } else {
        if (two) v.insert(v.end(), {TOXPFTW(L, KC, 1), TOXPFTW(L, 1, 1)});
        else v.push_back(TOXPFTW(L, 1, 1));
        v.push_back(bed(TOXPFTB, L, kbt, 1));
        if (two) v.push_back(bed(TOXPFTB, L, 1, 1));
      }
      break;
    case 6:
      if (two) v.push_back(F(L, KC));
      v.insert(v.end(), {F(L, 1), bed(SEDBT, L, kbt), SEDF(L, 0, 1)});
      break;
    default:
      if (f.member == 0) {
        if (two) v.push_back(F(L, KC));
        v.insert(v.end(), {F(L, 1), bed(SNDBT, L, kbt)});
      } else {
        const int nx = f.member;
        if (two) v.push_back(SND(L, KC, nx));
        v.insert(v.end(), {SND(L, 1, nx), bed(SNDB, L, kbt, nx), SNDF(L, 0, nx), SNDFBL(L, nx), CQSX(L, nx)});
      }
      break;
  }
}

constexpr int kUnit = 11;  // the kind's files take units 11 upwards within the call

}  // namespace

void CONHOUT(int kind, const RArr2& field) {
  if (kind < 1 || kind > 7) return;
  const int layout = ICONHFMT(kind);
  static std::vector<ContourFile> files;
  kind_files(kind, files);
  if (ICONH1ST(kind) == 1) {
    if (layout <= 2 && !(kind == 7 && NSND <= 0)) {
      for (const ContourFile& f : files) {
        outfile::recreate(kUnit, f.name);
        outfile::contour_header(io::get(kUnit), f.title, LA - 1, f.levels);
        io::close(kUnit);
      }
    }
    ICONH1ST(kind) = 0;
  }
  if (layout > 2) return;
  const float t = outfile::model_time();
  static std::vector<float> v;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int unit = kUnit + static_cast<int>(i);
    outfile::open_append(unit, files[i].name);
    outfile::time_record(io::get(unit), t);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    io::Unit& u = io::get(kUnit + static_cast<int>(i));
    for (int L = 2; L <= LA; ++L) {
      cell_values(kind, static_cast<int>(i), files[i], field, L, v);
      outfile::cell_record(u, layout <= 0 ? 0 : layout, L, std::span<const float>(v.data(), v.size()));
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) io::close(kUnit + static_cast<int>(i));
}

}  // namespace tamo
