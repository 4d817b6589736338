// Vertical-section files of the period means: constituent and mixing
// contours on the concentration sections (RCVOUT) and the residual
// velocities on the velocity sections (RVLCNVOUT).
//
// Sections 1 to 9 each get their own text files, named by the section's
// digit, recreated with a header (title, section name, cell and layer
// counts, the layer-centre heights ZZ) at the writer's first call and
// appended to at every call: the step and model time, then per section cell
// its position, the departure of the mean depth from the static depth and
// the static depth, and its layer values bed layer first. Every file is
// opened and closed within the call.
//
// Fields read: the section tables, IRCNV1ST, IRVCNV1ST, KC, KS, ZZ, LIJMAP,
// IL, JL, DLONG, DLAT, LNCELL, HSTATIC, HLPF, SALLPF, ABLPF, ABSALLPF,
// TOXLPF, SEDTLPF, SNDTLPF, UHLPF, VHLPF, WLPF, UCORLPF, VCORLPF, WCORLPF
// and the clock. Written: IRCNV1ST, IRVCNV1ST and the files.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "state/constants.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

// Files exist for sections 1 to 9, named by one digit.
constexpr int kMaxSections = 9;

std::string section_file(const char* stem, int section) {
  return std::string(stem) + static_cast<char>('0' + section) + ".OUT";
}

std::string name_of(const std::vector<std::string>& names, int s) {
  return s - 1 < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(s - 1)] : std::string();
}

struct SectionFile {
  const char* stem;
  int unit_base;  // the file of section n is on unit unit_base + n
  const char* title;
};

// The families of a constituent kind: salinity with the two mixing
// measures, the first toxic, and the two sediment class totals.
std::span<const SectionFile> families(int kind) {
  static constexpr SectionFile salinity[3] = {
      {"RSALCV", 10, "RESIDUAL SALINITY CONTOURS"},
      {"RVISCV", 20, "RESIDUAL VERTICAL DIFFUSIVITY CONTOURS"},
      {"RVEFCV", 30, "FLUX AVG RESID VERT DIFF CONTOURS"},
  };
  static constexpr SectionFile toxic[1] = {{"RTOXCV", 10, "RESIDUAL TOXIC CONTAMIANT CONTOURS"}};
  static constexpr SectionFile cohesive[1] = {{"RSEDCV", 20, "RESIDUAL COHESIVE SED CONTOURS"}};
  static constexpr SectionFile sand[1] = {{"RSNDCV", 30, "RESIDUAL NONCOHESIVE SED CONTOURS"}};
  switch (kind) {
    case 1: return salinity;
    case 5: return toxic;
    case 6: return cohesive;
    case 7: return sand;
    default: return {};
  }
}

// A measure of two interfaces around each layer K: the sum of the values
// at the bottom and top of the layer, with only the one interior interface
// counted in the bed and surface layers.
float interface_pair(const RArr2& a, int L, int K) {
  if (K == 1) return a(L, 1);
  if (K == KC) return a(L, KS);
  return a(L, K - 1) + a(L, K);
}

// Values of layer K of cell L in family f of the kind.
float section_value(int kind, int f, int L, int K) {
  switch (kind) {
    case 1:
      if (f == 0) return SALLPF(L, K);
      // Vertical diffusivity (cm2/s): 10^4 times the mean of the two
      // interfaces' depth-weighted values times the mean depth; the
      // flux-averaged form from the mean diffusive salinity flux.
      if (f == 1) return 5000.0f * HLPF(L) * interface_pair(ABLPF, L, K);
      return -50.0f * interface_pair(ABSALLPF, L, K);
    case 5: return TOXLPF(L, K, 1);
    case 6: return SEDTLPF(L, K);
    default: return SNDTLPF(L, K);
  }
}

// The cell record of a section cell: its position, the departure of the
// mean depth from the static depth, and the static depth.
void section_cell(io::Unit& u, int L) {
  const float v[2] = {HLPF(L) - HSTATIC(L), HSTATIC(L)};
  outfile::cell_record(u, 2, L, std::span<const float>(v, 2));
}

}  // namespace

void RCVOUT(int kind) {
  const std::span<const SectionFile> files = families(kind);
  if (files.empty()) return;
  const int sections = std::min(NCNVSEC, kMaxSections);
  if (IRCNV1ST(kind) == 1) {
    for (int n = 1; n <= sections; ++n)
      for (const SectionFile& f : files) {
        outfile::recreate(f.unit_base + n, section_file(f.stem, n));
        outfile::section_header(io::get(f.unit_base + n), f.title, name_of(CNVSECNM, n), NCNVCELL(n));
        io::close(f.unit_base + n);
      }
    IRCNV1ST(kind) = 0;
  }
  const float t = outfile::model_time();
  if (sections <= 0) return;
  static std::vector<float> values;
  values.resize(static_cast<std::size_t>(std::max(KC, 1)));
  const std::span<const float> layers(values.data(), static_cast<std::size_t>(std::max(KC, 0)));
  for (int n = 1; n <= sections; ++n) {
    for (const SectionFile& f : files) {
      outfile::open_append(f.unit_base + n, section_file(f.stem, n));
      outfile::time_record(io::get(f.unit_base + n), t);
    }
    for (int m = 1; m <= NCNVCELL(n); ++m) {
      const int L = LIJMAP(ICNVSEC(m, n), JCNVSEC(m, n));
      for (std::size_t i = 0; i < files.size(); ++i) {
        io::Unit& u = io::get(files[i].unit_base + n);
        section_cell(u, L);
        for (int K = 1; K <= KC; ++K) values[static_cast<std::size_t>(K - 1)] = section_value(kind, static_cast<int>(i), L, K);
        outfile::layer_record(u, layers);
      }
    }
    for (const SectionFile& f : files) io::close(f.unit_base + n);
  }
}

namespace {

// The nine files of a velocity section, on units 10 k + n for file k of
// section n: normal, tangential and vector files of the Eulerian residual
// (ERT), the correction (VPT) and their sum (MMT).
constexpr std::array<SectionFile, 9> kVelocityFiles = {{
    {"RVLCNV", 10, "NORMAL ERT VELOCITY CONTOURS"},
    {"PVLCNV", 20, "NORMAL VPT VELOCITY CONTOURS"},
    {"MVLCNV", 30, "NORMAL MMT VELOCITY CONTOURS"},
    {"RVLCVT", 40, "TANGENTIAL ERT VELOCITY CONTOURS"},
    {"PVLCVT", 50, "TANGENTIAL VPT VELOCITY CONTOURS"},
    {"MVLCVT", 60, "TANGENTIAL MMT VELOCITY CONTOURS"},
    {"RVLVCV", 70, "TANGENTIAL ERT VELOCITY VECTORS"},
    {"PVLVCV", 80, "TANGENTIAL VPT VELOCITY VECTORS"},
    {"MVLVCV", 90, "TANGENTIAL MMT VELOCITY VECTORS"},
}};

// Work tables of one section: per velocity (ERT, VPT, MMT) and component
// (normal, tangential, vertical) the values of layer K of cell m, at
// (m - 1) KC + K - 1. Sized once from the longest section.
struct SectionWork {
  std::array<std::vector<float>, 9> v;  // index 3 velocity + component
  void size(std::size_t n) {
    for (auto& a : v)
      if (a.size() < n) a.resize(n);
  }
};

// Normal, tangential (cm/s, the normal at angle th from the I direction
// towards J, the tangent 90 degrees on) and vertical velocity (cm/s) of
// the layers of cell L from face transports U, V (m2/s) and interface
// velocities W (m/s), over the mean depth. A cell without mean depth has
// no horizontal velocity.
void section_velocities(const RArr2& U, const RArr2& V, const RArr2& W, int L, float c, float s, float* normal,
                        float* tangent, float* vertical) {
  const int LN = LNCELL(L);
  const float h = HLPF(L);
  for (int K = 1; K <= KC; ++K) {
    const float us = U(L, K) + U(L + 1, K);
    const float vs = V(L, K) + V(LN, K);
    normal[K - 1] = h > 0.0f ? 50.0f * (c * us + s * vs) / h : 0.0f;
    tangent[K - 1] = h > 0.0f ? 50.0f * (c * vs - s * us) / h : 0.0f;
    vertical[K - 1] = 50.0f * (W(L, K - 1) + W(L, K));
  }
}

}  // namespace

void RVLCNVOUT() {
  const int sections = std::min(NVCNVSEC, kMaxSections);
  if (IRVCNV1ST == 1) {
    for (int n = 1; n <= sections; ++n)
      for (const SectionFile& f : kVelocityFiles) {
        outfile::recreate(f.unit_base + n, section_file(f.stem, n));
        outfile::section_header(io::get(f.unit_base + n), f.title, name_of(VCNVSECNM, n), NVCNVCELL(n));
        io::close(f.unit_base + n);
      }
    IRVCNV1ST = 0;
  }
  const float t = outfile::model_time();
  if (sections < 1) return;
  static SectionWork work;
  int longest = 0;
  for (int n = 1; n <= sections; ++n) longest = std::max(longest, NVCNVCELL(n));
  const std::size_t kc = static_cast<std::size_t>(std::max(KC, 0));
  work.size(static_cast<std::size_t>(longest) * kc);
  enum { kErt = 0, kVpt = 3, kMmt = 6, kNormal = 0, kTangent = 1, kVertical = 2 };
  const float pi = 3.1415927f;
  for (int n = 1; n <= sections; ++n) {
    for (const SectionFile& f : kVelocityFiles) {
      outfile::open_append(f.unit_base + n, section_file(f.stem, n));
      outfile::time_record(io::get(f.unit_base + n), t);
    }
    const float th = VCNVANG(n) * pi / 180.0f;
    const float s = std::sin(th), c = std::cos(th);
    const int cells = NVCNVCELL(n);
    auto at = [&](int table, int m) { return work.v[static_cast<std::size_t>(table)].data() + static_cast<std::size_t>(m - 1) * kc; };
    for (int m = 1; m <= cells; ++m) {
      const int L = LIJMAP(IVCNVSEC(m, n), JVCNVSEC(m, n));
      section_velocities(UCORLPF, VCORLPF, WCORLPF, L, c, s, at(kVpt + kNormal, m), at(kVpt + kTangent, m),
                         at(kVpt + kVertical, m));
      section_velocities(UHLPF, VHLPF, WLPF, L, c, s, at(kErt + kNormal, m), at(kErt + kTangent, m),
                         at(kErt + kVertical, m));
    }
    for (int comp = 0; comp < 3; ++comp)
      for (std::size_t i = 0; i < static_cast<std::size_t>(cells) * kc; ++i)
        work.v[static_cast<std::size_t>(kMmt + comp)][i] =
            work.v[static_cast<std::size_t>(kVpt + comp)][i] + work.v[static_cast<std::size_t>(kErt + comp)][i];
    for (int m = 1; m <= cells; ++m) {
      const int L = LIJMAP(IVCNVSEC(m, n), JVCNVSEC(m, n));
      for (std::size_t k = 0; k < kVelocityFiles.size(); ++k) {
        io::Unit& u = io::get(kVelocityFiles[k].unit_base + n);
        section_cell(u, L);
        // Files 1-3 the normal velocity, 4-9 the tangential, 7-9 also the
        // vertical, each of the file's velocity.
        const int velocity = 3 * static_cast<int>(k % 3);
        const int component = k < 3 ? kNormal : kTangent;
        outfile::layer_record(u, std::span<const float>(at(velocity + component, m), kc));
        if (k >= 6) outfile::layer_record(u, std::span<const float>(at(velocity + kVertical, m), kc));
      }
    }
    for (const SectionFile& f : kVelocityFiles) io::close(f.unit_base + n);
  }
}

}  // namespace tamo
