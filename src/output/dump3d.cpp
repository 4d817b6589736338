// Three-dimensional field dumps on levels of fixed elevation: the
// instantaneous fields (OUT3D, at the dump steps of the last reference
// period) and the period means (ROUT3D, at the end of each averaging
// period), written by one engine.
//
// Each event is a numbered set of text files, one per selected field and a
// level mask. Every cell's layer values are interpolated linearly in the
// height above the bed to the centres of the regular levels that lie inside
// its water column (from the two nearest layer centres, extrapolating from
// the two top or two bottom layers beyond them); levels outside the column
// hold 0. Fields are written as indices 1..255 of a scale (modes 0 to 2:
// 0..255, the event's extremes, or the card's bounds) or as real values
// times the card's factor (mode 3). The mask marks the levels inside the
// column. With the box switch on, each field file is written instead as
// horizontal slices of the box window, one per level, rows north to south
// and columns east to west, on the model grid or on the mapped grid of
// "GCELLMP.INP". A diagnostic file collects the extremes of every event.
//
// Fields read: the controls of cards 80 and 81, N3DLEV, Z3DMID, LA, KC, KS,
// ZZ, IL, JL, LNCELL, LSCELL, IJCT, ILXLY, NGCELL, ICOLSG, JROWSG, IGCELL,
// JGCELL, LGCELL, BELV, RHP, RDXFACU, RDYFACV, GI, DT, NSTEPINC; for OUT3D
// SAL, TEM, DYE, SEDT, SNDT, TOX, U, V, W, P, P1; for ROUT3D SALLPF,
// TEMLPF, DYELPF, SEDLPF, SNDLPF, TOXLPF, ULPF, VLPF, WLPF, HLPF. Written:
// N3DCNT, NR3DCNT, K3DBOT, K3DTOP, S3DMAX and S3DMIN of rows in modes 0 and
// 1, and the files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

// Field rows of card 81 and the order in which they are written.
enum Row { kU = 1, kV, kW, kSal, kTem, kDye, kSed, kSnd, kTox };
constexpr int kWriteOrder[9] = {kSal, kTem, kDye, kSed, kU, kV, kW, kSnd, kTox};
constexpr const char* kStem[10] = {"", "UUU", "VVV", "WWW", "SAL", "TEM", "DYE", "SED", "SND", "TOX"};
constexpr int kFieldUnit[10] = {0, 55, 56, 57, 51, 52, 53, 54, 58, 59};
constexpr int kDiagUnit = 50;
constexpr int kMaskUnit = 99;
// Set numbers have two digits.
constexpr int kLastSet = 99;

struct DumpKind {
  bool residual;
  const char* prefix;         // of every file name and extremes label
  const char* diagnostic;     // file name
  const char* counter_label;  // of the event number in the diagnostic file
  int* counter;
};

std::string set_file(const DumpKind& d, const char* stem, int set) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%s3D%02d.ASC", d.prefix, stem, set);
  return buf;
}

// Layer K of array a over the water cells, or nothing when a does not hold it.
const float* slab(const RArr2& a, int K) {
  return a.allocated() && K <= a.ubound(2) && a.lbound(1) <= 2 && a.ubound(1) >= LA ? a.ptr(2, K) : nullptr;
}
const float* slab(const RArr3& a, int K) {
  return a.allocated() && K <= a.ubound(2) && a.lbound(1) <= 2 && a.ubound(1) >= LA ? a.ptr(2, K, 1) : nullptr;
}

// Work storage of the engine, grown to the model's size at the first event
// and reused: the column values of one field (layer K of water cell L at
// (K - 1) (LA - 1) + L - 2), and per water cell and level (at
// (L - 2) N3DLEV + k - 1) the two interpolating layers and their weights,
// whether the level lies in the cell's level range, and the index and
// value of the field.
struct Work {
  std::vector<float> column;
  std::vector<int> klo, khi;
  std::vector<float> wlo, whi;
  std::vector<unsigned char> range;  // 0 outside, 1 in range without weights, 2 with weights
  std::vector<int> index;
  std::vector<float> value;
  std::vector<int> ibox;
  std::vector<float> rbox;
  io::FList list;
  void size(std::size_t cells, std::size_t levels) {
    const std::size_t cl = cells * levels;
    if (column.size() < cells * static_cast<std::size_t>(std::max(KC, 1))) column.resize(cells * static_cast<std::size_t>(std::max(KC, 1)));
    for (auto* a : {&klo, &khi, &index}) if (a->size() < cl) a->resize(cl);
    for (auto* a : {&wlo, &whi, &value}) if (a->size() < cl) a->resize(cl);
    if (range.size() < cl) range.resize(cl);
  }
};
Work g_work;

// Column values of one field row for every water cell and layer.
void fill_columns(const DumpKind& d, int row, float* col) {
  const int cells = LA - 1;
  auto put_slab = [&](const float* src, int K) {
    float* out = col + static_cast<std::size_t>(K - 1) * static_cast<std::size_t>(cells);
    if (src == nullptr) std::fill(out, out + cells, 0.0f);
    else std::copy(src, src + cells, out);
  };
  for (int K = 1; K <= KC; ++K) {
    float* out = col + static_cast<std::size_t>(K - 1) * static_cast<std::size_t>(cells);
    switch (row) {
      case kSal: put_slab(slab(d.residual ? SALLPF : SAL, K), K); break;
      case kTem: put_slab(slab(d.residual ? TEMLPF : TEM, K), K); break;
      case kDye: put_slab(slab(d.residual ? DYELPF : DYE, K), K); break;
      case kSed: put_slab(d.residual ? slab(SEDLPF, K) : slab(SEDT, K), K); break;
      case kSnd: put_slab(d.residual ? slab(SNDLPF, K) : slab(SNDT, K), K); break;
      case kTox: put_slab(d.residual ? slab(TOXLPF, K) : slab(TOX, K), K); break;
      case kU: {
        const RArr2& u = d.residual ? ULPF : U;
        for (int L = 2; L <= LA; ++L) out[L - 2] = 0.5f * (u(L, K) + u(L + 1, K));
        break;
      }
      case kV: {
        const RArr2& v = d.residual ? VLPF : V;
        for (int L = 2; L <= LA; ++L) out[L - 2] = 0.5f * (v(L, K) + v(LNCELL(L), K));
        break;
      }
      default: {
        // Physical vertical velocity at the layer centre: the mean of the
        // interface velocities of the stretched layers plus the parts that
        // follow the bed slope (weighted towards the bed) and the motion
        // of the surface (towards the surface), each slope the mean of
        // the face slopes times the face velocities.
        const float s = ZZ(K);
        if (d.residual) {
          for (int L = 2; L <= LA; ++L) {
            const int LN = LNCELL(L), LS = LSCELL(L);
            auto slope_sum = [&](auto e) {
              return ULPF(L + 1, K) * RDXFACU(L + 1) * (e(L + 1) - e(L)) + ULPF(L, K) * RDXFACU(L) * (e(L) - e(L - 1)) +
                     VLPF(LN, K) * RDYFACV(LN) * (e(LN) - e(L)) + VLPF(L, K) * RDYFACV(L) * (e(L) - e(LS));
            };
            const float sb = slope_sum([](int M) { return BELV(M); });
            const float ss = slope_sum([](int M) { return HLPF(M) + BELV(M); });
            out[L - 2] = 0.5f * (WLPF(L, K - 1) + WLPF(L, K) + s * ss + (1.0f - s) * sb);
          }
        } else {
          // The surface rise over the pass, which may stand for several
          // base steps.
          const float dtinv = 1.0f / (DT * static_cast<float>(NSTEPINC > 0 ? NSTEPINC : 1));
          for (int L = 2; L <= LA; ++L) {
            const int LN = LNCELL(L), LS = LSCELL(L);
            auto slope_sum = [&](const RArr1& e) {
              return U(L + 1, K) * RDXFACU(L + 1) * (e(L + 1) - e(L)) + U(L, K) * RDXFACU(L) * (e(L) - e(L - 1)) +
                     V(LN, K) * RDYFACV(LN) * (e(LN) - e(L)) + V(L, K) * RDYFACV(L) * (e(L) - e(LS));
            };
            const float sb = slope_sum(BELV);
            const float sp = slope_sum(P);
            out[L - 2] = 0.5f * (W(L, K - 1) + W(L, K)) + 0.5f * (1.0f - s) * sb +
                         s * GI * (dtinv * (P(L) - P1(L)) + 0.5f * sp);
          }
        }
        break;
      }
    }
  }
}

// Level range and interpolation weights of every water cell. A level lies
// in the range of cell L from the lowest level centre at or above the bed
// to the highest at or below the surface (a cell keeps its earlier bounds
// where no level qualifies); it gets weights when its height above the bed,
// as a fraction s of the depth, lies in 0..1.
void level_weights(const DumpKind& d) {
  Work& w = g_work;
  const int nlev = N3DLEV;
  for (int L = 2; L <= LA; ++L) {
    const float bed = BELV(L), rhp = RHP(L);
    if (nlev >= 1) {
      // The residual dumps find the bed with the mean depth, the top and
      // the weights with the depth of the present step.
      for (int k = 1; k <= nlev; ++k) {
        const float s = d.residual ? (Z3DMID(k) - bed) / HLPF(L) : (Z3DMID(k) - bed) * rhp;
        if (s >= 0.0f) {
          K3DBOT(L) = k;
          break;
        }
      }
      for (int k = nlev; k >= 1; --k)
        if ((Z3DMID(k) - bed) * rhp <= 1.0f) {
          K3DTOP(L) = k;
          break;
        }
    }
    const std::size_t base = static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(nlev);
    const int lo = std::max(K3DBOT(L), 1), hi = std::min(K3DTOP(L), nlev);
    for (int k = 1; k <= nlev; ++k) {
      const std::size_t i = base + static_cast<std::size_t>(k - 1);
      w.range[i] = 0;
      w.klo[i] = w.khi[i] = 1;
      w.wlo[i] = w.whi[i] = 0.0f;
      if (k < lo || k > hi) continue;
      w.range[i] = 1;
      const float s = (Z3DMID(k) - bed) * rhp;
      if (!(s >= 0.0f && s <= 1.0f)) continue;
      w.range[i] = 2;
      if (KC == 1) {  // one layer: the level takes the layer's value
        w.wlo[i] = 1.0f;
        continue;
      }
      int a = 1;
      if (s >= ZZ(KC)) a = KS;
      else if (s > ZZ(1))
        while (a + 1 < KC && !(ZZ(a) < s && s <= ZZ(a + 1))) ++a;
      const float d_ab = ZZ(a + 1) - ZZ(a);
      w.klo[i] = a;
      w.khi[i] = a + 1;
      w.wlo[i] = (ZZ(a + 1) - s) / d_ab;
      w.whi[i] = (s - ZZ(a)) / d_ab;
    }
  }
}

// Nearest whole number, halves away from zero, of a value held in range.
int nint(float x) {
  if (std::isnan(x)) return 0;
  return static_cast<int>(std::lround(std::clamp(x, -1.0e9f, 1.0e9f)));
}

void write_ints(io::Unit& u, const int* v, int n, const char* fmt) {
  io::FList& list = g_work.list;
  list.clear();
  for (int i = 0; i < n; ++i) list << v[i];
  io::cached_format(fmt).write(u, list);
}

// The mask file: per water cell its column and row and a flag per level,
// 1 inside the water column.
void write_mask(io::Unit& u) {
  Work& w = g_work;
  const int nlev = N3DLEV;
  for (int L = 2; L <= LA; ++L) {
    const std::size_t base = static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(nlev);
    w.list.clear();
    w.list << IL(L) << JL(L);
    for (int k = 0; k < nlev; ++k) {
      const std::size_t i = base + static_cast<std::size_t>(k);
      w.list << (w.range[i] == 2 ? nint(w.wlo[i] + w.whi[i]) : 0);
    }
    io::cached_format("(2I4,2X,72I2)").write(u, w.list);
  }
}

// Indices and scaled values of one row at every level of every water cell.
void interpolate(int row, const float* col) {
  Work& w = g_work;
  const int nlev = N3DLEV, cells = LA - 1;
  const float smax = S3DMAX(row), smin = S3DMIN(row);
  const bool flat = smax == smin;
  for (int L = 2; L <= LA; ++L) {
    const std::size_t base = static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(nlev);
    for (int k = 0; k < nlev; ++k) {
      const std::size_t i = base + static_cast<std::size_t>(k);
      w.index[i] = 0;
      w.value[i] = 0.0f;
      if (w.range[i] == 0) continue;
      float v = 0.0f;
      if (w.range[i] == 2)
        v = w.wlo[i] * col[static_cast<std::size_t>(w.klo[i] - 1) * cells + (L - 2)] +
            w.whi[i] * col[static_cast<std::size_t>(w.khi[i] - 1) * cells + (L - 2)];
      // Equal bounds leave no scale: every level in range takes index 1.
      const int idx = flat ? 1 : nint(254.0f * (v - smin) / (smax - smin)) + 1;
      w.index[i] = std::min(idx, 255);
      w.value[i] = v * smax;
    }
  }
}

// One field file in cell form: a record per water cell, the indices
// (modes 0 to 2) or the scaled values (mode 3) of its levels.
void write_cells(io::Unit& u, int mode) {
  const Work& w = g_work;
  const int nlev = N3DLEV;
  for (int L = 2; L <= LA; ++L) {
    const std::size_t base = static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(nlev);
    if (mode <= 2)
      write_ints(u, w.index.data() + base, nlev, "(72I4)");
    else
      io::cached_format("(72F7.1)").write(u, std::span<const float>(w.value.data() + base, static_cast<std::size_t>(nlev)));
  }
}

// One field file in box form: per level a slice of the window, rows from
// J3DWIN2 down to J3DWIN1, each from column I3DWIN2 down to I3DWIN1. A slice
// holds the cells placed in it (from the model grid, or from the map of
// "GCELLMP.INP" when there is one) and 0 elsewhere; in modes 1 and 2 the
// first slice marks the window's south-west corner with 255 (on the model
// grid only when no water cell lies there).
void write_box(io::Unit& u, int mode) {
  Work& w = g_work;
  const int i1 = I3DWIN1, i2 = I3DWIN2, j1 = J3DWIN1, j2 = J3DWIN2;
  const int ni = i2 - i1 + 1, nj = j2 - j1 + 1;
  if (ni <= 0 || nj <= 0) return;
  const std::size_t area = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
  if (w.ibox.size() < area) w.ibox.resize(area);
  if (w.rbox.size() < area) w.rbox.resize(area);
  const bool mapped = ILXLY != 0 && NGCELL != 0;
  const bool reals = mode == 3;
  const int nlev = N3DLEV;
  const int entries = mapped ? std::min(NGCELL, LGCELL.ubound(1)) : LA - 1;
  auto at = [&](int I, int J) { return static_cast<std::size_t>(I - i1) + static_cast<std::size_t>(ni) * static_cast<std::size_t>(J - j1); };
  for (int k = 1; k <= nlev; ++k) {
    std::fill(w.ibox.begin(), w.ibox.begin() + static_cast<std::ptrdiff_t>(area), 0);
    std::fill(w.rbox.begin(), w.rbox.begin() + static_cast<std::ptrdiff_t>(area), 0.0f);
    for (int n = 1; n <= entries; ++n) {
      int I = 0, J = 0, L = 0;
      if (mapped) {
        I = IGCELL(n), J = JGCELL(n), L = LGCELL(n);
        if (I < 1 || I > ICOLSG || J < 1 || J > JROWSG || L < 2 || L > LA) continue;
      } else {
        L = n + 1, I = IL(L), J = JL(L);
      }
      if (I < i1 || I > i2 || J < j1 || J > j2) continue;
      const std::size_t src = static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(nlev) + static_cast<std::size_t>(k - 1);
      w.ibox[at(I, J)] = w.index[src];
      w.rbox[at(I, J)] = w.value[src];
    }
    if (k == 1 && (mode == 1 || mode == 2)) {
      const bool land = i1 >= 1 && j1 >= 1 && i1 <= ICOLS && j1 <= JROWS && IJCT(i1, j1) == 0;
      if (mapped || land) w.ibox[at(i1, j1)] = 255;
    }
    for (int J = j2; J >= j1; --J) {
      if (reals) {
        w.list.clear();
        for (int I = i2; I >= i1; --I) w.list << w.rbox[at(I, J)];
        io::cached_format("(72F7.1)").write(u, w.list);
      } else {
        w.list.clear();
        for (int I = i2; I >= i1; --I) w.list << w.ibox[at(I, J)];
        io::cached_format("(72I4)").write(u, w.list);
      }
    }
  }
}

void empty_line(io::Unit& u) { u.write_line(""); }

void dump_event(const DumpKind& d) {
  const int set = ++*d.counter;
  const bool named = set <= kLastSet;
  const int nlev = N3DLEV;
  if (set == 1) {
    outfile::recreate(kDiagUnit, d.diagnostic);
  } else {
    outfile::open_append(kDiagUnit, d.diagnostic);
  }
  io::Unit& diag = io::get(kDiagUnit);
  if (set == 1) {
    io::fwrite(diag, "('IAD = ',I5,'  JAD = ',I5)", {I3DWIN2 - I3DWIN1 + 1, J3DWIN2 - J3DWIN1 + 1});
    empty_line(diag);
    empty_line(diag);
  }
  io::fwrite(diag, "(A,I5)", {d.counter_label, set});
  empty_line(diag);
  if (set == 1)
    for (int k = 1; k <= nlev; ++k) io::fwrite(diag, "(I5,F10.4)", {k, Z3DMID(k)});
  if (set == kLastSet + 1 && io::is_open(8))
    io::list_write(8, {std::string(" ") + d.diagnostic + ": EVENT " + std::to_string(set) +
                       " AND LATER WRITE THEIR EXTREMES ONLY; DUMP FILES ARE NUMBERED UP TO 99"});

  const int cells = std::max(LA - 1, 0);
  const bool pass = LA >= 2 && named;
  g_work.size(static_cast<std::size_t>(cells), static_cast<std::size_t>(std::max(nlev, 0)));
  if (pass) level_weights(d);
  if (named) {
    outfile::recreate(kMaskUnit, set_file(d, "CMP", set));
    if (pass) write_mask(io::get(kMaskUnit));
    io::close(kMaskUnit);
  }
  float* col = g_work.column.data();
  for (int row : kWriteOrder) {
    if (I3DVAR(row) <= 0) continue;
    float vmax = -1.0e8f, vmin = 1.0e8f;
    if (cells > 0 && KC >= 1) {
      fill_columns(d, row, col);
      const std::size_t n = static_cast<std::size_t>(cells) * static_cast<std::size_t>(KC);
      for (std::size_t i = 0; i < n; ++i) {
        vmax = std::max(vmax, col[i]);
        vmin = std::min(vmin, col[i]);
      }
    }
    const std::string stem = std::string(d.prefix) + kStem[row];
    io::fwrite(diag, "(A,E12.4,A,E12.4)", {stem + "MAX = ", vmax, "  " + stem + "MIN = ", vmin});
    empty_line(diag);
    const int mode = I3DSCL(row);
    if (mode == 0) S3DMAX(row) = 255.0f, S3DMIN(row) = 0.0f;
    if (mode == 1) S3DMAX(row) = vmax, S3DMIN(row) = vmin;
    if (!named) continue;
    const int unit = kFieldUnit[row];
    outfile::recreate(unit, set_file(d, kStem[row], set));
    // Modes above 3 leave the file empty.
    if (pass && mode <= 3) {
      interpolate(row, col);
      if (I3DGRID == 1) write_box(io::get(unit), mode);
      else write_cells(io::get(unit), mode);
    }
    io::close(unit);
  }
  io::close(kDiagUnit);
}

}  // namespace

void OUT3D() {
  static const DumpKind kind{false, "", "OUT3D.DIA", "NCALL3D = ", &N3DCNT};
  dump_event(kind);
}

void ROUT3D() {
  static const DumpKind kind{true, "R", "ROUT3D.DIA", "NRCAL3D = ", &NR3DCNT};
  dump_event(kind);
}

}  // namespace tamo
