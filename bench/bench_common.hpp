// Pieces the benchmarks share: the median of repeated timings, a closed
// rectangular basin numbered row by row, as the cell map numbers one, set
// directly in the state or built by the grid set-up inside a ring of closed
// cells, and a scratch folder to run in.
#pragma once

#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo::bench {

// printf-style formatting of one line of an input file.
inline std::string fmt(const char* f, auto... v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, v...);
  return buf;
}

// Writes an input file of a benchmark deck; stops the benchmark if it cannot.
inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", p.c_str());
    std::exit(2);
  }
}

// True when the program is asked for its short run ("quick" as the first
// argument): a smaller basin or fewer repetitions, for a check that it runs.
inline bool quick_run(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "quick") == 0; }

// Times time(count) (seconds for count calls) on 1 and on 4 threads into
// ns, per cell-layer of cells per call, and tells whether the 4-thread run
// left field bit for bit as the serial run did.
template <class Array, class Timer>
bool one_and_four_threads(Timer time, int count, double cells, const Array& field, double ns[2]) {
  Array serial;
  bool same = true;
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    ns[t] = time(count) * 1e9 / (cells * count);
    if (t == 0)
      serial = field;
    else
      same = std::memcmp(serial.data(), field.data(), sizeof(float) * field.size()) == 0;
  }
  return same;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median wall time (s) of reps calls of f.
template <class F>
double time_of(int reps, F f) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return median(t);
}

// Median float triad bandwidth a(i) = b(i) + s c(i) on nthreads threads, in
// GB/s (12 bytes per element), over arrays of n elements (well beyond the
// caches): the memory speed beside which a streaming kernel is judged.
inline double float_triad(int nthreads, std::size_t n) {
  static std::vector<float> a, b, c;
  if (a.size() < n) a.resize(n), b.resize(n), c.resize(n);
  float* pa = a.data();
  float* pb = b.data();
  float* pc = c.data();
#pragma omp parallel for schedule(static) num_threads(nthreads)
  for (std::size_t i = 0; i < n; ++i) {
    pa[i] = 0.0f;
    pb[i] = 1.0f;
    pc[i] = 2.0f;
  }
  const float s = 3.0f;
  const double t = time_of(7, [&] {
#pragma omp parallel for schedule(static) num_threads(nthreads)
    for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
  });
  volatile float sink = pa[n / 2];
  (void)sink;
  return 12.0 * double(n) / t * 1e-9;
}

// kc layers of equal thickness (DZC).
inline void equal_layers(int kc) {
  DZC.allocate(kc);
  for (int k = 1; k <= kc; ++k) DZC(k) = 1.0f / static_cast<float>(kc);
}

// nx x ny water cells of kc layers, closed around: the counts, every
// per-cell field sized, the cell map (every cell a full water cell, 5) and
// the neighbour tables.
inline void rectangle_basin(int nx, int ny, int kc) {
  ICOLS = nx;
  JROWS = ny;
  LA = nx * ny + 1;
  LC = LA + 1;
  KC = kc;
  KS = kc > 1 ? kc - 1 : 1;
  allocate_grid_maps();
  size_cell_fields();
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int l = 2 + (j - 1) * nx + (i - 1);
      IL(l) = i, JL(l) = j, LIJMAP(i, j) = l, IJCT(i, j) = 5;
      LNCELL(l) = j < ny ? l + nx : LC;
      LSCELL(l) = j > 1 ? l - nx : LC;
    }
}

// The closure-1 constants of a typical deck on a cold start, with the wall
// proximity of IZGRID 1, and the layer constants they enter.
inline void closure_constants() {
  IRSTIN = 0;
  IZGRID = 1;
  CTE1 = 0.4f, CTE2 = 16.6f, CTE3 = 10.1f, CTE4 = 1.8f, CTE5 = 1.8f, CTE6 = 1.33f, CTE7 = 0.25f;
  CTURBG = 0.0233f;
  QQMIN = 1e-8f, QQLMIN = 1e-12f, TLENMIN = 1e-4f;
  set_layer_constants();
}

// The diagonal neighbours of the cells of rectangle_basin and its faces:
// every face between two water cells open, the outer ones closed.
inline void open_rectangle_faces(int nx, int ny) {
  auto cell = [nx](int i, int j) { return 2 + (j - 1) * nx + (i - 1); };
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int L = cell(i, j);
      LNWCELL(L) = j < ny && i > 1 ? cell(i - 1, j + 1) : LC;
      LSECELL(L) = j > 1 && i < nx ? cell(i + 1, j - 1) : LC;
      SUB(L) = i > 1 ? 1.0f : 0.0f;
      SVB(L) = j > 1 ? 1.0f : 0.0f;
    }
}

// nx x ny cells of dx (m) and kc equal layers, h (m) deep, set directly for
// the transport kernels: the diagonal neighbours, every inner face open,
// every cell open to concentration and wet, areas, spacings and depths of
// all levels; DT = 60 s on a two-level run, diffusivity 1E-3 m2/s.
inline void transport_basin(int nx, int ny, int kc, float dx, float h) {
  rectangle_basin(nx, ny, kc);
  equal_layers(kc);
  set_layer_constants();
  open_rectangle_faces(nx, ny);
  for (int L = 2; L <= LA; ++L) {
    SCONC(L) = 1.0f;
    WETMASK(L) = true;
    CELLAREA(L) = dx * dx;
    RCELLAREA(L) = 1.0f / (dx * dx);
    DYFACU(L) = DXFACV(L) = dx;
    RDXFACU(L) = RDYFACV(L) = 1.0f / dx;
    RAREAU(L) = RAREAV(L) = 1.0f / (dx * dx);
    HP(L) = H1P(L) = H2P(L) = HU(L) = HV(L) = h;
    RHP(L) = RHU(L) = RHV(L) = 1.0f / h;
  }
  LNCELL(LC) = LSCELL(LC) = 1;
  WTLBOT.allocate(kc);
  WTLTOP.allocate(kc);
  DT = 60.0f;
  DT2 = 120.0f;
  N = 1;
  I2TLMODE = 1;
  IRESAVG = 0;
  AB.fill(1e-3f);
}

// Step-averaged flows of the transport basin: a basin-wide gyre reversing
// with depth (Courant numbers up to about 0.5 at a 60 s step in 100 m
// cells), a depth-varying exchange that drives vertical flow, and the
// surface that follows, with every layer's continuity closed.
inline void gyre_flows(int nx, int ny, int kc, float dx, float h) {
  const float pi = 3.14159265f;
  auto cell = [nx](int i, int j) { return 2 + (j - 1) * nx + (i - 1); };
  auto psi = [&](int i, int j, int k) {
    if (i <= 1 || i >= nx + 1 || j <= 1 || j >= ny + 1) return 0.0f;
    return 2000.0f * std::sin(pi * float(i - 1) / nx) * std::sin(pi * float(j - 1) / ny) *
           (1.0f - 2.0f * float(k - 1) / float(kc - 1));
  };
  for (int k = 1; k <= kc; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int L = cell(i, j);
        UHDY2(L, k) = psi(i, j + 1, k) - psi(i, j, k);
        VHDX2(L, k) = -(psi(i + 1, j, k) - psi(i, j, k));
        if (i > 1) UHDY2(L, k) += 5.0f * std::cos(pi * float(k) / kc);
        U2(L, k) = UHDY2(L, k) / (dx * h);
        V2(L, k) = VHDX2(L, k) / (dx * h);
      }
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    double sum = 0.0;
    for (int k = 1; k <= kc; ++k)
      sum += DZC(k) * (UHDY2(L, k) - UHDY2(L + 1, k) + VHDX2(L, k) - VHDX2(LN, k));
    HP(L) = H1P(L) + DT * RCELLAREA(L) * float(sum);
    RHP(L) = 1.0f / HP(L);
    const float dh = (HP(L) - H1P(L)) / DT;
    W2(L, 0) = 0.0f;
    for (int k = 1; k < kc; ++k)
      W2(L, k) = W2(L, k - 1) +
                 DZC(k) * (RCELLAREA(L) * (UHDY2(L, k) - UHDY2(L + 1, k) + VHDX2(L, k) -
                                          VHDX2(LN, k)) -
                           dh);
    W2(L, kc) = 0.0f;
  }
}

// The two dummy cells as each other's north and south neighbours: cell 1
// (land) looks to LC and LC to cell 1.
inline void link_dummy_cells() {
  LNCELL(1) = LSCELL(1) = LC;
  LNCELL(LC) = LSCELL(LC) = 1;
}

// ni x nj water cells of dx (m) inside a ring of closed cells, kc equal
// layers, set up as the main program sets up a deck: the cell map, the
// default cell sizes, then cell(l) for every cell (its static depth HSTATIC
// and bottom BELV at least), the defaults of the state, the face set-up,
// the layer constants and the derived cell and face geometry. The controls
// the sizes read (ZRADD, ZRFAC, DEPFAC, ...) are the caller's to set first.
inline void ringed_basin(int ni, int nj, int kc, float dx, const std::function<void(int)>& cell) {
  ICOLS = ni + 2;
  JROWS = nj + 2;
  allocate_grid_maps();
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i)
      IJCT(i, j) = (i == 1 || j == 1 || i == ICOLS || j == JROWS) ? 9 : 5;
  LC = ni * nj + 2;
  KC = kc;
  KS = kc - 1;
  equal_layers(kc);
  DXCON = DYCON = dx;
  DXYFAC = 1.0f;
  CELLMAP();
  set_default_cell_sizes();
  for (int l = 1; l <= LC; ++l) cell(l);
  AINIT();
  SETBC();
  set_layer_constants();
  set_cell_face_geometry();
}

// Runs fn in a fresh folder made under the temporary directory from the
// name given, with "TAMO.OUT" and "TAMOLOG.OUT" open when logs is set, then
// closes every unit, returns to the folder it started in and removes the
// new one. A model stop is reported on the error channel; returns 1 then
// (or when the folder cannot be made), else what fn returns.
inline int run_in_scratch(const char* name, bool logs, const std::function<int()>& fn) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  int status = 0;
  try {
    if (logs) {
      io::OpenOptions fresh;
      fresh.status = io::FileStatus::Replace;
      io::open(7, "TAMO.OUT", fresh);
      io::open(8, "TAMOLOG.OUT", fresh);
    }
    status = fn();
  } catch (const RunStop& s) {
    std::fprintf(stderr, "benchmark stopped: %s\n", s.reason.c_str());
    status = 1;
  }
  io::close_all();
  fs::current_path(here);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}

// Generalized vertical layers of the nx x ny rectangle from the layer
// files: every cell on the variable scheme with count(i, j) active layers,
// set up by SETGVC in a scratch folder.
inline void gvc_layers(int nx, int ny, const std::function<int(int, int)>& count) {
  IGVCOPT = 0;
  run_in_scratch("bench_gvc", true, [&] {
    std::string cells = "C\nC\nC\nC\n", layers = "C\nC\nC\nC\n";
    for (int i1 = 1; i1 <= nx; i1 += 120)
      for (int j = ny; j >= 1; --j) {
        std::string row = fmt("%3d  ", j % 1000);
        for (int i = i1; i <= std::min(i1 + 119, nx); ++i) row += '1';
        cells += row + "\n";
      }
    for (int l = 2; l <= LA; ++l) layers += fmt("%d %d %d\n", IL(l), JL(l), count(IL(l), JL(l)));
    write_file("CELLGVC.INP", cells);
    write_file("GVCLAYER.INP", layers);
    SETGVC();
    return 0;
  });
}

// The surface forcing fields the free-surface steps read (wind, stress,
// evaporation, air pressure, soil water), sized to the grid and zero.
inline void surface_forcing_fields() {
  for (RArr1* a : {&WINDSPD, &TAUSX, &TAUSY, &EVAPFLX, &CEVAP, &VAPRES, &ATMPRES, &AGWELV,
                   &AGWELV1, &AGWELV2})
    a->allocate(LC);
}

// Face depths of the present and previous level as the means of the cell
// depths HP (a face on the ring takes its water cell's depth), and the
// reciprocals of the cell and face depths.
inline void face_depths_from_cells() {
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    HU(L) = H1U(L) = 0.5f * (HP(L) + (IL(L) > 2 ? HP(L - 1) : HP(L)));
    HV(L) = H1V(L) = 0.5f * (HP(L) + (LS > 1 && LS < LC ? HP(LS) : HP(L)));
    RHU(L) = RH1U(L) = 1.0f / HU(L);
    RHV(L) = RH1V(L) = 1.0f / HV(L);
    RHP(L) = 1.0f / HP(L);
  }
}

}  // namespace tamo::bench
