// Speed of the whole model start-up on a large estuary.
//
// Writes, in a fresh temporary directory, the input of a rectangular
// estuary of NI x NJ water cells of 500 m by 500 m (default 400 x 250 =
// 100,000 cells) with KC sigma layers (default 5), laid out as the example
// estuary of examples/estuary: a channel along the x axis, 10 m deep at the
// mouth (the west end) shoaling to 3 m at the head and 15% shallower at the
// banks, so that the shallowest cells (2.55 m) stay wet through the low
// water of the tide (the deck has no wetting and drying); an M2 tide of
// 1.2 m on every west boundary cell on the mean sea level of "PSER.INP"; a
// river of 150 to 250 m3/s entering at the head
// ("QSER.INP"); ocean salinity of 31 PSU at the bed and 29 at the surface
// at the mouth, and an initial salinity field ("SALT.INP") falling to fresh
// water 60% of the way up. The files are "TAMO.INP", "CELL.INP" (one
// digit per grid cell, rows from the north, the digits from column 6, in
// blocks of 640 grid columns),
// "DXDY.INP" (one record per water cell in cell order), "SALT.INP",
// "PSER.INP" and "QSER.INP".
//
// It then runs the real start-up in that directory, in this process, with
// tamo::run_program(): the control file and the satellite files are read,
// the grid, the initial state and the free-surface coefficients are built,
// and the two-time-level driver runs the deck's tidal cycles. The expected
// end is status 0 with the driver's first line " N =         0" in
// "TIME.LOG". The wall time of the whole call (start-up and time loop) is
// reported.
//
// Before that, a child process runs the same start-up sequence step by step
// (the steps in the order the main program calls them; the sequence is
// copied here, so a step added to the main program must be added here too)
// to time each step up to the driver, and then solves a free-surface system
// of the model with the conjugate-gradient solvers: the system the first
// step forms from the static face conductances (the start-up leaves it
// unformed for the conjugate-gradient option), right side from a known
// surface potential, a zero first guess, the run's tolerance, best of three
// solves.
// The child is a separate process so that the in-process run starts from a
// clean model state.
//
// The model's console output goes to "CONSOLE.TXT" (the child's to
// "CONSOLE-PHASES.TXT") in the directory; the directory is removed at the
// end unless --keep is given.
//
// With --table it runs instead the table of one-step decks (65x49x21,
// 200x200x10 and 400x400x10 cells and layers; the first alone with
// "--table quick"), each with the residual averaging off and on, each run
// by the model program (serial) in a process of its own, and reports the
// wall time of the whole run and the peak resident size, per cell-layer;
// the start-up is the time to the driver's first line of "TIME.LOG" (to the
// millisecond of its clock).
//
// Usage: bench_startup [NI NJ KC] [--keep]   (--keep leaves the directory)
//        bench_startup --table [quick] [--keep]
#include <fcntl.h>
#include <omp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "control/tamo_main.hpp"
#include "control/timing_report.hpp"
#include "input/control_file.hpp"
#include "input/inread.hpp"
#include "input/series.hpp"
#include "platform/clock.hpp"
#include "platform/fpmode.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace fs = std::filesystem;

namespace {

using tamo::bench::fmt;
using tamo::bench::write_file;

// ---------------------------------------------------------------------------
// The model and its input files.

struct Model {
  int ni = 400;  // water cells along the channel
  int nj = 250;  // water cells across it
  int kc = 5;    // sigma layers
  bool one_step = false;  // one step of 60 s in place of four tidal cycles
  int iresavg = 0;        // residual averaging of card 4: 0 every period, 2 off


  int icols() const { return ni + 2; }  // a ring of closed cells round the water
  int jrows() const { return nj + 2; }
  int cells() const { return ni * nj; }
  int jmid() const { return 2 + nj / 2; }
};

constexpr double kCell = 500.0;  // cell size (m)

// Static depth (m) of water cell (i, j): 10 m at the mouth to 3 m at the
// head, 15% shallower at the banks than on the centre line. With the wave
// the closed head reflects, the surface of a short estuary falls to about
// 2.3 m below the mean level at low water: the shallowest bank cells
// (2.55 m) keep water (30% shallower banks, 2.1 m, fall dry).
double depth_at(const Model& m, int i, int j) {
  const double x = double(i - 2) / std::max(m.ni - 1, 1);
  const double y = m.nj > 1 ? (2.0 * (j - 2) / (m.nj - 1) - 1.0) : 0.0;
  return (10.0 - 7.0 * x) * (1.0 - 0.15 * y * y);
}

// Initial salinity (PSU) of layer k (1 = bottom) of water cell (i, j):
// 31.5 at the bed and 28.5 at the surface at the mouth, falling linearly to
// fresh water 60% of the way up the channel.
double salinity_at(const Model& m, int i, int k) {
  const double x = double(i - 2) / std::max(m.ni - 1, 1);
  const double f = std::max(0.0, 1.0 - x / 0.6);
  const double z = m.kc > 1 ? double(k - 1) / (m.kc - 1) : 0.5;
  return f * (31.5 - 3.0 * z);
}

// Value lines of the cards of "TAMO.INP", by card number and occurrence of
// that number in the card table (numbers 11, 42, 66 and 71 repeat). A card
// missing here has no value lines: a row-card with no rows, or a card whose
// reader reads nothing for this model (the sediment and toxic cards).
std::map<std::pair<int, int>, std::string> card_values(const Model& m) {
  std::map<std::pair<int, int>, std::string> v;
  auto rows = [](int n, auto row) {
    std::string s;
    for (int r = 1; r <= n; ++r) s += row(r) + "\n";
    return s;
  };
  const int I = m.icols(), J = m.jrows(), jm = m.jmid();
  const std::string passed = "NO SEDIMENT CLASSES: LINE PASSED OVER";

  v[{1, 1}] = "0 0 0 1 0 0 1 1 0";  // sigma layers, two-level explicit, one thread, serial constituents
  v[{2, 1}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{3, 1}] = "1.8 1.E-9 500 9 1.8 1.E-12 1000 0 0 0 0.";
  v[{4, 1}] = fmt("0 %d 0 0 0. 0. 0 0", m.iresavg);
  v[{5, 1}] = "0 0 0 0 0 1 0 0 0 0 0 0";
  v[{6, 1}] = "1 1 0 0 0 0 0 0 0 0\n1 1 0 0 0 0 0 0 0 0\n" +
              rows(7, [](int) { return std::string("0 0 0 0 0 0 0 0 0 0"); });
  // Four M2 cycles of 744 steps of 60 s, or one period of one step of 60 s.
  v[{7, 1}] = m.one_step ? "1 1 0 1 0 8 0 1 1 1 0" : "4 744 0 1 0 8 0 1 744 1 0";
  v[{8, 1}] = m.one_step ? "86400. 0. 60. 9.0E-5 0 1 0 0 0. 0. 0." : "86400. 0. 44712. 9.0E-5 0 1 0 0 0. 0. 0.";
  v[{9, 1}] = fmt("%d %d %d %d 0 1 %d 0 0 0 0 0. 0.", I, J, m.cells() + 2, m.cells(), m.cells());
  v[{901, 1}] = fmt("%d 0 0 0. 0. 0", m.kc);
  // Equal layers; the top one takes what rounding leaves so they sum to 1.
  const double dz = std::floor(1e7 / m.kc) / 1e7;
  v[{10, 1}] = rows(m.kc, [&](int k) { return fmt("%d %.7f", k, k < m.kc ? dz : 1.0 - (m.kc - 1) * dz); });
  v[{11, 1}] = "500. 500. 1. 0 0. 1. 0.5 0. 1. 0.1 0.15 0. 1.";
  v[{11, 2}] = "0 0. 0. 0. 0. 0. 0. 0. 0.";
  v[{11, 3}] = "0 0 0.";
  // Full closure part of the vertical mixing, wall-proximity dissipation of
  // the length scale, and the closure constants: von Karman 0.4, B1 16.6,
  // B2 10.1, E1 1.8, E3 0.25, E2 1.33, E4 0.25, GH bound 0.0233 and floors.
  v[{12, 1}] = "1. 0.2 1.E-4 1.E-6 1.E-4 1.E-6 0. 1. 0.";
  v[{121, 1}] = "1 0 0 0 0 0 1 0 0.";
  v[{13, 1}] = "0.4 16.6 10.1 1.8 1. 0.25 1.33 0.25 0.0233 1.E-8 1.E-12 1.E-4";
  v[{14, 1}] = "1 0 0 0 0 0 0 0 0 0";
  v[{15, 1}] = "'M2'  44712.";
  v[{16, 1}] = fmt("0 %d 0 0 1 0 1 0.", m.nj);  // every west cell prescribes the surface
  v[{17, 1}] = "1 'M2 MOUTH' 1.2 0.";
  v[{19, 1}] = rows(m.nj, [](int r) { return fmt("2 %d 1 1 1", r + 1); });
  v[{211, 1}] = "0 0 0 0 0";
  v[{22, 1}] = "0 0 0 0 0 0 0 0 0 0 0 0 0";
  v[{23, 1}] = "1 0 1 0 0 0 0 0";
  v[{24, 1}] = fmt("%d %d 0. 0 0 1 0 0 0 0 0 0 0 1.", I - 1, jm);  // the river at the head
  v[{25, 1}] = "0. 20. 0. 0.";
  v[{26, 1}] = passed;
  v[{46, 1}] = fmt("1. 20. 0. 0 0 0. 0 %d 0 0", m.nj);
  v[{461, 1}] = "0 0 0 0 0 0. 0. 0. 0. 0. 0.";
  v[{52, 1}] = rows(m.nj, [](int r) { return fmt("2 %d 60 0 0 0 0 0 0 0", r + 1); });
  v[{53, 1}] = rows(m.nj, [](int) { return std::string("31. 20. 0. 0."); });
  v[{54, 1}] = rows(m.nj, [&](int) { return passed; });
  v[{55, 1}] = rows(m.nj, [](int) { return std::string("29. 20. 0. 0."); });
  v[{56, 1}] = rows(m.nj, [&](int) { return passed; });
  v[{66, 2}] = "0 0. 0 0 0 0 0 0 0";
  v[{67, 1}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{69, 1}] = "-76.5 0.3425 0. 38.2 0.2700 0.";
  v[{70, 1}] = "0 0 744 0. 10. 1 1 0 1 0 0";
  v[{71, 1}] = "1 4 0 1\n" + rows(6, [](int) { return std::string("0 0 0 0"); });
  v[{71, 2}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{71, 3}] = "0 0 0. 0.";
  v[{72, 1}] = "1 12 0 1";
  v[{73, 1}] = "1 4 0 1";
  v[{74, 1}] = "1 4 2 0 0\n" + rows(6, [](int) { return std::string("0 0 0 0 0"); });
  v[{75, 1}] = fmt("0. %d 'ALONG THE CHANNEL'", m.ni);
  v[{76, 1}] = rows(m.ni, [&](int r) { return fmt("0. %4d %4d", r + 1, jm); });
  v[{77, 1}] = "1 4 2 0";
  v[{78, 1}] = fmt("0. %d 90. 'ACROSS THE MOUTH'", m.nj);
  v[{79, 1}] = rows(m.nj, [&](int r) { return fmt("0. %4d %4d", std::min(4, m.ni + 1), r + 1); });
  v[{80, 1}] = fmt("0 0 0 10 0 1 %d 1 %d 0 2. -10.", I, J);
  v[{81, 1}] = "'U' 0 0 0. 0.\n'V' 0 0 0. 0.\n'W' 0 0 0. 0.\n'SAL' 0 0 0. 0.\n'TEM' 0 0 0. 0.\n"
               "'DYE' 0 0 0. 0.\n'SED' 0 0 0. 0.\n'SND' 0 0 0. 0.\n'TOX' 0 0 0. 0.";
  const int imid = 2 + m.ni / 2, ihead = I - 2;
  // The harmonic fit at three places, off in the one-step decks (it needs
  // three samples).
  v[{82, 1}] = m.one_step ? "0 3 2 0 0" : "1 3 2 0 0";
  v[{83, 1}] = fmt("3 %d 1 1 1 0 'MOUTH'\n%d %d 1 1 1 0 'MIDDLE'\n%d %d 1 1 1 0 'HEAD'", jm, imid,
                   jm, ihead, jm);
  v[{84, 1}] = "1 3 0 0 12 1 3600.";
  v[{85, 1}] = "1 1";
  v[{86, 1}] = "1 1 0. 1000.";
  v[{87, 1}] = fmt("3 %d 1 1 1 0 1 0 0 0 0 'MOUTH'\n%d %d 1 1 1 0 1 0 0 0 0 'MIDDLE'\n"
                   "%d %d 1 1 1 0 1 0 0 0 0 'HEAD'",
                   jm, imid, jm, ihead, jm);
  v[{88, 1}] = "0 0 0 86400. 0.";
  return v;
}

// "TAMO.INP": 18 header lines, the title, then every card of the model's
// card table with its comment lines (the count the table gives) and its
// value lines. The cards read only in the version-2 sediment mode are left
// out, as the deck runs in the first mode.
std::string control_file(const Model& m) {
  std::string s = "C TAMO.INP: MASTER CONTROL FILE OF THE LARGE ESTUARY OF THE START-UP BENCHMARK\n";
  s += fmt("C %d X %d WATER CELLS OF 500 M, %d SIGMA LAYERS\n", m.ni, m.nj, m.kc);
  for (int i = 3; i <= 18; ++i) s += "C\n";
  s += "LARGE ESTUARY: M2 TIDE, RIVER INFLOW, SALINITY\n";
  const auto values = card_values(m);
  std::map<int, int> seen;
  for (const tamo::CardEntry& c : tamo::control_card_table()) {
    if (c.active) continue;
    const int occurrence = ++seen[c.number];
    for (int k = 1; k <= c.comments; ++k)
      s += k == 1 ? fmt("C CARD %d\n", c.number) : std::string("C\n");
    auto it = values.find({c.number, occurrence});
    if (it == values.end()) continue;
    s += it->second;
    if (s.back() != '\n') s += '\n';
  }
  return s;
}

// "CELL.INP": rows from the north, the row number in 3 columns (4 when the
// grid has more than 999 rows), two blanks, one digit per grid column in
// blocks of 640 columns; 5 water, 9 the closed ring round it.
std::string cell_file(const Model& m) {
  const int I = m.icols(), J = m.jrows();
  std::string s = "C CELL.INP: CELL TYPES, ONE DIGIT PER GRID CELL\nC 5 WATER CELL, 9 CLOSED CELL\n"
                  "C ROWS FROM THE NORTH\nC\n";
  const char* head = J > 999 ? "%4d  " : "%3d  ";
  for (int i0 = 1; i0 <= I; i0 += 640) {
    const int i1 = std::min(i0 + 639, I);
    for (int j = J; j >= 1; --j) {
      s += fmt(head, j);
      for (int i = i0; i <= i1; ++i) s += (i == 1 || i == I || j == 1 || j == J) ? '9' : '5';
      s += '\n';
    }
  }
  return s;
}

// "DXDY.INP": I, J, DX, DY, static depth, bottom elevation and roughness
// height of every water cell, in cell order (rows from the south, each from
// west to east).
std::string dxdy_file(const Model& m) {
  std::string s = "C DXDY.INP: CELL SIZES, STATIC DEPTHS, BOTTOM ELEVATIONS AND ROUGHNESS\n"
                  "C ONE RECORD PER WATER CELL; DEPTHS AND ELEVATIONS IN M\nC\n"
                  "C    I    J        DX        DY     DEPTH      BELV    ZROUGH\n";
  s.reserve(s.size() + std::size_t(m.cells()) * 61);
  for (int j = 2; j <= m.nj + 1; ++j)
    for (int i = 2; i <= m.ni + 1; ++i) {
      const double h = depth_at(m, i, j);
      s += fmt("%5d%5d%10.1f%10.1f%10.3f%10.3f%10.3f\n", i, j, kCell, kCell, h, -h, 0.02);
    }
  return s;
}

// "SALT.INP": the layout switch 1, then per water cell in cell order L, I,
// J and the salinity of every layer from the bottom up.
std::string salt_file(const Model& m) {
  std::string s = "C SALT.INP: INITIAL SALINITY (PSU) PER WATER CELL, BOTTOM LAYER FIRST\n"
                  "C RECORDS IN CELL ORDER: ROW BY ROW FROM THE SOUTH, WEST TO EAST\n"
                  "C LAYOUT SWITCH 1: EACH RECORD BEGINS WITH L, I, J\nC\n1\n";
  s.reserve(s.size() + std::size_t(m.cells()) * (15 + 11 * m.kc + 1));
  int l = 2;
  for (int j = 2; j <= m.nj + 1; ++j)
    for (int i = 2; i <= m.ni + 1; ++i, ++l) {
      s += fmt("%6d%5d%5d", l, i, j);
      for (int k = 1; k <= m.kc; ++k) s += fmt("%11.4f", salinity_at(m, i, k));
      s += '\n';
    }
  return s;
}

std::string pser_file() {
  return "C PSER.INP: WATER-LEVEL SERIES OF THE OPEN BOUNDARY AT THE MOUTH\n"
         "C ONE SERIES: THE MEAN SEA LEVEL, HELD AT 0 M\nC\nC\nC\nC\nC\nC\nC\nC\n"
         "0  2  86400.  0.  1.  0.  0.   MEAN SEA LEVEL AT THE MOUTH\n0.    0.\n10.   0.\n";
}

std::string qser_file(const Model& m) {
  std::string s = "C QSER.INP: RIVER INFLOW AT THE HEAD OF THE ESTUARY\nC TOTAL FLOW SPLIT OVER THE LAYERS\n";
  for (int i = 3; i <= 14; ++i) s += "C\n";
  s += "1  5  86400.  0.  1.  0.  0    RIVER FLOW\n";
  const double f = std::floor(1e7 / m.kc) / 1e7;
  for (int k = 1; k <= m.kc; ++k) s += fmt("%.7f  ", k < m.kc ? f : 1.0 - (m.kc - 1) * f);
  s += "\n0.    150.\n1.    200.\n2.    250.\n3.    200.\n10.   150.\n";
  return s;
}

// Writes the six files; returns their names with their sizes in bytes.
std::vector<std::pair<std::string, std::uintmax_t>> write_model(const fs::path& dir, const Model& m) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"TAMO.INP", control_file(m)}, {"CELL.INP", cell_file(m)}, {"DXDY.INP", dxdy_file(m)},
      {"SALT.INP", salt_file(m)},    {"PSER.INP", pser_file()},  {"QSER.INP", qser_file(m)}};
  std::vector<std::pair<std::string, std::uintmax_t>> sizes;
  for (const auto& [name, text] : files) {
    write_file(dir / name, text);
    sizes.emplace_back(name, text.size());
  }
  return sizes;
}

// ---------------------------------------------------------------------------
// Running the model.

// The model's console (standard output) sent to a file, and standard input
// from /dev/null so that no warning waits for the Enter key.
class ConsoleToFile {
 public:
  explicit ConsoleToFile(const fs::path& file) {
    std::fflush(stdout);
    saved_out_ = dup(1);
    saved_in_ = dup(0);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(fd, 1);
    dup2(null, 0);
    close(fd);
    close(null);
  }
  ~ConsoleToFile() {
    std::fflush(stdout);
    dup2(saved_out_, 1);
    dup2(saved_in_, 0);
    close(saved_out_);
    close(saved_in_);
  }

 private:
  int saved_out_ = -1, saved_in_ = -1;
};

bool file_has(const fs::path& p, const std::string& what) {
  std::ifstream in(p, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find(what) != std::string::npos;
}

// One step of the start-up and its wall time.
struct Phase {
  const char* name;
  double seconds;
};

// The start-up sequence of the main program, step by step, each timed, up
// to the choice of the driver (the time loop is not part of the start-up).
// The files the main program keeps open for the whole run (the listing, the
// log and the time line) are opened first as it opens them. Returns the
// steps' times.
std::vector<Phase> timed_startup() {
  std::vector<Phase> phases;
  auto step = [&](const char* name, auto&& f) {
    const double t0 = tamo::monotonic_seconds();
    f();
    phases.push_back({name, tamo::monotonic_seconds() - t0});
  };
  std::string title;
  try {
    step("run files, floating-point mode", [] {
      tamo::init_floating_point_mode();
      tamo::set_run_start();
      tamo::io::OpenOptions fresh;
      fresh.status = tamo::io::FileStatus::Replace;
      tamo::io::open(7, "TAMO.OUT", fresh);
      tamo::io::open(8, "TAMOLOG.OUT", fresh);
      tamo::io::open(9, "TIME.LOG", fresh);
      tamo::IMODEV2 = 0;
    });
    // The control file and the satellite files (one call: the reader's own
    // constants are set inside it).
    step("INREAD (cards + satellite files)", [&] { tamo::INREAD(title); });
    step("DXDYSMOOTH", [] {
      if (tamo::INEWDXDY > 0) tamo::DXDYSMOOTH();
    });
    step("derive_run_constants", [] { tamo::derive_run_constants(); });
    step("check_series_coverage", [] { tamo::check_series_coverage(); });
    step("AINIT", [] { tamo::AINIT(); });
    step("set_cell_coordinates", [] { tamo::set_cell_coordinates(); });
    step("read_corner_zone_angle_inputs", [] { tamo::read_corner_zone_angle_inputs(); });
    step("SETBC", [] { tamo::SETBC(); });
    step("set_layer_constants", [] { tamo::set_layer_constants(); });
    step("SETGVC", [] {
      if (tamo::IGVC == 1) tamo::SETGVC();
    });
    step("set_grid_metrics", [] { tamo::set_grid_metrics(); });
    step("select_restart_reader", [] { tamo::select_restart_reader(); });
    step("set_initial_fields", [] { tamo::set_initial_fields(); });
    step("set_3d_output_levels", [] { tamo::set_3d_output_levels(); });
    step("set_cell_face_geometry", [] { tamo::set_cell_face_geometry(); });
    step("build_volume_tables", [] { tamo::build_volume_tables(); });
    step("set_initial_surface_system", [] { tamo::set_initial_surface_system(); });
    step("startup_echoes", [] { tamo::startup_echoes(); });
  } catch (const tamo::RunStop&) {
    // A stop of the start-up, which the whole run reports.
  }
  return phases;
}

// A solve of the model's free-surface system: the five-point system of the
// static face conductances over one step DT (neighbour coefficients
// -g DT**2 times the face conductance over the cell area, none at a
// prescribed-elevation cell, the centre 1 less their sum), in the solver's
// quarter-scaled copy CGCC..CGCN. The right side is A times a known surface
// potential (a 0.5 m tidal slope along the channel, P = g * elevation,
// m2/s2), the first guess zero. Returns false when the solver stopped the
// run.
struct SolveResult {
  const char* name;
  double seconds;
  int iterations;
  float rsq;
  double max_error;  // largest |P - P*| over the water cells (m2/s2)
  bool ok;
};

SolveResult free_surface_solve(const char* name, void (*solver)(int)) {
  using namespace tamo;
  allocate_solver_arrays();
  const float gdt2 = G * DT * DT;
  for (int l = 2; l <= LA; ++l) {
    const float f = -0.25f * gdt2 * PBMASK(l) * RCELLAREA(l);
    CGCS(l) = f * FCONDV(l);
    CGCW(l) = f * FCONDU(l);
    CGCE(l) = f * FCONDU(l + 1);
    CGCN(l) = f * FCONDV(LNCELL(l));
    CGCC(l) = 1.0f - CGCS(l) - CGCW(l) - CGCE(l) - CGCN(l);
    CGCCI(l) = 1.0f / CGCC(l);
  }
  std::vector<float> exact(std::size_t(LC) + 1, 0.0f);
  for (int l = 2; l <= LA; ++l) {
    const double x = double(IL(l) - 2) / std::max(ICOLS - 3, 1);
    exact[l] = float(G * 0.5 * (1.0 - x));
  }
  for (int l = 2; l <= LA; ++l)
    CGFP(l) = CGCC(l) * exact[l] + CGCS(l) * exact[LSCELL(l)] + CGCW(l) * exact[l - 1] +
              CGCE(l) * exact[l + 1] + CGCN(l) * exact[LNCELL(l)];
  // The surface of a prescribed-elevation cell is known: its link from an
  // interior neighbour moves to that neighbour's right side, which leaves
  // the symmetric system the conjugate gradients need.
  auto cut = [&](int l, int n, float& c) {
    if (n < 2 || n > LA || PBMASK(n) != 0.0f || PBMASK(l) == 0.0f) return;
    CGFP(l) -= c * exact[n];
    c = 0.0f;
  };
  for (int l = 2; l <= LA; ++l) {
    cut(l, LSCELL(l), CGCS(l));
    cut(l, l - 1, CGCW(l));
    cut(l, l + 1, CGCE(l));
    cut(l, LNCELL(l), CGCN(l));
  }
  // Best of three solves from the same zero guess (the first also starts
  // the thread pool of the parallel solver).
  SolveResult r{name, 1e30, 0, 0.0f, 0.0, true};
  for (int rep = 0; rep < 3 && r.ok; ++rep) {
    for (int l = 1; l <= LC; ++l) P(l) = 0.0f;
    const double t0 = monotonic_seconds();
    try {
      solver(2);
    } catch (const RunStop&) {
      r.ok = false;
    }
    r.seconds = std::min(r.seconds, monotonic_seconds() - t0);
  }
  r.iterations = ITER;
  r.rsq = RSQ;
  for (int l = 2; l <= LA; ++l) r.max_error = std::max(r.max_error, double(std::fabs(P(l) - exact[l])));
  return r;
}

// The child: the timed start-up sequence and the solves, reported on the
// bench's standard output.
int phase_child(const fs::path& dir) {
  std::vector<Phase> phases;
  std::vector<SolveResult> solves;
  {
    ConsoleToFile console(dir / "CONSOLE-PHASES.TXT");
    phases = timed_startup();
    if (tamo::LA > 2 && tamo::CGCC.allocated()) {
      solves.push_back(free_surface_solve("CONGRAD (1 thread)", tamo::CONGRAD));
      // With the deck's NDM = 1 and NTHRQ = 0 the parallel solver runs one
      // domain on one thread; then with NTHRQ = 4 (four domains on four
      // threads: more threads than free cores make every barrier of the
      // iteration wait on a descheduled thread on a shared machine).
      solves.push_back(free_surface_solve("CONGRAD_PAR NTHRQ=0", tamo::CONGRAD_PAR));
      const int saved = tamo::NTHRQ;
      tamo::NTHRQ = std::min(4, omp_get_num_procs());
      static std::string label;
      label = fmt("CONGRAD_PAR NTHRQ=%d", tamo::NTHRQ);
      solves.push_back(free_surface_solve(label.c_str(), tamo::CONGRAD_PAR));
      tamo::NTHRQ = saved;
    }
    tamo::io::close_all();
  }
  double total = 0.0;
  for (const Phase& p : phases) total += p.seconds;
  std::printf("\nStart-up steps (separate process, same sequence as the main program):\n");
  for (const Phase& p : phases)
    if (p.seconds >= 0.0005 || p.seconds / std::max(total, 1e-9) > 0.01)
      std::printf("  %-36s %9.3f s  %5.1f%%\n", p.name, p.seconds, 100.0 * p.seconds / total);
  std::printf("  %-36s %9.3f s\n", "sum of the steps", total);
  if (!solves.empty()) {
    std::printf("\nOne free-surface solve on the model's system (%d water cells, RSQTOL %.1e, MAXITER %d):\n",
                tamo::LA - 1, double(tamo::RSQTOL), tamo::MAXITER);
    for (const SolveResult& s : solves)
      std::printf("  %-22s %8.4f s  %5d iterations  %6.1f ns/cell/iter  RSQ %.2e  max |P-P*| %.2e m2/s2%s\n",
                  s.name, s.seconds, s.iterations,
                  1e9 * s.seconds / std::max(1, s.iterations) / std::max(1, tamo::LA - 1), double(s.rsq),
                  s.max_error, s.ok ? "" : "  (SOLVER STOPPED)");
  }
  std::fflush(stdout);
  return 0;
}

std::string human(std::uintmax_t bytes) {
  if (bytes >= 1u << 20) return fmt("%.1f MB", bytes / 1048576.0);
  if (bytes >= 10u << 10) return fmt("%.1f kB", bytes / 1024.0);
  return fmt("%ju B", bytes);
}

// ---------------------------------------------------------------------------
// The memory table: one-step decks of three sizes, each written and run in
// child processes of its own so that the peak resident size (from wait4) is
// that run's alone.

struct TableRow {
  double seconds = 0.0;  // wall time of run_program()
  double startup = 0.0;  // of which the start-up, to the driver's step-0 line of "TIME.LOG"
  double peak_mb = 0.0;  // peak resident size of the run's process
  bool ok = false;
};

TableRow table_run(const Model& m, bool keep) {
  TableRow row;
  std::string templ = (fs::temp_directory_path() / "tamo_bench_startup_XXXXXX").string();
  if (!mkdtemp(templ.data())) return row;
  const fs::path dir = templ;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    write_model(dir, m);
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // The model program itself, serial, so that the peak is what a modeller's
  // run of the deck holds (a fork of this program would also hold the pages
  // this program had touched).
  const double w0 = tamo::wall_seconds_since_midnight();
  const double t0 = tamo::monotonic_seconds();
  pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int out = open("CONSOLE.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("OMP_NUM_THREADS", "1", 1);
    execl(TAMO_EXE, "tamo", static_cast<char*>(nullptr));
    _exit(127);
  }
  struct rusage use {};
  if (pid > 0) wait4(pid, &wstatus, 0, &use);
  const double seconds = tamo::monotonic_seconds() - t0;
  row.ok = pid > 0 && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  row.seconds = seconds;
  // The driver's step-0 line carries the time of day (HHMMSS.mmm).
  row.startup = -1.0;
  std::ifstream log(dir / "TIME.LOG");
  std::string line;
  std::getline(log, line);
  const auto at = line.find("TIME = ");
  if (at != std::string::npos) {
    const double hms = std::atof(line.c_str() + at + 7);
    const double w = std::floor(hms / 10000) * 3600 + std::fmod(std::floor(hms / 100), 100) * 60 +
                     std::fmod(hms, 100);
    row.startup = w - w0;
  }
  row.peak_mb = use.ru_maxrss / 1024.0;  // kB on Linux
  if (!row.ok || keep) {
    std::printf("  (%s kept)\n", dir.c_str());
    return row;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return row;
}

// The table of the one-step decks 65x49x21, 200x200x10 and 400x400x10 (or
// the small deck alone with "quick"), hydrodynamics only (residual averaging
// off) and with the residual averaging of every period.
int memory_table(bool quick, bool keep) {
  struct Size {
    int ni, nj, kc;
  };
  std::vector<Size> sizes = {{65, 49, 21}, {200, 200, 10}, {400, 400, 10}};
  if (quick) sizes.resize(1);
  std::printf("One-step decks, serial: wall time of the whole run and peak resident size\n");
  std::printf("%-12s %-22s %11s %8s %10s %8s %10s %14s\n", "deck", "modules", "cell-layers", "wall s",
              "start-up s", "peak MB", "B/cell-lay", "start-up us/cl");
  bool all_ok = true;
  for (const Size& z : sizes)
    for (const int iresavg : {2, 0}) {
      Model m;
      m.ni = z.ni;
      m.nj = z.nj;
      m.kc = z.kc;
      m.one_step = true;
      m.iresavg = iresavg;
      const TableRow r = table_run(m, keep);
      const double cl = double(m.cells()) * m.kc;
      all_ok = all_ok && r.ok;
      std::printf("%-12s %-22s %11.0f %8.2f %10.2f %8.1f %10.0f %14.2f%s\n",
                  fmt("%dx%dx%d", z.ni, z.nj, z.kc).c_str(),
                  iresavg == 2 ? "hydrodynamics only" : "+ residual averaging", cl, r.seconds, r.startup,
                  r.peak_mb, r.peak_mb * 1048576.0 / cl, 1e6 * r.startup / cl, r.ok ? "" : "  (RUN FAILED)");
      std::fflush(stdout);
    }
  return all_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--table") == 0) {
    bool quick = false, keep_dirs = false;
    for (int a = 2; a < argc; ++a) {
      quick = quick || std::strcmp(argv[a], "quick") == 0;
      keep_dirs = keep_dirs || std::strcmp(argv[a], "--keep") == 0;
    }
    return memory_table(quick, keep_dirs);
  }
  Model m;
  bool keep = false;
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--keep") == 0)
      keep = true;
    else
      sizes.push_back(std::atoi(argv[a]));
  }
  if (!sizes.empty()) {
    if (sizes.size() != 3 || sizes[0] < 2 || sizes[1] < 2 || sizes[2] < 1) {
      std::fprintf(stderr, "usage: bench_startup [NI NJ KC] [--keep]\n");
      return 2;
    }
    m.ni = sizes[0];
    m.nj = sizes[1];
    m.kc = sizes[2];
  }

  std::string templ = (fs::temp_directory_path() / "tamo_bench_startup_XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path dir = templ;

  std::printf("Large estuary: %d x %d = %d water cells, %d layers, grid %d x %d\n", m.ni, m.nj, m.cells(),
              m.kc, m.icols(), m.jrows());
  std::printf("Directory: %s\n", dir.c_str());
  const double tg = tamo::monotonic_seconds();
  const auto inputs = write_model(dir, m);
  std::printf("Input written in %.3f s:\n", tamo::monotonic_seconds() - tg);
  for (const auto& [name, bytes] : inputs) std::printf("  %-10s %10ju bytes  (%s)\n", name.c_str(), bytes, human(bytes).c_str());

  const fs::path cwd = fs::current_path();
  if (chdir(dir.c_str()) != 0) {
    std::perror("chdir");
    return 2;
  }

  // The step-by-step start-up and the solves, in a child process, before
  // this process has touched the model state or the thread runtime.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) _exit(phase_child(dir));
  int wstatus = 0;
  if (pid > 0) waitpid(pid, &wstatus, 0);
  if (pid < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
    std::printf("\n(the step-by-step child did not finish normally)\n");

  // The whole start-up in this process.
  int status = 0;
  double seconds = 0.0;
  {
    ConsoleToFile console(dir / "CONSOLE.TXT");
    const double t0 = tamo::monotonic_seconds();
    status = tamo::run_program();
    seconds = tamo::monotonic_seconds() - t0;
  }
  // The driver writes its first time line (step 0) once the start-up is done.
  const bool reached_driver = file_has(dir / "TIME.LOG", " N =         0 ");
  const bool expected_end = reached_driver && status == 0;
  std::printf("\nWhole run, tamo::run_program() in this process: %.3f s  (%.2f us per water cell)\n",
              seconds, 1e6 * seconds / m.cells());
  std::printf("  exit status %d, %s\n", status,
              expected_end     ? "start-up reached the driver, run ended normally"
              : reached_driver ? "start-up reached the driver, RUN FAILED: see CONSOLE.TXT"
                               : "DID NOT reach the driver: see CONSOLE.TXT");

  std::printf("\nFiles in the directory after the run:\n");
  std::vector<std::pair<std::string, std::uintmax_t>> outs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) outs.emplace_back(e.path().filename().string(), e.file_size());
  std::sort(outs.begin(), outs.end());
  for (const auto& [name, bytes] : outs) std::printf("  %-20s %12ju bytes  (%s)\n", name.c_str(), bytes, human(bytes).c_str());

  if (chdir(cwd.c_str()) != 0) std::perror("chdir");
  if (!keep) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  } else {
    std::printf("Kept: %s\n", dir.c_str());
  }
  return expected_end ? 0 : 1;
}
