// Concentration series of the constituents: salinity, temperature, dye and
// the behaving tracer from one file each, and the toxic, cohesive and sand
// classes from one file per kind or one file per class.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"

namespace tamo {

using series_detail::Staged;
using series_detail::StagedKind;

namespace {

// Series of every constituent as read, and the file each came from.
struct ConcentrationStage {
  std::vector<StagedKind> series;  // [NC] series NS - 1
  std::vector<std::string> file;   // [NC]

  StagedKind& of(int NC, int count) {
    StagedKind& s = series[static_cast<std::size_t>(NC)];
    if (static_cast<int>(s.size()) < count) s.resize(static_cast<std::size_t>(count));
    return s;
  }
};

std::vector<std::string>& file_names() {
  static std::vector<std::string> names;
  return names;
}

int series_count(int NC) {
  return NCSER.allocated() && NC >= 1 && NC <= NCSER.ubound(1) ? NCSER(NC) : 0;
}

// The series count of constituent NC against the lines of its file: the
// count is item 4 to 7 of card 22 for salinity to the behaving tracer and
// items 8, 9 and 10 for the toxics, cohesive and sand classes.
void check_count_in_file(SatelliteFile& f, int NC, int count) {
  if (NC <= 4) {
    f.check_series_count("NCSER(" + std::to_string(NC) + ")", 22, 3 + NC, count);
  } else {
    const int tox_end = 4 + std::max(NTOX, 0);
    const int sed_end = tox_end + std::max(NSED, 0);
    const char* item = NC <= tox_end ? "NTOXSER" : NC <= sed_end ? "NSEDSER" : "NSNDSER";
    f.check_series_count(item, 22, NC <= tox_end ? 8 : NC <= sed_end ? 9 : 10, count);
  }
}

// Which bound check a file makes on its point counts.
enum class Bound { None, Cohesive, Sand };

// Stops when a cohesive or sand series holds more points than the model
// tests for.
void check_points(Bound bound, int mcser, int NS, int NC) {
  if (bound == Bound::None || mcser <= NDCSERM) return;
  const char* what = bound == Bound::Cohesive ? "MCSER OUT OF BOUNDS FOR SED, MCSER,NS,NC = "
                                              : "MCSER OUT OF BOUNDS FOR SND, MCSER,NS,NC = ";
  fatal(io::list_string({what, mcser, NS, NC}), {6});
}

// A file of one constituent NC (15 header lines): per series a head, the
// layer fractions of form 1, then per point the time and KC concentrations
// (or one, spread by the fractions). "TSER.INP" logs each head; "SSER.INP"
// and "TSER.INP" log the first and last point of a form-1 series as read.
void read_single(ConcentrationStage& st, const std::string& name, int NC, Bound bound) {
  const int count = series_count(NC);
  const int kc = series_detail::layer_count();
  SatelliteFile f(name, 15);
  check_count_in_file(f, NC, count);
  st.file[static_cast<std::size_t>(NC)] = name;
  StagedKind& kind = st.of(NC, count);
  const bool log_heads = name == "TSER.INP";
  const bool log_points = name == "SSER.INP" || name == "TSER.INP";
  int type = 0, mcser = 0;
  float tfac = 0, tadd = 0, fac = 0, add = 0;
  std::vector<float> frac(static_cast<std::size_t>(kc), 0.0f), c(frac);
  for (int ns = 1; ns <= count; ++ns) {
    series_detail::read_head_then(
        f, [&](io::ListReader& r) { r >> type >> mcser >> tfac >> tadd >> fac >> add; },
        [&] {
          if (log_heads) series_detail::log_line(io::list_string({ns, type, mcser, tfac, tadd, fac, add}));
          check_points(bound, mcser, ns, NC);
        });
    if (type == 1)
      f.read_with([&](io::ListReader& r) {
        for (float& x : frac) r >> x;
      });
    Staged& s = kind[static_cast<std::size_t>(ns - 1)];
    s.start(mcser, kc, tfac, tadd);
    for (int m = 1; m <= mcser; ++m) {
      float t = 0;
      if (type == 1) {
        float v = 0;
        f.read(t, v);
        // One line for the first point and one for the last: a series of a
        // single point logs it twice.
        if (log_points) {
          if (m == 1) series_detail::log_line(io::fstring("(3I5,2F10.2)", {NC, ns, m, t, v}));
          if (m == mcser) series_detail::log_line(io::fstring("(3I5,2F10.2)", {NC, ns, m, t, v}));
        }
        const float adjusted = (v + add) * fac;
        float* row = s.add_point(t + tadd);
        for (int k = 0; k < kc; ++k) row[k] = adjusted * frac[static_cast<std::size_t>(k)];
      } else {
        f.read_with([&](io::ListReader& r) {
          r >> t;
          for (float& x : c) r >> x;
        });
        float* row = s.add_point(t + tadd);
        for (int k = 0; k < kc; ++k) row[k] = (c[static_cast<std::size_t>(k)] + add) * fac;
      }
    }
  }
}

// A file of all ncl classes of a kind, whose constituents are first_nc ..
// first_nc + ncl - 1: per series one head (with the factors of class 1), the
// factors of classes 2..ncl, the layer fractions of form 1, then per point
// one read of the time and the class-1 values and one read of the values of
// each further class. Every class shares the point count, the time factor,
// the offset and the times of class 1.
void read_classes(ConcentrationStage& st, const std::string& name, int first_nc, int ncl, Bound bound) {
  const int count = series_count(first_nc);
  const int kc = series_detail::layer_count();
  SatelliteFile f(name, 15);
  check_count_in_file(f, first_nc, count);
  for (int nt = 1; nt <= ncl; ++nt) {
    st.file[static_cast<std::size_t>(first_nc + nt - 1)] = name;
    st.of(first_nc + nt - 1, count);
  }
  int type = 0, mcser = 0;
  float tfac = 0, tadd = 0;
  std::vector<float> fac(static_cast<std::size_t>(ncl) + 1, 0.0f), add(fac);
  std::vector<float> frac(static_cast<std::size_t>(kc), 0.0f), c(frac);
  for (int ns = 1; ns <= count; ++ns) {
    series_detail::read_head_then(
        f, [&](io::ListReader& r) { r >> type >> mcser >> tfac >> tadd >> fac[1] >> add[1]; },
        [&] { check_points(bound, mcser, ns, first_nc); });
    for (std::size_t nt = 2; nt <= static_cast<std::size_t>(ncl); ++nt) f.read(fac[nt], add[nt]);
    if (type == 1)
      f.read_with([&](io::ListReader& r) {
        for (float& x : frac) r >> x;
      });
    for (int nt = 1; nt <= ncl; ++nt) {
      Staged& s = st.series[static_cast<std::size_t>(first_nc + nt - 1)][static_cast<std::size_t>(ns - 1)];
      s.start(mcser, kc, tfac, tadd);
    }
    for (int m = 1; m <= mcser; ++m) {
      float t = 0;
      for (int nt = 1; nt <= ncl; ++nt) {
        const float fc = fac[static_cast<std::size_t>(nt)], ad = add[static_cast<std::size_t>(nt)];
        float v = 0;
        f.read_with([&](io::ListReader& r) {
          if (nt == 1) r >> t;
          if (type == 1)
            r >> v;
          else
            for (float& x : c) r >> x;
        });
        Staged& s = st.series[static_cast<std::size_t>(first_nc + nt - 1)][static_cast<std::size_t>(ns - 1)];
        float* row = s.add_point(t + tadd);
        if (type == 1) {
          const float adjusted = (v + ad) * fc;
          for (int k = 0; k < kc; ++k) row[k] = adjusted * frac[static_cast<std::size_t>(k)];
        } else {
          for (int k = 0; k < kc; ++k) row[k] = (c[static_cast<std::size_t>(k)] + ad) * fc;
        }
      }
    }
  }
}

// Name of the per-class file of class nt from a name list (entries 1..48),
// the same pattern beyond it.
std::string class_file(const std::array<std::string, 49>& names, const char* stem, int nt) {
  if (nt >= 1 && nt < static_cast<int>(names.size()) && !names[static_cast<std::size_t>(nt)].empty())
    return names[static_cast<std::size_t>(nt)];
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d.INP", stem, nt);
  return name;
}

// One class kind: the one file of the kind (form 0), one file per class
// (form 1), or none.
void read_kind(ConcentrationStage& st, int ncl, const IArr1& ncs, int form, const char* kind_file,
               const std::array<std::string, 49>& names, const char* stem, Bound bound) {
  if (ncl <= 0 || series_count(ncs(1)) <= 0) return;
  if (form == 0) {
    read_classes(st, kind_file, ncs(1), ncl, bound);
  } else if (form == 1) {
    for (int nt = 1; nt <= ncl; ++nt) read_single(st, class_file(names, stem, nt), ncs(nt), bound);
  }
}

}  // namespace

const std::string& concentration_series_file(int NC) {
  static const std::string none;
  const std::vector<std::string>& names = file_names();
  return NC >= 0 && NC < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(NC)] : none;
}

// Concentration series of every constituent, in the order salinity,
// temperature, dye, cohesive classes, sand classes, toxics, behaving tracer.
// Concentrations are adjusted ((value + VALADD) x VALFAC, per class in the
// class-kind files) and spread over the layers by the fractions of form 1.
// Writes MCSER, CSER... and sizes CSERT.
void read_cser() {
  const int ncm = std::max(NCMAX, 1);
  ConcentrationStage st;
  st.series.resize(static_cast<std::size_t>(ncm) + 1);
  st.file.resize(static_cast<std::size_t>(ncm) + 1);
  if (series_count(1) > 0) read_single(st, "SSER.INP", 1, Bound::None);
  if (series_count(2) > 0) read_single(st, "TSER.INP", 2, Bound::None);
  if (series_count(3) > 0) read_single(st, "DSER.INP", 3, Bound::None);
  read_kind(st, NSED, NCSED, ISDSERF, "SDSER.INP", FNSDSER, "SDSER", Bound::Cohesive);
  read_kind(st, NSND, NCSND, ISDSERF, "SNSER.INP", FNSNSER, "SNSER", Bound::Sand);
  read_kind(st, NTOX, NCTOX, ITXSERF, "TXSER.INP", FNTXSER, "TXSER", Bound::None);
  if (series_count(4) > 0) read_single(st, "SFSER.INP", 4, Bound::None);

  // Tables sized by the longest series and the largest series count.
  int slots = 1, points = 2;
  for (const StagedKind& k : st.series) {
    slots = std::max(slots, static_cast<int>(k.size()));
    points = std::max(points, series_detail::point_extent(k));
  }
  for (int nc = 1; nc <= ncm; ++nc) slots = std::max(slots, series_count(nc));
  const int kc = series_detail::layer_count();
  MCSER.allocate(slots, ncm);
  CSERTFAC.allocate(slots, ncm);
  CSERTADD.allocate(slots, ncm);
  CSERPTR.allocate(slots, ncm);
  CSERPTR.fill(1);
  CSERTIME.allocate(points, slots, ncm);
  CSERVAL.allocate(points, kc, slots, ncm);
  for (int nc = 1; nc <= ncm; ++nc) {
    const StagedKind& kind = st.series[static_cast<std::size_t>(nc)];
    for (int ns = 1; ns <= static_cast<int>(kind.size()); ++ns) {
      const Staged& s = kind[static_cast<std::size_t>(ns - 1)];
      MCSER(ns, nc) = std::min(s.count, s.points());
      CSERTFAC(ns, nc) = s.tfac;
      CSERTADD(ns, nc) = s.tadd;
      std::copy(s.time.begin(), s.time.end(), CSERTIME.ptr(1, ns, nc));
      for (int k = 1; k <= kc; ++k) {
        float* dst = CSERVAL.ptr(1, k, ns, nc);
        for (int m = 1; m <= s.points(); ++m) dst[m - 1] = s.at(m, k - 1);
      }
    }
  }
  CSERT.allocate(kc, Dim(0, slots), ncm);
  file_names() = std::move(st.file);
}

}  // namespace tamo
