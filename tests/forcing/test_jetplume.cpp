// The jet model's controls and ends: insertion-layer rounding, the element
// and iteration limits, jets without flow and inactive jets, the two ways
// of combining the entrainment, a jet bent by a cross current, and the jet
// files of each output option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forcing/jetplume.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/jet_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::jet_column;
using testing::jet_tables;
using testing::kJetCell;
using testing::lines_starting;
using testing::numeric_lines;
using testing::ScratchDir;

std::string run_jets(const ScratchDir& dir) {
  std::string out;
  EXPECT_EQ(testing::run_with_logs(dir, [] { JETPLUME(); }, &out), 0);
  return out;
}

double last_value(const std::string& line, std::size_t width) { return std::stod(line.substr(line.size() - width)); }

// The insertion layer is the final elevation's share of the depth times KC,
// rounded: with the port as the final element (one element allowed), 60 %
// of the depth gives 1.2 in two layers, hence layer 1, and 80 % gives 1.6,
// hence layer 2; the volume flux is the discharge.
TEST(JetControls, PortAsFinalElementRoundsItsLayer) {
  for (const auto& [share, layer] : std::vector<std::pair<float, int>>{{0.6f, 1}, {0.8f, 2}, {0.74f, 1}, {0.76f, 2}}) {
    SCOPED_TRACE(share);
    jet_column(2, 10.0f);
    jet_tables(1);
    JPMAXEL(1) = 1;
    JPZPORT(1) = -10.0f + share * 10.0f;
    ScratchDir dir("portonly");
    const std::string out = run_jets(dir);
    EXPECT_EQ(KEFFJP(1), layer);
    const auto end = lines_starting(out, " END JET/PLUME");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(last_value(end[0], 12), 0.01, 1e-6);
    EXPECT_FLOAT_EQ(QJPENTT(1), 0.0f);
  }
}

// Every element is iterated at least twice, and since its thickness scales
// with its speed every element lasts as long as the port element.
TEST(JetControls, TwoIterationsPerElementAndOneElementTime) {
  jet_column(1, 3.0f);
  jet_tables(1);
  JPOUTOPT(1) = 1;
  JPTOL(1) = 0.5f;  // met at once
  JPLOGOPT(1) = 1;  // iteration lines of element 2 and of every hundredth
  ScratchDir dir("twoiter");
  run_jets(dir);
  const auto it = lines_starting(dir.read("JPLOG01.OUT"), "NJ,NE,NI,IT,DS,DSO,DF,DFO = ");
  ASSERT_GE(it.size(), 4u);
  EXPECT_EQ(it[0].substr(28, 24), "     1     2     1     0");
  EXPECT_EQ(it[1].substr(28, 24), "     1     2     2     0");
  EXPECT_EQ(it[2].substr(28, 24), "     1   100     1     0");
  EXPECT_EQ(it[3].substr(28, 24), "     1   100     2     0");
  const auto geo = numeric_lines(dir, "JPGEO01.OUT"), vel = numeric_lines(dir, "JPVEL01.OUT");
  ASSERT_GE(geo.size(), 5u);
  const double dt0 = geo[0][8] / vel[0][3];
  EXPECT_NEAR(dt0, 0.1 * 0.05 / (0.01 / (3.141593 * 0.05 * 0.05)), 1e-3 * dt0);
  for (std::size_t i = 1; i < geo.size(); ++i) EXPECT_NEAR(geo[i][8] / vel[i][3], dt0, 2e-3 * dt0) << i;
}

// An element that does not converge within the iteration limit ends the
// plume with KFLAG 1 and the console line; the plume still goes in at the
// layer its last element reached (here the bottom layer, near the port),
// not at the layer of the last call.
TEST(JetControls, IterationLimitInsertsWhereTheLastElementReached) {
  jet_column(3, 6.0f);
  jet_tables(1);
  JPMAXIT(1) = 1;
  KEFFJP(1) = 3;
  N = 2;
  ScratchDir dir("maxit");
  const std::string out = run_jets(dir);
  EXPECT_NE(out.find(" MAXIMUM ITERATIONS EXCEEDED NE,NI =      2     2"), std::string::npos) << out;
  EXPECT_EQ(KEFFJP(1), 1);
  const auto end = lines_starting(out, " END JET/PLUME");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].substr(76, 12), "   1   1   1");
  EXPECT_EQ(lines_starting(dir.read("JPLOG01.OUT"), "NJ,NE,NI,IT").size(), 3u);  // two iterations, then again at the limit
  EXPECT_GT(QJPENTT(1), 0.0f);  // the unconverged element's entrainment counts
}

// A dense discharge (sea water into fresh) sent out level near the bed
// sinks: the centreline or the boundary test ends it at the bed, or,
// without a test, it runs to the element limit below the bed, where its
// elements add to no layer. It never rises past a record level, so its
// record files hold the port and the final element only.
TEST(JetControls, SinkingJetEndsAtTheBedByItsPenetrationTest) {
  struct Case {
    int penopt;
    const char* message;  // "" for none
  };
  for (const Case& c : std::vector<Case>{{1, " JET/PLUME CTRLN PEN BOTT NJ,NE,NI,Z,ZB = "},
                                         {2, " JET/PLUME BNDRY PEN BOTT NJ,NE,NI,Z,ZB = "},
                                         {0, ""}}) {
    SCOPED_TRACE(c.penopt);
    jet_column(2, 4.0f);
    jet_tables(1);
    JPCQ(1, 1, 1) = 30.0f;
    JPVANG(1) = 0.0f;
    JPZPORT(1) = -3.7f;
    JPPENOPT(1) = c.penopt;
    JPMAXEL(1) = 3000;
    JPOUTOPT(1) = 1;
    ScratchDir dir("sinking");
    const std::string out = run_jets(dir);
    if (*c.message) {
      const auto end = lines_starting(out, c.message);
      ASSERT_EQ(end.size(), 1u) << out;
      EXPECT_EQ(end[0].substr(end[0].size() - 10), "     -4.00");
    } else {
      EXPECT_EQ(out.find(" PEN "), std::string::npos) << out;
    }
    const auto geo = numeric_lines(dir, "JPGEO01.OUT");
    ASSERT_EQ(geo.size(), 2u);
    EXPECT_EQ(geo[0][1], 1.0);
    EXPECT_LT(geo[1][5], c.penopt == 2 ? -3.7 : -4.0 + 1e-3);
    EXPECT_EQ(KEFFJP(1), 1);
    EXPECT_GT(QJPENT(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(QJPENT(2, 1), 0.0f);
  }
}

// A jet without flow goes to its port layer with no entrainment and logs
// three lines; an inactive jet logs its begin line only and entrains
// nothing, whatever an earlier call left.
TEST(JetControls, JetsWithoutFlowAndInactiveJets) {
  jet_column(2, 10.0f);
  jet_tables(2);
  JPQCON(1) = 0.0f;
  KQJP(1) = 2;
  KEFFJP(1) = 1;
  JPTYPE(2) = 0;
  QJPENT(1, 2) = 5.0f;
  N = 2;
  ScratchDir dir("noflow");
  run_jets(dir);
  EXPECT_EQ(KEFFJP(1), 2);
  EXPECT_FLOAT_EQ(QJPENT(1, 1) + QJPENT(2, 1) + QJPENT(1, 2) + QJPENT(2, 2), 0.0f);
  EXPECT_EQ(dir.lines("JPLOG01.OUT"),
            (std::vector<std::string>{
                " BEGIN JET/PLUME NJP,TIME =      1    20.00000",
                " JPENT     1   20.000000  0.0000E+00  0.0000E+00",
                " END JET/PLUME NJP,TIME,KFLAG,KEFFJP,KQJP,QVJET,QVJTOT =      1     20.00000   0   2   2  "
                "0.0000E+00  0.0000E+00"}));
  EXPECT_EQ(dir.lines("JPLOG02.OUT"), std::vector<std::string>{" BEGIN JET/PLUME NJP,TIME =      2    20.00000"});
  // Its momentum block: the port line and one line per layer with the
  // running flow, all zero.
  std::string zero8;
  for (int i = 0; i < 8; ++i) zero8 += "   0.00000E+00";
  EXPECT_EQ(dir.lines("JPMOMENT.OUT"), (std::vector<std::string>{"", "NJP,N =     1         2", "", "    0" + zero8,
                                                                 "    1" + zero8, "    2" + zero8}));
  EXPECT_FALSE(dir.exists("JPBUG"));
}

// In a cross current the forced entrainment adds to the shear entrainment
// (option 1) or stands in for it where larger (option 0); the jet bends
// downstream.
TEST(JetControls, CrossCurrentBendsTheJetAndTheEntrainmentOptionsDiffer) {
  double flux[2] = {0, 0};
  for (const int opt : {0, 1}) {
    jet_column(1, 6.0f);
    for (int L = 1; L <= LC; ++L) U(L, 1) = 0.1f;
    jet_tables(1);
    JPENTOPT(1) = opt;
    JPOUTOPT(1) = 1;
    ScratchDir dir("crossflow");
    const std::string out = run_jets(dir);
    flux[opt] = last_value(lines_starting(out, " END JET/PLUME")[0], 12);
    const auto geo = numeric_lines(dir, "JPGEO01.OUT");
    EXPECT_GT(geo.back()[3], 1.0) << "carried east";
    EXPECT_LT(geo.back()[5], 0.0) << "below the surface";
    EXPECT_NEAR(geo.back()[4], 0.0, 1e-6) << "not north";
  }
  EXPECT_GT(flux[1], 1.05 * flux[0]);
}

// A toxic sorbed onto one cohesive class, both carried by a jet into clean
// still water: the element's mass times its concentration stays that of
// the port for either (nothing enters with the ambient water), the
// particulate fraction follows the diluting sediment, and the
// concentration records carry dye third and the class after it.
TEST(JetFiles, ToxicAndSedimentRecordsConserveTheElementsLoad) {
  jet_column(1, 3.0f);
  NTOX = NSED = 1;
  NCMAX = 6;
  for (RArr3* a : {&TOX, &TOX1, &SED, &SED1}) a->allocate(LC, KC, 1);  // the column was sized without classes
  NCTOX.allocate(1);
  NCSED.allocate(1);
  NCTOX(1) = 5;
  NCSED(1) = 6;
  ITXSWC.allocate(1, 1);
  TXPCWC.allocate(1, 1);
  TXP2WC.allocate(1, 1);
  TXPCWC(1, 1) = 0.01f;
  TRANSW(5) = TRANSW(6) = 1;
  jet_tables(1);
  JPCQ(1, 1, 3) = 2.0f;    // dye
  JPCQ(1, 1, 5) = 1.0f;    // toxic
  JPCQ(1, 1, 6) = 100.0f;  // cohesive sediment (g/m3)
  JPOUTOPT(1) = 1;
  ScratchDir dir("jettox");
  run_jets(dir);
  const auto vel = numeric_lines(dir, "JPVEL01.OUT"), tox = numeric_lines(dir, "JPTOX01.OUT"),
             tpf = numeric_lines(dir, "JPTPF01.OUT"), con = numeric_lines(dir, "JPCON01.OUT");
  ASSERT_GE(vel.size(), 5u);
  ASSERT_EQ(tox.size(), vel.size());
  ASSERT_EQ(con.size(), vel.size());
  EXPECT_EQ(con[0], (std::vector<double>{1, 1, 10.0, 0.0, 20.0, 2.0, 100.0}));
  EXPECT_NEAR(tpf[0][3], 0.5, 1e-4);  // R = 100 x 0.01
  const double M0 = vel[0][8];
  for (std::size_t i = 1; i < vel.size(); ++i) {
    SCOPED_TRACE(i);
    const double m = vel[i][8] / M0;
    EXPECT_NEAR(tox[i][3] * m, 1.0, 2e-3);
    EXPECT_NEAR(con[i][5] * m, 2.0, 4e-3);
    EXPECT_NEAR(con[i][6] * m, 100.0, 0.2);
    const double R = con[i][6] * 0.01;
    EXPECT_NEAR(tpf[i][3], R / (1 + R), 2e-3);
  }
  NTOX = NSED = 0;
  NCMAX = 4;
  TRANSW(5) = TRANSW(6) = 0;
}

// Seven cohesive classes make a concentration record of eleven values:
// the eleventh continues on a line of its own under the values.
TEST(JetFiles, LongConcentrationRecordContinuesUnderItsValues) {
  jet_column(1, 3.0f);
  NSED = 7;
  NCMAX = 11;
  SED.allocate(LC, KC, NSED);  // the column was sized for one class
  SED1.allocate(LC, KC, NSED);
  NCSED.allocate(7);
  for (int i = 1; i <= 7; ++i) NCSED(i) = 4 + i;
  TRANSW(6) = 1;
  jet_tables(1);
  JPMAXEL(1) = 1;
  JPOUTOPT(1) = 1;
  for (int i = 1; i <= 7; ++i) JPCQ(1, 1, 4 + i) = static_cast<float>(i);
  ScratchDir dir("jetcon");
  run_jets(dir);
  const std::vector<std::string> con = dir.lines("JPCON01.OUT");
  ASSERT_EQ(con.size(), 5u);  // header, port and final record of two lines each
  EXPECT_EQ(con[1].substr(0, 12), "     1     1");
  EXPECT_EQ(con[1].size(), 12u + 10u * 12u);
  EXPECT_EQ(con[1].substr(12 + 9 * 12), "  0.6000E+01");
  EXPECT_EQ(con[2], std::string(12, ' ') + "  0.7000E+01");
  NSED = 0;
  NCMAX = 4;
  TRANSW(6) = 0;
}

// Output option, toxic class -> the jet files of a run.
TEST(JetFiles, EachOutputOptionWritesItsFiles) {
  struct Case {
    int opt, tox;
    std::vector<std::string> present, absent;
  };
  const std::vector<std::string> records = {"JPGEO01.OUT", "JPVEL01.OUT", "JPCON01.OUT"};
  const std::vector<Case> cases = {
      {0, 0, {"JPLOG01.OUT", "JPMOMENT.OUT", "JPBUG"}, {"JPGEO01.OUT", "NRFLD01.OUT", "NRFLD01.BIN"}},
      {1, 0, {"JPGEO01.OUT", "JPVEL01.OUT", "JPCON01.OUT"}, {"JPTOX01.OUT", "NRFLD01.OUT", "NRFLD01.BIN"}},
      {1, 1, {"JPGEO01.OUT", "JPTOX01.OUT", "JPTPF01.OUT"}, {"NRFLD01.OUT"}},
      {2, 0, {"NRFLD01.OUT"}, {"JPGEO01.OUT", "NRFLD01.BIN"}},
      {3, 0, {"NRFLD01.OUT", "JPGEO01.OUT"}, {"NRFLD01.BIN"}},
      {4, 0, {"NRFLD01.BIN"}, {"JPGEO01.OUT", "NRFLD01.OUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opt * 10 + c.tox);
    jet_column(2, 3.0f);
    jet_tables(1);
    JPOUTOPT(1) = c.opt;
    TRANSW(5) = c.tox;
    ScratchDir dir("jetfiles");
    run_jets(dir);
    for (const std::string& f : c.present) EXPECT_TRUE(dir.exists(f)) << f;
    for (const std::string& f : c.absent) EXPECT_FALSE(dir.exists(f)) << f;
    TRANSW(5) = 0;
  }
}

// Two calls, the second at a later step: the record files hold one header
// and its records per call, "JPBUG" the profile of the last call only,
// "JPMOMENT.OUT" one block per jet and call in jet order.
TEST(JetFiles, RecordFilesGrowByCallAndTheScratchProfileHoldsTheLastCall) {
  jet_column(2, 3.0f);
  jet_tables(2);
  JPOUTOPT(1) = JPOUTOPT(2) = 1;
  JPZPORT(2) = -2.0f;
  ScratchDir dir("jetcalls");
  run_jets(dir);
  const std::size_t first = dir.lines("JPGEO01.OUT").size();
  N = 2;
  run_jets(dir);
  const std::vector<std::string> geo = dir.lines("JPGEO01.OUT");
  EXPECT_EQ(geo.size(), 2 * first);
  EXPECT_EQ(lines_starting(dir.read("JPGEO01.OUT"), "    NJ    NE     TIME         XJ").size(), 2u);
  EXPECT_EQ(geo[0],
            "    NJ    NE     TIME         XJ          YJ          ZJ         SIG         RAD         LEN");
  EXPECT_EQ(dir.lines("JPBUG").size(), 4u);  // two layers of two jets
  EXPECT_EQ(lines_starting(dir.read("JPMOMENT.OUT"), "NJP,N = "),
            (std::vector<std::string>{"NJP,N =     1         1", "NJP,N =     2         1", "NJP,N =     1         2",
                                      "NJP,N =     2         2"}));
  // The port record: displacement zero, the port elevation, path zero,
  // radius 0.05 m, thickness 0.005 m.
  EXPECT_EQ(geo[1], "     1     1  0.1000E+02  0.0000E+00  0.0000E+00 -0.2500E+01  0.0000E+00  0.5000E-01  0.5000E-02");
  // A new run (N = 1) starts the files afresh.
  N = 1;
  run_jets(dir);
  EXPECT_EQ(dir.lines("JPGEO01.OUT").size(), first);
  EXPECT_EQ(lines_starting(dir.read("JPMOMENT.OUT"), "NJP,N = ").size(), 2u);
}

// The unformatted near-field table, read back record by record: the jet,
// the entry count and the time, eight records of positions and velocities,
// then one record per active class.
TEST(JetFiles, UnformattedNearFieldTableReadsBack) {
  jet_column(2, 3.0f);
  jet_tables(1);
  JPOUTOPT(1) = 4;
  TRANSW(1) = 1;
  TRANSW(2) = 1;
  ScratchDir dir("nrfldbin");
  run_jets(dir);
  N = 2;
  run_jets(dir);
  TRANSW(1) = TRANSW(2) = 0;
  std::vector<std::vector<unsigned char>> recs;
  io::OpenOptions opt;
  opt.form = io::FileForm::Unformatted;
  opt.status = io::FileStatus::Old;
  ASSERT_EQ(io::open(1, (dir.path() / "NRFLD01.BIN").string(), opt), io::IoStatus::Ok);
  std::vector<unsigned char> r;
  while (io::get(1).read_record(r) == io::IoStatus::Ok) recs.push_back(r);
  io::close(1);
  ASSERT_EQ(recs.size(), 2u * 11u);  // head, 8 element records, salinity, temperature; two calls
  int head[2];
  float time;
  ASSERT_EQ(recs[0].size(), 12u);
  std::memcpy(head, recs[0].data(), 8);
  std::memcpy(&time, recs[0].data() + 8, 4);
  EXPECT_EQ(head[0], 1);
  EXPECT_GE(head[1], 3);  // port, level crossings, final element
  EXPECT_FLOAT_EQ(time, 10.0f);
  for (int q = 1; q <= 10; ++q) EXPECT_EQ(recs[q].size(), 4u * head[1]) << q;
  std::vector<float> z(head[1]), s(head[1]);
  std::memcpy(z.data(), recs[3].data(), recs[3].size());
  std::memcpy(s.data(), recs[9].data(), recs[9].size());
  EXPECT_FLOAT_EQ(z[0], -2.5f);
  for (int i = 1; i < head[1]; ++i) EXPECT_GT(z[i], z[i - 1]);
  for (float v : s) EXPECT_FLOAT_EQ(v, 0.0f);
  std::memcpy(&time, recs[11].data() + 8, 4);
  EXPECT_FLOAT_EQ(time, 20.0f);
}

// The formatted near-field table: a head line, then per entry its
// positions and velocities with the final volume flux, and its
// concentrations.
TEST(JetFiles, FormattedNearFieldTable) {
  jet_column(2, 3.0f);
  jet_tables(1);
  JPOUTOPT(1) = 2;
  ScratchDir dir("nrfldout");
  const std::string out = run_jets(dir);
  const auto lines = numeric_lines(dir, "NRFLD01.OUT");
  ASSERT_GE(lines.size(), 1u);
  const int n = static_cast<int>(lines[0][1]);
  EXPECT_EQ(lines[0][0], 1);
  ASSERT_EQ(lines.size(), 1u + 2u * n);
  const double qvjtot = last_value(lines_starting(out, " END JET/PLUME")[0], 12);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(lines[1 + 2 * i].size(), 9u);
    EXPECT_NEAR(lines[1 + 2 * i][8], qvjtot, 1e-4 * qvjtot);
    EXPECT_EQ(lines[2 + 2 * i], (std::vector<double>{0.0, 20.0, 0.0}));
  }
  EXPECT_FLOAT_EQ(static_cast<float>(lines[1][2]), -2.5f);
}

}  // namespace
}  // namespace tamo
