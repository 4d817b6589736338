// Horizontal files of the period means handed over at the end of each
// averaging period: contours of the constituent kinds (RCNHOUT), the mean
// surface elevation (RSURFCN) and the mean transport velocities (RVECHOUT).
//
// Each file is recreated with its header at the writer's first call and
// gets one block per call: the step and the model time (input time units),
// then one record per water cell. Every file is opened and closed within
// the call.
//
// Fields read: IRCONH1ST, ICONHFMT, IRSURF1ST, IRVEC1ST, IRVECHOUT,
// IVECHFMT, TRANSW, LA, KC, KB, KBT, IL, JL, DLONG, DLAT, NRED, NBLACK,
// LNCELL, SFULLC, HSTATIC, DYFACU, DXFACV, ROTEU, ROTEV, ROTNU, ROTNV, BELV,
// SFLBED, HLPF, TOXBLPF, TOXPFLPF, SEDBTLPF, SNDBTLPF, UHLPF, VHLPF, UCORLPF,
// VCORLPF and the clock. Written: the first-call flags and the files.
#include <array>
#include <span>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

struct ResidualContour {
  int kind;
  const char* name;
  int unit;
  const char* title;
  int columns;  // surface and bottom values, and a bed value for three
};

// The files in the order the first call heads them: salinity, temperature,
// dye, cohesive and non-cohesive sediment, toxic concentration and
// particulate fraction, behaving tracer.
constexpr std::array<ResidualContour, 8> kContours = {{
    {1, "RSALCNH.OUT", 11, "RESIDUAL HORIZONTAL SALINITY CONTOURS", 2},
    {2, "RTEMCNH.OUT", 12, "RESIDUAL HORIZONTAL TEMPERATURE CONTOURS", 2},
    {3, "RDYECNH.OUT", 13, "RESIDUAL HORIZONTAL DYE CONC CONTOURS", 2},
    {6, "RSEDCNH.OUT", 14, "RESIDUAL HORIZ COHESIVE SEDIMENT CONC CONTOURS", 3},
    {7, "RSNDCNH.OUT", 15, "RESIDUAL HORIZ NONCOH SEDIMENT CONC CONTOURS", 3},
    {5, "RTOXCNH.OUT", 16, "RESIDUAL HORIZ TOXIC CONTAM CONC CONTOURS", 3},
    {5, "RTXPCNH.OUT", 26, "RESIDUAL HORIZ TOXIC PART FRAC CONTOURS", 3},
    {4, "RSFLCNH.OUT", 17, "RESIDUAL HORIZONTAL SFL CONC CONTOURS", 3},
}};

// A mean bed value of the cell's top bed layer, 0 when that layer is not
// one of the bed layers held.
float top_bed(const RArr2& a, int L) {
  const int k = KBT(L);
  return k >= a.lbound(2) && k <= a.ubound(2) && k <= KB ? a(L, k) : 0.0f;
}
float top_bed_toxic(int L) {
  const int k = KBT(L);
  return k >= TOXBLPF.lbound(2) && k <= TOXBLPF.ubound(2) && k <= KB ? TOXBLPF(L, k, 1) : 0.0f;
}

// The values of cell L in file c for the field F of its kind.
int contour_values(const ResidualContour& c, bool fraction_file, const RArr2& F, int L, float* v) {
  if (fraction_file) {
    v[0] = TOXPFLPF(L, KC, 1, 1);
    v[1] = TOXPFLPF(L, 1, 1, 1);
    v[2] = top_bed_toxic(L);
    return 3;
  }
  v[0] = F(L, KC);
  v[1] = F(L, 1);
  switch (c.kind) {
    case 4: v[2] = SFLBED(L); break;
    case 5: v[2] = 1000.0f * top_bed_toxic(L); break;
    case 6: v[2] = top_bed(SEDBTLPF, L); break;
    case 7: v[2] = top_bed(SNDBTLPF, L); break;
    default: break;
  }
  return c.columns;
}

}  // namespace

void RCNHOUT(int kind, const RArr2& F) {
  if (kind < 1 || kind > 7) return;
  if (IRCONH1ST(kind) == 1) {
    for (const ResidualContour& c : kContours) {
      if (TRANSW(c.kind) <= 0) continue;
      outfile::recreate(c.unit, c.name);
      outfile::contour_header(io::get(c.unit), c.title, LA - 1, c.columns);
      io::close(c.unit);
    }
    for (int k = 1; k <= 7; ++k) IRCONH1ST(k) = 0;
  }
  const float t = outfile::model_time();
  const int layout = ICONHFMT(kind);
  float v[3];
  for (const ResidualContour& c : kContours) {
    if (c.kind != kind) continue;
    outfile::open_append(c.unit, c.name);
    io::Unit& u = io::get(c.unit);
    outfile::time_record(u, t);
    const bool fraction_file = c.unit == 26;
    for (int L = 2; L <= LA; ++L) {
      const int n = contour_values(c, fraction_file, F, L, v);
      outfile::cell_record(u, layout, L, std::span<const float>(v, static_cast<std::size_t>(n)));
    }
    io::close(c.unit);
  }
}

void RSURFCN() {
  constexpr int kUnit = 10;
  constexpr const char* kName = "RSURFCN.OUT";
  if (IRSURF1ST == 1) {
    outfile::recreate(kUnit, kName);
    outfile::contour_header(io::get(kUnit), "INSTANTANEOUS SURFACE ELEVATION CONTOURS", LA - 1, 1);
    io::close(kUnit);
    IRSURF1ST = 0;
  }
  const float t = outfile::model_time();
  outfile::open_append(kUnit, kName);
  io::Unit& u = io::get(kUnit);
  outfile::time_record(u, t);
  for (int L = 2; L <= LA; ++L) {
    const float elevation = HLPF(L) + BELV(L);
    outfile::cell_record(u, 2, L, std::span<const float>(&elevation, 1));
  }
  io::close(kUnit);
}

namespace {

struct VectorFile {
  const char* name;
  int unit;
  const char* title;
};
constexpr std::array<VectorFile, 3> kVectors = {{
    {"RVELVCH.OUT", 11, "HORIZ EULERIAN MEAN TRANSPORT VELOCITY"},
    {"PVELVCH.OUT", 12, "HORIZ VECTOR POTENTIAL TRANSPORT VELOCITY"},
    {"MVELVCH.OUT", 13, "HORIZ MEAN MASS TRANSPORT VELOCITY"},
}};

// The four values of cell L from the face transports U, V (per unit face
// width, m2/s). Velocity form: the cell-centre velocity (cm/s) from the
// mean of the two face transports over the static depth, east and north,
// in the surface and then the bottom layer; zero in corner cells and where
// the cell has no static depth. Face-flow form: the layer flows (m3/s per
// unit layer fraction) through the west and south faces, bottom layer and
// then surface layer.
void vector_values(const RArr2& U, const RArr2& V, int L, bool face_flows, float* out) {
  if (face_flows) {
    out[0] = DYFACU(L) * U(L, 1);
    out[1] = DXFACV(L) * V(L, 1);
    out[2] = DYFACU(L) * U(L, KC);
    out[3] = DXFACV(L) * V(L, KC);
    return;
  }
  const int LN = LNCELL(L);
  const float f = 50.0f * SFULLC(L);
  const float h = HSTATIC(L);
  int i = 0;
  for (int K : {KC, 1}) {
    float u = 0.0f, v = 0.0f;
    if (h > 0.0f) {
      u = f * (U(L, K) + U(L + 1, K)) / h;
      v = f * (V(L, K) + V(LN, K)) / h;
    }
    out[i++] = ROTEU(L) * u + ROTEV(L) * v;
    out[i++] = ROTNU(L) * u + ROTNV(L) * v;
  }
}

}  // namespace

void RVECHOUT() {
  const int layout = IVECHFMT;
  if (IRVEC1ST == 1) {
    const int count = IRVECHOUT == 1 ? LA - 1 : IRVECHOUT == 2 ? NRED : IRVECHOUT == 3 ? NBLACK : 0;
    static const float codes[2] = {0.0f, 99.0f};
    for (const VectorFile& f : kVectors) {
      outfile::recreate(f.unit, f.name);
      io::Unit& u = io::get(f.unit);
      io::fwrite(u, "(A80)", {outfile::padded(f.title, 80)});
      io::fwrite(u, "(2I10)", {count, 2});
      io::cached_format("(12E14.6)").write(u, std::span<const float>(codes, 2));
      io::close(f.unit);
    }
    IRVEC1ST = 0;
  }
  const float t = outfile::model_time();
  for (const VectorFile& f : kVectors) {
    outfile::open_append(f.unit, f.name);
    outfile::time_record(io::get(f.unit), t);
  }
  if (layout >= 0 && layout <= 2 && IRVECHOUT >= 1 && IRVECHOUT <= 3) {
    const bool face_flows = layout == 0 && IRVECHOUT == 3;
    const io::FFormat& values_only = io::cached_format("(12E14.6)");
    std::array<io::Unit*, 3> u{};
    for (std::size_t i = 0; i < 3; ++i) u[i] = &io::get(kVectors[i].unit);
    float v[3][4];
    for (int L = 2; L <= LA; ++L) {
      vector_values(UHLPF, VHLPF, L, face_flows, v[0]);
      vector_values(UCORLPF, VCORLPF, L, face_flows, v[1]);
      for (int i = 0; i < 4; ++i) v[2][i] = v[0][i] + v[1][i];
      for (std::size_t f = 0; f < 3; ++f) {
        const std::span<const float> values(v[f], 4);
        if (layout == 0)
          values_only.write(*u[f], values);
        else
          outfile::cell_record(*u[f], layout, L, values);
      }
    }
  }
  for (const VectorFile& f : kVectors) io::close(f.unit);
}

}  // namespace tamo
