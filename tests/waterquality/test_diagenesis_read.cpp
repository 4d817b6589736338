// The diagenesis control file "WQ3DSD.INP" and its zone map, read on a
// basin of two cells: the listing in both layouts, the coefficients the
// step uses, the files it creates, and its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "support/scratch.hpp"
#include "waterquality/sd_deck.hpp"

namespace tamo {
namespace {

using testing::read_sd_control;
using testing::ScratchDir;
using testing::SdDeck;

// Runs the reader on control decks built in a scratch directory and judges it by its status (0
// read, 1 stopped), the global fields it fills and the text it writes. A test takes the default
// SdDeck, replaces single cards in its data map, writes it in one of two layouts and only then
// calls read_sd_control. A callback passed to that call changes globals the reader depends on. The
// fields are globals that the next reading fills again, so a test checks them right after its own
// call. Reference listings are loaded in binary mode, which makes the comparison exact to the
// byte.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(TAMO_TEST_DATA) + "/waterquality/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DiagenesisControlFile, BothLayoutsGiveTheHandCheckedListing) {
  // One reference listing serves both layouts, so the layout of the deck must leave no trace in
  // the output.
  for (bool comments : {true, false}) {
    ScratchDir dir("wq3dsd");
    SdDeck().write(dir, comments);
    ASSERT_EQ(read_sd_control(dir), 0) << "comment mode " << comments;
    EXPECT_EQ(dir.read("WQ3D.OUT"), golden("WQ3DSD.OUT")) << "comment mode " << comments;
  }
}

TEST(DiagenesisControlFile, KeepsTheCoefficientsTheStepUses) {
  ScratchDir dir("wq3dsd");
  SdDeck().write(dir, true);
  ASSERT_EQ(read_sd_control(dir), 0);
  // Burial from cm/yr to m/day, mixing per layer depth, squared rates.
  EXPECT_FLOAT_EQ(SMW2(1), 0.25f * 2.739726E-5f);
  EXPECT_FLOAT_EQ(SMDD(1), 0.001f / 0.1f);
  // The mixing coefficient for particles is divided by the depth twice: 0.00012 / 0.01 = 0.012,
  // where the dissolved one above is divided once.
  EXPECT_FLOAT_EQ(SMDP(1), 0.00012f / (0.1f * 0.1f));
  EXPECT_FLOAT_EQ(SMKNH4(1), 0.728f * 0.131f * 0.131f);
  // The card gives 0.1 and the field keeps its square, 0.01, so code that uses the field must not
  // square it again.
  EXPECT_FLOAT_EQ(SMK1NO3(1), 0.01f);
  EXPECT_FLOAT_EQ(KMNH4O2, 0.74f);
  EXPECT_FLOAT_EQ(SMDIFT, 86.4f);
  // The denominator is 1 + 86.4 * 2.5 / 0.1 = 2161, which leaves a factor of about 4.6E-4.
  EXPECT_FLOAT_EQ(SMTRB(1), 1.0f / (1.0f + 86.4f * 2.5f / 0.1f));
  // The 0.4 is the layer depth over the step, 0.1 m / 0.25 day, added to the burial velocity.
  EXPECT_FLOAT_EQ(SMW2PHDT(1), SMW2(1) + 0.4f);
  EXPECT_FLOAT_EQ(SMBSTF, 1.0f / (1.0f + 0.03f * 0.25f));
  EXPECT_EQ(ISMTCMBS, 56);  // 14 days of 0.25-day steps
  EXPECT_EQ(ISMTDMBS, 12);
  EXPECT_FLOAT_EQ(SMFD1NH4, 1.0f / 1.5f);
  // Entry 251 stands for 20.05 degC, entry 1 for -4.95 degC.
  EXPECT_NEAR(SMTDN(251, 1), 0.035f * std::pow(1.1f, 0.05f), 1e-8);
  // The tables advance by 0.1 degC, entry m standing for 0.1 m - 5.05 degC. The exponent T - 20 is
  // therefore 0.05 at entry 251 and -24.95 at entry 1.
  EXPECT_NEAR(SMTDC(1, 2), 0.0018f * std::pow(1.15f, -24.95f), 1e-9);
  EXPECT_NEAR(SMCSCH4(251), 20.0f * std::pow(0.97656f, 0.05f), 1e-5);
  const float fd1 = 1.0f / 51.0f, fp1 = 1.0f - fd1;
  // The two rates are weighted by the dissolved and particulate shares, 1/51 and 50/51: (0.04 +
  // 0.16 * 50) / 51 = 0.1576, then divided by 8.
  EXPECT_NEAR(SMK1H2S(251), std::pow(1.08f, 0.05f) * (0.04f * fd1 + 0.16f * fp1) / 8.0f, 1e-7);
  // The constant initial state in every cell, the series location, ISMRST.
  for (int L = 2; L <= LA; ++L) {
    EXPECT_FLOAT_EQ(GPON(L, 3), 3.0f);
    EXPECT_FLOAT_EQ(GPOC(L, 1), 10.0f);
    EXPECT_FLOAT_EQ(G2SI(L), 5.0f);
    EXPECT_FLOAT_EQ(SMT(L), 20.0f);
    // No zone map is written for this deck, yet each cell must end in zone 1.
    EXPECT_EQ(ISMZMAP(L), 1);
  }
  EXPECT_EQ(LSMTS(1), LIJMAP(2, 2));
  EXPECT_EQ(ISMRST, 1);
  // Reading writes the column titles alone; records for cells without a bracketed root are added
  // by the step.
  EXPECT_EQ(dir.lines("ZBRENT.LOG"),
            std::vector<std::string>{"      ITNWQ    L    I    J         SOD          "});
  EXPECT_EQ(dir.lines("WQSDTS2.OUT").at(0),
            "C   I    J      TIME       CSOD      NSOD       D1PO4       D1SI        SS       JNIT       JDEN      "
            "JAQH2S     JGCH4       DGFN       DGFP       DGFC       DFN1       DFN2       DFN3       DFP1       DFP2"
            "       DFP3       DFC1       DFC2       DFC3");
  EXPECT_EQ(dir.lines("WQSDTS1.OUT").size(), 1u);
}

TEST(DiagenesisControlFile, HeatDiffusionWithoutAPointHasFourImpliedDecimals) {
  ScratchDir dir("wq3dsd");
  SdDeck d;
  d.data["C4"] = "      10    9999";  // ten fields a line allowed, the first read
  d.write(dir, false);
  ASSERT_EQ(read_sd_control(dir), 0);
  // The first eight columns hold the digits 10, read as 10 / 10000 = 0.001 m2/s. Times 86400 s
  // that is 86.4 m2/day, the value the default deck gives.
  EXPECT_FLOAT_EQ(SMDIFT, 0.001f * 86400.0f);
  EXPECT_NE(dir.read("WQ3D.OUT").find("* DIFF COEFF (M^2/S) FOR SED TEMPERATURE   = 0.1000E-02"), std::string::npos);
}

TEST(DiagenesisControlFile, InitialStatesFromFilesLeaveTheConstantCardsUnusedAndCutTheOptionLine) {
  ScratchDir dir("wq3dsd");
  SdDeck d;
  d.data["C1"] = "1 2 0 0 0";
  d.write(dir, false);
  // The -7 is a marker no card supplies. The constant cards would overwrite it with 10, so its
  // survival shows they were not applied.
  ASSERT_EQ(read_sd_control(dir, nullptr, [] { GPOC(2, 1) = -7.0f; }), 0);
  EXPECT_FLOAT_EQ(GPOC(2, 1), -7.0f);
  const std::string listing = dir.read("WQ3D.OUT");
  EXPECT_EQ(listing.find("   10.00   20.00   30.00"), std::string::npos);
  // The newline right after the file name proves that the line ends there, without trailing
  // blanks.
  EXPECT_NE(listing.find("\n* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDRST.IN\n"), std::string::npos);
  // With 0 in the last three items of C1 the root-search log is not created at all.
  EXPECT_FALSE(dir.exists("ZBRENT.LOG"));
}

TEST(DiagenesisControlFile, SplitsWithinOneTenThousandthPass) {
  // The sums are 0.99995 and 1.00005, off by 5E-5 on either side; the stop cases below use 0.9998,
  // off by 2E-4.
  for (const char* split : {"0.65 0.25 0.09995", "0.65 0.25 0.10005"}) {
    ScratchDir dir("wq3dsd");
    SdDeck d;
    d.data["C6"] = std::string(split) + " 0.65 0.25 0.10 0.65 0.25 0.10";
    d.write(dir, true);
    EXPECT_EQ(read_sd_control(dir), 0) << split;
  }
}

TEST(DiagenesisControlFile, StopsWithTheReasonOnBadInput) {
  struct Case {
    // Key of the single card that is replaced; the rest of the deck stays valid, so the stop can
    // only come from this card.
    const char* card;
    const char* data;
    const char* stop;
  };
  const Case cases[] = {
      {"C5", "0.65 0.25 0.0998 0.65 0.25 0.10 0.65 0.25 0.10", "ERROR!! SMFNBC(1)+SMFNBC(2)+SMFNBC(3) SHOULD BE 1"},
      {"C6", "0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.2", "ERROR!! SMFPBG(1)+SMFPBG(2)+SMFPBG(3) SHOULD BE 1"},
      // The diatom carbon split is tested under a message naming P.
      {"C7", "0.65 0.25 0.10 0.65 0.25 0.0998 0.65 0.25 0.10", "ERROR!! SMFPBD(1)+SMFCBD(2)+SMFCBD(3) SHOULD BE 1"},
      {"C19", "1 0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.0998", "ERROR!! SMFCR(I,1)+SMFCR(I,2)+SMFCR(I,3) SHOULD BE 1"},
      {"C1", "3 0 1 0 1", "ERROR!! ISMZ SHOULD BE <= NSMZ"},
      {"LOC", "       9       9       1       1", "ERROR!! INVALID (I,J): TIME-SERIES LOCATION"},
      {"C18", "1 0.1 0.25 0.001 0.00012 0.131 0.1 x 20.0 1.0", "WQ3DSD.INP"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("wq3dsd");
    SdDeck d;
    d.data[c.card] = c.data;
    d.write(dir, true);
    std::string console;
    EXPECT_EQ(read_sd_control(dir, &console), 1) << c.card;
    // A substring is enough here, because the console may hold more than the reason, and the
    // unreadable number of C18 is checked by its file name alone.
    EXPECT_NE(console.find(c.stop), std::string::npos) << c.card << "\n" << console;
  }
}

TEST(DiagenesisControlFile, StopsOnDimensionsTheFieldsCannotHold) {
  struct Case {
    int nsmg, nwqtd;
    const char* stop;
  };
  const Case cases[] = {{4, 800, "ERROR!! NSMG OF WQ3DWC.INP SHOULD BE 1, 2 OR 3"},
                        {3, 0, "ERROR!! NWQTD OF WQ3DWC.INP SHOULD BE >= 1"}};
  for (const Case& c : cases) {
    ScratchDir dir("wq3dsd");
    SdDeck().write(dir, true);
    // Static, so that the lambda without captures can name them. The initialiser runs once only,
    // hence the separate assignments for each case.
    static int nsmg = 0, nwqtd = 0;
    nsmg = c.nsmg;
    nwqtd = c.nwqtd;
    std::string console;
    EXPECT_EQ(read_sd_control(dir, &console, [] { NSMG = nsmg, NWQTD = nwqtd; }), 1);
    EXPECT_NE(console.find(c.stop), std::string::npos) << console;
  }
}

TEST(DiagenesisControlFile, SeriesIntervalMustBeAMultipleOfTheOutputStep) {
  // 1.5 hours of 60-s steps are 90 steps, no multiple of 4.
  ScratchDir dir("wq3dsd");
  SdDeck d;
  d.data["C2"] = "1 0.0 10.0 1.5 0";
  d.write(dir, false);
  std::string console;
  // 90 leaves a remainder of 2 when divided by 4, so the reading stops.
  EXPECT_EQ(read_sd_control(dir, &console, {}, 4), 1);
  EXPECT_NE(console.find("ERROR!! ISMTSDT SHOULD BE MULTIPLE OF IWQDT"), std::string::npos);
  // The interval is listed before the check, so the listing shows the 90 steps that caused the
  // stop.
  EXPECT_NE(dir.read("WQ3D.OUT").find(": FREQUENCY OF TS OUTPUT  (IN DT UNIT)        =         90"),
            std::string::npos);
  // The same files pass with an output step of 2, since 90 = 45 * 2.
  EXPECT_EQ(read_sd_control(dir, &console, {}, 2), 0);
}

TEST(DiagenesisControlFile, ZoneMapGivesEveryCellItsZone) {
  SdDeck d;
  // Two zones make the reader ask for the map and for one record per zone in C18 and C19.
  d.data["C1"] = "2 0 0 0 0";
  d.data["C18"] = "1 0.1 0.25 0.001 0.00012 0.131 0.1 0.25 20.0 1.0\n2 0.2 0.25 0.001 0.00012 0.131 0.1 0.25 20.0 1.0";
  d.data["C19"] = "1 0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10\n2 0.5 0.5 0.0 0.5 0.5 0.0 0.5 0.5 0.0";
  // Four heading lines come before the first record of the map.
  const std::string head = "ZONE MAP\nOF THE\nTEST BASIN\n   I   J  ZONE\n";
  {
    ScratchDir dir("wqsdmap");
    d.write(dir, true);
    dir.write("WQSDMAP.INP", head + "2 2 2\n3 2 1\n");
    ASSERT_EQ(read_sd_control(dir), 0);
    EXPECT_EQ(ISMZMAP(LIJMAP(2, 2)), 2);
    EXPECT_EQ(ISMZMAP(LIJMAP(3, 2)), 1);
    EXPECT_FLOAT_EQ(SMHSED(2), 0.2f);
    EXPECT_NE(dir.read("WQ3D.OUT").find("    L    I    J    ISMZMAP\n    2    2    2    2\n    3    3    2    1\n"),
              std::string::npos);
  }
  struct Case {
    const char* map;
    const char* stop;
  };
  // In order: one record for two cells, zone 3 of two, a cell that is not water, and no map file.
  const Case cases[] = {
      {"2 2 2\n", "ERROR!! NUMBER OF LINES IN FILE WQSDMAP.INP =\\ (LA-1)"},
      {"2 2 2\n3 2 3\n", "ERROR!! INVALID ZONE IN FILE WQSDMAP.INP"},
      {"2 2 2\n4 2 1\n", "ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP"},
      {nullptr, " THE INPUT FILE WQSDMAP.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("wqsdmap");
    d.write(dir, true);
    if (c.map) dir.write("WQSDMAP.INP", head + c.map);
    std::string console;
    EXPECT_EQ(read_sd_control(dir, &console), 1) << c.stop;
    EXPECT_NE(console.find(c.stop), std::string::npos) << console;
  }
}

TEST(DiagenesisControlFile, SeriesLocationsAreClampedOrAbsent) {
  {
    // No locations: the header line is still read, one blank line echoed,
    // the window still computed; the series files keep their headers.
    ScratchDir dir("wq3dsd");
    SdDeck d;
    // The window runs from day 1 to day 2; at 60-s steps that is step 1440 to step 2880.
    d.data["C2"] = "0 1.0 2.0 1.0 0";
    d.data["LOC"] = "";
    d.write(dir, true);
    ASSERT_EQ(read_sd_control(dir), 0);
    const std::string listing = dir.read("WQ3D.OUT");
    EXPECT_EQ(listing.find(": ICSMTS(I)=1"), std::string::npos);
    EXPECT_NE(listing.find(" (0=OFF)\n\n \n: TIME-SERIES STARTING TIME STEP (IN DT UNIT) =       1440\n"),
              std::string::npos);
    EXPECT_EQ(ISMTSE, 2880);
    EXPECT_EQ(dir.lines("WQSDTS1.OUT").size(), 1u);
  }
  {
    // More locations than NWQTS = 2: reported, and two are read.
    ScratchDir dir("wq3dsd");
    SdDeck d;
    d.data["C2"] = "3 0.0 10.0 1.0 0";
    // Only two location records are supplied for a count of 3, so the count must be cut to 2
    // before the records are read.
    d.data["LOC"] = "       2       2       1       1\n       3       2       0       1";
    d.write(dir, true);
    ASSERT_EQ(read_sd_control(dir), 0);
    EXPECT_EQ(ISMTS, 2);
    EXPECT_EQ(LSMTS(2), LIJMAP(3, 2));
    EXPECT_NE(dir.read("WQ3D.OUT").find("\n** ISMTS SHOULD BE <= NWQTS **"), std::string::npos);
  }
}

TEST(DiagenesisControlFile, MissingControlFileStopsNamingIt) {
  ScratchDir dir("wq3dsd");
  std::string console;
  EXPECT_EQ(read_sd_control(dir, &console), 1);
  EXPECT_NE(console.find(" THE INPUT FILE WQ3DSD.INP WAS NOT FOUND IN THE WORKING DIRECTORY"), std::string::npos);
}

}  // namespace
}  // namespace tamo
