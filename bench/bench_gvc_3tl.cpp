// Speed of the members of the three-time-level step on generalized
// vertical layers beside their sigma twins.
//
// The basin of the flow benchmarks (200 x 200 cells of 100 m, 10 layers,
// bed sloping from 2 m to 12 m, stratified, swirling, IHDIFF = 1), its
// cells keeping from 3 (shallow edge) to 10 (deep edge) active layers from
// the layer files, a stratified turbulent state. Per pass, serial and on 4
// threads, in ns per cell-layer: the explicit momentum forcing CALEXPGVC in
// a leapfrog pass of options 0 and 2 and in a correction pass, and the
// turbulence transport CALQQ1GVC in a leapfrog and a correction pass, each
// beside CALEXP or CALQQ1 on the same state with every layer active, and
// whether the 4-thread result is the serial one to the bit; the corner
// depths and bottom-layer cross-face velocities of the pass at layer 1 and
// at the faces' bottom active layers; the bottom stress from the face
// velocities of layer 1 and of the faces' bottom active layers; the surface
// pass CALPUVGVC beside CALPUV, and the wet/dry passes CALPUVGVCDRY beside
// CALPUVDRY with nothing drying, their stages and their solve apart.
//
// Usage: bench_gvc_3tl [quick]   (quick: a 40 x 40 basin, two repetitions)
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "drivers/frame.hpp"
#include "external/external.hpp"
#include "flow_basin.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "solvers/solvers.hpp"
#include "state/drivers.hpp"
#include "state/work.hpp"

namespace {

using namespace tamo;

// From 3 active layers at the west edge to 10 at the east edge.
int active_layers(int i, int ni) { return 3 + (7 * std::max(i - 2, 0)) / std::max(ni - 1, 1); }

// The layer files of the sloping bed and the layer set-up on them.
void generalized_layers(int ni) {
  IGVC = 1;
  IGVCOPT = 0;
  IMASK = 0;
  std::string cells = "C\nC\nC\nC\n", layers = "C\nC\nC\nC\n";
  for (int i1 = 1; i1 <= ICOLS; i1 += 120)
    for (int j = JROWS; j >= 1; --j) {
      std::string row = bench::fmt("%3d  ", j % 1000);
      for (int i = i1; i <= std::min(i1 + 119, ICOLS); ++i)
        row += IJCT(i, j) >= 1 && IJCT(i, j) <= 5 ? '1' : '0';
      cells += row + "\n";
    }
  for (int l = 2; l <= LA; ++l) layers += bench::fmt("%d %d %d\n", IL(l), JL(l), active_layers(IL(l), ni));
  bench::write_file("CELLGVC.INP", cells);
  bench::write_file("GVCLAYER.INP", layers);
  SETGVC();
}

// The levels of a leapfrog pass and a stratified turbulence over the
// active layers with its mixing.
void three_level_state() {
  bench::three_level_flow_state();
  bench::closure_constants();
  CLASSOPT(0) = 1;
  ADVOPT(0) = 0;
  ITURBOPT = 1;
  for (int k = 0; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) {
      QQ(l, k) = QQ1(l, k) = 1e-3f * (1.0f + 0.1f * static_cast<float>(k));
      TURBLEN(l, k) = k == 0 || k == KC ? 0.0f : 0.1f;
      QQLEN(l, k) = QQLEN1(l, k) = QQ(l, k) * TURBLEN(l, k);
      TURBB1(l, k) = CTE2;
    }
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      UHDY2(l, k) = UHDY(l, k);
      VHDX2(l, k) = VHDX(l, k);
      QQDIF(l, k) = 2e-4f * RHP(l);
      if (k < KC) {
        AV(l, k) = 1e-3f * RHP(l) * GVCSCLI(l);
        AB(l, k) = 1e-4f * RHP(l) * GVCSCLI(l);
      }
    }
}

int run(bool quick) {
  const int ni = quick ? 40 : 200, kc = 10, reps = quick ? 2 : 10;
  bench::stratified_flow_basin(ni, ni, kc);
  generalized_layers(ni);
  three_level_state();
  const double cl = static_cast<double>(ni) * ni * kc;
  std::printf("three-level members on generalized layers (3 to 10 of %d active), %dx%d basin\n", kc, ni, ni);
  std::printf("ns per cell-layer per pass\n%-16s %10s %10s %s\n", "routine", "serial", "4 threads", "4 = 1");
  struct Item {
    const char* name;
    std::function<void()> fn;
    const RArr2* out;
  };
  const Item items[] = {
      {"CALEXP 0", [] { IMOMOPT = 0; CALEXP(3); }, &EXFU},
      {"CALEXPGVC 0", [] { IMOMOPT = 0; CALEXPGVC(3); }, &EXFU},
      {"CALEXPGVC 2", [] { IMOMOPT = 2; CALEXPGVC(3); }, &EXFU},
      {"CALEXPGVC corr", [] { IMOMOPT = 0; CALEXPGVC(2); }, &EXFU},
      {"CALQQ1 (3)", [] { CALQQ1(3); }, &QQ},
      {"CALQQ1GVC (3)", [] { CALQQ1GVC(3); }, &QQ},
      {"CALQQ1GVC (2)", [] { CALQQ1GVC(2); }, &QQ},
  };
  const RArr2 qq = QQ, qq1 = QQ1, ql = QQLEN, ql1 = QQLEN1, tl = TURBLEN;
  for (const Item& it : items) {
    double ns[2];
    const bool same = bench::one_and_four_threads(
        [&](int count) {
          // Both thread counts start from the same turbulence.
          QQ = qq, QQ1 = qq1, QQLEN = ql, QQLEN1 = ql1, TURBLEN = tl;
          it.fn();  // warm-up
          return count * bench::time_of(count, it.fn);  // seconds for count calls
        },
        reps, cl, *it.out, ns);
    std::printf("%-16s %10.2f %10.2f %s\n", it.name, ns[0], ns[1], same ? "yes" : "NO");
  }
  // The corner depths and bottom-layer cross-face velocities of a leapfrog
  // step, and the bottom stress of the new level from the face velocities,
  // at layer 1 (sigma) and at each face's bottom active layer.
  struct Sweep {
    const char* name;
    void (*fn)();
    const RArr1* out;
  };
  const Sweep sweeps[] = {{"corners", [] { frame::corner_depths(false, true); }, &UATV},
                          {"stress", [] { frame::bottom_stress_new(); }, &BSTRX}};
  for (const Sweep& s : sweeps)
    for (const bool gvc : {false, true}) {
      frame::set_generalized_layers(gvc);
      double ns[2];
      const bool same = bench::one_and_four_threads(
          [&](int count) {
            s.fn();  // warm-up
            return count * bench::time_of(count, s.fn);  // seconds for count calls
          },
          10 * reps, cl, *s.out, ns);
      const std::string name = std::string(s.name) + (gvc ? " GVC" : "");
      std::printf("%-16s %10.2f %10.2f %s\n", name.c_str(), ns[0], ns[1], same ? "yes" : "NO");
    }
  frame::set_generalized_layers(false);
  // The surface pass repeated from one state (a correction pass shifts no
  // level): its stages without the solve, and the solve timed alone from
  // the same first guess.
  IMOMOPT = 0;
  CALEXPGVC(3);
  const RArr1 start = P;
  // The wet/dry passes with a drying depth below every depth of the basin:
  // the cost of their sweeps and log over the plain pass.
  IDRY.ensure(LC);
  HDRYTH = HWETTH = 0.01f;
  NMDCH = 0;
  const std::pair<const char*, void (*)(int)> members[] = {
      {"CALPUV", &CALPUV}, {"CALPUVGVC", &CALPUVGVC}, {"CALPUVDRY", &CALPUVDRY}, {"CALPUVGVCDRY", &CALPUVGVCDRY}};
  for (auto [name, member] : members) {
    IWETDRY = member == &CALPUVDRY || member == &CALPUVGVCDRY ? 1 : 0;
    P = start;  // every member from the same first guess
    const bench::SurfaceTimes t = bench::time_surface_pass(member, reps);
    const double *pass = t.pass, *solve = t.solve;
    const int* iters = t.iters;
    std::printf("%-16s %10.2f %10.2f   (stages)\n", name, 1e9 * (pass[0] - solve[0]) / cl, 1e9 * (pass[1] - solve[1]) / cl);
    std::printf("%-16s %10.2f %10.2f   (solve, %d and %d iterations)\n", name, 1e9 * solve[0] / cl,
                1e9 * solve[1] / cl, iters[0], iters[1]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return tamo::bench::run_in_scratch("tamo_bench_gvc_3tl", true, [quick] { return run(quick); });
}
