// The volume, salt and dye books of whole two-level runs of the real
// executable. A closed basin released from a tilted surface with stratified
// salinity (and a dye started from the same field) keeps its water, its salt
// and its dye to round-off in every balance period, also with sources,
// withdrawals, structures, a withdrawal-return pair and rain; at one
// salinity it keeps that salinity in every cell when its sources' and
// structures' flows are scaled by the cell widths. A tidal channel with a
// river keeps its water book closed the same way at a mouth on any side or
// at both ends, and its salt and dye books too when all its waters share one
// concentration; so does the water book of the example estuary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::common_deck;
using testing::Deck;
using testing::ScratchDir;
using testing::values;
using testing::write_cells;
using testing::ChannelCase;
using testing::write_channel;

// The figures of one balance period of "BAL2T.OUT", each list in the order
// VOL, SAL, DYE, ENE, UMO, VMO of its heading (1 for a row not found).
struct Period {
  std::vector<double> beg, out, end, rel_end, rel_out;
  double rverde2t = 1, rwverde2t = 1;
};

std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream s(line);
  std::string w;
  while (s >> w) v.push_back(std::strtod(w.c_str(), nullptr));
  return v;
}

// Every period of the report: the value line two lines below each heading.
std::vector<Period> periods(const ScratchDir& dir) {
  const std::vector<std::string> lines = dir.lines("BAL2T.OUT");
  std::vector<Period> p;
  auto below = [&](std::size_t i) { return i + 2 < lines.size() ? numbers(lines[i + 2]) : std::vector<double>{}; };
  auto starts = [](const std::string& l, const char* head) { return l.rfind(head, 0) == 0; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (starts(l, " INITIAL VOLUME ")) {
      p.emplace_back();
      p.back().beg = below(i);
    } else if (p.empty()) {
      continue;
    } else if (starts(l, " VOLUME OUT ")) {
      p.back().out = below(i);
    } else if (starts(l, " FINAL VOLUME ")) {
      p.back().end = below(i);
    } else if (starts(l, " R VOL/END ER")) {
      p.back().rel_end = below(i);
    } else if (starts(l, " R VOL/OUT ER")) {
      p.back().rel_out = below(i);
    } else if (starts(l, "       VOLBEG2T ") || starts(l, "       WVOLBEG2T ")) {
      const auto v = below(i);
      (l[7] == 'V' ? p.back().rverde2t : p.back().rwverde2t) = v.size() > 5 ? v[5] : 1.0;
    }
  }
  return p;
}

// Every period's lists complete, as the layout has them, and every period
// starting from the water at which the one before ended: no step falls
// between two periods.
void expect_complete(const std::vector<Period>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Period& q = p[i];
    EXPECT_EQ(q.beg.size(), 7u);
    if (i > 0 && !q.beg.empty() && !p[i - 1].end.empty())
      EXPECT_EQ(q.beg[0], p[i - 1].end[0]) << "period " << i + 1;
    EXPECT_EQ(q.out.size(), 6u);
    EXPECT_EQ(q.end.size(), 7u);
    EXPECT_EQ(q.rel_end.size(), 6u);
    EXPECT_EQ(q.rel_out.size(), 6u);
  }
}

// The water book's three relative errors below 1e-6 in every period, and
// the salt and (with dye) the dye books' below bound.
void expect_books_close(const std::vector<Period>& p, double bound, bool dye = true) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE("period " + std::to_string(i + 1));
    const Period& q = p[i];
    if (q.rel_end.size() < 2) continue;
    EXPECT_LT(std::fabs(q.rel_end[0]), 1e-6);
    EXPECT_LT(std::fabs(q.rverde2t), 1e-6);
    EXPECT_LT(std::fabs(q.rwverde2t), 1e-6);
    EXPECT_LT(std::fabs(q.rel_end[1]), bound);
    if (dye) {
      EXPECT_LT(std::fabs(q.rel_end[2]), bound);
    }
  }
}

// ---- Closed basin -----------------------------------------------------------

struct BasinCase {
  const char* name;
  int kc;
  int steps = 200;
  double dt = 10.0;
  int nlogper = 10;
  const char* class_row = "1 1 0 0 0 0 0 0 0 0";  // upwind advection
  const char* card1 = "0 0 0 1 0 0 1 1 0";
  const char* card5 = "0 0 0 0 0 0 0 0 0 0 0 0";
  const char* card12 = "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.";
  const char* card121 = "0 0 0 0 0 0 0 0 0.";
  const char* dtdynfac = "0.";
  int threads = 1;
  double salinity = -1.0;  // one salinity (and dye) everywhere; below 0 the stratified field
};

// A closed basin of 10 by 4 cells of 100 m whose bed falls from 2 m to 3 m
// below datum towards the east (and by 0.1 m per row to the north), released
// at rest from a surface tilted by 5 cm end to end. Salinity falls from 30
// at the bed to 20 at the surface and by 4 from west to east, so the seiche
// and a baroclinic exchange run together.
void write_basin(const ScratchDir& dir, const BasinCase& c, const std::function<void(Deck&)>& more = {}) {
  const int nx = 10, ny = 4;
  Deck d = common_deck(nx, ny, c.kc, c.steps, c.dt, c.nlogper, c.class_row);
  d.card_number(1, c.card1)
      .card_number(5, c.card5)
      .card_number(8, values("86400.", "0.", c.steps * c.dt, "1E-4", 0, 0, 0, 0, c.dtdynfac, "0.", "0."))
      .card_number(12, c.card12)
      .card_number(121, c.card121);
  if (more) more(d);
  d.write(dir);
  auto x = [&](int i) { return (i - 2) / double(nx - 1); };
  write_cells(
      dir, nx, ny, c.kc, [&](int i, int j) { return -2.0 - x(i) - 0.1 * (j - 2); },
      [&](int i, int) { return 0.025 - 0.05 * x(i); },
      [&](int i, int, double z) { return c.salinity >= 0.0 ? c.salinity : 30.0 - 10.0 * z - 4.0 * x(i); });
}

// Runs the basin and returns its periods, checked for completeness, for the
// closed books of a basin without outflow and for a flow that moved.
std::vector<Period> run_basin(const ScratchDir& dir, const BasinCase& c) {
  const testing::RunResult run = testing::run_tamo(dir, 600, c.threads);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Period> p = periods(dir);
  EXPECT_GE(p.size(), 3u);
  expect_complete(p);
  double umo = 0.0;
  for (const Period& q : p)
    if (q.end.size() > 4) umo = std::max(umo, std::fabs(q.end[4]));
  EXPECT_GT(umo, 1e3) << "the seiche does not move";
  return p;
}

TEST(BalanceRuns, ClosedBasinKeepsItsWaterAndSaltInEveryPeriod) {
  BasinCase closure{"three layers, closure, flux-corrected", 3};
  closure.class_row = "1 1 0 1 1 0 0 0 0 0";
  closure.card5 = "0 0 0 0 0 1 0 0 0 0 0 0";
  closure.card12 = "1. 0.2 1E-4 1E-6 1E-4 1E-6 0. 1. 0.";
  closure.card121 = "1 0 0 0 0 0 1 0 0.";
  BasinCase threaded{"two threads, flux-corrected", 2};
  threaded.class_row = closure.class_row;
  threaded.card1 = "0 0 0 1 0 0 2 1 0";
  threaded.threads = 2;
  BasinCase dynamic{"dynamic step", 2, 1000, 1.0, 3};
  dynamic.dtdynfac = "0.5";
  for (const BasinCase& c : {BasinCase{"two layers", 2}, BasinCase{"one layer", 1}, closure, threaded, dynamic}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("basin");
    write_basin(dir, c);
    const std::vector<Period> p = run_basin(dir, c);
    expect_books_close(p, 1e-5);
    for (const Period& q : p) {
      if (q.rel_out.size() < 6) continue;
      EXPECT_EQ(q.out[0], 0.0);
      EXPECT_EQ(q.out[1], 0.0);
      EXPECT_EQ(q.rel_out[0], -9999.0);
      EXPECT_EQ(q.rel_out[1], -9999.0);
      EXPECT_EQ(q.rel_out[4], 0.0);
      EXPECT_EQ(q.rel_out[5], 0.0);
    }
  }
}

// "QSER.INP" with one flow series spread equally over two layers, q0 at day
// 0 and q1 at day 1, and "QCTL.INP" with one flat rating: q per layer at any
// head from 0 to 20 m.
void write_series_and_rating(const ScratchDir& dir, const std::string& q0, const std::string& q1,
                             const std::string& q) {
  const std::string head14 = "C\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\n";
  dir.write("QSER.INP", head14 + "1 2 86400. 0. 1. 0. 0 WITHDRAWAL\n0.5 0.5\n0. " + q0 + "\n1. " + q1 + "\n");
  std::string rating = head14 + "0 3 10. 1. 0. 1. 1. 0. 0.\n";
  for (const char* h : {"0.", "10.", "20."}) rating += std::string(h) + " " + q + " " + q + "\n";
  dir.write("QCTL.INP", rating);
}

// The basin with a river of 2 m3/s at salinity 5 at its east end, a
// withdrawal at its west end following a flow series of -3 m3/s at day 0 and
// -1 m3/s at day 1 taken at half weight, a structure of 0.2 m3/s per layer
// that discharges out of the model, one that discharges to another cell,
// a withdrawal-return pair of 1 m3/s that raises the salinity of the water
// it returns by 20, and rain and evaporation. Water leaves and enters, and
// salt leaves at the cells' own concentrations and enters at the sources':
// both books close.
TEST(BalanceRuns, ClosedBasinWithSourcesStructuresPairAndRainKeepsItsBooks) {
  ScratchDir dir("sources");
  const BasinCase c{"sources", 2};
  write_basin(dir, c, [](Deck& d) {
    d.card_number(23, "2 0 1 2 1 1 0 0")
        .card_number(24, "11 3 2. 0 0 0 0 0 0 0 0 0 0 1.\n2 4 0. 0 0 1 0 0 0 0 0 0 0 0.5")
        .card_number(25, "5. 20. 0. 0.\n5. 20. 0. 0.")
        .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER\nNO SEDIMENT CLASSES: LINE PASSED OVER")
        .card_number(32, "6 3 0 0 0 1 0 0 0 0. 0.\n4 5 9 2 0 1 0 0 0 0. 0.")
        .card_number(33, "3 2 1 10 5 2 1. 0 0 0 1. 1. 0.")
        .card_number(34, "20. 0. 0. 0.")
        .card_number(35, "NO SEDIMENT CLASSES: LINE PASSED OVER")
        .card_number(14, "0 0 1 0 0 0 0 0 0 0");
  });
  // Rain of 1E-5 m/s and evaporation of 0.4E-5 m/s on the 4E5 m2 of the
  // basin: 2.4 m3/s of fresh water.
  std::string aser;
  for (int n = 0; n < 36; ++n) aser += "C\n";
  aser += "2 86400. 0. 0 1. 1. 1. 1.\n0 0. 0. 0. 0. 0. 0. 20. 0. 0.\n";
  for (const char* t : {"0.", "1."}) aser += std::string(t) + " 1000. 20. 20. 1E-5 0.4E-5 0. 0.\n";
  dir.write("ASER.INP", aser);
  write_series_and_rating(dir, "-3.", "-1.", "0.2");
  const std::vector<Period> p = run_basin(dir, c);
  expect_books_close(p, 1e-5);
  // Net inflow 2 - 0.5 x (3 - 2 t/day) - 0.4 + 2.4 m3/s over the steps of
  // each period, 1 to 9 and then 10 i to 10 i + 9: the outflow is its
  // negative (within the series' sampling time).
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].out.empty()) continue;
    const double steps = i == 0 ? 9.0 : 10.0, t_mid = (i == 0 ? 4.5 : 10.0 * i + 4.0) * 10.0 / 86400.0;
    EXPECT_NEAR(p[i].out[0], -(2.5 + t_mid) * steps * 10.0, 0.02) << "period " << i + 1;
    EXPECT_GT(p[i].out[1], 0.0);
  }
}

// The largest departure from c of the salinity and the dye, at both levels,
// in the restart file written at the end of a run of the basin: a header,
// then per cell 11 records of the flow and the turbulence, salinity and its
// previous level, dye and its previous level.
double departure_at_end(const ScratchDir& dir, double c) {
  const std::vector<std::string> lines = dir.lines("RESTART.OUT");
  const int cells = 40, per_cell = 15;
  EXPECT_GE(lines.size(), static_cast<std::size_t>(1 + cells * per_cell));
  if (lines.size() < static_cast<std::size_t>(1 + cells * per_cell)) return 1e30;
  double worst = 0.0;
  for (int n = 0; n < cells; ++n)
    for (int r : {11, 12, 13, 14}) {
      const std::vector<double> v = numbers(lines[1 + n * per_cell + r]);
      EXPECT_EQ(v.size(), 2u) << "cell " << n + 2 << ", record " << r;
      for (double x : v) worst = std::max(worst, std::fabs(x - c));
    }
  return worst;
}

// The basin at one salinity and dye of 25 with sources and structures whose
// flows are scaled by their cell widths: a river of 0.01 m3/s per metre of
// the 100 m cell width at 25 at the east end; at the west end a constant
// inflow of 0.002 m3/s at 25 and a withdrawal series of -0.01 m3/s at half
// weight, both per metre of the 200 m sum of cell length and width; a
// structure of 0.002 m3/s per layer and metre of the 100 m cell width out of
// the model and one of as much per metre of cell length from one cell to
// another. Every inflow brings the basin's own water and every outflow
// takes it, so salinity and dye stay 25 in every cell and layer to
// round-off, and all three books close.
TEST(BalanceRuns, SourcesAndStructuresScaledByCellWidthKeepOneSalinity) {
  ScratchDir dir("width_factors");
  BasinCase c{"width factors", 2};
  c.class_row = "1 1 0 0 0 0 0 0 0 1";  // with salinity and dye in the restart file
  c.salinity = 25.0;
  write_basin(dir, c, [](Deck& d) {
    d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0")  // the restart file at the end of the run
        .card_number(23, "2 0 1 2 1 0 0 0")
        .card_number(24, "11 3 0.01 1 0 0 0 0 0 0 0 0 0 1.\n2 4 0.002 3 0 1 0 0 0 0 0 0 0 0.5")
        .card_number(25, "25. 20. 25. 0.\n25. 20. 25. 0.")
        .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER\nNO SEDIMENT CLASSES: LINE PASSED OVER")
        .card_number(32, "6 3 0 0 0 1 1 0 0 0. 0.\n4 5 9 2 0 1 2 0 0 0. 0.");
  });
  write_series_and_rating(dir, "-0.01", "-0.01", "0.002");
  const std::vector<Period> p = run_basin(dir, c);
  expect_books_close(p, 1e-5);
  // In, per second: 1 + 0.4 m3/s from the sources; out: 1 m3/s by the
  // withdrawal and 0.4 m3/s by the structure out of the model. The salt of
  // the 1.4 m3/s, some 3000 units in a period, comes in and leaves again.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].out.size() < 3) continue;
    EXPECT_NEAR(p[i].out[0], 0.0, 0.02) << "period " << i + 1;
    EXPECT_NEAR(p[i].out[1], 0.0, 1.0) << "period " << i + 1;
  }
  // The seiche alone moves one salinity of 25 by some 3e-4 in single
  // precision; a source or structure that moved its water without its salt
  // would shift the cells around it by more than 1.
  EXPECT_LT(departure_at_end(dir, 25.0), 1e-3);
}

// The basin at one salinity and dye of 25 with a structure rated by its
// upstream depth, 0.002 m3/s per layer and metre of the 100 m cell width,
// that names a downstream cell: its water leaves the model, and its salt and
// dye leave with it. Both books close, and no cell, the named one least,
// departs from 25.
TEST(BalanceRuns, DepthRatedStructureTakesItsSaltOutWithItsWater) {
  ScratchDir dir("depth_rated");
  BasinCase c{"depth-rated structure", 2};
  c.class_row = "1 1 0 0 0 0 0 0 0 1";
  c.salinity = 25.0;
  write_basin(dir, c, [](Deck& d) {
    d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0")
        .card_number(23, "0 0 0 1 1 0 0 0")
        .card_number(32, "7 3 8 3 -1 1 1 0 0 0. 0.");
  });
  write_series_and_rating(dir, "0.", "0.", "0.002");
  const std::vector<Period> p = run_basin(dir, c);
  expect_books_close(p, 1e-5);
  // 0.4 m3/s over the 90 s of the first period and the 100 s of every
  // later one leave the model, at salinity 25.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].out.size() < 3) continue;
    const double out = i == 0 ? 36.0 : 40.0;
    EXPECT_NEAR(p[i].out[0], out, 0.02) << "period " << i + 1;
    EXPECT_NEAR(p[i].out[1], 25.0 * out, 1.0) << "period " << i + 1;
  }
  EXPECT_LT(departure_at_end(dir, 25.0), 1e-3);
}

// ---- Tidal channel ----------------------------------------------------------

std::vector<Period> run_channel(const ChannelCase& c) {
  SCOPED_TRACE("mouth " + c.sides + ", flag " + std::to_string(c.flag) + ", KC " + std::to_string(c.kc) +
               ", river salinity " + std::to_string(c.river));
  ScratchDir dir("channel");
  write_channel(dir, c);
  const testing::RunResult run = testing::run_tamo(dir, 600, 1);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Period> p = periods(dir);
  EXPECT_EQ(p.size(), 20u);
  expect_complete(p);
  return p;
}

// One salinity (and dye) everywhere: all books close at round-off, whatever
// the side of the mouth, and the flow through the mouth is the same on every
// side. Open at both ends, the channel passes the tide through.
TEST(BalanceRuns, TidalChannelWithARiverKeepsItsWaterAndOneSalinity) {
  std::vector<double> west;
  for (const ChannelCase& c : {ChannelCase{2, 30, 30, 30, 1}, ChannelCase{2, 30, 30, 30, 0},
                               ChannelCase{1, 30, 30, 30, 1}, ChannelCase{2, 30, 30, 30, 1, "E"},
                               ChannelCase{2, 30, 30, 30, 1, "S"}, ChannelCase{2, 30, 30, 30, 1, "N"},
                               ChannelCase{2, 30, 30, 30, 0, "WE"}, ChannelCase{2, 30, 30, 30, 1, "SN"}}) {
    SCOPED_TRACE("mouth " + c.sides + ", flag " + std::to_string(c.flag) + ", KC " + std::to_string(c.kc));
    const std::vector<Period> p = run_channel(c);
    expect_books_close(p, 1e-5);
    std::vector<double> flow;
    for (const Period& q : p)
      if (!q.out.empty()) flow.push_back(q.out[0]);
    // The tide moves some 10^4 m3 through the mouth in a period.
    EXPECT_GT(*std::max_element(flow.begin(), flow.end()), 5e3);
    EXPECT_LT(*std::min_element(flow.begin(), flow.end()), -5e3);
    if (c.kc == 2 && c.flag == 1 && c.sides.size() == 1) {
      if (c.sides == "W") west = flow;
      ASSERT_EQ(flow.size(), west.size());
      for (std::size_t i = 0; i < flow.size(); ++i) EXPECT_NEAR(flow[i], west[i], 1e-3 * 3e4) << "period " << i + 1;
    }
  }
}

// Sea water of 30, a fresh river and a channel of 15 (salinity and dye), in
// one layer and in two: the salt and dye books close at round-off like the
// water book, since the mouth's face is booked at the upwind concentration
// the advection carried through it, that of the step's start (booked at the
// concentration after the step they were off by 5e-4 to 2e-3).
TEST(BalanceRuns, TidalChannelWithASalinityContrastKeepsItsWaterSaltAndDyeBooks) {
  for (const ChannelCase& c : {ChannelCase{2, 30, 0, 15, 1}, ChannelCase{2, 30, 0, 15, 0},
                               ChannelCase{1, 30, 0, 15, 1}, ChannelCase{2, 30, 0, 15, 0, "N"},
                               ChannelCase{2, 30, 0, 15, 0, "WE"}}) {
    SCOPED_TRACE("mouth " + c.sides + ", flag " + std::to_string(c.flag));
    expect_books_close(run_channel(c), 1e-5);
  }
}

// The tide forced through elevation boundary cells that the concentration
// boundary lists lack: the books, which take the open-boundary flows over
// those lists, leave their flow out, and the start-up says so once per
// cell in "TAMO.OUT" and the run log, naming it (the run log is emptied
// every averaging period, so the listing keeps the lines). With the cells
// listed the start-up says nothing.
TEST(BalanceRuns, StartUpNamesEveryElevationBoundaryCellTheBooksLeaveOut) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "listed" : "elevation only");
    ChannelCase c{2, 30, 30, 30, 1};
    c.concentration_cells = listed;
    ScratchDir dir("unbooked_mouth");
    write_channel(dir, c);
    const testing::RunResult run = testing::run_tamo(dir, 600, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    {
      std::vector<std::string> notes;
      for (const std::string& line : dir.lines("TAMO.OUT"))
        if (line.rfind(" NOTE: THE BALANCE LEAVES OUT", 0) == 0) notes.push_back(line);
      if (listed) {
        EXPECT_TRUE(notes.empty());
        continue;
      }
      ASSERT_EQ(notes.size(), 4u);
      for (int j = 2; j <= 5; ++j)
        EXPECT_EQ(notes[static_cast<std::size_t>(j - 2)],
                  " NOTE: THE BALANCE LEAVES OUT THE FLOW THROUGH THE ELEVATION OPEN BOUNDARY CELL I,J =    2    " +
                      std::to_string(j) + " (WEST SIDE): IT IS NO CONSTITUENT OPEN BOUNDARY (CARDS 47 TO 66)");
    }
  }
}

// ---- The channel network ---------------------------------------------------

// The channel network of the budget runs with its mouth closed and a river
// of `river` m3/s at the head of its branch, or open to the tide: 14
// channel cells of 100 m2 plan area, each holding 100 m x its section of 20
// m x 2 m at rest. With the mouth closed the balance books the sections'
// water: every report ends with the water of the last plus the 500 m3 the
// river brought over its 10 steps, and keeps the salt of the start, 10 in
// every section. Open to the tide, the water and salt books still close
// at round-off.
TEST(BalanceRuns, ChannelNetworkBooksTheWaterOfItsSections) {
  const struct {
    const char* name;
    bool closed;
    double river;
  } cases[] = {{"closed, no river", true, 0.0}, {"closed, a river", true, 5.0}, {"tide and a river", false, 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("network_balance");
    testing::write_channel_network(dir, 100, false, [&](Deck& d) {
      d.card_number(24, values(6, 6, c.river, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."));
      if (c.closed) testing::close_channel_mouth(d);
    });
    const testing::RunResult run = testing::run_tamo(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<Period> p = periods(dir);
    ASSERT_EQ(p.size(), 10u);
    expect_complete(p);
    expect_books_close(p, c.closed ? 1e-6 : 1e-5, false);
    for (std::size_t i = 0; i < p.size(); ++i) {
      SCOPED_TRACE("period " + std::to_string(i + 1));
      const Period& q = p[i];
      if (q.out.size() < 2 || q.end.size() < 2) continue;
      if (!c.closed) {
        EXPECT_GT(q.end[0], 3.0e4);
        EXPECT_LT(q.end[0], 8.0e4);
        continue;
      }
      // The river over the 9 steps of the first period (the counter starts
      // at 1) and the 10 of every later one, nothing else.
      EXPECT_NEAR(q.out[0], -(i == 0 ? 90.0 : 100.0) * c.river, 1e-3);
      EXPECT_EQ(q.out[1], 0.0);
      EXPECT_NEAR(q.end[0], 14 * 100 * 40 + 10.0 * c.river * (10 * i + 9), 0.05);
      EXPECT_NEAR(q.end[1], 10.0 * 14 * 100 * 40, 1e-6 * q.end[1]);
    }
  }
}

// ---- The example estuary ---------------------------------------------------

// Replaces the first line of the deck that is exactly `from`.
void replace_line(std::string& deck, const std::string& from, const std::string& to) {
  const auto at = deck.find("\n" + from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  deck.replace(at + 1, from.size(), to);
}

// The example estuary (three layers, the turbulence closure, a radiating
// mouth whose elevation and concentration cells coincide, a river from a
// flow series) for 150 of its steps with balances every 50: its water and
// salt books close at round-off.
TEST(BalanceRuns, ExampleEstuaryKeepsItsWaterBook) {
  ScratchDir dir("estuary_balance");
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  std::string deck = dir.read("TAMO.INP");
  replace_line(deck, "0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 1 0 0");  // card 2: balances on
  replace_line(deck, "4 744 0 1 0 8 0 1 744 1 0", "1 150 0 1 0 8 0 1 50 1 0");
  replace_line(deck, "86400. 0. 44712. 9.0E-5 0 1 0 0 0. 0. 0.", "86400. 0. 9015. 9.0E-5 0 1 0 0 0. 0. 0.");
  replace_line(deck, "1 3 2 0 0", "0 3 2 0 0");  // card 82: no harmonic analysis of so short a run
  dir.write("TAMO.INP", deck);
  const testing::RunResult run = testing::run_tamo(dir, 600, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<Period> p = periods(dir);
  EXPECT_EQ(p.size(), 3u);
  expect_complete(p);
  expect_books_close(p, 1e-5, false);
  // The tide moves 10^7 m3 and more through the mouth in a period.
  for (const Period& q : p) {
    if (!q.out.empty()) {
      EXPECT_GT(std::fabs(q.out[0]), 1e6);
    }
  }
}

}  // namespace
}  // namespace tamo
