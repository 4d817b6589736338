// RSTWRITE: the restart file "RESTART.OUT" (mode 0) and the crash dump
// "CRASHST.OUT" (mode 1) in one layout, and the side files written with it.
//
// Fields read: N, DT, TUNIT, TSTART, TIMESEC, IDTDYN, the depths HP, H1P,
// HPWQ, HPWQ1, BELV, the face flows, U, U1, V, V1, the turbulence fields,
// the constituents and bed classes, HBED, VRDBED, the outflow memory, QSUM,
// QSUME, the channel links, AGWELV, and for the side files the wave
// stresses, SAL, TEM, TEMBL, the wet/dry state and the assimilation
// accumulators. Fields written: with IRSTOUT = -11 in mode 0 the reset
// state (depths to a level surface at elevation 0, flows and velocities 0,
// turbulence at its floors, salinity not negative).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "restart/restart_io.hpp"
#include "sediment/bed_tables.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

using restart::at;

// The end-of-run reset of option -11: a level surface at elevation 0, the
// water at rest and the turbulence at its floors.
void reset_to_rest() {
  for (int L = 1; L <= LC; ++L) {
    const float depth = -at(BELV, L);
    for (RArr1* h : {&HP, &H1P, &HPWQ, &HPWQ1})
      if (restart::has(*h, L)) (*h)(L) = depth;
    for (RArr1* q : {&UHDYE, &UHDY1E, &VHDXE, &VHDX1E})
      if (restart::has(*q, L)) (*q)(L) = 0.0f;
  }
  for (int K = 0; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      const std::pair<RArr2*, float> floors[] = {{&QQ, QQMIN},        {&QQ1, QQMIN},
                                                 {&QQLEN, QQLMIN},    {&QQLEN1, QQLMIN},
                                                 {&TURBLEN, TLENMIN}};
      for (auto [f, v] : floors)
        if (restart::has(*f, L, K)) (*f)(L, K) = v;
    }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      for (RArr2* f : {&U, &U1, &V, &V1})
        if (restart::has(*f, L, K)) (*f)(L, K) = 0.0f;
      for (RArr2* f : {&SAL, &SAL1})
        if (restart::has(*f, L, K)) (*f)(L, K) = std::max((*f)(L, K), 0.0f);
    }
}

// The records of the restart layout, in 26E17.8 with counters in 26I12.
class RestartWriter {
 public:
  explicit RestartWriter(io::Unit& u) : u_(u), rec_("(26E17.8)") {}

  void header() { restart::write_restart_header(u_); }

  void cell(int L) {
    put({at(HP, L), at(H1P, L), at(HPWQ, L), at(HPWQ1, L), at(BELV, L)});
    put({at(UHDYE, L), at(UHDY1E, L), at(VHDXE, L), at(VHDX1E, L)});
    for (const RArr2* f : {&U, &U1, &V, &V1}) layers(*f, L, 1);
    for (const RArr2* f : {&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN}) layers(*f, L, 0);
    if (RSTOUTC(1) == 1) two_levels(SAL, SAL1, L);
    if (RSTOUTC(2) == 1) two_levels(TEM, TEM1, L);
    if (RSTOUTC(3) == 1) two_levels(DYE, DYE1, L);
    if (RSTOUTC(4) == 1) {
      for (const RArr2* f : {&SFL, &SFL1}) {
        rec_.clear() << at(SFLBED, L);
        append_layers(*f, L, 1);
        rec_.write(u_);
      }
    }
    if (RSTOUTC(5) == 1) members(TOXB, TOX, TOXB1, TOX1, NTOX, L);
    if (RSTOUTC(6) == 1) members(SEDB, SED, SEDB1, SED1, NSED, L);
    if (RSTOUTC(7) == 1) members(SNDB, SND, SNDB1, SND1, NSND, L);
    if (RSTOUTC(6) == 1 || RSTOUTC(7) == 1)
      for (const RArr2* f : {&HBED, &HBED1, &VRDBED, &VRDBED1}) {
        rec_.clear();
        for (int K = 1; K <= KB; ++K) rec_ << at(*f, L, K);
        rec_.write(u_);
      }
  }

  // Group 4: the outflow memory of each restart constituent, the step
  // counters relative to the current step.
  void boundaries() {
    std::vector<int> ncs;
    for (int nc = 1; nc <= 4; ++nc)
      if (RSTOUTC(nc) == 1) ncs.push_back(nc);
    if (RSTOUTC(5) == 1)
      for (int nt = 1; nt <= NTOX; ++nt) ncs.push_back(at(NCTOX, nt));
    if (RSTOUTC(6) == 1)
      for (int ns = 1; ns <= NSED; ++ns) ncs.push_back(at(NCSED, ns));
    if (RSTOUTC(7) == 1)
      for (int nx = 1; nx <= NSND; ++nx) ncs.push_back(at(NCSND, nx));
    const io::FFormat& counters = io::cached_format("(26I12)");
    io::FList ages;
    for (int nc : ncs)
      for (const restart::BoundarySide& s : restart::boundary_sides())
        for (int m = 1; m <= s.count; ++m) {
          ages.clear();
          for (int K = 1; K <= KC; ++K) ages << at(s.NOUT, m, K, nc) - N;
          counters.write(u_, ages);
          rec_.clear();
          for (int K = 1; K <= KC; ++K) rec_ << at(s.COUT, m, K, nc);
          rec_.write(u_);
        }
  }

  // Groups 5, 6 and 7: the volume sources, the channel links and the
  // groundwater elevations.
  void sources_links_groundwater() {
    for (int L = 2; L <= LA; ++L) {
      rec_.clear() << at(QSUME, L);
      append_layers(QSUM, L, 1);
      rec_.write(u_);
    }
    const io::FFormat& link = io::cached_format("(6I5,2X,E17.8,2X,E17.8)");
    for (int m = 1; m <= NMDCH; ++m)
      link.write(u_, {at(ICHNH, m), at(JCHNH, m), at(ICHNU, m), at(JCHNU, m), at(ICHNV, m),
                      at(JCHNV, m), at(QCHNU, m), at(QCHNV, m)});
    if (IGWATER > 0)
      for (int L = 2; L <= LA; ++L) put({at(AGWELV, L), at(AGWELV1, L)});
  }

 private:
  void put(std::initializer_list<float> vs) {
    rec_.clear();
    for (float v : vs) rec_ << v;
    rec_.write(u_);
  }
  void append_layers(const RArr2& f, int L, int k0) {
    for (int K = k0; K <= KC; ++K) rec_ << at(f, L, K);
  }
  void layers(const RArr2& f, int L, int k0) {
    rec_.clear();
    append_layers(f, L, k0);
    rec_.write(u_);
  }
  void two_levels(const RArr2& f, const RArr2& f1, int L) {
    layers(f, L, 1);
    layers(f1, L, 1);
  }
  // Per class member: the bed, the water column, then both at the previous level.
  void members(const RArr3& b, const RArr3& w, const RArr3& b1, const RArr3& w1, int count, int L) {
    for (int m = 1; m <= count; ++m)
      for (auto [bed, water] : {std::pair{&b, &w}, std::pair{&b1, &w1}}) {
        rec_.clear();
        for (int K = 1; K <= KB; ++K) rec_ << at(*bed, L, K, m);
        rec_.write(u_);
        rec_.clear();
        for (int K = 1; K <= KC; ++K) rec_ << at(*water, L, K, m);
        rec_.write(u_);
      }
  }

  io::Unit& u_;
  restart::RealRecord rec_;
};

// The per-cell side tables and the assimilation summaries that are written
// while the restart file is open; the names of those whose write failed are
// added to failed.
void write_side_files(std::vector<std::string>& failed) {
  auto table = [&](const char* name, int unit, auto&& rows) {
    restart::OutputFile f(unit, name, false);
    if (f.ok()) rows(f.unit());
    if (!f.close()) failed.push_back(name);
  };
  io::FList row;
  if (IWAVEOPT > 0)
    table("WVQWCP.OUT", 1, [&](io::Unit& u) {
      const io::FFormat& fmt = io::cached_format("(2I5,2X,26E13.4)");
      for (int L = 2; L <= LA; ++L) {
        row.clear();
        row << at(IL, L) << at(JL, L) << at(WVTAUB, L) << at(WVTAUS, L) << at(WVTAUT, L)
            << at(TAUCWS, L) << at(TAUCWT, L) << at(QQ, L, 0);
        fmt.write(u, row);
      }
    });
  // Per cell: L, I, J and a profile in F7.3.
  auto profile = [&](io::Unit& u, const RArr2& f, int layers) {
    const io::FFormat& fmt = io::cached_format("(3I5,26F7.3)");
    for (int L = 2; L <= LA; ++L) {
      row.clear();
      row << L << at(IL, L) << at(JL, L);
      for (int K = 1; K <= layers; ++K) row << at(f, L, K);
      fmt.write(u, row);
    }
  };
  if (RSTOUTC(1) >= 1) table("SALT_RST.OUT", 1, [&](io::Unit& u) { profile(u, SAL, KC); });
  if (RSTOUTC(2) >= 1) {
    table("TEMP_RST.OUT", 1, [&](io::Unit& u) { profile(u, TEM, KC); });
    table("TEMPB_RST.OUT", 2, [&](io::Unit& u) { profile(u, TEMBL, 8); });
  }
  if (IWETDRY == 99)
    table("RSTWD.OUT", 1, [&](io::Unit& u) {
      const io::FFormat& fmt = io::cached_format("(6I5,26F7.3)");
      for (int L = 2; L <= LA; ++L) {
        row.clear();
        row << L << at(IL, L) << at(JL, L) << at(IDRY, L) << at(NFCLOSED, L) << at(IWETMASK, L)
            << at(SUB, L) << at(SVB, L) << at(SUBINI, L) << at(SVBINI, L);
        fmt.write(u, row);
      }
    });
  if (NCDA > 0)
    table("STDATAASM.OUT", 1, [&](io::Unit& u) {
      const io::FFormat& fmt = io::cached_format("(2I6,3E14.5)");
      for (int n = 1; n <= NCDA; ++n)
        for (int j = 1; j <= NREFPER; ++j)
          fmt.write(u, {n, j, at(DAACC1, j, n), at(DAACC2, j, n), at(DAACC3, j, n)});
    });
}

}  // namespace

void RSTWRITE(int mode) {
  const std::string name = mode == 1 ? "CRASHST.OUT" : "RESTART.OUT";
  // The crash dump shows the failing state, so only the end-of-run restart
  // file of option -11 resets it.
  if (IRSTOUT == -11 && mode == 0) reset_to_rest();

  std::vector<std::string> failed;
  bool main_ok = false;
  {
    restart::OutputFile out(99, name, true);
    if (out.ok()) {
      RestartWriter w(out.unit());
      w.header();
      for (int L = 2; L <= LA; ++L) w.cell(L);
      w.boundaries();
      w.sources_links_groundwater();
    }
    write_side_files(failed);
    main_ok = out.close();
  }
  if (!main_ok) restart::report_write_failure(name, true);
  for (const std::string& f : failed) restart::report_write_failure(f, false);
  if (!main_ok || !failed.empty()) {
    if (mode == 1) return;
    stop_run(1, "  WRITE ERROR ON FILE " + (main_ok ? failed.front() : name));
  }
  if (TRANSW(6) == 1 || TRANSW(7) == 1) write_bed_restart_tables(mode);
}

namespace {
// The crash dump that the solvers write before a fatal stop.
[[maybe_unused]] const bool crash_dump_registered = set_crash_dump([] { RSTWRITE(1); });
}  // namespace

}  // namespace tamo
