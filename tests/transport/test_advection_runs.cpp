// The flux-corrected advection of whole runs through every combination of
// its correction and limiter options: a channel open to a tide at its mouth
// (concentration boundary cells with their outflow memory) and fed by a
// river at its head (a point source), salinity and dye advected, on one
// layer and on three. The restart file each run writes at its end must keep
// the bytes of the model these cases were first run with, so that a
// reordered sum, a lost clear of a work row or a lost boundary reset in the
// advection shows as a changed checksum. The alternative schemes (options
// 4 and 5) run the same channel through their options on two and three
// time levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/flats_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// FNV-1a checksum of a file's bytes.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The channel c run with the class row `row` for salinity and dye and the
// restart file at its end: the checksum of "RESTART.OUT", 0 when the run
// fails or writes none. With averaged false the residual averaging is off
// (IRESAVG 2), so that no face flux is stored for it.
std::uint64_t restart_checksum(const testing::ChannelCase& c, const std::string& row, bool averaged = true) {
  ScratchDir dir("advruns");
  testing::write_channel(dir, c);
  testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
  testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
  testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
  if (!averaged) testing::replace_deck_line(dir, "C CARD 4 COMMENT", "0 0 0 0 0.0 0.0 0 0", "0 2 0 0 0.0 0.0 0 0");
  const testing::RunResult run = testing::run_tamo(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(dir.exists("RESTART.OUT"));
  return run.status == 0 && dir.exists("RESTART.OUT") ? checksum(dir.read("RESTART.OUT")) : 0;
}

struct OptionCase {
  int kc, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
};

TEST(AdvectionRuns, EveryCorrectionAndLimiterOptionKeepsTheRestartBytes) {
  const OptionCase cases[] = {
#include "advection_runs_expected.inc"
  };
  for (const OptionCase& c : cases) {
    const std::string name =
        "KC " + std::to_string(c.kc) + " ADVOPT2 " + std::to_string(c.advopt2) + " ADVOPT3 " + std::to_string(c.advopt3);
    SCOPED_TRACE(name);
    // Salinity and dye with the options of the case.
    const std::string row = "1 1 0 " + std::to_string(c.advopt2) + " " + std::to_string(c.advopt3) + " 0 0 0 0 0";
    const std::uint64_t got = restart_checksum({c.kc, 30.0, 0.0, 15.0, 0}, row);
    EXPECT_EQ(got, c.restart) << "{" << c.kc << ", " << c.advopt2 << ", " << c.advopt3 << ", " << got << "ull},";
  }
}

// The fluxes of the advection go to the store of the residual averaging
// when it is on and stay in the work arrays when it is off: the state the
// run ends with is the same bit for bit either way, on one layer and on
// three, for the upwind step alone, the correction and the limiter.
TEST(AdvectionRuns, TheResidualAveragingOffLeavesTheRestartBytes) {
  for (int kc : {1, 3})
    for (const char* options : {"0 0", "1 0", "1 1", "2 1"}) {
      const std::string row = std::string("1 1 0 ") + options + " 0 0 0 0 0";
      SCOPED_TRACE("KC " + std::to_string(kc) + ", " + row);
      const testing::ChannelCase channel{kc, 30.0, 0.0, 15.0, 0};
      const std::uint64_t on = restart_checksum(channel, row), off = restart_checksum(channel, row, false);
      EXPECT_NE(on, 0u);
      EXPECT_EQ(off, on);
    }
}

struct AlternativeCase {
  int kc;
  bool three_level;
  int advopt, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
};

TEST(AdvectionRuns, TheAlternativeSchemesKeepTheRestartBytes) {
  const AlternativeCase cases[] = {
#include "alternative_runs_expected.inc"
  };
  for (const AlternativeCase& c : cases) {
    const std::string row = "1 1 " + std::to_string(c.advopt) + " " + std::to_string(c.advopt2) + " " +
                            std::to_string(c.advopt3) + " 0 0 0 0 0";
    SCOPED_TRACE("KC " + std::to_string(c.kc) + (c.three_level ? " three levels" : " two levels") + ", " + row);
    testing::ChannelCase channel{c.kc, 30.0, 0.0, 15.0, 0};
    channel.three_level = c.three_level;
    channel.ncorper = c.three_level ? 4 : 0;
    const std::uint64_t got = restart_checksum(channel, row);
    EXPECT_EQ(got, c.restart) << "{" << c.kc << ", " << c.three_level << ", " << c.advopt << ", " << c.advopt2
                              << ", " << c.advopt3 << ", " << got << "ull},";
  }
}

// The same options through the other roads of the advection, on two and on
// three time levels (where the upwind step starts from the level before last
// with ADVOPT 0, or from the mid-level field with ADVOPT 2): the channel on
// generalized vertical layers, whose cells of every third column hold two
// active layers of three, so that the dead layer, the stretched layers and
// faces and the switched-off interfaces all show, and on sigma layers; and
// the wet-cell tables of the alternative wetting and drying (IWETDRY < 0) in
// the example estuary over one tidal cycle, with tidal flats on its banks
// that dry and flood or (the three-level cases whose unlimited correction
// the drying flats drive to a failed surface solve) without; and the channel
// again with the horizontal diffusion of the old level that the centred
// option adds to its face fluxes (IHDIFF 2); and the channel network of a
// tidal main channel and a river branch (its areas of flow in place of the
// depths, the velocity form of the correction); and the channel on
// generalized vertical layers once more with the wet-cell tables of the
// alternative wetting and drying, and the estuary with its drying flats on
// generalized layers (two active layers of three in every third column).
enum class Road {
  sigma,
  generalized,
  wet,
  wet_flats,
  sigma_diffusing,
  generalized_diffusing,
  network,
  wet_generalized,
  wet_generalized_flats
};

struct RoadCase {
  Road road;
  bool three;
  int advopt, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
};

// The deck of case c in dir, its salinity (and the channel's dye) advected
// with the options of the case.
void write_road(const ScratchDir& dir, const RoadCase& c) {
  const std::string row = "1 1 " + std::to_string(c.advopt) + " " + std::to_string(c.advopt2) + " " +
                          std::to_string(c.advopt3) + " 0 0 0 0 0";
  if (c.road == Road::network) {
    testing::write_channel_network(dir, 100, false, [&](testing::Deck& d) {
      // The salinity into the restart file too (the last column).
      std::string classes = "1 0 0 0 0 0 0 0 0 0\n" + row.substr(0, row.size() - 1) + "1";
      for (int k = 2; k <= 8; ++k) classes += "\n0 0 0 0 0 0 0 0 0 0";
      d.card_number(6, classes).card_number(2, "0 -1 0 0 0 0 0 1 1 0 0");
    });
    return;
  }
  const bool diffusing = c.road == Road::sigma_diffusing || c.road == Road::generalized_diffusing;
  const bool generalized =
      c.road == Road::generalized || c.road == Road::generalized_diffusing || c.road == Road::wet_generalized;
  if (c.road == Road::sigma || generalized || diffusing) {
    testing::ChannelCase channel{3, 30.0, 0.0, 15.0, 0};
    channel.three_level = c.three;
    testing::write_channel(dir, channel);
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
    testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
    if (diffusing) {  // with the wall roughness the closed faces' wall shear takes
      testing::replace_deck_line(dir, "C CARD 5 COMMENT", "0 0 0 0 0 0 0 0 0 0 0 0", "0 2 0 0 0 0 0 0 0 0 0 0");
      testing::replace_deck_line(dir, "C CARD 12 COMMENT", "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.",
                                 "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.01");
    }
    if (c.road == Road::wet_generalized)
      testing::replace_deck_line(dir, "C CARD 5 COMMENT", "0 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 -1 0 0 0 0 0 0 0");
    if (generalized) {
      testing::replace_deck_line(dir, "C CARD 1 COMMENT", c.three ? "0 0 0 0 0 0 1 1 0" : "0 0 0 1 0 0 1 1 0",
                                 c.three ? "0 0 1 0 0 0 1 1 0" : "0 0 1 1 0 0 1 1 0");
      testing::write_gvc_files(dir, 10, 4, [](int i, int) { return i % 3 == 0 ? 2 : 3; });
    }
    return;
  }
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  testing::replace_deck_line(dir, "C CARD 5:", "0 0 0 0 0 1 0 0 0 0 0 0", "0 0 0 0 -1 1 0 0 0 0 0 0");
  testing::replace_deck_line(dir, "C CARD 2:", "0 0 0 0 0 0 0 0 0 0 0", "0 -1 0 0 0 0 0 0 0 0 0");
  testing::replace_deck_line(dir, "C CARD 7:", "4 744 0 1 0 8 0 1 744 1 0",
                             c.three ? "1 744 0 1 0 3 0 1 744 1 0" : "1 744 0 1 0 8 0 1 744 1 0");
  if (c.three) testing::replace_deck_line(dir, "C CARD 1:", "0 0 0 1 0 0 0 1 0", "0 0 0 0 0 0 0 1 0");
  testing::replace_deck_line(dir, "C CARD 82:", "1 3 2 0 0", "0 3 2 0 0");  // no harmonic analysis
  testing::replace_deck_line(dir, "C CARD 6:", "1 1 0 0 0 0 0 0 0 0", row);
  testing::replace_deck_line(dir, "C CARD 6:", "1 1 0 0 0 0 0 0 0 0", row);
  if (c.road == Road::wet_flats || c.road == Road::wet_generalized_flats) testing::raise_bank_flats(dir);
  if (c.road == Road::wet_generalized_flats) {
    testing::replace_deck_line(dir, "C CARD 1:", "0 0 0 1 0 0 0 1 0", "0 0 1 1 0 0 0 1 0");
    testing::write_gvc_files(dir, dir.read("CELL.INP"), [](int i, int) { return i % 3 == 0 ? 2 : 3; });
  }
}

const char* const kRoadNames[] = {"sigma",           "generalized",           "wet",     "wet_flats",
                                  "sigma_diffusing", "generalized_diffusing", "network", "wet_generalized",
                                  "wet_generalized_flats"};

void PrintTo(Road r, std::ostream* os) { *os << kRoadNames[static_cast<int>(r)]; }

// One test per road, so that the roads' runs go side by side.
class AdvectionRoad : public ::testing::TestWithParam<Road> {};

TEST_P(AdvectionRoad, EveryOptionKeepsTheRestartBytes) {
  const RoadCase cases[] = {
#include "advection_roads_expected.inc"
  };
  int ran = 0;
  for (const RoadCase& c : cases) {
    if (c.road != GetParam()) continue;
    ++ran;
    const std::string name = std::string(kRoadNames[static_cast<int>(c.road)]) + (c.three ? " three" : " two") +
                             " levels ADVOPT " + std::to_string(c.advopt) + " " + std::to_string(c.advopt2) + " " +
                             std::to_string(c.advopt3);
    SCOPED_TRACE(name);
    ScratchDir dir("advroads");
    write_road(dir, c);
    const testing::RunResult run = testing::run_tamo(dir, 300);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(dir.exists("RESTART.OUT"));
    EXPECT_EQ(checksum(dir.read("RESTART.OUT")), c.restart)
        << "{Road::" << kRoadNames[static_cast<int>(c.road)] << ", " << c.three << ", " << c.advopt << ", " << c.advopt2
        << ", " << c.advopt3 << ", " << checksum(dir.read("RESTART.OUT")) << "ull},";
  }
  EXPECT_GT(ran, 0) << "no case of this road in the table";
}

INSTANTIATE_TEST_SUITE_P(AdvectionRuns, AdvectionRoad,
                         ::testing::Values(Road::sigma, Road::generalized, Road::wet, Road::wet_flats,
                                           Road::sigma_diffusing, Road::generalized_diffusing, Road::network,
                                           Road::wet_generalized, Road::wet_generalized_flats),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(kRoadNames[static_cast<int>(info.param)]);
                         });

// The restart file of channel c at the end of a run with the class row
// `row` for salinity and dye, the horizontal diffusion option ihdiff and
// the given threads (card 1): empty when the run fails. With varied the
// salinity and dye start from a field that changes from cell to cell and
// layer to layer (the channel's mouth along the west side), so that every
// cell's upwind differences carry its Courant numbers into the result.
std::string channel_restart(const testing::ChannelCase& c, const std::string& row, int ihdiff, int threads,
                            bool varied = false) {
  ScratchDir dir("advthreads");
  testing::write_channel(dir, c);
  if (varied)
    testing::write_cells(
        dir, c.len, c.wid, c.kc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
        [](int i, int j, double z) { return 5.0 + (7 * i + 3 * j) % 11 + 2.0 * z; });
  testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
  testing::replace_deck_line(dir, "C CARD 6 COMMENT", "1 1 0 0 0 0 0 0 0 0", row);
  testing::replace_deck_line(dir, "C CARD 2 COMMENT", "0 0 0 0 0 0 0 0 1 0 0", "0 -1 0 0 0 0 0 0 1 0 0");
  if (ihdiff != 0) {
    testing::replace_deck_line(dir, "C CARD 5 COMMENT", "0 0 0 0 0 0 0 0 0 0 0 0",
                               "0 " + std::to_string(ihdiff) + " 0 0 0 0 0 0 0 0 0 0");
    testing::replace_deck_line(dir, "C CARD 12 COMMENT", "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.",
                               "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0.01");
  }
  const std::string card1 = c.three_level ? "0 0 0 0 0 0 1 1 0" : "0 0 0 1 0 0 1 1 0";
  if (threads != 1) {
    std::string threaded = card1;
    threaded.replace(12, 1, std::to_string(threads));
    testing::replace_deck_line(dir, "C CARD 1 COMMENT", card1, threaded);
  }
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(dir.exists("RESTART.OUT"));
  return r.status == 0 && dir.exists("RESTART.OUT") ? dir.read("RESTART.OUT") : std::string();
}

// The class row of salinity and dye with advection options a, a2, a3.
std::string class_row(int a, int a2, int a3) {
  return "1 1 " + std::to_string(a) + " " + std::to_string(a2) + " " + std::to_string(a3) + " 0 0 0 0 0";
}

// The same channel 60 cells long and 12 wide in three layers, cells enough
// for the advection's sweeps to run on the OpenMP team: on every correction
// and limiter option, and with the centred option on two and three levels
// with the horizontal diffusion of the old level, a run on four threads
// leaves the restart bytes of the serial run, so that a sweep that starts
// before the boundary cells, the boundary faces or the source fluxes of the
// step before it are done shows; likewise the alternative schemes through
// their options.
struct ThreadedOptions {
  bool three;
  int advopt, advopt2, advopt3, ihdiff;
};

// Every correction and limiter option on two levels, the centred option on
// two and three levels with the horizontal diffusion, and the alternative
// schemes: their stages chained block by block on one thread, swept whole
// on four, the open-boundary faces and fractions cleared and the boundary
// cells' extremes taken in the block that holds them.
std::vector<ThreadedOptions> threaded_options() {
  std::vector<ThreadedOptions> cases;
  for (int advopt2 : {0, 1, 2})
    for (int advopt3 : {0, 1, 2, 3}) cases.push_back({false, 0, advopt2, advopt3, 0});
  cases.push_back({true, 1, 0, 0, 2});
  cases.push_back({false, 1, 0, 0, 2});
  cases.push_back({false, 4, 0, 0, 0});
  cases.push_back({true, 5, 1, 1, 0});
  cases.push_back({false, 5, 2, 2, 0});
  return cases;
}

// One case a test, so that the runs, long under the sanitizers, spread
// over the suite's parallel jobs.
struct FourThreads : ::testing::TestWithParam<ThreadedOptions> {};

TEST_P(FourThreads, KeepTheSerialRestartBytes) {
  const ThreadedOptions o = GetParam();
  testing::ChannelCase c{3, 30.0, 0.0, 15.0, 0};
  c.len = 60;
  c.wid = 12;
  c.steps = 50;
  c.three_level = o.three;
  const std::string row = class_row(o.advopt, o.advopt2, o.advopt3);
  const std::string serial = channel_restart(c, row, o.ihdiff, 1);
  ASSERT_FALSE(serial.empty());
  EXPECT_TRUE(serial == channel_restart(c, row, o.ihdiff, 4));
}

INSTANTIATE_TEST_SUITE_P(AdvectionRuns, FourThreads, ::testing::ValuesIn(threaded_options()),
                         [](const ::testing::TestParamInfo<ThreadedOptions>& info) {
                           const ThreadedOptions& o = info.param;
                           return std::string(o.three ? "three" : "two") + "_levels_" + std::to_string(o.advopt) +
                                  "_" + std::to_string(o.advopt2) + "_" + std::to_string(o.advopt3) + "_ihdiff_" +
                                  std::to_string(o.ihdiff);
                         });

// The same channel of 60 by 12 cells in three layers, run serially: its
// sweeps take it in blocks whose first rows have their south cells in the
// block before, so that the correction forms the sums of the cross terms
// of some faces from the cells' own sums and of others again; the restart
// bytes must stay those of the model these cases were first run with.
// Likewise a channel of rows of 64 cells in five layers, from a field that
// changes from cell to cell, serially and on four threads: the blocks (of
// 256 cells on one thread, of 128 on four, and the serial flux-corrected
// road's of 1024 on twenty rows) start at the west end of a row,
// where a cell's north-west neighbour is a dummy cell while its west face
// carries the tide, and end at the east end of one, where the south-east
// neighbour is, so that the rows' runs are taken across the ends of the
// rows with the upstream sums there formed apart. Without the mouth on the
// concentration boundary lists (closed) the serial limiter takes the
// fractions, limited fluxes and updates block by block, each update as
// soon as its north neighbours' fluxes stand: on rows of 64 cells one
// block later, on rows of 300 cells, longer than a block, two.
struct WideChannelCase {
  int kc, len, wid, steps;
  bool varied;
  int threads, advopt2, advopt3;
  std::uint64_t restart;  // checksum of "RESTART.OUT"
  bool closed = false;    // the mouth off the concentration boundary lists
};

TEST(AdvectionRuns, BlocksOfAWideChannelKeepTheRestartBytes) {
  const WideChannelCase cases[] = {
      {3, 60, 12, 50, false, 1, 1, 1, 4913481398711014677ull},
      {3, 60, 12, 50, false, 1, 2, 1, 7007646817335640504ull},
      {3, 60, 12, 50, false, 1, 1, 3, 266118552611536043ull},
      {3, 60, 12, 50, false, 1, 2, 2, 3143101251265617164ull},
      {5, 64, 8, 30, true, 1, 1, 1, 2529475580127838064ull},
      {5, 64, 8, 30, true, 4, 1, 1, 2529475580127838064ull},
      {5, 64, 8, 30, true, 1, 1, 3, 2325705592112063609ull},
      {5, 64, 8, 30, true, 4, 1, 3, 2325705592112063609ull},
      {5, 64, 8, 30, true, 1, 1, 1, 4144882817033419468ull, true},
      {5, 64, 8, 30, true, 4, 1, 1, 4144882817033419468ull, true},
      {5, 64, 8, 30, true, 1, 2, 1, 14396686895971233060ull, true},
      {5, 64, 20, 12, true, 1, 1, 1, 2403279754293376916ull},
      {5, 64, 20, 12, true, 4, 1, 1, 2403279754293376916ull},
      {5, 64, 20, 12, true, 1, 1, 3, 13344931062887329779ull, true},
      {5, 64, 20, 12, true, 4, 1, 3, 13344931062887329779ull, true},
      {3, 300, 4, 20, true, 1, 1, 1, 9426346906003145342ull, true},
      {3, 300, 4, 20, true, 4, 1, 1, 9426346906003145342ull, true},
  };
  for (const WideChannelCase& o : cases) {
    SCOPED_TRACE(std::to_string(o.len) + " by " + std::to_string(o.wid) + " cells, " + std::to_string(o.threads) +
                 " threads, ADVOPT2 " + std::to_string(o.advopt2) + " ADVOPT3 " + std::to_string(o.advopt3) +
                 (o.closed ? ", closed" : ""));
    testing::ChannelCase c{o.kc, 30.0, 0.0, 15.0, 0};
    c.len = o.len;
    c.wid = o.wid;
    c.steps = o.steps;
    c.concentration_cells = !o.closed;
    const std::string restart = channel_restart(c, class_row(0, o.advopt2, o.advopt3), 0, o.threads, o.varied);
    ASSERT_FALSE(restart.empty());
    const std::uint64_t got = checksum(restart);
    EXPECT_EQ(got, o.restart) << "{" << o.kc << ", " << o.len << ", " << o.wid << ", " << o.steps << ", " << o.varied
                              << ", " << o.threads << ", " << o.advopt2 << ", " << o.advopt3 << ", " << got << "ull"
                              << (o.closed ? ", true}," : "},");
  }
}

// The alternative schemes on one thread keep the Courant rows of the last
// blocks for the face fields and form them again where a block's rows have
// been given up: on a channel whose rows of 300 cells are longer than a
// block, the first updates run two blocks ahead of the face fields, so that
// every block forms its rows again; with 30 layers the store is not kept at
// all. The serial run, on either path, leaves the restart bytes of the run
// on four threads, which forms the rows in every stage.
TEST(AdvectionRuns, TheAlternativeSchemesKeepTheirBytesWhereTheCourantRowsAreFormedAgain) {
  struct Shape {
    int len, wid, kc;
  };
  for (const Shape& g : {Shape{300, 4, 3}, Shape{40, 12, 30}})
    for (const std::string& row : {class_row(4, 0, 0), class_row(5, 1, 1)})
      for (bool three : {false, true}) {
        SCOPED_TRACE(std::to_string(g.len) + " x " + std::to_string(g.wid) + " x " + std::to_string(g.kc) + ", " +
                     (three ? "three" : "two") + " levels, " + row);
        testing::ChannelCase c{g.kc, 30.0, 0.0, 15.0, 0};
        c.len = g.len;
        c.wid = g.wid;
        c.steps = 20;
        c.three_level = three;
        const std::string serial = channel_restart(c, row, 0, 1, true);
        ASSERT_FALSE(serial.empty());
        EXPECT_TRUE(serial == channel_restart(c, row, 0, 4, true));
      }
}

}  // namespace
}  // namespace tamo
