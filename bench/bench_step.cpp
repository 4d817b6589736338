// Speed of the whole two-time-level sigma step on wind-driven closed basins,
// of the two-time-level step on generalized vertical layers (HDMT2TGVC)
// beside it, and of the three-time-level step on generalized vertical
// layers (HDMTGVC) beside the same step on sigma layers (HDMT).
//
// Writes the input of a closed rectangular basin of NI x NJ water cells of
// 100 m, KC sigma layers, 10 m deep and shoaling to 6 m towards the east,
// driven from rest by a steady westerly wind of 10 m/s; the full turbulence
// closure, no constituent transported (or, on the salt-and-heat deck,
// salinity falling from 30 at the west wall to 29.5 at the east one and
// temperature at its uniform reference of 20 without heat exchange, both
// by the flux-corrected advection with its limiter, ADVOPT 0, ADVOPT2 1,
// ADVOPT3 1), steps of 180 s, no output but the run's listings. Then runs the model on it, each run in a child process
// of this program (the real start-up and the real members, with
// tamo::run_program()) on 1, 2, 4 and 8 threads, and prints the ns per
// cell-layer-step of the whole step (the driver's time over its steps) and
// of each member the driver times, medians of several runs, with the float
// triad a(i) = b(i) + s c(i) over arrays of the size of one 3-D field on the
// same threads beside them, as a measure of what the machine gives at that
// moment. The machine's load average is printed with the figures.
//
// Usage:
//   bench_step                 the 65x49x21 basin (240 steps) and the
//                              200x200x10 one (100 steps), the 200x200x10
//                              one on two levels with generalized layers
//                              (HDMT2TGVC), then on three levels
//   bench_step quick           a 24x20x5 basin of 10 steps, 1 and 2 threads,
//                              two levels, HDMT2TGVC and HDMTGVC
//   bench_step three           only the 200x200x10 basin on three levels
//                              (60 steps), HDMTGVC beside HDMT
//   bench_step two             only the 200x200x10 basin on two levels
//                              (100 steps), HDMT2TGVC beside HDMT2T, 1 and
//                              4 threads
//   bench_step deck DIR [NI NJ KC STEPS [GRID [SALT_HEAT]]]
//                              only writes the input into DIR (for timing
//                              two builds of the model on the same deck);
//                              GRID 0 two levels, 1 HDMT, 2 HDMTGVC,
//                              3 HDMT2TGVC; SALT_HEAT 1 the salt-and-heat
//                              deck
#include <omp.h>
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
#include <vector>

#include "bench_common.hpp"
#include "control/tamo_main.hpp"
#include "input/control_file.hpp"
#include "state/clock.hpp"

namespace fs = std::filesystem;

namespace {

using tamo::bench::fmt;
using tamo::bench::write_file;

// The time scheme and grid of a run: the two-level step on sigma layers,
// the three-level step (a correction pass every third step) on sigma
// layers or on generalized vertical layers, or the two-level step on
// generalized vertical layers.
enum class Grid { Sigma2, Sigma3, Gvc3, Gvc2 };

struct Basin {
  int ni = 65, nj = 49, kc = 21, steps = 240;
  Grid grid = Grid::Sigma2;
  int nthrq = 1;  // the run's thread count (card 1)
  bool salt_heat = false;  // salinity and temperature transported
  double dt = 180.0;
  int cells() const { return ni * nj; }
  bool three_level() const { return grid == Grid::Sigma3 || grid == Grid::Gvc3; }
  bool generalized() const { return grid == Grid::Gvc3 || grid == Grid::Gvc2; }
  // Active layers of column i on generalized layers: from all of them at
  // the deep west edge to 3 at the shallow east edge.
  int active_layers(int i) const { return kc - ((kc - 3) * (i - 2)) / std::max(ni - 1, 1); }
};

// Value lines of the cards of "TAMO.INP" by card number and occurrence of
// the number in the card table; a card not listed has no value lines.
std::map<std::pair<int, int>, std::string> card_values(const Basin& m) {
  std::map<std::pair<int, int>, std::string> v;
  const std::string zeros10 = "0 0 0 0 0 0 0 0 0 0";
  // Class 0, then salinity (from its file) and temperature, advected with
  // the anti-diffusive correction and its limiter.
  std::string classes = "1 0 0 0 0 0 0 0 0 0";
  if (m.salt_heat) classes += "\n1 1 0 1 1 0 0 0 0 0\n1 0 0 1 1 0 0 0 0 0";
  for (int c = m.salt_heat ? 3 : 1; c <= 8; ++c) classes += "\n" + zeros10;
  std::string layers;
  for (int k = 1; k <= m.kc; ++k) layers += fmt("%d %.9f\n", k, 1.0 / m.kc);
  // The two-level explicit step or three time levels, on either grid.
  v[{1, 1}] = fmt("0 0 %d %d 0 0 %d 1 0", m.generalized() ? 1 : 0, m.three_level() ? 0 : 1, m.nthrq);
  v[{2, 1}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{3, 1}] = "1.8 1E-10 500 9 1.8 1E-10 500 0 0 0 0.";
  v[{4, 1}] = "0 0 0 0 0.0 0.0 0 0";
  v[{5, 1}] = "0 0 0 0 0 1 0 0 0 0 0 0";  // the turbulence closure
  v[{6, 1}] = classes;
  v[{7, 1}] = fmt("1 %d 0 0 1 %d 0 0 %d 1 0", m.steps, m.three_level() ? 3 : 4, m.steps);
  v[{8, 1}] = fmt("86400. 0. %.1f 1E-4 0 0 0 0 0. 0. 0.", m.steps * m.dt);
  v[{9, 1}] = fmt("%d %d %d %d 1 1 %d 0 0 0 0 0. 0.", m.ni + 2, m.nj + 2, m.cells() + 2, m.cells(), m.cells());
  v[{901, 1}] = fmt("%d 1 0 0. 0. 0", m.kc);
  v[{10, 1}] = layers;
  v[{11, 1}] = "100. 100. 1. 0 0.01 1. 0.1 0. 1. 0.05 0.1 0. 1.";
  v[{11, 2}] = "0 0. 0. 0. 0. 0. 0. 0. 0.";
  v[{11, 3}] = "0 0 0.";
  // The closure of the example estuary: the full turbulence closure with
  // wall-proximity dissipation of the length scale, von Karman 0.4, B1 16.6,
  // B2 10.1, E1 1.8, E3 0.25, E2 1.33, E4 0.25, GH bound 0.0233.
  v[{12, 1}] = "1. 0.2 1.E-4 1.E-6 1.E-4 1.E-6 0. 1. 0.";
  v[{121, 1}] = "1 0 0 0 0 0 1 0 0.";
  v[{13, 1}] = "0.4 16.6 10.1 1.8 1. 0.25 1.33 0.25 0.0233 1.E-8 1.E-12 1.E-4";
  v[{14, 1}] = "0 1 0 0 0 0 0 0 0 0";  // one wind series
  v[{16, 1}] = "0 0 0 0 0 0 0 0.";
  v[{211, 1}] = "0 0 0 0 0";
  v[{22, 1}] = "0 0 0 0 0 0 0 0 0 0 0 0 0";
  v[{23, 1}] = "0 0 0 0 0 0 0 0";
  v[{46, 1}] = "1. 20. 0. 0 0 0. 0 0 0 0";
  v[{461, 1}] = "0 0 0 0 0 0. 0. 0. 0. 0. 0.";
  v[{66, 2}] = "0 0. 0 0 0 0 0 0 0";
  v[{67, 1}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{69, 1}] = "0 0 0 0 0 0";
  v[{70, 1}] = "0 0 0 0. 0. 0 0 0 0 0 0";
  v[{71, 1}] = "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0";
  v[{71, 2}] = "0 0 0 0 0 0 0 0 0 0 0";
  v[{71, 3}] = "0 0 0. 0.";
  v[{72, 1}] = "0 0 0 0";
  v[{73, 1}] = "0 0 0 0";
  v[{74, 1}] = "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
  v[{77, 1}] = "0 0 0 0";
  v[{80, 1}] = "0 0 0 1 0 0 0 0 0 0 0. 0.";
  v[{81, 1}] = "'U' 0 0 0. 0.\n'V' 0 0 0. 0.\n'W' 0 0 0. 0.\n'VAR4' 0 0 0. 0.\n'VAR5' 0 0 0. 0.\n"
               "'VAR6' 0 0 0. 0.\n'VAR7' 0 0 0. 0.\n'VAR8' 0 0 0. 0.\n'VAR9' 0 0 0. 0.";
  v[{82, 1}] = "0 0 0 0 0";
  v[{84, 1}] = "0 0 0 0 0 0 3600.";
  v[{88, 1}] = "0 0 0 86400. 0.";
  return v;
}

// "TAMO.INP": 18 header lines, the title, then every card of the card table
// with its comment lines and value lines.
std::string control_file(const Basin& m) {
  std::string s;
  for (int i = 1; i <= 18; ++i) s += fmt("C WIND-DRIVEN CLOSED BASIN OF THE STEP BENCHMARK, HEADER LINE %d\n", i);
  s += fmt("CLOSED BASIN %d X %d X %d, WESTERLY WIND OF 10 M/S\n", m.ni, m.nj, m.kc);
  const auto values = card_values(m);
  std::map<int, int> seen;
  for (const tamo::CardEntry& c : tamo::control_card_table()) {
    const int occurrence = ++seen[c.number];
    for (int k = 1; k <= c.comments; ++k) s += fmt("C CARD %d\n", c.number);
    auto it = values.find({c.number, occurrence});
    if (it == values.end()) continue;
    s += it->second;
    if (s.back() != '\n') s += '\n';
  }
  return s;
}

// "CELL.INP" (rows from the north, 5 water, 9 the closed ring), "DXDY.INP"
// (one record per water cell in cell order: rows from the south, west to
// east), "LXLY.INP" (the cell centres, grid axes east and north, the full
// wind on every cell) and "WSER.INP" (10 m/s from the west, all run long).
void write_deck(const fs::path& dir, const Basin& m) {
  std::string cell = "C\nC\nC\nC\n";
  for (int j = m.nj + 2; j >= 1; --j) {
    cell += fmt(m.nj + 2 > 999 ? "%4d  " : "%3d  ", j);
    for (int i = 1; i <= m.ni + 2; ++i) cell += (j == 1 || j == m.nj + 2 || i == 1 || i == m.ni + 2) ? '9' : '5';
    cell += '\n';
  }
  std::string dxdy = "C\nC\nC\nC\n", lxly = dxdy;
  for (int j = 2; j <= m.nj + 1; ++j)
    for (int i = 2; i <= m.ni + 1; ++i) {
      const double h = 10.0 - 4.0 * (i - 2) / std::max(m.ni - 1, 1);
      dxdy += fmt("%d %d 100. 100. %.4f %.4f 0.01\n", i, j, h, -h);
      lxly += fmt("%d %d %.1f %.1f 1. 0. 0. 1. 1.\n", i, j, 100.0 * i - 50.0, 100.0 * j - 50.0);
    }
  std::string wser;
  for (int i = 1; i <= 17; ++i) wser += "C\n";
  wser += "2 1. 0. 1. 0\n0. 10. 270.\n1.E9 10. 270.\n";
  write_file(dir / "TAMO.INP", control_file(m));
  write_file(dir / "CELL.INP", cell);
  write_file(dir / "DXDY.INP", dxdy);
  write_file(dir / "LXLY.INP", lxly);
  write_file(dir / "WSER.INP", wser);
  if (m.salt_heat) {
    // "SALT.INP": layout switch 0, then per water cell in cell order its
    // layers from the bed up.
    std::string salt = "C\nC\nC\nC\n0\n";
    for (int j = 2; j <= m.nj + 1; ++j)
      for (int i = 2; i <= m.ni + 1; ++i) {
        for (int k = 1; k <= m.kc; ++k) salt += fmt(" %.3f", 29.5 + 0.5 * (m.ni + 1 - i) / std::max(m.ni - 1, 1));
        salt += '\n';
      }
    write_file(dir / "SALT.INP", salt);
  }
  if (!m.generalized()) return;
  // Every water cell on the variable layer scheme (in blocks of 120
  // columns, as the reader takes them), with its active layers.
  std::string cells = "C\nC\nC\nC\n", layers = cells;
  for (int i1 = 1; i1 <= m.ni + 2; i1 += 120)
    for (int j = m.nj + 2; j >= 1; --j) {
      cells += fmt("%3d  ", j % 1000);
      for (int i = i1; i <= std::min(i1 + 119, m.ni + 2); ++i)
        cells += (j == 1 || j == m.nj + 2 || i == 1 || i == m.ni + 2) ? '0' : '1';
      cells += '\n';
    }
  for (int j = 2; j <= m.nj + 1; ++j)
    for (int i = 2; i <= m.ni + 1; ++i) layers += fmt("%d %d %d\n", i, j, m.active_layers(i));
  write_file(dir / "CELLGVC.INP", cells);
  write_file(dir / "GVCLAYER.INP", layers);
}

// The driver's time and the members' times of one run (s).
struct Times {
  double step = 0, exp = 0, uvw = 0, qq = 0, avb = 0, conc = 0, puv = 0, taub = 0;
  double triad = 0;  // ns per element of the float triad on the run's threads, after the run
  bool ok = false;
};

double triad_ns(int n);

// One run of the model in dir (on the deck's threads), then the triad over
// cells arrays of the size of one 3-D field, in a child process so that
// every run starts from a clean model state (this process never starts the
// OpenMP team, which a forked child could not use).
Times run_model(const fs::path& dir, int cells) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  std::fflush(stdout);  // or the child would write the table's lines again
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    fs::current_path(dir);
    std::freopen("CONSOLE.TXT", "w", stdout);
    std::freopen("/dev/null", "r", stdin);
    const int status = tamo::run_program();  // on the deck's threads
    using namespace tamo;
    Times t{THDMT, TCEXP, TUVW, TQQQ, TAVB, TSADV + TVDIF, TPUV, TTBXY, triad_ns(cells), status == 0};
    if (write(fd[1], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) _exit(3);
    _exit(status);
  }
  close(fd[1]);
  Times t;
  if (read(fd[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t.ok = false;
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return t;
}

// ns per element of the float triad over n elements on the current threads.
double triad_ns(int n) {
  tamo::RArr1 a(n), b(n), c(n);
  b.fill(1.0f);
  c.fill(2.0f);
  float* pa = a.data();
  const float* pb = b.data();
  const float* pc = c.data();
  const int reps = std::max(1, 20000000 / n);
  auto sweep = [&] {
    for (int r = 0; r < reps; ++r) {
#pragma omp parallel for schedule(static)
      for (int i = 0; i < n; ++i) pa[i] = pb[i] + 0.5f * pc[i];
    }
  };
  sweep();
  return 1e9 * tamo::bench::time_of(3, sweep) / (static_cast<double>(reps) * n);
}

double load_average() {
  double l = -1;
  std::ifstream in("/proc/loadavg");
  in >> l;
  return l;
}

bool bench_basin(const Basin& m, const std::vector<int>& thread_counts, int reps) {
  const fs::path dir = fs::current_path() / fmt("basin_%dx%dx%d_%d%s", m.ni, m.nj, m.kc, static_cast<int>(m.grid),
                                                m.salt_heat ? "_salt_heat" : "");
  fs::create_directories(dir);
  write_deck(dir, m);
  const double per = 1e9 / (static_cast<double>(m.cells()) * m.kc * m.steps);
  const char* scheme = m.grid == Grid::Sigma2   ? "two levels, sigma layers"
                       : m.grid == Grid::Sigma3 ? "three levels (HDMT), sigma layers"
                       : m.grid == Grid::Gvc2   ? "two levels (HDMT2TGVC), generalized layers, 3 to all active"
                                                : "three levels (HDMTGVC), generalized layers, 3 to all active";
  std::printf("closed basin %dx%dx%d, %s, %d steps of %.0f s, westerly wind, %s; ns per "
              "cell-layer-step, medians of %d runs (load average %.1f)\n",
              m.ni, m.nj, m.kc, scheme, m.steps, m.dt,
              m.salt_heat ? "salinity and temperature (ADVOPT 0 1 1)" : "no transport", reps, load_average());
  if (m.three_level())
    std::printf("  threads   step    CALEXP  CALUVW   CALQQ1  CALAVB  CALCONC    CALPUV  CALTAUB  rest   "
                "triad  speed-up\n");
  else
    std::printf("  threads   step  CALEXP2T  CALUVW  CALQQ2T  CALAVB  CALCONC  CALPUV2T  CALTAUB  rest   "
                "triad  speed-up\n");
  double serial = 0;
  for (int threads : thread_counts) {
    Basin on = m;
    on.nthrq = threads;
    write_deck(dir, on);
    std::vector<double> f[9], triads;
    for (int r = 0; r < reps; ++r) {
      const Times t = run_model(dir, m.cells() * m.kc);
      if (!t.ok) {
        std::printf("  the run on %d thread(s) did not end normally (see %s)\n", threads,
                    (dir / "CONSOLE.TXT").c_str());
        return false;
      }
      const double parts[] = {t.step, t.exp, t.uvw, t.qq, t.avb, t.conc, t.puv, t.taub};
      double rest = t.step;
      for (int i = 0; i < 8; ++i) f[i].push_back(per * parts[i]);
      for (int i = 1; i < 8; ++i) rest -= parts[i];
      f[8].push_back(per * rest);
      triads.push_back(t.triad);
    }
    const double triad = tamo::bench::median(triads);
    const double step = tamo::bench::median(f[0]);
    if (threads == thread_counts.front()) serial = step;
    std::printf("  %7d %6.1f %9.1f %7.1f %8.1f %7.1f %8.1f %9.1f %8.1f %5.1f %7.2f %8.2fx\n", threads, step,
                tamo::bench::median(f[1]), tamo::bench::median(f[2]), tamo::bench::median(f[3]),
                tamo::bench::median(f[4]), tamo::bench::median(f[5]), tamo::bench::median(f[6]),
                tamo::bench::median(f[7]), tamo::bench::median(f[8]), triad, serial / step);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "deck") == 0) {
    Basin m;
    if (argc >= 7) m = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    if (argc >= 8) m.grid = static_cast<Grid>(std::clamp(std::atoi(argv[7]), 0, 3));
    if (argc >= 9) m.salt_heat = std::atoi(argv[8]) == 1;
    fs::create_directories(argv[2]);
    write_deck(argv[2], m);
    return 0;
  }
  const bool quick = tamo::bench::quick_run(argc, argv);
  const bool three = argc > 1 && std::strcmp(argv[1], "three") == 0;
  const bool two = argc > 1 && std::strcmp(argv[1], "two") == 0;
  return tamo::bench::run_in_scratch("tamo_bench_step", false, [&] {
    if (three) {
      const bool ok = bench_basin({200, 200, 10, 60, Grid::Gvc3}, {1, 4}, 3);
      return bench_basin({200, 200, 10, 60, Grid::Sigma3}, {1, 4}, 3) && ok ? 0 : 1;
    }
    if (two) {
      const bool ok = bench_basin({200, 200, 10, 100, Grid::Gvc2}, {1, 4}, 3);
      return bench_basin({200, 200, 10, 100}, {1, 4}, 3) && ok ? 0 : 1;
    }
    if (quick) {
      bool ok = bench_basin({24, 20, 5, 10}, {1, 2}, 1);
      ok = bench_basin({24, 20, 5, 10, Grid::Gvc2}, {1, 2}, 1) && ok;
      return bench_basin({24, 20, 5, 10, Grid::Gvc3}, {1, 2}, 1) && ok ? 0 : 1;
    }
    bool ok = bench_basin({65, 49, 21, 240}, {1, 2, 4, 8}, 3);
    Basin salt_heat{65, 49, 21, 240};
    salt_heat.salt_heat = true;
    ok = bench_basin(salt_heat, {1, 2, 4, 8}, 3) && ok;
    ok = bench_basin({200, 200, 10, 100}, {1, 2, 4, 8}, 3) && ok;
    ok = bench_basin({200, 200, 10, 100, Grid::Gvc2}, {1, 2, 4, 8}, 3) && ok;
    ok = bench_basin({200, 200, 10, 60, Grid::Gvc3}, {1, 4}, 3) && ok;
    ok = bench_basin({200, 200, 10, 60, Grid::Sigma3}, {1, 4}, 3) && ok;
    return ok ? 0 : 1;
  });
}
