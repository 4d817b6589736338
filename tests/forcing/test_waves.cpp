// Waves: the dispersion look-up, the stationary wave field of "WAVE.INP"
// with its layer shares, forcing, restart stresses and output files, and
// the wave boundary layer of the "WVnnn.INP" sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "forcing/forcing.hpp"
#include "forcing_fixture.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A 4 x 1 channel of water cells in a ring of closed cells (2 m deep, 100 m cells) with kc layers,
// one inactive sand class and plain wave controls.
void wave_model(int kc, int columns = 4) {
  // The water cells are L = 2 to LA in channel order, so with four columns LA is 5. Tests that
  // change NSND, vegetation classes or roughness must do so after this call, which sets them all.
  testing::forcing_model(testing::ringed_map(columns, 1), kc);
  NSED = 0, NSND = 1;
  TCSURF0.allocate(1);
  TCBOT.allocate(1);
  TAUDEP.allocate(1);
  TCSURF0(1) = 0.2f, TCBOT(1) = 0.3f, TAUDEP(1) = 0.1f;
  CTE2P667 = 1.0f;
  GI = 1.0f / G;
  // WAVEFLD does its first-pass work, such as the restart read, while this flag is 0. The flag is
  // a global that outlives a test, so it has to be cleared for each new model.
  WVINITF = 0;
  IRSTIN = 0;
  ICONNECT = 0;
  IMUDVIS = 0;
  IVEGWAV = 0;
  // The ring cells 1 and LC get values too, because neighbour look-ups from the end cells of the
  // channel can reach them.
  for (int L = 1; L <= LC; ++L) {
    ZROUGH(L) = 0.01f, ZROUGHEFF(L) = 0.01f, IVEGTYP(L) = 0;
    for (int K = 0; K <= kc; ++K) QQ(L, K) = 0.0f;
  }
}

// Header values that the tests vary; wave_file writes them in the order the reader expects. The
// interval updint counts calls of WAVEFLD.
struct WaveHeader {
  float period = 4.0f;
  int iwcblopt = 0, rsdir = 1, rsprs = 1, updint = 1, ramp = 0;
  float disfac = 1.0f;
  int drift = 0, diag = 0;
};

// Writes "WAVE.INP": 40 comment lines, the header and both blocks; cells
// (I + 1, 2) of the channel, cell L = I + 1, get energy e_of(I) and stress sxx_of(I).
std::string wave_file(const WaveHeader& h, int columns, float depth, float (*e_of)(int), float (*sxx_of)(int),
                      float sxy = 0.25f) {
  // Some tests damage this text by searching for pieces of a record such as "\n5 2 2 2", so a
  // change to the separators, the number format or the column order breaks their edits. Depth 2.0f
  // must print as a plain 2 for the same reason.
  std::ostringstream s;
  for (int i = 0; i < 40; ++i) s << "C comment line " << i << "\n";
  s << columns << ' ' << h.period << " 0 " << h.iwcblopt << ' ' << h.rsdir << ' ' << h.rsprs << ' ' << h.updint
    << ' ' << h.ramp << ' ' << h.disfac << " 0 0.1 0.2 " << h.drift << ' ' << h.diag << "\n";
  // The callbacks get the 1-based column, one less than the cell number: sxx_linear gives cell 3
  // the stress 0.2.
  for (int i = 1; i <= columns; ++i)
    s << i + 1 << " 2 " << depth << ' ' << depth << ' ' << e_of(i) << ' ' << sxx_of(i) << " 0.5 " << sxy << " 0.01\n";
  for (int i = 1; i <= columns; ++i) s << i + 1 << " 2 " << depth << ' ' << depth << " 1 0 0 0\n";
  return s.str();
}

float energy_one(int) { return 1.0f; }
float sxx_linear(int i) { return 0.1f * static_cast<float>(i); }

// The table solves k h tanh(k h) = x for k h. At 0.02 the look-up returns the shallow-water limit,
// the square root of x, and at 10 tanh is 1 to float precision, so k h equals x. A negative
// argument gives 0.
TEST(DispersionTable, LimitsNodesAndAccuracy) {
  ScratchDir dir("wvtab");
  wave_model(1);
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              build_dispersion_table(15.0f);
              EXPECT_FLOAT_EQ(WVTABKH(0.02f), std::sqrt(0.02f));
              EXPECT_FLOAT_EQ(WVTABKH(10.0f), 10.0f);
              EXPECT_FLOAT_EQ(WVTABKH(-1.0f), 0.0f);
              // On a node the interval that starts there: its own k h.
              EXPECT_FLOAT_EQ(WVTABKH(OMTAB(400)), KHTAB(400));
              // The samples start at 0.0699, above the shallow limit. That limit misses the
              // equation by about 0.7 percent at x = 0.02, which is more than the 0.1 percent
              // allowed here.
              for (int i = 1; i <= 200; ++i) {
                const float x = 0.02f + 0.0499f * static_cast<float>(i);
                const float kh = WVTABKH(x);
                EXPECT_NEAR(kh * std::tanh(kh), x, 1.0e-3f * x) << x;
              }
            }),
            0);
}

// A table built for 1.0 ends well below the argument 5. The look-up must then stop the run with
// status 1 instead of extrapolating.
TEST(DispersionTable, ArgumentBeyondTheTableStops) {
  ScratchDir dir("wvtabout");
  wave_model(1);
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] {
              build_dispersion_table(1.0f);
              WVTABKH(5.0f);
            }, &console),
            1);
  // The message quotes the last table node, not the argument. The expected line goes through the
  // same Fortran formatter, so it needs no typed-out number, and it must reach both the console
  // and the log file.
  const std::string line = io::fstring("(A,E12.4)", {" WAVE DISPERSION TABLE OUT OF BOUNDS KH = ", KHTAB(1000)});
  EXPECT_NE(console.find(line), std::string::npos) << console;
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(line), std::string::npos);
}

// The layer shares of the radiation stresses and the dissipation add up to
// the depth-integrated values, and the wave pressure to E k / sinh(2 k h).
TEST(WaveField, LayerSharesAddUpToTheDepthIntegrals) {
  // Layer counts from 1 to 5 include the single layer, where the one share must equal the whole
  // integral.
  for (int kc = 1; kc <= 5; ++kc) {
    SCOPED_TRACE(kc);
    ScratchDir dir("wvshare");
    wave_model(kc);
    dir.write("WAVE.INP", wave_file({}, 4, 2.0f, energy_one, sxx_linear));
    ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
    for (int L = 2; L <= LA; ++L) {
      double sxx = 0, sxy = 0, dis = 0, spr = 0;
      for (int K = 1; K <= kc; ++K) sxx += WVSXX(L, K), sxy += WVSXY(L, K), dis += WVDISS(L, K), spr += WVSPR(L, K);
      EXPECT_NEAR(sxx, WVSXXE(L), 1e-5);
      EXPECT_NEAR(sxy, WVSXYE(L), 1e-5);
      EXPECT_NEAR(dis, WVDISSE(L), 1e-6);
      // WVKH holds the product k h, not the wave number. With energy 1 the pressure shares add up
      // to k h / sinh(2 k h); here k h is about 0.77, which gives about 0.34.
      const double k = WVKH(L);
      EXPECT_NEAR(spr, k / std::sinh(2 * k), 1e-5);
      if (kc == 1) EXPECT_FLOAT_EQ(WVSXX(L, 1), WVSXXE(L));
    }
    // With one layer the index kc - 1 would be 0, so the two factors are checked from two layers
    // on.
    if (kc >= 2) {
      EXPECT_FLOAT_EQ(WVDSFDN(1), 1.0f);
      EXPECT_FLOAT_EQ(WVDSFUP(kc - 1), 1.0f);
    }
  }
}

// Uniform energy over a flat bed: only the gradient of the directional
// stress drives the faces, -(Sxx(L) - Sxx(L-1)) DY / DZ per layer, summed.
TEST(WaveField, ForcingIsTheStressDivergenceAtOpenFacesOnly) {
  ScratchDir dir("wvforce");
  wave_model(1);
  WaveHeader h;
  // Switching off the pressure part and passing a zero Sxy leaves the Sxx gradient as the only
  // drive, so the expected force can be worked out by hand.
  h.rsprs = 0;
  dir.write("WAVE.INP", wave_file(h, 4, 2.0f, energy_one, sxx_linear, 0.0f));
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
  // Sxx differs by 0.1 between neighbours and the face is 100 m wide, so each inner face carries
  // 10. The loop starts at 3 because face 2 borders the closed ring.
  for (int L = 3; L <= LA; ++L) EXPECT_NEAR(WVFX(L, 1), 100.0f * 0.1f, 1e-4f) << L;
  EXPECT_FLOAT_EQ(WVFX(2, 1), 0.0f);  // the closed west face of the channel
  for (int L = 2; L <= LA; ++L) EXPECT_FLOAT_EQ(WVFY(L, 1), 0.0f);
  // Stresses and roughness of a wave cell: A = H / sinh(k h), fw, and the
  // roughness raised by the wave stress over the sand's critical stress.
  const float A = WVHGT(3) / std::sinh(WVKH(3));
  // Here A is about 0.53 and the exponential gives about 0.31, so the cap of 0.22 sets the
  // friction factor.
  const float fw = std::min(0.22f, std::exp(5.57f * std::pow(30.0f * 0.01f / A, 0.2f) - 6.13f));
  const float ub2 = WVOMEGA * A * WVOMEGA * A;
  EXPECT_NEAR(WVUB2(3), ub2, 1e-6f * ub2);
  EXPECT_NEAR(WVTAUB(3), 0.5f * fw * ub2, 1e-6f);
  // The divisor 0.2 is TCSURF0(1) from wave_model. The bed stress of about 0.076 gives r of about
  // 0.38 and raises the roughness from 0.01 to about 0.0142.
  const float r = 0.5f * fw * ub2 / 0.2f;
  EXPECT_NEAR(ZROUGHEFF(3), 0.01f * (1.0f + 1.2f * r / (1.0f + 0.2f * r)), 1e-7f);
  EXPECT_NEAR(WVHGT(3), std::sqrt(2.0f / G), 1e-6f);
}

TEST(WaveField, ZeroEnergyAndDryRecordsGiveNoWaves) {
  ScratchDir dir("wvzero");
  wave_model(2);
  // Column 2 is cell 3, so cell 3 gets zero energy but keeps its depth. The lambda must stay
  // without captures to convert to the function pointer that wave_file takes.
  std::string text = wave_file({}, 4, 2.0f, [](int i) { return i == 2 ? 0.0f : 1.0f; }, sxx_linear);
  // Cell (5, 2) is given zero depths: it keeps its start values.
  const std::size_t at = text.find("\n5 2 2 2");
  // The search finds the record of the first block, and the new text has the same eight characters
  // in length, so the rest of the record stays intact.
  text.replace(at, 8, "\n5 2 0 0");
  dir.write("WAVE.INP", text);
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
  EXPECT_EQ(WVHGT(3), 0.0f);
  EXPECT_EQ(WVUB2(3), 0.0f);
  EXPECT_EQ(WVTAUB(3), 0.0f);
  EXPECT_EQ(WVTAUS(3), 0.0f);
  EXPECT_EQ(ZROUGHEFF(3), ZROUGH(3));
  // 1.0e-12 is the start value of the bed stress. It shows that the dry record was skipped, while
  // the zero-energy cell above was computed and came out as exactly 0.
  EXPECT_EQ(WVTAUB(5), 1.0e-12f);
  for (int K = 1; K <= 2; ++K) {
    EXPECT_EQ(WVSXX(5, K), 0.0f);
    // Both faces of the dry cell are checked, since a division by its zero depth would spread to
    // the neighbouring face.
    EXPECT_TRUE(std::isfinite(WVFX(5, K)) && std::isfinite(WVFX(LA + 1, K)));
  }
}

TEST(WaveField, OutputFilesHoldHeadersAndOneSnapshotPerPass) {
  ScratchDir dir("wvout");
  wave_model(1);
  dir.write("WAVE.INP", wave_file({}, 4, 2.0f, energy_one, sxx_linear));
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              for (N = 1; N <= 3; ++N) WAVEFLD();
            }),
            0);
  const std::vector<std::string> rxx = dir.lines("WVRXXH.OUT");
  // Three header lines, then for each pass a line with the step number and one line for each of
  // the four cells. Pass p therefore starts at index 3 + 5 (p - 1), which is 13 for the third.
  ASSERT_EQ(rxx.size(), 3u + 3u * 5u);
  std::string title = " WAVE REYNOLDS STRESS RXX ";
  title.resize(80, ' ');
  EXPECT_EQ(rxx[0], title);
  EXPECT_EQ(rxx[1], "         4         2");
  EXPECT_EQ(rxx[2], "  0.0000E+00  0.9900E+02");
  EXPECT_EQ(rxx[3], "         1");
  EXPECT_EQ(rxx[13], "         3");
  // One layer: the surface and bottom columns agree.
  EXPECT_EQ(rxx[4].substr(39, 14), rxx[4].substr(53, 14));
  // The dissipation file gets four lines per pass, one fewer than the stress file.
  EXPECT_EQ(dir.lines("WVDISP.OUT").size(), 3u + 3u * 4u);
  EXPECT_EQ(dir.lines("WVDISP.OUT")[1], "         4         1");
  EXPECT_EQ(dir.lines("WVRXXH.COL").size(), 4u);
  EXPECT_EQ(dir.lines("WVFXH.COL").size(), 4u);
  // These files must exist even though nothing is written to them.
  for (const char* empty : {"WVUBH.COL", "WVVBH.COL", "WVKX.COL", "WVKY.COL"}) {
    EXPECT_TRUE(dir.exists(empty));
    EXPECT_TRUE(dir.read(empty).empty()) << empty;
  }
  EXPECT_EQ(dir.lines("WVTAB.OUT").size(), 1001u);
  EXPECT_EQ(dir.lines("WVTAB.OUT")[0], "    0.0000E+00    0.0000E+00");
}

TEST(WaveField, PassesRunEveryUpdateInterval) {
  ScratchDir dir("wvint");
  wave_model(1);
  WaveHeader h;
  h.updint = 3;
  dir.write("WAVE.INP", wave_file(h, 4, 2.0f, energy_one, sxx_linear));
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              for (N = 1; N <= 7; ++N) WAVEFLD();
            }),
            0);
  const std::vector<std::string> rxx = dir.lines("WVRXXH.OUT");
  // Three snapshots from seven calls show that the calls in between write nothing; the step lines
  // at indices 8 and 13 name the steps 4 and 7.
  ASSERT_EQ(rxx.size(), 3u + 3u * 5u);  // calls 1, 4 and 7
  EXPECT_EQ(rxx[8], "         4");
  EXPECT_EQ(rxx[13], "         7");
}

// A restarted run takes the stresses of "WVQWCP.INP" at its first pass and
// computes its own from then on.
TEST(WaveField, RestartStressesAreReadAtTheFirstPassOnly) {
  ScratchDir dir("wvrst");
  wave_model(1);
  dir.write("WAVE.INP", wave_file({}, 4, 2.0f, energy_one, sxx_linear));
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
  // A cold run first records the stress that the model computes by itself, to tell it apart later
  // from the 1.5 of the restart file.
  const float own = WVTAUB(3);
  std::string rst;
  for (int L = 2; L <= LA; ++L)
    rst += std::to_string(IL(L)) + " " + std::to_string(JL(L)) + " 1.5 2.5 3.5 4.5 5.5 99\n";
  dir.write("WVQWCP.INP", rst);
  // Clearing the flag makes the next call a first pass again, and IRSTIN = 1 makes that pass read
  // the restart file.
  WVINITF = 0;
  IRSTIN = 1;
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
  EXPECT_FLOAT_EQ(WVTAUB(3), 1.5f);
  EXPECT_FLOAT_EQ(TAUCWT(3), 5.5f);
  // The file is emptied before the next call and the flag is left alone, so a second read would
  // fail. WVTAUB returns to the model's own value, while TAUCWT keeps the 5.5 it was given at the
  // restart.
  dir.write("WVQWCP.INP", "");
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }), 0);
  EXPECT_FLOAT_EQ(WVTAUB(3), own);
  EXPECT_FLOAT_EQ(TAUCWT(3), 5.5f);
}

TEST(WaveField, BadInputStopsWithItsMessage) {
  struct Case {
    const char* what;
    std::string text;  // empty: no file
    int columns;
    std::string message;
  };
  const std::string good = wave_file({}, 4, 2.0f, energy_one, sxx_linear);
  // Each variant breaks one spot. The forward search hits the second record of the first block,
  // hence NWV = 2 in the message. The backward search hits the third record of the second block,
  // hence NWV = 3. The land variant points record 1 at cell (9, 9), outside the channel.
  std::string bad2 = good;
  bad2.replace(bad2.find("\n3 2 "), 5, "\n3 x ");
  std::string bad3 = good;
  bad3.replace(bad3.rfind("\n4 2 "), 5, "\n4 2 a");
  std::string land = good;
  land.replace(land.find("\n2 2 "), 5, "\n9 9 ");
  // The header case keeps the 40 comment lines and cuts the header after three values, so the
  // reader gets past the comments and fails on the data.
  const Case cases[] = {
      {"missing", "", 4, " THE INPUT FILE WAVE.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"short comments", "C\nC\n", 4, "  READ ERROR ON FILE WAVE.INP , HEADER"},
      {"header", good.substr(0, good.find("\n4 4 ") + 1) + "4 4 0\n", 4, "  READ ERROR ON FILE WAVE.INP , 1ST DATA"},
      {"first block", bad2, 4, "  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV =     2"},
      {"second block", bad3, 4, "  READ ERROR ON FILE WAVE.INP , 3RD DATA, NWV =     3"},
      {"no water cell", land, 4, " RECORD 1 OF THE FIRST BLOCK OF WAVE.INP NAMES NO WATER CELL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wvbad");
    wave_model(1);
    if (!c.text.empty()) dir.write("WAVE.INP", c.text);
    std::string console;
    EXPECT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    // Looking for a missing input file must not leave an empty one behind.
    EXPECT_FALSE(c.text.empty() && dir.exists("WAVE.INP"));
  }
  // No sand class to scale the wave roughness with.
  ScratchDir dir("wvsand");
  wave_model(1);
  // This has to follow wave_model, which sets one sand class. The input itself is good, so the
  // missing class alone causes the stop.
  NSND = 0;
  dir.write("WAVE.INP", good);
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { WAVEFLD(); }, &console), 1);
  EXPECT_NE(console.find("NEEDS A NON-COHESIVE SEDIMENT CLASS"), std::string::npos) << console;
}

// ---- Wave boundary layer ----------------------------------------------------

std::string wavebl_control(int updint, int iwcblopt = 0) {
  // The control file needs 11 comment lines ahead of its data line. The second argument serves the
  // case that asks for a sand class.
  std::string s;
  for (int i = 0; i < 11; ++i) s += "C comment\n";
  return s + "4 0 " + std::to_string(iwcblopt) + " " + std::to_string(updint) + " 10 5\n";
}

// One record per water cell: height, direction (degrees), period.
std::string wave_heights(float h, float period) {
  // Four records fit the default channel; the test with five columns writes its own.
  std::string s;
  for (int i = 0; i < 4; ++i) s += io::list_string({h, 30.0f, period}) + "\n";
  return s;
}

TEST(WaveBoundaryLayer, ReadsTheFileSequenceAndAveragesAtUpdates) {
  ScratchDir dir("wvbl");
  wave_model(1);
  for (int L = 1; L <= LC; ++L) HSTATIC(L) = 2.0f;
  dir.write("WAVEBL.INP", wavebl_control(2));
  dir.write("WV001.INP", wave_heights(1.0f, 5.0f));
  dir.write("WV002.INP", wave_heights(0.5f, 5.0f));
  std::string console;
  // The first call reads WV001.INP and uses its height of 1.0 as it stands. With an interval of 2
  // the third call reads WV002.INP, and the field becomes the mean of old and new: (1.0 + 0.5) / 2
  // = 0.75.
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              N = 0;
              WAVEBL();
              EXPECT_FLOAT_EQ(WVHGT(3), 1.0f);
              for (N = 1; N <= 2; ++N) WAVEBL();  // counted; the update is due at call 3
              EXPECT_FLOAT_EQ(WVHGT(3), 0.75f);
            }, &console),
            0);
  EXPECT_NE(console.find(" UPDATED WAVE FIELD N,FNWAVE =            0   WV001.INP"), std::string::npos) << console;
  EXPECT_NE(console.find(" UPDATED WAVE FIELD N,FNWAVE =            2   WV002.INP"), std::string::npos) << console;
  EXPECT_NE(dir.read("TAMOLOG.OUT").find("WV002.INP"), std::string::npos);
  // Directions are read in degrees and kept in radians, and the period of 5 s turns into an
  // angular frequency of about 1.257.
  EXPECT_NEAR(WVDIR(3), 30.0f / 57.29578f, 1e-6f);
  EXPECT_NEAR(WVFREQ(3), 2.0f * 3.141593f / 5.0f, 1e-6f);
  const float kh = WVKH(3);
  EXPECT_NEAR(kh * std::tanh(kh), GI * WVFREQ(3) * WVFREQ(3) * 2.0f, 1e-3f);
  // "WAVEBL.DIA": the last read, one record per cell.
  const std::vector<std::string> dia = dir.lines("WAVEBL.DIA");
  ASSERT_EQ(dia.size(), 4u);
  EXPECT_EQ(dia[1].size(), 15u + 11u * 12u);
  EXPECT_EQ(dia[1].substr(0, 15), "    3    3    2");
  // This path halves the height and has its own friction constants, without the cap of the WAVEFLD
  // path. The factor 0.5 is already part of fw, so the stress is simply ub squared times fw.
  const float A = 0.5f * 0.75f / std::sinh(kh), ub = WVFREQ(3) * A;
  const float fw = 0.5f * std::exp(5.5f * std::pow(30.0f * 0.01f / A, 0.2f) - 6.3f);
  EXPECT_NEAR(WVUB2(3), ub * ub, 1e-6f * ub * ub);
  EXPECT_NEAR(WVTAUB(3), ub * ub * fw, 1e-6f * ub * ub * fw);
  EXPECT_EQ(ZROUGHEFF(3), 0.01f);  // no current: QQ = 0
  EXPECT_EQ(dir.lines("WVTAB.OUT").size(), 1001u);
}

TEST(WaveBoundaryLayer, WaveZoneMaskAndSmoothBed) {
  ScratchDir dir("wvblmask");
  wave_model(1, 5);
  for (int L = 1; L <= LC; ++L) HSTATIC(L) = 2.0f;
  IVEGWAV = 1;
  for (int L = 2; L <= LA; ++L) IVEGTYP(L) = 1;
  // The ring cells share class 1, so the only change of class along the channel is at cell 6.
  IVEGTYP(1) = IVEGTYP(LC) = 1;
  HSTATIC(2) = 0.5f;   // too shallow for waves
  IVEGTYP(6) = 2;      // another class: no waves, and its neighbour is halved
  ZROUGH(4) = 0.0f;    // smooth bed
  dir.write("WAVEBL.INP", wavebl_control(0));
  std::string heights;
  // The record with index 2 belongs to cell 4, as the records follow L from 2 on.
  for (int i = 0; i < 5; ++i) heights += i == 2 ? "0 0 0\n" : "1.0 0 4\n";
  dir.write("WV001.INP", heights);
  ASSERT_EQ(testing::run_with_logs(dir, [] { WAVEBL(); }), 0);
  EXPECT_EQ(WVHGT(2), 0.0f);
  // Cell 3 keeps its full height although cell 2 is too shallow and cell 4 has no waves: only a
  // neighbour of another class halves the height, as cell 5 shows.
  EXPECT_EQ(WVHGT(3), 1.0f);
  EXPECT_EQ(WVHGT(4), 0.0f);  // period 0: no waves,
  EXPECT_EQ(WVKH(4), 1.0f);   // k h 1 and frequency 2 pi
  EXPECT_NEAR(WVFREQ(4), 2.0f * 3.141593f, 1e-5f);
  EXPECT_EQ(WVTAUB(4), 0.0f);  // smooth bed without waves stays finite
  EXPECT_EQ(WVHGT(5), 0.5f);
  EXPECT_EQ(WVHGT(6), 0.0f);
  // Covers the zero period, the zero roughness and the masked cells at once, since each could put
  // a zero in a denominator.
  for (int L = 2; L <= LA; ++L) EXPECT_TRUE(std::isfinite(WVTAUB(L)) && std::isfinite(ZROUGHEFF(L))) << L;
}

TEST(WaveBoundaryLayer, MissingFilesAndReadErrorsStop) {
  struct Case {
    const char* what;
    std::string control, field;
    std::string message;
  };
  const Case cases[] = {
      {"no control file", "", "", " THE INPUT FILE WAVEBL.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"no field file", wavebl_control(1), "", " THE INPUT FILE WV001.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"short header", "C\nC\n", "", "  READ ERROR FOR FILE WAVEBL.INP AT LINE 3"},
      {"short field", wavebl_control(1), "1 0 4\n1 0 4\n", "  READ ERROR FOR FILE WV001.INP AT LINE 2"},
      {"no sand", wavebl_control(1, 1), wave_heights(1, 4), "NEEDS A NON-COHESIVE SEDIMENT CLASS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wvblbad");
    wave_model(1);
    // The sand class is removed according to the message text, so any new case with "SEDIMENT" in
    // its message also runs without sand. This must come after wave_model, which would set the
    // class again.
    if (c.message.find("SEDIMENT") != std::string::npos) NSND = 0;
    if (!c.control.empty()) dir.write("WAVEBL.INP", c.control);
    if (!c.field.empty()) dir.write("WV001.INP", c.field);
    std::string console;
    EXPECT_EQ(testing::run_with_logs(dir, [] { WAVEBL(); }, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_FALSE(c.field.empty() && dir.exists("WV001.INP"));
  }
}

}  // namespace
}  // namespace tamo
